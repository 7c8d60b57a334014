// Drawing with coordinates anywhere in the 32-bit range: every primitive is
// cut to what can be seen before it is walked, so a far end costs no time,
// and what is seen is exactly what the whole figure lights there.
#include <platform/gdi.h>
#include <platform/print.h>
#include <platform/recording_dc.h>

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kMin = INT_MIN, kMax = INT_MAX;
constexpr std::uint32_t kHugeBack = 0x808080;
constexpr std::uint32_t kHugeInk = 0x000000;

// Ends the test program when a drawing call has not returned within the
// bound: a walk over billions of pixels would take minutes. The bound is
// generous; it only ends what went wrong.
const char* volatile g_hugeStep = "";
class HugeWatchdog {
public:
    explicit HugeWatchdog(unsigned seconds) {
        struct sigaction sa {};
        sa.sa_handler = [](int) {
            const char* what = g_hugeStep;
            const char head[] = "huge coordinates: no return within the bound from: ";
            (void)!write(2, head, sizeof head - 1);
            (void)!write(2, what, std::strlen(what));
            (void)!write(2, "\n", 1);
            _exit(1);
        };
        sigaction(SIGALRM, &sa, &m_old);
        alarm(seconds);
    }
    ~HugeWatchdog() {
        alarm(0);
        sigaction(SIGALRM, &m_old, nullptr);
        g_hugeStep = "";
    }
    HugeWatchdog(const HugeWatchdog&) = delete;
    HugeWatchdog& operator=(const HugeWatchdog&) = delete;

private:
    struct sigaction m_old {};
};
constexpr unsigned kHugeBound = 60;

// A raster of the background colour with a context on it.
struct HugeCanvas {
    HugeCanvas(int w, int h) : raster(std::make_shared<q5::Raster>(w, h, kHugeBack)), dc(q5::CreateRasterDC(raster)) {}
    ~HugeCanvas() { DeleteDC(dc); }
    HugeCanvas(const HugeCanvas&) = delete;
    HugeCanvas& operator=(const HugeCanvas&) = delete;
    // The raster as rows: '#' black, '.' the background, 'o' white, '?' else.
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int y = 0; y < raster->Height(); ++y) {
            std::string r;
            for (int x = 0; x < raster->Width(); ++x) {
                const std::uint32_t p = raster->Get(x, y);
                r += p == kHugeInk ? '#' : p == kHugeBack ? '.' : p == 0xFFFFFF ? 'o' : '?';
            }
            rows.push_back(r);
        }
        return rows;
    }
    std::shared_ptr<q5::Raster> raster;
    HDC dc;
};

HPEN HugePen(int style, int width) { return CreatePen(style, width, RGB(0, 0, 0)); }

std::vector<std::string> Repeat(const std::string& row, int n) { return std::vector<std::string>(std::size_t(n), row); }

// The table's expectations are worked out by hand from the exact line:
// the line (-2^31, 0)-(2^31-1, 1) is below y = 1/2 left of x = 0 and above it
// from x = 0 on; 2^31 mod 6 = 2 places the dot pattern (3 on, 3 off); the
// diagonal from (-2^31+2, 2^31-1) lies on x + y = 1.
TEST(HugeCoordinates, LinesLightExactlyThePixelsOfTheWholeLineInsideTheClip) {
    struct Segment {
        POINT from, to;
    };
    struct Case {
        const char* name;
        int style, width;
        bool polyline;  // the points in one Polyline call, else each segment alone
        std::vector<Segment> segments;
        POINT viewport;
        RECT clip;  // raster coordinates; empty: none
        int w, h;
        std::vector<std::string> rows;
    };
    const std::string dots = "#...###...###...";
    const Case cases[] = {
        {"shallow", PS_SOLID, 1, false, {{{kMin, 0}, {kMax, 1}}}, {8, 0}, {}, 16, 2,
         {"########........", "........########"}},
        {"steep", PS_SOLID, 1, false, {{{0, kMin}, {1, kMax}}}, {0, 8}, {}, 2, 16,
         [] {
             std::vector<std::string> r = Repeat("#.", 8);
             for (const std::string& s : Repeat(".#", 8)) r.push_back(s);
             return r;
         }()},
        {"dotted, phase from the far start", PS_DOT, 1, false, {{{kMin, 0}, {kMax, 0}}}, {0, 0}, {}, 16, 1, {dots}},
        {"dotted polyline, phase carried over a segment never seen", PS_DOT, 1, true,
         {{{kMin, 0}, {-1, 0}}, {{-1, 0}, {16, 0}}}, {0, 0}, {}, 16, 1, {dots}},
        {"pen 3 wide", PS_SOLID, 3, false, {{{kMin, 0}, {kMax, 1}}}, {8, 4}, {}, 16, 8,
         {"................", "................", "................", "#########.......", "################",
          "################", ".......#########", "................"}},
        {"only the clip's corner", PS_SOLID, 1, false, {{{kMin + 2, kMax}, {kMax, kMin + 2}}}, {4, 4}, {4, 4, 12, 12},
         16, 8,
         {"................", "................", "................", "................", ".....#..........",
          "....#...........", "................", "................"}},
        {"end points at the clip's edges", PS_SOLID, 1, false,
         {{{kMin, 0}, {9, 0}}, {{kMax, 1}, {0, 1}}, {{kMin, 2}, {10, 2}}, {{3, kMax}, {3, 3}}},
         {0, 0}, {0, 0, 10, 4}, 16, 4,
         {"#########.......", ".#########......", "##########......", "................"}},
    };
    for (const Case& c : cases) {
        HugeCanvas canvas(c.w, c.h);
        if (c.clip.right > c.clip.left) IntersectClipRect(canvas.dc, c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
        SetViewportOrgEx(canvas.dc, c.viewport.x, c.viewport.y, nullptr);
        HPEN pen = HugePen(c.style, c.width);
        SelectObject(canvas.dc, pen);
        SetBkMode(canvas.dc, TRANSPARENT);
        {
            g_hugeStep = c.name;
            HugeWatchdog watchdog(kHugeBound);
            if (c.polyline) {
                std::vector<POINT> pts{c.segments.front().from};
                for (const Segment& s : c.segments) pts.push_back(s.to);
                Polyline(canvas.dc, pts.data(), int(pts.size()));
            } else {
                for (const Segment& s : c.segments) {
                    MoveToEx(canvas.dc, s.from.x, s.from.y, nullptr);
                    LineTo(canvas.dc, s.to.x, s.to.y);
                }
            }
        }
        EXPECT_EQ(canvas.Rows(), c.rows) << c.name;
        SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
}

// The reference: the pixels the whole line lights, walked from its start.
std::vector<POINT> HugeWalk(int x0, int y0, int x1, int y1) {
    std::vector<POINT> out;
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (x0 != x1 || y0 != y1) {
        out.push_back(POINT{x0, y0});
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    return out;
}

// Lines and polylines reaching far past a small raster with a clip that has
// a hole: inside the clip every pixel is the one the whole figure lights
// there, with the dash pattern's place along the whole figure and the pen
// tip of wide pens (tips as written out for the stamped-line test).
TEST(HugeCoordinates, ClippedFiguresMatchTheirWholeWalk) {
    struct Pen {
        int style, width;
        std::vector<bool> pattern;  // one period, empty for solid
        std::vector<std::string> tip;
        int lo;
    };
    const Pen pens[] = {
        {PS_SOLID, 1, {}, {"#"}, 0},
        {PS_DOT, 1, {1, 1, 1, 0, 0, 0}, {"#"}, 0},
        {PS_DASHDOT, 1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0}, {"#"}, 0},
        {PS_SOLID, 2, {}, {"##", "##"}, -1},
        {PS_SOLID, 4, {}, {".##.", "####", "####", ".##."}, -2},
    };
    constexpr int kSize = 24;
    const auto inClip = [](int x, int y) { return x >= 3 && x < 21 && y >= 4 && y < 19 && !(x >= 9 && x < 13 && y >= 9 && y < 13); };
    std::mt19937 random(68);
    std::uniform_int_distribution<int> far(-150, kSize + 150), near(-2, kSize + 2);
    HugeWatchdog watchdog(kHugeBound);
    g_hugeStep = "clipped figures";
    int wrong = 0, lit = 0;
    for (int figure = 0; figure < 300; ++figure) {
        // Ends far away, near the raster, and the polylines' joints anywhere.
        std::vector<POINT> pts;
        const int count = figure % 3 == 0 ? 3 : 2;
        for (int i = 0; i < count; ++i) pts.push_back(POINT{(figure + i) % 4 ? far(random) : near(random), far(random)});
        for (const Pen& pen : pens) {
            std::vector<bool> want(kSize * kSize, false);
            long long phase = 0;
            for (int i = 1; i < count; ++i) {
                const std::vector<POINT> walk = HugeWalk(pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y);
                std::vector<POINT> centres;
                for (const POINT& p : walk) {
                    if (pen.pattern.empty() || pen.pattern[std::size_t(phase % long(pen.pattern.size()))])
                        centres.push_back(p);
                    ++phase;
                }
                if (pen.width > 1) centres.push_back(pts[i]);
                for (const POINT& c : centres)
                    for (int ty = 0; ty < pen.width; ++ty)
                        for (int tx = 0; tx < pen.width; ++tx) {
                            const int x = c.x + pen.lo + tx, y = c.y + pen.lo + ty;
                            if (pen.tip[std::size_t(ty)][std::size_t(tx)] == '#' && x >= 0 && y >= 0 && x < kSize &&
                                y < kSize && inClip(x, y))
                                want[std::size_t(y * kSize + x)] = true;
                        }
            }
            HugeCanvas canvas(kSize, kSize);
            IntersectClipRect(canvas.dc, 3, 4, 21, 19);
            ExcludeClipRect(canvas.dc, 9, 9, 13, 13);
            HPEN p = HugePen(pen.style, pen.width);
            SelectObject(canvas.dc, p);
            SetBkMode(canvas.dc, TRANSPARENT);
            Polyline(canvas.dc, pts.data(), count);
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    const bool on = canvas.raster->Get(x, y) == kHugeInk;
                    lit += on;
                    if (on != want[std::size_t(y * kSize + x)]) {
                        if (++wrong <= 5)
                            ADD_FAILURE() << "style " << pen.style << " width " << pen.width << " figure " << figure
                                          << " pixel " << x << "," << y << (on ? " lit" : " not lit");
                    }
                }
            SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
            DeleteObject(p);
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(lit, 3000);  // the figures do cross the clip
}

// Every other primitive from one end of the range to the other: each comes
// back at once and paints what lies in the raster, worked out by hand
// (a pen of 1 and a white brush; a dotted outline runs round the frame
// from its top-left corner, so its bottom edge has the phase 2^32 + 2^31 - 1 - x).
TEST(HugeCoordinates, ShapesTextAndBlitsComeBackAtOnceWithWhatCanBeSeen) {
    const std::string none(16, '.'), ink(16, '#'), white(16, 'o');
    struct Case {
        const char* name;
        std::function<void(HDC)> draw;
        std::vector<std::string> rows;  // 16 x 8
    };
    const auto rows = [&](std::initializer_list<std::pair<int, std::string>> set) {
        std::vector<std::string> r(8, none);
        for (const auto& [y, s] : set) r[std::size_t(y)] = s;
        return r;
    };
    HDC source = nullptr;
    auto picture = std::make_shared<q5::Raster>(2, 2, 0x000000);
    source = q5::CreateRasterDC(picture);
    const Case cases[] = {
        {"rectangle over everything", [](HDC dc) { Rectangle(dc, kMin, kMin, kMax, kMax); }, std::vector<std::string>(8, white)},
        {"rectangle across", [](HDC dc) { Rectangle(dc, kMin, 2, kMax, 6); },
         rows({{2, ink}, {3, white}, {4, white}, {5, ink}})},
        {"rectangle, pen 3 wide",
         [](HDC dc) {
             HPEN pen = HugePen(PS_SOLID, 3);
             SelectObject(dc, pen);
             Rectangle(dc, kMin, 0, kMax, 7);
             SelectObject(dc, GetStockObject(BLACK_PEN));
             DeleteObject(pen);
         },
         rows({{0, ink}, {1, ink}, {2, ink}, {3, white}, {4, ink}, {5, ink}, {6, ink}})},
        {"rectangle, dotted frame",
         [](HDC dc) {
             HPEN pen = HugePen(PS_DOT, 1);
             SelectObject(dc, pen);
             SetBkMode(dc, TRANSPARENT);
             Rectangle(dc, kMin, 2, kMax, 6);
             SelectObject(dc, GetStockObject(BLACK_PEN));
             DeleteObject(pen);
         },
         rows({{2, "#...###...###..."}, {3, white}, {4, white}, {5, "...###...###...#"}})},
        {"round rectangle across", [](HDC dc) { RoundRect(dc, kMin, 2, kMax, 6, 4, 4); },
         rows({{2, ink}, {3, white}, {4, white}, {5, ink}})},
        {"ellipse over everything", [](HDC dc) { Ellipse(dc, kMin, kMin, kMax, kMax); }, std::vector<std::string>(8, white)},
        {"flat ellipse", [](HDC dc) { Ellipse(dc, kMin, 0, kMax, 8); },
         rows({{0, ink}, {1, white}, {2, white}, {3, white}, {4, white}, {5, white}, {6, white}, {7, ink}})},
        {"pie of the quarter holding the raster", [](HDC dc) { Pie(dc, kMin, kMin, kMax, kMax, 0, kMax, kMax, 0); },
         std::vector<std::string>(8, white)},
        {"chord left of and above the raster", [](HDC dc) { Chord(dc, kMin, kMin, 0, 0, 0, kMin, kMin, 0); },
         std::vector<std::string>(8, none)},
        {"arc beyond the raster", [](HDC dc) { Arc(dc, kMin, kMin, kMax, kMax, 0, kMax, kMax, 0); },
         std::vector<std::string>(8, none)},
        {"polygon across",
         [](HDC dc) {
             const POINT band[] = {{kMin, 2}, {kMax, 2}, {kMax, 6}, {kMin, 6}};
             Polygon(dc, band, 4);
         },
         rows({{2, ink}, {3, white}, {4, white}, {5, white}, {6, ink}})},
        {"fill and frame",
         [](HDC dc) {
             const RECT row{kMin, 1, kMax, 2};
             FillRect(dc, &row, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
             const RECT frame{kMin, kMin, kMax, kMax};
             FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
             const RECT focus{kMin, 3, kMax, 6};
             DrawFocusRect(dc, &focus);  // XOR white on every second pixel from the corner
         },
         rows({{1, ink}, {3, "?.?.?.?.?.?.?.?."}, {5, "?.?.?.?.?.?.?.?."}})},
        {"opaque text cell and text far away",
         [](HDC dc) {
             SetBkColor(dc, RGB(255, 255, 255));
             const RECT cell{kMin, 4, kMax, 6};
             ExtTextOut(dc, 0, 0, ETO_OPAQUE, &cell, nullptr, 0, nullptr);
             SetBkMode(dc, TRANSPARENT);
             TextOut(dc, kMin, 0, u"Затухание", 9);
             TextOut(dc, kMax - 3, 0, u"Затухание", 9);
             SetTextAlign(dc, TA_RIGHT | TA_BASELINE);
             TextOut(dc, kMin + 2, kMin + 3, u"Затухание", 9);
             SetTextAlign(dc, TA_CENTER | TA_UPDATECP);
             MoveToEx(dc, kMax, kMax, nullptr);
             TextOut(dc, 0, 0, u"Затухание", 9);
             RECT everything{kMin, kMin, kMax, kMax};
             DrawText(dc, u"дБ", 2, &everything, DT_SINGLELINE | DT_BOTTOM | DT_RIGHT);
         },
         rows({{4, white}, {5, white}})},
        {"blits far away and stretched from far",
         [&](HDC dc) {
             StretchBlt(dc, 0, 0, kMax, kMax, source, 0, 0, 2, 2, SRCCOPY);  // the black (0, 0) here
             BitBlt(dc, kMin, 0, kMax, 8, source, 0, 0, SRCCOPY);           // ends left of the raster
             BitBlt(dc, 0, 0, 16, 8, source, kMin, kMin, SRCCOPY);          // from nowhere in the source
             // Mirrored from x = -1 to 2^31 - 1: the source's right column, white.
             StretchBlt(dc, kMax, 0, kMin, 2, source, 0, 0, 2, 2, SRCCOPY);
             PatBlt(dc, kMax, 7, kMin, 1, WHITENESS);
         },
         rows({{0, white}, {1, white}, {2, ink}, {3, ink}, {4, ink}, {5, ink}, {6, ink}, {7, white}})},
    };
    picture->Set(1, 0, 0xFFFFFF);
    picture->Set(0, 1, 0xFFFFFF);
    picture->Set(1, 1, 0xFFFFFF);
    HugeWatchdog watchdog(kHugeBound);
    for (const Case& c : cases) {
        g_hugeStep = c.name;
        HugeCanvas canvas(16, 8);
        c.draw(canvas.dc);
        EXPECT_EQ(canvas.Rows(), c.rows) << c.name;
    }
    DeleteDC(source);
}

// The printer (a PDF through cairo) and the recording context take the same
// figures; the recording keeps their ends within the 32-bit range.
TEST(HugeCoordinates, PrinterAndRecordingContextsComeBackAtOnce) {
    char name[] = "/tmp/q5-huge-print-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::filesystem::path dir = name;
    const auto draw = [](HDC dc) {
        SetViewportOrgEx(dc, 40, 40, nullptr);
        MoveToEx(dc, kMin, 0, nullptr);
        LineTo(dc, kMax, 1);
        const POINT pts[] = {{kMin, kMin}, {kMax, kMax}, {kMax, kMin}, {kMin, 5}};
        Polyline(dc, pts, 4);
        Polygon(dc, pts, 4);
        Rectangle(dc, kMin, 2, kMax, 6);
        Ellipse(dc, kMin, kMin, kMax, kMax);
        TextOut(dc, kMax, 10, u"дБ", 2);
        TextOut(dc, kMin, 10, u"дБ", 2);
        const RECT r{kMin, 20, kMax, 30};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    };
    HugeWatchdog watchdog(kHugeBound);
    g_hugeStep = "printer";
    HDC printer = q5::CreatePrinterDC((dir / "huge.pdf").string());
    ASSERT_NE(printer, nullptr);
    ASSERT_GT(StartDoc(printer, nullptr), 0);
    ASSERT_GT(StartPage(printer), 0);
    draw(printer);
    EXPECT_GT(EndPage(printer), 0);
    EXPECT_GT(EndDoc(printer), 0);
    DeleteDC(printer);
    EXPECT_GT(std::filesystem::file_size(dir / "huge.pdf"), 0u);
    g_hugeStep = "recording";
    HDC recording = q5::CreateRecordingDC();
    draw(recording);
    const std::vector<q5::DrawCall>& calls = q5::RecordedCalls(recording);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].kind, q5::DrawCall::Line);
    ASSERT_EQ(calls[0].points.size(), 2u);
    EXPECT_EQ(calls[0].points[0].x, kMin + 40);
    EXPECT_EQ(calls[0].points[1].x, kMax);  // 2^31 - 1 + 40 does not fit: the range's end
    EXPECT_EQ(calls[0].points[1].y, 41);
    DeleteDC(recording);
    std::filesystem::remove_all(dir);
}

} // namespace
