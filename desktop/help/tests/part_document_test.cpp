/*
 * Checks the path from a part file on disk to the entries shown: loading with its size limit and
 * change detection, cutting the bytes into entries with kinds and links, and converting their text
 * to Unicode. The parser tests feed strings directly; the file tests write to a temporary drive
 * and load through the same document class. Links are compared as numbers into the list of part
 * names, with -1 for none.
 */
#include "HelpText.h"
#include "PartDocument.h"

#include <platform/codepage.h>
#include <platform/kernel.h>
#include <platform/msgbox.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Fixes the numbers used as link results: 0 Intro, 1 Other Part, 2 WinMain.
void Names(CStringArray& parts) {
    parts.RemoveAll();
    parts.Add(u"Intro");
    parts.Add(u"Other Part");
    parts.Add(u"WinMain");
}

// The text is a std::string so that it can hold a zero byte. Only the link slots listed in a case
// are compared, so a case need not spell out the whole array.
struct ParseCase {
    const char* name;
    std::string text;
    int entries;
    std::vector<int> links; // first slots of m_anLink
    const char* lastText;   // text of the last entry, or null
};

TEST(PartDocument, CutsEntriesAndResolvesLinks) {
    std::string many;
    for (int i = 0; i < 161; ++i)
        many += "<\\P1/>t";
    // The zero-byte case gives its length, 15, because a plain literal would end at the zero: 7
    // bytes, the zero and 7 more. In the links case the picture takes no slot, so the two P
    // entries are slots 0 and 1. With 161 tags the last one no longer starts an entry and stays as
    // plain characters in the text of entry 160.
    const ParseCase cases[] = {
        {"lower-case e is an entry", "<\\e1/>x<\\P1/>y", 2, {-1}, "y"},
        {"upper-case E ends the part", "<\\P1/>a<\\E/><\\P1/>b", 1, {-1}, "a"},
        {"link after a blank", "<\\P1 Intro/>text", 1, {0}, "text"},
        {"semicolon before the name", "<\\P1;Intro/>text", 1, {-1}, "text"},
        {"L link and gap", "<\\L1pic01;Intro;10/>t", 1, {0}, "t"},
        {"L without semicolon", "<\\L1pic01/>t", 1, {-1}, "t"},
        {"tab matches a blank", "<\\P1 Other\tPart /> t", 1, {1}, " t"},
        {"case of the link", "<\\P1 winmain/>x", 1, {2}, "x"},
        {"text before the first tag", "before<\\P1/>text", 1, {-1}, "text"},
        {"tag without end", "<\\P1/>a<\\P0 no end", 1, {-1}, "a"},
        {"zero byte ends", std::string("<\\P1/>a\0<\\P1/>b", 15), 1, {-1}, "a"},
        {"links count L and P only", "<\\I1x/><\\P1/>a<\\P1 WinMain/>b", 3, {-1, 2, -1}, "b"},
        {"empty file", "", 0, {-1}, nullptr},
        {"no tags", "just text\r\n", 0, {-1}, nullptr},
        {"161 entries", many, 160, {-1}, "t<\\P1/>t"},
    };
    CStringArray parts;
    Names(parts);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPartDocument doc;
        doc.SetPartNames(&parts);
        doc.ParseText(c.text);
        // Stops the case on a wrong count, since the checks below index by the expected number.
        // Cases with no entries have a null lastText, so index -1 is never used.
        ASSERT_EQ(doc.m_nEntries, c.entries);
        for (size_t k = 0; k < c.links.size(); ++k)
            EXPECT_EQ(doc.m_anLink[k], c.links[k]) << "slot " << k;
        if (c.lastText) {
            EXPECT_STREQ(doc.m_apszText[c.entries - 1], c.lastText);
        }
    }
}

// The tag is kept as written, without its opening and closing marks, while Kind gives the letter
// in upper case. Text after a fold tag is kept as well, even if it is only a line end.
TEST(PartDocument, TagTextAndKind) {
    CPartDocument doc;
    doc.ParseText("<\\p5 Head/>One<\\+ />\r\n<\\A2 1,2; 0,0; 0,0; 3,4;/>lbl");
    ASSERT_EQ(doc.m_nEntries, 3);
    EXPECT_STREQ(doc.m_apszTag[0], "p5 Head");
    EXPECT_EQ(doc.Kind(0), 'P');
    EXPECT_EQ(doc.Kind(1), '+');
    EXPECT_STREQ(doc.m_apszText[1], "\r\n");
    EXPECT_EQ(doc.Kind(2), 'A');
}

TEST(HelpText, ConvertsEveryByte) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(char(b));
    // Outside the tab and "&" rules the table is code page 1251.
    std::u16string expected = q5::FromCp1251(all);
    // In a single-byte code page the position equals the byte value, so the exceptions can be
    // patched by index. The tab becomes a blank in both modes, "&" becomes a dash only when the
    // flag is set.
    expected[9] = u' ';
    EXPECT_EQ(ConvertHelpText(all, false), expected);
    expected['&'] = u'\u2014';
    EXPECT_EQ(ConvertHelpText(all, true), expected);
    EXPECT_EQ(ConvertHelpText("\xA8\xB8\xB9\xC0\xFF", false), u"\u0401\u0451\u2116\u0410\u044F");
}

// Only a CR LF pair becomes a blank; a CR or LF on its own stays. Trimming leaves at least one
// character, so a text made up of blanks shrinks to a single blank and not to nothing.
TEST(HelpText, CrLfAndTrailingBlanks) {
    std::u16string t = u"a\r\nb\r\rc\n";
    ReplaceCrLf(t);
    EXPECT_EQ(t, u"a b\r\rc\n");
    std::u16string blanks = u"x   ";
    TrimTrailingBlanks(blanks);
    EXPECT_EQ(blanks, u"x");
    std::u16string one = u"   ";
    TrimTrailingBlanks(one);
    EXPECT_EQ(one, u" ");
}

// Puts part files into the text folder of a temporary drive, which the document then reads under
// its Windows path.
class PartFiles : public ::testing::Test {
protected:
    void Write(const std::string& name, const std::string& bytes) {
        const std::string dir = q5::MapPath(u"C:\\Lumetra\\Text\\");
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    }
    // Moves the file time a full hour ahead, so the change shows however coarse the file times
    // are. Content and size stay the same, leaving the time as the only sign of a change.
    void Touch(const std::string& name) {
        const std::string path = q5::MapPath(u"C:\\Lumetra\\Text") + "/" + name;
        std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::hours(1));
    }
    q5::test::TempRoots m_roots;
};

TEST_F(PartFiles, LoadsAPartAndResetsItsStateWhenTheFileChanges) {
    Write("Intro.txt", "<\\P1 WinMain/>Hello\r\n<\\E/>");
    Write("Other Part.txt", "");
    CStringArray parts;
    Names(parts);
    CPartDocument doc;
    doc.SetPartNames(&parts);
    doc.SetPartCount(3);
    std::vector<int> resets;
    // Collects the number of each part reported as changed. The first load counts as a change, an
    // unchanged reload does not, and a newer file time does.
    doc.m_onPartChanged = [&](int part) { resets.push_back(part); };

    ASSERT_TRUE(doc.LoadPart(u"C:\\Lumetra\\", 0));
    EXPECT_EQ(doc.m_nEntries, 1);
    EXPECT_EQ(doc.m_anLink[0], 2);
    EXPECT_STREQ(doc.m_apszText[0], "Hello\r\n");
    EXPECT_EQ(resets, std::vector<int>{0});
    ASSERT_TRUE(doc.LoadPart(u"C:\\Lumetra\\", 0)); // unchanged: folds kept
    EXPECT_EQ(resets.size(), 1u);
    Touch("Intro.txt");
    ASSERT_TRUE(doc.LoadPart(u"C:\\Lumetra\\", 0));
    EXPECT_EQ(resets.size(), 2u);

    q5::test::MessageBoxRecorder boxes;
    // An empty file, a missing one and a number past the list all fail without a message, and the
    // entries of the part loaded before must not remain.
    EXPECT_FALSE(doc.LoadPart(u"C:\\Lumetra\\", 1)); // empty file
    EXPECT_FALSE(doc.LoadPart(u"C:\\Lumetra\\", 2)); // missing file
    EXPECT_FALSE(doc.LoadPart(u"C:\\Lumetra\\", 7)); // no such part
    EXPECT_EQ(doc.m_nEntries, 0);
    EXPECT_EQ(boxes.Count(), 0u);
}

// A part file on the card may be of any length: the viewer reads at most
// the 16,384 bytes a part holds, sparse gigabytes included, and says so when
// the cut-off rest would have been read.
TEST_F(PartFiles, ReadsAtMostWhatAPartHoldsAndSaysSo) {
    // The sizes go past 32 bits, so they are kept in 64.
    constexpr unsigned long long GiB = 1ull << 30;
    constexpr size_t kEntry = 109; // "<\\P1 />", 100 letters, CR LF
    std::string paragraphs;        // 151 entries: more than a part holds
    for (int i = 0; paragraphs.size() <= 16384; ++i)
        paragraphs += "<\\P1 />" + std::string(100, char('a' + i % 26)) + "\r\n";
    struct Case {
        const char* name;
        std::string head;
        unsigned long long size; // the rest is a hole: zero bytes
        const char16_t* message; // null: none
    };
    // In the 4 GiB case the low 32 bits of the size are just 7, so a size cut to 32 bits would
    // look like a tiny file. The two 3 GiB cases give no message because an end tag or a zero byte
    // stops the parser before the limit, and the rest would not have been read anyway.
    const Case cases[] = {
        {"one byte over", paragraphs.substr(0, 16385), 16385,
         u"Слишком большой файл (16385>16384) C:\\Lumetra\\Text\\Intro.txt"},
        {"5 GiB", paragraphs, 5 * GiB,
         u"Слишком большой файл (5368709120>16384) C:\\Lumetra\\Text\\Intro.txt"},
        {"4 GiB and 7 bytes", paragraphs, 4 * GiB + 7,
         u"Слишком большой файл (4294967303>16384) C:\\Lumetra\\Text\\Intro.txt"},
        {"ended within the bound", "<\\P1 />short<\\E/>" + paragraphs, 3 * GiB, nullptr},
        {"zero bytes within the bound", "<\\P1 />short", 3 * GiB, nullptr},
        {"exactly a part", paragraphs.substr(0, 16384), 16384, nullptr},
    };
    CStringArray parts;
    Names(parts);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the head is really written; resizing then extends the file with zero bytes up to
        // the wanted size. The head is cut to the size first, so the resize does not shorten it.
        Write("Intro.txt", c.head.substr(0, std::min<size_t>(c.head.size(), c.size)));
        std::filesystem::resize_file(q5::MapPath(u"C:\\Lumetra\\Text") + "/Intro.txt", c.size);
        q5::test::MessageBoxRecorder boxes;
        CPartDocument doc;
        doc.SetPartNames(&parts);
        ASSERT_TRUE(doc.LoadPart(u"C:\\Lumetra\\", 0));
        EXPECT_LE(doc.TextBytes(), 16385u);
        // What the viewer can have seen: the head, cut at the file size or at 16,384 bytes,
        // whichever is less. The first text starts at 7, right after the tag.
        const std::string read = c.head.substr(0, std::min<size_t>({c.head.size(), c.size, 16384}));
        ASSERT_GT(doc.m_nEntries, 0);
        EXPECT_EQ(doc.m_apszText[0], read.substr(7, std::strlen(doc.m_apszText[0])));
        if (c.message) {
            // The entries are those of the first 16,384 bytes; the last one's
            // text ends with them.
            const size_t whole = 16384 / kEntry;
            // 150 whole entries take 16,350 bytes. The 34 that are left hold a tag of 7 and 27
            // letters, so there is a 151st entry with a shortened text.
            EXPECT_EQ(doc.m_nEntries, int(whole) + 1);
            EXPECT_EQ(std::string(doc.m_apszText[whole]), read.substr(whole * kEntry + 7));
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Texts()[0], std::u16string(c.message));
        } else {
            EXPECT_EQ(boxes.Count(), 0u);
        }
    }
}

} // namespace
