// --kind: the imitation's E1 session recorded under another registration kind.
// The kind is read back from the session as the archive reads it (byte 4 of
// "TwoCanalSetup.ini") and by the data core once the session is opened as
// the archive browser opens it.
#include "../HostOptions.h"
#include "../HostProgram.h"
#include "../HostSessions.h"
#include "../HostStorage.h"
#include "HostFixture.h"
#include "HostResources.h"

#include <platform/paths.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Valid kinds are parsed first, in both the two-argument and the "=" spelling, then the refusals,
// and last the default and the usage text.
TEST(HostKinds, OptionTakesTheE1KindsOnlyAndOnlyForAnE1Session) {
    for (const char* k : {"0", "1", "2", "3", "5"}) {
        q5host::HostOptions o;
        std::string message;
        ASSERT_TRUE(q5test::ParseArgs({"--kind", k}, o, message)) << k;
        // Each accepted kind is a single character, so subtracting '0' gives its number: "5" gives
        // 5.
        EXPECT_EQ(o.kind, k[0] - '0');
    }
    q5host::HostOptions o;
    std::string message;
    EXPECT_TRUE(q5test::ParseArgs({"--kind=3"}, o, message));
    EXPECT_EQ(o.kind, 3);
    // Refused are numbers outside the accepted set, "05" although it would read as 5, an empty or
    // absent value, and a valid kind beside a cable, voice or MTJ option, whichever comes first.
    for (std::vector<const char*> bad : std::vector<std::vector<const char*>>{{"--kind", "4"},
                                                                           {"--kind", "11"},
                                                                           {"--kind", "6"},
                                                                           {"--kind", "-1"},
                                                                           {"--kind", "05"},
                                                                           {"--kind", ""},
                                                                           {"--kind"},
                                                                           {"--kind", "1", "--cable", "A_N"},
                                                                           {"--voice", "--kind", "1"},
                                                                           {"--kind", "5", "--mtj", "A"}}) {
        // Fresh options for each case, so nothing parsed from an earlier one carries over.
        q5host::HostOptions b;
        EXPECT_FALSE(q5test::ParseArgs(bad, b, message)) << bad[0] << " " << (bad.size() > 1 ? bad[1] : "");
    }
    // The default lies outside the accepted kinds, so an option not given stays distinct from
    // --kind 0.
    EXPECT_EQ(q5host::HostOptions{}.kind, -1);
    EXPECT_NE(std::string(q5host::HostUsage()).find("  --kind K      record the imitation's E1 session"),
              std::string::npos);
}

// Each kind goes through a full recording, then is checked twice in the set-up file's bytes and
// once more through the data core after opening.
TEST(HostKinds, SessionCarriesTheKindInItsSetupAndOpensAsThatKind) {
    q5::test::TempRoots roots;
    roots.CreateCard();
    for (int kind : {0, 1, 2, 3, 5}) {
        SCOPED_TRACE(kind);
        // Seventy seconds fit within the two minutes between neighbouring starts, so the sessions'
        // times do not overlap.
        q5host::HostOptions options = q5host::SteppedOptions(70);
        options.kind = kind;
        // Each session its own folder: the stepped clock starts two minutes later.
        options.startUtcMs += std::int64_t(kind + 1) * 120000;
        q5host::CHostProgram host(options);
        const q5host::HostResult r = host.Run();
        ASSERT_TRUE(r.ok) << q5host::Utf8(r.error);
        EXPECT_EQ(r.secondsStored, 70);

        // Starts at a value that is no kind, so a read that left it untouched would fail the
        // comparison below.
        BYTE stored = 255;
        ASSERT_TRUE(CL::GetRegFromTwoCanalData(r.folder + u"TwoCanalSetup.ini", stored));
        EXPECT_EQ(stored, kind);
        std::ifstream in(q5::MapPath(std::u16string_view(r.folder + u"TwoCanalSetup.ini")), std::ios::binary);
        const std::vector<char> tcd((std::istreambuf_iterator<char>(in)), {});
        // Must hold before the copy below, which reads bytes 32 and 33.
        ASSERT_EQ(tcd.size(), 88u);
        std::uint16_t copy = 0;
        std::memcpy(&copy, tcd.data() + 32, 2);
        EXPECT_EQ(copy, kind) << "the set-up's copy of the kind";

        q5host::RegisterHostResources();
        // A new central state for each kind, so the kind read after opening cannot be left from
        // the previous pass. The globals keep pointers to these locals, and the source points back
        // to the globals' mode, so all must live as long as the sessions object uses them.
        CMainSource source;
        GeneralReg reg{};
        tagHostState state{};
        SYSTEMTIME start{};
        CGlobals g(&source);
        g.m_pGeneralReg = &reg;
        g.m_pHostState = &state;
        g.m_pMeasStart = g.m_pLiveStart = g.m_pStoredStart = &start;
        source.m_pMode = &g.m_Mode;
        q5host::CHostSessions sessions(g, source);
        if (kind == 5) {
            // The archive opens a JTF session by its JTF run's file, and the
            // imitation makes no JTF run.
            EXPECT_FALSE(sessions.OpenFolder(r.folder));
            continue;
        }
        // Stops the test on failure, since the kind and seconds below mean something only for an
        // opened session.
        ASSERT_TRUE(sessions.OpenFolder(r.folder));
        EXPECT_EQ(source.GetRegSTCD(), kind);
        EXPECT_EQ(sessions.Seconds(), 70u);
    }
}

} // namespace
