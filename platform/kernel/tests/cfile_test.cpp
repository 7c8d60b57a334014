/*
 * Checks the MFC-like file classes against real files under temporary roots. CFile is taken
 * through opening, seeking, cutting, sharing and removal, with errors arriving either in a passed
 * exception object or as a thrown pointer. CStdioFile is checked both by the raw bytes it leaves
 * on disk and by the lines it reads back, and CFileFind by walking a small folder tree. Steps
 * within a test build on each other, since later ones open the files that earlier ones wrote.
 */
#include <platform/cfile.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads past the layer, so no text conversion hides what was written. A missing file gives an
// empty string.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(CFileClass, OpenReadWriteSeekAndLength) {
    q5::test::TempRoots roots;
    CFile f;
    ASSERT_TRUE(f.Open(u"\\SD_CARD_missing\\x.bin", CFile::modeRead) == FALSE);
    CFileException e;
    // With an exception object passed, the failure is described in it instead of thrown, and the
    // name is kept as the caller wrote it.
    ASSERT_FALSE(f.Open(u"\\none.bin", CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(e.m_lOsError, LONG(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(CString(e.m_strFileName), CString(u"\\none.bin"));

    ASSERT_TRUE(f.Open(u"\\data.bin", CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary));
    f.Write("abcdef", 6);
    EXPECT_EQ(f.GetLength(), 6u);
    // Two back from the end of 6 bytes is 4, so the read that asks for 8 gets only "ef" and stops
    // at 6.
    EXPECT_EQ(f.Seek(-2, CFile::end), 4u);
    char buf[8] = {};
    EXPECT_EQ(f.Read(buf, 8), 2u);
    EXPECT_EQ(std::string(buf, 2), "ef");
    EXPECT_EQ(f.GetPosition(), 6u);
    f.SetLength(3);
    EXPECT_EQ(f.GetLength(), 3u);
    EXPECT_EQ(CString(f.GetFileName()), CString(u"data.bin"));
    EXPECT_EQ(CString(f.GetFileTitle()), CString(u"data"));
    f.Close();

    // modeNoTruncate keeps the content; without it modeCreate empties the file.
    CFile keep(u"\\data.bin", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
    EXPECT_EQ(keep.GetLength(), 3u);
    // A conflicting open throws a sharing violation.
    try {
        // The file is still open through "keep", so this constructor must throw. The exception
        // comes as a pointer, and the handler has to Delete it.
        CFile second(u"\\data.bin", CFile::modeWrite | CFile::shareExclusive);
        ADD_FAILURE() << "no exception";
    } catch (CFileException* ex) {
        EXPECT_EQ(ex->m_cause, CFileException::sharingViolation);
        ex->Delete();
    }
    keep.Close();
    CFile cut(u"\\data.bin", CFile::modeCreate | CFile::modeWrite);
    EXPECT_EQ(cut.GetLength(), 0u);
    // Ends the use of the file before Remove is called on it.
    cut.Abort();
    try {
        CFile::Remove(u"\\data.bin");
        // The first removal succeeds and the second finds nothing. The cause checked below tells
        // this from a failure of the first.
        CFile::Remove(u"\\data.bin");
        ADD_FAILURE() << "no exception";
    } catch (CFileException* ex) {
        EXPECT_EQ(ex->m_cause, CFileException::fileNotFound);
        ex->Delete();
    }
}

TEST(CFileClass, StdioFileReadsAndWritesBothTextForms) {
    q5::test::TempRoots roots;
    {
        CStdioFile text(u"\\mask.ini", CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        text.WriteString(u"Маска=1\nlast");
        CStdioFile wide(u"\\info.txt", CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        wide.WriteString(u"Строка 1\r\nline 2\n");
    }
    // Text mode writes one byte per Cyrillic letter here and turns "\n" into "\r\n".
    EXPECT_EQ(ReadBytes(roots.Instrument() + "/mask.ini"), "\xCC\xE0\xF1\xEA\xE0=1\r\nlast");
    std::string wideBytes = ReadBytes(roots.Instrument() + "/info.txt");
    // Binary mode writes UTF-16 as given: 8 + 2 characters in the first line and 6 + 1 in the
    // second make 17, with no byte order mark.
    ASSERT_EQ(wideBytes.size(), 17u * 2);
    EXPECT_EQ(wideBytes.substr(0, 2), "\x21\x04"); // С, little-endian

    struct Case {
        const char16_t* name;
        UINT type;
        std::vector<std::u16string> lines;
    } cases[] = {
        {u"\\mask.ini", CFile::typeText, {u"Маска=1", u"last"}},
        {u"\\info.txt", CFile::typeBinary, {u"Строка 1", u"line 2"}},
    };
    for (const auto& c : cases) {
        CStdioFile f(c.name, CFile::modeRead | c.type);
        std::vector<std::u16string> lines;
        CString line;
        while (f.ReadString(line))
            lines.emplace_back(line.GetString());
        // This form of ReadString drops the line end, "\r\n" as well as "\n", and also returns a
        // last line that has none.
        EXPECT_EQ(lines, c.lines);
    }
    // The buffer form keeps the line end and stops at the buffer size.
    CStdioFile f(u"\\mask.ini", CFile::modeRead);
    // Room for four characters and the terminator, so the first line comes in two pieces.
    TCHAR buf[5];
    ASSERT_NE(f.ReadString(buf, 5), nullptr);
    EXPECT_EQ(std::u16string(buf), u"Маск");
    TCHAR rest[32];
    ASSERT_NE(f.ReadString(rest, 32), nullptr);
    EXPECT_EQ(std::u16string(rest), u"а=1\n");
    // The position counts bytes on disk: 7 for the text and 2 for "\r\n", although the caller saw
    // a single "\n".
    EXPECT_EQ(f.GetPosition(), 9u);
}

TEST(CFileClass, FileFindWalksMatches) {
    q5::test::TempRoots roots;
    fs::create_directories(roots.Instrument() + "/SD_CARD/Korvane/E1");
    std::ofstream(roots.Instrument() + "/SD_CARD/Korvane/a.dat") << "123";
    CFileFind finder;
    std::vector<std::u16string> seen;
    // FindFile only starts the search. FindNextFile must run before a match can be read, and its
    // result says whether another follows, so the last match is handled while "more" is already
    // FALSE.
    BOOL more = finder.FindFile(u"\\sd_card\\korvane\\*.*");
    while (more) {
        more = finder.FindNextFile();
        if (finder.IsDots())
            continue;
        seen.push_back(finder.GetFilePath().GetString());
        if (finder.IsDirectory()) {
            EXPECT_EQ(finder.GetLength(), 0u);
        } else {
            EXPECT_EQ(finder.GetLength(), 3u);
            EXPECT_EQ(CString(finder.GetFileTitle()), CString(u"a"));
            CTime t;
            EXPECT_TRUE(finder.GetLastWriteTime(t));
            EXPECT_GT(t.GetYear(), 2000);
        }
    }
    // The folder part keeps the spelling of the pattern, while the names found are spelled as on
    // disk.
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"\\sd_card\\korvane\\a.dat", u"\\sd_card\\korvane\\E1"}));
    EXPECT_FALSE(finder.FindFile(u"\\sd_card\\korvane\\*.xyz"));
    // Without a wildcard the search finds the folder itself. The temporary mark is what tells a
    // card from a plain folder.
    ASSERT_TRUE(finder.FindFile(u"\\SD_CARD"));
    finder.FindNextFile();
    EXPECT_TRUE(finder.IsDirectory());
    EXPECT_TRUE(finder.IsTemporary());
}
