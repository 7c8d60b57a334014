/*
 * Builds and releases the shared state of the instrument and answers the questions whose result
 * depends on the mode. Bit 0 of the mode stands for live work and bit 2 for a stored session; the
 * owner tests read them through m_pModeOwner, which starts as the object itself. Host pointers
 * start null, so the registration kind and the session settings can be used only after the host
 * has set them. Other parts turn settings into colours, set-ups into channel numbers, and the
 * current state into a stop-frame header.
 */
#include "Globals.h"

#include "AnalogData.h"
#include "CL.h"
#include "E1FandS.h"
#include "LF.h"
#include "ErrorsTank.h"
#include "MainSource.h"
#include "MemoFile.h"
#include "StopFrame.h"
#include "VoiceStore.h"

#ifndef Q5_DESKTOP
#include "CommonFTDI.h"
#include "FFT.h"
#include "SpAnalog.h"
#endif

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Only the instrument build allocates these blocks; the attribute keeps the desktop build from
// warning about an unused constant.
[[maybe_unused]] constexpr int kHostBlockBytes = 632;
constexpr int kPulseRecordBytes = 4876;
constexpr int kJitterRecordBytes = 71456;

// COLORREF keeps red in the lowest byte, so 0x0000FF is red. Entries 7 and 8 here and in
// kPaletteB, and entry 4 of the two background tables, are only starting values:
// SetGeneralSetupData replaces them with the user's own colours.
constexpr COLORREF kPaletteA[9] = {0xFFFF00, 0xFF00FF, 0xC0C0C0, 0xC0FFFF, 0x0000FF,
                                   0x00FF00, 0xFFC0C0, 0x7FFFFF, 0xFF00FF};
constexpr COLORREF kPaletteB[9] = {0xFF0000, 0x0000FF, 0x800000, 0x0000BF, 0x800080,
                                   0x808000, 0x000080, 0xA0006E, 0x0050C0};
constexpr COLORREF kPaletteC[5] = {0x000000, 0x600000, 0x006060, 0x000060, 0x507F50};
constexpr COLORREF kPaletteD[5] = {0xFFFFFF, 0xC0FFC0, 0xC0C0C0, 0xFFFF80, 0xE8E8CC};

// The decimal value of a version text with its dots removed.
std::int32_t VersionNumber(CString text) {
    text.Remove(u'.');
    std::int64_t value = 0;
    for (int i = 0; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9' && value < 100000000; ++i)
        value = value * 10 + (text[i] - u'0');
    return std::int32_t(value + 1000000000);
}

} // namespace

// ---- The session settings record -------------------------------------------------

GeneralReg MendGeneralReg(const GeneralReg& reg) {
    GeneralReg out = reg;
    // The limits are the last valid indexes of the palettes (nine colours, five backgrounds).
    // SetGeneralSetupData indexes with these bytes without another check, so a longer or shorter
    // palette needs its limit changed here too.
    auto mend = [](BYTE& value, BYTE last, BYTE fallback) {
        if (value > last) value = fallback;
    };
    mend(out.bColorA_Dark, 8, 0);
    mend(out.bColorA_Light, 8, 0);
    mend(out.bColorB_Dark, 8, 1);
    mend(out.bColorB_Light, 8, 1);
    mend(out.bBkDark, 4, 0);
    mend(out.bBkLight, 4, 0);
    mend(out.bDensity, 2, 0);
    return out;
}

CString GetGeneralDataCard(const tagGeneralData& data) {
    // One element more than the field, zeroed, so a name that fills all 32 characters still ends.
    char16_t card[GD_CARD_CHARS + 1] = {};
    std::memcpy(card, data.szCard, sizeof data.szCard);
    return CString(card);
}

void SetGeneralDataCard(tagGeneralData& data, const CString& card) {
    // Clearing the whole field gives the terminator and removes the tail of a longer earlier name.
    std::memset(data.szCard, 0, sizeof data.szCard);
    const int n = std::min(card.GetLength(), GD_CARD_CHARS - 1);
    for (int i = 0; i < n; ++i)
        data.szCard[i] = card[i];
}

std::uint32_t GeneralDataMinutes(const tagGeneralData& data) {
    // The unsigned cast comes before the limit: a negative length such as -1 becomes 4294967295
    // and is cut to 64800, not to 0.
    return std::min(std::uint32_t(data.iPlannedMinutes), GD_MAX_MINUTES);
}

std::uint32_t GeneralDataCycleWord(const tagGeneralData& data) {
    // Port in the low 16 bits, view in bits 16 to 23, base in bits 24 to 31. Port 2, view 1,
    // binary gives 0x01010002.
    return std::uint32_t(data.usCycleCanal) | std::uint32_t(data.bCycleView) << 16 |
           std::uint32_t(data.bCycleBase) << 24;
}

CGlobals::CGlobals(CMainSource* source) {
    m_pSource = source;
    // Relies on the member initialisers having made m_pHostBlocks null, because the defaults
    // delete the old blocks before allocating new ones.
    SetGlobalDefaults();
    m_pModeOwner = this;
    m_pStopFrame = nullptr;
    m_pSpectrSgn = nullptr;
    m_pSpAnalog = nullptr;
    m_pHostState = nullptr;
    m_pGeneralReg = nullptr;
    m_Reserved9 = 0;
    m_Reserved4[0] = 0;
    m_Reserved5 = 0;
    m_LogWindows = 0;
#ifndef Q5_DESKTOP
    m_pErrorsTank[0] = new (std::nothrow) CErrorsTank;
    CL::_CHECK_MEM(m_pErrorsTank[0], GL_MEM_BASE + 2);
    m_pErrorsTank[1] = new (std::nothrow) CErrorsTank;
    CL::_CHECK_MEM(m_pErrorsTank[1], GL_MEM_BASE + 3);
    m_pAnalogTank = new (std::nothrow) CAnalogTank;
    CL::_CHECK_MEM(m_pAnalogTank, GL_MEM_BASE + 333);
    m_pFFT = new (std::nothrow) CFFT;
    CL::_CHECK_MEM(m_pFFT, GL_MEM_BASE + 111);
#endif
    m_pPulseFile = new (std::nothrow) CMemoFile(kPulseRecordBytes, 1);
    CL::_CHECK_MEM(m_pPulseFile, GL_MEM_BASE + 103);
    m_pJitterFile = new (std::nothrow) CMemoFile(kJitterRecordBytes, 1);
    CL::_CHECK_MEM(m_pJitterFile, GL_MEM_BASE + 104);
    // Both files keep the address of m_Mode and so see later mode changes; it stays valid because
    // this object cannot be copied and deletes the files itself.
    m_pPulseFile->m_pMode = &m_Mode;
    m_pJitterFile->m_pMode = &m_Mode;
}

// Frees what this object owns and leaves the host's records, the stop frame and the voice-channel
// store alone. m_pHostBuffer goes through free, so whoever fills it must use malloc; the blocks
// come from new[] and need delete[].
CGlobals::~CGlobals() {
    delete m_pPulseFile;
    m_pPulseFile = nullptr;
    delete m_pJitterFile;
    m_pJitterFile = nullptr;
#ifndef Q5_DESKTOP
    for (CErrorsTank*& tank : m_pErrorsTank) {
        delete tank;
        tank = nullptr;
    }
    for (BYTE*& block : m_pHostBlocks) {
        delete[] block;
        block = nullptr;
    }
    delete m_pAnalogTank;
    m_pAnalogTank = nullptr;
    delete m_pFFT;
    m_pFFT = nullptr;
    ::free(m_pHostBuffer);
    m_pHostBuffer = nullptr;
#endif
    m_P862Files.RemoveAll();
}

void CGlobals::SetGlobalDefaults() {
    m_LineWidth = 1;
    m_BackColors[0] = 0x600000;
    m_BackColors[1] = 0xC0FFFF;
    std::memcpy(m_PaletteA, kPaletteA, sizeof m_PaletteA);
    std::memcpy(m_PaletteB, kPaletteB, sizeof m_PaletteB);
    std::memcpy(m_PaletteC, kPaletteC, sizeof m_PaletteC);
    std::memcpy(m_PaletteD, kPaletteD, sizeof m_PaletteD);
    m_ADCScale = 0.003;
    m_DistortionCoef = 0.001168;
    m_Reserved2 = 1;
    m_ProductVersion = 1;
    m_IntervalKind = 1;
    m_Mode = 1;
#ifdef Q5_DESKTOP
    m_Mode = 4;
#endif
    m_FirstInterval = -1;
    m_LastInterval = -1;
    m_PhotoSec = -1;
    m_FileVersion = 0;
    m_Reserved3[0] = m_Reserved3[1] = 0;
    m_ADCRate = 0;
    m_Recording = 0;
    m_FTDIOpen = 0;
    m_SetupLocked = 0;
    m_DefectHand = 0;
    m_ErrorHand = 0;
    m_hMainProg = nullptr;
    m_Reserved10 = 0;
#ifndef Q5_DESKTOP
    m_pHostBuffer = nullptr;
    for (BYTE*& block : m_pHostBlocks) {
        delete[] block; // a second call replaces the blocks
        block = new (std::nothrow) BYTE[kHostBlockBytes];
        CL::_CHECK_MEM(block, GL_MEM_BASE + 4);
    }
#endif
}

// ---- Set-up queries -----------------------------------------------------------

tagInitSoundStruct* CGlobals::GetInitSoundStruct(int second) {
    tagTwoCanalData* out = nullptr;
    // A live object with a folder in m_LiveFolder asks as if it were not live. The result stays
    // null when the source supplies no set-up, so callers must test it.
    const bool live = OwnerLive() && m_LiveFolder.IsEmpty();
    m_pSource->GetTwoCanalData(16, live, &out, nullptr, second);
    return out ? &out->snd : nullptr;
}

void CGlobals::GetCanalNumberAndTS(int second, BYTE& channel, WORD& timeSlot, char* signalType) {
    // Without a set-up both numbers stay 0 and signalType is not written. The set-up counts
    // channels from 1 and callers from 0, so sRcCanal 2 gives channel 1.
    channel = 0;
    timeSlot = 0;
    const tagInitSoundStruct* snd = GetInitSoundStruct(second);
    if (!snd) return;
    channel = BYTE(snd->sRcCanal - 1);
    timeSlot = WORD(snd->sRcTS);
    if (signalType) *signalType = char(snd->cSignal);
}

void CGlobals::GetCanalNumberAndTS(BYTE& channel, WORD& timeSlot, char* signalType) {
    // Live work asks for the largest possible second, except while a recording is held by a stop
    // frame; then the chosen record decides, as for a stored session.
    if (OwnerLive() && !(m_Recording != 0 && OwnerHeld())) {
        GetCanalNumberAndTS(0x7FFFFFFF, channel, timeSlot, signalType);
        return;
    }
    // The set-up at the second of the chosen voice-channel record (second 0
    // when that record does not exist); without the store, none.
    channel = 0;
    timeSlot = 0;
    if (!m_pSpectrSgn)
        return;
    GetCanalNumberAndTS(m_pSpectrSgn->GetTimeSec(m_SelRecord), channel, timeSlot, signalType);
}

// Record -1 asks for the live set-up, and a stored session is tested before the live cases. In
// live work only record 0 has an answer: the held frame's set-up if there is one, else the live
// one. The result is -1 wherever no set-up applies.
int CGlobals::GetSignalType(int record) {
    const bool live = OwnerLive();
    const bool stored = OwnerStored();
    if (live && record == -1) return m_pSource->m_TwoCanalData.snd.cSignal;
    if (stored && record >= 0) {
        // The set-up in force at the stored voice-channel record's second.
        if (!m_pSpectrSgn || record >= m_pSpectrSgn->GetRecordsCount()) return -1;
        const tagInitSoundStruct* snd = GetInitSoundStruct(m_pSpectrSgn->GetTimeSec(record));
        return snd ? snd->cSignal : -1;
    }
    if (live && OwnerHeld() && record > 0)
        return -1; // the record's set-up comes from the voice-channel store
    if (live && record == 0) {
        if (OwnerHeld())
            if (const tagTwoCanalData* tcd = m_pModeOwner->m_pStopFrame->GetTwoCanalData())
                return tcd->snd.cSignal;
        return m_pSource->m_TwoCanalData.snd.cSignal;
    }
    return -1;
}

bool CGlobals::IsSignalTypeP862() {
    // Looks at the live set-up even while a stored session is being viewed.
    return m_pSource->m_TwoCanalData.snd.cSignal == 6;
}

UINT CGlobals::FREQ_REG_A_D() {
    // Before a recording the session has no set-up yet: the live one, which
    // the recording takes, gives the generator.
    const tagTwoCanalData* tcd = m_pSource->GetTwoCanalDataByReg();
    if (!tcd && (m_Mode & 1)) tcd = &m_pSource->m_TwoCanalData;
    if (!tcd) return 0;
    std::uint32_t value = 0;
    // The offset is tied to the byte layout of tagTwoCanalData, so a change to that record must be
    // matched here. The division drops the remainder: 10239 gives 1023.
    std::memcpy(&value, reinterpret_cast<const BYTE*>(tcd) + 76, sizeof value);
    return value / 10;
}

// ---- Time ----------------------------------------------------------------------

SYSTEMTIME* CGlobals::GetSysTimeStart() {
    return OwnerStored() ? m_pStoredStart : m_pLiveStart;
}

int CGlobals::GetFirstInterval() {
    const BYTE mode = m_pModeOwner->m_Mode;
    // The mode comes from the owner but the interval from this object. Modes such as 6, neither
    // odd nor 4 or 12, give 0.
    return (mode == 4 || mode == 12 || (mode & 1)) ? m_FirstInterval : 0;
}

void CGlobals::GetCurrentSysTime(SYSTEMTIME& out) {
    ::GetLocalTime(&out);
    // While recording, the clock time is replaced by the start plus the recorded seconds: a start
    // at 10:00:00 and m_LiveSec 75 give 10:01:15. Otherwise the clock time already in out stands.
    if (m_Recording == 0 || !m_pLiveStart) return;
    const CTime start(*m_pLiveStart);
    const CTime now = start + CTimeSpan(m_LiveSec);
    now.GetAsSystemTime(out);
}

// ---- Colours, versions, the main program ---------------------------------------

void CGlobals::SetGeneralSetupData(const GeneralReg* record) {
    if (!record) return;
    const GeneralReg reg = MendGeneralReg(*record);
    if (m_pGeneralReg) m_pGeneralReg->bRegKind = reg.bRegKind;
    m_LineWidth = reg.bDensity + 1;
    // The user's own colours have to enter the palettes before the lookups below. With
    // bColorA_Dark 7, crA1 takes the crA_Dark just stored; in the reverse order it would get the
    // previous one.
    m_PaletteC[4] = reg.crBkDark;
    m_PaletteD[4] = reg.crBkLight;
    m_PaletteA[7] = reg.crA_Dark;
    m_PaletteA[8] = reg.crB_Dark;
    m_PaletteB[7] = reg.crA_Light;
    m_PaletteB[8] = reg.crB_Light;
    m_Colors.crA1 = m_PaletteA[reg.bColorA_Dark];
    m_Colors.crA2 = m_PaletteA[reg.bColorB_Dark];
    m_BackColors[0] = m_PaletteC[reg.bBkDark];
    m_Colors.crB1 = m_PaletteB[reg.bColorA_Light];
    m_Colors.crB2 = m_PaletteB[reg.bColorB_Light];
    m_BackColors[1] = m_PaletteD[reg.bBkLight];
}

void CGlobals::GetCurrentVersion() {
    CString fileKey(_T("FileVersion")), productKey(_T("ProductVersion"));
    CL::GetResourceVersionString(fileKey, m_FileVersionText);
    CL::GetResourceVersionString(productKey, m_ProductVersionText);
    m_FileVersion = VersionNumber(m_FileVersionText);
    m_ProductVersion = VersionNumber(m_ProductVersionText);
}

void CGlobals::LoadMainProg() {
#ifndef Q5_DESKTOP
    m_hMainProg = CommonFTDI::GetFTDIProgRegistry();
#endif
    // A window handle kept in the registry can outlive its window, so a dead one is dropped.
    // IsLoadedMainProg tests again because the window may close later.
    if (m_hMainProg && !::IsWindow(m_hMainProg)) m_hMainProg = nullptr;
}

bool CGlobals::IsLoadedMainProg() const {
    return m_hMainProg && ::IsWindow(m_hMainProg);
}

// ---- Event log -------------------------------------------------------------------

void CGlobals::LogWindow(short event, int window) const {
#ifndef Q5_DESKTOP
    if (m_FTDIOpen != 0 && m_LogWindows != 0)
        CLF::LFMessage1(nullptr, event, LF_NO_SOURCE, 1, window);
#else
    (void)event;
    (void)window;
#endif
}

// ---- Stop frame ----------------------------------------------------------------

bool CGlobals::OwnerHeld() const {
    const CStopFrame* frame = m_pModeOwner->m_pStopFrame;
    // A frame still being written does not count as held, nor does one at second 0.
    return frame && frame->StopFrameSec() > 0 && frame->IsWriting() == 0;
}

void CGlobals::StartStopFrame() {
    if (!m_pStopFrame) return;
    tagSTOPFRAME_HeaderS header;
    std::memset(&header, 0, sizeof header);
    // Kinds 9 and 10 take the clock even while recording. On that path iSec counts from
    // m_pMeasStart, or stays 0 from the memset when there is none.
    if (m_Recording != 0 && Kind() != 9 && Kind() != 10) {
        GetCurrentSysTime(header.st);
        header.iSec = m_LiveSec;
    } else {
        ::GetLocalTime(&header.st);
        if (m_pMeasStart) {
            const CTimeSpan span = CTime(header.st) - CTime(*m_pMeasStart);
            header.iSec = std::int32_t(std::uint32_t(std::uint64_t(span.GetTotalSeconds()) & 0xFFFFFFFFu));
        }
    }
    header.cd[0] = m_pSource->m_CanalData[0];
    header.cd[1] = m_pSource->m_CanalData[1];
    // Usage 2 means A=B, so the second channel's data is replaced by the first's.
    if (Canals() == 2) header.cd[1] = header.cd[0];
    header.tcd = m_pSource->m_TwoCanalData;
    header.hs.usDefect = m_DefectHand;
    header.hs.usError = m_ErrorHand;
    header.bCycleCanal = BYTE(m_pHostState->usCycleCanal & 0xFF);
    header.bCanals = Canals();
    m_pStopFrame->StartStopFrame(&header);
}

void CGlobals::GetCASFromStopFr(short& value) {
    // Set first so that every early return reports "no value"; the 255 of CASFromMonitorFrame also
    // ends as -1.
    value = -1;
    const tagInitSoundStruct* snd = GetInitSoundStruct(0x7FFFFFFF);
    // Only ports A and B have a monitor frame.
    if (!snd || !m_pStopFrame || (snd->sRcCanal != 1 && snd->sRcCanal != 2)) return;
    const BYTE* frame = reinterpret_cast<const BYTE*>(m_pStopFrame->GetMonitorFramePtr0(snd->sRcCanal - 1));
    if (!frame) return;
    const BYTE cas = CStopFrame::CASFromMonitorFrame(frame, snd->sRcTS);
    if (cas != 255) value = cas;
}

#ifndef Q5_DESKTOP
// ---- Tanks and storage ---------------------------------------------------------

void CGlobals::RestartErrorsTank() {
    // A tank whose allocation failed is skipped.
    for (CErrorsTank* tank : m_pErrorsTank)
        if (tank)
            tank->StartTank(Kind() == 1, true);
}

int CGlobals::StorageNeededKB() {
    const int n = m_pSource->m_CanalData[0].usON + m_pSource->m_CanalData[1].usON;
    unsigned kb = 0;
    const std::uint32_t minutes = GeneralDataMinutes(*m_pHostState);
    if (minutes == 0) {
        // With no planned length a fixed 25536 bytes is taken, which the shift turns into 24 KB
        // per switched-on channel. Two channels with usON 1 then need 2 * 24 + 1000 = 1048 KB.
        kb = (28 * 780 + 108 * 11 + 184 * 7 + 184 * 5 + 300 * 1) >> 10;
    } else {
        const int kind = Kind();
        const double perHour = (kind >= 6 && kind <= 8) ? double(CDataA::AGetSizePerHour(0, kind))
                                                        : CE1FandS::E1GetSizePerHour(0, true);
        // Bytes per hour become kilobytes for the planned minutes, rounded down: 614400 bytes per
        // hour over 90 minutes gives 900 KB for one channel.
        kb = unsigned(perHour / 1024.0 * double(minutes) / 60.0);
    }
    return int(n * kb + 1000);
}

void CGlobals::ClearAnalogTank() {
    const int kind = Kind();
    if (m_pAnalogTank && kind >= 6 && kind <= 8)
        m_pAnalogTank->Clear();
}

void CGlobals::ClearGauge() {
    if (m_pSpAnalog)
        m_pSpAnalog->UnmapViewSavedG();
    // Emptied even without m_pSpAnalog, so no gauge folder stays named after the view is gone.
    m_GaugeFolder.Empty();
}

int CGlobals::CheckStorageMemory() {
    const CString card = GetGeneralDataCard(*m_pHostState);
    // Any answer of the card check other than 1 is reported as 0.
    return CL::CheckStorageCard(card, StorageNeededKB(), 0) == 1 ? 1 : 0;
}
#endif
