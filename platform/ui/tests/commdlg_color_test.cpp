// The colour dialog driven through the modal hook with injected clicks: the
// colour chosen, cancel, the preselected colour, custom colours, and a
// program's own dialog derived from CColorDialog.
#include "control_fixture.h"

#include <platform/commdlg.h>

#include <functional>

namespace {

using q5::test::ControlTest;
using q5::test::Pump;

class ColorDlgTest : public ControlTest {
protected:
    // The hook goes first, because its script refers to local variables of the test that has just
    // ended.
    void TearDown() override {
        q5::ui::SetModalHook(nullptr);
        ControlTest::TearDown();
    }
    // Runs the script once the dialog is up; the script ends it.
    static void OnDialog(std::function<void(HWND)> script) {
        // The hook keeps its own copy of the script and is called while the dialog is up inside
        // DoModal or ChooseColor. The first pump lets the dialog paint, so a script may read
        // pixels at once.
        q5::ui::SetModalHook([script](HWND dialog, UINT) {
            Pump();
            script(dialog);
            Pump();
        });
    }
    static void ClickItem(HWND dialog, int id) {
        HWND item = GetDlgItem(dialog, id);
        ASSERT_NE(item, nullptr) << id;
        Click(item);
    }
    // Reads the three number fields back as a colour. An empty field counts as 0.
    static COLORREF Edits(HWND dialog) {
        return RGB(GetDlgItemInt(dialog, COLOR_RED, nullptr, FALSE), GetDlgItemInt(dialog, COLOR_GREEN, nullptr, FALSE),
                   GetDlgItemInt(dialog, COLOR_BLUE, nullptr, FALSE));
    }
    // What the screen shows at the centre of a control, and at its edge.
    static COLORREF Shown(HWND dialog, int id, bool edge = false) {
        // Pending painting is finished first, or the pixel could still show the state before the
        // last click.
        UpdateWindow(dialog);
        Pump();
        RECT r{};
        GetWindowRect(GetDlgItem(dialog, id), &r);
        // The left edge at mid-height is where a swatch's frame shows. The centre gives the colour
        // it holds.
        const int x = edge ? r.left : (r.left + r.right) / 2;
        return q5::ColorFromPixel(q5::ui::GetScreen()->Get(x, (r.top + r.bottom) / 2));
    }
    // Fields not set here stay zero. A null custom array is allowed on purpose, as one test needs
    // the dialog to refuse it.
    static CHOOSECOLOR Cc(COLORREF* custom, COLORREF initial, DWORD flags) {
        CHOOSECOLOR cc{};
        cc.lStructSize = sizeof cc;
        cc.rgbResult = initial;
        cc.lpCustColors = custom;
        cc.Flags = flags;
        return cc;
    }
};

// Row 1 holds the full hues: red first, blue sixth; the last row is greys.
constexpr int kRed = q5::ui::kColorBasicFirst + 8;
// Swatches count eight to a row, so row 1 starts at 8 and its sixth colour is 8 + 5 = 13.
constexpr int kBlue = q5::ui::kColorBasicFirst + 13;
constexpr int kWhite = q5::ui::kColorBasicFirst + 47;

TEST_F(ColorDlgTest, ClickingABasicColourAndOkGivesItsColour) {
    COLORREF edits = 0, sample = 0, framed = 0, unframed = 0;
    OnDialog([&](HWND d) {
        // Blue is clicked before red so that the frame has to move. Both edges are read
        // afterwards.
        ClickItem(d, kBlue);
        ClickItem(d, kRed);
        edits = Edits(d);
        sample = Shown(d, COLOR_CURRENT);
        framed = Shown(d, kRed, true);
        unframed = Shown(d, kBlue, true);
        ClickItem(d, IDOK);
    });
    CColorDialog dlg(RGB(1, 2, 3));
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetColor(), RGB(255, 0, 0));
    EXPECT_EQ(dlg.m_cc.rgbResult, RGB(255, 0, 0));
    EXPECT_EQ(edits, RGB(255, 0, 0));
    EXPECT_EQ(sample, RGB(255, 0, 0));
    EXPECT_EQ(framed, RGB(0, 0, 0)) << "the chosen swatch is framed";
    EXPECT_EQ(unframed, RGB(128, 128, 128)) << "the previous one is not";
}

TEST_F(ColorDlgTest, CancelLeavesColourAndCustomColours) {
    COLORREF custom[16];
    for (COLORREF& c : custom) c = RGB(9, 9, 9);
    // Both ways out go through the same checks: the colour added inside the dialog must not reach
    // the caller's array, whose first slot keeps 9, 9, 9.
    for (const int closer : {IDCANCEL, -1}) {  // -1: closing the window
        OnDialog([&](HWND d) {
            ClickItem(d, kBlue);
            ClickItem(d, COLOR_ADD);
            if (closer == IDCANCEL) ClickItem(d, IDCANCEL);
            else SendMessage(d, WM_CLOSE, 0, 0);
        });
        CHOOSECOLOR cc = Cc(custom, RGB(10, 20, 30), CC_RGBINIT | CC_FULLOPEN);
        EXPECT_FALSE(ChooseColor(&cc));
        // Cancelling returns FALSE just as a failure does. The error code of 0 is what tells the
        // two apart.
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        EXPECT_EQ(cc.rgbResult, RGB(10, 20, 30));
        EXPECT_EQ(custom[0], RGB(9, 9, 9));
    }
    OnDialog([](HWND d) { ClickItem(d, IDCANCEL); });
    CColorDialog dlg(RGB(40, 50, 60));
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.GetColor(), RGB(40, 50, 60));
}

TEST_F(ColorDlgTest, TheInitialColourIsPreselectedOnlyWithRgbInit) {
    struct Case {
        COLORREF initial;
        DWORD flags;
        COLORREF shown;
        int framed;  // swatch framed, 0 for none
    };
    // A colour among the basic ones gets its swatch framed, and 10, 20, 30 has none. Without
    // CC_RGBINIT the initial colour is ignored and the dialog starts at black, swatch 40. In
    // 0xFF0A141E the low byte 0x1E is red, so the colour is 30, 20, 10.
    const Case cases[] = {
        {RGB(10, 20, 30), CC_RGBINIT, RGB(10, 20, 30), 0},
        {RGB(0, 0, 255), CC_RGBINIT | CC_ANYCOLOR, RGB(0, 0, 255), kBlue},
        {RGB(255, 255, 255), CC_RGBINIT, RGB(255, 255, 255), kWhite},
        {RGB(10, 20, 30), 0, RGB(0, 0, 0), q5::ui::kColorBasicFirst + 40},
        {0xFF0A141E, CC_RGBINIT, RGB(30, 20, 10), 0},  // the top byte is not part of the colour
    };
    COLORREF custom[16] = {};
    for (COLORREF& c : custom) c = RGB(255, 255, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.initial << " flags " << c.flags);
        COLORREF edits = 0, sample = 0, frame = 0;
        OnDialog([&](HWND d) {
            edits = Edits(d);
            sample = Shown(d, COLOR_CURRENT);
            // A case without a frame reads no swatch, so it checks the colour only.
            if (c.framed) frame = Shown(d, c.framed, true);
            ClickItem(d, IDOK);
        });
        CHOOSECOLOR cc = Cc(custom, c.initial, c.flags);
        ASSERT_TRUE(ChooseColor(&cc));
        EXPECT_EQ(edits, c.shown);
        EXPECT_EQ(sample, c.shown);
        if (c.framed) {
            EXPECT_EQ(frame, RGB(0, 0, 0));
        }
        EXPECT_EQ(cc.rgbResult, c.shown) << "OK at once gives the colour shown";
    }
}

TEST_F(ColorDlgTest, TypedValuesAndAddedCustomColoursComeBackOnOk) {
    COLORREF custom[16];
    for (COLORREF& c : custom) c = RGB(255, 255, 255);
    custom[3] = RGB(1, 2, 3);
    COLORREF sample = 0, slot0 = 0;
    OnDialog([&](HWND d) {
        SetDlgItemText(d, COLOR_RED, u"12");
        SetDlgItemText(d, COLOR_GREEN, u"300");  // above 255 counts as 255
        SetDlgItemText(d, COLOR_BLUE, u"");      // empty counts as 0
        sample = Shown(d, COLOR_CURRENT);
        // Adding fills slot 0 first. Without the click on slot 3 below, the next addition would go
        // to slot 1, so custom[1] staying white shows that the click moved the target.
        ClickItem(d, COLOR_ADD);  // into slot 0
        slot0 = Shown(d, q5::ui::kColorCustomFirst);
        ClickItem(d, q5::ui::kColorCustomFirst + 3);  // picks 1,2,3 and makes slot 3 the next one filled
        ClickItem(d, kBlue);
        ClickItem(d, COLOR_ADD);
        // Clicking a filled slot chooses its colour, so OK returns 12, 255, 0 and not the blue
        // picked before it.
        ClickItem(d, q5::ui::kColorCustomFirst);
        ClickItem(d, IDOK);
    });
    CHOOSECOLOR cc = Cc(custom, 0, 0);
    ASSERT_TRUE(ChooseColor(&cc));
    EXPECT_EQ(sample, RGB(12, 255, 0));
    EXPECT_EQ(slot0, RGB(12, 255, 0));
    EXPECT_EQ(custom[0], RGB(12, 255, 0));
    EXPECT_EQ(custom[3], RGB(0, 0, 255));
    EXPECT_EQ(custom[1], RGB(255, 255, 255));
    EXPECT_EQ(cc.rgbResult, RGB(12, 255, 0)) << "the custom colour clicked last";
}

TEST_F(ColorDlgTest, BadStructuresFailWithoutADialog) {
    // Should a dialog appear after all, the script notes it and cancels, so the test fails at the
    // end and does not hang.
    bool shown = false;
    OnDialog([&](HWND d) {
        shown = true;
        ClickItem(d, IDCANCEL);
    });
    COLORREF custom[16] = {};
    CHOOSECOLOR wrongSize = Cc(custom, 0, 0);
    wrongSize.lStructSize = sizeof wrongSize - 4;
    CHOOSECOLOR noCustom = Cc(nullptr, 0, 0);
    // Each call must replace the error code of the one before, and a null pointer is reported like
    // absent custom colours.
    const std::pair<CHOOSECOLOR*, DWORD> cases[] = {
        {&wrongSize, CDERR_STRUCTSIZE}, {&noCustom, CDERR_INITIALIZATION}, {nullptr, CDERR_INITIALIZATION}};
    for (const auto& [cc, error] : cases) {
        EXPECT_FALSE(ChooseColor(cc));
        EXPECT_EQ(CommDlgExtendedError(), error);
    }
    EXPECT_FALSE(shown);
}

// A program's colour dialog: its own caption, set when the dialog starts, and
// its own message-map entries beside the base's.
class CLineColorDialog : public CColorDialog {
public:
    explicit CLineColorDialog(COLORREF initial) : CColorDialog(initial) {}
    BOOL OnInitDialog() override {
        // The base sets up the dialog first and the caption follows, so nothing the base does can
        // replace it.
        CColorDialog::OnInitDialog();
        SetWindowText(m_strCaption);
        ++m_inits;
        return TRUE;
    }
    CString m_strCaption = u"Цвет линий";
    int m_inits = 0;
    int m_helps = 0;

protected:
    BOOL OnHelpInfo(HELPINFO*) {
        ++m_helps;
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

// Naming CColorDialog as the base passes messages without an entry here on to its map, so the
// swatches and OK go on working.
BEGIN_MESSAGE_MAP(CLineColorDialog, CColorDialog)
    ON_WM_HELPINFO()
END_MESSAGE_MAP()

TEST_F(ColorDlgTest, ADerivedDialogRunsItsOwnInitAndMessageMap) {
    std::u16string caption;
    COLORREF edits = 0;
    OnDialog([&](HWND d) {
        caption = TextOf(d);
        edits = Edits(d);
        // Sent without a HELPINFO, which the handler does not look at. The test only counts that
        // the entry was reached.
        SendMessage(d, WM_HELP, 0, 0);
        ClickItem(d, kRed);
        ClickItem(d, IDOK);
    });
    CLineColorDialog dlg(RGB(255, 128, 64));
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_inits, 1);
    EXPECT_EQ(dlg.m_helps, 1);
    EXPECT_EQ(caption, u"Цвет линий");
    EXPECT_EQ(edits, RGB(255, 128, 64));
    EXPECT_EQ(dlg.m_cc.rgbResult, RGB(255, 0, 0));
}

} // namespace
