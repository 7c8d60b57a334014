// The jitter and pulse windows in the stand-in: opened by their switch ids
// from the main screen, the live jitter shot relayed and read under the
// central state's lock while the engine rewrites it, the ADC blocks relayed
// as the host's own posted copies, and the imitation's pulses measured by the
// DSP library and fitted into the G.703 mask.
#include "../HostWindows.h"
#include "HostFixture.h"
#include "JitterRunFixture.h"

#include "ADCHandling.h"
#include "BDialog.h"
#include "E1Data.h"
#include "FFT.h"
#include "HostResources.h"
#include "ImitationInputs.h"
#include "JitterDlg.h"
#include "JitterPulseResources.h"
#include "LF.h"
#include "MainSource.h"
#include "MemoFile.h"
#include "PulseDlg.h"
#include "PulseView.h"
#include "ReferencePicture.h"
#include "StopFrame.h"
#include "ObjectStore.h"

#include <platform/clock.h>
#include <platform/msgbox.h>
#include <platform/screen.h>
#include <platform/testing.h>
#include <platform/testing_ui.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct Quiet : q5::WindowHandler {
    LRESULT HandleWindowMessage(HWND h, UINT m, WPARAM w, LPARAM l) override { return DefWindowProc(h, m, w, l); }
};

using q5test::FillShot;

class JitterPulseHost : public q5test::HostScreenTest<> {
protected:
    void SetUp() override {
        q5test::StartHost();
        MakeGlobals(true);
        host.bCanals = source.m_bCanals = 3;
        for (int p = 0; p < 2; ++p)
            source.m_CanalData[p].usON = 1;
        fonts.Create(q5host::OneFace(u"Q5 Test Fixed"));
        fonts.Install(*g);
        shot = std::make_unique<tagJitterResult>();
        std::memset(shot.get(), 0, sizeof *shot);
    }
    void TearDown() override {
        q5::ui::SetModalHook(nullptr);
        q5::test::Pump();
        q5::SetMainWindow(nullptr);
        screen.reset();
        g.reset();
    }

    Quiet quiet;
    std::unique_ptr<tagJitterResult> shot;  // the live shot the engine rewrites
};

// The engine rewrites the live shot under the lock while the window takes
// shots, turns the screen and resamples: every read of the window is under
// the lock too (ThreadSanitizer sees any that is not).
TEST_F(JitterPulseHost, LiveShotIsReadUnderTheLockWhileTheEngineRewritesIt) {
    FillShot(*shot, 0, 0.5);
    CDlgJitter w(nullptr, q5host::kJitterTemplate, 0, q5host::kMeasurementToolBar, g.get());
    ASSERT_TRUE(w.Create(q5host::kJitterTemplate));
    std::atomic<bool> stop{false};
    std::thread engine([&] {
        int n = 0;
        while (!stop.load()) {
            CSingleLock lock(&g->m_Lock, TRUE);
            const double a = 0.25 + 0.01 * (n++ % 50);
            shot->dJitter = a;
            shot->dScale = a / 32767;
            for (int i = 0; i < JITTER_POINTS; ++i)
                shot->dValues[i] = a / (1 + i);
            for (int k = 0; k < JITTER_SAMPLES; k += 64)
                shot->sSamples[k] = SHORT(n);
        }
    });
    for (int i = 0; i < 20; ++i) {
        w.SendMessage(WM_FTDI_JITTER_SHOT, 0, reinterpret_cast<LPARAM>(shot.get()));
        w.SendMessage(WM_COMMAND, ID_ROTATE_SCREEN, 0);
        w.Redraw();
    }
    stop = true;
    engine.join();
    EXPECT_TRUE(w.HasRecord());
    w.DestroyWindow();
}

// Opened by 1503 and 264 from the main screen: the jitter window hears 1073,
// the pulse window gets each 1089 block as the host's own posted copy.
TEST_F(JitterPulseHost, MainScreenOpensBothWindowsAndRelaysTheirData) {
    g->m_FTDIOpen = 1;  // both gates want the module link of a live session
    screen = std::make_unique<q5host::CHostMainScreen>(g.get(), &quiet);
    ASSERT_TRUE(screen->CreateScreen());
    q5::SetMainWindow(screen->m_hWnd);
    ASSERT_NE(screen->Find(ID_JITTER_WND), nullptr);
    ASSERT_NE(screen->Find(ID_IMPULS_WND), nullptr);
    FillShot(*shot, 0, 0.5);
    bool jitterShown = false;
    int pulseMaxAt = -1;
    std::vector<std::int16_t> block(ADC_PULSE_SAMPLES, 2048);
    block[77] = 4000;
    q5::ui::SetModalHook([&](HWND dialog, UINT templateId) {
        if (templateId == q5host::kJitterTemplate) {
            ::SendMessage(screen->m_hWnd, WM_FTDI_JITTER_SHOT, 0, 0);  // without a shot: nothing
            ::SendMessage(screen->m_hWnd, WM_FTDI_JITTER_SHOT, 0, reinterpret_cast<LPARAM>(shot.get()));
            jitterShown = static_cast<CDlgJitter*>(screen->OpenWindow())->HasRecord();
        } else if (templateId == q5host::kPulseTemplate) {
            ::SendMessage(screen->m_hWnd, WM_FTDI_PULSE_DATA, 0, 0);
            ::SendMessage(screen->m_hWnd, WM_FTDI_PULSE_DATA, 0, reinterpret_cast<LPARAM>(block.data()));
            // The acquisition thread rewrites its buffer with the next block at once.
            block[77] = 0;
            q5::test::Pump();
            pulseMaxAt = static_cast<CImpulsDlg*>(screen->OpenWindow())->Extremes().maxAt;
        }
        ::PostMessage(dialog, WM_COMMAND, ID_TO_MAIN_MENU, 0);
    });
    ::PostMessage(screen->m_hWnd, WM_COMMAND, ID_JITTER_WND, 0);
    q5::test::Pump();
    EXPECT_TRUE(jitterShown);
    ::PostMessage(screen->m_hWnd, WM_COMMAND, ID_IMPULS_WND, 0);
    q5::test::Pump();
    EXPECT_EQ(pulseMaxAt, 77);
    EXPECT_EQ(screen->OpenWindow(), nullptr);
}

// The imitation's pulse input: its pulses are G.703-shaped, the DSP pulse
// measurement evaluates them and both pass the window's gate and fit; with
// the positive pulses doubled they leave the mask.
TEST_F(JitterPulseHost, ImitationPulsesPassTheMeasurementAndTheMaskAndAVariantDoesNot) {
    CFFT fft;
    ASSERT_TRUE(fft.IsLoadedFFT());
    std::vector<std::int16_t> block(ADC_PULSE_SAMPLES);
    ASSERT_TRUE(q5imit::MakeInputBlock(11, 0, 0.0, block.data()));
    const int rate = E1Data::FR_KHZ_ADC(q5imit::kPulseRateCode);
    const double periodNs = 1.0e6 / rate;
    const auto evaluate = [&](std::vector<std::int16_t>& samples, tagADCResult& result, std::vector<double>& values) {
        CADCHandling adc;
        adc.m_pFFT = &fft;
        adc.SetParamADC(reinterpret_cast<unsigned short*>(samples.data()), &result, 0, 120);
        if (!adc.InitADC(rate, 0.003) || !adc.fDoneADC() || !adc.m_pShape) {
            ADD_FAILURE() << "evaluation: points " << result.iPoints << " boxes " << boxes.Count();
            return false;
        }
        values.assign(adc.m_pShape, adc.m_pShape + ADC_PULSE_POINTS);
        return true;
    };
    tagADCResult result{};
    std::vector<double> values;
    ASSERT_TRUE(evaluate(block, result, values));
    ASSERT_TRUE(q5pulse::PassesGate(result, values.data()))
        << "points " << result.iPoints << " balance " << q5pulse::Param(result, 30) << " att "
        << q5pulse::Param(result, 22) << " " << q5pulse::Param(result, 23) << " v0 " << values[0] << " v20 " << values[20]
        << " v60 " << values[60];
    q5pulse::Fit fit;
    q5pulse::FitPulses(values.data(), q5pulse::NominalAmplitude(result), periodNs, fit);
    EXPECT_EQ(fit.inMask[0], 1);
    EXPECT_EQ(fit.inMask[1], 1);

    std::vector<std::int16_t> variant = block;
    for (auto& s : variant)
        if (s > q5imit::kMidCode)
            s = std::int16_t(std::min(4095, q5imit::kMidCode + 2 * (s - q5imit::kMidCode)));
    tagADCResult other{};
    ASSERT_TRUE(evaluate(variant, other, values));
    ASSERT_TRUE(q5pulse::PassesGate(other, values.data()));
    q5pulse::FitPulses(values.data(), q5pulse::NominalAmplitude(other), periodNs, fit);
    EXPECT_EQ(fit.inMask[0] && fit.inMask[1], false);
}

// The pulse window on the host's template with the imitation's block as the
// DSP library evaluates it: the oscillogram draws the block, both pulse
// graphs and their tables hold the pulse, every graph has its cursor
// read-out; pictured against references in both orientations and with the
// oscillogram alone (ReferencePicture.h).
TEST_F(JitterPulseHost, PulseWindowMatchesItsReferences) {
    CFFT fft;
    ASSERT_TRUE(fft.IsLoadedFFT());
    std::vector<std::int16_t> block(ADC_PULSE_SAMPLES);
    ASSERT_TRUE(q5imit::MakeInputBlock(11, 0, 0.0, block.data()));
    tagADCResult result{};
    CADCHandling adc;
    adc.m_pFFT = &fft;
    adc.SetParamADC(reinterpret_cast<unsigned short*>(block.data()), &result, 0, 120);
    ASSERT_TRUE(adc.InitADC(E1Data::FR_KHZ_ADC(0), 0.003) && adc.fDoneADC() && adc.m_pShape);
    const std::vector<double> values(adc.m_pShape, adc.m_pShape + ADC_PULSE_POINTS);
    result.st = SYSTEMTIME{2026, 12, 1, 14, 10, 20, 30, 0};
    g->m_Mode = 1;
    struct Shot {
        int split;
        SIZE size;
        const char* name;
    };
    const Shot shots[] = {{1, {640, 480}, "pulse_640"}, {1, {480, 640}, "pulse_480"}, {2, {640, 480}, "pulse_osc_640"}};
    const int saved = CImpulsDlg::s_Split;
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.name);
        q5::SetScreenSize(s.size.cx, s.size.cy);
        CImpulsDlg::s_Split = s.split;
        CImpulsDlg w(nullptr, q5host::kPulseTemplate, 0, q5host::kMeasurementToolBar, g.get());
        ASSERT_TRUE(w.Create(q5host::kPulseTemplate));
        w.ShowWindow(SW_SHOW);
        w.ShowResult(block.data(), result, values.data());
        EXPECT_FALSE(w.CursorText(0).IsEmpty());
        if (s.split == 1) {
            for (int p = 0; p < 2; ++p) {
                ASSERT_NE(w.Table(p), nullptr);
                EXPECT_EQ(w.Table(p)->GetCount(), q5pulse::kPointsPerPulse - 1);
                EXPECT_FALSE(w.CursorText(1 + p).IsEmpty());
            }
        }
        // The painters take their cursors from posted messages: drawn once more after them.
        q5::test::Pump();
        w.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        q5::test::Pump();
        q5test::ExpectScreenAsReference(roots.Root(), std::string(s.name) + ".bmp", std::string(s.name) + ".png");
        w.DestroyWindow();
    }
    CImpulsDlg::s_Split = saved;
    q5::SetScreenSize(640, 480);
}

// ---- The photo button beside both hand buttons ---------------------------------
// A recording whose line set-up inserts a defect and errors, so that both
// hand buttons ("D" and "E") stand on the command bar: on the pause the
// photo button ("Запись в архив") shows on the bar of the jitter and pulse
// windows, and a click on it, where the user sees it, stores the held shot
// or pulse.

// What the bar of a window shows of a button, and where.
struct PhotoBarButton {
    bool barShown = false;
    bool hidden = true;
    bool inside = false; // within the bar's client area, not cut off
    POINT centre{};      // screen coordinates
};

PhotoBarButton PhotoBarButtonOf(CWnd& window, UINT id) {
    PhotoBarButton b;
    CWnd* bar = window.GetDlgItem(int(CBDialog::kCommandBarId));
    if (!bar)
        return b;
    b.barShown = bar->IsWindowVisible() != FALSE;
    b.hidden = bar->SendMessage(TB_ISBUTTONHIDDEN, id) != 0;
    RECT r{};
    if (!bar->SendMessage(TB_GETRECT, id, reinterpret_cast<LPARAM>(&r)))
        return b;
    CRect client;
    bar->GetClientRect(&client);
    b.inside = r.left >= client.left && r.right <= client.right && r.top >= client.top && r.bottom <= client.bottom;
    CPoint c((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    bar->ClientToScreen(&c);
    b.centre = c;
    return b;
}

struct PhotoSeen {
    int phase = 0;
    bool handsShown[2] = {}; // jitter, pulse
    PhotoBarButton photo[2];
    int before[2] = {-1, -1}, after[2] = {-1, -1};
};

TEST(HostPhotoButton, WithBothHandButtonsTheHeldShotAndPulseAreStoredByAClickOnTheButton) {
    q5::test::TempRoots roots;
    roots.CreateCard();
    q5::test::MessageBoxRecorder boxes;
    q5test::ScreenRun screens;
    std::unique_ptr<q5host::CHostMainScreen>& screen = screens.screen;
    HWND& main = screens.main;
    CGlobals* g = nullptr;
    PhotoSeen seen;
    const auto hands = [](CWnd& w) {
        const PhotoBarButton d = PhotoBarButtonOf(w, ID_HAND_DEFECT), e = PhotoBarButtonOf(w, ID_HAND_ERROR);
        return !d.hidden && !e.hidden;
    };
    // One step per second: the user looks, then acts.
    const auto step = [&] {
        CBDialog* open = screen ? screen->OpenWindow() : nullptr;
        auto* jitter = dynamic_cast<CDlgJitter*>(open);
        auto* pulse = dynamic_cast<CImpulsDlg*>(open);
        const bool held = screen && screen->Paused() && g->m_pStopFrame->IsWriting() == 0;
        switch (seen.phase) {
        case 0: {
            // A defect inserted on A and errors in "Автомат": both hand buttons.
            tagCanalData& a = g->m_pSource->m_CanalData[0];
            a.ins.usDefect = 2;
            a.ins.usSendErrorsON = 1;
            ::PostMessage(main, WM_COMMAND, ID_JITTER_WND, 0);
            ++seen.phase;
            break;
        }
        case 1:
            if (jitter && jitter->HasRecord()) {
                seen.handsShown[0] = hands(*jitter);
                jitter->PostMessage(WM_COMMAND, ID_PAUSE, 0);
                ++seen.phase;
            }
            break;
        case 2:
            if (jitter && held) {
                seen.photo[0] = PhotoBarButtonOf(*jitter, ID_PHOTO);
                seen.before[0] = g->m_pJitterFile->GetRecordsCount();
                if (!seen.photo[0].hidden)
                    q5::ui::InjectClick(seen.photo[0].centre.x, seen.photo[0].centre.y);
                ++seen.phase;
            }
            break;
        case 3:
            if (jitter) {
                seen.after[0] = g->m_pJitterFile->GetRecordsCount();
                jitter->SendMessage(WM_COMMAND, ID_PAUSE, 0);
                jitter->PostMessage(WM_COMMAND, ID_TO_MAIN_MENU, 0);
                ++seen.phase;
            }
            break;
        case 4:
            if (!open) {
                ::PostMessage(main, WM_COMMAND, ID_IMPULS_WND, 0);
                ++seen.phase;
            }
            break;
        case 5:
            if (pulse && pulse->HasPulse()) {
                seen.handsShown[1] = hands(*pulse);
                pulse->PostMessage(WM_COMMAND, ID_PAUSE, 0);
                ++seen.phase;
            }
            break;
        case 6:
            if (pulse && held && g->m_pStopFrame->PulseExists()) {
                seen.photo[1] = PhotoBarButtonOf(*pulse, ID_PHOTO);
                seen.before[1] = g->m_pPulseFile->GetRecordsCount();
                if (!seen.photo[1].hidden)
                    q5::ui::InjectClick(seen.photo[1].centre.x, seen.photo[1].centre.y);
                ++seen.phase;
            }
            break;
        case 7:
            if (pulse) {
                seen.after[1] = g->m_pPulseFile->GetRecordsCount();
                pulse->SendMessage(WM_COMMAND, ID_PAUSE, 0);
                pulse->PostMessage(WM_COMMAND, ID_TO_MAIN_MENU, 0);
                ++seen.phase;
            }
            break;
        default:
            break;
        }
    };
    q5host::HostOptions options = q5host::SteppedOptions(40);
    options.mainWindow = screens.MainWindow([&](HWND, CGlobals& central) { g = &central; });
    options.onSecond = [&](int) { step(); };
    {
        q5host::CHostProgram host(options);
        const q5host::HostResult result = host.Run();
        EXPECT_TRUE(result.ok) << q5host::Utf8(result.error);
    }
    screen.reset();
    EXPECT_EQ(seen.phase, 8) << "the user's steps stopped at " << seen.phase;
    const char* windows[2] = {"jitter", "pulse"};
    for (int w = 0; w < 2; ++w) {
        SCOPED_TRACE(windows[w]);
        EXPECT_TRUE(seen.handsShown[w]);
        EXPECT_TRUE(seen.photo[w].barShown);
        EXPECT_FALSE(seen.photo[w].hidden);
        EXPECT_TRUE(seen.photo[w].inside) << "the photo button is cut off by the bar's edge";
        EXPECT_EQ(seen.after[w], seen.before[w] + 1) << "the click stored nothing";
    }
}

} // namespace
