// CL and CDataD: memory check, message-box requests, error texts, the help
// request, the wait window, the version text and the USB HID query.
#include "CL.h"

#include "Address.h"
#include "CL_Internal.h"
#include "DataD.h"
#include "LF.h"
#include "Wait.h"

#include <platform/registry.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {

// Version texts of the core library's version resource, in resource order.
const TCHAR* const kVersionTexts[] = {
    u"VS_VERSION_INFO", u"StringFileInfo", u"041904B0",   u"CompanyName",   u"Korvane",
    u"FileDescription", u"Mervalo",        u"FileVersion", u"1.0.0.5",       u"InternalName",
    u"Mervalo",         u"ProductName",    u"ZentorQ5",   u"ProductVersion", u"1.0.0.5",
};
// The walk gives up after this many bytes of the resource.
constexpr std::size_t kVersionWalkBytes = 2000;

constexpr ULONG_PTR kHelpCopyDataId = 77;
constexpr int kHelpTopicMax = 31;
// The help program's command line holds at most this many characters.
constexpr int kCommandLineMax = 259;

// Deadline of the shown wait, 0xFFFFFFFF while none is shown.
std::atomic<DWORD> s_waitDeadline{0xFFFFFFFF};

constexpr DWORD kWaitTimeoutMs = 15000;
// The wait window sits this far below the main window's centre line.
[[maybe_unused]] constexpr int kWaitBelowCentre = 16;
[[maybe_unused]] constexpr int kWaitMemNumber = 0;
// The one wait window, null until first shown and after CloseWait.
CWait* s_wait = nullptr;
constexpr DWORD kFatalPauseMs = 1000;
constexpr int kFatalExitCode = 8;

CString ReadDefaultKey(const char* key, LPCTSTR def) {
    CString file = CDataD::thDEF_INI_FILENAME(0);
    CString value(def);
    if (CL::FileExists(file)) {
        CString fallback(def);
        CL::ReadFileString(key, &file, &fallback, value, true);
    }
    return value;
}

} // namespace

namespace cl_internal {

HWND MainWindow() {
    HWND main = q5::GetMainWindow();
    return (main && ::IsWindow(main)) ? main : nullptr;
}

CString MainWindowTitle() {
    HWND main = MainWindow();
    return main ? CString(q5::GetWindowTitle(main)) : CString();
}

} // namespace cl_internal

// ---- Memory check ----------------------------------------------------------

void CL::_CHECK_MEM(const void* p, int number) {
    if (p)
        return;
    CString text;
#ifdef Q5_DESKTOP
    (void)number;
    text = _T("Memory problem");
#else
    CLF::LFMessage1(nullptr, 1037, 255, 1, number);
    text.Format(_T("Memory problem No %d"), number);
#endif
    if (HWND main = cl_internal::MainWindow())
        ::SendMessage(main, WM_FATAL_ERROR, 0, 0);
    ::Sleep(kFatalPauseMs);
    ::MessageBox(nullptr, text, nullptr, MB_OK | MB_ICONERROR);
    std::_Exit(kFatalExitCode);
}

// ---- Message boxes and error texts ----------------------------------------

void CDataD::PMMessBox(LPCTSTR text, UINT style) {
    HWND main = cl_internal::MainWindow();
    if (!main)
        return;
    std::u16string source(text ? text : u"");
    auto* copy = new TCHAR[source.size() + 1];
    source.copy(copy, source.size());
    copy[source.size()] = 0;
    // The receiver frees the copy; a request that was not posted is freed here.
    if (!::PostMessage(main, WM_MESSAGE_BOX, style, reinterpret_cast<LPARAM>(copy)))
        delete[] copy;
}

void CL::ExceptionMessage(CException* e, LPCTSTR context) {
    TCHAR message[256] = {};
    if (e)
        e->GetErrorMessage(message, 256);
    CString text = CString(_T("Error:")) + message + _T(" ") + (context ? context : u"");
    CDataD::PMMessBox(text, MB_ICONERROR);
}

void CL::MyFormatMessage(DWORD code, LPCTSTR context) {
    if (code == 0)
        return;
    TCHAR message[256] = {};
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                               MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), message, 256, nullptr);
    CString text;
    if (n == 0) {
        text.Format(_T("Unknown Error %u"), unsigned(code));
    } else {
        text = message;
        text.TrimRight(_T("\r\n"));
    }
    text += _T(" ");
    text += context ? context : u"";
    CDataD::PMMessBox(text, MB_ICONERROR);
}

int CL::_MESSAGE_DONOTSAVE(HWND owner) {
    return ::MessageBox(owner, _T("Данные не могут быть сохранены!"), cl_internal::MainWindowTitle(),
                        MB_OK | MB_ICONERROR);
}

int CL::_SAVE_QUESTION(HWND owner) {
#ifdef Q5_DESKTOP
    return ::MessageBox(owner, _T("Сохранить произведенные изменения ?"), cl_internal::MainWindowTitle(),
                        MB_YESNO | MB_ICONQUESTION);
#else
    (void)owner;
    return IDYES;
#endif
}

// ---- Help ------------------------------------------------------------------

#ifdef Q5_DESKTOP
namespace {
bool (*s_htmlHelp)(LPCTSTR topic) = nullptr;
}

void CL::SetHtmlHelp(bool (*show)(LPCTSTR topic)) { s_htmlHelp = show; }
#endif

void CL::PM_ExecuteHelp(LPCTSTR topic) {
    CString title = ReadDefaultKey("HelpWindowName", _T("Help"));
    if (HWND viewer = ::FindWindow(nullptr, title)) {
        CString request(topic ? topic : _T("HELP_REFRESH"));
        if (request.GetLength() > kHelpTopicMax)
            return;
        TCHAR buffer[kHelpTopicMax + 1] = {};
        std::u16string_view chars(request.GetString(), std::size_t(request.GetLength()));
        chars.copy(buffer, chars.size());
        COPYDATASTRUCT cds{kHelpCopyDataId, DWORD(2 * chars.size()), buffer};
        ::SendMessage(viewer, WM_COPYDATA, reinterpret_cast<WPARAM>(cl_internal::MainWindow()),
                      reinterpret_cast<LPARAM>(&cds));
        return;
    }
    if (!topic)
        return;
#ifdef Q5_DESKTOP
    if (s_htmlHelp && s_htmlHelp(topic))
        return;
#endif
    CString program = cl_internal::Join(CAddress::KORVANE_FOLDER(), ReadDefaultKey("HelpProgramName", _T("Lumetra.exe")));
    if (CL::FileExists(program) == 0)
        return;
    CString commandLine(topic);
    if (commandLine.IsEmpty() || commandLine[0] != u' ')
        commandLine.Insert(0, u' ');
    // A topic that does not fit the command line is not started cut short.
    if (commandLine.GetLength() > kCommandLineMax)
        return;
    TCHAR line[kCommandLineMax + 1] = {};
    std::u16string_view chars(commandLine.GetString(), std::size_t(commandLine.GetLength()));
    chars.copy(line, chars.size());
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(program, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        CString text = CString(_T("Не удалось запустить: ")) + topic;
#ifdef Q5_DESKTOP
        ::MessageBox(cl_internal::MainWindow(), text, cl_internal::MainWindowTitle(), MB_OK | MB_ICONERROR);
#else
        CDataD::PMMessBox(text, MB_ICONERROR);
#endif
        return;
    }
    ::CloseHandle(pi.hProcess);
    ::CloseHandle(pi.hThread);
}

// ---- Wait window -----------------------------------------------------------
// One wait window for the process, created on first use and kept for the
// next; the user-interface thread alone shows, hides and closes it.

#ifndef Q5_DESKTOP
namespace {

// Runs on the thread of the main window: a wait begun on another thread
// (the jitter dump on the acquisition thread) is carried there and never
// waits for it. Without a main window the caller's thread does it.
void OnWindowThread(void (*work)()) {
    HWND main = cl_internal::MainWindow();
    if (!main || !q5::PostWindowCall(main, work))
        work();
}

void ShowWait() {
    // A wait ended before the call arrived shows nothing.
    if (s_waitDeadline.load() == 0xFFFFFFFF)
        return;
    if (!s_wait) {
        s_wait = new (std::nothrow) CWait(nullptr);
        CL::_CHECK_MEM(s_wait, kWaitMemNumber);
        if (!s_wait)
            return;
    }
    // A window that could not be made (no template yet) is tried again.
    if (!s_wait->m_hWnd && s_wait->Create(CWait::IDD, nullptr))
        s_wait->SetWindowText(cl_internal::MainWindowTitle());
    HWND wait = s_wait->m_hWnd;
    if (!wait || !::IsWindow(wait))
        return;
    CRect own;
    ::GetWindowRect(wait, &own);
    int left = own.left, top = own.top;
    if (HWND main = cl_internal::MainWindow()) {
        CRect frame;
        ::GetWindowRect(main, &frame);
        left = frame.left + (frame.Width() - own.Width()) / 2;
        top = frame.top + (frame.Height() - own.Height()) / 2 + kWaitBelowCentre;
    }
    ::SetWindowPos(wait, HWND_TOP, left, top, 0, 0, SWP_NOSIZE);
    ::ShowWindow(wait, SW_SHOW);
    ::UpdateWindow(wait);
}

void HideWait() {
    // A wait begun again meanwhile keeps its window.
    if (s_waitDeadline.load() != 0xFFFFFFFF)
        return;
    if (s_wait && s_wait->m_hWnd && ::IsWindow(s_wait->m_hWnd))
        ::ShowWindow(s_wait->m_hWnd, SW_HIDE);
}

} // namespace
#endif

void CDataD::PMBeginWaitCursor() {
    DWORD none = 0xFFFFFFFF;
    if (!s_waitDeadline.compare_exchange_strong(none, ::GetTickCount() + kWaitTimeoutMs))
        return;
#ifdef Q5_DESKTOP
    ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
#else
    OnWindowThread(ShowWait);
#endif
}

void CDataD::PMEndWaitCursor() {
    s_waitDeadline = 0xFFFFFFFF;
#ifdef Q5_DESKTOP
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
#else
    OnWindowThread(HideWait);
#endif
}

DWORD CDataD::TimeStopWaitCursor() {
    return s_waitDeadline;
}

void CDataD::CloseWait() {
    if (!s_wait)
        return;
    if (s_wait->m_hWnd && ::IsWindow(s_wait->m_hWnd))
        s_wait->DestroyWindow();
    delete s_wait;
    s_wait = nullptr;
}

// ---- Versions and drivers --------------------------------------------------

void CL::GetResourceVersionString(CString& key, CString& out) {
    CString k = key;
    CString value;
    std::size_t bytes = 0;
    const std::size_t count = sizeof kVersionTexts / sizeof kVersionTexts[0];
    for (std::size_t i = 1; i < count; ++i) {
        std::u16string_view text(kVersionTexts[i]);
        bytes += 2 * (text.size() + 1);
        if (bytes > kVersionWalkBytes)
            break;
        if (!k.IsEmpty() && text.find(std::u16string_view(k.GetString(), std::size_t(k.GetLength()))) !=
                                std::u16string_view::npos) {
            if (i + 1 < count)
                value = CString(kVersionTexts[i + 1]).Left(8);
            break;
        }
    }
    value.Remove(u'.');
    out = value.GetLength() > 2 ? value.Right(2) : value;
}

bool CL::QueryMouseDriver() {
    HKEY active = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, _T("Drivers\\Active"), 0, KEY_READ, &active) != ERROR_SUCCESS)
        return false;
    auto readString = [](HKEY h, LPCTSTR name) {
        TCHAR buffer[MAX_PATH + 1] = {};
        DWORD size = sizeof buffer - sizeof(TCHAR);
        DWORD type = 0;
        if (::RegQueryValueExW(h, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) != ERROR_SUCCESS ||
            type != REG_SZ)
            return CString();
        return CString(buffer);
    };
    bool found = false;
    for (DWORD index = 0; !found; ++index) {
        TCHAR subName[MAX_PATH + 1] = {};
        DWORD nameLength = MAX_PATH;
        if (::RegEnumKeyExW(active, index, subName, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        HKEY sub = nullptr;
        if (::RegOpenKeyExW(active, subName, 0, KEY_READ, &sub) != ERROR_SUCCESS)
            continue;
        CString name = readString(sub, _T("Name"));
        CString keyText = readString(sub, _T("Key"));
        ::RegCloseKey(sub);
        CString upperKey = keyText;
        upperKey.MakeUpper();
        found = keyText.Find(_T("Drivers\\USB\\ClientDrivers\\Hid\\Instance")) == 0 ||
                (name.Find(_T("HID")) == 0 && upperKey.Find(_T("HID_CLASS")) >= 0);
    }
    ::RegCloseKey(active);
    return found;
}
