// The commander's start-up and tear-down, its folders, settings files,
// identity, command-line address and the F6/F7 calibration report.
#include "CommanderFixture.h"

#include "DataD.h"
#include "ModuleIdentity.h"

#include <platform/registry.h>

namespace {

using namespace vn4_test;

// The main window's modal run ends as soon as it shows; any other dialog is
// closed too (and noted), so that one the run did not expect fails the test
// instead of waiting for a user.
struct CloseAtOnce {
    // The hook keeps a pointer to this object, so it must stay alive and unmoved while dialogs
    // run. WM_CLOSE is posted, not sent, so the dialog's own message loop takes it after the hook
    // has returned.
    CloseAtOnce() {
        q5::ui::SetModalHook([this](HWND h, UINT id) {
            shown.push_back(id);
            ::PostMessage(h, WM_CLOSE, 0, 0);
        });
    }
    // Runs before the member list is destroyed, so no later dialog can write into it.
    ~CloseAtOnce() { q5::ui::SetModalHook(nullptr); }
    std::vector<UINT> shown;
};

// 0xFFFFFFFF stands for a missing key, a missing value and a value of another type alike, so the
// caller cannot tell these apart from a stored 0xFFFFFFFF.
DWORD RegistryDword(LPCTSTR key, LPCTSTR name) {
    HKEY k = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k) != ERROR_SUCCESS)
        return 0xFFFFFFFF;
    // The size goes in as the room available, four bytes; a longer value makes the query fail
    // instead of running over v.
    DWORD v = 0, type = 0, size = sizeof v;
    const LONG r = ::RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
    ::RegCloseKey(k);
    return r == ERROR_SUCCESS && type == REG_DWORD ? v : 0xFFFFFFFF;
}

// An identity record with a valid calibration block.
tagQ5Data Identity(std::uint16_t serial) {
    // Zeroing the record also leaves usMustBeZero at 0, which a block needs to be accepted.
    tagQ5Data d{};
    d.usSerial = serial;
    reinterpret_cast<BYTE*>(&d)[9] = 1;
    d.coff.fADCAttHigh = 1.25f;
    d.coff.fDACAttMatched = 0.75f;
    d.coff.usDate = 0x1234;
    // The date is stored with its bitwise complement as a check. The cast cuts the int result
    // 0xFFFFEDCB down to the 16-bit 0xEDCB.
    d.coff.usNotDate = WORD(~0x1234);
    return d;
}

TEST(CommanderFolders, ProgramDataAndArchiveFoldersOfAModulePath) {
    struct Case {
        const char16_t* module;
        const char16_t* program;
        const char16_t* archive;
    };
    // The program folder is the path without its last part, the archive lies beside that folder:
    // D:\Tools\Cmd\VN4.exe gives D:\Tools\Cmd and, one level up, D:\Tools\Q5Archive. Only the
    // archive path ends in a backslash.
    const Case cases[] = {
        {u"D:\\Tools\\Cmd\\VN4.exe", u"D:\\Tools\\Cmd", u"D:\\Tools\\Q5Archive\\"},
        {u"C:\\Korvane\\Q5Cmd\\Q5_Cmd.exe", u"C:\\Korvane\\Q5Cmd", u"C:\\Korvane\\Q5Archive\\"},
        // At a drive's root there is no parent: the archive lies in the root.
        {u"C:\\VN4.exe", u"C:", u"C:\\Q5Archive\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(q5::ToUtf8(c.module));
        CAddress::SetModulePath(c.module);
        EXPECT_EQ(CAddress::KORVANE_FOLDER(), CString(c.program));
        EXPECT_EQ(CAddress::VIEW_SAVING_FOLDER(), CString(c.program) + u"\\DATA\\");
        EXPECT_EQ(CAddress::thARCHIVE_FOLDER(), CString(c.archive));
        EXPECT_EQ(CAddress::COMMON_SAVING_FOLDER(), CString(c.archive));
    }
    // The module path is static and outlives the test, so it is emptied for whatever runs next in
    // this process.
    CAddress::SetModulePath(CString());
}

TEST(CommanderVersions, PointsRemovedAndReadAsDecimal) {
    EXPECT_EQ(vn4::VersionValue(u"0.0.0.9"), 9);
    EXPECT_EQ(vn4::VersionValue(u"0.0.0.4"), 4);
    EXPECT_EQ(vn4::VersionValue(u"1.0.0.5"), 1005);
    EXPECT_EQ(vn4::VersionValue(u""), 0);
    // Reading stops at the first character that is neither digit nor point: 12.34x5 gives 1234,
    // and the 5 after the x is lost.
    EXPECT_EQ(vn4::VersionValue(u"12.34x5"), 1234);
}

class CommanderStart : public Commander {};

TEST_F(CommanderStart, FirstStartRunsOnDefaultsAndWritesEverySettingsFileAtTheEnd) {
    {
        // Declared before the application so that it is destroyed after it; the hook is then still
        // set while the application is torn down. The block ends both before the files are read.
        CloseAtOnce close;
        CVN4App app;
        // The application reads the process's command line, here the test
        // program's own: a short option of it would be taken as the
        // instrument's address and start the import.
        TCHAR none[] = u"";
        app.m_lpCmdLine = none;
        EXPECT_FALSE(app.InitInstance());
        // Comparing the whole list proves that the main window ran once and that no other dialog
        // came up.
        EXPECT_EQ(close.shown, std::vector<UINT>{CVN4DlgV::IDD});
    }
    const auto genReg = ReadBytes(ProgramFile("GenReg.ini"));
    // The size must stop the test when wrong, as the memcmp below reads 40 bytes whatever the file
    // held.
    ASSERT_EQ(genReg.size(), 40u);
    GeneralReg def{};
    CDataD::SetDefGeneralReg(def);
    EXPECT_EQ(std::memcmp(genReg.data(), &def, 40), 0);

    const auto setup = ReadBytes(ProgramFile("INI_SETTING/GenSetup.ini"));
    ASSERT_EQ(setup.size(), 400u);
    tagVN4Setup s{};
    std::memcpy(&s, setup.data(), 400);
    EXPECT_EQ(s.usMode88, 1);
    EXPECT_EQ(s.iViewReg, -1);
    EXPECT_EQ(s.iImportMask, -1);
    EXPECT_EQ(s.bDefault27, 16);
    EXPECT_EQ(s.szDrive[0], u'C');
    EXPECT_EQ(s.szDrive[1], u':');
    EXPECT_EQ(s.szDrive[2], 0);

    const auto jt = ReadBytes(ProgramFile("INI_JTF/JTSetup.ini"));
    ASSERT_EQ(jt.size(), 28u);
    // As little-endian 32-bit numbers these are 0, 0, 0, 2, 30, 0, 0. The 2 and the 30 are the
    // default iErrLimit and iStepSec.
    const std::vector<std::uint8_t> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0,
                                                30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(jt, expected);

    // The version texts "1.0.0.5", points removed.
    EXPECT_EQ(RegistryDword(vn4::kVersionKey, u"FileVersion"), 1005u);
    EXPECT_EQ(RegistryDword(vn4::kVersionKey, u"ProductVersion"), 1005u);
    EXPECT_TRUE(m_boxes.Texts().empty() || m_boxes.Texts()[0].find(u"Cannot save") == std::u16string::npos);
}

TEST_F(CommanderStart, GeneralRegIsMendedAndKeepsItsOtherBytes) {
    GeneralReg reg{};
    CDataD::SetDefGeneralReg(reg);
    reg.bRegKind = 6;
    reg.bColorA_Dark = 200; // out of the table
    reg.bBkLight = 77;
    reg.crBkDark = 0x00123456;
    WriteBytes(ProgramFile("GenReg.ini"), &reg, sizeof reg);
    // Each field is mended by itself: 200 and 77 come back as 0, while kind 6 and the colour
    // 0x00123456 survive.
    const GeneralReg read = vn4::ReadGeneralReg();
    EXPECT_EQ(read.bRegKind, 6);
    EXPECT_EQ(read.bColorA_Dark, 0);
    EXPECT_EQ(read.bBkLight, 0);
    EXPECT_EQ(read.crBkDark, 0x00123456u);

    // Another size: the defaults.
    const BYTE shortFile[39] = {7};
    // One byte less than the record's 40 is enough to have the whole file ignored; nothing is
    // mended from a partial record.
    WriteBytes(ProgramFile("GenReg.ini"), shortFile, sizeof shortFile);
    GeneralReg def{};
    CDataD::SetDefGeneralReg(def);
    const GeneralReg d = vn4::ReadGeneralReg();
    EXPECT_EQ(std::memcmp(&d, &def, sizeof d), 0);
}

TEST_F(CommanderStart, StateRecordIsNormalisedFieldByField) {
    struct Case {
        BYTE kind;           // GeneralReg's regime
        BYTE canals, m90, f91;
        WORD m88;
        BYTE wantCanals, want90, want91;
        WORD want88;
    };
    // Out-of-range values do not all fall to zero: bCanals 4 becomes 0, but bMode90 3 becomes 2,
    // bFlag91 2 becomes 1, and usMode88 becomes 1 from 0 as well as from 3. The regime narrows
    // bCanals further: 2 is refused under kind 2, and 1 under kind 6.
    const Case cases[] = {
        {0, 3, 2, 1, 2, 3, 2, 1, 2},  // all in range: kept
        {0, 4, 3, 2, 0, 0, 2, 1, 1},  // each above its range
        {0, 255, 255, 255, 3, 0, 2, 1, 1},
        {2, 2, 0, 0, 1, 0, 0, 0, 1},  // imitated delay: both channels not offered
        {2, 1, 0, 0, 1, 1, 0, 0, 1},
        {6, 1, 0, 0, 1, 0, 0, 0, 1},  // cable: channel A only
        {10, 3, 0, 0, 1, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " canals " << int(c.canals));
        GeneralReg reg{};
        CDataD::SetDefGeneralReg(reg);
        // The regime has to be on disk before the window opens, since it selects both the settings
        // folder and the channels allowed.
        reg.bRegKind = c.kind;
        WriteBytes(ProgramFile("GenReg.ini"), &reg, sizeof reg);
        tagVN4Setup s{};
        vn4::SetDefaultSetup(s);
        s.bCanals = c.canals;
        s.bMode90 = c.m90;
        s.bFlag91 = c.f91;
        s.usMode88 = c.m88;
        // The default is -1, so finding 0x48 afterwards proves that the file was read and that
        // mending left this field alone.
        s.iViewReg = 0x48;
        const std::string file = ProgramFile(q5::ToUtf8(CDataD::thINI_FOLDERS(c.kind))) + "GenSetup.ini";
        std::string linux = file;
        // The folder comes with Windows separators, but the bytes are written straight to the
        // host's file system, which needs forward slashes.
        std::replace(linux.begin(), linux.end(), '\\', '/');
        WriteBytes(linux, &s, sizeof s);
        CVN4DlgV& w = Open();
        EXPECT_EQ(w.Setup()->bCanals, c.wantCanals);
        EXPECT_EQ(w.Setup()->bMode90, c.want90);
        EXPECT_EQ(w.Setup()->bFlag91, c.want91);
        EXPECT_EQ(w.Setup()->usMode88, c.want88);
        EXPECT_EQ(w.Setup()->iViewReg, 0x48);
        // The data source must receive the mended channel choice, not the raw one from the file.
        EXPECT_EQ(w.Source()->m_bCanals, c.wantCanals);
        CloseWindow();
    }
}

TEST_F(CommanderStart, SettingsFilesOfAnotherSizeGiveTheDefaults) {
    const BYTE wrong[401] = {3};
    WriteBytes(ProgramFile("INI_SETTING/GenSetup.ini"), wrong, sizeof wrong);
    // The first 28 bytes form a complete record, yet its iArray of 2 must not be taken: the size
    // of the whole file decides.
    tagJTSetup jt56[2]{};
    jt56[0].iArray = 2;
    WriteBytes(ProgramFile("INI_JTF/JTSetup.ini"), jt56, sizeof jt56); // 56 bytes
    CVN4DlgV& w = Open();
    EXPECT_EQ(w.Setup()->bCanals, 0);
    EXPECT_EQ(w.Setup()->iImportMask, -1);
    EXPECT_EQ(w.JTSetup().iArray, 0);
    EXPECT_EQ(w.JTSetup().iErrLimit, 2);
    EXPECT_EQ(w.JTSetup().iStepSec, 30);
}

TEST_F(CommanderStart, JitterSettingsAreReadThroughTheirMend) {
    tagJTSetup jt{};
    jt.iArray = 9; // no such list
    jt.iStepSec = 20;
    jt.iJTFMask = 1;
    WriteBytes(ProgramFile("INI_JTF/JTSetup.ini"), &jt, sizeof jt);
    CVN4DlgV& w = Open();
    // Only the unusable list number is replaced; the step and the mask beside it are kept.
    EXPECT_EQ(w.JTSetup().iArray, 0);
    EXPECT_EQ(w.JTSetup().iStepSec, 20);
    EXPECT_EQ(w.JTSetup().iJTFMask, 1);
}

TEST_F(CommanderStart, CardTextWithoutTerminatorStaysInsideItsField) {
    tagVN4Setup s{};
    vn4::SetDefaultSetup(s);
    for (char16_t& c : s.szCard)
        c = u'Q';
    // 0x51 is also the code of Q, so a scan running past the field would count at least one more
    // character and the length check would fail.
    s.iViewReg = 0x51; // right after the field
    EXPECT_EQ(vn4::SetupCardName(s).GetLength(), int(std::size(s.szCard)));
}

TEST_F(CommanderStart, IdentityFilesAndTheirCalibrationBlock) {
    tagEPromCoff standard{};
    SetPromCoffStandard(&standard);
    const tagQ5Data good = Identity(0x0151);
    tagQ5Data broken = good;
    broken.coff.usNotDate = 0x1111;
    tagQ5Data nonZero = good;
    nonZero.coff.usMustBeZero = 1;
    tagQ5Data noSerial = good;
    noSerial.usSerial = 0;
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        bool taken;
        bool ownBlock;
    };
    // Size 79 drops the record's last byte and 81 adds a zero after it; the min keeps the copy
    // inside both record and buffer.
    auto bytesOf = [](const tagQ5Data& d, std::size_t size) {
        std::vector<BYTE> b(size, 0);
        std::memcpy(b.data(), &d, std::min(size, sizeof d));
        return b;
    };
    // There are two levels of refusal. A wrong size or a zero serial rejects the whole record; a
    // bad complement or a set usMustBeZero rejects only the calibration block, and the identity
    // stays.
    const Case cases[] = {
        {"valid", bytesOf(good, 80), true, true},
        {"short", bytesOf(good, 79), false, false},
        {"long", bytesOf(good, 81), false, false},
        {"broken complement", bytesOf(broken, 80), true, false},
        {"word 26 set", bytesOf(nonZero, 80), true, false},
        {"no serial", bytesOf(noSerial, 80), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(ProgramFile("MetReg.ini"), c.bytes.data(), c.bytes.size());
        CVN4DlgV& w = Open();
        EXPECT_EQ(w.Identity().usSerial != 0, c.taken);
        EXPECT_EQ(w.Globals()->m_IdentityFlag, c.taken ? 1 : 0);
        const tagEPromCoff& block = w.Calibration();
        if (c.ownBlock) {
            EXPECT_EQ(block.usDate, 0x1234);
            EXPECT_FLOAT_EQ(block.fADCAttHigh, 1.25f);
            // The order is DAC first, then ADC. Both values are exact in binary, so widening float
            // to double loses nothing.
            EXPECT_DOUBLE_EQ(w.Globals()->m_Calibr[0], 0.75);
            EXPECT_DOUBLE_EQ(w.Globals()->m_Calibr[1], 1.25);
        } else {
            // A refused record and a refused block both end with the standard block, byte for
            // byte.
            EXPECT_EQ(std::memcmp(&block, &standard, sizeof block), 0);
        }
        CloseWindow();
    }
}

TEST_F(CommanderStart, CommandLineAddressOf15CharactersStartsTheImportAndALongerOneNothing) {
    struct Case {
        const char16_t* line;
        const char16_t* address;
        bool import;
    };
    // The limit is the longest dotted IPv4 form, 15 characters. A longer text is dropped whole,
    // not cut to fit.
    const Case cases[] = {
        {u"192.168.100.201", u"192.168.100.201", true}, // 15 characters
        {u"192.168.100.2011", u"", false},              // 16: no address
        {u"192.168.1000.2011xyz", u"", false},
        {u"", u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(q5::ToUtf8(c.line));
        CVN4DlgV& w = Open(c.line);
        EXPECT_EQ(w.Address(), CString(c.address));
        MSG m{};
        // The import command is still waiting in the queue after opening. PM_REMOVE takes it out,
        // so the import itself does not run here.
        const bool posted = ::PeekMessage(&m, w.m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE) &&
                            LOWORD(m.wParam) == CVN4DlgV::IDC_IMPORT;
        EXPECT_EQ(posted, c.import);
        CloseWindow();
    }
}

TEST_F(CommanderStart, F7WithinFiveSecondsOfF6WritesTheCalibrationReport) {
    const tagQ5Data id = Identity(0x0151);
    WriteBytes(ProgramFile("MetReg.ini"), &id, sizeof id);
    // With an error code given, a missing folder yields an empty walk, so the count is 0 instead
    // of an exception.
    auto reports = [&] {
        int n = 0;
        std::error_code e;
        for (auto& f : fs::recursive_directory_iterator(m_roots.Drive('C'), e))
            if (f.path().extension() == ".txt")
                ++n;
        return n;
    };
    // Time moves only through Advance, which lets 5000 ms and 5001 ms be told apart exactly.
    q5::ScopedManualClock clock;
    CVN4DlgV& w = Open();
    auto key = [&](WPARAM vk) {
        MSG m{w.m_hWnd, WM_KEYDOWN, vk, 0, 0, {}};
        return w.PreTranslateMessage(&m);
    };
    // The limit is inclusive: F7 at 5000 ms still writes the report, at 5001 ms it does not.
    for (const auto& [wait, written] : {std::pair<int, bool>{5000, true}, {5001, false}, {0, true}}) {
        SCOPED_TRACE(wait);
        fs::remove_all(m_roots.Drive('C') + "/Korvane/Q5Cmd/Reports");
        const int before = reports();
        key(0x75); // F6
        clock.Advance(wait);
        key(0x76); // F7
        EXPECT_EQ(reports() > before, written);
        clock.Advance(2000); // a new report name
    }
    // F7 alone writes nothing; key releases, Enter and Escape are swallowed.
    const int before = reports();
    // The last F6 is only 2000 ms old here, within the five seconds, but its report was already
    // written: one F6 serves one F7.
    key(0x76);
    EXPECT_EQ(reports(), before);
    MSG up{w.m_hWnd, WM_KEYUP, 0x41, 0, 0, {}};
    // TRUE means the message is handled and goes no further, so Enter and Escape cannot reach the
    // dialog's default handling and close it.
    EXPECT_TRUE(w.PreTranslateMessage(&up));
    EXPECT_TRUE(key(VK_RETURN));
    EXPECT_TRUE(key(VK_ESCAPE));
}

TEST_F(CommanderStart, ClosingEmptiesDeviceInWork) {
    vn4::SetDeviceInWork(u"0151201");
    CVN4DlgV& w = Open();
    // Opening must leave the value as it was set; only the close below empties it.
    EXPECT_EQ(vn4::GetDeviceInWork(), CString(u"0151201"));
    w.SendMessage(WM_CLOSE);
    EXPECT_TRUE(vn4::GetDeviceInWork().IsEmpty());
}

TEST_F(CommanderStart, DataCoreBoxesShowUnderTheProgramTitle) {
    CVN4DlgV& w = Open();
    q5::test::MessageBoxRecorder boxes;
    CDataD::PMMessBox(u"Cannot save Setup file", MB_ICONERROR);
    // The box is shown from the message queue, not inside the call that asks for it, so the queue
    // has to run first.
    Pump();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, u"Cannot save Setup file");
    EXPECT_EQ(boxes.Boxes()[0].caption, std::u16string(CVN4DlgV::ProgramTitle().GetString()));
    EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, UINT(MB_ICONERROR));
    (void)w;
}

// A box asked for while the program closes is shown before its window goes.
TEST_F(CommanderStart, DataCoreBoxesAskedForAtCloseAreShown) {
    CVN4DlgV& w = Open();
    q5::test::MessageBoxRecorder boxes;
    CDataD::PMMessBox(u"Access is denied. Process.ini", MB_ICONERROR);
    // No Pump here: destroying the window must itself bring up the box still waiting.
    w.DestroyWindow(); // as the main window's run ends
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, u"Access is denied. Process.ini");
}

TEST_F(CommanderStart, FontsTakeTheirSlotsAndGoAtTearDown) {
    CVN4DlgV& w = Open();
    for (int i = 0; i < CVN4DlgV::kFontCount; ++i) {
        ASSERT_NE(w.Font(i), nullptr) << i;
        EXPECT_EQ(w.Globals()->FontTableEntry(i), w.Font(i)) << i;
        LOGFONT lf{};
        w.Font(i)->GetLogFont(&lf);
        // Both tables are indexed by font slot and hold 11 entries, so they must grow together
        // with kFontCount.
        const int heights[] = {11, 11, 11, 9, 16, 12, 12, 12, 12, 12, 12};
        const int weights[] = {400, 400, 600, 600, 700, 500, 400, 600, 600, 400, 600};
        // GDI gives a negative height when character height was asked for, hence the absolute
        // value.
        EXPECT_EQ(std::abs(lf.lfHeight), heights[i]) << i;
        EXPECT_EQ(lf.lfWeight, weights[i]) << i;
    }
    // The main and label fonts are not extra objects but share slots 0 and 10.
    EXPECT_EQ(w.Globals()->m_pFontMain, w.Font(0));
    EXPECT_EQ(w.Globals()->m_pFontLabel, w.Font(10));
}

} // namespace
