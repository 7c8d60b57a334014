// Buttons, statics and edits driven through injected input.
#include "control_fixture.h"

namespace {

using q5::test::Codes;
using q5::test::ControlTest;
using q5::test::Pump;

class Buttons : public ControlTest {};

TEST_F(Buttons, CheckBoxesAndAnAutoRadioGroupFollowClicksAndSpace) {
    // The group box lies in front of the radios: clicks pass through it.
    Make(u"BUTTON", u"Group", BS_GROUPBOX, 5, 40, 300, 110, 10);
    HWND check = Make(u"BUTTON", u"Check", BS_AUTOCHECKBOX | WS_TABSTOP, 10, 10, 100, 20, 1);
    HWND three = Make(u"BUTTON", u"Three", BS_AUTO3STATE, 120, 10, 100, 20, 2);
    HWND radio[4];
    // WS_GROUP on 0 and 3 splits the radios into a group of three (ids 11 to 13) and a group of
    // one (id 14).
    for (int i = 0; i < 4; ++i)
        radio[i] = Make(u"BUTTON", u"R", BS_AUTORADIOBUTTON | ((i == 0 || i == 3) ? WS_GROUP : 0), 10, 60 + 20 * i,
                        100, 18, UINT(11 + i));
    // Radio 3 is the witness: it must stay checked whatever is clicked in the first group.
    SendMessage(radio[3], BM_SETCHECK, BST_CHECKED, 0);
    Pump();

    Click(check);
    EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    Click(check);
    EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(Codes(1), (std::vector<UINT>{BN_CLICKED, BN_CLICKED}));
    // The click also moved the focus, which the space key below depends on.
    EXPECT_EQ(GetFocus(), check);
    Key(VK_SPACE);
    EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), BST_CHECKED);

    // Three clicks go through the whole cycle and end where the control began.
    for (UINT expected : {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}) {
        Click(three);
        EXPECT_EQ(SendMessage(three, BM_GETCHECK, 0, 0), LRESULT(expected));
    }

    // Clicking a radio checks it and clears the others of its group only.
    struct Case {
        int click;
        UINT checks[4];
    };
    // The cases build on each other: each starts from the checks the one before left. The last
    // clicks radio 0 again, to show that a checked radio stays checked.
    const Case cases[] = {{1, {0, 1, 0, 1}}, {2, {0, 0, 1, 1}}, {0, {1, 0, 0, 1}}, {0, {1, 0, 0, 1}}};
    for (const Case& c : cases) {
        Click(radio[c.click]);
        EXPECT_EQ(IsDlgButtonChecked(m_parent, int(11 + c.click)), UINT(BST_CHECKED));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(SendMessage(radio[i], BM_GETCHECK, 0, 0), LRESULT(c.checks[i])) << c.click << " " << i;
    }
}

TEST_F(Buttons, CheckRadioButtonSetsOneOfARange) {
    // These are not auto radios, so only the calls below change their checks.
    for (int i = 0; i < 3; ++i) Make(u"BUTTON", u"R", BS_RADIOBUTTON, 10, 10 + 20 * i, 80, 18, UINT(21 + i));
    EXPECT_TRUE(CheckRadioButton(m_parent, 21, 23, 22));
    EXPECT_TRUE(CheckRadioButton(m_parent, 21, 23, 23));
    // After the second call 22 must be clear again. UINT(id == 23) gives 1 or 0, the values of
    // BST_CHECKED and BST_UNCHECKED.
    for (int id = 21; id <= 23; ++id) EXPECT_EQ(IsDlgButtonChecked(m_parent, id), UINT(id == 23)) << id;
    EXPECT_TRUE(CheckDlgButton(m_parent, 21, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(m_parent, 21), UINT(BST_CHECKED));
    // No control has id 99, so the call reports failure.
    EXPECT_FALSE(CheckDlgButton(m_parent, 99, BST_CHECKED));
}

TEST_F(Buttons, APressReleasedOutsideIsNoClickAndDialogCodesAreWindows) {
    HWND push = Make(u"BUTTON", u"Push", BS_PUSHBUTTON, 10, 10, 80, 24, 1);
    Pump();
    // The button spans 10 to 90 by 10 to 34, so 20,20 is inside it and 200,200 below is outside.
    q5::ui::InjectMouse(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
    Pump();
    EXPECT_EQ(SendMessage(push, BM_GETSTATE, 0, 0) & BST_PUSHED, LRESULT(BST_PUSHED));
    q5::ui::InjectMouse(WM_MOUSEMOVE, 200, 200, MK_LBUTTON);
    // The button captured the mouse on the press, so it still hears of a release outside its
    // bounds and can drop the pushed state.
    q5::ui::InjectMouse(WM_LBUTTONUP, 200, 200);
    Pump();
    EXPECT_TRUE(Codes(1).empty());
    EXPECT_EQ(SendMessage(push, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
    // Sent, not posted, so no pump is needed. The single entry in the log comes from here, as the
    // abandoned press left none.
    SendMessage(push, BM_CLICK, 0, 0);
    EXPECT_EQ(Codes(1), std::vector<UINT>{BN_CLICKED});

    // Pairs of button style and the WM_GETDLGCODE answer a dialog uses to pick default buttons and
    // move between controls. A group box answers as a static.
    const std::pair<DWORD, LRESULT> codes[] = {
        {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
        {BS_OWNERDRAW, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {BS_AUTOCHECKBOX, DLGC_BUTTON},
        {BS_GROUPBOX, DLGC_STATIC},
    };
    for (const auto& [style, code] : codes) {
        HWND b = Make(u"BUTTON", u"", style, 200, 10, 50, 20, 99);
        EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), code) << style;
        // Destroyed in each round, so that the next button with id 99 does not share its place.
        DestroyWindow(b);
    }
}

// The parent receives WM_DRAWITEM and CWnd hands it back to the button object, which lands in
// DrawItem. Each call adds its item state, so states.back() tells how the button was last drawn.
class CRedButton : public CButton {
public:
    std::vector<UINT> states;
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        EXPECT_EQ(dis->CtlType, ODT_BUTTON);
        EXPECT_EQ(dis->hwndItem, m_hWnd);
        states.push_back(dis->itemState);
        CDC::FromHandle(dis->hDC)->FillSolidRect(&dis->rcItem, RGB(255, 0, 0));
    }
};

// A CWnd is needed as parent here because reflection happens in its message handling;
// RecordingParent is a bare window procedure and would not pass the draw request back.
class CClickParent : public CWnd {
public:
    int clicks = 0;
    afx_msg void OnClicked() { ++clicks; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CClickParent, CWnd)
    ON_BN_CLICKED(5, &CClickParent::OnClicked)
END_MESSAGE_MAP()

TEST_F(Buttons, OwnerDrawnButtonDrawsThroughReflectionWithItsStates) {
    // The fixture's window covers the same corner of the screen; hidden, it cannot take part in
    // the pixel check or the clicks.
    ShowWindow(m_parent, SW_HIDE);
    CClickParent parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"P", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
    CRedButton button;
    ASSERT_TRUE(button.Create(u"", WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 60, 40), &parent, 5));
    Pump();
    // ASSERT, since back() on an empty vector is undefined.
    ASSERT_FALSE(button.states.empty());
    EXPECT_EQ(button.states.back(), 0u);
    // A COLORREF keeps red in its low byte, while screen pixels read 0xRRGGBB, so RGB(255, 0, 0)
    // shows up as 0xFF0000.
    EXPECT_EQ(q5::ui::GetScreen()->Get(30, 20), 0xFF0000u);
    button.SetFocus();
    Pump();
    EXPECT_EQ(button.states.back(), ODS_FOCUS);
    q5::ui::InjectMouse(WM_LBUTTONDOWN, 30, 20, MK_LBUTTON);
    Pump();
    // The states add up: the focus from before stays while the press adds the selected bit.
    EXPECT_EQ(button.states.back(), ODS_FOCUS | ODS_SELECTED);
    q5::ui::InjectMouse(WM_LBUTTONUP, 30, 20);
    Pump();
    EXPECT_EQ(parent.clicks, 1);
    button.EnableWindow(FALSE);
    Pump();
    // Masked, so the test does not depend on whether a disabled button keeps its focus bit.
    EXPECT_EQ(button.states.back() & ODS_DISABLED, ODS_DISABLED);
    button.DestroyWindow();
    parent.DestroyWindow();
}

class Statics : public ControlTest {};

// Answers the colour request and leaves the rest to RecordingParent, so notifications are still
// logged. The brush is made once and kept, because the control only borrows the returned handle.
LRESULT CALLBACK GreenStatics(HWND h, UINT msg, WPARAM w, LPARAM l) {
    static HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    if (msg == WM_CTLCOLORSTATIC) return reinterpret_cast<LRESULT>(green);
    return q5::test::RecordingParent(h, msg, w, l);
}

TEST_F(Statics, ColoursComeFromTheParentBitmapsSizeTheControlAndNotifyClicks) {
    // Done before any control is painted, so that the first painting already asks for the green
    // brush. The parent is made anew for each test, so nothing needs restoring.
    SetWindowLongPtr(m_parent, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&GreenStatics));
    HWND text = Make(u"STATIC", u"", SS_LEFT, 10, 10, 50, 20, 1);
    HWND black = Make(u"STATIC", u"", SS_BLACKRECT, 70, 10, 20, 20, 2);
    HWND notify = Make(u"STATIC", u"Hi", SS_NOTIFY | SS_CENTER, 100, 10, 50, 20, 3);
    HWND plain = Make(u"STATIC", u"x", 0, 100, 40, 50, 20, 4);
    HWND picture = Make(u"STATIC", u"", SS_BITMAP, 10, 50, 40, 40, 5);
    Pump();
    // Inside the first static, which spans 10 to 60 by 10 to 30 and has no text that could cover
    // the background.
    EXPECT_EQ(q5::ui::GetScreen()->Get(30, 20), 0x00FF00u);
    // The black rectangle takes the window frame colour and not the parent's green.
    EXPECT_EQ(q5::ui::GetScreen()->Get(80, 20), q5::PixelFromColor(GetSysColor(COLOR_WINDOWFRAME)));
    Click(notify);
    Click(plain);  // without SS_NOTIFY the click goes to the parent
    EXPECT_EQ(Codes(3), std::vector<UINT>{STN_CLICKED});
    EXPECT_TRUE(Codes(4).empty());

    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(4, 3, 1, 32, nullptr));
    q5::test::Wrap<CStatic> stObject(picture);
    CStatic* st = &stObject;
    // SetBitmap returns the bitmap that was there before, and there was none.
    EXPECT_EQ(st->SetBitmap(bitmap), nullptr);
    EXPECT_EQ(st->GetBitmap(), HBITMAP(bitmap));
    RECT r{};
    GetWindowRect(picture, &r);
    // The control was made 40 by 40 and shrinks to the bitmap's 4 by 3.
    EXPECT_EQ(r.right - r.left, 4);
    EXPECT_EQ(r.bottom - r.top, 3);
    (void)text;
    (void)black;
    // Destroyed here because the CBitmap is deleted when the test returns, before TearDown() would
    // remove the control.
    DestroyWindow(picture);
}

class Edits : public ControlTest {};

TEST_F(Edits, TypedTextHonoursStyleAndLimit) {
    // A limit of 0 means that none is set. The beeps are compared exactly, while maxText only asks
    // whether EN_MAXTEXT came at all.
    struct Case {
        DWORD style;
        int limit;
        std::u16string typed;
        std::u16string text;
        long beeps;
        bool maxText;
    };
    // Control characters act as commands: \b deletes the b in "ab", and \x01 (Ctrl+A) selects all,
    // so the x typed next replaces "abc". In the last case six characters of 8 pixels and two
    // margins of 2 fill the width of 52.
    const Case cases[] = {
        {ES_AUTOHSCROLL, 0, u"abc", u"abc", 0, false},
        {ES_AUTOHSCROLL | ES_NUMBER, 0, u"1a2", u"12", 1, false},
        {ES_AUTOHSCROLL, 3, u"abcd", u"abc", 0, true},
        {ES_AUTOHSCROLL | ES_UPPERCASE, 0, u"ab", u"AB", 0, false},
        {ES_AUTOHSCROLL, 0, u"ab\bc", u"ac", 0, false},
        {ES_AUTOHSCROLL, 0, u"abc\x01x", u"x", 0, false},
        {ES_AUTOHSCROLL, 0, u"a\rb", u"ab", 0, false},
        {ES_MULTILINE, 0, u"a\rb", u"a\r\nb", 0, false},
        {ES_AUTOHSCROLL | ES_READONLY, 0, u"a", u"", 1, false},
        {0, 0, u"123456789", u"123456", 0, true},  // no horizontal scrolling: the width is the limit
    };
    for (const Case& c : cases) {
        // Every case reuses id 7, so older notifications would be counted again.
        q5::test::Log().clear();
        HWND e = Make(u"EDIT", u"", c.style, 10, 10, 52, 20, 7);
        if (c.limit) SendMessage(e, EM_LIMITTEXT, WPARAM(c.limit), 0);
        SetFocus(e);
        // The counter runs on through the whole program, so only the difference belongs to this
        // case.
        const long beeps = q5::MessageBeepCount();
        Chars(c.typed);
        EXPECT_EQ(TextOf(e), c.text) << int(&c - cases);
        EXPECT_EQ(q5::MessageBeepCount() - beeps, c.beeps) << int(&c - cases);
        const auto codes = Codes(7);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_MAXTEXT) > 0, c.maxText) << int(&c - cases);
        DestroyWindow(e);
    }
}

TEST_F(Edits, CaretKeysSelectionClipboardAndUndo) {
    HWND a = Make(u"EDIT", u"", ES_AUTOHSCROLL, 10, 10, 200, 20, 1);
    HWND b = Make(u"EDIT", u"", ES_AUTOHSCROLL, 10, 40, 200, 20, 2);
    SetFocus(a);
    Chars(u"world");
    // Home puts the caret at 0, so the next text goes in front of "world".
    Key(VK_HOME);
    Chars(u"hello ");
    EXPECT_EQ(TextOf(a), u"hello world");
    Key(VK_END);
    // Shift is held by hand, because Key() releases what it presses. Five steps left from the end
    // at 11 give the selection 6 to 11.
    q5::ui::InjectKey(VK_SHIFT, true);
    for (int i = 0; i < 5; ++i) Key(VK_LEFT);
    q5::ui::InjectKey(VK_SHIFT, false);
    Pump();
    DWORD s = 0, e = 0;
    SendMessage(a, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    EXPECT_EQ(s, 6u);
    EXPECT_EQ(e, 11u);

    q5::ui::InjectKey(VK_CONTROL, true);
    Key('X');
    q5::ui::InjectKey(VK_CONTROL, false);
    EXPECT_EQ(TextOf(a), u"hello ");
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The clipboard owns this memory, so it is read while the clipboard is open and not freed.
    const auto* clip = static_cast<const char16_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(std::u16string(clip), u"world");
    CloseClipboard();

    q5::test::Wrap<CEdit> otherObject(b);
    CEdit* other = &otherObject;
    other->LimitText(3);
    other->Paste();  // what does not fit is dropped
    EXPECT_EQ(TextOf(b), u"wor");
    // One paste gives one update and one change, however many characters went in; EN_MAXTEXT comes
    // first.
    EXPECT_EQ(Codes(2), (std::vector<UINT>{EN_MAXTEXT, EN_UPDATE, EN_CHANGE}));

    q5::test::Wrap<CEdit> editObject(a);
    CEdit* edit = &editObject;
    // The last change to this edit was the cut, so undo puts "world" back.
    EXPECT_TRUE(edit->CanUndo());
    EXPECT_TRUE(edit->Undo());
    EXPECT_EQ(TextOf(a), u"hello world");
    edit->SetReadOnly(TRUE);
    // With everything selected, being read-only is the one thing that keeps Cut from removing the
    // text.
    edit->SetSel(0, -1);
    edit->Cut();
    EXPECT_EQ(TextOf(a), u"hello world");

    // SetWindowText tells a single-line edit's parent, and empties the undo.
    q5::test::Log().clear();
    edit->SetWindowText(u"new");
    EXPECT_EQ(Codes(1), (std::vector<UINT>{EN_UPDATE, EN_CHANGE}));
    EXPECT_FALSE(edit->CanUndo());
}

TEST_F(Edits, CaretAndSelectionAreDrawnInverted) {
    HWND e = Make(u"EDIT", u"ab", ES_AUTOHSCROLL, 10, 10, 100, 20, 1);
    SetFocus(e);
    // Equal ends mean no selection, just a caret behind the second character.
    SendMessage(e, EM_SETSEL, 2, 2);
    Pump();
    auto screen = q5::ui::GetScreen();
    // Inverting is an exclusive or with 0xFFFFFF, so the expected pixels follow from the paper
    // colour whatever it is.
    const std::uint32_t paper = q5::PixelFromColor(GetSysColor(COLOR_WINDOW));
    const int y = 10 + 10;  // within the line, which is centred in the 20-pixel client
    // Characters are 8 pixels apart from a 2-pixel margin: the caret after "ab" lies at x = 2 + 16.
    EXPECT_EQ(screen->Get(10 + 18, y), paper ^ 0xFFFFFFu);
    // The neighbouring pixel is untouched: the caret is one pixel wide.
    EXPECT_EQ(screen->Get(10 + 19, y), paper);
    EXPECT_EQ(screen->Get(10 + 9, y), paper);  // the gap between the glyphs
    SendMessage(e, EM_SETSEL, 0, 2);
    Pump();
    // Column 9 is the last of the first character's cell (2 to 9), blank in the glyph, so only the
    // selection can change it.
    EXPECT_EQ(screen->Get(10 + 9, y), paper ^ 0xFFFFFFu);
}

TEST_F(Edits, MultiLineLinesAndDialogCodes) {
    HWND e = Make(u"EDIT", u"ab\r\ncd\r\nef", ES_MULTILINE, 10, 10, 100, 60, 1);
    q5::test::Wrap<CEdit> editObject(e);
    CEdit* edit = &editObject;
    EXPECT_EQ(edit->GetLineCount(), 3);
    EXPECT_EQ(edit->LineIndex(1), 4);
    EXPECT_EQ(edit->LineFromChar(5), 1);
    // Zeroed first, so the two copied characters are surely followed by a terminator.
    TCHAR line[8] = {};
    EXPECT_EQ(edit->GetLine(2, line, 8), 2);
    EXPECT_EQ(std::u16string(line), u"ef");
    SetFocus(e);
    edit->SetSel(1, 1);
    Key(VK_DOWN);
    EXPECT_EQ(LOWORD(edit->GetSel()), 5);

    // Without ES_AUTOHSCROLL long lines wrap after the last blank that fits (12 characters here).
    HWND wrapped = Make(u"EDIT", u"alpha beta gamma delta", ES_MULTILINE, 10, 80, 100, 60, 2);
    q5::test::Wrap<CEdit> wrap(wrapped);
    EXPECT_EQ(wrap.GetLineCount(), 2);
    // "alpha beta " takes 11 characters, and "gamma" would end at 16, beyond the 12 that fit.
    // "gamma delta" then fits on the second line.
    EXPECT_EQ(wrap.LineIndex(1), 11);
    // The style is changed on the live control, and the lines must be worked out anew from it.
    SetWindowLong(wrapped, GWL_STYLE, LONG(GetWindowLong(wrapped, GWL_STYLE) | ES_AUTOHSCROLL));
    EXPECT_EQ(wrap.GetLineCount(), 1);

    // With a bar, the view scrolls by it and follows the caret.
    HWND tall = Make(u"EDIT", u"1\r\n2\r\n3\r\n4\r\n5\r\n6", ES_MULTILINE | WS_VSCROLL, 200, 10, 100, 50, 3);
    q5::test::Wrap<CEdit> view(tall);
    SendMessage(tall, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(view.GetFirstVisibleLine(), 1);
    EXPECT_EQ(GetScrollPos(tall, SB_VERT), 1);
    // The text has 16 characters, so 20 is past the end and is brought back to it. With six lines
    // and three showing, the first visible one is 6 - 3 = 3.
    view.SetSel(20, 20);  // the end, on the last line: three lines show (1 + 16 each)
    EXPECT_EQ(view.GetFirstVisibleLine(), 3);
    EXPECT_EQ(GetScrollPos(tall, SB_VERT), 3);

    // A dialog passes the key message along with WM_GETDLGCODE, so that a control can answer for
    // that key alone.
    MSG enter{e, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    // Only ES_WANTRETURN makes the edit claim Enter; a plain multi-line edit leaves it to the
    // dialog's default button.
    const std::pair<DWORD, LRESULT> codes[] = {
        {0, DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS},
        {ES_MULTILINE, DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS},
        {ES_MULTILINE | ES_WANTRETURN, DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS},
    };
    for (const auto& [style, code] : codes) {
        HWND c = Make(u"EDIT", u"", style, 10, 100, 50, 20, 9);
        EXPECT_EQ(SendMessage(c, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)), code) << style;
        DestroyWindow(c);
    }
}

} // namespace
