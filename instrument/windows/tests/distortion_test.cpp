// The impairment window: the delay steps, what shows and what may be
// changed, the coupled ports, and what saving sends with the real generator
// conversion, including a send that does not reach the module.
#include "Distortion.h"

#include "EditFloat.h"
#include "FFT.h"
#include "QentisFixture.h"

#include <cstring>

namespace {
using namespace qentis_test;

constexpr UINT kDistortionFixture = 9160;

// SetUp calls this before each test, and the static flag keeps the template from being registered
// twice. The control numbers must agree with those the window and the tests look up.
void RegisterDistortionFixture() {
    static bool done = false;
    if (done)
        return;
    done = true;
    q5::ui::DialogTemplate t;
    t.id = kDistortionFixture;
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    t.fontFace = u"Q5 Test Fixed";
    t.cx = 320;
    t.cy = 230;
    auto add = [&](const char16_t* cls, UINT id, const char16_t* text, short y, DWORD style) {
        t.items.push_back({cls, id, text, 4, y, 120, 10, WS_VISIBLE | style, 0});
    };
    add(u"STATIC", 1460, u"", 2, 0);
    add(u"BUTTON", 1459, u"A", 14, BS_AUTOCHECKBOX);
    add(u"BUTTON", 1461, u"B", 26, BS_AUTOCHECKBOX);
    add(u"STATIC", 1440, u"Отклонение", 38, 0);
    add(u"BUTTON", 1417, u"Джиттер", 50, BS_AUTOCHECKBOX);
    add(u"STATIC", 1441, u"Размах", 62, 0);
    add(u"STATIC", 1442, u"Частота", 74, 0);
    add(u"STATIC", 1496, u"Задержка", 86, 0);
    add(u"STATIC", 1507, u"Сигнал ЦАП", 98, 0);
    // The height of a combo box includes its dropped list, hence 80 units against 10 for the other
    // controls. It is added directly because the helper fixes position and size.
    t.items.push_back({u"COMBOBOX", 1430, u"", 130, 98, 80, 80, WS_VISIBLE | CBS_DROPDOWNLIST, 0});
    add(u"STATIC", 1450, u"Амплитуда", 112, 0);
    add(u"STATIC", 1449, u"Частота", 124, 0);
    add(u"STATIC", 1448, u"Длительность", 136, 0);
    add(u"STATIC", 1451, u"Уровень", 148, 0);
    add(u"STATIC", 1452, u"Частота", 160, 0);
    add(u"STATIC", 1453, u"Уровень", 172, 0);
    q5::ui::RegisterDialogTemplate(t);
}

class TestDistortion : public CDistortion {
public:
    explicit TestDistortion(CGlobals* g) : CDistortion(nullptr, kDistortionFixture, 0, kToolBar, g) {}
    // The cast is unchecked: the id must name a button of the template.
    CButton& Box(UINT id) { return *static_cast<CButton*>(GetDlgItem(int(id))); }
    // IsWindowVisible also looks at the parent, so these checks work only while the dialog itself
    // is visible, as its WS_VISIBLE style makes it.
    bool Shown(UINT id) { return GetDlgItem(int(id))->IsWindowVisible() != FALSE; }
    bool Enabled(UINT id) { return GetDlgItem(int(id))->IsWindowEnabled() != FALSE; }
    CString Title() {
        CString t;
        GetDlgItem(int(IDC_TITLE))->GetWindowText(t);
        return t;
    }
    // SetCheck sends no notification, so the click is sent by hand. The check state is turned
    // first, because an automatic check box has already changed when its parent hears BN_CLICKED.
    void Click(UINT id) {
        CButton& b = Box(id);
        b.SetCheck(b.GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
        SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(b.m_hWnd));
    }
};

class DistortionTest : public QentisTest {
protected:
    void SetUp() override {
        QentisTest::SetUp();
        RegisterDistortionFixture();
        // The applied block lives in the fixture, so a test can compare it with the block that was
        // sent.
        g->m_pDistortionOut = &out;
        host.bCanals = source.m_bCanals = 3;
        for (int p = 0; p < 2; ++p) {
            tagCanalData& cd = source.m_CanalData[p];
            cd.usON = 1;
            cd.usMode = 0;
            cd.bTrSinc = 0;
            // Source 4 is the generator: a port gets this value when its box is checked, so both
            // ports start with the generator as their source.
            cd.bIntSinc = 4;
        }
        tagDistortionStructInn& d = source.m_TwoCanalData.dist;
        d.usJitterON = 1;
        d.uJitterAmp = 100;
        d.uJitterFreq = 1000;
        // 250 is already a multiple of 125, so rounding to delay steps leaves it unchanged.
        d.uDelay = 250;
        d.uSlipRef = 0x10000;
    }
    void TearDown() override {
        // The window was built on the globals of the base fixture, so it goes before the base is
        // torn down. The handle is checked because a test may have destroyed the window itself.
        if (w && w->m_hWnd)
            w->DestroyWindow();
        w.reset();
        QentisTest::TearDown();
    }
    // The reference is good until the next Open or TearDown. A test that opens several windows
    // destroys each one first, since the new object is built before the old one is released.
    TestDistortion& Open() {
        w = std::make_unique<TestDistortion>(g.get());
        EXPECT_TRUE(w->Create(kDistortionFixture));
        return *w;
    }
    std::vector<UINT> Messages(const std::vector<Posted>& sent) {
        std::vector<UINT> out;
        for (const Posted& p : sent)
            out.push_back(p.message);
        return out;
    }
    tagDistortionStructOut out{};
    std::unique_ptr<TestDistortion> w;
};

// Delays are held within 125 to 250000 and rounded to the nearest 125. 187 is 1.496 steps and
// gives 125, while 188 is 1.504 steps and gives 250. Without the upper limit 250100 would round to
// 250125.
TEST(DistortionDelay, LimitedAndRoundedToSteps) {
    const int cases[][2] = {{100, 125}, {190, 250}, {250100, 250000}, {125, 125}, {187, 125},
                            {188, 250}, {-5, 125},  {250000, 250000}, {1000, 1000}};
    for (const auto& c : cases)
        EXPECT_EQ(DistortionDelay(c[0]), c[1]) << c[0];
}

TEST_F(DistortionTest, WhatShowsAndWhatMayBeChanged) {
    struct Row {
        const char* what;
        BYTE kind, usage;
        WORD modeB;
        BYTE clockB;
        const char16_t* title;
        bool boxA, boxB, jitterEnabled, delayShown, portsEnabled;
    } rows[] = {
        {"statistics, both generate", 3, 3, 0, 0, u"Ввод искажений", true, true, true, false, true},
        {"B receives only", 3, 3, 1, 0, u"Ввод искажений", true, false, true, false, true},
        {"B on an external clock", 3, 3, 0, 2, u"Ввод искажений", true, false, true, false, true},
        {"imitation delay", 2, 3, 0, 0, u"Ввод искажений запрещён", false, false, true, true, true},
        {"JTF", 5, 0, 0, 0, u"Ввод искажений", true, false, false, false, false},
    };
    for (const Row& r : rows) {
        // Each row sets all of these fields again, because the set-up is shared and would
        // otherwise carry over from the row before.
        reg.bRegKind = r.kind;
        host.bCanals = source.m_bCanals = r.usage;
        source.m_CanalData[1].usON = r.usage == 0 ? 0 : 1;
        source.m_CanalData[1].usMode = r.modeB;
        source.m_CanalData[1].bTrSinc = r.clockB;
        TestDistortion& d = Open();
        EXPECT_EQ(std::u16string(d.Title().GetString()), std::u16string(r.title)) << r.what;
        EXPECT_EQ(d.Shown(1459), r.boxA) << r.what;
        EXPECT_EQ(d.Shown(1461), r.boxB) << r.what;
        EXPECT_EQ(d.Enabled(1417), r.jitterEnabled) << r.what;
        EXPECT_EQ(d.Shown(1496), r.delayShown) << r.what;
        // The deviation label and the delay label take turns: exactly one of them shows.
        EXPECT_EQ(d.Shown(1440), !r.delayShown) << r.what;
        EXPECT_EQ(d.Enabled(1459), r.portsEnabled) << r.what;
        // Merely opening the window must not count as a change, whatever it hides or disables.
        EXPECT_FALSE(d.Changed()) << r.what;
        w->DestroyWindow();
    }
    // No generator-capable port at all: forbidden, and the jitter box is off.
    reg.bRegKind = 3;
    // The JTF row left no usage and port B off. Both are restored, so that the clock settings
    // below are what rules out the ports.
    host.bCanals = source.m_bCanals = 3;
    source.m_CanalData[1].usON = 1;
    source.m_CanalData[0].bTrSinc = 1;
    source.m_CanalData[1].bTrSinc = 1;
    TestDistortion& d = Open();
    EXPECT_EQ(d.Title(), CString(u"Ввод искажений запрещён"));
    EXPECT_FALSE(d.Enabled(1417));
    EXPECT_FALSE(d.Shown(1441));
}

TEST_F(DistortionTest, JamTypeChoosesTheParameterGroup) {
    reg.bRegKind = 3;
    source.m_CanalData[0].usMode = 1;  // a jam needs port A receiving only
    TestDistortion& d = Open();
    CComboBox& jam = *static_cast<CComboBox*>(d.GetDlgItem(1430));
    // The list position serves as the jam type, so the five entries are types 0 to 4.
    EXPECT_EQ(jam.GetCount(), 5);
    const struct {
        int type;
        bool pulse, sine, level;
    } rows[] = {{0, false, false, false}, {1, true, false, false}, {2, false, true, false}, {3, false, false, true},
                {4, false, false, true}};
    for (const auto& r : rows) {
        jam.SetCurSel(r.type);
        // SetCurSel does not notify the parent, so the window would not regroup its parameters
        // without this message.
        d.SendMessage(WM_COMMAND, MAKEWPARAM(1430, CBN_SELCHANGE), reinterpret_cast<LPARAM>(jam.m_hWnd));
        EXPECT_EQ(d.Shown(1450), r.pulse) << r.type;
        EXPECT_EQ(d.Shown(1448), r.pulse) << r.type;
        EXPECT_EQ(d.Shown(1451), r.sine) << r.type;
        EXPECT_EQ(d.Shown(1453), r.level) << r.type;
        // Bit 0 of GetData marks a pending change of the impairments. Type 0, chosen first, leaves
        // nothing pending; the other types do. Types 3 and 4 share the level group.
        EXPECT_EQ(d.GetData() & 1, r.type != 0 ? 1 : 0) << r.type;
    }
}

TEST_F(DistortionTest, UsageTwoCouplesThePorts) {
    reg.bRegKind = 3;
    host.bCanals = source.m_bCanals = 2;
    // SetUp gave both ports the generator. Cleared here, the first click turns port A on instead
    // of off.
    for (tagCanalData& cd : source.m_CanalData)
        cd.bIntSinc = 0;
    TestDistortion& d = Open();
    d.Click(1459);
    EXPECT_EQ(d.Box(1461).GetCheck(), BST_CHECKED);
    EXPECT_EQ(d.ControlSource(0), 4);
    EXPECT_EQ(d.ControlSource(1), 4);
    // Bit 1 reports a change of the ports' sources, apart from the impairments in bit 0.
    EXPECT_EQ(d.GetData() & 2, 2);
    // The coupling works both ways: unchecking B takes A with it.
    d.Click(1461);
    EXPECT_EQ(d.Box(1459).GetCheck(), BST_UNCHECKED);
    // No port from the generator: the jitter box is cleared.
    EXPECT_EQ(d.Box(1417).GetCheck(), BST_UNCHECKED);
}

TEST_F(DistortionTest, ChangingOnlyTheJitterFrequencySendsTheBlockThenTheJitterControl) {
    ASSERT_TRUE(g->m_pFFT && g->m_pFFT->IsLoadedFFT());
    reg.bRegKind = 3;
    OpenLink();
    TestDistortion& d = Open();
    ASSERT_TRUE(d.EntryAt(CDistortion::kJitterFreq));
    d.EntryAt(CDistortion::kJitterFreq)->SetData(2000);
    // Exactly 1 means that no port source is pending, so the save has only impairments to send.
    EXPECT_EQ(d.GetData(), 1);
    d.OnSave();
    const std::vector<Posted> sent = TakeCommands();
    // Comparing the whole list checks the number of messages as well as their order.
    ASSERT_EQ(Messages(sent), (std::vector<UINT>{WM_FTDI_DISTORTION, WM_FTDI_JITTER_CONTROL}));
    EXPECT_EQ(sent[0].wParam, 0u);
    const auto* block = reinterpret_cast<const tagDistortionStructOut*>(sent[0].lParam);
    EXPECT_EQ(std::int16_t(block->sJitterON), 1);
    EXPECT_NE(std::uint32_t(block->dwJitterWord), 0u);
    const auto* control = reinterpret_cast<const tagJitterControl*>(sent[1].lParam);
    EXPECT_EQ(std::uint32_t(control->dwFrequency), std::uint32_t(d.WindowCopy().uJitterFreq));
    // The conversion may shift the frequency slightly, so it need only lie within 20 of the 2000
    // entered. The control message, the window copy and the live set-up must still agree exactly
    // on the resulting value.
    EXPECT_NEAR(double(control->dwFrequency), 2000.0, 20.0);
    EXPECT_EQ(std::uint32_t(source.m_TwoCanalData.dist.uJitterFreq), std::uint32_t(d.WindowCopy().uJitterFreq));
    // After a successful send the applied block equals the sent one byte for byte.
    EXPECT_EQ(std::memcmp(&out, block, sizeof out), 0);
    EXPECT_EQ(d.GetData(), 0);
    // Nothing changed: nothing more is sent.
    d.OnSave();
    EXPECT_TRUE(TakeCommands().empty());
}

TEST_F(DistortionTest, AFailedSendLeavesTheChangePendingAndSaysSo) {
    reg.bRegKind = 3;
    // Port B starts off the generator, so the click below gives the save a port change to apply
    // before the impairments.
    source.m_CanalData[1].bIntSinc = 0;
    OpenLink();
    TestDistortion& d = Open();
    // These are copies, not references, since the save works on the live set-up and block they are
    // compared with.
    const tagDistortionStructInn before = source.m_TwoCanalData.dist;
    const tagDistortionStructOut outBefore = out;
    d.Click(1461);  // port B from the generator as well
    d.EntryAt(CDistortion::kJitterAmp)->SetData(50);
    CommonFTDI::ResetRegistry();  // the link stays open, but nothing can be posted
    d.OnSave();
    EXPECT_EQ(boxes.Count(), 1u);
    // The port's source was applied in the first step and stays.
    EXPECT_EQ(int(source.m_CanalData[1].bIntSinc), 4);
    // The impairments were not: live set-up, block and window copy keep the applied values.
    EXPECT_EQ(std::uint32_t(source.m_TwoCanalData.dist.uJitterAmp), std::uint32_t(before.uJitterAmp));
    EXPECT_EQ(std::uint32_t(d.WindowCopy().uJitterAmp), std::uint32_t(before.uJitterAmp));
    EXPECT_EQ(std::memcmp(&out, &outBefore, sizeof out), 0);
    // The entry was edited but the window copy was not, so the impairments still count as changed
    // after the failed save.
    EXPECT_EQ(d.GetData() & 1, 1);
    EXPECT_TRUE(d.Changed());
    EXPECT_TRUE(d.GetExStyle() & 0x80000000u);
}

} // namespace
