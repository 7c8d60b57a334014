// The description of a session read over the link, as one table of session
// folders on the device and the descriptions they give.
#include "ImportFixture.h"

#include "RemoteSessionComment.h"

namespace {

using namespace import_test;

// Byte 4 holds the kind and byte 6 the format. The string is made at least 7 bytes long so that
// both writes stay inside it, and is then cut to the size asked for; with size 6 the format byte
// is lost again.
std::string SetupFile(int kind, int format = 80, std::size_t size = 88) {
    std::string s(std::max<std::size_t>(size, 7), '\0');
    s[4] = char(kind);
    s[6] = char(format);
    s.resize(size);
    return s;
}

// A session file whose session record counts the seconds.
std::string FullFile(std::uint32_t seconds) {
    std::string s(1800, '\0');
    // Stores the count at offset 4 with the low byte first: 179 seconds becomes 0xB3 followed by
    // three zero bytes.
    for (int i = 0; i < 4; ++i)
        s[std::size_t(4 + i)] = char(seconds >> (8 * i));
    return s;
}

struct CommentCase {
    const char* what;
    Files files;
    std::string expected;
    // Only the part behind the first 19 characters, "10_00_00" here, reaches the device; the loop
    // supplies the month and day itself.
    const char* folder = "2026_12/2026_12_15/10_00_00";
};

TEST_F(ImportTest, RemoteSessionDescriptions) {
    // The content of a channel's set-up history is arbitrary here. What counts is that the file
    // exists, since a channel without it is not read.
    const std::string a(40, 'a');
    // Seconds take 28 bytes each, so 7200 bytes are 257 whole records, or 04:17. Minutes take 108
    // and quarter hours 184. Where only minutes remain, the seconds in the FULL file decide,
    // rounded up: 81 gives two minutes although 2048 bytes would hold 18 records. JTF points take
    // 16 bytes after a header of 16 or, for format 69, 12. The partial-point row tells the headers
    // apart: 188 bytes give 10 points behind 16 bytes but would give 11 behind 12.
    const std::vector<CommentCase> cases = {
        {"257 per-second records of channel A",
         {{"TwoCanalSetup.ini", SetupFile(0)}, {"ACanalSetup.ini", a}, {"A_SEC.dat", Pattern(7200)}},
         "A: 04:17   Интервал 1с$Измерение ошибок|"},
        {"60 records are usable",
         {{"TwoCanalSetup.ini", SetupFile(0)}, {"ACanalSetup.ini", a}, {"A_SEC.dat", Pattern(1680)}},
         "A: 01:00   Интервал 1с$Измерение ошибок|"},
        {"59 records are not, and the minutes are not consulted",
         {{"TwoCanalSetup.ini", SetupFile(0)}, {"ACanalSetup.ini", a}, {"A_SEC.dat", Pattern(1652)},
          {"A_MIN.dat", Pattern(1080)}},
         ": 59   $Измерение ошибок|"},
        {"channels A and B, B's interval wins",
         {{"TwoCanalSetup.ini", SetupFile(3)}, {"ACanalSetup.ini", a}, {"BCanalSetup.ini", a},
          {"A_SEC.dat", Pattern(28 * 120)}, {"B_MIN15.dat", Pattern(184 * 4)}},
         "A,B: 01:00:00   Интервал 15м$Измерение ошибок экспл.|"},
        {"minutes of a session cut at 81 s, its seconds compressed away: two, not the 18 of their block",
         {{"TwoCanalSetup.ini", SetupFile(0)}, {"ACanalSetup.ini", a}, {"BCanalSetup.ini", a},
          {"A_MIN.dat", Pattern(2048)}, {"B_MIN.dat", Pattern(2048)}, {"A_FULL.dat", FullFile(81)},
          {"B_FULL.dat", FullFile(81)}},
         "A,B: 02:00   Интервал 1м$Измерение ошибок|"},
        {"minutes of a session stopped at 179 s",
         {{"TwoCanalSetup.ini", SetupFile(0)}, {"ACanalSetup.ini", a}, {"A_MIN.dat", Pattern(3 * 108)},
          {"A_FULL.dat", FullFile(179)}},
         "A: 03:00   Интервал 1м$Измерение ошибок|"},
        {"a channel without its set-up history is not read",
         {{"TwoCanalSetup.ini", SetupFile(0)}, {"A_SEC.dat", Pattern(7200)}}, ""},
        {"JTF with the long header",
         {{"TwoCanalSetup.ini", SetupFile(5, 80)}, {"AJTF.dat", Pattern(16 + 10 * 16)}},
         "A:  точек 10   $Измерение JTF|"},
        {"JTF with the long header and a partial point",
         {{"TwoCanalSetup.ini", SetupFile(5, 80)}, {"AJTF.dat", Pattern(16 + 10 * 16 + 12)}},
         "A:  точек 10   $Измерение JTF|"},
        {"JTF with the short header",
         {{"TwoCanalSetup.ini", SetupFile(5, 69)}, {"AJTF.dat", Pattern(12 + 3 * 16)}},
         "A:  точек 3   $Измерение JTF|"},
        {"MTJ of channel B with the short header",
         {{"TwoCanalSetup.ini", SetupFile(4, 60)}, {"BMTJ.dat", Pattern(16 + 2 * 16)}},
         "B:  точек 2   $Измерение MTJ|"},
        {"a JTF file shorter than its header holds no points",
         {{"TwoCanalSetup.ini", SetupFile(5, 80)}, {"AJTF.dat", Pattern(10)}}, ""},
        {"kind 12 is incorrect",
         {{"TwoCanalSetup.ini", SetupFile(12)}, {"ACanalSetup.ini", a}, {"A_SEC.dat", Pattern(7200)}},
         "A: 04:17   Интервал 1с$НЕКОРРЕКТНО|"},
        {"a reflectogram with spectrum data",
         {{"TwoCanalSetup.ini", SetupFile(10)}, {"Analog.ini", std::string(1, char(10)) + std::string(47, '\0')},
          {"SpectrSgn.dat", Pattern(17)}},
         "$Анализ кабеля: Рефлектометр|Рефлектограмма"},
        {"attenuation: 16-byte seconds of channel A",
         {{"TwoCanalSetup.ini", SetupFile(8)}, {"Analog.ini", std::string(1, char(8)) + std::string(47, '\0')},
          {"ACanalSetup.ini", a}, {"A_SEC.dat", Pattern(16 * 10)}, {"P862.dat", Pattern(64)}},
         "A: 10   Интервал 1с$Анализ кабеля: Затухание|Спектр"},
        {"frequency response",
         {{"TwoCanalSetup.ini", SetupFile(9)}, {"Analog.ini", std::string(1, char(9))}, {"SpectrSgn.dat", Pattern(20)}},
         "$Анализ кабеля: АЧХ|Спектр,АЧХ"},
        {"an unknown cable kind gives only the duration of its set-up",
         {{"TwoCanalSetup.ini", SetupFile(6)}, {"Analog.ini", std::string(1, char(200))}},
         ": 01   $Анализ кабеля: Уровень шума|"},
        {"marks of the record files over their headers",
         {{"TwoCanalSetup.ini", SetupFile(0)}, {"ACanalSetup.ini", a}, {"A_SEC.dat", Pattern(1680)},
          {"PULSE.dat", Pattern(17)}, {"JITTER.dat", Pattern(16)}, {"P862.dat", Pattern(64)}},
         "A: 01:00   Интервал 1с$Измерение ошибок|Им ТЧ"},
        {"a P.862 file of 63 bytes is no mark",
         {{"TwoCanalSetup.ini", SetupFile(0)}, {"ACanalSetup.ini", a}, {"A_SEC.dat", Pattern(1680)},
          {"JITTER.dat", Pattern(17)}, {"P862.dat", Pattern(63)}},
         "A: 01:00   Интервал 1с$Измерение ошибок|Дж "},
        {"a set-up file under 7 bytes",
         {{"TwoCanalSetup.ini", SetupFile(0, 80, 6)}, {"ACanalSetup.ini", a}, {"A_SEC.dat", Pattern(7200)}}, ""},
        {"no set-up file", {{"ACanalSetup.ini", a}, {"A_SEC.dat", Pattern(7200)}}, ""},
        {"a folder that is not a session",
         {{"TwoCanalSetup.ini", SetupFile(0)}, {"ACanalSetup.ini", a}, {"A_SEC.dat", Pattern(7200)}}, "",
         "2026_12/2026_12_15/session1"},
    };
    Connect();
    int n = 0;
    for (const CommentCase& c : cases) {
        // Each case gets a day of its own, so its files cannot mix with another's. The 22 cases
        // use days 10 to 31, which leaves no valid day of this month for one more.
        const std::string folder = "2026_12/2026_12_" + std::to_string(10 + n++) + "/" + (c.folder + 19);
        Place(remoteData + folder, c.files);
        CString remote = CString(u"\\SD_Card\\Korvane\\E1\\DATA\\") + CString(q5::FromUtf8(folder).c_str());
        remote.Replace(u'/', u'\\');
        TCHAR out[REMOTE_COMMENT_CHARS + 1];
        // The filler shows whether the call ends its text. For the cases that expect an empty
        // description, the first character itself has to be overwritten with a terminator.
        std::fill(std::begin(out), std::end(out), TCHAR(u'#'));
        GetRemoteSessionComment(remote, out);
        EXPECT_EQ(Utf8(out), c.expected) << c.what;
        // The same with a trailing backslash.
        GetRemoteSessionComment(remote + u"\\", out);
        EXPECT_EQ(Utf8(out), c.expected) << c.what << " (backslash)";
    }
    // Reading the descriptions must leave nothing for main to take, including for the folders that
    // give no text.
    EXPECT_TRUE(main->Take().empty());
}

} // namespace
