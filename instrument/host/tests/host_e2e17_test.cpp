// Measurement windows II end to end: the stand-in records in imitation with
// its main screen, on the stepped clock and temporary roots, and the windows
// of this issue are driven as a user would drive them.
//
// Steps 1, 2 and 6 in a recording: the jitter window draws the imitation's
// shots and under the pause stores one into "JITTER.dat"; the pulse window
// gets the blocks as 1091, judges the imitation's pulse "  OK ", stores the
// held pulse into "PULSE.dat" and F5 writes its text files; the stored
// session opened as --session opens it shows both records again.
// Steps 1, 2, 3 and 5 message by message, on the main screen over a central
// state whose acquisition queue is the test's own: 1064 on opening and
// closing the jitter window, 1090 from the pulse window and "  ERR" for a
// pulse outside the mask, 1072 then 1064 from the impairment window, and a
// JTF run fed by the test that writes "JTF.dat", shown live and stored.
// The jitter, pulse (portrait) and JTF windows are compared with their
// reference pictures.
// Step 4: the analysis window's message 1047 opens the interval table, which
// follows the newest second while the recording goes on; its cursor and
// interval kind are kept for the analysis window when it closes.
#include "../HostWindowedRun.h"
#include "HostFixture.h"
#include "JitterRunFixture.h"
#include "ReferencePicture.h"

#include "Address.h"
#include "CL.h"
#include "Distortion.h"
#include "E1Data.h"
#include "EditFloat.h"
#include "ImitationInputs.h"
#include "InfoDlg.h"
#include "JTFDlg.h"
#include "JitterDlg.h"
#include "JitterPulseResources.h"
#include "MemoFile.h"
#include "NormsInfoResources.h"
#include "PMListCtrl.h"
#include "PulseDlg.h"
#include "StopFrame.h"

#include <platform/paths.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(Issue17EndToEnd, IntervalTableFollowsTheNewestSecond) {
    q5::test::TempRoots roots;
    roots.CreateCard();
    q5test::ScreenRun screens;
    std::unique_ptr<q5host::CHostMainScreen>& screen = screens.screen;
    HWND& main = screens.main;
    int opened = 0, followed = 0, seconds = 0;
    q5::ui::SetModalHook([&](HWND dialog, UINT templateId) {
        if (templateId == q5host::kInfoTemplate)
            ++opened;
        else  // the analysis window the table hands back to
            ::PostMessage(dialog, WM_COMMAND, ID_TO_MAIN_MENU, 0);
    });
    q5host::HostOptions options = q5host::SteppedOptions(9);
    options.onSecond = [&](int second) {
        ++seconds;
        if (second == 2)
            ::PostMessage(main, WM_OPEN_INFO_VIEW, 0, 0);
        auto* info = screen ? dynamic_cast<CInfoDlg*>(screen->OpenWindow()) : nullptr;
        if (!info)
            return;
        // The second reaches the table after the host: it shows the second before.
        if (info->m_nCursor >= 2)
            ++followed;
        if (second == 7)
            ::PostMessage(info->m_hWnd, WM_CLOSE, 0, 0);
    };
    options.mainWindow = screens.MainWindow();
    q5host::CHostProgram host(options);
    const q5host::HostResult result = host.Run();
    q5::ui::SetModalHook(nullptr);
    EXPECT_TRUE(result.ok) << q5host::Utf8(result.error);
    EXPECT_EQ(result.secondsStored, 9);
    EXPECT_EQ(opened, 1);
    EXPECT_GE(followed, 3);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->OpenWindow(), nullptr);
    EXPECT_EQ(screen->InfoKind(), 0);
    EXPECT_GE(screen->InfoCursor(), 5);  // it followed to the last seconds
}

} // namespace

// ---- Steps 1, 2 and 6: a recording, then its stored session ----------------------

// What the user did and saw in the windows of one recording.
struct RecordingSeen {
    int jitterShots = 0;        // seconds at which the jitter window showed a shot
    int jitterFileBefore = -1, jitterFileAfter = -1;
    int jitterListBefore = -1, jitterListAfter = -1;
    int pulseFileBefore = -1, pulseFileAfter = -1;
    CString verdict[2];
    bool jitterStored = false, pulseStored = false;
    CString storedJitter;
    int phase = 0;
};

int ListCount(CWnd* w, UINT id) {
    CWnd* list = w ? w->GetDlgItem(int(id)) : nullptr;
    return list ? int(list->SendMessage(CB_GETCOUNT)) : -1;
}

// The text files F5 writes for a held pulse: the ADC folder of the instrument.
int PulseTextFiles() {
    const std::string folder = q5::MapPath(std::u16string_view(CAddress::KORVANE_FOLDER() + u"\\ADC"));
    std::error_code e;
    int n = 0;
    for (const auto& f : std::filesystem::recursive_directory_iterator(folder, e))
        n += f.is_regular_file() ? 1 : 0;
    return n;
}

class RecordingScript {
public:
    RecordingScript(RecordingSeen& seen, std::unique_ptr<q5host::CHostMainScreen>& screen, HWND& main)
        : m_Seen(seen), m_Screen(screen), m_Main(main) {}

    // One step per stored second: the user looks, then acts.
    void OnSecond() {
        CBDialog* open = m_Screen ? m_Screen->OpenWindow() : nullptr;
        CGlobals& g = *m_pGlobals;
        auto* jitter = dynamic_cast<CDlgJitter*>(open);
        auto* pulse = dynamic_cast<CImpulsDlg*>(open);
        switch (m_Seen.phase) {
        case 0:
            ::PostMessage(m_Main, WM_COMMAND, ID_JITTER_WND, 0);
            ++m_Seen.phase;
            break;
        case 1:  // shots are drawn: the pause
            if (jitter && jitter->HasRecord()) {
                ++m_Seen.jitterShots;
                jitter->PostMessage(WM_COMMAND, ID_PAUSE, 0);
                ++m_Seen.phase;
            }
            break;
        case 2:  // the pause is held: "Запись в архив"
            if (jitter && m_Screen->Paused() && g.m_pStopFrame->IsWriting() == 0) {
                m_Seen.jitterFileBefore = g.m_pJitterFile->GetRecordsCount();
                m_Seen.jitterListBefore = ListCount(jitter, CDlgJitter::IDC_RECORDS);
                jitter->SendMessage(WM_COMMAND, ID_PHOTO, 0);
                m_Seen.jitterFileAfter = g.m_pJitterFile->GetRecordsCount();
                m_Seen.jitterListAfter = ListCount(jitter, CDlgJitter::IDC_RECORDS);
                jitter->SendMessage(WM_COMMAND, ID_PAUSE, 0);
                jitter->PostMessage(WM_COMMAND, ID_TO_MAIN_MENU, 0);
                ++m_Seen.phase;
            }
            break;
        case 3:
            if (!open) {
                ::PostMessage(m_Main, WM_COMMAND, ID_IMPULS_WND, 0);
                ++m_Seen.phase;
            }
            break;
        case 4:  // the imitation's pulse is judged: the pause
            if (pulse && pulse->HasPulse()) {
                m_Seen.verdict[0] = pulse->Verdict(0);
                m_Seen.verdict[1] = pulse->Verdict(1);
                pulse->PostMessage(WM_COMMAND, ID_PAUSE, 0);
                ++m_Seen.phase;
            }
            break;
        case 5:  // held: stored, and F5 writes its text
            if (pulse && m_Screen->Paused() && g.m_pStopFrame->IsWriting() == 0 && g.m_pStopFrame->PulseExists()) {
                m_Seen.pulseFileBefore = g.m_pPulseFile->GetRecordsCount();
                pulse->SendMessage(WM_COMMAND, ID_PHOTO, 0);
                m_Seen.pulseFileAfter = g.m_pPulseFile->GetRecordsCount();
                MSG key{pulse->m_hWnd, WM_KEYDOWN, 0x74, 0, 0, {}};
                static_cast<CWnd*>(pulse)->PreTranslateMessage(&key);
                pulse->SendMessage(WM_COMMAND, ID_PAUSE, 0);
                pulse->PostMessage(WM_COMMAND, ID_TO_MAIN_MENU, 0);
                ++m_Seen.phase;
            }
            break;
        default:
            break;
        }
    }

    // The stored session: both windows show its records.
    void OnStoredSecond() {
        CBDialog* open = m_Screen ? m_Screen->OpenWindow() : nullptr;
        switch (m_Seen.phase) {
        case 0:
            ::PostMessage(m_Main, WM_COMMAND, ID_JITTER_WND, 0);
            ++m_Seen.phase;
            break;
        case 1:
            if (auto* jitter = dynamic_cast<CDlgJitter*>(open)) {
                m_Seen.jitterStored = jitter->HasRecord();
                m_Seen.storedJitter = jitter->Text(CDlgJitter::IDC_JITTER);
                jitter->PostMessage(WM_COMMAND, ID_TO_MAIN_MENU, 0);
                ++m_Seen.phase;
            }
            break;
        case 2:
            if (!open) {
                ::PostMessage(m_Main, WM_COMMAND, ID_IMPULS_WND, 0);
                ++m_Seen.phase;
            }
            break;
        case 3:
            if (auto* pulse = dynamic_cast<CImpulsDlg*>(open)) {
                m_Seen.pulseStored = pulse->HasPulse();
                m_Seen.verdict[0] = pulse->Verdict(0);
                m_Seen.verdict[1] = pulse->Verdict(1);
                pulse->PostMessage(WM_COMMAND, ID_TO_MAIN_MENU, 0);
                ++m_Seen.phase;
            }
            break;
        default:
            break;
        }
    }

    CGlobals* m_pGlobals = nullptr;

private:
    RecordingSeen& m_Seen;
    std::unique_ptr<q5host::CHostMainScreen>& m_Screen;
    HWND& m_Main;
};

TEST(Issue17EndToEnd, RecordingStoresAShotAndAPulseThatTheStoredSessionShows) {
    q5::test::TempRoots roots;
    roots.CreateCard();
    q5::SetScreenSize(640, 480);
    q5host::CHostFonts fonts;
    fonts.Create(q5host::OneFace(u"Q5 Test Fixed"));
    q5::test::MessageBoxRecorder boxes;
    std::unique_ptr<q5host::CHostMainScreen> screen;
    HWND main = nullptr;
    const auto run = [&](RecordingSeen& seen, int seconds, const CString& session, bool stored) {
        RecordingScript script(seen, screen, main);
        q5host::HostOptions options = q5host::SteppedOptions(seconds);
        options.session = session;
        if (stored)  // a session of its own, an hour later
            options.startUtcMs += 3600 * 1000;
        options.onSecond = [&](int) { stored ? script.OnStoredSecond() : script.OnSecond(); };
        options.mainWindow = [&](q5::WindowHandler& host, CGlobals& g) {
            fonts.Install(g);
            script.m_pGlobals = &g;
            screen = std::make_unique<q5host::CHostMainScreen>(&g, &host);
            main = screen->CreateScreen();
            return main;
        };
        q5host::CHostProgram host(options);
        const q5host::HostResult result = host.Run();
        screen.reset();
        return result;
    };

    RecordingSeen live;
    const int textsBefore = PulseTextFiles();
    // A stored session lists from a minute on.
    const q5host::HostResult recorded = run(live, 64, CString(), false);
    ASSERT_TRUE(recorded.ok) << q5host::Utf8(recorded.error);
    EXPECT_EQ(live.phase, 6) << "the user's steps stopped at " << live.phase;
    // Step 1: a shot drawn; the photo of the held shot joined the file and the list.
    EXPECT_EQ(live.jitterShots, 1);
    EXPECT_EQ(live.jitterFileAfter, live.jitterFileBefore + 1);
    EXPECT_EQ(live.jitterListAfter, live.jitterFileAfter + 1);  // the live buffer, then the photos
    // Step 2: the imitation's pulse fits the mask; the held one was stored, F5 wrote text.
    EXPECT_EQ(live.verdict[0], CString(u"  OK "));
    EXPECT_EQ(live.verdict[1], CString(u"  OK "));
    EXPECT_EQ(live.pulseFileAfter, live.pulseFileBefore + 1);
    EXPECT_GT(PulseTextFiles(), textsBefore);

    // Step 6: the session reopened as --session opens it.
    RecordingSeen stored;
    const q5host::HostResult reopened = run(stored, 8, recorded.folder, true);
    ASSERT_TRUE(reopened.ok) << q5host::Utf8(reopened.error);
    EXPECT_EQ(stored.phase, 4) << "the user's steps stopped at " << stored.phase;
    EXPECT_TRUE(stored.jitterStored);
    EXPECT_EQ(stored.storedJitter.Find(u"XXXX"), -1) << q5::ToUtf8(std::u16string(stored.storedJitter.GetString()));
    EXPECT_TRUE(stored.pulseStored);
    EXPECT_EQ(stored.verdict[0], CString(u"  OK "));
    EXPECT_EQ(boxes.Count(), 0u);
}

// ---- Steps 1, 2, 3 and 5 message by message ------------------------------------

class Issue17Windows : public q5test::JitterRunHost {
protected:
    Issue17Windows() : JitterRunHost(u"E2E17") {}

    void SetUp() override {
        // The window's date line is local time: the pictures are drawn in UTC.
        if (const char* tz = std::getenv("TZ"))
            m_OldTZ = tz, m_bHadTZ = true;
        setenv("TZ", "UTC", 1);
        tzset();
        JitterRunHost::SetUp();
        reg.bRegKind = q5host::kRegImitation;
        host.bCanals = source.m_bCanals = 3;
        for (tagCanalData& cd : source.m_CanalData)
            cd.usON = 1;
        g->m_pStopFrame = &stopFrame;
        g->m_ADCRate = std::uint16_t(q5imit::kPulseRateCode);
    }
    void TearDown() override {
        Take();
        JitterRunHost::TearDown();
        q5::SetScreenSize(640, 480);
        if (m_bHadTZ)
            setenv("TZ", m_OldTZ.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // A command's window with a script run inside its modal loop; the main
    // menu button closes it afterwards.
    template <class W>
    void InWindow(UINT command, const std::function<void(W&)>& script) {
        bool ran = false;
        q5::ui::SetModalHook([&](HWND dialog, UINT) {
            if (auto* w = dynamic_cast<W*>(CWnd::FromHandlePermanent(dialog))) {
                ran = true;
                script(*w);
                ::PostMessage(dialog, WM_COMMAND, ID_TO_MAIN_MENU, 0);
            }
        });
        screen->SendMessage(WM_COMMAND, command, 0);
        q5::ui::SetModalHook(nullptr);
        EXPECT_TRUE(ran) << "window of command " << command;
    }

    // What the acquisition thread was sent: each message with its block's bytes.
    struct Sent {
        UINT message;
        WPARAM wParam;
        std::vector<BYTE> bytes;
        template <class T> T At(std::size_t offset) const {
            T v{};
            if (offset + sizeof v <= bytes.size())
                std::memcpy(&v, bytes.data() + offset, sizeof v);
            return v;
        }
    };
    std::vector<Sent> Take() {
        std::vector<Sent> out;
        MSG msg;
        while (::PeekMessage(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE)) {
            Sent s{msg.message, msg.wParam, {}};
            std::size_t size = 0;
            switch (msg.message) {
            case WM_FTDI_JITTER_CONTROL: size = sizeof(tagJitterControl); break;
            case WM_FTDI_ADC_CONTROL: size = sizeof(tagADCControl); break;
            case WM_FTDI_DISTORTION: size = sizeof(tagDistortionStructOut); break;
            case WM_FTDI_SEND_ERRORS:
            case WM_FTDI_PLUGIN_DATA:
            case WM_FTDI_CANAL_DATA:
            case WM_FTDI_CYCLE_CONTROL:
            case WM_FTDI_INDICATORS:
            case WM_FTDI_TEST_SIGNAL: size = 1; break;  // freed unread
            default: break;
            }
            if (size && msg.lParam) {
                const auto* bytes = reinterpret_cast<const BYTE*>(msg.lParam);
                if (size > 1)
                    s.bytes.assign(bytes, bytes + size);
                std::free(reinterpret_cast<void*>(msg.lParam));
            }
            out.push_back(std::move(s));
        }
        return out;
    }
    static std::vector<Sent> Only(const std::vector<Sent>& all, UINT message) {
        std::vector<Sent> out;
        for (const Sent& s : all)
            if (s.message == message)
                out.push_back(s);
        return out;
    }

    static std::unique_ptr<tagJitterResult> Shot(int port, double ui) {
        auto r = std::make_unique<tagJitterResult>();
        std::memset(r.get(), 0, sizeof *r);
        q5test::FillShot(*r, port, ui);
        return r;
    }

    void Picture(CWnd& w, const std::string& name) {
        w.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        q5test::Pump();
        q5test::ExpectScreenAsReference(roots.Root(), name + ".bmp", name + ".png");
    }

    CStopFrame stopFrame;

private:
    std::string m_OldTZ;
    bool m_bHadTZ = false;
};

// Step 1: with the live set-up measuring no jitter, opening switches the
// measurement on for the shown port and closing switches it off with one
// 1064; shots of that port draw the spectrum and the oscillogram.
TEST_F(Issue17Windows, JitterWindowSwitchesTheMeasurementAndDrawsShots) {
    OpenLink();
    source.m_TwoCanalData.dist.usWorkCanal = 0;
    Take();
    CDlgJitter::s_ViewMode = 1;  // "Спектр,Осц."
    auto shot = Shot(0, 0.5);
    InWindow<CDlgJitter>(ID_JITTER_WND, [&](CDlgJitter& w) {
        const std::vector<Sent> on = Take();
        ASSERT_EQ(on.size(), 1u);
        EXPECT_EQ(on[0].message, UINT(WM_FTDI_JITTER_CONTROL));
        EXPECT_EQ(w.ShownPort(), 0);
        EXPECT_EQ(on[0].At<std::uint16_t>(0), 1);  // port A
        // No record, a shot of the other port: nothing is drawn.
        screen->SendMessage(WM_FTDI_JITTER_SHOT, 0, 0);
        auto other = Shot(1, 0.5);
        screen->SendMessage(WM_FTDI_JITTER_SHOT, 0, reinterpret_cast<LPARAM>(other.get()));
        EXPECT_FALSE(w.HasRecord());
        screen->SendMessage(WM_FTDI_JITTER_SHOT, 0, reinterpret_cast<LPARAM>(shot.get()));
        ASSERT_TRUE(w.HasRecord());
        EXPECT_GT(*std::max_element(w.Display().begin(), w.Display().end()), 0.0);
        EXPECT_TRUE(w.Envelope().Ready());
        EXPECT_TRUE(w.SpectrumFrame()->IsWindowVisible());
        EXPECT_TRUE(w.SignalFrame()->IsWindowVisible());
        EXPECT_EQ(w.Text(CDlgJitter::IDC_JITTER), CString(u"Джиттер,ЕИ=0.500"));
        Picture(w, "jitter_window_640");
    });
    const std::vector<Sent> off = Only(Take(), WM_FTDI_JITTER_CONTROL);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0].At<std::uint16_t>(0), 0);
    EXPECT_EQ(g->m_pJitterControl->wPort, 0);
}

// Step 2: the pulse window switches the capture on (1090, word 0 = 1) and
// off again; the host hands it each block as 1091; the imitation's pulse
// fits the mask and one with the positive pulses doubled does not.
TEST_F(Issue17Windows, PulseWindowSwitchesTheCaptureAndJudgesPulses) {
    OpenLink();
    Take();
    CImpulsDlg::s_Split = 1;  // "Импульс,Осц."
    std::vector<std::int16_t> good(ADC_PULSE_SAMPLES);
    ASSERT_TRUE(q5imit::MakeInputBlock(11, 0, 0.0, good.data()));
    std::vector<std::int16_t> bad = good;
    for (auto& s : bad)
        if (s > q5imit::kMidCode)
            s = std::int16_t(std::min(4095, q5imit::kMidCode + 2 * (s - q5imit::kMidCode)));
    screen->SendMessage(WM_COMMAND, ID_ROTATE_SCREEN, 0);  // portrait
    ASSERT_EQ(::GetSystemMetrics(SM_CXSCREEN), 480);
    InWindow<CImpulsDlg>(ID_IMPULS_WND, [&](CImpulsDlg& w) {
        const std::vector<Sent> on = Only(Take(), WM_FTDI_ADC_CONTROL);
        ASSERT_EQ(on.size(), 1u);
        EXPECT_EQ(on[0].At<std::int16_t>(0), 1);
        EXPECT_EQ(on[0].wParam, WPARAM(g->m_ADCRate));
        screen->SendMessage(WM_FTDI_PULSE_DATA, 0, reinterpret_cast<LPARAM>(good.data()));
        q5test::Pump();
        ASSERT_TRUE(w.HasPulse());
        EXPECT_EQ(w.Verdict(0), CString(u"  OK "));
        EXPECT_EQ(w.Verdict(1), CString(u"  OK "));
        Picture(w, "pulse_window_480");
        screen->SendMessage(WM_FTDI_PULSE_DATA, 0, reinterpret_cast<LPARAM>(bad.data()));
        q5test::Pump();
        EXPECT_EQ(w.Verdict(0), CString(u"  ERR"));
    });
    const std::vector<Sent> off = Only(Take(), WM_FTDI_ADC_CONTROL);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0].At<std::int16_t>(0), 0);
    screen->SendMessage(WM_COMMAND, ID_ROTATE_SCREEN, 0);
}

// Step 3: changing only the jitter frequency sends the impairment block
// (1072) and then the jitter control (1064) with the new frequency in word 4.
TEST_F(Issue17Windows, ImpairmentWindowSendsTheBlockThenTheNewFrequency) {
    g->m_Recording = 0;  // the imitation's kind: impairments only while not recording
    // Both ports transmit from the generator, its jitter on at 100 UI/100, 1000 Hz.
    for (tagCanalData& cd : source.m_CanalData)
        cd.bIntSinc = 4;
    tagDistortionStructInn& live = source.m_TwoCanalData.dist;
    live.usJitterON = 1;
    live.uJitterAmp = 100;
    live.uJitterFreq = 1000;
    OpenLink();
    Take();
    ASSERT_TRUE(g->DistortionIsPossible());
    InWindow<CDistortion>(ID_DISTORTION_WND, [&](CDistortion& d) {
        Take();
        ASSERT_TRUE(d.EntryAt(CDistortion::kJitterFreq));
        d.EntryAt(CDistortion::kJitterFreq)->SetData(2000);
        d.OnSave();
        const std::vector<Sent> sent = Take();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].message, UINT(WM_FTDI_DISTORTION));
        EXPECT_EQ(sent[1].message, UINT(WM_FTDI_JITTER_CONTROL));
        EXPECT_EQ(sent[1].At<std::uint32_t>(4), std::uint32_t(d.WindowCopy().uJitterFreq));
        EXPECT_NEAR(double(sent[1].At<std::uint32_t>(4)), 2000.0, 20.0);
    });
}

// Step 5: a JTF run of port A fed by the test ends after its two points,
// writes its file in the current layout, and its window shows the points
// live and again from the stored session.
TEST_F(Issue17Windows, JTFRunWritesItsFileShownLiveAndStored) {
    reg.bRegKind = 5;
    OpenLink();
    q5host::CHostJTF& jtf = *screen->JTF();
    jtf.Start(0);  // list 2 from index 3: 10000 and 100000 Hz
    ASSERT_EQ(jtf.Run().JTFMaxPointCountDn(), 2u);
    Take();
    auto shot = Shot(0, 0.36);
    const auto feed = [&](double hz, double ui) {
        shot->dMaxHz = hz;
        shot->dJitter = ui;
        for (int i = 0; i < 10; ++i)
            screen->SendMessage(WM_FTDI_JITTER_SHOT, 0, reinterpret_cast<LPARAM>(shot.get()));
    };
    std::vector<CString> liveGains;
    InWindow<CJTFDlg>(q5host::CHostMainScreen::kJTFWindow, [&](CJTFDlg& w) {
        clock.Advance(1500);
        feed(10000.3, 0.36);
        EXPECT_EQ(CString(w.List(0)->GetCellText(1, 2)).Trim(), CString(u"?"));
        clock.Advance(1500);
        g->m_Recording = 1;
        feed(100000, 0.02);
        EXPECT_FALSE(jtf.Run().Running());
        EXPECT_EQ(w.ShownPoints(), 2u);
        for (int row = 0; row < 2; ++row)
            liveGains.push_back(CString(w.List(0)->GetCellText(row, 2)).Trim());
        // The generator steps and the end's restore, taken before the window's
        // loop could take them: the acquisition queue is this thread's own.
        Take();
    });
    ASSERT_EQ(liveGains.size(), 2u);
    EXPECT_NE(liveGains[0], CString(u"?"));
    const std::vector<std::uint8_t> file =
        q5test::ReadAllBytes(q5::MapPath(std::u16string_view(jtf::FileName(folder, 0))));
    ASSERT_EQ(file.size(), std::size_t(jtf::kHeaderBytes + 2 * jtf::kRecordBytes));
    std::uint32_t header[4];
    std::memcpy(header, file.data(), sizeof header);
    EXPECT_EQ(header[0], 2u);
    EXPECT_EQ(header[1], 16u);
    EXPECT_EQ(header[3], 0u);
    tagDATA_JTF points[2];
    std::memcpy(points, file.data() + jtf::kHeaderBytes, sizeof points);
    EXPECT_EQ(points[0].uFreq, 10000u);
    EXPECT_EQ(points[1].uFreq, 100000u);
    EXPECT_TRUE(std::isfinite(points[0].dGain) && std::isfinite(points[1].dGain));

    // The same folder as a stored session of data version 70.
    BYTE two[88] = {};
    two[4] = 5;
    two[6] = jtf::kCurrentLayoutVersion;
    ASSERT_TRUE(CL::SaveIniFileFullFN(folder + u"TwoCanalSetup.ini", two, sizeof two));
    SYSTEMTIME start{2026, 12, 1, 14, 9, 0, 0, 0};
    ASSERT_TRUE(CBDialog::SaveSysTimeAndVers(g.get(), folder + u"SysTime.ini", start));
    g->m_Mode = 4;
    g->m_SessionFolder = folder;
    ASSERT_TRUE(jtf.LoadStored(folder));
    InWindow<CJTFDlg>(q5host::CHostMainScreen::kJTFWindow, [&](CJTFDlg& w) {
        EXPECT_EQ(w.ShownPoints(), 2u);
        for (int row = 0; row < 2; ++row)
            EXPECT_EQ(CString(w.List(0)->GetCellText(row, 2)).Trim(), liveGains[std::size_t(row)]);
        Picture(w, "jtf_window_640");
    });
    g->m_Mode = 1;
    g->m_SessionFolder.Empty();
}
