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
    // Font sizes of AddFontSet(face), in points: normal and large.
    int nNormalSize = 10;
    int nLargeSize = 16;

    // The help program's configuration.
    static CPrintConfig Help() { return {}; }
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

    explicit CPrivatePrint(const CPrintConfig& config = CPrintConfig::Help());
    virtual ~CPrivatePrint();
    CPrivatePrint(const CPrivatePrint&) = delete;
    CPrivatePrint& operator=(const CPrivatePrint&) = delete;

    // ---- printer and document
    // 0 ready, -1 printer not ready, the configured Cancel result when the
    // dialog is cancelled. A name given and not empty prints there without
    // a dialog; otherwise the dialog's choice is written back into it.
    int OpenPrinter(CString* pName);
    int StartDocument();
    int BeginPage();
    void NewPage();
    // The page-end call (when on), then EndPage.
    void EndLastPage();
    // EndDoc; the printer context leaves the engine.
    void EndDocument();

    // ---- page callback and picture callback
    void SetPageCallback(PageCallback callback) { m_pageCallback = std::move(callback); }
    // One switch for the calls at the top and at the end of a page.
    void SetPageCallbackOn(bool on) { m_bPageTopCallback = m_bPageEndCallback = on; }
    bool IsPageCallbackOn() const { return m_bPageTopCallback || m_bPageEndCallback; }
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
    // configured sizes; selected at once. -1 when ten sets exist.
    int AddFontSet(const CString& face);
    int AddFontSet(const CString& face, int normalSize, int largeSize);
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
    void SkipLines(int n);
    // A thin black line across the printable width; the position stays.
    void PrintRule();
    // True when the height did not fit and the page was broken.
    bool NeedHeight(int height);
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

    // ---- state the callers read
    int PageCounter() const { return m_nPageCounter; }
    bool IsPagePrinted() const { return m_bPagePrinted; }
    bool InPageBreak() const { return m_bInPageBreak; }
    void SetInPageBreak(bool on) { m_bInPageBreak = on; }
    int LastFailure() const { return m_nLastFailure; }
    CDC& PageDC() { return m_dc; }
    bool IsOpen() const { return m_dc.GetSafeHdc() != nullptr; }

private:
    void PageTopStep();
    void PageBreak();
    bool Fits(int height) const;
    void DrawTextLine(const CString& text, int x, int flags);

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
    int m_anMargins[4];
    std::array<int, MAX_FONT_SETS> m_anVariant;
    int m_nY = 0;
    bool m_bPageTopCallback = false, m_bPageEndCallback = false;
    int m_nLineSpacing = 0;
    int m_nPageCounter = 0;
    int m_nLastFailure = 0;
    HDC m_hPrinter = nullptr;      // the context to attach
    HDC m_hByName = nullptr;       // made by printer name, kept for the object's life
    HDC m_hFromDialog = nullptr;   // made by the dialog for one job, deleted after it
    bool m_bInPageBreak = false;
    int m_nFontSet = -1;
    PageCallback m_pageCallback;
    PictureCallback m_pictureCallback;
    std::vector<std::u16string> m_wrapped;
};
