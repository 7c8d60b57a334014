// The jitter window: switching the measurement on and off, the shots it
// takes and the ones it ignores, the record choice (live, held, stored), the
// F4 debounce and the readouts on screen.
#include "JitterDlg.h"

#include "MemoFile.h"
#include "NotedSetup.h"
#include "CL.h"
#include "DataD.h"
#include "HorzGraphVert.h"
#include "PaintKinds.h"
#include "QentisFixture.h"
#include "StopFrame.h"
#include "TblSetup.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {
using namespace qentis_test;

constexpr UINT kJitterFixture = 9330;

void RegisterJitterFixture() {
    static bool done = false;
    if (done)
        return;
    done = true;
    q5::ui::DialogTemplate t;
    t.id = kJitterFixture;
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    t.fontFace = u"Q5 Test Fixed";
    t.cx = 320;
    t.cy = 230;
    const auto add = [&](const char16_t* cls, UINT id, DWORD style = 0) {
        t.items.push_back({cls, id, u"", 4, 4, 40, 10, WS_VISIBLE | style, 0});
    };
    for (UINT id : {1435u, 1436u, 1437u, 1438u, 1179u, 1628u})
        add(u"STATIC", id);
    add(u"BUTTON", 1131, BS_AUTOCHECKBOX);
    add(u"BUTTON", 1132, BS_AUTOCHECKBOX);
    add(u"COMBOBOX", 1429, CBS_DROPDOWNLIST);
    add(u"COMBOBOX", 1543, CBS_DROPDOWNLIST);
    q5::ui::RegisterDialogTemplate(t);
}

class Jitter : public CDlgJitter {
public:
    explicit Jitter(CGlobals* g) : CDlgJitter(nullptr, kJitterFixture, 0, kToolBar, g) {}
    std::vector<int> setupSeconds;
    CTblSetup* NewSetupDialog() override { return new NotedSetup(setupSeconds); }
    BOOL Key(UINT key) {
        MSG m{};
        m.hwnd = m_hWnd;
        m.message = WM_KEYDOWN;
        m.wParam = key;
        return PreTranslateMessage(&m);
    }
};

// A shot with a tone in the oscillogram and a spectrum of 364 rising points.
std::unique_ptr<tagJitterResult> MakeShot(int port, double amplitude) {
    auto r = std::make_unique<tagJitterResult>();
    std::memset(r.get(), 0, sizeof *r);
    r->iCanal = port;
    r->iSamples = JITTER_SAMPLES;
    r->iPoints = JITTER_POINTS;
    r->dJitter = amplitude * 2;
    r->dMaxHz = 1000.0;
    r->dJitterBand1 = amplitude;
    r->dJitterBand2 = amplitude / 2;
    r->dScale = amplitude / 32767;
    for (int k = 0; k < JITTER_SAMPLES; ++k)
        r->sSamples[k] = SHORT(std::lround(32767 * std::sin(k * 0.01)));
    for (int i = 0; i < JITTER_POINTS; ++i) {
        r->dFreqs[i] = 0.9 + i * 0.0164;
        r->dValues[i] = i == 120 ? amplitude : amplitude * 0.01;
    }
    return r;
}

class JitterWindow : public QentisTest {
protected:
    void SetUp() override {
        QentisTest::SetUp();
        RegisterJitterFixture();
        CDlgJitter::s_ViewMode = 1;
        host.bCanals = source.m_bCanals = 3;
        for (int p = 0; p < 2; ++p)
            source.m_CanalData[p].usON = 1;
    }
    void TearDown() override {
        if (w && w->m_hWnd)
            w->DestroyWindow();
        w.reset();
        TakeCommands();  // the commands of the closing, freed by the fixture
        QentisTest::TearDown();
    }
    Jitter& Open() {
        w = std::make_unique<Jitter>(g.get());
        EXPECT_TRUE(w->Create(kJitterFixture));
        return *w;
    }
    std::vector<tagJitterControl> Controls() {
        std::vector<tagJitterControl> out;
        for (const Posted& p : TakeCommands())
            if (p.message == WM_FTDI_JITTER_CONTROL && p.lParam)
                out.push_back(*reinterpret_cast<const tagJitterControl*>(p.lParam));
        return out;
    }
    std::unique_ptr<Jitter> w;
};

TEST_F(JitterWindow, OpeningSwitchesTheMeasurementOnAndClosingOffAgain) {
    OpenLink();
    jitter.wPort = 2;
    Jitter& j = Open();
    EXPECT_EQ(j.ShownPort(), 1);
    auto sent = Controls();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].wPort, 2);
    EXPECT_TRUE(j.SwitchedOn());
    j.SendMessage(WM_CLOSE);
    sent = Controls();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].wPort, 0);
    EXPECT_EQ(source.m_TwoCanalData.dist.usWorkCanal, 0);
}

TEST_F(JitterWindow, AMeasurementAlreadyOnIsLeftAsItWas) {
    OpenLink();
    source.m_TwoCanalData.dist.usWorkCanal = 1;
    jitter.wPort = 1;
    Jitter& j = Open();
    EXPECT_FALSE(j.SwitchedOn());
    EXPECT_TRUE(Controls().empty());
    j.SendMessage(WM_CLOSE);
    EXPECT_TRUE(Controls().empty());
}

TEST_F(JitterWindow, AShotOfThePortIsShownAndOthersChangeNothing) {
    OpenLink();
    Jitter& j = Open();
    EXPECT_EQ(j.Text(CDlgJitter::IDC_JITTER), CString(u"Джиттер,ЕИ=XXXX"));
    EXPECT_EQ(j.Text(CDlgJitter::IDC_BAND1), CString(u"ДжиттерПФ1,ЕИ"));
    auto other = MakeShot(1, 0.5);
    j.SendMessage(WM_FTDI_JITTER_SHOT, 0, 0);  // no record
    j.SendMessage(WM_FTDI_JITTER_SHOT, 0, reinterpret_cast<LPARAM>(other.get()));  // port B
    EXPECT_FALSE(j.HasRecord());
    auto shot = MakeShot(0, 0.5);
    j.SendMessage(WM_FTDI_JITTER_SHOT, 0, reinterpret_cast<LPARAM>(shot.get()));
    ASSERT_TRUE(j.HasRecord());
    EXPECT_EQ(j.Text(CDlgJitter::IDC_JITTER), CString(u"Джиттер,ЕИ=1.000"));
    EXPECT_EQ(j.Text(CDlgJitter::IDC_BAND1), CString(u"ДжиттерПФ1,ЕИ=0.500"));
    EXPECT_EQ(j.Text(CDlgJitter::IDC_FREQ), CString(u"ДжЧастМакс,Гц=1000.0"));
    // The spectrum was resampled onto the display and the peak kept.
    ASSERT_GE(j.DisplayLength(), 2);
    double peak = 0;
    for (double d : j.Display())
        peak = std::max(peak, d);
    EXPECT_DOUBLE_EQ(peak, 0.5);
    // The oscillogram in UI, and the automatic step holding 0.5 UI (step 3, 1 UI).
    ASSERT_EQ(j.Samples().size(), std::size_t(JITTER_SAMPLES));
    EXPECT_NEAR(j.Samples()[157], 0.5, 1e-3);
    // 0.5 UI below 0.7 x T[3]: the step comes down from 4 only at the third shot.
    EXPECT_EQ(j.Step(), 4);
    j.SendMessage(WM_FTDI_JITTER_SHOT, 0, reinterpret_cast<LPARAM>(shot.get()));
    EXPECT_EQ(j.Step(), 4);
    j.SendMessage(WM_FTDI_JITTER_SHOT, 0, reinterpret_cast<LPARAM>(shot.get()));
    EXPECT_EQ(j.Step(), 3);
    EXPECT_EQ(j.StepFloor(), 3);
    // In a stored session a live shot changes nothing.
    auto bigger = MakeShot(0, 2.0);
    g->m_Mode = 4;
    j.SendMessage(WM_FTDI_JITTER_SHOT, 0, reinterpret_cast<LPARAM>(bigger.get()));
    EXPECT_EQ(j.Text(CDlgJitter::IDC_JITTER), CString(u"Джиттер,ЕИ=1.000"));
}

TEST_F(JitterWindow, AShotBeyondTheStepTablesStaysOnTheTopStep) {
    Jitter& j = Open();
    auto shot = MakeShot(0, 500.0);
    j.SendMessage(WM_FTDI_JITTER_SHOT, 0, reinterpret_cast<LPARAM>(shot.get()));
    EXPECT_EQ(j.Step(), q5jitter::kTopStep);
    j.Redraw();
    EXPECT_EQ(j.Step(), q5jitter::kTopStep);
}

TEST_F(JitterWindow, F4WithinHundredFiftyMillisecondsTogglesOnce) {
    Jitter& j = Open();
    const bool before = j.PolygonMode();
    EXPECT_TRUE(j.Key(VK_F4));
    EXPECT_EQ(j.PolygonMode(), !before);
    EXPECT_EQ(j.Text(CDlgJitter::IDC_JITTER), CString(before ? u"dlt" : u"plg"));
    clock.Advance(149);
    j.Key(VK_F4);
    EXPECT_EQ(j.PolygonMode(), !before);
    clock.Advance(1);
    j.Key(VK_F4);
    EXPECT_EQ(j.PolygonMode(), before);
}

// "JITTER.dat" of a stored session: the count word, then the records.
void WriteJitterFile(const CString& folder, const std::vector<const tagJitterResult*>& shots, std::size_t size) {
    CL::MyCreateDirectory(folder + u"\\");
    CFile f;
    ASSERT_TRUE(f.Open(folder + u"\\JITTER.dat", CFile::modeCreate | CFile::modeWrite));
    const std::int32_t count = std::int32_t(shots.size());
    f.Write(&count, 4);
    std::vector<BYTE> rec(size, 0);
    for (const tagJitterResult* s : shots) {
        std::memcpy(rec.data(), s, std::min(size, sizeof *s));
        f.Write(rec.data(), UINT(size));
    }
}

TEST_F(JitterWindow, StoredSessionShowsItsRecordsAndNothingIsSwitched) {
    auto first = MakeShot(1, 0.25);
    auto second = MakeShot(1, 0.75);
    WriteJitterFile(u"\\Data\\S1", {first.get(), second.get()}, sizeof(tagJitterResult));
    g->m_SessionFolder = u"\\Data\\S1";
    g->m_Mode = 4;
    ASSERT_EQ(g->LoadSavedJitter(), 0);
    Jitter& j = Open();
    ASSERT_TRUE(j.HasRecord());
    EXPECT_EQ(j.ShownPort(), 1);  // the record's port
    EXPECT_EQ(j.Text(CDlgJitter::IDC_JITTER), CString(u"Джиттер,ЕИ=0.500"));
    EXPECT_TRUE(Controls().empty());
}

// The frames of the stored session show their painters whole: no button of
// the frame lies on a painter's top-left corner, where its top label stands.
TEST_F(JitterWindow, NothingCoversTheTopLabelsOfTheFramesOfAStoredSession) {
    auto first = MakeShot(0, 0.25);
    auto second = MakeShot(0, 0.75);
    WriteJitterFile(u"\\Data\\S1", {first.get(), second.get()}, sizeof(tagJitterResult));
    g->m_SessionFolder = u"\\Data\\S1";
    g->m_Mode = 4;
    ASSERT_EQ(g->LoadSavedJitter(), 0);
    Jitter& j = Open();
    j.ShowWindow(SW_SHOW);
    j.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 456));
    Pump();
    ASSERT_TRUE(j.HasRecord());
    for (CHorzGraphVert* frame : {j.SpectrumFrame(), j.SignalFrame()}) {
        ASSERT_TRUE(frame && frame->IsWindowVisible());
        CRect painter;
        frame->m_pPaintTwo->GetWindowRect(&painter);
        // Siblings draw over a painter that does not clip them.
        for (HWND c = ::GetWindow(frame->m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
            if (c == frame->m_pPaintTwo->m_hWnd || !::IsWindowVisible(c))
                continue;
            CRect r, both;
            ::GetWindowRect(c, &r);
            EXPECT_FALSE(both.IntersectRect(&r, &painter))
                << "child " << ::GetDlgCtrlID(c) << " lies on the painter of frame " << frame->GetDlgCtrlID();
        }
    }
}

// Live, the list offers the live shot and each shot the session kept, also
// those kept after the window opened.
TEST_F(JitterWindow, TheLiveListOffersTheShotsTheSessionKeeps) {
    g->m_LiveFolder = CAddress::KORVANE_FOLDER() + u"\\DATA\\L1\\";
    CL::MyCreateDirectory(g->m_LiveFolder);
    g->InitSavingJitter();
    Jitter& j = Open();
    auto* list = static_cast<CComboBox*>(j.GetDlgItem(int(CDlgJitter::IDC_RECORDS)));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetCount(), 0) << "nothing kept yet";
    auto shot = MakeShot(0, 0.5);
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(g->AddSavingJitter(shot.get()));
    j.SendMessage(WM_FTDI_JITTER_SHOT, 0, reinterpret_cast<LPARAM>(shot.get()));
    ASSERT_EQ(list->GetCount(), 4);
    std::vector<std::u16string> items;
    for (int i = 0; i < 4; ++i) {
        CString text;
        list->GetLBText(i, text);
        items.emplace_back(text.GetString());
    }
    EXPECT_EQ(items, (std::vector<std::u16string>{u" \u25CF", u"1", u"2", u"3"}));
    EXPECT_EQ(list->GetCurSel(), 0) << "the live shot";
}

TEST_F(JitterWindow, AStoredShotWithMorePointsThanTheLayoutIsNotShown) {
    auto shot = MakeShot(0, 0.25);
    shot->iPoints = 400;  // the file's own size check passes: 2 x (N + 8 x 400 + 48)
    WriteJitterFile(u"\\Data\\S2", {shot.get()}, std::size_t(2) * (JITTER_SAMPLES + 8 * 400 + 48));
    g->m_SessionFolder = u"\\Data\\S2";
    g->m_Mode = 4;
    ASSERT_EQ(g->LoadSavedJitter(), 0);
    Jitter& j = Open();
    EXPECT_FALSE(j.HasRecord());
    EXPECT_EQ(j.Text(CDlgJitter::IDC_JITTER), CString(u"Джиттер,ЕИ=XXXX"));
}

} // namespace

namespace {

// A shot without samples has no oscillogram to measure: the step follows its
// jitter, half of it being the amplitude (60 UI: 30 UI, step 8 of 40 UI).
TEST_F(JitterWindow, AShotWithoutSamplesTakesTheStepFromItsJitter) {
    Jitter& j = Open();
    struct Case {
        double jitter;
        int step;
    };
    for (const Case c : {Case{60.0, 8}, Case{3.0, 4}, Case{1000.0, q5jitter::kTopStep}}) {
        auto shot = MakeShot(0, c.jitter / 2);
        shot->iSamples = 0;
        j.SendMessage(WM_FTDI_JITTER_SHOT, 0, reinterpret_cast<LPARAM>(shot.get()));
        ASSERT_TRUE(j.HasRecord());
        EXPECT_TRUE(j.Samples().empty());
        EXPECT_EQ(j.Step(), c.step) << c.jitter;
    }
}

// The full view writes the cursor's value and abscissa into the shown port's
// text of each painter; the normal view writes none.
TEST_F(JitterWindow, TheFullViewShowsTheCursorTexts) {
    for (const bool full : {true, false}) {
        const std::string text = full ? "FullJitterShow=Y\r\n" : "FullJitterShow=N\r\n";
        ASSERT_TRUE(CL::SaveIniFileFullFN(CDataD::thDEF_INI_FILENAME(0), text.data(), UINT(text.size())));
        Jitter& j = Open();
        auto shot = MakeShot(0, 0.5);
        j.SendMessage(WM_FTDI_JITTER_SHOT, 0, reinterpret_cast<LPARAM>(shot.get()));
        CPaintTwo* spectrum = j.SpectrumFrame()->m_pPaintTwo;
        CPaintTwo* signal = j.SignalFrame()->m_pPaintTwo;
        const std::u16string sp(spectrum->m_szInfoTxt[0]), sg(signal->m_szInfoTxt[0]);
        EXPECT_EQ(std::u16string(spectrum->m_szInfoTxt[1]), u"");
        EXPECT_EQ(std::u16string(signal->m_szInfoTxt[1]), u"");
        if (!full) {
            EXPECT_EQ(sp, u"");
            EXPECT_EQ(sg, u"");
            w->DestroyWindow();
            continue;
        }
        EXPECT_NE(sp.find(u'('), std::u16string::npos) << q5::ToUtf8(sp);
        // The cursor put on display point 100: the record's abscissa runs
        // from 0.9 to 0.9 + 363 x 0.0164 over the display's points.
        spectrum->SendMessage(WM_CURSOR_STATE, 3, 100);
        j.Redraw();
        const double step = 363 * 0.0164 / (j.DisplayLength() - 1);
        char want[64];
        std::snprintf(want, sizeof want, "%8.3f(%d)", j.Display()[100], int(std::pow(10.0, 0.9 + 100 * step) + 0.5));
        EXPECT_EQ(q5::ToUtf8(std::u16string(spectrum->m_szInfoTxt[0])), want);
        // The oscillogram: a column's envelope and its time, or a sample and its time.
        EXPECT_NE(sg.find(u'('), std::u16string::npos) << q5::ToUtf8(sg);
        if (j.SignalFrame()->GetPointsG() > 1.0) {
            EXPECT_NE(sg.find(u"\u00F7"), std::u16string::npos) << q5::ToUtf8(sg);
        }
        w->DestroyWindow();
    }
}

} // namespace

namespace {

// The top of the window in both orientations: the "Меню" button, the command
// bar, the port boxes, the time and the two combos overlap nowhere and lie
// in the window.
TEST_F(JitterWindow, TheTopControlsOverlapNowhereInEitherOrientation) {
    for (const SIZE screen : {SIZE{640, 480}, SIZE{480, 640}}) {
        q5::SetScreenSize(screen.cx, screen.cy);
        Jitter& j = Open();
        j.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(screen.cx, screen.cy - 24));
        CRect client;
        j.GetClientRect(&client);
        std::vector<std::pair<UINT, CRect>> rects;
        for (UINT id : {UINT(ID_MENU_BUTTON), UINT(CBDialog::kCommandBarId), 1131u, 1132u, 1179u, 1543u, 1429u}) {
            CWnd* c = j.GetDlgItem(int(id));
            ASSERT_TRUE(c && c->m_hWnd) << id;
            CRect r;
            c->GetWindowRect(&r);
            j.ScreenToClient(&r);
            if (id == 1543u || id == 1429u)
                r.bottom = r.top + 20; // a closed combo
            EXPECT_TRUE(r.left >= 0 && r.right <= client.right) << id << " at " << screen.cx;
            rects.push_back({id, r});
        }
        for (std::size_t a = 0; a < rects.size(); ++a)
            for (std::size_t b = a + 1; b < rects.size(); ++b) {
                CRect both;
                EXPECT_FALSE(both.IntersectRect(&rects[a].second, &rects[b].second))
                    << rects[a].first << " and " << rects[b].first << " overlap at " << screen.cx;
            }
        w->DestroyWindow();
    }
    q5::SetScreenSize(640, 480);
}

} // namespace

namespace {

// The set-up button opens the set-up of the shown record's second, and
// before the first shot that of the newest second.
TEST_F(JitterWindow, TheSetUpButtonOpensTheSetUpWithOrWithoutARecord) {
    OpenLink();
    Jitter& j = Open();
    j.SendMessage(WM_DATATHREAD_SECOND, 41, 0);
    j.SendMessage(WM_COMMAND, ID_GENERAL_SETUP, 0);
    auto shot = MakeShot(0, 0.5);
    shot->iStopSecond = 17;
    j.SendMessage(WM_FTDI_JITTER_SHOT, 0, reinterpret_cast<LPARAM>(shot.get()));
    j.SendMessage(WM_COMMAND, ID_GENERAL_SETUP, 0);
    EXPECT_EQ(j.setupSeconds, (std::vector<int>{41, 17}));
}

} // namespace
