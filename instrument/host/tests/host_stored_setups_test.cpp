// The set-up dialogs over a stored session of every kind (E1, MTJ, JTF,
// cable, voice channel), each opened first as "--session FOLDER --open NAME"
// opens it: where the session offers it, it shows the values the instrument
// holds, no OK in its caption at the start (the general settings and the
// norms, which confirm at any time, show it), and its OK without a change
// writes nothing, neither into the records the instrument hands to its
// windows nor into a file of the instrument's folder (checksums before and
// after the OK).
#include "HostFixture.h"

#include "../HostJTF.h"
#include "../HostMTJ.h"
#include "../HostProgram.h"

#include "Address.h"
#include "TablesResources.h"
#include "CL.h"
#include "DataD.h"
#include "JTSetup.h"
#include "MTJ.h"

#include <platform/dialog.h>
#include <platform/msgbox.h>
#include <platform/screen.h>
#include <platform/testing.h>
#include <platform/testing_sums.h>
#include <platform/testing_ui.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// The set-up windows and dialogs by the names --open takes: most show their
// caption OK only once something was changed; the general settings and the
// norms confirm at any time.
struct Setup {
    const char* name;
    bool okAtStart;
};
constexpr Setup kSetups[] = {{"line", false},       {"pattern", false},     {"insertion", false},
                             {"distortion", false}, {"jt-setup", false},    {"cable-setup", false},
                             {"setup", true},       {"norms", true}};

// A digest of the records the instrument hands to its windows: the general
// and session settings, the jitter, cable, impairment, indicator and jitter
// control set-ups, and both ports' line set-up.
std::uint64_t RecordsDigest(const CGlobals& g) {
    std::uint64_t hash = 14695981039346656037ull;
    const auto add = [&hash](const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        for (std::size_t i = 0; i < n; ++i)
            hash = (hash ^ b[i]) * 1099511628211ull;
        hash = (hash ^ (p ? 1u : 0u)) * 1099511628211ull;
    };
    const auto record = [&add](const auto* p) { add(p, p ? sizeof *p : 0); };
    record(g.m_pGeneralReg);
    record(g.m_pHostState);
    record(g.m_pJTSetup);
    record(g.m_pASetup);
    record(g.m_pDistortionOut);
    record(g.m_pIndicators);
    record(g.m_pJitterControl);
    if (g.m_pSource) {
        add(g.m_pSource->m_CanalData, sizeof g.m_pSource->m_CanalData);
        add(&g.m_pSource->m_TwoCanalData, sizeof g.m_pSource->m_TwoCanalData);
        add(&g.m_pSource->m_bCanals, sizeof g.m_pSource->m_bCanals);
    }
    return hash;
}

// What the jitter set-up dialog shows: list, first frequency, MTJ speed,
// threshold and step, JTF mask (the combos' selections, -1 for none; the
// step and threshold as their texts).
struct JitterShown {
    int list = -1, first = -1, speed = -1, mask = -1;
    bool speedChecked = false;
    std::string errors, step;
};

std::string ComboText(CWnd& dialog, UINT id) {
    auto* combo = static_cast<CComboBox*>(dialog.GetDlgItem(int(id)));
    if (!combo || combo->GetCurSel() < 0)
        return "";
    CString text;
    combo->GetLBText(combo->GetCurSel(), text);
    return q5::ToUtf8(std::u16string(text.GetString()));
}

int ComboSel(CWnd& dialog, UINT id) {
    auto* combo = static_cast<CComboBox*>(dialog.GetDlgItem(int(id)));
    return combo ? combo->GetCurSel() : -2;
}

// One set-up opened over the stored session.
struct Opened {
    bool refused = false;
    bool shown = false;
    std::string title;
    bool okAtStart = false;
    bool recordsKept = false;
    std::vector<std::string> filesChanged;
    std::optional<JitterShown> jitter;
    std::vector<std::u16string> boxes;
};

// Runs the stand-in over the stored session with `name` as its first window;
// the window, once shown, is confirmed with its OK (Enter) and ended.
Opened OpenOver(const q5::test::TempRoots& roots, const CString& folder, const char* name) {
    Opened out;
    const UINT command = q5host::WindowCommandOf(name);
    q5test::ScreenRun screens;
    q5::test::MessageBoxRecorder boxes;
    q5host::HostOptions options;
    options.quiet = true;
    options.session = folder;
    options.windows = true;
    options.recordAtStart = false;
    CGlobals* globals = nullptr;
    options.mainWindow = screens.MainWindow([&](HWND main, CGlobals& g) {
        globals = &g;
        screens.screen->SetFirstWindow(command);
        ::PostMessage(main, WM_COMMAND, command, 0);
    });
    bool first = true;
    HWND tables = nullptr; // the result tables, under the norms
    q5::ui::SetModalHook([&](HWND dialog, UINT templateId) {
        CWnd* w = CWnd::FromHandlePermanent(dialog);
        if (templateId == q5host::kTablesTemplate && command == q5host::ID_HOST_NORMS) {
            tables = dialog;
            return;
        }
        if (!first || !w || !globals)
            return;
        first = false;
        out.shown = true;
        // As the user first sees it: its loop has taken a message (and the
        // dialog compared its controls with the records) and it is painted.
        ::PostMessage(dialog, WM_NULL, 0, 0);
        q5::test::Pump();
        ::UpdateWindow(dialog);
        CString title;
        w->GetWindowText(title);
        out.title = q5::ToUtf8(std::u16string(title.GetString()));
        out.okAtStart = (DWORD(::GetWindowLong(dialog, GWL_EXSTYLE)) & WS_EX_CAPTIONOKBTN) != 0;
        if (dynamic_cast<CJTSetup*>(w)) {
            JitterShown j;
            j.list = ComboSel(*w, CJTSetup::IDC_ARRAY);
            j.first = ComboSel(*w, CJTSetup::IDC_FIRST);
            j.speed = ComboSel(*w, CJTSetup::IDC_SPEED);
            j.mask = ComboSel(*w, CJTSetup::IDC_MASK);
            j.speedChecked = ::SendMessage(::GetDlgItem(dialog, int(CJTSetup::IDC_SPEED_CHECK)), BM_GETCHECK, 0, 0) ==
                             BST_CHECKED;
            j.errors = ComboText(*w, CJTSetup::IDC_ERRORS);
            j.step = ComboText(*w, CJTSetup::IDC_STEP);
            out.jitter = j;
        }
        const std::uint64_t records = RecordsDigest(*globals);
        const auto files = q5::test::TreeSums(roots.Instrument());
        // OK with nothing changed, as Enter (the caption's OK) gives it.
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        out.recordsKept = RecordsDigest(*globals) == records;
        const auto after = q5::test::TreeSums(roots.Instrument());
        for (const auto& [path, sum] : after)
            if (files.count(path) == 0 || files.at(path) != sum)
                out.filesChanged.push_back(path);
        for (const auto& [path, sum] : files)
            if (after.count(path) == 0)
                out.filesChanged.push_back(path + " (removed)");
        // A window that stayed open is left, then the program.
        ::PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        ::PostMessage(dialog, WM_COMMAND, ID_TO_MAIN_MENU, 0);
        if (tables)
            ::PostMessage(tables, WM_COMMAND, ID_TO_MAIN_MENU, 0);
        ::PostMessage(screens.main, WM_CLOSE, 0, 0);
    });
    q5host::HostResult r;
    {
        q5host::CHostProgram host(options);
        r = host.Run();
    }
    q5::ui::SetModalHook(nullptr);
    out.refused = screens.screen && !screens.screen->Refused().empty();
    screens.screen.reset();
    EXPECT_TRUE(r.ok) << name << ": " << q5host::Utf8(r.error);
    EXPECT_TRUE(r.folder.IsEmpty()) << name << ": opening records nothing";
    out.boxes = boxes.Texts();
    return out;
}

// Opens every set-up over the session; `offered` names those it must show
// (the others must be refused), `check` looks further at each shown one.
void CheckSetups(const q5::test::TempRoots& roots, const CString& folder, const std::vector<std::string>& offered,
                 const std::function<void(const std::string&, const Opened&)>& check = {}) {
    for (const Setup& setup : kSetups) {
        const std::string name = setup.name;
        SCOPED_TRACE(name);
        const Opened o = OpenOver(roots, folder, setup.name);
        const bool wanted = std::find(offered.begin(), offered.end(), name) != offered.end();
        EXPECT_EQ(o.shown, wanted);
        EXPECT_EQ(o.refused, !wanted);
        if (!o.shown)
            continue;
        EXPECT_EQ(o.okAtStart, setup.okAtStart) << "the caption's OK at the start (\"" << o.title << "\")";
        EXPECT_TRUE(o.recordsKept) << "OK without a change changed the instrument's records";
        for (const std::string& path : o.filesChanged)
            ADD_FAILURE() << "OK without a change wrote " << path;
        for (const std::u16string& text : o.boxes)
            ADD_FAILURE() << "a message box: " << q5::ToUtf8(text);
        if (check)
            check(name, o);
    }
}

CString Record(q5host::HostOptions options) {
    q5host::CHostProgram host(options);
    const q5host::HostResult r = host.Run();
    EXPECT_TRUE(r.ok) << q5host::Utf8(r.error);
    return r.folder;
}

// A JTF or MTJ run on port A with `setup` in the settings folder of its kind,
// driven by the main screen.
CString RecordJitterRun(BYTE kind, const tagJTSetup& setup) {
    EXPECT_TRUE(CL::MyCreateDirectory(CAddress::KORVANE_FOLDER() + u"\\" + CDataD::thINI_FOLDERS(kind)));
    EXPECT_TRUE(CL::SaveIniFile(CString(CDataD::thINI_FOLDERS(kind)) + u"JTSetup.ini", &setup, sizeof setup));
    q5test::ScreenRun run;
    q5host::HostOptions options = q5host::SteppedOptions(3000);
    (kind == q5host::kRegMTJ ? options.mtjPort : options.jtfPort) = 0;
    options.mainWindow = run.MainWindow();
    q5::test::MessageBoxRecorder boxes;
    const CString folder = Record(options);
    run.screen.reset();
    return folder;
}

class HostStoredSetups : public ::testing::Test {
protected:
    HostStoredSetups() {
        roots.CreateCard();
        q5::SetScreenSize(640, 480);
    }
    q5::test::TempRoots roots;
};

// An MTJ run from the third frequency of list 1, searched fast by the
// maximum amplitudes, one errored second allowed, 20-second steps: the
// set-up shows what the run took, as its stored file says it.
TEST_F(HostStoredSetups, MTJSessionShowsTheSetupItsRunTook) {
    const tagJTSetup setup{1, 6, 1, 1, 20, 0, 0};
    const CString folder = RecordJitterRun(q5host::kRegMTJ, setup);
    ASSERT_FALSE(folder.IsEmpty());
    CMainSource source;
    CGlobals stored(&source);
    stored.m_Mode = 4;
    source.m_pMode = &stored.m_Mode;
    stored.m_SessionFolder = folder;
    CMTJ run;
    q5host::CHostMTJ opener(stored, run);
    ASSERT_TRUE(opener.LoadStored(folder));
    short speed = -1, errors = -1, interval = -1;
    run.GetMTJHeaderParamSt(speed, errors, interval);
    ASSERT_EQ(interval, 20) << "the run's own step";
    CheckSetups(roots, folder, {"jt-setup", "setup"}, [&](const std::string& name, const Opened& o) {
        if (name != "jt-setup")
            return;
        EXPECT_EQ(o.title, "Настройка измерений MTJ");
        ASSERT_TRUE(o.jitter.has_value());
        EXPECT_EQ(o.jitter->list, 1);
        EXPECT_EQ(o.jitter->first, 6);
        EXPECT_TRUE(o.jitter->speedChecked);
        EXPECT_EQ(o.jitter->speed, 0);
        EXPECT_EQ(o.jitter->errors, std::to_string(errors));
        EXPECT_EQ(o.jitter->step, std::to_string(interval));
    });
}

// A JTF run over list 1 from its sixth frequency, judged by the third mask.
TEST_F(HostStoredSetups, JTFSessionShowsTheSetupItsRunTook) {
    const CString folder = RecordJitterRun(q5host::kRegJTF, tagJTSetup{1, 5, 0, 0, 10, 2, 0});
    ASSERT_FALSE(folder.IsEmpty());
    ASSERT_EQ(q5host::StoredJTFPoints(folder, 0).size(), 4u) << "the run's own points: the list's last four";
    CheckSetups(roots, folder, {"jt-setup", "setup"}, [](const std::string& name, const Opened& o) {
        if (name != "jt-setup")
            return;
        EXPECT_EQ(o.title, "Настройка измерений JTF");
        ASSERT_TRUE(o.jitter.has_value());
        EXPECT_EQ(o.jitter->list, 1);
        EXPECT_EQ(o.jitter->first, 5);
        EXPECT_EQ(o.jitter->mask, 2);
    });
}

// The E1, cable and voice-channel sessions: the live set-ups are not
// offered over them, the jitter set-up has nothing to edit.
TEST_F(HostStoredSetups, OtherKindsShowTheirSetupsAndTheirOKWritesNothing) {
    struct Case {
        const char* kind;
        q5host::HostOptions options;
        std::vector<std::string> offered;
    };
    q5host::HostOptions voice = q5host::SteppedOptions(70);
    voice.voice = true;
    const Case cases[] = {
        {"E1", q5host::SteppedOptions(70), {"jt-setup", "setup", "norms"}},
        {"cable A_N", q5host::SteppedOptions(70, 6), {"jt-setup", "cable-setup", "setup"}},
        {"voice channel", voice, {"jt-setup", "setup", "norms"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const CString folder = Record(c.options);
        ASSERT_FALSE(folder.IsEmpty());
        CheckSetups(roots, folder, c.offered, [](const std::string& name, const Opened& o) {
            if (name == "jt-setup") {
                EXPECT_EQ(o.title, "") << "nothing to set up";
            }
        });
    }
}

} // namespace
