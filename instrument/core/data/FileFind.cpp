// File finders over FindFirstFile / FindNextFile, with one entry found ahead.
#include "FileFind.h"

#include "CL.h"

namespace {

constexpr int kMemFindNext = 36001;
constexpr int kMemFindCurrent = 36002;

} // namespace

// ---- CBaseFileFind ---------------------------------------------------------

CBaseFileFind::CBaseFileFind() = default;

CBaseFileFind::~CBaseFileFind() {
    Close();
}

CString CBaseFileFind::GetFilePath() const {
    CString path = GetRoot();
    int n = path.GetLength();
    // An empty root gets no separator, so the path is then the bare file name.
    if (n > 0 && path[n - 1] != u'\\' && path[n - 1] != u'/')
        path += m_chDirSeparator;
    return path + GetFileName();
}

BOOL CBaseFileFind::MatchesMask(DWORD) const {
    return FALSE;
}

BOOL CBaseFileFind::FindFile(LPCTSTR, DWORD) {
    return FALSE;
}

DWORD CBaseFileFind::FoundLength() const {
    return m_pFoundInfo ? m_pFoundInfo->nFileSizeLow : 0;
}

CString CBaseFileFind::FoundName() const {
    return m_pFoundInfo ? CString(m_pFoundInfo->cFileName) : CString();
}

BOOL CBaseFileFind::FoundMatches(DWORD mask) const {
    return m_pFoundInfo && (m_pFoundInfo->dwFileAttributes & mask) != 0;
}

BOOL CBaseFileFind::FoundIsDots() const {
    if (!m_pFoundInfo || !(m_pFoundInfo->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return FALSE;
    const WCHAR* n = m_pFoundInfo->cFileName;
    return n[0] == u'.' && (n[1] == 0 || (n[1] == u'.' && n[2] == 0));
}

void CBaseFileFind::Close() {
    delete m_pFoundInfo;
    m_pFoundInfo = nullptr;
    delete m_pNextInfo;
    m_pNextInfo = nullptr;
    CloseContext();
}

// ---- CPMFileFind -----------------------------------------------------------

IMPLEMENT_DYNAMIC(CPMFileFind, CObject)

CPMFileFind::~CPMFileFind() {
    // Closed here as well as in the base: once the base destructor runs, the virtual CloseContext
    // no longer reaches this class and the search handle would stay open.
    Close();
}

DWORD CPMFileFind::GetLength() const {
    return FoundLength();
}

CString CPMFileFind::GetFileName() const {
    return FoundName();
}

BOOL CPMFileFind::MatchesMask(DWORD mask) const {
    return FoundMatches(mask);
}

BOOL CPMFileFind::IsDots() const {
    return FoundIsDots();
}

BOOL CPMFileFind::FindFile(LPCTSTR pattern, DWORD) {
    Close();
    m_nReserved = 0;
    m_pNextInfo = new (std::nothrow) WIN32_FIND_DATAW{};
    CL::_CHECK_MEM(m_pNextInfo, kMemFindNext);
    CString search(pattern ? pattern : u"*.*");
    m_hContext = ::FindFirstFileW(search, m_pNextInfo);
    if (m_hContext == INVALID_HANDLE_VALUE) {
        // Read before Close, whose calls may change the last error, so that the caller can still
        // see why the search failed.
        DWORD error = ::GetLastError();
        m_hContext = nullptr;
        Close();
        ::SetLastError(error);
        return FALSE;
    }
    int cut = search.ReverseFind(u'\\');
    int slash = search.ReverseFind(u'/');
    if (slash > cut)
        cut = slash;
    // The separator is cut off too, and GetFilePath puts it back: C:\data\*.bin gives the root
    // C:\data.
    m_strRoot = cut >= 0 ? search.Left(cut) : search;
    return TRUE;
}

BOOL CPMFileFind::FindNextFile() {
    if (!m_hContext)
        return FALSE;
    if (!m_pFoundInfo) {
        m_pFoundInfo = new (std::nothrow) WIN32_FIND_DATAW{};
        CL::_CHECK_MEM(m_pFoundInfo, kMemFindCurrent);
    }
    // The entry found ahead becomes current, and the other buffer takes the next result. With
    // files a and b, FindFile holds a; the first call makes a current and returns true, the second
    // makes b current and returns false.
    std::swap(m_pFoundInfo, m_pNextInfo);
    return ::FindNextFileW(m_hContext, m_pNextInfo);
}

void CPMFileFind::CloseContext() {
    // FindFile and the destructor both come here through Close, so the handle is set to null
    // afterwards to keep it from being closed twice.
    if (m_hContext && m_hContext != INVALID_HANDLE_VALUE)
        ::FindClose(m_hContext);
    m_hContext = nullptr;
}
