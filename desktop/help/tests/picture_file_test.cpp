/*
 * Checks how JPEG files become 24-bit DIB rows and what happens when a file cannot be used. Most
 * tests encode pixels in memory, write them under a temporary C: drive and load them back through
 * the same path, so the encoder and the loader are exercised together. Pixels are compared within
 * a tolerance because the coding is lossy, while sizes, padding and message boxes are compared
 * exactly. Failures are recognised by an empty size or buffer together with the boxes recorded on
 * the way.
 */
#include "JpegEncode.h"
#include "PictureFile.h"

#include <platform/kernel.h>
#include <platform/msgbox.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

// A picture of smooth colour ramps: lossy coding keeps each pixel near.
std::vector<unsigned char> Ramp(int w, int h, int components) {
    std::vector<unsigned char> px(size_t(w) * size_t(h) * size_t(components));
    // Each component keeps to a range of its own: 40 to 59, 100 to 119 and 160 to 179. The ranges
    // lie much further apart than the tolerance of the comparisons, so swapped red and blue cannot
    // pass unnoticed.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < components; ++c)
                px[(size_t(y) * size_t(w) + size_t(x)) * size_t(components) + size_t(c)] =
                    static_cast<unsigned char>(40 + c * 60 + (x * 7 + y * 3) % 20);
    return px;
}

class Pictures : public ::testing::Test {
protected:
    // Members are constructed before this body runs, so m_roots is already in place when MapPath
    // is asked where C: lies.
    Pictures() { std::filesystem::create_directories(q5::MapPath(u"C:\\Image\\")); }
    CString Save(const std::string& name, const std::vector<unsigned char>& bytes) {
        const CString path = CString(u"C:\\Image\\") + CString(q5::FromUtf8(name).c_str()) + u".jpg";
        WriteBytesFile(q5::MapPath(path.GetString()), bytes);
        return path;
    }
    q5::test::TempRoots m_roots;
    q5::test::MessageBoxRecorder m_boxes;
};

TEST_F(Pictures, DecodeToPaddedBottomUpBgrRows) {
    struct Case {
        int w, h, components;
        // The widths cover different paddings: 1, 2, 3 and 5 pixels take 3, 6, 9 and 15 bytes,
        // which round up to rows of 4, 8, 12 and 16.
        bool progressive;
    } cases[] = {{1, 3, 3, false}, {2, 2, 3, false}, {3, 4, 3, true}, {5, 2, 3, false}, {5, 3, 1, false}, {3, 2, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " components " << c.components);
        const auto pixels = Ramp(c.w, c.h, c.components);
        const CString path = Save("p", EncodeJpeg(pixels.data(), c.w, c.h, c.components, 100, c.progressive));
        BITMAPINFOHEADER info{};
        CPixelBuffer bits;
        const CSize size = LoadPictureDib(path, info, bits);
        ASSERT_EQ(size, CSize(c.w, c.h));
        EXPECT_EQ(info.biSize, 40u);
        EXPECT_EQ(info.biWidth, c.w);
        EXPECT_EQ(info.biHeight, c.h);
        EXPECT_EQ(info.biPlanes, 1);
        EXPECT_EQ(info.biBitCount, 24);
        EXPECT_EQ(info.biCompression, 0u);
        EXPECT_EQ(info.biSizeImage, 0u);
        const int row = DibRowBytes(c.w);
        EXPECT_EQ(row % 4, 0);
        for (int y = 0; y < c.h; ++y) {
            // The rows are stored bottom-up, so source row 0 is the last one in the buffer. For
            // the 3x4 picture it starts at 3 * 12 = 36.
            const unsigned char* dib = bits.get() + size_t(c.h - 1 - y) * size_t(row);
            for (int x = 0; x < c.w; ++x) {
                for (int ch = 0; ch < 3; ++ch) {
                    // A grey source has one component, which all three bytes of the pixel must
                    // repeat.
                    const int source = c.components == 1 ? 0 : 2 - ch; // B, G, R from R, G, B
                    const int want = pixels[(size_t(y) * size_t(c.w) + size_t(x)) * size_t(c.components) + size_t(source)];
                    EXPECT_NEAR(dib[x * 3 + ch], want, 6) << "x " << x << " y " << y << " byte " << ch;
                }
            }
            for (int pad = c.w * 3; pad < row; ++pad)
                EXPECT_EQ(dib[pad], 0) << "padding";
        }
    }
    EXPECT_EQ(m_boxes.Count(), 0u);
}

// The direct decode must give the same bytes as reading RGB, swapping red and blue, flipping the
// rows and padding them. Seven pixels take 21 bytes, padded to 24, and the comparison spans all 5
// rows with their padding, so the padding bytes must agree too.
TEST_F(Pictures, DirectDecodeEqualsTheRoadThroughTheHelpers) {
    const auto pixels = Ramp(7, 5, 3);
    const CString path = Save("q", EncodeJpeg(pixels.data(), 7, 5, 3));
    int w = 0, h = 0;
    CPixelBuffer rgb = ReadJpegRgb(path, w, h);
    ASSERT_TRUE(rgb);
    SwapRedBlue(rgb.get(), w, h);
    FlipRows(rgb.get(), w, h);
    int rowBytes = 0;
    CPixelBuffer road = MakeDibRows(rgb.get(), w, h, rowBytes);
    BITMAPINFOHEADER info{};
    CPixelBuffer direct;
    ASSERT_EQ(LoadPictureDib(path, info, direct), CSize(7, 5));
    EXPECT_EQ(rowBytes, 24);
    EXPECT_EQ(std::memcmp(road.get(), direct.get(), size_t(rowBytes) * 5), 0);
}

TEST_F(Pictures, AGreyPictureShowsGrey) {
    std::vector<unsigned char> grey(16 * 16, 77);
    const CString path = Save("grey", EncodeJpeg(grey.data(), 16, 16, 1));
    BITMAPINFOHEADER info{};
    CPixelBuffer bits;
    ASSERT_EQ(LoadPictureDib(path, info, bits), CSize(16, 16));
    // Walks the first stored row only, which is enough because the picture has one flat colour.
    // The three bytes must be exactly equal; only their distance from 77 is left to the lossy
    // coding.
    for (int i = 0; i < 16 * 3; i += 3) {
        EXPECT_EQ(bits[i], bits[i + 1]);
        EXPECT_EQ(bits[i + 1], bits[i + 2]);
        EXPECT_NEAR(bits[i], 77, 2);
    }
}

TEST_F(Pictures, BadFilesGiveNoPicture) {
    const auto pixels = Ramp(32, 32, 3);
    auto good = EncodeJpeg(pixels.data(), 32, 32, 3);
    auto corrupt = good;
    // Starts at 2 so that the two-byte start marker survives and the damage lies in the headers
    // behind it.
    for (size_t i = 2; i < 40 && i < corrupt.size(); ++i)
        corrupt[i] = 0xFF; // headers destroyed
    std::vector<unsigned char> cmyk(8 * 8 * 4, 100);
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        const char16_t* caption; // of the one box, or null for none
    } cases[] = {
        {"corrupt", corrupt, u"JPEG Fatal Error"},
        {"header only", std::vector<unsigned char>(good.begin(), good.begin() + 20), u"JPEG Fatal Error"},
        {"not a jpeg", {'B', 'M', 0, 0}, u"JPEG Fatal Error"},
        {"four components", EncodeJpeg(cmyk.data(), 8, 8, 4), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A recorder for each case starts its count at zero, so a box from one case cannot be
        // counted in the next.
        q5::test::MessageBoxRecorder boxes;
        const CString path = Save("bad", c.bytes);
        BITMAPINFOHEADER info{};
        CPixelBuffer bits;
        EXPECT_EQ(LoadPictureDib(path, info, bits), CSize(0, 0));
        EXPECT_FALSE(bits);
        // Streams that cannot be decoded raise one box with a caption and an empty text. A picture
        // of four components is turned down without a box.
        if (c.caption) {
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].caption, c.caption);
            EXPECT_EQ(boxes.Boxes()[0].text, u"");
        } else {
            EXPECT_EQ(boxes.Count(), 0u);
        }
    }
}

TEST_F(Pictures, ATruncatedStreamStillDecodes) {
    const auto pixels = Ramp(160, 120, 3);
    auto good = EncodeJpeg(pixels.data(), 160, 120, 3);
    // Cutting off the last third leaves the headers whole, so the full size is still reported and
    // no box appears.
    good.resize(good.size() * 2 / 3);
    BITMAPINFOHEADER info{};
    CPixelBuffer bits;
    EXPECT_EQ(LoadPictureDib(Save("cut", good), info, bits), CSize(160, 120));
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(Pictures, MissingFilesAndTheExtension) {
    EXPECT_EQ(FindPictureFile(u"C:\\Image\\none"), CString());
    // A file of zero bytes exists on the disk but counts as not found.
    Save("empty", {});
    EXPECT_EQ(FindPictureFile(u"C:\\Image\\empty"), CString());
    const auto pixels = Ramp(2, 2, 3);
    Save("there", EncodeJpeg(pixels.data(), 2, 2, 3));
    EXPECT_EQ(FindPictureFile(u"C:\\Image\\there"), CString(u"C:\\Image\\there.jpg"));
    // Starts at 1 so that the zero checked below must have been written by the failing call.
    int w = 1, h = 1;
    EXPECT_FALSE(ReadJpegRgb(u"C:\\Image\\none.jpg", w, h));
    EXPECT_EQ(w, 0);
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0], u"JPEG :\nCan't open C:\\Image\\none.jpg\n");
}

TEST_F(Pictures, HugeDimensionsAreRefusedBeforeAllocating) {
    // A valid header claiming 60000 x 60000 pixels, with no data behind it.
    std::vector<unsigned char> px(16 * 16 * 3, 10);
    auto bytes = EncodeJpeg(px.data(), 16, 16, 3);
    // Looks for the frame header that holds the dimensions. The bound i + 8 keeps the furthest
    // byte patched below inside the buffer.
    for (size_t i = 0; i + 8 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) { // SOF0: length, precision, height, width
            // Height and width are stored high byte first: 0xEA60 is 60000. At three bytes a pixel
            // the picture would need 10.8 billion bytes, more than 32 bits can count.
            bytes[i + 5] = 0xEA;
            bytes[i + 6] = 0x60;
            bytes[i + 7] = 0xEA;
            bytes[i + 8] = 0x60;
            break;
        }
    }
    BITMAPINFOHEADER info{};
    CPixelBuffer bits;
    EXPECT_EQ(LoadPictureDib(Save("huge", bytes), info, bits), CSize(0, 0));
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0], u"JpegFile :\nOut of memory");
}

} // namespace
