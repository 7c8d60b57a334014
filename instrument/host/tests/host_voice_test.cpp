// The stand-in records a voice-channel session on the stepped clock and the
// null wave device: the test signal's snapshots evaluate to what was sent
// after the A-law round trip, at least two P.862 results are kept with the
// second they arrived at, the multi-tone signal is kept as one more snapshot
// whose frequency response is the channel's, and the session loads back
// through the readers.
#include "../HostProgram.h"
#include "../HostSessions.h"
#include "../HostWindows.h"

#include "E1Data.h"
#include "SessionFiles.h"

#include <platform/codepage.h>
#include <platform/mmsystem.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>

namespace {

// The level in dB of the tone at f Hz of one second of 8000 samples, by a
// plain discrete Fourier sum: 8000 samples put every whole hertz on a bin.
double ToneDb(const short* s, int f) {
    std::complex<double> sum;
    for (int n = 0; n < 8000; ++n)
        sum += double(s[n]) * std::polar(1.0, -2.0 * std::numbers::pi * f * n / 8000.0);
    return 20.0 * std::log10(std::abs(sum) * 2.0 / 8000.0 + 1e-9);
}

TEST(HostVoice, OptionAndUsage) {
    q5host::HostOptions o;
    std::string message;
    char prog[] = "zentor-q5";
    char opt[] = "--voice";
    char* argv[] = {prog, opt};
    ASSERT_TRUE(q5host::ParseHostOptions(2, argv, o, message));
    EXPECT_TRUE(o.voice);
    EXPECT_NE(std::string(q5host::HostUsage()).find("--voice"), std::string::npos);
}

TEST(HostVoice, RecordsSnapshotsAndSpeechQualityResultsThatLoadBack) {
    q5::test::TempRoots roots;
    roots.CreateCard();
    q5::SetWaveDeviceSetting("null");
    q5host::HostOptions options = q5host::SteppedOptions(70);
    options.voice = true;
    q5host::CHostProgram host(options);
    const q5host::HostResult r = host.Run();
    q5::ClearWaveDeviceSetting();
    ASSERT_TRUE(r.ok) << CStringA(r.error).GetString();
    ASSERT_TRUE(r.voiceRun);
    EXPECT_EQ(r.messageBoxes, 0);
    EXPECT_FALSE(r.voice.device.empty());

    // The test signal: 1020 Hz at -10 dBm0, A-law there and back.
    const q5host::VoiceCounts& v = r.voice;
    ASSERT_EQ(int(v.snapshots.size()), q5host::kVoiceSnapshots);
    for (const q5host::VoiceSnapshot& s : v.snapshots) {
        EXPECT_NEAR(s.freq, 1020.0, 1.0) << s.text;
        EXPECT_NEAR(s.level, q5host::kVoiceLevelDbm0, 0.5) << s.text;
        EXPECT_NE(s.text.find("=1020"), std::string::npos) << s.text;
        EXPECT_GT(s.second, 0);
    }

    // The speech-quality results, each with the second it arrived at.
    ASSERT_GE(int(v.results.size()), q5host::kVoiceP862Results);
    int last = 0;
    for (const q5host::VoiceP862& p : v.results) {
        EXPECT_GT(p.second, last);
        last = p.second;
        EXPECT_GT(p.lq, 3.0f);
        EXPECT_LE(p.lq, 4.5f);
        EXPECT_GT(p.mos, 1.0f);
        EXPECT_LE(p.mos, 4.6f);
        EXPECT_GE(p.delayRange, 0.0f);
        EXPECT_GE(p.delayStd, 0.0f);
    }

    // Loaded back: the test signal's snapshots, then one per result, the
    // multi-tone snapshot last, and the short results linked to theirs.
    const int results = int(v.results.size());
    const int records = q5host::kVoiceSnapshots + results + 1;
    CSpectrSgn sp;
    BYTE mode = 4;
    sp.m_pMode = &mode;
    sp.LoadSavedSpectr(r.folder);
    ASSERT_EQ(sp.GetRecordsCount(), records);
    for (int i = 0; i < q5host::kVoiceSnapshots; ++i)
        EXPECT_EQ(sp.GetTimeSec(i), v.snapshots[std::size_t(i)].second);
    ASSERT_EQ(sp.GetRecords862Count(), results);
    CMainSource source;
    CGlobals g(&source);
    for (int i = 0; i < results; ++i) {
        SCOPED_TRACE(i);
        const tagP862_SHORTRESULT* rec = sp.GetRecord862(i);
        ASSERT_NE(rec, nullptr);
        const auto* head = reinterpret_cast<const tagP862_RESULT*>(rec);
        EXPECT_EQ(int(head->uId), v.results[std::size_t(i)].second);
        EXPECT_FLOAT_EQ(head->fLQ, v.results[std::size_t(i)].lq);
        EXPECT_EQ(rec->iSpectrRecord, q5host::kVoiceSnapshots + i + 1);
        EXPECT_EQ(sp.GetTimeSec(q5host::kVoiceSnapshots + i), v.results[std::size_t(i)].second);
        CArray<CString, CString> row;
        g.Get862Record(rec, row);
        ASSERT_EQ(row.GetSize(), 7);
        EXPECT_EQ(std::u16string(LPCTSTR(row[0])), u"    speech01");
        CString lq;
        lq.Format(u" %5.3f", double(head->fLQ));
        EXPECT_EQ(std::u16string(LPCTSTR(row[1])), std::u16string(LPCTSTR(lq)));
    }

    // The multi-tone snapshot, a couple of seconds into that signal: 38
    // tones of 100 .. 3800 Hz of one level, nothing between them, and the
    // store's evaluation gives the response that a plain Fourier sum of
    // the stored samples gives (the level at 1020 Hz minus each tone's).
    const q5host::VoiceSnapshot& mt = v.multiTone;
    EXPECT_EQ(mt.kind, q5host::kVoiceMultiToneKind) << mt.text;
    EXPECT_EQ(mt.second, v.multiToneFrom + q5host::kVoiceMultiToneSettle);
    EXPECT_NEAR(mt.level, q5host::kVoiceLevelDbm0, 0.5) << mt.text;
    EXPECT_EQ(sp.GetTimeSec(records - 1), mt.second);
    const short* samples = sp.GetSignal(records - 1);
    ASSERT_NE(samples, nullptr);
    double tone[38];
    for (int k = 0; k < 38; ++k)
        tone[k] = ToneDb(samples, 100 * (k + 1));
    for (int k = 0; k < 38; ++k) {
        EXPECT_NEAR(tone[k], tone[0], 0.5) << 100 * (k + 1) << " Hz";
        EXPECT_LT(ToneDb(samples, 100 * k + 50), tone[k] - 25.0) << 100 * k + 50 << " Hz";
    }
    sp.InitCalc(short(sp.GetPoints()), q5host::kVoiceFreqHz, q5host::kVoiceLevelDbm0);
    sp.CalcSpectr(samples);
    tegE1VFCResult res{};
    EXPECT_EQ(sp.GetResult(res, 1), q5host::kVoiceMultiToneKind);
    double response[38] = {}, sn[38] = {};
    ASSERT_EQ(sp.GetMTTS(response, sn), 38);
    const double at1020 = tone[9] + 0.2 * (tone[10] - tone[9]);
    for (int k = 0; k < 38; ++k) {
        EXPECT_NEAR(response[k], at1020 - tone[k], 0.02) << 100 * (k + 1) << " Hz";
        EXPECT_GT(sn[k], 20.0) << 100 * (k + 1) << " Hz";
    }

    // The session's comment shows its voice-channel contents.
    TCHAR comment[session_files::kCommentChars] = {};
    E1Data::GetCommentTXT(r.folder, comment);
    EXPECT_NE(std::u16string(comment).find(u"ТЧ"), std::u16string::npos) << q5::ToUtf8(comment);

    // Opened as the archive browser's choice opens it, the session offers
    // its voice-channel windows; unloaded, it offers them no more.
    GeneralReg reg{};
    tagHostState state{};
    SYSTEMTIME start{};
    CSpectrSgn store;
    CMainSource stored;
    CGlobals gs(&stored);
    gs.m_pGeneralReg = &reg;
    gs.m_pHostState = &state;
    gs.m_pMeasStart = gs.m_pLiveStart = gs.m_pStoredStart = &start;
    gs.m_pSpectrSgn = &store;
    stored.m_pMode = &gs.m_Mode;
    q5host::CHostSessions sessions(gs, stored);
    ASSERT_TRUE(sessions.OpenFolder(r.folder));
    EXPECT_EQ(store.GetRecordsCount(), records);
    EXPECT_EQ(store.GetRecords862Count(), results);
    EXPECT_TRUE(gs.SinMicDynIsPossible());
    // The channel of a stored record is the one set up at its second: the
    // windows' header reads " КИ1 ".
    gs.m_SelRecord = 0;
    BYTE channel = 9;
    WORD slot = 9;
    char kind = 0;
    gs.GetCanalNumberAndTS(channel, slot, &kind);
    EXPECT_EQ(channel, 0);
    EXPECT_EQ(slot, q5host::kVoiceTimeSlot);
    EXPECT_EQ(kind, q5host::kVoiceSignalKind);
    // Each test-signal snapshot reads with the sine's set-up, not as a
    // P.862 record (whose sample name would be read from its samples).
    for (const q5host::VoiceSnapshot& s : v.snapshots) {
        const tagInitSoundStruct* at = gs.GetInitSoundStruct(s.second);
        ASSERT_TRUE(at);
        EXPECT_EQ(at->cSignal, q5host::kVoiceSignalKind) << "second " << s.second;
        EXPECT_EQ(gs.GetSignalType(int(&s - v.snapshots.data())), q5host::kVoiceSignalKind);
    }
    // After the last result the multi-tone signal went out for the rest of
    // the recording.
    EXPECT_GE(v.multiToneFrom, v.results.back().second + q5host::kVoiceMultiToneDelay);
    const tagInitSoundStruct* during = gs.GetInitSoundStruct(v.results.back().second);
    const tagInitSoundStruct* after = gs.GetInitSoundStruct(v.multiToneFrom + 1);
    ASSERT_TRUE(during && after);
    EXPECT_EQ(during->cSignal, q5host::kSoundModeP862);
    EXPECT_EQ(after->cSignal, q5host::kVoiceMultiToneKind);
    const tagInitSoundStruct* atSnapshot = gs.GetInitSoundStruct(v.multiTone.second);
    ASSERT_TRUE(atSnapshot);
    EXPECT_EQ(atSnapshot->cSignal, q5host::kVoiceMultiToneKind);
    EXPECT_EQ(gs.GetSignalType(records - 1), q5host::kVoiceMultiToneKind);
    sessions.Unload();
    EXPECT_FALSE(gs.SinMicDynIsPossible());
    EXPECT_EQ(store.GetRecords862Count(), 0);
}

} // namespace
