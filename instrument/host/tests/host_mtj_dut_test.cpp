// The MTJ run end to end against a device under test (and the device on its
// own): the acquisition thread opened live in registration kind 4 on the
// virtual measuring module, driven tick by tick on the test thread with the manual clock; the module's
// answers come from the device under test, which reads the jitter each
// outgoing block commands. The search finds each port's threshold within
// one generator step, and a loss of signal ends the run with one report.
#include "JitterRunFixture.h"

#include "../HostMTJDevice.h"
#include "../HostProgram.h"
#include "../HostWindowedRun.h"

#include "../../core/engine/tests/OpenRecordFixture.h"

#include "MTJDlg.h"

#include "CL.h"
#include "DataD.h"
#include "ErrorsTank.h"
#include "FTDIThread.h"
#include "MainSource.h"

#include <platform/ftdi_virtual.h>
#include <platform/paths.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The thread object driven without its own thread: ending is only recorded.
class TestThread : public CFTDIThread {
protected:
    void EndThread(UINT) override {}
};

class HostMTJDevice : public q5test::JitterRunHost {
protected:
    HostMTJDevice() : JitterRunHost(u"S8") {}

    void SetUp() override {
        JitterRunHost::SetUp();
        if (HasFatalFailure())
            return;
        WriteFile(CDataD::thDSP_FILENAME(0), std::string(200, '\x11'));
        WriteFile(CDataD::thFPGA_FILENAME(), std::string(300, '\x22'));
        WriteFile(CDataD::thDEF_INI_FILENAME(0), "SoundReleaseOff = Yes\r\n");
        // Both ports on, in the central set-up as in the opening record.
        source.m_CanalData[0].usON = source.m_CanalData[1].usON = 1;
        open = q5test::NewOpenRecord(4);
        std::fill(std::begin(open->uMess), std::end(open->uMess), 0u);
        // Port A measured: the frequency list 0's last points, full search,
        // one errored second allowed, 10-second steps.
        unsigned freqs[39], amps[39];
        const unsigned n = CMTJ::ArrayFreq(0, freqs);
        CMTJ::ArrayUI(0, amps, false);
        first = n - 3;
        setup = tagJTSetup{0, std::int32_t(first), 0, 1, 10, 0, 0};
        for (unsigned i = first; i < n; ++i)
            points.push_back({freqs[i], amps[i]});
    }
    void TearDown() override {
        if (acquisition) {
            acquisition->ExitInstance();
            acquisition.reset();
        }
        DrainScreen();
        q5::ftdi::SetBackend(nullptr);
        JitterRunHost::TearDown();
    }

    void WriteFile(const CString& windowsPath, const std::string& bytes) {
        const std::string path = q5::MapPath(static_cast<LPCTSTR>(windowsPath));
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }

    // The module answers with the device under test; the acquisition thread
    // is a thread object of the test whose queue is the test thread's own.
    void OpenLive(const std::vector<q5host::CMTJDevice::Threshold>& thresholds) {
        tagExchangeSetup frames{};
        frames.cd[0] = open->cd[0];
        frames.cd[1] = open->cd[1];
        frames.iReg = 4;
        dut = std::make_shared<q5host::CMTJDevice>(0, thresholds, frames);
        module = std::make_shared<q5::ftdi::VirtualModule>();
        module->SetBlockSource([d = dut](const std::uint8_t* out, std::uint32_t e, std::uint8_t* in) {
            d->Answer(out, e, in);
        });
        q5::ftdi::SetBackend(module);
        acquisition = std::make_unique<TestThread>();
        acquisition->m_nThreadID = ::GetCurrentThreadId();
        q5test::RouteOpenTo(acquisition.get());
        ASSERT_TRUE(g->OpenFTDIThread(open.get()));
        ASSERT_TRUE(open->bOk);
        acquisition->InitInstance();
        g->m_FTDIOpen = 1;
        dataThread.m_nThreadID = ::GetCurrentThreadId();
        Deliver(WM_FTDI_SET_DATATHREAD, 1, reinterpret_cast<LPARAM>(&dataThread));
        Serve();
    }

    void Deliver(UINT message, WPARAM w, LPARAM l) {
        MSG msg{};
        msg.message = message;
        msg.wParam = w;
        msg.lParam = l;
        acquisition->PreTranslateMessage(&msg);
    }

    // The test thread's queue: commands go to the acquisition thread, each
    // second's frames into the errors tanks, then the new second to the
    // main screen (which evaluates the MTJ run, and may command again).
    void Serve() {
        MSG msg;
        while (::PeekMessage(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE)) {
            if (msg.message == WM_DATATHREAD_FRAME) {
                tagErrorsFrame f[2];
                std::memcpy(f, reinterpret_cast<const void*>(msg.lParam), sizeof f);
                if (framesLate) {
                    // This second goes on its way; the one before arrives.
                    std::swap(f, onTheWay);
                    if (!hasOnTheWay) {
                        hasOnTheWay = true;
                        continue;
                    }
                }
                for (int c = 0; c < 2; ++c)
                    g->m_pErrorsTank[c]->AddErrorsFrame(&f[c]);
                screen->SendMessage(WM_DATATHREAD_SECOND, 0, 0);
            } else {
                acquisition->PreTranslateMessage(&msg);
            }
        }
    }
    // One exchange 100 ms on.
    void Tick() {
        clock.Advance(100);
        const UINT_PTR id = acquisition->GetTimerId() ? acquisition->GetTimerId() : CFTDIThread::kTimerId;
        Deliver(WM_TIMER, id, 0);
        Serve();
    }
    // Ticks while the run is polled, at most limit.
    int RunWhilePolling(int limit) {
        int n = 0;
        while (screen->MTJ()->Polling() && n < limit) {
            Tick();
            ++n;
        }
        return n;
    }

    // The message boxes and log lines asked of the main screen (a bounded
    // number of each): the boxes' texts kept, the texts freed.
    std::vector<std::u16string> DrainScreen() {
        std::vector<std::u16string> texts;
        MSG m;
        for (UINT message : {UINT(WM_MESSAGE_BOX), UINT(WM_LOG_LINE)}) {
            for (int i = 0; i < 256 && screen && ::PeekMessage(&m, screen->m_hWnd, message, message, PM_REMOVE); ++i) {
                auto* text = reinterpret_cast<char16_t*>(m.lParam);
                if (text && message == WM_MESSAGE_BOX)
                    texts.emplace_back(text);
                delete[] text;
            }
        }
        return texts;
    }

    std::unique_ptr<tagOpenFTDIStruct> open;
    std::shared_ptr<q5host::CMTJDevice> dut;
    std::shared_ptr<q5::ftdi::VirtualModule> module;
    std::unique_ptr<TestThread> acquisition;
    CWinThread dataThread;
    unsigned first = 0;
    std::vector<q5host::CMTJDevice::Threshold> points;  // frequency and start amplitude
    // Each second reaches the main screen one second late, as frames on
    // their way through the data thread do.
    bool framesLate = false;
    bool hasOnTheWay = false;
    tagErrorsFrame onTheWay[2]{};
};

// The device under test on its own: outgoing blocks with the generator
// record of a commanded jitter, as the acquisition thread builds them.
TEST(MTJDevice, ErroredSecondsWhileTheCommandedAmplitudeIsAboveItsThreshold) {
    CFFT fft;
    ASSERT_TRUE(fft.IsLoadedFFT());
    tagExchangeSetup setup{};
    setup.cd[0].usON = 1;
    setup.cd[1].usON = 1;
    setup.iReg = 4;
    q5host::CMTJDevice dut(0, {{1000, 150}, {20000, 40}}, setup);
    struct Case {
        std::uint32_t amp, freq;  // commanded; 0 Hz: jitter off
        bool init;                // the block carries an initialisation part
        bool errored;
    };
    const Case cases[] = {
        {150, 1000, true, false}, {151, 1000, true, true},  {151, 1000, false, true}, {40, 20000, true, false},
        {41, 20000, true, true},  {41, 18000, true, true},  {150, 1100, true, false}, {0, 0, true, false},
        {500, 0, false, false},
    };
    std::uint32_t exchange = 0;
    for (const Case& c : cases) {
        auto block = std::make_unique<tagExchangeBlock>();
        std::memset(block->bytes, 0, sizeof block->bytes);
        if (c.init) {
            tagDistortionStructInn inn{};
            inn.usJitterON = c.freq != 0;
            inn.uJitterAmp = c.amp;
            inn.uJitterFreq = c.freq;
            fft.DistortionInnToOut0(&inn, &setup.dist, 0, 0.001168);
            CExchangeOutBuilder::BuildInit(setup, *block);
            block->out.usPayload = EXCHANGE_INIT_BYTES;
        }
        auto in = std::make_unique<tagExchangeBlock>();
        dut.Answer(block->bytes, ++exchange, in->bytes);
        const std::string where = std::to_string(c.amp) + " at " + std::to_string(c.freq);
        if (c.init) {
            EXPECT_EQ(dut.Amplitude(), c.freq ? c.amp : 0u) << where;
        }
        EXPECT_EQ(in->in.frame[0].uBitErrors != 0, c.errored) << where;
        for (const tagErrorsFrame& f : in->in.frame)
            EXPECT_EQ(f.usDefects1, 0) << where;
        EXPECT_EQ(in->in.frame[1].uBitErrors, 0u) << where;
        EXPECT_EQ(in->in.usFrame[0], 1);
    }
    // A loss of signal asked for: on the port under test only.
    dut.SetLoss(true);
    auto out = std::make_unique<tagExchangeBlock>();
    std::memset(out->bytes, 0, sizeof out->bytes);
    auto in = std::make_unique<tagExchangeBlock>();
    dut.Answer(out->bytes, ++exchange, in->bytes);
    EXPECT_EQ(in->in.frame[0].usDefects1, E1_DEF_LOS);
    EXPECT_EQ(in->in.frame[1].usDefects1, 0);
}

// Thresholds at a fraction of each start amplitude, one of them at the start
// itself: every point's result is the threshold within one generator step,
// from below, and the file holds them.
TEST_F(HostMTJDevice, SearchFindsEachThresholdWithinOneGeneratorStep) {
    std::vector<q5host::CMTJDevice::Threshold> thresholds;
    const unsigned percent[] = {37, 71, 100};
    for (std::size_t i = 0; i < points.size(); ++i)
        thresholds.push_back({points[i].freqHz, std::max(11u, points[i].ampHundredths * percent[i] / 100)});
    OpenLive(thresholds);
    q5host::CHostMTJ& mtj = *screen->MTJ();
    mtj.Start(0);
    ASSERT_TRUE(mtj.Run().Running());
    EXPECT_LT(RunWhilePolling(20000), 20000);
    EXPECT_FALSE(mtj.Polling());
    EXPECT_FALSE(mtj.Run().Running());
    EXPECT_GT(dut->ErroredFrames(), 0u);
    EXPECT_EQ(DrainScreen(), std::vector<std::u16string>{});

    const std::vector<tagDATA_MTJ> records = q5host::StoredMTJPoints(folder, 0);
    ASSERT_EQ(records.size(), points.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const tagDATA_MTJ& r = records[i];
        const std::uint32_t t = thresholds[i].ampHundredths;
        const std::uint32_t step = std::max(t / 100, 1u);
        EXPECT_EQ(r.uFreq, points[i].freqHz);
        EXPECT_EQ(r.uStart, points[i].ampHundredths);
        EXPECT_LE(r.uMTJ, t) << "point " << i;
        EXPECT_GE(r.uMTJ + step, t) << "point " << i;
        EXPECT_LE(r.sES, 1) << "point " << i;
    }
}

// No errored second allowed, and every second arrives one second late: the
// seconds still on their way at a command carry the previous amplitude and
// must not fail the new one, so each point still ends within one generator
// step of the device's threshold.
TEST_F(HostMTJDevice, SecondsOnTheirWayDoNotFailTheNextAmplitude) {
    setup.iErrLimit = 0;
    framesLate = true;
    std::vector<q5host::CMTJDevice::Threshold> thresholds;
    for (const q5host::CMTJDevice::Threshold& p : points)
        thresholds.push_back({p.freqHz, std::max(11u, p.ampHundredths / 2)});
    OpenLive(thresholds);
    q5host::CHostMTJ& mtj = *screen->MTJ();
    mtj.Start(0);
    ASSERT_TRUE(mtj.Run().Running());
    EXPECT_LT(RunWhilePolling(20000), 20000);
    EXPECT_FALSE(mtj.Run().Running());
    EXPECT_GT(dut->ErroredFrames(), 0u);

    const std::vector<tagDATA_MTJ> records = q5host::StoredMTJPoints(folder, 0);
    ASSERT_EQ(records.size(), points.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::uint32_t t = thresholds[i].ampHundredths;
        const std::uint32_t step = std::max(t / 100, 1u);
        EXPECT_LE(records[i].uMTJ, t) << "point " << i;
        EXPECT_GE(records[i].uMTJ + step, t) << "point " << i;
        EXPECT_EQ(records[i].sES, 0) << "point " << i;
    }
}

// A loss of signal on the port under test, asked of the device mid-run: the
// user is told once and the run is stopped with the file cut.
TEST_F(HostMTJDevice, LossOfSignalEndsTheLiveRunWithOneReport) {
    OpenLive({{points[0].freqHz, 1}, {points[2].freqHz, 1}});
    q5host::CHostMTJ& mtj = *screen->MTJ();
    mtj.Start(0);
    ASSERT_TRUE(mtj.Run().Running());
    for (int i = 0; i < 100; ++i)
        Tick();
    ASSERT_TRUE(mtj.Polling());
    EXPECT_GT(dut->Amplitude(), 0u);
    dut->SetLoss(true);
    const int ticks = RunWhilePolling(200);
    EXPECT_LT(ticks, 200);
    EXPECT_TRUE(mtj.LossSeen());
    EXPECT_FALSE(mtj.Run().Running());
    for (int i = 0; i < 50; ++i)
        Tick();
    EXPECT_EQ(DrainScreen(), std::vector<std::u16string>{u"Сеанс прерван (LOS)"});
    // Stopped: the jitter is off again in the module.
    EXPECT_EQ(dut->Amplitude(), 0u);
}

// The stand-in's MTJ option: the registration runs on the virtual module with
// the device under test and its main screen, over the set-up file's last
// three frequencies, and ends with the search; each point stays at or under
// what the device passes.
TEST(HostMTJOption, RunEndsWithTheSearchUnderTheDevicesThresholds) {
    q5::test::TempRoots roots;
    roots.CreateCard();
    q5::SetScreenSize(640, 480);
    unsigned freqs[jtlists::kMaxPoints];
    const unsigned n = CMTJ::ArrayFreq(0, freqs);
    const tagJTSetup setup{0, std::int32_t(n - 3), 0, 0, 10, 0, 0};
    ASSERT_TRUE(CL::MyCreateDirectory(CAddress::KORVANE_FOLDER() + u"\\INI_MTJ\\"));
    ASSERT_TRUE(CL::SaveIniFile(CString(CDataD::thINI_FOLDERS(q5host::kRegMTJ)) + u"JTSetup.ini", &setup,
                                sizeof setup));
    q5host::CHostFonts fonts;
    fonts.Create(q5host::OneFace(u"Q5 Test Fixed"));
    std::unique_ptr<q5host::CHostMainScreen> screen;
    q5host::HostOptions options = q5host::SteppedOptions(q5host::kMTJMaxSeconds);
    options.mtjPort = 1;
    // The MTJ window opens first, as --open mtj opens it, and follows the run.
    options.mainWindow = [&](q5::WindowHandler& host, CGlobals& g) {
        fonts.Install(g);
        screen = std::make_unique<q5host::CHostMainScreen>(&g, &host);
        const HWND main = screen->CreateScreen();
        ::PostMessage(main, WM_COMMAND, q5host::CHostMainScreen::kMTJWindow, 0);
        return main;
    };
    UINT shown = 0;
    std::u16string params;
    options.onSecond = [&](int) {
        if (auto* w = dynamic_cast<CMTJDlg*>(screen ? screen->OpenWindow() : nullptr)) {
            shown = std::max(shown, w->ShownPoints());
            params = std::u16string(w->ParamText().GetString());
        }
    };
    q5::test::MessageBoxRecorder boxes;
    // What the run says on standard error, as it does to a user.
    options.quiet = false;
    testing::internal::CaptureStderr();
    q5host::CHostProgram host(options);
    const q5host::HostResult r = host.Run();
    const std::string said = testing::internal::GetCapturedStderr();
    screen.reset();
    ASSERT_TRUE(r.ok) << q5host::Utf8(r.error);
    // The seconds the run holds while it sets the jitter are no fault, and
    // each trace of a command it sends is said once: a short standard error.
    EXPECT_EQ(said.find("Error in SecFrame"), std::string::npos) << said;
    EXPECT_EQ(said.find("warning 5 from the measurement"), std::string::npos) << said;
    EXPECT_LT(std::count(said.begin(), said.end(), '\n'), 20) << said;
    EXPECT_GT(r.logLines, 20) << "the traces still reach the main window";
    EXPECT_GE(shown, 2u) << "the window shows the points live";
    EXPECT_EQ(q5::ToUtf8(params), "Макс.ES=0 Интервал,с=10");
    EXPECT_EQ(r.inputsWritten, 2) << "the virtual module's firmware files";
    EXPECT_LT(r.secondsStored, 3000) << "the run ends the recording";
    BYTE kind = 0;
    ASSERT_TRUE(CL::GetRegFromTwoCanalData(r.folder + u"TwoCanalSetup.ini", kind));
    EXPECT_EQ(kind, q5host::kRegMTJ);
    EXPECT_EQ(r.mtjPort, 1);
    ASSERT_EQ(r.mtjPoints.size(), 3u);
    EXPECT_TRUE(q5host::StoredMTJPoints(r.folder, 0).empty()) << "port A was not measured";
    for (std::size_t i = 0; i < r.mtjPoints.size(); ++i) {
        const tagDATA_MTJ& p = r.mtjPoints[i];
        EXPECT_EQ(p.uFreq, freqs[n - 3 + i]);
        std::uint32_t passes = 0;
        for (const q5host::CMTJDevice::Threshold& t : r.mtjThresholds)
            if (t.freqHz == p.uFreq)
                passes = t.ampHundredths;
        EXPECT_GT(passes, 0u) << "point " << i;
        EXPECT_LE(p.uMTJ, passes) << "point " << i;
        EXPECT_GE(p.uMTJ, mtj::kLowBound) << "point " << i;
    }
    EXPECT_EQ(boxes.Count(), 0u);

    // The recorded session opens in its own MTJ window as a stored one: its
    // set-up carries the data version of the file layout it was written in.
    BYTE version = 0;
    ASSERT_TRUE(CL::GetRegFromTwoCanalData(r.folder + u"TwoCanalSetup.ini", kind, &version));
    EXPECT_EQ(version, mtj::kCurrentLayoutVersion);
    CMainSource storedSource;
    CGlobals stored(&storedSource);
    stored.m_Mode = 4;
    storedSource.m_pMode = &stored.m_Mode;
    stored.m_SessionFolder = r.folder;
    CMTJ run;
    q5host::CHostMTJ opener(stored, run);
    ASSERT_TRUE(opener.LoadStored(r.folder));
    ASSERT_EQ(run.MTJPointCount(), 3u);
    short speed = -1, errors = -1, interval = -1;
    run.GetMTJHeaderParamSt(speed, errors, interval);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(interval, 10);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(run.GetDATA_MTJ()[i].uFreq, r.mtjPoints[i].uFreq) << i;
        EXPECT_EQ(run.GetDATA_MTJ()[i].uMTJ, r.mtjPoints[i].uMTJ) << i;
    }
}

} // namespace
