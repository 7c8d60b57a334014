// The key search of the key/value text files, as one table of cases, and
// the file reader around it.
#include "CL.h"
#include "CL_KeyValue.h"

#include <platform/testing.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

struct KeyCase {
    const char* name;
    std::string text;
    const char* key;
    bool found;
    const char* value;
};

const KeyCase kKeyCases[] = {
    {"at text start", "KEY=1\r\n", "KEY", true, "1"},
    {"indented after line end", "A=0\r\n  KEY = 1\r\n", "KEY", true, " 1"},
    {"tabs around equals", "KEY\t=\t1\r\n", "KEY", true, "\t1"},
    {"bare LF line end", "A=0\nKEY=2\nB=3", "KEY", true, "2"},
    {"value up to CR", "KEY=a b \rrest", "KEY", true, "a b "},
    {"value to end of text", "KEY=last", "KEY", true, "last"},
    {"empty value", "KEY=\r\nX=1", "KEY", true, ""},
    {"first matching line wins", "KEY=1\r\nKEY=2\r\n", "KEY", true, "1"},
    {"prefix of another key", "XKEY=1\r\n", "KEY", false, ""},
    {"commented out", ";KEY=1\r\n", "KEY", false, ""},
    {"longer key", "KEYX=1\r\n", "KEY", false, ""},
    {"longer key then match", "KEYX=1\r\nKEY=2\r\n", "KEY", true, "2"},
    {"blanks without equals end the search", "KEY   \r\nKEY=1\r\n", "KEY", false, ""},
    {"key at text end", "A=1\r\nKEY", "KEY", false, ""},
    {"key and blanks at text end", "KEY  ", "KEY", false, ""},
    {"equals on a later line does not count", "KEY \nX=1", "KEY", false, ""},
    {"text stops at a zero byte", std::string("A=1\0KEY=2", 9), "KEY", false, ""},
    {"empty text", "", "KEY", false, ""},
    {"empty key", "=1", "", false, ""},
    {"key of 63 characters", std::string(63, 'K') + "=ok", nullptr, true, "ok"},
    {"key of 64 characters", std::string(64, 'K') + "=no", nullptr, false, ""},
};

TEST(KeyValueSearch, TableOfCases) {
    for (const auto& c : kKeyCases) {
        std::string key = c.key ? c.key : c.text.substr(0, c.text.find('='));
        std::string value = "unchanged";
        bool found = cl_keyvalue::FindKeyValue(c.text, key, value);
        EXPECT_EQ(found, c.found) << c.name;
        if (c.found)
            EXPECT_EQ(value, c.value) << c.name;
        else
            EXPECT_EQ(value, "unchanged") << c.name;
    }
}

class ReadFileStringTest : public ::testing::Test {
protected:
    void Write(const std::string& bytes) {
        std::ofstream(roots.Instrument() + "/default.txt", std::ios::binary) << bytes;
    }
    CString Read(const char* key, bool ignoreCase) {
        CString path(_T("\\default.txt"));
        CString def(_T("DEF"));
        CString value;
        CL::ReadFileString(key, &path, &def, value, ignoreCase);
        return value;
    }
    q5::test::TempRoots roots;
};

TEST_F(ReadFileStringTest, IgnoreCaseUpperCasesTheValue) {
    Write("key=abc\r\nHelp=Viewer\r\n");
    EXPECT_EQ(Read("KEY", true), CString(_T("ABC")));
    EXPECT_EQ(Read("help", true), CString(_T("VIEWER")));
    EXPECT_EQ(Read("KEY", false), CString(_T("DEF")));
    EXPECT_EQ(Read("key", false), CString(_T("abc")));
}

TEST_F(ReadFileStringTest, ValueIsConvertedFromCodePage1251) {
    Write("NAME=\xCF\xF0\xE8\xE5\xEC\r\n");
    EXPECT_EQ(Read("NAME", false), CString(u"Прием"));
}

TEST_F(ReadFileStringTest, MissingFileGivesTheDefault) {
    CString path(_T("\\nothing.txt"));
    CString def(_T("DEF"));
    CString value(_T("x"));
    CL::ReadFileString("KEY", &path, &def, value, true);
    EXPECT_EQ(value, CString(_T("DEF")));
}

} // namespace
