// The voice-channel and cable frequency-response windows in the stand-in:
// run from the main screen's table, a stored voice-channel session shows its
// response, masks and verdict and opens the sister window by the result
// byte 2; the spectrum follows the live seconds (1035) of the stand-in's
// voice-channel recording; the cable frequency response follows posted 1091
// in the A_F registration and shows a stored A_F session. The windows are
// compared with reference pictures drawn with the test face
// (Q5_UPDATE_HOST_REFERENCES=1 rewrites them).
#include "../HostWindowedRun.h"
#include "HostFixture.h"
#include "JitterRunFixture.h"

#include "Address.h"
#include "CL.h"
#include "ColorText.h"
#include "FFT.h"
#include "GaugeFile.h"
#include "HorzGraph.h"
#include "HorzGraphVert.h"
#include "HostResources.h"
#include "ImitationInputs.h"
#include "LF.h"
#include "MainSource.h"
#include "SpectrC.h"
#include "ObjectStore.h"
#include "ReferencePicture.h"

#include <platform/clock.h>
#include <platform/msgbox.h>
#include <platform/raster.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using q5test::AdvancingClock;
using q5test::Pump;

struct VoiceWindowsRecorder : q5::WindowHandler {
    LRESULT HandleWindowMessage(HWND h, UINT m, WPARAM w, LPARAM l) override { return DefWindowProc(h, m, w, l); }
};

// The screen redrawn and compared with its reference above the status strip.
void CompareScreen(q5::test::TempRoots& roots, HWND window, const std::string& name) {
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    q5test::ExpectScreenAsReferenceAbove(roots.Root(), name + ".bmp", name + ".png", q5host::kStatusStripHeight);
}

// The graph's value text shows whole on the screen as it stands: the line it
// shows (trailing blanks aside) is no wider than its window, its font's line
// no higher, and the window lies clear of every button and above the graph.
void ExpectValueTextWhole(CHorzGraphVert& graph, const char* where) {
    SCOPED_TRACE(where);
    CColorText* value = graph.m_pValueText;
    ASSERT_TRUE(value && value->m_hWnd);
    CString text;
    value->GetText(text);
    text.TrimRight();
    ASSERT_FALSE(text.IsEmpty());
    auto inGraph = [&graph](CWnd* w) {
        CRect r;
        w->GetWindowRect(&r);
        graph.ScreenToClient(&r);
        return r;
    };
    const CRect box = inGraph(value);
    CClientDC dc(value);
    CFont* old = value->GetExternFont() ? dc.SelectObject(value->GetExternFont()) : nullptr;
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    const int width = int(dc.GetTextExtent(text).cx);
    if (old)
        dc.SelectObject(old);
    EXPECT_LE(width, box.Width()) << "cut at the right";
    EXPECT_LE(int(tm.tmHeight), box.Height()) << "cut at the baseline";
    EXPECT_GE(box.top, 0);
    CWnd* const buttons[] = {graph.m_pBtnInfo, graph.m_pBtnCursor, graph.m_pBtnHome, graph.m_pBtnLeft,
                             graph.m_pBtnRight, graph.m_pBtnEnd, graph.m_pCkGauge, graph.m_pBtnGauge};
    for (CWnd* b : buttons) {
        if (!b || !b->m_hWnd)
            continue;
        CRect both;
        const CRect button = inGraph(b);
        EXPECT_FALSE(both.IntersectRect(&box, &button)) << "covered by button " << b->GetDlgCtrlID();
    }
    ASSERT_NE(graph.m_pMainPaint, nullptr);
    EXPECT_LE(box.bottom, inGraph(graph.m_pMainPaint).top);
}

// The value text whole on the screen, then on the turned screen, which is
// then turned back.
void ExpectValueTextWholeTurned(HWND dialog, CHorzGraphVert& graph) {
    ExpectValueTextWhole(graph, "landscape");
    ::SendMessage(dialog, WM_COMMAND, ID_ROTATE_SCREEN, 0);
    Pump();
    ExpectValueTextWhole(graph, "portrait");
    ::SendMessage(dialog, WM_COMMAND, ID_ROTATE_SCREEN, 0);
    Pump();
}

// One second of the 38-tone signal through the channel y[n] = x[n] + 0.2 x[n - 1].
std::vector<short> MultiToneThroughChannel() {
    CSpectrC gen;
    std::vector<short> x(8000);
    const short period = gen.Gen_Signal(kSignalMultiTone, -6.0, 0, 0, x.data(), 8000);
    for (int n = period; n < 8000 && period > 0; ++n)
        x[std::size_t(n)] = x[std::size_t(n % period)];
    std::vector<short> y(8000);
    for (int n = 0; n < 8000; ++n)
        y[std::size_t(n)] = short(std::lround(x[std::size_t(n)] + 0.2 * x[std::size_t((n + 7999) % 8000)]));
    return y;
}

// The main screen over a central state of its own, as the stand-in builds it.
class HostVoiceWindows : public q5test::HostScreenTest<> {
protected:
    void SetUp() override {
        q5test::StartHost();
        CAFP::ResetSharedState();
        CSpectrView::ResetSharedState();
        CA_AFP::ResetSharedState();
        MakeGlobals();
        g->m_pStopFrame = &stopFrame;
        g->m_Colors = {RGB(255, 255, 0), RGB(0, 255, 255), RGB(255, 128, 0), RGB(0, 160, 255)};
        g->m_BackColors[0] = RGB(0, 0, 64);
        g->m_BackColors[1] = RGB(255, 255, 255);
        MakeScreen(&recorder);
        Pump();
    }
    void TearDown() override {
        EndScreen();
        g->m_pSpectrSgn = nullptr;
        g->m_pSpAnalog = nullptr;
        g.reset();
        voice.reset();
        cable.reset();
    }
    void Command(UINT id) {
        ::PostMessage(screen->m_hWnd, WM_COMMAND, id, 0);
        Pump();
    }
    void Mask(int side, const std::vector<tagDPoint>& points, const tagGaugeLimits& limits) {
        std::vector<tagDPoint> p = points;
        WriteGaugeFile(GaugeFilePath(g->AFPGaugeFolder(side), u"m"), p.data(), int(p.size()), limits);
        CString name = u"m";
        g->SaveAFPGaugeIniFile(side, name);
    }

    CStopFrame stopFrame;
    VoiceWindowsRecorder recorder;
    std::unique_ptr<CSpectrSgn> voice;
    std::unique_ptr<CSpAnalog> cable;
};

TEST_F(HostVoiceWindows, StoredSessionShowsMasksVerdictAndTheSisterWindow) {
    // Two records of the multi-tone through the channel, written by the store.
    const CString folder = CAddress::KORVANE_FOLDER() + u"\\DATA\\V1\\";
    voice = std::make_unique<CSpectrSgn>();
    BYTE writing = 1;
    voice->m_pMode = &writing;
    tagSpectrSgnStruct live{};
    voice->SetFramePtr(reinterpret_cast<BYTE*>(&live), 0);
    CL::MyCreateDirectory(folder);
    voice->InitSaving(folder);
    const std::vector<short> second = MultiToneThroughChannel();
    for (int i = 0; i < 2; ++i) {
        live.iSec = 10 * (i + 1);
        std::copy(second.begin(), second.end(), live.sSignal);
        voice->SaveSpectrSignal0();
    }
    voice->CloseDynamic();
    g->m_Mode = 4;
    g->m_SessionFolder = folder;
    voice->m_pMode = &g->m_Mode;
    voice->LoadSavedSpectr(folder);
    voice->InitCalc(4096, -99999, -99999);
    g->m_pSpectrSgn = voice.get();
    // Masks around the response (about -1.5 dB at 100 Hz to 3.1 dB at 3800 Hz).
    const tagGaugeLimits limits{100, 3800, -20, 20, 3};
    Mask(0, {{100, -3}, {3800, -3}}, limits);
    Mask(1, {{100, 2}, {1000, 2}, {3800, 4}}, limits);
    CAFP::MaskCheck() = 1;
    ASSERT_TRUE(screen->Find(q5host::kVoiceResponse)->gate(*g));

    std::vector<UINT> opened;
    int points = 0, verdict = -1, rows = 0;
    q5::ui::SetModalHook([&](HWND dialog, UINT templateId) {
        opened.push_back(screen->OpenCommand());
        if (templateId == q5host::kVoiceAfpTemplate) {
            auto* afp = dynamic_cast<CAFP*>(screen->OpenWindow());
            ASSERT_NE(afp, nullptr);
            points = afp->ValidPoints();
            verdict = afp->Verdict();
            rows = afp->Rows()->GetCount();
            CompareScreen(roots, dialog, "voice_afc_640");
            ExpectValueTextWholeTurned(dialog, *afp->Graph());
            // The popup's "Спектр": the window ends with 2 and the spectrum opens.
            ::PostMessage(dialog, WM_COMMAND, CAFP::ID_SPECTRUM, 0);
        } else {
            ::PostMessage(dialog, WM_COMMAND, ID_TO_MAIN_MENU, 0);
        }
    });
    Command(q5host::kVoiceResponse);
    EXPECT_EQ(points, 38);
    EXPECT_EQ(rows, 39) << "the header and 38 rows, 100 to 3800 Hz";
    EXPECT_EQ(verdict, 1);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], q5host::kVoiceResponse);
    EXPECT_EQ(opened[1], q5host::kVoiceSpectrum);
    EXPECT_EQ(screen->OpenWindow(), nullptr);
    EXPECT_EQ(boxes.Count(), 0u);
}

// The stand-in's voice-channel recording: the spectrum window opened at the
// first second hears each received second and recognises the test signal.
class CountingSpectrum : public CSpectrView {
public:
    CountingSpectrum(CGlobals* g, int& blocks)
        : CSpectrView(nullptr, q5host::kVoiceSpectrTemplate, 0, q5host::kMeasurementToolBar, g), m_Blocks(blocks) {}
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
        if (m == WM_FTDI_SOUND_BLOCK)
            ++m_Blocks;
        return CSpectrView::WindowProc(m, w, l);
    }
    int& m_Blocks;
};

TEST(HostVoiceLive, SpectrumFollowsTheSecondsOfTheVoiceRecording) {
    q5::test::TempRoots roots;
    roots.CreateCard();
    q5::SetWaveDeviceSetting("null");
    CSpectrView::ResetSharedState();
    q5host::CHostFonts fonts;
    fonts.Create(q5host::OneFace(u"Q5 Test Fixed"));
    std::unique_ptr<q5host::CHostMainScreen> screen;
    HWND main = nullptr;
    int blocks = 0, recognised = 0, afterSister = 0;
    q5host::HostOptions options = q5host::SteppedOptions(70);
    options.voice = true;
    options.onSecond = [&](int second) {
        if (second == 1)
            ::PostMessage(main, WM_COMMAND, ID_SINMICDYN_WND, 0);
        if (auto* spectrum = dynamic_cast<CSpectrView*>(screen->OpenWindow())) {
            if (spectrum->ResultKind() >= 0)
                ++recognised;
            if (recognised >= 2)
                ::PostMessage(spectrum->m_hWnd, WM_COMMAND, CSpectrView::ID_AFP, 0);
        } else if (dynamic_cast<CAFP*>(screen->OpenWindow())) {
            if (++afterSister == 2)
                ::PostMessage(screen->OpenWindow()->m_hWnd, WM_COMMAND, ID_TO_MAIN_MENU, 0);
        }
    };
    options.mainWindow = [&](q5::WindowHandler& host, CGlobals& g) {
        fonts.Install(g);
        screen = std::make_unique<q5host::CHostMainScreen>(&g, &host);
        screen->SetWindow(ID_SINMICDYN_WND, [&blocks](CGlobals* gl) { return new CountingSpectrum(gl, blocks); });
        main = screen->CreateScreen();
        return main;
    };
    q5host::CHostProgram host(options);
    const q5host::HostResult result = host.Run();
    q5::ClearWaveDeviceSetting();
    ASSERT_TRUE(result.ok) << q5host::Utf8(result.error);
    EXPECT_GE(blocks, 3) << "the received seconds reach the open window";
    EXPECT_GE(recognised, 2) << "the live seconds are computed, not a held one";
    EXPECT_EQ(afterSister, 2) << "the result byte 2 opened the frequency response";
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->OpenWindow(), nullptr);
}

TEST_F(HostVoiceWindows, CableResponseFollowsPostedResultsAndShowsAStoredSession) {
    CFFT fft;
    ASSERT_TRUE(fft.IsLoadedFFT());
    // Live in the A_F registration: each new result is announced through the main screen.
    cable = std::make_unique<CSpAnalog>();
    BYTE writing = 1;
    cable->m_pMode = &writing;
    cable->SetFFT(&fft);
    cable->InitSpSg(q5imit::kCableRateCode, 0, 120, 0.003, 100.0, 0);
    g->m_Mode = 1;
    reg.bRegKind = 9;
    g->m_ADCRate = q5imit::kCableRateCode;
    g->m_pSpAnalog = cable.get();
    std::vector<std::int16_t> block(q5imit::kBlockSamples);
    ASSERT_TRUE(q5imit::MakeInputBlock(9, 0, 0.0, block.data()));
    std::size_t before = 0, after = 0;
    float step = 0;
    q5::ui::SetModalHook([&](HWND dialog, UINT templateId) {
        ASSERT_EQ(templateId, q5host::kCableAfpTemplate);
        auto* w = dynamic_cast<CA_AFP*>(screen->OpenWindow());
        ASSERT_NE(w, nullptr);
        before = w->Response().size();
        ASSERT_EQ(cable->CalcAnalogSpectr(block.data(), 0), 2);
        screen->PostAnalogBlock();
        Pump();
        after = w->Response().size();
        step = w->Step();
        ::PostMessage(dialog, WM_COMMAND, ID_TO_MAIN_MENU, 0);
    });
    Command(ID_IMPULS_WND);
    EXPECT_EQ(before, 0u) << "no result before the first block";
    EXPECT_EQ(after, std::size_t(CABLE_AFP_POINTS));
    EXPECT_FLOAT_EQ(step, 40.0f);

    // The same result stored as an A_F session.
    float *c1 = nullptr, *c2 = nullptr, *c3 = nullptr;
    tagAnalogResults r{};
    cable->GetAnalogResult(r, &c1, &c2, &c3);
    const CString folder = CAddress::KORVANE_FOLDER() + u"\\DATA\\A1\\";
    CL::MyCreateDirectory(folder);
    tagASetupStruct setup{};
    setup.sRegKind = 9;
    ASSERT_TRUE(CL::SaveIniFileFullFN(folder + _T("Analog.ini"), &setup, sizeof setup));
    cable->InitSavingA(folder, 9);
    std::vector<BYTE> body(1900 - 28, 0);
    std::memcpy(body.data(), &r, 32);
    std::memcpy(body.data() + 32, c1, 4 * std::size_t(r.sPoints1));
    std::memcpy(body.data() + 32 + 4 * r.sPoints1, c2, 4 * std::size_t(r.sPoints2));
    std::memcpy(body.data() + 32 + 4 * (r.sPoints1 + r.sPoints2), c3, 4 * std::size_t(r.sPoints3));
    cable->SaveSpectrA(body.data(), 5, nullptr);
    cable->CloseDynamic();
    const std::vector<float> response(c2, c2 + CABLE_AFP_POINTS);
    auto stored = std::make_unique<CSpAnalog>();
    g->m_Mode = 4;
    g->m_SessionFolder = folder;
    stored->m_pMode = &g->m_Mode;
    stored->LoadSavedA(folder);
    ASSERT_EQ(stored->GetRecordsCount(), 1);
    g->m_pSpAnalog = stored.get();
    // A stored session tells its kind by its set-up history, which this
    // fixture has not: the window runs from a row of its own.
    screen->SetWindow(ID_WND_116, [](CGlobals* gl) {
        return new CA_AFP(nullptr, q5host::kCableAfpTemplate, 0, q5host::kMeasurementToolBar, gl);
    });
    std::vector<float> shown;
    q5::ui::SetModalHook([&](HWND dialog, UINT) {
        if (auto* w = dynamic_cast<CA_AFP*>(screen->OpenWindow())) {
            shown = w->Response();
            CompareScreen(roots, dialog, "cable_afc_640");
            ExpectValueTextWholeTurned(dialog, *w->Graph());
        }
        ::PostMessage(dialog, WM_COMMAND, ID_TO_MAIN_MENU, 0);
    });
    Command(ID_WND_116);
    g->m_pSpAnalog = nullptr;
    EXPECT_EQ(shown, response);
}

} // namespace
