// The installer's window: install, remove and the state shown, with scripted
// message boxes on temporary drives.
#include "InstallBench.h"
#include "Update.h"

#include <FileSizeLimit.h>
#include <platform/files.h>
#include <platform/testing_sums.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace install_test_support;

// Drives the installer's window through its buttons on temporary drives and compares the status
// text, the files, the registry value and the shortcuts with what each click should leave. A test
// opens the window, sets up a MessageBoxRecorder, with scripted answers where a question is
// expected, clicks, and then reads the state back. Failures are provoked from outside the dialog,
// by hooks on tree calls and file creation, by a file size limit or by a second process. Tests
// that loop over cases share one set of drives and one registry, so a round closes its window and
// undoes what would leak into the next.
const std::u16string kQuestion =
    u"Вы хотите удалить Q5Commander вместе с архивом ?\n\"Да\" - полное удаление (включая архив)"
    u"\n\"Нет\" - удаление с сохранением архива\n\"Отмена\" - выход без удаления";

class InstallDialog : public InstallBench {};

TEST_F(InstallDialog, InstallsThenShowsTheInstalledState) {
    CInstallDlg& dlg = Open();
    EXPECT_EQ(Drives(), (std::vector<CString>{u"C:", u"D:"})) << "fixed drives only, E: is removable";
    // The two leading blanks are part of the control's text, so the comparison needs them.
    EXPECT_EQ(ControlText(1003), CString(u"  C:\\Korvane\\Q5Cmd"));
    EXPECT_FALSE(RemoveEnabled());
    EXPECT_TRUE(dlg.m_strInstalledDrive.IsEmpty());

    q5::test::MessageBoxRecorder boxes;
    ASSERT_TRUE(Click(1000));
    EXPECT_EQ(boxes.Count(), 0u);
    // The whole trees are compared by name and content, so a missing file and a surplus one both
    // fail here.
    EXPECT_EQ(Tree(C() / "Korvane/Q5Cmd"), Tree(D() / "Delivery/CMD"));
    EXPECT_EQ(FullPath(), CString(u"C:\\Korvane\\Q5Cmd\\Q5_Cmd.exe"));
    EXPECT_EQ(ControlText(1004), CString(kInstalledText));
    // The state is read again: the program file is there.
    EXPECT_EQ(dlg.m_strInstalledDrive, CString(u"C:"));
    EXPECT_TRUE(RemoveEnabled());
    for (const fs::path& link : {GroupLink(), DesktopLink()}) {
        ASSERT_TRUE(fs::exists(link)) << link;
        // The closing quote followed at once by the line end proves that the path is quoted whole
        // and that nothing comes after it on the Exec line.
        EXPECT_NE(Read(link).find("Exec=\"" + (C() / "Korvane/Q5Cmd/Q5_Cmd.exe").string() + "\"\n"),
                  std::string::npos)
            << Read(link);
    }

    // A new window reads the same state.
    Close();
    Open();
    EXPECT_TRUE(RemoveEnabled());
}

// Yes takes program and archive, No takes the program and keeps the archive, Cancel changes
// nothing. Shortcuts, FullPath and the Remove button follow the program, not the archive.
TEST_F(InstallDialog, RemoveWithYesNoAndCancel) {
    struct Case {
        int answer;
        bool programGone, archiveGone, linksGone;
        const TCHAR* status;
    } cases[] = {
        {IDYES, true, true, true, kRemovedText},
        {IDNO, true, false, true, kRemovedText},
        {IDCANCEL, false, false, false, kInstalledText},
    };
    for (const Case& c : cases) {
        Open();
        ASSERT_TRUE(Click(1000));
        // A file in the archive gives the answers Yes and No something to differ on.
        Write(C() / "Korvane/Q5Archive/Q5#0151201/2026_11/session.dat", "kept?");
        // Created after the install click, so the count of one below covers the removal alone.
        q5::test::MessageBoxRecorder boxes;
        boxes.Script({c.answer});
        ASSERT_TRUE(Click(1001));
        ASSERT_EQ(boxes.Count(), 1u);
        const q5::MessageBoxRequest box = boxes.Boxes()[0];
        EXPECT_EQ(box.text, kQuestion);
        EXPECT_EQ(box.caption, u"Zentor Q-5");
        EXPECT_EQ(box.type, UINT(MB_YESNOCANCEL | MB_ICONQUESTION));
        // One comparison checks both directions: for IDCANCEL the folder exists, so the left side
        // is false and matches programGone = false; for IDYES both sides are true.
        EXPECT_EQ(!fs::exists(C() / "Korvane/Q5Cmd"), c.programGone) << c.answer;
        EXPECT_EQ(!fs::exists(C() / "Korvane/Q5Archive"), c.archiveGone) << c.answer;
        EXPECT_EQ(!fs::exists(GroupLink()), c.linksGone) << c.answer;
        EXPECT_EQ(!fs::exists(DesktopLink()), c.linksGone) << c.answer;
        EXPECT_EQ(FullPath().IsEmpty(), c.programGone) << c.answer;
        EXPECT_EQ(ControlText(1004), CString(c.status)) << c.answer;
        EXPECT_EQ(RemoveEnabled(), !c.programGone) << c.answer;
        // The menu folder the install made goes with its shortcut.
        EXPECT_EQ(!fs::exists(GroupLink().parent_path()), c.linksGone) << c.answer;
        EXPECT_TRUE(fs::is_directory(D() / "Shell/Programs")) << "the menu itself stays";
        Close();
        // No leaves the archive behind and Cancel the whole program; without this the next round
        // would start with the files of the one before.
        fs::remove_all(C() / "Korvane");
    }
}

// Remove is offered when FullPath names an existing file. A value that is merely present, or that
// names a folder, is not enough.
TEST_F(InstallDialog, FullPathOfAMissingFileLeavesRemoveDisabled) {
    const struct {
        const char16_t* value;
        bool enabled;
    } cases[] = {
        {u"C:\\Korvane\\Q5Cmd\\Q5_Cmd.exe", false}, // the file is gone
        {u"C:\\Korvane\\Q5Cmd", false},             // a folder
        {u"C", false},
        {u"", false},
        {u"D:\\Delivery\\CMD\\Q5_Cmd.exe", true},
    };
    // Makes the folder but not the program file: the first row then fails for the file alone, and
    // the second names something that exists but is a folder.
    fs::create_directories(C() / "Korvane/Q5Cmd");
    for (const auto& c : cases) {
        // Written before Open, because the button's state and the installed drive are checked as
        // the new window first shows them.
        ASSERT_EQ(WriteRegString(c.value, kCommanderKey, kFullPathValue), 0);
        CInstallDlg& dlg = Open();
        EXPECT_EQ(RemoveEnabled(), c.enabled) << Text(c.value);
        EXPECT_EQ(dlg.m_strInstalledDrive, CString(c.enabled ? u"D:" : u"")) << Text(c.value);
        // A disabled button cannot be clicked: nothing is asked.
        q5::test::MessageBoxRecorder boxes;
        // The result is not asserted, since all rows but the last click a disabled button.
        Click(1001);
        EXPECT_EQ(boxes.Count(), c.enabled ? 1u : 0u);
        Close();
    }
}

// Two drives are in play: the removal goes by the drive in FullPath, the shortcut clean-up by the
// drive picked in the combo. The test makes them differ and checks which files each step touches.
TEST_F(InstallDialog, RemoveTakesTheInstalledDriveAndTheShortcutsThePickedOne) {
    Open();
    ChooseDrive(u"D:");
    EXPECT_EQ(ControlText(1003), CString(u"  D:\\Korvane\\Q5Cmd"));
    ASSERT_TRUE(Click(1000));
    EXPECT_EQ(FullPath(), CString(u"D:\\Korvane\\Q5Cmd\\Q5_Cmd.exe"));
    Write(D() / "Korvane/Q5Archive/a.dat", "a");
    // A program folder on the picked drive: the shortcut clean-up works on
    // it (its empty sub-folder), the removal does not.
    Write(C() / "Korvane/Q5Cmd/keep.txt", "k");
    fs::create_directories(C() / "Korvane/Q5Cmd/empty");
    // From here the two drives differ: FullPath still names D:, the combo names C:.
    ChooseDrive(u"C:");
    q5::test::MessageBoxRecorder boxes;
    boxes.Script({IDYES});
    ASSERT_TRUE(Click(1001));
    EXPECT_FALSE(fs::exists(D() / "Korvane/Q5Cmd"));
    EXPECT_FALSE(fs::exists(D() / "Korvane/Q5Archive"));
    // This check and the next one belong together. A removal run on C: would have taken keep.txt
    // too, and no clean-up at all would have left the empty folder.
    EXPECT_EQ(Read(C() / "Korvane/Q5Cmd/keep.txt"), "k");
    EXPECT_FALSE(fs::exists(C() / "Korvane/Q5Cmd/empty"));
    EXPECT_FALSE(fs::exists(GroupLink()));
    EXPECT_FALSE(fs::exists(DesktopLink()));
    EXPECT_TRUE(FullPath().IsEmpty());
}

TEST_F(InstallDialog, WithoutAFixedDriveTheComboStaysEmpty) {
    // The delivery on the removable drive, the fixed ones gone.
    fs::copy(D() / "Delivery", m_roots.Drive('E') + "/Delivery", fs::copy_options::recursive);
    // The delivery is looked for beside the installer's own program path, so the path has to move
    // to E: before D: is deleted.
    SetInstallerProgramPath(u"E:\\Delivery\\q5-install");
    // Both fixed drives must be gone before Open, which leaves the combo filled.
    fs::remove_all(C());
    fs::remove_all(D());
    CInstallDlg& dlg = Open();
    EXPECT_TRUE(Drives().empty());
    // With no drive picked the prefix is empty and only the fixed part of the path is left after
    // the two blanks.
    EXPECT_EQ(ControlText(1003), CString(u"  \\Korvane\\Q5Cmd"));
    EXPECT_TRUE(dlg.m_comboDrives.GetSelection().IsEmpty());
    // No drive, no install: nothing is written anywhere (the registry's and
    // the running programs' own files aside).
    auto files = [&] {
        auto tree = Tree(m_roots.Root());
        // rfind(prefix, 0) == 0 is a starts-with test on the path relative to the root, so
        // everything under a name beginning with "registry" or "run" is left out of the
        // comparison.
        std::erase_if(tree, [](const auto& e) {
            return e.first.rfind("registry", 0) == 0 || e.first.rfind("run", 0) == 0;
        });
        return tree;
    };
    // Taken after Open, so a difference later can only come from the click.
    const auto before = files();
    q5::test::MessageBoxRecorder boxes;
    ASSERT_TRUE(Click(1000));
    EXPECT_EQ(ControlText(1004), CString(kInstallFailedText));
    EXPECT_TRUE(FullPath().IsEmpty());
    EXPECT_EQ(files(), before);
}

TEST_F(InstallDialog, AFailedInstallSaysSoAndWritesNothingToTheRegistry) {
    struct Case {
        const char* name;
        // The fixture is passed in because the table's functions capture nothing; they reach the
        // drives through this reference.
        std::function<void(InstallDialog&)> arrange;
        std::u16string cause;
    } cases[] = {
        {"a file not copied",
         [](InstallDialog&) {
             // The hook sees each tree call before it runs: a nonzero result makes the call fail
             // with that error, 0 lets it through. Right(10) matches the ten characters of
             // "librapi.so", whatever folder precedes them.
             install_test::SetTreeHook([](install_test::TreeCall call, const CString& path) -> DWORD {
                 return call == install_test::TreeCall::CopyFile && path.Right(10) == u"librapi.so"
                            ? ERROR_DISK_FULL
                            : 0;
             });
         },
         u"На диске C: недостаточно места."},
        {"no CMD folder", [](InstallDialog& t) { fs::remove_all(t.D() / "Delivery/CMD"); },
         u"Не найдена папка с файлами программы: D:\\Delivery\\CMD"},
    };
    // The row that deletes Delivery/CMD has to stay last, because the loop does not lay that
    // folder again for a row after it.
    for (const Case& c : cases) {
        c.arrange(*this);
        Open();
        q5::test::MessageBoxRecorder boxes;
        ASSERT_TRUE(Click(1000));
        // Taken away before the checks: a failed ASSERT below leaves the test at once, and a hook
        // still in place would go on failing copies.
        install_test::SetTreeHook({});
        EXPECT_EQ(ControlText(1004), CString(kInstallFailedText)) << c.name;
        ASSERT_EQ(boxes.Count(), 1u) << c.name;
        // The box repeats the status text, then gives the cause on a line of its own.
        EXPECT_EQ(boxes.Texts()[0], std::u16string(kInstallFailedText) + u"\n" + c.cause) << c.name;
        EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, UINT(MB_ICONERROR)) << c.name;
        EXPECT_TRUE(m_dlg->Failed()) << c.name;
        // Registry value and shortcuts must not appear when the copy fails, or they would point to
        // a program that is not there.
        EXPECT_TRUE(FullPath().IsEmpty()) << c.name;
        EXPECT_FALSE(RemoveEnabled()) << c.name;
        EXPECT_FALSE(fs::exists(GroupLink())) << c.name;
        EXPECT_FALSE(fs::exists(DesktopLink())) << c.name;
        EXPECT_FALSE(fs::exists(C() / "Korvane/Q5Cmd/librapi.so")) << c.name;
        Close();
        fs::remove_all(C() / "Korvane");
    }
}

// The user's own folders, with what a careless or unkind user leaves in and
// around the program: a folder link, a link to a read-only file, a link as
// the archive folder itself.
class InstallDialogUserFiles : public InstallDialog {
protected:
    void SetUp() override {
        InstallDialog::SetUp();
        Write(User() / "Docs/a.txt", "the user's own");
        Write(User() / "Docs/deep/b.bin", std::string(5000, '\x5A'));
        Write(User() / "Archive/Q5#0151201/2026_12/s.dat", "another archive");
        Write(User() / "ro.txt", "read-only");
        // Set after the write, because permissions() replaces the whole mode. The owner's read bit
        // stays, so the checksums can still be taken.
        fs::permissions(User() / "ro.txt", fs::perms::owner_read);
    }

public:
    // Public because the table functions below reach it through an InstallDialogUserFiles
    // reference; C++ refuses a derived test class access to a protected member through a reference
    // to its base.
    fs::path User() const { return m_roots.Root() + "/user"; }
    // Equal maps before and after mean that nothing under the user's folder was added, lost or
    // changed.
    std::map<std::string, std::string> Sums() const { return q5::test::TreeSums(User()); }
};

// Each row plants links after an install and then removes. The links must vanish with the folder
// that holds them, while the user's files they lead to keep their checksums.
TEST_F(InstallDialogUserFiles, RemoveDeletesLinksAsLinksNeverWhatTheyName) {
    struct Case {
        const char* name;
        int answer;
        std::function<void(InstallDialogUserFiles&)> links;
    } cases[] = {
        {"links in the program folder", IDNO,
         [](InstallDialogUserFiles& t) {
             fs::create_directory_symlink(t.User() / "Docs", t.C() / "Korvane/Q5Cmd/Lumetra/Docs");
             // Deleting a link needs write permission on the folder holding it, not on the file it
             // names, so the read-only target must be no obstacle.
             fs::create_symlink(t.User() / "ro.txt", t.C() / "Korvane/Q5Cmd/ro.txt");
         }},
        {"a link in the archive", IDYES,
         [](InstallDialogUserFiles& t) {
             fs::create_directories(t.C() / "Korvane/Q5Archive/Q5#0151201");
             fs::create_directory_symlink(t.User() / "Docs", t.C() / "Korvane/Q5Archive/Q5#0151201/2026_12");
         }},
        {"the archive is a link", IDYES,
         [](InstallDialogUserFiles& t) {
             fs::create_directory_symlink(t.User() / "Archive", t.C() / "Korvane/Q5Archive");
         }},
    };
    for (const Case& c : cases) {
        Open();
        ASSERT_TRUE(Click(1000));
        // Runs after the install, since the links are placed inside folders the install has made.
        c.links(*this);
        const auto before = Sums();
        // symlink_status looks at the link itself, so an archive that is a link counts as present
        // whatever it leads to.
        const bool archive = fs::exists(fs::symlink_status(C() / "Korvane/Q5Archive"));
        q5::test::MessageBoxRecorder boxes;
        boxes.Script({c.answer});
        ASSERT_TRUE(Click(1001));
        EXPECT_EQ(Sums(), before) << c.name;
        EXPECT_EQ(ControlText(1004), CString(kRemovedText)) << c.name;
        EXPECT_EQ(boxes.Count(), 1u) << c.name << ": the question alone";
        // A plain exists() follows links and would report a dangling one as absent; symlink_status
        // would still find it here.
        EXPECT_FALSE(fs::exists(fs::symlink_status(C() / "Korvane/Q5Cmd"))) << c.name;
        // The first row has no archive, so false is expected; the other two have one but answer
        // Yes, so false again.
        EXPECT_EQ(fs::exists(fs::symlink_status(C() / "Korvane/Q5Archive")), archive && c.answer == IDNO)
            << c.name;
        EXPECT_TRUE(FullPath().IsEmpty()) << c.name;
        Close();
        // remove_all deletes a link without following it, so the user's folder outlives the
        // clean-up too.
        fs::remove_all(C() / "Korvane");
    }
}

TEST_F(InstallDialogUserFiles, AReinstallKeepsTheUsersSettings) {
    Open();
    ASSERT_TRUE(Click(1000));
    // The user adds the editor's line, as the README tells.
    const std::string settings = "PaintDelta = N\r\nHTMLEditor = Z:\\usr\\bin\\xdg-open\r\n";
    // From now on the installed default.txt differs from the delivered one, so the check below can
    // tell which of them survived.
    Write(C() / "Korvane/Q5Cmd/default.txt", settings);
    // A new version: another program and other settings.
    Write(D() / "Delivery/CMD/Q5_Cmd.exe", "the new commander");
    Write(D() / "Delivery/CMD/default.txt", "PaintDelta = Y\r\n");
    ASSERT_TRUE(Click(1000));
    EXPECT_EQ(ControlText(1004), CString(kInstalledText));
    // An existing default.txt wins over the delivered one, while the program file beside it is
    // replaced.
    EXPECT_EQ(Read(C() / "Korvane/Q5Cmd/default.txt"), settings);
    EXPECT_EQ(Read(C() / "Korvane/Q5Cmd/Q5_Cmd.exe"), "the new commander");

    // Settings kept elsewhere through a link: the link stays, nothing is
    // written through it; a program file that is a link is replaced, never
    // written through either.
    fs::remove(C() / "Korvane/Q5Cmd/default.txt");
    // The old file had to be deleted first, as create_symlink fails on a name already taken.
    fs::create_symlink(User() / "ro.txt", C() / "Korvane/Q5Cmd/default.txt");
    fs::remove(C() / "Korvane/Q5Cmd/Q5_Cmd.png");
    fs::create_symlink(User() / "Docs/a.txt", C() / "Korvane/Q5Cmd/Q5_Cmd.png");
    const auto before = Sums();
    ASSERT_TRUE(Click(1000));
    EXPECT_EQ(ControlText(1004), CString(kInstalledText));
    // A copy written through the Q5_Cmd.png link would have changed Docs/a.txt, and one through
    // default.txt would have changed ro.txt; either shows in the sums.
    EXPECT_EQ(Sums(), before);
    EXPECT_TRUE(fs::is_symlink(C() / "Korvane/Q5Cmd/default.txt"));
    EXPECT_FALSE(fs::is_symlink(C() / "Korvane/Q5Cmd/Q5_Cmd.png"));
    EXPECT_EQ(Read(C() / "Korvane/Q5Cmd/Q5_Cmd.png"), "icon");
    // On a fresh drive the settings come from the delivery.
    ChooseDrive(u"D:");
    ASSERT_TRUE(Click(1000));
    EXPECT_EQ(Read(D() / "Korvane/Q5Cmd/default.txt"), "PaintDelta = Y\r\n");
}

// A failed reinstall must be all or nothing. The new copies wait beside the old files until every
// one is written, so a failure at any of them leaves the old program in place.
TEST_F(InstallDialogUserFiles, AReinstallThatFailsHalfWayLeavesTheOldProgramWhole) {
    struct Case {
        const char* name;
        std::u16string cause;
    } cases[] = {
        {"a full drive", u"На диске C: недостаточно места."},
        {"a read-only drive", u"Диск C: защищён от записи."},
        {"a file in use", u"Файл занят работающей программой: C:\\Korvane\\Q5Cmd\\Lumetra\\Index.txt"},
    };
    for (const Case& c : cases) {
        Open();
        ASSERT_TRUE(Click(1000));
        Write(C() / "Korvane/Q5Cmd/default.txt", "HTMLEditor = mine\r\n");
        Write(C() / "Korvane/Q5Archive/Q5#0151201/2026_11/session.dat", "recorded");
        const auto userBefore = Sums();
        // Taken once settings and archive are in place. The delivery lies on D:, so enlarging it
        // below does not touch this snapshot.
        const auto driveBefore = q5::test::TreeSums(C());
        // A larger new version of every file.
        for (const auto& [name, bytes] : DeliveredProgram())
            Write(D() / "Delivery/CMD" / name, bytes + std::string(64 * 1024, 'n'));
        q5::test::MessageBoxRecorder boxes;
        // The closing slash keeps the prefix test to paths inside this drive; a neighbouring
        // folder whose name merely starts the same does not match.
        const std::string drive = C().string() + "/";
        if (std::string(c.name) == "a full drive") {
            // Every delivered file has grown by 64 * 1024 bytes, four times this limit, so no new
            // copy can be completed. The block ends the limit right after the click, before
            // anything else is written.
            ScopedFileSizeLimit limit(16 * 1024);
            ASSERT_TRUE(limit.IsSet());
            ASSERT_TRUE(Click(1000));
        } else if (std::string(c.name) == "a read-only drive") {
            // This hook receives host paths, unlike the tree hook with its drive letters, which is
            // why it compares with C().string(). Creations outside that folder go through.
            q5::SetCreateHook([&](const std::string& path) -> DWORD {
                return path.rfind(drive, 0) == 0 ? ERROR_WRITE_PROTECT : 0;
            });
            ASSERT_TRUE(Click(1000));
            q5::SetCreateHook({});
        } else {
            // Fails a file one folder down, so copies already written elsewhere in the tree have
            // to be cleared away as well.
            install_test::SetTreeHook([](install_test::TreeCall call, const CString& path) -> DWORD {
                return call == install_test::TreeCall::CopyFile && path.Right(9) == u"Index.txt"
                           ? ERROR_SHARING_VIOLATION
                           : 0;
            });
            ASSERT_TRUE(Click(1000));
            install_test::SetTreeHook({});
        }
        EXPECT_EQ(ControlText(1004), CString(kInstallFailedText)) << c.name;
        ASSERT_EQ(boxes.Count(), 1u) << c.name;
        EXPECT_EQ(boxes.Texts()[0], std::u16string(kInstallFailedText) + u"\n" + c.cause) << c.name;
        EXPECT_TRUE(m_dlg->Failed()) << c.name;
        // Byte for byte as before: the old program, the settings, the
        // archive, and no temporary file left.
        EXPECT_EQ(q5::test::TreeSums(C()), driveBefore) << c.name;
        EXPECT_EQ(Sums(), userBefore) << c.name;
        EXPECT_EQ(FullPath(), CString(u"C:\\Korvane\\Q5Cmd\\Q5_Cmd.exe")) << c.name;
        EXPECT_TRUE(RemoveEnabled()) << c.name;
        Close();
        fs::remove_all(C() / "Korvane");
        // Puts the small files back. Otherwise the next round would first install the enlarged
        // version, and old and new program could no longer be told apart.
        for (const auto& [name, bytes] : DeliveredProgram())
            Write(D() / "Delivery/CMD" / name, bytes);
    }
}

// An instrument program's passing keys under "SOFTWARE\\Apps" keep the
// commander's lasting value from being written while that program runs: the
// box names it. Once it has ended its keys are gone and the install goes
// through.
TEST_F(InstallDialog, ARunningProgramsKeysAreNamedAndThoseOfAnEndedOneAreGone) {
    // One pipe for each direction: the child reports on ready that its key is made, the parent
    // lets it end through release.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    // A real second process is needed, since the key has to belong to a running program other than
    // the installer.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The instrument program's window key, as the stand-in writes it.
        HKEY key = nullptr;
        // Missing parent keys are created volatile along with this one, and the registry refuses a
        // lasting key under a volatile parent. That blocks the commander's key, which also lies
        // under SOFTWARE\Apps.
        const LONG made = ::RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Korvane1\\ZentorQ5\\FTDIProg", 0,
                                           nullptr, REG_OPTION_VOLATILE, KEY_WRITE, nullptr, &key, nullptr);
        if (made == ERROR_SUCCESS) ::RegCloseKey(key);
        const char answer = made == ERROR_SUCCESS ? 'y' : 'n';
        char go = 0;
        // The child blocks in read until released, keeping its key alive meanwhile. _exit skips
        // destructors and exit handlers, which would otherwise run on the child's copy of the
        // fixture and could delete the parent's drives.
        if (::write(ready[1], &answer, 1) == 1 && ::read(release[0], &go, 1) == 1) ::_exit(0);
        ::_exit(1);
    }
    char answer = 0;
    // Blocks until the child has answered, so the install below cannot run before the key exists.
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    std::string name;
    // The child was forked without exec and so bears this process's own name, the one the box has
    // to show.
    std::getline(std::ifstream("/proc/self/comm"), name);

    Open();
    {
        q5::test::MessageBoxRecorder boxes;
        ASSERT_TRUE(Click(1000));
        EXPECT_EQ(ControlText(1004), CString(kInstallFailedText));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Texts()[0], std::u16string(kInstallFailedText) + u"\nРаботает программа " +
                                        q5::FromUtf8(name) + u": закройте её и повторите установку.");
    }
    const char go = 'g';
    ASSERT_EQ(::write(release[1], &go, 1), 1);
    int status = -1;
    // Reaps the child before the second install; until then it would linger as a zombie and still
    // be listed as a process.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);

    q5::test::MessageBoxRecorder boxes;
    ASSERT_TRUE(Click(1000));
    EXPECT_EQ(ControlText(1004), CString(kInstalledText));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(FullPath(), CString(u"C:\\Korvane\\Q5Cmd\\Q5_Cmd.exe"));
    // The success clears the failure of the first click on the same window.
    EXPECT_FALSE(m_dlg->Failed());
}

// FullPath and the shortcuts may go only after the program folder has gone; dropped earlier, they
// would leave a program behind that the window could no longer remove.
TEST_F(InstallDialog, AFailedRemoveKeepsFullPathAndShortcuts) {
    Open();
    ASSERT_TRUE(Click(1000));
    // The program folder resists: one file in it cannot be deleted.
    install_test::SetTreeHook([](install_test::TreeCall call, const CString& path) -> DWORD {
        return call == install_test::TreeCall::DeleteFile && path.Right(10) == u"Q5_Cmd.exe"
                   ? ERROR_SHARING_VIOLATION
                   : 0;
    });
    q5::test::MessageBoxRecorder boxes;
    // One answer is enough: the first box is the question, the second only reports the error.
    boxes.Script({IDNO});
    ASSERT_TRUE(Click(1001));
    install_test::SetTreeHook({});
    EXPECT_EQ(ControlText(1004), CString(kRemoveFailedText));
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Texts()[1], std::u16string(kRemoveFailedText) +
                                    u"\nФайл занят работающей программой: C:\\Korvane\\Q5Cmd\\Q5_Cmd.exe");
    EXPECT_TRUE(m_dlg->Failed());
    EXPECT_EQ(FullPath(), CString(u"C:\\Korvane\\Q5Cmd\\Q5_Cmd.exe"));
    EXPECT_TRUE(fs::exists(GroupLink()));
    EXPECT_TRUE(fs::exists(DesktopLink()));
    // FullPath and the program file are both still there, so the user can try the removal again.
    EXPECT_TRUE(RemoveEnabled());
}

TEST_F(InstallDialog, AboutBoxFromTheSystemMenu) {
    CInstallDlg& dlg = Open();
    CMenu* menu = dlg.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    const int count = menu->GetMenuItemCount();
    ASSERT_GE(count, 2);
    CString text;
    // The entry is expected last in the system menu, hence the position count - 1.
    menu->GetMenuString(UINT(count - 1), text, MF_BYPOSITION);
    EXPECT_EQ(text, CString(u"&О программе установки..."));
    UINT shown = 0;
    // Ends the dialog as soon as it opens, since a modal box would otherwise wait for a user; the
    // id kept here is checked afterwards.
    q5::ui::SetModalHook([&](HWND about, UINT id) {
        shown = id;
        ::EndDialog(about, IDOK);
    });
    // Windows uses the low four bits of a WM_SYSCOMMAND code itself, so a handler must mask them
    // off: 0x13 & 0xFFF0 gives 0x10. The added 3 fails a handler that compares the code unmasked.
    dlg.SendMessage(WM_SYSCOMMAND, 0x0010 | 0x3);
    q5::ui::SetModalHook({});
    EXPECT_EQ(shown, 100u);
}

// The update gets the status control, and how it ended decides the exit
// code as an install's or a removal's does: a refusal or failure is a
// failure, a done update is not, a declined one leaves the last outcome.
TEST_F(InstallDialog, TheUpdateButtonHandsOverTheStatusControlAndItsOutcomeCounts) {
    CWnd* given = nullptr;
    UpdateOutcome next = UpdateOutcome::Failed;
    // Built here instead of by Open, to pass in an update function of the test's own. It captures
    // by reference, so setting next before a click decides that click's outcome.
    m_dlg = std::make_unique<CInstallDlg>([&](CWnd* status) {
        given = status;
        return next;
    });
    ASSERT_TRUE(m_dlg->Create(CInstallDlg::IDD));
    // Declined comes once after a failure and once after a success, which shows that it neither
    // sets nor clears the flag: true stays true, false stays false.
    const std::pair<UpdateOutcome, bool> steps[] = {
        {UpdateOutcome::Failed, true},    {UpdateOutcome::Declined, true}, {UpdateOutcome::Done, false},
        {UpdateOutcome::Declined, false}, {UpdateOutcome::Failed, true},
    };
    for (const auto& [outcome, failed] : steps) {
        next = outcome;
        // Cleared before each click, so a click that does not call the function cannot pass on the
        // pointer from the last one.
        given = nullptr;
        ASSERT_TRUE(Click(1009));
        ASSERT_NE(given, nullptr);
        EXPECT_EQ(given->GetDlgCtrlID(), 1010);
        EXPECT_EQ(m_dlg->Failed(), failed) << int(outcome);
    }
}

} // namespace

namespace {

using namespace install_test_support;

// Every text of the window fits its control in the window's font, with the
// longest status texts in place, and the window fits the screen.
TEST_F(InstallDialog, EveryTextFitsItsControl) {
    CInstallDlg& dlg = Open();
    CRect window;
    dlg.GetWindowRect(&window);
    EXPECT_GE(window.left, 0);
    EXPECT_GE(window.top, 0);
    EXPECT_LE(window.right, 1280);
    EXPECT_LE(window.bottom, 1024);
    for (const TCHAR* status : {kInstalledText, kInstallFailedText, kRemovedText, kRemoveFailedText}) {
        dlg.m_stStatus.SetWindowText(status);
        int checked = 0;
        for (HWND child = ::GetWindow(dlg.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            TCHAR text[300] = {};
            ::GetWindowText(child, text, 300);
            // Controls without text have nothing to measure and do not count as checked.
            if (!text[0]) continue;
            RECT client{};
            ::GetClientRect(child, &client);
            HDC dc = ::GetDC(child);
            // A fresh device context carries the default font; measuring without the control's own
            // would give the wrong widths.
            HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessage(child, WM_GETFONT, 0, 0)));
            // DT_CALCRECT draws nothing and only resizes the rectangle. The wrapped one starts
            // with the control's width and grows downwards by lines, and to the right only for a
            // word too long to break; the single one grows to the full length of the text.
            RECT wrapped{0, 0, client.right, 0}, single{0, 0, 0, 0};
            ::DrawText(dc, text, -1, &wrapped, DT_CALCRECT | DT_WORDBREAK);
            ::DrawText(dc, text, -1, &single, DT_CALCRECT | DT_SINGLELINE);
            ::SelectObject(dc, old);
            ::ReleaseDC(child, dc);
            const std::string name = Text(text);
            // A control of one line shows the text on one line; a taller one
            // shows it wrapped, every line in full.
            const bool oneLine = client.bottom < 2 * single.bottom;
            if (oneLine) {
                EXPECT_LE(single.right, client.right) << name << ": cut off at the right";
            }
            EXPECT_LE(wrapped.right, client.right) << name << ": a word cut off";
            EXPECT_LE(wrapped.bottom, client.bottom) << name << ": lines cut off";
            ++checked;
        }
        // Guards against a walk that finds few or no controls and would then pass without having
        // measured anything.
        EXPECT_GE(checked, 10);
    }
}

} // namespace
