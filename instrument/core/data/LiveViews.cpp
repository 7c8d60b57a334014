// CMainSource: live views published by the data thread, the set-up history
// of the session being recorded and of a stored session, and the lookups of
// the set-up in force at a second.
#include "MainSource.h"

#include "CL.h"
#include "DataD.h"
#include "MemoFileMap.h"
#include "StorageFault.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// The record sizes serve both as the stride inside the mapped views and as the unit by which file
// lengths are turned into record counts, so the files hold the structures exactly as they lie in
// memory.
constexpr int CD_SIZE = sizeof(tagCanalData);
constexpr int TCD_SIZE = sizeof(tagTwoCanalData);
constexpr int DE_SIZE = sizeof(tagSaveDefErr);

// Which history a view belongs to (for the aliasing of the two sets).
enum HistoryKind { HK_CD, HK_TCD, HK_DE };

TCHAR PortLetter(int port) { return port ? _T('B') : _T('A'); }

// The record is copied out bytewise, so the view needs no alignment for T. The index is not
// checked here; callers make sure that it lies below the record count.
template <class T>
T ReadRecord(const T* view, UINT i) {
    T rec;
    std::memcpy(&rec, reinterpret_cast<const BYTE*>(view) + std::size_t(i) * sizeof(T), sizeof(T));
    return rec;
}

// Index of the last record (in file order) whose second is at most s among
// those accepted; found tells whether any was.
template <class T, class Accept>
UINT FindInForce(const T* view, UINT count, int s, Accept accept, bool& found) {
    // When nothing qualifies, index 0 is returned with found false, so a caller still has a record
    // to show, the first one, and reports second 0 for it. An empty view has to be ruled out
    // beforehand.
    UINT chosen = 0;
    found = false;
    for (UINT i = 0; i < count; ++i) {
        const T rec = ReadRecord(view, i);
        // The scan runs on to the end instead of stopping at a match, so of several records
        // stamped with the same second the latest wins. With seconds 0, 10, 10, 30 and s = 12 the
        // result is index 2.
        if (accept(rec) && rec.iSec <= s) {
            chosen = i;
            found = true;
        }
    }
    return chosen;
}

void ShowLoadFailure(LPCTSTR text) { CDataD::PMMessBox(text, MB_ICONINFORMATION); }

} // namespace

// ---------------------------------------------------------------------------
// Live views

void CMainSource::SetViewPointer(int port, int level, UINT count, BYTE* view) {
    if ((port != 0 && port != 1) || level < 0 || level >= MS_LEVELS)
        return;
    // Pointer and count change under one lock, so a reader that holds m_csView cannot pair a new
    // view with an old count.
    CSingleLock lock(&m_csView, TRUE);
    m_pLive[port][level] = view;
    m_uLiveCount[port][level] = count;
    // The analog slot knows no port: it holds what was published last for the level by either
    // port, and a null published by either port clears it.
    if (level < MS_ANALOG_LEVELS)
        m_pLiveAnalog[level] = view;
}

void CMainSource::SetViewPointerJ(BYTE* view, UINT count) {
    CSingleLock lock(&m_csView, TRUE);
    m_pLiveJ = view;
    m_uLiveJCount = count;
}

bool CMainSource::CheckViewPointer(int port, int level) {
    if (port != 0 && port != 1)
        return false;
    // A port that is switched off needs no view, so it passes before the level is even looked at.
    if (!m_CanalData[port].usON)
        return true;
    if (level < 0 || level >= MS_LEVELS)
        return false;
    CSingleLock lock(&m_csView, TRUE);
    return m_pLive[port][level] != nullptr;
}

// Each level takes and releases the lock on its own, so the answer is put together level by level
// and does not describe one single moment.
bool CMainSource::CheckViewPointerS(int port) {
    for (int level = 0; level < MS_ANALOG_LEVELS; ++level)
        if (!CheckViewPointer(port, level))
            return false;
    return true;
}

BYTE* CMainSource::GetLiveView(int port, int level) const {
    if ((port != 0 && port != 1) || level < 0 || level >= MS_LEVELS)
        return nullptr;
    return m_pLive[port][level];
}

UINT CMainSource::GetLiveCount(int port, int level) const {
    if ((port != 0 && port != 1) || level < 0 || level >= MS_LEVELS)
        return 0;
    return m_uLiveCount[port][level];
}

BYTE* CMainSource::GetLiveAnalogView(int level) const {
    return level >= 0 && level < MS_ANALOG_LEVELS ? m_pLiveAnalog[level] : nullptr;
}

BYTE* CMainSource::GetSavedAnalogView(int level) const {
    return level >= 0 && level < MS_ANALOG_LEVELS ? m_pSavedAnalog[level] : nullptr;
}

// ---------------------------------------------------------------------------
// History of the session being recorded

void CMainSource::FollowCurrentView(void* oldView, void* newView, int which, int port) {
    // Only the address of the old view is compared, since it may already be unmapped and must not
    // be read through. A null old view is left out because a saved set that is merely empty would
    // otherwise match and take over the new view.
    if (!oldView)
        return;
    tagSetupHistory& cur = m_CurCD;
    tagSetupHistory& sav = m_SavedCD;
    switch (which) {
    case HK_CD:
        if (sav.pCD[port] == oldView) {
            sav.pCD[port] = static_cast<tagCanalData*>(newView);
            // The count is copied from the current set, so callers have to bring that count up to
            // date before they call this method.
            sav.uCDCount[port] = newView ? cur.uCDCount[port] : 0;
        }
        break;
    case HK_TCD:
        if (sav.pTCD == oldView) {
            sav.pTCD = static_cast<tagTwoCanalData*>(newView);
            sav.uTCDCount = newView ? cur.uTCDCount : 0;
        }
        break;
    default:
        if (sav.pDE == oldView) {
            sav.pDE = static_cast<tagSaveDefErr*>(newView);
            sav.uDECount = newView ? cur.uDECount : 0;
        }
        break;
    }
}

// Appends by dropping the old view, mapping the file again one record longer and copying the
// record to position count. On return view is the new mapping or null, and count has grown only on
// success. The callers judge the outcome by view and do not use the result.
bool CMainSource::AppendHistory(const CString& path, LPCTSTR mappingName, void*& view, UINT& count,
                                const void* record, UINT size, bool restart, int checkNumber) {
    if (view && Unmap(view))
        view = nullptr;
    view = nullptr;
    DWORD fileSize = 0;
    // A restart removes the old file and counts from zero, so the record lands at byte 0 and
    // becomes the start of a new history.
    if (restart) {
        CL::RemoveWithoutSaving(&path);
        count = 0;
    } else {
        fileSize = CL::FileExists(path);
    }
    // The count decides where the record goes; the mapping always reaches it.
    const std::uint64_t need = std::max<std::uint64_t>(fileSize, std::uint64_t{count} * size) + size;
    // The mapping size is passed as a 32-bit value, so a larger need is refused, with view already
    // null. For a file of 300 bytes, count 2 and size 100 the need is max(300, 200) + 100 = 400,
    // while the record itself goes to byte 200.
    if (need > 0xFFFFFFFFull)
        return false;
    view = CL::GetFileMappingForWrite(&path, DWORD(need), mappingName, checkNumber, nullptr);
    if (!view) {
        // The card refused the history file: a storage failure of the recording.
        CStorageFault::Report(::GetLastError());
        return false;
    }
    std::memcpy(static_cast<BYTE*>(view) + std::size_t(count) * size, record, size);
    ++count;
    return true;
}

void CMainSource::Add_SCD_C(int port, const tagCanalData* record, bool restart) {
    if (!m_pSavingFolder || m_pSavingFolder->IsEmpty() || !record || (port != 0 && port != 1))
        return;
    tagCanalData rec = *record;
    // The stamp is put on a local copy and replaces whatever second the caller's record carried.
    // The lookups by second rely on it.
    rec.iSec = m_iCurrentSec;
    CString path;
    CDataD::GetCanalSetupFileName(port, path, m_pSavingFolder);
    CString name = _T("CanalDataMapping");
    name += PortLetter(port);
    // The old address is kept before the append replaces it, because it is the only way to tell
    // afterwards whether the saved set shared this view.
    void* old = m_CurCD.pCD[port];
    void* view = old;
    AppendHistory(path, name, view, m_CurCD.uCDCount[port], &rec, CD_SIZE, restart, MS_MEM_BASE + 11);
    m_CurCD.pCD[port] = static_cast<tagCanalData*>(view);
    // A null view never goes with a count above zero, so a failed append also empties the count.
    if (!view)
        m_CurCD.uCDCount[port] = 0;
    // This comes after both pointer and count are stored, since the saved set takes its count from
    // the current one.
    FollowCurrentView(old, view, HK_CD, port);
}

void CMainSource::AddSCD(int port, bool restart) {
    const int p = port ? 1 : 0;
    // Working on a copy lets B borrow A's set-up for the record without changing the live set-up
    // of B.
    tagCanalData rec = m_CanalData[p];
    if (m_bCanals == 2 && p == 1) {
        // B runs with A's set-up except its own insertion bytes.
        rec = m_CanalData[0];
        rec.ins = m_CanalData[1].ins;
    }
    Add_SCD_C(p, &rec, restart);
}

void CMainSource::AddSTCD(BYTE kind, bool restart, BYTE change) {
    if (!m_pSavingFolder || m_pSavingFolder->IsEmpty())
        return;
    tagTwoCanalData rec = m_TwoCanalData;
    rec.iSec = m_iCurrentSec;
    // The kind is read back from the first record by GetRegSTCD. The change bits select records in
    // GetTwoCanalDataSaved and end up in the marks of GetControlData, so they have to name what
    // really changed.
    rec.bReg = kind;
    rec.bChange = change;
    CString path;
    CDataD::GetTwoCanalSetupFileName(path, m_pSavingFolder);
    void* old = m_CurCD.pTCD;
    void* view = old;
    AppendHistory(path, _T("TwoCanalDataMapping"), view, m_CurCD.uTCDCount, &rec, TCD_SIZE, restart,
                  MS_MEM_BASE + 12);
    m_CurCD.pTCD = static_cast<tagTwoCanalData*>(view);
    if (!view)
        m_CurCD.uTCDCount = 0;
    // One history serves both ports here, so the port argument is a mere placeholder; the same
    // holds for the defect and error history.
    FollowCurrentView(old, view, HK_TCD, 0);
}

void CMainSource::AddDefErr(int kind, tagHandState state, bool restart) {
    if (!m_pSavingFolder || m_pSavingFolder->IsEmpty())
        return;
    // The members are filled by position: kind, second, hand state. The low byte of the kind is
    // later merged into the change marks as bits.
    tagSaveDefErr rec = {kind, m_iCurrentSec, state};
    CString path;
    CDataD::GetDefErrTimesFileName(path, m_pSavingFolder);
    void* old = m_CurCD.pDE;
    void* view = old;
    AppendHistory(path, _T("DefErrTimesMapping"), view, m_CurCD.uDECount, &rec, DE_SIZE, restart,
                  MS_MEM_BASE + 13);
    m_CurCD.pDE = static_cast<tagSaveDefErr*>(view);
    if (!view)
        m_CurCD.uDECount = 0;
    FollowCurrentView(old, view, HK_DE, 0);
}

void CMainSource::CopyCDFiles(const CString& folder) {
    const tagSetupHistory& h = m_CurCD;
    // The set-up histories of both ports and the common one must all be present, or nothing is
    // copied. The defect and error history may be missing.
    if (!h.pTCD || !h.pCD[0] || !h.pCD[1])
        return;
    const std::uint64_t bytes = (std::uint64_t{h.uCDCount[0]} + h.uCDCount[1]) * CD_SIZE +
                                std::uint64_t{h.uTCDCount} * TCD_SIZE + std::uint64_t{h.uDECount} * DE_SIZE;
    // Four KB are added to the rounded-down size as a margin, and the free space must exceed the
    // sum. For 10240 bytes of records the need is 14 KB, so at least 15 KB must be free.
    const std::uint64_t needKB = bytes / 1024 + 4;
    int freeKB = 0;
    if (!CL::GetFreeSpaceOnDrive(&folder, freeKB) || freeKB < 0 || std::uint64_t(freeKB) <= needKB)
        return;
    try {
        CString path;
        CDataD::GetTwoCanalSetupFileName(path, &folder);
        {
            // Without modeCreate the file has to exist already; if it does not, the constructor
            // throws and the remaining files are not written. The inner block closes this file
            // before the next one is opened.
            CFile file(path, CFile::modeWrite | CFile::shareDenyNone);
            file.Write(h.pTCD, h.uTCDCount * TCD_SIZE);
        }
        if (h.uDECount > 0 && h.pDE) {
            CDataD::GetDefErrTimesFileName(path, &folder);
            // Unlike the set-up files, this one is created when absent, since a session gets it
            // only with its first defect or error record. modeNoTruncate keeps an existing file's
            // contents until they are overwritten.
            CFile file(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::shareDenyNone);
            file.Write(h.pDE, h.uDECount * DE_SIZE);
        }
        for (int port = 0; port < 2; ++port) {
            CDataD::GetCanalSetupFileName(port, path, &folder);
            CFile file(path, CFile::modeWrite | CFile::shareDenyNone);
            file.Write(h.pCD[port], h.uCDCount[port] * CD_SIZE);
        }
    } catch (CFileException* e) {
        CL::ExceptionMessage(e, _T("Copy Setup Files "));
        // An MFC exception caught by pointer belongs to the handler and has to be released with
        // Delete.
        e->Delete();
    }
}

// ---------------------------------------------------------------------------
// History of a stored session

namespace {

// Drops the view a set holds before another is loaded into it: unmapped
// unless the other set shares it.
template <class T>
void DropView(T*& view, UINT& count, const T* other) {
    if (view && view != other)
        UnmapReportingFailure(view);
    view = nullptr;
    count = 0;
}

} // namespace

// Bit 1 of flags loads into the current set, bit 4 into the saved set, and 5 lets both share one
// view. True means that the first record is switched on and valid. False does not mean that
// nothing was loaded: a port that is off keeps its view and count.
bool CMainSource::LoadCanalData(int port, const CString& path, int flags) {
    if ((port != 0 && port != 1) || !(flags & 5))
        return false;
    tagSetupHistory* sets[2] = {(flags & 1) ? &m_CurCD : nullptr, (flags & 4) ? &m_SavedCD : nullptr};
    // With flags 5 and a view shared by both sets, the first pass only forgets the pointer. The
    // second pass no longer finds it in the other set and unmaps it, so it is released exactly
    // once.
    for (tagSetupHistory* s : sets)
        if (s)
            DropView(s->pCD[port], s->uCDCount[port], (s == &m_CurCD ? m_SavedCD : m_CurCD).pCD[port]);
    // A history far longer than its session can be is read only as far as
    // the session needs.
    const std::uint64_t cap = HistoryBytesCap(CD_SIZE);
    CString name;
    name.Format(_T("CanalDataMapping_%c_%d"), PortLetter(port), flags);
    DWORD mapped = 0;
    std::uint64_t fileLength = 0;
    bool writable = true;
    auto* view = static_cast<tagCanalData*>(MapExistingFile(path, name, true, mapped, cap, &fileLength));
    if (!view) {
        // A read-only copy (an imported session) is still shown.
        writable = false;
        view = static_cast<tagCanalData*>(MapExistingFile(path, name, false, mapped, cap, &fileLength));
    }
    if (!view)
        return false;
    // A short mapping is reported but not fatal here: the whole records that were mapped are still
    // used, whereas the other two loaders give up in this case.
    if (mapped != std::min(fileLength, cap))
        ShowLoadFailure(_T("Cannot read  Canal Data"));
    // The division drops an incomplete record at the end of the file.
    const UINT count = mapped / CD_SIZE;
    if (count == 0) {
        UnmapReportingFailure(view);
        return false;
    }
    for (tagSetupHistory* s : sets) {
        if (s) {
            s->pCD[port] = view;
            s->uCDCount[port] = count;
        }
    }
    tagCanalData first = ReadRecord(view, 0);
    if (!first.usON)
        return false;
    if (IsValidCanalData(first))
        return true;
    // An invalid first record is switched off in the view itself, so fCanalData and others that
    // read it later see the port as off. A read-only view must be left alone, because writing to
    // it would raise an access violation.
    if (writable) {
        const std::uint16_t off = 0;
        std::memcpy(reinterpret_cast<BYTE*>(view) + offsetof(tagCanalData, usON), &off, sizeof off);
    }
    return false;
}

bool CMainSource::LoadTwoCanalData(const CString& path, int flags) {
    if (!(flags & 5))
        return false;
    tagSetupHistory* sets[2] = {(flags & 1) ? &m_CurCD : nullptr, (flags & 4) ? &m_SavedCD : nullptr};
    for (tagSetupHistory* s : sets)
        if (s)
            DropView(s->pTCD, s->uTCDCount, (s == &m_CurCD ? m_SavedCD : m_CurCD).pTCD);
    // Failure clears the counts of the port histories as well, so set-ups already loaded by
    // LoadCanalData are no longer found by the lookups. The pointers stay, so that UnloadCD can
    // still unmap the views.
    auto fail = [&sets] {
        for (tagSetupHistory* s : sets) {
            if (s) {
                s->uTCDCount = 0;
                s->uCDCount[0] = s->uCDCount[1] = 0;
            }
        }
        return false;
    };
    const std::uint64_t cap = HistoryBytesCap(TCD_SIZE);
    CString name;
    name.Format(_T("TwoCanalData_%d"), flags);
    DWORD mapped = 0;
    std::uint64_t fileLength = 0;
    auto* view = static_cast<tagTwoCanalData*>(MapExistingFile(path, name, false, mapped, cap, &fileLength));
    // A mapping shorter than one record is released before any set refers to it, which keeps
    // reading record 0 within bounds.
    if (view && mapped < DWORD(TCD_SIZE)) {
        UnmapReportingFailure(view);
        view = nullptr;
    }
    if (!view)
        return fail();
    // The length is limited to the cap first; otherwise a long file that was cut on purpose would
    // look like a failed read.
    fileLength = std::min(fileLength, cap);
    for (tagSetupHistory* s : sets) {
        if (s) {
            s->pTCD = view;
            s->uTCDCount = mapped / TCD_SIZE;
        }
    }
    if (mapped < fileLength) {
        ShowLoadFailure(_T("Cannot read TwoCanalData "));
        return fail();
    }
    // Only the first record is validated, as it describes the set-up at the start of the session.
    if (!IsValidTwoCanalData(ReadRecord(view, 0)))
        return fail();
    return true;
}

// Works like LoadTwoCanalData, but a failure touches only the defect and error history and leaves
// the set-up histories usable.
bool CMainSource::LoadDefErr(const CString& path, int flags) {
    if (!(flags & 5))
        return false;
    tagSetupHistory* sets[2] = {(flags & 1) ? &m_CurCD : nullptr, (flags & 4) ? &m_SavedCD : nullptr};
    for (tagSetupHistory* s : sets)
        if (s)
            DropView(s->pDE, s->uDECount, (s == &m_CurCD ? m_SavedCD : m_CurCD).pDE);
    const std::uint64_t cap = HistoryBytesCap(DE_SIZE);
    CString name;
    name.Format(_T("DefErrSaved_%d"), flags);
    DWORD mapped = 0;
    std::uint64_t fileLength = 0;
    auto* view = static_cast<tagSaveDefErr*>(MapExistingFile(path, name, false, mapped, cap, &fileLength));
    if (view && mapped < DWORD(DE_SIZE)) {
        UnmapReportingFailure(view);
        view = nullptr;
    }
    if (!view)
        return false;
    fileLength = std::min(fileLength, cap);
    for (tagSetupHistory* s : sets) {
        if (s) {
            s->pDE = view;
            s->uDECount = mapped / DE_SIZE;
        }
    }
    if (mapped < fileLength) {
        ShowLoadFailure(_T("Cannot read Defect & Error Data "));
        // The counts are cleared while the pointers stay, so lookups find no records but the view
        // can still be unmapped.
        for (tagSetupHistory* s : sets)
            if (s)
                s->uDECount = 0;
        return false;
    }
    return true;
}

void CMainSource::UnloadCD(int flags) {
    tagSetupHistory& cur = m_CurCD;
    tagSetupHistory& sav = m_SavedCD;
    // If unmapping fails, pointer and count are both kept, so the view is not lost and a later
    // call can try again.
    auto unload = [](auto*& view, UINT& count) {
        if (view && UnmapReportingFailure(view)) {
            view = nullptr;
            count = 0;
        }
    };
    // The saved set goes first. For flags 5 its aliases are cut while the current pointers are
    // still there to compare with; after that the current set unmaps each shared view once.
    if (flags & 4) {
        // A view shared with the current set belongs to it: only the alias goes.
        for (int p = 0; p < 2; ++p) {
            if (sav.pCD[p] == cur.pCD[p]) {
                sav.pCD[p] = nullptr;
                sav.uCDCount[p] = 0;
            }
            unload(sav.pCD[p], sav.uCDCount[p]);
        }
        if (sav.pTCD == cur.pTCD) {
            sav.pTCD = nullptr;
            sav.uTCDCount = 0;
        }
        unload(sav.pTCD, sav.uTCDCount);
        if (sav.pDE == cur.pDE) {
            sav.pDE = nullptr;
            sav.uDECount = 0;
        }
        unload(sav.pDE, sav.uDECount);
    }
    if (flags & 1) {
        for (int p = 0; p < 2; ++p) {
            void* old = cur.pCD[p];
            unload(cur.pCD[p], cur.uCDCount[p]);
            // The saved set's alias is cleared only when the view is really gone; after a failed
            // unmapping both sets go on using it.
            if (!cur.pCD[p])
                FollowCurrentView(old, nullptr, HK_CD, p);
        }
        void* old = cur.pTCD;
        unload(cur.pTCD, cur.uTCDCount);
        if (!cur.pTCD)
            FollowCurrentView(old, nullptr, HK_TCD, 0);
        old = cur.pDE;
        unload(cur.pDE, cur.uDECount);
        if (!cur.pDE)
            FollowCurrentView(old, nullptr, HK_DE, 0);
    }
}

void CMainSource::NullCD(int port) {
    if ((port != 0 && port != 1) || !m_CurCD.pCD[port] || m_CurCD.uCDCount[port] == 0)
        return;
    // Zeroing the first record clears its usON as well, so fCanalData reports the port as off. A
    // saved set that shares the view sees the same change.
    std::memset(static_cast<void*>(m_CurCD.pCD[port]), 0, CD_SIZE);
}

// Only the count is cleared. The lookups then treat the port as having no history, while the
// pointer remains for UnloadCD to release.
void CMainSource::NullCDSavedSTCount(int port) {
    if (port == 0 || port == 1)
        m_SavedCD.uCDCount[port] = 0;
}

// ---------------------------------------------------------------------------
// Lookups in the history set of the mode

tagSetupHistory* CMainSource::HistoryByMode() {
    // Bit 1 is tested first, so a mode with both bits set, such as 5, uses the current set.
    const BYTE mode = Mode();
    if (mode & 1)
        return &m_CurCD;
    if (mode & 4)
        return &m_SavedCD;
    return nullptr;
}

// The second is both input and output: it asks for a moment and returns the stamp of the record in
// force. With records at 0, 40 and 90 and second = 60, out is the record of 40, cmp the one of 0,
// and second becomes 40. For the first record cmp equals out.
void CMainSource::GetCanalDataSaved(int port, tagCanalData* out, tagCanalData* cmp, int& second) {
    const tagSetupHistory* h = HistoryByMode();
    const int p = port ? 1 : 0;
    if (!h || !h->pCD[p] || h->uCDCount[p] == 0) {
        if (out)
            std::memset(static_cast<void*>(out), 0, CD_SIZE);
        if (cmp)
            std::memset(static_cast<void*>(cmp), 0, CD_SIZE);
        second = 0;
        return;
    }
    bool found = false;
    const UINT i = FindInForce(h->pCD[p], h->uCDCount[p], second, [](const tagCanalData&) { return true; }, found);
    const tagCanalData rec = ReadRecord(h->pCD[p], i);
    if (out)
        *out = rec;
    if (cmp)
        *cmp = i > 0 ? ReadRecord(h->pCD[p], i - 1) : rec;
    second = found ? rec.iSec : 0;
}

// Hands out pointers into the mapped history, not copies, so they are valid only until the next
// append or unload of that history.
void CMainSource::GetTwoCanalDataSaved(BYTE part, tagTwoCanalData** out, tagTwoCanalData** cmp, int& second) {
    const tagSetupHistory* h = HistoryByMode();
    if (!h || !h->pTCD || h->uTCDCount == 0) {
        // No history: no record to point at.
        if (out)
            *out = nullptr;
        if (cmp)
            *cmp = nullptr;
        second = 0;
        return;
    }
    bool found = false;
    // Only records whose change bits meet part are considered. With part 0x10 and records at 0
    // (0x30), 20 (0x20) and 50 (0x10), second = 30 selects the record of 0.
    const UINT i = FindInForce(h->pTCD, h->uTCDCount, second,
                               [part](const tagTwoCanalData& r) { return (r.bChange & part) != 0; }, found);
    tagTwoCanalData* rec = h->pTCD + i;
    if (out)
        *out = rec;
    // The comparison record is the direct predecessor in the file, whatever its change bits are.
    if (cmp)
        *cmp = i > 0 ? rec - 1 : rec;
    second = found ? rec->iSec : 0;
}

void CMainSource::GetHandStateSaved(tagHandState* state, tagHandState* cmp, int& second) {
    const tagSetupHistory* h = HistoryByMode();
    // Without a history both states are zeroed and second keeps the caller's value.
    if (!h || !h->pDE || h->uDECount == 0) {
        if (state)
            *state = {};
        if (cmp)
            *cmp = {};
        return;
    }
    bool found = false;
    const UINT i = FindInForce(h->pDE, h->uDECount, second, [](const tagSaveDefErr&) { return true; }, found);
    const tagSaveDefErr rec = ReadRecord(h->pDE, i);
    if (state)
        *state = rec.hs;
    if (cmp)
        *cmp = i > 0 ? ReadRecord(h->pDE, i - 1).hs : rec.hs;
    second = found ? rec.iSec : 0;
}

// The pointer can be set while the count is zero, after a failed load for instance, so callers
// have to check GetCanalDataCountByReg before reading.
tagCanalData* CMainSource::GetCanalDataByReg(int port) {
    const tagSetupHistory* h = HistoryByMode();
    return h && (port == 0 || port == 1) ? h->pCD[port] : nullptr;
}

UINT CMainSource::GetCanalDataCountByReg(int port) {
    const tagSetupHistory* h = HistoryByMode();
    return h && (port == 0 || port == 1) ? h->uCDCount[port] : 0;
}

tagTwoCanalData* CMainSource::GetTwoCanalDataByReg() {
    const tagSetupHistory* h = HistoryByMode();
    return h ? h->pTCD : nullptr;
}

UINT CMainSource::GetTwoCanalDataCountByReg() {
    const tagSetupHistory* h = HistoryByMode();
    return h ? h->uTCDCount : 0;
}

tagSaveDefErr* CMainSource::GetDefErrDataByReg() {
    const tagSetupHistory* h = HistoryByMode();
    return h ? h->pDE : nullptr;
}

UINT CMainSource::GetDefErrDataCountByReg() {
    const tagSetupHistory* h = HistoryByMode();
    return h ? h->uDECount : 0;
}

// Under usage 2 port B runs with A's set-up, so questions about B's live test are answered from
// A's record.
const tagCanalData& CMainSource::LiveTestRecord(int port) const {
    return (port && m_bCanals == 2) ? m_CanalData[0] : m_CanalData[port ? 1 : 0];
}

BYTE CMainSource::fCanalData(int port) {
    const tagCanalData* view = GetCanalDataByReg(port);
    if (!view || GetCanalDataCountByReg(port) == 0)
        return 0;
    return BYTE(ReadRecord(view, 0).usON & 0xFF);
}

// Takes the first record of the history, thus the set-up at the start, not the one in force at a
// later second.
BYTE CMainSource::fTypeCycle0(int port) {
    const tagCanalData* view = GetCanalDataByReg(port);
    if (!view || GetCanalDataCountByReg(port) == 0)
        return 0;
    return BYTE(ReadRecord(view, 0).usCycleStr);
}

BYTE CMainSource::fTypeCycle(int port, bool live) {
    return live ? BYTE(LiveTestRecord(port).usCycleStr) : fTypeCycle0(port);
}

bool CMainSource::fPL_Exists0(int port) {
    const tagCanalData* view = GetCanalDataByReg(port);
    if (!view || GetCanalDataCountByReg(port) == 0)
        return false;
    return ReadRecord(view, 0).uMPRcTS != 0;
}

bool CMainSource::fPL_Exists(int port, bool live) {
    return live ? LiveTestRecord(port).uMPRcTS != 0 : fPL_Exists0(port);
}

bool CMainSource::fPL_ExistsTR(int port) { return LiveTestRecord(port).uMPTrTS != 0; }

// ---------------------------------------------------------------------------
// Change marks

BYTE CMainSource::fControlData() {
    const tagSetupHistory* h = HistoryByMode();
    if (!h)
        return 0;
    // Bits 1 and 2 say that port A or B has a record after its initial one. The set-up histories
    // start with record 0 as the initial state, which is no change, while every defect or error
    // record counts.
    BYTE f = 0;
    if (h->pCD[0] && h->uCDCount[0] > 1)
        f |= 1;
    if (h->pCD[1] && h->uCDCount[1] > 1)
        f |= 2;
    if (h->pTCD)
        for (UINT i = 1; i < h->uTCDCount; ++i)
            f |= ReadRecord(h->pTCD, i).bChange;
    if (h->pDE)
        for (UINT i = 0; i < h->uDECount; ++i)
            f |= BYTE(ReadRecord(h->pDE, i).iKind & 0xFF);
    return f;
}

void CMainSource::GetControlData(BYTE selection, int level, int first, int count, BYTE* marks) {
    if (!marks || count <= 0)
        return;
    std::memset(marks, 0, std::size_t(count));
    const tagSetupHistory* h = HistoryByMode();
    if (!h)
        return;
    const std::int64_t per = LevelSeconds(level);
    // Marks cover the half-open range lo to hi, computed in 64 bits so that the products cannot
    // overflow. With 60 seconds per mark, first = 10 and count = 5 the range is 600 to 900, and a
    // change at 725 falls into marks[2].
    const std::int64_t lo = std::int64_t{first} * per;
    const std::int64_t hi = (std::int64_t{first} + count) * per;
    auto mark = [&](std::int64_t s, BYTE value) {
        if (s >= lo && s < hi)
            marks[(s - lo) / per] |= value;
    };
    // The selection only decides whether a history is read at all; its records then add all their
    // bits to the marks, not just the selected ones.
    if ((selection & 0x0C) && h->pDE)
        for (UINT i = 0; i < h->uDECount; ++i) {
            const tagSaveDefErr r = ReadRecord(h->pDE, i);
            mark(r.iSec, BYTE(r.iKind & 0xFF));
        }
    if ((selection & 0x30) && h->pTCD)
        for (UINT i = 1; i < h->uTCDCount; ++i) {
            const tagTwoCanalData r = ReadRecord(h->pTCD, i);
            mark(r.iSec, r.bChange);
        }
    for (int p = 0; p < 2; ++p)
        if ((selection & (1 << p)) && h->pCD[p])
            for (UINT i = 1; i < h->uCDCount[p]; ++i)
                mark(ReadRecord(h->pCD[p], i).iSec, BYTE(1 << p));
}

int CMainSource::GetNewControlSec(int interval, int direction, int level) {
    const tagSetupHistory* h = HistoryByMode();
    const std::int64_t per = LevelSeconds(level);
    const BYTE f = fControlData();
    // Only the sign of direction matters. With 0 the comparison in consider becomes 0 < 0, so no
    // record passes and the result is INT_MAX.
    const std::int64_t d = direction > 0 ? 1 : (direction < 0 ? -1 : 0);
    bool any = false;
    std::int64_t best = 0;
    auto consider = [&](std::int64_t s) {
        // Multiplying by the sign lets one test serve both directions. With 60 seconds per
        // interval and interval 5, forward second 400 gives 5 < 6 and passes; backward second 299
        // gives -5 < -4 and passes as interval 4, while 300 gives -5 < -5 and does not.
        if (!(d * interval < (d * s) / per))
            return;
        const std::int64_t v = s / per;
        if (!any || (direction >= 0 ? v < best : v > best))
            best = v;
        any = true;
    };
    if (h) {
        if ((f & 0x0C) && h->pDE && h->uDECount > 0)
            for (UINT i = 0; i < h->uDECount; ++i)
                consider(ReadRecord(h->pDE, i).iSec);
        // More than one record is required, as a lone initial one is no change. Once there is a
        // change the initial record takes part too, so stepping back can reach the start.
        if ((f & 0x30) && h->pTCD && h->uTCDCount > 1)
            for (UINT i = 0; i < h->uTCDCount; ++i)
                consider(ReadRecord(h->pTCD, i).iSec);
        for (int p = 0; p < 2; ++p)
            if (h->pCD[p] && h->uCDCount[p] > 1)
                for (UINT i = 0; i < h->uCDCount[p]; ++i)
                    consider(ReadRecord(h->pCD[p], i).iSec);
    }
    // The results for nothing found lie at the ends of the range: INT_MAX when looking forward, 0
    // when looking back.
    if (!any)
        return direction >= 0 ? INT_MAX : 0;
    return int(best);
}
