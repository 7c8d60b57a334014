// PNG files of rasters through libpng: 24-bit RGB written, 8-bit RGB(A),
// grey and palette pictures read. Used to look at screens and pictures.
#include <platform/raster.h>

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace q5 {
namespace {

// Converts rasters to PNG bytes and back with libpng, which moves its data through callbacks on
// byte vectors instead of files. Errors, whether raised by libpng or by the checks here, end in
// Failed, which jumps back to the setjmp of the running call; that branch frees the structures and
// returns false. Reading turns the supported formats into 8-bit RGB before the pixels are packed
// as 0x00RRGGBB.
struct ReadSource {
    const std::vector<std::uint8_t>* bytes;
    std::size_t at = 0;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t n) {
    auto* src = static_cast<ReadSource*>(png_get_io_ptr(png));
    // Input that ends early is an error, so the copy below cannot run past the vector; png_error
    // does not return.
    if (src->at + n > src->bytes->size()) png_error(png, "truncated");
    std::memcpy(out, src->bytes->data() + src->at, n);
    src->at += n;
}

void WriteBytes(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// An empty function is passed on purpose: with a null one libpng uses its own flush, which takes
// the io pointer for a FILE.
void Flush(png_structp) {}

// libpng reports errors by longjmp; its warnings are of no interest here,
// and an error is the caller's false, not a line on the program's stderr.
void Quiet(png_structp, png_const_charp) {}
[[noreturn]] void Failed(png_structp png, png_const_charp) { png_longjmp(png, 1); }

} // namespace

bool WritePng(const Raster& r, std::vector<std::uint8_t>& out) {
    out.clear();
    if (r.IsEmpty()) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Failed, Quiet);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row(std::size_t(r.Width()) * 3);
    // setjmp gives 0 on the first pass and 1 when Failed jumps here. The row buffer is created
    // above it, so its destructor still runs on return.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        out.clear();
        return false;
    }
    png_set_write_fn(png, &out, WriteBytes, Flush);
    png_set_IHDR(png, info, png_uint_32(r.Width()), png_uint_32(r.Height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < r.Height(); ++y) {
        const std::uint32_t* src = r.Row(y);
        for (int x = 0; x < r.Width(); ++x) {
            // The shifts pick red, green and blue in PNG order: 0xC84600 is written as the bytes
            // C8, 46, 00.
            row[3 * std::size_t(x)] = png_byte(src[x] >> 16);
            row[3 * std::size_t(x) + 1] = png_byte(src[x] >> 8);
            row[3 * std::size_t(x) + 2] = png_byte(src[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool WritePngFile(const Raster& r, const std::string& linuxPath) {
    std::vector<std::uint8_t> bytes;
    if (!WritePng(r, bytes)) return false;
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(linuxPath.c_str(), "wb"), std::fclose);
    return f && std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
}

bool ReadPng(const std::vector<std::uint8_t>& bytes, Raster& out) {
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8)) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Failed, Quiet);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    ReadSource src{&bytes};
    // Everything that lives across the error jump is made before it.
    std::vector<png_byte> pixels;
    std::vector<png_bytep> rows;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, &src, ReadBytes);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // Checked before the buffers are allocated, so a header with huge sizes cannot request huge
    // memory.
    if (w == 0 || h == 0 || w > 32768 || h > 32768) png_error(png, "size");
    // Everything becomes 8-bit RGB; alpha is dropped.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // After the conversions a row must have three bytes per pixel, which the buffer size and row
    // pointers below depend on.
    if (png_get_rowbytes(png, info) != std::size_t(w) * 3) png_error(png, "format");
    pixels.resize(std::size_t(w) * 3 * h);
    rows.resize(h);
    // The pointers lead into pixels, which must not be resized after this.
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels.data() + std::size_t(y) * w * 3;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    // The output is touched only after the whole picture was decoded, so a failed read leaves the
    // caller's raster as it was.
    out.Resize(int(w), int(h));
    for (png_uint_32 y = 0; y < h; ++y)
        for (png_uint_32 x = 0; x < w; ++x) {
            const png_byte* p = rows[y] + 3 * std::size_t(x);
            out.Row(int(y))[x] = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
        }
    out.SetMonochrome(false);
    return true;
}

} // namespace q5
