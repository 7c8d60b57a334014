// The commander's shortcuts as Desktop Entries in the user's shell folders.
#include "InstallBench.h"

#include <sys/stat.h>

namespace {

using namespace install_test_support;

// Checks the shortcuts the installer makes and removes, by driving the link manager directly or
// through UpdateShortcuts and then reading the resulting files from the Linux side of the mapped
// drives. Paths go in as Windows paths and are compared after mapping one way or the other.
// ParseEntry undoes the string escapes of an entry and ExecArguments the quoting inside its Exec
// value, so the two must run in that order. Install and removal calls within a test build on each
// other's files, and most tests clear or snapshot the folders they compare.
class Shortcuts : public InstallBench {};

// Reads a Desktop Entry back: its keys with their string escapes undone.
std::map<std::string, std::string> ParseEntry(const std::string& text, std::string* group = nullptr) {
    // One map serves every group, so a key that occurs twice keeps its last value and counts once
    // in size().
    std::map<std::string, std::string> keys;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        // Without a final newline, end is text.size(), so start passes the end and the loop stops
        // after this line.
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            if (group) *group = line;
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string value;
        for (size_t i = eq + 1; i < line.size(); ++i) {
            // A backslash that is the last character of a line has nothing to escape and is kept
            // as it stands.
            if (line[i] != '\\' || i + 1 == line.size()) {
                value += line[i];
                continue;
            }
            const char c = line[++i];
            // Other escaped characters stand for themselves, so a doubled backslash becomes one.
            // An Exec value written as "\\$dir" leaves here as "\$dir", and ExecArguments then
            // turns it into $dir.
            value += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        }
        keys[line.substr(0, eq)] = value;
    }
    return keys;
}

// The arguments of an Exec value, as desktop launchers read
// them: quoted arguments with '\' escapes, "%%" for '%'.
std::vector<std::string> ExecArguments(const std::string& exec) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < exec.size()) {
        // Runs of blanks separate arguments and never make an empty one; blanks at the end of the
        // value stop at the check below.
        while (i < exec.size() && exec[i] == ' ')
            ++i;
        if (i == exec.size()) break;
        std::string arg;
        if (exec[i] == '"') {
            for (++i; i < exec.size() && exec[i] != '"'; ++i) {
                // The character after a backslash is taken literally, so an escaped quote does not
                // end the argument.
                if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
                arg += exec[i];
            }
            // Steps over the closing quote. If the quote was missing, i goes one past the size,
            // which still ends the outer loop.
            ++i;
        } else {
            for (; i < exec.size() && exec[i] != ' '; ++i)
                arg += exec[i];
        }
        std::string unpercent;
        // Percent signs are undone after the quotes. The first of a pair is kept and the second
        // skipped, so 50%% gives 50%, while a single % stays as it is.
        for (size_t k = 0; k < arg.size(); ++k) {
            unpercent += arg[k];
            if (arg[k] == '%' && k + 1 < arg.size() && arg[k + 1] == '%') ++k;
        }
        out.push_back(unpercent);
    }
    return out;
}

bool Executable(const fs::path& file) {
    struct stat st {};
    // A file that cannot be queried, such as a missing one, counts as not executable; only the
    // owner's execute bit is looked at.
    return ::stat(file.c_str(), &st) == 0 && (st.st_mode & S_IXUSR);
}

TEST_F(Shortcuts, PathsOfTheRecord) {
    struct Case {
        const char* name;
        const char16_t *folder, *program, *icon, *link, *group, *description;
        bool desktop;
        // The expected record and files. A null desktopFile means that no desktop entry may
        // appear.
        const char16_t *groupFile, *desktopFile, *target, *iconFile, *workingDir, *descriptionOut;
    } cases[] = {
        {"the commander", u"C:\\Korvane\\Q5Cmd\\", u"Q5_Cmd", u"", u"Zentor Q-5 Commander", u"Zentor Q-5",
         u"Описание", true, u"D:\\Shell\\Programs\\Zentor Q-5\\Zentor Q-5 Commander.desktop",
         u"D:\\Shell\\Desktop\\Zentor Q-5 Commander.desktop", u"C:\\Korvane\\Q5Cmd\\Q5_Cmd.exe",
         u"C:\\Korvane\\Q5Cmd\\Q5_Cmd.exe", u"C:\\Korvane\\Q5Cmd", u"Описание"},
        {"no link name, an icon, no group", u"C:\\P\\\\", u"prog", u"app.ico", u"", u"", u"", true,
         u"D:\\Shell\\Programs\\prog.desktop", u"D:\\Shell\\Desktop\\prog.desktop", u"C:\\P\\prog.exe",
         u"C:\\P\\app.ico", u"C:\\P", u"prog"},
        {"no desktop shortcut", u"C:\\P", u"prog", u"", u"Link", u"Group", u"d", false,
         u"D:\\Shell\\Programs\\Group\\Link.desktop", nullptr, u"C:\\P\\prog.exe", u"C:\\P\\prog.exe",
         u"C:\\P", u"d"},
    };
    for (const Case& c : cases) {
        // The listing below takes in all of Shell, so files left by the previous row would fail
        // this one.
        fs::remove_all(D() / "Shell/Programs");
        fs::remove_all(D() / "Shell/Desktop");
        fs::create_directories(D() / "Shell/Desktop");
        fs::create_directories(D() / "Shell/Programs");
        CLinkManager links;
        // The program comes before the folder here, the reverse of the table's order. False is
        // expected although files are written, so the checks go by the record and the disk.
        EXPECT_FALSE(links.ManageLinks(true, c.program, c.folder, c.icon, c.link, c.group, u"", u"exe",
                                       c.desktop, c.description));
        // In the second row the folder ends in two backslashes, yet the target must be
        // C:\P\prog.exe and the working folder C:\P. With no link name or description given, both
        // fall back to prog.
        EXPECT_EQ(links.m_strTarget, CString(c.target)) << c.name;
        EXPECT_EQ(links.m_strIconFile, CString(c.iconFile)) << c.name;
        EXPECT_EQ(links.m_strWorkingDir, CString(c.workingDir)) << c.name;
        EXPECT_EQ(links.m_strDescription, CString(c.descriptionOut)) << c.name;
        // The record has room for one link path: the desktop entry's when one is made, otherwise
        // the menu entry's.
        EXPECT_EQ(links.m_strLinkFile, CString(c.desktop ? c.desktopFile : c.groupFile)) << c.name;
        std::vector<std::string> expected{Text(c.groupFile)};
        if (c.desktopFile) expected.push_back(Text(c.desktopFile));
        std::vector<std::string> written;
        // Lists every file under Shell, so a stray extra file fails as surely as a missing one.
        for (auto& e : fs::recursive_directory_iterator(D() / "Shell"))
            if (e.is_regular_file())
                written.push_back(Text(CString(q5::UnmapPath(e.path().string()).c_str())));
        // Directory iteration has no fixed order, so both lists are sorted before they are
        // compared.
        std::sort(written.begin(), written.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(written, expected) << c.name;
    }
}

TEST_F(Shortcuts, TheEntryParsesBackAndValidates) {
    // A program folder whose Linux path holds what Exec must quote.
    const std::string folder = m_roots.Root() + "/odd $dir \"q\" `b` 50%";
    fs::create_directories(folder);
    // The manager takes Windows paths, so the odd Linux folder is first given its Windows form.
    const CString windowsFolder = CString(q5::UnmapPath(folder).c_str());
    CLinkManager links;
    links.ManageLinks(true, u"Q5_Cmd", windowsFolder, u"", u"Zentor Q-5 Commander", u"Zentor Q-5", u"",
                      u"exe", true, u"Вспомогательная программа Q-5 Commander");
    for (const fs::path& link : {GroupLink(), DesktopLink()}) {
        // Stops the test here, as the reads below need the file.
        ASSERT_TRUE(fs::exists(link)) << link;
        EXPECT_TRUE(Executable(link)) << link;
        std::string group;
        const auto keys = ParseEntry(Read(link), &group);
        EXPECT_EQ(group, "[Desktop Entry]");
        EXPECT_EQ(keys.at("Type"), "Application");
        EXPECT_EQ(keys.at("Name"), "Zentor Q-5 Commander");
        EXPECT_EQ(keys.at("Comment"), "Вспомогательная программа Q-5 Commander");
        // Blanks, quotes, the dollar sign, backticks and the percent sign must all survive as one
        // single argument.
        EXPECT_EQ(ExecArguments(keys.at("Exec")), std::vector<std::string>{folder + "/Q5_Cmd.exe"});
        EXPECT_EQ(keys.at("Path"), folder);
        // No icon was passed in. The entry then names a .png with the program's base name,
        // although the record in PathsOfTheRecord holds the .exe.
        EXPECT_EQ(keys.at("Icon"), folder + "/Q5_Cmd.png");
        EXPECT_EQ(keys.at("Terminal"), "false");
        // Together with the lookups above, which throw on a missing key, this allows exactly these
        // seven keys.
        EXPECT_EQ(keys.size(), 7u);
        EXPECT_EQ(Validate(link), "") << link;
    }
}

TEST_F(Shortcuts, InstallingTwiceOverwritesBoth) {
    UpdateShortcuts(true, u"C:\\Korvane\\Q5Cmd\\");
    // The first install's bytes are the reference for both files after the second one.
    const std::string first = Read(GroupLink());
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(Read(DesktopLink()), first);
    Write(GroupLink(), "stale");
    Write(DesktopLink(), "stale and longer than the entry itself, so that a write without truncation shows" +
                             std::string(400, 'x'));
    // The folder now lacks its trailing backslash; the entries must still come out byte for byte
    // the same.
    UpdateShortcuts(true, u"C:\\Korvane\\Q5Cmd");
    EXPECT_EQ(Read(GroupLink()), first);
    EXPECT_EQ(Read(DesktopLink()), first);
}

TEST_F(Shortcuts, RemovingWhenGoneChangesNothing) {
    // Gives the C: tree a foreign file, so that a removal reaching too far would show.
    Write(C() / "Other/file.txt", "f");
    const auto shellBefore = Tree(D() / "Shell");
    const auto cBefore = Tree(C());
    UpdateShortcuts(false, u"C:\\Korvane\\Q5Cmd\\");
    EXPECT_EQ(Tree(D() / "Shell"), shellBefore);
    EXPECT_EQ(Tree(C()), cBefore);
}

// The removal takes the menu folder the install made, and nothing else: a
// folder the user put something in stays, with it.
TEST_F(Shortcuts, RemovingTakesTheMenuFolderOnlyWhenEmpty) {
    UpdateShortcuts(true, u"C:\\Korvane\\Q5Cmd\\");
    ASSERT_TRUE(fs::exists(GroupLink()));
    UpdateShortcuts(false, u"C:\\Korvane\\Q5Cmd\\");
    EXPECT_FALSE(fs::exists(GroupLink().parent_path()));
    // The removal stops at the group's folder: its parent stays even when nothing is left in it.
    EXPECT_TRUE(fs::is_directory(D() / "Shell/Programs"));

    // The group folder is gone by now, so this install has to make it again.
    UpdateShortcuts(true, u"C:\\Korvane\\Q5Cmd\\");
    Write(GroupLink().parent_path() / "mine.desktop", "the user's");
    UpdateShortcuts(false, u"C:\\Korvane\\Q5Cmd\\");
    EXPECT_FALSE(fs::exists(GroupLink()));
    EXPECT_EQ(Read(GroupLink().parent_path() / "mine.desktop"), "the user's");
}

TEST_F(Shortcuts, TheCleanUpRemovesOnlyEmptySubFoldersOfTheProgramFolder) {
    UpdateShortcuts(true, u"C:\\Korvane\\Q5Cmd\\");
    fs::create_directories(C() / "Korvane/Q5Cmd/Empty1");
    fs::create_directories(C() / "Korvane/Q5Cmd/Empty2");
    Write(C() / "Korvane/Q5Cmd/Full/a.txt", "a");
    // Nested holds only an empty folder, but is not empty itself. The clean-up looks at direct sub
    // folders alone, so both must stay.
    fs::create_directories(C() / "Korvane/Q5Cmd/Nested/Empty");
    // An empty neighbour of the program folder, which must survive both removals.
    fs::create_directories(C() / "Korvane/Beside");
    UpdateShortcuts(false, u"C:\\Korvane\\Q5Cmd\\");
    EXPECT_FALSE(fs::exists(GroupLink()));
    EXPECT_FALSE(fs::exists(DesktopLink()));
    // Tree gives a folder as <dir> and a file as its bytes; Empty1 and Empty2 are absent because
    // they must be gone.
    const std::map<std::string, std::string> left{
        {"Full", "<dir>"}, {"Full/a.txt", "a"}, {"Nested", "<dir>"}, {"Nested/Empty", "<dir>"}};
    EXPECT_EQ(Tree(C() / "Korvane/Q5Cmd"), left);
    EXPECT_TRUE(fs::is_directory(C() / "Korvane/Beside"));

    // A program folder left with nothing in it goes too.
    fs::remove_all(C() / "Korvane/Q5Cmd/Full");
    // Nested is now an empty direct sub folder, so the next removal can take it and then the
    // program folder itself.
    fs::remove_all(C() / "Korvane/Q5Cmd/Nested/Empty");
    UpdateShortcuts(false, u"C:\\Korvane\\Q5Cmd");
    EXPECT_FALSE(fs::exists(C() / "Korvane/Q5Cmd"));
    EXPECT_TRUE(fs::is_directory(C() / "Korvane/Beside"));
}

TEST_F(Shortcuts, AnUnreadableShellFolderSkipsItsShortcut) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyEx(HKEY_CURRENT_USER, kShellFoldersKey, 0, KEY_WRITE, &key), ERROR_SUCCESS);
    // A number where a path string belongs makes the Programs value unreadable.
    const DWORD number = 5;
    ::RegSetValueEx(key, u"Programs", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    ::RegCloseKey(key);
    // 303 characters in all, more than the 260 of MAX_PATH.
    const CString tooLong = CString(u"D:\\") + CString(std::u16string(300, u'x').c_str());
    SetShellFolder(u"Desktop", tooLong);
    EXPECT_TRUE(ShellFolder(u"Programs").IsEmpty());
    EXPECT_TRUE(ShellFolder(u"Desktop").IsEmpty());
    UpdateShortcuts(true, u"C:\\Korvane\\Q5Cmd\\");
    // Searches the whole test root, not just Shell, since an empty folder name could send an entry
    // anywhere.
    for (auto& e : fs::recursive_directory_iterator(m_roots.Root()))
        EXPECT_NE(e.path().extension(), ".desktop") << e.path();

    // One readable folder: its shortcut alone.
    SetShellFolder(u"Desktop", u"D:\\Shell\\Desktop");
    UpdateShortcuts(true, u"C:\\Korvane\\Q5Cmd\\");
    EXPECT_TRUE(fs::exists(DesktopLink()));
    EXPECT_FALSE(fs::exists(GroupLink()));
}

TEST_F(Shortcuts, WithoutRegistryValuesTheDesktopsOwnPlaces) {
    ASSERT_EQ(::RegDeleteKey(HKEY_CURRENT_USER, kShellFoldersKey), ERROR_SUCCESS);
    // HOME points into the test root, so the real user's folders are not used.
    const std::string home = m_roots.Root() + "/home";
    ScopedEnv homeEnv("HOME", home);
    struct Case {
        const char* name;
        std::string dataHome, configHome, userDirs;
        std::string programs, desktop;
    } cases[] = {
        {"defaults", "", "", "", home + "/.local/share/applications", home + "/Desktop"},
        {"XDG folders", m_roots.Root() + "/data", m_roots.Root() + "/config",
         "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n",
         m_roots.Root() + "/data/applications", home + "/Рабочий стол"},
        {"relative XDG_DATA_HOME is ignored", "data", "", "", home + "/.local/share/applications",
         home + "/Desktop"},
        {"absolute desktop", "", "", "XDG_DESKTOP_DIR=\"" + m_roots.Root() + "/abs\"\n",
         home + "/.local/share/applications", m_roots.Root() + "/abs"},
    };
    for (const Case& c : cases) {
        ScopedEnv data("XDG_DATA_HOME", c.dataHome);
        ScopedEnv config("XDG_CONFIG_HOME", c.configHome);
        // Also drops the user-dirs.dirs a previous row may have left under .config.
        fs::remove_all(home);
        if (!c.userDirs.empty())
            Write(fs::path(c.configHome.empty() ? home + "/.config" : c.configHome) / "user-dirs.dirs",
                  c.userDirs);
        // Only the desktop folder is made beforehand; the install has to create the applications
        // folder itself.
        fs::create_directories(c.desktop);
        EXPECT_EQ(q5::MapPath(std::u16string(ShellFolder(u"Programs").GetString())), c.programs) << c.name;
        EXPECT_EQ(q5::MapPath(std::u16string(ShellFolder(u"Desktop").GetString())), c.desktop) << c.name;
        UpdateShortcuts(true, u"C:\\Korvane\\Q5Cmd\\");
        EXPECT_TRUE(fs::exists(c.programs + "/Zentor Q-5/Zentor Q-5 Commander.desktop")) << c.name;
        EXPECT_TRUE(fs::exists(c.desktop + "/Zentor Q-5 Commander.desktop")) << c.name;
        UpdateShortcuts(false, u"C:\\Korvane\\Q5Cmd\\");
        EXPECT_FALSE(fs::exists(c.programs + "/Zentor Q-5/Zentor Q-5 Commander.desktop")) << c.name;
        EXPECT_FALSE(fs::exists(c.desktop + "/Zentor Q-5 Commander.desktop")) << c.name;
        // These three lie outside home, so the clearing at the top of the loop would not reach
        // them.
        fs::remove_all(m_roots.Root() + "/data");
        fs::remove_all(m_roots.Root() + "/config");
        fs::remove_all(m_roots.Root() + "/abs");
    }
}

} // namespace
