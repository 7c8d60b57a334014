/*
 * Compresses raw pixel rows to a JPEG in memory with libjpeg, and saves byte vectors to disk.
 * EncodeChequerJpeg paints its own RGB pixels and sends them through EncodeJpeg at quality 100. A
 * library error ends the process, so EncodeJpeg has no failure result for callers to check.
 */
#include "JpegEncode.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

// The encoder only sees pixels the program made itself; a library error is a
// programming fault.
void EncodeErrorExit(j_common_ptr info) {
    (*info->err->output_message)(info);
    std::abort();
}

} // namespace

std::vector<unsigned char> EncodeJpeg(const unsigned char* pPixels, int nWidth, int nHeight, int nComponents,
                                      int nQuality, bool bProgressive) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    // Must follow jpeg_std_error, which fills in the whole handler table and would overwrite this
    // entry.
    error.error_exit = EncodeErrorExit;
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(nWidth);
    cinfo.image_height = JDIMENSION(nHeight);
    cinfo.input_components = nComponents;
    // The colour space has to be set before jpeg_set_defaults, which chooses the file's own colour
    // space from it.
    cinfo.in_color_space = nComponents == 1 ? JCS_GRAYSCALE : nComponents == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, nQuality, TRUE);
    if (bProgressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t row = size_t(nWidth) * size_t(nComponents);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW line = const_cast<unsigned char*>(pPixels) + cinfo.next_scanline * row;
        jpeg_write_scanlines(&cinfo, &line, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<unsigned char> out(buffer, buffer + size);
    // jpeg_mem_dest had the library allocate this buffer with malloc, so it is freed here once
    // copied.
    std::free(buffer);
    return out;
}

std::vector<unsigned char> EncodeChequerJpeg(int nWidth, int nHeight) {
    std::vector<unsigned char> rgb(size_t(nWidth) * size_t(nHeight) * 3);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            unsigned char* p = &rgb[(size_t(y) * size_t(nWidth) + size_t(x)) * 3];
            // At x = 20, y = 5 the sum is 1 + 0, odd, so the pixel is light.
            const bool dark = ((x / 16) + (y / 16)) % 2 == 0;
            p[0] = dark ? 40 : 200;
            p[1] = dark ? 80 : 220;
            p[2] = dark ? 160 : 240;
        }
    return EncodeJpeg(rgb.data(), nWidth, nHeight, 3, 100);
}

bool WriteBytesFile(const std::string& linuxPath, const std::vector<unsigned char>& bytes) {
    FILE* file = std::fopen(linuxPath.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing flushes buffered bytes, so a failed close also counts as a failed write.
    return std::fclose(file) == 0 && ok;
}
