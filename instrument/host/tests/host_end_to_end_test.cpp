// The stand-in from start to end, as a user drives it, headless on the
// stepped clock: line settings and the insertion window before the
// recording, then a recording in which the defect button marks a stored
// second, the CAS test sends 1010 to all slots of A and sees it come back,
// the "Меню" popup switches to the Si/Sa test and on to the frame view, and
// "Главное меню" ends at the main screen. A few screens are compared
// with references drawn with the test face (their window area; the status
// strip shows the running second). Q5_UPDATE_HOST_REFERENCES=1 rewrites them.
#include "../HostWindowedRun.h"

#include "ArchiveFiles.h"
#include "CommonFTDI.h"
#include "MainSource.h"
#include "TestABCD.h"
#include "ViewCycle.h"
#include "ReferencePicture.h"

#include <platform/menu.h>
#include <platform/raster.h>
#include <platform/screen.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// One step of the user: it runs once its condition holds.
struct Step {
    const char* what;
    std::function<bool()> ready;
    std::function<void()> act;
};

// The script runs on a timer of the main screen, which every modal loop of
// the program's thread serves.
struct Script {
    std::vector<Step> steps;
    std::size_t next = 0;
    static inline Script* s_current = nullptr;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        Script* s = s_current;
        if (!s || s->next >= s->steps.size() || s->busy)
            return;
        Step& step = s->steps[s->next];
        if (!step.ready())
            return;
        ++s->next;
        if (std::getenv("Q5_E2E_TRACE"))
            std::fprintf(stderr, "step: %s at %u ms\n", step.what, unsigned(::GetTickCount()));
        s->busy = true;
        step.act();
        s->busy = false;
    }
    bool busy = false;
};

class HostEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        roots.CreateCard();
        q5::SetScreenSize(640, 480);
        fonts.Create(q5host::OneFace(u"Q5 Test Fixed"));
    }
    void TearDown() override {
        q5::ui::SetModalHook(nullptr);
        q5::ui::SetMenuHook(nullptr);
        Script::s_current = nullptr;
        q5::SetScreenSize(640, 480);
    }

    // The dialog of a template while it is up (null otherwise).
    HWND Up(UINT templateId) const {
        const auto it = dialogs.find(templateId);
        return it != dialogs.end() && ::IsWindow(it->second) ? it->second : nullptr;
    }
    void Choose(HWND dialog, int comboId, const char16_t* text) {
        const HWND combo = ::GetDlgItem(dialog, comboId);
        const LRESULT index = ::SendMessage(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text));
        ASSERT_GE(index, 0) << q5::ToUtf8(text);
        ::SendMessage(combo, CB_SETCURSEL, WPARAM(index), 0);
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    }
    void Press(HWND dialog, int id) {
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
    }
    // The screen redrawn and compared with its reference above the status strip.
    void CompareScreen(HWND window, const std::string& name) {
        ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        q5test::ExpectScreenAsReferenceAbove(roots.Root(), name + ".bmp", name + ".png", q5host::kStatusStripHeight);
    }

    q5::test::TempRoots roots;
    q5host::CHostFonts fonts;
    std::unique_ptr<q5host::CHostMainScreen> screen;
    CGlobals* g = nullptr;
    std::map<UINT, HWND> dialogs;
};

TEST_F(HostEndToEnd, LineSettingsInsertionRecordingBitTestsAndBackToTheMainScreen) {
    Script script;
    Script::s_current = &script;
    q5::ui::SetModalHook([&](HWND dialog, UINT templateId) { dialogs[templateId] = dialog; });

    int pressSecond = -1;
    int changeMarks = 0;
    BYTE lastMark = 0;
    std::vector<DWORD> switched, opened;
    bool sisaOffered = false;
    CTestABCD* cas = nullptr;
    CViewCycle* frames = nullptr;
    bool recordingWhenClosed = false;

    // Chooses an item of the window's "Меню" popup: the popup must offer it.
    auto menuChoose = [&](HWND window, UINT command, bool* offered) {
        q5::ui::SetMenuHook([=](HWND menuWindow, HMENU menu) {
            for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
                if (::GetMenuItemID(menu, i) == command)
                    *offered = true;
            ::PostMessage(menuWindow, WM_KEYDOWN, VK_ESCAPE, 0);
            ::PostMessage(window, WM_COMMAND, command, 0);
        });
        ::PostMessage(window, WM_COMMAND, ID_MENU_BUTTON, 0);
    };
    bool frameViewOffered = false;
    // Whether the main screen asks for the monitor frames and the captures
    // now: without a window that shows them, in the CAS test, back at the main screen.
    const auto framesWanted = [] {
        std::uint32_t list[CommonFTDI::kMessCount] = {};
        CommonFTDI::GetWantedList(-1, list);
        const auto holds = [&](UINT m) { return std::find(std::begin(list), std::end(list), m) != std::end(list); };
        return std::vector<bool>{holds(WM_FTDI_MONITOR_FRAME), holds(WM_FTDI_CYCLE_DATA)};
    };
    std::vector<std::vector<bool>> wanted;
    long liveRows = 0, heldRows = 0;
    std::vector<BYTE> held; // a copy: letting the pause go clears the stop frame
    int probe = 0;
    BYTE sought = 0;
    int found = -1;
    const UINT kLine = q5host::CHostMainScreen::kLineSetup;

    script.steps = {
        {"1. the main screen opens the line settings", [&] { return g && !screen->OpenWindow(); },
         [&] { ::PostMessage(screen->m_hWnd, WM_COMMAND, kLine, 0); }},
        {"1. port A to ИКМ30, saved through the caption OK", [&] { return Up(q5host::kPlugInTemplate) != nullptr; },
         [&] {
             const HWND d = Up(q5host::kPlugInTemplate);
             Choose(d, 1220, u"ИКМ30");
             CompareScreen(d, "e2e_line_settings");
             ::PostMessage(d, WM_COMMAND, IDOK, 0); // saves
             ::PostMessage(d, WM_COMMAND, IDOK, 0); // nothing left to save: closes
         }},
        {"2. the insertion window", [&] { return !Up(q5host::kPlugInTemplate) && !screen->OpenWindow(); },
         [&] { ::PostMessage(screen->m_hWnd, WM_COMMAND, ID_SEND_ERRORS_WND, 0); }},
        {"2. AIS on A, saved", [&] { return Up(q5host::kSendErrorsTemplate) != nullptr; },
         [&] {
             const HWND d = Up(q5host::kSendErrorsTemplate);
             Choose(d, 1081, u"AIS");
             CompareScreen(d, "e2e_insertion");
             ::PostMessage(d, WM_COMMAND, IDOK, 0);
             ::PostMessage(d, WM_COMMAND, ID_TO_MAIN_MENU, 0);
         }},
        {"3. the recording starts", [&] { return !Up(q5host::kSendErrorsTemplate) && !screen->OpenWindow(); },
         [&] { ::PostMessage(screen->m_hWnd, WM_COMMAND, q5host::ID_HOST_STOP_RECORDING, 0); }},
        {"4. the CAS test", [&] { return g->m_Recording == 2 && g->m_LiveSec >= 3; },
         [&] {
             wanted.push_back(framesWanted());
             ::PostMessage(screen->m_hWnd, WM_COMMAND, ID_TEST_ABCD_WND, 0);
         }},
        {"3./4. the defect button, and 1010 to all of A", [&] { return Up(q5host::kTestABCDTemplate) != nullptr; },
         [&] {
             const HWND d = Up(q5host::kTestABCDTemplate);
             cas = dynamic_cast<CTestABCD*>(screen->OpenWindow());
             ASSERT_NE(cas, nullptr);
             wanted.push_back(framesWanted());
             pressSecond = g->m_LiveSec;
             ::SendMessage(d, WM_COMMAND, ID_HAND_DEFECT, 0);
             ASSERT_NE(cas->ToAllGrid(0), nullptr);
             const BYTE bits[4] = {1, 0, 1, 0};
             cas->ToAllGrid(0)->SetCheckS(bits, 0, 4);
             Press(d, 1102);
         }},
        {"4. 1010 comes back in A's cells",
         [&] {
             const BYTE mark = cas->Received(0).Changed()[0];
             changeMarks += mark && !lastMark;
             lastMark = mark;
             if (std::getenv("Q5_E2E_TRACE"))
                 std::fprintf(stderr, "A cell 0: %d (changed %d), second %d, live A %02x %02x %02x, structure %d\n",
                              cas->Received(0).Values()[0], mark, g->m_LiveSec,
                              reinterpret_cast<const BYTE*>(&g->m_pSource->m_CanalData[0])[77],
                              reinterpret_cast<const BYTE*>(&g->m_pSource->m_CanalData[0])[93],
                              reinterpret_cast<const BYTE*>(&cas->Working(0))[77],
                              g->m_pSource->m_CanalData[0].usCycleStr);
             return cas->Received(0).Values()[0] == 0x0A && g->m_LiveSec >= pressSecond + 2;
         },
         [&] {
             // A's transmitted block holds 1010 in every CAS slot, and it came back in every cell.
             for (int slot = 1; slot < 32; ++slot) {
                 if (slot != 16) {
                     EXPECT_EQ(g->m_pSource->m_CanalData[0].cc.bABCD[slot], 0x0A) << "slot " << slot;
                 }
             }
             for (int cell = 0; cell < 30; ++cell)
                 EXPECT_EQ(cas->Received(0).Values()[cell], 0x0A) << "cell " << cell;
             const HWND d = Up(q5host::kTestABCDTemplate);
             ::SetDlgItemText(d, 1179, u""); // the clock line
             CompareScreen(d, "e2e_cas");
             switched.push_back(::GetTickCount());
             menuChoose(d, ID_TEST_SISA_WND, &sisaOffered);
         }},
        {"5. the Si/Sa test, then the frame view", [&] { return Up(q5host::kTestSISATemplate) != nullptr; },
         [&] {
             opened.push_back(::GetTickCount());
             EXPECT_EQ(dynamic_cast<CTestABCD*>(screen->OpenWindow()), nullptr) << "the CAS test has gone";
             switched.push_back(::GetTickCount());
             menuChoose(Up(q5host::kTestSISATemplate), ID_VIEW_CYCLE_WND, &frameViewOffered);
         }},
        {"6. the frame view shows 25 rows of a live capture",
         [&] {
             frames = dynamic_cast<CViewCycle*>(screen->OpenWindow());
             return Up(q5host::kViewCycleTemplate) && frames && frames->Rows() && !frames->Waiting() &&
                    frames->Rows()->GetCount() == 25 &&
                    std::string(frames->Rows()->GetText(1)).find("--") == std::string::npos;
         },
         [&] {
             opened.push_back(::GetTickCount());
             liveRows = frames->Rows()->GetCount();
             // The byte search works in the first view: switched to it.
             const HWND d = Up(q5host::kViewCycleTemplate);
             const HWND views = ::GetDlgItem(d, CViewCycle::IDC_VIEW);
             ::SendMessage(views, CB_SETCURSEL, 0, 0);
             ::SendMessage(d, WM_COMMAND, MAKEWPARAM(CViewCycle::IDC_VIEW, CBN_SELCHANGE), LPARAM(views));
         }},
        {"6. a live capture of the first view, then the pause",
         [&] { return frames->View() == 0 && !frames->Waiting(); },
         [&] { ::PostMessage(Up(q5host::kViewCycleTemplate), WM_COMMAND, ID_PAUSE, 0); }},
        {"6. under the pause the frame view holds the whole capture and finds a byte in it",
         [&] {
             const CStopFrame* sf = g->m_pStopFrame;
             return sf && sf->StopFrameSec() > 0 && !sf->IsWriting() && frames->Rows() &&
                    frames->Rows()->GetCount() > 25;
         },
         [&] {
             const HWND d = Up(q5host::kViewCycleTemplate);
             heldRows = frames->Rows()->GetCount();
             const BYTE* capture = g->m_pStopFrame->GetCyclePtr(0);
             ASSERT_NE(capture, nullptr);
             held.assign(capture, capture + 8000);
             // The first byte of the held capture that differs from its first
             // byte (the capture may repeat one byte), typed into the search field.
             probe = 0;
             while (probe + 1 < int(held.size()) && held[probe] == held[0])
                 ++probe;
             sought = held[probe];
             const char16_t hex[] = u"0123456789ABCDEF";
             const char16_t text[] = {hex[sought >> 4], hex[sought & 15], 0};
             ::SetDlgItemText(d, CViewCycle::IDC_EDIT, text);
             ::SendMessage(d, WM_COMMAND, MAKEWPARAM(CViewCycle::IDC_FIND, BN_CLICKED),
                           LPARAM(::GetDlgItem(d, CViewCycle::IDC_FIND)));
             found = frames->FoundPosition();
             ::SetDlgItemText(d, CViewCycle::IDC_DATETIME, u"");
             ::SendMessage(d, WM_COMMAND, ID_ROTATE_SCREEN, 0);
             ::SetDlgItemText(d, CViewCycle::IDC_DATETIME, u"");
             CompareScreen(d, "e2e_frame_view_portrait");
             ::SendMessage(d, WM_COMMAND, ID_ROTATE_SCREEN, 0);
             ::PostMessage(d, WM_COMMAND, ID_PAUSE, 0); // the pause is let go
         }},
        {"7. \"Главное меню\" from the frame view", [] { return true; },
         [&] { ::PostMessage(Up(q5host::kViewCycleTemplate), WM_COMMAND, ID_TO_MAIN_MENU, 0); }},
        {"the recording stops", [&] { return !Up(q5host::kViewCycleTemplate) && !screen->OpenWindow(); },
         [&] {
             recordingWhenClosed = g->m_Recording == 2;
             wanted.push_back(framesWanted());
             ::PostMessage(screen->m_hWnd, WM_COMMAND, q5host::ID_HOST_STOP_RECORDING, 0);
         }},
    };

    q5host::HostOptions options = q5host::SteppedOptions(400);
    options.recordAtStart = false;
    options.mainWindow = [&](q5::WindowHandler& host, CGlobals& globals) {
        fonts.Install(globals);
        g = &globals;
        screen = std::make_unique<q5host::CHostMainScreen>(&globals, &host);
        const HWND main = screen->CreateScreen();
        ::SetTimer(main, 77, 50, &Script::Tick);
        return main;
    };
    q5host::CHostProgram host(options);
    const q5host::HostResult result = host.Run();
    const std::size_t done = script.next;
    screen.reset();

    ASSERT_EQ(done, script.steps.size()) << "stopped before: " << script.steps[done].what;
    EXPECT_TRUE(result.ok) << q5host::Utf8(result.error);
    EXPECT_LT(result.secondsStored, 400) << "the main screen stopped the recording";
    EXPECT_TRUE(recordingWhenClosed);
    EXPECT_EQ(wanted, (std::vector<std::vector<bool>>{{false, false}, {true, true}, {false, false}}));
    EXPECT_EQ(changeMarks, 1) << "the change of A's cells is marked once";
    EXPECT_TRUE(sisaOffered);
    EXPECT_TRUE(frameViewOffered);
    EXPECT_EQ(liveRows, 25);
    // The held capture is shown whole (32 bytes a row in the first view),
    // and the search stops at the first place of the sought byte.
    EXPECT_EQ(heldRows, 250);
    ASSERT_EQ(held.size(), 8000u);
    EXPECT_EQ(found, probe) << "byte " << int(sought);
    // Each switch: the window closed itself, slept 100 ms of clock time, and
    // the posted command opened the next one after its modal run.
    ASSERT_EQ(opened.size(), 2u);
    ASSERT_EQ(switched.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_GE(opened[i] - switched[i], 100u) << i;

    // The session was recorded with A in ИКМ30 and the defect of the
    // insertion window; the button marked AIS in one stored second of A
    // after the press (found in the file, not predicted).
    ASSERT_FALSE(result.folder.IsEmpty());
    std::string dir = q5::MapPath(std::u16string_view(result.folder));
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    const auto setup = q5test::ReadAllBytes(dir + "ACanalSetup.ini");
    ASSERT_GE(setup.size(), 148u);
    EXPECT_EQ(setup[10], 3) << "ИКМ30, chosen before the recording";
    const auto seconds = q5test::ReadAllBytes(dir + "A_SEC.dat");
    ASSERT_GT(seconds.size(), 28u);
    std::vector<int> marked;
    for (std::size_t s = 0; s + 28 <= seconds.size(); s += 28) {
        std::uint32_t w0 = 0;
        std::memcpy(&w0, seconds.data() + s, 4);
        if ((w0 >> 23) & 0x002)
            marked.push_back(int(s / 28));
    }
    ASSERT_FALSE(marked.empty()) << "no second of A holds AIS";
    EXPECT_LE(marked.size(), 1u) << "one press, one stored second";
    EXPECT_GE(marked.front() + 1, pressSecond);
}

} // namespace
