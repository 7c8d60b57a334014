// The window library's message box: wrapping with the fixed-metric test
// face, the size and button row of each button set, tab order and results.
#include "MyMessageBox.h"
#include "QentisFixture.h"

#include <platform/input_script.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <string>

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

// A window whose button asks in the box, of the kinds queued, as the
// instrument's windows ask; an input script drives it.
class CAskingWindow : public CWnd {
public:
    static constexpr UINT kAsk = 100;
    CAskingWindow() {
        CreateEx(0, AfxRegisterWndClass(0), u"Спрашивает", WS_POPUP | WS_VISIBLE, 0, 0, 320, 200, nullptr, nullptr);
        m_button.Create(u"Спросить", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 110, 40), this, kAsk);
        SetActiveWindow();
    }
    ~CAskingWindow() override {
        if (m_hWnd)
            DestroyWindow();
    }
    BOOL OnCommand(WPARAM w, LPARAM l) override {
        if (LOWORD(w) != kAsk)
            return CWnd::OnCommand(w, l);
        const UINT type = types.empty() ? UINT(MB_OK) : types.front();
        if (!types.empty())
            types.pop_front();
        CMyMessageBox box;
        results.push_back(MyMessageBox(box, u"Удалить сеанс ?", u"Проба", type, RGB(0, 0, 0)));
        return TRUE;
    }
    std::deque<UINT> types;
    std::vector<int> results;

private:
    CButton m_button;
};

class ScriptedMessageBoxTest : public QentisTest {
protected:
    void TearDown() override {
        q5::ui::StopInputScript();
        q5::ui::SetModalHook(nullptr);
        QentisTest::TearDown();
    }
    // Runs the script until its end; the errors it reported.
    std::vector<std::string> RunScript(const std::string& text) {
        const std::string path = roots.Root() + "/answers.txt";
        std::ofstream(path, std::ios::binary) << text;
        std::vector<std::string> errors;
        EXPECT_TRUE(q5::ui::StartInputScript(path, [&](const std::string& m) {
            errors.push_back(m);
            std::fprintf(stderr, "%s\n", m.c_str());
        }));
        MSG m;
        while ((q5::ui::InputScriptRunning() || ::PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) &&
               ::GetMessage(&m, nullptr, 0, 0))
            ::DispatchMessage(&m);
        return errors;
    }
    CAskingWindow window;
};

// The kinds of box the instrument asks in, with the words of the buttons it
// shows (a set it has no row for shows OK).
struct OwnBoxKind {
    UINT type;
    std::vector<std::string> buttons;
};
const OwnBoxKind kOwnBoxKinds[] = {
    {MB_OK | MB_ICONHAND, {"ok"}},
    {MB_OKCANCEL | MB_ICONQUESTION, {"ok", "cancel"}},
    {MB_YESNOCANCEL | MB_DEFBUTTON3, {"yes", "no", "cancel"}},
    {MB_YESNO | MB_ICONQUESTION, {"yes", "no"}},
    {MB_RETRYCANCEL, {"ok"}},
};
const std::pair<const char*, int> kWords[] = {{"ok", 1},    {"cancel", 2}, {"abort", 3},
                                              {"retry", 4}, {"ignore", 5}, {"yes", 6},
                                              {"no", 7},    {"tryagain", 10}, {"continue", 11}};

// A script's answer, armed before the step that brings the box, is the
// box's result when the box shows that button, as for the system's boxes;
// the box is then not shown.
TEST_F(ScriptedMessageBoxTest, AnInputScriptsAnswerIsTheResultWhenTheBoxShowsThatButton) {
    int shown = 0;
    q5::ui::SetModalHook([&](HWND dialog, UINT) {
        ++shown;
        ::PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    std::string script;
    std::vector<int> expected;
    for (const OwnBoxKind& kind : kOwnBoxKinds)
        for (const auto& [word, id] : kWords)
            if (std::find(kind.buttons.begin(), kind.buttons.end(), word) != kind.buttons.end()) {
                window.types.push_back(kind.type);
                script += "answer " + std::string(word) + "\npress 100\n";
                expected.push_back(id);
            }
    ASSERT_EQ(expected.size(), 9u);
    const std::vector<std::string> errors = RunScript(script);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(window.results, expected);
    EXPECT_EQ(shown, 0);
    // Without an answer armed, the box shows and its button answers.
    window.types.push_back(MB_YESNO);
    EXPECT_TRUE(RunScript("press 100\n").empty());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(window.results.back(), IDCANCEL);
}

// A word the box shows no button for: the box is not answered, its caller
// never hears a button, and the program ends with code 5 naming the line.
TEST_F(ScriptedMessageBoxTest, AnAnswerTheBoxHasNoButtonForEndsTheProgramWithCode5) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A box that shows after all is ended, so that the child ends and says
    // what its caller heard.
    q5::ui::SetModalHook([](HWND dialog, UINT) { ::PostMessage(dialog, WM_COMMAND, IDCANCEL, 0); });
    const std::pair<UINT, const char*> refused[] = {{MB_OK, "cancel"}, {MB_OKCANCEL, "yes"}, {MB_YESNOCANCEL, "ok"},
                                                    {MB_YESNO, "cancel"}, {MB_RETRYCANCEL, "retry"}};
    for (const auto& [type, word] : refused) {
        SCOPED_TRACE(word);
        window.types = {type};
        EXPECT_EXIT(
            {
                RunScript("answer " + std::string(word) + "\npress 100\n");
                std::fprintf(stderr, "the caller heard %d\n", window.results.empty() ? 0 : window.results.back());
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(5),
            "answers\\.txt:1: the message box .* has no button \"" + std::string(word) + "\"; it is not answered");
    }
}

} // namespace
