/*
 * Stores one analog second record per message and folds it into the running minute, 15-minute,
 * hour and day records. Each heap block arrives through PreTranslateMessage, is copied into the
 * mapped second file, added to the interval records, and freed. m_iCurrentSec drives it all: it is
 * the index of the next second, and so also the count of seconds stored, the source of the
 * interval indexes and the final file lengths. InitData and InitSavingAnalog must run before
 * InitSaving, because record sizes and growth steps come from the setup.
 */
#include "DataThreadA.h"

#include "CL.h"
#include "DataD.h"
#include "MainSource.h"

#include <cstring>

IMPLEMENT_DYNCREATE(CDataThreadA, CBaseDataThread)

BEGIN_MESSAGE_MAP(CDataThreadA, CBaseDataThread)
END_MESSAGE_MAP()

namespace {

// Seconds of the minute, 15-minute, hour and day records.
constexpr std::uint32_t kIntervalSeconds[4] = {60, 900, 3600, 86400};
// Records that one growth step holds at least, by file type.
constexpr std::uint32_t kStepRecords[DT_LEVELS] = {780, 11, 7, 5, 1};

// Rounds up to a power of two, at least 32: 100 gives 128, 1100 gives 2048. bytes must not exceed
// 2^31, the largest power that fits step.
std::uint32_t GrowthStep(std::uint32_t bytes) {
    std::uint32_t step = 32;
    while (step < bytes)
        step <<= 1;
    return step;
}

} // namespace

CDataThreadA::CDataThreadA() = default;

CDataThreadA::~CDataThreadA() = default;

// MFC enters the message loop only on a nonzero result; FALSE would end the thread before its
// first block.
BOOL CDataThreadA::InitInstance() {
    return TRUE;
}

int CDataThreadA::ExitInstance() {
    return CBaseDataThread::ExitInstance();
}

BOOL CDataThreadA::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_DATATHREAD_ANALOG && pMsg->lParam) {
        BYTE* block = reinterpret_cast<BYTE*>(pMsg->lParam);
        HandleFrameData(block);
        // Freed here even when HandleFrameData returned early, so a block is released with saving
        // off too. The base call below still gets the old pointer value in lParam and must not
        // read through it.
        FreeAnalogBlock(block);
    }
    return CBaseDataThread::PreTranslateMessage(pMsg);
}

void CDataThreadA::InitData(unsigned char usage) {
    CBaseDataThread::InitData(usage);
    // Start second of the open minute, 15-minute, hour and day; NullStamp compares against these.
    for (int& start : m_iStart)
        start = 0;
}

void CDataThreadA::InitSavingAnalog(const tagASetupStruct& setup) {
    m_ASetup = setup;
    for (int t = 0; t < DT_LEVELS; ++t) {
        m_uMapped[t] = 0;
        m_uRecSize[t] = std::uint32_t(t == 0 ? RecordSize0() : RecordSizeN());
        m_uStep[t] = GrowthStep(m_uRecSize[t] * kStepRecords[t]);
    }
}

void CDataThreadA::InitSaving(unsigned portMask, const tagToSaveData* toSave, const tagTIME_VERS& timeVers,
                              bool createFiles) {
    // Only channel A is recorded here: files of port B would never be
    // written nor ended.
    CBaseDataThread::InitSaving(portMask & 1u, toSave, timeVers, createFiles);
    const CString folder = GetSavingFolderName();
    if (folder.IsEmpty())
        return;
    CL::SaveIniFileFullFN(folder + _T("Analog.ini"), &m_ASetup, sizeof m_ASetup);
    if (!m_uSaving[0])
        return;
    // Record 1 of each interval file is prepared here, because NullStamp opens records only from
    // the first boundary on.
    for (int t = 1; t < DT_LEVELS; ++t)
        if (m_pView[0][t])
            NullStampData(m_pView[0][t]);
    SetViewPointerS();
}

void CDataThreadA::NullStampData(void* record) {
    CDataA::NullStampData(m_ASetup.sRegKind, record, 1, true);
}

void CDataThreadA::NullStamp() {
    const int s = m_iCurrentSec.load();
    if (s <= 0)
        return;
    for (int k = 0; k < 4; ++k) {
        const std::uint32_t length = kIntervalSeconds[k];
        // Equality is enough because the second rises by one per block. At s = 60 the minute
        // matches: index 1, number 2. At s = 900 the minute opens index 15 and the 15-minute level
        // index 1.
        if (std::int64_t(s) != std::int64_t(m_iStart[k]) + length)
            continue;
        const std::uint32_t index = std::uint32_t(s) / length;
        if (BYTE* view = m_pView[0][k + 1]) {
            BYTE* record = view + std::size_t(index) * m_uRecSize[k + 1];
            // Later records carry their number as a 4-byte value; the A_E
            // alarm word is left 0 by it.
            CDataA::NullStampData(m_ASetup.sRegKind, record, index + 1, false);
            const std::uint32_t number = index + 1;
            std::memcpy(record, &number, 4);
        }
        // Moves on even without a view, so the next boundary is still found.
        m_iStart[k] = s;
    }
}

void CDataThreadA::AddFrameToStamp(const BYTE* second, BYTE* interval) {
    if (IsRegA_N())
        CDataA::AddFrameToStampA_N(second, interval);
    else if (IsRegA_E())
        CDataA::AddFrameToStampA_E(second, interval);
    else if (IsRegA_D())
        CDataA::AddFrameToStampA_D(second, interval);
}

void CDataThreadA::AddFrameToStampS(const BYTE* second) {
    const std::uint32_t s = std::uint32_t(m_iCurrentSec.load());
    // Second 125 goes to minute record 2 and to record 0 of the longer levels.
    for (int k = 0; k < 4; ++k)
        if (BYTE* view = m_pView[0][k + 1])
            AddFrameToStamp(second, view + std::size_t(s / kIntervalSeconds[k]) * m_uRecSize[k + 1]);
}

void CDataThreadA::HandleFrameData(const BYTE* block) {
    if (!m_uSaving[0] || !block)
        return;
    const int s = m_iCurrentSec.load();
    ResizeSecSaveMapping(s);
    if (m_uSaving[0])
        ResizeMHDSaveMapping(s / 60);
    // A failed growth has ended the saving.
    if (!m_uSaving[0] || !m_pView[0][0])
        return;
    const std::uint32_t size = m_uRecSize[0];
    BYTE* record = m_pView[0][0] + std::size_t(s) * size;
    std::memcpy(record, block, size);
    // Must come before the folding, which adds to the record opened here, and before m_iCurrentSec
    // advances, since both steps read it as the index of this second.
    NullStamp();
    AddFrameToStampS(block);
    if (HWND main = MainWindowHandle())
        ::PostMessage(main, WM_DATATHREAD_SECOND, WPARAM(s), 0);
    m_iLastSavedSec = s;
    m_iCurrentSec = s + 1;
    const std::uint32_t number = std::uint32_t(s + 1);
    // Replaces the first four bytes copied from the block with the one-based number: second 0 gets
    // 1.
    std::memcpy(record, &number, 4);
}

void CDataThreadA::EndOfSecFileS() {
    ViewLock lock(m_pSource);
    if (!m_uSaving[0])
        return;
    // Windows refuses to shorten a file while a view of it is mapped, so the view goes first; the
    // cut then drops the unused part of the last growth step.
    if (UnmapView(m_pView[0][0]))
        m_pView[0][0] = nullptr;
    if (m_pSource)
        m_pSource->SetViewPointer(0, 0, 0, nullptr);
    CString path;
    GetDataFileName(0, 0, path);
    if (CL::FileExists(path))
        CL::SetEndOfFileByName(&path, m_uRecSize[0] * std::uint32_t(m_iCurrentSec.load()), DT_LOG_SOURCE, 0);
}

void CDataThreadA::EndOfSaveFile(int port, int level) {
    if (port < 0 || port > 1 || level < 1 || level >= DT_LEVELS || !m_uSaving[port] || !m_pView[port][level])
        return;
    ViewLock lock(m_pSource);
    if (UnmapView(m_pView[port][level]))
        m_pView[port][level] = nullptr;
    if (m_pSource)
        m_pSource->SetViewPointer(port, level, 0, nullptr);
    // Unsigned on purpose: before the first second the length exceeds the
    // file, which then keeps its mapped length.
    const std::uint32_t q = (std::uint32_t(m_iCurrentSec.load()) - 1u) / kIntervalSeconds[level - 1];
    CString path;
    GetDataFileName(port, level, path);
    CL::SetEndOfFileByName(&path, m_uRecSize[level] * (q + 1), DT_LOG_SOURCE, 0);
}
