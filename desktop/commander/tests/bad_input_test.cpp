// Damaged sessions and stale state through the main window: each case damages
// a placed copy of a stand-in session, loads it as the browser would, then
// opens every view its buttons offer (and, for a voice session, both P.862
// views); the loader's counts hold and nothing reads outside a file or a
// mapping (the sanitizers watch). Arguments no sender gives, on a loaded
// session, open nothing unexpected.
#include "CommanderFixture.h"

#include "CommanderViewResources.h"
#include "InfoDlg.h"
#include "P862T.h"
#include "VoiceStore.h"
#include "WidgetMessages.h"

namespace {

using namespace vn4_test;

void Resize(const std::string& file, std::uintmax_t size) { fs::resize_file(file, size); }

// "P862.dat" whose head promises more results than the file holds.
void PromiseMore(const std::string& file, std::int32_t count) {
    std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
    f.write(reinterpret_cast<const char*>(&count), 4);
}

class BadInput : public CommanderViews {
protected:
    void Shown(HWND dialog, UINT templateId) override {
        opened.push_back(templateId);
        if (auto* view = dynamic_cast<CBDialog*>(CWnd::FromHandlePermanent(dialog)))
            view->m_bResultCode = 255; // back to the main window: nothing follows
        ::PostMessage(dialog, WM_CLOSE, 0, 0);
    }

    // Every view the enabled buttons open, then (voice) both P.862 views.
    void OpenEveryView() {
        for (UINT id : {CVN4DlgV::IDC_ANALYSIS, CVN4DlgV::IDC_TABLES, CVN4DlgV::IDC_NORMS, CVN4DlgV::IDC_IMPULS,
                        CVN4DlgV::IDC_JITTER, CVN4DlgV::IDC_SINMICDYN})
            if (Enabled(id)) {
                m_dlg->SendMessage(WM_COMMAND, id, 0);
                Pump();
            }
        if (m_dlg->Globals()->SinMicDynIsPossible())
            for (WPARAM view : {3, 4}) {
                m_dlg->SendMessage(WM_OPEN_VF_VIEW, view, 0);
                Pump();
            }
    }

    AdvancingClock clock;
    std::vector<UINT> opened;
};

TEST_F(BadInput, DamagedSessionFilesLoadWhatTheyHoldAndEveryViewOpens) {
    const std::string e1 = RecordedSession("e1_60", "--seconds 60");
    const std::string voice = RecordedSession("voice", "--voice");
    ASSERT_FALSE(e1.empty());
    ASSERT_FALSE(voice.empty());
    struct Case {
        const char* name;
        const std::string* session;
        int code;
        std::function<void(const std::string&)> damage;
        UINT secondsA, secondsB; // as loaded
        int results;             // stored P.862 results as loaded (voice), -1 not looked at
        bool tables;             // the result tables may open
    };
    // The stand-in's voice recording lasts a minute, the shortest session that opens.
    constexpr UINT kVoice = 60;
    const Case cases[] = {
        {"no BCanalSetup.ini", &e1, 0, [](const std::string& f) { fs::remove(f + "/BCanalSetup.ini"); }, 60, 0, -1,
         true},
        {"short BCanalSetup.ini", &e1, 0, [](const std::string& f) { Resize(f + "/BCanalSetup.ini", 147); }, 60, 0,
         -1, true},
        {"empty B_SEC.dat", &e1, 0, [](const std::string& f) { Resize(f + "/B_SEC.dat", 0); }, 60, 60, -1, true},
        {"empty A_MIN.dat, loaded from minutes", &e1, 1, [](const std::string& f) { Resize(f + "/A_MIN.dat", 0); },
         60, 60, -1, true},
        // Missing levels are skipped; a kept one that proves no record makes
        // the channel unreadable.
        {"truncated A_MIN.dat, loaded from minutes", &e1, 1,
         [](const std::string& f) { Resize(f + "/A_MIN.dat", 50); }, 0, 60, -1, true},
        {"empty hour and day files", &e1, 0,
         [](const std::string& f) {
             for (const char* n : {"A_HOUR.dat", "B_HOUR.dat", "A_DAY.dat", "B_DAY.dat", "A_MIN15.dat"})
                 Resize(f + "/" + n, 0);
         },
         60, 60, -1, true},
        {"truncated J_SEC.dat", &e1, 0, [](const std::string& f) { Resize(f + "/J_SEC.dat", 13); }, 60, 60, -1,
         true},
        {"truncated pulse and jitter shots", &e1, 0,
         [](const std::string& f) {
             Resize(f + "/PULSE.dat", 7);
             Resize(f + "/JITTER.dat", 1001);
         },
         60, 60, -1, true},
        {"empty pulse and jitter shots", &e1, 0,
         [](const std::string& f) {
             Resize(f + "/PULSE.dat", 0);
             Resize(f + "/JITTER.dat", 0);
         },
         60, 60, -1, true},
        {"voice, whole", &voice, 0, [](const std::string&) {}, kVoice, kVoice, 2, true},
        {"P862.dat promising 1000 results", &voice, 0,
         [](const std::string& f) { PromiseMore(f + "/P862.dat", 1000); }, kVoice, kVoice, 2, true},
        {"P862.dat promising a negative count", &voice, 0,
         [](const std::string& f) { PromiseMore(f + "/P862.dat", -7); }, kVoice, kVoice, 0, true},
        {"P862.dat cut inside its second result", &voice, 0,
         [](const std::string& f) { Resize(f + "/P862.dat", 4 + 64 + 10); }, kVoice, kVoice, 1, true},
        {"P862.dat of its head only, cut", &voice, 0, [](const std::string& f) { Resize(f + "/P862.dat", 3); }, kVoice,
         kVoice, 0, true},
        {"SpectrSgn.dat cut inside a record", &voice, 0,
         [](const std::string& f) { Resize(f + "/SpectrSgn.dat", 80144 / 3); }, kVoice, kVoice, 2, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char time[24]; // room for any int, as gcc asks where it does not bound n
        std::snprintf(time, sizeof time, "15_00_%02d", n++);
        const CString path = Place(*c.session, time, "2026_03_04");
        c.damage(LinuxOf(path));
        // A choice of a record left from another session.
        m_dlg->Globals()->m_SelRecord = 999;
        Select(path, 3, c.code);
        EXPECT_EQ(m_dlg->SecondsA(), c.secondsA);
        EXPECT_EQ(m_dlg->SecondsB(), c.secondsB);
        EXPECT_EQ(m_dlg->Globals()->m_SelRecord, -1);
        if (c.results >= 0) {
            ASSERT_NE(m_dlg->SpectrSgn(), nullptr);
            EXPECT_EQ(m_dlg->SpectrSgn()->GetRecords862Count(), c.results);
        }
        EXPECT_EQ(Enabled(CVN4DlgV::IDC_TABLES), c.tables);
        opened.clear();
        OpenEveryView();
        EXPECT_FALSE(opened.empty());
        EXPECT_EQ(m_dlg->OpenView(), nullptr);
        // And again with a stale choice set behind the loader's back.
        m_dlg->Globals()->m_SelRecord = 999;
        OpenEveryView();
        m_dlg->Globals()->m_SelRecord = -42;
        OpenEveryView();
        m_dlg->SendMessage(WM_SESSION_SELECTED, WPARAM(-3), 0);
    }
}

TEST_F(BadInput, ArgumentsNoSenderGivesOnALoadedSession) {
    const std::string e1 = RecordedSession("e1_60", "--seconds 60");
    ASSERT_FALSE(e1.empty());
    const CString path = Place(e1);
    Select(path, 3, 0);
    ASSERT_EQ(m_dlg->SecondsA(), 60u);
    // The interval information at cursors and levels outside the session.
    for (const auto& [cursor, level] : {std::pair<int, int>{-5, 0}, {100000, 0}, {0, 9}, {3, -2}, {-1, -1}}) {
        SCOPED_TRACE(testing::Message() << cursor << " " << level);
        m_dlg->SendMessage(WM_OPEN_INFO_VIEW, WPARAM(cursor), LPARAM(level));
        Pump();
    }
    // Joined sessions with masks no browser sends; the list holds the session.
    m_dlg->Globals()->m_ArchiveFolders.RemoveAll();
    m_dlg->Globals()->m_ArchiveFolders.Add(path);
    for (int mask : {0, 4, -1}) {
        SCOPED_TRACE(mask);
        m_dlg->SendMessage(WM_SESSION_SELECTED12, WPARAM(mask), 0);
        Pump();
        EXPECT_EQ(m_dlg->SecondsA(), (mask & 1) ? 60u : 0u);
    }
    // A joined folder that is no session.
    m_dlg->Globals()->m_ArchiveFolders.RemoveAll();
    m_dlg->Globals()->m_ArchiveFolders.Add(u"C:\\Korvane\\Q5Archive\\Q5#0151201\\2026_01\\2026_01_01\\00_00_00\\");
    m_dlg->SendMessage(WM_SESSION_SELECTED12, 3, 0);
    Pump();
    // Colours: values the dialog never sends.
    for (WPARAM w : {0, 4, 1000})
        m_dlg->SendMessage(WM_COLORS_PREVIEW, w, LPARAM(-1));
    m_dlg->SendMessage(WM_SESSION_SELECTED, WPARAM(-3), 0);
    EXPECT_TRUE(m_dlg->Globals()->m_SessionFolder.IsEmpty());
}

} // namespace
