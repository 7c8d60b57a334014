// The screen settings page and its colour editor: the record and the
// sliders agree through the sliders' painting, the check pairs, the density,
// the standard colours, the custom colours with the nested colour editor,
// and one picture of the page.
#include "WidgetsFixture.h"

#include "ColorsDlg.h"
#include "GeneralSetup0.h"
#include "DataD.h"
#include "WidgetMessages.h"

#include <cstring>
#include <memory>

namespace {

// Runs the screen settings page as a child of the recording main window and checks four things
// against each other: its controls, its own copy of the settings record, the live colour tables
// and the preview messages sent to the parent. Open() builds the page, Command() plays the part of
// a control's notification, and both finish with PaintAll(), because the sliders write their
// values while painting. A test therefore fills m_GeneralReg first, opens the page, acts, paints
// and only then reads the page's copy through GetGeneralRegPtr().
class ScreenPageTest : public WidgetsFixture {
protected:
    // The page as its owners build it: on the record of the central state,
    // created on its template and made a plain child.
    CGeneralSetup0& Open() {
        m_page = std::make_unique<CGeneralSetup0>(nullptr);
        m_page->m_pGlobals = &G();
        EXPECT_TRUE(m_page->Create(CGeneralSetup0::IDD, m_main.get()));
        m_page->ModifyStyle(WS_POPUP | WS_CAPTION, WS_CHILD);
        m_page->ShowWindow(SW_SHOW);
        PaintAll();
        // Dropping what was recorded while the page opened lets Previews() return only the
        // messages caused by the test's own actions.
        m_main->m_heard.clear();
        return *m_page;
    }
    // The page's window goes before its object, and both go before the base class takes down the
    // main window that is the parent. The handle test covers a test that has already destroyed the
    // window itself.
    void TearDown() override {
        if (m_page && m_page->m_hWnd)
            m_page->DestroyWindow();
        m_page.reset();
        WidgetsFixture::TearDown();
    }
    // SendMessage returns only when the page has handled the command, so a nested dialog has
    // already ended by then. The control must exist on the page, since its handle is fetched
    // without a null check.
    void Command(UINT id, UINT code = BN_CLICKED) {
        m_page->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), LPARAM(m_page->GetDlgItem(int(id))->m_hWnd));
        PaintAll();
    }
    // The check's id minus IDC_GRAPHS_LIGHT is the index into m_check, so the ids of the checks
    // must stay consecutive, start at IDC_GRAPHS_LIGHT and follow the order of the array.
    bool Checked(UINT id) { return m_page->m_check[id - CGeneralSetup0::IDC_GRAPHS_LIGHT].GetCheck() == BST_CHECKED; }
    std::vector<std::pair<WPARAM, LPARAM>> Previews() const {
        std::vector<std::pair<WPARAM, LPARAM>> out;
        for (const widget_test::Heard& h : m_main->Of(WM_COLORS_PREVIEW))
            out.push_back({h.w, h.l});
        return out;
    }
    // Reads four bytes at a byte offset in the record. The copy through memcpy needs no alignment,
    // but offset + 4 must not pass the end of GeneralReg.
    static DWORD Word(const GeneralReg& r, int offset) {
        DWORD v;
        std::memcpy(&v, reinterpret_cast<const BYTE*>(&r) + offset, sizeof v);
        return v;
    }
    std::unique_ptr<CGeneralSetup0> m_page;
};

TEST_F(ScreenPageTest, StartsFromTheLiveRecordAndTheSlidersWriteItWhenTheyPaint) {
    m_GeneralReg.bColorA_Dark = 3;
    m_GeneralReg.bColorB_Dark = 5;
    m_GeneralReg.bColorA_Light = 2;
    m_GeneralReg.bColorB_Light = 6;
    m_GeneralReg.bBkDark = 1;
    m_GeneralReg.bBkLight = 3;
    m_GeneralReg.bDensity = 2;
    m_GeneralReg.bDarkGraphs = 1;
    CGeneralSetup0& page = Open();
    // Slider order: A and B dark, A and B light, then the dark and the light background. With side
    // 0 for dark and 1 for light, A is at side * 2, B one after it, and the background at 4 +
    // side.
    const int expected[6] = {3, 5, 2, 6, 1, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(page.m_slider[i].GetPos(), expected[i]) << i;
    // Colours have the indexes 0 to 8 and backgrounds 0 to 4. The custom entries are the last
    // ones: 7 for A, 8 for B and 4 for a background.
    EXPECT_EQ(page.m_slider[0].GetRangeMax(), 8);
    EXPECT_EQ(page.m_slider[4].GetRangeMax(), 4);
    EXPECT_EQ(page.m_cmbDensity.GetCurSel(), 2);
    EXPECT_TRUE(Checked(CGeneralSetup0::IDC_GRAPHS_DARK));
    EXPECT_FALSE(Checked(CGeneralSetup0::IDC_GRAPHS_LIGHT));
    EXPECT_TRUE(Checked(CGeneralSetup0::IDC_TABLES_LIGHT));
    EXPECT_EQ(std::memcmp(page.GetGeneralRegPtr(), &m_GeneralReg, sizeof m_GeneralReg), 0);

    // A moved slider reaches the copy only when it paints.
    page.m_slider[1].SendMessage(TBM_SETPOS, FALSE, 7);
    // TBM_SETPOS with FALSE moves the slider without redrawing it, so the copy still holds 5 until
    // PaintAll() makes it paint.
    EXPECT_EQ(page.GetGeneralRegPtr()->bColorB_Dark, 5);
    PaintAll();
    EXPECT_EQ(page.GetGeneralRegPtr()->bColorB_Dark, 7);
    EXPECT_EQ(m_GeneralReg.bColorB_Dark, 5); // the live record is not the page's

    // The density list.
    page.m_cmbDensity.SetCurSel(1);
    // SetCurSel does not notify the parent, so the selection change has to be sent by hand.
    Command(CGeneralSetup0::IDC_DENSITY, CBN_SELCHANGE);
    EXPECT_EQ(page.GetGeneralRegPtr()->bDensity, 1);
}

// The fallback depends on the field: A goes to 0, B to 1, background and density to 0. For
// example, bColorB_Light = 9 is one past the last index 8 and becomes 1, while bColorA_Dark = 200
// becomes 0.
TEST_F(ScreenPageTest, IndexBytesOutOfRangeShowTheDefaultsAndSavingFollowsTheControls) {
    m_GeneralReg.bColorA_Dark = 200;
    m_GeneralReg.bColorB_Light = 9;
    m_GeneralReg.bBkLight = 5;
    m_GeneralReg.bDensity = 3;
    // Taken before the page opens, to prove at the end that only the page's copy was corrected and
    // the live record still holds the bad bytes.
    const GeneralReg live = m_GeneralReg;
    CGeneralSetup0& page = Open();
    EXPECT_EQ(page.m_slider[0].GetPos(), 0);
    EXPECT_EQ(page.m_slider[3].GetPos(), 1);
    EXPECT_EQ(page.m_slider[5].GetPos(), 0);
    EXPECT_EQ(page.m_cmbDensity.GetCurSel(), 0);
    const GeneralReg& copy = *page.GetGeneralRegPtr();
    EXPECT_EQ(copy.bColorA_Dark, 0);
    EXPECT_EQ(copy.bColorB_Light, 1);
    EXPECT_EQ(copy.bBkLight, 0);
    EXPECT_EQ(copy.bDensity, 0);
    EXPECT_EQ(std::memcmp(&live, &m_GeneralReg, sizeof live), 0);
}

TEST_F(ScreenPageTest, EachCheckOfAPairSetsItsPartnerToTheOpposite) {
    CGeneralSetup0& page = Open();
    using P = CGeneralSetup0;
    struct Step {
        UINT click;
        bool graphsDark, graphsLight, tablesDark, tablesLight;
    };
    // Defaults: both on the light background.
    const Step steps[] = {
        {P::IDC_GRAPHS_DARK, true, false, false, true},
        {P::IDC_GRAPHS_DARK, false, true, false, true}, // the checked one again: it unchecks
        {P::IDC_GRAPHS_LIGHT, true, false, false, true},
        {P::IDC_TABLES_DARK, true, false, true, false},
        {P::IDC_TABLES_LIGHT, true, false, false, true},
    };
    // All steps act on the same page, so each row's expected state includes the clicks before it
    // and the rows can't be reordered freely.
    for (const Step& s : steps) {
        Command(s.click);
        EXPECT_EQ(Checked(P::IDC_GRAPHS_DARK), s.graphsDark) << s.click;
        EXPECT_EQ(Checked(P::IDC_GRAPHS_LIGHT), s.graphsLight) << s.click;
        EXPECT_EQ(Checked(P::IDC_TABLES_DARK), s.tablesDark) << s.click;
        EXPECT_EQ(Checked(P::IDC_TABLES_LIGHT), s.tablesLight) << s.click;
        EXPECT_EQ(page.GetGeneralRegPtr()->bDarkGraphs, s.graphsDark ? 1 : 0) << s.click;
        EXPECT_EQ(page.GetGeneralRegPtr()->bDarkTables, s.tablesDark ? 1 : 0) << s.click;
    }
}

TEST_F(ScreenPageTest, StandardColoursKeepTheCustomColours) {
    m_GeneralReg.bColorA_Dark = 7;
    m_GeneralReg.bColorB_Dark = 8;
    m_GeneralReg.bBkDark = 4;
    m_GeneralReg.bColorA_Light = 3;
    m_GeneralReg.bDensity = 2;
    m_GeneralReg.bDarkTables = 1;
    m_GeneralReg.crA_Dark = 0x123456;
    m_GeneralReg.crBkLight = 0xABCDEF;
    // Hands the record to the central state before the page opens, so that the palettes already
    // hold its custom colours.
    G().SetGeneralSetupData(&m_GeneralReg);
    CGeneralSetup0& page = Open();
    Command(CGeneralSetup0::IDC_STANDARD);
    const GeneralReg& r = *page.GetGeneralRegPtr();
    // The standard choice is index 0 for A and 1 for B on both sides, and 0 for both backgrounds.
    // Density and the table background are not part of it and keep their values.
    const int positions[6] = {0, 1, 0, 1, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(page.m_slider[i].GetPos(), positions[i]) << i;
    EXPECT_EQ(r.bColorA_Dark, 0);
    EXPECT_EQ(r.bColorB_Dark, 1);
    EXPECT_EQ(r.bColorA_Light, 0);
    EXPECT_EQ(r.bColorB_Light, 1);
    EXPECT_EQ(r.bBkDark, 0);
    EXPECT_EQ(DWORD(r.crA_Dark), 0x123456u);
    EXPECT_EQ(DWORD(r.crBkLight), 0xABCDEFu);
    EXPECT_EQ(r.bDensity, 2);
    EXPECT_EQ(r.bDarkTables, 1);
    // Index 7 again shows the kept colour.
    page.m_slider[0].SetPos(7);
    PaintAll();
    EXPECT_EQ(page.GetGeneralRegPtr()->bColorA_Dark, 7);
    EXPECT_EQ(G().m_PaletteA[7], 0x123456u);
}

// Each side's button seeds the side's custom colours with what is shown,
// moves its sliders to the custom entries and runs the colour editor
// nested: its ranges, value texts, the packing of the colours into the
// record, the live colours and the messages to the main window.
TEST_F(ScreenPageTest, CustomColoursRunTheColourEditorNested) {
    struct Side {
        UINT button;
        BYTE darkGraphs, darkTables;
        int bkMin, bkMax;
        int bkOffset, aOffset, bOffset;
        LPARAM bits; // which users of the set: 1 tables, 2 graphs; 0 none
        const char16_t* caption;
    };
    // The offsets are byte positions in GeneralReg for Word(). The bits follow from the two flags:
    // with dark graphs and light tables the dark set serves the graphs (2) and the light set the
    // tables (1); with both light the light set gives 1 + 2 = 3 and the dark set 0.
    const Side sides[] = {
        {CGeneralSetup0::IDC_COLORS_DARK, 1, 0, 0, 127, 16, 24, 28, 2, u"На темном фоне"},
        {CGeneralSetup0::IDC_COLORS_LIGHT, 1, 0, 127, 255, 20, 32, 36, 1, u"На светлом фоне"},
        {CGeneralSetup0::IDC_COLORS_LIGHT, 0, 0, 127, 255, 20, 32, 36, 3, u"На светлом фоне"},
        {CGeneralSetup0::IDC_COLORS_DARK, 0, 0, 0, 127, 16, 24, 28, 0, u"На темном фоне"},
    };
    for (const Side& s : sides) {
        SCOPED_TRACE(s.button * 10 + s.darkGraphs);
        CDataD::SetDefGeneralReg(m_GeneralReg);
        m_GeneralReg.bColorA_Dark = 3;  // 0xC0FFFF
        m_GeneralReg.bColorB_Light = 5; // 0x808000
        m_GeneralReg.bBkLight = 2;      // 0xC0C0C0
        m_GeneralReg.bDarkGraphs = s.darkGraphs;
        m_GeneralReg.bDarkTables = s.darkTables;
        G().SetGeneralSetupData(&m_GeneralReg);
        CGeneralSetup0& page = Open();
        const int side = s.button == CGeneralSetup0::IDC_COLORS_LIGHT ? 1 : 0;
        // The background, A and B that this side shows before the editor opens. Indexes not set
        // above are the defaults, 0 for A and for the dark background and 1 for B.
        COLORREF shown[3] = {side ? G().m_PaletteD[2] : G().m_PaletteC[0],
                             side ? G().m_PaletteB[0] : G().m_PaletteA[3],
                             side ? G().m_PaletteB[5] : G().m_PaletteA[1]};
        // Without this flag the checks inside the handler would be skipped unnoticed if the editor
        // never opened.
        bool ran = false;
        OnModal(CColorsDlg::IDD, [&](CWnd& wnd) {
            ran = true;
            auto& dlg = static_cast<CColorsDlg&>(wnd);
            CString caption;
            dlg.m_caption.GetWindowText(caption);
            EXPECT_EQ(caption, CString(s.caption));
            // The nine sliders are three groups of red, green and blue: 0 to 2 background, 3 to 5
            // A, 6 to 8 B. Only the background group has the side's narrower range.
            EXPECT_EQ(dlg.m_slider[0].GetRangeMin(), s.bkMin);
            EXPECT_EQ(dlg.m_slider[2].GetRangeMax(), s.bkMax);
            EXPECT_EQ(dlg.m_slider[3].GetRangeMin(), 0);
            EXPECT_EQ(dlg.m_slider[8].GetRangeMax(), 255);
            // The sliders start from the seeded colours.
            EXPECT_EQ(dlg.m_slider[3].GetPos(), int(shown[1] & 0xFF));
            EXPECT_EQ(dlg.m_slider[7].GetPos(), int((shown[2] >> 8) & 0xFF));
            PaintAll(); // the first notification applies once
            CString value;
            dlg.m_value[4].GetWindowText(value);
            EXPECT_EQ(value, CColorsDlg::ValueText(1, int((shown[1] >> 8) & 0xFF)));
            EXPECT_EQ(value.Left(8), CString(u"Зеленый "));
            // New components of the background, A and B.
            dlg.m_slider[0].SetPos(side ? 200 : 18);
            dlg.m_slider[3].SetPos(0x21);
            dlg.m_slider[8].SetPos(0x43);
            PaintAll();
            dlg.m_value[0].GetWindowText(value);
            EXPECT_EQ(value, CString(side ? u"Красный 200" : u"Красный 18"));
            dlg.m_value[8].GetWindowText(value);
            EXPECT_EQ(value, CString(u"Голубой 67"));
            return IDCANCEL; // Cancel keeps what the sliders applied
        });
        Command(s.button);
        EXPECT_TRUE(ran);
        const GeneralReg& r = *page.GetGeneralRegPtr();
        // A COLORREF keeps red in the low byte and blue in the third, so each mask clears just the
        // component that was moved. On the light side the background 0xC0C0C0 with red 200 becomes
        // 0xC0C0C8, and B 0x808000 with blue 0x43 becomes 0x438000.
        const COLORREF bk = (shown[0] & 0xFFFF00) | (side ? 200 : 18);
        const COLORREF a = (shown[1] & 0xFFFF00) | 0x21;
        const COLORREF b = (shown[2] & 0x00FFFF) | 0x430000;
        EXPECT_EQ(Word(r, s.bkOffset), bk);
        EXPECT_EQ(Word(r, s.aOffset), a);
        EXPECT_EQ(Word(r, s.bOffset), b);
        // The side now uses its custom entries, and the live tables hold them.
        EXPECT_EQ(side ? r.bBkLight : r.bBkDark, 4);
        EXPECT_EQ(side ? r.bColorA_Light : r.bColorA_Dark, 7);
        EXPECT_EQ(side ? r.bColorB_Light : r.bColorB_Dark, 8);
        EXPECT_EQ(page.m_slider[side * 2].GetPos(), 7);
        EXPECT_EQ(page.m_slider[4 + side].GetPos(), 4);
        EXPECT_EQ(side ? G().m_PaletteD[4] : G().m_PaletteC[4], bk);
        EXPECT_EQ(side ? G().m_PaletteB[7] : G().m_PaletteA[7], a);
        EXPECT_EQ(side ? G().m_PaletteB[8] : G().m_PaletteA[8], b);
        EXPECT_EQ(page.m_pColorsDlg, nullptr);

        using Msg = std::pair<WPARAM, LPARAM>;
        // {1, 1} and {1, 0} enclose the editor's run. A set in use gives 1 + 4 * 2 + 1 = 10
        // messages, an unused one just these two.
        std::vector<Msg> expected = {{1, 1}};
        if (s.bits) {
            // Once for opening, once for each group that changed.
            for (int i = 0; i < 4; ++i) {
                expected.push_back({2, 0});
                expected.push_back({3, s.bits});
            }
            // Current colours follow the record while the set is in use.
            EXPECT_EQ(side ? G().m_BackColors[1] : G().m_BackColors[0], bk);
        }
        expected.push_back({1, 0});
        EXPECT_EQ(Previews(), expected);
        // The next pass replaces m_page in Open(), so this page's window has to be gone before
        // that.
        m_page->DestroyWindow();
    }
}

TEST_F(ScreenPageTest, APortraitWidthHoldsEveryControlAndKeepsTheSidesApart) {
    CGeneralSetup0& page = Open();
    const int width = 470; // a portrait screen's dialog, inside its frame
    page.FitWidth(width);
    auto place = [&](HWND h) {
        CRect r;
        ::GetWindowRect(h, &r);
        page.ScreenToClient(&r);
        return r;
    };
    for (HWND h = ::GetWindow(page.m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        // IsWindowVisible also takes the parents into account, so the page must be shown, as
        // Open() does, or the loop would skip every control and check nothing.
        if (!::IsWindowVisible(h))
            continue;
        const CRect r = place(h);
        EXPECT_GE(r.left, 0) << ::GetDlgCtrlID(h);
        EXPECT_LE(r.right, width) << ::GetDlgCtrlID(h);
    }
    const CRect dark = place(page.GetDlgItem(CGeneralSetup0::IDC_SLIDER_A_DARK)->m_hWnd);
    const CRect light = place(page.GetDlgItem(CGeneralSetup0::IDC_SLIDER_A_LIGHT)->m_hWnd);
    EXPECT_LT(dark.right, light.left);
}

TEST_F(ScreenPageTest, PageWithItsSamples) {
    m_GeneralReg.bColorA_Dark = 4;
    m_GeneralReg.bColorB_Dark = 5;
    m_GeneralReg.bBkDark = 1;
    m_GeneralReg.bColorA_Light = 2;
    m_GeneralReg.bColorB_Light = 6;
    m_GeneralReg.bBkLight = 3;
    m_GeneralReg.bDensity = 1;
    m_GeneralReg.bDarkGraphs = 1;
    G().SetGeneralSetupData(&m_GeneralReg);
    Open();
    CheckReference("screen_page");
}

// Uses another fixture, so the page is built by hand here instead of through Open() and Command().
TEST_F(WidgetsFixtureNullFonts, ScreenPageAndColourEditorRunWithoutFonts) {
    CGeneralSetup0 page(nullptr);
    page.m_pGlobals = &G();
    ASSERT_TRUE(page.Create(CGeneralSetup0::IDD, m_main.get()));
    PaintAll();
    OnModal(CColorsDlg::IDD, [](CWnd&) {
        PaintAll();
        return IDOK;
    });
    page.SendMessage(WM_COMMAND, MAKEWPARAM(CGeneralSetup0::IDC_COLORS_DARK, BN_CLICKED), 0);
    PaintAll();
    // No slider was moved, so index 4 shows that the button itself switched the dark background to
    // its custom entry.
    EXPECT_EQ(page.GetGeneralRegPtr()->bBkDark, 4);
    page.DestroyWindow();
}

} // namespace
