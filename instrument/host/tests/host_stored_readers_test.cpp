// The stand-in's own E1 session seen as the archive browser and the analysis
// windows see it: its summary, description and check, the chronology of the
// imitated loss of signal, and the session's defect counts against the live tanks.
#include "../HostProgram.h"
#include "HostFixture.h"

#include "E1Data.h"
#include "E1FandS.h"
#include "MainSource.h"

#include <platform/msgbox.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

constexpr int kStoredSeconds = 310;

} // namespace

TEST(HostStoredReaders, ImitationSessionThroughTheStoredSessionReaders) {
    const char* tz = std::getenv("TZ");
    const std::string oldTZ = tz ? tz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    q5::test::TempRoots roots;
    roots.CreateCard();
    q5host::CHostProgram host(q5host::SteppedOptions(kStoredSeconds));
    const q5host::HostResult r = host.Run();
    ASSERT_TRUE(r.ok);
    q5::test::MessageBoxRecorder boxes;

    // What the archive list sees.
    int ports = 0;
    EXPECT_EQ(E1Data::GetMainData(r.folder, &ports), 0);
    EXPECT_EQ(ports, 3);
    TCHAR text[92];
    EXPECT_EQ(E1Data::GetCommentTXT(r.folder, text), 0);
    // The contents marks: the session keeps pulse and jitter shots.
    EXPECT_EQ(std::u16string(text), u"A,B: 05:10   \n Интервал 1с$Имитация\n|Им Дж ");
    EXPECT_EQ(CE1FandS::E1SavedFileAnalyze(r.folder, 0, 3, true), 0);
    EXPECT_EQ(boxes.Count(), 0u);

    CMainSource ms;
    BYTE mode = 4;
    ms.m_pMode = &mode;
    for (int port = 0; port < 2; ++port) {
        int level = 0;
        ASSERT_EQ(ms.LoadSavedFile(r.folder, port, 0, level), UINT(kStoredSeconds));
        ASSERT_TRUE(ms.LoadCanalData(port, r.folder + (port == 0 ? u"ACanalSetup.ini" : u"BCanalSetup.ini"), 4));
    }
    for (int port = 0; port < 2; ++port) {
        // Seconds in the stored numbering carry the imitated loss of signal.
        std::vector<USHORT> a1(kStoredSeconds), a2(kStoredSeconds);
        ms.GetChronoData(port, 0, 0, kStoredSeconds, a1.data(), a2.data());
        for (int s = 0; s < kStoredSeconds; ++s)
            ASSERT_EQ(((a1[s] | a2[s]) & 1) != 0, q5test::ImitatedLOS(port, s)) << port << " second " << s;
        // The whole session's defect counts are the live tank's.
        for (int position = 0; position < 8; ++position) {
            int value = -1, seconds = -1;
            ms.GetAlarmsDataT(port, 5, 1, USHORT(position), 0, &value, &seconds);
            EXPECT_EQ(seconds, int(r.tank[port].uCnt[0])) << port;
            EXPECT_EQ(value, int(r.tank[port].uCnt[1 + position])) << port << " defect " << position;
        }
    }
    ms.UnloadSavedFile(0);
    ms.UnloadSavedFile(1);
    ms.UnloadCD(4);
    if (tz)
        setenv("TZ", oldTZ.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
