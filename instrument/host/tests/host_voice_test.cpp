// The stand-in records a voice-channel session on the stepped clock and the
// null wave device: the test signal's snapshots evaluate to what was sent
// after the A-law round trip, at least two P.862 results are kept with the
// second they arrived at, and the session loads back through the readers.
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
#include <string>

namespace {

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

    // Loaded back: the test signal's snapshots, then one per result, and
    // the short results linked to theirs.
    const int results = int(v.results.size());
    CSpectrSgn sp;
    BYTE mode = 4;
    sp.m_pMode = &mode;
    sp.LoadSavedSpectr(r.folder);
    ASSERT_EQ(sp.GetRecordsCount(), q5host::kVoiceSnapshots + results);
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
    EXPECT_EQ(store.GetRecordsCount(), q5host::kVoiceSnapshots + results);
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
    // After the last result the multi-tone signal went out for the rest of
    // the recording.
    EXPECT_GE(v.multiToneFrom, v.results.back().second + q5host::kVoiceMultiToneDelay);
    const tagInitSoundStruct* during = gs.GetInitSoundStruct(v.results.back().second);
    const tagInitSoundStruct* after = gs.GetInitSoundStruct(v.multiToneFrom + 1);
    ASSERT_TRUE(during && after);
    EXPECT_EQ(during->cSignal, q5host::kSoundModeP862);
    EXPECT_EQ(after->cSignal, q5host::kVoiceMultiToneKind);
    sessions.Unload();
    EXPECT_FALSE(gs.SinMicDynIsPossible());
    EXPECT_EQ(store.GetRecords862Count(), 0);
}

} // namespace
