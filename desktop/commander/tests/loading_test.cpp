// Loading and unloading stored sessions: the stand-in's real sessions (E1,
// cable, voice, MTJ) and built ones (JTF, A_F, A_R, damaged), the load codes,
// channel masks, template requests, the archive variant, and the main
// window's buttons, captions and session lines over each state.
#include "CommanderFixture.h"

#include "DataD.h"
#include "JTF.h"
#include "MTJ.h"
#include "SpAnalog.h"
#include "VoiceStore.h"

namespace {

using namespace vn4_test;

// Recordings are kept per length for the life of the process, so tests asking for the same length
// share one. An empty string doubles as "not recorded yet", so a recording that failed is tried
// again on the next call. Inserting into a std::map does not move its elements, so a reference
// returned earlier stays good when another length is added.
const std::string& E1(int seconds) {
    static std::map<int, std::string> sessions;
    auto& s = sessions[seconds];
    if (s.empty())
        s = RecordedSession("e1_" + std::to_string(seconds), "--seconds " + std::to_string(seconds));
    return s;
}
// Same caching as E1(), keyed by the cable kind; the length is fixed at 70 seconds, so the kind
// alone identifies a recording.
const std::string& Cable(const std::string& kind) {
    static std::map<std::string, std::string> sessions;
    auto& s = sessions[kind];
    if (s.empty())
        s = RecordedSession("cable_" + kind, "--cable " + kind + " --seconds 70");
    return s;
}
// Recorded once, on first use. Unlike E1() and Cable(), an empty result is kept too and not tried
// again.
const std::string& Voice() {
    static const std::string s = RecordedSession("voice", "--voice");
    return s;
}
const std::string& MTJ() {
    static const std::string s = RecordedSession("mtj_a", "--mtj A");
    return s;
}

class Loading : public Commander {
protected:
    // The base set-up runs first, then the window is opened, so every test body here starts with
    // an open window and no session loaded.
    void SetUp() override {
        Commander::SetUp();
        Open();
    }

public:
    // Places a recorded session and loads it as the browser would.
    CString LoadRecorded(const std::string& recorded, int mask = 3, int code = -100) {
        // EXPECT and not ASSERT: a fatal gtest assertion returns without a value, which a function
        // returning CString cannot do. After an empty recording the load therefore still goes on,
        // with the failure already noted.
        EXPECT_FALSE(recorded.empty()) << "the stand-in recorded nothing";
        const CString path = Place(recorded);
        // -100 stands for "use the code CodeOf() finds", with a negative answer raised to 0: an
        // answer of 249 is passed on as 249, one of -1 as 0. Any other value is passed as it is,
        // which lets a test force a code that the folder itself would not give.
        Select(path, mask, code == -100 ? std::max(CodeOf(path), 0) : code);
        return path;
    }
    CGlobals& G() { return *m_dlg->Globals(); }
    CMainSource& S() { return *m_dlg->Source(); }
};

// What the window should show in one state. The texts are the expected button captions, turned
// into CString only when compared.
struct Look {
    bool loaded;              // "Нормы", "Закрыть" and "Удалить" on, "Ввод" off
    const char16_t* impuls;
    const char16_t* jitter;
    const char16_t* tables;
    const char16_t* voice;
    const char16_t* norms;
    int timeKind;             // 0 three blanks, 1 two blanks, 2 "[ ... ]"
};

TEST_F(Loading, ButtonsCaptionsAndSessionLinesOverSessionStates) {
    // The loaders take the fixture as a parameter and capture nothing. A TEST_F body belongs to a
    // class derived from Loading, from which protected members of Loading cannot be reached
    // through a plain Loading&; that is why the fixture's helpers are public.
    struct Case {
        const char* name;
        std::function<void(Loading&)> load;
        Look look;
    };
    // The 59 and 60 second rows stand on the two sides of a limit: at 59 the third line is two
    // blanks, at 60 it is a bracketed time. Rows with no recording behind them use Build() and
    // must name their code.
    const Case cases[] = {
        {"no session", [](Loading&) {}, {false, u"Импульс", u"Джиттер", u"Отчет", u"ТЧ", u"Нормы", 0}},
        {"E1 of 59 s", [](Loading& t) { t.LoadRecorded(E1(59), 3, 0); },
         {true, u"Импульс", u"Джиттер", u"Отчет", u"ТЧ", u"Нормы", 1}},
        {"E1 of 60 s", [](Loading& t) { t.LoadRecorded(E1(60)); },
         {true, u"Импульс", u"Джиттер", u"Отчет", u"ТЧ", u"Нормы", 2}},
        {"MTJ", [](Loading& t) { t.LoadRecorded(MTJ(), 3, 255); },
         {true, u"Импульс", u"Джиттер", u"Отчет", u"ТЧ", u"MTJ", 2}},
        {"JTF", [](Loading& t) { t.Select(t.Build(5, "10_00_00"), 3, 254); },
         {true, u"Импульс", u"Джиттер", u"Отчет", u"ТЧ", u"JTF", 2}},
        {"A_N", [](Loading& t) { t.LoadRecorded(Cable("A_N")); },
         {true, u"АЧХ", u"Спектр", u"-", u"-", u"Г/И", 2}},
        {"A_E", [](Loading& t) { t.LoadRecorded(Cable("A_E")); },
         {true, u"Импульс", u"Спектр", u"-", u"-", u"Г/И", 2}},
        {"A_F", [](Loading& t) { t.Select(t.Build(9, "11_00_00"), 1, 246); },
         {true, u"АЧХ", u"Спектр", u"-", u"-", u"Г/И", 2}},
        {"A_R", [](Loading& t) { t.Select(t.Build(10, "12_00_00"), 1, 245); },
         {true, u"АЧХ", u"Рефлект.", u"-", u"-", u"Г/И", 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.load(*this);
        const Look& l = c.look;
        EXPECT_EQ(Enabled(CVN4DlgV::IDC_NORMS), l.loaded);
        EXPECT_EQ(Enabled(CVN4DlgV::IDC_UNLOAD), l.loaded);
        EXPECT_EQ(Enabled(CVN4DlgV::IDC_DELETE), l.loaded);
        EXPECT_EQ(Enabled(CVN4DlgV::IDC_IMPORT), !l.loaded);
        EXPECT_TRUE(Enabled(CVN4DlgV::IDC_ARCHIVE));
        EXPECT_FALSE(Enabled(CVN4DlgV::IDC_REPORTS)); // no reports folder
        EXPECT_EQ(Text(CVN4DlgV::IDC_IMPULS), CString(l.impuls));
        EXPECT_EQ(Text(CVN4DlgV::IDC_JITTER), CString(l.jitter));
        EXPECT_EQ(Text(CVN4DlgV::IDC_TABLES), CString(l.tables));
        EXPECT_EQ(Text(CVN4DlgV::IDC_SINMICDYN), CString(l.voice));
        EXPECT_EQ(Text(CVN4DlgV::IDC_ANALYSIS), CString(u"Анализ"));
        EXPECT_EQ(Text(CVN4DlgV::IDC_NORMS), CString(l.norms));
        const CString line3 = Text(CVN4DlgV::IDC_LINE3);
        if (l.timeKind == 0) {
            for (UINT id : {CVN4DlgV::IDC_LINE1, CVN4DlgV::IDC_LINE2, CVN4DlgV::IDC_LINE3})
                EXPECT_EQ(Text(id), CString(u"   "));
        } else if (l.timeKind == 1) {
            EXPECT_EQ(line3, CString(u"  "));
        } else {
            // Only the brackets are compared; the text between them is left open.
            EXPECT_EQ(line3.Left(2), CString(u"[ ")) << q5::ToUtf8(line3.GetString());
            EXPECT_EQ(line3.Right(2), CString(u" ]"));
        }
        if (l.loaded) {
            EXPECT_EQ(Text(CVN4DlgV::IDC_LINE1), CString(u"Zentor Q-5 №0151201  ")) << q5::ToUtf8(Text(CVN4DlgV::IDC_LINE1).GetString());
            // The expected text is looked up from the kind the source now holds, so this checks
            // that the line and the loaded session agree, not which kind was loaded.
            const int kind = S().GetRegSTCD();
            EXPECT_EQ(Text(CVN4DlgV::IDC_LINE2), CString(CDataD::thAllRegBg(kind)));
        }
        // All rows share one window. Unloading here makes each row start from the empty state, so
        // no caption can be left over from the row before.
        m_dlg->SendMessage(WM_SESSION_SELECTED, WPARAM(-3), 0);
    }
}

TEST_F(Loading, ChannelMasksLoadOnlyTheirChannels) {
    const std::string& e1 = E1(60);
    // Bit 0 of the mask is channel A and bit 1 is channel B. Only the first element spells out the
    // tuple type; the others are converted to it.
    for (const auto& [mask, a, b] : {std::tuple<int, bool, bool>{1, true, false}, {2, false, true}, {3, true, true}}) {
        SCOPED_TRACE(mask);
        // There is no unload between passes. Mask 2 expects 0 seconds in A right after mask 1 put
        // 60 there, so a load must also clear the channel it leaves out.
        LoadRecorded(e1, mask, 0);
        EXPECT_EQ(m_dlg->SecondsA(), a ? 60u : 0u);
        EXPECT_EQ(m_dlg->SecondsB(), b ? 60u : 0u);
        // The session length does not depend on the mask: it is 60 even when one channel is left
        // out.
        EXPECT_EQ(G().m_LiveSec, 60);
        EXPECT_EQ(G().m_FirstInterval, 0);
        EXPECT_EQ(G().m_Mode, 4);
        EXPECT_EQ(G().m_SelRecord, -1);
        EXPECT_TRUE(m_dlg->FirstAnalysis());
        EXPECT_TRUE(m_dlg->FirstCableAnalysis());
    }
}

TEST_F(Loading, StartTimeFromThePathElseFromSysTime) {
    const std::string& e1 = E1(60);
    // The day folder gives the date and the session folder the time, so these two names must read
    // back as 12 November 2025, 08:09:10.
    const CString dated = Place(e1, "08_09_10", "2025_11_12");
    Select(dated, 3, 0);
    const SYSTEMTIME& st = m_dlg->SessionStart();
    EXPECT_EQ(st.wYear, 2025);
    EXPECT_EQ(st.wMonth, 11);
    EXPECT_EQ(st.wDay, 12);
    EXPECT_EQ(st.wHour, 8);
    EXPECT_EQ(st.wMinute, 9);
    EXPECT_EQ(st.wSecond, 10);

    // A folder whose name gives no time: its "SysTime.ini".
    const CString plain = Place(e1, "copy", "2025_11_12");
    SYSTEMTIME written{};
    const auto sys = ReadBytes(LinuxOf(plain) + "/SysTime.ini");
    // Must stop the test here: the copy below reads 16 bytes, the size of a SYSTEMTIME, and would
    // run past the end of a shorter file.
    ASSERT_GE(sys.size(), 16u);
    std::memcpy(&written, sys.data(), 16);
    Select(plain, 3, 0);
    EXPECT_EQ(std::memcmp(&m_dlg->SessionStart(), &written, 16), 0);
    // The day folder still says 2025, so a year from 2026 on shows that the date was not taken
    // from the path.
    EXPECT_GE(m_dlg->SessionStart().wYear, 2026);

    // An empty "SysTime.ini": all zeros, the session still loads.
    WriteBytes(LinuxOf(plain) + "/SysTime.ini", "", 0);
    // The same folder was loaded just before with a real time, so zeros now also show that the
    // earlier start time is not kept.
    Select(plain, 3, 0);
    const SYSTEMTIME zero{};
    EXPECT_EQ(std::memcmp(&m_dlg->SessionStart(), &zero, sizeof zero), 0);
    EXPECT_EQ(m_dlg->SecondsA(), 60u);
}

// With both per-second files gone, the folder's code changes to 1 and the load starts at interval
// 1 instead of 0. The seconds count only has to be above zero.
TEST_F(Loading, ACopyWithoutPerSecondFilesLoadsFromMinutes) {
    const CString path = Place(E1(70));
    fs::remove(LinuxOf(path) + "/A_SEC.dat");
    fs::remove(LinuxOf(path) + "/B_SEC.dat");
    EXPECT_EQ(CodeOf(path), 1);
    Select(path, 3, 1);
    EXPECT_EQ(G().m_FirstInterval, 1);
    EXPECT_GT(m_dlg->SecondsA(), 0u);
    EXPECT_TRUE(Enabled(CVN4DlgV::IDC_NORMS));
}

TEST_F(Loading, UnloadOnAnEmptyWindowLeavesEverythingEmpty) {
    m_dlg->SendMessage(WM_SESSION_SELECTED, WPARAM(-3), 0);
    EXPECT_FALSE(Enabled(CVN4DlgV::IDC_NORMS));
    EXPECT_FALSE(Enabled(CVN4DlgV::IDC_UNLOAD));
    EXPECT_FALSE(Enabled(CVN4DlgV::IDC_DELETE));
    EXPECT_TRUE(Enabled(CVN4DlgV::IDC_IMPORT));
    EXPECT_TRUE(G().m_SessionFolder.IsEmpty());
    EXPECT_EQ(m_dlg->SecondsA() + m_dlg->SecondsB(), 0u);
    EXPECT_EQ(G().m_Mode, 4);
}

TEST_F(Loading, DeviceInWorkIsEmptiedOnlyByTheFullUnload) {
    vn4::SetDeviceInWork(u"0151201");
    LoadRecorded(E1(60));
    LoadRecorded(E1(59), 3, 0); // a new load unloads in the short form
    EXPECT_EQ(vn4::GetDeviceInWork(), CString(u"0151201"));
    const tagQ5Data& id = m_dlg->Identity();
    // Checked while loaded, so that the zero serial after the unload means it was really cleared.
    EXPECT_NE(id.usSerial, 0);
    m_dlg->SendMessage(WM_SESSION_SELECTED, WPARAM(-3), 0);
    EXPECT_TRUE(vn4::GetDeviceInWork().IsEmpty());
    EXPECT_EQ(m_dlg->Identity().usSerial, 0);
    EXPECT_TRUE(G().m_SessionFolder.IsEmpty());
    EXPECT_EQ(m_dlg->SecondsA(), 0u);
}

TEST_F(Loading, CableCodesOfTheRange) {
    struct Case {
        const char* kind;
        int code;
        bool series; // 247 to 249 carry time series
    };
    // The last two rows load an A_N recording under a forced code, so the code and not the files
    // decides whether series are read. They follow a row that loaded series with no unload
    // between, so their zero seconds also show that the old series are dropped.
    const Case cases[] = {
        {"A_D", 247, true}, {"A_E", 248, true}, {"A_N", 249, true},
        // Codes no kind of the data core gives: taken as the other cable codes.
        {"A_N", 250, false}, {"A_N", 253, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.code);
        LoadRecorded(Cable(c.kind), 1, c.code);
        EXPECT_EQ(m_dlg->SecondsA() > 0, c.series);
        EXPECT_EQ(m_dlg->SecondsB(), 0u);
        EXPECT_TRUE(S().IsSavedAnalog());
        // Either may hold alone, but not both together.
        EXPECT_FALSE(G().ImpulsIsPossible() && S().IsSavedA_E());
        EXPECT_EQ(Text(CVN4DlgV::IDC_NORMS), CString(u"Г/И"));
    }
    EXPECT_EQ(CodeOf(Place(Cable("A_N"))), 249);
}

TEST_F(Loading, ReflectogramTemplateRequestsLeaveTheSessionAlone) {
    const CString path = LoadRecorded(E1(60));
    const UINT a = m_dlg->SecondsA();
    // The message carries only two numbers and no path, so the template folder is set beforehand.
    // The second request, with -1, empties it again.
    G().m_GaugeFolder = Build(10, "12_30_00");
    m_dlg->SendMessage(WM_SESSION_SELECTED, 10, 10);
    EXPECT_EQ(m_dlg->SecondsA(), a);
    EXPECT_EQ(G().m_SessionFolder, path);
    m_dlg->SendMessage(WM_SESSION_SELECTED, 10, WPARAM(-1));
    EXPECT_TRUE(G().m_GaugeFolder.IsEmpty());
    EXPECT_EQ(m_dlg->SecondsA(), a);
    EXPECT_TRUE(Enabled(CVN4DlgV::IDC_NORMS));
}

TEST_F(Loading, ArchiveVariantJoinsSessionsAtLevelFive) {
    const std::string& e1 = E1(60);
    CStringArray days;
    for (const char* day : {"2026_02_01", "2026_02_02", "2026_02_03"})
        days.Add(Place(e1, "07_00_00", day));
    m_dlg->Globals()->m_ArchiveFolders.RemoveAll();
    for (INT_PTR i = 0; i < days.GetSize(); ++i)
        G().m_ArchiveFolders.Add(days[i]);
    // An ordinary load leaves -1 here, so 7 surviving shows that this path does not reset the
    // selected record.
    G().m_SelRecord = 7;
    m_dlg->SendMessage(WM_SESSION_SELECTED12, 3, 0);
    EXPECT_EQ(G().m_Mode, 12);
    EXPECT_EQ(G().m_FirstInterval, 5);
    EXPECT_EQ(G().m_LastInterval, 5);
    // The joined sessions' lengths.
    EXPECT_EQ(m_dlg->SecondsA(), 180u);
    // Three sessions of 60 seconds each: 3 * 60 = 180 in both channels.
    EXPECT_EQ(m_dlg->SecondsB(), 180u);
    EXPECT_EQ(G().m_SelRecord, 7); // kept by the archive variant
    // The start is that of the first folder in the list, 2026_02_01 at 07_00_00.
    EXPECT_EQ(m_dlg->SessionStart().wDay, 1);
    EXPECT_EQ(m_dlg->SessionStart().wHour, 7);
    EXPECT_NE(Text(CVN4DlgV::IDC_LINE2).Find(u" за 3 "), -1) << q5::ToUtf8(Text(CVN4DlgV::IDC_LINE2).GetString());
    EXPECT_NE(m_dlg->Identity().usSerial, 0);
}

TEST_F(Loading, EmptyJoinedListIsRefusedBeforeAnythingIsUnloaded) {
    const CString path = LoadRecorded(E1(60));
    G().m_ArchiveFolders.RemoveAll();
    m_dlg->SendMessage(WM_SESSION_SELECTED12, 3, 0);
    // Folder, seconds and mode are all those of the earlier load; mode 12 would mean that the
    // archive variant had begun.
    EXPECT_EQ(G().m_SessionFolder, path);
    EXPECT_EQ(m_dlg->SecondsA(), 60u);
    EXPECT_EQ(G().m_Mode, 4);
}

TEST_F(Loading, MTJSessionsTakeTheirKindAndLeaveNothingAfterTheUnload) {
    // The stand-in's set-up carries 0 as its version byte, so the run is
    // read as an older layout, which its file is not: no points (noted).
    LoadRecorded(MTJ(), 3, 255);
    EXPECT_TRUE(S().IsSavedMTJ());
    EXPECT_FALSE(G().TableIsPossible());
    EXPECT_FALSE(G().ProcessIsPossible());
    // The session counts as loaded even without points, so it can still be unloaded in the usual
    // way.
    EXPECT_TRUE(Enabled(CVN4DlgV::IDC_NORMS));
    m_dlg->SendMessage(WM_SESSION_SELECTED, WPARAM(-3), 0);
    EXPECT_EQ(m_dlg->MTJ()->GetDATA_MTJ(), nullptr);
    EXPECT_FALSE(S().IsSavedMTJ());
}

TEST_F(Loading, VoiceSessionKeepsItsRecordsForTheVoiceChannelWindow) {
    LoadRecorded(Voice());
    EXPECT_TRUE(G().SinMicDynIsPossible());
    EXPECT_TRUE(Enabled(CVN4DlgV::IDC_SINMICDYN));
    EXPECT_GT(m_dlg->SpectrSgn()->GetRecords862Count(), 0);
    m_dlg->SendMessage(WM_SESSION_SELECTED, WPARAM(-3), 0);
    EXPECT_FALSE(Enabled(CVN4DlgV::IDC_SINMICDYN));
}

TEST_F(Loading, DamagedSessionsGiveTheirResultNeverACrash) {
    const std::string& e1 = E1(60);
    struct Case {
        const char* name;
        std::function<void(const std::string&)> damage;
        // An upper bound, not an exact count. As the count is unsigned, 0 means exactly none,
        // while 60 lets a damaged file give fewer seconds.
        UINT secondsA;
        bool loaded;
    };
    const Case cases[] = {
        {"no TwoCanalSetup.ini", [](const std::string& f) { fs::remove(f + "/TwoCanalSetup.ini"); }, 0, true},
        {"short TwoCanalSetup.ini", [](const std::string& f) { fs::resize_file(f + "/TwoCanalSetup.ini", 7); }, 0, true},
        {"no ACanalSetup.ini", [](const std::string& f) { fs::remove(f + "/ACanalSetup.ini"); }, 0, true},
        {"short ACanalSetup.ini", [](const std::string& f) { fs::resize_file(f + "/ACanalSetup.ini", 10); }, 0, true},
        {"empty A_SEC.dat", [](const std::string& f) { fs::resize_file(f + "/A_SEC.dat", 0); }, 60, true},
        {"truncated A_SEC.dat", [](const std::string& f) { fs::resize_file(f + "/A_SEC.dat", 100); }, 60, true},
        {"no SysTime.ini", [](const std::string& f) { fs::remove(f + "/SysTime.ini"); }, 60, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own copy, 13_00_00, 13_00_01 and so on, because the damage changes the
        // files on disk. The single digit leaves room for ten rows.
        const CString path = Place(e1, "13_00_0" + std::to_string(n++));
        c.damage(LinuxOf(path));
        Select(path, 3, 0);
        EXPECT_LE(m_dlg->SecondsA(), c.secondsA);
        EXPECT_EQ(m_dlg->SecondsB(), c.secondsA ? 60u : m_dlg->SecondsB());
        m_dlg->SendMessage(WM_SESSION_SELECTED, WPARAM(-3), 0);
    }
    // Masks and codes no browser sends.
    const CString path = Place(e1, "14_00_00");
    // Nothing is expected of the result: the loop passes if each load and the unload after it
    // return.
    for (const auto& [mask, code] : {std::pair<int, int>{0, 0}, {7, 0}, {3, 244}, {3, 100000}, {10, 7}}) {
        SCOPED_TRACE(testing::Message() << mask << " " << code);
        Select(path, mask, code);
        m_dlg->SendMessage(WM_SESSION_SELECTED, WPARAM(-3), 0);
    }
}

} // namespace
