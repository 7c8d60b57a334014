// The desktop bodies of the voice-channel spectrum window and the cable
// frequency response: stored sessions only, the commander's window frame,
// the re-layout after a resize and the cable mask commands.
#include "DesktopFixture.h"
#include "../tests/ChangedColumns.h"
#include "../tests/NotedSetup.h"

#include "AFP.h"
#include "CableAFP.h"
#include "CL.h"
#include "HorzGraphVert.h"
#include "SpAnalog.h"
#include "TblSetup.h"
#include "VoiceChannelView.h"
#include "VoiceStore.h"

#include <platform/paths.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>

namespace {

using namespace desktop_test;
namespace fs = std::filesystem;

constexpr UINT kSpectrTemplate = 9254; // the commander's 254, with its controls
constexpr UINT kCableAfpTemplate = 9116; // the commander's 116
constexpr UINT kVoiceAfpTemplate = 9112; // the commander's 112

void RegisterTemplates() {
    static bool done = false;
    if (done)
        return;
    done = true;
    const DWORD shown = WS_VISIBLE;
    q5::ui::DialogTemplate spectr;
    spectr.id = kSpectrTemplate;
    spectr.caption = u"Спектр";
    spectr.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    spectr.fontFace = u"Q5 Test Fixed";
    spectr.cx = 320;
    spectr.cy = 240;
    spectr.items.push_back({u"STATIC", 1375, u"", 60, 3, 30, 9, shown, 0});
    spectr.items.push_back({u"STATIC", 1179, u"", 92, 3, 90, 9, shown, 0});
    spectr.items.push_back({u"COMBOBOX", 1429, u"", 200, 1, 50, 60, DWORD(shown | CBS_DROPDOWNLIST), 0});
    spectr.items.push_back({u"COMBOBOX", 1535, u"", 270, 1, 40, 80, DWORD(shown | CBS_DROPDOWNLIST), 0});
    q5::ui::RegisterDialogTemplate(spectr);

    q5::ui::DialogTemplate voice = spectr;
    voice.id = kVoiceAfpTemplate;
    voice.caption = u"АЧХ";
    voice.items.erase(voice.items.begin() + 2);  // no view list
    q5::ui::RegisterDialogTemplate(voice);

    q5::ui::DialogTemplate cable;
    cable.id = kCableAfpTemplate;
    cable.caption = u"АЧХ";
    cable.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    cable.fontFace = u"Q5 Test Fixed";
    cable.cx = 320;
    cable.cy = 240;
    cable.items.push_back({u"STATIC", 1179, u"", 92, 3, 90, 9, shown, 0});
    cable.items.push_back({u"COMBOBOX", 1535, u"", 270, 1, 40, 80, DWORD(shown | CBS_DROPDOWNLIST), 0});
    q5::ui::RegisterDialogTemplate(cable);
}

class DesktopVoiceCable : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        RegisterTemplates();
        CSpectrView::ResetSharedState();
        CA_AFP::ResetSharedState();
    }
    void TearDown() override {
        for (CWnd* w : {static_cast<CWnd*>(spectr.get()), static_cast<CWnd*>(cable.get())})
            if (w && w->m_hWnd)
                w->DestroyWindow();
        spectr.reset();
        cable.reset();
        g->m_pSpectrSgn = nullptr;
        g->m_pSpAnalog = nullptr;
        if (store)
            store->CloseStatic();
        store.reset();
        DesktopTest::TearDown();
    }
    // A stored voice-channel session of sine seconds, written as the
    // instrument writes "SpectrSgn.dat", loaded as the commander loads it.
    void StoreSines(int count) {
        std::vector<std::vector<short>> seconds;
        for (int i = 0; i < count; ++i)
            seconds.push_back(Tones({1000.0}));
        Store(seconds);
    }
    // Sines of these frequencies at -10 dBm0 each (0 dBm0: a peak of
    // 22921), a little noise.
    static std::vector<short> Tones(const std::vector<double>& hz) {
        std::vector<short> x(8000);
        std::srand(1);
        for (int k = 0; k < 8000; ++k) {
            double v = 2.0 * (std::rand() / double(RAND_MAX) - 0.5);
            for (double f : hz)
                v += 22921.0 * std::pow(10.0, -0.5) * std::sin(2 * std::numbers::pi * f * k / 8000.0);
            x[std::size_t(k)] = short(std::lround(v));
        }
        return x;
    }
    void Store(const std::vector<std::vector<short>>& seconds) {
        const CString folder = u"C:\\Q5Archive\\S1\\";
        const fs::path dir = fs::path(roots.Drive('C')) / "Q5Archive" / "S1";
        fs::create_directories(dir);
        auto rec = std::make_unique<tagSpectrSgnStruct>();
        std::ofstream f(dir / "SpectrSgn.dat", std::ios::binary);
        const std::int32_t n = std::int32_t(seconds.size());
        f.write(reinterpret_cast<const char*>(&n), 4);
        for (std::size_t i = 0; i < seconds.size(); ++i) {
            std::memset(rec.get(), 0, sizeof *rec);
            rec->iNumber = int(i + 1);
            rec->iSec = int(10 * (i + 1));
            std::copy_n(seconds[i].begin(), std::min<std::size_t>(seconds[i].size(), 8000), rec->sSignal);
            f.write(reinterpret_cast<const char*>(rec.get()), sizeof *rec);
        }
        f.close();
        store = std::make_unique<CSpectrSgn>();
        store->m_pMode = &g->m_Mode;
        g->m_SessionFolder = folder;
        store->LoadSavedSpectr(folder);
        store->InitCalc(4096, -99999, -99999);
        g->m_pSpectrSgn = store.get();
    }
    CSpectrView& OpenSpectr() {
        spectr = std::make_unique<CSpectrView>(nullptr, kSpectrTemplate, 0, 0, g.get());
        EXPECT_TRUE(spectr->Create(kSpectrTemplate));
        Pump();
        return *spectr;
    }
    CA_AFP& OpenCable() {
        cable = std::make_unique<CA_AFP>(nullptr, kCableAfpTemplate, 0, 0, g.get());
        EXPECT_TRUE(cable->Create(kCableAfpTemplate));
        Pump();
        return *cable;
    }
    // The window at a size, laid out as after the user's resize.
    static void Resize(CBDialog& w, int cx, int cy) {
        w.MoveWindow(0, 0, cx, cy);
        w.SendMessage(WM_MEASWND_RELAYOUT);
        Pump();
    }
    // Record `index` chosen in the window's record list.
    static void Choose(CVoiceWnd& w, int index) {
        w.RecordCombo().SetCurSel(index);
        w.SendMessage(WM_COMMAND, MAKEWPARAM(CVoiceWnd::IDC_RECORDS, CBN_SELCHANGE), LPARAM(w.RecordCombo().m_hWnd));
        Pump();
    }
    static CRect Rect(CWnd& w) {
        CRect r;
        w.GetWindowRect(&r);
        return r;
    }

    std::unique_ptr<CSpectrSgn> store;
    std::unique_ptr<CSpectrView> spectr;
    std::unique_ptr<CA_AFP> cable;
};

// A voice view whose set-up dialogs note their second.
template <class View>
class SetupNoted : public View {
public:
    using View::View;
    std::vector<int> seconds;
    CTblSetup* NewSetupDialog() override { return new NotedSetup(seconds); }
};

} // namespace

// "Настройка анализатора" of both voice views opens the analyser settings of
// the chosen record's second.
TEST_F(DesktopVoiceCable, VoiceViewsOpenTheAnalyserSettingsOfTheChosenSecond) {
    StoreSines(3); // seconds 10, 20, 30
    const auto check = [](auto& view, UINT templateId) {
        ASSERT_TRUE(view.Create(templateId));
        Pump();
        Choose(view, 2);
        view.SendMessage(WM_COMMAND, MAKEWPARAM(CVoiceWnd::ID_SETUP, 0), 0);
        Choose(view, 1);
        view.SendMessage(WM_COMMAND, MAKEWPARAM(CVoiceWnd::ID_SETUP, 0), 0);
        Pump();
        EXPECT_EQ(view.seconds, (std::vector<int>{30, 20}));
        view.DestroyWindow();
    };
    {
        SCOPED_TRACE("spectrum");
        SetupNoted<CSpectrView> view(nullptr, kSpectrTemplate, 0, 0, g.get());
        check(view, kSpectrTemplate);
    }
    {
        SCOPED_TRACE("frequency response");
        SetupNoted<CAFP> view(nullptr, kVoiceAfpTemplate, 0, 0, g.get());
        check(view, kVoiceAfpTemplate);
    }
}

// Stored only: the second is evaluated at opening; the window sizes and
// maximises but does not minimise, and reopens where it was closed.
TEST_F(DesktopVoiceCable, SpectrumOpensOnTheStoredSecondSizableWhereItWasLeft) {
    StoreSines(2);
    CSpectrView& w = OpenSpectr();
    EXPECT_EQ(w.ResultKind(), 3) << "the sine of the stored record";
    const DWORD style = w.GetStyle();
    EXPECT_NE(style & WS_THICKFRAME, 0u);
    EXPECT_NE(style & WS_MAXIMIZEBOX, 0u);
    EXPECT_EQ(style & WS_MINIMIZEBOX, 0u);
    const CRect moved(40, 50, 40 + 700, 50 + 560);
    w.MoveWindow(&moved);
    w.SendMessage(WM_CLOSE);
    Pump();
    if (w.m_hWnd)
        w.DestroyWindow();
    CSpectrView& again = OpenSpectr();
    EXPECT_EQ(Rect(again), moved);
}

// The re-layout after a resize lays both graphs out on the new width.
TEST_F(DesktopVoiceCable, SpectrumFollowsTheNewSizeOnTheRelayout) {
    StoreSines(1);
    CSpectrView& w = OpenSpectr();
    const CRect wide(0, 0, 1000, 700);
    w.MoveWindow(&wide);
    w.SendMessage(WM_MEASWND_RELAYOUT);
    Pump();
    CRect client;
    w.GetClientRect(&client);
    EXPECT_EQ(Rect(*w.SignalGraph()).Width(), client.Width());
    EXPECT_EQ(w.ResultKind(), 3);
    // Without a command bar the graphs still start below the combos.
    for (CComboBox* combo : {&w.ModeCombo(), &w.RecordCombo()}) {
        CRect both, box = Rect(*combo), graph = Rect(*w.SpectrumGraph());
        EXPECT_FALSE(both.IntersectRect(&box, &graph)) << combo->GetDlgCtrlID();
    }
}

// The cable response's mask check box command takes the box's state.
// The voice frequency response on the desktop, where no command bar holds
// the top row: the header and the date show above the graph frame, and the
// record list covers none of the frame's buttons (End, the mask button and
// the mask check box).
TEST_F(DesktopVoiceCable, TheVoiceResponseKeepsItsTopRowApartFromTheGraphFrame) {
    StoreSines(6);
    auto afp = std::make_unique<CAFP>(nullptr, kVoiceAfpTemplate, 0, 0, g.get());
    ASSERT_TRUE(afp->Create(kVoiceAfpTemplate));
    afp->ShowWindow(SW_SHOW);
    Pump();
    CHorzGraphVert& frame = *afp->Graph();
    const CRect graph = Rect(frame);
    for (UINT id : {1375u, 1179u}) {
        CWnd& item = *afp->GetDlgItem(int(id));
        EXPECT_TRUE(item.IsWindowVisible()) << id;
        CRect both;
        EXPECT_FALSE(both.IntersectRect(Rect(item), graph)) << id << " lies under the graph frame";
    }
    CString header;
    afp->GetDlgItem(1375)->GetWindowText(header);
    EXPECT_EQ(std::u16string(header.GetString()), u" КИ0 ") << "the session's time slot";
    const CRect records = Rect(*afp->GetDlgItem(1535));
    for (HWND c = ::GetWindow(frame.m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(c))
            continue;
        CRect r, both;
        ::GetWindowRect(c, &r);
        EXPECT_FALSE(both.IntersectRect(r, records)) << "the record list covers child " << ::GetDlgCtrlID(c);
    }
    afp->DestroyWindow();
}

TEST_F(DesktopVoiceCable, CableMaskCheckCommandTakesTheCheckBox) {
    CSpAnalog sp;
    g->m_pSpAnalog = &sp;
    CA_AFP& w = OpenCable();
    CHorzGraphVert& graph = *w.Graph();
    ASSERT_TRUE(graph.m_pCkGauge && graph.m_pCkGauge->m_hWnd);
    graph.m_pCkGauge->SetCheck(BST_CHECKED);
    w.SendMessage(WM_COMMAND, CA_AFP::ID_MASK_CHECK);
    EXPECT_EQ(CA_AFP::MaskCheck(), 1);
    EXPECT_EQ(graph.m_nGaugeChecked, 1);
    graph.m_pCkGauge->SetCheck(BST_UNCHECKED);
    w.SendMessage(WM_COMMAND, CA_AFP::ID_MASK_CHECK);
    EXPECT_EQ(CA_AFP::MaskCheck(), 0);
    EXPECT_EQ(CA_AFP::ID_MASK_CHECK, 1792u);
    EXPECT_EQ(CA_AFP::ID_MASK_BUTTON, 1793u);
    // A resize followed by the re-layout takes the new width.
    const CRect wide(0, 0, 900, 600);
    w.MoveWindow(&wide);
    w.SendMessage(WM_MEASWND_RELAYOUT);
    Pump();
    CRect client;
    w.GetClientRect(&client);
    EXPECT_GT(Rect(graph).Width(), client.Width() / 2);
}

// The smallest size: the instrument's screen, which the views' templates are
// made for; the largest: the commander's whole screen.
constexpr SIZE kViewSizes[] = {{640, 480}, {1280, 1000}};

// The spectrum spreads the band over the window's width at every size: the
// bars of 1000 Hz and 3500 Hz stand at a quarter and seven eighths of the
// plot, which spans the width (the picture of a silent second taken away
// leaves the bars alone).
TEST_F(DesktopVoiceCable, SpectrumSpreadsTheBandOverTheWindowsWidth) {
    Store({Tones({1000.0, 3500.0}), std::vector<short>(8000, 0)});
    CSpectrView& w = OpenSpectr();
    w.ShowWindow(SW_SHOW);
    for (const SIZE size : kViewSizes) {
        SCOPED_TRACE(testing::Message() << size.cx << "x" << size.cy);
        Resize(w, size.cx, size.cy);
        Choose(w, 0);
        ASSERT_GE(w.ResultKind(), 0) << "a signal recognised";
        const q5::Raster tones = *q5::ui::GetScreen();
        Choose(w, 1);
        const q5::Raster silent = *q5::ui::GetScreen();
        CRect plot = Rect(*w.SpectrumGraph()->m_pPaintTwo);
        plot.top = plot.CenterPoint().y; // the bars' feet, below the value texts
        const std::vector<int> bars = ChangedColumns(tones, silent, plot);
        ASSERT_FALSE(bars.empty());
        CRect client;
        w.GetClientRect(&client);
        w.ClientToScreen(&client);
        const double first = double(bars.front() - client.left) / client.Width();
        const double last = double(bars.back() - client.left) / client.Width();
        EXPECT_NEAR(first, 0.25, 0.04) << "1000 Hz at x " << bars.front();
        EXPECT_NEAR(last, 0.875, 0.04) << "3500 Hz at x " << bars.back();
        EXPECT_GE(plot.right, client.right - 12) << "the plot spans the width";
    }
}

// The frequency response spreads its 38 tones over the window's width at
// every size: its curve reaches the right part of the window.
TEST_F(DesktopVoiceCable, FrequencyResponseSpreadsItsTonesOverTheWindowsWidth) {
    // The multi-tone signal: 100 .. 3800 Hz in steps of 100 Hz, each at
    // -22 dBm0, with phases that keep its peaks low.
    std::vector<short> tones(8000);
    for (int k = 0; k < 8000; ++k) {
        double v = 0;
        for (int i = 1; i <= 38; ++i)
            v += 22921.0 * std::pow(10.0, -2.2) *
                 std::sin(2 * std::numbers::pi * 100.0 * i * k / 8000.0 + std::numbers::pi * i * i / 38.0);
        tones[std::size_t(k)] = short(std::lround(v));
    }
    Store({tones, std::vector<short>(8000, 0)});
    auto afp = std::make_unique<CAFP>(nullptr, kVoiceAfpTemplate, 0, 0, g.get());
    ASSERT_TRUE(afp->Create(kVoiceAfpTemplate));
    afp->ShowWindow(SW_SHOW);
    Pump();
    for (const SIZE size : kViewSizes) {
        SCOPED_TRACE(testing::Message() << size.cx << "x" << size.cy);
        Resize(*afp, size.cx, size.cy);
        Choose(*afp, 0);
        ASSERT_EQ(afp->ValidPoints(), 38);
        const q5::Raster curve = *q5::ui::GetScreen();
        Choose(*afp, 1);
        ASSERT_EQ(afp->ValidPoints(), 0);
        const q5::Raster none = *q5::ui::GetScreen();
        const std::vector<int> drawn = ChangedColumns(curve, none, Rect(*afp->Graph()->m_pPaintTwo));
        ASSERT_FALSE(drawn.empty());
        CRect client;
        afp->GetClientRect(&client);
        afp->ClientToScreen(&client);
        EXPECT_GE(double(drawn.back() - client.left) / client.Width(), 0.8) << "the curve ends at x " << drawn.back();
        EXPECT_LE(drawn.front() - client.left, 0.1 * client.Width()) << "and begins at x " << drawn.front();
    }
    afp->DestroyWindow();
}
