// The desktop programs' page printer: one printer context per job, opened by
// a remembered printer name or through the print dialog; document and
// pages; margins in points; font sets; text lines with a page callback;
// word-wrapped paragraphs, picture lines, multi-line labels, lines and
// pictures. Every length in points becomes device units with
// MulDiv(value, LOGPIXELSX or LOGPIXELSY, 72) of the page.
//
// The commander and the help program print through this one engine; a
// CPrintConfig holds where the two differ.
#pragma once

#include <platform/gdi.h>
#include <platform/print.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

struct CPrintConfig {
    // Margins in points at construction: left, top, right, bottom.
    int anMargins[4] = {50, 40, 20, 35};
    // Margins of ResetMargins: fixed, or by the page's orientation.
    bool bFixedResetMargins = true;
    int anResetMargins[4] = {50, 25, 5, 20};           // fixed, or portrait
    int anLandscapeMargins[4] = {30, 20, 15, 10};      // landscape
    // The text whose height is the line height of a font.
    const char16_t* pszLineProbe = u"A";
    // Print dialog: flags and largest page number; the result of Cancel.
    DWORD dwDialogFlags = 0x100004;
    int nDialogMaxPage = 1;
    int nCancelResult = -1;
    // The margins follow the orientation of the printer chosen in the dialog.
    bool bResetMarginsOnOpen = false;
    // Characters of the chosen printer's name written back; 0 for all.
    int nNameLimit = 0;
    // Font sizes of AddFontSet(face), in points: normal and large.
    int nNormalSize = 10;
    int nLargeSize = 16;
    // A font set of this face made at construction (none when null): the
    // default set, in the sizes above.
    const char16_t* pszDefaultFace = nullptr;
    // SetPageCallback switches the page-top call on, and the page-end call
    // on a page not wider than high; otherwise the caller switches both.
    bool bCallbackSwitchesOn = false;

    // The help program's configuration.
    static CPrintConfig Help() { return {}; }
    // The commander's.
    static CPrintConfig Commander() {
        CPrintConfig c;
        c.bFixedResetMargins = false;
        const int portrait[4] = {50, 30, 10, 10};
        std::copy(portrait, portrait + 4, c.anResetMargins);
        c.pszLineProbe = u"0Y";
        c.dwDialogFlags = 0x10000C;
        c.nCancelResult = -2;
        c.bResetMarginsOnOpen = true;
        c.nNameLimit = 127;
        c.nLargeSize = 14;
        c.pszDefaultFace = u"System";
        c.bCallbackSwitchesOn = true;
        return c;
    }
};

class CPrivatePrint {
public:
    // (print object, page number, at top of the page)
    using PageCallback = std::function<void(CPrivatePrint*, int, bool)>;
    // (print object, picture size converted horizontally or -1 when the page
    // is not printed, picture size converted vertically, first line on page)
    using PictureCallback = std::function<void(CPrivatePrint*, int, int, bool)>;

    static constexpr int MAX_FONT_SETS = 10;
    static constexpr int MAX_WRAPPED_LINES = 64;
    static constexpr int MAX_LABEL_LINES = 16;
    static constexpr int FAILURE_START_PAGE = 7;
    static constexpr int FAILURE_CREATE_DC = 8;
    static constexpr int PALETTE_SIZE = 6;
    static constexpr int HEADER_CELL_CHARS = 64;  // with the terminator

    explicit CPrivatePrint(const CPrintConfig& config = CPrintConfig::Help());
    virtual ~CPrivatePrint();
    CPrivatePrint(const CPrivatePrint&) = delete;
    CPrivatePrint& operator=(const CPrivatePrint&) = delete;

    const CPrintConfig& Config() const { return m_config; }

    // ---- printer and document
    // 0 ready, -1 printer not ready, the configured Cancel result when the
    // dialog is cancelled. A name given and not empty prints there without
    // a dialog (a name other than the one the context was made for makes a
    // new one); otherwise the dialog's choice is written back into it.
    // largestPage < 0 takes the configured largest page number.
    int OpenPrinter(CString* pName, int largestPage = -1);
    // Takes a context made elsewhere (a printer file context, a recording
    // context) for the next job instead of a printer by name or dialog. The
    // engine never deletes it. 0, or -1 without a context.
    int AttachPrinter(HDC dc);
    // The document's name (a PDF's Title) for the next StartDocument: the
    // report's or part's title. Empty: the program's title string, else its
    // name.
    void SetDocumentTitle(const CString& title) { m_strDocumentTitle = title; }
    // StartDoc: 0, or -1 when the document could not be started (the last
    // error says why).
    int StartDocument();
    int BeginPage();
    void NewPage();
    // The page-end call (when on), then EndPage.
    void EndLastPage();
    // EndDoc; the printer context leaves the engine. False when the document
    // could not be finished (the last error says why).
    bool EndDocument();

    // ---- page callback and picture callback
    // Installs the callback; in the commander's configuration it also
    // switches the page-top call on, and the page-end call on a portrait page.
    void SetPageCallback(PageCallback callback);
    // One switch for the calls at the top and at the end of a page.
    void SetPageCallbackOn(bool on) { m_bPageTopCallback = m_bPageEndCallback = on; }
    bool IsPageCallbackOn() const { return m_bPageTopCallback || m_bPageEndCallback; }
    bool IsPageTopCallbackOn() const { return m_bPageTopCallback; }
    bool IsPageEndCallbackOn() const { return m_bPageEndCallback; }
    void SetPictureCallback(PictureCallback callback) { m_pictureCallback = std::move(callback); }

    // ---- geometry
    void SetMargins(int left, int top, int right, int bottom);
    void ResetMargins();
    CRect GetMargins() const;       // device units: left, top, right, bottom
    CSize GetPageSize() const { return CSize(m_nPageWidth, m_nPageHeight); }
    CSize GetPrintableSize() const;
    bool IsLandscape() const { return m_nPageWidth > m_nPageHeight; }
    int GetY() const { return m_nY; }
    void SetY(int y) { m_nY = y; }
    void MoveY(int d) { m_nY += d; }
    void SkipPoints(int n) { m_nY += PointsToDeviceY(n); }
    void SetLineSpacing(int points) { m_nLineSpacing = points; }
    int PointsToDeviceX(int points) const;
    int PointsToDeviceY(int points) const;

    // ---- fonts
    // A set of four fonts (normal, bold, large, large bold) of the face in the
    // configured sizes; selected at once. A set of the same face and sizes
    // is answered again (its fonts remade when the page's resolution
    // changed); -1 when ten other sets exist.
    int AddFontSet(const CString& face);
    int AddFontSet(const CString& face, int normalSize, int largeSize);
    // The two sets of every report: "Courier New" and "Arial", 10 and 14
    // points; the second is -1 when the first is.
    std::pair<int, int> AddReportFontSets();
    int FontSetCount() const { return m_nFontSets; }
    // The set made at construction, -1 without one.
    int DefaultFontSet() const { return m_nDefaultFontSet; }
    void SelectFontSet(int set);
    void SelectFont(int set, int variant);
    // The current set and its variant.
    void GetFont(int& set, int& variant) const;
    CSize GetTextSize(const CString& text) const;
    int GetLineHeight() const { return m_nLineHeight; }

    // ---- output
    // flags: 1 centred, 4 right-aligned, 8 no line advance. A picture size
    // above 0 prints a picture line through the picture callback instead.
    void PrintText(const CString& text, int flags, int xPoints = 0, int pictureSize = 0);
    // A text line in palette colours: a text colour index other than 0
    // colours the text, a background index other than 0 fills behind it.
    void PrintText(const CString& text, int flags, int xPoints, BYTE textColor, BYTE backColor);
    void SkipLines(int n);
    // A thin black line across the printable width; the position stays.
    void PrintRule();
    // A line at the print position from start to start + length widths of
    // "A" right of the left margin (to the right margin when length is 0),
    // width in points converted vertically; the position stays.
    void PrintRule(int penStyle, int length, int start, int widthPoints, COLORREF color);
    // True when the height did not fit and the page was broken; a test only
    // answers, without callbacks or a break.
    bool NeedHeight(int height, bool test = false);
    // NeedHeight of n lines of "A" with the line spacing.
    bool NeedLines(int n, bool test = false);
    // Wraps a paragraph into at most 64 lines of the width (device units);
    // answers their height.
    int WrapText(const std::u16string& text, int width);
    const std::vector<std::u16string>& WrappedLines() const { return m_wrapped; }
    void PrintWrapped(int x);
    // A line in points from the print position, with a pen weighted by the
    // line's direction; nothing for a line of zero length.
    void PrintLine(int xBase, int penWidth, COLORREF color, int x1, int y1, int x2, int y2);
    // Width of that pen in device units: the width converted both ways,
    // weighted by the line's horizontal and vertical extents.
    int LinePenWidth(int penWidth, int x1, int y1, int x2, int y2) const;
    static int WeightedPenWidth(int penWidth, int dpiX, int dpiY, int x1, int y1, int x2, int y2);
    // A label cut at each "`" into at most 16 lines, centred vertically on
    // y; answers the height used in points.
    int PrintMultiLine(int xBase, bool rightAligned, const std::string& text, int x, int y);
    // The picture one pixel to one point; its bottom-right corner, or
    // (-1, -1) without bits.
    CPoint PrintPicture(const BITMAPINFOHEADER& info, const void* bits, int x, int y);

    // ---- framed tables
    // Colours of table cells and texts by index.
    COLORREF m_Palette[PALETTE_SIZE];
    // The x offset right of the current table (device units), for a table
    // placed beside it; callers read it and set it back to 0.
    int m_nNextTableX = 0;
    // Columns, x offset (device units), frame width and cell inset (points).
    void SetTableFormat(int columns, int xOffset, int frameWidth, int cellInset);
    // Printed once above the next table, in the given font variant.
    void SetTableCaption(const CString& caption, int variant);
    // headers: one text per column, lines separated by CR LF, or null;
    // widths: characters per column, or null (then taken from the headers).
    void BeginTable(const CString* headers, const int* widths);
    // One row of one text line; formats are DrawText flags per column
    // (centred when null); the colour indexes count only with formats.
    void PrintTableRow(const CString* cells, const UINT* formats = nullptr, const BYTE* backColors = nullptr,
                       const BYTE* textColors = nullptr);
    void EndTable();
    // The cell format of the reports' alignment codes: 1 centred, 2 right,
    // any other value left; one line, "&" drawn as it stands.
    static UINT CellFormat(int alignment);
    int TableColumns() const { return m_nTableColumns; }
    int TableWidth() const { return m_nTableWidth; }
    int TableHeaderRows() const { return m_nHeaderRows; }
    const std::vector<int>& ColumnWidths() const { return m_columnWidths; }
    int HalfFrameX() const { return m_nHalfFrameX; }
    int HalfFrameY() const { return m_nHalfFrameY; }

    // ---- state the callers read
    int PageCounter() const { return m_nPageCounter; }
    bool IsPagePrinted() const { return m_bPagePrinted; }
    bool InPageBreak() const { return m_bInPageBreak; }
    void SetInPageBreak(bool on) { m_bInPageBreak = on; }
    int LastFailure() const { return m_nLastFailure; }
    CDC& PageDC() { return m_dc; }
    const CDC& PageDC() const { return m_dc; }
    bool IsOpen() const { return m_dc.GetSafeHdc() != nullptr; }

private:
    struct FontSetKey {
        std::u16string face;
        int normal = 0, large = 0;
        int dpi = 0;  // the resolution the fonts were made for
    };
    void MakeFontSet(int set);
    void PageTopStep();
    void PageBreak();
    bool Fits(int height) const;
    void DrawTextLine(const CString& text, int x, int flags, BYTE textColor = 0, BYTE backColor = 0);
    int TextX(const CString& text, int flags, int xPoints) const;
    void PrintTableHeader();
    void FrameLine();
    void PrintCells(const CString* cells, const UINT* formats, const BYTE* backColors, const BYTE* textColors);
    void DropTable();
    void ReleasePrinterByName();

    CPrintConfig m_config;
    WORD m_nFirstPage = 0;
    WORD m_nLastPage = 0xFFFF;
    bool m_bPagePrinted = true;
    bool m_bFirstLineOnPage = false;
    int m_nLineHeight = 0;
    CDC m_dc;
    int m_nFontSets = 0;
    int m_nPageWidth = 0, m_nPageHeight = 0;
    std::array<std::array<CFont, 4>, MAX_FONT_SETS> m_fonts;
    std::array<FontSetKey, MAX_FONT_SETS> m_fontKeys;
    int m_anMargins[4];
    std::array<int, MAX_FONT_SETS> m_anVariant;
    int m_nY = 0;
    bool m_bPageTopCallback = false, m_bPageEndCallback = false;
    int m_nLineSpacing = 0;
    int m_nPageCounter = 0;
    int m_nLastFailure = 0;
    HDC m_hPrinter = nullptr;      // the context to attach
    HDC m_hByName = nullptr;       // made by printer name, kept until another name is asked for
    CString m_strDocumentTitle;
    CString m_strByName;           // the name m_hByName was made for
    HDC m_hFromDialog = nullptr;   // made by the dialog for one job, deleted after it
    bool m_bInPageBreak = false;
    int m_nFontSet = -1;
    int m_nDefaultFontSet = -1;
    PageCallback m_pageCallback;
    PictureCallback m_pictureCallback;
    std::vector<std::u16string> m_wrapped;
    // The current table.
    int m_nTableColumns = 0;
    int m_nTableWidth = 0;
    int m_nTableX = 0;
    int m_nHeaderRows = 0;
    std::vector<int> m_columnWidths;
    std::vector<std::array<char16_t, HEADER_CELL_CHARS>> m_headerCells;
    int m_nHalfFrameX = 0, m_nHalfFrameY = 0;
    int m_nCellInset = 0;
    CString m_strCaption;
    int m_nCaptionVariant = 0;
};
