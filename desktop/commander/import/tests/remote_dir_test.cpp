// The import dialog driven as a user would: the kinds shown, the tree of a
// source, the copy buttons after a selection and the three copies from a
// card and over the link.
#include "ImportFixture.h"
#include "QentisFixture.h"
#include "RemoteFolders.h"

#include "ShotFiles.h"

#include <platform/signals.h>
#include <platform/signals_ui.h>
#include <platform/testing_sums.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace {

using namespace import_test;

// The archive folder is named after the serial number found in the card's MetReg.ini, as no serial
// is given to the dialog. The caches are built after the session is placed, because they summarise
// what is on the card at that moment.
TEST_F(ImportTest, CardFullCopyTakesEverySessionFileAndTheIdentity) {
    Place(card + "2026_12/2026_12_15/10_00_00", StatsSession(0, 100));
    WriteFile(card + "MetReg.ini", Identity(0x0C01, false));
    CRemoteDir dlg(nullptr);
    dlg.m_bConnection = 0;
    BuildCaches(card);
    // The first root is not a drive. The session on E: must still be found behind it.
    dlg.m_LocalRoots = {u"?", u"E:"};
    dlg.m_bLocalSources = true;
    bool full = false, minute = false, quarter = false;
    CString result;
    Run(dlg, [&](CRemoteDir& d, HWND h) {
        // A failed ASSERT leaves only this callback, not the test. The checks after Run still
        // execute and then fail on the initial values of the locals.
        ASSERT_TRUE(d.Tree());
        ASSERT_TRUE(Select(d, u"2026_12\\2026_12_15\\10_00_00"));
        full = Enabled(h, CRemoteDir::IDC_COPY_FULL);
        minute = Enabled(h, CRemoteDir::IDC_COPY_1M);
        quarter = Enabled(h, CRemoteDir::IDC_COPY_15M);
        Shot(h, "remotedir132-card.png");
        Click(h, CRemoteDir::IDC_COPY_FULL);
        result = Text(h, CRemoteDir::IDC_PROGRESS);
    });
    EXPECT_TRUE(full);
    EXPECT_TRUE(minute);
    EXPECT_TRUE(quarter);
    EXPECT_EQ(Utf8(result), "Успешно скопировано 10_00_00");
    const std::string target = archive + "Q5#0151201/";
    EXPECT_EQ(ReadFile(target + "MetReg.ini"), Identity(0x0C01, false));
    const std::string session = target + "2026_12/2026_12_15/10_00_00/";
    for (const auto& [name, bytes] : StatsSession(0, 100))
        EXPECT_EQ(ReadFile(session + name), bytes) << name;
    // The session folder in the archive also gets a cache file, which is not one of the placed
    // session's files.
    EXPECT_TRUE(fs::exists(session + "FolderParam.ttt"));
}

TEST_F(ImportTest, LinkQuarterCopyLeavesOutSecondsAndMinutes) {
    Place(remoteData + "2026_12/2026_12_15/10_00_00", StatsSession(0, 100));
    // On the device the identity lies beside the DATA folder; on a card the tests put it inside
    // DATA.
    WriteFile(device + "/SD_Card/Korvane/E1/MetReg.ini", Identity(0x0C01, false));
    BuildCaches(remoteData);
    Connect();
    CRemoteDir dlg(nullptr);
    dlg.m_bConnection = 1;
    // Over the link the serial number comes from this member, and the archive folder takes its
    // name from it.
    dlg.m_sSerial = u"0151201";
    CString result, description;
    Run(dlg, [&](CRemoteDir& d, HWND h) {
        ASSERT_TRUE(d.Tree());
        ASSERT_TRUE(Select(d, u"2026_12\\2026_12_15\\10_00_00"));
        description = Text(h, CRemoteDir::IDC_DESCRIPTION);
        Shot(h, "remotedir132-link.png");
        Click(h, CRemoteDir::IDC_COPY_15M);
        result = Text(h, CRemoteDir::IDC_PROGRESS);
    });
    EXPECT_EQ(Utf8(result), "Успешно скопировано 10_00_00");
    const std::string session = archive + "Q5#0151201/2026_12/2026_12_15/10_00_00/";
    // A quarter-hour copy drops both finer record files but must still bring the set-up file.
    EXPECT_TRUE(fs::exists(session + "A_MIN15.dat"));
    EXPECT_FALSE(fs::exists(session + "A_MIN.dat"));
    EXPECT_FALSE(fs::exists(session + "A_SEC.dat"));
    EXPECT_TRUE(fs::exists(session + "TwoCanalSetup.ini"));
    EXPECT_EQ(ReadFile(archive + "Q5#0151201/MetReg.ini"), Identity(0x0C01, false));
}

// Which kind boxes exist and are visible: kind -> visible.
std::map<int, bool> KindBoxes(HWND h) {
    std::map<int, bool> out;
    // A box that does not exist is left out of the map, while a hidden one is entered as false, so
    // the two situations can be told apart.
    for (int k = 0; k < 12; ++k)
        if (HWND box = ::GetDlgItem(h, CRemoteDir::IDC_KIND_FIRST + k)) {
            // Kind 2 has no box, so from the third box on the kind is one more than the box
            // number: box 2 is kind 3 and box 9 is kind 10.
            const int kind = k < 2 ? k : k + 1;
            out[kind] = ::IsWindowVisible(box) != FALSE;
        }
    return out;
}

TEST_F(ImportTest, KindsShownAndTheCableBoxesFollowTheSourceWithTheOption) {
    struct Case {
        BYTE connection, remoteCable, localCable;
        std::map<int, bool> boxes;
    };
    const std::map<int, bool> five = {{0, true}, {1, true}, {3, true}, {4, true}, {5, true}};
    std::map<int, bool> ten = five, tenHidden = five;
    // Kinds 6 to 10 are the cable kinds. tenHidden describes boxes that exist but are not visible.
    for (int k = 6; k <= 10; ++k) {
        ten[k] = true;
        tenHidden[k] = false;
    }
    // The columns are the connection, the cable option of the link and that of the card. With
    // neither option the cable boxes are not created. With at least one they exist, but are
    // visible only when the chosen source has the option: {1, 1, 0} shows them and {0, 1, 0} hides
    // them.
    const std::vector<Case> cases = {
        {0, 0, 0, five}, {1, 1, 0, ten}, {0, 1, 0, tenHidden}, {0, 0, 1, ten}, {1, 0, 1, tenHidden}, {0, 1, 1, ten},
    };
    Place(card + "2026_12/2026_12_15/10_00_00", StatsSession(0, 100));
    Place(remoteData + "2026_12/2026_12_15/10_00_00", StatsSession(0, 100));
    BuildCaches(remoteData);
    BuildCaches(card);
    Connect();
    for (const Case& c : cases) {
        CRemoteDir dlg(nullptr);
        dlg.m_bConnection = c.connection;
        dlg.m_bRemoteCable = c.remoteCable;
        dlg.m_bLocalCable = c.localCable;
        dlg.m_LocalRoots = {u"E:"};
        std::map<int, bool> boxes;
        CString kindName;
        Run(dlg, [&](CRemoteDir&, HWND h) {
            boxes = KindBoxes(h);
            kindName = Text(h, CRemoteDir::IDC_SOURCE_KIND);
            if (c.connection == 1 && c.remoteCable)
                Shot(h, "remotedir132-cable.png");
        });
        // std::to_string turns the BYTE flags into digits; streamed directly they would come out
        // as control characters.
        const std::string what = std::to_string(c.connection) + std::to_string(c.remoteCable) +
                                 std::to_string(c.localCable);
        EXPECT_EQ(boxes, c.boxes) << what;
        // The numbers are one higher than the ten or five boxes, which fits kinds counted from 0
        // with kind 2 having no box.
        EXPECT_EQ(dlg.KindsShown(), c.remoteCable || c.localCable ? 11 : 6) << what;
        EXPECT_EQ(Utf8(kindName), c.connection ? "Zentor Q-5 через USB" : "USB Flash") << what;
    }
}

TEST_F(ImportTest, AllKindsAndShowApplyTheEditedMask) {
    Place(card + "2026_12/2026_12_15/10_00_00", StatsSession(0, 100));
    Place(card + "2026_12/2026_12_15/11_00_00", StatsSession(3, 100));
    BuildCaches(card);
    CRemoteDir dlg(nullptr);
    dlg.m_LocalRoots = {u"E:"};
    dlg.m_iKindMask = 0; // taken as all
    Run(dlg, [&](CRemoteDir& d, HWND h) {
        // While "all" is in force each kind box is checked but disabled, and the show button is
        // off because there is nothing new to apply.
        EXPECT_TRUE(::IsDlgButtonChecked(h, CRemoteDir::IDC_ALL_KINDS) == BST_CHECKED);
        EXPECT_FALSE(Enabled(h, CRemoteDir::IDC_APPLY));
        EXPECT_FALSE(Enabled(h, CRemoteDir::IDC_KIND_FIRST));
        EXPECT_TRUE(::IsDlgButtonChecked(h, CRemoteDir::IDC_KIND_FIRST) == BST_CHECKED);
        // Unchecking "all" unchecks and frees every box.
        Click(h, CRemoteDir::IDC_ALL_KINDS);
        // The edited mask changes with each click, but the tree keeps the applied one until the
        // show button is pressed.
        EXPECT_EQ(d.EditedMask(), 0);
        for (int k = 0; k < 5; ++k) {
            EXPECT_TRUE(Enabled(h, CRemoteDir::IDC_KIND_FIRST + k)) << k;
            EXPECT_FALSE(::IsDlgButtonChecked(h, CRemoteDir::IDC_KIND_FIRST + k) == BST_CHECKED) << k;
        }
        EXPECT_TRUE(Enabled(h, CRemoteDir::IDC_APPLY));
        // "Показать" with no box shows all kinds again.
        Click(h, CRemoteDir::IDC_APPLY);
        // An empty choice is not applied as "no kinds": it turns back into -1, the mask with all
        // bits set.
        EXPECT_EQ(d.EditedMask(), -1);
        EXPECT_TRUE(::IsDlgButtonChecked(h, CRemoteDir::IDC_ALL_KINDS) == BST_CHECKED);
        EXPECT_FALSE(Enabled(h, CRemoteDir::IDC_APPLY));
        // Kind 3 alone (box 2) hides the kind-0 session.
        Click(h, CRemoteDir::IDC_ALL_KINDS);
        // Box 2 stands for kind 3, so the mask becomes 1 << 3 = 8. The session at 10_00_00 is of
        // kind 0 and disappears from the tree.
        Click(h, CRemoteDir::IDC_KIND_FIRST + 2);
        EXPECT_EQ(d.EditedMask(), 1 << 3);
        Click(h, CRemoteDir::IDC_APPLY);
        EXPECT_TRUE(Select(d, u"2026_12\\2026_12_15\\11_00_00"));
        EXPECT_FALSE(Select(d, u"2026_12\\2026_12_15\\10_00_00"));
        EXPECT_FALSE(Enabled(h, CRemoteDir::IDC_APPLY));
    });
    // The applied mask stays in the member after the dialog has closed.
    EXPECT_EQ(dlg.m_iKindMask, 1 << 3);
}

TEST_F(ImportTest, StatisticsAndDescriptionOfASelection) {
    Place(card + "2026_12/2026_12_15/10_00_00", StatsSession(0, 100));
    // The length is given explicitly because the text contains zero bytes. Nine bytes are four
    // UTF-16 characters and one stray byte, which must be dropped, so the note reads "note".
    WriteFile(card + "2026_12/2026_12_15/10_00_00/Info.txt", std::string("n\0o\0t\0e\0!", 9)); // odd length
    BuildCaches(card);
    CRemoteDir dlg(nullptr);
    dlg.m_LocalRoots = {u"E:"};
    CString name, stats, description, note, monthStats, monthDescription;
    bool monthFull = false, monthMinute = false;
    Run(dlg, [&](CRemoteDir& d, HWND h) {
        ASSERT_TRUE(Select(d, u"2026_12\\2026_12_15\\10_00_00"));
        name = Text(h, CRemoteDir::IDC_NAME);
        stats = Text(h, CRemoteDir::IDC_STATS);
        description = Text(h, CRemoteDir::IDC_DESCRIPTION);
        note = Text(h, CRemoteDir::IDC_NOTE);
        // The month is selected in the same dialog straight after the session, so fields left over
        // from the session would be noticed.
        ASSERT_TRUE(Select(d, u"2026_12"));
        monthStats = Text(h, CRemoteDir::IDC_STATS);
        monthDescription = Text(h, CRemoteDir::IDC_DESCRIPTION);
        monthFull = Enabled(h, CRemoteDir::IDC_COPY_FULL);
        monthMinute = Enabled(h, CRemoteDir::IDC_COPY_1M);
    });
    EXPECT_EQ(Utf8(name), "10_00_00");
    // The size is cut down to whole kilobytes: the session's 3,636 bytes are 3.55 KB and show as
    // 3, with or without the nine bytes of the note.
    EXPECT_EQ(Utf8(stats), " Измерение ошибок\n3KB");
    EXPECT_EQ(Utf8(note), "note");
    EXPECT_NE(Utf8(description).find("Интервал 1с"), std::string::npos);
    // A month: its sessions and size; summarised, with per-second kinds.
    EXPECT_EQ(Utf8(monthStats), "Сеансов 1\n3KB");
    EXPECT_EQ(Utf8(monthDescription), " ");
    EXPECT_TRUE(monthFull);
    EXPECT_TRUE(monthMinute);
}

TEST_F(ImportTest, CardMinuteCopyLeavesOutSecondsWhateverTheirCase) {
    Files session = StatsSession(0, 100);
    // A second seconds file in mixed case. Matching the names by exact case would let it through
    // into the minute copy.
    session["b_sec.DAT"] = Pattern(28 * 70);
    Place(card + "2026_12/2026_12_15/10_00_00", session);
    WriteFile(card + "MetReg.ini", Identity(0x0C01, false));
    BuildCaches(card);
    CRemoteDir dlg(nullptr);
    dlg.m_LocalRoots = {u"E:"};
    CString result;
    Run(dlg, [&](CRemoteDir& d, HWND h) {
        // Selecting the month copies each session below it, and the result line names the month
        // and not a session.
        ASSERT_TRUE(Select(d, u"2026_12"));
        Click(h, CRemoteDir::IDC_COPY_1M);
        result = Text(h, CRemoteDir::IDC_PROGRESS);
    });
    EXPECT_EQ(Utf8(result), "Успешно скопировано 2026_12");
    const std::string target = archive + "Q5#0151201/2026_12/2026_12_15/10_00_00/";
    // Comparing the whole set of names shows that both seconds files stayed behind and that
    // nothing else is lost: the FULL file, the minutes and the quarter hours all arrive.
    EXPECT_EQ(FilesBelow(target), (std::set<std::string>{"A_FULL.dat", "A_MIN.dat", "A_MIN15.dat", "ACanalSetup.ini",
                                                           "FolderParam.ttt", "TwoCanalSetup.ini"}));
    // The local caches are rebuilt along the copied path.
    EXPECT_TRUE(fs::exists(archive + "Q5#0151201/2026_12/FolderParam.ttt"));
    EXPECT_EQ(ReadFile(target + "A_MIN.dat"), session["A_MIN.dat"]);
}

TEST_F(ImportTest, LocalSerialIsZerosUntilACardHasAnExact80ByteIdentity) {
    // A short identity at the card, a full one in a month folder.
    Place(card + "2026_12/2026_12_15/10_00_00", StatsSession(0, 100));
    // 79 bytes is one short of an identity. It must be ignored as a whole, so the serial number
    // falls back to zeros.
    WriteFile(card + "MetReg.ini", Identity(0x0C01, false, 79));
    // A complete identity with another number lies one level down. It must not be used, although
    // the date prefix makes this month the root of the tree.
    WriteFile(card + "2026_12/MetReg.ini", Identity(0x0D02, false));
    BuildCaches(card);
    Place(roots.Drive('F') + "/Korvane/E1/DATA/2026_12/2026_12_16/10_00_00", StatsSession(0, 100));
    WriteFile(roots.Drive('F') + "/Korvane/E1/DATA/MetReg.ini", Identity(0x0C01, false));
    BuildCaches(roots.Drive('F') + "/Korvane/E1/DATA/");
    CRemoteDir dlg(nullptr);
    dlg.m_LocalRoots = {u"E:", u"F:"};
    // The prefix is appended to the source folder, so tree paths start at the day; that is why
    // "2026_12_16" is selected further down without its month.
    dlg.m_sDatePrefix = u"2026_12\\";
    CString first, second, back;
    Run(dlg, [&](CRemoteDir& d, HWND h) {
        first = d.ArchiveFolder();
        // CB_SETCURSEL changes the selection without telling the parent, so CBN_SELCHANGE is sent
        // by hand after it, as a user's choice would cause.
        HWND list = ::GetDlgItem(h, CRemoteDir::IDC_SOURCES);
        ::SendMessage(list, CB_SETCURSEL, 1, 0);
        ::SendMessage(h, WM_COMMAND, MAKEWPARAM(CRemoteDir::IDC_SOURCES, CBN_SELCHANGE), LPARAM(list));
        second = d.ArchiveFolder();
        EXPECT_EQ(Utf8(d.SourceRoot()), "F:\\Korvane\\E1\\DATA\\2026_12\\");
        EXPECT_TRUE(Select(d, u"2026_12_16"));
        // Back to the card without an exact identity: zeros again.
        ::SendMessage(list, CB_SETCURSEL, 0, 0);
        ::SendMessage(h, WM_COMMAND, MAKEWPARAM(CRemoteDir::IDC_SOURCES, CBN_SELCHANGE), LPARAM(list));
        // Going back must clear the number read from F:, otherwise a copy from this card would
        // land in the other instrument's archive folder.
        back = d.ArchiveFolder();
        EXPECT_EQ(Utf8(Text(h, CRemoteDir::IDC_ARCHIVE)), " C:\\Korvane\\Q5Archive\\Q5#0000000\\");
    });
    EXPECT_EQ(Utf8(first), "C:\\Korvane\\Q5Archive\\Q5#0000000\\");
    EXPECT_EQ(Utf8(second), "C:\\Korvane\\Q5Archive\\Q5#0151201\\");
    EXPECT_EQ(Utf8(back), "C:\\Korvane\\Q5Archive\\Q5#0000000\\");
}

TEST_F(ImportTest, CardCopyThatCannotWriteIsReportedAsFailed) {
    Place(card + "2026_12/2026_12_15/10_00_00", StatsSession(0, 100));
    WriteFile(card + "MetReg.ini", Identity(0x0C01, false));
    BuildCaches(card);
    // A file where the copy needs the month's folder.
    WriteFile(archive + "Q5#0151201/2026_12", "in the way");
    CRemoteDir dlg(nullptr);
    dlg.m_LocalRoots = {u"E:"};
    CString result;
    Run(dlg, [&](CRemoteDir& d, HWND h) {
        ASSERT_TRUE(Select(d, u"2026_12\\2026_12_15\\10_00_00"));
        Click(h, CRemoteDir::IDC_COPY_FULL);
        result = Text(h, CRemoteDir::IDC_PROGRESS);
    });
    // The result names the selected session, although it was the month's folder that could not be
    // made. The file in its place must keep its content.
    EXPECT_EQ(Utf8(result), "Не удалось скопировать 10_00_00");
    EXPECT_EQ(ReadFile(archive + "Q5#0151201/2026_12"), "in the way");
}

// A 100 MB session as the caches count it (its files are small).
void BigCache(const std::string& folder, std::uint32_t bytes) {
    // 108 bytes is the full length of a cache; one byte less makes it count as no summary, as a
    // later test shows.
    std::string cache(108, '\0');
    cache[0] = 12;
    const std::uint32_t one = 1;
    std::memcpy(&cache[4], &one, 4);
    // The size at offset 8 is what the dialog goes by when it estimates the time, so small files
    // can pose as a large session.
    std::memcpy(&cache[8], &bytes, 4);
    WriteFile(folder + "/FolderParam.ttt", cache);
}

TEST_F(ImportTest, LinkFullCopyAsksTheTimeFromTwoMinutes) {
    const std::string session = remoteData + "2026_12/2026_12_15/10_00_00";
    Place(session, StatsSession(0, 100));
    BuildCaches(remoteData);
    Connect();
    struct Case {
        std::uint32_t bytes;
        std::vector<int> answers;
        std::vector<std::string> asked;
        bool copied;
    };
    const std::string question = " Копирование данных может занять 2-4 минут(ы).\n Начать копирование?  ";
    // 100 MB leads to the question and 90 MB does not, so the two-minute limit lies between them.
    // Answering No ends as a failed copy with nothing written.
    const std::vector<Case> cases = {
        {100u * 1048576u, {IDNO}, {question}, false},
        {100u * 1048576u, {IDYES}, {question}, true},
        {90u * 1048576u, {}, {}, true},
    };
    for (const Case& c : cases) {
        // Replaces the session's own cache made by BuildCaches above, so it has to come after that
        // call.
        BigCache(session, c.bytes);
        // Each round starts without an archive; files from the previous round would otherwise
        // count as copied.
        fs::remove_all(archive);
        if (!c.answers.empty())
            boxes.Script({c.answers[0]});
        // The recorded texts pile up over the rounds, so only those added after this point belong
        // to the round.
        const std::size_t before = boxes.Texts().size();
        CRemoteDir dlg(nullptr);
        dlg.m_bConnection = 1;
        dlg.m_sSerial = u"0151201";
        CString result;
        Run(dlg, [&](CRemoteDir& d, HWND h) {
            ASSERT_TRUE(Select(d, u"2026_12\\2026_12_15\\10_00_00"));
            Click(h, CRemoteDir::IDC_COPY_FULL);
            result = Text(h, CRemoteDir::IDC_PROGRESS);
        });
        std::vector<std::string> asked;
        const auto texts = boxes.Texts();
        for (std::size_t i = before; i < texts.size(); ++i)
            asked.push_back(q5::ToUtf8(texts[i]));
        EXPECT_EQ(asked, c.asked) << c.bytes;
        EXPECT_EQ(Utf8(result), c.copied ? "Успешно скопировано 10_00_00" : "Не удалось скопировать 10_00_00");
        EXPECT_EQ(fs::exists(archive + "Q5#0151201/2026_12/2026_12_15/10_00_00/A_SEC.dat"), c.copied);
    }
}

TEST_F(ImportTest, LinkCopyOfAVanishedDeviceFolderTellsTheLinkMayBeBroken) {
    Place(remoteData + "2026_12/2026_12_15/10_00_00", StatsSession(0, 100));
    BuildCaches(remoteData);
    Connect();
    CRemoteDir dlg(nullptr);
    dlg.m_bConnection = 1;
    CString result;
    Run(dlg, [&](CRemoteDir& d, HWND h) {
        ASSERT_TRUE(Select(d, u"2026_12\\2026_12_15\\10_00_00"));
        // The folder goes after the selection, so the dialog still shows it and offers the copy.
        // The loss is found only when the copy starts.
        fs::remove_all(remoteData + "2026_12");
        Click(h, CRemoteDir::IDC_COPY_FULL);
        result = Text(h, CRemoteDir::IDC_PROGRESS);
    });
    EXPECT_EQ(Utf8(result), "Не удалось скопировать 10_00_00");
    ASSERT_FALSE(boxes.Texts().empty());
    EXPECT_EQ(q5::ToUtf8(boxes.Texts().back()), " Копирование невозможно.\nПроверьте, не нарушена ли связь.");
    // The failed copy must not leave an empty session folder behind.
    EXPECT_FALSE(fs::exists(archive + "Q5#0000000/2026_12/2026_12_15/10_00_00"));
}

// A card import of kinds none of whose sessions the selected folder holds
// (the tree, filtered by the same kinds, offers no such folder; the copy
// is asked with them all the same) says there is nothing to copy and leaves
// the archive untouched; a kind that is there is copied alone.
TEST_F(ImportTest, CardCopyOfKindsTheFolderDoesNotHoldSaysThereIsNothingToCopy) {
    Place(card + "2026_12/2026_12_15/10_00_00", StatsSession(0, 100));
    Place(card + "2026_12/2026_12_15/11_00_00", StatsSession(3, 100));
    BuildCaches(card);
    // The card holds one session of kind 0 and one of kind 3, and bit n of the mask stands for
    // kind n. Bits 1, 4 and 5 match neither; bit 3 matches only the session at 11_00_00.
    const struct {
        DWORD mask;
        bool copied;
    } cases[] = {{1u << 1, false}, {(1u << 4) | (1u << 5), false}, {1u << 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        fs::remove_all(archive);
        const std::size_t before = boxes.Texts().size();
        TextWnd progress(u"");
        // The request is built by hand because the filtered tree would never let the dialog ask
        // for such a folder.
        ImportCopyRequest r;
        r.path = u"E:\\Korvane\\E1\\DATA\\2026_12";
        // The part of the path behind this root, "2026_12", is what is recreated below the archive
        // folder. The root ends with a backslash and the path does not.
        r.sourceRoot = u"E:\\Korvane\\E1\\DATA\\";
        r.archiveFolder = ImportArchiveFolder(u"0151201");
        r.cardRoot = u"E:";
        r.mask = c.mask;
        r.progress = &progress;
        EXPECT_EQ(LocalImportCopy(r), c.copied);
        std::vector<std::string> told;
        for (std::size_t i = before; i < boxes.Texts().size(); ++i)
            told.push_back(q5::ToUtf8(boxes.Texts()[i]));
        const std::string day = archive + "Q5#0151201/2026_12/2026_12_15/";
        if (c.copied) {
            EXPECT_TRUE(told.empty());
            EXPECT_TRUE(fs::exists(day + "11_00_00/TwoCanalSetup.ini"));
            EXPECT_FALSE(fs::exists(day + "10_00_00"));
        } else {
            EXPECT_EQ(told, std::vector<std::string>{" Копирование невозможно.\nПроверьте, не нарушена ли связь."});
            // The refusal has to come before any folder is made, so not even the archive's top
            // folder exists.
            EXPECT_FALSE(fs::exists(archive));
        }
    }
}

TEST_F(ImportTest, HelpOpensTheImportTopic) {
    qentis_test::CHelpRecorder help;
    CRemoteDir dlg(nullptr);
    Run(dlg, [&](CRemoteDir&, HWND h) {
        ::SendMessage(h, WM_HELP, 0, 0);
        ::PostMessage(h, WM_KEYDOWN, VK_F1, 0);
        // The key press is only posted, so the queue has to be emptied before the callback
        // returns. WM_HELP was sent and has already been handled.
        q5::test::Pump();
        // No card: the dialog stays without a tree.
        EXPECT_EQ(::GetDlgItem(h, CRemoteDir::IDC_TREE), nullptr);
    });
    // One topic for WM_HELP and one for F1: each way opens the help exactly once.
    EXPECT_EQ(help.topics, (std::vector<std::u16string>{u"WinInput", u"WinInput"}));
}

// The combined mask file of a mask folder of the instrument.
std::string MaskIni(const char16_t* name, const std::string& bytes) {
    // Wraps a single mask that has the same name as the set. Unpacking it later gives one file,
    // the name followed by ".txt", with these bytes.
    q5shots::tagMaskFile m;
    m.name = name;
    m.bytes.assign(bytes.begin(), bytes.end());
    const std::vector<BYTE> image = q5shots::BuildMaskIni(name, {m});
    return std::string(image.begin(), image.end());
}

TEST_F(ImportTest, LinkCopyFetchesTheMasksTheSelectionCallsFor) {
    const std::string e1 = device + "/SD_Card/Korvane/E1/";
    Files voice = StatsSession(0, 100);
    // The 64-byte P862.dat is what makes this a voice-channel session; 63 bytes would not count.
    voice["P862.dat"] = Pattern(64);
    Place(remoteData + "2026_12/2026_12_15/10_00_00", voice);
    // The set-up file is 4 + 1 + 83 = 88 bytes with kind 9 at offset 4, and Analog.ini starts with
    // the same number.
    Files afc = {{"TwoCanalSetup.ini", std::string(4, '\0') + char(9) + std::string(83, '\0')},
                 {"Analog.ini", std::string(1, char(9)) + std::string(47, '\0')},
                 {"SpectrSgn.dat", Pattern(40)}};
    Place(remoteData + "2026_12/2026_12_16/09_00_00", afc);
    const std::vector<std::pair<std::string, const char16_t*>> folders = {
        {"Cable/AFC/Dn", u"cableDn"}, {"Cable/AFC/Up", u"cableUp"}, {"VF/AFC/Dn", u"vfDn"}, {"VF/AFC/Up", u"vfUp"}};
    for (const auto& [folder, name] : folders)
        WriteFile(e1 + "_MASK/" + folder + "/MASK.ini", MaskIni(name, "points of " + folder));
    BuildCaches(remoteData);
    Connect();
    struct Case {
        const char16_t* select;
        bool cable;
    };
    // The first selection needs the voice-channel masks and the other two the cable masks, never
    // both sets. The day folder has no description to decide by, yet its cable session still has
    // to bring the cable masks.
    const std::vector<Case> cases = {
        {u"2026_12\\2026_12_15\\10_00_00", false}, // a voice-channel session
        {u"2026_12\\2026_12_16\\09_00_00", true},  // "Спектр,АЧХ"
        {u"2026_12\\2026_12_16", true},              // a day folder: no description
    };
    for (const Case& c : cases) {
        fs::remove_all(archive);
        CRemoteDir dlg(nullptr);
        dlg.m_bConnection = 1;
        dlg.m_sSerial = u"0151201";
        // Kind 9 is one of the cable kinds, and those belong to this option.
        dlg.m_bRemoteCable = 1;
        CString result;
        Run(dlg, [&](CRemoteDir& d, HWND h) {
            ASSERT_TRUE(Select(d, c.select));
            Click(h, CRemoteDir::IDC_COPY_FULL);
            result = Text(h, CRemoteDir::IDC_PROGRESS);
        });
        const std::string what = Utf8(c.select);
        // Searching backwards from position 0 can only match at the start, so this asks whether
        // the text begins with the success message, whatever name follows.
        EXPECT_EQ(Utf8(result).rfind("Успешно скопировано ", 0), 0u) << what;
        const std::string masks = archive + "Q5#0151201/_MASK/";
        std::set<std::string> expected;
        // The first letter sorts the folders: "Cable/..." against "VF/...". Both masks of the
        // wanted group must arrive, and the exact set of names also rules out a leftover MASK.ini.
        for (const auto& [folder, name] : folders)
            if ((folder[0] == 'C') == c.cable) {
                expected.insert(folder + "/" + Utf8(name) + ".txt");
                EXPECT_EQ(ReadFile(masks + folder + "/" + Utf8(name) + ".txt"), "points of " + folder) << what;
            }
        // The fetched files are gone once unpacked.
        EXPECT_EQ(FilesBelow(masks), expected) << what;
    }
}

TEST_F(ImportTest, EachSetUpFileArrivesAfterItsSessionsData) {
    Place(remoteData + "2026_12/2026_12_15/10_00_00", StatsSession(0, 100));
    // The third argument adds channel B, so only this session has a B_SEC.dat; the counts below
    // depend on that.
    Place(remoteData + "2026_12/2026_12_15/11_00_00", StatsSession(3, 100, true));
    Place(card + "2026_12/2026_12_15/10_00_00", StatsSession(0, 100));
    Place(card + "2026_12/2026_12_15/11_00_00", StatsSession(3, 100, true));
    BuildCaches(remoteData);
    BuildCaches(card);
    Connect();
    for (bool link : {true, false}) {
        fs::remove_all(archive);
        TextWnd progress(u"");
        ImportCopyRequest r;
        r.path = link ? u"\\SD_Card\\Korvane\\E1\\DATA\\2026_12" : u"E:\\Korvane\\E1\\DATA\\2026_12";
        r.sourceRoot = link ? u"\\SD_Card\\Korvane\\E1\\DATA\\" : u"E:\\Korvane\\E1\\DATA\\";
        r.archiveFolder = ImportArchiveFolder(u"0151201");
        r.cardRoot = u"E:";
        r.progress = &progress;
        EXPECT_TRUE(link ? RemoteImportCopy(r) : LocalImportCopy(r));
        // The progress line shows each file's name and, in between, percentages. With the
        // percentages removed, the rest is the order in which files were copied.
        std::vector<std::string> names;
        for (const CString& t : progress.texts)
            if (t.Find(u'%') < 0)
                names.push_back(Utf8(t));
        // Every data file is written before the first set-up file.
        const auto firstSetup = std::find(names.begin(), names.end(), "TwoCanalSetup.ini");
        // The first set-up file splits the list in two. Both must come after that point and all
        // seconds files before it, so the copy makes one pass over the data of all sessions and
        // then a second for the set-up files, not one session after the other.
        ASSERT_NE(firstSetup, names.end()) << link;
        EXPECT_EQ(std::count(firstSetup, names.end(), "TwoCanalSetup.ini"), 2) << link;
        EXPECT_EQ(std::count(names.begin(), firstSetup, "A_SEC.dat"), 2) << link;
        EXPECT_EQ(std::count(names.begin(), firstSetup, "B_SEC.dat"), 1) << link;
        EXPECT_EQ(std::count(firstSetup, names.end(), "A_SEC.dat"), 0) << link;
        const std::string copied = archive + "Q5#0151201/2026_12/2026_12_15/";
        for (const char* s : {"10_00_00", "11_00_00"}) {
            // The second character tells the sessions apart: '0' in "10_00_00" is kind 0 with
            // channel A, '1' in "11_00_00" is kind 3 with both channels.
            Files source = StatsSession(s[1] == '0' ? 0 : 3, 100, s[1] == '1');
            for (const auto& [name, bytes] : source)
                EXPECT_EQ(ReadFile(copied + s + "/" + name), bytes) << link << " " << name;
        }
    }
}

TEST_F(ImportTest, LinkSelectionWithBadNotesCachesAndAVanishingDevice) {
    const std::string month = remoteData + "2026_12/";
    Place(month + "2026_12_15/10_00_00", StatsSession(0, 100));
    Place(month + "2026_12_15/11_00_00", StatsSession(0, 100));
    BuildCaches(remoteData);
    // A note of several megabytes, and one of odd length.
    std::string big;
    // Two million UTF-16 characters, 4 MB in all, with a line break after every 63 characters.
    for (int i = 0; i < 2 * 1024 * 1024; ++i)
        big += i % 64 == 63 ? std::string("\n\0", 2) : std::string("x\0", 2);
    WriteFile(month + "2026_12_15/10_00_00/Info.txt", big);
    // Five bytes are "ok" and half a character. The half is dropped.
    WriteFile(month + "2026_12_15/11_00_00/Info.txt", std::string("o\0k\0?", 5));
    // A month cache one byte short counts as no summary.
    std::string cache = ReadFile(month + "FolderParam.ttt");
    // The session caches below remain intact, so only the month loses its summary, while its
    // sessions can still be selected.
    cache.resize(107);
    WriteFile(month + "FolderParam.ttt", cache);
    Connect();
    CRemoteDir dlg(nullptr);
    dlg.m_bConnection = 1;
    int bigNote = 0;
    CString oddNote, monthDescription, daysAfter;
    bool treeAfter = false;
    Run(dlg, [&](CRemoteDir& d, HWND h) {
        ASSERT_TRUE(Select(d, u"2026_12\\2026_12_15\\10_00_00"));
        bigNote = ::GetWindowTextLength(::GetDlgItem(h, CRemoteDir::IDC_NOTE));
        ASSERT_TRUE(Select(d, u"2026_12\\2026_12_15\\11_00_00"));
        oddNote = Text(h, CRemoteDir::IDC_NOTE);
        ASSERT_TRUE(Select(d, u"2026_12"));
        monthDescription = Text(h, CRemoteDir::IDC_DESCRIPTION);
        // The device goes while the tree is listed again.
        fs::remove_all(device + "/SD_Card/Korvane");
        // No other source is chosen; the notification alone makes the dialog list the same one
        // again, now without its folder.
        HWND list = ::GetDlgItem(h, CRemoteDir::IDC_SOURCES);
        ::SendMessage(h, WM_COMMAND, MAKEWPARAM(CRemoteDir::IDC_SOURCES, CBN_SELCHANGE), LPARAM(list));
        q5::test::Pump();
        // Nothing is listed: the data folder's item goes with its content.
        treeAfter = d.Tree() && d.Tree()->m_hWnd && !d.Tree()->GetRootItem();
    });
    EXPECT_GT(bigNote, 1000);
    // The field has to show a good part of the note without taking all of it. The limit of 30001
    // leaves room for a leading space like the one in the other note.
    EXPECT_LE(bigNote, 30001);
    EXPECT_EQ(Utf8(oddNote), " ok");
    EXPECT_EQ(Utf8(monthDescription), "   ");
    EXPECT_TRUE(treeAfter);
}

// One session of two fails in its second stage. The whole copy must then report failure, while the
// session that could be finished stays complete in the archive.
TEST_F(ImportTest, ACopyWhoseSetUpFileCannotArriveFailsFromEitherSource) {
    for (const std::string& data : {remoteData, card}) {
        Place(data + "2026_12/2026_12_15/10_00_00", StatsSession(0, 100));
        Place(data + "2026_12/2026_12_15/11_00_00", StatsSession(0, 100));
    }
    BuildCaches(remoteData);
    BuildCaches(card);
    Connect();
    for (bool link : {true, false}) {
        // The blocking folder is made after this removal in each round. It has a subfolder, so it
        // cannot be removed like an empty folder to make room for the file.
        fs::remove_all(archive);
        // A folder stands where one session's set-up file goes.
        fs::create_directories(archive + "Q5#0000000/2026_12/2026_12_15/11_00_00/TwoCanalSetup.ini/x");
        ImportCopyRequest r;
        r.path = link ? u"\\SD_Card\\Korvane\\E1\\DATA\\2026_12" : u"E:\\Korvane\\E1\\DATA\\2026_12";
        r.sourceRoot = link ? u"\\SD_Card\\Korvane\\E1\\DATA\\" : u"E:\\Korvane\\E1\\DATA\\";
        r.archiveFolder = ImportArchiveFolder(u"0000000");
        r.cardRoot = u"E:";
        EXPECT_FALSE(link ? RemoteImportCopy(r) : LocalImportCopy(r)) << link;
        // The other session came whole.
        EXPECT_TRUE(fs::is_regular_file(archive + "Q5#0000000/2026_12/2026_12_15/10_00_00/TwoCanalSetup.ini")) << link;
        // Whatever the first round left for main is taken away here, so that it cannot affect the
        // second.
        main->Take();
    }
}

// A session the instrument has not filed (no cache of its own, a seconds
// file at its preallocated size, minute records behind its seconds): over
// the link it may be being recorded, and is not offered. A card in a reader
// is not in the instrument: there it is a session whose recording was cut
// short (power lost), offered and counted from its files (the day's cache is
// the instrument's from before that recording began), said to be cut short,
// and copied byte for byte as the card holds it. The card is only read.
TEST_F(ImportTest, ASessionNotFiledIsOfferedFromACardAsCutShortButNotOverTheLink) {
    Files cut = StatsSession(0, 3600);
    // An hour of seconds with only two minute records: the minutes lag behind, as in a recording
    // that was cut off.
    cut["A_MIN.dat"] = Pattern(108 * 2, 3);
    for (const std::string& data : {remoteData, card}) {
        Place(data + "2026_12/2026_12_15/10_00_00", StatsSession(0, 100));
        BuildCaches(data);
        const std::string dayCache = data + "2026_12/2026_12_15/FolderParam.ttt";
        // Setting the cache ten seconds back makes it clearly older than the day folder, which
        // changes when the next session is placed. Without this both could carry almost the same
        // time, and the cache would still seem up to date.
        fs::last_write_time(dayCache, fs::last_write_time(dayCache) - std::chrono::seconds(10));
        // Placed after BuildCaches, so this session has no cache of its own; that is what marks it
        // as not filed.
        Place(data + "2026_12/2026_12_15/11_00_00", cut);
    }
    WriteFile(card + "MetReg.ini", Identity(0x0C01, false));
    Connect();
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "over the link" : "from a card");
        // Checksums of the whole source before the dialog opens. They are compared again after
        // listing, selecting and copying, so a cache written back to the card would be found.
        const auto sourceSums = q5::test::TreeSums(link ? device : card);
        CRemoteDir dlg(nullptr);
        dlg.m_bConnection = link ? 1 : 0;
        dlg.m_sSerial = u"0151201";
        dlg.m_LocalRoots = {u"E:"};
        std::vector<CString> shown;
        CString stats, description, result;
        bool copyOffered = false;
        Run(dlg, [&](CRemoteDir& d, HWND h) {
            ASSERT_TRUE(Select(d, u"2026_12\\2026_12_15"));
            stats = Text(h, CRemoteDir::IDC_STATS);
            CDirTreeCtrl* tree = d.Tree();
            HTREEITEM day = tree->GetSelectedItem();
            // The sessions of the day are read from the tree after expanding it and emptying the
            // queue, so the list is what a user would see.
            tree->Expand(day, TVE_EXPAND);
            q5::test::Pump();
            for (HTREEITEM c = tree->GetChildItem(day); c; c = tree->GetNextSiblingItem(c))
                shown.push_back(tree->GetItemText(c));
            // Over the link the second session is not in the tree, so there is nothing more to
            // select.
            if (link)
                return;
            ASSERT_TRUE(Select(d, u"2026_12\\2026_12_15\\11_00_00"));
            description = Text(h, CRemoteDir::IDC_DESCRIPTION);
            copyOffered = Enabled(h, CRemoteDir::IDC_COPY_FULL);
            Shot(h, "import-card-cut-short.png");
            Click(h, CRemoteDir::IDC_COPY_FULL);
            result = Text(h, CRemoteDir::IDC_PROGRESS);
        });
        EXPECT_EQ(q5::test::TreeSums(link ? device : card), sourceSums);
        if (link) {
            EXPECT_EQ(shown, std::vector<CString>{u"10_00_00"});
            EXPECT_EQ(Utf8(stats), "Сеансов 1\n3KB");
            continue;
        }
        // 3,636 bytes and 101,528 bytes.
        EXPECT_EQ(shown, (std::vector<CString>{u"10_00_00", u"11_00_00"}));
        // 3,636 + 101,528 = 105,164 bytes, or 102 whole kilobytes. The day's outdated cache knows
        // only the first session and would have given 3KB.
        EXPECT_EQ(Utf8(stats), "Сеансов 2\n102KB");
        EXPECT_NE(Utf8(description).find("(запись не завершена)"), std::string::npos) << Utf8(description);
        EXPECT_TRUE(copyOffered);
        EXPECT_EQ(Utf8(result), "Успешно скопировано 11_00_00");
        EXPECT_EQ(boxes.Count(), 0u);
        const std::string copied = archive + "Q5#0151201/2026_12/2026_12_15/11_00_00/";
        // A cache of its own is the only file the copy may add to the cut session.
        std::set<std::string> names = {"FolderParam.ttt"};
        for (const auto& [name, bytes] : cut) {
            names.insert(name);
            EXPECT_EQ(ReadFile(copied + name), bytes) << name;
        }
        EXPECT_EQ(FilesBelow(copied), names);
    }
}

// Every level of the tree counts what it offers. A card from an instrument
// that lost power: five sessions filed with the caches the instrument wrote
// at the day, the month and the data folder, then three recordings cut
// short (no caches, the day newer than its cache): the data folder, the
// month and the day each say eight sessions and the same size, and the day
// lists the eight. Over the link, an instrument recording now (the folders
// above the live session have no caches, as while it records): every level
// says the two finished sessions, and the day lists them, never the live one.
TEST_F(ImportTest, EveryLevelCountsTheSessionsItOffers) {
    Files cut = StatsSession(0, 3600);
    cut["A_MIN.dat"] = Pattern(108 * 2, 3);
    const char* filed[] = {"08_00_00", "09_00_00", "10_00_00", "11_00_00", "12_00_00"};
    for (const char* name : filed)
        Place(card + "2026_12/2026_12_15/" + name, StatsSession(0, 100));
    // The caches must be built between the two groups, so that they know five sessions and the
    // three placed later are missing from them.
    BuildCaches(card);
    const std::string dayCache = card + "2026_12/2026_12_15/FolderParam.ttt";
    fs::last_write_time(dayCache, fs::last_write_time(dayCache) - std::chrono::seconds(10));
    for (const char* name : {"13_00_00", "14_00_00", "15_00_00"})
        Place(card + "2026_12/2026_12_15/" + name, cut);
    WriteFile(card + "MetReg.ini", Identity(0x0C01, false));
    Place(remoteData + "2026_12/2026_12_15/10_00_00", StatsSession(0, 100));
    Place(remoteData + "2026_12/2026_12_15/11_00_00", StatsSession(0, 200));
    BuildCaches(remoteData);
    // Removes the caches of the data folder, the month and the day but leaves those of the two
    // finished sessions, so the totals have to be gathered from the sessions.
    for (const char* above : {"", "2026_12/", "2026_12/2026_12_15/"})
        fs::remove(remoteData + above + "FolderParam.ttt");
    // Placed last and without a cache, which over the link means a session that may still be
    // running.
    Place(remoteData + "2026_12/2026_12_15/12_00_00", cut); // being recorded
    Connect();
    // Adds up the session files only. The expected sizes therefore leave out the cache files,
    // which must not be counted at any level.
    auto bytesOf = [](const Files& f) {
        std::size_t n = 0;
        for (const auto& [name, bytes] : f)
            n += bytes.size();
        return n;
    };
    const std::size_t session = bytesOf(StatsSession(0, 100));
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "over the link" : "from a card");
        const auto sourceSums = q5::test::TreeSums(link ? device : card);
        CRemoteDir dlg(nullptr);
        dlg.m_bConnection = link ? 1 : 0;
        dlg.m_sSerial = u"0151201";
        dlg.m_LocalRoots = {u"E:"};
        std::vector<std::string> stats;
        std::vector<CString> shown;
        Run(dlg, [&](CRemoteDir& d, HWND h) {
            // The empty path selects the data folder itself, above the month.
            for (const CString level : {u"", u"2026_12", u"2026_12\\2026_12_15"}) {
                ASSERT_TRUE(Select(d, level));
                stats.push_back(Utf8(Text(h, CRemoteDir::IDC_STATS)));
            }
            CDirTreeCtrl* tree = d.Tree();
            HTREEITEM day = tree->GetSelectedItem();
            tree->Expand(day, TVE_EXPAND);
            q5::test::Pump();
            for (HTREEITEM c = tree->GetChildItem(day); c; c = tree->GetNextSiblingItem(c))
                shown.push_back(tree->GetItemText(c));
        });
        // For the card this is 5 * 3,636 + 3 * 101,528 = 322,764 bytes, shown as 315KB. Over the
        // link the live session adds nothing.
        const std::size_t bytes = link ? session + bytesOf(StatsSession(0, 200)) : 5 * session + 3 * bytesOf(cut);
        const std::string want = (link ? "Сеансов 2\n" : "Сеансов 8\n") + std::to_string(bytes / 1024) + "KB";
        // One wanted text for all three levels, so any level that trusts an outdated cache stands
        // out.
        EXPECT_EQ(stats, std::vector<std::string>(3, want));
        std::vector<CString> sessions = {u"10_00_00", u"11_00_00"};
        if (!link)
            sessions = {u"08_00_00", u"09_00_00", u"10_00_00", u"11_00_00", u"12_00_00",
                        u"13_00_00", u"14_00_00", u"15_00_00"};
        EXPECT_EQ(shown, sessions);
        EXPECT_EQ(q5::test::TreeSums(link ? device : card), sourceSums);
    }
}

// A card's session cut by a power loss at each point of its recording: it is
// counted from its files with the filed one beside it, and a copy takes it
// as the card holds it. The card is only read.
TEST_F(ImportTest, ACardSessionCutAtEachKillPointIsCountedAndCopiedAsItIs) {
    // Starts from a session with zero seconds and puts the given files in by name, replacing a
    // file of the same name.
    auto filesOf = [](std::initializer_list<std::pair<const std::string, std::string>> extra) {
        Files f = StatsSession(0, 0, false, 0, 0);
        f["SysTime.ini"] = Pattern(32, 9);
        for (const auto& [name, bytes] : extra)
            f[name] = bytes;
        return f;
    };
    // The second point has 300 records of 28 bytes, 8,400 in all, in a block of 32,768, the rest
    // zeros. The third ends inside a record: 16,384 bytes are 585 records and 4 bytes over. The
    // last is built without the helper, so it has no TwoCanalSetup.ini.
    const std::vector<std::pair<const char*, Files>> points = {
        {"during the first second: the files made, the seconds file one zero block",
         filesOf({{"A_SEC.dat", std::string(4096, '\0')}, {"A_FULL.dat", std::string(1800, '\0')}})},
        {"mid-run: seconds and minutes behind them in their blocks",
         filesOf({{"A_SEC.dat", Pattern(28 * 300, 2) + std::string(32768 - 28 * 300, '\0')},
                  {"A_MIN.dat", Pattern(108 * 5, 3) + std::string(2048 - 108 * 5, '\0')},
                  {"A_FULL.dat", Pattern(1800, 4)}})},
        {"at a block boundary of the seconds file", filesOf({{"A_SEC.dat", Pattern(16384, 5)}})},
        {"before its set-up file was written", Files{{"SysTime.ini", Pattern(32, 9)}, {"A_SEC.dat", Pattern(28, 1)}}},
    };
    WriteFile(card + "MetReg.ini", Identity(0x0C01, false));
    const Files filed = StatsSession(0, 100);
    auto bytesOf = [](const Files& f) {
        DWORD n = 0;
        for (const auto& [name, bytes] : f)
            n += DWORD(bytes.size());
        return n;
    };
    for (const auto& [point, cut] : points) {
        SCOPED_TRACE(point);
        // Each point starts from a clean month and archive. The identity lies outside the month
        // folder and stays for all rounds.
        fs::remove_all(card + "2026_12");
        fs::remove_all(archive);
        Place(card + "2026_12/2026_12_15/10_00_00", filed);
        BuildCaches(card);
        const std::string dayCache = card + "2026_12/2026_12_15/FolderParam.ttt";
        fs::last_write_time(dayCache, fs::last_write_time(dayCache) - std::chrono::seconds(10));
        Place(card + "2026_12/2026_12_15/11_00_00", cut);
        const auto cardSums = q5::test::TreeSums(card);
        int sessions = 0;
        // The mask has all bits set. The byte count includes the zero tails of the blocks, and the
        // session without a set-up file counts like the others.
        EXPECT_EQ(CardFilesLength(u"E:\\Korvane\\E1\\DATA\\2026_12\\2026_12_15", &sessions, 0xFFFFFFFF),
                  bytesOf(filed) + bytesOf(cut));
        EXPECT_EQ(sessions, 2);
        // Each cut must be recognised as not filed, whichever of its files exist.
        EXPECT_TRUE(SessionNotFiled(u"E:\\Korvane\\E1\\DATA\\2026_12\\2026_12_15\\11_00_00", LocalFolderCaches()));
        ImportCopyRequest r;
        r.path = u"E:\\Korvane\\E1\\DATA\\2026_12\\2026_12_15";
        r.sourceRoot = u"E:\\Korvane\\E1\\DATA\\";
        r.archiveFolder = ImportArchiveFolder(u"0151201");
        r.cardRoot = u"E:";
        EXPECT_TRUE(LocalImportCopy(r));
        const std::string copied = archive + "Q5#0151201/2026_12/2026_12_15/11_00_00/";
        std::set<std::string> names = {"FolderParam.ttt"};
        for (const auto& [name, bytes] : cut) {
            names.insert(name);
            // Comparing inside EXPECT_TRUE reports just the file's name on a mismatch; EXPECT_EQ
            // would print blocks of up to 32 KB.
            EXPECT_TRUE(ReadFile(copied + name) == bytes) << name;
        }
        EXPECT_EQ(FilesBelow(copied), names);
        EXPECT_EQ(q5::test::TreeSums(card), cardSums);
        EXPECT_EQ(boxes.Count(), 0u);
    }
}

// A stop (an end signal, carried to the commander as its close) during an
// import over the link: during the seconds of a session imported whole
// before, the earlier copy stays exactly as it was; during the set-up pass
// of a first import, the import ends as stopped, the sessions stay without
// their set-up files and no masks are fetched. The instrument's files stay
// as they were.
TEST_F(ImportTest, AStopLeavesTheEarlierCopyAndFetchesNoMasks) {
    const std::string session = remoteData + "2026_12/2026_12_15/10_00_00";
    Files files = StatsSession(0, 100);
    // 3 MB makes 48 blocks of 64 KB, enough percentages to stop early in the file with most of it
    // still to come.
    files["A_SEC.dat"] = Pattern(3u << 20, 6); // 48 blocks with percentages
    Place(session, files);
    q5shots::tagMaskFile mask;
    mask.name = u"m";
    mask.bytes = {'1', ' ', '1'};
    const std::vector<BYTE> ini = q5shots::BuildMaskIni(u"m", {mask});
    WriteFile(device + "/SD_Card/Korvane/E1/_MASK/VF/AFC/Dn/MASK.ini", std::string(ini.begin(), ini.end()));
    BuildCaches(remoteData);
    const auto deviceSums = q5::test::TreeSums(device);
    Connect();
    // Has to be in place before the first RequestClose, which is expected to succeed.
    ASSERT_TRUE(q5::ui::CloseOnEndSignals());
    // Asks for the stop when the progress line first shows the text wanted.
    class StoppingWnd : public TextWnd {
    public:
        explicit StoppingWnd(std::function<bool(const CString&)> when) : TextWnd(u""), m_when(std::move(when)) {}
        LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
            const LRESULT r = TextWnd::WindowProc(msg, w, l);
            // The base class has already handled the text when the condition is asked. The flag is
            // set before the request is made, so a further text arriving meanwhile cannot ask for
            // a second stop.
            if (msg == WM_SETTEXT && l && !asked && m_when(reinterpret_cast<LPCTSTR>(l))) {
                asked = true;
                EXPECT_TRUE(q5::RequestClose());
            }
            return r;
        }
        bool asked = false;

    private:
        std::function<bool(const CString&)> m_when;
    };
    const std::string copied = archive + "Q5#0000000/2026_12/2026_12_15/10_00_00/";
    for (const bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "seconds over a whole earlier copy" : "set-up pass of a first import");
        fs::remove_all(archive);
        ImportCopyRequest r;
        r.path = u"\\SD_Card\\Korvane\\E1\\DATA\\2026_12\\2026_12_15";
        r.sourceRoot = u"\\SD_Card\\Korvane\\E1\\DATA\\";
        r.archiveFolder = ImportArchiveFolder(u"0000000");
        // The first import runs without a progress window and so cannot be stopped. It also brings
        // the mask, which shows that masks would be fetched if the import were allowed to finish.
        if (earlier) {
            ASSERT_TRUE(RemoteImportCopy(r));
            ASSERT_EQ(ReadFile(copied + "A_SEC.dat"), files["A_SEC.dat"]);
            ASSERT_TRUE(fs::exists(archive + "Q5#0000000/_MASK/VF/AFC/Dn/m.txt"));
        }
        const auto before = q5::test::TreeSums(archive);
        int percentages = 0;
        StoppingWnd progress([&](const CString& t) {
            // With an earlier copy the stop comes at the third percentage, inside the seconds
            // file. Otherwise it comes when the first set-up file is named, after all the data has
            // arrived.
            return earlier ? t.Find(u'%') >= 0 && ++percentages == 3 : t == CString(u"TwoCanalSetup.ini");
        });
        r.progress = &progress;
        EXPECT_FALSE(RemoteImportCopy(r));
        EXPECT_TRUE(progress.asked);
        if (earlier) {
            // The stopped import had already received part of the new seconds file. Equal
            // checksums mean that the part neither replaced the old file nor stayed behind beside
            // it.
            EXPECT_EQ(q5::test::TreeSums(archive), before);
        } else {
            // The data of the first pass is kept, but without a set-up file the session does not
            // look finished.
            EXPECT_TRUE(fs::exists(copied + "A_SEC.dat"));
            EXPECT_FALSE(fs::exists(copied + "TwoCanalSetup.ini"));
            EXPECT_FALSE(fs::exists(archive + "Q5#0000000/_MASK"));
        }
        EXPECT_EQ(boxes.Count(), 0u);
        main->Take();
        MSG m{};
        // Removes the close requests still waiting in the queue; one left over would stop the
        // second round before its own moment.
        while (::PeekMessage(&m, nullptr, WM_CLOSE, WM_QUIT, PM_REMOVE))
            ;
    }
    EXPECT_EQ(q5::test::TreeSums(device), deviceSums);
}

TEST_F(ImportTest, LayoutOfTheTreeAndTheKindColumn) {
    Place(card + "2026_12/2026_12_15/10_00_00", StatsSession(0, 100));
    CRemoteDir dlg(nullptr);
    dlg.m_LocalRoots = {u"E:"};
    // With the cable option the kind column has its full ten boxes, which the loop below counts
    // on.
    dlg.m_bLocalCable = 1;
    Run(dlg, [&](CRemoteDir&, HWND h) {
        // Window rectangles come in screen coordinates. Mapping the two corners into the dialog
        // makes them comparable with one another and with the client area.
        auto rect = [h](int id) {
            RECT r{};
            ::GetWindowRect(::GetDlgItem(h, id), &r);
            ::MapWindowPoints(nullptr, h, reinterpret_cast<POINT*>(&r), 2);
            return r;
        };
        RECT client{};
        ::GetClientRect(h, &client);
        const RECT tree = rect(CRemoteDir::IDC_TREE), sources = rect(CRemoteDir::IDC_SOURCES),
                   note = rect(CRemoteDir::IDC_NOTE), label = rect(CRemoteDir::IDC_MODES_LABEL);
        EXPECT_EQ(tree.left, client.left);
        EXPECT_EQ(tree.top, sources.bottom);
        EXPECT_EQ(tree.right - tree.left, note.right - note.left);
        EXPECT_EQ(tree.bottom, note.top - 2);
        // The height of the label is the unit for the whole column. It must be positive, or rows
        // of no height would satisfy the formulas below.
        const int lh = label.bottom - label.top;
        ASSERT_GT(lh, 0);
        for (int k = 0; k < 10; ++k) {
            const RECT box = rect(CRemoteDir::IDC_KIND_FIRST + k);
            // Rows are two units high and touch each other, starting 6 pixels under the label. Box
            // 1, for example, starts at label.top + 3 * lh + 6.
            EXPECT_EQ(box.top, label.top + lh + 6 + 2 * lh * k) << k;
            EXPECT_EQ(box.bottom - box.top, 2 * lh) << k;
        }
        // Where an eleventh box would start. "All" follows 4 pixels further down and the show
        // button one row below that.
        const int next = label.top + lh + 6 + 2 * lh * 10;
        EXPECT_EQ(rect(CRemoteDir::IDC_ALL_KINDS).top, next + 4);
        EXPECT_EQ(rect(CRemoteDir::IDC_APPLY).top, next + 4 + 2 * lh);
        // Everything stays inside the dialog.
        EXPECT_LE(rect(CRemoteDir::IDC_APPLY).bottom, rect(CRemoteDir::IDC_COPY_15M).top);
    });
}

} // namespace
