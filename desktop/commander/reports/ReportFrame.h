// The common frame of the commander's reports: the target switch and colour
// mode, the one print object and the one pair of HTML writers, the report
// options dialog, and the skeleton every view's report follows (options,
// file or printer, title block). A view's report is its body and a few
// flags: it derives from CReportFrame and writes through the output steps,
// which go to the printer or to the selected HTML writers.
#pragma once

#include <PrintBase.h>

#include "HtmlWriter.h"

#include <PrivatePrint.h>
#include <platform/ui.h>

#include <vector>

class CGlobals;

// Target of the report now running: 1 printer, 0 HTML file.
extern BYTE g_bToPrinter;
// Colour mode of the reports: 0 black-and-white, 1 colour; for the program's life.
extern int g_bColorPrint;
// The one print object of the reports is g_PrintBase (PrintBase.h).

// The pair of HTML writers: [0] the report's own file, [1] the folder's
// summary. m_nSelect bit 1 addresses [0], bit 2 addresses [1].
class CTwoHTML {
public:
    CTwoHTML() = default;
    virtual ~CTwoHTML();
    CTwoHTML(const CTwoHTML&) = delete;
    CTwoHTML& operator=(const CTwoHTML&) = delete;

    void WriteText(LPCTSTR text, int flags, int textColour, int backColour);
    // With line breaks before and after, no horizontal spacing.
    void Image(LPCTSTR name, int width, int height);
    // Five colours; the sixth is 0xC0C0C0.
    void SetPalette(COLORREF c0, COLORREF c1, COLORREF c2, COLORREF c3, COLORREF c4);
    // Runs f on each selected writer.
    template <class F>
    void ForEach(F&& f) {
        for (int i = 0; i < 2; ++i)
            if (m_nSelect & (1 << i))
                f(m_Html[i]);
    }

    CPMHTML m_Html[2];
    BYTE m_nSelect = 0;
};
extern CTwoHTML g_TwoHTML;

// The report options dialog (template 353).
class CDlgPrint : public CDialog {
public:
    enum { IDD = 353 };
    static constexpr UINT IDC_FIRST = 1134, IDC_GRAPHS = 1133, IDC_TABLES = 1626, IDC_MONO = 1624,
                          IDC_COLOR = 1625, IDC_PRINT = 1590;
    static constexpr UINT IDI_ICON = 359;

    CDlgPrint();

    // Set by the caller.
    int m_bShowOptions = 0;
    BYTE m_nPulseMode = 0;
    BYTE m_bCustomCaptions = 0;
    CString m_strCaption1, m_strCaption2;
    BYTE m_bKeepOne = 0;
    BYTE m_bColorWithGraphs = 0;
    // Set by the dialog.
    int m_bOK = 0;
    int m_bFirst = 0, m_bGraphs = 0, m_bTables = 0;
    BYTE m_bColorChanged = 0;
    int m_bColor = 0;

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnPrint();
    afx_msg void OnGraphs();
    afx_msg void OnTables();
    afx_msg void OnColorRadio();
    DECLARE_MESSAGE_MAP()

private:
    bool Checked(UINT id) const;
    void Check(UINT id, bool on);
    void UpdateColorChoice();
    HICON m_hIcon = nullptr;
};

// Template 353.
void RegisterDlgPrintResources();

// Where a view's report differs from the common frame.
struct ReportFlags {
    int type = 1;                 // report type index: the file stem
    bool options = true;          // graphs and data-tables check boxes
    bool keepOne = true;
    bool colorWithGraphs = true;
    bool darkQuestion = true;     // ask before a colour print of dark screens
    bool colorTest = true;        // refuse colour on a printer without bit-block transfer
    int headSpacing = 2;          // line spacing of the page's first line
    bool signatures = false;      // signature lines at the end of a print
    bool boxMainTitle = true;     // "Сохранено" box caption: main window title (else the application's)
};

// The colour settings of globals show graphs on the dark background (false
// without settings).
bool ReportDarkScheme(const CGlobals* globals);

class CReportFrame {
public:
    CReportFrame(CWnd* view, CGlobals* globals, const ReportFlags& flags);
    virtual ~CReportFrame() = default;
    CReportFrame(const CReportFrame&) = delete;
    CReportFrame& operator=(const CReportFrame&) = delete;

    // Commands 1610 and 32785 (results), 1615 and 1616 (settings); false
    // for any other command.
    bool OnReportCommand(UINT id);
    // The options dialog, then the print or the file path.
    void RunReport();

    // The per-view report state.
    BYTE m_bLastTarget = 0;
    CString m_szPrinter;
    int m_nFontFixed = -1;
    int m_nFontProp = -1;
    int m_bGraphs = 0, m_bTables = 0;
    BYTE m_bNewSummary = 0;
    CString m_strPicture;
    int m_nPictureWidth = 0, m_nPictureHeight = 0;
    // The files the last file report wrote whole (own, summary, picture,
    // then what the report added).
    std::vector<CString> m_Written;

protected:
    // A file the report wrote whole besides its HTML and its picture (an
    // extra picture); listed as saved after them.
    void AddWrittenFile(const CString& path) { m_ExtraWritten.push_back(path); }

    // ---- what a view supplies
    virtual void SetUpDialog(CDlgPrint&) {}
    // After the options: false stops (a view's channel check).
    virtual bool CheckBeforeOutput() { return true; }
    // On paper only: false prints nothing.
    virtual bool HasPrintout() { return true; }
    // The session's graphs are on the dark background (the colour settings
    // of the view's CGlobals).
    virtual bool IsDarkScheme() { return ReportDarkScheme(m_pGlobals); }
    // Saves the graph picture as file; true with its size.
    virtual bool SavePicture(const CString& /*file*/, int& /*width*/, int& /*height*/) { return false; }
    // The second of the settings report.
    virtual int SettingsSecond() { return 0; }
    // A black-and-white print with graphs: the view's painters take the
    // monochrome colours around the body, and get their own back after it.
    virtual void SwapToMonochrome() {}
    virtual void RestoreColours() {}
    // The whole body; it writes the title block through WriteTitleBlock.
    virtual void WriteReportBody() = 0;

    bool PrintReport();
    bool SaveReport();

    // ---- output steps to the target g_bToPrinter names
    void Font(int set, int variant);
    void Line(const CString& text, int flags = 2, int textColour = 0, int backColour = 0);
    void EmptyLines(int n = 1);
    // A framed table: header texts of columns, then rows, then its end. On
    // paper the header rows are printed again after a page break; cell
    // alignments are 0 left, 1 centre, 2 right; colours are palette indexes.
    void BeginTable(int columns, const CString* head);
    // The same with widths in characters (null: from the header texts; head
    // may be null then), x device units right of the margin on paper (the
    // print object's next-table position places a table beside the one
    // before), and a caption printed once above the table (none when empty).
    void BeginTable(int columns, const CString* head, const int* widths, int xOffset,
                    const CString& caption = CString());
    void TableRow(const CString* cells, const int* alignments, const BYTE* backColours);
    void TableRow(const CString* cells, const int* alignments, const BYTE* backColours, const BYTE* textColours);
    void EndTable();
    // Raw lines of a PRE block in HTML; nothing on paper.
    void BeginPre();
    void EndPre();
    // Narrows the HTML selection to the own file around single lines.
    void SelectOwnOnly(bool on);
    // The title block: model and serial, session, comment.
    void WriteTitleBlock();
    // The channel shown in the view, last of 0 and 1 present (-1 none).
    virtual int ReportedChannel() { return -1; }

    CWnd* m_pView;
    CGlobals* m_pGlobals;
    ReportFlags m_Flags;

private:
    void ShowSaved(const CString& own, const CString& summary);
    int m_nTableColumns = 0;
    BYTE m_nSavedSelect = 0;
    std::vector<CString> m_ExtraWritten; // of the report being saved
};

// The main window's title, or the application title when there is none.
CString ReportMainTitle();
CString ReportAppTitle();
