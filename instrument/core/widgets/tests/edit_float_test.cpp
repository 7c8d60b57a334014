// The numeric entry control and its keypad: the value model, stepping with
// carry and borrow, auto-repeat on the manual clock, typing limits, the
// notifications and the keypad dialog nested in another modal dialog.
#include "DlgKeysEF.h"
#include "EditFloat.h"
#include "WidgetMessages.h"
#include "WidgetTest.h"

namespace {

using namespace widget_test;

// Drives the numeric control with injected input and checks both the text of its inner edits and
// the integer it reports. EditFloatTest hosts one control at a time in a recording parent, so a
// test can see which messages came up and in what order. KeypadTest runs COwnerDialog modally
// instead; a tap on its control's keypad button makes the owner open the nested keypad. The modal
// hook is entered for the owner, where it taps that button, and again for the keypad, where the
// test's steps run and must end the dialog. Tests pump after injected input before they read its
// effect.
class EditFloatTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        CreateTestFont(m_font, 12);
        m_parent = std::make_unique<CRecorderWnd>(m_main.get(), CRect(0, 0, 600, 400));
    }
    // The control goes before the parent window that hosts it. Tests that already deleted their
    // control set m_edit to null, which makes this delete a no-op.
    void TearDown() override {
        delete m_edit;
        m_edit = nullptr;
        m_parent.reset();
        WidgetTest::TearDown();
    }
    // SetParam hands the new control back through m_edit, which the fixture then owns. A test that
    // wants a second control must delete the first and null m_edit before calling again. The label
    // is created once and shared by later controls.
    CEditFloat& Make(UINT whole, UINT fraction, bool isSigned, bool keypad = false, UINT id = 700) {
        CStatic& label = m_label;
        if (!label.m_hWnd)
            label.Create(u"Частота", WS_CHILD | WS_VISIBLE, CRect(10, 10, 80, 30), m_parent.get());
        CEditFloat::SetParam(m_parent.get(), &m_edit, label, whole, fraction, id, 0, &m_font, keypad, isSigned, 0,
                             2);
        EXPECT_NE(m_edit, nullptr);
        Pump();
        // Drops what the parent heard while the control was being created, so a test counts only
        // its own notifications.
        m_parent->m_heard.clear();
        return *m_edit;
    }
    static CString Text(CEdit* edit) {
        CString t;
        // A control without fraction digits has no fraction edit; a null pointer reads as empty
        // text, which lets the case tables expect u"" there.
        if (edit)
            edit->GetWindowText(t);
        return t;
    }
    // Puts the caret's selection on one digit of an edit, as a user's tap would.
    static void SelectDigit(CEditFloat& e, CEdit* edit, int digit) {
        edit->SetFocus();
        // The digit index counts from the left of the text and the selection is one character
        // wide. The arrows step the decimal place selected here: index 1 of "123" is the tens.
        edit->SetSel(digit, digit + 1);
        Pump();
        (void)e;
    }
    void ClickArrow(CEditFloat& e, bool up) {
        const CRect& r = up ? e.m_rcUp : e.m_rcDown;
        Click(e, r.CenterPoint().x, r.CenterPoint().y);
    }
    CFont m_font;
    CStatic m_label;
    std::unique_ptr<CRecorderWnd> m_parent;
    CEditFloat* m_edit = nullptr;
};

// The value is one integer scaled by the fraction digits: -12345 with two of them shows 123 and
// 45, and an unsigned control drops the sign and reads back 12345. For INT_MIN the magnitude
// 2147483648 does not fit an int; it splits into 21474836 and 48, the whole part keeps its last
// seven digits, 1474836, and the value reads back as -147483648.
TEST_F(EditFloatTest, ValueModel) {
    struct Case {
        UINT whole, fraction;
        bool isSigned;
        int value;
        const char16_t* wholeText;
        const char16_t* fractionText;
        int back;
    } cases[] = {
        {5, 2, true, -12345, u"123", u"45", -12345},
        {5, 2, false, -12345, u"123", u"45", 12345},
        {3, 0, false, 7, u"7", u"", 7},
        {3, 0, false, 12345, u"345", u"", 345},       // beyond the digits: the last ones show
        {4, 3, true, 5, u"0", u"005", 5},
        {2, 12, false, 123456789, u"1", u"23456789", 123456789}, // at most 8 fraction digits
        {9, 2, true, INT_MIN, u"1474836", u"48", -147483648},    // whole digits cut to 7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CEditFloat& e = Make(c.whole, c.fraction, c.isSigned);
        e.SetData(c.value);
        EXPECT_EQ(Text(e.m_pEditP), CString(c.wholeText));
        EXPECT_EQ(Text(e.m_pEditM), CString(c.fractionText));
        EXPECT_EQ(e.GetData(), c.back);
        EXPECT_LE(e.GetCountP() + e.GetCountM(), CEditFloat::kMaxDigits);
        // The next case needs a control with other digit counts, so this one is removed first.
        delete m_edit;
        m_edit = nullptr;
    }
}

TEST_F(EditFloatTest, ShortFractionReadsPaddedAndTheWholePartIsLimitedWithoutFraction) {
    CEditFloat& e = Make(5, 2, false);
    e.m_pEditP->SetWindowText(u"3");
    e.m_pEditM->SetWindowText(u"5");
    // A lone "5" in a two-digit fraction means five tenths, so the value is 3 * 100 + 50 = 350,
    // while GetValueM still returns the 5 as typed.
    EXPECT_EQ(e.GetData(), 350);
    EXPECT_EQ(e.GetValueM(), 5u);
    delete m_edit;
    m_edit = nullptr;

    CEditFloat& i = Make(4, 0, false);
    // With no fraction the whole part is the entire value, so SetData itself clamps: 5000 becomes
    // 200 and 3 becomes 10.
    i.SetMinMaxP(10, 200);
    i.SetData(5000);
    EXPECT_EQ(i.GetData(), 200);
    i.SetData(3);
    EXPECT_EQ(i.GetData(), 10);
}

// A step adds or subtracts one unit of the selected place. 7.95 plus a tenth carries to 8.05, and
// 2.03 minus a tenth borrows to 1.93. A result past the limits stops at the limit, as 145 + 10
// gives 150, but one that needs more whole digits than exist is dropped, so 995 stays. When the
// whole part is already 0, stepping it down takes a tenth from the fraction instead: 0.50 becomes
// 0.40.
TEST_F(EditFloatTest, ArrowStepsCarryAndBorrow) {
    struct Case {
        const char* name;
        UINT whole, fraction, minimum, maximum;
        const char16_t* startWhole;
        const char16_t* startFraction;
        bool inFraction;
        int digit;
        bool up;
        const char16_t* endWhole;
        const char16_t* endFraction;
    } cases[] = {
        {"fraction carry", 3, 2, 0, 999, u"7", u"95", true, 0, true, u"8", u"05"},
        {"fraction at 0.00 down", 3, 2, 0, 999, u"0", u"00", true, 1, false, u"0", u"00"},
        {"fraction borrow", 3, 2, 0, 999, u"2", u"03", true, 0, false, u"1", u"93"},
        {"whole digit", 3, 2, 0, 999, u"123", u"00", false, 1, true, u"133", u"00"},
        {"whole above the maximum", 3, 0, 0, 150, u"145", u"", false, 1, true, u"150", u""},
        {"whole beyond the digits only", 3, 0, 0, 5000, u"995", u"", false, 1, true, u"995", u""},
        {"whole below the floor moves into the fraction", 3, 2, 0, 999, u"0", u"50", false, 0, false, u"0", u"40"},
        {"whole below the minimum without fraction", 3, 0, 5, 999, u"12", u"", false, 0, false, u"5", u""},
        {"no carry past the whole digits", 1, 1, 0, 999, u"9", u"9", true, 0, true, u"9", u"9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEditFloat& e = Make(c.whole, c.fraction, false);
        e.SetMinMaxP(c.minimum, c.maximum);
        e.m_pEditP->SetWindowText(c.startWhole);
        // The cases with no fraction digits have no second edit to fill.
        if (e.m_pEditM)
            e.m_pEditM->SetWindowText(c.startFraction);
        SelectDigit(e, c.inFraction ? e.m_pEditM : e.m_pEditP, c.digit);
        m_parent->m_heard.clear();
        ClickArrow(e, c.up);
        EXPECT_EQ(Text(e.m_pEditP), CString(c.endWhole));
        EXPECT_EQ(Text(e.m_pEditM), CString(c.endFraction));
        EXPECT_EQ(e.m_nTimer, 0u); // the button came up
        delete m_edit;
        m_edit = nullptr;
    }
}

TEST_F(EditFloatTest, HoldingAnArrowRepeatsAtMostNineteenTimes) {
    // Comes before the control so that the repeat timer runs on this clock and moves only when the
    // test advances it.
    q5::ScopedManualClock clock;
    CEditFloat& e = Make(5, 0, false);
    e.SetData(100);
    SelectDigit(e, e.m_pEditP, 2); // the ones
    // Injected mouse input takes screen coordinates. The press and release are sent separately
    // here because the button has to stay down between them.
    const CPoint p = OnScreen(e, e.m_rcUp.CenterPoint().x, e.m_rcUp.CenterPoint().y);
    q5::ui::InjectMouse(WM_LBUTTONDOWN, p.x, p.y);
    Pump();
    EXPECT_EQ(e.GetData(), 101);
    EXPECT_EQ(e.m_bPressed, 1);
    // Thirty periods are more than the cap allows, so the loop shows that the repeat ends by
    // itself. Each period is pumped separately to let its timer message arrive before the next.
    for (int i = 0; i < 30; ++i) {
        clock.Advance(CEditFloat::kRepeatMs);
        Pump();
    }
    EXPECT_EQ(e.GetData(), 101 + CEditFloat::kMaxRepeats);
    // The control gave up the press on its own; the button is released only afterwards.
    EXPECT_EQ(e.m_bPressed, 0);
    q5::ui::InjectMouse(WM_LBUTTONUP, p.x, p.y);
    Pump();

    // Releasing stops the repeat at once; a step that changes nothing too.
    q5::ui::InjectMouse(WM_LBUTTONDOWN, p.x, p.y);
    Pump();
    clock.Advance(CEditFloat::kRepeatMs);
    Pump();
    q5::ui::InjectMouse(WM_LBUTTONUP, p.x, p.y);
    Pump();
    // Ten more periods after the release must add nothing. The second press therefore counts two
    // steps in all, one on the press and one repeat.
    clock.Advance(10 * CEditFloat::kRepeatMs);
    Pump();
    EXPECT_EQ(e.GetData(), 101 + CEditFloat::kMaxRepeats + 2);
}

TEST_F(EditFloatTest, TypingAboveTheMaximumOrNonDigitsIsUndone) {
    CEditFloat& e = Make(4, 2, false);
    e.SetMinMaxP(0, 500);
    // 12000 with two fraction digits is 120.00. The maximum of 500 applies to the whole part, so
    // typing a 9 after 120 gives 1209 and is refused.
    e.SetData(12000);
    e.m_pEditP->SetFocus();
    e.m_pEditP->SetSel(3, 3);
    q5::ui::InjectChars(u"9"); // 1209
    Pump();
    EXPECT_EQ(Text(e.m_pEditP), CString(u"120"));
    // Replacing the entire text shows that a refused edit restores the previous text, not merely
    // the characters that were added.
    e.m_pEditP->SetSel(0, 3);
    e.m_pEditP->ReplaceSel(u"4x", TRUE); // pasted, not digits
    Pump();
    EXPECT_EQ(Text(e.m_pEditP), CString(u"120"));
    e.m_pEditM->SetFocus();
    e.m_pEditM->SetWindowText(u"4");
    e.m_pEditM->SetSel(1, 1);
    e.m_pEditM->ReplaceSel(u"z", TRUE);
    Pump();
    EXPECT_EQ(Text(e.m_pEditM), CString(u"4"));
    // The fraction text "4" stands for 40 hundredths, so 120 and 4 read back as 12040.
    EXPECT_EQ(e.GetData(), 12040);
}

TEST_F(EditFloatTest, ChangesReachTheParentUnderTheControlsIdAndTheKeypadAsksUpwards) {
    CEditFloat& e = Make(3, 1, true, true, 712);
    e.SetData(15);
    ClickArrow(e, true); // 2.5
    e.SetData(15);
    // Without this check the loop below would pass even if the control had sent nothing. Each
    // message must carry the id and window of the control itself, not those of an inner edit.
    ASSERT_FALSE(m_parent->Of(WM_COMMAND).empty());
    for (const Heard& h : m_parent->Of(WM_COMMAND)) {
        EXPECT_EQ(LOWORD(h.w), 712);
        EXPECT_EQ(HIWORD(h.w), EN_CHANGE);
        EXPECT_EQ(h.l, LPARAM(e.m_hWnd));
    }
    // The sign flips on a press in its area.
    m_parent->m_heard.clear();
    Click(e, 1, 3);
    EXPECT_EQ(e.GetData(), -15);
    EXPECT_EQ(m_parent->Of(WM_COMMAND).size(), 1u);

    ASSERT_NE(e.m_pKeypad, nullptr);
    CRect r;
    e.m_pKeypad->GetWindowRect(&r);
    m_main->m_heard.clear();
    q5::ui::InjectClick(r.CenterPoint().x, r.CenterPoint().y);
    Pump();
    const auto toGrandparent = m_main->Of(WM_EDITFLOAT_KEYPAD);
    const auto toParent = m_parent->Of(WM_EDITFLOAT_KEYPAD);
    ASSERT_EQ(toGrandparent.size(), 1u);
    ASSERT_EQ(toParent.size(), 1u);
    // The keypad request goes to the grandparent first and then to the parent. The recorders
    // number what they hear, which makes the order comparable across two windows.
    EXPECT_LT(toGrandparent[0].order, toParent[0].order);
    EXPECT_EQ(toParent[0].l, LPARAM(&e));
}

// ---- keypad ---------------------------------------------------------------------

constexpr UINT kOwnerTemplate = 9411;

// A dialog that owns a numeric entry control and opens the keypad for it.
class COwnerDialog : public CDialog {
public:
    COwnerDialog(UINT whole, UINT fraction) : CDialog(kOwnerTemplate), m_whole(whole), m_fraction(fraction) {}
    // The control is created in OnInitDialog but freed only here, so its pointer stays valid after
    // the dialog has ended.
    ~COwnerDialog() override { delete m_edit; }
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        CEditFloat::SetParamLT(this, &m_edit, POINT{200, 20}, m_whole, m_fraction, 720, nullptr, true, false, 2);
        // The range is set before the start value, and m_start must be assigned before the dialog
        // runs.
        m_edit->SetMinMaxP(0, 600);
        m_edit->SetData(m_start);
        return TRUE;
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        // The window check keeps a second request from opening a keypad that is already up.
        // OpenFor returns once the keypad has closed, and ending the owner then lets the test's
        // DoModal return.
        if (msg == WM_EDITFLOAT_KEYPAD && l && !m_keys.m_hWnd) {
            m_keys.OpenFor(reinterpret_cast<CEditFloat*>(l), nullptr);
            EndDialog(IDCANCEL);
        }
        // The id matches the one given to SetParamLT. Notifications from the initial SetData can
        // be counted too, so tests compare against an earlier count.
        if (msg == WM_COMMAND && LOWORD(w) == 720 && HIWORD(w) == EN_CHANGE)
            ++m_changes;
        return CDialog::WindowProc(msg, w, l);
    }
    UINT m_whole, m_fraction;
    int m_start = 0;
    int m_changes = 0;
    CEditFloat* m_edit = nullptr;
    CDlgKeysEF m_keys{this};
};

class KeypadTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        q5::ui::DialogTemplate t;
        t.id = kOwnerTemplate;
        t.caption = u"Owner";
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
        t.cx = 300;
        t.cy = 200;
        q5::ui::RegisterDialogTemplate(t);
    }
    void TearDown() override {
        // The hook captures a test's locals by reference, so it must not outlive the test.
        q5::ui::SetModalHook(nullptr);
        WidgetTest::TearDown();
    }
    // Runs the owner; inside it taps the keypad button, and inside the keypad runs `inKeypad`.
    int Run(COwnerDialog& owner, std::function<void(CDlgKeysEF&)> inKeypad) {
        // Called for each modal dialog with its template id. The tap made for the owner leads to
        // OpenFor, which brings the hook back with the keypad's id.
        q5::ui::SetModalHook([&](HWND, UINT id) {
            if (id == kOwnerTemplate) {
                CRect r;
                owner.m_edit->m_pKeypad->GetWindowRect(&r);
                q5::ui::InjectClick(r.CenterPoint().x, r.CenterPoint().y);
            } else if (id == CDlgKeysEF::IDD) {
                inKeypad(owner.m_keys);
            }
        });
        return int(owner.DoModal());
    }
    static void PressKey(CDlgKeysEF& keys, int column, int digit) {
        CKeyLine* line = keys.m_pLines[column];
        // The key rectangles are in the column's own client coordinates, indexed by digit, and
        // have to be converted to the screen before the click. Callers pump afterwards.
        const CRect key(line->m_rcKeys[digit]);
        CPoint p = key.CenterPoint();
        line->ClientToScreen(&p);
        q5::ui::InjectClick(p.x, p.y);
    }
};

TEST_F(KeypadTest, GeometryFollowsTheDigitCounts) {
    struct Case {
        UINT whole, fraction;
        int width, firstX;
    } cases[] = {{5, 2, 203, 6}, {2, 0, 158, 45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.whole);
        COwnerDialog owner(c.whole, c.fraction);
        int width = 0, firstX = 0, buttonX = 0;
        Run(owner, [&](CDlgKeysEF& keys) {
            CRect w, first, zero;
            keys.GetWindowRect(&w);
            keys.m_pLines[0]->GetWindowRect(&first);
            keys.ScreenToClient(&first);
            keys.m_btnNull.GetWindowRect(&zero);
            keys.ScreenToClient(&zero);
            width = w.Width();
            firstX = first.left;
            buttonX = zero.left;
            keys.EndDialog(IDCANCEL);
        });
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(firstX, c.firstX);
        // Columns are 21 pixels apart, and a fraction adds a gap of 8. For 5 and 2 digits the
        // button starts at 6 + 147 + 8 = 161, for 2 and 0 at 45 + 42 = 87.
        EXPECT_EQ(buttonX, c.firstX + 21 * int(c.whole + c.fraction) + (c.fraction ? 8 : 0));
    }
}

TEST_F(KeypadTest, LeadingZerosBlankAndAKeySetsItsDigit) {
    COwnerDialog owner(3, 0);
    owner.m_start = 7;
    std::vector<int> significant;
    int last = -1, saved = -1;
    Run(owner, [&](CDlgKeysEF& keys) {
        for (int i = 0; i < 3; ++i)
            significant.push_back(keys.m_pLines[i]->m_nSignificant);
        // The value 7 stands as 007, with only the last column significant. Clearing that digit
        // and then setting the first to 4 gives 400, which makes the middle zero significant.
        PressKey(keys, 2, 0);
        Pump();
        last = keys.m_pLines[2]->m_nDigit;
        PressKey(keys, 0, 4);
        Pump();
        EXPECT_TRUE(keys.m_pLines[1]->m_nSignificant); // a nonzero digit stands before it
        keys.OnOK();
        saved = owner.m_edit->GetData();
    });
    EXPECT_EQ(significant, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(last, 0);
    EXPECT_EQ(saved, 400);
}

// Touch only: the caption's OK button and its close box, where the caption
// shows them (boxes 16 pixels high, 2 from the right edge: the close box at
// the far right, OK 28 wide left of it), write the digits back; Escape does not.
TEST_F(KeypadTest, CaptionOkAndTheCloseBoxSaveWithTheClampEscapeDoesNot) {
    struct Case {
        const char* name;
        int how; // 0 caption OK, 1 close box, 2 Escape
        int expected;
    } cases[] = {{"caption OK", 0, 600}, {"close box", 1, 600}, {"escape", 2, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COwnerDialog owner(3, 0);
        owner.m_start = 12;
        int value = -1, changes = 0;
        bool ended = false;
        q5::ui::SetModalHook([&](HWND, UINT id) {
            if (id == kOwnerTemplate) {
                CRect r;
                owner.m_edit->m_pKeypad->GetWindowRect(&r);
                q5::ui::InjectClick(r.CenterPoint().x, r.CenterPoint().y);
            } else {
                CDlgKeysEF& keys = owner.m_keys;
                PressKey(keys, 0, 9); // 912, above the maximum 600
                Pump();
                // Counted after the key press, so the difference covers only what closing the
                // keypad sends.
                const int before = owner.m_changes;
                CRect w;
                keys.GetWindowRect(&w);
                // One pixel of border, the 2-pixel margin and half of the 16-pixel box. The OK
                // centre also passes the close box, another gap of 2 and half of its own 28, which
                // puts it 35 from the right edge.
                const int y = w.top + 1 + 2 + 8;
                const int closeX = w.right - 1 - 2 - 8, okX = w.right - 1 - 2 - 16 - 2 - 14;
                if (c.how == 2) {
                    q5::ui::InjectKey(VK_ESCAPE, true), q5::ui::InjectKey(VK_ESCAPE, false);
                } else {
                    q5::ui::InjectClick(c.how == 0 ? okX : closeX, y);
                }
                Pump();
                value = owner.m_edit->GetData();
                changes = owner.m_changes - before;
                // ContinueModal turns false once the keypad has been told to end, so this shows
                // that the input itself closed it.
                ended = !keys.ContinueModal();
                if (!ended)
                    keys.EndDialog(IDCANCEL);  // a failure, not a hang
            }
        });
        owner.DoModal();
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(changes > 0, c.how != 2);
        EXPECT_TRUE(ended);
    }
}

TEST_F(KeypadTest, FractionDigitsAndTheAllButtons) {
    COwnerDialog owner(3, 2);
    owner.m_start = 4205; // 42.05
    int fraction = -1, whole = -1;
    int after9 = 0;
    Run(owner, [&](CDlgKeysEF& keys) {
        fraction = keys.m_nValueM;
        whole = keys.m_nValueP;
        keys.SendMessage(WM_COMMAND, MAKEWPARAM(CDlgKeysEF::kNineButton, BN_CLICKED), 0);
        // Five columns of 9 add up to 45, which shows that the button reaches the fraction columns
        // as well.
        for (int i = 0; i < 5; ++i)
            after9 += keys.m_pLines[i]->m_nDigit;
        keys.SendMessage(WM_COMMAND, MAKEWPARAM(CDlgKeysEF::kZeroButton, BN_CLICKED), 0);
        // With all digits zero the display is 0.00: the leading columns are blank, but the ones
        // and the fraction digits still count.
        EXPECT_FALSE(keys.m_pLines[0]->m_nSignificant);
        EXPECT_TRUE(keys.m_pLines[2]->m_nSignificant);
        EXPECT_TRUE(keys.m_pLines[3]->m_nSignificant);
        // Column 4 is the hundredths, so the digits read 000.07 and the saved value is 7.
        PressKey(keys, 4, 7);
        Pump();
        keys.OnOK();
        EXPECT_EQ(owner.m_edit->GetData(), 7);
    });
    EXPECT_EQ(whole, 42);
    EXPECT_EQ(fraction, 5);
    EXPECT_EQ(after9, 45);
}

} // namespace
