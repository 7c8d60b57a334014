// The main window's import command through the real remote-API library over
// a temporary device folder: the order of its steps, what it hands the import
// dialog, its failures, the local drives it offers and the import mask kept.
#include "CommanderFixture.h"

#include "ModuleIdentity.h"
#include "PreCopy.h"
#include "RemoteDir.h"
#include "RemoteLink.h"
#include "VN4Import.h"

#include <platform/dialog.h>

#include <functional>
#include <optional>

namespace {

using namespace vn4_test;

const std::u16string kNoInstrumentData = u"Отсутствуют данные на Zentor Q-5";
// The trailing space belongs to the text: the tests compare box texts whole, so trimming it here
// makes the expected lists differ.
const std::u16string kNoData = u"Отсутствуют данные ";
const std::u16string kNoRapi = u"Не найдена rapi.dll.\nУстановите на Вашем PC ActiveSync";

// An identity record as the instrument stores it: number 12-01 (bytes 01 0C
// at offset 2), the cable option in bit 0 of byte 9 when asked.
std::vector<BYTE> IdentityBytes(bool cable, std::size_t size = 80) {
    // The size must be at least 4, since bytes 2 and 3 are written unconditionally; only byte 9
    // depends on the size. A 10-byte record is thus the shortest that can carry the option.
    std::vector<BYTE> b(size, 0);
    b[2] = 0x01;
    b[3] = 0x0C;
    if (cable && size > 9)
        b[9] = 0x01;
    return b;
}

// What the command handed the import dialog, and the state around it.
struct DialogSeen {
    // Only compared with the window's own globals, to show that the dialog shares them instead of
    // getting others.
    CGlobals* globals = nullptr;
    CString serial;
    // The tests expect 0 or 1 here and in the two cable members, so a starting value of -1 shows
    // up if a member was not filled in.
    int connection = -1;
    int mask = 0;
    int remoteCable = -1;
    int localCable = -1;
    CString prefix;
    std::vector<CString> roots;
    bool localSources = false;
    bool connected = false;
    bool cardFolder = false;      // the instrument folder is searched on its card
    std::size_t settingsSize = 0; // "PreCopy.ini" as the dialog came up
};

class ImportCommand : public Commander {
protected:
    // Sets up a device whose card folder exists but holds no identity; a test that wants one
    // writes it with InstrumentIdentity. The variables, the library and the modal hook are all in
    // place before a test opens the window, because an import can start as soon as messages are
    // pumped.
    void SetUp() override {
        Commander::SetUp();
        RegisterPreCopyResources();
        RegisterRemoteDirResources();
        device = m_roots.Root() + "/device";
        fs::create_directories(device + "/SD_Card/Korvane/E1");
        ::setenv("Q5_RAPI_ROOT", device.c_str(), 1);
        ::setenv("Q5_CARDS", "SD_Card", 1);
        ::unsetenv("Q5_RAPI_PROCESSOR");
        ::setenv("Q5_REMOVABLE_DRIVES", "E,F,G,H", 1);
        PlaceRapi();
        // The hook answers the dialogs from inside their modal run, so Import() returns without
        // anyone at the screen.
        q5::ui::SetModalHook([this](HWND dlg, UINT id) { OnModal(dlg, id); });
    }
    void TearDown() override {
        // The hook holds this fixture's pointer, so it is taken out before anything else is torn
        // down.
        q5::ui::SetModalHook(nullptr);
        // Closes a link that a test ended early may have left open, while the device variables
        // still stand.
        CloseConnection();
        for (const char* v : {"Q5_RAPI_ROOT", "Q5_CARDS", "Q5_RAPI_PROCESSOR", "Q5_REMOVABLE_DRIVES"})
            ::unsetenv(v);
        Commander::TearDown();
    }

public:
    // Public, like the helpers below, because the failure cases' lambdas reach them through an
    // ImportCommand reference. The link must not exist yet: create_symlink throws on a name
    // already taken, so call this again only after RemoveRapi.
    void PlaceRapi() {
        const std::string folder = m_roots.Drive('C') + "/Windows/System32";
        fs::create_directories(folder);
        fs::create_symlink(std::string(Q5_BIN_DIR) + "/librapi.so", folder + "/rapi.dll");
    }
    // Without the library any attempt to open the link shows its box.
    void RemoveRapi() { fs::remove(m_roots.Drive('C') + "/Windows/System32/rapi.dll"); }
    // Empty bytes still write a file, of length zero. That differs from having no file, and the
    // failure cases test both.
    void InstrumentIdentity(const std::vector<BYTE>& bytes) {
        WriteBytes(device + "/SD_Card/Korvane/E1/MetReg.ini", bytes.data(), bytes.size());
    }
    // A drive holding an instrument's data folder with this identity.
    void DriveIdentity(char letter, const std::vector<BYTE>& bytes) {
        // On a drive the identity lies one folder deeper, in DATA, than on the instrument's card.
        WriteBytes(m_roots.Drive(letter) + "/Korvane/E1/DATA/MetReg.ini", bytes.data(), bytes.size());
    }
    std::string SettingsFile() const { return ProgramFile("PreCopy.ini"); }
    // Writes the settings file as the raw bytes of the record. PreparePreCopy fills the whole
    // record first and the kind, filter and date are set over it; in the other order its values
    // could replace them.
    void StoreSettings(int kind, int filter, WORD year, WORD month, WORD day) {
        tagPreCopy rec{};
        SYSTEMTIME now{};
        PreparePreCopy(rec, nullptr, 0, CString(), now);
        rec.iKind = kind;
        rec.iDateFilter = filter;
        rec.stDate.wYear = year;
        rec.stDate.wMonth = month;
        rec.stDate.wDay = day;
        WriteBytes(SettingsFile(), &rec, sizeof rec);
    }

    // Runs the command as the button does.
    void Import() { m_dlg->SendMessage(WM_COMMAND, CVN4DlgV::IDC_IMPORT, 0); }

    // Notes each dialog with the state of the link at the moment it comes up, so that `steps`
    // shows both the order of the dialogs and when the link was opened. A run over the link gives
    // "settings", then "import, connected".
    void OnModal(HWND dlg, UINT id) {
        if (id == CPreCopy::IDD) {
            steps.push_back(RapiConnected() ? "settings, connected" : "settings");
            // Runs before the answer is clicked, so that OK or Cancel finds the dialog with the
            // changed choices.
            if (settingsAct)
                settingsAct(dlg);
            ::SendMessage(::GetDlgItem(dlg, int(settingsAnswer)), BM_CLICK, 0, 0);
        } else if (id == CRemoteDir::IDD) {
            steps.push_back(RapiConnected() ? "import, connected" : "import");
            auto* d = dynamic_cast<CRemoteDir*>(CWnd::FromHandlePermanent(dlg));
            ASSERT_NE(d, nullptr);
            DialogSeen s;
            s.globals = d->m_pGlobals;
            s.serial = d->m_sSerial;
            s.connection = d->m_bConnection;
            s.mask = d->m_iKindMask;
            s.remoteCable = d->m_bRemoteCable;
            s.localCable = d->m_bLocalCable;
            s.prefix = d->m_sDatePrefix;
            s.roots = d->m_LocalRoots;
            s.localSources = d->m_bLocalSources;
            s.connected = RapiConnected();
            // A null folder leaves this false; otherwise the whole path must match, so the
            // program's folder does not count as the card's.
            s.cardFolder = RemoteInstrumentFolder() != nullptr &&
                           CString(RemoteInstrumentFolder()) == CString(u"\\SD_Card\\Korvane\\E1");
            // Read while the dialog is up: a full size here proves that the settings were written
            // before the import dialog, not after it.
            s.settingsSize = ReadBytes(SettingsFile()).size();
            seen = s;
            // Put into the dialog before it ends, as a choice of the user's would be. The dialog
            // then ends with IDCANCEL, and the tests still expect this mask in the state record:
            // it is kept without an OK.
            d->m_iKindMask = chosenMask;
            d->EndDialog(IDCANCEL);
        }
    }
    std::vector<std::u16string> BoxTexts() const {
        std::vector<std::u16string> out;
        for (const auto& b : m_boxes.Boxes())
            out.push_back(b.text);
        return out;
    }

    std::string device;
    std::vector<std::string> steps;
    std::function<void(HWND)> settingsAct;
    UINT settingsAnswer = IDOK;
    // Differs from the 0x5 a test stores beforehand and from the initial -1, so a mask carried
    // back from the dialog can be told from one left alone.
    int chosenMask = 0x18;
    // Empty until the import dialog comes up, which is how the tests tell whether it ran; reset it
    // before each import when one test runs several.
    std::optional<DialogSeen> seen;
};

// The word is little-endian, so its bit 0x100 is bit 0 of byte 9. Value 0xFE there makes the word
// 0xFE00, with the bit clear, while 0x01 in byte 8 makes it 0x0001; neither sets the option. Bytes
// 7 and 10 lie outside the word.
TEST(ImportParts, TheCableOptionIsBit0x100OfTheWordAtOffset8) {
    struct Case {
        std::size_t byte;
        BYTE value;
        bool cable;
    };
    for (const Case& c : {Case{9, 0x01, true}, Case{9, 0xFF, true}, Case{9, 0xFE, false}, Case{8, 0x01, false},
                          Case{10, 0x01, false}, Case{7, 0x01, false}}) {
        std::vector<BYTE> b = IdentityBytes(false);
        b[c.byte] = c.value;
        tagQ5Data d{};
        // Reads sizeof d bytes from an 80-byte buffer, so the record must not be larger than that.
        std::memcpy(&d, b.data(), sizeof d);
        EXPECT_EQ(vn4::ImportCableOption(d), c.cable) << "byte " << c.byte << " value " << int(c.value);
    }
}

TEST_F(ImportCommand, LocalDrivesAreCheckedForTheIdentityOfTheirDataFolder) {
    struct Case {
        const char* name;
        std::vector<std::pair<char, std::vector<BYTE>>> drives; // letter, identity (none when empty)
        std::vector<std::u16string> roots;
        bool any, cable;
    };
    // A drive without an identity keeps its place in the list as "?". An identity of whatever size
    // tried here makes the drive count, but the option is taken only from one of exactly 80 bytes:
    // 79 and 81 bytes with the bit set give no cable. In the last case E: becomes "?", F: brings
    // the option and the 10 bytes on G: still count, so both flags are true for the scan as a
    // whole.
    const std::vector<Case> cases = {
        {"no identity", {{'E', {}}}, {u"?"}, false, false},
        {"80 bytes with the option", {{'E', IdentityBytes(true)}}, {u"E:"}, true, true},
        {"80 bytes without it", {{'E', IdentityBytes(false)}}, {u"E:"}, true, false},
        {"81 bytes count, without the option", {{'E', IdentityBytes(true, 81)}}, {u"E:"}, true, false},
        {"79 bytes count, without the option", {{'E', IdentityBytes(true, 79)}}, {u"E:"}, true, false},
        {"one of two",
         {{'E', {}}, {'F', IdentityBytes(true)}, {'G', IdentityBytes(false, 10)}},
         {u"?", u"F:", u"G:"},
         true,
         true},
    };
    for (const Case& c : cases) {
        std::vector<CString> roots;
        for (const auto& [letter, bytes] : c.drives) {
            // The cases reuse the same letters, so an identity left from the case before would
            // make an empty drive count.
            fs::remove_all(m_roots.Drive(letter));
            fs::create_directories(m_roots.Drive(letter));
            // Here empty bytes mean no file at all, not a file of length zero.
            if (!bytes.empty())
                DriveIdentity(letter, bytes);
            roots.push_back(CString(std::u16string{char16_t(letter), u':'}.c_str()));
        }
        const vn4::ImportLocalSources s = vn4::ScanImportSources(roots);
        std::vector<std::u16string> texts;
        for (const CString& r : s.roots)
            texts.emplace_back(r.GetString());
        EXPECT_EQ(texts, c.roots) << c.name;
        EXPECT_EQ(s.any, c.any) << c.name;
        EXPECT_EQ(s.cable, c.cable) << c.name;
    }
}

TEST_F(ImportCommand, AnAddressImportsOverTheLinkAtStartInTheCommandsOrder) {
    InstrumentIdentity(IdentityBytes(true));
    fs::create_directories(m_roots.Drive('E'));
    DriveIdentity('F', IdentityBytes(false));
    ASSERT_FALSE(fs::exists(SettingsFile()));
    CVN4DlgV& w = Open(u"169.254.2.7");
    // Set between Open and Pump: the import is only posted by then, so it still picks this mask up
    // when the messages run.
    w.Setup()->iImportMask = 0x5;
    Pump(); // the posted import runs
    // The settings come first, with no link; the dialog over an open link
    // after the settings were written; the link closed afterwards.
    EXPECT_EQ(steps, (std::vector<std::string>{"settings", "import, connected"}));
    EXPECT_FALSE(RapiConnected());
    EXPECT_FALSE(RapiLoaded());
    EXPECT_TRUE(m_boxes.Texts().empty());
    ASSERT_TRUE(seen.has_value());
    // The size of the whole settings record, checked against sizeof(tagPreCopy) further down.
    EXPECT_EQ(seen->settingsSize, 1064u);
    EXPECT_TRUE(seen->cardFolder); // processor type 2336: below "\SD_Card\Korvane\E1"
    EXPECT_EQ(seen->globals, w.Globals());
    // The last four digits come from the identity's bytes 01 0C, read as 12 and 01.
    EXPECT_EQ(std::u16string(seen->serial.GetString()), u"0151201");
    EXPECT_EQ(seen->connection, 1);
    // The two options are kept apart: the instrument's identity was written with the option and
    // the one on F: without it, so a mix-up of the sources would swap these values.
    EXPECT_EQ(seen->remoteCable, 1);
    EXPECT_EQ(seen->localCable, 0);
    EXPECT_EQ(seen->mask, 0x5);
    EXPECT_TRUE(seen->prefix.IsEmpty());
    // C: has no instrument data, E: none either, F: holds it.
    std::vector<std::u16string> roots;
    for (const CString& r : seen->roots)
        roots.emplace_back(r.GetString());
    EXPECT_EQ(roots, (std::vector<std::u16string>{u"?", u"?", u"F:"}));
    EXPECT_TRUE(seen->localSources);
    // The dialog's mask is kept in the state record, the title restored.
    EXPECT_EQ(w.Setup()->iImportMask, 0x18);
    CString title;
    w.GetWindowText(title);
    EXPECT_EQ(title, CVN4DlgV::ProgramTitle());
    // The first import saved today's date, USB and the address first.
    const auto file = ReadBytes(SettingsFile());
    // Must hold before the copy below, which reads a full record from the file's bytes.
    ASSERT_EQ(file.size(), sizeof(tagPreCopy));
    tagPreCopy rec{};
    std::memcpy(&rec, file.data(), sizeof rec);
    EXPECT_EQ(rec.iKind, PRECOPY_KIND_USB);
    EXPECT_EQ(rec.iDateFilter, 0);
    SYSTEMTIME today{};
    ::GetLocalTime(&today);
    EXPECT_EQ(rec.stDate.wYear, today.wYear);
    EXPECT_EQ(rec.stDate.wDay, today.wDay);
    EXPECT_EQ(std::u16string(PreCopyAddressText(rec.Addr[0]).GetString()), u"169.254.2.7");
}

// One window serves all the cases, so whatever a case leaves behind is undone at the top of the
// loop. A missing identity on the instrument shows one box and the command goes on to the local
// drives; only when these hold nothing either does the second box follow and the import dialog
// stay away.
TEST_F(ImportCommand, FailuresEndTheCommandAsTheyShould) {
    struct Case {
        const char* name;
        std::function<void(ImportCommand&)> arrange;
        std::vector<std::u16string> boxes;
        bool dialog;      // the import dialog ran
        int connection;   // what it was given
        const char* serial;
    };
    // Each import looks in the folder of the instrument connected then: the
    // other processor comes first and again after instruments with a card.
    const auto otherProcessor = [](ImportCommand& t) {
        ::setenv("Q5_RAPI_PROCESSOR", "586", 1);
        // The identity is on the card, yet the case expects it not to be found: with this
        // processor the card is not where the import looks.
        t.InstrumentIdentity(IdentityBytes(true));
    };
    const std::vector<Case> cases = {
        {"another processor looks in the program's folder", otherProcessor, {kNoInstrumentData, kNoData}, false, 0, ""},
        {"the connection fails", [](ImportCommand& t) { t.RemoveRapi(); t.InstrumentIdentity(IdentityBytes(true)); },
         {kNoRapi}, false, 0, ""},
        {"no identity on the instrument, no drive",
         [](ImportCommand&) {}, {kNoInstrumentData, kNoData}, false, 0, ""},
        {"an empty identity counts as none",
         [](ImportCommand& t) { t.InstrumentIdentity({}); }, {kNoInstrumentData, kNoData}, false, 0, ""},
        {"no identity on the instrument, a drive with data",
         [](ImportCommand& t) { t.DriveIdentity('E', IdentityBytes(true)); }, {kNoInstrumentData}, true, 0,
         "0000000"},
        {"a card source without any drive's data opens no link",
         [](ImportCommand& t) {
             // With the library gone, an attempt to link would add the kNoRapi text to the boxes.
             // Choosing the card as source must leave only the text about missing data.
             t.RemoveRapi();
             t.settingsAct = [](HWND dlg) { ::SendMessage(::GetDlgItem(dlg, CPreCopy::IDC_FLASH), BM_CLICK, 0, 0); };
         },
         {kNoData}, false, 0, ""},
        {"a card source with a drive's data",
         [](ImportCommand& t) {
             t.RemoveRapi();
             t.DriveIdentity('G', IdentityBytes(false));
             t.settingsAct = [](HWND dlg) { ::SendMessage(::GetDlgItem(dlg, CPreCopy::IDC_FLASH), BM_CLICK, 0, 0); };
         },
         {}, true, 0, "0000000"},
        {"another processor after instruments with a card looks in the program's folder", otherProcessor,
         {kNoInstrumentData, kNoData}, false, 0, ""},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh drives, device and settings (the link as source) for each case.
        for (char l : {'E', 'F', 'G'})
            fs::remove_all(m_roots.Drive(l));
        // The record keeps the source chosen last, so without this a card case would pass its
        // choice on to the case after it.
        fs::remove(SettingsFile());
        fs::remove_all(device + "/SD_Card/Korvane/E1/MetReg.ini");
        // Only some cases remove the library, and placing it over an existing link throws.
        if (!fs::exists(m_roots.Drive('C') + "/Windows/System32/rapi.dll"))
            PlaceRapi();
        ::unsetenv("Q5_RAPI_PROCESSOR");
        settingsAct = nullptr;
        steps.clear();
        seen.reset();
        // The recorder keeps the boxes of all the cases, so only those past this count belong to
        // the current one.
        const std::size_t before = m_boxes.Count();
        c.arrange(*this);
        Import();
        std::vector<std::u16string> boxes;
        const auto all = m_boxes.Boxes();
        for (std::size_t i = before; i < all.size(); ++i) {
            boxes.push_back(all[i].text);
            EXPECT_EQ(all[i].owner, nullptr);
            EXPECT_EQ(CString(all[i].caption.c_str()), CVN4DlgV::ProgramTitle());
            // Only the icon bits are compared; the button flags may be anything.
            EXPECT_EQ(all[i].type & MB_ICONMASK, UINT(MB_ICONERROR));
        }
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(seen.has_value(), c.dialog);
        if (seen) {
            EXPECT_EQ(seen->connection, c.connection);
            EXPECT_EQ(std::u16string(seen->serial.GetString()), q5::FromUtf8(c.serial));
        }
        EXPECT_FALSE(RapiConnected());
        EXPECT_TRUE(fs::exists(SettingsFile())); // written after OK, whatever followed
    }
}

// Cancel must end the command before it writes or links. The identities on the instrument and on
// E: are there so that a command that went on would find data and reach the import dialog.
TEST_F(ImportCommand, CancelInTheSettingsLeavesTheFileAndOpensNoLink) {
    RemoveRapi(); // an attempt to link would show its box
    InstrumentIdentity(IdentityBytes(true));
    DriveIdentity('E', IdentityBytes(true));
    Open();
    settingsAnswer = IDCANCEL;
    // Without a file none is made.
    Import();
    EXPECT_FALSE(fs::exists(SettingsFile()));
    // A stored file keeps its bytes when the radios changed before Cancel.
    StoreSettings(PRECOPY_KIND_USB, 2, 2012, 3, 5);
    const auto stored = ReadBytes(SettingsFile());
    // The time catches a rewrite with the same bytes, which the comparison of contents alone would
    // miss.
    const auto stamp = fs::last_write_time(SettingsFile());
    // Both clicks move away from the stored choice (USB, filter 2), so saving on Cancel would
    // change the bytes.
    settingsAct = [](HWND dlg) {
        ::SendMessage(::GetDlgItem(dlg, CPreCopy::IDC_FLASH), BM_CLICK, 0, 0);
        ::SendMessage(::GetDlgItem(dlg, CPreCopy::IDC_ANY_DATE), BM_CLICK, 0, 0);
    };
    Import();
    EXPECT_EQ(ReadBytes(SettingsFile()), stored);
    EXPECT_EQ(fs::last_write_time(SettingsFile()), stamp);
    EXPECT_EQ(steps, (std::vector<std::string>{"settings", "settings"}));
    EXPECT_FALSE(seen.has_value());
    EXPECT_TRUE(m_boxes.Texts().empty());
    // No import dialog ran, so the state record still has its initial mask.
    EXPECT_EQ(m_dlg->Setup()->iImportMask, -1);
}

// Filter 2 narrows the import to one day's folder within its month, filter 1 to the month, and 0
// sets no limit. For 5 March 2012 the month and day are padded to two digits, and a prefix that is
// not empty ends in a backslash.
TEST_F(ImportCommand, TheDateFilterGivesTheDialogItsFolderPrefix) {
    InstrumentIdentity(IdentityBytes(false));
    Open();
    struct Case {
        int filter;
        const char16_t* prefix;
    };
    // The order counts: filter 2 runs first and so meets the initial mask of -1, while the later
    // two start from the 0x18 the dialog left. Another order breaks the mask check below.
    for (const Case& c : {Case{2, u"2012_03\\2012_03_05\\"}, Case{1, u"2012_03\\"}, Case{0, u""}}) {
        StoreSettings(PRECOPY_KIND_USB, c.filter, 2012, 3, 5);
        seen.reset();
        Import();
        ASSERT_TRUE(seen.has_value()) << c.filter;
        EXPECT_EQ(std::u16string(seen->prefix.GetString()), c.prefix) << c.filter;
        EXPECT_EQ(seen->remoteCable, 0);
        // The mask chosen last time is where the next import starts.
        EXPECT_EQ(seen->mask, c.filter == 2 ? -1 : 0x18);
    }
    EXPECT_EQ(m_dlg->Setup()->iImportMask, 0x18);
}

} // namespace
