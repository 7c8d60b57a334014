// The stand-in's JTF option: the registration runs on the virtual module
// with the imitated device under test and its main screen over the set-up
// file's points, ends with the last one, and its file holds each planned
// point at the device's gain; the stored session then opens in the JTF
// window as "--session FOLDER --open jtf" opens it.
#include "HostFixture.h"

#include "../HostJTF.h"
#include "../HostProgram.h"

#include "Address.h"
#include "CL.h"
#include "DataD.h"
#include "JTFDlg.h"
#include "PMListCtrl.h"

#include <platform/dialog.h>
#include <platform/msgbox.h>
#include <platform/paths.h>
#include <platform/screen.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Frequency list 1 from its sixth frequency: the Hz and generator amplitudes
// (hundredths of UI) of the frequency table.
struct Planned {
    std::uint32_t hz, ui;
};
constexpr Planned kPlanned[] = {{3200, 113}, {10000, 36}, {32000, 20}, {100000, 20}};

// The device's gain: 1.05 times the jitter through a first-order low pass of 1 kHz.
double DeviceGain(double hz) { return 20 * std::log10(1.05) - 10 * std::log10(1 + (hz / 1000) * (hz / 1000)); }

std::string GainCell(double gain) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", gain);
    return text;
}

std::vector<char> FileBytes(const CString& windowsPath) {
    std::ifstream in(q5::MapPath(std::u16string_view(windowsPath.GetString())), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// --jtf takes a port, drives the main screen and records until its run ends
// (a day at most); it goes with no other kind of session. --mtj stays its own.
TEST(HostJTFOption, TakesAPortAloneAndLeavesMTJItsOwn) {
    struct Case {
        std::vector<const char*> args;
        int jtf, mtj, seconds;
    };
    for (const Case& c : {Case{{"--jtf", "A"}, 0, -1, q5host::kJTFMaxSeconds},
                          Case{{"--jtf=B", "--seconds", "30"}, 1, -1, 30},
                          Case{{"--mtj", "B"}, -1, 1, q5host::kMTJMaxSeconds}}) {
        q5host::HostOptions o;
        std::string message;
        ASSERT_TRUE(q5test::ParseArgs(c.args, o, message)) << c.args[0] << ": " << message;
        EXPECT_EQ(o.jtfPort, c.jtf) << c.args[0];
        EXPECT_EQ(o.mtjPort, c.mtj) << c.args[0];
        EXPECT_EQ(o.seconds, c.seconds) << c.args[0];
        EXPECT_TRUE(o.windows) << c.args[0];
    }
    for (const std::vector<const char*>& bad : std::vector<std::vector<const char*>>{{"--jtf", "C"},
                                                                                   {"--jtf"},
                                                                                   {"--jtf", "A", "--kind", "5"},
                                                                                   {"--jtf", "A", "--mtj", "B"},
                                                                                   {"--jtf", "A", "--cable", "A_N"},
                                                                                   {"--voice", "--jtf", "B"}}) {
        q5host::HostOptions o;
        std::string message;
        EXPECT_FALSE(q5test::ParseArgs(bad, o, message)) << bad[0] << " " << (bad.size() > 1 ? bad[1] : "");
        EXPECT_NE(message.find("--jtf"), std::string::npos) << message;
    }
}

TEST(HostJTFOption, RunStoresEachPlannedPointAtTheDevicesGainAndOpensStored) {
    q5::test::TempRoots roots;
    roots.CreateCard();
    q5::SetScreenSize(640, 480);
    const tagJTSetup setup{1, 5, 0, 0, 10, 0, 0};
    ASSERT_TRUE(CL::MyCreateDirectory(CAddress::KORVANE_FOLDER() + u"\\INI_JTF\\"));
    ASSERT_TRUE(CL::SaveIniFile(CString(CDataD::thINI_FOLDERS(q5host::kRegJTF)) + u"JTSetup.ini", &setup,
                                sizeof setup));
    q5test::ScreenRun run;
    // At most 600 s: a run that never ends fails below instead of recording a day.
    q5host::HostOptions options = q5host::SteppedOptions(600);
    options.jtfPort = 1;
    // The JTF window opens first, as --open jtf opens it, and follows the run.
    options.mainWindow = run.MainWindow(
        [](HWND main, CGlobals&) { ::PostMessage(main, WM_COMMAND, q5host::CHostMainScreen::kJTFWindow, 0); });
    UINT shown = 0;
    options.onSecond = [&](int) {
        if (auto* w = dynamic_cast<CJTFDlg*>(run.screen ? run.screen->OpenWindow() : nullptr))
            shown = std::max(shown, w->ShownPoints());
    };
    q5::test::MessageBoxRecorder boxes;
    q5host::HostResult r;
    {
        q5host::CHostProgram host(options);
        r = host.Run();
    }
    run.screen.reset();
    ASSERT_TRUE(r.ok) << q5host::Utf8(r.error);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_GE(shown, 2u) << "the window shows the points live";
    EXPECT_EQ(r.inputsWritten, 2) << "the virtual module's firmware files";
    EXPECT_LT(r.secondsStored, 100) << "the run ends the recording";
    EXPECT_GE(r.jtfAnswers, 40) << "ten answers a point";
    BYTE kind = 0;
    ASSERT_TRUE(CL::GetRegFromTwoCanalData(r.folder + u"TwoCanalSetup.ini", kind));
    EXPECT_EQ(kind, 5);
    EXPECT_EQ(r.jtfPort, 1);
    EXPECT_TRUE(q5host::StoredJTFPoints(r.folder, 0).empty()) << "port A was not measured";

    // The file: the current layout's header and the four points in order.
    const std::vector<char> file = FileBytes(r.folder + u"BJTF.dat");
    ASSERT_EQ(file.size(), 16u + 4 * 16);
    std::uint32_t head[4];
    std::memcpy(head, file.data(), sizeof head);
    EXPECT_EQ(head[0], 4u);
    EXPECT_EQ(head[1], 16u);
    EXPECT_NEAR(double(head[2]), double(r.secondsStored), 2.0) << "seconds from the start to the run's end";
    ASSERT_EQ(r.jtfPoints.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        std::uint32_t hz, ui;
        double gain;
        std::memcpy(&hz, file.data() + 16 + 16 * i, 4);
        std::memcpy(&gain, file.data() + 16 + 16 * i + 4, 8);
        std::memcpy(&ui, file.data() + 16 + 16 * i + 12, 4);
        EXPECT_EQ(hz, kPlanned[i].hz) << i;
        EXPECT_EQ(ui, kPlanned[i].ui) << i;
        EXPECT_NEAR(gain, DeviceGain(kPlanned[i].hz), 1e-9) << i;
        EXPECT_EQ(r.jtfPoints[i].uFreq, hz) << i;
    }

    // The stored session opens in the JTF window with its points and the
    // time its run ended.
    q5host::HostOptions stored;
    stored.quiet = true;
    stored.session = r.folder;
    stored.windows = true;
    stored.recordAtStart = false;
    q5test::ScreenRun again;
    stored.mainWindow = again.MainWindow(
        [](HWND main, CGlobals&) { ::PostMessage(main, WM_COMMAND, q5host::CHostMainScreen::kJTFWindow, 0); });
    bool seen = false;
    q5::ui::SetModalHook([&](HWND dialog, UINT) {
        auto* w = dynamic_cast<CJTFDlg*>(CWnd::FromHandlePermanent(dialog));
        if (!w)
            return;
        seen = true;
        EXPECT_EQ(w->ShownPoints(), 4u);
        ASSERT_NE(w->m_pJTF, nullptr);
        EXPECT_EQ(w->m_pJTF->JTFCanal(), 1);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(q5::ToUtf8(std::u16string(CString(w->List(0)->GetCellText(i, 0)).Trim().GetString())),
                      std::to_string(kPlanned[i].hz));
            EXPECT_EQ(q5::ToUtf8(std::u16string(CString(w->List(0)->GetCellText(i, 2)).Trim().GetString())),
                      GainCell(DeviceGain(kPlanned[i].hz)))
                << i;
        }
        // The session started at 00:00:00 on the stepped clock.
        EXPECT_EQ(w->m_stTime.wYear, 2026);
        EXPECT_EQ(w->m_stTime.wHour * 3600 + w->m_stTime.wMinute * 60 + w->m_stTime.wSecond, int(head[2]));
        w->PostMessage(WM_CLOSE);
        ::PostMessage(again.main, WM_CLOSE, 0, 0);
    });
    q5host::HostResult opened;
    {
        q5host::CHostProgram host(stored);
        opened = host.Run();
    }
    q5::ui::SetModalHook(nullptr);
    again.screen.reset();
    EXPECT_TRUE(opened.ok) << q5host::Utf8(opened.error);
    EXPECT_TRUE(opened.folder.IsEmpty()) << "opening records nothing";
    EXPECT_TRUE(seen);
}

} // namespace
