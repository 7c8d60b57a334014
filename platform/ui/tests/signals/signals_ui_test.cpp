// The end signals in a program with windows: dialogs running modally over
// the main window close first, the innermost first, then the main window
// takes its close, so every modal loop ends and the program with it.
#include <platform/hwnd.h>
#include <platform/msgbox_ui.h>
#include <platform/signals.h>
#include <platform/signals_ui.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using q5::ui::DialogTemplate;

// Bounds the wait for the close a raised signal carries: when it has not
// come within 60 s of real time (generous for a loaded machine), the same
// close is asked without a signal, so that every modal loop ends, and the
// test fails instead of holding the run.
class CloseBound {
public:
    CloseBound()
        : m_watch([this] {
              std::unique_lock<std::mutex> lock(m_lock);
              if (!m_ended.wait_for(lock, std::chrono::seconds(60), [this] { return m_over; })) {
                  m_fired = true;
                  q5::RequestClose();
              }
          }) {}
    ~CloseBound() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_over = true;
        }
        m_ended.notify_all();
        m_watch.join();
        EXPECT_FALSE(m_fired) << "the signal's close never came: asked without it after 60 s";
    }
    CloseBound(const CloseBound&) = delete;
    CloseBound& operator=(const CloseBound&) = delete;

private:
    std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_over = false, m_fired = false;
    std::thread m_watch;
};

constexpr UINT kMain = 520, kOver = 521, kTop = 522;

// Notes the close it takes (WM_CLOSE ends a dialog through IDCANCEL).
class CNoted : public CDialog {
public:
    CNoted(UINT id, CWnd* parent, std::vector<std::string>& noted) : CDialog(id, parent), m_noted(noted) {}
    void OnCancel() override {
        m_noted.push_back(std::to_string(m_nIDHelp) + " closed");
        CDialog::OnCancel();
    }
    std::vector<std::string>& m_noted;
};

void RegisterTemplates() {
    q5::SetScreenSize(640, 480);
    for (UINT id : {kMain, kOver, kTop}) {
        DialogTemplate t;
        t.id = id;
        t.caption = u"Окно";
        t.fontFace = u"Q5 Test Fixed";
        t.cx = 100;
        t.cy = 60;
        q5::ui::RegisterDialogTemplate(t);
    }
}

TEST(EndSignalsUi, ModalDialogsCloseInnermostFirstThenTheMainWindow) {
    const q5::test::EndSignalsAtDefault defaults; // the run may ignore SIGINT and SIGHUP (nohup)
    RegisterTemplates();
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        ASSERT_TRUE(q5::ui::CloseOnEndSignals());
        std::vector<std::string> noted;
        CNoted main(kMain, nullptr, noted);
        // The main dialog runs a dialog, which runs another; the signal comes
        // while the innermost one is up.
        q5::ui::SetModalHook([&](HWND h, UINT id) {
            if (id == kMain) {
                q5::SetMainWindow(h);
                CNoted over(kOver, CWnd::FromHandle(h), noted);
                noted.push_back("over " + std::to_string(over.DoModal()));
            } else if (id == kOver) {
                CNoted top(kTop, CWnd::FromHandle(h), noted);
                noted.push_back("top " + std::to_string(top.DoModal()));
            } else {
                std::raise(signal);
            }
        });
        {
            const CloseBound bound;
            noted.push_back("main " + std::to_string(main.DoModal()));
        }
        q5::ui::SetModalHook(nullptr);
        q5::SetMainWindow(nullptr);
        EXPECT_EQ(noted, (std::vector<std::string>{"522 closed", "top 2", "521 closed", "over 2", "520 closed",
                                                   "main 2"}));
    }
}

// A box shown without a parent over a dialog (as a program shows a result)
// belongs to the main window, not to the dialog it covers: the dialog's loop
// takes its close too, after the box's, or it would hold the program.
TEST(EndSignalsUi, ABoxWithoutAParentOverADialogClosesThenTheDialogThenTheMainWindow) {
    const q5::test::EndSignalsAtDefault defaults; // the run may ignore SIGINT and SIGHUP (nohup)
    RegisterTemplates();
    ASSERT_TRUE(q5::ui::CloseOnEndSignals());
    std::vector<std::string> noted;
    CNoted main(kMain, nullptr, noted);
    q5::ui::SetModalHook([&](HWND h, UINT id) {
        if (id == kMain) {
            q5::SetMainWindow(h);
            CNoted over(kOver, CWnd::FromHandle(h), noted);
            noted.push_back("over " + std::to_string(over.DoModal()));
        } else if (id == kOver) {
            CNoted box(kTop, nullptr, noted);
            noted.push_back("box " + std::to_string(box.DoModal()));
        } else {
            std::raise(SIGTERM);
        }
    });
    {
        const CloseBound bound;
        noted.push_back("main " + std::to_string(main.DoModal()));
    }
    q5::ui::SetModalHook(nullptr);
    q5::SetMainWindow(nullptr);
    EXPECT_EQ(noted, (std::vector<std::string>{"522 closed", "box 2", "521 closed", "over 2", "520 closed",
                                               "main 2"}));
}

// Without a modal dialog the main window alone takes the close; a program
// without a main window gets the quit message.
TEST(EndSignalsUi, TheMainWindowAloneOrTheQuitMessage) {
    const q5::test::EndSignalsAtDefault defaults; // the run may ignore SIGINT and SIGHUP (nohup)
    RegisterTemplates();
    ASSERT_TRUE(q5::ui::CloseOnEndSignals());
    std::vector<std::string> noted;
    CNoted main(kMain, nullptr, noted);
    q5::ui::SetModalHook([&](HWND h, UINT) {
        q5::SetMainWindow(h);
        std::raise(SIGTERM);
    });
    {
        const CloseBound bound;
        EXPECT_EQ(main.DoModal(), IDCANCEL);
    }
    q5::ui::SetModalHook(nullptr);
    q5::SetMainWindow(nullptr);
    EXPECT_EQ(noted, std::vector<std::string>{"520 closed"});

    // A program that goes on after its close asks for the next one.
    ASSERT_TRUE(q5::ui::CloseOnEndSignals());
    MSG msg{};
    {
        const CloseBound bound;
        std::raise(SIGINT);
        while (GetMessage(&msg, nullptr, 0, 0) > 0)
            DispatchMessage(&msg);
    }
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
}

// Bounds the wait for a message box that the close should end: when it is
// still up after 60 s of real time, its first button is pressed (Yes, OK,
// Abort, Cancel), so that the test fails with that answer instead of
// holding the run.
class BoxBound {
public:
    BoxBound(const HWND& box, UINT type)
        : m_watch([this, &box, type] {
              std::unique_lock<std::mutex> lock(m_lock);
              if (!m_ended.wait_for(lock, std::chrono::seconds(60), [this] { return m_over; })) {
                  m_fired = true;
                  ::PostMessage(box, WM_COMMAND, MAKEWPARAM(q5::ui::MessageBoxButtons(type).front(), BN_CLICKED), 0);
              }
          }) {}
    ~BoxBound() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_over = true;
        }
        m_ended.notify_all();
        m_watch.join();
        EXPECT_FALSE(m_fired) << "the box stayed up after the end signal: its first button was pressed after 60 s";
    }
    BoxBound(const BoxBound&) = delete;
    BoxBound& operator=(const BoxBound&) = delete;

private:
    std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_over = false, m_fired = false;
    std::thread m_watch;
};

// A message box of every set up over the main window when the end signal
// comes: the box ends with the answer that changes nothing (Cancel, else No
// or Abort; a lone OK), never a "Yes" its caller would act on, and the main
// window takes its close right after. A box without a parent is the main
// window's too.
TEST(EndSignalsUi, EveryMessageBoxEndsWithTheAnswerThatChangesNothing) {
    const q5::test::EndSignalsAtDefault defaults; // the run may ignore SIGINT and SIGHUP (nohup)
    RegisterTemplates();
    struct Case {
        UINT type;
        int answer;
    };
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDNO},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDABORT},
        {MB_RETRYCANCEL, IDCANCEL},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCANCEL},
    };
    for (const Case& c : cases)
        for (bool parented : {true, false}) {
            SCOPED_TRACE("type " + std::to_string(c.type) + (parented ? " over the main window" : " without a parent"));
            ASSERT_TRUE(q5::ui::CloseOnEndSignals());
            std::vector<std::string> noted;
            CNoted main(kMain, nullptr, noted);
            HWND box = nullptr;
            q5::ui::SetModalHook([&](HWND h, UINT id) {
                if (id == kMain) {
                    q5::SetMainWindow(h);
                    const BoxBound bound(box, c.type);
                    const int answer = q5::ui::ShowMessageBoxDialog(parented ? h : nullptr, u"Удалить сеанс ?",
                                                                    u"VN4", c.type);
                    noted.push_back("box " + std::to_string(answer));
                } else if (id == q5::ui::kMessageBoxTemplate) {
                    box = h;
                    std::raise(SIGTERM);
                }
            });
            {
                const CloseBound bound;
                noted.push_back("main " + std::to_string(main.DoModal()));
            }
            q5::ui::SetModalHook(nullptr);
            q5::SetMainWindow(nullptr);
            EXPECT_EQ(noted, (std::vector<std::string>{"box " + std::to_string(c.answer), "520 closed", "main 2"}));
        }
}

} // namespace
