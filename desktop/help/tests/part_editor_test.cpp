// The part editor's text: entries and blocks, splices, sizes, saving, the
// right-button gap, enabling by kind, picture distribution, and the help
// set read back unchanged through the editor's forms, and the editor
// window over them.
#include "HelpResources.h"
#include "HelpTestFiles.h"
#include "HelpUtil.h"
#include "LumetraDlg.h"
#include "PartEditor.h"
#include "PartText.h"

#include <platform/clock.h>
#include <platform/codepage.h>
#include <platform/msgbox.h>
#include <platform/screen.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

void WriteAll(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

const char kPart[] = "<\\P5 />Head\r\n"               // block 0
                     "<\\A2 1,2; 0,0; 0,0; 3,4;/>x\r\n" // block 1: the picture group
                     "<\\a3 5,6; 0,0; 0,0; 7,8;/>y\r\n"
                     "<\\I1 001;;10/> \r\n"
                     "<\\+ />\r\n"                      // block 2
                     "<\\P1 Link/>Text\r\n"            // block 3
                     "<\\A2 0,0; 0,0; 0,0; 1,1;/>\r\n"  // no picture follows: part of block 3
                     "<\\E/>tail";

size_t Checksum(const std::string& bytes) {
    return std::hash<std::string>{}(bytes);
}

CPartText Indexed(const std::string& text) {
    CPartText part;
    part.SetText(text);
    part.IndexEntries();
    return part;
}

TEST(PartText, IndexesEntriesIntoBlocks) {
    q5::test::MessageBoxRecorder boxes;
    CPartText part = Indexed(kPart);
    const CEntryScan& s = part.Scan();
    EXPECT_EQ(s.nEntries, 7);
    ASSERT_EQ(s.nBlocks, 4);
    const int first[] = {0, 1, 4, 5}, count[] = {1, 3, 1, 1};
    for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(s.anBlockFirst[b], first[b]) << b;
        EXPECT_EQ(s.anBlockCount[b], count[b]) << b;
    }
    const int blockOf[] = {0, -1, -1, 1, -1, 3, -1};
    for (int n = 0; n < 7; ++n)
        EXPECT_EQ(s.anEntryBlock[n], blockOf[n]) << n;
    EXPECT_EQ(part.BlockText(3), "<\\P1 Link/>Text\r\n<\\A2 0,0; 0,0; 0,0; 1,1;/>\r\n");
    EXPECT_EQ(part.BlockText(4), "");
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(PartText, StructureMessages) {
    q5::test::MessageBoxRecorder boxes;
    // A P inside a picture group stops indexing before the group.
    CPartText stopped = Indexed("<\\P1 />a\r\n<\\A2 0,0; 0,0; 0,0; 1,1;/>\r\n<\\P1 />b\r\n<\\I1 x;/>\r\n<\\E/>");
    EXPECT_EQ(stopped.Blocks(), 1);
    EXPECT_EQ(stopped.BlockText(0), "<\\P1 />a\r\n");
    // A + inside a group is no block; the group still closes with its picture.
    CPartText plus = Indexed("<\\A2 0,0; 0,0; 0,0; 1,1;/>\r\n<\\+ />\r\n<\\I1 x;/>\r\n<\\E/>");
    ASSERT_EQ(plus.Blocks(), 1);
    EXPECT_EQ(plus.Scan().anBlockCount[0], 2);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Texts()[0], u"Линии должны предшествовать рисунку");
    EXPECT_EQ(boxes.Texts()[1], u"+ или - оказались внутри блока линии -рисунок");
    // The block form reads the same structure, at most 16 entries.
    CEntryScan scan;
    ScanEntries("<\\A2 0,0; 0,0; 0,0; 1,1;/>\r\n<\\A2 0,0; 0,0; 0,0; 1,1;/>\r\n<\\L1 p;q/>t\r\n", 16, scan);
    EXPECT_EQ(scan.nGroupSize, 3);
}

// Only an upper-case E ends the part: a lower-case e is an entry of another
// kind, a block of its own, in the part and in a block's form alike.
TEST(PartText, OnlyAnUpperCaseEEndsThePart) {
    q5::test::MessageBoxRecorder boxes;
    CPartText part = Indexed("<\\P1 />a\r\n<\\e1 />odd\r\n<\\P1 />b\r\n<\\E/>tail");
    ASSERT_EQ(part.Blocks(), 3);
    EXPECT_EQ(part.Scan().nEntries, 3);
    EXPECT_EQ(part.BlockText(1), "<\\e1 />odd\r\n");
    EXPECT_EQ(part.BlockText(2), "<\\P1 />b\r\n");
    EXPECT_EQ(part.Scan().nEnd, part.Text().find("<\\E/>"));
    CEntryScan scan;
    ScanEntries("<\\e1 />x\r\n<\\P1 />y\r\n", MAX_BLOCK_ENTRIES, scan);
    EXPECT_EQ(scan.nEntries, 2);
    CBlockFields fields;
    ParseBlockFields("<\\e1 />x\r\n", fields);
    EXPECT_EQ(fields.cKind, 'C');
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(PartText, BoundsPartsWithoutEndOrWithTooManyEntries) {
    q5::test::MessageBoxRecorder boxes;
    CPartText noEnd = Indexed("<\\P1 />a\r\n<\\P1 />b\r\n");
    ASSERT_EQ(noEnd.Blocks(), 2);
    EXPECT_EQ(noEnd.BlockText(1), "<\\P1 />b\r\n");
    std::string many;
    for (int i = 0; i < 170; ++i)
        many += "<\\P1 />" + std::to_string(i) + "\r\n";
    CPartText part = Indexed(many + "<\\E/>");
    ASSERT_EQ(part.Blocks(), 160);
    EXPECT_EQ(part.BlockText(159), "<\\P1 />159\r\n") << "the entries past 160 stay outside every block";
    part.m_nCurBlock = 159;
    EXPECT_TRUE(part.ReplaceBlock("<\\P1 />new\r\n"));
    EXPECT_NE(part.Text().find("<\\P1 />169\r\n<\\E/>"), std::string::npos);
}

TEST(PartText, Splices) {
    q5::test::MessageBoxRecorder boxes;
    const std::string blocks[] = {"<\\P1 />a\r\n", "<\\P1 />b\r\n", "<\\P1 />c\r\n", "<\\P1 />d\r\n"};
    const std::string all = blocks[0] + blocks[1] + blocks[2] + blocks[3] + "<\\E/>";
    {
        CPartText part = Indexed(all);
        part.m_nCurBlock = 0;
        EXPECT_FALSE(part.MoveBlockUp());
        part.m_nCurBlock = 3;
        EXPECT_FALSE(part.MoveBlockDown());
        EXPECT_EQ(part.Text(), all);
        EXPECT_TRUE(part.MoveBlockUp());
        EXPECT_EQ(part.m_nCurBlock, 2);
        EXPECT_EQ(part.Text(), blocks[0] + blocks[1] + blocks[3] + blocks[2] + "<\\E/>");
        part.m_nCurBlock = 0;
        EXPECT_TRUE(part.MoveBlockDown());
        EXPECT_EQ(part.m_nCurBlock, 1);
        EXPECT_EQ(part.Text(), blocks[1] + blocks[0] + blocks[3] + blocks[2] + "<\\E/>");
    }
    {
        // "L1" while block 3 is current inserts block 4 and makes it current.
        CPartText part = Indexed(all);
        part.m_nCurBlock = 3;
        EXPECT_TRUE(part.InsertAfterCurrent("<\\L1 /> \r\n"));
        EXPECT_EQ(part.m_nCurBlock, 4);
        EXPECT_EQ(part.BlockText(4), "<\\L1 /> \r\n");
        part.m_nCurBlock = 1;
        EXPECT_TRUE(part.ReplaceBlock("<\\P5 />B\r\n"));
        EXPECT_EQ(part.m_nCurBlock, 1);
        EXPECT_EQ(part.BlockText(1), "<\\P5 />B\r\n");
    }
    {
        // Del of the only block leaves the end entry; inserts then go before it.
        CPartText part = Indexed("x<\\P1 />a\r\n<\\E/>");
        part.m_nCurBlock = 0;
        EXPECT_TRUE(part.DeleteBlock(0));
        part.Reindex();
        EXPECT_EQ(part.Text(), "x<\\E/>");
        EXPECT_EQ(part.m_nCurBlock, -1);
        EXPECT_TRUE(part.InsertAfterCurrent("<\\+ />\r\n"));
        EXPECT_EQ(part.Text(), "x<\\+ />\r\n<\\E/>");
        EXPECT_EQ(part.m_nCurBlock, 0);
    }
    {
        // A part with no block: current block 0 does not exist, inserts do nothing.
        CPartText part = Indexed("<\\E/>");
        part.m_nCurBlock = 0;
        EXPECT_FALSE(part.InsertAfterCurrent("<\\- />\r\n"));
        EXPECT_FALSE(part.DeleteBlock(0));
        EXPECT_EQ(part.Text(), "<\\E/>");
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(PartText, ReadsUpTo16384BytesAndRefusesOverruns) {
    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
    const fs::path c = fs::path(roots.Drive('C'));
    std::string exact = "<\\P1 />";
    exact += std::string(16384 - exact.size() - 5, 'x') + "<\\E/>";
    WriteAll(c / "exact.txt", exact);
    WriteAll(c / "over.txt", exact + "y");
    CPartText part;
    EXPECT_TRUE(part.Read(u"C:\\exact.txt"));
    EXPECT_EQ(part.Text(), exact);
    EXPECT_EQ(boxes.Count(), 0u);
    part.IndexEntries();
    part.m_nCurBlock = 0;
    EXPECT_FALSE(part.InsertAfterCurrent("<\\+ />\r\n")) << "the part would pass 16,384 bytes";
    EXPECT_EQ(part.Text(), exact);
    CPartText over;
    EXPECT_FALSE(over.Read(u"C:\\over.txt"));
    EXPECT_EQ(over.Blocks(), 0);
    EXPECT_FALSE(over.Read(u"C:\\missing.txt"));
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Texts()[0], u"Слишком большой файл (16392>16384) ");
    EXPECT_EQ(boxes.Texts()[1], u"Слишком большой файл (16385>16384) ");
}

// Its size counts in full: past 4 GiB the low 32 bits alone would pass the
// bound and the editor would save the few bytes it read over the part.
TEST(PartText, RefusesAFileOfFourGibibytesAndAFewBytes) {
    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
    const fs::path huge = fs::path(roots.Drive('C')) / "huge.txt";
    WriteAll(huge, "<\\P1 />x");
    fs::resize_file(huge, (4ull << 30) + 8);
    CPartText part;
    EXPECT_FALSE(part.Read(u"C:\\huge.txt"));
    EXPECT_TRUE(part.Text().empty());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], u"Слишком большой файл (4294967304>16384) ");
}

TEST(PartText, SavesThroughATemporaryFile) {
    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
    const fs::path c = fs::path(roots.Drive('C'));
    WriteAll(c / "Text" / "A.txt", "old");
    CPartText part;
    part.SetText("<\\P1 />new\r\n<\\E/>");
    EXPECT_TRUE(part.Save(u"C:\\Text\\A.txt"));
    EXPECT_EQ(ReadBytes(c / "Text" / "A.txt"), part.Text());
    EXPECT_FALSE(fs::exists(c / "Text" / "A.txt.tmp"));
    // The temporary file cannot be made: the old part stays as it was.
    fs::create_directories(c / "Text" / "B.txt.tmp");
    WriteAll(c / "Text" / "B.txt", "old");
    EXPECT_FALSE(part.Save(u"C:\\Text\\B.txt"));
    EXPECT_EQ(ReadBytes(c / "Text" / "B.txt"), "old");
    EXPECT_EQ(boxes.Count(), 1u);
    // A part marked read-only is refused, as its creation over it is.
    WriteAll(c / "Text" / "C.txt", "old");
    fs::permissions(c / "Text" / "C.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(part.Save(u"C:\\Text\\C.txt"));
    EXPECT_EQ(ReadBytes(c / "Text" / "C.txt"), "old");
    EXPECT_FALSE(fs::exists(c / "Text" / "C.txt.tmp"));
    EXPECT_EQ(boxes.Count(), 2u);
}

TEST(PartEditor, RightButtonGapUnderTheManualClock) {
    q5::ScopedManualClock clock;
    struct Case {
        int x, pressX;
        bool pressed;
        DWORD heldMs;
        int expected;
    } cases[] = {
        {5, 100, true, 10, 19},      // left edge: exactly -1
        {0, 100, false, 0, 19},
        {395, 100, true, 10, 21},    // right edge: +1
        {150, 100, true, 10, 70},    // drag of 50 pixels
        {50, 100, true, 4999, -30},
        {150, 100, true, 5000, 20},  // held 5 s: nothing
        {150, 100, false, 0, 20},    // no press stored
    };
    for (const auto& c : cases) {
        const DWORD press = c.pressed ? ::GetTickCount() : 0;
        clock.Advance(c.heldMs);
        EXPECT_EQ(RightButtonGap(20, c.x, 400, press, c.pressX, ::GetTickCount()), c.expected) << c.x << " " << c.heldMs;
    }
}

TEST(PartEditor, EnableByKind) {
    struct Case {
        char kind;
        bool picture, lines;
        CKindEnables e;
    } cases[] = {
        {'P', false, false, {true, false, false, false, true}},
        {'I', true, true, {false, true, true, true, true}},
        {'I', true, false, {false, true, false, true, true}},
        {'L', false, true, {true, true, false, false, true}},
        {'+', false, false, {false, false, false, false, true}},
        {'-', false, false, {false, false, false, false, true}},
        {'C', false, false, {true, true, false, false, false}},
    };
    for (const auto& c : cases) {
        const CKindEnables e = EnableByKind(c.kind, c.picture, c.lines);
        EXPECT_EQ(e.bLinkAndText, c.e.bLinkAndText) << c.kind;
        EXPECT_EQ(e.bPicture, c.e.bPicture) << c.kind;
        EXPECT_EQ(e.bLines, c.e.bLines) << c.kind;
        EXPECT_EQ(e.bAdd, c.e.bAdd) << c.kind;
        EXPECT_EQ(e.bRebuild, c.e.bRebuild) << c.kind;
    }
}

TEST(PartEditor, DistributesPicturesOnce) {
    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
    const fs::path image = fs::path(roots.Drive('C')) / "Lumetra" / "Image";
    WriteAll(image / "001.JPG", "jpeg bytes");
    CPartText part = Indexed("<\\I1 001;;5/>a\r\n<\\L1  002 ;Link/>b\r\n<\\P1 />c\r\n<\\E/>");
    EXPECT_EQ(part.DistributePictures(u"C:\\Lumetra\\Image", u"WinMain"), 1);
    EXPECT_EQ(part.Text(), "<\\I1 WinMain\\001;;5/>a\r\n<\\L1  002 ;Link/>b\r\n<\\P1 />c\r\n<\\E/>")
        << "002 has no file and keeps its name";
    EXPECT_EQ(ReadBytes(image / "WinMain" / "001.JPG"), "jpeg bytes");
    EXPECT_TRUE(fs::exists(image / "001.JPG"));
    const std::string once = part.Text();
    EXPECT_EQ(part.DistributePictures(u"C:\\Lumetra\\Image\\", u"WinMain\\"), 0);
    EXPECT_EQ(part.Text(), once);
    EXPECT_EQ(part.Blocks(), 3);
    EXPECT_EQ(boxes.Count(), 0u);
}

// A link in the part's picture folder where the copy goes is replaced by the
// copy; the file it points to keeps its bytes.
TEST(PartEditor, DistributesNoPictureThroughALink) {
    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
    const fs::path image = fs::path(roots.Drive('C')) / "Lumetra" / "Image";
    const fs::path outside = fs::path(roots.Drive('D')) / "mine.jpg";
    WriteAll(image / "001.JPG", "jpeg bytes");
    WriteAll(outside, "the user's own picture");
    fs::create_directories(image / "WinMain");
    fs::create_symlink(outside, image / "WinMain" / "001.JPG");
    CPartText part = Indexed("<\\I1 001;;5/>a\r\n<\\E/>");
    EXPECT_EQ(part.DistributePictures(u"C:\\Lumetra\\Image", u"WinMain"), 1);
    EXPECT_EQ(Checksum(ReadBytes(outside)), Checksum("the user's own picture"));
    EXPECT_FALSE(fs::is_symlink(image / "WinMain" / "001.JPG"));
    EXPECT_EQ(ReadBytes(image / "WinMain" / "001.JPG"), "jpeg bytes");
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(PartEditor, ParsesAndRebuildsBlocks) {
    const char* blocks[] = {
        "<\\P5 Link/>text\r\n",
        "<\\P1 /> \r\n",
        "<\\A5 10,20; 0,0; 0,0; 120,80; 255;0;0/>\xCC\xE5\xED\xFE\r\n<\\I1 001;;20/> \r\n",
        "<\\L9 pic;Target;0/>a & b\r\n",
    };
    for (const char* block : blocks) {
        CBlockFields fields;
        ParseBlockFields(block, fields);
        std::string rebuilt;
        ASSERT_EQ(BuildBlock(fields, rebuilt), BUILD_OK) << block;
        EXPECT_EQ(rebuilt, block);
    }
}

// Every part of the help set, opened in the editor and rebuilt block by
// block without a change, saves to the same bytes.
TEST(PartEditor, HelpSetRebuildsUnchanged) {
    q5::test::MessageBoxRecorder boxes;
    const fs::path text = fs::path(Q5_TEST_DATA_DIR).parent_path().parent_path() / "content" / "Text";
    int parts = 0;
    for (const auto& file : fs::directory_iterator(text)) {
        const std::string original = ReadBytes(file.path());
        CPartText part = Indexed(original);
        for (int b = 0; b < part.Blocks(); ++b) {
            CBlockFields fields;
            ParseBlockFields(part.BlockText(b), fields);
            std::string rebuilt;
            ASSERT_EQ(BuildBlock(fields, rebuilt), BUILD_OK) << file.path();
            part.m_nCurBlock = b;
            ASSERT_TRUE(part.ReplaceBlock(rebuilt));
        }
        EXPECT_EQ(part.Text(), original) << file.path();
        ++parts;
    }
    EXPECT_GT(parts, 50);
    EXPECT_EQ(boxes.Count(), 0u);
}

// A part too large to read opens with no blocks; what the user then inserts
// and saves must not take the place of the whole part on the disk. A part
// with no file yet is still saved, as the editor makes new parts so.
TEST(PartText, NeverSavesOverAPartItCouldNotRead) {
    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
    const fs::path c = fs::path(roots.Drive('C'));
    std::string big = "<\\P5 />Big\r\n";
    while (big.size() < 20000)
        big += "<\\P1 />a line the user wrote\r\n";
    big += "<\\E/>";
    WriteAll(c / "Text" / "Big.txt", big);
    CPartText part;
    EXPECT_FALSE(part.Read(u"C:\\Text\\Big.txt"));
    EXPECT_EQ(part.Blocks(), 0);
    part.ReplaceBlock("<\\+ />\r\n");
    EXPECT_FALSE(part.Save(u"C:\\Text\\Big.txt"));
    EXPECT_EQ(Checksum(ReadBytes(c / "Text" / "Big.txt")), Checksum(big));
    EXPECT_FALSE(fs::exists(c / "Text" / "Big.txt.tmp"));
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Texts()[1], u"Слишком большой файл (" + q5::FromUtf8(std::to_string(big.size())) +
                                    u">16384) SavePartFile");

    CPartText fresh;
    EXPECT_FALSE(fresh.Read(u"C:\\Text\\New.txt"));
    fresh.SetText("<\\P1 />new\r\n<\\E/>");
    EXPECT_TRUE(fresh.Save(u"C:\\Text\\New.txt"));
    EXPECT_EQ(ReadBytes(c / "Text" / "New.txt"), fresh.Text());
    EXPECT_EQ(boxes.Count(), 2u);
}

// A link left at the temporary file's name is not written through: the file
// it points to keeps its bytes and the part becomes a file of its own.
TEST(PartText, SavesNothingThroughALinkAtTheTemporaryName) {
    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
    const fs::path c = fs::path(roots.Drive('C'));
    const fs::path outside = fs::path(roots.Drive('D')) / "mine.txt";
    WriteAll(outside, "the user's own file");
    WriteAll(c / "Text" / "A.txt", "old");
    fs::create_symlink(outside, c / "Text" / "A.txt.tmp");
    CPartText part;
    part.SetText("<\\P1 />new\r\n<\\E/>");
    EXPECT_TRUE(part.Save(u"C:\\Text\\A.txt"));
    EXPECT_EQ(Checksum(ReadBytes(outside)), Checksum("the user's own file"));
    EXPECT_FALSE(fs::is_symlink(c / "Text" / "A.txt"));
    EXPECT_EQ(ReadBytes(c / "Text" / "A.txt"), part.Text());
    EXPECT_FALSE(fs::exists(fs::symlink_status(c / "Text" / "A.txt.tmp")));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(PartEditorWindow, EditsBlocksAndSaves) {
    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
    q5::ScopedManualClock clock;
    RegisterHelpResources(Q5_BIN_DIR);
    const fs::path text = fs::path(roots.Drive('C')) / "Lumetra" / "Text";
    fs::create_directories(text);
    std::ofstream(text / "A.txt", std::ios::binary) << "<\\P1 />a\r\n<\\I1 pic;;20/> \r\n<\\E/>";
    CPartEditor editor(u"C:\\Lumetra\\");
    ASSERT_TRUE(editor.CreateEditor(nullptr));
    editor.OpenPart(u"A");
    EXPECT_EQ(::SendDlgItemMessage(editor.m_hWnd, 1010, LB_GETCOUNT, 0, 0), 2);
    const auto press = [&](int id) { editor.SendMessage(WM_COMMAND, WPARAM(id), 0); };
    press(1014); // Dn: the text block goes below the picture
    EXPECT_EQ(editor.Text().Text(), "<\\I1 pic;;20/> \r\n<\\P1 />a\r\n<\\E/>");
    press(1014); // Dn on the last block: nothing
    EXPECT_EQ(editor.Text().m_nCurBlock, 1);
    // The form rebuilds the block: style "Крупный", a link, a text.
    ::SendDlgItemMessage(editor.m_hWnd, 1019, CB_SETCURSEL, 2, 0);
    ::SetDlgItemText(editor.m_hWnd, 1020, u"Link");
    ::SetDlgItemText(editor.m_hWnd, 1026, u"text\r\n");
    press(1025);
    EXPECT_EQ(editor.BlockText(), "<\\P5 Link/>text\r\n");
    press(1011);
    EXPECT_EQ(ReadBytes(text / "A.txt"), "<\\I1 pic;;20/> \r\n<\\P5 Link/>text\r\n<\\E/>");
    // The right button on the picture block: a drag of 30 pixels held 1 s.
    editor.SelectBlock(0);
    editor.m_dwRButtonTime = ::GetTickCount();
    editor.m_nRButtonX = 100;
    clock.Advance(1000);
    editor.OnRightButtonRelease(130);
    EXPECT_EQ(editor.BlockText(), "<\\I1 pic;;50/> \r\n");
    // Reopening the part keeps the edit in progress.
    editor.OpenPart(u"a");
    EXPECT_EQ(editor.BlockText(), "<\\I1 pic;;50/> \r\n");
    editor.DestroyWindow();
    EXPECT_EQ(boxes.Count(), 0u);
}

// "NewPart=YY" in "default.txt" beside the program switches editor mode on:
// the editor command opens the part shown in the editor; without it the
// command does nothing.
TEST(PartEditorWindow, EditorModeOpensThePartShown) {
    q5::SetScreenSize(1280, 1024);
    for (const bool editorMode : {true, false}) {
        q5::test::TempRoots roots;
        q5::test::MessageBoxRecorder boxes;
        RegisterHelpResources(Q5_BIN_DIR);
        const fs::path apps = fs::path(roots.Drive('C')) / "Apps";
        fs::create_directories(apps / "Lumetra");
        fs::copy(fs::path(Q5_TEST_DATA_DIR).parent_path().parent_path() / "content", apps / "Lumetra",
                 fs::copy_options::recursive);
        std::ofstream(apps / "default.txt", std::ios::binary) << (editorMode ? "NewPart=yy\r\n" : "NewPart=no\r\n");
        const auto read = [](bool bUpper, const char* pszKey, const CString& strFile, const CString& strDefault) {
            CString value;
            ReadFileString(bUpper, pszKey, strFile, strDefault, value);
            return value;
        };
        CLumetraDlg dlg(u"C:\\Apps", u"WinMain", read);
        q5::ui::SetModalHook([&](HWND hwnd, UINT id) {
            if (id != 102)
                return;
            dlg.SendMessage(WM_COMMAND, 1008, 0);
            if (editorMode) {
                ASSERT_NE(dlg.Editor(), nullptr);
                EXPECT_EQ(dlg.Editor()->m_strPart, CString(u"WinMain"));
                EXPECT_GT(dlg.Editor()->Text().Blocks(), 3);
                if (const char* dir = std::getenv("Q5_HELP_SCREENSHOT_DIR")) {
                    dlg.Editor()->SelectBlock(2); // the picture with its lines
                    ::RedrawWindow(dlg.Editor()->m_hWnd, nullptr, nullptr,
                                   RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
                    q5::ui::SaveScreenPng(std::string(dir) + "/editor_part.png");
                }
            } else {
                EXPECT_EQ(dlg.Editor(), nullptr);
            }
            ::EndDialog(hwnd, IDCANCEL);
        });
        dlg.DoModal();
        q5::ui::SetModalHook(nullptr);
        EXPECT_EQ(boxes.Count(), 0u);
    }
    q5::SetScreenSize(640, 480);
}

} // namespace
