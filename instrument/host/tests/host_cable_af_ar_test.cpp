// The stand-in's frequency-response (A_F) and reflectometer (A_R) sessions:
// recorded with their set-up and snapshots, their windows opened by name
// live and on the stored session, and a stored session opened by --session
// without any recording beside it.
#include "../HostWindowedRun.h"
#include "HostFixture.h"
#include "TestFiles.h"

#include "CableAFP.h"
#include "ReflResources.h"
#include "Reflectogram.h"
#include "VoiceCableResources.h"

#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

std::int32_t Int32At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    std::int32_t v = 0;
    if (bytes.size() >= offset + 4)
        std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

// The session folders on the card's data folder (year, day, session).
int SessionFolders(const q5::test::TempRoots& roots) {
    const std::filesystem::path data = roots.Instrument() + "/SD_CARD/Korvane/E1/DATA";
    int n = 0;
    if (!std::filesystem::exists(data))
        return 0;
    for (auto it = std::filesystem::recursive_directory_iterator(data); it != std::filesystem::end(it); ++it)
        if (it->is_directory() && it.depth() == 2)
            ++n;
    return n;
}

// A_F and A_R keep their measurements as snapshots: the set-up of the kind
// (A_R: the 12 ns pulse, whose index is the 81,920 kHz rate), records of the
// kind's size, and results the windows can draw: 102 response points, a
// reflectogram with samples.
TEST(HostCableKinds, FrequencyResponseAndReflectometerSessionsKeepTheirSnapshots) {
    struct Case {
        int kind;
        std::int32_t range;
        int recordSize;
    };
    for (const Case c : {Case{9, 3, 1900}, Case{10, 0, 4152}}) {
        SCOPED_TRACE(c.kind);
        q5::test::TempRoots roots;
        roots.CreateCard();
        q5host::CHostProgram host(q5host::SteppedOptions(8, c.kind));
        const q5host::HostResult r = host.Run();
        ASSERT_TRUE(r.ok) << q5host::Utf8(r.error);
        EXPECT_EQ(r.cableKind, c.kind);
        EXPECT_EQ(r.secondsStored, 8);
        EXPECT_EQ(r.blocksRefused, 0);
        EXPECT_EQ(r.messageBoxes, 0);
        EXPECT_EQ(r.shots.cableSnapshots, q5host::kCableSnapshots);

        const std::string dir = q5::MapPath(std::u16string_view(r.folder)) + "/";
        const auto setup = q5test::ReadAllBytes(dir + "Analog.ini");
        ASSERT_EQ(setup.size(), 48u);
        EXPECT_EQ(setup[0], c.kind);
        EXPECT_EQ(Int32At(setup, 8), c.range);
        EXPECT_EQ(Int32At(setup, 16), 100); // A_R: the velocity; else the upper level limit
        const auto spectra = q5test::ReadAllBytes(dir + "SpectrSgn.dat");
        ASSERT_GE(spectra.size(), 8u);
        EXPECT_EQ(Int32At(spectra, 0), q5host::kCableSnapshots);
        EXPECT_EQ(Int32At(spectra, 4), c.recordSize);
        EXPECT_EQ(spectra.size(), 8u + std::size_t(q5host::kCableSnapshots) * std::size_t(c.recordSize));

        CSpAnalog sp;
        BYTE mode = 4;
        sp.m_pMode = &mode;
        sp.LoadSavedA(r.folder);
        ASSERT_EQ(sp.GetRecordsCount(), q5host::kCableSnapshots);
        tagAnalogResults res{};
        float *first = nullptr, *second = nullptr, *third = nullptr;
        ASSERT_TRUE(sp.GetResultSS(0, res, &first, &second, &third));
        if (c.kind == 9) {
            EXPECT_EQ(res.sPoints2, 102);
            EXPECT_EQ(res.sPoints3, 102);
            ASSERT_NE(second, nullptr);
            // The imitation's line (x[n] + x[n-1]) / 2 passes 40 kHz whole
            // and 4080 kHz at cos(pi 816 / 2048): about 10 dB apart.
            const double apart = 20.0 * std::log10(std::cos(M_PI * 8 / 2048) / std::cos(M_PI * 816 / 2048));
            EXPECT_NEAR(std::fabs(second[101] - second[0]), apart, 1.0);
        } else {
            EXPECT_GT(res.sPoints1, 0);
            ASSERT_NE(first, nullptr);
        }
        sp.CloseStatic();
    }
}

// The A_D set-up carries the generator the imitation's tone stands for: on,
// at 1000 kHz (bin 200 of 2048 at 10,240 kHz), so that the time series draws
// the frequency against it.
TEST(HostCableKinds, TheAttenuationSetUpCarriesTheGeneratorFrequency) {
    q5::test::TempRoots roots;
    roots.CreateCard();
    q5host::CHostProgram host(q5host::SteppedOptions(3, 8));
    const q5host::HostResult r = host.Run();
    ASSERT_TRUE(r.ok) << q5host::Utf8(r.error);
    const auto tcd = q5test::ReadAllBytes(q5::MapPath(std::u16string_view(r.folder)) + "/TwoCanalSetup.ini");
    ASSERT_GE(tcd.size(), 88u);
    EXPECT_EQ(Int32At(tcd, 32 + 24), 2);                        // generator mode: on in A_D
    EXPECT_EQ(Int32At(tcd, 32 + 44), 200 * 10240 / 2048 * 10); // kHz x 10
}

// One windowed run: the window asked for first, what it showed, and what
// the card holds afterwards.
struct WindowRun {
    q5host::HostResult result;
    std::vector<UINT> templates;
    std::u16string refused;
    int mode = 0;
    int points = 0;      // the frequency response: points shown
    CString text;        // its value text, or the reflectogram's result line
    std::size_t samples = 0;
};

// What the open window shows.
void Look(CWnd* w, WindowRun& run) {
    if (auto* afp = dynamic_cast<CA_AFP*>(w)) {
        run.points = afp->PointsShown();
        run.text = afp->ValueText();
    } else if (auto* refl = dynamic_cast<CReflView*>(w)) {
        run.samples = refl->Samples().size();
        run.text = refl->ResultText();
    }
}

// A recording is looked at and ended at its third second; a stored session
// as soon as its window is up.
WindowRun RunWindow(q5host::HostOptions options, UINT command) {
    q5test::ScreenRun screens;
    std::unique_ptr<q5host::CHostMainScreen>& screen = screens.screen;
    HWND& main = screens.main;
    CGlobals* globals = nullptr;
    WindowRun run;
    const bool recording = options.recordAtStart;
    q5::ui::SetModalHook([&](HWND dialog, UINT templateId) {
        run.templates.push_back(templateId);
        run.mode = globals ? globals->m_Mode : -1;
        if (recording)
            return;
        Look(CWnd::FromHandlePermanent(dialog), run);
        ::PostMessage(dialog, WM_CLOSE, 0, 0);
        ::PostMessage(main, WM_CLOSE, 0, 0);
    });
    options.onSecond = [&](int second) {
        if (second != 3 || !screen)
            return;
        Look(screen->OpenWindow(), run);
        ::PostMessage(main, WM_CLOSE, 0, 0);
    };
    options.mainWindow = screens.MainWindow([&](HWND, CGlobals& g) {
        globals = &g;
        screen->SetFirstWindow(command);
        ::PostMessage(main, WM_COMMAND, command, 0);
    });
    {
        q5host::CHostProgram host(options);
        run.result = host.Run();
    }
    q5::ui::SetModalHook(nullptr);
    run.refused = screen ? screen->Refused() : u"";
    screen.reset();
    return run;
}

// The window's data: 102 response points with the attenuation text, or a
// reflectogram with its level line.
void ExpectData(int kind, const WindowRun& run) {
    if (kind == 9) {
        EXPECT_EQ(run.points, 102);
        EXPECT_EQ(q5host::Utf8(run.text).rfind("Затухание,дБ=", 0), 0u) << q5host::Utf8(run.text);
    } else {
        EXPECT_GT(run.samples, 0u);
        EXPECT_EQ(q5host::Utf8(run.text).rfind(" Уровень,дБм=", 0), 0u) << q5host::Utf8(run.text);
    }
}

// The command line of a stored session, as a user gives it.
q5host::HostOptions SessionOptions(const CString& folder, const char* window) {
    q5host::HostOptions o;
    std::string message;
    std::string value = q5::ToUtf8(std::u16string(folder.GetString()));
    std::string name = window;
    char prog[] = "zentor-q5";
    char session[] = "--session";
    char open[] = "--open";
    char quiet[] = "--quiet";
    char* argv[] = {prog, session, value.data(), open, name.data(), quiet};
    EXPECT_TRUE(q5host::ParseHostOptions(6, argv, o, message)) << message;
    // A recording, were one started, would make a folder of its own.
    o.startUtcMs = q5::ManualClock::kDefaultUtcMs + 3600 * 1000;
    return o;
}

// The frequency response and the reflectogram open by name live, each in
// its registration, and on its stored session; there --session opens the
// session alone: nothing is recorded and no folder is added to the card.
TEST(HostCableKinds, TheirWindowsOpenLiveAndStoredAndTheStoredRunRecordsNothing) {
    struct Case {
        int kind;
        const char* name;
        UINT command, templateId;
    };
    for (const Case c : {Case{9, "cable-afc", q5host::ID_HOST_CABLE_AFC, q5host::kCableAfpTemplate},
                         Case{10, "refl", q5host::kReflWindow, q5host::kReflTemplate}}) {
        SCOPED_TRACE(c.name);
        q5::test::TempRoots roots;
        roots.CreateCard();
        ASSERT_EQ(q5host::WindowCommandOf(c.name), c.command);
        const WindowRun l = RunWindow(q5host::SteppedOptions(6, c.kind), c.command);
        ASSERT_TRUE(l.result.ok) << q5host::Utf8(l.result.error);
        EXPECT_TRUE(l.refused.empty());
        EXPECT_EQ(l.templates, std::vector<UINT>{c.templateId});
        EXPECT_EQ(l.mode, 1);
        ExpectData(c.kind, l);
        ASSERT_EQ(SessionFolders(roots), 1);

        const WindowRun s = RunWindow(SessionOptions(l.result.folder, c.name), c.command);
        ASSERT_TRUE(s.result.ok) << q5host::Utf8(s.result.error);
        EXPECT_TRUE(s.refused.empty());
        EXPECT_EQ(s.templates, std::vector<UINT>{c.templateId});
        EXPECT_EQ(s.mode, 4);
        ExpectData(c.kind, s);
        // Nothing recorded beside the stored session.
        EXPECT_TRUE(s.result.folder.IsEmpty());
        EXPECT_EQ(s.result.secondsStored, 0);
        EXPECT_EQ(SessionFolders(roots), 1);
    }
}

} // namespace
