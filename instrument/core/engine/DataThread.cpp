#include "DataThread.h"

#include "ArchiveFilesSession.h"
#include "CL.h"
#include "DataD.h"
#include "LF.h"
#include "MainSource.h"

#include <cstring>
#include <new>

namespace {

constexpr short kMsgSecondJump = 1005;
constexpr BYTE kRegMTJ = 4;        // registration kind of an MTJ session
constexpr int kMemStats = 3201;    // the running records and rings of both ports
constexpr int kMemScratch = 3211;  // records of files that are not kept
constexpr int kJitterMapping = 7;  // "SaveMapping_7_7"
// Seconds per record of levels 0..4, for cutting the files at the end.
constexpr std::uint32_t kLevelSeconds[DT_LEVELS] = {1, 60, 900, 3600, 86400};
constexpr std::size_t kMeasuresBytes = 96;

} // namespace

// The statistics write through the thread's mappings.
class CDataThreadSink : public CE1ArchiveSink {
public:
    explicit CDataThreadSink(CDataThread& thread) : m_thread(thread) {}
    std::uint8_t* GetRecords(int port, int level, std::uint32_t index, std::uint32_t count) override
    {
        return m_thread.SinkRecords(port, level, index, count);
    }
    std::uint8_t* GetJitterRecords(std::uint32_t index, std::uint32_t count) override
    {
        return m_thread.SinkJitter(index, count);
    }
    // The files are ended and cut by the thread's own end.
    void End(std::uint32_t) override {}

private:
    CDataThread& m_thread;
};

IMPLEMENT_DYNCREATE(CDataThread, CBaseDataThread)

BEGIN_MESSAGE_MAP(CDataThread, CBaseDataThread)
END_MESSAGE_MAP()

CDataThread::CDataThread()
{
    for (int level = 0; level < DT_LEVELS; ++level) {
        m_uRecSize[level] = E1_REC_SIZE[level];
        m_uStep[level] = CArchiveFiles::GetGrowthStep(level);
        m_uMapped[level] = 0;
    }
    m_Jitter.usPort = E1_JITTER_NO_PORT;
    m_Jitter.usJit[0] = m_Jitter.usJit[1] = m_Jitter.usJit[2] = 0;
}

CDataThread::~CDataThread()
{
    // A thread object deleted without its end still releases its files.
    if (m_uSaving[0] || m_uSaving[1] || m_pJitterView)
        EndOfSaveFiles();
}

void CDataThread::InitData(unsigned char usage)
{
    CBaseDataThread::InitData(usage);
    for (int& start : m_iStart)
        start = 9;
    m_bNormal = !m_pSource || m_pSource->GetRegSTCD() != 1;
    m_bHeldSeconds = m_pSource && m_pSource->m_TwoCanalData.bReg == kRegMTJ;
    for (int port = 0; port < 2; ++port) {
        if (m_CanalData[port].usON)
            CreateTankForSave(port);
    }
}

void CDataThread::CreateTankForSave(int)
{
    // The running records and rings of both ports live in one statistics
    // object, made once for the session.
    if (m_pStats)
        return;
    if (!m_pSink)
        m_pSink.reset(new (std::nothrow) CDataThreadSink(*this));
    CL::_CHECK_MEM(m_pSink.get(), kMemStats);
    m_pStats.reset(new (std::nothrow) CE1SessionStats(m_CanalData[0].usON != 0, m_CanalData[1].usON != 0, m_bNormal,
                                                      m_pSink.get()));
    CL::_CHECK_MEM(m_pStats.get(), kMemStats);
    m_pStats->SetJitter(m_Jitter);
}

void CDataThread::GetDataFileNameJ(CString& out) const
{
    const CString folder = GetSavingFolderName();
    CDataD::GetSavingFileNameJ(&folder, out);
}

void CDataThread::InitSaving(unsigned portMask, const tagToSaveData* toSave, const tagTIME_VERS& timeVers,
                             bool createFiles)
{
    CBaseDataThread::InitSaving(portMask, toSave, timeVers, createFiles);
    if (GetSavingFolderName().IsEmpty())
        return;
    CString path, name;
    for (int port = 0; port < 2; ++port) {
        if (!((portMask >> port) & 1u) || !createFiles)
            continue;
        if (!m_pFullView[port]) {
            GetDataFileName(port, E1_LEVEL_FULL, path);
            CDataD::GetSaveMappingName(port, E1_LEVEL_FULL, name);
            m_pFullView[port] = MapFileForWrite(path, E1_FULL_FILE_SIZE, name);
        }
        if (!CheckMemStorage(m_pFullView[port], true))
            return;
        if (m_pSource)
            m_pSource->SetViewPointer(port, E1_LEVEL_FULL, DT_FULL_VIEW_COUNT, m_pFullView[port]);
    }
    m_iLastSavedSec = -1;
    m_uJitterMapped = m_uJitterStep;
    GetDataFileNameJ(path);
    CL::MyCreateDirectory(path);
    if (!m_pJitterView) {
        CDataD::GetSaveMappingName(kJitterMapping, kJitterMapping, name);
        m_pJitterView = MapFileForWrite(path, m_uJitterMapped, name);
    }
    if (!CheckMemStorage(m_pJitterView, true))
        return;
    m_bJitterFile = true;
    if (m_pSource)
        m_pSource->SetViewPointerJ(m_pJitterView, m_uJitterMapped / m_uJitterRec);
}

void CDataThread::SetViewPointerS()
{
    CBaseDataThread::SetViewPointerS();
    if (m_pSource)
        m_pSource->SetViewPointerJ(m_pJitterView, m_uJitterMapped / m_uJitterRec);
}

bool CDataThread::CheckMemStorage(void* view, bool removeFolder)
{
    if (view)
        return true;
    m_bFailed = true;
    return CBaseDataThread::CheckMemStorage(view, removeFolder);
}

BOOL CDataThread::InitInstance()
{
    return TRUE;
}

BOOL CDataThread::PreTranslateMessage(MSG* pMsg)
{
    switch (pMsg->message) {
    case WM_DATATHREAD_FRAME:
        if (pMsg->lParam && GetCurrentSec() >= 0) {
            // The ring slot is read at once: it stays valid for 64 seconds.
            tagErrorsFrame two[2];
            std::memcpy(two, reinterpret_cast<const void*>(pMsg->lParam), sizeof(two));
            HandleFrameData(two);
        }
        break;
    case WM_DATATHREAD_MEASURES:
        if (pMsg->lParam)
            HandleMeasures(reinterpret_cast<const BYTE*>(pMsg->lParam));
        break;
    default:
        break;
    }
    return CBaseDataThread::PreTranslateMessage(pMsg);
}

void CDataThread::HandleMeasures(const BYTE* block)
{
    std::uint32_t word = 0;
    double value[3] = {};
    std::memcpy(&word, block, sizeof(word));
    std::memcpy(&value[0], block + 8, sizeof(double));
    std::memcpy(&value[1], block + 24, sizeof(double));
    std::memcpy(&value[2], block + 32, sizeof(double));
    static_assert(32 + sizeof(double) <= kMeasuresBytes);
    m_Jitter.usPort = static_cast<std::uint16_t>(word & 0xFFFF);
    for (int i = 0; i < 3; ++i)
        m_Jitter.usJit[i] = CArchiveFiles::JitterToRecord(value[i]);
    if (m_pStats)
        m_pStats->SetJitter(m_Jitter);
}

void CDataThread::HandleFrameData(const tagErrorsFrame* twoFrames)
{
    // After a storage failure the session is over: no second is counted or
    // announced that no file holds.
    if (m_bFailed)
        return;
    const int s = GetCurrentSec();
    HWND main = MainWindowHandle();
    for (int port = 0; port < 2; ++port) {
        if (!m_CanalData[port].usON)
            continue;
        const std::uint32_t got = twoFrames[port].uTimeSec;
        if (s > 0 && got != m_uExpected[port] && !m_bHeldSeconds) {
            // Reported only: the second is handled as the next one, so the
            // session files stay without gaps.
            CLF::LFMessage1(nullptr, kMsgSecondJump, DT_LOG_SOURCE, 3, port, m_uExpected[port], got);
            if (main)
                ::SendMessage(main, WM_FTDI_WARNING, DT_WARNING_SECOND_JUMP, 0);
        }
        m_uExpected[port] = got + 1;
    }
    if (!m_pStats)
        CreateTankForSave(0);
    m_pStats->HandleFrameData(twoFrames);
    // A storage failure while writing this second cut the files before it.
    if (m_bFailed)
        return;
    // The period records restart nine seconds after each boundary.
    const int periods[4] = {60, 900, 3600, 86400};
    for (int i = 0; i < 4; ++i) {
        if (s >= m_iStart[i] + periods[i])
            m_iStart[i] = s;
    }
    // The second is in its files: counted before the files grow ahead, so
    // that a failure there cuts them after it.
    m_iLastSavedSec = s;
    // Counted before the notice, so that its receiver sees the second counted.
    m_iCurrentSec = s + 1;
    // The second is stored even when growing ahead fails now.
    ResizeMHDSaveMapping(s / 60);
    if (main)
        ::PostMessage(main, WM_DATATHREAD_SECOND, WPARAM(s), 0);
}

BYTE* CDataThread::Scratch(std::size_t bytes)
{
    if (bytes > m_uScratch) {
        m_pScratch.reset(new (std::nothrow) BYTE[bytes]);
        CL::_CHECK_MEM(m_pScratch.get(), kMemScratch);
        m_uScratch = bytes;
    }
    return m_pScratch.get();
}

BYTE* CDataThread::SinkRecords(int port, int level, std::uint32_t index, std::uint32_t count)
{
    if (m_bFailed || port < 0 || port > 1 || level < 0 || level >= E1_LEVELS || count == 0)
        return nullptr;
    const std::uint32_t size = E1_REC_SIZE[level];
    if (level == E1_LEVEL_FULL) {
        if (std::uint64_t{index} + count > E1_FULL_RECORDS)
            return nullptr;
        if (!m_uSaving[port] || !m_pFullView[port])
            return Scratch(std::size_t{count} * size);
        return m_pFullView[port] + std::size_t{index} * size;
    }
    if (!m_uSaving[port] || !m_pView[port][level])
        return Scratch(std::size_t{count} * size);  // a port measured but not kept
    const std::uint64_t last = std::uint64_t{index} + count - 1;
    if (level == E1_LEVEL_SEC) {
        if (last > 0x7FFFFFFF)
            return nullptr;
        ResizeSecSaveMapping(int(last));
    } else if ((last + 1) * size > m_uMapped[level]) {
        // Normally grown ahead after each second; this keeps a write inside
        // the mapping whatever the order.
        GrowLevelFile(level, last);
    }
    if (m_bFailed || !m_pView[port][level] || (last + 1) * size > m_uMapped[level])
        return nullptr;
    return m_pView[port][level] + std::size_t{index} * size;
}

bool CDataThread::GrowJitter(std::uint32_t lastRecord)
{
    const auto full = [&] {
        return std::int64_t{m_uJitterMapped} - m_uJitterRec <= std::int64_t{m_uJitterRec} * lastRecord;
    };
    if (!full())
        return true;
    ViewLock lock(m_pSource);
    while (full()) {
        if (std::uint64_t{m_uJitterMapped} + m_uJitterStep > 0xFFFFFFFFull)
            return CheckMemStorage(nullptr, false);
        m_uJitterMapped += m_uJitterStep;
    }
    UnmapView(m_pJitterView);
    CString path, name;
    GetDataFileNameJ(path);
    CDataD::GetSaveMappingName(kJitterMapping, kJitterMapping, name);
    m_pJitterView = MapFileForWrite(path, m_uJitterMapped, name);
    if (m_pSource)
        m_pSource->SetViewPointerJ(m_pJitterView, m_uJitterMapped / m_uJitterRec);
    return CheckMemStorage(m_pJitterView, false);
}

BYTE* CDataThread::SinkJitter(std::uint32_t index, std::uint32_t count)
{
    if (m_bFailed || count == 0)
        return nullptr;
    if (!m_pJitterView)
        return Scratch(std::size_t{count} * m_uJitterRec);
    const std::uint64_t last = std::uint64_t{index} + count - 1;
    if (last > 0x7FFFFFFF || !GrowJitter(std::uint32_t(last)) || !m_pJitterView)
        return nullptr;
    return m_pJitterView + std::size_t{index} * m_uJitterRec;
}

void CDataThread::EndOfSecFileS()
{
    ViewLock lock(m_pSource);
    // Every second is written as it arrives: nothing is pending here.
    const std::uint32_t seconds = std::uint32_t(m_iLastSavedSec + 1);
    CString path;
    for (int port = 0; port < 2; ++port) {
        if (!m_uSaving[port])
            continue;
        // Also after a failed growth, which left no view but a file to cut.
        if (UnmapView(m_pView[port][E1_LEVEL_SEC]))
            m_pView[port][E1_LEVEL_SEC] = nullptr;
        if (m_pSource)
            m_pSource->SetViewPointer(port, E1_LEVEL_SEC, 0, nullptr);
        GetDataFileName(port, E1_LEVEL_SEC, path);
        if (CL::FileExists(path))
            CL::SetEndOfFileByName(&path, seconds * E1_REC_SIZE[E1_LEVEL_SEC], DT_LOG_SOURCE, 0);
    }
    // Also after a failed growth, which left no view but a file to cut.
    if (m_pJitterView || m_bJitterFile) {
        if (UnmapView(m_pJitterView))
            m_pJitterView = nullptr;
        if (m_pSource)
            m_pSource->SetViewPointerJ(nullptr, 0);
        GetDataFileNameJ(path);
        if (CL::FileExists(path))
            CL::SetEndOfFileByName(&path, seconds * m_uJitterRec, DT_LOG_SOURCE, 0);
        m_pJitterView = nullptr;
        m_bJitterFile = false;
    }
}

void CDataThread::EndOfSaveFile(int port, int level)
{
    if (port < 0 || port > 1 || level < 1 || level >= DT_LEVELS || !m_uSaving[port])
        return;
    // A file whose growth failed has no view left but is cut all the same.
    ViewLock lock(m_pSource);
    UnmapView(m_pView[port][level]);
    m_pView[port][level] = nullptr;
    if (m_pSource)
        m_pSource->SetViewPointer(port, level, 0, nullptr);
    CString path;
    GetDataFileName(port, level, path);
    const std::uint64_t seconds = std::uint32_t(GetCurrentSec());
    const std::uint64_t records = (seconds + kLevelSeconds[level] - 1) / kLevelSeconds[level];
    if (CL::FileExists(path))
        CL::SetEndOfFileByName(&path, DWORD(records * m_uRecSize[level]), DT_LOG_SOURCE, 0);
}

void CDataThread::EndOfSaveFiles()
{
    for (int port = 0; port < 2; ++port) {
        if (!m_uSaving[port])
            continue;
        if (m_pFullView[port] && UnmapView(m_pFullView[port]))
            m_pFullView[port] = nullptr;
        if (m_pSource)
            m_pSource->SetViewPointer(port, E1_LEVEL_FULL, DT_FULL_VIEW_COUNT, m_pFullView[port]);
    }
    CBaseDataThread::EndOfSaveFiles();
}

int CDataThread::ExitInstance()
{
    // The running records and rings go first; the files are then ended.
    m_pStats.reset();
    return CBaseDataThread::ExitInstance();
}
