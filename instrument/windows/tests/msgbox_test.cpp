// The window library's message box: wrapping with the fixed-metric test
// face, the size and button row of each button set, tab order and results.
#include "MyMessageBox.h"
#include "QentisFixture.h"

#include <cstdlib>
#include <functional>
#include <map>

using namespace qentis_test;

namespace {

struct Seen {
    CRect window;
    std::vector<std::pair<UINT, CRect>> buttons;  // in tab order
    int lines = 0;
    int pictureWidth = 0;
    CSize button;
    int lineHeight = 0;
    int averageWidth = 0;
};

class MessageBoxTest : public QentisTest {
protected:
    // Runs the box; the hook looks at it and then does what the test asks.
    int Run(const char16_t* text, UINT type, std::function<void(HWND)> act) {
        CMyMessageBox box;
        q5::ui::SetModalHook([&](HWND dialog, UINT) {
            Look(dialog, box);
            act(dialog);
        });
        const int result = MyMessageBox(box, text, u"Проба", type, RGB(0, 0, 0));
        q5::ui::SetModalHook(nullptr);
        return result;
    }
    void Look(HWND dialog, CMyMessageBox& box) {
        seen = Seen{};
        CWnd* d = CWnd::FromHandle(dialog);
        d->GetWindowRect(&seen.window);
        for (HWND h = ::GetNextDlgTabItem(dialog, nullptr, FALSE); h;) {
            CRect r;
            ::GetWindowRect(h, &r);
            d->ScreenToClient(&r);
            seen.buttons.emplace_back(UINT(::GetDlgCtrlID(h)), r);
            h = ::GetNextDlgTabItem(dialog, h, FALSE);
            if (h && UINT(::GetDlgCtrlID(h)) == seen.buttons.front().first)
                break;
        }
        seen.lines = box.LineCount();
        seen.pictureWidth = box.PictureWidth();
        CRect sizer;
        ::GetWindowRect(::GetDlgItem(dialog, int(CMyMessageBox::kButtonSizeControl)), &sizer);
        seen.button = sizer.Size();
        CClientDC dc(d);
        CFont* old = dc.SelectObject(d->GetFont());
        TEXTMETRICW tm{};
        dc.GetTextMetrics(&tm);
        seen.averageWidth = tm.tmAveCharWidth;
        seen.lineHeight = int(dc.GetTextExtent(CString(u"Ag")).cy) + 4;
        dc.SelectObject(old);
    }
    static std::function<void(HWND)> Press(UINT id) {
        return [id](HWND d) { ::PostMessage(d, WM_COMMAND, id, 0); };
    }
    std::vector<UINT> TabOrder() const {
        std::vector<UINT> ids;
        for (const auto& b : seen.buttons)
            ids.push_back(b.first);
        return ids;
    }
    // Characters of the average width that a line of the box holds: half
    // the work area (a box is shown first to measure its font).
    int LineChars() {
        RECT work{};
        ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
        Run(u"x", 0, Press(IDOK));
        return (int(work.right - work.left) / 2) / seen.averageWidth;
    }
    // Per line of the box shown: the rightmost ink column (client x), -1 none.
    std::vector<int> InkRight(HWND dialog) const {
        ::UpdateWindow(dialog);
        std::vector<int> inkRight;
        const int h = seen.lineHeight;
        HDC screen = ::GetDC(nullptr);
        CRect client;
        ::GetClientRect(dialog, &client);
        for (int line = 0; line < seen.lines; ++line) {
            int right = -1;
            for (int y = (h / 4) * 2 + line * h; y < (h / 4) * 2 + line * h + h - 4; ++y)
                for (int x = seen.pictureWidth + 24; x < client.right; ++x) {
                    POINT p{x, y};
                    ::ClientToScreen(dialog, &p);
                    if (::GetPixel(screen, p.x, p.y) != ::GetSysColor(COLOR_BTNFACE))
                        right = std::max(right, x);
                }
            inkRight.push_back(right);
        }
        ::ReleaseDC(nullptr, screen);
        return inkRight;
    }
    CRect Button(UINT id) const {
        for (const auto& b : seen.buttons)
            if (b.first == id)
                return b.second;
        return CRect();
    }
    Seen seen;
};

TEST_F(MessageBoxTest, ResultsAreThoseOfTheSystemBoxWhateverEndsIt) {
    EXPECT_EQ(Run(u"Удалить?", 36, Press(IDYES)), IDYES);
    EXPECT_EQ(Run(u"Удалить?", 36, Press(IDNO)), IDNO);
    EXPECT_EQ(Run(u"Загрузить?", 33, Press(IDOK)), IDOK);
    EXPECT_EQ(Run(u"Загрузить?", 33, Press(IDCANCEL)), IDCANCEL);
    // Closed by other means: the result stays Cancel.
    EXPECT_EQ(Run(u"Удалить?", 36, [](HWND d) { ::PostMessage(d, WM_CLOSE, 0, 0); }), IDCANCEL);
    EXPECT_EQ(Run(u"Удалить?", 36, [](HWND d) {
                  ::PostMessage(::GetDlgItem(d, IDYES), WM_KEYDOWN, VK_ESCAPE, 0);
              }),
              IDCANCEL);
}

TEST_F(MessageBoxTest, ButtonRowsPerSetAndDefaultButton) {
    struct Row {
        UINT type;
        std::vector<UINT> order;
    } rows[] = {
        {0x10, {IDOK}},
        {0x21, {IDOK, IDCANCEL}},
        {0x121, {IDCANCEL, IDOK}},
        {0x23, {IDYES, IDNO, IDCANCEL}},
        {0x123, {IDNO, IDCANCEL, IDYES}},
        {0x223, {IDCANCEL, IDYES, IDNO}},
        {0x24, {IDYES, IDNO}},
        {0x124, {IDNO, IDYES}},
    };
    for (const Row& r : rows) {
        Run(u"Текст", r.type, Press(IDCANCEL));
        EXPECT_EQ(TabOrder(), r.order) << std::hex << r.type;
        const int W = seen.window.Width(), H = seen.window.Height();
        const int bw = int(seen.button.cx), bh = int(seen.button.cy), h = seen.lineHeight;
        EXPECT_EQ(H, ::GetSystemMetrics(SM_CYCAPTION) + 2 * ::GetSystemMetrics(SM_CYBORDER) + 6 * (h / 4) +
                         h * seen.lines + bh)
            << std::hex << r.type;
        const int top = H - (3 * (h / 4)) / 2 - ::GetSystemMetrics(SM_CYCAPTION) - 6 - bh;
        for (UINT id : r.order) {
            EXPECT_EQ(Button(id).top, top) << id;
            EXPECT_EQ(Button(id).Size(), seen.button) << id;
        }
        switch (r.type & 0xF) {
        case 0:
            EXPECT_EQ(Button(IDOK).left, (W - bw) / 2);
            EXPECT_GE(W, bw + 16);
            break;
        case 1:
            EXPECT_EQ(Button(IDOK).left, std::max(8, W / 2 - bw - 8));
            EXPECT_EQ(Button(IDCANCEL).left, std::min(W - bw - 12, W / 2 + 8));
            EXPECT_GE(W, (bw + 14) * 2);
            break;
        case 3:
            EXPECT_EQ(Button(IDYES).left, std::max(8, W / 2 - 3 * bw / 2 - 16));
            EXPECT_EQ(Button(IDNO).left, W / 2 - bw / 2 - 2);
            EXPECT_EQ(Button(IDCANCEL).left, std::min(W - bw - 12, W / 2 + bw / 2 + 8));
            EXPECT_GE(W, (bw + 12) * 3);
            break;
        case 4:
            EXPECT_EQ(Button(IDYES).left, std::max(8, W / 2 - bw - 8));
            EXPECT_EQ(Button(IDNO).left, std::min(W - bw - 12, W / 2 + 8));
            break;
        }
    }
}

TEST_F(MessageBoxTest, WidthFollowsTheTextAndThePicture) {
    // No picture: the empty text is 32 wide.
    Run(u"", 0, Press(IDOK));
    EXPECT_EQ(seen.lines, 0);
    EXPECT_EQ(seen.pictureWidth, 0);
    EXPECT_EQ(seen.window.Width(), std::max(32 + 56, int(seen.button.cx) + 16));
    // A picture adds its control's width.
    Run(u"", 0x10, Press(IDOK));
    EXPECT_GT(seen.pictureWidth, 0);
    EXPECT_EQ(seen.window.Width(), std::max(seen.pictureWidth + 32 + 56, int(seen.button.cx) + 16));
    // A long line: its width in the fixed face.
    const CString line(u"Конфигурация сохранена полностью");
    Run(line, 0x30, Press(IDOK));
    EXPECT_EQ(seen.lines, 1);
    EXPECT_EQ(seen.window.Width(), seen.pictureWidth + line.GetLength() * seen.averageWidth + 56);
}

TEST_F(MessageBoxTest, LongWordsAndTooManyLinesAreCut) {
    RECT work{};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    Run(u"x", 0, Press(IDOK));
    const int c = (int(work.right - work.left) / 2) / seen.averageWidth;
    const int L = (int(work.bottom - work.top) / 2) / (seen.lineHeight - 4);
    ASSERT_GT(c, 4);
    ASSERT_GT(L, 2);

    CString word;
    for (int i = 0; i < 2 * c + 3; ++i)
        word += u'w';
    Run(word, 0, Press(IDOK));
    EXPECT_EQ(seen.lines, 3) << "cut hard every c characters";

    CString many;
    for (int i = 0; i < L + 5; ++i)
        many += u"строка\n";
    Run(many, 0, Press(IDOK));
    EXPECT_EQ(seen.lines, L - 1);
}

// What the box shows, in both orientations (in portrait the lines are
// shorter): a line breaks at the first blank from four fifths of it on, and
// an earlier blank does not break it, so "a " and one word of c letters fill
// the first line and leave two letters for the second (ink read from the
// screen); the buttons read "Yes", "No" and "Cancel", and "OK".
TEST_F(MessageBoxTest, LinesBreakByTheRuleAndTheButtonsReadOKCancelYesNo) {
    for (const SIZE screen : {SIZE{640, 480}, SIZE{480, 640}}) {
        SCOPED_TRACE(screen.cx);
        q5::SetScreenSize(screen.cx, screen.cy);
        const int c = LineChars();
        ASSERT_GT(c, 4);
        CString text(u"a ");
        for (int i = 0; i < c; ++i)
            text += u'ж';
        std::vector<int> inkRight;  // per line: the rightmost ink column (client x), -1 none
        std::map<UINT, std::u16string> captions;
        auto readCaptions = [&](HWND dialog) {
            for (UINT id : {UINT(IDOK), UINT(IDYES), UINT(IDNO), UINT(IDCANCEL)})
                if (HWND b = ::GetDlgItem(dialog, int(id))) {
                    CString t;
                    CWnd::FromHandle(b)->GetWindowText(t);
                    captions[id] = t.GetString();
                }
        };
        Run(text, MB_YESNOCANCEL | MB_ICONQUESTION, [&](HWND dialog) {
            inkRight = InkRight(dialog);
            if (const char* dir = std::getenv("Q5_SHOT_DIR"))
                q5::ui::SaveScreenPng(std::string(dir) + "/message_box_wrapped_" + std::to_string(screen.cx) + ".png");
            readCaptions(dialog);
            ::PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        Run(u"Загрузить?", 33, [&](HWND dialog) {
            readCaptions(dialog);
            ::PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        ASSERT_EQ(inkRight.size(), 2u);
        const int x0 = seen.pictureWidth + 24, w = seen.averageWidth;
        EXPECT_GE(inkRight[0], x0 + (c - 1) * w) << "the first line is full";
        EXPECT_LT(inkRight[1], x0 + 3 * w) << "two letters are left for the second";
        EXPECT_EQ(captions[IDYES], u"Yes");
        EXPECT_EQ(captions[IDNO], u"No");
        EXPECT_EQ(captions[IDCANCEL], u"Cancel");
        EXPECT_EQ(captions[IDOK], u"OK");
    }
    q5::SetScreenSize(640, 480);
}

} // namespace
