#include "HostVoice.h"

namespace q5host {

std::string ChooseVoiceDevice(bool fastClock) {
    const char* env = std::getenv("Q5_AUDIO");
    const std::string value = env ? env : "";
    if (!fastClock || value == "null" || value.rfind("file:", 0) == 0)
        return {};
    q5::SetWaveDeviceSetting("null");
    return "the stepped clock cannot drive ALSA, which plays in real time: the null device is used "
           "(use --clock real for the sound card, or Q5_AUDIO=file:PLAY.wav)";
}

std::string VoiceDeviceName() {
    WAVEOUTCAPS caps{};
    if (waveOutGetDevCaps(WAVE_MAPPER, &caps, sizeof caps) != MMSYSERR_NOERROR)
        return "none";
    return q5::ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(caps.szPname)));
}

VoiceCounts CHostVoice::Finish() {
    m_Counts.device = VoiceDeviceName();
    return m_Counts;
}

bool CHostVoice::TestsDone() const {
    return int(m_Counts.snapshots.size()) >= kVoiceSnapshots &&
           int(m_Counts.results.size()) >= kVoiceP862Results;
}

bool CHostVoice::Done() const {
    return TestsDone() && m_Counts.multiTone.second > 0;
}

bool CHostVoice::Prepare(bool fastClock) {
    m_Counts.deviceNote = ChooseVoiceDevice(fastClock);
    const CString folder = CPM_pesq::thP862_Folder();
    CL::MyCreateDirectory(folder);
    const std::string path = q5::MapPath(std::u16string_view(folder.GetString()));
    CPMFileFind find;
    const bool any = find.FindFile(folder + u"*.wav") != FALSE;
    find.Close();
    if (any)
        return true;
    for (std::uint32_t i = 1; i <= 2; ++i) {
        const std::string name = path + "/speech0" + std::to_string(i) + ".wav";
        if (!halbrik::WriteReferenceWav(name, halbrik::MakeSpeechLike(i, 6.0)))
            return false;
    }
    ::DeleteFile(CAddress::KORVANE_FOLDER() + u"\\P862.txt"); // listed anew from the folder
    return true;
}

void CHostVoice::SetLiveSetup(tagTwoCanalData& tcd) {
    tagInitSoundStruct& snd = tcd.snd;
    snd.sRcCanal = 1;
    snd.sRcTS = kVoiceTimeSlot;
    snd.uTrTS[0] = 1u << kVoiceTimeSlot;
    snd.cSignal = -1;
    snd.bCarried19 = 0; // the first reference of the list
}

void CHostVoice::AfterSaving(const CString& folder) {
    CSpectrSgn& sp = *m_G.m_pSpectrSgn;
    sp.m_pMode = &m_G.m_Mode;
    m_Frame.Load();
    sp.SetFramePtr(reinterpret_cast<BYTE*>(m_Frame.GetSignalHeaderPtr()), 0);
    sp.InitSaving(folder);
    sp.InitCalc(short(sp.GetPoints()), kVoiceFreqHz, kVoiceLevelDbm0);
}

bool CHostVoice::TakeSnapshot(const short* samples, VoiceSnapshot& s) {
    // The open voice-channel window goes on following the live seconds.
    const BorrowedHeader borrowed(m_Frame);
    m_G.StartStopFrame();
    m_Frame.StartWrite();
    const bool added = m_Frame.AddSignalData(samples);
    m_Frame.StopWrite(true);
    if (!added)
        return false;
    m_G.PhotoSpecrtSgn();
    CSpectrSgn& sp = *m_G.m_pSpectrSgn;
    tegE1VFCResult r{};
    sp.CalcSpectr(samples);
    s.second = m_G.m_PhotoSec;
    s.kind = sp.GetResult(r, 1);
    s.freq = r.Freq;
    s.level = r.Level;
    CString text;
    CSpectrSgn::SignalStrParam(s.kind, r, text);
    s.text = q5::ToUtf8(std::u16string(text.GetString()));
    return true;
}

void CHostVoice::OnSoundBlock(const short* samples) {
    if (!samples)
        return;
    if (m_bP862) {
        // One second of the multi-tone signal, once it has settled.
        if (m_Counts.multiToneFrom > 0 && m_Counts.multiTone.second == 0 &&
            m_G.m_LiveSec >= m_Counts.multiToneFrom + kVoiceMultiToneSettle)
            TakeSnapshot(samples, m_Counts.multiTone);
        return;
    }
    if (++m_iReceived <= kVoiceSettleSeconds)
        return;
    if (int(m_Counts.snapshots.size()) < kVoiceSnapshots) {
        VoiceSnapshot s;
        if (TakeSnapshot(samples, s))
            m_Counts.snapshots.push_back(s);
        return;
    }
    // A snapshot is read with the set-up in force at its second: the P.862
    // set-up, stored at the source's current second, starts only after the
    // last test-signal snapshot's second, or that snapshot would read as a
    // P.862 record (its samples then taken for the sample name).
    if (m_Source.GetMSCurrentSec() <= m_Counts.snapshots.back().second)
        return;
    // The signal area now carries the P.862 result.
    m_bP862 = true;
    m_G.ClearP862Buf();
    SendSound(kSoundModeP862);
    m_G.P862send();
}

void CHostVoice::OnP862Progress(WPARAM state) {
    if (!m_bP862 || TestsDone())
        return;
    if (state == 7) {
        ++m_Counts.aborted;
        m_G.P862send();
    } else if (state == 1 && m_iPending < 0) {
        m_iPending = m_G.m_LiveSec;
    }
}

void CHostVoice::OnSecond() {
    // The multi-tone signal goes out a few seconds after the last kept
    // result, so that the result's second stays under the P.862 set-up.
    if (m_iMultiToneAt > 0 && m_G.m_LiveSec >= m_iMultiToneAt) {
        m_iMultiToneAt = 0;
        m_Counts.multiToneFrom = m_G.m_LiveSec;
        SendSound(kVoiceMultiToneKind);
        return;
    }
    if (m_iPending < 0)
        return;
    VoiceP862 v;
    v.second = m_iPending;
    m_iPending = -1;
    {
        CSingleLock lock(&m_G.m_Lock, TRUE);
        auto* r = static_cast<tagP862_RESULT*>(m_G.m_pP862Result);
        r->uId = std::uint32_t(v.second);
        v.lq = r->fLQ;
        v.mos = r->fMOS;
        v.delayRange = r->fDelayRange;
        v.delayStd = r->fDelayStd;
    }
    m_G.MakeSmallPhotoP862();
    m_G.MakePhotoP862();
    m_Counts.results.push_back(v);
    if (!TestsDone()) {
        m_G.P862send();
        return;
    }
    m_iMultiToneAt = m_G.m_LiveSec + kVoiceMultiToneDelay;
}

void CHostVoice::SendSound(std::int8_t mode) {
    tagInitSoundStruct& snd = m_Source.m_TwoCanalData.snd;
    snd.cSignal = mode;
    snd.cLevel = kVoiceLevelStep;
    snd.bDTMFLevel = kVoiceLevelStep;
    snd.usFreq1 = kVoiceFreqHz;
    snd.usFreq2 = 0;
    m_G.AfterSaveSinMicDyn(0x10);
}

} // namespace q5host
