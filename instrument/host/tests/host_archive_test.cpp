// The archive browser on sessions the stand-in recorded: opening and its
// refusals, the messages to the main window and the stand-in's answers to
// them, and the maintenance commands (delete, compress, copy, comment).
#include "../HostProgram.h"
#include "../HostSessions.h"

#include "DirTreeCtrl.h"
#include "RecordingFolder.h"
#include "../../windows/tests/DescriptionLines.h"
#include "../../windows/tests/KindBoxes.h"

#include <platform/clock.h>
#include <platform/msgbox.h>
#include <platform/paths.h>
#include <platform/raster.h>
#include <platform/screen.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace fs = std::filesystem;

namespace {

struct Heard {
    UINT msg;
    WPARAM w;
    LPARAM l;
    bool loadedAfter; // the session state right after the answer
};

// The stand-in's main window as the browser meets it: it records the
// browser's messages and answers them as the stand-in does.
class CArchiveMain : public CWnd {
public:
    explicit CArchiveMain(q5host::CHostSessions* sessions) : m_pSessions(sessions) {
        CreateEx(0, AfxRegisterWndClass(0), u"Zentor Q-5", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr);
    }
    ~CArchiveMain() override {
        if (m_hWnd)
            DestroyWindow();
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_SESSION_SELECTED || msg == WM_SESSION_SELECTED12) {
            if (m_pSessions)
                m_pSessions->Handle(msg, w, l);
            heard.push_back({msg, w, l, m_pSessions && m_pSessions->Loaded()});
            return 0;
        }
        return CWnd::WindowProc(msg, w, l);
    }
    std::vector<Heard> heard;

private:
    q5host::CHostSessions* m_pSessions;
};

class TestViewDir : public CViewDir {
public:
    int Message(LPCTSTR text, UINT type, bool) override { return Answer(text, type); }
    int StandardMessage(LPCTSTR text, UINT type) override { return Answer(text, type); }
    int FreeSpaceKB(const CString&) override { return freeKB; }
    int Answer(LPCTSTR text, UINT type) {
        texts.emplace_back(text);
        if (!answers.empty()) {
            const int a = answers.front();
            answers.pop_front();
            return a;
        }
        return (type & 0xF) == MB_YESNO ? IDYES : IDOK;
    }
    bool Select(const CString& path) {
        Pump();
        const bool found = Tree() && Tree()->SetSelPath(path);
        Pump();
        return found;
    }
    CString Text(UINT id) const {
        CString t;
        if (CWnd* w = GetDlgItem(int(id)))
            w->GetWindowText(t);
        return t;
    }
    bool Enabled(UINT id) const { return GetDlgItem(int(id)) && GetDlgItem(int(id))->IsWindowEnabled(); }
    void Command(UINT id) {
        SendMessage(WM_COMMAND, id, 0);
        Pump();
    }
    static void Pump() {
        MSG m;
        while (::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&m);
            ::DispatchMessage(&m);
        }
    }
    std::vector<std::u16string> texts;
    std::deque<int> answers;
    int freeKB = 1 << 30;
};

class SleepingClock : public q5::ManualClock {
public:
    SleepingClock() { q5::SetClock(this); }
    ~SleepingClock() override { q5::SetClock(nullptr); }
    void SleepMs(std::uint32_t ms) override { Advance(ms); }
};

// One recorded session for the whole suite, copied into each test's roots.
class HostArchive : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_tz = std::make_unique<q5::test::ScopedTimeZone>("UTC");
        s_recorded = std::make_unique<q5::test::TempRoots>();
        s_recorded->CreateCard();
        q5host::CHostProgram host(q5host::SteppedOptions(70));
        const q5host::HostResult r = host.Run();
        ASSERT_TRUE(r.ok);
        s_session = r.folder;
        s_instrument = s_recorded->Instrument();
        // A session of 10 seconds, two hours later, on roots of its own: too
        // short for any record of an interval.
        s_shortRecorded = std::make_unique<q5::test::TempRoots>();
        s_shortRecorded->CreateCard();
        q5host::HostOptions shortRun = q5host::SteppedOptions(10);
        shortRun.startUtcMs += 2 * 3600 * 1000;
        q5host::CHostProgram shortHost(shortRun);
        const q5host::HostResult shortResult = shortHost.Run();
        ASSERT_TRUE(shortResult.ok);
        s_shortSession = shortResult.folder;
    }
    static void TearDownTestSuite() {
        CViewDir::DestroyDirTree();
        s_shortRecorded.reset();
        s_recorded.reset();
        s_tz.reset();
    }

    void SetUp() override {
        ASSERT_FALSE(s_session.IsEmpty());
        roots = std::make_unique<q5::test::TempRoots>();
        fs::copy(s_instrument, roots->Instrument(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        roots->CreateCard("USB_DISK");
        setenv("Q5_CARDS", "SD_CARD,USB_DISK", 1);
        q5::ReloadRoots();
        q5::SetScreenSize(640, 480);
        q5host::RegisterHostResources();
        g = std::make_unique<CGlobals>(&source);
        g->m_pGeneralReg = &reg;
        g->m_pHostState = &hostState;
        g->m_pMeasStart = &start;
        g->m_pLiveStart = &start;
        g->m_pStoredStart = &start;
        g->m_pJitterControl = &jitter;
        source.m_pMode = &g->m_Mode;
        sessions = std::make_unique<q5host::CHostSessions>(*g, source);
        main = std::make_unique<CArchiveMain>(sessions.get());
        q5::SetMainWindow(main->m_hWnd);
    }
    void TearDown() override {
        Close();
        CViewDir::DestroyDirTree();
        sessions.reset();
        q5::SetMainWindow(nullptr);
        main.reset();
        g.reset();
        roots.reset();
        q5::ReloadRoots();
    }

    TestViewDir& Open(BYTE templateKind = 0) {
        dlg = std::make_unique<TestViewDir>();
        dlg->m_pGlobals = g.get();
        std::u16string card = u"\\sd_card"; // the card's name in another case
        card.copy(dlg->m_szCardName, card.size());
        dlg->m_nTemplateKind = templateKind;
        EXPECT_TRUE(dlg->Create(CViewDir::IDD, nullptr));
        TestViewDir::Pump();
        return *dlg;
    }
    void Close() {
        if (dlg && dlg->m_hWnd)
            dlg->DestroyWindow();
        dlg.reset();
    }
    // The session's path as another spelling of the same folder names it.
    static CString Respelled(bool upper) {
        CString path = s_session;
        if (upper)
            path.MakeUpper();
        else
            path.MakeLower();
        path.Replace(u'\\', u'/');
        return path;
    }
    std::string Linux(const CString& path) const { return q5::MapPath(std::u16string_view(path.GetString())); }
    // The session, the day and the month folders.
    CString Day() const { return s_session.Left(s_session.GetLength() - 9); }
    CString Month() const { return s_session.Left(s_session.GetLength() - 20); }
    // A second session of the same day, one hour later.
    CString SecondSession() {
        CString other = s_session;
        other.SetAt(other.GetLength() - 9, u'0' + ((other[other.GetLength() - 9] - u'0' + 1) % 2));
        fs::copy(Linux(s_session), Linux(other), fs::copy_options::recursive);
        // Added as the archive's operations add a session: the totals recounted.
        CString changed = other;
        CDataD::RefreshAfterChanging(changed, false, 0, nullptr);
        return other;
    }

    static inline std::unique_ptr<q5::test::ScopedTimeZone> s_tz;
    static inline std::unique_ptr<q5::test::TempRoots> s_recorded;
    static inline CString s_session;
    static inline std::string s_instrument;
    static inline std::unique_ptr<q5::test::TempRoots> s_shortRecorded;
    static inline CString s_shortSession;

    std::unique_ptr<q5::test::TempRoots> roots;
    SleepingClock clock;
    q5::test::MessageBoxRecorder boxes;
    CMainSource source;
    GeneralReg reg{};
    tagHostState hostState{};
    SYSTEMTIME start{};
    tagJitterControl jitter{};
    std::unique_ptr<CGlobals> g;
    std::unique_ptr<q5host::CHostSessions> sessions;
    std::unique_ptr<CArchiveMain> main;
    std::unique_ptr<TestViewDir> dlg;
};

TEST_F(HostArchive, OpeningASessionPostsItAndTheStandInLoadsItUntilTheUnload) {
    TestViewDir& d = Open();
    ASSERT_TRUE(d.Select(s_session));
    EXPECT_TRUE(d.SessionSelected());
    EXPECT_TRUE(d.Enabled(CViewDir::IDC_TO_MIN));
    EXPECT_TRUE(d.Enabled(CViewDir::IDC_DAILY));
    EXPECT_EQ(std::u16string(d.Text(CViewDir::IDC_NAME).GetString()),
              std::u16string(viewdir::FolderName(s_session).GetString()));
    d.Command(CViewDir::IDC_OPEN);
    ASSERT_EQ(main->heard.size(), 1u);
    EXPECT_EQ(main->heard[0].msg, UINT(WM_SESSION_SELECTED));
    EXPECT_EQ(main->heard[0].w, WPARAM(3));
    EXPECT_EQ(main->heard[0].l, LPARAM(0));
    EXPECT_TRUE(main->heard[0].loadedAfter);
    EXPECT_EQ(sessions->Seconds(), 70u);
    EXPECT_EQ(g->m_Mode, 4);
    EXPECT_NE(source.GetSavedView(0, 0), nullptr);
    EXPECT_EQ(std::u16string(hostState.szViewPath), std::u16string(s_session.GetString()));
    EXPECT_EQ(hostState.iViewKind, 1);
    // The browser closed and gave its tree back to the main window, hidden.
    EXPECT_FALSE(d.IsWindowVisible());
    EXPECT_EQ(::GetParent(CViewDir::KeptTree(false)->m_hWnd), main->m_hWnd);
    EXPECT_FALSE(CViewDir::KeptTree(false)->IsWindowVisible());
    // The recent list holds the session.
    std::vector<tagSaveRepeatRecord> recent;
    ASSERT_TRUE(viewdir::ReadRecentFile(viewdir::RecentFileName(u"\\SD_CARD", false), recent, nullptr));
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_EQ(recent[0].iReg, 11);
    Close();

    // Reopened: the same tree, and "Закрыть" unloads before the sent message returns.
    TestViewDir& again = Open();
    EXPECT_EQ(again.Tree(), CViewDir::KeptTree(false));
    EXPECT_EQ(again.Recent().size(), 1u);
    again.Command(CViewDir::IDC_UNLOAD);
    ASSERT_EQ(main->heard.size(), 2u);
    EXPECT_EQ(main->heard[1].w, WPARAM(-3));
    EXPECT_FALSE(main->heard[1].loadedAfter);
    EXPECT_EQ(source.GetSavedView(0, 0), nullptr);
    EXPECT_EQ(g->m_Mode, 1);
    EXPECT_TRUE(g->m_SessionFolder.IsEmpty());
}

// Names of the children of a tree item, as the tree shows them.
std::vector<std::u16string> ChildNames(CDirTreeCtrl& tree, HTREEITEM item) {
    std::vector<std::u16string> names;
    for (HTREEITEM c = tree.GetChildItem(item); c; c = tree.GetNextSiblingItem(c))
        names.emplace_back(tree.GetItemText(c).GetString());
    return names;
}

// The browser was shown before a recording began in the same day; opened
// again during the recording (its tree kept), it lists the session being
// recorded, counts it on the day's panel and shows it unavailable, and its
// counts leave no statistics cache in that session.
TEST_F(HostArchive, OpenedAgainDuringARecordingItListsTheRecordingSession) {
    TestViewDir& first = Open();
    ASSERT_TRUE(first.Select(Day()));
    EXPECT_EQ(first.Text(CViewDir::IDC_SIZE).Find(u"Сеансов 1\n"), 0);
    first.Command(IDCANCEL);
    Close();

    // The recording's folder appears in the day as the data thread writes it.
    CString recording = s_session;
    recording.SetAt(recording.GetLength() - 9, u'0' + ((recording[recording.GetLength() - 9] - u'0' + 1) % 2));
    fs::copy(Linux(s_session), Linux(recording), fs::copy_options::recursive);
    fs::remove(fs::path(Linux(recording)) / "FolderParam.ttt");
    // Marked as the data thread marks it, until the end of the test.
    const std::unique_ptr<const CString, void (*)(const CString*)> marked(&recording, [](const CString* f) {
        UnmarkRecordingFolder(*f);
    });
    MarkRecordingFolder(recording);
    g->m_Recording = 1;
    g->m_LiveFolder = recording;

    TestViewDir& again = Open();
    ASSERT_EQ(again.Tree(), CViewDir::KeptTree(false));
    HTREEITEM day = again.Tree()->GetSelectedItem();
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(std::u16string(again.Text(CViewDir::IDC_NAME).GetString()),
              std::u16string(viewdir::FolderName(Day()).GetString()));
    const std::vector<std::u16string> listed = ChildNames(*again.Tree(), day);
    EXPECT_EQ(listed.size(), 2u);
    EXPECT_NE(std::find(listed.begin(), listed.end(), std::u16string(viewdir::FolderName(recording).GetString())),
              listed.end());
    EXPECT_EQ(again.Text(CViewDir::IDC_SIZE).Find(u"Сеансов 2\n"), 0) << q5::ToUtf8(again.Text(CViewDir::IDC_SIZE).GetString());
    ASSERT_TRUE(again.Select(recording));
    EXPECT_NE(again.Text(CViewDir::IDC_SIZE).Find(u"НЕДОСТУПНО"), -1);
    EXPECT_FALSE(again.SessionSelected());
    EXPECT_FALSE(fs::exists(fs::path(Linux(recording)) / "FolderParam.ttt"));
    EXPECT_TRUE(fs::exists(fs::path(Linux(s_session)) / "FolderParam.ttt"));
    g->m_Recording = 0;
    g->m_LiveFolder.Empty();
}

TEST_F(HostArchive, RefusalsKeepTheBrowserOpenWithTheirTexts) {
    // The recording session, spelled otherwise: not available, and refused when chosen.
    g->m_LiveFolder = Respelled(false);
    {
        TestViewDir& d = Open();
        ASSERT_TRUE(d.Select(s_session));
        EXPECT_NE(std::u16string(d.Text(CViewDir::IDC_SIZE).GetString()).find(u"НЕДОСТУПНО"), std::u16string::npos);
        EXPECT_FALSE(d.SessionSelected());
        EXPECT_FALSE(d.Enabled(CViewDir::IDC_DELETE));
        EXPECT_FALSE(d.Enabled(CViewDir::IDC_COMMENT));
        // Chosen all the same (the recent list, the last session).
        ASSERT_TRUE(d.Select(Day()));
        std::vector<tagSaveRepeatRecord> one{viewdir::RecordOfSession(s_session, 0)};
        ASSERT_TRUE(viewdir::WriteRecentFile(viewdir::RecentFileName(u"\\SD_CARD", false), one, nullptr));
        Close();
    }
    {
        TestViewDir& d = Open();
        ASSERT_EQ(d.Recent().size(), 1u);
        d.OnOpen();
        TestViewDir::Pump();
        ASSERT_EQ(d.texts.size(), 1u);
        EXPECT_EQ(d.texts[0], u"Отсюда просмотр записываемых данных невозможен!");
        EXPECT_TRUE(d.IsWindowVisible());
        EXPECT_TRUE(g->m_SessionFolder.IsEmpty());
        Close();
    }
    g->m_LiveFolder.Empty();
    // A session without its port set-ups.
    fs::remove(Linux(s_session + u"ACanalSetup.ini"));
    fs::remove(Linux(s_session + u"BCanalSetup.ini"));
    TestViewDir& d = Open();
    ASSERT_TRUE(d.Select(s_session));
    d.OnOpen();
    TestViewDir::Pump();
    ASSERT_FALSE(d.texts.empty());
    EXPECT_EQ(d.texts.back(), u"Данные НЕКОРРЕКТНЫ!");
    EXPECT_TRUE(d.IsWindowVisible());
    EXPECT_TRUE(main->heard.empty());
    EXPECT_TRUE(g->m_SessionFolder.IsEmpty());
}

// A session too short to open is refused with its length in the box: one
// stopped before its first minute, one cut before its first second (its
// record files empty) and one killed then (their room reserved, no second
// counted).
TEST_F(HostArchive, ASessionTooShortToOpenSaysItsLengthInTheBox) {
    enum Files { kCut, kEmptied, kCounted }; // second files cut to the seconds, all emptied, or only counted
    struct Case {
        const char* name;
        const char16_t* second; // the copy's folder second
        std::uint32_t seconds;
        Files files;
        const char16_t* box;
    };
    const Case cases[] = {
        {"59 s", u"11", 59, kCut, u"Данные НЕКОРРЕКТНЫ!\nСеанс короче 60 с: записано 59 с"},
        {"cut before its first second", u"22", 0, kEmptied, u"Данные НЕКОРРЕКТНЫ!\nСеанс короче 60 с: записано 0 с"},
        {"killed before its first second", u"33", 0, kCounted,
         u"Данные НЕКОРРЕКТНЫ!\nСеанс короче 60 с: записано 0 с"},
    };
    std::vector<CString> folders;
    for (const Case& c : cases) {
        CString folder = s_session;
        folder.SetAt(folder.GetLength() - 3, c.second[0]);
        folder.SetAt(folder.GetLength() - 2, c.second[1]);
        const std::string linux = Linux(folder);
        fs::copy(Linux(s_session), linux, fs::copy_options::recursive);
        for (const char* port : {"A", "B"}) {
            std::fstream full(linux + "/" + port + "_FULL.dat", std::ios::in | std::ios::out | std::ios::binary);
            full.seekp(4);
            full.write(reinterpret_cast<const char*>(&c.seconds), sizeof c.seconds);
            if (c.files == kCut)
                fs::resize_file(linux + "/" + port + "_SEC.dat", std::uintmax_t(c.seconds) * 28);
        }
        if (c.files == kEmptied)
            for (const auto& e : fs::directory_iterator(linux))
                if (e.path().extension() == ".dat")
                    fs::resize_file(e.path(), 0);
        CString changed = folder;
        CDataD::RefreshAfterChanging(changed, false, 0, nullptr);
        folders.push_back(folder);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        TestViewDir& d = Open();
        ASSERT_TRUE(d.Select(folders[i]));
        d.OnOpen();
        TestViewDir::Pump();
        ASSERT_FALSE(d.texts.empty());
        EXPECT_EQ(d.texts.back(), cases[i].box);
        EXPECT_TRUE(d.IsWindowVisible());
        EXPECT_TRUE(main->heard.empty());
        EXPECT_TRUE(g->m_SessionFolder.IsEmpty());
        Close();
    }
}

TEST_F(HostArchive, TemplateComparisonTextsAndQuestion) {
    TestViewDir& d = Open(1);
    tagASetupStruct a{}, b{};
    EXPECT_TRUE(d.CheckAGauge(a, b, true));
    EXPECT_TRUE(d.texts.empty());
    const std::int32_t pulse = 1, gain = 6;
    std::memcpy(reinterpret_cast<BYTE*>(&b) + 8, &pulse, 4);
    std::memcpy(reinterpret_cast<BYTE*>(&b) + 4, &gain, 4);
    d.answers = {IDNO};
    EXPECT_FALSE(d.CheckAGauge(a, b, true));
    ASSERT_EQ(d.texts.size(), 1u);
    const std::u16string expected = u"Имеются несоответствия:\n-длительности импульса:\n    в текущих настройках- " +
                                    std::u16string(CSpAnalog::thFREQ(0).GetString()) +
                                    u"нс\n    в шаблоне- " + std::u16string(CSpAnalog::thFREQ(1).GetString()) +
                                    u"нс\n-усиления:\n    в текущих настройках- 0дБ\n    в шаблоне- -6дБ\n"
                                    u"Установить шаблон ?";
    EXPECT_EQ(d.texts[0], expected);
    EXPECT_TRUE(d.CheckAGauge(a, b, false)); // told, not asked
    // "Откл. Шаблон" drops the template.
    g->m_GaugeFolder = s_session;
    d.Command(CViewDir::IDC_DELETE);
    ASSERT_EQ(main->heard.size(), 1u);
    EXPECT_EQ(main->heard[0].w, WPARAM(10));
    EXPECT_EQ(main->heard[0].l, LPARAM(-1));
    EXPECT_TRUE(g->m_GaugeFolder.IsEmpty());
}

TEST_F(HostArchive, DeletingUnloadsTheOpenSessionRefusesTheRecordingOneAndRemovesTheEmptiedDay) {
    // A folder that holds the recording session, spelled otherwise: refused.
    {
        g->m_LiveFolder = Respelled(true);
        TestViewDir& d = Open();
        ASSERT_TRUE(d.Select(Month()));
        d.OnDel();
        ASSERT_EQ(d.texts.size(), 1u);
        EXPECT_EQ(d.texts[0], u"Удаление записываемых данных невозможно!");
        EXPECT_TRUE(fs::exists(Linux(s_session)));
        Close();
        g->m_LiveFolder.Empty();
    }
    // The open session inside the deleted day: unloaded first.
    ASSERT_TRUE(sessions->OpenFolder(s_session));
    ASSERT_NE(source.GetSavedView(0, 0), nullptr);
    TestViewDir& d = Open();
    ASSERT_TRUE(d.Select(s_session));
    d.OnDel();
    ASSERT_EQ(d.texts.size(), 1u);
    EXPECT_EQ(d.texts[0], u"Вы действительно хотите удалить " +
                               std::u16string(viewdir::FolderName(s_session).GetString()) + u" ?");
    ASSERT_EQ(main->heard.size(), 1u);
    EXPECT_EQ(main->heard[0].w, WPARAM(-3));
    EXPECT_FALSE(sessions->Loaded());
    EXPECT_FALSE(fs::exists(Linux(s_session)));
    // The last session of its day: the day folder went too.
    EXPECT_FALSE(fs::exists(Linux(Day())));
    EXPECT_TRUE(fs::exists(Linux(Month())));
}

TEST_F(HostArchive, AHalfFailedDeleteStillRecountsTheArchive) {
    const CString other = SecondSession();
    const CString root = u"\\SD_CARD" + CAddress::COMMON_SAVING_FOLDER();
    int before = 0;
    CDataD::GetFilesLengthNew(root, &before, 0xFFFFFFFF);
    ASSERT_EQ(before, 2);
    // A file held open without delete sharing stays.
    HANDLE held = ::CreateFileW(other + u"A_SEC.dat", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    TestViewDir& d = Open();
    ASSERT_TRUE(d.Select(Day()));
    d.OnDel();
    ASSERT_EQ(d.texts.size(), 2u);
    EXPECT_EQ(d.texts[1], u"Удалить " + std::u16string(viewdir::FolderName(Day()).GetString()) +
                              u" не удается. Проверьте,\nне используете ли Вы удаляемые данные?");
    // The cached statistics are those of what is left.
    EXPECT_TRUE(fs::exists(Linux(other + u"A_SEC.dat")));
    EXPECT_FALSE(fs::exists(Linux(s_session)));
    int left = 0;
    for (const auto& e : fs::recursive_directory_iterator(Linux(root)))
        left += e.path().filename() == "TwoCanalSetup.ini";
    int cached = -1;
    CDataD::GetFilesLengthNew(root, &cached, 0xFFFFFFFF);
    EXPECT_EQ(cached, left);
    EXPECT_LT(cached, 2);
    ::CloseHandle(held);
}

TEST_F(HostArchive, CompressingKeepsTheCoarserFilesAndTheSessionOpensAtTheFinestLeft) {
    int ports = 0;
    ASSERT_EQ(E1Data::GetMainData(s_session, &ports), 0);
    TestViewDir& d = Open();
    ASSERT_TRUE(d.Select(s_session));
    d.Command(CViewDir::IDC_TO_MIN);
    EXPECT_EQ(d.texts.at(0), u"Вы действительно хотите сжать " +
                                  std::u16string(viewdir::FolderName(s_session).GetString()) + u" до 1мин?");
    EXPECT_FALSE(fs::exists(Linux(s_session + u"A_SEC.dat")));
    EXPECT_TRUE(fs::exists(Linux(s_session + u"A_MIN.dat")));
    EXPECT_EQ(E1Data::GetMainData(s_session, &ports), 1);
    ASSERT_TRUE(d.Select(s_session));
    d.OnMntDel();
    EXPECT_FALSE(fs::exists(Linux(s_session + u"A_MIN.dat")));
    EXPECT_TRUE(fs::exists(Linux(s_session + u"A_FULL.dat")));
    EXPECT_EQ(E1Data::GetMainData(s_session, &ports), 2);
    // The open session is not compressed.
    ASSERT_TRUE(sessions->OpenFolder(s_session));
    ASSERT_TRUE(d.Select(s_session));
    d.OnMntDel();
    EXPECT_EQ(d.texts.back(), u"Сжатие используемых данных невозможно!");
}

// Chooses a folder of the tree as the user does: each folder on the way
// opened (by the program, as a script's step or a key opens it), the item
// clicked. The path is split below the archive root.
bool ChooseInTree(TestViewDir& d, const CString& path) {
    CDirTreeCtrl* tree = d.Tree();
    if (!tree)
        return false;
    HTREEITEM item = tree->GetRootItem();
    CString rest = path.Mid(tree->GetFullPath(item).GetLength());
    rest.Trim(u'\\');
    while (!rest.IsEmpty()) {
        tree->Expand(item, TVE_EXPAND);
        TestViewDir::Pump();
        const int cut = rest.Find(u'\\');
        const CString name = cut < 0 ? rest : rest.Left(cut);
        rest = cut < 0 ? CString() : rest.Mid(cut + 1);
        HTREEITEM found = nullptr;
        for (HTREEITEM c = tree->GetChildItem(item); c && !found; c = tree->GetNextSiblingItem(c))
            if (tree->GetItemText(c).CompareNoCase(name) == 0)
                found = c;
        if (!found)
            return false;
        item = found;
    }
    tree->SelectItem(item);
    TestViewDir::Pump();
    return true;
}

// Compressed in the browser, the session chosen again in the same browser
// shows as it now is: its description ("Интервал 1м", no more seconds), and
// it opens; only the 15-minute compress is left. So also after a second
// compress, and a session deleted beside it leaves the other one whole.
TEST_F(HostArchive, TheSameBrowserShowsACompressedSessionAsItNowIs) {
    TestViewDir& d = Open();
    ASSERT_TRUE(ChooseInTree(d, s_session));
    ASSERT_TRUE(d.SessionSelected());
    EXPECT_TRUE(d.Enabled(CViewDir::IDC_TO_MIN));
    EXPECT_NE(d.Text(CViewDir::IDC_DESCRIPTION).Find(u"1с"), -1);
    d.Command(CViewDir::IDC_TO_MIN);
    ASSERT_FALSE(fs::exists(Linux(s_session + u"A_SEC.dat")));

    ASSERT_TRUE(ChooseInTree(d, s_session));
    const CString description = d.Text(CViewDir::IDC_DESCRIPTION);
    // 70 s make two minute records: "02:00" at 1-minute resolution.
    EXPECT_NE(description.Find(u"A,B: 02:00"), -1) << q5::ToUtf8(description.GetString());
    EXPECT_NE(description.Find(u"Интервал 1м"), -1) << q5::ToUtf8(description.GetString());
    EXPECT_EQ(description.Find(u"1с"), -1) << q5::ToUtf8(description.GetString());
    EXPECT_TRUE(d.SessionSelected());
    EXPECT_TRUE(d.Enabled(CViewDir::IDC_OPEN));
    EXPECT_FALSE(d.Enabled(CViewDir::IDC_TO_MIN));
    EXPECT_TRUE(d.Enabled(CViewDir::IDC_TO_MIN15));

    d.Command(CViewDir::IDC_TO_MIN15);
    ASSERT_FALSE(fs::exists(Linux(s_session + u"A_MIN.dat")));
    ASSERT_TRUE(ChooseInTree(d, s_session));
    EXPECT_EQ(d.Text(CViewDir::IDC_DESCRIPTION).Find(u"Интервал 1м"), -1);
    EXPECT_TRUE(d.Enabled(CViewDir::IDC_OPEN));
    EXPECT_FALSE(d.Enabled(CViewDir::IDC_TO_MIN15));

    // A second session of the day (added behind the browser's back, so
    // walked to as the browser walks to a path), deleted: the first is
    // listed whole.
    const CString other = SecondSession();
    ASSERT_TRUE(d.Select(other));
    d.Command(CViewDir::IDC_DELETE);
    ASSERT_FALSE(fs::exists(Linux(other)));
    EXPECT_FALSE(ChooseInTree(d, other));
    ASSERT_TRUE(ChooseInTree(d, s_session));
    EXPECT_TRUE(d.SessionSelected());
    EXPECT_NE(d.Text(CViewDir::IDC_DESCRIPTION).Find(u"A,B:"), -1);

    d.Command(CViewDir::IDC_OPEN);
    ASSERT_FALSE(main->heard.empty());
    EXPECT_EQ(main->heard.back().msg, UINT(WM_SESSION_SELECTED));
    EXPECT_TRUE(main->heard.back().loadedAfter);
}

TEST_F(HostArchive, CopyingSendsTheIdentityFirstAndTheSetUpLastWithinTheFreeSpace) {
    const CString relative = s_session.Mid(s_session.Find(u'\\', 1));
    const CString target = u"\\USB_DISK" + relative;
    const DWORD length = CDataD::GetFilesLengthNew(s_session, nullptr, 0xFFFFFFFF);
    const int needed = int((double(length / 1024) + 1.0) * 1.1);
    TestViewDir& d = Open();
    ASSERT_TRUE(d.Select(s_session));
    ASSERT_TRUE(d.Enabled(CViewDir::IDC_COPY)); // "\SD_CARD" holds "SD_Card", case ignored
    const std::u16string name(viewdir::FolderName(s_session).GetString());

    d.freeKB = needed - 1;
    d.Command(CViewDir::IDC_COPY);
    EXPECT_EQ(d.texts.back(), u"Мало памяти на \\USB_DISK");
    EXPECT_FALSE(fs::exists(Linux(u"\\USB_DISK\\Korvane")));

    // The set-up file cannot arrive: the rest did, and the copy reports it failed.
    d.freeKB = needed;
    fs::create_directories(Linux(target + u"TwoCanalSetup.ini\\x"));
    d.Command(CViewDir::IDC_COPY);
    EXPECT_EQ(d.texts.back(), u"НЕ удалось скопировать " + name);
    EXPECT_TRUE(fs::exists(Linux(u"\\USB_DISK\\Korvane\\E1\\DATA\\MetReg.ini")));
    EXPECT_TRUE(fs::exists(Linux(target + u"A_FULL.dat")));
    fs::remove_all(Linux(u"\\USB_DISK\\Korvane"));

    // The identity cannot arrive: nothing of the session is copied.
    fs::create_directories(Linux(u"\\USB_DISK\\Korvane\\E1\\DATA\\MetReg.ini\\x"));
    d.Command(CViewDir::IDC_COPY);
    EXPECT_EQ(d.texts.back(), u"НЕ удалось скопировать " + name);
    EXPECT_FALSE(fs::exists(Linux(target)));
    fs::remove_all(Linux(u"\\USB_DISK\\Korvane"));

    d.Command(CViewDir::IDC_COPY);
    EXPECT_EQ(d.texts.back(), u"Скопировано " + name);
    for (const char16_t* file : {u"TwoCanalSetup.ini", u"A_SEC.dat", u"B_FULL.dat"})
        EXPECT_EQ(fs::file_size(Linux(target + file)), fs::file_size(Linux(s_session + file))) << q5::ToUtf8(file);
}

TEST_F(HostArchive, TheCommentIsStoredOnEnterOnlyWhenChanged) {
    TestViewDir& d = Open();
    ASSERT_TRUE(d.Select(s_session));
    const std::string info = Linux(s_session + u"Info.txt");
    CWnd* edit = d.GetDlgItem(CViewDir::IDC_COMMENT);
    ASSERT_TRUE(edit && edit->IsWindowEnabled());
    // Unchanged: nothing written.
    d.SendMessage(WM_USER, 0, 0);
    EXPECT_FALSE(fs::exists(info));
    edit->SetWindowText(u"Линия 5");
    EXPECT_EQ(d.SendMessage(WM_USER, 0, 0), 1);
    std::ifstream in(info, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes.size(), 14u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\x1B\x04", 2));
    // Read back on the next selection; a cleared comment leaves an empty file.
    ASSERT_TRUE(d.Select(Day()));
    ASSERT_TRUE(d.Select(s_session));
    EXPECT_EQ(std::u16string(d.Text(CViewDir::IDC_COMMENT).GetString()), u"Линия 5");
    edit->SetWindowText(u"");
    d.SendMessage(WM_USER, 0, 0);
    EXPECT_EQ(fs::file_size(info), 0u);
    // Enter never closes the browser.
    d.Command(IDOK);
    EXPECT_TRUE(d.IsWindowVisible());
}

TEST_F(HostArchive, TheMultiDayViewNeedsTwoDaysAndTheLastSessionIsOffered) {
    // The recording kept its start in the mapping folder, where the last
    // session is found from.
    CString sysTime;
    CDataD::GetSysTimeFileName(sysTime);
    ASSERT_TRUE(fs::exists(Linux(sysTime)));
    EXPECT_EQ(fs::file_size(Linux(sysTime)), 32u);
    TestViewDir& d = Open();
    EXPECT_TRUE(d.LastSessionExists());
    EXPECT_TRUE(viewdir::PathInside(d.LastSession(), s_session) && viewdir::PathInside(s_session, d.LastSession()));
    ASSERT_TRUE(d.Select(s_session));
    d.Command(CViewDir::IDC_DAILY);
    ASSERT_FALSE(d.texts.empty());
    EXPECT_EQ(d.texts.back(), u"Отсутствуют данные ежедневных измерений");
    EXPECT_TRUE(main->heard.empty());
    EXPECT_EQ(g->m_ArchiveFolders.GetSize(), 0);
    // The next day at the same time: the run of two is posted and loaded in mode 12.
    CString next = s_session;
    const int dayAt = next.GetLength() - 11;
    next.SetAt(dayAt, u'2');
    fs::create_directories(Linux(next));
    fs::copy(Linux(s_session), Linux(next), fs::copy_options::recursive);
    ASSERT_TRUE(d.Select(s_session));
    d.Command(CViewDir::IDC_DAILY);
    ASSERT_EQ(main->heard.size(), 1u);
    EXPECT_EQ(main->heard[0].msg, UINT(WM_SESSION_SELECTED12));
    EXPECT_EQ(main->heard[0].w, WPARAM(3));
    EXPECT_EQ(g->m_ArchiveFolders.GetSize(), 2);
    EXPECT_EQ(g->m_Mode, 12);
    EXPECT_EQ(hostState.iViewKind, 2);
    EXPECT_FALSE(d.IsWindowVisible());
}

TEST_F(HostArchive, CorruptStatisticsAndAnOddCommentAreShownWithoutHarm) {
    // Statistics caches cut short or filled with noise, and an "Info.txt" of odd length.
    const std::string noise(53, '\xA5');
    for (const CString& folder : {Month(), Day(), s_session})
        std::ofstream(Linux(folder + u"FolderParam.ttt"), std::ios::binary) << noise;
    std::ofstream(Linux(s_session + u"Info.txt"), std::ios::binary) << std::string("\x1B\x04\x41", 3);
    TestViewDir& d = Open();
    ASSERT_TRUE(d.Select(s_session));
    EXPECT_TRUE(d.SessionSelected());
    EXPECT_EQ(std::u16string(d.Text(CViewDir::IDC_COMMENT).GetString()), u"Л");
    EXPECT_NE(std::u16string(d.Text(CViewDir::IDC_SIZE).GetString()).find(u"KB"), std::u16string::npos);
    d.Command(CViewDir::IDC_RECOUNT);
    int sessions = 0;
    CDataD::GetFilesLengthNew(u"\\SD_CARD" + CAddress::COMMON_SAVING_FOLDER(), &sessions, 0xFFFFFFFF);
    EXPECT_EQ(sessions, 1);
}

TEST_F(HostArchive, TheKindFilterHidesSessionsOfOtherKinds) {
    TestViewDir& d = Open();
    auto click = [&](UINT id, bool check) {
        auto* box = static_cast<CButton*>(CWnd::FromHandlePermanent(::GetDlgItem(d.m_hWnd, int(id))));
        if (box)
            box->SetCheck(check ? BST_CHECKED : BST_UNCHECKED);
        else
            ::SendDlgItemMessage(d.m_hWnd, int(id), BM_SETCHECK, check ? BST_CHECKED : BST_UNCHECKED, 0);
        d.Command(id);
    };
    EXPECT_EQ(d.PendingViewReg(), 0xFFFFFFFFu);
    EXPECT_FALSE(d.Enabled(CViewDir::IDC_APPLY));
    EXPECT_FALSE(d.Enabled(CViewDir::IDC_KIND_FIRST));
    // Off "all kinds": the boxes open; an empty choice applied is all kinds again.
    click(CViewDir::IDC_ALL_KINDS, false);
    EXPECT_EQ(d.PendingViewReg(), 0u);
    EXPECT_TRUE(d.Enabled(CViewDir::IDC_KIND_FIRST));
    EXPECT_TRUE(d.Enabled(CViewDir::IDC_APPLY));
    d.Command(CViewDir::IDC_APPLY);
    EXPECT_EQ(d.m_nViewReg, 0xFFFFFFFFu);
    // The fourth box is kind 4 (kind 2 has none): the imitation session goes from the tree.
    click(CViewDir::IDC_ALL_KINDS, false);
    click(CViewDir::IDC_KIND_FIRST + 3, true);
    EXPECT_EQ(d.PendingViewReg(), 1u << 4);
    d.Command(CViewDir::IDC_APPLY);
    EXPECT_EQ(d.m_nViewReg, 1u << 4);
    EXPECT_FALSE(d.Select(s_session));
    click(CViewDir::IDC_ALL_KINDS, true);
    d.Command(CViewDir::IDC_APPLY);
    EXPECT_TRUE(d.Select(s_session));
}

TEST_F(HostArchive, TheStandInAnswersTheBrowsersMessagesPostedToIt) {
    g->m_SessionFolder = s_session;
    main->PostMessage(WM_SESSION_SELECTED, 3, 0);
    TestViewDir::Pump();
    EXPECT_TRUE(sessions->Loaded());
    EXPECT_EQ(sessions->Seconds(), 70u);
    // A multi-day list of two days.
    CString next = s_session;
    const int dayAt = next.GetLength() - 11;
    next.SetAt(dayAt, u'0' + ((next[dayAt] - u'0' + 1) % 10));
    g->m_ArchiveFolders.RemoveAll();
    g->m_ArchiveFolders.Add(s_session);
    g->m_ArchiveFolders.Add(next);
    fs::create_directories(Linux(next));
    fs::copy(Linux(s_session), Linux(next), fs::copy_options::recursive);
    main->PostMessage(WM_SESSION_SELECTED12, 3, 0);
    TestViewDir::Pump();
    EXPECT_TRUE(sessions->Loaded());
    EXPECT_EQ(g->m_Mode, 12);
    EXPECT_EQ(source.GetFullViewRecords(), 2u);
    main->SendMessage(WM_SESSION_SELECTED, WPARAM(-3), 0);
    EXPECT_FALSE(sessions->Loaded());
    EXPECT_EQ(source.GetFullViewRecords(), 0u);
    EXPECT_EQ(source.GetSavedView(0, E1_LEVEL_FULL), nullptr);
    EXPECT_EQ(g->m_Mode, 1);
    EXPECT_EQ(g->m_ArchiveFolders.GetSize(), 0);
}

// The description panel shows every line of its text whole, in both
// orientations: the ports with the duration and the interval, and after the
// empty line the marks of the pulse and jitter shots ("Им Дж"); of a session
// too short for an interval only the marks.
TEST_F(HostArchive, TheDescriptionShowsEveryLineOfItsText) {
    // The short session beside the suite's, added as the archive's
    // operations add one.
    std::string recorded = s_shortRecorded->Instrument() + q5::ToUtf8(s_shortSession.GetString());
    std::replace(recorded.begin(), recorded.end(), '\\', '/');
    fs::copy(recorded, Linux(s_shortSession), fs::copy_options::recursive);
    CString added = s_shortSession;
    CDataD::RefreshAfterChanging(added, false, 0, nullptr);
    for (const auto& size : {std::pair{640, 480}, std::pair{480, 640}})
        for (const CString& session : {s_session, s_shortSession}) {
            SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second) +
                         (session == s_session ? ", 70 s" : ", 10 s"));
            q5::SetScreenSize(size.first, size.second);
            TestViewDir& d = Open();
            ASSERT_TRUE(d.Select(session));
            EXPECT_EQ(ExpectDescriptionWhole(d), session == s_session ? 3 : 1)
                << q5::ToUtf8(d.Text(CViewDir::IDC_DESCRIPTION).GetString());
            Close();
            CViewDir::DestroyDirTree();
        }
}

TEST_F(HostArchive, ThePictureOfTheBrowserInBothOrientations) {
    for (const auto& size : {std::pair{640, 480}, std::pair{480, 640}}) {
        q5::SetScreenSize(size.first, size.second);
        // Every kind box holds its check mark and its whole name, the cable
        // kinds' longer names too.
        for (const BYTE analog : {BYTE(0), BYTE(1)}) {
            dlg = std::make_unique<TestViewDir>();
            dlg->m_pGlobals = g.get();
            dlg->m_bAnalogKinds = analog;
            ASSERT_TRUE(dlg->Create(CViewDir::IDD, nullptr));
            TestViewDir::Pump();
            EXPECT_EQ(ExpectKindNamesWhole(*dlg, size.first), analog ? 10 : 5);
            Close();
            CViewDir::DestroyDirTree();
        }
        TestViewDir& d = Open();
        ASSERT_TRUE(d.Select(s_session));
        CRect r;
        d.GetWindowRect(&r);
        EXPECT_EQ(r.Width(), size.first);
        EXPECT_EQ(r.Height(), size.second);
        // Every control lies inside the screen.
        for (UINT id : {UINT(CViewDir::IDC_OPEN), UINT(CViewDir::IDC_APPLY), UINT(CViewDir::IDC_RECENT)}) {
            CRect c;
            d.GetDlgItem(int(id))->GetWindowRect(&c);
            EXPECT_LE(c.bottom, size.second) << id;
            EXPECT_LE(c.right, size.first) << id;
        }
        if (const char* dir = std::getenv("Q5_ARCHIVE_PNG_DIR")) {
            d.UpdateWindow();
            TestViewDir::Pump();
            q5::ui::SaveScreenPng(std::string(dir) + "/archive-" + std::to_string(size.first) + "x" +
                                  std::to_string(size.second) + ".png");
        }
        Close();
        CViewDir::DestroyDirTree();
    }
}

} // namespace

// Each recording's session counts in the archive's totals however often they
// were read before it (the month's count in the browser, and what the
// commander's import reads from the card or over the link), and a recording
// ended before its first second leaves neither a folder nor a count.
TEST(HostArchiveTotals, EachRecordingCountsAndOneWithoutASecondLeavesNothing) {
    q5::test::ScopedTimeZone tz("UTC");
    q5::test::TempRoots roots;
    roots.CreateCard();
    const CString data = u"\\SD_CARD\\Korvane\\E1\\DATA\\";
    auto sessions = [](const CString& folder) {
        int n = 0;
        CDataD::GetFilesLengthNew(folder, &n, 0xFFFFFFFF);
        return n;
    };
    CString month;
    for (int n = 1; n <= 3; ++n) {
        q5host::CHostProgram host(q5host::SteppedOptions(70));
        const q5host::HostResult r = host.Run();
        ASSERT_TRUE(r.ok) << q5host::Utf8(r.error);
        month = r.folder.Left(data.GetLength() + 8); // "2026_01\"
        // Filed at the end: its cache written, no longer marked as recorded.
        EXPECT_TRUE(fs::exists(fs::path(q5::MapPath(std::u16string_view(r.folder.GetString()))) / "FolderParam.ttt"));
        EXPECT_FALSE(HoldsRecordingFolder(r.folder));
        EXPECT_EQ(sessions(month), n);
        EXPECT_EQ(sessions(data), n);
    }
    // Closed before the first second.
    q5host::HostOptions options = q5host::SteppedOptions(70);
    options.mainWindow = [](q5::WindowHandler& host, CGlobals&) {
        const HWND main = q5::CreateWindowHandle(&host, u"Zentor Q-5", u"ZentorQ5Main");
        ::PostMessage(main, WM_CLOSE, 0, 0);
        return main;
    };
    q5host::CHostProgram host(options);
    const q5host::HostResult r = host.Run();
    EXPECT_TRUE(r.ok) << q5host::Utf8(r.error);
    EXPECT_EQ(r.secondsStored, 0);
    EXPECT_TRUE(r.noSecond);
    EXPECT_TRUE(r.folder.IsEmpty());
    EXPECT_EQ(sessions(month), 3);
    EXPECT_EQ(sessions(data), 3);
    int folders = 0;
    for (const auto& e : fs::recursive_directory_iterator(q5::MapPath(std::u16string_view(month.GetString()))))
        folders += e.is_directory() && fs::exists(e.path() / "SysTime.ini");
    EXPECT_EQ(folders, 3);
}
