// The report frame: globals, the writer pair, the options dialog and the
// common report skeleton.
#include "ReportFrame.h"

#include "CL.h"
#include "Globals.h"
#include "GlobalsReports.h"
#include "MainSource.h"
#include "ReportCommit.h"
#include "ReportHooks.h"
#include "SettingsReport.h"

#include <platform/hwnd.h>
#include <platform/kernel.h>
#include <platform/msgbox.h>

#include <algorithm>

namespace {
// The raster capability of bit-block transfer (RC_BITBLT).
constexpr int kRasterBitBlt = 0x0001;
} // namespace

// The target of the output steps below: 1 sends them to g_PrintBase, another value to g_TwoHTML.
// OnReportCommand sets it before a report runs.
BYTE g_bToPrinter = 0;
// 1 for colour, 0 for black and white. It outlives the dialog, so the next report starts with the
// last choice.
int g_bColorPrint = 0;

// One pair of writers shared by the reports: m_Html[0] is the report's own file, m_Html[1] the
// summary. Bit 0 and bit 1 of m_nSelect stand for them.
CTwoHTML g_TwoHTML;

bool ReportDarkScheme(const CGlobals* globals) {
    return globals && globals->m_pGeneralReg && globals->m_pGeneralReg->bDarkGraphs != 0;
}

CString ReportAppTitle() {
    CWinApp* app = AfxGetApp();
    return app && app->m_pszAppName ? CString(app->m_pszAppName) : CString();
}

// A main window that is missing or has an empty title gives the application's name instead.
CString ReportMainTitle() {
    HWND main = q5::GetMainWindow();
    const CString title = main && ::IsWindow(main) ? CString(q5::GetWindowTitle(main)) : CString();
    return title.IsEmpty() ? ReportAppTitle() : title;
}

namespace {
// The report's first line (and its printed document's title): the
// instrument and the kind of the session.
CString ReportTitleLine(CGlobals& g) {
    // This text stays in the title when the session has no source to name its kind.
    CString kind = u"НЕКОРРЕКТНО";
    if (g.m_pSource)
        g.m_pSource->GetShortDataType(kind);
    return CString(u"Zentor Q-5 №") + GetSessionSerial(g) + u"    " + kind;
}
} // namespace

// ---- CTwoHTML -------------------------------------------------------------------

CTwoHTML::~CTwoHTML() = default;

void CTwoHTML::WriteText(LPCTSTR text, int flags, int textColour, int backColour) {
    ForEach([&](CPMHTML& h) { h.WriteText(text, flags, textColour, backColour); });
}

void CTwoHTML::Image(LPCTSTR name, int width, int height) {
    ForEach([&](CPMHTML& h) { h.Image(name, width, height, true, 0); });
}

void CTwoHTML::SetPalette(COLORREF c0, COLORREF c1, COLORREF c2, COLORREF c3, COLORREF c4) {
    ForEach([&](CPMHTML& h) { h.SetPalette(c0, c1, c2, c3, c4, 0xC0C0C0); });
}

// ---- CDlgPrint ------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgPrint, CDialog)
    ON_BN_CLICKED(CDlgPrint::IDC_PRINT, &CDlgPrint::OnPrint)
    ON_BN_CLICKED(CDlgPrint::IDC_GRAPHS, &CDlgPrint::OnGraphs)
    ON_BN_CLICKED(CDlgPrint::IDC_TABLES, &CDlgPrint::OnTables)
    ON_BN_CLICKED(CDlgPrint::IDC_MONO, &CDlgPrint::OnColorRadio)
    ON_BN_CLICKED(CDlgPrint::IDC_COLOR, &CDlgPrint::OnColorRadio)
END_MESSAGE_MAP()

CDlgPrint::CDlgPrint() : CDialog(IDD, nullptr) {
    m_hIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(IDI_ICON) : nullptr;
}

bool CDlgPrint::Checked(UINT id) const {
    return ::IsDlgButtonChecked(m_hWnd, int(id)) == BST_CHECKED;
}

void CDlgPrint::Check(UINT id, bool on) {
    ::CheckDlgButton(m_hWnd, int(id), on ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CDlgPrint::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_hIcon) {
        SetIcon(m_hIcon, TRUE);
        SetIcon(m_hIcon, FALSE);
    }
    Check(IDC_FIRST, true);
    Check(IDC_GRAPHS, true);
    Check(IDC_TABLES, true);
    // The colour starts from the last choice made; the other boxes start ticked each time.
    m_bColor = g_bColorPrint;
    Check(IDC_MONO, m_bColor == 0);
    Check(IDC_COLOR, m_bColor == 1);
    ::SetDlgItemText(m_hWnd, int(IDC_PRINT), g_bToPrinter == 1 ? u"Печать" : u"В файл");
    SetWindowText(g_bToPrinter == 1 ? u"Печать результатов " : u"В файл результаты ");
    // Cleared here and set only by OnPrint, so a dialog left by any other way keeps m_bOK at 0,
    // which is what RunReport tests.
    m_bOK = m_bFirst = m_bGraphs = m_bTables = 0;
    m_bColorChanged = 0;

    auto show = [this](UINT id, bool on) {
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(on ? SW_SHOW : SW_HIDE);
    };
    auto enable = [this](UINT id, bool on) {
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(on);
    };
    // The pulse mode and the custom captions need their boxes even when the report has no options
    // of its own.
    show(IDC_GRAPHS, m_bShowOptions || m_nPulseMode || m_bCustomCaptions);
    show(IDC_TABLES, m_bShowOptions || m_nPulseMode);
    if (m_nPulseMode != 0) {
        ::SetDlgItemText(m_hWnd, int(IDC_FIRST), u"Форма импульса");
        ::SetDlgItemText(m_hWnd, int(IDC_GRAPHS), u"Осциллограмма");
        // Bit 1 of the pulse mode allows the second box and bit 0 the first: mode 1 leaves only
        // the first usable, mode 2 only the second, mode 3 both. A box that is not allowed is
        // cleared as well as disabled, so OnPrint reads it as off.
        if (!(m_nPulseMode & 2)) {
            Check(IDC_GRAPHS, false);
            enable(IDC_GRAPHS, false);
        }
        if (!(m_nPulseMode & 1)) {
            Check(IDC_FIRST, false);
            enable(IDC_FIRST, false);
        }
        show(IDC_FIRST, true);
    }
    // This comes after the pulse mode, so the custom captions replace its texts when both are set.
    if (m_bCustomCaptions) {
        ::SetDlgItemText(m_hWnd, int(IDC_FIRST), m_strCaption1);
        show(IDC_FIRST, true);
        ::SetDlgItemText(m_hWnd, int(IDC_GRAPHS), m_strCaption2);
    }
    return TRUE;
}

// Without graphs the radio buttons show black and white and are disabled, but m_bColor keeps the
// user's choice, so ticking the graphs again brings it back.
void CDlgPrint::UpdateColorChoice() {
    if (!m_bColorWithGraphs)
        return;
    const bool graphs = Checked(IDC_GRAPHS);
    Check(IDC_MONO, !graphs || m_bColor == 0);
    Check(IDC_COLOR, graphs && m_bColor == 1);
    for (UINT id : {IDC_MONO, IDC_COLOR})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(graphs);
}

// The box has already changed when this runs. Clearing the last ticked box ticks the other one, so
// with m_bKeepOne a report cannot end up with neither; OnTables does the same the other way round.
void CDlgPrint::OnGraphs() {
    if (m_bKeepOne && !Checked(IDC_GRAPHS))
        Check(IDC_TABLES, true);
    UpdateColorChoice();
}

void CDlgPrint::OnTables() {
    if (m_bKeepOne && !Checked(IDC_TABLES))
        Check(IDC_GRAPHS, true);
    UpdateColorChoice();
}

void CDlgPrint::OnColorRadio() {
    m_bColor = Checked(IDC_COLOR) ? 1 : 0;
}

void CDlgPrint::OnPrint() {
    m_bOK = 1;
    m_bFirst = Checked(IDC_FIRST);
    m_bGraphs = Checked(IDC_GRAPHS);
    m_bTables = Checked(IDC_TABLES);
    // A colour tied to the graphs is taken over only when graphs are put out. m_bColorChanged then
    // makes RunReport forget the printer and its fonts.
    if ((!m_bColorWithGraphs || m_bGraphs) && m_bColor != g_bColorPrint) {
        g_bColorPrint = m_bColor;
        m_bColorChanged = 1;
    }
    EndDialog(IDOK);
}

// CDlgPrint names its template only by IDD, so this has to run before the first dialog is shown.
// Positions and sizes are in dialog units.
void RegisterDlgPrintResources() {
    q5::ui::DialogTemplate t;
    t.id = CDlgPrint::IDD;
    t.caption = u"Печать результатов";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    t.fontFace = u"Microsoft Sans Serif";
    t.fontSize = 9;
    t.cx = 132;
    t.cy = 115;
    const DWORD shown = WS_VISIBLE, tab = WS_TABSTOP;
    auto& i = t.items;
    // 1624 is 66 units wide (not 56) and 1626 118 (not 103): the layer's face
    // would cut "Черно-белое" and "Выводить таблицы данных".
    i.push_back({u"BUTTON", CDlgPrint::IDC_MONO, u"Черно-белое", 11, 14, 66, 10,
                 shown | BS_AUTORADIOBUTTON | WS_GROUP | tab, 0});
    i.push_back({u"BUTTON", CDlgPrint::IDC_COLOR, u"Цветное", 80, 14, 42, 10, shown | BS_AUTORADIOBUTTON, 0});
    i.push_back({u"BUTTON", UINT(-1), u"Представление", 4, 4, 125, 26, shown | BS_GROUPBOX, 0});
    // Made without WS_VISIBLE: the box stays hidden unless OnInitDialog shows it for a pulse mode
    // or custom captions, which also give it its text.
    i.push_back({u"BUTTON", CDlgPrint::IDC_FIRST, u"Выводить графики", 9, 35, 105, 10,
                 BS_AUTOCHECKBOX | WS_GROUP | tab, 0});
    i.push_back({u"BUTTON", CDlgPrint::IDC_GRAPHS, u"Выводить графики", 9, 45, 105, 10,
                 shown | BS_AUTOCHECKBOX | tab, 0});
    i.push_back({u"BUTTON", CDlgPrint::IDC_TABLES, u"Выводить таблицы данных", 9, 61, 118, 10,
                 shown | BS_AUTOCHECKBOX | tab, 0});
    i.push_back({u"BUTTON", CDlgPrint::IDC_PRINT, u"Печать", 8, 84, 50, 14, shown | BS_PUSHBUTTON | tab, 0});
    i.push_back({u"BUTTON", IDCANCEL, u"Выход", 76, 84, 50, 14, shown | BS_PUSHBUTTON | tab, 0});
    q5::ui::RegisterDialogTemplate(t);
}

// ---- CReportFrame ---------------------------------------------------------------

CReportFrame::CReportFrame(CWnd* view, CGlobals* globals, const ReportFlags& flags)
    : m_pView(view), m_pGlobals(globals), m_Flags(flags) {}

// The result tells whether the command was one of the report's. In each pair one command prints
// (1610, 1615) and the other writes files (32785, 1616); the settings report runs without the
// options dialog.
bool CReportFrame::OnReportCommand(UINT id) {
    switch (id) {
    case 1610:
    case 32785:
        g_bToPrinter = id == 1610 ? 1 : 0;
        RunReport();
        return true;
    case 1615:
    case 1616:
        g_bToPrinter = id == 1615 ? 1 : 0;
        ShowSettingsReport(m_pGlobals, SettingsSecond(), g_bToPrinter != 0, g_bColorPrint, &g_PrintBase);
        return true;
    default:
        return false;
    }
}

void CReportFrame::RunReport() {
    CDlgPrint dialog;
    dialog.m_bShowOptions = m_Flags.options ? 1 : 0;
    dialog.m_bKeepOne = m_Flags.keepOne ? 1 : 0;
    dialog.m_bColorWithGraphs = m_Flags.colorWithGraphs ? 1 : 0;
    // Runs after the flags were copied, so what it sets in the dialog wins over them.
    SetUpDialog(dialog);
    dialog.DoModal();
    if (!dialog.m_bOK)
        return;
    // Another target or colour mode: the printer and the fonts are chosen anew.
    if (dialog.m_bColorChanged || g_bToPrinter != m_bLastTarget) {
        // SaveReport leaves the HTML font numbers 1 and 2 in the font fields. Without this reset a
        // print after a save would take them for font sets of the printer; -1 makes PrintReport
        // add its own.
        m_bLastTarget = g_bToPrinter;
        m_szPrinter.Empty();
        m_nFontFixed = m_nFontProp = -1;
    }
    if (m_Flags.darkQuestion && g_bToPrinter == 1 && g_bColorPrint == 1 && IsDarkScheme() &&
        ::MessageBox(nullptr, u"Печать графиков на темном фоне не рекомендуется.\nПродолжить тем не менее ?",
                     ReportMainTitle(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // A report without options gets 0 for both, whatever the boxes held.
    m_bGraphs = m_Flags.options ? dialog.m_bGraphs : 0;
    m_bTables = m_Flags.options ? dialog.m_bTables : 0;
    if (!CheckBeforeOutput())
        return;
    if (g_bToPrinter == 1)
        PrintReport();
    else
        SaveReport();
}

// Runs the printed report from opening the printer to the end of the document. Once the printer is
// open, each early return has to call EndDocument first, or the shared g_PrintBase would keep the
// context.
bool CReportFrame::PrintReport() {
    CPrivatePrint& p = g_PrintBase;
    ReportLoadHeFo();
    if (!HasPrintout())
        return false;
    const int opened = p.OpenPrinter(&m_szPrinter);
    // Only -1 is shown as a printer that is not ready; other negative results end the report
    // without a message.
    if (opened == -1) {
        ::MessageBox(nullptr, u"Принтер не готов", ReportAppTitle(), MB_OK | MB_ICONERROR);
        return false;
    }
    if (opened < 0)
        return false;
    if (m_Flags.colorTest && g_bColorPrint == 1 && !(p.PageDC().GetDeviceCaps(RASTERCAPS) & kRasterBitBlt)) {
        ::MessageBox(nullptr, CString(u"Программа не поддерживает цветную печать\n на принтере ") + m_szPrinter,
                     ReportMainTitle(), MB_OK | MB_ICONERROR);
        // The printer stays chosen; its context leaves the engine.
        p.EndDocument();
        return false;
    }
    if (m_pGlobals)
        p.SetDocumentTitle(ReportTitleLine(*m_pGlobals));
    p.StartDocument();
    // The font sets are added once and used again by later prints, until RunReport resets the
    // fields to -1.
    if (m_nFontFixed < 0 || m_nFontProp < 0) {
        m_nFontFixed = p.AddFontSet(u"Courier New", 10, 14);
        m_nFontProp = p.AddFontSet(u"Arial", 10, 14);
    }
    if (m_nFontFixed < 0 || m_nFontProp < 0) {
        p.EndDocument();
        return false;
    }
    p.SetLineSpacing(m_Flags.headSpacing);
    // Set before BeginPage, so that the callback is in force from the first page on.
    p.SetPageCallback(ReportPageHeader);
    p.SetPageCallbackOn(true);
    p.BeginPage();
    // The wider or narrower spacing holds only for the start of the page; the heading lines and
    // the body are printed with spacing 1, one empty line between them.
    if (m_Flags.headSpacing != 1) {
        p.SetLineSpacing(1);
        ReportHeadLines(&p, m_nFontFixed, m_nFontProp, false);
        p.SkipLines(1);
    } else {
        ReportHeadLines(&p, m_nFontFixed, m_nFontProp, false);
    }
    // Colours are swapped only for graphs printed in black and white. No return may come between
    // the swap and RestoreColours, or the swapped colours would stay.
    const bool monochrome = g_bColorPrint == 0 && m_bGraphs;
    if (monochrome)
        SwapToMonochrome();
    WriteReportBody();
    if (monochrome)
        RestoreColours();
    if (m_Flags.signatures)
        ReportHeadLines(&p, m_nFontFixed, m_nFontProp, true);
    p.EndLastPage();
    p.EndDocument();
    // g_PrintBase also serves other reports, such as the settings report, which must not inherit
    // this page header.
    p.SetPageCallbackOn(false);
    return true;
}

namespace {

// Without a backslash ReverseFind gives -1, so Mid starts at 0 and returns the whole text.
CString NameOnly(const CString& path) {
    return path.Mid(path.ReverseFind(u'\\') + 1);
}

// A backslash in first place does not count: "\a.html" has no folder, "R\a.html" has one.
bool HasFolder(const CString& path) {
    return path.GetLength() > 1 && path.Mid(1).Find(u'\\') >= 0;
}

} // namespace

// Writes the report to its own HTML file and to the session's summary, with a picture if graphs
// are wanted. The order matters: the commit starts and numbers the report, the writers open, the
// picture is made before the body that refers to it, the writers close, and only then does Commit
// give the files their names.
bool CReportFrame::SaveReport() {
    m_Written.clear();
    m_ExtraWritten.clear();
    if (!m_pGlobals)
        return false;
    const CString caption = m_Flags.boxMainTitle ? ReportMainTitle() : ReportAppTitle();
    // The report changes its folder as a whole or not at all.
    CReportCommit commit;
    // On a return without a successful Commit, the destructor of commit undoes what was begun.
    CString stem, summary;
    if (!StartFileReport(*m_pGlobals, m_pGlobals->m_Mode == 12, m_Flags.type, commit, stem, summary)) {
        ShowReportFailure(commit, caption);
        return false;
    }
    const CString own = stem + u".html";
    const CString picture = stem + u".bmp";
    summary += u".html";
    // Asked before the summary is opened for writing; an absent or empty one counts as new, and
    // WriteTitleBlock then writes the heading into it too.
    m_bNewSummary = ReportFileHasBytes(summary) ? 0 : 1;

    CTwoHTML& two = g_TwoHTML;
    two.m_nSelect = 0;
    const CString names[2] = {own, summary};
    for (int i = 0; i < 2; ++i) {
        if (!two.m_Html[i].Open(names[i])) {
            // Nothing of this report is saved: the file's error, not "saved".
            commit.Fail(two.m_Html[i].OpenError(), names[i]);
            break;
        }
        two.m_nSelect |= BYTE(1 << i);
    }
    if (commit.Failed()) {
        two.m_nSelect = 0;
        // Both writers are closed before the rollback, so none of them still holds a file that
        // Rollback is about to remove.
        for (CPMHTML& h : two.m_Html)
            h.Close();
        commit.Rollback();
        ShowReportFailure(commit, caption);
        return false;
    }
    // In HTML these are the numbers Font puts into m_nFont, not font sets of the printer.
    m_nFontProp = 1;
    m_nFontFixed = 2;

    m_strPicture.Empty();
    if (m_bGraphs) {
        int w = 0, h = 0;
        if (SavePicture(picture, w, h) && w > 0) {
            // Only the name is kept: the picture and the report's own page share the stem and
            // therefore the folder.
            m_strPicture = NameOnly(picture);
            m_nPictureWidth = w;
            m_nPictureHeight = h;
        } else {
            m_bGraphs = 0;
        }
    }
    // A picture that could not be written fails the report (the commit
    // holds why); only a picture that could not be made leaves it without.
    const BYTE selected = two.m_nSelect;
    if (!commit.Failed())
        WriteReportBody();
    two.m_nSelect = selected;
    for (CPMHTML& h : two.m_Html)
        h.Close();
    two.m_nSelect = 0;

    // Asked after Close, so that an error met while closing counts too. Fail keeps the first
    // failure, so a picture's error comes before one of the own file, and that before one of the
    // summary.
    for (int i = 0; i < 2; ++i)
        if (two.m_Html[i].WriteFailed())
            commit.Fail(two.m_Html[i].WriteError(), names[i]);
    // Commit also returns false for a failure noted earlier, so the picture and both writers end
    // in this one message.
    if (!commit.Commit()) {
        ShowReportFailure(commit, caption);
        return false;
    }
    // Filled only after the commit: after a failed report both lists are as empty as they were
    // made at the start, except for extra files the body noted.
    m_Written.push_back(own);
    m_Written.push_back(summary);
    if (!m_strPicture.IsEmpty())
        m_Written.push_back(picture);
    m_Written.insert(m_Written.end(), m_ExtraWritten.begin(), m_ExtraWritten.end());
    // The message names a folder, so it is shown only when both paths have one.
    if (HasFolder(own) && HasFolder(summary))
        ShowSaved(own, summary);
    return true;
}

void CReportFrame::ShowSaved(const CString& own, const CString& /*summary*/) {
    CString text = u"Сохранено в файлах ";
    // Two files give "a.html, b.html"; the folder follows once, taken from the report's own file.
    for (std::size_t i = 0; i < m_Written.size(); ++i)
        text += (i ? u", " : u"") + NameOnly(m_Written[i]);
    text += u"\nв папке ";
    text += own.Left(own.ReverseFind(u'\\'));
    ::MessageBox(nullptr, text, m_Flags.boxMainTitle ? ReportMainTitle() : ReportAppTitle(),
                 MB_OK | MB_ICONINFORMATION);
}

// ---- output steps ---------------------------------------------------------------

void CReportFrame::Font(int set, int variant) {
    // set comes from m_nFontFixed or m_nFontProp, which PrintReport and SaveReport fill for their
    // own target; a number kept from the other target would choose a wrong font.
    if (g_bToPrinter == 1) {
        g_PrintBase.SelectFont(set, variant);
        return;
    }
    g_TwoHTML.ForEach([&](CPMHTML& h) {
        h.m_nFont = set;
        h.m_nStyle = variant;
    });
}

void CReportFrame::Line(const CString& text, int flags, int textColour, int backColour) {
    // The printer takes its colours as bytes, so only values from 0 to 255 arrive there unchanged.
    if (g_bToPrinter == 1)
        g_PrintBase.PrintText(text, flags, 0, BYTE(textColour), BYTE(backColour));
    else
        g_TwoHTML.WriteText(text, flags, textColour, backColour);
}

void CReportFrame::EmptyLines(int n) {
    if (g_bToPrinter == 1)
        g_PrintBase.SkipLines(n);
    else
        g_TwoHTML.ForEach([&](CPMHTML& h) { h.LineBreaks(n); });
}

void CReportFrame::BeginTable(int columns, const CString* head) {
    BeginTable(columns, head, nullptr, 0);
}

void CReportFrame::BeginTable(int columns, const CString* head, const int* widths, int xOffset,
                              const CString& caption) {
    // Kept for TableRow, which has to know how many cells a row has when printing. widths and
    // xOffset matter only to the printer; in HTML they are ignored.
    m_nTableColumns = columns;
    if (g_bToPrinter != 1) {
        g_TwoHTML.ForEach([&](CPMHTML& h) {
            h.BeginTable(columns, 1, 2);
            if (!caption.IsEmpty())
                h.TableCaption(caption, 1);
            h.m_bPreCells = 1;
            if (head)
                h.TableHead(head);
            h.BeginTableBody();
        });
        return;
    }
    // A frame of 1 point, 2 points between the frame and the text.
    CPrivatePrint& p = g_PrintBase;
    p.SetTableFormat(columns, xOffset, 1, 2);
    if (!caption.IsEmpty())
        p.SetTableCaption(caption, 1);
    p.BeginTable(head, widths);
}

void CReportFrame::TableRow(const CString* cells, const int* alignments, const BYTE* backColours) {
    TableRow(cells, alignments, backColours, nullptr);
}

void CReportFrame::TableRow(const CString* cells, const int* alignments, const BYTE* backColours,
                            const BYTE* textColours) {
    if (g_bToPrinter != 1) {
        g_TwoHTML.ForEach([&](CPMHTML& h) { h.TableRow(cells, alignments, backColours, textColours); });
        return;
    }
    // The printer needs one format per column, with alignment 0 where none are given. The count is
    // 0 outside a table, and a negative one is taken as 0.
    std::vector<UINT> formats(std::size_t(std::max(m_nTableColumns, 0)));
    for (std::size_t c = 0; c < formats.size(); ++c)
        formats[c] = CPrivatePrint::CellFormat(alignments ? alignments[c] : 0);
    g_PrintBase.PrintTableRow(cells, formats.data(), backColours, textColours);
}

void CReportFrame::EndTable() {
    m_nTableColumns = 0;
    if (g_bToPrinter == 1)
        g_PrintBase.EndTable();
    else
        g_TwoHTML.ForEach([](CPMHTML& h) {
            h.EndTableBody();
            h.EndTable();
        });
}

// Preformatted blocks exist only in HTML; when printing, this and EndPre do nothing.
void CReportFrame::BeginPre() {
    if (g_bToPrinter != 1)
        g_TwoHTML.ForEach([](CPMHTML& h) { h.BeginPre(); });
}

void CReportFrame::EndPre() {
    if (g_bToPrinter != 1)
        g_TwoHTML.ForEach([](CPMHTML& h) { h.EndPre(); });
}

void CReportFrame::WriteTitleBlock() {
    Font(m_nFontFixed, 0);
    if (!m_pGlobals)
        return;
    CGlobals& g = *m_pGlobals;
    const bool daily = g.m_Mode == 12;
    const CString title = ReportTitleLine(g);

    CString session = daily ? u"Ежедневно с " : u"Сеанс ";
    CString when;
    SYSTEMTIME start{};
    if (const SYSTEMTIME* s = g.GetSysTimeStart())
        start = *s;
    // A session without a start time leaves the year at 0, which CTime cannot hold, so the time
    // falls back to CTime(0).
    const CTime time = start.wYear >= 1900 ? CTime(start, -1) : CTime(0);
    CL::PMDateTimeFormatC(&time, when, 0);
    session += when;
    const UINT length = g.m_pSource ? g.m_pSource->GetSavedSeconds() : 0;
    // A length of 0 seconds, also that of a session without a source, is left out of the line.
    if (length != 0) {
        CString duration;
        CL::PMGetDayHourMin(length, duration, false);
        session += u"   " + duration;
    }
    CString comment;
    g.ReadInfoFile(daily, comment);

    // In HTML the block goes into the summary only when the summary is new.
    const bool ownOnly = g_bToPrinter != 1 && !m_bNewSummary;
    auto line = [&](const CString& text) {
        // The selection is narrowed for this one line and put back at once, so whatever follows
        // the block goes to both files again.
        SelectOwnOnly(ownOnly);
        Line(text, 2, 0, 0);
        SelectOwnOnly(false);
    };
    line(title);
    line(session);
    // The comment is free text: in HTML its markup characters are escaped so that they show as
    // typed, while the printer takes it as it is.
    if (!comment.IsEmpty())
        line(g_bToPrinter == 1 ? comment : HtmlEscapeMarkup(comment));
}

// With both files selected, on saves 3 and leaves 1; off puts 3 back and clears the saved value,
// so a further off, or one without an on, changes nothing. Calls do not nest: a second on would
// save the narrowed 1, and the summary would stay deselected.
void CReportFrame::SelectOwnOnly(bool on) {
    if (on) {
        m_nSavedSelect = g_TwoHTML.m_nSelect;
        g_TwoHTML.m_nSelect &= 1;
    } else if (m_nSavedSelect) {
        g_TwoHTML.m_nSelect = m_nSavedSelect;
        m_nSavedSelect = 0;
    }
}
