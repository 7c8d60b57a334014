// The analyser settings report dialog and its two output paths.
#include "SettingDlg.h"

#include "CL.h"
#include "Globals.h"
#include "HtmlWriter.h"
#include "ReportCommit.h"
#include "PrivatePrint.h"
#include "ReportHooks.h"
#include "VN4App.h"

#include <platform/kernel.h>

// Runs the modal dialog that chooses the parts and colour mode of the settings report, then prints
// the report or writes it to two HTML files. ShowSettingsReport takes a snapshot of the session
// and opens the dialog, and OnInitDialog presets the boxes from that snapshot. OnPrint stores the
// colour choice and branches on m_bToPrinter to PrintSettings or SaveSettings. Both fill a
// SettingsTarget and pass it with Parts() to WriteSettingsReport, so one body routine serves paper
// and files.
BEGIN_MESSAGE_MAP(CSettingDlg, CDialog)
    ON_BN_CLICKED(CSettingDlg::IDC_CHANNEL_A, &CSettingDlg::OnChannel)
    ON_BN_CLICKED(CSettingDlg::IDC_CHANNEL_B, &CSettingDlg::OnChannel)
    ON_BN_CLICKED(CSettingDlg::IDC_GENERAL, &CSettingDlg::OnGeneral)
    ON_BN_CLICKED(CSettingDlg::IDC_RUN, &CSettingDlg::OnPrint)
END_MESSAGE_MAP()

namespace {

CString AppTitle() {
    CWinApp* app = AfxGetApp();
    return app && app->m_pszAppName ? CString(app->m_pszAppName) : CString(vn4::kProgramTitle);
}

// Without a backslash ReverseFind gives -1, so Mid(0) returns the whole name.
CString WithoutFolder(const CString& path) { return path.Mid(path.ReverseFind(u'\\') + 1); }

} // namespace

CSettingDlg::CSettingDlg(CWnd* parent, CGlobals* globals, const SettingsSession& session, int second,
                         bool toPrinter, int& colourPrint, CPrivatePrint* printer)
    : CDialog(IDD, parent), m_pGlobals(globals), m_Session(session), m_nSecond(second),
      m_bToPrinter(toPrinter), m_nColourPrint(colourPrint), m_pPrint(printer) {
    m_hIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(IDI_ICON) : nullptr;
}

void CSettingDlg::Enable(int id, bool on) {
    if (CWnd* w = GetDlgItem(id))
        w->EnableWindow(on);
}

BOOL CSettingDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_hIcon) {
        SetIcon(m_hIcon, TRUE);
        SetIcon(m_hIcon, FALSE);
    }
    // A stored value other than 0 or 1 leaves both radio buttons clear; OnPrint then stores 0
    // unless the colour button is chosen.
    Check(IDC_MONO, m_nColourPrint == 0);
    Check(IDC_COLOUR, m_nColourPrint == 1);
    // Stored cable sessions other than the E1 level have no line set-up to show.
    const bool allowed = !((m_Session.mode & 4) && m_Session.analogExcE);
    Check(IDC_CHANNEL_A, m_Session.channelData[0] && allowed);
    Enable(IDC_CHANNEL_A, m_Session.channelData[0] && allowed);
    Check(IDC_CHANNEL_B, m_Session.channelData[1]);
    Enable(IDC_CHANNEL_B, m_Session.channelData[1] && allowed);
    for (int id : {IDC_PATTERN, IDC_SBITS, IDC_CAS, IDC_VOICE})
        Check(id, allowed);
    Check(IDC_GENERAL, true);
    Check(IDC_IMPAIRMENTS, true);
    for (int id : {IDC_PATTERN, IDC_SBITS, IDC_CAS, IDC_VOICE, IDC_GENERAL, IDC_IMPAIRMENTS})
        Enable(id, allowed);
    m_nFontFixed = m_nFontProp = -1;
    m_szPrinter.Empty();
    if (CWnd* run = GetDlgItem(IDC_RUN))
        run->SetWindowText(m_bToPrinter ? u"Печать" : u"В файл");
    SetWindowText(m_bToPrinter ? u"Печать настройки анализатора" : u"Настройка анализатора в файл ");
    return TRUE;
}

// Pattern slots, S-bits and CAS are written inside a channel section, so their boxes are usable
// only while at least one channel is checked. Their check marks are kept while disabled.
void CSettingDlg::OnChannel() {
    const bool any = Checked(IDC_CHANNEL_A) || Checked(IDC_CHANNEL_B);
    for (int id : {IDC_PATTERN, IDC_SBITS, IDC_CAS})
        Enable(id, any);
}

void CSettingDlg::OnGeneral() {
    const bool on = Checked(IDC_GENERAL);
    Enable(IDC_VOICE, on);
    Enable(IDC_IMPAIRMENTS, on);
}

// Reads the check marks, not the enabled state. A disabled box that is still checked does no harm:
// the report looks at the channel parts only inside a checked channel, and at voice and
// impairments only inside the general section.
SettingsParts CSettingDlg::Parts() const {
    SettingsParts p;
    p.channel[0] = Checked(IDC_CHANNEL_A);
    p.channel[1] = Checked(IDC_CHANNEL_B);
    p.patternSlots = Checked(IDC_PATTERN);
    p.sBits = Checked(IDC_SBITS);
    p.cas = Checked(IDC_CAS);
    p.general = Checked(IDC_GENERAL);
    p.voice = Checked(IDC_VOICE);
    p.impairments = Checked(IDC_IMPAIRMENTS);
    return p;
}

// The colour choice goes through the reference into the caller's variable first, because both
// output paths read it from there. The dialog closes afterwards whether the output succeeded or
// not.
void CSettingDlg::OnPrint() {
    m_nColourPrint = Checked(IDC_COLOUR) ? 1 : 0;
    m_bNewSummary = 0;
    if (m_bToPrinter)
        PrintSettings();
    else
        SaveSettings();
    SendMessage(WM_CLOSE);
}

// Leaves the document started and the first page begun when it returns true; PrintSettings must
// then end both. Result -1 shows a message, other negative results end quietly.
bool CSettingDlg::OpenPrinter() {
    const int result = m_pPrint->OpenPrinter(&m_szPrinter);
    if (result == -1) {
        ::MessageBox(m_hWnd, u"Принтер не готов", AppTitle(), MB_ICONERROR);
        return false;
    }
    if (result < 0)
        return false;
    m_pPrint->StartDocument();
    if (m_nFontFixed < 0 || m_nFontProp < 0) {
        m_nFontFixed = m_pPrint->AddFontSet(u"Courier New", 10, 14);
        m_nFontProp = m_pPrint->AddFontSet(u"Arial", 10, 14);
    }
    // The document has already been started, so it is ended before giving up.
    if (m_nFontFixed < 0 || m_nFontProp < 0) {
        m_pPrint->EndDocument();
        return false;
    }
    if (m_pPrint->IsLandscape())
        m_pPrint->SetMargins(30, 20, 15, 10);
    else
        m_pPrint->SetMargins(50, 30, 10, 10);
    m_pPrint->SetLineSpacing(2);
    // Set before BeginPage, so that the callback is in place when the first page starts.
    m_pPrint->SetPageCallback(ReportPageHeader);
    m_pPrint->BeginPage();
    ReportHeadLines(m_pPrint, m_nFontFixed, m_nFontProp, false);
    return true;
}

void CSettingDlg::PrintSettings() {
    ReportLoadHeFo();
    // The null test must come first, since OpenPrinter uses m_pPrint without checking it.
    if (!m_pPrint || !OpenPrinter())
        return;
    SettingsTarget target;
    target.print = m_pPrint;
    target.colour = m_nColourPrint == 1;
    target.fontFixed = m_nFontFixed;
    target.fontProp = m_nFontProp;
    WriteSettingsReport(m_Session, m_nSecond, Parts(), target);
    m_pPrint->SkipLines(1);
    ReportHeadLines(m_pPrint, m_nFontFixed, m_nFontProp, true);
    m_pPrint->EndLastPage();
    m_pPrint->EndDocument();
    // The print object serves other reports, which install their own.
    m_pPrint->SetPageCallbackOn(false);
}

// Works in a fixed order: get the two names, open the files, write the body, close, collect write
// errors, commit. Errors are gathered in the commit object, and only a successful Commit leads to
// the "saved" message and to the stored file names.
void CSettingDlg::SaveSettings() {
    if (!m_pGlobals)
        return;
    // The report changes its folder as a whole or not at all.
    CReportCommit commit;
    CString own, summary;
    if (!StartFileReport(*m_pGlobals, m_Session.mode == 12, 7, commit, own, summary)) {
        ShowReportFailure(commit, AppTitle());
        return;
    }
    own += u".html";
    summary += u".html";
    // Asked before the files are opened for this report; the answer decides whether Heading writes
    // the title block into the summary.
    m_bNewSummary = !ReportFileHasBytes(summary);
    CPMHTML html[2];
    SettingsTarget target;
    target.colour = m_nColourPrint == 1;
    target.newSummary = m_bNewSummary != 0;
    // For HTML these are values for the writer's m_nFont, not numbers returned by AddFontSet.
    target.fontFixed = 2;
    target.fontProp = 1;
    // A file that cannot be opened is told, never reported as saved.
    const CString names[2] = {own, summary};
    for (int i = 0; i < 2 && !commit.Failed(); ++i) {
        if (!html[i].Open(names[i])) {
            commit.Fail(html[i].OpenError(), names[i]);
            break;
        }
        target.html[i] = &html[i];
        // Bit 0 selects the report's own file and bit 1 the summary, so both open files give 3.
        target.select |= BYTE(1 << i);
    }
    if (!commit.Failed())
        WriteSettingsReport(m_Session, m_nSecond, Parts(), target);
    for (CPMHTML& h : html) {
        h.EndPre();
        h.Close();
    }
    // Checked after Close, so that an error met while closing is counted too.
    for (int i = 0; i < 2; ++i)
        if (html[i].WriteFailed())
            commit.Fail(html[i].WriteError(), names[i]);
    if (!commit.Commit()) {
        ShowReportFailure(commit, AppTitle());
        return;
    }
    m_strOwnFile = own;
    m_strSummaryFile = summary;
    // Needs a backslash after the first character in both names. For "C:\R\a.html" the folder
    // shown is "C:\R" and the file "a.html".
    if (own.Find(u'\\', 1) > 0 && summary.Find(u'\\', 1) > 0) {
        const CString folder = own.Left(own.ReverseFind(u'\\'));
        ::MessageBox(nullptr,
                     CString(u"Сохранено в файлах ") + WithoutFolder(own) + u" и " + WithoutFolder(summary) +
                         u"\nв папке " + folder,
                     AppTitle(), MB_ICONINFORMATION);
    }
}

BOOL CSettingDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
        CL::PM_ExecuteHelp(u"TuningAB");
        return TRUE;
    }
    // Swallows Enter before the dialog handles it; otherwise it would press the default button and
    // start the output.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

LRESULT CSettingDlg::WindowProc(UINT message, WPARAM w, LPARAM l) {
    if (message == WM_HELP) {
        CL::PM_ExecuteHelp(u"TuningAB");
        return TRUE;
    }
    return CDialog::WindowProc(message, w, l);
}

// Does nothing without globals or when the session has nothing to report. The template is
// registered before the dialog is built, and colourPrint carries the user's choice back to the
// caller.
void ShowSettingsReport(CGlobals* globals, int reportSecond, bool toPrinter, int& colourPrint,
                        CPrivatePrint* printer) {
    if (!globals)
        return;
    const SettingsSession session = SettingsSessionOf(*globals);
    if (!session.reportable)
        return;
    RegisterSettingDlgResources();
    CSettingDlg dlg(AfxGetMainWnd(), globals, session, reportSecond, toPrinter, colourPrint, printer);
    dlg.DoModal();
}
