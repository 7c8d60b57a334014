// The HTML report writer, byte by byte. Whole reports are compared with the
// golden files in the test data folder and the first differing byte is
// printed; Q5_UPDATE_REFERENCE=1 rewrites the golden files (on purpose only,
// after reading the new bytes). Key pieces are also checked against literal
// bytes written out by hand.
#include "HtmlWriter.h"

#include "CL.h"
#include "FileSizeLimit.h"
#include "GoldenFile.h"
#include "ReportTestPaths.h"

#include <platform/kernel.h>
#include <platform/paths.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using q5::test::ExpectGolden;
using q5::test::ReadBytes;
using report_test::Count;

void PutBytes(LPCTSTR windowsPath, const std::string& bytes) {
    std::ofstream out(q5::MapPath(std::u16string_view(windowsPath)), std::ios::binary | std::ios::trunc);
    out << bytes;
}

constexpr char kHead[] = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.1 Final//RU  \"><META \"charset=Windows-1251\"><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
                         "\r\n<html>\r\n\r\n<head>\r\n\r\n<title>\r\nZentor Q-5 Report\r\n</title>\r\n\r\n</head>\r\n"
                         "<br>\r\n<body TEXT=#000000 bgColor=\"#ffffff\">\r\n";
constexpr char kEnd[] = "\r\n</body>\r\n\r\n</html>\r\n";

class HtmlWriter : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CL::MyCreateDirectory(u"C:\\Reports\\")); }
    q5::test::TempRoots m_roots;
};

TEST_F(HtmlWriter, NewReportWithEveryPiece) {
    {
        CPMHTML html;
        ASSERT_TRUE(html.Open(u"C:\\Reports\\Report000"));
        EXPECT_EQ(html.FileName(), CString(u"C:\\Reports\\Report000.html"));
        html.WriteText(u"Отчёт", 1);
        html.WriteText(u"right", 5, 2, 5);
        html.WriteText(u"a < b & c > d"); // the program's own text: as it is
        html.WriteText(u"");
        html.m_nStyle = 3;
        html.WriteText(u"large bold", 0, 3);
        html.m_nStyle = 0;
        html.m_nFont = 2;
        html.WriteText(u"fixed", 0, 4, 1);
        html.m_nFont = 0;
        html.LineBreaks(2);
        html.BeginPre();
        html.BeginPre();
        html.WriteText(u"в PRE 中"); // outside code page 1251: "?"
        html.WritePreLine(u"line");
        html.WritePreLine(u"\U0001F600 \xD800x"); // one "?" for a pair, one for a lone half
        html.EndPre();
        html.EndPre();

        html.BeginTable(3, 1, 2);
        html.TableCaption(u"Таблица", 2);
        CString head[3] = {u"A", u"B÷C÷D", u""};
        HtmlEscapeDivide(head[1]);
        html.TableHead(head);
        html.BeginTableBody();
        const CString row[3] = {u"1", u"", u"3"};
        const int align[3] = {1, 2, 7};
        const BYTE back[3] = {0, 5, 1};
        const BYTE colour[3] = {0, 2, 3};
        html.TableRow(row);
        html.TableRow(row, align, back, colour);
        html.EndTableBody();
        html.EndTable();
        html.BeginTable(2, 0, 0);
        html.TableCaption(u"no level", 0);
        html.m_bPreCells = 1;
        html.TableHead(head);
        html.TableRow(row, align);
        html.EndTable();

        html.Image(u"Diagr000.bmp", 1280, 480, true, 5);
        html.Image(u"Diagr001.bmp", 0, 480, false, 0);
        html.Image(u"Diagr002.bmp", 300, 200, false, 0);
        html.BeginTable(1, 0, 0); // left open: its end follows the html end
    }
    const std::string bytes = ReadBytes(u"C:\\Reports\\Report000.html");
    ExpectGolden("html_new_report.html", bytes);

    // Pieces written out by hand.
    EXPECT_EQ(bytes.rfind(kHead, 0), 0u);
    EXPECT_NE(bytes.find("<font color=\"#000000\"><table border=\"0\"><tr><font color=\"#000000\"><td ALIGN=\"center\" "
                         "BGCOLOR=#ffffff>\xCE\xF2\xF7\xB8\xF2</td></font></tr></table></font>"),
              std::string::npos);
    EXPECT_NE(bytes.find("<font color=\"#f00000\"><td ALIGN=\"right\" BGCOLOR=#c0c0c0>right</td>"), std::string::npos);
    EXPECT_NE(bytes.find(">a < b & c > d</td>"), std::string::npos);
    EXPECT_NE(bytes.find("<td ALIGN=\"left\" BGCOLOR=#ffffff></font></tr>"), std::string::npos);
    EXPECT_NE(bytes.find("<b><font size=\"+1\" color=\"#00c000\">"), std::string::npos);
    EXPECT_NE(bytes.find("<font face=\"Courier new\" size=\"-1\" color=\"#000080\"><td ALIGN=\"left\" "
                         "BGCOLOR=#ffff00>fixed</td></font>"),
              std::string::npos);
    EXPECT_NE(bytes.find("<br><br>\r\n<pre>\r\n\xE2 PRE ?\r\nline\r\n? ?x\r\n\r\n</pre>\r\n<table"), std::string::npos);
    EXPECT_NE(bytes.find("<table cellpadding=2 border=\"1\"><CAPTION><H5>\xD2\xE0\xE1\xEB\xE8\xF6\xE0</H5></CAPTION>"
                         "<THEAD><TR><TH>A</TH><TH>B&divide;C?D</TH><TH></TH></TR></THEAD><TBODY>"
                         "<TR><TD>1</TD><TD></TD><TD>3</TD></TR>"
                         "<TR><TD BGCOLOR=#ffffff ALIGN=CENTER><font color=\"#000000\">\r\n<p>\r\n1\r\n</p>\r\n</font></TD>"
                         "<TD BGCOLOR=#c0c0c0 ALIGN=RIGHT><font color=\"#f00000\">\r\n<p>\r\n\r\n</p>\r\n</font></TD>"
                         "<TD BGCOLOR=#ffff00 ALIGN=LEFT><font color=\"#00c000\">\r\n<p>\r\n3\r\n</p>\r\n</font></TD>"
                         "</TR></TBODY></table>"),
              std::string::npos);
    EXPECT_NE(bytes.find("<CAPTION>no level</CAPTION><THEAD><TR><TH><PRE>A</PRE></TH><TH><PRE>B&divide;C?"
                         "D</PRE></TH></TR></THEAD><TR><TD ALIGN=CENTER><PRE>1</PRE></TD><TD ALIGN=RIGHT><PRE>"
                         "</PRE></TD></TR></table>"),
              std::string::npos);
    EXPECT_NE(bytes.find("<br><table border=\"0\"><img WIDTH=\"640\" HEIGHT=\"240\" ALIGN=\"left\" HSPACE=\"5\" "
                         "BORDER=\"0\" ALT=\"Diagr000.bmp\" src=\"Diagr000.bmp\"></table><br>"
                         "<table border=\"0\"><img ALIGN=\"left\" BORDER=\"0\" ALT=\"Diagr001.bmp\" "
                         "src=\"Diagr001.bmp\"></table>"
                         "<table border=\"0\"><img WIDTH=\"300\" HEIGHT=\"200\" ALIGN=\"left\" BORDER=\"0\" "
                         "ALT=\"Diagr002.bmp\" src=\"Diagr002.bmp\"></table>"),
              std::string::npos);
    const std::string tail = std::string("<table cellpadding=0 border=\"0\">") + kEnd + "</table>";
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
}

TEST_F(HtmlWriter, AppendKeepsOneEnd) {
    for (const char16_t* text : {u"first", u"second", u"third"}) {
        CPMHTML html;
        ASSERT_TRUE(html.Open(u"C:\\Reports\\_SUMMARY.html"));
        html.WriteText(text);
        html.Close();
        EXPECT_FALSE(html.IsOpen());
        EXPECT_FALSE(html.WriteFailed());
    }
    const std::string bytes = ReadBytes(u"C:\\Reports\\_SUMMARY.html");
    ExpectGolden("html_appended.html", bytes);
    EXPECT_EQ(bytes.rfind(kHead, 0), 0u);
    EXPECT_EQ(Count(bytes, "</body"), 1u);
    EXPECT_EQ(Count(bytes, "</html"), 1u);
    EXPECT_EQ(Count(bytes, "<!DOCTYPE"), 1u);
    EXPECT_NE(bytes.find("first</td></font></tr></table></font>\r\n\r\n<br><br>\r\n<font"), std::string::npos);
    EXPECT_NE(bytes.find("second</td></font></tr></table></font>\r\n\r\n<br><br>\r\n<font"), std::string::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - sizeof(kEnd) + 1), kEnd);

    // Opening an open writer keeps it as it is.
    CPMHTML html;
    ASSERT_TRUE(html.Open(u"C:\\Reports\\One"));
    EXPECT_TRUE(html.Open(u"C:\\Reports\\Two"));
    EXPECT_EQ(html.FileName(), CString(u"C:\\Reports\\One.html"));
}

TEST_F(HtmlWriter, AppendToFilesOfOtherPrograms) {
    struct Case {
        const char* before;
        const char* kept; // what stays of it in front of the new text
    };
    const Case cases[] = {
        // A longer tail after the end is cut with the old end.
        {"<body>old</body>\r\n</html>\r\nA LONG TAIL LEFT BEHIND BY AN EDITOR ............................",
         "<body>old"},
        // Several ends: the text goes in at the first.
        {"<body>a</body>b</body>", "<body>a"},
        // No lower-case end, or none at all: at the end of the file.
        {"<BODY>x</BODY></HTML>", "<BODY>x</BODY></HTML>"},
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        PutBytes(u"C:\\Reports\\Other.html", c.before);
        CPMHTML html;
        ASSERT_TRUE(html.Open(u"C:\\Reports\\Other.html"));
        html.LineBreaks(1);
        html.Close();
        EXPECT_EQ(ReadBytes(u"C:\\Reports\\Other.html"), std::string(c.kept) + "\r\n<br><br>\r\n<br>" + kEnd);
    }
}

// The end is looked for block by block, never with the file read whole: one
// that straddles two blocks is found where it is, the bytes before it kept.
TEST_F(HtmlWriter, AppendFindsTheEndAcrossBlocksAndInHugeFiles) {
    const std::string kOldEnd = "</body>\r\n\r\n</html>\r\n";
    for (const std::size_t before : {std::size_t((1 << 20) - 1), std::size_t((1 << 20) - 5), std::size_t((1 << 20) - 6),
                                     std::size_t(1 << 20)}) {
        SCOPED_TRACE(before);
        const std::string head(before, 'a');
        PutBytes(u"C:\\Reports\\Block.html", head + kOldEnd);
        CPMHTML html;
        ASSERT_TRUE(html.Open(u"C:\\Reports\\Block.html"));
        html.Close();
        EXPECT_EQ(ReadBytes(u"C:\\Reports\\Block.html"), head + "\r\n<br><br>\r\n" + kEnd);
    }
    // A summary of 4 GiB and a few bytes (sparse) whose end an editor left
    // far behind: the end is found at its place, not at the length taken
    // modulo 4 GiB, and the long tail goes with the old end.
    const std::string path = q5::MapPath(std::u16string_view(u"C:\\Reports\\_SUMMARY.html"));
    PutBytes(u"C:\\Reports\\_SUMMARY.html", "<body>old" + kOldEnd);
    std::filesystem::resize_file(path, (4ull << 30) + 7);
    CPMHTML html;
    ASSERT_TRUE(html.Open(u"C:\\Reports\\_SUMMARY.html"));
    html.WriteText(u"new");
    html.Close();
    EXPECT_FALSE(html.WriteFailed());
    const std::string after = ReadBytes(u"C:\\Reports\\_SUMMARY.html");
    EXPECT_EQ(after.rfind("<body>old\r\n<br><br>\r\n", 0), 0u);
    EXPECT_NE(after.find("new"), std::string::npos);
    EXPECT_EQ(after.size() - after.rfind(kEnd), sizeof kEnd - 1);
    std::filesystem::remove(path);
}

TEST_F(HtmlWriter, NamesAndEmptyFiles) {
    struct Case {
        const char16_t* given;
        const char16_t* file;
    };
    const Case cases[] = {
        {u"C:\\Reports\\Report001", u"C:\\Reports\\Report001.html"},
        {u"C:\\Reports\\Setup000.htm", u"C:\\Reports\\Setup000.htm"},
        {u"C:\\Reports\\Setup001.html", u"C:\\Reports\\Setup001.html"},
        {u"C:\\Reports\\a.htm.bak", u"C:\\Reports\\a.htm.bak"},
        {u"C:\\Reports\\Report.txt", u"C:\\Reports\\Report.txt.html"},
    };
    for (const Case& c : cases) {
        CPMHTML html;
        ASSERT_TRUE(html.Open(c.given));
        EXPECT_EQ(html.FileName(), CString(c.file));
        html.Close();
        EXPECT_EQ(ReadBytes(c.file), std::string(kHead) + kEnd);
    }
    // An empty file is taken as new and gets the whole head; a title given
    // replaces the default one; an append keeps the report's font and style.
    PutBytes(u"C:\\Reports\\Empty.html", "");
    CPMHTML html;
    html.m_nFont = 2;
    html.m_nStyle = 1;
    ASSERT_TRUE(html.Open(u"C:\\Reports\\Empty.html", u"Заголовок"));
    EXPECT_EQ(html.m_nFont, 0);
    EXPECT_EQ(html.m_nStyle, 0);
    html.Close();
    const std::string bytes = ReadBytes(u"C:\\Reports\\Empty.html");
    EXPECT_EQ(bytes.rfind(std::string(kHead).substr(0, std::string(kHead).find("Zentor")) + "\xC7\xE0\xE3\xEE\xEB\xEE\xE2\xEE\xEA\r\n</title>", 0),
              0u);
    html.m_nFont = 2;
    html.m_nStyle = 1;
    ASSERT_TRUE(html.Open(u"C:\\Reports\\Empty.html"));
    EXPECT_EQ(html.m_nFont, 2);
    EXPECT_EQ(html.m_nStyle, 1);
}

TEST_F(HtmlWriter, FailuresAreReported) {
    // A folder that does not exist: closed, and nothing is written later.
    {
        CPMHTML html;
        EXPECT_FALSE(html.Open(u"C:\\Missing\\Report000"));
        EXPECT_FALSE(html.IsOpen());
        html.WriteText(u"lost");
        html.BeginTable(2, 1, 1);
        html.Close();
    }
    EXPECT_FALSE(CL::FolderExists(u"C:\\Missing"));
    // A full card: the file cannot be made.
    q5::SetCreateHook([](const std::string&) -> DWORD { return ERROR_DISK_FULL; });
    {
        CPMHTML html;
        EXPECT_FALSE(html.Open(u"C:\\Reports\\Report000"));
    }
    q5::SetCreateHook({});
    EXPECT_EQ(CL::FileExists(u"C:\\Reports\\Report000.html"), 0u);
    // A file that cannot be read whole (a folder of the name) is no append.
    ASSERT_TRUE(CL::MyCreateDirectory(u"C:\\Reports\\Dir.html\\"));
    {
        CPMHTML html;
        EXPECT_FALSE(html.Open(u"C:\\Reports\\Dir.html"));
    }
    // The disk fills up while the report is written: the writer says so.
    bool failedBefore = true;
    bool failedAfter = false;
    {
        ScopedFileSizeLimit limit(300);
        ASSERT_TRUE(limit.IsSet());
        CPMHTML html;
        const bool opened = html.Open(u"C:\\Reports\\Full");
        failedBefore = html.WriteFailed();
        for (int i = 0; opened && i < 10; ++i)
            html.WriteText(u"a line of the report");
        html.Close();
        failedAfter = html.WriteFailed();
    }
    EXPECT_FALSE(failedBefore);
    EXPECT_TRUE(failedAfter);
}

TEST(HtmlEscapes, DivideSign) {
    struct Case {
        const char16_t* text;
        std::size_t size; // of the buffer
        const char16_t* escaped;
    };
    const Case cases[] = {
        {u"a÷b÷c", 32, u"a&divide;b÷c"},
        {u"÷", 9, u"&divide;"},
        {u"x÷", 9, u"x&divide"},    // one short: cut
        {u"abc÷def", 6, u"abc&d"},  // cut to the buffer
        {u"no sign", 8, u"no sign"},
        {u"", 1, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(&c - cases));
        CString text(c.text);
        HtmlEscapeDivide(text);
        const std::u16string whole = std::u16string(c.text).find(u'÷') == std::u16string::npos
                                         ? std::u16string(c.text)
                                         : std::u16string(c.text).replace(std::u16string(c.text).find(u'÷'), 1,
                                                                          u"&divide;");
        EXPECT_EQ(text.Str(), whole);

        std::u16string buffer(c.size + 4, u'#'); // guards beyond the buffer
        std::u16string(c.text).copy(buffer.data(), c.size);
        buffer[std::min(std::u16string(c.text).size(), c.size - 1)] = u'\0';
        HtmlEscapeDivide(buffer.data(), c.size);
        EXPECT_EQ(std::u16string(buffer.c_str()), std::u16string(c.escaped));
        EXPECT_EQ(buffer.substr(c.size), u"####");
    }
    // A buffer without a terminating zero is taken whole and ends in one.
    char16_t full[4] = {u'a', u'b', u'c', u'd'};
    HtmlEscapeDivide(full, 4);
    EXPECT_EQ(std::u16string(full), u"abc");
}

TEST(HtmlEscapes, MarkupOfSessionTexts) {
    EXPECT_EQ(HtmlEscapeMarkup(u"Линия <A&B> </body>").Str(), u"Линия &lt;A&amp;B&gt; &lt;/body&gt;");
    EXPECT_EQ(HtmlEscapeMarkup(u"plain").Str(), u"plain");
}

} // namespace
