/*
 * Wraps file, folder, text-drawing and key/value work for the help program and shows failures in
 * message boxes. The size functions report a missing file only through their return value, while
 * creating folders and opening a key/value file also tell the user. Key/value text is held in
 * memory as raw bytes and searched there; only a found value is converted from code page 1251. The
 * boxes take their caption from the main window, or have an empty one when there is no such
 * window.
 */
#include "HelpUtil.h"

#include <KeyValue.h>

#include <platform/codepage.h>
#include <platform/ui.h>

#include <algorithm>
#include <string>

namespace {

CString MainWindowTitle() {
    CString title;
    if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd())
        main->GetWindowText(title);
    return title;
}

void ErrorBox(const CString& text) {
    ::MessageBox(nullptr, text, MainWindowTitle(), MB_OK | MB_ICONERROR);
}

// Longest key/value file read whole.
constexpr ULONGLONG kMaxKeyValueFile = 1 << 20;

} // namespace

// The size comes from the file's attributes, without opening the file. An empty path and a failed
// query both end in 0.
ULONGLONG FileSize(const CString& strPath) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (strPath.IsEmpty() || !::GetFileAttributesEx(strPath, GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    return (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

DWORD FileExists(const CString& strPath) {
    return DWORD(FileSize(strPath));
}

bool FolderExists(const CString& strPath) {
    CString path = strPath;
    if (path.Right(1) == u"\\")
        path = path.Left(path.GetLength() - 1);
    if (path.IsEmpty())
        return false;
    const DWORD attributes = ::GetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<CString> DirectoryPrefixes(const CString& strPath) {
    std::vector<CString> out;
    // Starting at 3 skips the root's backslash: "C:\a\b\" gives "C:\a" and "C:\a\b", but "C:\a\b"
    // gives only "C:\a".
    int from = 3;
    if (strPath.Left(1) == u"\\") {
        // In "\\srv\share\x\" the search from 4 finds the backslash at 5, so the first prefix is
        // "\\srv\share" and the server alone is not listed.
        const int server = strPath.GetLength() < 4 ? -1 : strPath.Find(u'\\', 4);
        if (server < 0)
            return out;
        from = server + 1;
    }
    for (int i = strPath.Find(u'\\', from); i >= 0; i = strPath.Find(u'\\', i + 1))
        out.push_back(strPath.Left(i));
    return out;
}

bool MyCreateDirectory(const CString& strPath) {
    for (const CString& folder : DirectoryPrefixes(strPath)) {
        if (FolderExists(folder))
            continue;
        if (!::CreateDirectory(folder, nullptr)) {
            const DWORD error = ::GetLastError();
            // A folder that appears between the check and the call is no failure, so the walk goes
            // on.
            if (error != 0 && error != ERROR_ALREADY_EXISTS) {
                MyFormatMessage(error, CString(u"MyCreateDirectory Error ") + folder);
                return false;
            }
        }
    }
    return true;
}

DWORD GetFileLength(const CString& strPath) {
    CFile file;
    if (!file.Open(strPath, CFile::modeRead | CFile::shareDenyNone))
        return INVALID_FILE_SIZE;
    const ULONGLONG length = file.GetLength();
    // Capped one below INVALID_FILE_SIZE, so a huge file is not mistaken for one that failed to
    // open.
    return DWORD(std::min<ULONGLONG>(length, 0xFFFFFFFEull));
}

void PMTextOut(CDC* pDC, int x, int y, const CString& strText, int nCount) {
    const int count = nCount < 1 ? strText.GetLength() : std::min(nCount, strText.GetLength());
    const CSize size = pDC->GetTextExtent(strText.GetString(), count);
    // DrawText clips to its rectangle, so this one is measured from exactly the characters that
    // are drawn.
    CRect rect(x, y, x + size.cx, y + size.cy);
    pDC->DrawText(strText.GetString(), count, &rect, 0);
}

int SWprintf_i(TCHAR* pszOut, int64_t nValue) {
    // Digits from the end; the magnitude of the smallest value fits unsigned.
    uint64_t magnitude = nValue < 0 ? uint64_t(0) - uint64_t(nValue) : uint64_t(nValue);
    TCHAR digits[21];
    int n = 0;
    // The loop runs at least once, so 0 gives "0". Digits arrive lowest first: -120 fills "021",
    // which is copied backwards behind the sign.
    do {
        digits[n++] = TCHAR(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    int k = 0;
    if (nValue < 0)
        pszOut[k++] = u'-';
    while (n)
        pszOut[k++] = digits[--n];
    pszOut[k] = 0;
    return k;
}

void ReadFileString(bool bUpper, const char* pszKey, const CString& strFile, const CString& strDefault,
                    CString& strOut) {
    CKeyValueFile file;
    strOut = file.Open(strFile) ? file.Read(bUpper, pszKey, strDefault) : strDefault;
}

bool CKeyValueFile::Open(const CString& strFile) {
    m_text.clear();
    CFile file;
    CFileException error;
    if (!file.Open(strFile, CFile::modeRead | CFile::shareDenyNone, &error)) {
        ExceptionMessage(error, u" ReadFileString");
        return false;
    }
    // Only the first 1 MiB is read; a key further on gives the default.
    const ULONGLONG length = std::min(file.GetLength(), kMaxKeyValueFile);
    m_text.assign(size_t(length), '\0');
    // Cut to the count really read, so no zero bytes are left behind when the read comes up short.
    m_text.resize(file.Read(m_text.data(), UINT(m_text.size())));
    return true;
}

CString CKeyValueFile::Read(bool bUpper, const char* pszKey, const CString& strDefault) const {
    std::string value;
    if (pszKey && keyvalue::FindKeyValue(m_text, pszKey, value,
                                         bUpper ? keyvalue::UpperCase::Cp1251 : keyvalue::UpperCase::None))
        return CString(q5::FromCp1251(value).c_str());
    return strDefault;
}

void ExitOnMemoryProblem() {
    // SendMessage returns only after the main window has handled the message, so the window has
    // its turn before the box and the exit.
    if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd())
        main->SendMessage(WM_FATAL_ERROR, 0, 0);
    ::Sleep(1000);
    ::MessageBox(nullptr, u"Memory problem", MainWindowTitle(), MB_OK | MB_ICONERROR);
    ::ExitProcess(8);
}

void ExceptionMessage(const CException& e, const CString& strContext) {
    TCHAR text[256] = {};
    e.GetErrorMessage(text, 255);
    CString message = CString(u"Error:") + text;
    if (!strContext.IsEmpty())
        message += CString(u" ") + strContext;
    ErrorBox(message);
}

void MyFormatMessage(DWORD dwError, const CString& strContext) {
    if (dwError == 0)
        return;
    TCHAR text[512] = {};
    // System texts can contain inserts such as %1; none are supplied here, so they must be left
    // unexpanded.
    if (!::FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, dwError, 0, text,
                         DWORD(std::size(text)), nullptr)) {
        CString unknown;
        unknown.Format(u"Unknown Error %u", unsigned(dwError));
        std::copy_n(unknown.GetString(), std::min<int>(unknown.GetLength() + 1, 511), text);
    }
    ErrorBox(CString(text) + u" " + strContext);
}
