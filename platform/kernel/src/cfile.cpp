/*
 * Wraps Win32 file handles in MFC-style classes that throw CFileException when an operation fails,
 * with a text or UTF-16 line reader and a folder search built on top. CFile owns the handle and
 * its name, and passes each request straight to the Win32 call. CStdioFile reads characters
 * through a buffer, so the real file pointer runs ahead of the caller's position; its other reads,
 * writes and seeks first give the unread part back. CFileFind stays one entry ahead of the caller,
 * which is how it knows whether the entry just delivered is the last.
 */
#include <platform/cfile.h>
#include <platform/paths.h>

#include <cstring>

IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)
IMPLEMENT_DYNAMIC(CFileFind, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

// Keeps both the raw system code and the cause derived from it. A null e is allowed, for callers
// of Open that only want the BOOL.
void FillException(CFileException* e, DWORD error, LPCTSTR name) {
    if (!e)
        return;
    e->m_lOsError = LONG(error);
    e->m_cause = CFileException::OsErrorToException(LONG(error));
    e->m_strFileName = name;
}

// ReverseFind gives -1 when nothing is found, so max picks the last separator of either kind.
// "C:\dir\a.txt" splits at index 6 into "a.txt"; "C:a.txt" has no separator and splits after the
// colon. A path ending in a separator gives an empty name.
CString NamePart(const CString& path) {
    int sep = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
    if (sep < 0 && path.GetLength() >= 2 && path[1] == u':')
        sep = 1;
    return sep < 0 ? path : path.Mid(sep + 1);
}

CString TitlePart(const CString& path) {
    // The folder part goes first, so a dot in a folder name is not taken for the extension.
    // "a.tar.gz" gives "a.tar" and ".profile" gives an empty title.
    CString name = NamePart(path);
    int dot = name.ReverseFind(u'.');
    return dot < 0 ? name : name.Left(dot);
}

} // namespace

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// The handle stays the caller's as far as the destructor is concerned, but Close, Abort and a new
// Open do close it. No file name is known, so GetStatus without a name returns FALSE.
CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}

CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : CFile() {
    CFileException e;
    // Open reports failure through e and does not throw; a constructor has no result to return, so
    // the failure becomes an exception here.
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CFile::~CFile() {
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        Abort();
}

// A file that is still open is closed first, without reporting errors, and stays closed even if
// the new open fails. The members are set only after CreateFile has succeeded.
BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    if (m_hFile != hFileNull)
        Abort();
    DWORD access;
    switch (nOpenFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default: FillException(pError, ERROR_INVALID_PARAMETER, lpszFileName); return FALSE;
    }
    DWORD share;
    // The MFC flags name what others are denied, the Win32 flags what they are allowed, so
    // shareDenyWrite becomes FILE_SHARE_READ.
    switch (nOpenFlags & 0x70) {
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: share = 0; break; // compatibility mode and exclusive
    }
    // Without modeCreate the file must exist. With it a missing file is created and an existing
    // one is emptied, unless modeNoTruncate is given too; modeNoTruncate alone has no effect.
    DWORD disposition = OPEN_EXISTING;
    if (nOpenFlags & modeCreate)
        disposition = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    DWORD flags = FILE_ATTRIBUTE_NORMAL | ((nOpenFlags & osWriteThrough) ? FILE_FLAG_WRITE_THROUGH : 0);
    HANDLE h = CreateFile(lpszFileName, access, share, nullptr, disposition, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        FillException(pError, GetLastError(), lpszFileName);
        return FALSE;
    }
    m_hFile = h;
    m_bCloseOnDelete = TRUE;
    m_strFileName = lpszFileName;
    return TRUE;
}

// Reads the thread's last error, so it must directly follow the failed call, before anything else
// can change that code.
void CFile::ThrowLastError() const { CFileException::ThrowOsError(LONG(GetLastError()), m_strFileName); }

// A result smaller than nCount, down to 0, is not an error: it is how the end of the file shows.
UINT CFile::Read(void* lpBuf, UINT nCount) {
    if (nCount == 0)
        return 0;
    DWORD read = 0;
    if (!ReadFile(m_hFile, lpBuf, nCount, &read, nullptr))
        ThrowLastError();
    return UINT(read);
}

void CFile::Write(const void* lpBuf, UINT nCount) {
    if (nCount == 0)
        return;
    DWORD written = 0;
    if (!WriteFile(m_hFile, lpBuf, nCount, &written, nullptr))
        ThrowLastError();
    // A write that succeeds but stores fewer bytes has no system error code, so it is reported as
    // a full disk with -1 as the code.
    if (written != nCount)
        AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
    LARGE_INTEGER move, pos;
    move.QuadPart = lOff;
    // nFrom is passed on unchanged, so begin, current and end must keep the values of FILE_BEGIN,
    // FILE_CURRENT and FILE_END.
    if (!SetFilePointerEx(m_hFile, move, &pos, nFrom))
        ThrowLastError();
    return ULONGLONG(pos.QuadPart);
}

ULONGLONG CFile::GetLength() const {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_hFile, &size))
        ThrowLastError();
    return ULONGLONG(size.QuadPart);
}

void CFile::SetLength(ULONGLONG dwNewLen) {
    // SetEndOfFile cuts or extends at the file pointer, so the pointer has to move first; it is
    // left at the new end.
    Seek(LONGLONG(dwNewLen), begin);
    if (!SetEndOfFile(m_hFile))
        ThrowLastError();
}

ULONGLONG CFile::GetPosition() const {
    LARGE_INTEGER zero, pos;
    zero.QuadPart = 0;
    if (!SetFilePointerEx(m_hFile, zero, &pos, FILE_CURRENT))
        ThrowLastError();
    return ULONGLONG(pos.QuadPart);
}

void CFile::Flush() {
    if (m_hFile != hFileNull && !FlushFileBuffers(m_hFile))
        ThrowLastError();
}

void CFile::Close() {
    BOOL ok = TRUE;
    DWORD error = 0;
    if (m_hFile != hFileNull) {
        ok = CloseHandle(m_hFile);
        // Saved at once, because the clean-up below must finish before the throw. The object
        // therefore counts as closed even when CloseHandle fails, and the exception carries no
        // file name.
        error = GetLastError();
    }
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
    if (!ok)
        CFileException::ThrowOsError(LONG(error));
}

void CFile::Abort() {
    if (m_hFile != hFileNull)
        CloseHandle(m_hFile);
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}

CString CFile::GetFileName() const { return NamePart(m_strFileName); }

CString CFile::GetFileTitle() const { return TitlePart(m_strFileName); }

namespace {
void FillStatus(const WIN32_FILE_ATTRIBUTE_DATA& d, const CString& name, CFileStatus& s) {
    s.m_ctime = CTime(d.ftCreationTime);
    s.m_mtime = CTime(d.ftLastWriteTime);
    s.m_atime = CTime(d.ftLastAccessTime);
    // The size comes in two 32-bit halves: high 1 and low 5 give 4294967301. The cast must come
    // before the shift, or the high half would be lost.
    s.m_size = (ULONGLONG(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
    s.m_attribute = BYTE(d.dwFileAttributes & 0xFF);
    // Longer names are cut to MAX_PATH - 1 units, which leaves room for the terminator.
    std::size_t n = std::min<std::size_t>(std::size_t(name.GetLength()), MAX_PATH - 1);
    std::memcpy(s.m_szFullName, name.GetString(), n * sizeof(TCHAR));
    s.m_szFullName[n] = 0;
}
} // namespace

BOOL CFile::GetStatus(CFileStatus& rStatus) const {
    if (m_strFileName.IsEmpty())
        return FALSE;
    return GetStatus(m_strFileName, rStatus);
}

BOOL CFile::GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus) {
    WIN32_FILE_ATTRIBUTE_DATA d;
    if (!GetFileAttributesEx(lpszFileName, GetFileExInfoStandard, &d))
        return FALSE;
    FillStatus(d, lpszFileName, rStatus);
    return TRUE;
}

void CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName) {
    if (!MoveFile(lpszOldName, lpszNewName))
        CFileException::ThrowOsError(LONG(GetLastError()), lpszOldName);
}

void CFile::Remove(LPCTSTR lpszFileName) {
    if (!DeleteFile(lpszFileName))
        CFileException::ThrowOsError(LONG(GetLastError()), lpszFileName);
}

// CStdioFile

CStdioFile::CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags) {
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

BOOL CStdioFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    m_buffer.clear();
    m_pos = 0;
    // Text is the default; only typeBinary switches to UTF-16 units. Both type bits are removed
    // below, as CFile::Open has no use for them.
    m_text = !(nOpenFlags & typeBinary);
    return CFile::Open(lpszFileName, nOpenFlags & ~UINT(typeText | typeBinary), pError);
}

void CStdioFile::DropReadAhead() {
    // Gives back what was read ahead, so the file position is the caller's.
    if (m_pos < m_buffer.size() && m_hFile != hFileNull) {
        LARGE_INTEGER back;
        // After a 4096-byte read of which 10 bytes were used, this moves the pointer back by 4086.
        back.QuadPart = -LONGLONG(m_buffer.size() - m_pos);
        SetFilePointerEx(m_hFile, back, nullptr, FILE_CURRENT);
    }
    m_buffer.clear();
    m_pos = 0;
}

// Returns one UTF-16 unit, or -1 at the end. Text mode takes one byte per character in code page
// 1251, otherwise two bytes with the low one first: 0x41 0x04 gives 0x0441.
int CStdioFile::GetChar() {
    std::size_t unit = m_text ? 1 : 2;
    if (m_buffer.size() - m_pos < unit) {
        // At most one byte can be left here, half of a UTF-16 unit. It is put before the newly
        // read block so that a unit split between two reads stays whole.
        std::string rest = m_buffer.substr(m_pos);
        m_buffer.resize(4096);
        UINT got = CFile::Read(m_buffer.data(), UINT(m_buffer.size()));
        m_buffer.resize(got);
        m_buffer.insert(0, rest);
        m_pos = 0;
        if (m_buffer.size() < unit) {
            m_buffer.clear(); // a lone odd byte at the end of a UTF-16 file is dropped
            return -1;
        }
    }
    int c;
    if (m_text)
        c = q5::Cp1251ToWide(static_cast<unsigned char>(m_buffer[m_pos]));
    else
        c = static_cast<unsigned char>(m_buffer[m_pos]) | (static_cast<unsigned char>(m_buffer[m_pos + 1]) << 8);
    m_pos += unit;
    return c;
}

// Stops after '\n', which is kept, or after nMax - 1 units; the rest of a long line comes with the
// next call. Null means that nothing was stored, as at the end of the file.
LPTSTR CStdioFile::ReadString(LPTSTR lpsz, UINT nMax) {
    if (!lpsz || nMax == 0)
        return nullptr;
    UINT n = 0;
    while (n + 1 < nMax) {
        int c = GetChar();
        if (c < 0)
            break;
        if (m_text && c == u'\r')
            continue; // "\r\n" reads as "\n" in text mode
        lpsz[n++] = char16_t(c);
        if (c == u'\n')
            break;
    }
    lpsz[n] = 0;
    return n ? lpsz : nullptr;
}

BOOL CStdioFile::ReadString(CString& rString) {
    std::u16string line;
    // Tells an empty line from the end of the file: both leave rString empty, but only the line
    // returns TRUE. The '\n' is not stored, and one '\r' before it is removed.
    bool any = false;
    for (int c; (c = GetChar()) >= 0;) {
        any = true;
        if (c == u'\n')
            break;
        line += char16_t(c);
    }
    if (!line.empty() && line.back() == u'\r')
        line.pop_back();
    rString = CString(line);
    return any ? TRUE : FALSE;
}

void CStdioFile::WriteString(LPCTSTR lpsz) {
    if (!lpsz)
        AfxThrowInvalidArgException();
    // Without this the text would land after the block read ahead instead of at the caller's
    // position.
    DropReadAhead();
    std::u16string text;
    for (const char16_t* p = lpsz; *p; ++p) {
        // In text mode "a\nb" is written as four characters, a, '\r', '\n' and b. The terminating
        // null is not written in either mode.
        if (m_text && *p == u'\n')
            text += u'\r';
        text += *p;
    }
    if (m_text) {
        std::string bytes = q5::ToCp1251(text);
        CFile::Write(bytes.data(), UINT(bytes.size()));
    } else {
        CFile::Write(text.data(), UINT(text.size() * sizeof(char16_t)));
    }
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount) {
    DropReadAhead();
    return CFile::Read(lpBuf, nCount);
}

void CStdioFile::Write(const void* lpBuf, UINT nCount) {
    DropReadAhead();
    CFile::Write(lpBuf, nCount);
}

ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom) {
    DropReadAhead();
    return CFile::Seek(lOff, nFrom);
}

ULONGLONG CStdioFile::GetPosition() const {
    // The real pointer stands at the end of the block read ahead. With 4096 bytes read and 10
    // used, the caller's position is 4096 - 4086 = 10.
    return CFile::GetPosition() - (m_buffer.size() - m_pos);
}

void CStdioFile::Close() {
    // The unread bytes are simply dropped; there is no need to seek back when the handle is about
    // to go.
    m_buffer.clear();
    m_pos = 0;
    CFile::Close();
}

void CStdioFile::Abort() {
    m_buffer.clear();
    m_pos = 0;
    CFile::Abort();
}

// CFileFind

CFileFind::CFileFind() : m_hContext(INVALID_HANDLE_VALUE) {
    std::memset(&m_found, 0, sizeof m_found);
    std::memset(&m_next, 0, sizeof m_next);
}

CFileFind::~CFileFind() { Close(); }

void CFileFind::Close() {
    if (m_hContext != INVALID_HANDLE_VALUE)
        FindClose(m_hContext);
    m_hContext = INVALID_HANDLE_VALUE;
    m_hasFound = m_hasNext = false;
}

// Fetches the first match into m_next only. The getters stay empty until FindNextFile has been
// called once.
BOOL CFileFind::FindFile(LPCTSTR pstrName, DWORD) {
    Close();
    CString pattern = pstrName ? CString(pstrName) : CString(u"*.*");
    m_hContext = FindFirstFile(pattern, &m_next);
    if (m_hContext == INVALID_HANDLE_VALUE)
        return FALSE;
    m_hasNext = true;
    int sep = std::max(pattern.ReverseFind(u'\\'), pattern.ReverseFind(u'/'));
    if (sep < 0 && pattern.GetLength() >= 2 && pattern[1] == u':')
        sep = 1;
    m_strRoot = sep < 0 ? CString() : pattern.Left(sep + 1);
    return TRUE;
}

// Delivers the waiting entry and looks for the one after it. With two matches the first call
// returns TRUE and the second FALSE, yet the second entry is valid, so a loop must use the entry
// before testing the result.
BOOL CFileFind::FindNextFile() {
    if (!m_hasNext)
        return FALSE;
    m_found = m_next;
    m_hasFound = true;
    m_hasNext = ::FindNextFile(m_hContext, &m_next) != FALSE;
    return m_hasNext ? TRUE : FALSE;
}

ULONGLONG CFileFind::GetLength() const {
    return m_hasFound ? (ULONGLONG(m_found.nFileSizeHigh) << 32) | m_found.nFileSizeLow : 0;
}

CString CFileFind::GetFileName() const { return m_hasFound ? CString(m_found.cFileName) : CString(); }

CString CFileFind::GetFilePath() const {
    if (!m_hasFound)
        return CString();
    CString root = m_strRoot;
    if (!root.IsEmpty() && root[root.GetLength() - 1] != u'\\' && root[root.GetLength() - 1] != u'/')
        root += u'\\';
    return root + m_found.cFileName;
}

CString CFileFind::GetFileTitle() const { return TitlePart(GetFileName()); }

BOOL CFileFind::GetLastWriteTime(FILETIME* pTimeStamp) const {
    if (!m_hasFound || !pTimeStamp)
        return FALSE;
    *pTimeStamp = m_found.ftLastWriteTime;
    return TRUE;
}

BOOL CFileFind::GetLastAccessTime(FILETIME* pTimeStamp) const {
    if (!m_hasFound || !pTimeStamp)
        return FALSE;
    *pTimeStamp = m_found.ftLastAccessTime;
    return TRUE;
}

BOOL CFileFind::GetCreationTime(FILETIME* pTimeStamp) const {
    if (!m_hasFound || !pTimeStamp)
        return FALSE;
    *pTimeStamp = m_found.ftCreationTime;
    return TRUE;
}

BOOL CFileFind::GetLastWriteTime(CTime& refTime) const {
    if (!m_hasFound)
        return FALSE;
    refTime = CTime(m_found.ftLastWriteTime);
    return TRUE;
}

BOOL CFileFind::GetLastAccessTime(CTime& refTime) const {
    if (!m_hasFound)
        return FALSE;
    refTime = CTime(m_found.ftLastAccessTime);
    return TRUE;
}

BOOL CFileFind::GetCreationTime(CTime& refTime) const {
    if (!m_hasFound)
        return FALSE;
    refTime = CTime(m_found.ftCreationTime);
    return TRUE;
}

// One common bit is enough; the entry need not have all the attributes in dwMask.
BOOL CFileFind::MatchesMask(DWORD dwMask) const { return m_hasFound && (m_found.dwFileAttributes & dwMask) ? TRUE : FALSE; }

BOOL CFileFind::IsDots() const {
    if (!m_hasFound || !IsDirectory())
        return FALSE;
    std::u16string name = m_found.cFileName;
    return name == u"." || name == u"..";
}
