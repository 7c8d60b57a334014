// The import at its boundaries: an old identity file in the archive folder,
// the format byte that lengthens the MTJ and JTF headers, sessions of
// unknown kind in the link's totals, and mask names at the longest length.
#include "ImportFixture.h"

#include "RemoteFolders.h"
#include "RemoteSessionComment.h"
#include "ShotFiles.h"

#include <algorithm>

namespace {

using namespace import_test;

// Runs four imports, from the card and over the link, each against two planted identities, and
// compares the archived file whole. The 120-byte stale file checks the length too: an 80-byte
// identity written over it without cutting the rest would leave 40 old bytes and fail.
TEST_F(ImportTest, AnOldIdentityInTheArchiveFolderIsReplacedByTheSources) {
    Place(card + "2026_12/2026_12_15/10_00_00", StatsSession(0, 100));
    Place(remoteData + "2026_12/2026_12_15/10_00_00", StatsSession(0, 100));
    const std::string identity = Identity(0x0C01, false);
    // One identity serves both sources but sits at different depths: in the DATA folder itself on
    // the card, one level above DATA on the instrument.
    WriteFile(card + "MetReg.ini", identity);
    WriteFile(device + "/SD_Card/Korvane/E1/MetReg.ini", identity);
    BuildCaches(remoteData);
    BuildCaches(card);
    Connect();
    // Another instrument's identity, and one longer than the source's.
    const std::string stale[] = {Identity(0x0C02, true), Identity(0x0C03, true, 120)};
    for (bool link : {false, true})
        for (const std::string& old : stale) {
            // Each round must start with nothing but the planted identity; otherwise the correct
            // file left by the round before could hide a failed replacement.
            fs::remove_all(archive);
            WriteFile(archive + "Q5#0151201/MetReg.ini", old);
            ImportCopyRequest r;
            r.path = link ? u"\\SD_Card\\Korvane\\E1\\DATA\\2026_12" : u"E:\\Korvane\\E1\\DATA\\2026_12";
            r.sourceRoot = link ? u"\\SD_Card\\Korvane\\E1\\DATA\\" : u"E:\\Korvane\\E1\\DATA\\";
            r.archiveFolder = ImportArchiveFolder(u"0151201");
            r.cardRoot = u"E:";
            EXPECT_TRUE(link ? RemoteImportCopy(r) : LocalImportCopy(r)) << link;
            EXPECT_EQ(ReadFile(archive + "Q5#0151201/MetReg.ini"), identity) << link << " " << old.size();
        }
}

// A setup file of 88 zero bytes with the kind at offset 4 and the format at offset 6, the offsets
// StatsSession uses too.
std::string SetupWithFormat(int kind, int format) {
    std::string s(88, '\0');
    s[4] = char(kind);
    s[6] = char(format);
    return s;
}

// For the 172-byte AJTF file the points are (172 - 12) / 16 = 10 up to format 69, and (172 - 16) /
// 16 = 9.75, cut to 9, from 70. The 176-byte BMTJ file gives 10 and 9 in the same way with headers
// of 16 and 20. Formats 69, 70 and 71 pin the switch from both sides.
TEST_F(ImportTest, TheFormatByteLengthensTheMeasurementHeadersFromSeventy) {
    // Files one point past the short header but not past the long one: the
    // short header gives 10 points, the long one (4 bytes longer) 9.
    struct Case {
        int kind, format;
        const char* file;
        std::size_t length;
        const char* expected;
    } cases[] = {
        {5, 69, "AJTF.dat", 12 + 10 * 16, "A:  точек 10   $Измерение JTF|"},
        {5, 70, "AJTF.dat", 12 + 10 * 16, "A:  точек 9   $Измерение JTF|"},
        {5, 71, "AJTF.dat", 12 + 10 * 16, "A:  точек 9   $Измерение JTF|"},
        {4, 69, "BMTJ.dat", 16 + 10 * 16, "B:  точек 10   $Измерение MTJ|"},
        {4, 70, "BMTJ.dat", 16 + 10 * 16, "B:  точек 9   $Измерение MTJ|"},
        {4, 71, "BMTJ.dat", 16 + 10 * 16, "B:  точек 9   $Измерение MTJ|"},
    };
    Connect();
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a day of its own, 10 to 15, so no session folder holds the files of two
        // cases.
        const std::string session = "2026_12/2026_12_" + std::to_string(10 + n++) + "/10_00_00";
        Place(remoteData + session, {{"TwoCanalSetup.ini", SetupWithFormat(c.kind, c.format)},
                                     {c.file, Pattern(c.length)}});
        CString remote = CString(u"\\SD_Card\\Korvane\\E1\\DATA\\") + CString(q5::FromUtf8(session).c_str());
        remote.Replace(u'/', u'\\');
        TCHAR out[REMOTE_COMMENT_CHARS + 1] = {};
        GetRemoteSessionComment(remote, out);
        EXPECT_EQ(Utf8(out), c.expected) << c.file << " format " << c.format;
    }
    EXPECT_TRUE(main->Take().empty());
}

TEST_F(ImportTest, TheLinksTotalsCountSessionsOfUnknownKind) {
    // A day of three known kinds and two sessions of unknown kind (12, and
    // 40 counted as 12), and a day of unknown kind only.
    const std::string mixed = "2026_12_15", unknownOnly = "2026_12_16";
    struct Session {
        std::string day, time;
        int kind;
        std::size_t secRecords;
    } sessions[] = {
        {mixed, "10_00_00", 0, 100},       {mixed, "11_00_00", 3, 200},       {mixed, "12_00_00", 12, 300},
        {mixed, "13_00_00", 40, 70},       {mixed, "14_00_00", 1, 80},        {unknownOnly, "10_00_00", 12, 90},
        {unknownOnly, "11_00_00", 12, 110},
    };
    // Filled before the caches are built, so the expected bytes leave out the FolderParam.ttt
    // files. Kind 40 lands in slot 12, which therefore holds two sessions on the mixed day.
    std::map<std::string, std::map<int, std::pair<int, std::size_t>>> want;  // day -> kind -> sessions, bytes
    for (const Session& s : sessions) {
        const Files f = StatsSession(s.kind, s.secRecords);
        Place(remoteData + "2026_12/" + s.day + "/" + s.time, f);
        // The session's bytes, summed here from the files placed.
        auto& slot = want[s.day][std::min(s.kind, 12)];
        slot.first += 1;
        for (const auto& [name, bytes] : f)
            slot.second += bytes.size();
    }
    BuildCaches(remoteData);
    Connect();
    struct Query {
        const char* what;
        DWORD mask;
    } queries[] = {
        {"every kind", 0xFFFFFFFF}, {"unknown kind only", 1u << 12}, {"known kinds only", 0xFFFu},
        {"statistics only", 0x8},   {"kinds 0 and 12", 0x1001},
    };
    for (const std::string& day : {mixed, unknownOnly})
        for (const Query& q : queries) {
            int expectedSessions = 0;
            std::size_t expectedBytes = 0;
            // Bit n of the mask selects kind n. Mask 0x1001 takes kinds 0 and 12: 1 + 2 = 3
            // sessions on the mixed day, 2 on the other. Mask 0xFFF stops at kind 11, so the day
            // of unknown kind must give zero sessions and zero bytes.
            for (const auto& [kind, slot] : want[day])
                if (q.mask == 0xFFFFFFFF || (q.mask >> kind) & 1) {
                    expectedSessions += slot.first;
                    expectedBytes += slot.second;
                }
            const CString remote = CString(u"\\SD_Card\\Korvane\\E1\\DATA\\2026_12\\") + CString(q5::FromUtf8(day).c_str());
            // Starts at -1 so that a call which never sets the count fails even where 0 is
            // expected.
            int found = -1;
            const DWORD bytes = RemoteGetFilesLength(remote, &found, q.mask);
            EXPECT_EQ(bytes, DWORD(expectedBytes)) << day << " " << q.what;
            EXPECT_EQ(found, expectedSessions) << day << " " << q.what;
        }
    // The month over both days.
    int found = -1;
    EXPECT_GT(RemoteGetFilesLength(u"\\SD_Card\\Korvane\\E1\\DATA\\2026_12", &found, 1u << 12), 0u);
    // Two sessions of slot 12 on each of the two days.
    EXPECT_EQ(found, 4);
}

// The combined mask file of the instrument's voice-channel masks.
std::string MaskIniOf(const std::vector<std::u16string>& names) {
    std::vector<q5shots::tagMaskFile> masks;
    for (const auto& name : names) {
        q5shots::tagMaskFile m;
        m.name = CString(name.c_str());
        // The second level carries the name's length in UTF-16 units, so a file's text tells which
        // mask it came from: -40 or -41.
        const std::string points = "300 -1.5\r\n3400 -" + std::to_string(name.size()) + "\r\n";
        m.bytes.assign(points.begin(), points.end());
        masks.push_back(m);
    }
    // The first name also serves as the chosen one, so names must not be empty.
    const std::vector<BYTE> image = q5shots::BuildMaskIni(CString(names.front().c_str()), masks);
    return std::string(image.begin(), image.end());
}

// Forty Cyrillic letters take 80 bytes in UTF-8 and forty Latin ones 40, yet both must arrive: the
// limit counts characters, not bytes.
TEST_F(ImportTest, AMaskNameOfTheLongestLengthArrivesAndALongerOneDoesNot) {
    const std::u16string longest(40, u'Ж');
    const std::u16string longer(41, u'Ж');
    const std::u16string latinLongest = std::u16string(39, u'a') + u"z";
    // The name that is too long stands between the two good ones, so refusing it must not end the
    // unpacking.
    WriteFile(device + "/SD_Card/Korvane/E1/_MASK/VF/AFC/Dn/MASK.ini", MaskIniOf({longest, longer, latinLongest}));
    Connect();
    FetchImportMasks(ImportArchiveFolder(u"0151201"), false, nullptr);
    const std::string folder = archive + "Q5#0151201/_MASK/VF/AFC/Dn/";
    // Were the 41-letter name cut to 40, it would land on this same file, and -41 would show here.
    EXPECT_EQ(ReadFile(folder + q5::ToUtf8(longest) + ".txt"), "300 -1.5\r\n3400 -40\r\n");
    EXPECT_EQ(ReadFile(folder + q5::ToUtf8(latinLongest) + ".txt"), "300 -1.5\r\n3400 -40\r\n");
    // Comparing the whole set also catches the refused mask turning up under some other name.
    EXPECT_EQ(FilesBelow(folder), (std::set<std::string>{q5::ToUtf8(longest) + ".txt",
                                                         q5::ToUtf8(latinLongest) + ".txt"}));
}

} // namespace
