/*
 * Stores pictures as rows of 32-bit pixels and converts them to and from BMP files. Large pixel
 * blocks come from a small shared cache guarded by a mutex, so a freed block can serve the next
 * request of exactly the same byte count, and the caller must hand back the same count it asked
 * for. Reading goes from file bytes through header checks and a palette or colour masks to a row
 * decoder that yields 0xRRGGBB values. Writing builds the whole file in memory, collecting a
 * palette first for depths up to 8 bits.
 */
#include <platform/raster.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <new>

#include <sys/mman.h>

namespace q5 {

namespace {

// The kept blocks: a few, each of one exact size, at most kKeptBytes in all.
constexpr std::size_t kKeptFrom = 256 * 1024;
constexpr std::size_t kKeptBlocks = 6;
constexpr std::size_t kKeptBytes = std::size_t(96) * 1024 * 1024;

// Entries 0 to count - 1 are in use, ordered from oldest to newest. The byte total adds up the
// requested sizes, not the sizes rounded up to huge pages. Everything here is read and changed
// with the lock held.
struct KeptBlocks {
    std::mutex lock;
    struct Block {
        void* p;
        std::size_t bytes;
    };
    Block blocks[kKeptBlocks] = {};
    std::size_t count = 0;
    std::size_t bytes = 0;
};

// Never destroyed: rasters held by other static objects may be freed late.
KeptBlocks& Kept() {
    static KeptBlocks* kept = new KeptBlocks;
    return *kept;
}

// Blocks of half a huge page and more (a 640 x 480 screen, a window's
// drawing buffer) are mapped on huge pages where the system offers them: the
// first fill of a 1280 x 1024 screen otherwise takes 1,280 page faults, of a
// 640 x 480 one 300, a large part of a program's start on a virtual machine,
// where each costs about as much as clearing a whole huge page.
constexpr std::size_t kHugePage = std::size_t(2) * 1024 * 1024;
constexpr std::size_t kHugeFrom = kHugePage / 2;

// Whole huge pages, aligned, so that every page of the block can be one.
std::size_t HugeBlockBytes(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

// The requested size alone decides which form of operator new is used, and DeletePixelBlock
// repeats the same test, so both must see the same number.
void* NewPixelBlock(std::size_t bytes) {
    if (bytes < kHugeFrom)
        return ::operator new(bytes);
    // A 1280 x 1024 screen of 4-byte pixels needs 5,242,880 bytes and gets three huge pages,
    // 6,291,456 bytes.
    const std::size_t size = HugeBlockBytes(bytes);
    void* block = ::operator new(size, std::align_val_t(kHugePage));
    madvise(block, size, MADV_HUGEPAGE); // a hint: without it the block has small pages
    return block;
}

void DeletePixelBlock(void* block, std::size_t bytes) noexcept {
    if (bytes < kHugeFrom)
        ::operator delete(block);
    else
        ::operator delete(block, std::align_val_t(kHugePage));
}

} // namespace

// The block's contents are not cleared: a kept one still holds what its last user wrote. A kept
// block must match the size exactly, because its size is not stored with the pointer once it is
// handed out.
void* TakePixelBlock(std::size_t bytes) {
    if (bytes >= kKeptFrom) {
        KeptBlocks& k = Kept();
        std::lock_guard<std::mutex> hold(k.lock);
        for (std::size_t i = k.count; i-- > 0;)
            if (k.blocks[i].bytes == bytes) {
                void* p = k.blocks[i].p;
                k.bytes -= bytes;
                // Closing the gap keeps the age order, on which GivePixelBlock relies when it
                // drops entry 0 as the oldest.
                std::move(k.blocks + i + 1, k.blocks + k.count, k.blocks + i);
                --k.count;
                return p;
            }
    }
    return NewPixelBlock(bytes);
}

// Takes ownership of the block; null is ignored. The block is either kept for a later
// TakePixelBlock or freed at once.
void GivePixelBlock(void* block, std::size_t bytes) noexcept {
    if (!block)
        return;
    // The upper bound matters: a block larger than the whole budget would push out every other one
    // and still not fit.
    if (bytes >= kKeptFrom && bytes <= kKeptBytes) {
        // Dropped blocks are gathered here and freed after the lock is released, so other threads
        // do not wait while memory goes back to the system.
        KeptBlocks::Block dropped[kKeptBlocks + 1];
        std::size_t nDropped = 0;
        {
            KeptBlocks& k = Kept();
            std::lock_guard<std::mutex> hold(k.lock);
            // The oldest go first to make room.
            while (k.count > 0 && (k.count == kKeptBlocks || k.bytes + bytes > kKeptBytes)) {
                dropped[nDropped++] = k.blocks[0];
                k.bytes -= k.blocks[0].bytes;
                std::move(k.blocks + 1, k.blocks + k.count, k.blocks);
                --k.count;
            }
            k.blocks[k.count++] = {block, bytes};
            k.bytes += bytes;
        }
        for (std::size_t i = 0; i < nDropped; ++i)
            DeletePixelBlock(dropped[i].p, dropped[i].bytes);
        return;
    }
    DeletePixelBlock(block, bytes);
}

Raster::Raster(int width, int height, std::uint32_t fill) { Resize(width, height, fill); }

// Outside the picture the result is 0, which a caller cannot tell from a black pixel.
std::uint32_t Raster::Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    return Row(y)[x];
}

void Raster::Set(int x, int y, std::uint32_t value) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    Row(y)[x] = value;
}

void Raster::Fill(std::uint32_t value) { std::fill(m_pixels.begin(), m_pixels.end(), value); }

// Negative sizes become 0, and every pixel is set to the fill value, so the old picture does not
// survive. The product is taken in size_t because 50,000 x 50,000 would already overflow an int.
void Raster::Resize(int width, int height, std::uint32_t fill) {
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    m_pixels.assign(std::size_t(m_width) * std::size_t(m_height), fill);
}

namespace {

// The top byte is widened before the shift, since as a plain int a value of 0x80 or more would be
// shifted into the sign bit.
std::uint32_t Le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

void Put16(std::vector<std::uint8_t>& v, unsigned x) {
    v.push_back(std::uint8_t(x));
    v.push_back(std::uint8_t(x >> 8));
}
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

// Position of the lowest set bit and the width of a colour mask.
void MaskShift(std::uint32_t mask, int& shift, int& bits) {
    shift = 0;
    bits = 0;
    // Without this return the loop below would never end, as a zero mask has no set bit to stop
    // at. For a mask of 0x03E0 the results are shift 5 and bits 5.
    if (!mask) return;
    while (!(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++bits;
    }
}

// Brings one colour channel to 8 bits. Wider channels lose their low bits; a 5-bit 0x10 becomes
// 0x80 | 0x04 = 0x84, and 0x1F becomes 0xFF, so full intensity stays full. An absent channel gives
// 0.
std::uint32_t Expand(std::uint32_t v, std::uint32_t mask, int shift, int bits) {
    if (!bits) return 0;
    std::uint32_t c = (v & mask) >> shift;
    if (bits >= 8) return c >> (bits - 8);
    // Scale up to 8 bits by repeating the high bits.
    std::uint32_t r = c << (8 - bits);
    r |= r >> bits;
    return r & 0xFF;
}

} // namespace

// Does no bounds checks on src or dst: the caller must supply a full row of source bytes and room
// for width pixels. The colour table serves depths 1, 4 and 8, the masks 16 and 32.
void DecodeDibRow(const std::uint8_t* src, int bpp, int width, const std::uint32_t* colors, std::size_t colorCount,
                  const std::uint32_t masks[3], std::uint32_t* dst) {
    int shifts[3] = {}, bits[3] = {};
    if (bpp == 16 || bpp == 32)
        for (int i = 0; i < 3; ++i) MaskShift(masks[i], shifts[i], bits[i]);
    for (int x = 0; x < width; ++x) {
        std::uint32_t px;
        switch (bpp) {
        case 1:
        case 4:
        case 8: {
            const int perByte = 8 / bpp;
            // The leftmost pixel sits in the highest bits. At 4 bits per pixel, x = 0 gives shift
            // 4 and x = 1 gives shift 0.
            const int shift = 8 - bpp * (x % perByte + 1);
            const std::size_t index = (src[x / perByte] >> shift) & ((1u << bpp) - 1);
            px = index < colorCount ? colors[index] : 0;
            break;
        }
        case 24: px = (std::uint32_t(src[3 * x + 2]) << 16) | (src[3 * x + 1] << 8) | src[3 * x]; break;
        default: {
            const std::uint32_t v = bpp == 16 ? Le16(src + 2 * x) : Le32(src + 4 * x);
            px = (Expand(v, masks[0], shifts[0], bits[0]) << 16) | (Expand(v, masks[1], shifts[1], bits[1]) << 8) |
                 Expand(v, masks[2], shifts[2], bits[2]);
        }
        }
        dst[x] = px;
    }
}

// Every check comes before the first change to out, so on false the caller's raster is as it was.
bool ReadBmp(const std::vector<std::uint8_t>& b, Raster& out) {
    if (b.size() < 14 + 12 || b[0] != 'B' || b[1] != 'M') return false;
    const std::uint32_t offBits = Le32(&b[10]);
    const std::uint32_t hdrSize = Le32(&b[14]);
    if (hdrSize < 12 || 14 + std::size_t(hdrSize) > b.size()) return false;
    std::int64_t width, height;
    int bpp;
    std::uint32_t compression = BI_RGB, clrUsed = 0;
    std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    std::size_t paletteEntry = 4;
    if (hdrSize == 12) {  // OS/2 core header
        width = Le16(&b[18]);
        height = std::int16_t(Le16(&b[20]));
        bpp = Le16(&b[24]);
        paletteEntry = 3;
    } else {
        // Together with the size check above this guarantees at least 54 bytes, enough for all
        // fixed fields read below.
        if (hdrSize < 40) return false;
        width = std::int32_t(Le32(&b[18]));
        height = std::int32_t(Le32(&b[22]));
        bpp = Le16(&b[28]);
        compression = Le32(&b[30]);
        clrUsed = Le32(&b[46]);
        if (compression == BI_BITFIELDS) {
            if (14 + std::size_t(hdrSize) + (hdrSize == 40 ? 12 : 0) > b.size()) return false;
            const std::uint8_t* m = &b[54];  // right after the 40-byte part
            masks[0] = Le32(m);
            masks[1] = Le32(m + 4);
            masks[2] = Le32(m + 8);
        } else if (compression != BI_RGB) {
            return false;  // run-length compressed pictures are not used
        } else if (bpp == 32) {
            masks[0] = 0xFF0000;
            masks[1] = 0xFF00;
            masks[2] = 0xFF;
        }
    }
    // A negative height marks rows stored from the top down. The 64-bit type lets even the lowest
    // 32-bit value be negated.
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || height <= 0 || width > 32768 || height > 32768) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;

    std::vector<std::uint32_t> palette;
    if (bpp <= 8) {
        // A count of 0 means a full palette, and larger counts are cut to what the depth can
        // index.
        std::size_t n = clrUsed ? clrUsed : (std::size_t(1) << bpp);
        n = std::min<std::size_t>(n, std::size_t(1) << bpp);
        std::size_t at = 14 + hdrSize + (compression == BI_BITFIELDS && hdrSize == 40 ? 12 : 0);
        if (at + n * paletteEntry > b.size()) return false;
        for (std::size_t i = 0; i < n; ++i, at += paletteEntry)
            palette.push_back((std::uint32_t(b[at + 2]) << 16) | (b[at + 1] << 8) | b[at]);
        // Missing entries become black: a 4-bit picture with 3 colours still gets 16 entries.
        palette.resize(std::size_t(1) << bpp, 0);
    }
    // Rows are padded to 4 bytes: 5 pixels at 24 bits take 15 bytes and occupy 16.
    const std::size_t stride = ((std::size_t(width) * bpp + 31) / 32) * 4;
    // The offset is tested first so that the subtraction cannot wrap below zero. After this each
    // row lies inside the buffer.
    if (offBits > b.size() || stride * std::size_t(height) > b.size() - offBits) return false;

    out.Resize(int(width), int(height));
    // Only a 1-bit picture can count as monochrome, and the first pixel that is neither black nor
    // white ends that and the scan.
    bool mono = bpp == 1;
    for (std::int64_t row = 0; row < height; ++row) {
        std::uint32_t* dst = out.Row(int(topDown ? row : height - 1 - row));
        DecodeDibRow(&b[offBits + std::size_t(row) * stride], bpp, int(width), palette.data(), palette.size(), masks,
                     dst);
        for (std::int64_t x = 0; mono && x < width; ++x)
            if (dst[x] != 0 && dst[x] != 0xFFFFFF) mono = false;
    }
    out.SetMonochrome(mono);
    return true;
}

bool ReadBmpFile(const std::string& path, Raster& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return ReadBmp(bytes, out);
}

// Fails, leaving out untouched, when the depth is unsupported or the picture has more distinct
// colours than the palette can hold. The top byte of each pixel is ignored.
bool WriteBmp(const Raster& r, int bpp, std::vector<std::uint8_t>& out) {
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    std::vector<std::uint32_t> palette;
    std::map<std::uint32_t, std::uint8_t> index;
    if (bpp <= 8) {
        const std::size_t cap = std::size_t(1) << bpp;
        // Both places are now taken, so any third colour makes a 1-bit write fail.
        if (bpp == 1) {  // black and white keep their usual places
            palette = {0x000000, 0xFFFFFF};
            index = {{0x000000, 0}, {0xFFFFFF, 1}};
        }
        for (int y = 0; y < r.Height(); ++y)
            for (int x = 0; x < r.Width(); ++x) {
                std::uint32_t px = r.Row(y)[x] & 0xFFFFFF;
                if (index.count(px)) continue;
                if (palette.size() >= cap) return false;
                index[px] = std::uint8_t(palette.size());
                palette.push_back(px);
            }
        // The palette is written at full length, so at 8 bits the pixels start at 54 + 1024 =
        // 1078.
        palette.resize(cap, 0);
    }
    const std::size_t stride = ((std::size_t(r.Width()) * bpp + 31) / 32) * 4;
    const std::uint32_t offBits = 14 + 40 + std::uint32_t(palette.size() * 4);
    const std::size_t image = stride * std::size_t(r.Height());
    out.clear();
    out.reserve(offBits + image);
    out.push_back('B');
    out.push_back('M');
    Put32(out, std::uint32_t(offBits + image));
    Put32(out, 0);
    Put32(out, offBits);
    Put32(out, 40);
    Put32(out, std::uint32_t(r.Width()));
    // The positive height declares bottom-up rows, which is why the loop below starts with the
    // last one.
    Put32(out, std::uint32_t(r.Height()));
    Put16(out, 1);
    Put16(out, unsigned(bpp));
    Put32(out, BI_RGB);
    Put32(out, std::uint32_t(image));
    Put32(out, 3780);  // 96 dpi
    Put32(out, 3780);
    Put32(out, std::uint32_t(palette.size()));
    Put32(out, 0);
    for (std::uint32_t c : palette) Put32(out, c);
    for (int row = r.Height() - 1; row >= 0; --row) {
        // Starts at zero because the 1-bit and 4-bit cases OR their bits in, and the padding stays
        // zero.
        std::vector<std::uint8_t> line(stride, 0);
        const std::uint32_t* src = r.Row(row);
        for (int x = 0; x < r.Width(); ++x) {
            std::uint32_t px = src[x] & 0xFFFFFF;
            switch (bpp) {
            // Pixel 10 lands in byte 1, bit 5.
            case 1: line[x >> 3] |= std::uint8_t(index[px] << (7 - (x & 7))); break;
            case 4: line[x >> 1] |= std::uint8_t(index[px] << ((x & 1) ? 0 : 4)); break;
            case 8: line[x] = index[px]; break;
            case 16: {
                // Five bits per channel, matching ReadBmp's default masks; 0xFF8000 becomes
                // 0x7E00. The low three bits of each channel are lost.
                unsigned v = ((px >> 19) & 0x1F) << 10 | ((px >> 11) & 0x1F) << 5 | ((px >> 3) & 0x1F);
                line[2 * x] = std::uint8_t(v);
                line[2 * x + 1] = std::uint8_t(v >> 8);
                break;
            }
            case 24:
                line[3 * x] = std::uint8_t(px);
                line[3 * x + 1] = std::uint8_t(px >> 8);
                line[3 * x + 2] = std::uint8_t(px >> 16);
                break;
            default: std::memcpy(&line[4 * x], &px, 4); break;
            }
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    return true;
}

bool WriteBmpFile(const Raster& r, int bpp, const std::string& path) {
    std::vector<std::uint8_t> bytes;
    // Encoding comes before opening, since opening truncates: a picture that cannot be encoded
    // leaves an existing file alone.
    if (!WriteBmp(r, bpp, bytes)) return false;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f);
}

} // namespace q5
