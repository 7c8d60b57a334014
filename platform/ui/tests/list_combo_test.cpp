// List boxes and combo boxes driven through injected input.
#include "control_fixture.h"

namespace {

using q5::test::Codes;
using q5::test::ControlTest;
using q5::test::Pump;

class Lists : public ControlTest {};

// Strings go in unsorted, and LBS_SORT places each one without regard to case, so "Alpha" and
// "alpha2" sit together ahead of "beta". The later checks use the sorted positions 0 to 4, not the
// order of insertion.
TEST_F(Lists, SortedStringsSearchAndItemData) {
    HWND h = Make(u"LISTBOX", nullptr, LBS_SORT | LBS_NOTIFY, 10, 10, 100, 96, 1);
    q5::test::Wrap<CListBox> listObject(h);
    CListBox* list = &listObject;
    for (const char16_t* s : {u"beta", u"Alpha", u"gamma", u"alpha2", u"Delta"}) list->AddString(s);
    const char16_t* sorted[] = {u"Alpha", u"alpha2", u"beta", u"Delta", u"gamma"};
    // ASSERT rather than EXPECT: with a wrong count the indexes used below would mean nothing, so
    // the test ends here.
    ASSERT_EQ(list->GetCount(), 5);
    for (int i = 0; i < 5; ++i) {
        CString s;
        list->GetText(i, s);
        EXPECT_EQ(std::u16string(s.GetString()), sorted[i]);
    }
    struct Find {
        // The search starts at the item following this index; -1 starts it at the top.
        int after;
        const char16_t* text;
        bool exact;
        int found;
    };
    // FindString matches a prefix and FindStringExact the whole string, both ignoring case.
    // Starting after 1, "alpha" is not found in items 2 to 4, so the search wraps round and
    // returns 0. "del" begins "Delta" but fails as an exact match.
    const Find finds[] = {{-1, u"ALPHA", false, 0}, {0, u"alpha", false, 1}, {1, u"alpha", false, 0},
                          {-1, u"alpha", true, 0},  {-1, u"DELTA", true, 3}, {-1, u"zeta", false, int(LB_ERR)},
                          {-1, u"del", true, int(LB_ERR)}};
    for (const Find& f : finds)
        EXPECT_EQ(f.exact ? list->FindStringExact(f.after, f.text) : list->FindString(f.after, f.text), f.found)
            << int(&f - finds);
    EXPECT_EQ(list->SetItemData(2, 0xBEEF), 0);
    EXPECT_EQ(list->GetItemData(2), DWORD_PTR(0xBEEF));
    EXPECT_EQ(list->SetItemData(9, 1), int(LB_ERR));
    EXPECT_EQ(list->InsertString(9, u"x"), int(LB_ERR));
    EXPECT_EQ(list->DeleteString(7), int(LB_ERR));
    EXPECT_EQ(list->SelectString(-1, u"g"), 4);
    EXPECT_EQ(list->GetCurSel(), 4);
    // The result is the number of items left, 5 - 1 = 4, which here happens to equal the deleted
    // index. That item was the selected one, so no selection remains afterwards.
    EXPECT_EQ(list->DeleteString(4), 4);
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_EQ(list->SetCurSel(-1), int(LB_ERR));  // clears, and says so as Windows does
    EXPECT_TRUE(Codes(1).empty());                 // programs' changes are not notified
}

TEST_F(Lists, ClicksKeysWheelAndTheScrollBarMoveSelectionAndTop) {
    // 96 pixels show six 16-pixel rows.
    HWND h = Make(u"LISTBOX", nullptr, LBS_NOTIFY | WS_VSCROLL, 10, 10, 116, 96, 1);
    q5::test::Wrap<CListBox> listObject(h);
    CListBox* list = &listObject;
    for (int i = 0; i < 20; ++i) {
        CString s;
        s.Format(u"item %d", i);
        list->AddString(s);
    }
    Pump();
    EXPECT_TRUE(GetWindowLong(h, GWL_STYLE) & WS_VSCROLL);
    // The y is the box's top 10, plus two rows of 16, plus 5 to land inside the third row, hence
    // index 2.
    q5::ui::InjectClick(30, 10 + 2 * 16 + 5);
    Pump();
    EXPECT_EQ(list->GetCurSel(), 2);
    EXPECT_EQ(GetFocus(), h);
    Key(VK_DOWN);
    EXPECT_EQ(list->GetCurSel(), 3);
    Key(VK_END);
    EXPECT_EQ(list->GetCurSel(), 19);
    // With 20 items and six rows showing, the last full page starts at 20 - 6 = 14.
    EXPECT_EQ(list->GetTopIndex(), 14);
    // The log has not been cleared since creation, so this covers the whole run: focus from the
    // click, then one change each for the click, Down and End. Filling the list added nothing.
    EXPECT_EQ(Codes(1), (std::vector<UINT>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE}));

    Key(VK_HOME);
    EXPECT_EQ(list->GetTopIndex(), 0);
    q5::ui::InjectWheel(-WHEEL_DELTA, 30, 30);
    Pump();
    // One wheel notch towards the user scrolls three rows, and the arrow click below adds one more
    // to reach 4.
    EXPECT_EQ(list->GetTopIndex(), 3);
    // The bar's lower arrow (the bar is the right 16 pixels of the window).
    q5::ui::InjectClick(10 + 116 - 8, 10 + 96 - 8);
    Pump();
    EXPECT_EQ(list->GetTopIndex(), 4);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 4);
    // A click on a row keeps counting from the top shown.
    q5::ui::InjectClick(30, 10 + 5);
    Pump();
    EXPECT_EQ(list->GetCurSel(), 4);
}

class Combos : public ControlTest {
protected:
    // Screen centre of row i of the dropped list (one border pixel, 16-pixel rows).
    static POINT Row(HWND combo, int i) {
        RECT r{};
        GetWindowRect(combo, &r);
        // The list hangs directly under the closed field. With the field's bottom at 32, row 2 is
        // centred at 32 + 1 + 32 + 8 = 73.
        return POINT{r.left + 20, r.bottom + 1 + 16 * i + 8};
    }
};

TEST_F(Combos, DropDownListChosenByClickAndByKeys) {
    HWND h = Make(u"COMBOBOX", nullptr, CBS_DROPDOWNLIST | CBS_SORT | WS_TABSTOP | WS_VSCROLL, 10, 10, 120, 150, 3);
    q5::test::Wrap<CComboBox> comboObject(h);
    CComboBox* combo = &comboObject;
    for (const char16_t* s : {u"cherry", u"apple", u"banana"}) combo->AddString(s);
    RECT r{};
    GetWindowRect(h, &r);
    EXPECT_EQ(r.bottom - r.top, 16 + 6);  // the field; 150 is the dropped height
    GetClientRect(h, &r);
    EXPECT_EQ(r.right, 120);  // WS_VSCROLL is the list's
    combo->GetDroppedControlRect(&r);
    EXPECT_EQ(r.bottom - r.top, 150);
    Pump();

    Click(h);
    EXPECT_TRUE(combo->GetDroppedState());
    EXPECT_EQ(Codes(3), (std::vector<UINT>{CBN_SETFOCUS, CBN_DROPDOWN}));
    q5::test::Log().clear();
    // Sorting gives apple, banana, cherry, so row 2 is "cherry".
    const POINT p = Row(h, 2);
    q5::ui::InjectClick(p.x, p.y);
    Pump();
    EXPECT_FALSE(combo->GetDroppedState());
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_EQ(TextOf(h), u"cherry");
    EXPECT_EQ(Codes(3), (std::vector<UINT>{CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));

    // Keys: arrows change the selection at once; F4 drops, Escape gives the old choice back.
    struct Step {
        UINT key;
        int sel;
        bool dropped;
        std::vector<UINT> codes;
    };
    // Each step starts from the state the one before left, beginning with the list closed and item
    // 2 chosen, so the order matters. Up at item 0 changes nothing and sends nothing. Escape goes
    // back from 1 to 0 and reports that as a change, while Return keeps 1, already reported by
    // Down.
    const Step steps[] = {
        {VK_UP, 1, false, {CBN_SELCHANGE}},
        {VK_UP, 0, false, {CBN_SELCHANGE}},
        {VK_UP, 0, false, {}},
        {VK_F4, 0, true, {CBN_DROPDOWN}},
        {VK_DOWN, 1, true, {CBN_SELCHANGE}},
        {VK_ESCAPE, 0, false, {CBN_SELCHANGE, CBN_SELENDCANCEL, CBN_CLOSEUP}},
        {VK_F4, 0, true, {CBN_DROPDOWN}},
        {VK_DOWN, 1, true, {CBN_SELCHANGE}},
        {VK_RETURN, 1, false, {CBN_SELENDOK, CBN_CLOSEUP}},
    };
    for (const Step& s : steps) {
        q5::test::Log().clear();
        Key(s.key);
        EXPECT_EQ(combo->GetCurSel(), s.sel) << int(&s - steps);
        EXPECT_EQ(bool(combo->GetDroppedState()), s.dropped) << int(&s - steps);
        EXPECT_EQ(Codes(3), s.codes) << int(&s - steps);
    }

    // A click outside the dropped list closes it without a choice.
    combo->ShowDropDown(TRUE);
    // Cleared after the list is opened, so that only the codes caused by the outside click are
    // compared.
    q5::test::Log().clear();
    q5::ui::InjectClick(390, 290);
    Pump();
    EXPECT_FALSE(combo->GetDroppedState());
    // Still the item accepted by the last Return step.
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_EQ(Codes(3), (std::vector<UINT>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
    EXPECT_EQ(combo->SetItemData(1, 77), 0);
    EXPECT_EQ(combo->GetItemData(1), DWORD_PTR(77));
    EXPECT_EQ(combo->GetLBTextLen(5), int(CB_ERR));
}

TEST_F(Combos, EnterOnADroppedListInADialogClosesTheListNotTheDialog) {
    q5::ui::DialogTemplate t;
    t.id = 880;
    t.fontFace = u"Q5 Test Fixed";
    t.cx = 120;
    t.cy = 80;
    // The combo is the only control and a tab stop, so it gets the dialog's initial focus and with
    // it the injected keys. With no default button present, Enter in the dialog itself yields
    // IDOK.
    t.items = {q5::ui::DialogItem{u"COMBOBOX", 3, u"", 4, 4, 80, 60, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST}};
    q5::ui::RegisterDialogTemplate(t);
    CDialog dlg(880);
    int answered = 0;
    // The hook captures a local by reference, so it must be removed before this test returns.
    q5::ui::SetModalHook([&](HWND d, UINT) {
        HWND c = GetDlgItem(d, 3);
        SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"one"));
        SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"two"));
        q5::ui::InjectKey(VK_F4, true);
        q5::ui::InjectKey(VK_DOWN, true);
        q5::ui::InjectKey(VK_RETURN, true);  // closes the list
        q5::ui::InjectKey(VK_RETURN, true);  // now the dialog's OK
        answered = 1;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(answered, 1);
    q5::ui::SetModalHook(nullptr);
}

TEST_F(Combos, EditableDropDownReportsTypingButNotItsOwnUpdates) {
    HWND h = Make(u"COMBOBOX", nullptr, CBS_DROPDOWN, 10, 10, 120, 100, 4);
    q5::test::Wrap<CComboBox> comboObject(h);
    CComboBox* combo = &comboObject;
    combo->AddString(u"first");
    combo->AddString(u"second");
    Pump();
    combo->SetCurSel(1);
    EXPECT_EQ(TextOf(h), u"second");
    EXPECT_TRUE(Codes(4).empty());
    combo->SetFocus();
    EXPECT_NE(GetFocus(), h);  // the edit child has it
    // Moves the caret behind the text, so that "!" is appended.
    Key(VK_END);
    Chars(u"!");
    EXPECT_EQ(TextOf(h), u"second!");
    const auto codes = Codes(4);
    // Counted rather than compared as a whole list, since taking focus is logged too. One typed
    // character gives one CBN_EDITCHANGE.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), CBN_EDITCHANGE), 1);
    combo->LimitText(3);
    // Emptied first so that the limit of 3 leaves room for "abc"; the fourth character is refused.
    combo->SetWindowText(u"");
    Chars(u"abcd");
    EXPECT_EQ(TextOf(h), u"abc");
    q5::test::Log().clear();
    Key(VK_UP);  // arrows in the edit go to the list
    EXPECT_EQ(combo->GetCurSel(), 0);
    EXPECT_EQ(TextOf(h), u"first");
    // The edit's text was replaced from the list, yet only the selection change is reported, with
    // no CBN_EDITCHANGE.
    EXPECT_EQ(Codes(4), std::vector<UINT>{CBN_SELCHANGE});
}

} // namespace
