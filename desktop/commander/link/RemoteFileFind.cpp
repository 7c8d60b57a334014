// Remote searches through the bound CeFindFirstFile / CeFindNextFile.
#include "RemoteFileFind.h"

#include "RemoteLink.h"

#include "CL.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr int kMemFindNext = 0;
constexpr int kMemFindCurrent = 0;

// The remote record into the finder's block.
void Store(const CE_FIND_DATA& from, WIN32_FIND_DATAW& to) {
    // The whole block is cleared first, so fields that the remote record does not fill read as
    // zero and nothing stays from an earlier entry.
    to = WIN32_FIND_DATAW{};
    to.dwFileAttributes = from.dwFileAttributes;
    to.ftCreationTime = from.ftCreationTime;
    to.ftLastAccessTime = from.ftLastAccessTime;
    to.ftLastWriteTime = from.ftLastWriteTime;
    to.nFileSizeHigh = from.nFileSizeHigh;
    to.nFileSizeLow = from.nFileSizeLow;
    to.dwOID = from.dwOID;
    std::memcpy(to.cFileName, from.cFileName, sizeof from.cFileName);
    // The remote name may fill its array without a terminator; the last character is given up for
    // one.
    to.cFileName[MAX_PATH - 1] = 0;
}

} // namespace

IMPLEMENT_DYNAMIC(CRemoteFileFind, CObject)

CRemoteFileFind::~CRemoteFileFind() {
    // Closed here and not left to the base: once this destructor has run, a virtual call no longer
    // reaches this class's CloseContext.
    Close();
}

DWORD CRemoteFileFind::GetLength() const {
    return FoundLength();
}

CString CRemoteFileFind::GetFileName() const {
    return FoundName();
}

BOOL CRemoteFileFind::MatchesMask(DWORD mask) const {
    return FoundMatches(mask);
}

BOOL CRemoteFileFind::IsDots() const {
    return FoundIsDots();
}

// Reads one entry ahead: the first match goes into the next record, and FindNextFile makes it the
// current one.
BOOL CRemoteFileFind::FindFile(LPCTSTR pattern, DWORD) {
    Close();
    m_nReserved = 0;
    m_pNextInfo = new (std::nothrow) WIN32_FIND_DATAW{};
    CL::_CHECK_MEM(m_pNextInfo, kMemFindNext);
    const CString search(pattern ? pattern : u"*.*");
    auto first = RapiCall<PFN_CeFindFirstFile>(RAPI_CeFindFirstFile);
    CE_FIND_DATA found{};
    lstrcpynW(found.cFileName, search, MAX_PATH);
    // A link without this entry point counts as a search that found nothing, so both cases leave
    // through the same Close.
    m_hContext = first ? first(search, &found) : INVALID_HANDLE_VALUE;
    if (m_hContext == INVALID_HANDLE_VALUE) {
        Close();
        return FALSE;
    }
    Store(found, *m_pNextInfo);
    CString root = search.Left(MAX_PATH);
    // ReverseFind gives -1 for a separator that is absent, so the larger value is the last
    // separator of either kind: "\SD_Card\*.*" gives "\SD_Card", a bare "*.*" an empty root.
    const int cut = std::max(root.ReverseFind(u'\\'), root.ReverseFind(u'/'));
    m_strRoot = cut >= 0 ? root.Left(cut) : CString();
    return TRUE;
}

// FALSE means that no entry follows, not that there is none now. With entries a and b, the first
// call makes a current and returns TRUE, the second makes b current and returns FALSE. Callers
// handle the entry after each call and stop at the first FALSE, since one more call would swap an
// old record back in.
BOOL CRemoteFileFind::FindNextFile() {
    if (!m_hContext || m_hContext == INVALID_HANDLE_VALUE)
        return FALSE;
    if (!m_pFoundInfo) {
        m_pFoundInfo = new (std::nothrow) WIN32_FIND_DATAW{};
        CL::_CHECK_MEM(m_pFoundInfo, kMemFindCurrent);
    }
    std::swap(m_pFoundInfo, m_pNextInfo);
    auto next = RapiCall<PFN_CeFindNextFile>(RAPI_CeFindNextFile);
    CE_FIND_DATA found{};
    if (!next || !next(m_hContext, &found))
        return FALSE;
    Store(found, *m_pNextInfo);
    return TRUE;
}

void CRemoteFileFind::CloseContext() {
    if (m_hContext && m_hContext != INVALID_HANDLE_VALUE) {
        if (auto close = RapiCall<PFN_CeFindClose>(RAPI_CeFindClose))
            close(m_hContext);
    }
    // Cleared so that a second close does nothing and FindNextFile refuses to go on.
    m_hContext = nullptr;
}
