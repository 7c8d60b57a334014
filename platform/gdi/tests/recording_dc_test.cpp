// The recording context: what each primitive logs, in device units, with
// every font measured as the fixed test face; printer-like job calls and
// device capabilities of its own resolution.
#include <platform/gdi.h>
#include <platform/print.h>
#include <platform/recording_dc.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using q5::DrawCall;

// Draws on a recording context through ordinary GDI calls and compares its log with the calls
// expected. The fixture makes a new context for each test, so every log starts without entries
// from another test. Tests read the newest entry through Last or walk the whole log, and Same
// compares point lists by length first, then point by point in order. Job calls are logged among
// the drawing calls, each entry with its page number, so one list shows both order and paging.
bool Same(const std::vector<POINT>& a, const std::vector<POINT>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    return true;
}

class Recording : public ::testing::Test {
protected:
    void SetUp() override { dc = q5::CreateRecordingDC(); }
    void TearDown() override { DeleteDC(dc); }
    // Needs at least one logged call, since back() on an empty log is undefined. It gives the
    // entry that is newest at the moment of the call, so ask again after drawing.
    const DrawCall& Last() const { return q5::RecordedCalls(dc).back(); }
    HDC dc = nullptr;
};

TEST_F(Recording, ResolutionPageAndJobCallsAsAPrinter) {
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 100);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 100);
    // A4 at 100 dpi, 8.27 by 11.69 inches, with no margins taken off.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 827);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 1169);
    CDC wrapper;
    wrapper.Attach(dc);
    EXPECT_TRUE(wrapper.IsPrinting());
    // The context stays with the fixture, which deletes it in TearDown.
    wrapper.Detach();

    // Refused calls leave no trace: neither this one nor the second StartPage below appears in the
    // expected list.
    EXPECT_EQ(EndPage(dc), SP_ERROR) << "no page before the document";
    EXPECT_GT(StartDoc(dc, nullptr), 0);
    EXPECT_GT(StartPage(dc), 0);
    EXPECT_EQ(StartPage(dc), SP_ERROR) << "a page is open";
    // Moving the position logs nothing by itself; the LineTo that follows gives the one Line
    // entry.
    MoveToEx(dc, 1, 2, nullptr);
    LineTo(dc, 3, 4);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(StartPage(dc), 0);
    // Page 2 is still open, and the log shows EndDoc directly after StartPage, with no EndPage put
    // in between.
    EXPECT_GT(EndDoc(dc), 0);
    std::vector<std::pair<DrawCall::Kind, int>> seen;
    for (const DrawCall& c : q5::RecordedCalls(dc)) seen.emplace_back(c.kind, c.page);
    // The page number is 0 until the first StartPage, whose own entry already carries the page it
    // opens. EndDoc keeps the number of the last page.
    const std::vector<std::pair<DrawCall::Kind, int>> expected = {
        {DrawCall::StartDoc, 0}, {DrawCall::StartPage, 1}, {DrawCall::Line, 1},
        {DrawCall::EndPage, 1},  {DrawCall::StartPage, 2}, {DrawCall::EndDoc, 2}};
    EXPECT_EQ(seen, expected);

    // The new page takes effect on an existing context, even after a finished job.
    q5::SetRecordingPage(dc, q5::RecordingPage{72, 500, 500});
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 72);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 500);
    q5::ClearRecordedCalls(dc);
    EXPECT_TRUE(q5::RecordedCalls(dc).empty());
}

TEST_F(Recording, EachPrimitiveLogsItsGeometryPenAndColours) {
    // A dashed style with a width above 1, which GDI would turn solid; the log must keep both as
    // asked.
    HPEN pen = CreatePen(PS_DASHDOT, 3, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(9, 8, 7));
    SelectObject(dc, pen);
    SelectObject(dc, brush);
    SetViewportOrgEx(dc, 10, 20, nullptr);  // recorded in device units
    const POINT tri[3] = {{0, 0}, {4, 0}, {2, -3}};
    const POINT run[3] = {{0, 0}, {5, 5}, {9, 1}};
    // Expected points are the drawn ones moved by (10, 20): the polygon's (2, -3) becomes (12,
    // 17), and no closing point is added. The rectangle is given with its corners swapped, (5, 6)
    // to (1, 2), and is logged in order as (11, 22) to (15, 26).
    struct Case {
        const char* name;
        std::function<void()> draw;
        DrawCall::Kind kind;
        std::vector<POINT> points;
        bool filled;
    } cases[] = {
        {"line", [&] { MoveToEx(dc, 1, 1, nullptr), LineTo(dc, 7, 1); }, DrawCall::Line, {{11, 21}, {17, 21}}, false},
        {"polyline", [&] { Polyline(dc, run, 3); }, DrawCall::Polyline, {{10, 20}, {15, 25}, {19, 21}}, false},
        {"polygon", [&] { Polygon(dc, tri, 3); }, DrawCall::Polygon, {{10, 20}, {14, 20}, {12, 17}}, true},
        {"rectangle", [&] { Rectangle(dc, 5, 6, 1, 2); }, DrawCall::Rectangle, {{11, 22}, {15, 26}}, true},
    };
    for (const Case& c : cases) {
        c.draw();
        const DrawCall& got = Last();
        EXPECT_EQ(got.kind, c.kind) << c.name;
        EXPECT_TRUE(Same(got.points, c.points)) << c.name;
        EXPECT_EQ(got.penWidth, 3) << c.name;
        EXPECT_EQ(got.penStyle, PS_DASHDOT) << c.name;
        EXPECT_EQ(got.color, RGB(1, 2, 3)) << c.name;
        EXPECT_EQ(got.filled, c.filled) << c.name;
        // The fill colour is compared for closed shapes only.
        if (c.filled) {
            EXPECT_EQ(got.fill, RGB(9, 8, 7)) << c.name;
        }
    }
    const RECT r{0, 0, 3, 4};
    // FillRect takes its brush as an argument, and it is that colour which is logged as the fill.
    FillRect(dc, &r, brush);
    EXPECT_EQ(Last().kind, DrawCall::FillRect);
    EXPECT_TRUE(Same(Last().points, {{10, 20}, {13, 24}}));
    EXPECT_EQ(Last().fill, RGB(9, 8, 7));
    SetViewportOrgEx(dc, 0, 0, nullptr);
    // Stock objects replace the pen and brush before they are deleted, because dc lives on until
    // TearDown.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST_F(Recording, TextIsMeasuredAndLoggedInTheFixedFaceWhateverTheFont) {
    // 10 points at 100 dpi: cells of 7 x 14 whatever face is asked for.
    HFONT font = CreateFont(-MulDiv(10, 100, 72), 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, FIXED_PITCH, u"Courier New");
    // 10 * 100 / 72 is 13.9, which MulDiv rounds to 14; the cell is half as wide as it is high, so
    // six characters measure 42.
    SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32(dc, u"Стр. 2", 6, &size);
    EXPECT_EQ(size.cx, 6 * 7);
    EXPECT_EQ(size.cy, 14);
    SetTextColor(dc, RGB(240, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 30, 40, u"Стр. 2", 6);
    EXPECT_EQ(Last().kind, DrawCall::Text);
    EXPECT_EQ(Last().text, u"Стр. 2");
    EXPECT_TRUE(Same(Last().points, {{30, 40}}));
    EXPECT_EQ(Last().width, 42);
    EXPECT_EQ(Last().fontHeight, 14);
    EXPECT_TRUE(Last().bold);
    EXPECT_EQ(Last().color, RGB(240, 0, 0));
    // For text, filled tells whether the background is painted: false here under TRANSPARENT, true
    // below under OPAQUE.
    EXPECT_FALSE(Last().filled);

    // DrawText logs the run where its format places it.
    RECT cell{100, 0, 200, 30};
    SetBkMode(dc, OPAQUE);
    DrawText(dc, u"ab", 2, &cell, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    // The cell's middle is 150 and the two characters are 14 wide, so the run starts at 143;
    // vertically (30 - 14) / 2 = 8.
    EXPECT_TRUE(Same(Last().points, {{150 - 7, 8}}));
    EXPECT_TRUE(Last().filled);
    // The page raster is drawn as well.
    EXPECT_EQ(GetPixel(dc, 31, 45), RGB(240, 0, 0));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST_F(Recording, PicturesLogTheirPlaceOnThePage) {
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 20, 10);
    SelectObject(mem, bmp);
    StretchBlt(dc, 50, 60, 40, 20, mem, 0, 0, 20, 10, SRCCOPY);
    EXPECT_EQ(Last().kind, DrawCall::Picture);
    // The logged corners are those of the destination: 50 + 40 = 90 and 60 + 20 = 80, whatever the
    // size of the source bitmap.
    EXPECT_TRUE(Same(Last().points, {{50, 60}, {90, 80}}));
    // Deleted before bmp, which is still selected into it.
    DeleteDC(mem);
    DeleteObject(bmp);
    // Other contexts log nothing.
    auto raster = std::make_shared<q5::Raster>(8, 8);
    // An ordinary raster context accepts the query too and answers with an empty log, even after a
    // line was drawn.
    HDC plain = q5::CreateRasterDC(raster);
    MoveToEx(plain, 0, 0, nullptr);
    LineTo(plain, 5, 5);
    EXPECT_TRUE(q5::RecordedCalls(plain).empty());
    DeleteDC(plain);
}

} // namespace
