// The main window's own messages over the stand-in's voice session: the view
// a closing view asks for opens from the main loop, after the closing view's
// modal loop has returned and its window is gone (the voice-channel window's
// request posted from its destructor included); cursor and hold messages go
// on only to an open view of the window-base kind; arguments no sender
// gives open nothing.
#include "CommanderFixture.h"

#include "CommanderViewResources.h"
#include "LimitsDlg.h"
#include "P862T.h"
#include "SinMicDynIds.h"
#include "WidgetMessages.h"

namespace {

using namespace vn4_test;

constexpr UINT kSpectrum = vn4::kVoiceSpectrView.templateId;
constexpr UINT kResponse = vn4::kVoiceAfpView.templateId;
constexpr UINT kDiagrams = vn4::kP862TestView.templateId;
constexpr UINT kTable = vn4::kP862TableView.templateId;
constexpr UINT kVoice = vn4::kVoiceChannelsView.templateId;

// What a view saw of the program when it came up.
struct Seen {
    UINT templateId;
    bool earlierGone;   // every view opened before it has no window left
    bool isOpenView;    // the main window names it as the open view
    std::u16string mainCaption;
    std::u16string programTitle; // the title of the program's window on the desktop
};

class Messages : public CommanderViews {
protected:
    void Shown(HWND dialog, UINT templateId) override {
        bool gone = true;
        for (HWND earlier : windows)
            gone = gone && !::IsWindow(earlier);
        char16_t caption[128] = {};
        ::GetWindowText(m_dlg->m_hWnd, caption, 128);
        auto* view = dynamic_cast<CBDialog*>(CWnd::FromHandlePermanent(dialog));
        shown.push_back({templateId, gone, view && m_dlg->OpenView() == view, caption, q5::ui::ProgramWindowTitle()});
        windows.push_back(dialog);
        if (onOpen && shown.size() == 1)
            onOpen(dialog, view);
        else if (view)
            Finish(*view, 255); // back to the main window: nothing follows
        else
            ::PostMessage(dialog, WM_CLOSE, 0, 0);
    }

    void LoadVoice() {
        const std::string voice = RecordedSession("voice", "--voice");
        ASSERT_FALSE(voice.empty()) << "the stand-in recorded no voice session";
        Select(Place(voice), 1, 0);
        ASSERT_TRUE(m_dlg->Globals()->SinMicDynIsPossible());
    }

    // Closes the view with the result byte its buttons give.
    static void Finish(CBDialog& view, BYTE result) {
        view.m_bResultCode = result;
        view.SendMessage(WM_CLOSE);
    }

    std::vector<UINT> Templates() const {
        std::vector<UINT> ids;
        for (const Seen& s : shown)
            ids.push_back(s.templateId);
        return ids;
    }

    AdvancingClock clock;
    std::vector<Seen> shown;
    std::vector<HWND> windows;
    std::function<void(HWND, CBDialog*)> onOpen;
};

TEST_F(Messages, FollowUpViewOpensFromTheMainLoopAfterTheClosingViewIsGone) {
    LoadVoice();
    struct Case {
        int which;       // WM_OPEN_VF_VIEW's wParam
        BYTE result;     // the first view's result byte
        std::vector<UINT> expected;
    };
    const Case cases[] = {
        {1, 2, {kSpectrum, kResponse}},
        {2, 2, {kResponse, kSpectrum}},
        {3, 2, {kDiagrams, kTable}},
        {4, 2, {kTable, kDiagrams}},
        {1, 0, {kSpectrum, kVoice}},
        {4, 0, {kTable, kVoice}},
        {3, 255, {kDiagrams}},
        {2, 1, {kResponse}}, // any other byte: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.which << " result " << int(c.result));
        shown.clear();
        windows.clear();
        onOpen = [&](HWND, CBDialog* view) {
            ASSERT_NE(view, nullptr);
            Finish(*view, c.result);
        };
        m_dlg->SendMessage(WM_OPEN_VF_VIEW, WPARAM(c.which), 0);
        // Only the view itself ran inside the message.
        EXPECT_EQ(Templates(), std::vector<UINT>{c.expected[0]});
        Pump();
        EXPECT_EQ(Templates(), c.expected);
        for (const Seen& s : shown) {
            EXPECT_TRUE(s.earlierGone) << s.templateId;
            EXPECT_TRUE(s.isOpenView) << s.templateId;
        }
        // The voice-channel windows run under "Канал ТЧ"; the caption comes back.
        EXPECT_EQ(shown[0].mainCaption == u"Канал ТЧ", c.which <= 2);
        // The program's window says the program, and the caption besides.
        EXPECT_EQ(shown[0].programTitle,
                  c.which <= 2 ? u"Zentor Q-5 Commander - Канал ТЧ" : u"Zentor Q-5 Commander");
        char16_t caption[128] = {};
        ::GetWindowText(m_dlg->m_hWnd, caption, 128);
        EXPECT_EQ(std::u16string(caption), std::u16string(CVN4DlgV::ProgramTitle().GetString()));
        EXPECT_EQ(q5::ui::ProgramWindowTitle(), u"Zentor Q-5 Commander") << "back with the caption";
        EXPECT_EQ(m_dlg->OpenView(), nullptr);
    }
}

TEST_F(Messages, ButtonsOfTheViewsLeadToTheirSisterViews) {
    LoadVoice();
    // The table's "diagrams" command, then the voice-channel window's request
    // posted from its destructor.
    onOpen = [&](HWND dialog, CBDialog*) { ::SendMessage(dialog, WM_COMMAND, CP862T::ID_DIAGRAMS, 0); };
    m_dlg->SendMessage(WM_OPEN_VF_VIEW, 4, 0);
    Pump();
    EXPECT_EQ(Templates(), (std::vector<UINT>{kTable, kDiagrams}));

    shown.clear();
    windows.clear();
    onOpen = [&](HWND, CBDialog* view) {
        ASSERT_NE(view, nullptr);
        Finish(*view, 4); // "Оценки"
    };
    m_dlg->SendMessage(WM_COMMAND, CVN4DlgV::IDC_SINMICDYN, 0);
    EXPECT_EQ(Templates(), std::vector<UINT>{kVoice});
    Pump();
    ASSERT_EQ(Templates(), (std::vector<UINT>{kVoice, kTable}));
    EXPECT_TRUE(shown[1].earlierGone);
    EXPECT_TRUE(shown[1].isOpenView);

    // The close box: the voice-channel window asks for nothing.
    shown.clear();
    windows.clear();
    onOpen = [&](HWND dialog, CBDialog*) { ::SendMessage(dialog, WM_CLOSE, 0, 0); };
    m_dlg->SendMessage(WM_COMMAND, CVN4DlgV::IDC_SINMICDYN, 0);
    Pump();
    EXPECT_EQ(Templates(), std::vector<UINT>{kVoice});
}

TEST_F(Messages, ArgumentsNoSenderGivesOpenNothingAndRefreshTheButtons) {
    LoadVoice();
    const std::pair<UINT, WPARAM> messages[] = {
        {WM_OPEN_VF_VIEW, 5}, {WM_OPEN_VF_VIEW, 0}, {WM_OPEN_VF_VIEW, WPARAM(-1)},
        {WM_COLORS_PREVIEW, 7}, {WM_COLORS_PREVIEW, WPARAM(-2)},
    };
    for (const auto& [msg, w] : messages) {
        SCOPED_TRACE(testing::Message() << msg << " " << w);
        m_dlg->GetDlgItem(CVN4DlgV::IDC_SINMICDYN)->EnableWindow(FALSE);
        m_dlg->SendMessage(msg, w, 0);
        Pump();
        EXPECT_TRUE(shown.empty());
        EXPECT_TRUE(Enabled(CVN4DlgV::IDC_SINMICDYN)); // the buttons were refreshed
    }
    EXPECT_EQ(m_dlg->Globals()->m_SessionFolder.IsEmpty(), false);
}

// Sends the cursor and hold messages to the main window and returns those
// of them that it left in the queue for the window given (null: for any
// window). The views' own graphs post both kinds too, with other arguments
// (and again as they paint, so the queue is looked through, not drained).
std::vector<std::tuple<UINT, WPARAM, LPARAM>> Relayed(CWnd& main, HWND to) {
    constexpr WPARAM kW = 0x5A5A;
    constexpr LPARAM kL = 0x6B6B;
    std::vector<std::tuple<UINT, WPARAM, LPARAM>> heard;
    for (UINT msg : {UINT(WM_CURSOR_STATE), UINT(WM_GRAPH_HOLD)}) {
        main.SendMessage(msg, kW, kL);
        MSG m{};
        for (int i = 0; i < 64 && ::PeekMessage(&m, to, msg, msg, PM_REMOVE); ++i)
            if (m.wParam == kW && m.lParam == kL)
                heard.emplace_back(m.message, m.wParam, m.lParam);
    }
    return heard;
}

TEST_F(Messages, CursorAndHoldReachOnlyAnOpenViewOfTheWindowBaseKind) {
    using Heard = std::vector<std::tuple<UINT, WPARAM, LPARAM>>;
    // No view open: nothing is posted anywhere, nothing breaks.
    EXPECT_EQ(Relayed(*m_dlg, nullptr), Heard{});

    // An open view of the window-base kind gets both, with their arguments.
    LoadVoice();
    Heard heard;
    onOpen = [&](HWND dialog, CBDialog* view) {
        ASSERT_NE(view, nullptr);
        heard = Relayed(*m_dlg, dialog);
        Finish(*view, 255);
    };
    m_dlg->SendMessage(WM_OPEN_VF_VIEW, 3, 0);
    EXPECT_EQ(heard, (Heard{{UINT(WM_CURSOR_STATE), 0x5A5A, 0x6B6B}, {UINT(WM_GRAPH_HOLD), 0x5A5A, 0x6B6B}}));
    Pump();

    // The norms dialog runs as the open view but is no window-base view.
    const std::string e1 = RecordedSession("e1_60", "--seconds 60");
    ASSERT_FALSE(e1.empty());
    Select(Place(e1), 3, 0);
    ASSERT_TRUE(Enabled(CVN4DlgV::IDC_NORMS));
    shown.clear();
    heard = {{0, 0, 0}};
    bool sawNorms = false;
    onOpen = [&](HWND dialog, CBDialog*) {
        sawNorms = CWnd::FromHandlePermanent(dialog) == m_dlg->OpenView();
        heard = Relayed(*m_dlg, nullptr);
        ::PostMessage(dialog, WM_CLOSE, 0, 0);
    };
    m_dlg->SendMessage(WM_COMMAND, CVN4DlgV::IDC_NORMS, 0);
    Pump();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0].templateId, UINT(CLimitsDlg::IDD));
    EXPECT_TRUE(sawNorms);
    EXPECT_EQ(heard, Heard{});
}

} // namespace
