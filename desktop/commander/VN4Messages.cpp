// The main window's window procedure: the program's own messages from the
// archive browser, the views and the widgets, and the follow-up views of
// the voice-channel views.
#include "VN4DlgV.h"

#include "AFP.h"
#include "Globals.h"
#include "InfoDlg.h"
#include "LF.h"
#include "P862T.h"
#include "P862Test.h"
#include "VN4App.h"
#include "VoiceChannelView.h"
#include "VoiceReport.h"
#include "P862Report.h"
#include "WidgetMessages.h"

#include <memory>
#include <stdexcept>

BYTE CVN4DlgV::RunView(CBDialog& view, const CString& title) {
    CString previous;
    GetWindowText(previous);
    SetWindowText(title);
    m_pOpenView = &view;
    view.DoModal();
    m_pOpenView = nullptr;
    SetWindowText(previous.IsEmpty() ? ProgramTitle() : previous);
    return view.m_bResultCode;
}

void CVN4DlgV::OpenVFView(int which) {
    struct ViewSpec {
        UINT templateId;
        int menuId;
        bool voiceTitle;
        int sister;
    };
    static const ViewSpec kViews[4] = {
        {254, 134, true, 2}, // voice-channel spectrum
        {112, 135, true, 1}, // voice-channel frequency response
        {117, 138, false, 4}, // P.862 diagrams
        {118, 139, false, 3}, // P.862 table
    };
    if (which < 1 || which > 4)
        return;
    const ViewSpec& v = kViews[which - 1];
    std::unique_ptr<CBDialog> view;
    switch (which) {
    case 1:
        view = std::make_unique<CCmdSpectrView>(nullptr, v.templateId, v.menuId, kToolbar, m_pGlobals);
        break;
    case 2:
        view = std::make_unique<CCmdAFP>(nullptr, v.templateId, v.menuId, kToolbar, m_pGlobals);
        break;
    case 3:
        view = std::make_unique<CCmdP862Test>(nullptr, v.templateId, v.menuId, kToolbar, m_pGlobals);
        break;
    default:
        view = std::make_unique<CCmdP862T>(nullptr, v.templateId, v.menuId, kToolbar, m_pGlobals);
        break;
    }
    CString title;
    GetWindowText(title);
    const BYTE result = RunView(*view, v.voiceTitle ? CString(u"Канал ТЧ") : title);
    view.reset();
    // The follow-up runs from the main loop, after this view is gone.
    if (result == 0)
        PostMessage(WM_COMMAND, IDC_SINMICDYN, 0);
    else if (result == 2)
        PostMessage(WM_OPEN_VF_VIEW, WPARAM(v.sister), 0);
}

LRESULT CVN4DlgV::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_MESSAGE_BOX) {
        // A box the data core asks for (a failed write, a storage error):
        // the plain system box with the program title; the text is ours to free.
        auto* text = reinterpret_cast<WCHAR*>(l);
        if (text)
            ::MessageBox(nullptr, text, ProgramTitle(), UINT(w));
        delete[] text;
        return 0;
    }
    if (msg == WM_LOG_LINE) {
        // A line of the data core's log, ours to free.
        auto* line = reinterpret_cast<WCHAR*>(l);
        if (line)
            ::OutputDebugStringW(line);
        delete[] line;
        return 0;
    }
    if (msg == WM_TIMER || !m_pGlobals || !m_pSource)
        return CBDialog::WindowProc(msg, w, l);
    switch (msg) {
    case WM_COLORS_PREVIEW:
        if (int(w) == 3)
            OnColorsChanged();
        break;
    case WM_SESSION_SELECTED:
        OnSessionSelected(int(w), int(l));
        break;
    case WM_SESSION_SELECTED12:
        try {
            OnSessionSelected12(int(w));
        } catch (const std::invalid_argument& e) {
            ::OutputDebugStringA(e.what());
        }
        break;
    case WM_CURSOR_STATE:
    case WM_GRAPH_HOLD:
        if (m_pOpenView && ::IsWindow(m_pOpenView->m_hWnd) && m_pOpenView->IsKindOf(RUNTIME_CLASS(CBDialog)))
            m_pOpenView->PostMessage(msg, w, l);
        break;
    case WM_OPEN_INFO_VIEW:
        OnOpenInfoView(int(w), int(l));
        break;
    case WM_OPEN_VF_VIEW:
        OpenVFView(int(w));
        break;
    default:
        break;
    }
    EnableButtons();
    return CBDialog::WindowProc(msg, w, l);
}
