// Check combo (lines, masks and index translation), colour text alignment
// and the drive combo over configured storage cards.
#include "CheckCombo.h"
#include "ColorText.h"
#include "WidgetTest.h"

#include <platform/paths.h>
#include <platform/testing.h>

#include <cstdlib>

namespace {

using namespace widget_test;

// Builds a check combo below a recording parent, so a test can look at the lists and at the
// commands the parent hears. Counts and texts are members because Create is given their addresses,
// which stay valid while the combo lives.
class CheckComboTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        CreateTestFont(m_font, 12);
        m_parent = std::make_unique<CRecorderWnd>(m_main.get(), CRect(0, 0, 600, 440));
    }
    void TearDown() override {
        m_combo.reset();
        m_parent.reset();
        WidgetTest::TearDown();
    }
    // Widths are percentages: 30 and 25 of the 400 pixel wide control give lists of 120 and 100
    // pixels, and the check box takes the remaining 180. A second call replaces the combo, so a
    // reference from an earlier call is then dead.
    CCheckCombo& Make(UINT firstCount, UINT secondCount) {
        m_firstCount = firstCount;
        m_secondCount = secondCount;
        m_combo = std::make_unique<CCheckCombo>();
        EXPECT_TRUE(m_combo->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 400), m_parent.get(), 2000, &m_font, 30,
                                    &m_firstCount, m_first, 25, &m_secondCount, m_second));
        return *m_combo;
    }
    static int Shown(CComboBox& list) { return list.GetCount(); }
    CFont m_font;
    std::unique_ptr<CRecorderWnd> m_parent;
    std::unique_ptr<CCheckCombo> m_combo;
    UINT m_firstCount = 0, m_secondCount = 0;
    CString m_first[6] = {u"f0", u"f1", u"f2", u"f3", u"f4", u"f5"};
    CString m_second[6] = {u"s0", u"s1", u"s2", u"s3", u"s4", u"s5"};
};

TEST_F(CheckComboTest, LinesAreLaidOutAndTheSeventeenthIsRefused) {
    CCheckCombo& c = Make(3, 2);
    EXPECT_EQ(c.m_nFirstWidth, 120 - 2);
    EXPECT_EQ(c.m_nSecondWidth, 100 - 2);
    EXPECT_EQ(c.m_nCheckWidth, 400 - 120 - 100);
    for (int i = 1; i <= 16; ++i)
        EXPECT_EQ(c.AddLine(u"line"), i);
    // AddLine returns the new number of lines; a refused line gives -2 and leaves the count at 16.
    EXPECT_EQ(c.AddLine(u"17"), -2);
    EXPECT_EQ(c.GetCount(), 16u);
    const int h = c.m_nLineHeight;
    CRect box;
    c.m_Checks[2].GetWindowRect(&box);
    c.ScreenToClient(&box);
    EXPECT_EQ(box, CRect(1, 2 * (h + 1) + 1, c.m_nCheckWidth + 1, 2 * (h + 1) + 1 + h));
    // Child ids form three blocks of 16 after the control's own 2000: first lists from 2001, boxes
    // from 2017, second lists from 2033.
    EXPECT_EQ(c.m_First[2].GetDlgCtrlID(), 2000 + 1 + 2);
    EXPECT_EQ(c.m_Checks[2].GetDlgCtrlID(), 2000 + 17 + 2);
    EXPECT_EQ(c.m_Second[2].GetDlgCtrlID(), 2000 + 33 + 2);
    EXPECT_EQ(c.GetInHeight(), h * 16 + 2);
    // Out-of-range lines read 0 and write nothing.
    EXPECT_EQ(c.GetCheck(16), 0);
    c.SetCheck(40, 1);
    c.ResetContent();
    EXPECT_EQ(c.GetCount(), 0u);
}

TEST_F(CheckComboTest, ListsFollowTheCheckBoxAndAOneEntryListStaysOff) {
    CCheckCombo& c = Make(3, 2);
    const WORD onlyOne[16] = {0x3, 0, 0};
    c.SetRowMask(onlyOne, 0);
    ASSERT_EQ(c.AddLine(u"a"), 1);
    ASSERT_EQ(c.AddLine(u"b"), 2);
    EXPECT_EQ(Shown(c.m_First[0]), 1);
    c.SetCheck(0, 1);
    c.SetCheck(1, 1);
    EXPECT_FALSE(c.m_First[0].IsWindowEnabled());
    EXPECT_TRUE(c.m_First[1].IsWindowEnabled());
    EXPECT_TRUE(c.m_Second[1].IsWindowEnabled());
    c.SetComboEnable(false);
    EXPECT_FALSE(c.m_First[1].IsWindowEnabled());
    c.SetComboEnable(true);
    c.SetCheck(1, 0);
    EXPECT_FALSE(c.m_Second[1].IsWindowEnabled());

    // A click on the box reports under the box's id.
    m_parent->m_heard.clear();
    CRect r;
    c.m_Checks[1].GetWindowRect(&r);
    // The box was switched off just above, so the click turns it on. The expected 2018 also means
    // a high word of 0, which is BN_CLICKED.
    q5::ui::InjectClick(r.left + 5, r.CenterPoint().y);
    Pump();
    EXPECT_EQ(c.GetCheck(1), 1);
    EXPECT_TRUE(c.m_First[1].IsWindowEnabled());
    ASSERT_EQ(m_parent->Of(WM_COMMAND).size(), 1u);
    EXPECT_EQ(m_parent->Of(WM_COMMAND)[0].w, WPARAM(2000 + 17 + 1));
}

TEST_F(CheckComboTest, MasksTranslateIndexes) {
    CCheckCombo& c = Make(4, 6);
    // No first item goes with second item 3; first item 2 goes only with second item 5.
    const WORD masks[16] = {0x37, 0x37, 0x20, 0x17, 0xFFFF};
    // A word belongs to a first item and its bits are second items: 0x37 allows 0, 1, 2, 4 and 5,
    // 0x20 only 5, 0x17 allows 0, 1, 2 and 4. The fifth word lies past the four first items and is
    // stored as 0.
    c.SetRowMask(masks, 0);
    EXPECT_EQ(c.m_FirstMasks[0][4], 0); // beyond the first count
    EXPECT_EQ(c.m_SecondMasks[0][3], 0);
    // The second masks are the same table turned round: bit 5 is set in words 0, 1 and 2, which
    // gives 0x7.
    EXPECT_EQ(c.m_SecondMasks[0][5], 0x7);
    ASSERT_EQ(c.AddLine(u"x"), 1);
    EXPECT_EQ(Shown(c.m_Second[0]), 5);
    CString text;
    c.m_Second[0].GetLBText(3, text);
    EXPECT_EQ(text, CString(u"s4")); // position 3 means item 4

    // Takes item indexes, while GetComboCurSel and GetComboCurSel2 give list positions. For the
    // pair 3 and 4 below, f3 is at position 2 because f2 is hidden, and s4 at position 3 because
    // s3 is hidden.
    c.SetTwoComboInd(0, 2, 5);
    int first = -1, second = -1;
    c.GetTwoComboInd(0, first, second);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 5);
    EXPECT_EQ(Shown(c.m_First[0]), 3); // f0, f1, f2 go with s5
    c.SetTwoComboInd(0, 3, 4);
    c.GetTwoComboInd(0, first, second);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(second, 4);
    EXPECT_EQ(c.GetComboCurSel2(0), 3);
    EXPECT_EQ(c.GetComboCurSel(0), 2); // f0, f1, f3 go with s4

    // Choosing in the second list refills the first and reports.
    c.SetCheck(0, 1);
    m_parent->m_heard.clear();
    c.m_Second[0].SetCurSel(4); // item 5
    // SetCurSel sends no notification, so the test sends what a user's choice would cause. The
    // parent gets 2033 alone, without CBN_SELCHANGE in the high word.
    c.SendMessage(WM_COMMAND, MAKEWPARAM(2000 + 33, CBN_SELCHANGE), LPARAM(c.m_Second[0].m_hWnd));
    Pump();
    EXPECT_EQ(Shown(c.m_First[0]), 3);
    ASSERT_EQ(m_parent->Of(WM_COMMAND).size(), 1u);
    EXPECT_EQ(m_parent->Of(WM_COMMAND)[0].w, WPARAM(2000 + 33));

    // Masks that exclude every item leave the list empty and off.
    const WORD none[16] = {};
    c.ResetContent();
    c.SetRowMask(none, 0);
    ASSERT_EQ(c.AddLine(u"y"), 1);
    c.SetCheck(0, 1);
    EXPECT_EQ(Shown(c.m_First[0]), 0);
    EXPECT_FALSE(c.m_First[0].IsWindowEnabled());
    c.GetTwoComboInd(0, first, second);
    EXPECT_EQ(first, -1);
    c.SetRowMask(masks, 16); // line indexes from 16 on: nothing
}

TEST_F(CheckComboTest, ColorTextAlignment) {
    CColorText t;
    ASSERT_TRUE(t.Create(u"", WS_CHILD | WS_VISIBLE, CRect(10, 300, 110, 320), m_parent.get(), 3000));
    t.SetExternFont(&m_font);
    t.SetBgColor(RGB(255, 255, 255), COLORREF(-1));
    const COLORREF ink = RGB(0, 0, 200);
    // Paints the text with the given flags and scans the 100 by 20 area on the screen. Returns the
    // leftmost and rightmost column with a pixel of exactly the ink colour, or -1 twice when there
    // is none.
    auto inkColumns = [&](UINT flags) {
        t.SetText(u"ab", ink, flags);
        Pump();
        int first = -1, last = -1;
        for (int x = 0; x < 100; ++x)
            for (int y = 0; y < 20; ++y) {
                const CPoint p = OnScreen(t, x, y);
                if (q5::ColorFromPixel(q5::ui::GetScreen()->Get(p.x, p.y)) == ink) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
            }
        return std::pair{first, last};
    };
    EXPECT_LT(inkColumns(0).first, 6);
    const auto centred = inkColumns(1);
    EXPECT_NEAR((centred.first + centred.second) / 2.0, 50, 4);
    EXPECT_GT(inkColumns(3).second, 100 - 6); // 2 wins over 1
    CString text;
    t.GetText(text);
    EXPECT_EQ(text, CString(u"ab"));
}

TEST(ComboDrv, ListsTheStorageCardsAndSelectsByPath) {
    q5::test::TempRoots roots;
    const std::string longName(40, 'L');
    roots.CreateCard("SD_CARD");
    roots.CreateCard("USB_DISK");
    roots.CreateCard(longName);
    // TempRoots restores Q5_CARDS.
    setenv("Q5_CARDS", ("SD_CARD,USB_DISK," + longName).c_str(), 1);
    q5::ReloadRoots();
    CWnd parent;
    parent.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr);
    CComboDrv combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 0, 200, 100), &parent, 1));
    const int cards = combo.GetCount();
    EXPECT_EQ(cards, 3);
    // Create has already filled the list; loading again appends, so three entries become six.
    combo.LoadStorageCards(0, nullptr);
    EXPECT_EQ(combo.GetCount(), 2 * cards);
    combo.ResetContent();
    combo.LoadStorageCards(0, u"USB");
    EXPECT_EQ(combo.GetCount(), cards - 1);

    // A full path selects the card named by its first folder. A path that matches no card keeps
    // the earlier selection, as the long name shows below.
    combo.SetSelection(u"\\SD_CARD\\Korvane\\E1\\DATA");
    CString chosen;
    combo.GetSelection(chosen);
    EXPECT_EQ(chosen, CString(u"\\SD_CARD"));
    // A card name longer than 31 characters is cut: it matches nothing.
    combo.SetSelection(CString(u"\\") + CString(std::u16string(40, u'L').c_str()) + u"\\x");
    combo.GetSelection(chosen);
    EXPECT_EQ(chosen, CString(u"\\SD_CARD"));
    combo.SetCurSel(-1);
    combo.GetSelection(chosen);
    EXPECT_TRUE(chosen.IsEmpty());
    parent.DestroyWindow();
}

} // namespace
