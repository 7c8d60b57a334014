/*
 * Turns the main window's commands into modal views over the loaded session. A command checks the
 * context's pointers, asks the session or the command rules which window fits, sets the view up
 * and runs it through RunModal, directly for dialogs on the stack or by way of RunView for views
 * on the heap. While a view runs, its pointer sits in the context's openView slot, which is how
 * ColorsChanged finds it. Positions worth keeping are copied out of a view after its loop ends and
 * before it is deleted, and the next opening starts from them. Deleting a session has to unload it
 * before its folder can go.
 */
#include "ViewCommands.h"

#include "CommanderViewResources.h"

#include "AnalogSetup.h"
#include "BDialog.h"
#include "CL.h"
#include "CableReport.h"
#include "CableAFP.h"
#include "DataD.h"
#include "GeneralSetup0.h"
#include "Globals.h"
#include "InfoDlg.h"
#include "JTFDlg.h"
#include "JitterDlg.h"
#include "PulseJitterReport.h"
#include "LimitsDlg.h"
#include "MTJDlg.h"
#include "MainSource.h"
#include "MtjJtfReport.h"
#include "Norms92.h"
#include "ProcA.h"
#include "ProcAReport.h"
#include "Process.h"
#include "ProcessReport.h"
#include "PulseDlg.h"
#include "QentisMessages.h"
#include "Reflectogram.h"
#include "SpAView.h"
#include "SpAnalog.h"
#include "Tables.h"
#include "TablesReport.h"
#include "TblSetup.h"
#include "ViewDir.h"

#include <platform/msgbox.h>

#include <algorithm>
#include <cstring>

namespace vn4 {

namespace {

const AnalysisMemory& Kept(const CommandContext& c) {
    // Static because the function returns a reference: the default memory has to outlive the call
    // when the context brings none.
    static const AnalysisMemory none;
    return c.kept ? *c.kept : none;
}

SYSTEMTIME SessionStart(const CommandContext& c) {
    const SYSTEMTIME* start = c.globals ? c.globals->GetSysTimeStart() : nullptr;
    // Without globals or a start time the views get an all-zero SYSTEMTIME instead of a null
    // pointer.
    return start ? *start : SYSTEMTIME{};
}

CString KindName(const CommandContext& c) {
    CString name;
    if (c.source)
        c.source->GetShortDataType(name);
    return name;
}

// Runs any modal dialog as the open view under the title (none: the caption
// stays).
int RunModal(CommandContext& c, CDialog& view, const CString& title) {
    CString previous;
    // Decided once, before the loop, so the caption is put back exactly when it was replaced. An
    // empty title leaves the caption as it is.
    const bool titled = !title.IsEmpty() && c.main && c.main->m_hWnd;
    if (titled) {
        c.main->GetWindowText(previous);
        c.main->SetWindowText(title);
    }
    // Published before DoModal, so the slot is already set while the dialog has no window yet;
    // ColorsChanged therefore checks the handle too.
    if (c.openView)
        *c.openView = &view;
    const int result = int(view.DoModal());
    // Cleared as soon as the loop ends, since the callers destroy the view soon after and the slot
    // must not keep a dangling pointer.
    if (c.openView)
        *c.openView = nullptr;
    // The handle is tested again because the main window may have been destroyed while the modal
    // loop ran.
    if (titled && c.main->m_hWnd)
        c.main->SetWindowText(previous);
    return result;
}

int Message(const CommandContext& c, const CString& text, UINT type) {
    return ::MessageBox(nullptr, text, c.programTitle, type);
}

// Shared by OnAnalysis and OpenAnalysisAt, which differ only in how they work out the start
// position. The bySecond flag picks the setter, and both setters take the same four values.
void OpenErrorAnalysis(CommandContext& c, const AnalysisStart& a) {
    auto* w = new CCmdProcess(nullptr, kProcessView.templateId, int(kProcessView.menuId), kViewToolbar, c.globals);
    CL::_CHECK_MEM(w, 1);
    if (a.bySecond)
        w->SetGraphTimeSec(SessionStart(c), a.lastSecond, a.level, a.position);
    else
        w->SetGraphTime(SessionStart(c), a.lastSecond, a.level, a.position);
    w->SetFirstGisto(a.third);
    // The step reads the level, cursor and third value from the closed view while it still exists;
    // the next opening gets them through Kept.
    RunView(c, w, KindName(c), [&c](CBDialog& v) {
        auto& p = static_cast<CProcess&>(v);
        if (c.kept) {
            c.kept->level = p.GetProcessInterval();
            c.kept->position = p.GetProcessCursor();
            c.kept->third = p.GetFirstGisto();
        }
    });
    // Cleared only after the view has closed, so the start rules still saw the flag as it was for
    // this opening.
    if (c.firstAnalysis)
        *c.firstAnalysis = false;
}

} // namespace

CommandSession SessionOf(const CommandContext& c) {
    CommandSession s;
    // Without globals the defaults of CommandSession are returned, so callers can pass the result
    // to the rules without a check of their own.
    if (!c.globals)
        return s;
    s.processPossible = c.globals->ProcessIsPossible();
    s.tablePossible = c.globals->TableIsPossible();
    s.cable = c.source && c.source->IsSavedAnalog();
    // The stored counts are unsigned, and a plain cast could turn them negative: 0x80000000 is
    // held at 0x7FFFFFFF instead. Without the pointer both channels keep their defaults.
    if (c.seconds) {
        // Counts beyond an int are no session the windows can show.
        s.seconds[0] = int(std::min<std::uint32_t>(c.seconds[0], 0x7FFFFFFF));
        s.seconds[1] = int(std::min<std::uint32_t>(c.seconds[1], 0x7FFFFFFF));
    }
    s.lowestLevel = c.globals->m_FirstInterval;
    s.highestLevel = c.globals->m_LastInterval;
    return s;
}

// Takes ownership: the view must come from new, and the caller must not touch it afterwards. What
// DoModal returns is dropped, because these views report through m_bResultCode, which is read
// before the delete.
int RunView(CommandContext& c, CBDialog* view, const CString& title, const std::function<void(CBDialog&)>& after) {
    CL::_CHECK_MEM(view, 1);
    const int dialogResult = RunModal(c, *view, title);
    (void)dialogResult;
    if (after)
        after(*view);
    const int result = view->m_bResultCode;
    delete view;
    return result;
}

void OnArchive(CommandContext& c) {
    if (!c.state)
        return;
    CViewDir browser(nullptr);
    browser.m_pGlobals = c.globals;
    const CString card = ArchiveCardName(*reinterpret_cast<std::uint8_t(*)[kStateRecordSize]>(c.state),
                                         c.programFolder);
    // Leaves one character for the terminator: a name as long as the field or longer is cut to the
    // field's size minus one.
    const int n = std::min(card.GetLength(), int(std::size(browser.m_szCardName)) - 1);
    std::copy_n(card.GetString(), n, browser.m_szCardName);
    browser.m_szCardName[n] = 0;
    auto& record = *reinterpret_cast<std::uint8_t(*)[kStateRecordSize]>(c.state);
    browser.m_nViewReg = UINT(ViewKinds(record));
    RunModal(c, browser, u"Архив");
    // Written back however the browser was closed. The browser's field is unsigned, so a -1 goes
    // in as 0xFFFFFFFF and the cast here makes it -1 again.
    SetViewKinds(record, std::int32_t(browser.m_nViewReg));
}

void OnAnalysis(CommandContext& c) {
    const CommandSession s = SessionOf(c);
    switch (AnalysisTarget(s)) {
    case AnalysisWindow::None:
        return;
    case AnalysisWindow::Process:
        OpenErrorAnalysis(c, ErrorAnalysisStart(s, !c.firstAnalysis || *c.firstAnalysis, Kept(c)));
        return;
    case AnalysisWindow::ProcA: {
        // A context without the flag counts as a first analysis every time.
        const bool first = !c.firstCableAnalysis || *c.firstCableAnalysis;
        const AnalysisStart a = CableAnalysisStart(s, first, Kept(c));
        auto* w = new CCmdProcA(nullptr, kProcAView.templateId, int(kProcAView.menuId), kViewToolbar, c.globals);
        CL::_CHECK_MEM(w, 1);
        w->SetGraphTimeSec(SessionStart(c), a.lastSecond, a.level, a.position);
        // The cable analysis keeps its level and position in fields of their own, so it doesn't
        // disturb what the error analysis remembers.
        RunView(c, w, KindName(c), [&c](CBDialog& v) {
            auto& p = static_cast<CProcA&>(v);
            if (c.kept) {
                c.kept->cableLevel = p.GetProcessInterval();
                c.kept->cablePosition = p.GetProcessCursor();
            }
        });
        if (c.firstCableAnalysis)
            *c.firstCableAnalysis = false;
        return;
    }
    }
}

void OpenAnalysisAt(CommandContext& c, int index, int level) {
    const CommandSession s = SessionOf(c);
    // Any target other than the error analysis ends here without a window, including the cable
    // analysis that OnAnalysis would open.
    if (AnalysisTarget(s) != AnalysisWindow::Process)
        return;
    OpenErrorAnalysis(c, ErrorAnalysisAt(s, index, level, !c.firstAnalysis || *c.firstAnalysis,
                                         Kept(c)));
}

void OpenInfoView(CommandContext& c, int cursor, int level) {
    if (!c.globals)
        return;
    auto* w = new CInfoDlg(nullptr, kInfoView.templateId, int(kInfoView.menuId), kViewToolbar, c.globals);
    CL::_CHECK_MEM(w, 1);
    w->m_stStart = SessionStart(c);
    w->m_nCursor = cursor;
    w->m_nInterval = level;
    w->m_nFirstInterval = 0;
    w->SetMaxSec(LastSecond(SessionOf(c)));
    // Start as the values passed in and are overwritten by the step below, because the view is
    // already deleted when RunView returns.
    int index = cursor, chosen = level;
    const int result = RunView(c, w, CString(), [&](CBDialog& v) {
        auto& info = static_cast<CInfoDlg&>(v);
        index = info.m_nCursor;
        chosen = info.m_nInterval;
    });
    // The analysis opens at the place the user last had in the information view. That view is gone
    // by now, so only one view is open at a time.
    if (result != 255)
        OpenAnalysisAt(c, index, chosen);
}

void OnTables(CommandContext& c) {
    const CommandSession s = SessionOf(c);
    if (!TablesOpen(s))
        return;
    auto* w = new CCmdTables(nullptr, kTablesView.templateId, int(kTablesView.menuId), kViewToolbar, c.globals);
    CL::_CHECK_MEM(w, 1);
    w->SetTablesTime(SessionStart(c), LastSecond(s));
    RunView(c, w, KindName(c));
}

// The size is fixed at sizeof(tag92), so the untyped pointer must refer to at least one whole
// tag92.
bool SaveNorms(const CString& path, const void* record) {
    return CL::SaveIniFileFullFN(path, record, sizeof(tag92));
}

// The kind of the saved session decides the window, tested in the order cable, JTF, MTJ; the norms
// dialog is what remains for all others.
void OnNorms(CommandContext& c) {
    if (!c.globals || !c.source)
        return;
    if (c.source->IsSavedAnalog()) {
        CAnalogSetup setup(nullptr);
        setup.m_pGlobals = c.globals;
        RunModal(c, setup, CString());
        return;
    }
    if (c.source->IsSavedJTF()) {
        auto* w = new CCmdJTFDlg(nullptr, kJTFView.templateId, int(kJTFView.menuId), kViewToolbar, c.globals);
        CL::_CHECK_MEM(w, 1);
        w->m_stTime = SessionStart(c);
        w->m_pJTF = c.jtf;
        RunView(c, w, u"Измерение JTF");
        return;
    }
    if (c.source->IsSavedJT()) {
        auto* w = new CCmdMTJDlg(nullptr, kMTJView.templateId, int(kMTJView.menuId), kViewToolbar, c.globals);
        CL::_CHECK_MEM(w, 1);
        w->m_stTime = SessionStart(c);
        w->m_pMTJ = c.mtj;
        RunView(c, w, u"Измерение MTJ");
        return;
    }
    CString path;
    CGlobals::Get92SetupFileName(path);
    // The dialog works on this local record through m_p92. The file is rewritten only after IDOK,
    // so closing it any other way drops the changes.
    tag92 norms{};
    CGlobals::ReadFile92(&path, &norms);
    CLimitsDlg dialog(nullptr);
    dialog.m_pGlobals = c.globals;
    dialog.m_p92 = &norms;
    if (RunModal(c, dialog, CString()) == IDOK && !SaveNorms(path, &norms))
        Message(c, u"Cannot save  Setup file - приказ 92 ", MB_OK);
}

void OnPulse(CommandContext& c) {
    if (!c.globals || !c.source)
        return;
    // Tested first, so a cable frequency response never reaches the pulse check below.
    if (c.source->IsSavedA_F()) {
        RunView(c, new CCmdA_AFP(nullptr, kCableAfpView.templateId, int(kCableAfpView.menuId), kViewToolbar, c.globals),
                KindName(c));
        return;
    }
    if (c.globals->ImpulsIsPossible())
        RunView(c, new CCmdImpulsDlg(nullptr, kPulseView.templateId, int(kPulseView.menuId), kViewToolbar, c.globals),
                u"Импульс");
}

void OnJitter(CommandContext& c) {
    if (!c.globals || !c.source)
        return;
    // A cable session ends inside this branch: a reflectogram for the A_R kind, the spectrum for
    // the other kinds. Only the remaining sessions are asked whether jitter is possible.
    if (c.source->IsSavedAnalog()) {
        if (c.source->IsSavedA_R())
            RunView(c, new CCmdReflView(nullptr, kReflView.templateId, int(kReflView.menuId), kViewToolbar, c.globals),
                    KindName(c));
        else
            RunView(c,
                    new CCmdSpAView(nullptr, kCableSpectrView.templateId, int(kCableSpectrView.menuId), kViewToolbar,
                                 c.globals),
                    KindName(c));
        return;
    }
    if (c.globals->JitterIsPossible())
        RunView(c, new CCmdDlgJitter(nullptr, kJitterView.templateId, int(kJitterView.menuId), kViewToolbar, c.globals),
                u"Джиттер");
}

bool DeleteSessionFolder(CommandContext& c, const CString& folder) {
    // Windows does not delete a file while a view of it is mapped, so the saved reflectogram is
    // unmapped before the folder is removed.
    if (c.source && c.source->IsSavedA_R() && c.globals) {
        if (c.globals->m_pSpAnalog)
            c.globals->m_pSpAnalog->UnmapViewSavedG();
        c.globals->m_GaugeFolder.Empty();
    }
    // Sent rather than posted: the call returns only after the main window has handled the unload,
    // so the removal below can't run ahead of it.
    if (c.main && c.main->m_hWnd)
        c.main->SendMessage(WM_SESSION_SELECTED, WPARAM(-3), 0);
    ::Sleep(200);
    const CString name = SessionFolderName(folder);
    if (!CL::RemoveDir(folder)) {
        CString text;
        text.Format(u"Удалить %s не удается. Проверьте,\nне используете ли Вы удаляемые данные?", name.GetString());
        Message(c, text, MB_OK | MB_ICONSTOP);
        return false;
    }
    // The statistics caches above the removed folder count it no more.
    CString parent = folder;
    while (!parent.IsEmpty() && parent[parent.GetLength() - 1] == u'\\')
        parent = parent.Left(parent.GetLength() - 1);
    // Keeps the parent with its trailing backslash: "C:\A\S1\" was stripped to "C:\A\S1" and
    // becomes "C:\A\". A path without a backslash gives -1 + 1 = 0 characters, and the empty
    // result skips the refresh.
    parent = parent.Left(parent.ReverseFind(u'\\') + 1);
    if (!parent.IsEmpty())
        CDataD::RefreshAfterChanging(parent, false, 0, nullptr);
    return true;
}

void OnDelete(CommandContext& c) {
    if (!c.globals || c.globals->m_SessionFolder.IsEmpty())
        return;
    // A copy, because the unload during the delete may change the member while the path is still
    // needed.
    const CString folder = c.globals->m_SessionFolder;
    CString text;
    text.Format(u"Вы действительно хотите удалить %s ?", SessionFolderName(folder).GetString());
    if (Message(c, text, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    DeleteSessionFolder(c, folder);
}

void OnScreenSettings(CommandContext& c) {
    if (!c.globals || !c.globals->m_pGeneralReg)
        return;
    CGeneralSetup0 page(nullptr);
    page.m_pGlobals = c.globals;
    RunModal(c, page, CString());
    // Whatever button closed it, its settings hold.
    *c.globals->m_pGeneralReg = *page.GetGeneralRegPtr();
    c.globals->SetGeneralSetupData(c.globals->m_pGeneralReg);
    // Child windows are included and backgrounds erased, so nothing drawn with the earlier
    // settings stays on the screen.
    if (c.main && c.main->m_hWnd)
        c.main->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void OnAnalyserSettings(CommandContext& c) {
    if (!c.globals)
        return;
    CTblSetup setup(nullptr);
    setup.m_pGlobals = c.globals;
    setup.m_stTime = SessionStart(c);
    // Passed as 1 or 0; without a source it is 0.
    setup.m_bAnalogue = BYTE(c.source && c.source->IsSavedAnalogExcE());
    RunModal(c, setup, CString());
}

void ColorsChanged(CommandContext& c) {
    if (!c.openView || !*c.openView)
        return;
    CDialog* view = *c.openView;
    // The slot can also hold plain dialogs that RunModal started, hence the kind check. The
    // message is posted, so this returns before the view has handled it.
    if (view->m_hWnd && view->IsKindOf(RUNTIME_CLASS(CBDialog)))
        view->PostMessage(WM_COLORS_CHANGED, 0, 0);
}

} // namespace vn4
