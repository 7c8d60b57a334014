// The widgets' desktop differences: the screen page centred on its own width
// with the grid font on the commander's captions, the data version line of
// the common set-up page, the diagrams page on the commander's template;
// and the spectrum engine compiled into the desktop objects.
#include "DesktopFixture.h"
#include "GeneralSetup0.h"
#include "SetupGisto.h"
#include "SpectrC.h"
#include "ViewCanalSetup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>

using namespace desktop_test;

namespace {

class DesktopWidgets : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        grid.CreatePointFont(80, u"Q5 Test Fixed");
        g->m_pFontGrid = &grid;
        // A holder much wider than the pages, as a tab control on the PC.
        holder.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 600, nullptr, nullptr);
    }
    void TearDown() override {
        holder.DestroyWindow();
        DesktopTest::TearDown();
    }
    // The span of a page's children in its client coordinates.
    static std::pair<int, int> ChildSpan(CWnd& page) {
        int left = 1 << 20, right = -(1 << 20);
        for (CWnd* c = page.GetWindow(GW_CHILD); c && c->m_hWnd; c = c->GetWindow(GW_HWNDNEXT)) {
            CRect r;
            c->GetWindowRect(&r);
            page.ScreenToClient(&r);
            left = std::min<int>(left, r.left);
            right = std::max<int>(right, r.right);
        }
        return {left, right};
    }
    CFont grid;
    CWnd holder;
};

TEST_F(DesktopWidgets, ScreenPageCentresOnItsOwnWidthWithGridFontOnTheCommanderCaptions) {
    CGeneralSetup0 page;
    page.m_pGlobals = g.get();
    ASSERT_TRUE(page.Create(CGeneralSetup0::IDD, &holder));
    CRect client;
    page.GetClientRect(&client);
    ASSERT_LT(client.Width(), 900) << "the page is narrower than its holder";
    const auto [left, right] = ChildSpan(page);
    EXPECT_NEAR(left, client.Width() - right, 1) << "centred on the page's own width";
    for (int id : {1800, 1406, 1801}) {
        CWnd* caption = page.GetDlgItem(id);
        ASSERT_NE(caption, nullptr) << id;
        EXPECT_EQ(caption->GetFont()->m_hObject, grid.m_hObject) << id;
    }
    page.DestroyWindow();
}

TEST_F(DesktopWidgets, CommonSetupPageShowsTheDataVersionWhenTheSetupHasOne) {
    for (const BYTE version : {BYTE(0x00), BYTE(0x1A), BYTE(0x23)}) {
        source.m_TwoCanalData = {};
        source.m_TwoCanalData.snd.cSignal = -1;
        source.m_TwoCanalData.bVers = version;
        CViewSinMicDyn page;
        page.m_pSource = &source;
        page.m_bLive = TRUE;
        page.m_stTime = storedStart;
        ASSERT_TRUE(page.Create(CViewSetupPage::IDD, &holder));
        page.MoveWindow(0, 0, 600, 400);
        if (version == 0) {
            EXPECT_EQ(page.m_pDataVersion, nullptr);
        } else {
            ASSERT_NE(page.m_pDataVersion, nullptr);
            CString text;
            page.m_pDataVersion->GetText(text);
            CString want;
            want.Format(u"Data Version %02d.%02d ", version >> 4, version & 15);
            EXPECT_EQ(text, want);
            // Top right: in the title row, right of the title.
            CRect title, line;
            page.m_pTitle->GetWindowRect(&title);
            page.m_pDataVersion->GetWindowRect(&line);
            EXPECT_EQ(line.top, title.top);
            EXPECT_GT(line.left, title.left + 100);
        }
        page.DestroyWindow();
    }
}

TEST_F(DesktopWidgets, DiagramsPageOnTheCommanderTemplateBelowItsAnchor) {
    EXPECT_EQ(CSetupGisto::IDD, 170u);
    tagE1Pr pr{};
    CSetupGisto page;
    page.m_pPr = &pr;
    page.m_pSource = &source;
    page.m_pGlobals = g.get();
    ASSERT_TRUE(page.Create(CSetupGisto::IDD, &holder));
    CWnd* anchor = page.GetDlgItem(1755);
    ASSERT_NE(anchor, nullptr);
    CString text;
    anchor->GetWindowText(text);
    EXPECT_EQ(text, CString(u"Хронограмма аварий"));
    CRect a, first;
    anchor->GetWindowRect(&a);
    ASSERT_NE(page.GetDlgItem(int(CSetupGisto::kFirstAlarm)), nullptr);
    page.GetDlgItem(int(CSetupGisto::kFirstAlarm))->GetWindowRect(&first);
    EXPECT_EQ(first.top, a.bottom + 4);
    EXPECT_EQ(first.left, a.left);
    page.DestroyWindow();
}

TEST(DesktopSpectrum, EvaluatesAToneWithoutTableFiles) {
    q5::test::TempRoots roots;
    CSpectrC spectrum;
    spectrum.InitCalcSpectr(4096, 1020, 0);
    // 1020 Hz at -10 dBm0 (0 dBm0: a sine of peak 22921), a little noise.
    std::vector<short> samples(4096);
    std::srand(1);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double tone = 22921.0 * std::pow(10.0, -10.0 / 20.0) * std::sin(2 * std::numbers::pi * 1020.0 * double(i) / 8000.0);
        samples[i] = short(std::lround(tone + 2.0 * (std::rand() / double(RAND_MAX) - 0.5)));
    }
    ASSERT_NE(spectrum.CalcSpectr(samples.data()), nullptr);
    tegE1VFCResult result{};
    ASSERT_EQ(spectrum.GetResult(1, result), kSignalSine);
    EXPECT_NEAR(result.Freq, 1020.0, 2.0);
    EXPECT_NEAR(result.Level, -10.0, 1.5);
    // Nothing was written in the instrument's folders.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(roots.Instrument()) / "SD_CARD"));
}

} // namespace
