// The instrument update: descriptors, their choice, and whole updates of a
// device made like the stand-in's instrument root.
#include "RemoteFixture.h"

#include "RemoteOps.h"
#include "Update.h"

#include <platform/control_wrappers.h>

#include <sys/stat.h>

namespace {

using namespace remote_test;

// The base descriptor as the delivery ships it.
const std::string kShippedDescriptor = std::string(Q5_BIN_DIR) + "/../delivery/UPDATE0000.txt";

const std::string kHive = "[SOFTWARE\\Apps\\Korvane\\ZentorQ5\\Version]\n\"FileVersion\"=dword:0000000c\n"
                          "\"ProductVersion\"=dword:00000005\n";

class Update : public RemoteTest {
protected:
    void SetUp() override {
        RemoteTest::SetUp();
        Prepare();
    }
    // The device and the installer's folder afresh.
    void Prepare() {
        fs::remove_all(device);
        fs::remove_all(installer);
        const std::string root = StandInRoot();
        ASSERT_FALSE(root.empty()) << "the stand-in did not record";
        fs::copy(root, device, fs::copy_options::recursive);
        card = device + "/SD_CARD";
        e1 = card + "/Korvane/E1";
        WriteFile(device + "/.registry/HKEY_LOCAL_MACHINE.reg", kHive);
        // The previous software and an AutoCopy folder beside the stand-in's files.
        WriteFile(e1 + "/zentor-q5", "old program");
        WriteFile(e1 + "/Lumetra/Index.txt", "old help");
        WriteFile(card + "/AutoCopy/auto.txt", "auto");
        // The new software.
        WriteFile(installer + "/Zavovid/Korvane/E1/zentor-q5", "new program");
        WriteFile(installer + "/Zavovid/Korvane/E1/Lumetra/Index.txt", "new help");
        WriteFile(installer + "/Zavovid/Korvane/E1/Lumetra/Text/part.txt", "part");
        Descriptor("UPDATE0000.txt", "NewVersion=06.00\r\n");
        archive = Tree(e1 + "/DATA");
        identity = ReadFile(e1 + "/MetReg.ini");
        ASSERT_FALSE(archive.empty());
        ASSERT_FALSE(identity.empty());
    }
    void Descriptor(const std::string& name, const std::string& text) { WriteFile(installer + "/" + name, text); }
    // What a user makes on the instrument beside the archive: a mask of the
    // mask editor, a calibration report, a speech reference; and what the
    // instrument writes for its user as it runs: the regimes' set-ups, a
    // saved profile, a pulse dump, the event log, the settings texts and
    // the archive browser's recent list.
    void AddUserFiles() {
        WriteFile(e1 + "/_MASK/VF/AFC/Up/Mine.txt", "1000 -3.5\r\n2000 -4\r\n");
        WriteFile(e1 + "/REPORTS/0151234/20261216_081000.txt", Pattern(3000, 7));
        WriteFile(e1 + "/P862/mine.wav", Pattern(5000, 9));
        WriteInstrumentSetUps(e1);
        WriteFile(e1 + "/error.log", Pattern(80, 27));
        WriteFile(e1 + "/error.dat", Pattern(40, 28));
        WriteFile(e1 + "/error_log.txt", "START | 16/12/26 08:10:00\r\n");
    }
    // Every file the user owns on the instrument, by path and bytes.
    std::map<std::string, std::string> UserFiles() {
        std::map<std::string, std::string> out;
        for (const char* folder : {"Korvane/E1/DATA", "Korvane/E1/_MASK", "Korvane/E1/REPORTS", "Korvane/E1/P862",
                                   "Korvane/E1/INI_A_D", "Korvane/E1/INI_DELAY", "Korvane/E1/INI_IMIT",
                                   "Korvane/E1/INI_SETTING", "Korvane/E1/ConfigA", "Korvane/E1/ADC", "AutoCopy"})
            for (const auto& [name, bytes] : Tree(card + "/" + folder))
                out[std::string(folder) + "/" + name] = bytes;
        for (const char* file : {"MetReg.ini", "error.log", "error.dat", "error_log.txt", "default.txt",
                                 "default_CALIBR.txt", "GenReg.ini", "_SD_CARDSaveRepeat.dat"})
            if (fs::exists(e1 + "/" + file))
                out[file] = ReadFile(e1 + "/" + file);
        return out;
    }
    // Runs the update as the dialog's button does.
    CString Run() {
        status = std::make_unique<TextWnd>(u"");
        CInstrumentUpdate update(u"C:\\Inst");
        outcome = update.UpdateInstrument(status.get());
        CString text;
        status->GetWindowText(text);
        return text;
    }
    bool ArchiveIntact() { return Tree(e1 + "/DATA") == archive && ReadFile(e1 + "/MetReg.ini") == identity; }
    // The software as it was before the update.
    bool Untouched() {
        return ReadFile(e1 + "/zentor-q5") == "old program" && ReadFile(e1 + "/Lumetra/Index.txt") == "old help" &&
               fs::exists(e1 + "/EXCHANGE.dat") && fs::exists(card + "/AutoCopy/auto.txt") &&
               !fs::exists(e1 + "/Lumetra/Text");
    }
    bool Has(const CString& text) {
        return std::find(status->texts.begin(), status->texts.end(), text) != status->texts.end();
    }

    std::string card, e1, identity;
    std::map<std::string, std::string> archive;
    std::unique_ptr<TextWnd> status;
    UpdateOutcome outcome = UpdateOutcome::Declined;
};

TEST(Descriptor, ParsesNumberedKeysWithGapsAndUpperCasedValues) {
    UpdateDescriptor d;
    ParseDescriptor("XNewVersion=9\r\n NewVersion = 05.12a\r\n"
                    "ExcludeFolder05=AutoCopy\r\nExcludeFolder00=\t\r\nExcludeFolder99=last\r\n"
                    "ExcludeFolder100=past\r\nexcludefile03=metreg.ini\r\n"
                    "CopyFolder07=old:new\nCopyFolder02=\xe0\xe1:\xc2\r\nNoise",
                    d);
    EXPECT_TRUE(d.hasNewVersion);
    EXPECT_EQ(d.newVersion, CString(u" 05.12A")); // the blank after "=" stays
    EXPECT_EQ(d.excludeFolders, (std::vector<CString>{u"\t", u"AUTOCOPY", u"LAST"}));
    EXPECT_EQ(d.excludeFiles, (std::vector<CString>{u"METREG.INI"}));
    EXPECT_EQ(d.copyFolders, (std::vector<CString>{u"АБ:В", u"OLD:NEW"}));
    // The first line of a key decides, also when it holds no "=": the key
    // search of every key/value file reads it so.
    ParseDescriptor("ExcludeFile00=first\r\nexcludefile00=second\r\nNewVersion \t\r\nNewVersion=late\r\n"
                    "CopyFolder01 x=y\r\n",
                    d);
    EXPECT_EQ(d.excludeFiles, (std::vector<CString>{u"FIRST"}));
    EXPECT_FALSE(d.hasNewVersion);
    EXPECT_EQ(d.copyFolders, (std::vector<CString>{u"Y"}));
    // Thousands of lines and long values read whole.
    std::string big;
    for (int i = 0; i < 5000; ++i)
        big += "Comment" + std::to_string(i) + "=x\r\n";
    big += "ExcludeFile42=" + std::string(300, 'f') + "\r\n";
    ParseDescriptor(big, d);
    EXPECT_FALSE(d.hasNewVersion);
    ASSERT_EQ(d.excludeFiles.size(), 1u);
    EXPECT_EQ(d.excludeFiles[0].GetLength(), 300);
}

// A descriptor is text in code page 1251: a byte no such text holds means a
// damaged file, which is refused whole rather than read up to that byte.
TEST(Descriptor, RefusesAByteNoTextHolds) {
    UpdateDescriptor d;
    // Letters and signs of the code page, tabs, a lone CR or LF: read.
    EXPECT_TRUE(ParseDescriptor("NewVersion=1\r\nExcludeFolder01=\xcc\xe0\xf1\xea\xe8\t\xa8\xb9\x88\x97\x99\xff\r"
                                "ExcludeFile00=x\n",
                                d));
    EXPECT_EQ(d.excludeFolders, (std::vector<CString>{u"МАСКИ\tЁ№€—™Я"}));
    EXPECT_EQ(d.excludeFiles, (std::vector<CString>{u"X"}));
    const std::string text = "NewVersion=1\r\nExcludeFolder00=_MASK\r\n";
    for (const char bad : {'\0', '\x01', '\x0b', '\x0c', '\x1a', '\x1b', '\x1f', '\x7f', '\x98'})
        for (const std::size_t at : {std::size_t(0), std::size_t(14), std::size_t(30), text.size()}) {
            if (bad == '\x1a' && at == text.size())
                continue; // an end-of-file mark, below
            std::string damaged = text;
            damaged.insert(at, 1, bad);
            EXPECT_FALSE(ParseDescriptor(damaged, d)) << int(bad) << " at " << at;
            EXPECT_FALSE(d.hasNewVersion);
            EXPECT_TRUE(d.excludeFolders.empty());
        }
}

// An old editor ends its text with Ctrl-Z: as the very last byte it is the
// end of the text (also right after the last value, which it would
// otherwise change); anywhere else it stays a control byte.
TEST(Descriptor, ACtrlZAtTheVeryEndEndsTheText) {
    struct Case {
        const char* what;
        std::string text;
        bool read;
    };
    const Case cases[] = {
        {"after the last line end", "NewVersion=1\r\nExcludeFile00=MetReg.ini\r\n\x1a", true},
        {"right after the last value", "NewVersion=1\r\nExcludeFile00=MetReg.ini\x1a", true},
        {"alone", "\x1a", true},
        {"two of them", "NewVersion=1\r\nExcludeFile00=MetReg.ini\r\n\x1a\x1a", false},
        {"before the last line end", "NewVersion=1\r\nExcludeFile00=MetReg.ini\x1a\r\n", false},
        {"before the last line", "NewVersion=1\r\n\x1a" "ExcludeFile00=MetReg.ini\r\n", false},
        {"at the start", "\x1aNewVersion=1\r\nExcludeFile00=MetReg.ini\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateDescriptor d;
        EXPECT_EQ(ParseDescriptor(c.text, d), c.read);
        if (c.read && c.text.size() > 1) {
            EXPECT_EQ(d.newVersion, CString(u"1"));
            EXPECT_EQ(d.excludeFiles, (std::vector<CString>{u"METREG.INI"}));
        }
    }
}

TEST(Descriptor, MovesStayInsideTheSoftwareFolder) {
    struct Case {
        const char16_t* entry;
        bool ok;
        const char16_t* source;
        const char16_t* target;
    };
    const Case cases[] = {
        {u"OLD:NEW", true, u"OLD", u"NEW"},
        {u"A\\B:C\\D", true, u"A\\B", u"C\\D"},
        {u"NEW", false, u"", u"NEW"},
        {u":NEW", false, u"", u"NEW"},
        {u"OLD:", false, u"OLD", u""},
        {u"\\OLD:NEW", false, u"\\OLD", u"NEW"},
        {u"OLD:C:\\X", false, u"OLD", u"C:\\X"},
        {u"OLD:..\\..\\X", false, u"OLD", u"..\\..\\X"},
        {u"A\\..:B", false, u"A\\..", u"B"},
        {u"OLD:A\\ .. \\B", false, u"OLD", u"A\\ .. \\B"},
        {u"..A:B..", true, u"..A", u"B.."},
    };
    for (const Case& c : cases) {
        CString source, target;
        EXPECT_EQ(SplitCopyFolder(c.entry, source, target), c.ok) << q5::ToUtf8(c.entry);
        EXPECT_EQ(source, CString(c.source));
        EXPECT_EQ(target, CString(c.target));
    }
}

TEST_F(RemoteTest, ChoosesTheDescriptorOfTheHighestCodeNotAboveTheInstruments) {
    WriteFile(installer + "/UPDATE0000.txt", "NewVersion=base\r\nExcludeFile00=a\r\n");
    WriteFile(installer + "/UPDATE0510.txt", "NewVersion=five\r\nExcludeFolder00=b\r\n");
    // Listed in lower case: compared upper-cased, opened as listed.
    WriteFile(installer + "/update0600.TXT", "NewVersion=six\r\nCopyFolder00=c:d\r\n");
    WriteFile(installer + "/UPDATE06.txt", "NewVersion=short\r\n");
    CInstrumentUpdate update(u"C:\\Inst");
    update.ListDescriptors();
    ASSERT_EQ(update.m_arrDescriptors.GetSize(), 3);
    EXPECT_EQ(update.m_arrDescriptors[0], CString(u"UPDATE0000.TXT"));
    EXPECT_EQ(update.m_arrDescriptors[2], CString(u"UPDATE0600.TXT"));
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"0512", u"FIVE"}, {u"0510", u"FIVE"}, {u"0600", u"SIX"}, {u"9999", u"SIX"},
        {u"0499", u"BASE"}, {u"0000", u"BASE"}, {u"0509", u"BASE"},
    };
    for (const auto& [code, version] : cases) {
        update.m_strVersionCode = code;
        EXPECT_TRUE(update.ChooseDescriptor());
        EXPECT_EQ(update.m_strNewVersion, CString(version)) << q5::ToUtf8(code);
    }
    EXPECT_EQ(update.m_arrCopyFolders.GetSize(), 0);
    update.m_strVersionCode = u"0600";
    update.ChooseDescriptor();
    EXPECT_EQ(update.m_strChosen, CString(u"update0600.TXT"));
    ASSERT_EQ(update.m_arrCopyFolders.GetSize(), 1);
    EXPECT_EQ(update.m_arrCopyFolders[0], CString(u"C:D"));
    EXPECT_EQ(boxes.Count(), 0u);

    // The base missing: one box, and no lists (the new version stays).
    fs::remove(installer + "/UPDATE0000.txt");
    update.m_strVersionCode = u"0000";
    EXPECT_FALSE(update.ChooseDescriptor());
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(update.m_strNewVersion, CString(u"SIX"));
    EXPECT_EQ(update.m_arrCopyFolders.GetSize() + update.m_arrExcludeFiles.GetSize(), 0);
}

TEST_F(Update, ReplacesTheSoftwareAndKeepsTheArchiveByteForByte) {
    const std::string live = device + "/Korvane/E1/DATA";
    ASSERT_TRUE(fs::exists(live));
    EXPECT_EQ(Run(), CString(kUpdateDone));
    EXPECT_TRUE(ArchiveIntact());
    EXPECT_EQ(ReadFile(e1 + "/zentor-q5"), "new program");
    EXPECT_EQ(ReadFile(e1 + "/Lumetra/Text/part.txt"), "part");
    // What the stand-in left beside the software is gone, as is the live
    // data folder and AutoCopy.
    std::set<std::string> expected{"zentor-q5", "Lumetra/Index.txt", "Lumetra/Text/part.txt", "MetReg.ini"};
    for (const auto& [name, bytes] : archive)
        expected.insert("DATA/" + name);
    EXPECT_EQ(FilesBelow(e1), expected);
    EXPECT_FALSE(fs::exists(live));
    EXPECT_FALSE(fs::exists(card + "/AutoCopy"));
    // The questions, then no other box.
    const auto texts = boxes.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], u"Будет произведена замена ПО\nверсии 05.12 на ПО версии 06.00.\n\tПродолжить ?");
    EXPECT_EQ(texts[1], u"Закройте программу анализатора\n Zentor Q-5 и Zentor Q-5 Help.");
    // Progress in the status control.
    EXPECT_EQ(status->texts.front(), CString(u"Идет удаление прежней версии"));
    EXPECT_TRUE(Has(u"Удаление EXCHANGE.dat"));
    EXPECT_TRUE(Has(u"Удаление auto.txt"));
    EXPECT_TRUE(Has(u"Копируется zentor-q5"));
    EXPECT_TRUE(Has(u"Копируется Lumetra"));
    EXPECT_FALSE(RapiConnected());
}

TEST_F(Update, InstallsWhereNoSoftwareIsAndSaysNoVersion) {
    fs::remove_all(card);
    fs::remove(device + "/.registry/HKEY_LOCAL_MACHINE.reg");
    EXPECT_EQ(Run(), CString(kUpdateDone));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], u"Будет произведена установка версии 06.00.\n\tПродолжить ?");
    // The card folder is made as the update spells it.
    EXPECT_EQ(ReadFile(device + "/SD_Card/Korvane/E1/zentor-q5"), "new program");
}

TEST_F(Update, AnswerNoChangesNothing) {
    fs::remove(device + "/.registry/HKEY_LOCAL_MACHINE.reg"); // no version
    boxes.Script({IDNO});
    EXPECT_EQ(Run(), CString(u""));
    EXPECT_EQ(outcome, UpdateOutcome::Declined);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], u"Будет произведена замена ПО\nверсии без номера на ПО версии 06.00.\n\tПродолжить ?");
    EXPECT_TRUE(Untouched());
    EXPECT_TRUE(ArchiveIntact());
    EXPECT_FALSE(RapiConnected());
}

TEST_F(Update, ExcludedAutoCopyAndMovesBeforeTheDeletion) {
    WriteFile(e1 + "/OldCfg/x.ini", "cfg");
    WriteFile(e1 + "/Sub/keep.txt", "kept inside");
    WriteFile(e1 + "/Sub/other.txt", "o");
    Descriptor("UPDATE0512.txt", "NewVersion=06.00\r\nExcludeFolder00=AutoCopy\r\nExcludeFolder01=Cfg\r\n"
                                 "ExcludeFile03=keep.txt\r\nCopyFolder00=OldCfg:Cfg\r\n");
    EXPECT_EQ(Run(), CString(kUpdateDone));
    EXPECT_EQ(ReadFile(card + "/AutoCopy/auto.txt"), "auto");
    // Moved first (to the upper-cased name the descriptor gives), then kept.
    EXPECT_EQ(ReadFile(e1 + "/CFG/x.ini"), "cfg");
    EXPECT_FALSE(fs::exists(e1 + "/OldCfg"));
    // A folder left non-empty by a kept file stays, and the update goes on.
    EXPECT_EQ(FilesBelow(e1 + "/Sub"), (std::set<std::string>{"keep.txt"}));
    EXPECT_TRUE(ArchiveIntact());
}

TEST_F(Update, AnyCheckFailingBeforeTheFirstChangeChangesNothing) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    HANDLE held = INVALID_HANDLE_VALUE;
    const Case cases[] = {
        {"a file in use",
         [&] {
             // Held through the device's own handle, which needs the link up.
             ASSERT_TRUE(OpenConnection());
             held = Hold(u"\\SD_Card\\Korvane\\E1\\Lumetra\\Index.txt", GENERIC_READ, FILE_SHARE_READ);
             ASSERT_NE(held, INVALID_HANDLE_VALUE);
         }},
        {"descriptor unreadable",
         [&] {
             fs::remove(installer + "/UPDATE0000.txt");
             fs::create_directories(installer + "/UPDATE0000.txt");
             Descriptor("UPDATE0600.txt", "NewVersion=x\r\n");
         }},
        {"no Zavovid", [&] { fs::remove_all(installer + "/Zavovid"); }},
        {"empty Zavovid",
         [&] {
             fs::remove_all(installer + "/Zavovid");
             fs::create_directories(installer + "/Zavovid/Korvane");
         }},
        {"a new path too long", [&] { WriteFile(installer + "/Zavovid/Korvane/E1/" + std::string(240, 'n'), "x"); }},
        {"a move out", [&] { Descriptor("UPDATE0000.txt", "CopyFolder00=Lumetra:..\\..\\Out\r\nCopyFolder01=DATA:X\r\n"); }},
        {"a move without a source", [&] { Descriptor("UPDATE0000.txt", "CopyFolder00=OldCfg:Cfg\r\nCopyFolder01=Lumetra\r\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare();
        c.prepare();
        const std::size_t before = boxes.Count();
        EXPECT_EQ(Run(), CString(kUpdateFailed));
        EXPECT_EQ(outcome, UpdateOutcome::Failed);
        // The question, the closing request, then one message.
        const std::size_t questions = std::string(c.what) == "descriptor unreadable" ? 0 : 2;
        EXPECT_EQ(boxes.Count(), before + questions + 1);
        EXPECT_TRUE(Untouched());
        EXPECT_TRUE(ArchiveIntact());
        EXPECT_TRUE(fs::exists(device + "/Korvane/E1/DATA"));
        EXPECT_FALSE(RapiConnected());
        if (held != INVALID_HANDLE_VALUE) {
            Release(held);
            held = INVALID_HANDLE_VALUE;
        }
    }
}

TEST_F(Update, RefusesADeviceItCannotIdentify) {
    ::setenv("Q5_RAPI_PROCESSOR", "1234", 1);
    EXPECT_EQ(Run(), CString(u""));
    EXPECT_EQ(outcome, UpdateOutcome::Failed);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], u"Незнакомый тип процессора");
    // The query failing counts as a stranger too.
    ::unsetenv("Q5_RAPI_PROCESSOR");
    Arm(RAPI_FAULT_LINK_ERROR, 1, DWORD(E_FAIL));
    EXPECT_EQ(Run(), CString(u""));
    EXPECT_EQ(outcome, UpdateOutcome::Failed);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Texts()[1], u"Незнакомый тип процессора");
    EXPECT_TRUE(Untouched());
    // Type 0 is accepted.
    ::setenv("Q5_RAPI_PROCESSOR", "0", 1);
    EXPECT_EQ(Run(), CString(kUpdateDone));
}

// The link lost at each remote call of a whole update in turn: never
// success, the archive and identity always intact, and the software either
// untouched or the failure reported.
TEST_F(Update, LosingTheLinkAtAnyCallNeverReportsSuccess) {
    const std::string pristine = roots.Root() + "/pristine";
    fs::copy(device, pristine, fs::copy_options::recursive);
    Arm(RAPI_FAULT_NONE, 0, 0);
    ASSERT_EQ(Run(), CString(kUpdateDone));
    const DWORD calls = Calls();
    ASSERT_GT(calls, 50u);
    for (DWORD n = 1; n <= calls; ++n) {
        SCOPED_TRACE(testing::Message() << "link lost at call " << n << " of " << calls);
        fs::remove_all(device);
        fs::copy(pristine, device, fs::copy_options::recursive);
        Arm(RAPI_FAULT_LOST_AT_CALL, n, 0);
        const CString result = Run();
        EXPECT_NE(result, CString(kUpdateDone));
        EXPECT_EQ(outcome, UpdateOutcome::Failed);
        EXPECT_TRUE(ArchiveIntact());
        EXPECT_TRUE(Untouched() || result == CString(kUpdateFailed));
        EXPECT_FALSE(RapiConnected());
    }
}

// The delivery's own descriptor keeps all the user made on the instrument,
// byte for byte, and the copy leaves no old tail where it replaces a longer
// file.
TEST_F(Update, TheShippedDescriptorKeepsWhatTheUserMade) {
    Descriptor("UPDATE0000.txt", ReadFile(kShippedDescriptor));
    AddUserFiles();
    WriteFile(card + "/Readme.txt", Pattern(5000, 3));
    WriteFile(installer + "/Zavovid/Readme.txt", "short");
    const auto user = UserFiles();
    ASSERT_GT(user.size(), archive.size() + 3);
    EXPECT_EQ(Run(), CString(kUpdateDone));
    EXPECT_EQ(UserFiles(), user);
    EXPECT_EQ(ReadFile(card + "/Readme.txt"), "short");
    EXPECT_EQ(ReadFile(e1 + "/zentor-q5"), "new program");
    EXPECT_FALSE(fs::exists(e1 + "/EXCHANGE.dat"));
}

// Descriptors and deliveries that would move, write or lose what the user
// keeps, and descriptors that cannot be read: each is refused before the
// first change, with one message, and the whole device stays as it was.
// Deliveries that add to the folders the descriptor protects by name install:
// they add what is not there yet and leave every file of the user's as it is.
TEST_F(Update, HostileDescriptorsAndDeliveriesLoseNothing) {
    const std::string shipped = ReadFile(kShippedDescriptor);
    ASSERT_FALSE(shipped.empty());
    std::string huge = shipped;
    while (huge.size() <= (1u << 20))
        huge += "Comment" + std::to_string(huge.size()) + "=" + std::string(100, 'c') + "\r\n";
    // The shipped descriptor padded by a last line to a size in bytes.
    const auto sized = [&](std::size_t bytes) {
        std::string text = shipped + "Comment=";
        text += std::string(bytes - text.size() - 2, 'c') + "\r\n";
        return text;
    };
    const std::string exactlyOneMiB = sized(1048576), oneBytePast = sized(1048577);
    std::string garbage = Pattern(4096, 11);
    const std::size_t firstLine = shipped.find('\n') + 1;
    std::string nul = shipped, control = shipped;
    nul.insert(firstLine, 1, '\0');
    control.replace(control.find("_MASK"), 5, "_MA\x1bSK");
    const std::string delivered = installer + "/Zavovid/Korvane/E1/";
    // What the device's links lead to, outside it.
    const std::string outside = roots.Root() + "/outside";
    struct Case {
        const char* what;
        std::string descriptor;
        std::function<void(const std::string& session)> prepare = nullptr;
        bool asked = true;
        // Installs, adding these files (by their path on the card).
        bool installs = false;
        std::map<std::string, std::string> added = {};
    };
    const Case cases[] = {
        {"the archive moved away", shipped + "CopyFolder00=DATA:OLDDATA\r\n"},
        {"the archive moved, the descriptor protecting nothing", "NewVersion=06.00\r\nCopyFolder00=DATA:OLDDATA\r\n"},
        {"a month of the archive moved",
         "NewVersion=06.00\r\nCopyFolder05=DATA\\" + archive.begin()->first.substr(0, 7) + ":X\r\n"},
        {"the archive by another spelling", shipped + "CopyFolder00=data. /:OLD\r\n"},
        {"the software folder that holds the archive", shipped + "CopyFolder00=.:X\r\n"},
        {"the identity moved", shipped + "CopyFolder00=MetReg.ini:X\r\n"},
        {"a folder moved onto the archive's name", shipped + "CopyFolder00=Lumetra:DATA\r\n"},
        {"a folder moved into the archive", shipped + "CopyFolder00=Lumetra:DATA\\2099_01\r\n"},
        {"the masks moved", shipped + "CopyFolder00=_MASK:OLDMASK\r\n"},
        {"a folder moved into the reports", shipped + "CopyFolder00=Lumetra:REPORTS\\X\r\n"},
        {"a folder that holds references moved", shipped + "CopyFolder00=Old:New\r\n",
         [&](const std::string&) { WriteFile(e1 + "/Old/Sub/P862/ref.wav", "r"); }},
        {"a delivery into the archive", shipped,
         [&](const std::string& session) { WriteFile(delivered + "DATA/" + session + "/ACanalSetup.ini", "new"); }},
        {"a delivery into the archive, the descriptor protecting nothing", "NewVersion=06.00\r\n",
         [&](const std::string& session) { WriteFile(delivered + "DATA/" + session + "/ACanalSetup.ini", "new"); }},
        {"a new session delivered into the archive", shipped,
         [&](const std::string&) { WriteFile(delivered + "Data/2099_01/2099_01_01/00_00_00/ACanalSetup.ini", "new"); }},
        {"a delivery with the identity", shipped,
         [&](const std::string&) { WriteFile(delivered + "MetReg.ini", "new"); }},
        {"an empty descriptor", "", nullptr, false},
        {"a descriptor of garbage", garbage, nullptr, false},
        {"a descriptor of blanks and comments", "\r\n  \t\r\n;NewVersion=1\r\nExcludeFolder00\r\n", nullptr, false},
        {"a descriptor over a megabyte", huge, nullptr, false},
        {"a descriptor one byte past 1 MiB", oneBytePast, nullptr, false},
        {"a descriptor that is a FIFO", "",
         [&](const std::string&) {
             fs::remove(installer + "/UPDATE0000.txt");
             ASSERT_EQ(::mkfifo((installer + "/UPDATE0000.txt").c_str(), 0644), 0);
         },
         false},
        {"a descriptor with a NUL byte after its first line", nul, nullptr, false},
        {"a descriptor with a control byte in a protected name", control, nullptr, false},
        {"a delivery adding a factory mask, a speech reference and a help picture", shipped,
         [&](const std::string&) {
             WriteFile(delivered + "_MASK/VF/AFC/Up/Factory.txt", "factory");
             WriteFile(delivered + "P862/factory.wav", "reference");
             WriteFile(delivered + "Lumetra/DATA/picture.jpg", "picture");
         },
         true, true,
         {{"Korvane/E1/_MASK/VF/AFC/Up/Factory.txt", "factory"},
          {"Korvane/E1/P862/factory.wav", "reference"},
          {"Korvane/E1/Lumetra/DATA/picture.jpg", "picture"}}},
        {"a delivery replacing the user's mask, reference and report", shipped,
         [&](const std::string&) {
             WriteFile(delivered + "_MASK/VF/AFC/Up/Mine.txt", "x");
             WriteFile(delivered + "_MASK/VF/AFC/Up/New.txt", "new mask");
             WriteFile(delivered + "p862/MINE.WAV", "x");
             // A folder where the user has a file of that name.
             WriteFile(delivered + "REPORTS/0151234/20261216_081000.txt/inner.txt", "x");
             // Factory set-ups and settings texts: one arrives where the
             // user has none; the user's own stay.
             WriteFile(delivered + "INI_A_D/GenSetup.ini", "factory");
             WriteFile(delivered + "INI_A_D/Tables.ini", "factory tables");
             WriteFile(delivered + "default.txt", "LogFileType=0\r\n");
             WriteFile(delivered + "error.log", "x");
         },
         true, true,
         {{"Korvane/E1/_MASK/VF/AFC/Up/New.txt", "new mask"}, {"Korvane/E1/INI_A_D/Tables.ini", "factory tables"}}},
        {"a descriptor of exactly 1 MiB", exactlyOneMiB, nullptr, true, true},
        {"the shipped descriptor ending with Ctrl-Z", shipped + "\x1a", nullptr, true, true},
        {"a delivery into AutoCopy", shipped,
         [&](const std::string&) {
             WriteFile(installer + "/Zavovid/AutoCopy/auto.txt", "new");
             WriteFile(installer + "/Zavovid/AutoCopy/more.txt", "more");
         },
         true, true, {{"AutoCopy/more.txt", "more"}}},
        {"a delivery through links in protected folders", shipped,
         [&](const std::string&) {
             fs::remove_all(outside);
             WriteFile(outside + "/secret.txt", "secret");
             WriteFile(outside + "/folder/a.txt", "a");
             fs::create_symlink(outside + "/secret.txt", e1 + "/_MASK/VF/AFC/Up/Link.txt");
             fs::create_symlink(outside + "/nothing.txt", e1 + "/_MASK/VF/AFC/Up/Dangling.txt");
             fs::create_symlink(outside + "/folder", e1 + "/P862/Linked");
             WriteFile(delivered + "_MASK/VF/AFC/Up/Link.txt", "through");
             WriteFile(delivered + "_MASK/VF/AFC/Up/Dangling.txt", "through");
             WriteFile(delivered + "P862/Linked/a.txt", "through");
             WriteFile(delivered + "P862/Linked/b.txt", "through");
         },
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare();
        AddUserFiles();
        Descriptor("UPDATE0000.txt", c.descriptor);
        // A session folder of the archive ("<month>/<day>/<time>").
        const std::string first = archive.begin()->first;
        const std::string session = first.substr(0, first.rfind('/'));
        if (c.prepare)
            c.prepare(session);
        const auto before = Tree(device);
        const auto user = UserFiles();
        const auto beyond = Tree(outside);
        const std::size_t boxesBefore = boxes.Count();
        if (!c.installs) {
            EXPECT_EQ(Run(), CString(kUpdateFailed));
            EXPECT_EQ(outcome, UpdateOutcome::Failed);
            EXPECT_EQ(boxes.Count(), boxesBefore + (c.asked ? 3 : 1));
            EXPECT_EQ(UserFiles(), user);
            EXPECT_TRUE(Tree(device) == before);
        } else {
            EXPECT_EQ(Run(), CString(kUpdateDone));
            EXPECT_EQ(outcome, UpdateOutcome::Done);
            EXPECT_EQ(boxes.Count(), boxesBefore + 2);
            auto expected = user;
            for (const auto& [path, bytes] : c.added) {
                EXPECT_EQ(ReadFile(card + "/" + path), bytes) << path;
                if (!path.starts_with("Korvane/E1/Lumetra/"))
                    expected[path] = bytes;
            }
            EXPECT_EQ(UserFiles(), expected);
            EXPECT_EQ(ReadFile(e1 + "/zentor-q5"), "new program");
            EXPECT_FALSE(fs::exists(e1 + "/EXCHANGE.dat"));
        }
        EXPECT_EQ(Tree(outside), beyond);
        EXPECT_FALSE(RapiConnected());
    }
    // The last row's links stay links, and none was written through.
    EXPECT_TRUE(fs::is_symlink(e1 + "/_MASK/VF/AFC/Up/Dangling.txt"));
    EXPECT_TRUE(fs::is_symlink(e1 + "/P862/Linked"));
    EXPECT_FALSE(fs::exists(outside + "/nothing.txt"));
}

// A card without room for the new software keeps the old one: the room is
// checked before anything goes, and what the old software frees counts.
TEST_F(Update, ACardWithoutRoomKeepsItsSoftware) {
    AddUserFiles();
    // New software larger than all the card holds.
    std::size_t held = 0;
    for (const auto& [name, bytes] : Tree(device))
        held += bytes.size();
    WriteFile(installer + "/Zavovid/Korvane/E1/big.bin", Pattern(held + 1000));
    const auto before = Tree(device);
    Arm(RAPI_FAULT_ROOM, 0, 1000);
    EXPECT_EQ(Run(), CString(kUpdateFailed));
    EXPECT_TRUE(Tree(device) == before);
    ASSERT_EQ(boxes.Count(), 3u);
    EXPECT_TRUE(boxes.Texts()[2].ends_with(u" \\SD_Card")) << q5::ToUtf8(boxes.Texts()[2]);
    // No room at all, but the old software frees enough.
    fs::remove(installer + "/Zavovid/Korvane/E1/big.bin");
    WriteFile(e1 + "/old.bin", Pattern(200000));
    Descriptor("UPDATE0000.txt", ReadFile(kShippedDescriptor));
    const auto user = UserFiles();
    Arm(RAPI_FAULT_ROOM, 0, 0);
    EXPECT_EQ(Run(), CString(kUpdateDone));
    EXPECT_EQ(UserFiles(), user);
    EXPECT_EQ(ReadFile(e1 + "/zentor-q5"), "new program");
}

// The room check at its edges: every new file takes whole 32 KiB clusters
// of the card, and what the deletion frees counts in full, also past 4 GiB.
TEST_F(Update, TheRoomCheckCountsWholeClustersAndFilesPastFourGiB) {
    constexpr std::uint64_t kCluster = 32768;
    // What the deletion frees on the card: AutoCopy, and all of the software
    // folder but the archive and the identity.
    std::uint64_t freed = 0;
    for (const auto& [name, bytes] : Tree(e1))
        if (!name.starts_with("DATA/") && name != "MetReg.ini")
            freed += bytes.size();
    for (const auto& [name, bytes] : Tree(card + "/AutoCopy"))
        freed += bytes.size();
    // Files one byte past a cluster, more than the deletion frees; with the
    // three small files of the delivery, one cluster each.
    const std::uint64_t large = freed / (2 * kCluster) + 2;
    for (std::uint64_t i = 0; i < large; ++i)
        WriteFile(installer + "/Zavovid/Korvane/E1/new" + std::to_string(i) + ".bin", Pattern(kCluster + 1, unsigned(i)));
    const std::uint64_t needed = (3 + 2 * large) * kCluster;
    ASSERT_GT(needed, freed + 2 * kCluster);
    const auto before = Tree(device);
    // One byte short of the clusters: refused before any change (counted in
    // bytes, or by clusters rounded down, it would pass).
    Arm(RAPI_FAULT_ROOM, 0, DWORD(needed - freed - 1));
    EXPECT_EQ(Run(), CString(kUpdateFailed));
    EXPECT_TRUE(Tree(device) == before);
    ASSERT_EQ(boxes.Count(), 3u);
    EXPECT_TRUE(boxes.Texts()[2].ends_with(u" \\SD_Card")) << q5::ToUtf8(boxes.Texts()[2]);

    // No room at all, and the old software holds a file of 4 GiB (sparse,
    // taking nothing here): what it frees takes the new software.
    {
        std::ofstream(e1 + "/old.bin", std::ios::binary).put('o');
    }
    fs::resize_file(e1 + "/old.bin", std::uint64_t(1) << 32);
    Arm(RAPI_FAULT_ROOM, 0, 0);
    EXPECT_EQ(Run(), CString(kUpdateDone));
    EXPECT_FALSE(fs::exists(e1 + "/old.bin"));
    EXPECT_EQ(ReadFile(e1 + "/new0.bin"), Pattern(kCluster + 1, 0));
    EXPECT_TRUE(ArchiveIntact());
}

// In the installer's window the result stays on screen: where a message box
// closed over the dialog, the dialog is still to be painted while the update
// runs, and that paint may not wipe the result afterwards.
TEST_F(Update, TheResultStaysOnScreenInItsDialog) {
    CWnd dialog;
    ASSERT_TRUE(dialog.CreateEx(0, AfxRegisterWndClass(0, nullptr, ::GetSysColorBrush(COLOR_BTNFACE)), u"Dialog",
                                WS_POPUP | WS_VISIBLE, 0, 0, 600, 100, nullptr, nullptr));
    CStatic result;
    ASSERT_TRUE(result.Create(u".", WS_CHILD | WS_VISIBLE | SS_CENTER, CRect(0, 40, 600, 60), &dialog, 1010));
    dialog.RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    auto previous = q5::SetMessageBoxHandler([&](const q5::MessageBoxRequest& box) {
        dialog.Invalidate(TRUE); // what a closed box leaves
        return (box.type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    });
    CInstrumentUpdate update(u"C:\\Inst");
    update.UpdateInstrument(&result);
    q5::SetMessageBoxHandler(std::move(previous));
    // The message loop then paints what waits, the dialog first.
    dialog.RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    CString text;
    result.GetWindowText(text);
    EXPECT_EQ(text, CString(kUpdateDone));
    CClientDC dc(&result);
    const COLORREF background = ::GetSysColor(COLOR_BTNFACE);
    int ink = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 600; ++x)
            ink += dc.GetPixel(x, y) != background;
    EXPECT_GT(ink, 100);
    dialog.DestroyWindow();
}

} // namespace
