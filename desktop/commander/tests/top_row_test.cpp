// The views whose top row the instrument shares with its command bar (the
// pulse shape, the jitter and the JTF window), opened from the main window on
// the stand-in's stored sessions: the commander has no command bar, and the
// row's lists, texts and channel mark still show whole above the graphs and
// lines, with their contents. A control counts as shown when no other
// control of the view lies over it and the screen at its place holds the
// picture it paints itself.
#include "CommanderFixture.h"

#include "CommanderViewResources.h"
#include "JitterDlg.h"
#include "JTFDlg.h"
#include "PulseDlg.h"

#include <platform/screen.h>

#include <cstdio>
#include <string>
#include <vector>

namespace top_row_test {

using namespace vn4_test;

// The screen's pixels over a rectangle (screen coordinates).
std::vector<std::uint32_t> ScreenPixels(const RECT& r) {
    const auto screen = q5::ui::GetScreen();
    std::vector<std::uint32_t> out;
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
            out.push_back(screen->Get(int(x), int(y)));
    return out;
}

// The ids of the view's other shown controls that lie over the rectangle.
std::vector<int> ControlsOver(HWND view, HWND except, const RECT& r) {
    std::vector<int> over;
    for (HWND c = ::GetWindow(view, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        RECT cr, both;
        ::GetWindowRect(c, &cr);
        if (c != except && ::IsWindowVisible(c) && ::IntersectRect(&both, &cr, &r))
            over.push_back(::GetDlgCtrlID(c));
    }
    return over;
}

// The control shows as the user sees the view: shown, inside the view's
// client area, nothing else over it, and on the screen what it paints itself.
void ExpectShown(HWND view, UINT id) {
    HWND control = ::GetDlgItem(view, int(id));
    ASSERT_TRUE(control && ::IsWindowVisible(control)) << id;
    RECT r, client, inside;
    ::GetWindowRect(control, &r);
    ::GetClientRect(view, &client);
    ::MapWindowPoints(view, nullptr, reinterpret_cast<POINT*>(&client), 2);
    EXPECT_GT(r.bottom - r.top, 0) << id;
    ::IntersectRect(&inside, &r, &client);
    EXPECT_TRUE(::EqualRect(&inside, &r)) << id << " runs out of the view";
    EXPECT_EQ(ControlsOver(view, control, r), std::vector<int>{}) << "controls over " << id;
    const std::vector<std::uint32_t> seen = ScreenPixels(r);
    ::InvalidateRect(control, nullptr, TRUE);
    ::UpdateWindow(control);
    EXPECT_TRUE(seen == ScreenPixels(r)) << "the screen at " << id << " is not its own picture";
}

std::u16string ControlText(HWND view, UINT id) {
    char16_t text[128] = {};
    ::GetDlgItemText(view, int(id), text, 128);
    return text;
}

std::u16string ChosenEntry(HWND view, UINT id) {
    auto* list = static_cast<CComboBox*>(CWnd::FromHandle(::GetDlgItem(view, int(id))));
    CString entry;
    if (list && list->GetCurSel() >= 0)
        list->GetLBText(list->GetCurSel(), entry);
    return entry.GetString();
}

// The capture time of the first pulse of a session's "PULSE.dat" (a count
// word, then records beginning with the point count and the SYSTEMTIME), as
// "dd/mm/yy hh:mm:ss".
std::u16string FirstPulseTime(const std::string& pulseFile) {
    const std::vector<std::uint8_t> bytes = ReadBytes(pulseFile);
    if (bytes.size() < 4 + 4 + sizeof(SYSTEMTIME))
        return {};
    SYSTEMTIME st;
    std::memcpy(&st, bytes.data() + 8, sizeof st);
    char text[64];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", st.wDay, st.wMonth, st.wYear % 100,
                  st.wHour, st.wMinute, st.wSecond);
    return q5::FromUtf8(text);
}

class TopRow : public CommanderWithActions {
protected:
    void TearDown() override {
        CommanderWithActions::TearDown();
        CImpulsDlg::s_Split = m_split;
        CDlgJitter::s_ViewMode = m_viewMode;
    }
    // The stand-in's session loaded in the shown main window.
    CString Load(const std::string& name, const std::string& options) {
        const std::string recorded = RecordedSession(name, options);
        EXPECT_FALSE(recorded.empty()) << "the stand-in recorded no " << name << " session";
        return ShowLoaded(recorded);
    }
    // The main window's button opens the view, which the check looks at.
    void OpenView(UINT button, UINT templateId, const std::function<void(HWND)>& check) {
        bool looked = false;
        actions[templateId] = [&](HWND view) {
            Pump();
            check(view);
            looked = true;
        };
        opened.clear();
        m_dlg->SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        Pump();
        actions.erase(templateId);
        EXPECT_EQ(opened, std::vector<UINT>{templateId});
        EXPECT_TRUE(looked);
    }

private:
    int m_split = CImpulsDlg::s_Split;
    int m_viewMode = CDlgJitter::s_ViewMode;
};

TEST_F(TopRow, ThePulseViewShowsItsRecordAndSplitListsItsTimeAndItsChannelMark) {
    // The choices of a fresh program.
    CImpulsDlg::s_Split = 1;
    const CString session = Load("e1", "");
    const std::u16string time = FirstPulseTime((fs::path(LinuxOf(session)) / "PULSE.dat").string());
    ASSERT_FALSE(time.empty());
    OpenView(CVN4DlgV::IDC_IMPULS, vn4::kPulseView.templateId, [&](HWND view) {
        for (UINT id : {CImpulsDlg::IDC_RECORDS, CImpulsDlg::IDC_SPLIT, CImpulsDlg::IDC_DATETIME})
            ExpectShown(view, id);
        EXPECT_EQ(ChosenEntry(view, CImpulsDlg::IDC_RECORDS), u"1");
        EXPECT_EQ(ChosenEntry(view, CImpulsDlg::IDC_SPLIT), u"Импульс,Осц.");
        EXPECT_EQ(ControlText(view, CImpulsDlg::IDC_DATETIME), time);
        // Channel A's mark, 16 x 17 and framed, 18 pixels left of the time.
        RECT t;
        ::GetWindowRect(::GetDlgItem(view, int(CImpulsDlg::IDC_DATETIME)), &t);
        const RECT mark{t.left - 18, t.top, t.left - 18 + 16, t.top + 17};
        EXPECT_EQ(ControlsOver(view, nullptr, mark), std::vector<int>{}) << "controls over the channel mark";
        const auto screen = q5::ui::GetScreen();
        int frame = 0;
        for (int x = mark.left; x < mark.right; ++x)
            frame += (screen->Get(x, mark.top) == 0) + (screen->Get(x, mark.bottom - 1) == 0);
        for (int y = mark.top + 1; y < mark.bottom - 1; ++y)
            frame += (screen->Get(mark.left, y) == 0) + (screen->Get(mark.right - 1, y) == 0);
        EXPECT_EQ(frame, 2 * 16 + 2 * 15) << "the channel mark's frame";
    });
}

TEST_F(TopRow, TheJitterAndTheJtfViewShowTheirTopRow) {
    CDlgJitter::s_ViewMode = 1;
    Load("e1", "");
    OpenView(CVN4DlgV::IDC_JITTER, vn4::kJitterView.templateId, [&](HWND view) {
        for (UINT id : {CDlgJitter::IDC_RECORDS, CDlgJitter::IDC_VIEW, CDlgJitter::IDC_DATETIME,
                        CDlgJitter::IDC_CHECK_A, CDlgJitter::IDC_CHECK_B})
            ExpectShown(view, id);
        EXPECT_EQ(ChosenEntry(view, CDlgJitter::IDC_RECORDS), u"1");
        EXPECT_EQ(ChosenEntry(view, CDlgJitter::IDC_VIEW), u"Спектр,Осц.");
        EXPECT_FALSE(ControlText(view, CDlgJitter::IDC_DATETIME).empty());
    });
    CloseWindow();
    Load("jtf_a", "--jtf A");
    OpenView(CVN4DlgV::IDC_NORMS, vn4::kJTFView.templateId, [&](HWND view) {
        for (UINT id : {CJTPointsDlg::IDC_DATETIME, CJTFDlg::IDC_MASK})
            ExpectShown(view, id);
        EXPECT_FALSE(ControlText(view, CJTPointsDlg::IDC_DATETIME).empty());
        EXPECT_FALSE(ChosenEntry(view, CJTFDlg::IDC_MASK).empty());
    });
}

} // namespace top_row_test
