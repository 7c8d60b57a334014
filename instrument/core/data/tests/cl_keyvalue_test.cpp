// The file reader of the key/value text files (the search itself has its
// table beside the shared scanner).
#include "CL.h"

#include <platform/testing.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Checks CL::ReadFileString on a default.txt written under a temporary instrument root, and on a
// missing file. Write has to run before Read, which passes DEF as the text to return when no key
// matches.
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
    // With the flag set, KEY finds key; without it the case must match, and the value keeps its
    // own.
    EXPECT_EQ(Read("KEY", true), CString(_T("ABC")));
    EXPECT_EQ(Read("help", true), CString(_T("VIEWER")));
    EXPECT_EQ(Read("KEY", false), CString(_T("DEF")));
    EXPECT_EQ(Read("key", false), CString(_T("abc")));
}

TEST_F(ReadFileStringTest, ValueIsConvertedFromCodePage1251) {
    // Code page 1251 holds one byte per letter, so five bytes become five UTF-16 letters.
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
