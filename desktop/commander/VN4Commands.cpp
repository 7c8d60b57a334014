// The main window's view commands: which view each button and menu command
// opens over the loaded session, the session's deletion and the settings.
// The commands themselves work on the window's members (ViewCommands.cpp).
#include "VN4DlgV.h"

#include "Address.h"
#include "CL.h"
#include "DataD.h"
#include "Globals.h"
#include "MainSource.h"
#include "ReportHooks.h"
#include "SinMicDyn.h"
#include "ViewCommands.h"
#include "VoiceReport.h"

#include "CommanderViewResources.h"

// Gathers the window's state for one command. The open view, the first-time flags and the kept
// analysis values go in by address, so what a command changes there stays changed in the window.
// It is built anew for each command because the pointers copied into it change as the window is
// set up and torn down; do not keep one.
vn4::CommandContext CVN4DlgV::CommandContext() {
    vn4::CommandContext c;
    c.main = this;
    c.globals = m_pGlobals;
    c.source = m_pSource;
    c.seconds = m_nSecCount;
    // The set-up record is passed as plain bytes; the command rules reach its fields by offset.
    c.state = reinterpret_cast<std::uint8_t*>(m_pSetup);
    c.jtf = m_pJTF;
    c.mtj = m_pMTJ;
    c.openView = &m_pOpenView;
    c.firstAnalysis = &m_bFirstProcess;
    c.firstCableAnalysis = &m_bFirstProcA;
    c.kept = &Remembered();
    c.programFolder = CAddress::KORVANE_FOLDER();
    // Removes closing backslashes, so a name can be appended with a separator of its own.
    while (!c.programFolder.IsEmpty() && c.programFolder[c.programFolder.GetLength() - 1] == u'\\')
        c.programFolder = c.programFolder.Left(c.programFolder.GetLength() - 1);
    c.programTitle = ProgramTitle();
    return c;
}

// The reports browser and the header editor (ReportHooks.h). The import is
// in VN4Import.cpp.

void CVN4DlgV::OnReportsBrowser() { ShowReportsBrowser(this, m_pGlobals); }

void CVN4DlgV::OnHeadFoot() { ShowHeadFootEditor(this, m_pGlobals); }

void CVN4DlgV::OnArchive() {
    vn4::CommandContext c = CommandContext();
    vn4::OnArchive(c);
}

// Posted, not sent: this handler returns before the unloading starts.
void CVN4DlgV::OnUnload() { PostMessage(WM_SESSION_SELECTED, WPARAM(-3), 0); }

void CVN4DlgV::OnDelete() {
    vn4::CommandContext c = CommandContext();
    vn4::OnDelete(c);
}

void CVN4DlgV::OnAnalysis() {
    vn4::CommandContext c = CommandContext();
    vn4::OnAnalysis(c);
}

void CVN4DlgV::OnTables() {
    vn4::CommandContext c = CommandContext();
    vn4::OnTables(c);
}

void CVN4DlgV::OnNorms() {
    vn4::CommandContext c = CommandContext();
    vn4::OnNorms(c);
}

void CVN4DlgV::OnImpuls() {
    vn4::CommandContext c = CommandContext();
    vn4::OnPulse(c);
}

void CVN4DlgV::OnJitter() {
    vn4::CommandContext c = CommandContext();
    vn4::OnJitter(c);
}

void CVN4DlgV::OnSinMicDyn() {
    // EnableButtons greys the button by the same test. It is repeated here so that the command
    // does nothing when it arrives another way or without globals.
    if (!m_pGlobals || !m_pGlobals->SinMicDynIsPossible())
        return;
    vn4::CommandContext c = CommandContext();
    vn4::RunView(c, new CCmdSinMicDyn(nullptr, vn4::kVoiceChannelsView.templateId, int(vn4::kVoiceChannelsView.menuId),
                                   vn4::kViewToolbar, m_pGlobals),
                 CString());
}

void CVN4DlgV::OnScreenSetup() {
    vn4::CommandContext c = CommandContext();
    vn4::OnScreenSettings(c);
}

void CVN4DlgV::OnAnalyserSetup() {
    vn4::CommandContext c = CommandContext();
    vn4::OnAnalyserSettings(c);
}

void CVN4DlgV::OnHelpMain() { OnHelpMF(); }

// The help topic of the loaded session's kind, else of the settings' kind.
void CVN4DlgV::OnHelpMF() {
    // -1 stands for no kind found. A negative answer from the source ends the same way, and the
    // settings' kind is used.
    int kind = -1;
    // Only a session with a folder is asked for its kind.
    if (m_pSource && m_pGlobals && !m_pGlobals->m_SessionFolder.IsEmpty()) {
        CString name;
        kind = m_pSource->GetShortDataType(name);
    }
    if (kind < 0)
        kind = m_GeneralReg.bRegKind;
    CL::PM_ExecuteHelp(CDataD::thWIN_MAIN_HELP_NAME(kind));
}

void CVN4DlgV::OnOpenInfoView(int cursor, int level) {
    vn4::CommandContext c = CommandContext();
    vn4::OpenInfoView(c, cursor, level);
}

void CVN4DlgV::OpenProcess(int index, int level) {
    vn4::CommandContext c = CommandContext();
    // A negative index or level means no particular record, so the ordinary analysis opens.
    // OpenProcess(5, 1) goes straight to record 5 of level 1.
    if (index < 0 || level < 0)
        vn4::OnAnalysis(c);
    else
        vn4::OpenAnalysisAt(c, index, level);
}

void CVN4DlgV::OnColorsChanged() {
    // The context gives the colour change access to the view that is open now.
    vn4::CommandContext c = CommandContext();
    vn4::ColorsChanged(c);
}
