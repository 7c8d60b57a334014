// The desktop voice-channel window on the stand-in's voice-channel session
// (its 1020 Hz test signal at -10 dBm0 and its stored P.862 results): the
// set-up and result lines of a Sin record, the P.862 lines of a P862 record,
// a record chosen in the combo, the view buttons closing the window with
// their result code and WM_OPEN_VF_VIEW after the window has gone, and bad
// input (an index left from another session, a damaged P.862 record).
// With Q5_SMD_PNG_DIR set, the window is written there as PNG at 1280 x 1024.
#include "SinMicDyn.h"
#include "SinMicDynIds.h"
#include "SinMicDynResources.h"
#include "VoiceSession.h"
#include "VoiceTestText.h"

#include "DlgCasBits.h"
#include "EditFloat.h"
#include "HostResources.h"
#include "MultyCheck.h"
#include "PM_pesq.h"

#include <platform/clock.h>
#include <platform/codepage.h>
#include <platform/msgbox.h>
#include <platform/screen.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace voice_test;

// The application's main window: records what is posted to it.
struct MainWindow : q5::WindowHandler {
    std::vector<std::pair<UINT, WPARAM>> posted;
    LRESULT HandleWindowMessage(HWND h, UINT m, WPARAM w, LPARAM l) override {
        if (m == WM_OPEN_VF_VIEW)
            posted.emplace_back(m, w);
        return DefWindowProc(h, m, w, l);
    }
};

std::string Text(HWND dialog, UINT id) {
    char16_t buf[256] = {};
    GetDlgItemText(dialog, int(id), buf, 255);
    return q5::ToUtf8(buf);
}

bool Visible(HWND dialog, UINT id) {
    HWND w = GetDlgItem(dialog, int(id));
    return w && IsWindowVisible(w);
}

std::string ComboText(HWND dialog, UINT id) {
    CComboBox* combo = static_cast<CComboBox*>(CWnd::FromHandle(GetDlgItem(dialog, int(id))));
    CString s;
    if (combo && combo->GetCurSel() >= 0)
        combo->GetLBText(combo->GetCurSel(), s);
    return U8(s);
}

// The manual clock that Sleep moves on: the window's pauses cost no time.
class AdvancingClock : public q5::ManualClock {
public:
    AdvancingClock() { q5::SetClock(this); }
    ~AdvancingClock() override { q5::SetClock(nullptr); }
    void SleepMs(std::uint32_t ms) override { Advance(ms); }
};

class SinMicDynWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        const fs::path cached = CachedSession(error);
        ASSERT_FALSE(cached.empty()) << error;
        clock = std::make_unique<AdvancingClock>();
        roots = std::make_unique<q5::test::TempRoots>();
        const fs::path folder = fs::path(roots->Instrument()) / "SD_CARD/Korvane/E1/DATA/2026_12/2026_12_15/10_00_00";
        fs::create_directories(folder.parent_path());
        fs::copy(cached, folder, fs::copy_options::recursive);
        linuxFolder = folder;
        windowsFolder = WindowsFolder(*roots, folder);
        q5::SetScreenSize(1280, 1024);
        vn4::RegisterSinMicDynResources();
        q5host::RegisterSharedResources(); // the pictures and the CAS bits dialog
        main = q5::CreateWindowHandle(&mainHandler, u"VN4");
        q5::SetMainWindow(main);
    }
    void TearDown() override {
        EndMainWindow(main);
        clock.reset();
    }

    // Runs the window on the given record of a loaded session; the check
    // runs while it is up, then the action ends it.
    void Run(LoadedSession& s, int record, const std::function<void(CSinMicDyn&, HWND)>& check,
             const std::function<void(HWND)>& end) {
        s.g->m_SelRecord = record;
        auto* dlg = new CSinMicDyn(nullptr, vn4::kSinMicDynTemplate, int(vn4::kSinMicDynMenu), 0, s.g.get());
        q5::ui::SetModalHook([&](HWND h, UINT id) {
            if (id != vn4::kSinMicDynTemplate) {
                if (nested)
                    nested(h, id);
                return;
            }
            check(*dlg, h);
            end(h);
        });
        dlg->DoModal();
        q5::ui::SetModalHook(nullptr);
        result = dlg->m_bResultCode;
        Pump();
        postedWhileAlive = mainHandler.posted.size();
        delete dlg;
        Pump();
    }

    void Shot(HWND dialog, const char* name) {
        const char* dir = std::getenv("Q5_SMD_PNG_DIR");
        if (!dir)
            return;
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASE);
        q5::ui::SaveScreenPng((std::string(dir) + "/" + name).c_str());
    }

    static void Press(HWND dialog, UINT id) {
        PostMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dialog, int(id))));
    }
    static void Close(HWND dialog) { PostMessage(dialog, WM_CLOSE, 0, 0); }

    // The first record of the session whose set-up has the signal type; for
    // P862 the last one (the stand-in keeps a Sin snapshot in the second it
    // switches to P862, and its results come last).
    static int RecordOf(LoadedSession& s, int type) {
        int found = -1;
        for (int i = 0; i < s.store.GetRecordsCount(); ++i)
            if (s.g->GetSignalType(i) == type && (found < 0 || type == 6))
                found = i;
        return found;
    }

    std::unique_ptr<AdvancingClock> clock;
    q5::test::MessageBoxRecorder boxes;
    std::unique_ptr<q5::test::TempRoots> roots;
    fs::path linuxFolder;
    CString windowsFolder;
    MainWindow mainHandler;
    HWND main = nullptr;
    BYTE result = 0;
    std::size_t postedWhileAlive = 0;
    // A dialog that the window runs in its turn.
    std::function<void(HWND, UINT)> nested;
};

TEST_F(SinMicDynWindow, SinRecordShowsItsSetupAndTheTestSignalLines) {
    LoadedSession s;
    ASSERT_TRUE(s.Load(windowsFolder));
    const int sin = RecordOf(s, 3);
    ASSERT_GE(sin, 0) << "no Sin record in the stand-in's session";
    Run(
        s, sin,
        [&](CSinMicDyn& w, HWND h) {
            // The stand-in tests time slot 1 of port A, which also sends there.
            EXPECT_EQ(w.Sound().sRcCanal, 1);
            EXPECT_EQ(w.Sound().sRcTS, 1);
            EXPECT_NE(w.Usage(), kSmdNoSetup);
            EXPECT_TRUE(w.Setup().port[0].carriesTS);
            EXPECT_EQ(w.RcStates(0)[1], 1);
            EXPECT_EQ(w.TrStates(0)[1], 1);
            EXPECT_EQ(ComboText(h, smd::kSignal), "Sin");
            EXPECT_EQ(ComboText(h, smd::kLevel), "-10");
            ASSERT_NE(w.FreqEntry(0), nullptr);
            EXPECT_EQ(w.FreqEntry(0)->GetValueP(), 1020u);
            // Its digit field lies whole inside its frame.
            CRect frame;
            w.FreqEntry(0)->GetClientRect(&frame);
            int fields = 0;
            for (CWnd* c = w.FreqEntry(0)->GetWindow(GW_CHILD); c && c->m_hWnd; c = c->GetWindow(GW_HWNDNEXT)) {
                CRect field;
                c->GetWindowRect(&field);
                w.FreqEntry(0)->ScreenToClient(&field);
                ++fields;
                EXPECT_TRUE(field.left >= 0 && field.top >= 0 && field.right <= frame.right &&
                            field.bottom <= frame.bottom)
                    << field.left << "," << field.top << "," << field.right << "," << field.bottom << " in "
                    << frame.right << "x" << frame.bottom;
            }
            EXPECT_GT(fields, 0);
            // The result lines through the spectrum of the stored second.
            EXPECT_EQ(w.ResultKind(), 3);
            EXPECT_EQ(U8(w.ResultText(0)), "Тип сигнала :      Sin");
            EXPECT_EQ(U8(w.ResultText(1)).rfind("Частота,Гц  =      ", 0), 0u) << U8(w.ResultText(1));
            EXPECT_NEAR(w.Result().Freq, 1020.0, 1.0);
            EXPECT_NEAR(w.Result().Level, -10.0, 0.5);
            bool levelLine = false;
            for (int i = 0; i < 12; ++i)
                if (U8(w.ResultText(i)).rfind("Сигнал,дБм0 =      -10.", 0) == 0 ||
                    U8(w.ResultText(i)).rfind("Сигнал,дБм0 =      -9.", 0) == 0)
                    levelLine = true;
            EXPECT_TRUE(levelLine);
            // Two columns: the second line right of the first, the third below it.
            CRect r0, r1, r2;
            GetWindowRect(GetDlgItem(h, int(smd::kFirstResult)), &r0);
            w.GetDlgItem(int(smd::kFirstResult + 1))->GetWindowRect(&r1);
            w.GetDlgItem(int(smd::kFirstResult + 2))->GetWindowRect(&r2);
            EXPECT_EQ(r1.top, r0.top);
            EXPECT_GT(r1.left, r0.right - 8);
            EXPECT_EQ(r2.left, r0.left);
            EXPECT_GT(r2.top, r0.top);
            // What shows for a Sin record.
            EXPECT_TRUE(Visible(h, smd::kLevel));
            EXPECT_TRUE(Visible(h, smd::kFreqLabel[0]));
            EXPECT_FALSE(Visible(h, smd::kFreqLabel[1]));
            EXPECT_TRUE(Visible(h, smd::kSpectrum));
            EXPECT_TRUE(Visible(h, smd::kResponse));
            EXPECT_FALSE(Visible(h, smd::kDiagrams));
            EXPECT_TRUE(Visible(h, smd::kEstimates));
            EXPECT_FALSE(Visible(h, smd::kStart));
            // Stored: the set-up is read-only, the views open.
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, int(smd::kSignal))));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, int(smd::kLevel))));
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(h, int(smd::kSpectrum))));
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(h, int(smd::kRecords))));
            EXPECT_EQ(Text(h, smd::kCasText[1]), "CAS ");
            Shot(h, "voice_sin.png");
        },
        [](HWND h) { Press(h, smd::kSpectrum); });
    EXPECT_EQ(result, 1);
    // Posted only when the window object goes, after the modal run.
    EXPECT_EQ(postedWhileAlive, 0u);
    ASSERT_EQ(mainHandler.posted.size(), 1u);
    EXPECT_EQ(mainHandler.posted[0].second, 1u);
    EXPECT_EQ(boxes.Count(), 0u) << (boxes.Count() ? q5::ToUtf8(boxes.Texts()[0]) : std::string());
}

TEST_F(SinMicDynWindow, P862RecordShowsItsStoredResultAndOpensTheTable) {
    LoadedSession s;
    ASSERT_TRUE(s.Load(windowsFolder));
    const int p862 = RecordOf(s, 6);
    ASSERT_GE(p862, 0) << "no P862 record in the stand-in's session";
    Run(
        s, p862,
        [&](CSinMicDyn& w, HWND h) {
            EXPECT_EQ(w.ResultKind(), 6);
            EXPECT_EQ(U8(w.P862Text(0)).rfind("LQ,балл      =", 0), 0u) << U8(w.P862Text(0));
            EXPECT_EQ(U8(w.P862Text(5)).rfind("Потери,ед    =", 0), 0u) << U8(w.P862Text(5));
            EXPECT_FALSE(w.SampleName().IsEmpty());
            EXPECT_EQ(ComboText(h, smd::kSample), U8(w.SampleName()));
            EXPECT_EQ(ComboText(h, smd::kSignal), "P862");
            // No spectrum for P862: the views hide, the diagrams show.
            EXPECT_FALSE(Visible(h, smd::kSpectrum));
            EXPECT_FALSE(Visible(h, smd::kResponse));
            EXPECT_TRUE(Visible(h, smd::kDiagrams));
            EXPECT_TRUE(Visible(h, smd::kSample));
            EXPECT_TRUE(Visible(h, smd::kPeak));
            EXPECT_FALSE(Visible(h, smd::kLevel));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, int(smd::kPeak))));
            for (int i = 0; i < 12; ++i)
                EXPECT_TRUE(w.ResultText(i).IsEmpty()) << i;
            Shot(h, "voice_p862.png");
        },
        [](HWND h) { Press(h, smd::kEstimates); });
    EXPECT_EQ(result, 4);
    ASSERT_EQ(mainHandler.posted.size(), 1u);
    EXPECT_EQ(mainHandler.posted[0].second, 4u);
}

TEST_F(SinMicDynWindow, RecordComboSwitchesBetweenRecordsAndTheCloseBoxOpensNothing) {
    LoadedSession s;
    ASSERT_TRUE(s.Load(windowsFolder));
    const int sin = RecordOf(s, 3), p862 = RecordOf(s, 6);
    ASSERT_TRUE(sin >= 0 && p862 >= 0);
    Run(
        s, sin,
        [&](CSinMicDyn& w, HWND h) {
            CComboBox* combo = static_cast<CComboBox*>(w.GetDlgItem(int(smd::kRecords)));
            ASSERT_EQ(combo->GetCount(), s.store.GetRecordsCount());
            combo->SetCurSel(p862);
            SendMessage(h, WM_COMMAND, MAKEWPARAM(smd::kRecords, CBN_SELCHANGE), LPARAM(combo->m_hWnd));
            EXPECT_EQ(s.g->m_SelRecord, p862);
            EXPECT_EQ(w.ResultKind(), 6);
            EXPECT_TRUE(Visible(h, smd::kDiagrams));
            EXPECT_FALSE(Visible(h, smd::kSpectrum));
            EXPECT_FALSE(w.P862Text(0).IsEmpty());
        },
        Close);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(mainHandler.posted.empty());
}

TEST_F(SinMicDynWindow, AnIndexFromAnotherSessionStartsAtTheFirstRecord) {
    LoadedSession s;
    ASSERT_TRUE(s.Load(windowsFolder));
    Run(
        s, 999,
        [&](CSinMicDyn& w, HWND h) {
            EXPECT_EQ(s.g->m_SelRecord, 0);
            EXPECT_EQ(ComboText(h, smd::kRecords), "1");
            EXPECT_NE(w.Usage(), kSmdNoSetup);
        },
        Close);
    EXPECT_TRUE(mainHandler.posted.empty());
}

TEST_F(SinMicDynWindow, RecordWithoutVoiceSetupHidesTheSetupAndResults) {
    {
        std::fstream f(linuxFolder / "SpectrSgn.dat", std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(f.good());
        f.seekp(4 + offsetof(tagSpectrSgnStruct, usSetup)); // record 0's channel usage
        f.put(char(0xFF));
    }
    LoadedSession s;
    ASSERT_TRUE(s.Load(windowsFolder));
    Run(
        s, 0,
        [&](CSinMicDyn& w, HWND h) {
            EXPECT_EQ(w.Usage(), kSmdNoSetup);
            for (UINT id : {smd::kSignal, smd::kLevel, smd::kSpectrum, smd::kDateTime, smd::kRecords,
                            smd::kFirstResult, smd::kRole[0], smd::kCasText[0]})
                EXPECT_FALSE(Visible(h, id)) << id;
            EXPECT_FALSE(w.TrGrid(0) && w.TrGrid(0)->IsWindowVisible());
            EXPECT_FALSE(w.RcGrid(0) && w.RcGrid(0)->IsWindowVisible());
            // The session still holds P.862 results.
            EXPECT_TRUE(Visible(h, smd::kEstimates));
        },
        Close);
}

TEST_F(SinMicDynWindow, Pcm30PortShowsItsCasBitsAndOpensTheCasDialogReadOnly) {
    {
        // Port A's set-up made PCM30 with CRC-4.
        std::fstream f(linuxFolder / "ACanalSetup.ini", std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(f.good());
        const std::uint16_t pcm30 = 4;
        f.seekp(offsetof(tagCanalData, usCycleStr));
        f.write(reinterpret_cast<const char*>(&pcm30), sizeof pcm30);
    }
    LoadedSession s;
    ASSERT_TRUE(s.Load(windowsFolder));
    HWND window = nullptr;
    int casDialogs = 0;
    nested = [&](HWND h, UINT id) {
        if (id == CDlgABCD::IDD) {
            ++casDialogs;
            auto* cas = dynamic_cast<CDlgABCD*>(CWnd::FromHandlePermanent(h));
            EXPECT_TRUE(cas && cas->m_bReadOnly == 1);
            ::EndDialog(h, IDCANCEL);
        }
        PostMessage(window, WM_CLOSE, 0, 0);
    };
    Run(
        s, 0,
        [&](CSinMicDyn& w, HWND h) {
            window = h;
            EXPECT_TRUE(w.Setup().port[0].casShown);
            EXPECT_FALSE(w.Setup().port[1].casShown);
            // Time slot 1 of port A is tested; the record holds its ABCD bits 0000.
            EXPECT_EQ(Text(h, smd::kCasText[0]), "CAS 0000");
            EXPECT_TRUE(Visible(h, smd::kCasText[0]));
            EXPECT_TRUE(Visible(h, smd::kCasButton[0]));
            EXPECT_FALSE(Visible(h, smd::kCasButton[1]));
            Shot(h, "voice_cas.png");
        },
        [](HWND h) { Press(h, smd::kCasButton[0]); });
    EXPECT_EQ(casDialogs, 1);
    EXPECT_EQ(result, 0);
}

TEST_F(SinMicDynWindow, DamagedP862RecordShowsNoLines) {
    // Every P862 record's head promises more received levels than a record holds.
    {
        LoadedSession probe;
        ASSERT_TRUE(probe.Load(windowsFolder));
        std::vector<int> p862;
        for (int i = 0; i < probe.store.GetRecordsCount(); ++i)
            if (probe.g->GetSignalType(i) == 6)
                p862.push_back(i);
        ASSERT_FALSE(p862.empty());
        probe.store.CloseStatic();
        std::fstream f(linuxFolder / "SpectrSgn.dat", std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(f.good());
        for (int i : p862) {
            const std::int32_t huge = 0x3FFFFFFF;
            // The file begins with its 32-bit record count.
            f.seekp(4 + std::streamoff(i) * CSpectrSgn::kRecordSize + 28 + offsetof(tagP862_RESULT, iCountE));
            f.write(reinterpret_cast<const char*>(&huge), sizeof huge);
        }
    }
    LoadedSession s;
    ASSERT_TRUE(s.Load(windowsFolder));
    const int p862 = RecordOf(s, 6);
    Run(
        s, p862,
        [&](CSinMicDyn& w, HWND) {
            for (int i = 0; i < kSmdP862Texts; ++i)
                EXPECT_TRUE(w.P862Text(i).IsEmpty()) << i;
        },
        Close);
    EXPECT_EQ(boxes.Count(), 0u) << (boxes.Count() ? q5::ToUtf8(boxes.Texts()[0]) : std::string());
}

} // namespace
