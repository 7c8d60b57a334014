// The desktop bodies of the voice-channel spectrum window and the cable
// frequency response: stored sessions only, the commander's window frame,
// the re-layout after a resize and the cable mask commands.
#include "DesktopFixture.h"

#include "AFP.h"
#include "CableAFP.h"
#include "CL.h"
#include "HorzGraphVert.h"
#include "SpAnalog.h"
#include "VoiceChannelView.h"
#include "VoiceStore.h"

#include <platform/paths.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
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
        const CString folder = u"C:\\Q5Archive\\S1\\";
        const fs::path dir = fs::path(roots.Drive('C')) / "Q5Archive" / "S1";
        fs::create_directories(dir);
        auto rec = std::make_unique<tagSpectrSgnStruct>();
        std::ofstream f(dir / "SpectrSgn.dat", std::ios::binary);
        const std::int32_t n = count;
        f.write(reinterpret_cast<const char*>(&n), 4);
        for (int i = 0; i < count; ++i) {
            std::memset(rec.get(), 0, sizeof *rec);
            rec->iNumber = i + 1;
            rec->iSec = 10 * (i + 1);
            // 1000 Hz at -10 dBm0 (0 dBm0: a peak of 22921), a little noise.
            std::srand(1);
            for (int k = 0; k < 8000; ++k)
                rec->sSignal[k] = short(std::lround(22921.0 * std::pow(10.0, -0.5) *
                                                        std::sin(2 * std::numbers::pi * 1000.0 * k / 8000.0) +
                                                    2.0 * (std::rand() / double(RAND_MAX) - 0.5)));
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
    static CRect Rect(CWnd& w) {
        CRect r;
        w.GetWindowRect(&r);
        return r;
    }

    std::unique_ptr<CSpectrSgn> store;
    std::unique_ptr<CSpectrView> spectr;
    std::unique_ptr<CA_AFP> cable;
};

} // namespace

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
