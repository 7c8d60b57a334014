// The cable time series: its scale arithmetic, norm lines, cursor and layout
// rules as tables of cases, then the window on cable sessions that the cable
// data thread wrote from one-second records, stored and live.
#include "ProcA.h"
#include "ProcARules.h"

#include "AnalogData.h"
#include "CL.h"
#include "DataD.h"
#include "DataThreadA.h"
#include "EngineMessages.h"
#include "PaintKinds.h"
#include "QentisFixture.h"
#include "CableProcAResources.h"
#include "Sliders.h"
#include "StopFrame.h"

#include <platform/codepage.h>
#include <platform/paths.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
using namespace qentis_test;

using qentis_test::Utf8;

proca::Group View(int param, int z, int shift = 0) {
    tagAPr pr;
    CSpAnalog::A_SET_PROCESS_INI(param == 0 ? 6 : param == 1 ? 7 : 8, pr);
    proca::Group g = proca::GetGroup(pr, param >= 2 ? param - 2 : 0);
    g = proca::ApplyZoom(param, g, z);
    g.shift = std::int16_t(shift);
    return g;
}

tagASetupStruct Norms(bool on, std::initializer_list<std::pair<int, std::int32_t>> limits) {
    tagASetupStruct s{};
    s.sRegKind = 8;
    reinterpret_cast<BYTE*>(&s)[14] = on ? 1 : 0;
    for (const auto& [offset, value] : limits)
        std::memcpy(reinterpret_cast<BYTE*>(&s) + offset, &value, 4);
    return s;
}

} // namespace

// ---- Scale arithmetic ------------------------------------------------------------------------------

TEST(ProcARules, ZoomShiftAndScrollPerParameter) {
    struct Case {
        int param, z;
        int span, step, lowest, zoom;
        int scrollMax, scrollPos, page;
        bool enabled;
    } cases[] = {
        // noise level: 100 dB from -80, narrowest 40; half 3, maximum 6
        {0, 0, 100, 10, -80, 0, 0, 0, 10, false},
        {0, 2, 60, 10, -60, 2, 4, 2, 6, true},
        {0, 3, 40, 10, -50, 3, 6, 3, 4, true},
        {0, 4, 30, 5, -45, 4, 14, 7, 6, true},   // half steps beyond half
        {0, 6, 10, 5, -35, 6, 18, 9, 2, true},
        {0, 9, 10, 5, -35, 6, 18, 9, 2, true},   // clamped to the maximum
        {0, -3, 100, 10, -80, 0, 0, 0, 10, false},
        // E1 level: 140 dB from -70, narrowest 60; half 4, maximum 9
        {1, 4, 60, 10, -30, 4, 8, 4, 6, true},
        {1, 9, 10, 5, -5, 9, 26, 13, 2, true},
        // frequency: 64 kHz from -32, step 4, narrowest 16; half 6, maximum 9
        {2, 6, 16, 4, -8, 6, 12, 6, 4, true},
        {2, 9, 4, 2, -2, 9, 30, 15, 2, true},
        // attenuation and protection ratio: 100 dB from -10
        {3, 1, 80, 10, 0, 1, 2, 1, 8, true},
        {4, 5, 20, 5, 30, 5, 16, 8, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.param << " z=" << c.z);
        const proca::Group g = View(c.param, c.z);
        EXPECT_EQ(g.span, c.span);
        EXPECT_EQ(g.step, c.step);
        EXPECT_EQ(g.lowest, c.lowest);
        EXPECT_EQ(g.zoom, c.zoom);
        // The view shrinks about the middle of the full range.
        const proca::ParamScale& s = proca::Scale(c.param);
        EXPECT_EQ(2 * g.lowest + g.span, 2 * s.lowest + s.full);
        const proca::ScrollState sc = proca::Scroll(c.param, g);
        EXPECT_EQ(sc.maximum, c.scrollMax);
        EXPECT_EQ(sc.position, c.scrollPos);
        EXPECT_EQ(sc.page, c.page);
        EXPECT_EQ(sc.enabled, c.enabled);
        // Scrolling to the ends shifts by half the free range either way.
        EXPECT_EQ(proca::ShiftOfScrollPos(c.param, g, 0), (s.full - g.span) / 2);
        EXPECT_EQ(proca::ShiftOfScrollPos(c.param, g, sc.maximum), -(s.full - g.span) / 2);
        EXPECT_EQ(proca::ShiftOfScrollPos(c.param, g, sc.position), 0);
    }
    EXPECT_EQ(proca::ZoomHalf(0), 3);
    EXPECT_EQ(proca::ZoomMax(0), 6);
    EXPECT_EQ(proca::ZoomMax(1), 9);
    EXPECT_EQ(proca::ZoomMax(2), 9);
}

TEST(ProcARules, ShiftAfterAZoomRecentresOnTheCursorValueOrKeepsTheOldShift) {
    struct Case {
        int param, z, oldShift;
        bool has;
        double v;
        int shift;
    } cases[] = {
        {0, 3, 0, true, -30.0, 0},     // the middle of the range: centred
        {0, 3, 0, true, -12.4, 20},    // 17.6 above the middle rounds to 18, up to the step: 20
        {0, 3, 0, true, 25.0, 30},     // far above: limited to (100 - 40) / 2
        {0, 3, 0, true, -100.0, -30},  // far below
        {0, 4, 0, true, -21.5, 10},    // half steps: 8.5 rounds to 9, up to 10
        {0, 3, 40, false, 0.0, 30},    // no value: the old shift, limited to the new span
        {0, 3, -20, false, 0.0, -20},
        {2, 9, 0, true, 1.0, 2},       // frequency relative to the generator: 1 kHz above
        {2, 9, 0, true, -0.5, -2},     // half a step below rounds away from the middle
    };
    for (const Case& c : cases) {
        const proca::Group g = View(c.param, c.z, c.oldShift);
        EXPECT_EQ(proca::ShiftAfterZoom(c.param, g, c.has, c.v), c.shift) << c.param << " " << c.v;
    }
}

TEST(ProcARules, ValueToPixelAndBars) {
    struct Case {
        int param, z, shift;
        double value, generator;
        int height, y;
    } cases[] = {
        {0, 0, 0, -80.0, 0, 200, 0},     // the bottom of the view
        {0, 0, 0, 20.0, 0, 200, 200},    // its top
        {0, 0, 0, -30.0, 0, 200, 100},
        {0, 3, 10, -40.0, 0, 200, 0},    // the lowest of the shifted view
        {0, 0, 0, -120.0, 0, 200, -80},  // below: beyond the bottom
        {2, 0, 0, 1000.0, 1000.0, 128, 64},  // frequency: the generator is the middle
        {2, 0, 0, 1016.0, 1000.0, 128, 96},
        {3, 0, 0, 0.0, 0, 0, 0},         // no height
    };
    for (const Case& c : cases)
        EXPECT_EQ(proca::ValueToPixel(c.value, View(c.param, c.z, c.shift), c.height, c.generator), c.y)
            << c.param << " " << c.value;

    // A pair on one pixel is drawn 2 pixels high; a point without a value is a gap.
    int low = 0, high = 0;
    EXPECT_TRUE(proca::BarPixels(-30.0f, -30.0f, View(0, 0), 200, 0, low, high));
    EXPECT_EQ(high - low, 2);
    EXPECT_EQ(low, 99);
    EXPECT_TRUE(proca::BarPixels(-30.0f, -20.0f, View(0, 0), 200, 0, low, high));
    EXPECT_EQ(low, 100);
    EXPECT_EQ(high, 120);
    EXPECT_FALSE(proca::BarPixels(A_EMPTY_MIN, A_EMPTY_MAX, View(0, 0), 200, 0, low, high));
    EXPECT_EQ(low, 0x7FFFFFFF);

    EXPECT_EQ(Utf8(proca::ValueText(-30.5f, -30.5f)), "-30.500");
    EXPECT_EQ(Utf8(proca::ValueText(-30.5f, -20.0f)), "-30.500÷-20.000");
    EXPECT_EQ(Utf8(proca::ValueText(A_EMPTY_MIN, A_EMPTY_MAX)), "");
    double mid = 0;
    EXPECT_TRUE(proca::MiddleValue(10.0f, 20.0f, mid));
    EXPECT_DOUBLE_EQ(mid, 15.0);
    EXPECT_FALSE(proca::MiddleValue(10.0f, 100000.0f, mid));
    EXPECT_FALSE(proca::MiddleValue(-100000.0f, 0.0f, mid));
}

TEST(ProcARules, FrequencyLabelsAreAbsoluteWhileTheScaleIsRelative) {
    CString labels[proca::kLabels];
    EXPECT_EQ(proca::AxisLabels(View(2, 0), 1000.0, labels), 16);
    EXPECT_EQ(Utf8(labels[0]), " 968");
    EXPECT_EQ(Utf8(labels[8]), " 1000");
    EXPECT_EQ(Utf8(labels[16]), " 1032");
    // The other graphs show their own values; a shift moves the labels.
    EXPECT_EQ(proca::AxisLabels(View(3, 3, -10), 0.0, labels), 4);
    EXPECT_EQ(Utf8(labels[0]), " 10");
    EXPECT_EQ(Utf8(labels[4]), " 50");
    proca::Group broken = View(0, 0);
    broken.step = 0;
    EXPECT_EQ(proca::AxisLabels(broken, 0.0, labels), 1);
}

TEST(ProcARules, NormLinesSkipAllNinesAndStayAwayWhenNormsAreOff) {
    tagDPoint lines[2][2];
    const proca::Group level = View(1, 0);
    // Upper -10 dBm, lower all nines: one line.
    tagASetupStruct s = Norms(true, {{16, -1000}, {20, -9999}});
    ASSERT_EQ(proca::NormLines(s, 1, level, 140, 0, 37, lines), 1);
    EXPECT_DOUBLE_EQ(lines[0][0].y, 60.0);
    EXPECT_DOUBLE_EQ(lines[0][0].x, 0.0);
    EXPECT_DOUBLE_EQ(lines[0][1].x, 37.0);
    EXPECT_EQ(proca::NormLines(Norms(true, {{16, 9999}, {20, -9999}}), 1, level, 140, 0, 37, lines), 0);
    EXPECT_EQ(proca::NormLines(Norms(false, {{16, -1000}, {20, -2000}}), 1, level, 140, 0, 37, lines), 0);
    // The noise graph has only the upper limit.
    EXPECT_EQ(proca::NormLines(Norms(true, {{16, -5000}, {20, -6000}}), 0, View(0, 0), 100, 0, 5, lines), 1);
    // Frequency: nines of its own width, and the limits relative to the generator.
    s = Norms(true, {{24, 101600}, {28, 9999999}});
    ASSERT_EQ(proca::NormLines(s, 2, View(2, 0), 128, 1000.0, 9, lines), 1);
    EXPECT_DOUBLE_EQ(lines[0][0].y, 96.0);
    EXPECT_EQ(proca::NormLines(Norms(true, {{24, 9999}, {28, 99000}}), 2, View(2, 0), 128, 1000.0, 9, lines), 2);
    // Attenuation and protection ratio take their own offsets.
    EXPECT_EQ(proca::NormLines(Norms(true, {{32, 4000}, {36, 9999}, {40, 9999}, {44, 9999}}), 3, View(3, 0), 100, 0,
                               9, lines),
              1);
    EXPECT_EQ(proca::NormLines(Norms(true, {{32, 4000}, {36, 9999}, {40, 9999}, {44, -9999}}), 4, View(4, 0), 100, 0,
                               9, lines),
              0);
}

TEST(ProcARules, CursorOnIntervalChange) {
    struct Case {
        bool held;
        int pause, mode, cursor, from, to, seconds, newMax, expected;
    } cases[] = {
        // 15 min to 1 s: the middle of the former 15-minute interval
        {false, 0, 2, 4, 5, 0, 86400, 0, 4 * 900 + 450},
        // the last interval incomplete: halfway to the session's end
        {false, 0, 2, 4, 5, 0, 4 * 900 + 100, 0, 4 * 900 + 50},
        // 1 s to 15 min: the interval that holds the former second
        {false, 0, 2, 4 * 900 + 450, 0, 5, 86400, 0, 4},
        {false, 0, 2, 899, 0, 5, 86400, 0, 0},
        // 1 min to 5 s
        {false, 0, 2, 10, 3, 1, 86400, 0, (600 + 30) / 5},
        // mode 1 takes the new maximum
        {false, 0, 1, 4, 5, 0, 86400, 7777, 7777},
        // a held pause puts the cursor on the pause second
        {true, 3700, 2, 0, 0, 3, 86400, 0, 61},
        {true, 3700, 1, 0, 5, 0, 86400, 0, 3700},
    };
    for (const Case& c : cases)
        EXPECT_EQ(proca::CursorOnIntervalChange(c.held, c.pause, c.mode, c.cursor, c.from, c.to, c.seconds, c.newMax),
                  c.expected)
            << c.from << "->" << c.to << " cursor " << c.cursor;
}

TEST(ProcARules, VisiblePointsAreAlwaysOdd) {
    for (int lw = 1; lw <= 3; ++lw)
        for (int width = 100; width <= 800; ++width) {
            const proca::PointLayout p = proca::LayoutPoints(width, 13, lw);
            ASSERT_EQ(p.shown % 2, 1) << width << " " << lw;
            ASSERT_LE(30 + (p.shown + 1) * (lw + 1), p.width) << width;
            ASSERT_LE(p.width, width - 13 - 26);
        }
    EXPECT_EQ(proca::LayoutPoints(640, 13, 1).shown, 283);  // W = 599: 284 point widths
    // A wider margin for wider labels: W = 601, 282 point widths after 36 pixels.
    EXPECT_EQ(proca::LayoutPoints(640, 13, 1, proca::AxisMargin(33)).shown, 281);
    EXPECT_EQ(proca::AxisMargin(20), 30);
    EXPECT_EQ(proca::LayoutPoints(60, 13, 1).shown, 0);
    EXPECT_EQ(proca::Capacity(640, 480), 305);
    EXPECT_EQ(proca::Capacity(480, 640), 305);
}

TEST(ProcARules, IntervalTables) {
    const int seconds[9] = {1, 5, 15, 60, 300, 900, 3600, 14400, 86400};
    const char* texts[9] = {" 1с", " 5с", "15с", " 1м", " 5м", "15м", " 1ч", " 4ч", " 1д"};
    const char* units[9] = {"с", "м:с", "м:с", "м", "ч:м", "ч:м", "ч", "ч", "д"};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(proca::IntervalSeconds(i), seconds[i]);
        EXPECT_EQ(proca::IntervalSeconds(i), CDataA::A_SEC_IN_INTERVAL(i));
        EXPECT_EQ(Utf8(proca::IntervalText(i)), texts[i]);
        EXPECT_EQ(Utf8(proca::AxisUnit(i)), units[i]);
        EXPECT_EQ(proca::LabelSpacing(i, 1), (i == 1 || i == 2 || i == 4 || i == 5) ? 20 : 10);
        EXPECT_EQ(proca::LabelSpacing(i, 2), 10);
    }
    EXPECT_EQ(proca::IntervalSeconds(9), 1);
    EXPECT_EQ(proca::IntervalSeconds(-1), 1);
    EXPECT_EQ(proca::GraphCount(6) + proca::GraphCount(7) + proca::GraphCount(8), 5);
    EXPECT_EQ(proca::GraphCount(9), 0);
    EXPECT_EQ(proca::GraphParam(8, 2), 4);
    EXPECT_EQ(Utf8(proca::ParamCaption(2)), "Частота,кГц");
}

// ---- The window on sessions of the cable data thread -------------------------------------------

namespace {

constexpr UINT kProcAFixture = 9346;

void RegisterProcAFixture() {
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterHostBitmaps();
    q5::ui::DialogTemplate t;
    t.id = kProcAFixture;
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    t.fontFace = u"Q5 Test Fixed";
    t.cx = 300;
    t.cy = 220;
    const auto add = [&](const char16_t* cls, UINT id, DWORD style, short cx = 14, short cy = 11) {
        t.items.push_back({cls, id, u"", 4, 4, cx, cy, WS_VISIBLE | style, 0});
    };
    add(u"STATIC", 1179, 0, 84);
    add(u"STATIC", 1514, 0, 6);
    add(u"COMBOBOX", 1067, CBS_DROPDOWNLIST, 30, 80);
    for (UINT id : {1121u, 1114u, 1127u, 1124u})
        add(u"BUTTON", id, BS_PUSHBUTTON);
    for (UINT id : {1664u, 1652u, 1651u})
        add(u"SCROLLBAR", id, SBS_VERT, 8, 40);
    q5::ui::RegisterDialogTemplate(t);
}

class ProcA : public CProcA {
public:
    explicit ProcA(CGlobals* g) : CProcA(nullptr, kProcAFixture, 0, kToolBar, g) {}
    void Key(UINT key) {
        MSG m{};
        m.hwnd = m_hWnd;
        m.message = WM_KEYDOWN;
        m.wParam = key;
        PreTranslateMessage(&m);
    }
    CStatic& Time() { return m_Time; }
    CComboBox& IntervalBox() { return m_Interval; }
    void Interval(int index) {
        auto& box = static_cast<CComboBox&>(Button(IDC_INTERVAL));
        box.SetCurSel(index);
        SendMessage(WM_COMMAND, MAKEWPARAM(IDC_INTERVAL, CBN_SELCHANGE), LPARAM(box.m_hWnd));
    }
};

// A_D: 1000 kHz generator; the frequency wanders 1000 +- 2 kHz, the
// attenuation 20..24 dB, the protection ratio a constant 40 dB.
std::vector<BYTE> SecondRecord(int kind, int s) {
    std::vector<BYTE> b(std::size_t(CDataA::ARecordSize0(kind)), 0);
    if (kind == 6) {
        const float level = -60.0f + float(s % 10);
        std::memcpy(b.data() + 4, &level, 4);
    } else if (kind == 7) {
        const std::uint16_t a1 = (s >= 3 && s < 6) ? 1 : s == 8 ? 4 : 0;
        const std::uint16_t a2 = s == 3 ? 1 : 0;
        const float level = -6.0f - float(s % 4);
        std::memcpy(b.data() + 4, &a1, 2);
        std::memcpy(b.data() + 6, &a2, 2);
        std::memcpy(b.data() + 8, &level, 4);
    } else {
        const float v[3] = {1000.0f + float(s % 5) - 2.0f, 20.0f + float(s % 5), 40.0f};
        std::memcpy(b.data() + 4, v, 12);
    }
    return b;
}

class ProcAWindow : public QentisTest {
protected:
    void SetUp() override {
        QentisTest::SetUp();
        RegisterProcAFixture();
        card = roots.CreateCard();
        g->m_Colors = {RGB(255, 255, 0), RGB(0, 255, 255), RGB(255, 128, 0), RGB(0, 160, 255)};
        g->m_BackColors[0] = RGB(0, 0, 64);
        g->m_BackColors[1] = RGB(255, 255, 255);
        g->m_pASetup = &live;
        g->m_pSpAnalog = &sp;
        sp.m_pMode = &g->m_Mode;
        g->m_FirstInterval = 0;
        g->m_LastInterval = 8;
        g->m_IntervalKind = 2;
        source.m_pSavingFolder = &g->m_LiveFolder;
        CProcA::ResetKeyGuards();
    }
    void TearDown() override {
        Close();
        if (thread)
            End();
        source.UnloadSavedAnalog();
        QentisTest::TearDown();
    }

    // The recording as the main program starts it: the data thread, its
    // set-up, the session folder and the two-channel history.
    void Start(int kind, tagASetupStruct setup = {}) {
        this->kind = kind;
        setup.sRegKind = std::int16_t(kind);
        live = setup;
        g->m_Mode = 1;
        source.m_CanalData[0].usON = 1;
        const std::int32_t generator = 10000;  // 1000 kHz x 10
        std::memcpy(reinterpret_cast<BYTE*>(&source.m_TwoCanalData) + 76, &generator, 4);
        thread = static_cast<CDataThreadA*>(AfxBeginThread(RUNTIME_CLASS(CDataThreadA)));
        ASSERT_NE(thread, nullptr);
        tid = thread->m_nThreadID;
        handle = ::OpenThread(SYNCHRONIZE, FALSE, tid);
        thread->SetDataSource(&source);
        thread->InitData(0);
        thread->InitSavingAnalog(setup);
        tagToSaveData save{};
        std::u16string root = u"\\SD_CARD";
        root.copy(reinterpret_cast<char16_t*>(save.szRoot), root.size());
        tagTIME_VERS tv{};
        tv.st = SYSTEMTIME{2026, 12, 1, 14, 9, 5, 7, 0};
        tv.usMark = TIME_VERS_MARK;
        liveStart = tv.st;
        storedStart = tv.st;
        thread->InitSaving(1, &save, tv, true);
        g->m_LiveFolder = thread->GetSavingFolderName();
        ASSERT_FALSE(g->m_LiveFolder.IsEmpty());
        source.AddSTCD(BYTE(kind), true, 0);
        posted = 0;
    }
    int Seconds() const { return int(main->Of(WM_DATATHREAD_SECOND).size()); }
    void WaitFor(const std::function<bool()>& done) {
        MSG msg;
        while (!done() && ::GetMessage(&msg, nullptr, 0, 0) > 0)
            ::DispatchMessage(&msg);
    }
    // Seconds up to `until`, as the main program posts them.
    void Post(int until) {
        while (posted < until) {
            WaitFor([&] { return posted < Seconds() + 60; });
            const std::vector<BYTE> rec = SecondRecord(kind, posted++);
            BYTE* block = CDataThreadA::NewAnalogBlock(rec.size());
            std::memcpy(block, rec.data(), rec.size());
            ASSERT_TRUE(::PostThreadMessage(tid, WM_DATATHREAD_ANALOG, 0, reinterpret_cast<LPARAM>(block)));
        }
        WaitFor([&] { return Seconds() >= posted; });
        source.SetMSCurrentSec(posted - 1);
        g->m_LiveSec = posted;
    }
    void End() {
        ::PostThreadMessage(tid, WM_DATATHREAD_DESTROY, 0, 0);
        WaitFor([&] { return !main->Of(WM_DATATHREAD_EXIT).empty(); });
        ::WaitForSingleObject(handle, INFINITE);
        ::CloseHandle(handle);
        thread = nullptr;
    }
    // A recorded session of `seconds`, then loaded as the archive browser's choice loads it.
    void Stored(int kind, int seconds, tagASetupStruct setup = {}) {
        Start(kind, setup);
        Post(seconds);
        End();
        const CString folder = g->m_LiveFolder;
        g->m_Mode = 4;
        g->m_SessionFolder = folder;
        int first = 0, last = 0;
        EXPECT_GT(source.LoadSavedAnalog(folder, 255 - kind, first, last), 0u);
        source.LoadTwoCanalData(folder + u"TwoCanalSetup.ini", 4);
        ASSERT_TRUE(sp.LoadASetup(folder));
        g->m_FirstInterval = first;
        g->m_LastInterval = last;
    }
    ProcA& Open(int interval = 0, int second = 0) {
        w = std::make_unique<ProcA>(g.get());
        // A stored session's window counts up to its last second, as the stand-in gives it.
        const int seconds = (g->m_Mode & 1) ? g->m_LiveSec : int(source.GetRecCount(0, 0)) - 1;
        w->SetGraphTimeSec(storedStart, seconds, interval, second);
        EXPECT_TRUE(w->Create(kProcAFixture));
        Pump();
        return *w;
    }
    void Close() {
        if (w && w->m_hWnd)
            w->DestroyWindow();
        w.reset();
    }
    void Shot(const char* name) {
        Pump();
        if (const char* dir = std::getenv("Q5_SHOT_DIR"))
            q5::ui::SaveScreenPng(std::string(dir) + "/" + name + ".png");
    }
    static CString RegimeFile(int kind) {
        CString p;
        CDataD::GetRegProcessIniFile(kind, p);
        return p;
    }
    std::vector<std::uint8_t> Bytes(const CString& path) {
        std::ifstream in(q5::MapPath(std::u16string_view(LPCTSTR(path))), std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    std::string card;
    tagASetupStruct live{};
    CSpAnalog sp;
    CDataThreadA* thread = nullptr;
    DWORD tid = 0;
    HANDLE handle = nullptr;
    int kind = 8;
    int posted = 0;
    std::unique_ptr<ProcA> w;
};

} // namespace

TEST_F(ProcAWindow, StoredA_DShowsThreeGraphsRelativeBarsAbsoluteLabelsAndNormLines) {
    tagASetupStruct setup = Norms(true, {{24, 100100}, {28, 9999999}, {32, 2300}, {36, 9999}, {40, 9999},
                                         {44, 9999}});
    Stored(8, 200, setup);
    ProcA& p = Open(0, 100);
    ASSERT_EQ(p.RegKind(), 8);
    ASSERT_EQ(p.GraphCount(), 3);
    EXPECT_EQ(p.Param(0), 2);
    EXPECT_EQ(p.Param(2), 4);
    EXPECT_EQ(p.GetProcessCursor(), 100);
    EXPECT_EQ(p.Generator(0), 1000.0);
    EXPECT_EQ(p.Generator(1), 0.0);
    EXPECT_EQ(p.ShownPoints() % 2, 1);
    // Centred on second 100: the window holds the points around it.
    const int half = (p.ShownPoints() - 1) / 2;
    EXPECT_EQ(p.WindowBegin(), std::max(100 - half, 0));
    EXPECT_EQ(p.WindowCount(), std::min(100 + half, 199) - p.WindowBegin() + 1);
    EXPECT_EQ(p.LeftOffset(), std::max(half - 100, 0));
    // Second 100: frequency 998 kHz, drawn 2 kHz below the middle; attenuation 20 dB.
    const int i = 100 - p.WindowBegin();
    EXPECT_FLOAT_EQ(p.Minima(0)[i], 998.0f);
    const int h0 = p.Graph(0)->GetGraphHeight();
    ASSERT_GT(h0, 10);
    const proca::Group f = proca::GetGroup(p.Settings(), 0);
    EXPECT_EQ(p.LowPixels(0)[i], proca::ValueToPixel(-2.0, f, h0) - 1);
    EXPECT_EQ(p.HighPixels(0)[i] - p.LowPixels(0)[i], 2);  // one value: 2 pixels
    EXPECT_EQ(Utf8(p.AxisLabel(0, 0)), " 968");
    EXPECT_EQ(Utf8(p.AxisLabel(0, p.AxisDivisions(0))), " 1032");
    // Every level label fits the painter's margin, right-aligned 3 pixels off the axis.
    for (int g = 0; g < 3; ++g) {
        CClientDC window(p.Graph(g));
        CDC dc; // as the painter draws: a memory DC in its default font
        ASSERT_TRUE(dc.CreateCompatibleDC(&window));
        for (int j = 0; j <= p.AxisDivisions(g); ++j)
            EXPECT_LE(dc.GetTextExtent(p.AxisLabel(g, j)).cx + 3, p.Graph(g)->m_nAxisShiftX)
                << g << " " << Utf8(p.AxisLabel(g, j));
    }
    EXPECT_EQ(Utf8(p.CursorText(0)), "998.000");
    EXPECT_EQ(Utf8(p.CursorText(1)), "20.000");
    EXPECT_EQ(Utf8(p.CursorText(2)), "40.000");
    // Norm lines: the upper frequency limit relative to the generator, the
    // upper attenuation limit; the all-nines limits draw none.
    EXPECT_EQ(p.NormLineCount(0), 1);
    EXPECT_DOUBLE_EQ(p.NormLine(0, 0)[0].y, (1001.0 - 1000.0 + 32.0) * h0 / 64.0);
    EXPECT_DOUBLE_EQ(p.NormLine(0, 0)[1].x, double(p.WindowCount()));
    EXPECT_EQ(p.NormLineCount(1), 1);
    EXPECT_EQ(p.NormLineCount(2), 0);
    EXPECT_EQ(p.Graph(0)->m_bCanal[1], 1);  // the norm lines' channel
    EXPECT_FALSE(Utf8(p.TimeText()).empty());
    Shot("proca_a_d");

    // At 1 min: the whole session in four points, the cursor on the one that holds second 100.
    p.Interval(3);
    EXPECT_EQ(p.GetProcessInterval(), 3);
    EXPECT_EQ(p.GetProcessCursor(), 1);
    EXPECT_GE(p.WindowCount(), 4);
    EXPECT_FLOAT_EQ(p.Minima(1)[1], 20.0f);
    EXPECT_FLOAT_EQ(p.Maxima(1)[1], 24.0f);
    EXPECT_EQ(Utf8(p.CursorText(1)), "20.000÷24.000");
    // Back to 1 s: the middle of that minute.
    p.Interval(0);
    EXPECT_EQ(p.GetProcessCursor(), 90);
}

TEST_F(ProcAWindow, ZoomAndScrollMoveTheViewAndNormsOffDrawNoLine) {
    tagASetupStruct setup = Norms(false, {{32, 2300}, {36, 2100}});
    Stored(8, 120, setup);
    ProcA& p = Open(0, 50);
    EXPECT_EQ(p.NormLineCount(1), 0);
    ASSERT_EQ(p.Slider(1)->GetPos(), 0);
    EXPECT_FALSE(p.ScrollBarOf(1).IsWindowEnabled());
    // Second 50: attenuation 20 dB; zoomed in three steps the view centres on it.
    p.Zoom(1, 3);
    proca::Group a = proca::GetGroup(p.Settings(), 1);
    EXPECT_EQ(a.span, 40);
    EXPECT_EQ(a.shift, -20);  // 20 dB lies 20 below the middle of -10..90
    EXPECT_EQ(p.Slider(1)->GetPos(), 3);
    EXPECT_TRUE(p.ScrollBarOf(1).IsWindowEnabled());
    EXPECT_EQ(Utf8(p.AxisLabel(1, 0)), " 0");
    // A step from the painter zooms in once more; 0xFFFF does nothing.
    p.SendMessage(WM_GRAPH_STEP, WPARAM(-1), LPARAM(CProcA::kGraphId + 1));
    EXPECT_EQ(proca::GetGroup(p.Settings(), 1).zoom, 4);
    p.SendMessage(WM_GRAPH_STEP, 0xFFFF, LPARAM(CProcA::kGraphId + 1));
    EXPECT_EQ(proca::GetGroup(p.Settings(), 1).zoom, 4);
    // Scrolling one line up moves the view by one step.
    a = proca::GetGroup(p.Settings(), 1);
    p.SendMessage(WM_VSCROLL, SB_LINEUP, LPARAM(p.ScrollBarOf(1).m_hWnd));
    EXPECT_EQ(proca::GetGroup(p.Settings(), 1).shift, a.shift + a.step);
    // Back to the full range: centred again, the bar disabled.
    p.Zoom(1, 0);
    EXPECT_EQ(proca::GetGroup(p.Settings(), 1).shift, 0);
    EXPECT_FALSE(p.ScrollBarOf(1).IsWindowEnabled());
}

TEST_F(ProcAWindow, KeysAndButtonsFollowTheCursorAndProcessIniIsWrittenToBothPlaces) {
    Stored(6, 60);
    ProcA& p = Open(0, 59);
    EXPECT_EQ(p.GraphCount(), 1);
    EXPECT_FALSE(p.ScrollBarOf(1).IsWindowVisible());
    EXPECT_FALSE(p.Button(CProcA::IDC_RIGHT).IsWindowEnabled());
    p.Key(VK_RIGHT);  // stops at the maximum
    EXPECT_EQ(p.GetProcessCursor(), 59);
    p.Key(VK_LEFT);  // a guard of its own
    EXPECT_EQ(p.GetProcessCursor(), 58);
    p.Key(VK_LEFT);  // too soon
    clock.Advance(149);
    p.Key(VK_LEFT);
    EXPECT_EQ(p.GetProcessCursor(), 58);
    clock.Advance(1);
    p.Key(VK_LEFT);
    EXPECT_EQ(p.GetProcessCursor(), 57);
    p.Key(VK_HOME);
    EXPECT_EQ(p.GetProcessCursor(), 0);
    EXPECT_EQ(p.LeftOffset(), (p.ShownPoints() - 1) / 2);
    EXPECT_FALSE(p.Button(CProcA::IDC_LEFT).IsWindowEnabled());
    clock.Advance(150);
    p.Key(VK_LEFT);
    EXPECT_EQ(p.GetProcessCursor(), 0);
    p.Zoom(0, 2);
    const tagAPr pr = p.Settings();
    Close();
    // 30 bytes, in the session and in the regime folder.
    CString session;
    g->GetDataProcessIniFile(session);
    for (const CString& path : {session, RegimeFile(6)}) {
        const auto bytes = Bytes(path);
        ASSERT_EQ(bytes.size(), 30u) << Utf8(path);
        EXPECT_EQ(std::memcmp(bytes.data(), &pr, 30), 0);
    }
    // The next opening takes the session's copy.
    ProcA& again = Open(0, 10);
    EXPECT_EQ(again.SettingsFileRead(), session);
    EXPECT_EQ(proca::GetGroup(again.Settings(), 0).zoom, 2);
}

// Home and Left go back as long as any point lies before the cursor.
TEST_F(ProcAWindow, BackButtonsAreEnabledFromTheSecondPointOn) {
    Stored(6, 60);
    ProcA& p = Open(0, 59);
    p.Key(VK_HOME);
    EXPECT_FALSE(p.Button(CProcA::IDC_HOME).IsWindowEnabled());
    clock.Advance(150);
    p.Key(VK_RIGHT);
    ASSERT_EQ(p.GetProcessCursor(), 1);
    EXPECT_TRUE(p.Button(CProcA::IDC_HOME).IsWindowEnabled());
    EXPECT_TRUE(p.Button(CProcA::IDC_LEFT).IsWindowEnabled());
    EXPECT_TRUE(p.Button(CProcA::IDC_END).IsWindowEnabled());
    clock.Advance(150);
    p.Key(VK_LEFT);
    EXPECT_EQ(p.GetProcessCursor(), 0);
    EXPECT_FALSE(p.Button(CProcA::IDC_LEFT).IsWindowEnabled());
}

TEST_F(ProcAWindow, ProcessIniOfAnyOtherSizeGivesTheDefaults) {
    Stored(8, 30);
    CString session;
    g->GetDataProcessIniFile(session);
    // The error analysis window's 304-byte record of the same name, and others.
    for (std::size_t size : {std::size_t(304), std::size_t(29), std::size_t(31), std::size_t(0)}) {
        std::vector<BYTE> bytes(size, 0x7F);
        ASSERT_TRUE(CL::SaveIniFileFullFN(session, bytes.data(), UINT(size)) || size == 0);
        tagAPr pr, defaults;
        EXPECT_FALSE(proca::ReadSettings(session, RegimeFile(8), 8, pr)) << size;
        CSpAnalog::A_SET_PROCESS_INI(8, defaults);
        EXPECT_EQ(std::memcmp(&pr, &defaults, sizeof pr), 0) << size;
    }
    // 30 bytes of garbage are read, and the window makes a view of them.
    tagAPr garbage;
    std::memset(&garbage, 0x7F, sizeof garbage);
    ASSERT_TRUE(CL::SaveIniFileFullFN(session, &garbage, sizeof garbage));
    ProcA& p = Open(0, 5);
    for (int g3 = 0; g3 < 3; ++g3) {
        const proca::Group grp = proca::GetGroup(p.Settings(), g3);
        EXPECT_EQ(grp.zoom, proca::ZoomMax(p.Param(g3))) << g3;
        EXPECT_GT(grp.span, 0);
        EXPECT_LE(std::abs(grp.shift), (proca::Scale(p.Param(g3)).full - grp.span) / 2);
    }
}

TEST_F(ProcAWindow, BadPointCountsAndCursorsDrawNothingAndCrashNothing) {
    Stored(7, 20);
    // A cursor far beyond the session and an interval index out of range.
    ProcA& p = Open(42, 1000000);
    EXPECT_LE(p.GetProcessInterval(), 8);
    EXPECT_GE(p.GetProcessInterval(), g->m_FirstInterval);
    p.Interval(0);
    EXPECT_GT(p.GetProcessCursor(), 19);
    EXPECT_EQ(p.WindowCount(), 0);  // no data there: empty graphs
    EXPECT_FALSE(Utf8(p.TimeText()).empty());
    p.Key(VK_HOME);
    EXPECT_GT(p.WindowCount(), 0);
    // A capacity below the visible points, then 0: nothing is drawn or read.
    const int count = p.WindowCount();
    p.SetPOINT_COUNT(p.ShownPoints() - 1);
    p.Key(VK_END);
    EXPECT_EQ(p.WindowCount(), count);
    p.SetPOINT_COUNT(0);
    p.Redraw();
    EXPECT_EQ(p.WindowCount(), count);
    p.SetPOINT_COUNT(1000000);  // never beyond the buffers
    EXPECT_EQ(p.POINT_COUNT(), proca::Capacity(640, 480));
    // Negative seconds and cursors are held at 0.
    Close();
    w = std::make_unique<ProcA>(g.get());
    w->SetGraphTimeSec(storedStart, -5, -3, -100);
    EXPECT_EQ(w->GetProcessCursor(), 0);
    EXPECT_EQ(w->GetProcessInterval(), 0);
}

TEST_F(ProcAWindow, StoredA_EFeedsTheChronogramItsDefectWords) {
    Stored(7, 12);
    ProcA& p = Open(0, 0);
    ASSERT_NE(p.Chrono(), nullptr);
    EXPECT_TRUE(p.Chrono()->IsWindowVisible());
    EXPECT_EQ(p.Param(0), 1);
    ASSERT_EQ(p.WindowCount(), 12);
    const WORD* alarms = p.Chrono()->m_pChrono[0];
    ASSERT_NE(alarms, nullptr);
    EXPECT_EQ(alarms[3] & 7, 1);
    EXPECT_EQ(alarms[8] & 7, 4);
    EXPECT_EQ(alarms[0] & 7, 0);
    Shot("proca_a_e");
}

TEST_F(ProcAWindow, LiveA_NFollowsTheSecondsUnlessAHoldIsYoung) {
    Start(6);
    Post(5);
    g->m_IntervalKind = 1;
    ProcA& p = Open(0, 4);
    EXPECT_EQ(p.WindowCount(), 0);  // live: drawn at the first second
    p.SendMessage(WM_DATATHREAD_SECOND, 4, 0);
    EXPECT_EQ(p.GetProcessCursor(), 4);
    EXPECT_EQ(p.WindowCount(), 5);
    EXPECT_FLOAT_EQ(p.Minima(0)[3], -57.0f);
    Post(9);
    p.SendMessage(WM_DATATHREAD_SECOND, 8, 0);
    EXPECT_EQ(p.GetProcessCursor(), 8);
    EXPECT_EQ(p.WindowCount(), 9);
    // A hold on a painter freezes the view for 6000 ms.
    p.SendMessage(WM_GRAPH_HOLD, CProcA::kGraphId, 2);
    EXPECT_NE(p.HoldTick(), 0u);
    Post(10);
    p.SendMessage(WM_DATATHREAD_SECOND, 9, 0);
    EXPECT_EQ(p.WindowCount(), 9);
    clock.Advance(6000);
    p.SendMessage(WM_DATATHREAD_SECOND, 9, 0);
    EXPECT_EQ(p.WindowCount(), 10);
    EXPECT_EQ(p.HoldTick(), 0u);
    // Centred mode keeps the cursor.
    p.Key(VK_HOME);
    Post(11);
    p.SendMessage(WM_DATATHREAD_SECOND, 10, 0);
    EXPECT_EQ(p.GetProcessCursor(), 0);
    Close();
    End();
}

TEST_F(ProcAWindow, Screens) {
    const char* dir = std::getenv("Q5_SHOT_DIR");
    if (!dir)
        GTEST_SKIP() << "Q5_SHOT_DIR not set";
    tagASetupStruct setup = Norms(true, {{24, 100150}, {28, 99850}, {32, 2300}, {36, 2050}, {40, 9999}, {44, 3500}});
    Stored(8, 400, setup);
    for (const auto& [wd, ht, name] : {std::tuple{640, 480, "landscape"}, std::tuple{480, 640, "portrait"}}) {
        q5::SetScreenSize(wd, ht);
        ProcA& p = Open(0, 200);
        p.Zoom(1, 3);
        Shot((std::string("proca_") + name).c_str());
        Close();
    }
    q5::SetScreenSize(640, 480);
}

// With the instrument's own template, the date and time beside the command
// bar keep room for their whole text in both orientations, and the interval
// row after them stays on the window (portrait cut the time off).
TEST_F(ProcAWindow, DateAndTimeKeepTheirRoomInBothOrientations) {
    q5::ui::RegisterDialogTemplate(q5host::CableProcATemplate(q5host::kCableProcATemplate));
    Stored(8, 400, Norms(true, {{24, 100150}, {28, 99850}, {32, 2300}, {36, 2050}, {40, 9999}, {44, 3500}}));
    for (const SIZE screen : {SIZE{640, 480}, SIZE{480, 640}}) {
        SCOPED_TRACE(screen.cx);
        q5::SetScreenSize(screen.cx, screen.cy);
        w = std::make_unique<ProcA>(g.get());
        w->SetGraphTimeSec(storedStart, int(source.GetRecCount(0, 0)) - 1, 0, 0);
        ASSERT_TRUE(w->Create(q5host::kCableProcATemplate));
        Pump();
        CString text;
        w->Time().GetWindowText(text);
        ASSERT_GE(text.GetLength(), 17) << "date and time";
        CRect time, box, client;
        w->Time().GetWindowRect(&time);
        w->IntervalBox().GetWindowRect(&box);
        w->ScreenToClient(&time);
        w->ScreenToClient(&box);
        w->GetClientRect(&client);
        CClientDC dc(&w->Time());
        CFont* old = dc.SelectObject(w->Time().GetFont());
        const CSize extent = dc.GetTextExtent(text);
        dc.SelectObject(old);
        EXPECT_GE(time.Width(), extent.cx);
        EXPECT_LE(time.right, box.left);
        EXPECT_LE(box.right, client.right);
        Close();
    }
    q5::SetScreenSize(640, 480);
}
