// The BMP pictures of the reports, byte by byte, and the heading routines.
#include "ReportFiles.h"
#include "ReportTestPaths.h"

#include "CL.h"
#include "FileSizeLimit.h"
#include "PaintBase.h"

#include <platform/hwnd.h>
#include <platform/kernel.h>
#include <platform/paths.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using report_test::ReadByteValues;

bool OnDisk(LPCTSTR windowsPath) {
    return std::filesystem::exists(q5::MapPath(std::u16string_view(windowsPath)));
}

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint16_t(b[at] | b[at + 1] << 8);
}

// A graph window that paints a known picture: its background (red) and two
// marked pixels.
class KnownPainter : public CPaintBase {
public:
    void PreparePaintPrint(CDC& dc, BYTE) override {
        dc.SetPixel(0, 0, RGB(0, 0, 0xFF));
        const CSize c = ClientSize();
        dc.SetPixel(c.cx - 1, c.cy - 1, RGB(0xF8, 0xF8, 0xF8));
    }
};

// Boxes of the file errors reach the main window as its message-box request.
std::vector<std::u16string>& BoxTexts() {
    static std::vector<std::u16string> texts;
    return texts;
}
LRESULT CALLBACK MainProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_MESSAGE_BOX) {
        auto* text = reinterpret_cast<TCHAR*>(l);
        BoxTexts().emplace_back(text);
        delete[] text;
        return 0;
    }
    return DefWindowProc(h, msg, w, l);
}

class BmpFiles : public ::testing::Test {
protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            WNDCLASSW wc{};
            wc.lpfnWndProc = MainProc;
            wc.lpszClassName = u"Q5ReportsMain";
            RegisterClass(&wc);
            registered = true;
        }
        BoxTexts().clear();
        m_main = CreateWindowEx(0, u"Q5ReportsMain", u"Main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                nullptr);
        q5::SetMainWindow(m_main);
        CL::MyCreateDirectory(u"C:\\Pictures\\");
    }
    void TearDown() override {
        q5::SetCreateHook({});
        q5::SetMainWindow(nullptr);
        DestroyWindow(m_main);
    }
    std::vector<std::u16string> Boxes() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
        return BoxTexts();
    }
    // A 3 x 2 colour picture (odd width: each row padded by 2 bytes).
    void Paint3x2(CDC& dc, CBitmap& bitmap) {
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        ASSERT_TRUE(bitmap.CreateBitmap(3, 2, 1, 32, nullptr));
        dc.SelectObject(&bitmap);
        dc.SetPixel(0, 0, RGB(0xFF, 0x00, 0x00));
        dc.SetPixel(1, 0, RGB(0x00, 0xFF, 0x00));
        dc.SetPixel(2, 0, RGB(0xFF, 0xFF, 0xFF));
        dc.SetPixel(0, 1, RGB(0x00, 0x00, 0xFF));
        dc.SetPixel(1, 1, RGB(0x10, 0x20, 0x37)); // the low three bits of each are dropped
        dc.SetPixel(2, 1, RGB(0x00, 0x00, 0x00));
    }
    q5::test::TempRoots roots;
    HWND m_main = nullptr;
};

TEST_F(BmpFiles, HeaderGapAndPixelsOfAKnownPicture) {
    CDC dc;
    CBitmap bitmap;
    Paint3x2(dc, bitmap);
    ASSERT_TRUE(WriteDCToBmpFile(&dc, 3, 2, u"C:\\Pictures\\Diagr000.bmp"));
    const std::vector<std::uint8_t> b = ReadByteValues(u"C:\\Pictures\\Diagr000.bmp");
    // Rows of 3 pixels at 2 bytes, padded to 8; two rows.
    const std::size_t stride = 8, image = 2 * stride;
    ASSERT_EQ(b.size(), 1090 + image);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(U32(b, 2), 1090 + image);
    EXPECT_EQ(U32(b, 6), 0u);
    EXPECT_EQ(U32(b, 10), 1090u);
    EXPECT_EQ(U32(b, 14), 40u);
    EXPECT_EQ(U32(b, 18), 3u);
    EXPECT_EQ(U32(b, 22), 2u) << "positive: rows bottom-up";
    EXPECT_EQ(U16(b, 26), 1);
    EXPECT_EQ(U16(b, 28), 16);
    EXPECT_EQ(U32(b, 30), 0u);
    EXPECT_EQ(U32(b, 34), image);
    for (std::size_t at = 38; at < 1090; ++at)
        ASSERT_EQ(b[at], 0) << "resolution, colour counts and the gap are zero; byte " << at;
    // File row 0 is the picture's bottom row. 5-5-5: red << 10 | green << 5 | blue.
    const std::size_t bottom = 1090, top = 1090 + stride;
    EXPECT_EQ(U16(b, bottom + 0), 0x001F);                                 // blue
    EXPECT_EQ(U16(b, bottom + 2), (2 << 10) | (4 << 5) | 6);               // 0x10, 0x20, 0x37
    EXPECT_EQ(U16(b, bottom + 4), 0x0000);                                 // black
    EXPECT_EQ(U16(b, bottom + 6), 0x0000) << "padding";
    EXPECT_EQ(U16(b, top + 0), 0x7C00);                                    // red
    EXPECT_EQ(U16(b, top + 2), 0x03E0);                                    // green
    EXPECT_EQ(U16(b, top + 4), 0x7FFF);                                    // white
    EXPECT_TRUE(Boxes().empty());

    // Only the asked part of the context is taken.
    ASSERT_TRUE(WriteDCToBmpFile(&dc, 1, 1, u"C:\\Pictures\\One.bmp"));
    const std::vector<std::uint8_t> one = ReadByteValues(u"C:\\Pictures\\One.bmp");
    ASSERT_EQ(one.size(), 1090u + 4);
    EXPECT_EQ(U32(one, 18), 1u);
    EXPECT_EQ(U16(one, 1090), 0x7C00);
}

TEST_F(BmpFiles, FilesThatCannotBeWrittenAreReportedAndNotLeft) {
    CDC dc;
    CBitmap bitmap;
    Paint3x2(dc, bitmap);
    // A folder that does not exist.
    EXPECT_FALSE(WriteDCToBmpFile(&dc, 3, 2, u"C:\\Missing\\Diagr000.bmp"));
    // A full card: the file cannot be made.
    q5::SetCreateHook([](const std::string&) -> DWORD { return ERROR_DISK_FULL; });
    EXPECT_FALSE(WriteDCToBmpFile(&dc, 3, 2, u"C:\\Pictures\\Diagr001.bmp"));
    q5::SetCreateHook({});
    EXPECT_EQ(CL::FileExists(u"C:\\Pictures\\Diagr001.bmp"), 0u);
    // The disk fills up while the picture is written: no half picture stays.
    {
        bool written = true;
        {
            ScopedFileSizeLimit limit(1100);
            ASSERT_TRUE(limit.IsSet());
            written = WriteDCToBmpFile(&dc, 3, 2, u"C:\\Pictures\\Diagr001.bmp");
        }
        EXPECT_FALSE(written);
        EXPECT_FALSE(OnDisk(u"C:\\Pictures\\Diagr001.bmp"));
    }
    const std::vector<std::u16string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    for (const std::u16string& text : boxes) {
        EXPECT_EQ(text.rfind(u"Error:", 0), 0u) << std::string(text.begin(), text.end());
        EXPECT_NE(text.find(u" WriteDCToBmpFile"), std::u16string::npos);
    }
    // Nothing to copy: no file and no box.
    EXPECT_FALSE(WriteDCToBmpFile(&dc, 0, 2, u"C:\\Pictures\\Diagr002.bmp"));
    EXPECT_FALSE(WriteDCToBmpFile(nullptr, 3, 2, u"C:\\Pictures\\Diagr002.bmp"));
    EXPECT_EQ(CL::FileExists(u"C:\\Pictures\\Diagr002.bmp"), 0u);
    EXPECT_EQ(Boxes().size(), 3u);
    EXPECT_TRUE(BitmapToDIB(nullptr, 16, BI_RGB).empty());
}

TEST_F(BmpFiles, AGraphWindowIsSavedAtItsSize) {
    q5::SetScreenSize(640, 480);
    HWND parent = CreateWindowEx(0, u"Q5ReportsMain", u"Parent", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    CWnd parentWnd;
    parentWnd.Attach(parent);
    KnownPainter painter;
    painter.m_clrBack[0] = RGB(0xFF, 0, 0);
    ASSERT_TRUE(painter.Create(nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 10, 17, 15), &parentWnd, 1000));
    int width = 0, height = 0;
    ASSERT_TRUE(SaveWindowToBmp(u"C:\\Pictures\\Spectr000", &painter, &width, &height));
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 5);
    const std::vector<std::uint8_t> b = ReadByteValues(u"C:\\Pictures\\Spectr000.bmp");
    const std::size_t stride = 16; // 7 pixels at 2 bytes, padded to 16
    ASSERT_EQ(b.size(), 1090 + 5 * stride);
    EXPECT_EQ(U32(b, 18), 7u);
    EXPECT_EQ(U32(b, 22), 5u);
    EXPECT_EQ(U16(b, 1090 + 4 * stride), 0x001F) << "top-left pixel, the last row of the file";
    EXPECT_EQ(U16(b, 1090 + 6 * 2), (31 << 10) | (31 << 5) | 31) << "bottom-right";
    EXPECT_EQ(U16(b, 1090 + 2), 0x7C00) << "background";
    // A name that has its extension keeps it; a file not written is reported.
    ASSERT_TRUE(SaveWindowToBmp(u"C:\\Pictures\\Spectr001.bmp", &painter));
    EXPECT_NE(CL::FileExists(u"C:\\Pictures\\Spectr001.bmp"), 0u);
    EXPECT_EQ(CL::FileExists(u"C:\\Pictures\\Spectr001.bmp.bmp"), 0u);
    EXPECT_FALSE(SaveWindowToBmp(u"C:\\Missing\\Spectr002", &painter));
    EXPECT_EQ(Boxes().size(), 1u);
    // No window, no picture.
    EXPECT_FALSE(SaveWindowToBmp(u"C:\\Pictures\\Spectr003", nullptr, &width, &height));
    EXPECT_EQ(width, 0);
    EXPECT_EQ(CL::FileExists(u"C:\\Pictures\\Spectr003.bmp"), 0u);
    painter.DestroyWindow();
    parentWnd.Detach();
    DestroyWindow(parent);
}

TEST(SplitTextParts, CutsAtBlanksAndCommasAfterTwoCharacters) {
    struct Case {
        const char16_t* text;
        int count;
        std::vector<std::u16string> parts;
    } cases[] = {
        // Five two-letter words: three cuts, the rest whole.
        {u"ab cd,ef gh ij", 4, {u"ab", u"cd", u"ef", u"gh ij"}},
        // Three slots: two cuts at most.
        {u"ab cd,ef gh ij", 3, {u"ab", u"cd", u"ef gh ij"}},
        // The P.862 heading: the second blank is within two characters of the first.
        {u"П|О  |ш", 3, {u"П|О", u" |ш"}},
        // Every part before the last has two characters at least.
        {u"ab c d", 4, {u"ab", u"c d"}},
        // A separator before the third character is no cut.
        {u"a bc", 4, {u"a bc"}},
        {u"Ошибки,ед", 4, {u"Ошибки", u"ед"}},
        {u"ab", 4, {u"ab"}},
        {u"ab ", 4, {u"ab"}},
        {u"", 4, {}},
    };
    for (const Case& c : cases) {
        CString parts[4];
        SplitTextParts(CString(c.text), parts, c.count);
        for (int i = 0; i < 4; ++i) {
            const std::u16string want = i < int(c.parts.size()) ? c.parts[std::size_t(i)] : u"";
            EXPECT_EQ(std::u16string(LPCTSTR(parts[i])), want) << "case " << std::string(c.text, c.text + 0) << i;
        }
    }
}

TEST(GroupedColumns, GroupsWithANarrowColumnBetween) {
    const CString texts[3] = {u"кГц", u" дБм", u"x"};
    CString out[11];
    BuildGroupedTexts(2, 3, texts, out);
    const std::u16string want[] = {u"кГц", u" дБм", u"x", u"  ", u"кГц", u" дБм", u"x", u""};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(std::u16string(LPCTSTR(out[i])), want[i]) << i;
    const int widths[2] = {5, 7};
    int w[16] = {};
    ASSERT_EQ(BuildGroupedWidths(5, 2, widths, w), 14);
    const int wantWidths[15] = {5, 7, 2, 5, 7, 2, 5, 7, 2, 5, 7, 2, 5, 7, 0};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(w[i], wantWidths[i]) << i;
    EXPECT_EQ(BuildGroupedWidths(1, 2, widths, w), 2);
}

} // namespace
