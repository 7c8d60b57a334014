// The error analysis window: where "Process.ini" comes from and where it
// goes, the graphs a session shows, the cursor on interval changes and keys,
// the hold, the buttons, and what the window hands its painters.
#include "Process.h"

#include "CL.h"
#include "DataD.h"
#include "MainSource.h"
#include "PaintKinds.h"
#include "ProcessRules.h"
#include "QentisFixture.h"
#include "StopFrame.h"
#include "TablesSession.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {
using namespace qentis_test;

constexpr UINT kProcessFixture = 9340;

void RegisterProcessFixture() {
    static bool done = false;
    if (done)
        return;
    done = true;
    q5::ui::DialogTemplate t;
    t.id = kProcessFixture;
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    t.fontFace = u"Q5 Test Fixed";
    t.cx = 300;
    t.cy = 220;
    const auto add = [&](const char16_t* cls, UINT id, DWORD style, short cx = 14) {
        t.items.push_back({cls, id, u"", 4, 4, cx, 11, WS_VISIBLE | style, 0});
    };
    add(u"BUTTON", 1131, BS_AUTOCHECKBOX, 20);
    add(u"BUTTON", 1132, BS_AUTOCHECKBOX, 20);
    add(u"STATIC", 1179, 0, 84);
    add(u"STATIC", 1514, 0, 6);
    add(u"COMBOBOX", 1067, CBS_DROPDOWNLIST, 30);
    for (UINT id : {1113u, 1121u, 1114u, 1127u, 1124u, 1116u, 1117u, 1118u, 1119u})
        add(u"BUTTON", id, BS_PUSHBUTTON);
    q5::ui::RegisterDialogTemplate(t);
}

class Process : public CProcess {
public:
    explicit Process(CGlobals* g) : CProcess(nullptr, kProcessFixture, 0, kToolBar, g) {}
    void Key(UINT key) {
        MSG m{};
        m.hwnd = m_hWnd;
        m.message = WM_KEYDOWN;
        m.wParam = key;
        PreTranslateMessage(&m);
    }
    int Cursor() const { return GetProcessCursor(); }
};

tagE1GistoStruct Graph(int group, int graph, int step = 0) {
    tagE1GistoStruct g{};
    g.usGroup = std::uint16_t(group);
    g.usGraph = std::uint16_t(graph);
    g.iEffVal = step;
    return g;
}

tagE1Pr Record(std::initializer_list<tagE1GistoStruct> graphs, int visibleMinus1 = 6) {
    tagE1Pr pr;
    process::Defaults(pr);
    pr.bVisible = BYTE(visibleMinus1);
    for (const tagE1GistoStruct& g : graphs)
        pr.Gisto[pr.usCount++] = g;
    return pr;
}

class ProcessWindow : public QentisTest {
protected:
    void SetUp() override {
        QentisTest::SetUp();
        RegisterProcessFixture();
        process::ResetKeyStamps();
        std::filesystem::create_directories(roots.CreateCard() + "/rec");
        folder = u"\\SD_CARD\\rec\\";
        g->m_LiveFolder = folder;
        source.m_pSavingFolder = &folder;
        g->m_Mode = 1;
        g->m_FirstInterval = 0;
        g->m_LastInterval = 4;
        g->m_IntervalKind = 1;
        Channels(3);
        TakeCommands();
    }
    void TearDown() override {
        Close();
        QentisTest::TearDown();
    }
    // Live set-up of the channels in use (bit 0 A, bit 1 B) and the session kind.
    void Channels(int mask, BYTE kind = 3) {
        for (int p = 0; p < 2; ++p) {
            tagCanalData cd{};
            cd.usON = (mask >> p) & 1;
            cd.usCycleStr = 2;
            source.Add_SCD_C(p, &cd, true);
        }
        source.AddSTCD(kind, true, 0);
    }
    Process& Open(int seconds = 1000, int interval = 0, int cursor = 999) {
        source.SetMSCurrentSec(seconds);
        w = std::make_unique<Process>(g.get());
        SYSTEMTIME start{2026, 11, 0, 1, 0, 0, 0, 0};
        w->SetGraphTime(start, seconds, interval, cursor);
        EXPECT_TRUE(w->Create(kProcessFixture));
        return *w;
    }
    void Close() {
        if (w && w->m_hWnd)
            w->DestroyWindow();
        w.reset();
    }
    CString SessionFile() const { return folder + u"Process.ini"; }
    static CString MappingFile() {
        CString p;
        CDataD::GetMappingProcessIniFile(p);
        return p;
    }
    static CString RegimeFile(int kind) {
        CString p;
        CDataD::GetRegProcessIniFile(kind, p);
        return p;
    }
    static void Save(const CString& path, const tagE1Pr& pr) {
        CString dir = path.Left(path.ReverseFind(u'\\'));
        ::CreateDirectory(dir, nullptr);
        ASSERT_TRUE(CL::SaveIniFileFullFN(path, &pr, sizeof pr));
    }
    static tagE1Pr Load(const CString& path) {
        tagE1Pr pr{};
        EXPECT_TRUE(CL::ReadIniFileFullFN(path, &pr, sizeof pr, true));
        return pr;
    }
    CString folder;
    std::unique_ptr<Process> w;
};

// ---- Settings ------------------------------------------------------------------------------------

TEST_F(ProcessWindow, SettingsComeFromTheFirstFileOfTheChainOrAreTheDefaults) {
    auto exists = [](const CString& p) { return ::GetFileAttributes(p) != INVALID_FILE_ATTRIBUTES; };
    const tagE1Pr regime = Record({Graph(2, 1, 3)}, 0);
    // Nothing at all: the session regime's file is named, and the defaults are read.
    EXPECT_EQ(process::ChooseSettingsFile(SessionFile(), false, 3, +exists), RegimeFile(3));
    tagE1Pr pr;
    EXPECT_FALSE(process::ReadSettings(RegimeFile(3), 2, 3, pr));
    EXPECT_EQ(pr.bCanalA + pr.bCanalB + pr.bVisible, 3);
    EXPECT_EQ(pr.iAlarm[0] + pr.iAlarm[1] + pr.iAlarm[2], 3);
    EXPECT_EQ(pr.iAlarm[3] + pr.usCount + pr.bControl, 0);
    // A delay session takes the delay regime's file even when the mapping folder has one.
    Save(RegimeFile(3), regime);
    Save(MappingFile(), Record({Graph(3, 1)}));
    EXPECT_EQ(process::ChooseSettingsFile(SessionFile(), true, 1, +exists), RegimeFile(1));
    EXPECT_EQ(process::ChooseSettingsFile(SessionFile(), false, 3, +exists), MappingFile());
    Save(SessionFile(), Record({Graph(11, 1)}));
    EXPECT_EQ(process::ChooseSettingsFile(SessionFile(), false, 3, +exists), SessionFile());

    // Short, long and corrupt files.
    const CString bad = folder + u"bad.ini";
    for (std::size_t size : {std::size_t(0), std::size_t(100), sizeof(tagE1Pr) + 1}) {
        std::vector<BYTE> bytes(size, 0xFF);
        CFile f;
        ASSERT_TRUE(f.Open(bad, CFile::modeCreate | CFile::modeWrite));
        if (size)
            f.Write(bytes.data(), UINT(size));
        f.Close();
        EXPECT_FALSE(process::ReadSettings(bad, 2, 3, pr)) << size;
        EXPECT_EQ(pr.usCount, 0) << size;
        EXPECT_EQ(pr.bVisible, 1) << size;
    }
    // Whole but garbage: kept, with its counts cut to what the window can hold.
    tagE1Pr garbage;
    std::memset(&garbage, 0xFF, sizeof garbage);
    garbage.bCanalA = 0;
    Save(bad, garbage);
    EXPECT_TRUE(process::ReadSettings(bad, 1, 1, pr));
    EXPECT_EQ(pr.bVisible, 6);  // byte 2 of 255 (or 9) gives seven graphs at most
    EXPECT_EQ(pr.usCount, 16);
    EXPECT_EQ(pr.bCanalA, 1);   // the one channel in use is shown
}

TEST_F(ProcessWindow, ClosingSavesTwiceAndReportsAFailedSaveButWritesTheOther) {
    Save(SessionFile(), Record({Graph(2, 1, 3), Graph(11, 6, 2), Graph(11, 1, 1)}, 9));
    {
        Process& p = Open();
        EXPECT_EQ(p.SettingsFileRead(), SessionFile());
        EXPECT_EQ(p.ActiveCount(), 2);  // not the delay graph
        EXPECT_EQ(p.VisibleGraphs(), 2);
        Close();
    }
    const tagE1Pr saved = Load(SessionFile());
    const tagE1Pr second = Load(MappingFile());
    EXPECT_EQ(std::memcmp(&saved, &second, sizeof saved), 0);
    // The delay graph's entry stays in the file, in its place.
    ASSERT_EQ(saved.usCount, 3);
    EXPECT_EQ(saved.Gisto[1].usGraph, 6);
    EXPECT_EQ(saved.Gisto[1].iEffVal, 2);
    EXPECT_EQ(saved.bVisible, 6);

    // The session's copy cannot be written: reported, and the mapping copy is still written.
    std::filesystem::remove(std::filesystem::path(roots.CreateCard() + "/rec/Process.ini"));
    std::filesystem::create_directories(roots.CreateCard() + "/rec/Process.ini");
    const CString mapping = MappingFile();
    ::DeleteFile(mapping);
    Open();
    const std::size_t before = boxes.Texts().size();
    Close();
    ASSERT_EQ(boxes.Texts().size(), before + 1);
    EXPECT_EQ(CString(boxes.Texts().back().c_str()), CString(u"Cannot save Setup file ") + SessionFile());
    EXPECT_NE(::GetFileAttributes(mapping), INVALID_FILE_ATTRIBUTES);
    // The file layer told its own failure to the main window too.
    Pump();
    for (const Heard& h : main->Of(WM_MESSAGE_BOX))
        delete[] reinterpret_cast<char16_t*>(h.l);
}

TEST_F(ProcessWindow, RestoreKeepsTheEntriesTheSessionDoesNotShow) {
    tagE1Pr pr = Record({Graph(2, 1, 3), Graph(11, 7, 4), Graph(3, 2, 2), Graph(11, 6, 5)});
    for (bool delay : {false, true}) {
        tagE1GistoStruct active[16];
        const int n = process::BuildActive(pr, delay, active);
        ASSERT_EQ(n, 2) << delay;
        for (int i = 0; i < n; ++i)
            active[i].iEffVal += 10;
        tagE1Pr back = pr;
        process::RestoreActive(back, delay, active, n);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(back.Gisto[i].iEffVal, pr.Gisto[i].iEffVal + (process::Applies(pr.Gisto[i], delay) ? 10 : 0))
                << delay << i;
    }
}

// ---- Navigation --------------------------------------------------------------------------------------

TEST(ProcessCursor, MovesWithTheIntervalAsATable) {
    struct Case {
        bool held;
        int stop, mode, cursor, from, to, current, follow, expected;
    } cases[] = {
        // mode 2, finer: the middle of the old record
        {false, 0, 2, 3, 2, 1, 100000, 0, (3 * 900 + 450) / 60},
        // mode 2, finer, the old record incomplete: halfway to the current second
        {false, 0, 2, 3, 2, 1, 3 * 900 + 120, 0, (3 * 900 + 60) / 60},
        // mode 2, coarser: the record holding the cursor's start
        {false, 0, 2, 125, 1, 3, 100000, 0, 125 * 60 / 3600},
        // mode 2, finer to seconds from a day
        {false, 0, 2, 1, 4, 0, 1000000, 0, 86400 + 43200},
        // mode 1 follows the newest record
        {false, 0, 1, 3, 2, 0, 5000, 4321, 4321},
        // a held stop frame puts the cursor at its second
        {true, 7300, 2, 0, 0, 3, 9000, 0, 2},
        {true, 7300, 1, 0, 0, 1, 9000, 0, 121},
        // other modes leave it
        {false, 0, 3, 17, 0, 1, 9000, 0, 17},
    };
    for (const Case& c : cases)
        EXPECT_EQ(process::CursorOnIntervalChange(c.held, c.stop, c.mode, c.cursor, c.from, c.to, c.current,
                                                  c.follow),
                  c.expected)
            << c.mode << " " << c.from << "->" << c.to;
}

TEST_F(ProcessWindow, IntervalChangeInTheWindowUsesTheHeldStopFrame) {
    Process& p = Open(5000, 1, 10);
    g->m_IntervalKind = 2;
    CComboBox& box = static_cast<CComboBox&>(p.Button(CProcess::IDC_INTERVAL));
    EXPECT_EQ(box.GetCount(), 5);
    box.SetCurSel(0);
    p.SendMessage(WM_COMMAND, MAKEWPARAM(CProcess::IDC_INTERVAL, CBN_SELCHANGE), LPARAM(box.m_hWnd));
    EXPECT_EQ(p.GetProcessInterval(), 0);
    EXPECT_EQ(p.Cursor(), 10 * 60 + 30);

    CStopFrame sf;
    g->m_pStopFrame = &sf;
    sf.StartWrite();
    sf.GetHeaderPtrS()->iSec = 3700;
    sf.StopWrite(true);
    box.SetCurSel(3);
    p.SendMessage(WM_COMMAND, MAKEWPARAM(CProcess::IDC_INTERVAL, CBN_SELCHANGE), LPARAM(box.m_hWnd));
    EXPECT_EQ(p.Cursor(), 1);
    EXPECT_FALSE(p.Button(CProcess::IDC_LEFT).IsWindowEnabled());
    EXPECT_FALSE(p.Button(CProcess::IDC_END).IsWindowEnabled());
    Close();
    g->m_pStopFrame = nullptr;
}

TEST_F(ProcessWindow, KeysRepeatAtMostOncePer150MsAndButtonsFollowTheCursor) {
    Process& p = Open(1000, 0, 999);
    EXPECT_FALSE(p.Button(CProcess::IDC_END).IsWindowEnabled());
    EXPECT_FALSE(p.Button(CProcess::IDC_RIGHT).IsWindowEnabled());
    EXPECT_TRUE(p.Button(CProcess::IDC_LEFT).IsWindowEnabled());
    p.Key(VK_LEFT);
    EXPECT_EQ(p.Cursor(), 998);
    EXPECT_EQ(g->m_IntervalKind, 2);
    p.Key(VK_LEFT);  // too soon
    EXPECT_EQ(p.Cursor(), 998);
    clock.Advance(149);
    p.Key(VK_LEFT);
    EXPECT_EQ(p.Cursor(), 998);
    clock.Advance(1);
    p.Key(VK_LEFT);
    EXPECT_EQ(p.Cursor(), 997);
    p.Key(VK_RIGHT);  // a guard of its own
    EXPECT_EQ(p.Cursor(), 998);
    EXPECT_TRUE(p.Button(CProcess::IDC_END).IsWindowEnabled());
    p.Key(VK_HOME);
    EXPECT_EQ(p.Cursor(), 0);
    EXPECT_FALSE(p.Button(CProcess::IDC_HOME).IsWindowEnabled());
    EXPECT_FALSE(p.Button(CProcess::IDC_LEFT).IsWindowEnabled());
    clock.Advance(200);
    p.Key(VK_LEFT);  // nothing before the first record
    EXPECT_EQ(p.Cursor(), 0);
    p.Key(VK_END);
    EXPECT_EQ(p.Cursor(), 999);
    EXPECT_EQ(g->m_IntervalKind, 1);
}

TEST_F(ProcessWindow, AHeldPointPausesNewSecondsFor6000MsAndEndClearsIt) {
    Process& p = Open(1000, 0, 999);
    p.SendMessage(WM_DATATHREAD_SECOND, 1001, 0);
    EXPECT_EQ(p.Cursor(), 1000);
    clock.Advance(10);
    p.SendMessage(WM_GRAPH_HOLD, CProcess::kGraphId, 5);
    EXPECT_NE(p.HoldTime(), 0u);
    p.SendMessage(WM_DATATHREAD_SECOND, 1002, 0);
    EXPECT_EQ(p.Cursor(), 1000);
    clock.Advance(6000);
    p.SendMessage(WM_DATATHREAD_SECOND, 1003, 0);
    EXPECT_EQ(p.Cursor(), 1000);
    clock.Advance(1);
    p.SendMessage(WM_DATATHREAD_SECOND, 1004, 0);
    EXPECT_EQ(p.Cursor(), 1003);
    EXPECT_EQ(p.HoldTime(), 0u);

    p.SendMessage(WM_GRAPH_HOLD, CProcess::kGraphId, 5);
    EXPECT_NE(p.HoldTime(), 0u);
    p.Key(VK_END);
    EXPECT_EQ(p.HoldTime(), 0u);
    EXPECT_EQ(p.Cursor(), 1003) << "End goes to the newest stored second, that of 1004";
    p.SendMessage(WM_DATATHREAD_SECOND, 1005, 0);
    EXPECT_EQ(p.Cursor(), 1004);
}

TEST_F(ProcessWindow, GraphButtonsScrollTheActiveList) {
    Save(SessionFile(), Record({Graph(2, 1, 2), Graph(2, 2, 2), Graph(3, 1, 2), Graph(3, 2, 2), Graph(11, 1)}, 1));
    Process& p = Open();
    EXPECT_EQ(p.VisibleGraphs(), 2);
    EXPECT_FALSE(p.Button(CProcess::IDC_UP).IsWindowEnabled());
    EXPECT_FALSE(p.Button(CProcess::IDC_PGUP).IsWindowEnabled());
    EXPECT_TRUE(p.Button(CProcess::IDC_DOWN).IsWindowEnabled());
    p.SendMessage(WM_COMMAND, CProcess::IDC_DOWN, 0);
    EXPECT_TRUE(p.Button(CProcess::IDC_UP).IsWindowEnabled());
    p.SendMessage(WM_COMMAND, CProcess::IDC_PGDN, 0);
    EXPECT_FALSE(p.Button(CProcess::IDC_DOWN).IsWindowEnabled());
    EXPECT_FALSE(p.Button(CProcess::IDC_PGDN).IsWindowEnabled());
    CString caption;
    tagE1GistoStruct level = Graph(11, 1);
    E1Data::GetGroupAndGraphText(&level, caption);
    EXPECT_EQ(p.Graph(1)->m_strCapture, caption);
    p.SendMessage(WM_COMMAND, CProcess::IDC_PGUP, 0);
    EXPECT_FALSE(p.Button(CProcess::IDC_UP).IsWindowEnabled());
}

TEST_F(ProcessWindow, ChannelChecksOfAOneChannelSessionAndTheLastCheckedChannel) {
    Channels(2);
    Process& b = Open();
    EXPECT_EQ(b.Settings().bCanalB, 1);
    EXPECT_FALSE(b.Button(CProcess::IDC_CHECK_A).IsWindowVisible());
    EXPECT_TRUE(b.Button(CProcess::IDC_CHECK_B).IsWindowVisible());
    EXPECT_FALSE(b.Button(CProcess::IDC_CHECK_B).IsWindowEnabled());
    Close();

    Channels(3);
    Save(SessionFile(), Record({}, 0));
    Process& p = Open();
    CButton& a = static_cast<CButton&>(p.Button(CProcess::IDC_CHECK_A));
    CButton& bb = static_cast<CButton&>(p.Button(CProcess::IDC_CHECK_B));
    a.SetCheck(BST_UNCHECKED);
    p.SendMessage(WM_COMMAND, CProcess::IDC_CHECK_A, 0);
    bb.SetCheck(BST_UNCHECKED);
    p.SendMessage(WM_COMMAND, CProcess::IDC_CHECK_B, 0);
    EXPECT_EQ(p.Settings().bCanalA, 1);
    EXPECT_EQ(p.Settings().bCanalB, 0);
    EXPECT_EQ(a.GetCheck(), BST_CHECKED);
}

TEST_F(ProcessWindow, TheTableButtonClosesAndAsksForTheIntervalWindowAtTheCursor) {
    Process& p = Open(5000, 1, 42);
    p.SendMessage(WM_COMMAND, CProcess::IDC_INFO, 0);
    Pump();
    const auto heard = main->Of(WM_OPEN_INFO_VIEW);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].w, 42u);
    EXPECT_EQ(heard[0].l, 1);
    EXPECT_EQ(clock.m_sleeps.back(), 100u);
}

// ---- Pictures ---------------------------------------------------------------------------------------------

TEST(ProcessLayout, ShownPointsAreOddAndPointWidthsFollowTheChannels) {
    for (int width = 40; width < 700; ++width)
        for (int channels : {1, 2})
            for (int lw : {1, 2, 3}) {
                const process::PointLayout l = process::LayoutPoints(width, channels, lw);
                EXPECT_TRUE(l.shown == 0 || (l.shown & 1)) << width << " " << channels << " " << lw;
                EXPECT_LE(l.pictureWidth, std::max(width - 24, 0));
                if (l.shown) {
                    EXPECT_LE((l.shown + 1) * process::PointWidth(channels, lw), width - 54);
                }
            }
    EXPECT_EQ(process::PointWidth(2, 1), 4);
    EXPECT_EQ(process::PointWidth(1, 1), 3);
    EXPECT_EQ(process::LabelStep(2), 5);
    EXPECT_EQ(process::LabelStep(1), 10);
    EXPECT_EQ(process::PixelsPerDecade(100, 3) * 3, 99);
    EXPECT_EQ(process::PixelsPerDecade(100, 3), 33);
    EXPECT_EQ(process::PixelsPerDecade(3, 0), 3);
    EXPECT_EQ(process::PointCapacity(640, 480, 2), UINT((640 - 30) / 4));
}

TEST(ProcessLayout, ParameterLabels) {
    CString l[6];
    EXPECT_EQ(process::ParameterLabels(Graph(11, 1), 0, 100, l), 5);
    const char16_t* level[] = {u"-10.0", u" -8.0", u" -6.0", u" -4.0", u" -2.0", u"0"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(l[i], CString(level[i])) << i;
    EXPECT_EQ(process::ParameterLabels(Graph(11, 3), 1, 100, l), 5);  // jitter 1.0 UI
    EXPECT_EQ(l[0], CString(u"0"));
    EXPECT_EQ(l[5], CString(u"  2.0"));
    EXPECT_EQ(process::ParameterLabels(Graph(11, 2), 0, 49, l), 4);
    EXPECT_EQ(l[0], CString(u"-10"));
    EXPECT_EQ(l[1], CString(u"-5"));
    EXPECT_EQ(process::ParameterLabels(Graph(11, 2), 0, 48, l), 2);
    EXPECT_EQ(l[2], CString(u"10"));
    EXPECT_EQ(process::ParameterLabels(Graph(11, 6), 3, 100, l), 5);  // delay, 100 UI
    EXPECT_EQ(l[5], CString(u"200"));
}

TEST_F(ProcessWindow, PaintersGetTheAxesOfOneAndTwoChannels) {
    Save(SessionFile(), Record({Graph(2, 1, 3), Graph(11, 1, 0)}, 1));
    for (int mask : {3, 1}) {
        Channels(mask);
        Process& p = Open();
        const int channels = mask == 3 ? 2 : 1;
        EXPECT_EQ(p.ShownPoints() % 2, 1);
        for (CPaintBase* painter : {static_cast<CPaintBase*>(p.Chrono()), static_cast<CPaintBase*>(p.Graph(0)),
                                    static_cast<CPaintBase*>(p.Graph(1))}) {
            EXPECT_EQ(painter->m_uPointWidth, UINT(channels + 2));
            EXPECT_EQ(painter->m_dGridStepX, channels == 2 ? 5.0 : 10.0);
        }
        EXPECT_EQ(p.Graph(0)->m_uDivY, 3u);
        EXPECT_EQ(p.Graph(1)->m_uDivY, 5u);
        // The painter writes a value line's label only from the texts it is
        // told of: each of the division lines, bottom to top, has its own.
        for (int k : {0, 1})
            EXPECT_GT(p.Graph(k)->m_uVertCount, p.Graph(k)->m_uDivY) << "graph " << k;
        EXPECT_EQ(p.Graph(0)->m_pVertNames[3], CString(u"100 "));
        EXPECT_EQ(p.Graph(1)->m_pVertNames[0], CString(u"-10.0"));
        EXPECT_EQ(p.Graph(1)->m_pVertNames[5], CString(u"0"));
        EXPECT_EQ(p.Chrono()->m_strAxisX, CString(u"с"));
        Close();
    }
}

// With both channels a time label stands every 5 points all along the
// lowest graph: each label has its tick below the axis, so the ticks lie
// 5 point widths apart, with no gaps where a label was left out.
TEST_F(ProcessWindow, TimeLabelsOfBothChannelsStandEveryFivePoints) {
    CFont plot;
    plot.CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans Condensed");
    g->m_pFontPlot = &plot;
    Save(SessionFile(), Record({Graph(2, 1, 3)}, 1));
    Channels(3);
    Process& p = Open();
    CPaintBase& chrono = *p.Graph(0);
    CRect r;
    chrono.GetClientRect(&r);
    auto raster = std::make_shared<q5::Raster>(r.Width(), r.Height(), 0x123456);
    CDC dc;
    dc.Attach(q5::CreateRasterDC(raster));
    chrono.RePaint(&dc, 0, 0);
    ::DeleteDC(dc.Detach());
    const std::uint32_t axis = q5::PixelFromColor(chrono.m_clrAxis[chrono.m_nColorSet & 1]);
    // The axis: the lowest row drawn in the axis colour over half the width.
    int axisY = -1;
    for (int y = r.Height() - 1; y >= 0 && axisY < 0; --y) {
        int n = 0;
        for (int x = 0; x < r.Width(); ++x)
            n += raster->Get(x, y) == axis;
        if (n > r.Width() / 2)
            axisY = y;
    }
    ASSERT_GT(axisY, 0);
    std::vector<int> ticks;
    for (int x = 32; x < r.Width(); ++x)  // right of the value axis
        if (raster->Get(x, axisY + 2) == axis && raster->Get(x, axisY + 1) == axis)
            ticks.push_back(x);
    ASSERT_GE(ticks.size(), 10u);
    const int step = 5 * int(chrono.m_uPointWidth);
    for (std::size_t i = 1; i < ticks.size(); ++i)
        EXPECT_EQ(ticks[i] - ticks[i - 1], step) << "after the tick at " << ticks[i - 1];
    Close();
    g->m_pFontPlot = nullptr;
}

// The chronogram as the window draws it.
std::vector<std::uint32_t> ChronoPicture(CProcess& p) {
    CPaintBase& chrono = *p.Chrono();
    CRect r;
    chrono.GetClientRect(&r);
    auto raster = std::make_shared<q5::Raster>(r.Width(), r.Height(), 0x123456);
    CDC dc;
    dc.Attach(q5::CreateRasterDC(raster));
    chrono.RePaint(&dc, 0, 0);
    ::DeleteDC(dc.Detach());
    std::vector<std::uint32_t> out;
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x)
            out.push_back(raster->Get(x, y));
    return out;
}

// A stored session of seconds records, numbered from 1 in the upper 22 bits
// of their word at 16, opened as the host opens it: the session's length,
// the cursor on its last second. Its minute file holds the whole minutes
// only, as the instrument leaves it.
class StoredProcess : public ProcessWindow {
protected:
    static constexpr SYSTEMTIME kStart{2026, 11, 0, 1, 12, 0, 0, 0};
    Process& OpenStored(std::uint32_t seconds) {
        session = std::make_unique<tables_session::Session>(roots, seconds, 3, tables_session::Port{},
                                                             tables_session::Port{});
        std::vector<std::uint8_t> records(seconds * E1_REC_SIZE[0], 0);
        for (std::uint32_t i = 0; i < seconds; ++i)
            tables_session::Put(records, int(i * E1_REC_SIZE[0] + 16), (i + 1) << 10);
        std::vector<std::uint8_t> minutes(std::size_t(seconds / 60) * E1_REC_SIZE[1], 0);
        for (std::uint32_t i = 0; i < seconds / 60; ++i)
            tables_session::Put(minutes, int(i * E1_REC_SIZE[1]), i + 1, 2);
        for (int port = 0; port < 2; ++port) {
            tables_session::WriteBytes(session->Path(port, 0), records);
            tables_session::WriteBytes(session->Path(port, 1), minutes);
        }
        session->Write();
        g->m_Mode = 4;
        source.LoadTwoCanalData(session->Folder() + u"TwoCanalSetup.ini", 4);
        for (int port = 0; port < 2; ++port) {
            source.LoadCanalData(port, session->Folder() + (port == 0 ? u"ACanalSetup.ini" : u"BCanalSetup.ini"), 4);
            int level = 0;
            EXPECT_NE(source.LoadSavedFile(session->Folder(), port, 0, level), 0u);
            EXPECT_EQ(source.GetRecCount(port, 0), seconds);
            EXPECT_EQ(source.GetRecCount(port, 1), seconds / 60);
        }
        w = std::make_unique<Process>(g.get());
        w->SetGraphTimeSec(kStart, int(seconds), 0, int(seconds) - 1);
        EXPECT_TRUE(w->Create(kProcessFixture));
        return *w;
    }
    static std::string Text(int seconds) {
        CString t;
        const CTime at = CTime(kStart) + CTimeSpan(seconds);
        CL::PMDateTimeFormatC(&at, t, 0);
        return Utf8(t);
    }
    void Choose(Process& p, int item) {
        CComboBox& box = static_cast<CComboBox&>(p.Button(CProcess::IDC_INTERVAL));
        box.SetCurSel(item);
        p.SendMessage(WM_COMMAND, MAKEWPARAM(CProcess::IDC_INTERVAL, CBN_SELCHANGE), LPARAM(box.m_hWnd));
    }
    std::unique_ptr<tables_session::Session> session;
};

// A stored session of four whole minutes: whichever way the interval box
// goes, and after Left and End, the cursor stands on a record the session
// holds, and the chronogram shows it under the labels of its time.
TEST_F(StoredProcess, AStoredSessionsCursorStaysOnItsRecordsAcrossIntervalsAndEnd) {
    constexpr std::uint32_t kSeconds = 240;
    Process& p = OpenStored(kSeconds);
    ASSERT_EQ(Utf8(p.TimeText()), Text(kSeconds - 1));
    const std::vector<std::uint32_t> last = ChronoPicture(p);
    Choose(p, 1);
    EXPECT_EQ(Utf8(p.TimeText()), Text(180)) << "the fourth minute, the last one held";
    EXPECT_FALSE(p.Button(CProcess::IDC_END).IsWindowEnabled());
    Choose(p, 0);
    EXPECT_EQ(Utf8(p.TimeText()), Text(kSeconds - 1));
    EXPECT_TRUE(ChronoPicture(p) == last) << "the last seconds again, as at the opening";
    // Left fixes the cursor; End brings it back to the last record, not past it.
    p.Key(VK_LEFT);
    p.Key(VK_END);
    EXPECT_EQ(Utf8(p.TimeText()), Text(kSeconds - 1));
    Choose(p, 1);
    clock.Advance(200);
    p.Key(VK_LEFT);
    p.Key(VK_END);
    EXPECT_EQ(Utf8(p.TimeText()), Text(180));
    Close();
}

// Four minutes and 40 seconds: the cursor fixed by Left in the last, unfinished
// minute stands, at the minute interval, on the last minute the session holds,
// never on one past it; the buttons that lead further are off.
TEST_F(StoredProcess, ACursorFixedByLeftThenACoarserIntervalStandsOnTheLastRecord) {
    constexpr std::uint32_t kSeconds = 280;
    Process& p = OpenStored(kSeconds);
    clock.Advance(200);
    p.Key(VK_LEFT);
    ASSERT_EQ(Utf8(p.TimeText()), Text(kSeconds - 2));
    Choose(p, 1);
    EXPECT_EQ(p.Cursor(), 3);
    EXPECT_EQ(Utf8(p.TimeText()), Text(180));
    EXPECT_FALSE(p.Button(CProcess::IDC_END).IsWindowEnabled());
    EXPECT_FALSE(p.Button(CProcess::IDC_RIGHT).IsWindowEnabled());
    // Coarser again, to 15 minutes: the one record of the session.
    Choose(p, 2);
    EXPECT_EQ(p.Cursor(), 0);
    Close();
}

// Every record of the whole-session file begins with the session: at the
// whole-session interval the window's time, and the day its pictures label
// at the cursor and at the records beside it, are the session's start, live
// and stored. Daily sessions joined into one view are a day a record.
TEST_F(ProcessWindow, TheWholeSessionIntervalReadsTheSessionsStart) {
    struct Case {
        const char* what;
        std::uint8_t mode;
        int interval, cursor;
        const char* time;
        const char16_t *atCursor, *fiveBefore;
    } cases[] = {
        {"whole session, live", 1, 5, 5, "01/11/26 00:00:00", u" 1", u" 1"},
        {"whole session, stored", 4, 5, 5, "01/11/26 00:00:00", u" 1", u" 1"},
        {"whole session, first record", 4, 5, 0, "01/11/26 00:00:00", u" 1", u" 1"},
        {"days", 4, 4, 6, "07/11/26 00:00:00", u" 7", u" 2"},
        {"joined days, the seventh", 12, 5, 6, "07/11/26 00:00:00", u" 7", u" 2"},
    };
    Save(SessionFile(), Record({Graph(2, 1, 3)}, 1));
    g->m_LastInterval = 5;
    // Every mode reads this test's own settings, never a file a relative
    // path would find in the folder the test runs from.
    g->m_SessionFolder = folder;
    g->m_ArchiveFolders.Add(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g->m_Mode = c.mode;
        g->m_IntervalKind = 2; // the cursor stays where it was put
        Process& p = Open(10 * 86400, c.interval, c.cursor);
        ASSERT_EQ(p.Cursor(), c.cursor);
        EXPECT_EQ(Utf8(p.TimeText()), c.time);
        for (CPaintBase* painter :
             {static_cast<CPaintBase*>(p.Chrono()), static_cast<CPaintBase*>(p.Graph(0))}) {
            CString label;
            painter->FormatXLabel(0, 0, label);
            EXPECT_EQ(label, CString(c.atCursor));
            painter->FormatXLabel(-5, 0, label);
            EXPECT_EQ(label, CString(c.fiveBefore));
        }
        Close();
    }
    g->m_Mode = 1;
    g->m_SessionFolder.Empty();
    g->m_ArchiveFolders.RemoveAll();
}

TEST_F(ProcessWindow, ADelaySessionsChronogramHasOnlyLosAisAndLof) {
    tagE1Pr pr = Record({Graph(11, 6, 1), Graph(2, 1, 2)});
    for (int k = 0; k < 8; ++k)
        pr.iAlarm[k] = 1;
    Save(RegimeFile(1), pr);
    Channels(3, 1);
    Process& p = Open();
    EXPECT_EQ(p.ActiveCount(), 1);
    EXPECT_EQ(p.Chrono()->VertExistsCount(), 3u);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(p.Chrono()->m_pVertExists[k], k < 3 ? 1u : 0u) << k;
}

TEST_F(ProcessWindow, TheControlStripHidesWhileNothingChanged) {
    tagE1Pr pr = Record({Graph(2, 1, 2)});
    pr.bControl = 1;
    Save(SessionFile(), pr);
    Process& p = Open();
    EXPECT_EQ(p.ControlMaskNow(), 0);
    EXPECT_FALSE(p.Control()->IsWindowVisible());
    EXPECT_TRUE(p.Chrono()->IsWindowVisible());
    UINT flags[5];
    process::ControlFlags(0x3C, flags);
    EXPECT_EQ(flags[0] + flags[1] + flags[2] + flags[3] + flags[4], 4u);
    EXPECT_EQ(process::ControlMask(0x03, false, true), 0x02);
}

TEST_F(ProcessWindow, ZeroSpansAndFlatPlotsFetchNothingAndNeverCrash) {
    Save(SessionFile(), Record({Graph(2, 1, 3), Graph(11, 2, 1), Graph(11, 1, 1), Graph(3, 1, 2), Graph(2, 2, 2),
                                Graph(2, 3, 2), Graph(2, 4, 2)}));
    Process& p = Open(0, 0, -5);
    EXPECT_EQ(p.VisibleGraphs(), 7);
    p.Key(VK_LEFT);
    p.Key(VK_END);
    EXPECT_EQ(p.Cursor(), 0);
    // Squeezed so that the plots are 4 pixels or less, then too narrow for any point.
    p.MoveWindow(0, 0, 640, 90);
    p.Redraw();
    p.MoveWindow(0, 0, 50, 90);
    p.Redraw();
    EXPECT_EQ(p.ShownPoints(), 0);
    p.SendMessage(WM_MEASWND_GOTOSTOP, 0, 0);  // no stop frame header
    EXPECT_EQ(p.Cursor(), 0);
    p.SendMessage(WM_GRAPH_STEP, 0xFFFF, CProcess::kGraphId + 1);
    p.SendMessage(WM_GRAPH_STEP, 1, CProcess::kGraphId + 7);
    p.SendMessage(WM_CURSOR_STATE, 3, 2);
}

} // namespace
