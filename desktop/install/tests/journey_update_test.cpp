// Journey "install and update", the update's steps: the delivery as built
// replaces the software of an instrument root the stand-in recorded on,
// keeping its archive, identity, set-ups and event log; then the programs
// that the update put on the card run from there.
#include "RemoteFixture.h"

#include "Update.h"

#include <sys/wait.h>

#include <sstream>

namespace {

using namespace remote_test;

class UpdateJourney : public RemoteTest {};

// Session folders below a card's archive ("DATA\<month>\<day>\<time>").
std::set<std::string> Sessions(const std::string& data) {
    std::set<std::string> out;
    std::error_code e;
    for (const auto& month : fs::directory_iterator(data, e))
        for (const auto& day : fs::directory_iterator(month.path(), e))
            for (const auto& time : fs::directory_iterator(day.path(), e))
                if (time.is_directory())
                    out.insert(fs::relative(time.path(), data).string());
    return out;
}

// Runs a command line through the shell with its output to a file of the
// roots; its exit code (-1 when it did not end by itself).
int Shell(const std::string& line, const std::string& out) {
    const int status = std::system((line + " > '" + out + "' 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The update from the delivery as built (its "Zavovid" tree and its
// descriptor, nothing picked by hand) of an instrument that recorded with its
// event log on and keeps its regimes' set-ups: the set-ups, the event log,
// the archive and the identity stay byte for byte, Tobrix started from the
// card shows the same events as before, and the stand-in started from the
// card records there. A delivery that lacks what the instrument needs to run
// (zentor-q5-main, a library) fails here.
TEST_F(UpdateJourney, TheUpdatedStandInRecordsOnTheUpdatedCard) {
    const std::string root = StandInRoot();
    ASSERT_FALSE(root.empty());
    const std::string delivery = std::string(Q5_BIN_DIR) + "/../delivery";
    ASSERT_TRUE(fs::exists(delivery + "/Zavovid/Korvane/E1")) << "the delivery was not built";
    fs::remove_all(device);
    fs::copy(root, device, fs::copy_options::recursive);
    const std::string e1 = device + "/SD_CARD/Korvane/E1";
    WriteFile(e1 + "/zentor-q5", "the previous software");
    WriteFile(e1 + "/tobrix", "the previous viewer");
    const std::string env = "Q5_INSTRUMENT_ROOT='" + device + "' Q5_AUDIO=null Q5_DISPLAY=headless ";
    const std::string out = roots.Root() + "/out.txt";

    // The instrument records with its event log on (a second session), and
    // its regimes keep their set-ups as its dialogs write them.
    fs::create_directories(roots.Root() + "/run1");
    ASSERT_EQ(Shell(env + "Q5_REGISTRY_ROOT='" + roots.Root() + "/registry1' Q5_RUNTIME_DIR='" + roots.Root() +
                        "/run1' '" + Q5_BIN_DIR + "/zentor-q5' --quiet --log --seconds 10",
                    out),
              0)
        << ReadFile(out);
    ASSERT_GT(fs::file_size(e1 + "/error.log"), 0u);
    WriteInstrumentSetUps(e1);
    // All but the previous software and the imitation's inputs (written
    // again where missing) is the user's.
    std::map<std::string, std::string> kept = Tree(e1);
    for (const char* name : {"zentor-q5", "tobrix", "EXCHANGE.dat", "ImpulsSimul.Dat", "JitterSimul.Dat"})
        ASSERT_EQ(kept.erase(name), 1u) << name;
    ASSERT_TRUE(kept.contains("error.dat") && kept.contains("MetReg.ini"));
    const auto before = Sessions(e1 + "/DATA");
    ASSERT_EQ(before.size(), 2u);

    // What Tobrix lists of that log ("Вкл." shows every event), and what it
    // shows of no log at all.
    const std::string shots = roots.Root() + "/shots";
    fs::create_directories(shots + "/empty");
    const auto tobrix = [&](const std::string& instrument, const std::string& program, const std::string& shot) {
        const std::string script = shots + "/" + shot + ".txt";
        WriteFile(script, "wait \"Tobrix\"\npress 1005\nshot " + shots + "/" + shot + ".png\n");
        return Shell("Q5_INSTRUMENT_ROOT='" + instrument + "' Q5_DISPLAY=headless Q5_INPUT_SCRIPT='" + script + "' '" +
                         program + "'",
                     out);
    };
    ASSERT_EQ(tobrix(shots + "/empty", std::string(Q5_BIN_DIR) + "/tobrix", "empty"), 0) << ReadFile(out);
    ASSERT_EQ(tobrix(device, std::string(Q5_BIN_DIR) + "/tobrix", "before"), 0) << ReadFile(out);
    ASSERT_NE(ReadFile(shots + "/before.png"), ReadFile(shots + "/empty.png")) << "Tobrix lists no event";

    // The delivery as built, beside the installer.
    fs::copy(delivery + "/Zavovid", installer + "/Zavovid", fs::copy_options::recursive);
    fs::copy_file(delivery + "/UPDATE0000.txt", installer + "/UPDATE0000.txt");
    TextWnd status(u"");
    CInstrumentUpdate update(u"C:\\Inst");
    EXPECT_EQ(update.UpdateInstrument(&status), UpdateOutcome::Done);
    CString result;
    status.GetWindowText(result);
    ASSERT_EQ(result, CString(kUpdateDone));
    for (const auto& [name, bytes] : kept)
        EXPECT_TRUE(ReadFile(e1 + "/" + name) == bytes) << name << " changed";
    for (const auto& [name, bytes] : Tree(installer + "/Zavovid/Korvane/E1"))
        EXPECT_TRUE(ReadFile(e1 + "/" + name) == bytes) << name << " is not the delivery's";
    EXPECT_FALSE(fs::exists(e1 + "/EXCHANGE.dat"));

    // A folder-backed device keeps no execute bit: the instrument runs what
    // its card holds, so the test marks the delivered programs as the README
    // has the user do.
    for (const char* name : {"/zentor-q5", "/zentor-q5-main", "/tobrix"})
        fs::permissions(e1 + name, fs::perms::owner_exec, fs::perm_options::add);
    ASSERT_EQ(tobrix(device, e1 + "/tobrix", "after"), 0) << ReadFile(out);
    EXPECT_TRUE(ReadFile(shots + "/after.png") == ReadFile(shots + "/before.png"))
        << "Tobrix shows other events after the update (" << shots << ")";

    // The loader names each library it starts: none may come from the
    // build (a library the program loads by name is looked for there too).
    fs::create_directories(roots.Root() + "/run2");
    ASSERT_EQ(Shell(env + "LD_DEBUG=libs Q5_REGISTRY_ROOT='" + roots.Root() + "/registry2' Q5_RUNTIME_DIR='" +
                        roots.Root() + "/run2' '" + e1 + "/zentor-q5' --quiet --seconds 10",
                    out),
              0)
        << ReadFile(out);
    const std::string loaded = ReadFile(out);
    const std::string bin = fs::canonical(Q5_BIN_DIR).string() + "/";
    ASSERT_NE(loaded.find("calling init: " + fs::canonical(e1).string() + "/libq5_base.so"), std::string::npos)
        << loaded;
    for (std::size_t at = loaded.find("calling init: "); at != std::string::npos;
         at = loaded.find("calling init: ", at + 1)) {
        const std::string path = loaded.substr(at + 14, loaded.find('\n', at) - at - 14);
        EXPECT_FALSE(path.starts_with(bin)) << path << " is loaded from the build, not from the instrument";
    }
    const auto after = Sessions(e1 + "/DATA");
    EXPECT_EQ(after.size(), 3u);
    EXPECT_TRUE(std::includes(after.begin(), after.end(), before.begin(), before.end()));
    // The recorded sessions are still the same bytes beside the new one (the
    // folders' statistics caches count the new one too).
    for (const auto& [name, bytes] : kept)
        if (name.starts_with("DATA/") && fs::path(name).filename() != "FolderParam.ttt") {
            EXPECT_TRUE(ReadFile(e1 + "/" + name) == bytes) << name;
        }
}

// Everything of the user's on the card, by path relative to the card: the
// files below each kept folder and each kept file.
std::map<std::string, std::string> KeptFiles(const std::string& card, const std::set<std::string>& kept) {
    std::map<std::string, std::string> out;
    for (const std::string& path : kept) {
        if (fs::is_directory(card + "/" + path)) {
            for (const auto& [name, bytes] : Tree(card + "/" + path))
                out[path + "/" + name] = bytes;
        } else {
            out[path] = ReadFile(card + "/" + path);
        }
    }
    return out;
}

// The update with the delivery as built keeps every folder and file of the
// user's byte for byte, seen from both sides: what the instrument itself
// keeps for its user (tests/user-files.sh: what the stand-in writes as its
// user works, and the set-up and profile folders its code names; a name the
// shipped descriptor lost or misspelt shows here), and each folder and file
// the shipped descriptor names, the archive too, each holding a file of the
// user's.
TEST_F(UpdateJourney, TheShippedUpdateKeepsEveryFolderAndFileOfTheUsers) {
    const std::string delivery = std::string(Q5_BIN_DIR) + "/../delivery";
    ASSERT_TRUE(fs::exists(delivery + "/Zavovid/Korvane/E1")) << "the delivery was not built";
    fs::remove_all(device);
    const std::string card = device + "/SD_CARD";
    const std::string e1 = card + "/Korvane/E1";
    fs::create_directories(e1);
    const std::string list = roots.Root() + "/kept.txt";
    const std::string out = roots.Root() + "/out.txt";
    const std::string script = (fs::path(Q5_TEST_DATA_DIR) / "../user-files.sh").lexically_normal().string();
    ASSERT_EQ(Shell("Q5_REGISTRY_ROOT='" + roots.Root() + "/registry' bash '" + script + "' '" + Q5_BIN_DIR + "' '" +
                        device + "' '" + list + "'",
                    out),
              0)
        << ReadFile(out);
    std::set<std::string> kept;
    {
        std::istringstream lines(ReadFile(list));
        for (std::string line; std::getline(lines, line);)
            kept.insert(line);
    }
    // The instrument's side holds at least its set-ups of every kind and
    // what its user's work wrote.
    for (const char* path : {"Korvane/E1/INI_A_F", "Korvane/E1/INI_IMIT", "Korvane/E1/JITTER", "Korvane/E1/ADC",
                             "Korvane/E1/P862", "Korvane/E1/error.log", "Korvane/E1/MetReg.ini"})
        EXPECT_TRUE(kept.contains(path)) << path << " was not found as the user's";

    // The descriptor's side: each folder it keeps (the AutoCopy folder at
    // the card's top) and each file, as named there.
    const std::string shipped = ReadFile(delivery + "/UPDATE0000.txt");
    std::size_t named = 0;
    {
        std::istringstream lines(shipped);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::size_t eq = line.find('=');
            const std::string key = line.substr(0, eq == std::string::npos ? 0 : eq), value = line.substr(eq + 1);
            const bool folder = key.starts_with("ExcludeFolder"), file = key.starts_with("ExcludeFile");
            if (!(folder || file) || value.empty()) continue;
            ++named;
            const std::string path = value == "AutoCopy" ? value : "Korvane/E1/" + value;
            kept.insert(path);
            if (folder) {
                WriteFile(card + "/" + path + "/the user's.bin", Pattern(300, unsigned(named)));
            } else if (!fs::exists(card + "/" + path)) {
                WriteFile(card + "/" + path, Pattern(60, unsigned(named)));
            }
        }
    }
    EXPECT_EQ(named, 32u);
    const auto before = KeptFiles(card, kept);
    ASSERT_GT(before.size(), kept.size());

    fs::copy(delivery + "/Zavovid", installer + "/Zavovid", fs::copy_options::recursive);
    fs::copy_file(delivery + "/UPDATE0000.txt", installer + "/UPDATE0000.txt");
    TextWnd status(u"");
    CInstrumentUpdate update(u"C:\\Inst");
    EXPECT_EQ(update.UpdateInstrument(&status), UpdateOutcome::Done);
    const auto after = KeptFiles(card, kept);
    for (const auto& [path, bytes] : before) {
        const auto found = after.find(path);
        EXPECT_TRUE(found != after.end() && found->second == bytes)
            << path << (found == after.end() ? " was deleted" : " changed");
    }
    EXPECT_TRUE(fs::exists(e1 + "/zentor-q5")) << "the update did not install";
}

// The delivery holds the programs' files only: nothing hidden of the source
// tree ends up on the instrument or the PC.
TEST(Delivery, CarriesNoHiddenFiles) {
    const fs::path delivery = fs::path(Q5_BIN_DIR) / ".." / "delivery";
    ASSERT_TRUE(fs::exists(delivery / "Zavovid" / "Korvane" / "E1" / "Lumetra"));
    std::vector<std::string> hidden;
    for (const auto& entry : fs::recursive_directory_iterator(delivery))
        if (entry.path().filename().string().starts_with("."))
            hidden.push_back(fs::relative(entry.path(), delivery).string());
    EXPECT_EQ(hidden, std::vector<std::string>{});
}

} // namespace
