/*
 * Runs the measurements that accompany a recording and keeps a few of their results in the session
 * files. For an E1 recording the calls come in the order PrepareE1, AfterSaving, AfterOpenE1;
 * pulse blocks then arrive until their quota is used up, and the jitter control takes over until
 * its own quota ends. Cable results take a separate path through the stop frame. The counters in
 * m_Counts drive these changes, and BorrowedHeader restores the frame's second after each shot.
 */
#include "HostShots.h"

namespace q5host {

// Runs at the end of the borrowing scope on every way out, so a shot that is not kept gives the
// second back too.
BorrowedHeader::~BorrowedHeader() {
    if (header)
        header->iSec = second;
}

bool CHostShots::PrepareE1() {
    const CString folder = CAddress::KORVANE_FOLDER();
    CL::MyCreateDirectory(folder + _T("\\"));
    // A file that already exists is left as it is; one is written only when missing.
    if (::GetFileAttributes(folder + q5imit::JitterFileName()) == INVALID_FILE_ATTRIBUTES &&
        !q5imit::WriteJitterFile(folder))
        return false;
    if (::GetFileAttributes(folder + q5imit::InputFileName(kRegImitPulse)) == INVALID_FILE_ATTRIBUTES &&
        !q5imit::WriteInputFile(folder, kRegImitPulse))
        return false;
    m_G.m_ADCRate = std::uint16_t(q5imit::kJitterRateCode);
    m_Frame.Load();
    return true;
}

void CHostShots::AfterSaving(const CString& folder) {
    m_G.Copy92Data();
    m_G.Copy92Files(&folder);
    m_G.InitSavingPulse();
    m_G.InitSavingJitter();
}

void CHostShots::AfterOpenE1() {
    m_Adc.m_pFFT = m_G.m_pFFT;
    m_Adc.SetParamADC(m_Record.usSamples, &m_Record.result, 0, 120);
    // If the evaluation cannot be set up, m_bPulses stays false, later pulse blocks are ignored
    // and the jitter measurement starts at once.
    if (!m_Adc.InitADC(E1Data::FR_KHZ_ADC(q5imit::kPulseRateCode), m_G.m_ADCScale))
        return StartJitter();
    SendAdc(1);
    m_bPulses = true;
}

void CHostShots::OnPulseBlock(const WORD* samples) {
    if (!m_bPulses || !samples)
        return;
    std::memcpy(m_Record.usSamples, samples, sizeof m_Record.usSamples);
    if (m_Adc.fDoneADC() && m_Record.result.uPointsMark != 0) {
        // The count is capped at the room in the record; unused points stay zero from the clearing
        // below.
        const int n = m_Record.result.iPoints < ADC_PULSE_POINTS ? m_Record.result.iPoints : ADC_PULSE_POINTS;
        // The values follow the result at a 4-byte offset: copied as bytes.
        BYTE* points = reinterpret_cast<BYTE*>(&m_Record) + ADC_POINTS_MARK;
        std::memset(points, 0, sizeof(double) * ADC_PULSE_POINTS);
        if (m_Adc.m_pShape && n > 0)
            std::memcpy(points, m_Adc.m_pShape, sizeof(double) * std::size_t(n));
        // Stamped as the pulse window stamps a block: the time of the
        // measurement and its second, kept with the stored pulse.
        m_G.GetCurrentSysTime(m_Record.result.st);
        m_Record.result.iSec = m_G.m_LiveSec;
        const BorrowedHeader borrowed(m_Frame);
        m_G.StartStopFrame();
        // The order of the conditions matters: each measured block goes into the stop frame, but
        // storing stops once two are kept or the file has no room.
        if (m_Frame.AddPulseData(&m_Record.result, m_Record.usSamples) && m_Counts.pulseKept < kPulseShotsKept &&
            Room(_T("PULSE.dat"), sizeof m_Record) && m_G.AddSavingPulse())
            ++m_Counts.pulseKept;
    }
    // Blocks without a measured pulse count as well, so a silent input cannot hold back the jitter
    // measurement: the third block always ends the capture.
    if (++m_Counts.pulseBlocks >= kPulseBlocks) {
        m_bPulses = false;
        SendAdc(0);
        StartJitter();
    }
}

void CHostShots::OnJitterShot(const tagJitterResult* shot, DWORD dataThreadId) {
    if (!shot)
        return;
    ++m_Counts.jitterShots;
    // The posted message carries only a pointer into this ring of 16. The 17th shot reuses the
    // first slot, so the data thread must have read a head before sixteen more shots arrive.
    BYTE* head = m_Heads[m_uHead++ % m_Heads.size()].data();
    const bool keep = m_Counts.jitterKept < kJitterShotsKept;
    {
        CSingleLock lock(&m_G.m_Lock, TRUE);
        std::memcpy(head, shot, kHeadBytes);
        m_Counts.lastJitterUi = shot->dJitter;
        if (keep)
            std::memcpy(m_Kept.data(), shot, m_Kept.size());
    }
    // The file is written without the lock: the jitter thread waits for
    // nothing while the card works.
    if (keep && Room(_T("JITTER.dat"), m_Kept.size())) {
        const BorrowedHeader borrowed(m_Frame);
        m_G.StartStopFrame();
        if (m_G.AddSavingJitter(reinterpret_cast<tagJitterResult*>(m_Kept.data())))
            ++m_Counts.jitterKept;
    }
    if (dataThreadId &&
        ::PostThreadMessage(dataThreadId, WM_DATATHREAD_MEASURES, 0, reinterpret_cast<LPARAM>(head)))
        ++m_Counts.measuresPosted;
    // Tested for equality so that the stop is sent once, even if further shots arrive after the
    // twelfth.
    if (m_Counts.jitterShots == kJitterShots)
        SendJitterControl(0);
}

void CHostShots::OnCableResult(CSpAnalog* sp) {
    if (m_Counts.cableSnapshots >= kCableSnapshots || !sp)
        return;
    m_Frame.Load();
    const BorrowedHeader borrowed(m_Frame);
    m_G.StartStopFrame();
    m_Frame.StopWrite(false); // the late parts: the cable result
    const int before = m_G.m_pSpAnalog ? m_G.m_pSpAnalog->GetDynamicRecordsCount() : 0;
    if (m_Frame.AddAnalogData(sp)) {
        m_G.PhotoSpecrtASgn();
        // A snapshot counts only if the number of records really grew; otherwise a later result
        // gets another try.
        if (m_G.m_pSpAnalog && m_G.m_pSpAnalog->GetDynamicRecordsCount() > before)
            ++m_Counts.cableSnapshots;
    }
    // Reached after a failed AddAnalogData too, so the frame is never left in its writing state.
    m_Frame.StopWrite(true);
}

bool CHostShots::Room(LPCTSTR name, std::size_t more) const {
    const std::string path = q5::MapPath(std::u16string_view(LPCTSTR(m_G.m_LiveFolder + name)));
    struct stat st {};
    const std::uint64_t size = ::stat(path.c_str(), &st) == 0 ? std::uint64_t(st.st_size) : 0;
    // A missing file counts as size 0. With 1000 bytes on disk and a 500-byte shot the file needs
    // 1504, so a limit of 1503 refuses the shot and 1504 lets it pass.
    const std::uint64_t wanted = size + more + 4;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && wanted > limit.rlim_cur)
        return false;
    int freeKB = 0;
    return !CL::GetFreeSpaceOnDrive(&m_G.m_LiveFolder, freeKB) || std::uint64_t(freeKB) * 1024u > wanted;
}

void CHostShots::SendAdc(std::uint16_t on) {
    const std::uint16_t rate = std::uint16_t(on ? q5imit::kPulseRateCode : q5imit::kJitterRateCode);
    m_G.InitADCControl0(m_G.m_ADCControl, 0, 0, 0, m_G.m_pPromCoff, 0, 0, false);
    std::uint16_t words[8];
    std::memcpy(words, m_G.m_ADCControl.bytes, sizeof words);
    // Patched after InitADCControl0 has filled the block: word 0 switches the capture and word 7
    // carries the rate code.
    words[0] = on;
    words[7] = rate;
    std::memcpy(m_G.m_ADCControl.bytes, words, sizeof words);
    m_G.SendToFTDIThread(WM_FTDI_ADC_CONTROL, rate, reinterpret_cast<LPARAM>(&m_G.m_ADCControl),
                         sizeof(tagADCControl));
}

void CHostShots::SendJitterControl(std::uint32_t first) {
    tagJitterControl jc = *m_G.m_pJitterControl;
    jc.uField[0] = first;
    m_G.AfterChangingJC(jc);
    // The message points at the shared control, not at the local copy, which is gone once this
    // returns.
    m_G.SendToFTDIThread(WM_FTDI_JITTER_CONTROL, 0, reinterpret_cast<LPARAM>(m_G.m_pJitterControl),
                         sizeof(tagJitterControl));
}

} // namespace q5host
