// The window-role steps of the shots of an E1 recording and the snapshots of
// a cable recording: what the pulse, jitter and cable windows of the main
// program do while a session is recorded. The host duties stay in
// HostProgram.h.
//
// E1 recording: the imitation's jitter input "\JitterSimul.Dat" and pulse
// input "\ImpulsSimul.Dat" are written when missing. Per recording the norm
// settings are copied and the shot files opened. After the acquisition
// thread is open the pulse capture runs first: each pulse block is
// evaluated (CADCHandling), held in the stop frame and the first few kept
// with AddSavingPulse. Then the pulse capture ends and the jitter control
// goes on (the DSP library measures one thing at a time) for a dozen
// measurements: each jitter shot goes to the data thread as
// WM_DATATHREAD_MEASURES and the first few are kept with AddSavingJitter.
// Cable recording: the first few seconds' results are kept as snapshots
// (the stop frame, then PhotoSpecrtASgn).
#pragma once

#include "ADCHandling.h"
#include "Address.h"
#include "CL.h"
#include "E1Data.h"
#include "EngineMessages.h"
#include "Globals.h"
#include "ImitationInputs.h"
#include "JitterResult.h"
#include "SpAnalog.h"
#include "StopFrame.h"

#include <platform/kernel.h>
#include <platform/paths.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace q5host {

// Shots kept per recording, and the pulse blocks measured before the
// jitter measurement takes over.
constexpr int kPulseShotsKept = 2;
constexpr int kPulseBlocks = 3;
constexpr int kJitterShotsKept = 3;
// Jitter measurements per recording: then the jitter control goes off again,
// so that long recordings do not spend their time in the measurement (the
// second records keep the last values).
constexpr int kJitterShots = 12;
constexpr int kCableSnapshots = 2;

struct ShotCounts {
    int pulseBlocks = 0, pulseKept = 0;
    int jitterShots = 0, jitterKept = 0, measuresPosted = 0;
    int cableSnapshots = 0;
    double lastJitterUi = 0; // of the last jitter shot
};

// The shots and snapshots borrow the stop frame's header for their second
// and give back the second it held: a header second with the frame not
// writing is what the windows take for a held pause.
struct BorrowedHeader {
    explicit BorrowedHeader(CStopFrame& frame) : header(frame.GetHeaderPtrS()), second(header ? header->iSec : 0) {}
    ~BorrowedHeader() {
        if (header)
            header->iSec = second;
    }
    BorrowedHeader(const BorrowedHeader&) = delete;
    BorrowedHeader& operator=(const BorrowedHeader&) = delete;
    tagSTOPFRAME_HeaderS* header;
    std::int32_t second;
};

class CHostShots {
public:
    CHostShots(CGlobals& g, CStopFrame& frame) : m_G(g), m_Frame(frame) {}
    CHostShots(const CHostShots&) = delete;
    CHostShots& operator=(const CHostShots&) = delete;

    const ShotCounts& Counts() const { return m_Counts; }

    // The inputs of the imitation; false when they could not be written.
    bool PrepareE1() {
        const CString folder = CAddress::KORVANE_FOLDER();
        CL::MyCreateDirectory(folder + _T("\\"));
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

    // The session folder exists: the norm settings and the shot files.
    void AfterSaving(const CString& folder) {
        m_G.Copy92Data();
        m_G.Copy92Files(&folder);
        m_G.InitSavingPulse();
        m_G.InitSavingJitter();
    }

    // The acquisition thread is open: the pulse capture on channel A.
    void AfterOpenE1() {
        m_Adc.m_pFFT = m_G.m_pFFT;
        m_Adc.SetParamADC(m_Record.usSamples, &m_Record.result, 0, 120);
        if (!m_Adc.InitADC(E1Data::FR_KHZ_ADC(q5imit::kPulseRateCode), m_G.m_ADCScale))
            return StartJitter();
        SendAdc(1);
        m_bPulses = true;
    }

    // One pulse block of the acquisition thread (2048 samples, valid until
    // its next block).
    void OnPulseBlock(const WORD* samples) {
        if (!m_bPulses || !samples)
            return;
        std::memcpy(m_Record.usSamples, samples, sizeof m_Record.usSamples);
        if (m_Adc.fDoneADC() && m_Record.result.uPointsMark != 0) {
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
            if (m_Frame.AddPulseData(&m_Record.result, m_Record.usSamples) && m_Counts.pulseKept < kPulseShotsKept &&
                Room(_T("PULSE.dat"), sizeof m_Record) && m_G.AddSavingPulse())
                ++m_Counts.pulseKept;
        }
        if (++m_Counts.pulseBlocks >= kPulseBlocks) {
            m_bPulses = false;
            SendAdc(0);
            StartJitter();
        }
    }

    // A jitter shot: the record in the acquisition side's area, read under
    // the central state's lock. Its head goes to the data thread, which
    // reads it later: a copy of its own, kept in a ring.
    void OnJitterShot(const tagJitterResult* shot, DWORD dataThreadId) {
        if (!shot)
            return;
        ++m_Counts.jitterShots;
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
        if (m_Counts.jitterShots == kJitterShots)
            SendJitterControl(0);
    }

    // A cable second computed: the first few become snapshots.
    void OnCableResult(CSpAnalog* sp) {
        if (m_Counts.cableSnapshots >= kCableSnapshots || !sp)
            return;
        m_Frame.Load();
        const BorrowedHeader borrowed(m_Frame);
        m_G.StartStopFrame();
        m_Frame.StopWrite(false); // the late parts: the cable result
        const int before = m_G.m_pSpAnalog ? m_G.m_pSpAnalog->GetDynamicRecordsCount() : 0;
        if (m_Frame.AddAnalogData(sp)) {
            m_G.PhotoSpecrtASgn();
            if (m_G.m_pSpAnalog && m_G.m_pSpAnalog->GetDynamicRecordsCount() > before)
                ++m_Counts.cableSnapshots;
        }
        m_Frame.StopWrite(true);
    }

private:
    static constexpr int kRegImitPulse = 11;

    // Whether the session's file can grow by one record: the card's free
    // space and the largest file the system lets this program write. A
    // shot that does not fit is not kept and the recording goes on; a growth
    // the card refuses all the same ends the recording as a storage failure.
    bool Room(LPCTSTR name, std::size_t more) const {
        const std::string path = q5::MapPath(std::u16string_view(LPCTSTR(m_G.m_LiveFolder + name)));
        struct stat st {};
        const std::uint64_t size = ::stat(path.c_str(), &st) == 0 ? std::uint64_t(st.st_size) : 0;
        const std::uint64_t wanted = size + more + 4;
        struct rlimit limit {};
        if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && wanted > limit.rlim_cur)
            return false;
        int freeKB = 0;
        return !CL::GetFreeSpaceOnDrive(&m_G.m_LiveFolder, freeKB) || std::uint64_t(freeKB) * 1024u > wanted;
    }
    static constexpr std::size_t kHeadBytes = 96;

    // The pulse capture on channel A at the pulse rate, or off with the
    // sampling clock back at the jitter measurement's rate.
    void SendAdc(std::uint16_t on) {
        const std::uint16_t rate = std::uint16_t(on ? q5imit::kPulseRateCode : q5imit::kJitterRateCode);
        m_G.InitADCControl0(m_G.m_ADCControl, 0, 0, 0, m_G.m_pPromCoff, 0, 0, false);
        std::uint16_t words[8];
        std::memcpy(words, m_G.m_ADCControl.bytes, sizeof words);
        words[0] = on;
        words[7] = rate;
        std::memcpy(m_G.m_ADCControl.bytes, words, sizeof words);
        m_G.SendToFTDIThread(WM_FTDI_ADC_CONTROL, rate, reinterpret_cast<LPARAM>(&m_G.m_ADCControl),
                             sizeof(tagADCControl));
    }

    void StartJitter() { SendJitterControl(1); }

    // The jitter control's first value: 1 measures port A's jitter
    // (the imitation then sends its chunks), 0 none.
    void SendJitterControl(std::uint32_t first) {
        tagJitterControl jc = *m_G.m_pJitterControl;
        jc.uField[0] = first;
        m_G.AfterChangingJC(jc);
        m_G.SendToFTDIThread(WM_FTDI_JITTER_CONTROL, 0, reinterpret_cast<LPARAM>(m_G.m_pJitterControl),
                             sizeof(tagJitterControl));
    }

    CGlobals& m_G;
    CStopFrame& m_Frame;
    ShotCounts m_Counts;
    CADCHandling m_Adc;
    tagADCPulseRecord m_Record{};
    bool m_bPulses = false;
    std::array<std::array<BYTE, kHeadBytes>, 16> m_Heads{};
    std::uint32_t m_uHead = 0;
    std::array<BYTE, sizeof(tagJitterResult)> m_Kept{};
};

} // namespace q5host
