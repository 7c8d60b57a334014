// Memory check, message-box requests, error texts, help requests, the wait
// state, the version text and the HID query.
#include "Address.h"
#include "CL.h"
#include "DataD.h"
#include "LF.h"

#include <platform/clock.h>
#include <platform/registry.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Calls the CL and CDataD helpers and checks what reaches windows, the box recorder, the registry
// and the clock. Box requests travel as posted messages: MainWindowFixture registers a main window
// on the test's thread, and Requests drains its queue and frees the texts. HelpTest adds a viewer
// window whose procedure records WM_COPYDATA through s_seen. The main window registration and
// s_seen are global, so each fixture sets them up and takes them down in order.
LRESULT CALLBACK QuietProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return ::DefWindowProc(h, m, w, l);
}

// A main window on the test's thread; posted box requests are collected.
class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_main = q5::CreateWindowHandle(&QuietProc, _T("Zentor Main"));
        q5::SetMainWindow(m_main);
    }
    void TearDown() override {
        // Unregistered before the window is destroyed, so no request can be posted to a dead
        // handle.
        q5::SetMainWindow(nullptr);
        ::DestroyWindow(m_main);
    }
    // The texts and styles of the box requests posted so far (freed here).
    std::vector<std::pair<std::u16string, WPARAM>> Requests() {
        std::vector<std::pair<std::u16string, WPARAM>> out;
        MSG msg;
        while (::PeekMessage(&msg, m_main, 0, 0, PM_REMOVE)) {
            auto* text = reinterpret_cast<TCHAR*>(msg.lParam);
            if (msg.message == WM_MESSAGE_BOX)
                out.emplace_back(text, msg.wParam);
            // Both kinds carry a heap array in lParam that the receiver owns. Log lines are freed
            // too, but not returned, so they never count as box requests.
            if (msg.message == WM_MESSAGE_BOX || msg.message == WM_LOG_LINE)
                delete[] text;
        }
        return out;
    }

    q5::test::TempRoots roots;
    HWND m_main = nullptr;
};

using ClMessagesTest = MainWindowFixture;

TEST_F(ClMessagesTest, BoxRequestsArePostedCopies) {
    TCHAR text[] = u"Проверка";
    CDataD::PMMessBox(text, MB_ICONERROR);
    // Changing the caller's buffer after the post shows that the queued text is a separate copy.
    text[0] = u'X';
    auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].first, u"Проверка");
    EXPECT_EQ(requests[0].second, WPARAM(MB_ICONERROR));
}

TEST_F(ClMessagesTest, NoMainWindowLosesTheRequestSilently) {
    q5::SetMainWindow(nullptr);
    CDataD::PMMessBox(_T("lost"), MB_ICONERROR);
    q5::SetMainWindow(m_main);
    // Requests reads the queue of m_main itself, so a text posted there despite the missing
    // registration would still show up.
    EXPECT_TRUE(Requests().empty());
}

TEST_F(ClMessagesTest, SystemErrorTexts) {
    // Code 0 means success and posts nothing, not even the context text.
    CL::MyFormatMessage(0, _T("ctx"));
    EXPECT_TRUE(Requests().empty());
    CL::MyFormatMessage(123456789, _T("ctx"));
    auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    // A code without a system text falls back to its number, followed by a space and the context.
    EXPECT_EQ(requests[0].first, u"Unknown Error 123456789 ctx");
    CL::MyFormatMessage(ERROR_FILE_NOT_FOUND, _T("\\a.ini"));
    requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].first, q5::ErrorMessageText(ERROR_FILE_NOT_FOUND) + u" \\a.ini");
}

TEST_F(ClMessagesTest, ExceptionTexts) {
    CFileException e(CFileException::fileNotFound, ERROR_FILE_NOT_FOUND, _T("\\x.txt"));
    // The expected text is taken from the same exception, so the check does not depend on the
    // wording or language of the system message.
    TCHAR own[256] = {};
    e.GetErrorMessage(own, 256);
    CL::ExceptionMessage(&e, _T(" ReadFileString"));
    auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Two spaces come before the name: one is added by ExceptionMessage, the other belongs to the
    // argument.
    EXPECT_EQ(requests[0].first, u"Error:" + std::u16string(own) + u"  ReadFileString");
    EXPECT_EQ(requests[0].second, WPARAM(MB_ICONERROR));
}

TEST_F(ClMessagesTest, FileErrorsOfTheHelpersArePosted) {
    // The parent folder does not exist under the fresh roots, so the file cannot be created.
    CString path(_T("\\nothing\\here.bin"));
    CL::SetEndOfFileByName(&path, 0, 255, 4);
    auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].first, u"Cannot Create File: \\nothing\\here.bin");
}

TEST_F(ClMessagesTest, SaveQuestionAndDoNotSave) {
    q5::test::MessageBoxRecorder boxes;
    EXPECT_EQ(CL::_SAVE_QUESTION(m_main), IDYES);
    // The question answers IDYES without showing a box.
    EXPECT_EQ(boxes.Count(), 0u);
    boxes.Script({IDOK});
    EXPECT_EQ(CL::_MESSAGE_DONOTSAVE(m_main), IDOK);
    auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"Данные не могут быть сохранены!");
    EXPECT_EQ(shown[0].caption, u"Zentor Main");
    // Only the icon bits are compared; the button and modality flags may differ.
    EXPECT_EQ(shown[0].type & MB_ICONMASK, UINT(MB_ICONERROR));
}

std::vector<UINT> g_mainSeen;

// Sees the messages that are sent to the window. Posted ones wait in the queue and have to be
// collected by the test's own loop.
LRESULT CALLBACK SeeingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    g_mainSeen.push_back(m);
    return ::DefWindowProc(h, m, w, l);
}

TEST(ClMemoryCheck, NonNullPointerDoesNothing) {
    // The fatal path tells the main window, logs and shows a box: none of that
    // may happen for a pointer that is there.
    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
    HWND main = q5::CreateWindowHandle(&SeeingProc, _T("Zentor Main"));
    q5::SetMainWindow(main);
    // Creating the window may already have sent messages to SeeingProc, so the record starts
    // afresh here.
    g_mainSeen.clear();
    int x = 0;
    CL::_CHECK_MEM(&x, 37002);
    MSG msg;
    while (::PeekMessage(&msg, main, 0, 0, PM_REMOVE)) {
        // The loop does not dispatch, so posted messages are added by hand to the same record as
        // the sent ones.
        g_mainSeen.push_back(msg.message);
        if (msg.message == WM_MESSAGE_BOX || msg.message == WM_LOG_LINE)
            delete[] reinterpret_cast<TCHAR*>(msg.lParam);
    }
    EXPECT_TRUE(g_mainSeen.empty());
    EXPECT_EQ(boxes.Count(), 0u);
    q5::SetMainWindow(nullptr);
    ::DestroyWindow(main);
}

TEST(ClMemoryCheckDeathTest, NullPointerEndsTheProcessWithCode8) {
    // The threadsafe style runs the test again in a fresh process, so the child does not inherit a
    // half-copied set of threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            q5::test::TempRoots roots;
            q5::test::MessageBoxRecorder boxes;
            CL::_CHECK_MEM(nullptr, 37005);
        },
        ::testing::ExitedWithCode(8), "");
}

// ---- Help requests ----------------------------------------------------------

struct CopyDataSeen {
    std::vector<std::pair<ULONG_PTR, std::u16string>> requests;
    // Byte counts, parallel to requests by index. They show whether a terminator was counted.
    std::vector<DWORD> sizes;
};
// A window procedure has no fixture object at hand, so it reaches the running test's record
// through this pointer. While it is null, WM_COPYDATA gets default handling.
CopyDataSeen* s_seen = nullptr;

LRESULT CALLBACK ViewerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_COPYDATA && s_seen) {
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
        // The text is copied because WM_COPYDATA data is valid only during the call. Its length
        // comes from cbData, two bytes per character, and not from a terminator.
        s_seen->requests.emplace_back(cds->dwData,
                                      std::u16string(static_cast<const char16_t*>(cds->lpData), cds->cbData / 2));
        s_seen->sizes.push_back(cds->cbData);
        return TRUE;
    }
    return ::DefWindowProc(h, m, w, l);
}

class HelpTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        s_seen = &m_seen;
    }
    void TearDown() override {
        // Cleared first, because m_seen dies with the fixture while this pointer lives on.
        s_seen = nullptr;
        if (m_viewer)
            ::DestroyWindow(m_viewer);
        MainWindowFixture::TearDown();
    }
    // The title matters, as the sender picks the viewer by it. A second call overwrites m_viewer,
    // so the test must destroy the earlier window itself.
    void OpenViewer(LPCTSTR title) { m_viewer = q5::CreateWindowHandle(&ViewerProc, title); }
    void WriteDefault(const std::string& text) {
        // The stream does not create folders, so they have to exist before the file is opened.
        std::filesystem::create_directories(roots.Instrument() + "/SD_CARD/Korvane/E1");
        std::ofstream(roots.Instrument() + "/SD_CARD/Korvane/E1/default.txt", std::ios::binary) << text;
    }

    CopyDataSeen m_seen;
    HWND m_viewer = nullptr;
};

TEST_F(HelpTest, TopicsUpToThirtyOneCharactersAreSent) {
    OpenViewer(_T("Help"));
    // The two sides of the limit: 31 characters are sent, 32 are dropped without a message.
    std::u16string t31(31, u'a'), t32(32, u'b');
    CL::PM_ExecuteHelp(t32.c_str());
    EXPECT_TRUE(m_seen.requests.empty());
    CL::PM_ExecuteHelp(t31.c_str());
    CL::PM_ExecuteHelp(nullptr);
    ASSERT_EQ(m_seen.requests.size(), 2u);
    EXPECT_EQ(m_seen.requests[0].first, 77u);
    EXPECT_EQ(m_seen.requests[0].second, t31);
    // 31 characters of two bytes make 62, so the terminator is not sent.
    EXPECT_EQ(m_seen.sizes[0], 62u);
    // A null topic becomes this fixed text; its 12 characters give the 24 bytes below.
    EXPECT_EQ(m_seen.requests[1].second, u"HELP_REFRESH");
    EXPECT_EQ(m_seen.sizes[1], 24u);
}

TEST_F(HelpTest, WindowTitleFromDefaultTextIsUpperCased) {
    WriteDefault("HelpWindowName=MyViewer\r\n");
    OpenViewer(_T("Help"));
    CL::PM_ExecuteHelp(_T("WinMain"));
    // The name from the file replaces the default title, so a window called Help is no longer
    // found.
    EXPECT_TRUE(m_seen.requests.empty());
    ::DestroyWindow(m_viewer);
    OpenViewer(_T("MYVIEWER"));
    CL::PM_ExecuteHelp(_T("WinMain"));
    ASSERT_EQ(m_seen.requests.size(), 1u);
    EXPECT_EQ(m_seen.requests[0].second, u"WinMain");
}

TEST_F(HelpTest, NoViewerAndNoProgramDoesNothing) {
    CL::PM_ExecuteHelp(nullptr);
    CL::PM_ExecuteHelp(_T("WinMain"));
    EXPECT_TRUE(m_seen.requests.empty());
    // With neither a viewer window nor a program name, the request is dropped and the user is not
    // told.
    EXPECT_TRUE(Requests().empty());
}

TEST_F(HelpTest, AProgramThatCannotStartIsReported) {
    WriteDefault("HelpProgramName=broken.exe\r\n");
    // Not a program: the start fails.
    std::ofstream(roots.Instrument() + "/SD_CARD/Korvane/E1/BROKEN.EXE") << "not a program";
    CL::PM_ExecuteHelp(_T("RegMetErr"));
    auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The message names the requested topic, not the program that failed to start.
    EXPECT_EQ(requests[0].first, u"Не удалось запустить: RegMetErr");
}

// ---- Wait window, versions, HID --------------------------------------------

TEST(WaitWindow, DeadlineOfTheFirstBeginUntilTheEnd) {
    q5::ScopedManualClock clock(5000);
    // All bits set stands for no wait in progress.
    EXPECT_EQ(CDataD::TimeStopWaitCursor(), 0xFFFFFFFFu);
    CDataD::PMBeginWaitCursor();
    // The deadline lies 15000 ms after the begin: 5000 + 15000 = 20000.
    EXPECT_EQ(CDataD::TimeStopWaitCursor(), 20000u);
    clock.Advance(3000);
    CDataD::PMBeginWaitCursor();
    // The second begin comes at 8000 but does not move the deadline of the first.
    EXPECT_EQ(CDataD::TimeStopWaitCursor(), 20000u);
    CDataD::PMEndWaitCursor();
    // One end closes both begins; they are not counted.
    EXPECT_EQ(CDataD::TimeStopWaitCursor(), 0xFFFFFFFFu);
    CDataD::PMBeginWaitCursor();
    // A begin after the end starts a new deadline: 8000 + 15000 = 23000.
    EXPECT_EQ(CDataD::TimeStopWaitCursor(), 23000u);
    CDataD::PMEndWaitCursor();
    CDataD::CloseWait();
}

TEST(Versions, LastTwoCharactersWithoutDots) {
    const std::pair<const TCHAR*, const TCHAR*> cases[] = {
        {u"FileVersion", u"05"}, {u"ProductVersion", u"05"}, {u"NoSuchKey", u""}};
    for (const auto& [key, expected] : cases) {
        CString k(key), out(_T("x"));
        CL::GetResourceVersionString(k, out);
        // The key's length labels a failing case: 11, 14 or 9.
        EXPECT_EQ(out, CString(expected)) << std::u16string(key).size();
    }
    CString same(_T("FileVersion"));
    // Key and result are the same object here, so the key must be used up before the result is
    // written.
    CL::GetResourceVersionString(same, same);
    EXPECT_EQ(same, CString(_T("05")));
}

TEST(MouseDriver, HidEntriesUnderActiveDrivers) {
    q5::test::TempRoots roots;
    EXPECT_FALSE(CL::QueryMouseDriver());
    auto addDriver = [](LPCTSTR sub, LPCTSTR name, LPCTSTR key) {
        HKEY h = nullptr;
        CString path = CString(_T("Drivers\\Active\\")) + sub;
        // A failed ASSERT leaves only this lambda; the test itself goes on.
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        // The size of a REG_SZ value is in bytes and includes the terminator: HID1: takes 2 * (5 +
        // 1) = 12.
        auto set = [h](LPCTSTR value, LPCTSTR text) {
            ::RegSetValueExW(h, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                             DWORD(2 * (std::u16string(text).size() + 1)));
        };
        set(_T("Name"), name);
        set(_T("Key"), key);
        ::RegCloseKey(h);
    };
    addDriver(_T("01"), _T("COM1:"), _T("Drivers\\BuiltIn\\Serial"));
    EXPECT_FALSE(CL::QueryMouseDriver());
    addDriver(_T("02"), _T("HID1:"), _T("Drivers\\USB\\hid_class\\1"));
    EXPECT_TRUE(CL::QueryMouseDriver());
}

TEST(MouseDriver, ClientDriverInstanceKey) {
    q5::test::TempRoots roots;
    HKEY h = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, _T("Drivers\\Active\\07"), 0, nullptr, 0, KEY_WRITE, nullptr, &h,
                                nullptr),
              ERROR_SUCCESS);
    // No Name value is written for this driver, so the Key text alone has to be enough. Here Hid
    // is a path element of its own, unlike hid_class above.
    const TCHAR key[] = u"Drivers\\USB\\ClientDrivers\\Hid\\Instance_3";
    ::RegSetValueExW(h, _T("Key"), 0, REG_SZ, reinterpret_cast<const BYTE*>(key), sizeof key);
    ::RegCloseKey(h);
    EXPECT_TRUE(CL::QueryMouseDriver());
}

} // namespace

namespace {

// The code the fake picker returns. Only 0 also fills in the time.
LRESULT s_pickerAnswer = 0;

LRESULT CALLBACK PickerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == 0x1001) {  // the picker's "get system time"
        if (s_pickerAnswer == 0) {
            // The fields run year, month, weekday, day, so 3, 1, 5 mean March, Monday, the 5th.
            auto* st = reinterpret_cast<SYSTEMTIME*>(l);
            *st = SYSTEMTIME{2012, 3, 1, 5, 14, 7, 9, 0};
        }
        return s_pickerAnswer;
    }
    return ::DefWindowProc(h, m, w, l);
}

TEST(PickerTime, ValidAnswerSetsTheTimeOtherCodesLeaveIt) {
    HWND picker = q5::CreateWindowHandle(&PickerProc, _T("picker"));
    CTime t(2000, 1, 1, 0, 0, 0);
    s_pickerAnswer = 1;
    EXPECT_EQ(CL::PM_GetPickerWndTime(picker, t), 1u);
    // The code is passed through, and the caller's time stays as it was.
    EXPECT_EQ(t.GetYear(), 2000);
    s_pickerAnswer = 0;
    EXPECT_EQ(CL::PM_GetPickerWndTime(picker, t), 0u);
    EXPECT_EQ(t.GetYear(), 2012);
    EXPECT_EQ(t.GetDay(), 5);
    EXPECT_EQ(t.GetHour(), 14);
    EXPECT_EQ(t.GetSecond(), 9);
    ::DestroyWindow(picker);
}

} // namespace
