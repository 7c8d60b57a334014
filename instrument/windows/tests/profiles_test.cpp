// Configuration profiles: images, listing, loading, applying and deleting.
#include "Address.h"
#include "CL.h"
#include "Globals.h"
#include "LoadSaveDlg.h"
#include "Profiles.h"
#include "QentisFixture.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

using namespace qentis_test;

namespace {

// A file that can't be opened gives an empty vector, just as an empty file does, so the tests
// compare sizes or contents rather than expect an error.
std::vector<BYTE> FileBytes(const CString& path) {
    CFile f;
    if (!f.Open(path, CFile::modeRead))
        return {};
    std::vector<BYTE> b(std::size_t(f.GetLength()));
    if (!b.empty())
        f.Read(b.data(), UINT(b.size()));
    return b;
}

// Gives the object's bytes as they lie in memory, so an index into the result is an offset in the
// struct. This only makes sense for plain data without pointers of its own.
template <class T>
std::vector<BYTE> Of(const T& v) {
    const BYTE* p = reinterpret_cast<const BYTE*>(&v);
    return std::vector<BYTE>(p, p + sizeof v);
}

// Returns void because ASSERT_TRUE needs that. A failed assert ends this helper, not the test that
// called it.
void Write(const CString& path, std::size_t size, BYTE fill = 0) {
    std::vector<BYTE> b(size, fill);
    ASSERT_TRUE(CL::SaveIniFileFullFN(path, b.data(), UINT(b.size())));
}

// Drives the dialog as a user would, through its controls and command messages, and reads results
// back from the list box.
class TestProfiles : public CLoadSaveDlg {
public:
    using CLoadSaveDlg::CLoadSaveDlg;
    CListBox& List() { return *static_cast<CListBox*>(GetDlgItem(IDC_LIST)); }
    // Keeps the order of the list box, so a comparison with the result checks the sorting as well
    // as the contents.
    std::vector<std::u16string> Names() {
        std::vector<std::u16string> out;
        for (int i = 0; i < List().GetCount(); ++i) {
            CString s;
            List().GetText(i, s);
            out.emplace_back(s.GetString());
        }
        return out;
    }
    // The command is sent, not posted: when Click returns the handler has run to its end, with the
    // message boxes it opened. The control must exist, as its handle is read without a check.
    void Click(UINT id) { SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(int(id))->m_hWnd)); }
    void Select(const char16_t* name) {
        // The start index -1 searches the whole list. A name that isn't there gives LB_ERR, also
        // -1, and SetCurSel then clears the selection.
        List().SetCurSel(int(List().SendMessage(LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name))));
    }
    // Setting the text also runs the dialog's filter, so the field may afterwards hold less than
    // was passed in.
    void Name(const char16_t* text) { GetDlgItem(IDC_NAME)->SetWindowText(text); }
};

// Fixture with a known live set-up and automatic answers to message boxes. A test fills answers,
// clicks, and then looks at texts, the files and source; the hook links the two queues to each box
// the dialog opens.
class ProfilesTest : public QentisTest {
protected:
    void SetUp() override {
        QentisTest::SetUp();
        // The ports get different values, for example usCycleStr 3 for port A and 4 for port B, so
        // that data taken from the wrong port shows up.
        for (int p = 0; p < 2; ++p) {
            tagCanalData& cd = source.m_CanalData[p];
            cd.usON = 1;
            cd.usCycleStr = WORD(3 + p);
            cd.ins.usDefect = 2;
            cd.cc.usFill = WORD(0x40 + p);
            cd.usMPType = WORD(p + 1);
        }
        source.m_TwoCanalData.snd.sRcCanal = 2;
        source.m_TwoCanalData.snd.uTrTS[0] = 0x11111111;
        source.m_TwoCanalData.snd.uTrTS[1] = 0x22222222;
        source.m_TwoCanalData.dist.usCanals = 3;
        source.m_TwoCanalData.dist.usWorkCanal = 2;
        source.m_TwoCanalData.dist.uJitterAmp = 77;
        // Runs for each modal dialog. It notes the text of a message box and posts the answer,
        // which waits in the queue for the box; without it a click that opens a box would never
        // return.
        q5::ui::SetModalHook([this](HWND dialog, UINT templ) {
            if (templ != kMessageBoxTemplate)
                return;
            // A window that is no CMyMessageBox is noted as "?", which makes the text comparison
            // fail instead of crashing on a null pointer.
            auto* box = dynamic_cast<CMyMessageBox*>(CWnd::FromHandlePermanent(dialog));
            texts.emplace_back(box ? box->m_Text.GetString() : u"?");
            // With no answer queued the box gets OK. With answers = {IDCANCEL} the first box is
            // cancelled and the next one confirmed.
            const int action = answers.empty() ? IDOK : answers.front();
            if (!answers.empty())
                answers.pop_front();
            ::PostMessage(dialog, action == 0 ? WM_CLOSE : WM_COMMAND, action == 0 ? 0 : WPARAM(action), 0);
        });
    }
    // The dialog goes first, since it holds a raw pointer to the fixture's globals. The hook must
    // go too, because it captures this fixture.
    void TearDown() override {
        if (dlg && dlg->m_hWnd)
            dlg->DestroyWindow();
        dlg.reset();
        q5::ui::SetModalHook(nullptr);
        QentisTest::TearDown();
    }
    // Host and source each hold the usage, and the tests expect them to agree. 0 is port A, 1 is
    // port B, 2 and 3 use both ports.
    void Usage(BYTE usage) { host.bCanals = source.m_bCanals = usage; }
    void Kind(BYTE kind) { reg.bRegKind = kind; }
    // Each call replaces the dialog of the call before, so an older reference is no longer valid.
    // The globals are set before Create, so that they are in place while the window is being made.
    TestProfiles& Open() {
        dlg = std::make_unique<TestProfiles>();
        dlg->m_pGlobals = g.get();
        EXPECT_TRUE(dlg->Create(kProfilesTemplate));
        return *dlg;
    }
    // The argument starts with a backslash and may go on to a file name, as in
    // "\\ConfigA\\a.prSE".
    static CString Folder(const char16_t* sub) { return CAddress::KORVANE_FOLDER() + sub; }

    std::unique_ptr<TestProfiles> dlg;
    std::deque<int> answers;  // per box: the command, 0 = closed by WM_CLOSE
    // Collects the texts of every box since the test began, across several dialogs, unless a test
    // clears it. back() therefore needs at least one box before it.
    std::vector<std::u16string> texts;
};

// Pins the byte layout of both images. In the one-port image 16 bytes go to 148, 4 bytes to 164
// and 56 bytes to 168, which ends at 224, where the saving test finds the norms. The two-port
// image has both ports' data first, 2 x 148 = 296 bytes, and then the common data whole.
TEST_F(ProfilesTest, ImagesAreTakenFromTheLiveSetUp) {
    tagProfile1 one{};
    // Port B is taken on purpose: its word lies at 24 + 1 x 4 = 28, while port A's offset of 0
    // would hide a missing index.
    TakeProfile1(source, 1, one);
    const std::vector<BYTE> b = Of(one);
    const std::vector<BYTE> cdB = Of(source.m_CanalData[1]);
    const std::vector<BYTE> tcd = Of(source.m_TwoCanalData);
    EXPECT_TRUE(std::equal(cdB.begin(), cdB.end(), b.begin()));
    EXPECT_TRUE(std::equal(tcd.begin() + 8, tcd.begin() + 24, b.begin() + 148));
    EXPECT_TRUE(std::equal(tcd.begin() + 28, tcd.begin() + 32, b.begin() + 164)) << "B's word at 24 + 4";
    EXPECT_TRUE(std::equal(tcd.begin() + 32, tcd.begin() + 88, b.begin() + 168));

    tagProfile2 two{};
    TakeProfile2(source, two);
    const std::vector<BYTE> t = Of(two);
    EXPECT_TRUE(std::equal(tcd.begin(), tcd.end(), t.begin() + 296));
}

// The usage picks the folder and the size, the kind picks the suffix and may add to the size: 436
// bytes for one port, 596 for two, and 464 or 484 for kinds 5 and 8. No two rows share a file, so
// the question about replacing never comes up.
TEST_F(ProfilesTest, SaveWritesTheImageOfTheUsageAndItsMaskChoices) {
    struct Row {
        BYTE usage, kind;
        const char16_t* file;
        std::size_t size;
    } rows[] = {{0, 0, u"\\ConfigA\\line1.prSE", 436}, {1, 3, u"\\ConfigB\\line1.prST", 436},
                {2, 0, u"\\Config2eq\\line1.prSE", 596}, {3, 11, u"\\Config2\\line1.prIM", 596},
                {0, 5, u"\\ConfigA\\line1.prJT", 464},   {1, 8, u"\\ConfigB\\line1.prA_D", 484}};
    for (const Row& r : rows) {
        Usage(r.usage);
        Kind(r.kind);
        auto& d = Open();
        // The blanks around the name must be cut, since the file, the list and the message all
        // show plain "line1".
        d.Name(u"  line1 ");
        d.Click(CLoadSaveDlg::IDC_SAVE);
        const std::vector<BYTE> b = FileBytes(Folder(r.file));
        ASSERT_EQ(b.size(), r.size) << int(r.usage) << " " << int(r.kind);
        // Only the two plain one-port rows are compared byte by byte. Their usage, 0 or 1, is also
        // the index of the port.
        if (r.size == 436) {
            const std::vector<BYTE> cd = Of(source.m_CanalData[r.usage]);
            EXPECT_TRUE(std::equal(cd.begin(), cd.end(), b.begin()));
            tag92 defaults{};
            // Called without a path, ReadFile92 supplies the default norms, which the saved image
            // must hold from byte 224 on.
            CGlobals::ReadFile92(nullptr, &defaults);
            const std::vector<BYTE> r92 = Of(defaults);
            EXPECT_TRUE(std::equal(r92.begin(), r92.end(), b.begin() + 224)) << "the kind's norms, default";
        }
        EXPECT_EQ(d.Names(), (std::vector<std::u16string>{u"_DefaultConfig", u"line1"}));
        EXPECT_EQ(texts.back(), u"Конфигурация 'line1' сохранена");
        d.DestroyWindow();
    }
}

// The question must come before anything is written. The DnMask file serves as the witness: it is
// deleted after the first save, and a cancelled save must not bring it back, whereas the profile
// itself would look the same either way.
TEST_F(ProfilesTest, SavingUnderAListedNameAsksFirst) {
    auto& d = Open();
    d.Name(u"line1");
    d.Click(CLoadSaveDlg::IDC_SAVE);
    const CString path = Folder(u"\\ConfigA\\line1.prSE");
    ::DeleteFile(path + u"DnMask");
    // Another letter case is the same name.
    d.Name(u"LINE1");
    answers = {IDCANCEL};
    // Drops the message of the first save, so that the comparison below proves that the question
    // is the only box after Cancel.
    texts.clear();
    d.Click(CLoadSaveDlg::IDC_SAVE);
    EXPECT_EQ(texts, std::vector<std::u16string>{u"Конфигурация 'LINE1' уже существует!\nЗаменить?"});
    EXPECT_EQ(CL::FileExists(path + u"DnMask"), 0u) << "Cancel writes nothing";
    // Two boxes follow, the question and then the notice that the profile was saved.
    answers = {IDOK, IDOK};
    d.Click(CLoadSaveDlg::IDC_SAVE);
    EXPECT_EQ(texts.back(), u"Конфигурация 'LINE1' сохранена");
    EXPECT_EQ(FileBytes(path).size(), 436u);
    EXPECT_EQ(d.Names(), (std::vector<std::u16string>{u"_DefaultConfig", u"line1"})) << "one file of that name";
}

// The choice is stored as bare UTF-16, low byte first: six characters make 12 bytes, so U+041C
// becomes 1C 04. The source file is 14 bytes long because it includes the terminator, which must
// not be copied.
TEST_F(ProfilesTest, MaskChoiceFilesAreUtf16WithoutMarkOrTerminator) {
    const CString folder = g->AFPGaugeFolder(0);
    const char16_t name[] = u"Маска1";
    CL::SaveIniFileFullFN(folder + u"\\MASK.ini", name, sizeof name);  // the terminator ends the name
    auto& d = Open();
    d.Name(u"p");
    d.Click(CLoadSaveDlg::IDC_SAVE);
    const std::vector<BYTE> dn = FileBytes(Folder(u"\\ConfigA\\p.prSEDnMask"));
    EXPECT_EQ(dn, (std::vector<BYTE>{0x1C, 0x04, 0x30, 0x04, 0x41, 0x04, 0x3A, 0x04, 0x30, 0x04, 0x31, 0x00}));
    EXPECT_TRUE(FileBytes(Folder(u"\\ConfigA\\p.prSEUpMask")).empty()) << "no upper choice: empty";
    // Reading back must give exactly the six characters, although the file has no terminator to
    // mark their end.
    EXPECT_EQ(std::u16string(ReadMaskChoiceFile(Folder(u"\\ConfigA\\p.prSEDnMask")).GetString()), u"Маска1");
}

// Of the six files only a.prSE and the default fit the open dialog. The others fail by length (437
// instead of 436), by suffix or by folder, and the default appears once although its file exists
// too.
TEST_F(ProfilesTest, ListingPutsTheDefaultFirstAndShowsOnlyProfilesOfTheSuffix) {
    Write(Folder(u"\\ConfigA\\a.prSE"), 436);
    Write(Folder(u"\\ConfigA\\_DefaultConfig.prSE"), 436);
    Write(Folder(u"\\ConfigA\\long.prSE"), 437);
    Write(Folder(u"\\ConfigA\\a.prSEDnMask"), 12);
    Write(Folder(u"\\ConfigA\\c.prST"), 436);
    Write(Folder(u"\\ConfigB\\b.prSE"), 436);
    auto& d = Open();
    EXPECT_EQ(d.Names(), (std::vector<std::u16string>{u"_DefaultConfig", u"a"}));
    // Loading from the statistics kind lists its suffix.
    static_cast<CButton*>(d.GetDlgItem(CLoadSaveDlg::IDC_LOAD_FROM))->SetCheck(BST_CHECKED);
    // SetCheck changes the box without telling the dialog, so the click is sent separately. The
    // default is listed here as well, though no .prST file of that name was written.
    d.Click(CLoadSaveDlg::IDC_LOAD_FROM);
    EXPECT_EQ(d.Names(), (std::vector<std::u16string>{u"_DefaultConfig", u"c"}));
    EXPECT_EQ(std::u16string(d.ListSuffix().GetString()), u".prST");
    // Another usage, another folder.
    static_cast<CComboBox*>(d.GetDlgItem(CLoadSaveDlg::IDC_USAGE))->SetCurSel(1);
    // SetCurSel sends no notification either; the dialog learns of the new usage only through this
    // message.
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CLoadSaveDlg::IDC_USAGE, CBN_SELCHANGE),
                  LPARAM(d.GetDlgItem(CLoadSaveDlg::IDC_USAGE)->m_hWnd));
    static_cast<CButton*>(d.GetDlgItem(CLoadSaveDlg::IDC_LOAD_FROM))->SetCheck(BST_UNCHECKED);
    d.Click(CLoadSaveDlg::IDC_LOAD_FROM);
    EXPECT_EQ(d.Names(), (std::vector<std::u16string>{u"_DefaultConfig", u"b"}));
    // WM_NULL does nothing by itself. The button's state is read once the queue has been worked
    // off.
    d.PostMessage(WM_NULL);
    Pump();
    EXPECT_FALSE(d.GetDlgItem(CLoadSaveDlg::IDC_SAVE)->IsWindowEnabled()) << "only the usage at open saves";
}

// Forbidden characters are cut as soon as the text is set, so "a.b/c*d" turns into "abcd" and a
// name made only of them ends up empty. An empty name and the reserved default name, in any letter
// case, are refused with separate messages.
TEST_F(ProfilesTest, NameFilterCutsForbiddenCharacters) {
    auto& d = Open();
    d.Name(u"a.b/c*d");
    CString name;
    d.GetDlgItem(CLoadSaveDlg::IDC_NAME)->GetWindowText(name);
    EXPECT_EQ(std::u16string(name.GetString()), u"abcd");
    d.Name(u".,/?");
    d.GetDlgItem(CLoadSaveDlg::IDC_NAME)->GetWindowText(name);
    EXPECT_TRUE(name.IsEmpty());
    d.Click(CLoadSaveDlg::IDC_SAVE);
    EXPECT_EQ(texts.back(), u"Необходимо ввести имя конфигурации");
    d.Name(u"_defaultconfig");
    d.Click(CLoadSaveDlg::IDC_SAVE);
    EXPECT_EQ(texts.back(), u"Необходимо ввести имя конфигурации,\nне содержащее c '_DefaultConfig' ");
}

// One byte too many is enough for a refusal. The fill 0x5A would show in the live data if part of
// the file were applied before the length was checked.
TEST_F(ProfilesTest, OnlyAProfileOfExactLengthIsLoaded) {
    Write(Folder(u"\\ConfigA\\bad.prSE"), 437, 0x5A);
    // The listing leaves it out; asked for by name it is still refused.
    auto& d = Open();
    // The listing drops the file because of its length, so the entry is added by hand to reach the
    // check made while loading.
    d.List().AddString(u"bad");
    d.Select(u"bad");
    const tagCanalData before = source.m_CanalData[0];
    d.Click(CLoadSaveDlg::IDC_LOAD);
    EXPECT_EQ(texts.back(), u"НЕ удалось загрузить выбранную конфигурацию!");
    EXPECT_EQ(Of(source.m_CanalData[0]), Of(before));
    // The default profile without its file fails the same way.
    d.Select(u"_DefaultConfig");
    // The default is always offered in the list, even without a file, so loading it has to cope
    // with a missing one.
    d.Click(CLoadSaveDlg::IDC_LOAD);
    EXPECT_EQ(texts.back(), u"НЕ удалось загрузить выбранную конфигурацию!");
    EXPECT_TRUE(d.IsWindowVisible());
}

// Follows a profile from the file into the live data, the norms file and the closing of the
// dialog. The profile's values differ from the set-up's, for example usCycleStr 1 against 3, so
// each check tells old from new.
TEST_F(ProfilesTest, LoadAppliesTheProfileAndCloses) {
    tagProfile1 p{};
    p.cd.usON = 1;
    p.cd.usCycleStr = 1;
    p.cd.bIntSinc = 4;  // transmits from the generator
    p.uSoundTS = 0xABCD;
    p.dist.usCanals = 3;
    p.r92.sSections = 2;
    p.r92.fFreqLimit = 102.4f;
    CL::SaveIniFileFullFN(Folder(u"\\ConfigA\\one.prSE"), &p, sizeof p);
    Usage(0);
    auto& d = Open();
    d.Select(u"one");
    // Only the first click is cancelled; the second finds the queue empty and gets OK.
    answers = {IDCANCEL};
    d.Click(CLoadSaveDlg::IDC_LOAD);
    EXPECT_EQ(source.m_CanalData[0].usCycleStr, 3) << "Cancel loads nothing";
    d.Click(CLoadSaveDlg::IDC_LOAD);
    // That the question is still the last text also shows that a successful load opens no further
    // box.
    EXPECT_EQ(texts.back(), u"Вы действительно хотите загрузить\nконфигурацию 'one' ?");
    EXPECT_EQ(source.m_CanalData[0].usCycleStr, 1);
    EXPECT_EQ(source.m_TwoCanalData.snd.uTrTS[0], 0xABCDu);
    // The profile says 3, but a profile for usage 0 is applied to port A alone, so the word
    // becomes 1.
    EXPECT_EQ(source.m_TwoCanalData.dist.usCanals, 1) << "generator ports: the port";
    EXPECT_EQ(source.m_TwoCanalData.dist.usWorkCanal, 1) << "jitter port: the port";
    tag92 r92{};
    const CString norms = CAddress::KORVANE_FOLDER() + u"\\INI_SETTING\\Setup92.ini";
    // The norms are not read from the live data but from the file of the kind, which the load must
    // have rewritten.
    CGlobals::ReadFile92(&norms, &r92);
    EXPECT_EQ(r92.sSections, 2) << "the profile's norms went to the kind's file";
    Pump();
    // A destroyed window and a hidden one both count as closed.
    EXPECT_FALSE(d.m_hWnd && d.IsWindowVisible()) << "a load closes the dialog";
}

// Applies the same two profiles under different kinds and usages. The live data is not reset
// between rows, so each check must hold whatever the rows before it left behind.
TEST_F(ProfilesTest, ApplyRulesAsATable) {
    struct Row {
        const char* what;
        BYTE kind, usage;
        std::function<void(const CMainSource&)> check;
    };
    // Nearly every field differs from what the rules write: defect 6 against 0, fill 0x33 against
    // 0x55, sound bytes 0x77 against 0xFF. A value that was merely copied can thus be told from
    // one that a rule set.
    tagProfile1 one{};
    one.cd.usON = 1;
    one.cd.usMode = 0;
    one.cd.usCycleStr = 3;
    one.cd.bTrSinc = 1;
    one.cd.bIntSinc = 4;
    one.cd.ins.usDefect = 6;
    one.cd.cc.usFill = 0x33;
    one.cd.usMPType = 5;
    std::memset(one.bSound8, 0x77, 8);
    one.dist.usCanals = 0;
    one.dist.usWorkCanal = 0;
    one.dist.uJitterAmp = 300;
    tagProfile2 two{};
    two.cd[0] = two.cd[1] = one.cd;
    two.tcd.dist.usWorkCanal = 2;
    two.tcd.dist.uJitterAmp = 300;
    const Row rows[] = {
        {"setting kind keeps the insertion", 0, 1,
         [](const CMainSource& s) {
             EXPECT_EQ(s.m_CanalData[1].ins.usDefect, 6);
             // The profile holds 0 here; usage 1 is port B, so the word becomes 2.
             EXPECT_EQ(s.m_TwoCanalData.dist.usWorkCanal, 2);
             EXPECT_EQ(s.m_TwoCanalData.dist.uJitterAmp, 300u);
             EXPECT_EQ(s.m_TwoCanalData.dist.usCanals, 0) << "generator word 0 stays 0";
         }},
        {"statistics kind resets insertion and impairment", 3, 0,
         [](const CMainSource& s) {
             const tagCanalData& cd = s.m_CanalData[0];
             EXPECT_EQ(cd.ins.usDefect, 0);
             EXPECT_EQ(cd.ins.bErrRate[5][0], 1);
             EXPECT_EQ(cd.ins.bErrRate[5][1], 3);
             EXPECT_EQ(cd.bIntSinc, 0);
             EXPECT_EQ(s.m_TwoCanalData.dist.uJitterAmp, 0u);
             EXPECT_EQ(s.m_TwoCanalData.dist.usWorkCanal, 1);
         }},
        {"delay with imitation: through, unstructured, own clock", 2, 1,
         [](const CMainSource& s) {
             const tagCanalData& cd = s.m_CanalData[1];
             EXPECT_EQ(cd.usMode, 2);
             EXPECT_EQ(cd.usCycleStr, 0);
             EXPECT_EQ(cd.bTrSinc, 3) << "Rx B";
             EXPECT_EQ(cd.cc.usFill, 0x55);
             EXPECT_EQ(cd.usMPType, 0) << "the test pattern cleared";
             EXPECT_EQ(cd.ins.usDefect, 0);
             // Offsets 8 and 16 lie in the 16 bytes that the one-port image takes from the common
             // data.
             const BYTE* tcd = reinterpret_cast<const BYTE*>(&s.m_TwoCanalData);
             EXPECT_EQ(tcd[16], 0xFF);
             EXPECT_EQ(tcd[8], 0);
             EXPECT_EQ(s.m_TwoCanalData.dist.usWorkCanal, 2) << "cleared, then the port of the usage again";
             EXPECT_EQ(s.m_TwoCanalData.dist.uJitterAmp, 0u);
         }},
        {"both ports in statistics: the jitter port word stays", 3, 3,
         [](const CMainSource& s) {
             EXPECT_EQ(s.m_CanalData[0].ins.usDefect, 0);
             EXPECT_EQ(s.m_CanalData[1].ins.usDefect, 0);
             EXPECT_EQ(s.m_TwoCanalData.dist.uJitterAmp, 0u);
             // The 2 comes from the two-port profile. With one port, as in the second row, the
             // word would be set to the port of the usage.
             EXPECT_EQ(s.m_TwoCanalData.dist.usWorkCanal, 2);
         }},
    };
    for (const Row& r : rows) {
        // ApplyProfile takes the usage as an argument but not the kind, so the kind has to be set
        // beforehand.
        Kind(r.kind);
        Usage(r.usage);
        ApplyProfile(*g, r.usage, one, two);
        SCOPED_TRACE(r.what);
        r.check(source);
        EXPECT_EQ(source.m_TwoCanalData.dist.usReg, r.kind);
    }
    // A usage change goes live with its slip word.
    Kind(0);
    Usage(3);
    // The live usage is 3 and the profile's is 0. Host and source must both follow, and port B,
    // which was on in the set-up and in both profiles, must be switched off.
    ApplyProfile(*g, 0, one, two);
    EXPECT_EQ(host.bCanals, 0);
    EXPECT_EQ(source.m_bCanals, 0);
    EXPECT_EQ(source.m_CanalData[1].usON, 0);
}

// FileExists returns the length of the file, so 436 means untouched and 0 means gone.
TEST_F(ProfilesTest, DeleteOnlyOnYes) {
    Write(Folder(u"\\ConfigA\\x.prSE"), 436);
    auto& d = Open();
    // No, a closed box and Escape keep the profile; only Yes deletes.
    for (int answer : {int(IDNO), 0, int(IDCANCEL)}) {
        // Selects anew in each round, so that no round depends on the selection the last one left.
        d.Select(u"x");
        answers = {answer};
        d.Click(CLoadSaveDlg::IDC_DELETE);
        EXPECT_EQ(CL::FileExists(Folder(u"\\ConfigA\\x.prSE")), 436u) << answer;
    }
    EXPECT_EQ(texts.back(), u"Вы действительно хотите удалить\nконфигурацию 'x' ?");
    d.Select(u"x");
    answers = {IDYES};
    d.Click(CLoadSaveDlg::IDC_DELETE);
    EXPECT_EQ(CL::FileExists(Folder(u"\\ConfigA\\x.prSE")), 0u);
    EXPECT_EQ(d.Names(), std::vector<std::u16string>{u"_DefaultConfig"});
    // The default is refused outright: the last text is the refusal and not the question.
    d.Select(u"_DefaultConfig");
    d.Click(CLoadSaveDlg::IDC_DELETE);
    EXPECT_EQ(texts.back(), u"Запрещено удалять\nконфигурацию '_DefaultConfig' !");
}

// The dialog is closed from outside while its own question is still open. The box must then end
// without a Yes, and the handler waiting for it must not delete.
TEST_F(ProfilesTest, ClosingTheDialogWhileAskingKeepsTheProfile) {
    Write(Folder(u"\\ConfigA\\x.prSE"), 436);
    auto& d = Open();
    d.Select(u"x");
    // Takes the place of the fixture's hook, so the box gets no answer of its own; the close goes
    // to the dialog behind it.
    q5::ui::SetModalHook([&](HWND, UINT templ) {
        if (templ == kMessageBoxTemplate)
            ::PostMessage(d.m_hWnd, WM_CLOSE, 0, 0);  // the host closes the dialog
    });
    d.Click(CLoadSaveDlg::IDC_DELETE);
    EXPECT_EQ(CL::FileExists(Folder(u"\\ConfigA\\x.prSE")), 436u);
}

// Both flags are needed: only the last row gives lines, one for opening and one for closing.
TEST_F(ProfilesTest, OpeningAndClosingAreLoggedOnlyWithLinkAndWindowLogging) {
    struct Row {
        BYTE link, logging;
        std::size_t lines;
    } rows[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 2}};
    for (const Row& r : rows) {
        // The log state and the collected lines are cleared for each row, so that the counts don't
        // add up.
        CLF::ResetLogState();
        main->m_log.clear();
        g->m_FTDIOpen = r.link;
        g->m_LogWindows = r.logging;
        Open();
        dlg->DestroyWindow();
        dlg.reset();
        Pump();
        EXPECT_EQ(main->m_log.size(), r.lines) << int(r.link) << int(r.logging);
    }
    g->m_FTDIOpen = 0;
}

TEST_F(ProfilesTest, F1AsksForTheProfilesTopic) {
    CHelpRecorder help;
    auto& d = Open();
    // The key is posted so that it passes through the message loop, where dialogs translate keys
    // before they are dispatched; a sent message would skip that step.
    d.PostMessage(WM_KEYDOWN, VK_F1);
    Pump();
    EXPECT_EQ(help.topics, std::vector<std::u16string>{u"WinConfig"});
}

} // namespace
