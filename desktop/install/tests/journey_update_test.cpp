// Journey "install and update", the update's steps: a delivery-like
// "Zavovid" carrying the stand-in replaces the software of an instrument
// root the stand-in recorded on, keeping its archive and identity; then the
// stand-in copy that the update put on the card records a session there.
#include "RemoteFixture.h"

#include "Update.h"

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

TEST_F(UpdateJourney, TheUpdatedStandInRecordsOnTheUpdatedCard) {
    const std::string root = StandInRoot();
    ASSERT_FALSE(root.empty());
    fs::remove_all(device);
    fs::copy(root, device, fs::copy_options::recursive);
    const std::string e1 = device + "/SD_CARD/Korvane/E1";
    WriteFile(e1 + "/zentor-q5", "the previous software");
    const auto archive = Tree(e1 + "/DATA");
    const std::string identity = ReadFile(e1 + "/MetReg.ini");
    const auto before = Sessions(e1 + "/DATA");
    ASSERT_EQ(before.size(), 1u);

    // The delivery: the stand-in in the card tree (zentor-q5 and the
    // zentor-q5-main it starts), and the base descriptor that the delivery
    // ships.
    const std::string program = std::string(Q5_BIN_DIR) + "/zentor-q5";
    fs::create_directories(installer + "/Zavovid/Korvane/E1");
    for (const char* name : {"zentor-q5", "zentor-q5-main"})
        fs::copy_file(std::string(Q5_BIN_DIR) + "/" + name, installer + "/Zavovid/Korvane/E1/" + name);
    fs::copy_file(std::string(Q5_BIN_DIR) + "/../delivery/UPDATE0000.txt", installer + "/UPDATE0000.txt");

    TextWnd status(u"");
    CInstrumentUpdate update(u"C:\\Inst");
    update.UpdateInstrument(&status);
    CString result;
    status.GetWindowText(result);
    ASSERT_EQ(result, CString(kUpdateDone));
    EXPECT_EQ(Tree(e1 + "/DATA"), archive);
    EXPECT_EQ(ReadFile(e1 + "/MetReg.ini"), identity);
    EXPECT_EQ(ReadFile(e1 + "/zentor-q5"), ReadFile(program));
    EXPECT_EQ(ReadFile(e1 + "/zentor-q5-main"), ReadFile(program + "-main"));
    EXPECT_FALSE(fs::exists(e1 + "/EXCHANGE.dat"));

    // A folder-backed device keeps no execute bit: the instrument runs what
    // its card holds, so the test marks the copies as programs.
    for (const char* name : {"/zentor-q5", "/zentor-q5-main"})
        fs::permissions(e1 + name, fs::perms::owner_exec, fs::perm_options::add);
    fs::create_directories(roots.Root() + "/run2");
    const std::string line = "Q5_INSTRUMENT_ROOT='" + device + "' Q5_REGISTRY_ROOT='" + roots.Root() +
                             "/registry2' Q5_RUNTIME_DIR='" + roots.Root() + "/run2' Q5_AUDIO=null Q5_DISPLAY=headless '" +
                             e1 + "/zentor-q5' --quiet --seconds 10 > '" + roots.Root() + "/out.txt' 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0) << ReadFile(roots.Root() + "/out.txt");
    const auto after = Sessions(e1 + "/DATA");
    EXPECT_EQ(after.size(), 2u);
    EXPECT_TRUE(std::includes(after.begin(), after.end(), before.begin(), before.end()));
    // The recorded session is still the same bytes beside the new one (the
    // folders' statistics caches count the new one too).
    for (const auto& [name, bytes] : archive)
        if (fs::path(name).filename() != "FolderParam.ttt") {
            EXPECT_EQ(ReadFile(e1 + "/DATA/" + name), bytes) << name;
        }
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
