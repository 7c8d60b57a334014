// The import's texts and rules: the statistics text at its unit limits, the
// time question, the parts of a description and the copies they allow, the
// relative path, the identity's serial and the name patterns of a mode.
#include "ImportCopy.h"
#include "CopyRules.h"
#include "ImportTestText.h"

#include <platform/codepage.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using import_test::Utf8;

// Bytes below 1024 print as B. KB are cut down to whole units and run up to 9216KB; from 9217 *
// 1024 bytes the text turns to MB, which are rounded to the nearest.
TEST(ImportRules, StatisticsTextAtTheUnitLimits) {
    struct Case {
        DWORD bytes;
        int sessions;
        const char* text;
        const char* size;
    };
    // Zero bytes give empty text even with 5 sessions, and zero sessions drop the first line. 2047
    // bytes are cut to 1KB, while 10MB plus 512KB rounds up to 11MB. The last row, the largest
    // DWORD, must reach 4096MB, so the rounding may not wrap round in 32 bits.
    const std::vector<Case> cases = {
        {0, 5, "", ""},
        {1, 0, "1B", "1B"},
        {1023, 1, "Сеансов 1\n1023B", "1023B"},
        {1024, 0, "1KB", "1KB"},
        {2047, 0, "1KB", "1KB"},
        {9216u * 1024u, 2, "Сеансов 2\n9216KB", "9216KB"},
        {9216u * 1024u + 1023u, 0, "9216KB", "9216KB"},
        {9217u * 1024u, 0, "9MB", "9MB"},
        {10u * 1048576u + 511u * 1024u, 0, "10MB", "10MB"},
        {10u * 1048576u + 512u * 1024u, 0, "11MB", "11MB"},
        {0xFFFFFFFFu, 12, "Сеансов 12\n4096MB", "4096MB"},
    };
    for (const Case& c : cases) {
        // The old content shows that the size is overwritten in each case, also by the empty
        // string for zero bytes.
        CString size = u"old";
        EXPECT_EQ(Utf8(ImportStatisticsText(c.bytes, c.sessions, &size)), c.text) << c.bytes;
        EXPECT_EQ(Utf8(size), c.size) << c.bytes;
    }
}

// The expected values fit 46 MB a minute cut to whole minutes, with a result of 1 turned into 0:
// 92 MB is exactly 2, and one byte less gives 0.
TEST(ImportRules, TimeQuestionFromTwoMinutesOfCopying) {
    EXPECT_EQ(ImportCopyMinutes(100u * 1048576u), 2);
    EXPECT_EQ(ImportCopyMinutes(90u * 1048576u), 0);   // one minute asks nothing
    EXPECT_EQ(ImportCopyMinutes(92u * 1048576u - 1), 0);
    EXPECT_EQ(ImportCopyMinutes(92u * 1048576u), 2);
    // Just under 4096 MB divided by 46 is a little over 89.
    EXPECT_EQ(ImportCopyMinutes(0xFFFFFFFFu), 89);
}

// The text before $ is the description, from $ to | the kind, and after | the marks. A missing
// separator leaves the later parts empty, and a trailing space in the marks is kept.
TEST(ImportRules, DescriptionPartsAndTheCopiesTheyAllow) {
    struct Case {
        const char16_t* description;
        bool selected;
        const char* text;
        const char* kind;
        const char* marks;
        int maskType; // -1 absent, else its position or 1
        bool full, minute, quarter;
    };
    // An interval of 1с allows all three copies, 1м drops the minute copy, and 15м leaves only the
    // full one. НЕКОРРЕКТНО forbids them all, even with 1с. The mask type 16 is the index of the
    // first АЧХ in the whole description, with $ at 0. An empty description gives 1 and a full
    // copy only when something is selected.
    const std::vector<Case> cases = {
        {u"A: 04:17   Интервал 1с$Измерение ошибок|Им ", true, "A: 04:17   Интервал 1с", "Измерение ошибок", "Им ",
         -1, true, true, true},
        {u"A: 01:00:00   Интервал 15м$Измерение ошибок|", true, "A: 01:00:00   Интервал 15м", "Измерение ошибок", "",
         -1, true, false, false},
        {u"A: 02:00   Интервал 1м$Измерение ошибок|", true, "A: 02:00   Интервал 1м", "Измерение ошибок", "", -1,
         true, false, true},
        {u"A: 04:17   Интервал 1с$НЕКОРРЕКТНО|", true, "A: 04:17   Интервал 1с", "НЕКОРРЕКТНО", "", -1, false,
         false, false},
        {u"$Анализ кабеля: АЧХ|Спектр,АЧХ", true, "", "Анализ кабеля: АЧХ", "Спектр,АЧХ", 16, true, false, false},
        {u"$Измерение MTJ", true, "", "Измерение MTJ", "", -1, true, false, false},
        {u" 1с", true, " 1с", "", "", -1, true, true, true},   // a summarised month
        {u"1с", true, "1с", "", "", -1, true, false, false},    // at position 0 it does not count
        {u"", true, "", "", "", 1, true, false, false},
        {u"", false, "", "", "", -1, false, false, false},
    };
    for (const Case& c : cases) {
        const ImportDescription d = ParseImportDescription(c.description, c.selected);
        const std::string what = Utf8(c.description);
        EXPECT_EQ(Utf8(d.text), c.text) << what;
        EXPECT_EQ(Utf8(d.kindText), c.kind) << what;
        EXPECT_EQ(Utf8(d.marks), c.marks) << what;
        EXPECT_EQ(d.maskType, c.maskType) << what;
        const ImportCopyButtons b = AllowedImportCopies(c.selected, d);
        EXPECT_EQ(b.full, c.full) << what;
        EXPECT_EQ(b.minute, c.minute) << what;
        EXPECT_EQ(b.quarter, c.quarter) << what;
    }
}

// The root is cut from the front of the path and the prefix put in its place.
TEST(ImportRules, RelativePathKeepsTheDatePrefix) {
    const CString root = u"\\SD_Card\\Korvane\\E1\\DATA\\2026_12\\";
    EXPECT_EQ(Utf8(ImportRelativePath(u"\\SD_Card\\Korvane\\E1\\DATA\\2026_12\\2026_12_15\\10_00_00", root,
                                      u"2026_12\\")),
              "2026_12\\2026_12_15\\10_00_00");
    // The path equals the root without its closing backslash, so the prefix comes back without its
    // own as well.
    EXPECT_EQ(Utf8(ImportRelativePath(u"\\SD_Card\\Korvane\\E1\\DATA\\2026_12", root, u"2026_12\\")), "2026_12");
    EXPECT_EQ(Utf8(ImportRelativePath(u"E:\\Korvane\\E1\\DATA\\2026_12", u"E:\\Korvane\\E1\\DATA\\", u"")),
              "2026_12");
    // The data folder itself copies into the archive folder.
    EXPECT_EQ(Utf8(ImportRelativePath(u"E:\\Korvane\\E1\\DATA", u"E:\\Korvane\\E1\\DATA\\", u"")), "");
    EXPECT_EQ(Utf8(InstrumentDataFolder()), "\\Korvane\\E1\\DATA\\");
}

// After the fixed 015 come byte 3 and then byte 2, each as two decimal digits: 0x0C and 0x01 give
// 12 and 01.
TEST(ImportRules, SerialOnlyFromAn80ByteIdentity) {
    std::vector<BYTE> id(80, 0);
    id[2] = 0x01;
    id[3] = 0x0C; // 12, 1
    EXPECT_EQ(Utf8(SerialFromIdentity(id.data(), id.size())), "0151201");
    id[2] = 0;
    id[3] = 0;
    EXPECT_EQ(Utf8(SerialFromIdentity(id.data(), id.size())), "0150000");
    // One byte too few or too many gives an empty serial; the length must be exactly 80.
    id.resize(79);
    EXPECT_EQ(Utf8(SerialFromIdentity(id.data(), id.size())), "");
    id.resize(81);
    EXPECT_EQ(Utf8(SerialFromIdentity(id.data(), id.size())), "");
}

TEST(ImportRules, ModesExcludeByNameWithoutRegardToCase) {
    // The order matters: the columns of the table below follow it, and the two set-up names must
    // stay first for the i < 2 check.
    const std::vector<std::string> names = {"TwoCanalSetup.ini", "twocanalsetup.INI", "A_SEC.dat", "b_sec.DAT",
                                            "A_MIN.dat",         "A_MIN15.dat",       "A_HOUR.dat", "Info.txt"};
    // One row for each mode, and each mode excludes more: the set-up file, then also _SEC, then
    // also _MIN. A_MIN15.dat stays in all three, so the _MIN pattern must not match it.
    const std::vector<std::vector<bool>> kept = {
        {false, false, true, true, true, true, true, true},
        {false, false, false, false, true, true, true, true},
        {false, false, false, false, false, true, true, true},
    };
    for (int mode = 0; mode < 3; ++mode) {
        // A new array for each mode keeps the patterns of one mode out of the next.
        CStringArray patterns;
        ImportExcludedNames(mode, patterns);
        for (std::size_t i = 0; i < names.size(); ++i) {
            const CString name(q5::FromUtf8(names[i]).c_str());
            EXPECT_EQ(CopyNameSelected(name, int(patterns.GetSize()), patterns), kept[std::size_t(mode)][i])
                << mode << " " << names[i];
            // The second pass takes the set-up file alone.
            EXPECT_EQ(CopyNameSelected(name, -1, patterns), i < 2) << mode << " " << names[i];
        }
    }
}

} // namespace
