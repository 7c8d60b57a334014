// The stand-in's E1 recording with the imitation's jitter and pulse inputs:
// the jitter of "\JitterSimul.Dat" comes back in "J_SEC.dat" and
// "JITTER.dat", the pulse shots in "PULSE.dat", both loaded back as a stored
// session's; a cable recording keeps its snapshots.
#include "../HostProgram.h"
#include "TestFiles.h"

#include "ImitationInputs.h"
#include "ShotFiles.h"

#include <platform/msgbox.h>
#include <platform/paths.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace {

std::string Native(const CString& path) {
    return q5::MapPath(std::u16string_view(LPCTSTR(path), std::size_t(path.GetLength())));
}

} // namespace

TEST(HostShots, E1RecordingKeepsJitterAndPulseShotsThatLoadBack) {
    q5::test::TempRoots roots;
    q5::test::ScopedTimeZone utc;
    q5::test::MessageBoxRecorder boxes;
    roots.CreateCard();
    q5host::CHostProgram host(q5host::SteppedOptions(40));
    const q5host::HostResult r = host.Run();
    ASSERT_TRUE(r.ok) << CStringA(r.error).GetString();
    const q5host::ShotCounts& s = r.shots;
    EXPECT_EQ(s.pulseKept, q5host::kPulseShotsKept);
    EXPECT_EQ(s.jitterKept, q5host::kJitterShotsKept);
    EXPECT_GE(s.jitterShots, q5host::kJitterShots);
    EXPECT_EQ(s.measuresPosted, s.jitterShots);
    EXPECT_EQ(boxes.Count(), 0u);

    // The jitter file: the imitation's 1 UI at 1 kHz, both ports in turn,
    // each record with the stop frame's second and no host pointer.
    const std::string dir = Native(r.folder) + "/";
    EXPECT_TRUE(std::ifstream(dir + "Setup92.ini").good());
    const auto jitter = q5test::ReadAllBytes(dir + "JITTER.dat");
    std::size_t size = 0;
    ASSERT_EQ(q5shots::CheckJitterImage(jitter.data(), jitter.size(), size), 0);
    ASSERT_EQ(size, sizeof(tagJitterResult));
    ASSERT_EQ(jitter.size(), 4 + q5host::kJitterShotsKept * size);
    for (int i = 0; i < q5host::kJitterShotsKept; ++i) {
        tagJitterResult rec;
        std::memcpy(&rec, jitter.data() + 4 + i * size, sizeof rec);
        EXPECT_NEAR(rec.dJitter, q5imit::kJitterPeakToPeakUi, 0.1) << i;
        EXPECT_NEAR(rec.dMaxHz, q5imit::kJitterHz, 15.0) << i;
        EXPECT_EQ(rec.pSamples, 5920u);
        EXPECT_GT(rec.iStopSecond, 0) << i;
        EXPECT_EQ(rec.stStopTime.wYear, 2026) << i;
        if (i > 0) {
            tagJitterResult prev;
            std::memcpy(&prev, jitter.data() + 4 + (i - 1) * size, sizeof prev);
            EXPECT_NE(rec.iCanal, prev.iCanal) << "the ports take turns";
        }
    }
    // "J_SEC.dat": once the jitter runs, each second carries it in hundredths.
    const auto seconds = q5test::ReadAllBytes(dir + "J_SEC.dat");
    ASSERT_EQ(seconds.size() % 8, 0u);
    int measured = 0;
    for (std::size_t at = 0; at + 8 <= seconds.size(); at += 8) {
        tagJitterSecFrame f;
        std::memcpy(&f, seconds.data() + at, sizeof f);
        if (f.usPort == E1_JITTER_NO_PORT)
            continue;
        ++measured;
        EXPECT_LE(f.usPort, 1);
        EXPECT_NEAR(f.usJit[0], 100, 10) << at / 8;
    }
    EXPECT_GT(measured, 10);

    // Loaded back as a stored session.
    CMainSource source;
    CGlobals g(&source);
    g.m_Mode = 4;
    source.m_pMode = &g.m_Mode;
    g.m_SessionFolder = r.folder;
    ASSERT_EQ(g.LoadSavedJitter(), 0);
    EXPECT_EQ(g.m_pJitterFile->GetRecordsCount(), q5host::kJitterShotsKept);
    tagJitterLayout layout;
    const BYTE* first = g.GetSavedJitter(0, layout);
    ASSERT_NE(first, nullptr);
    std::int16_t top = 0;
    for (int i = 0; i < layout.samples; ++i) {
        std::int16_t code;
        std::memcpy(&code, first + layout.samplesAt + 2 * std::size_t(i), 2);
        top = std::max(top, code);
    }
    EXPECT_EQ(top, 32767);
    ASSERT_EQ(g.LoadSavedPulse(), 0);
    ASSERT_EQ(g.m_pPulseFile->GetRecordsCount(), q5host::kPulseShotsKept);
    tagADCPulseRecord pulse;
    ASSERT_TRUE(g.GetSavedPulse(1, pulse));
    EXPECT_GT(pulse.result.iPoints, 0);
    EXPECT_LE(pulse.result.iPoints, ADC_PULSE_POINTS);
    EXPECT_NEAR(ADCParam(pulse.result, 0), q5imit::kPulseAmplitude * 0.003, 0.3); // positive amplitude, V
    // Each stored pulse carries the time it was measured, shown by the window.
    for (int i = 0; i < q5host::kPulseShotsKept; ++i) {
        ASSERT_TRUE(g.GetSavedPulse(i, pulse));
        EXPECT_EQ(pulse.result.st.wYear, 2026) << i;
        EXPECT_GE(pulse.result.st.wMonth, 1) << i;
    }
    g.m_pJitterFile->CloseStatic();
    g.m_pPulseFile->CloseStatic();
}

TEST(HostShots, CableRecordingKeepsSnapshots) {
    q5::test::TempRoots roots;
    q5::test::ScopedTimeZone utc;
    roots.CreateCard();
    q5host::CHostProgram host(q5host::SteppedOptions(8, 6));
    const q5host::HostResult r = host.Run();
    ASSERT_TRUE(r.ok) << CStringA(r.error).GetString();
    EXPECT_EQ(r.shots.cableSnapshots, q5host::kCableSnapshots);
    EXPECT_EQ(r.shots.jitterShots, 0);
}
