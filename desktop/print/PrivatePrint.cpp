// The page printer of the desktop programs.
#include "PrivatePrint.h"

#include <platform/codepage.h>
#include <platform/commdlg.h>
#include <platform/winapp.h>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr UINT kDocumentNameString = 0xE000;

} // namespace

CPrivatePrint::CPrivatePrint(const CPrintConfig& config) : m_config(config) {
    std::copy(std::begin(config.anMargins), std::end(config.anMargins), m_anMargins);
    // -1 means no variant picked yet; SelectFontSet then takes variant 0.
    m_anVariant.fill(-1);
    // Index 0 doubles as "no colour given" wherever a palette index is passed, so its white cannot
    // be asked for as a text colour.
    const COLORREF palette[PALETTE_SIZE] = {RGB(255, 255, 255), RGB(192, 192, 0), RGB(240, 0, 0),
                                            RGB(0, 192, 0),     RGB(0, 0, 128),   RGB(192, 192, 192)};
    std::copy(std::begin(palette), std::end(palette), m_Palette);
    // No printer yet: the default set's sizes convert to 0, the face's own
    // height; StartDocument remakes it for the page.
    if (config.pszDefaultFace)
        m_nDefaultFontSet = AddFontSet(config.pszDefaultFace);
}

CPrivatePrint::~CPrivatePrint() {
    // The context leaves m_dc before it is deleted, so that the wrapper does not keep or delete a
    // dead handle.
    m_dc.Detach();
    if (m_hFromDialog)
        ::DeleteDC(m_hFromDialog);
    ReleasePrinterByName();
}

// ---- printer and document ----------------------------------------------------

void CPrivatePrint::ReleasePrinterByName() {
    // Both m_dc and m_hPrinter may refer to this context, so each lets go of it before DeleteDC.
    if (!m_hByName)
        return;
    if (m_dc.GetSafeHdc() == m_hByName)
        m_dc.Detach();
    if (m_hPrinter == m_hByName)
        m_hPrinter = nullptr;
    ::DeleteDC(m_hByName);
    m_hByName = nullptr;
    m_strByName.Empty();
}

// With a name, the context is made for that printer or reused; otherwise the print dialog asks.
// Returns 0 with m_dc attached, -1 on failure, or the configured result when the dialog is
// cancelled. A cancel returns before anything of an earlier job is touched.
int CPrivatePrint::OpenPrinter(CString* pName, int largestPage) {
    HDC made = nullptr;
    if (pName && !pName->IsEmpty()) {
        // A context made for another printer is replaced.
        if (m_hByName && m_strByName != *pName)
            ReleasePrinterByName();
        if (!m_hByName) {
            m_hByName = ::CreateDC(u"WINSPOOL", pName->GetString(), nullptr, nullptr);
            if (!m_hByName) {
                m_nLastFailure = FAILURE_CREATE_DC;
                return -1;
            }
            m_strByName = *pName;
        }
        // This path leaves the page range and the margins as they were; only the dialog path sets
        // them.
        m_hPrinter = m_hByName;
    } else {
        CPrintDialog dialog(FALSE, m_config.dwDialogFlags);
        dialog.m_pd.nMaxPage = WORD(largestPage >= 0 ? largestPage : m_config.nDialogMaxPage);
        if (dialog.DoModal() != IDOK)
            return m_config.nCancelResult;
        made = dialog.GetPrinterDC();
        m_hPrinter = made;
        // The caller gets the chosen name back, so a later call with the same string goes by name
        // and shows no dialog.
        if (pName) {
            const CString chosen = dialog.GetDeviceName();
            *pName = m_config.nNameLimit > 0 ? chosen.Left(m_config.nNameLimit) : chosen;
        }
        if (dialog.PrintRange()) {
            m_nFirstPage = WORD(dialog.GetFromPage());
            m_nLastPage = WORD(dialog.GetToPage());
        } else {
            // Without a range, 0 to 0xFFFF lets each counted page pass the test in NewPage and
            // PageTopStep.
            m_nFirstPage = 0;
            m_nLastPage = 0xFFFF;
        }
        // The page size is read from the new context itself, since m_dc is not attached to it yet
        // and ResetMargins follows at once.
        if (m_config.bResetMarginsOnOpen && made) {
            m_nPageWidth = ::GetDeviceCaps(made, HORZRES);
            m_nPageHeight = ::GetDeviceCaps(made, VERTRES);
            ResetMargins();
        }
    }
    // A context left from a job that was not ended goes first.
    if (m_dc.GetSafeHdc())
        m_dc.Detach();
    // On the path by name made is null, so a dialog context left from before is deleted here as
    // well.
    if (m_hFromDialog && m_hFromDialog != made) {
        ::DeleteDC(m_hFromDialog);
        m_hFromDialog = nullptr;
    }
    // On failure a context just made by the dialog has no owner yet, so it is deleted here.
    if (!m_hPrinter || !m_dc.Attach(m_hPrinter)) {
        if (made)
            ::DeleteDC(made);
        m_hPrinter = nullptr;
        return -1;
    }
    // Null after opening by name: m_hFromDialog holds only contexts that this object must delete
    // at the end of the document.
    m_hFromDialog = made;
    return 0;
}

// The caller keeps the ownership of dc: it goes into neither m_hFromDialog nor m_hByName, so
// EndDocument only detaches it.
int CPrivatePrint::AttachPrinter(HDC dc) {
    if (m_dc.GetSafeHdc())
        m_dc.Detach();
    if (m_hFromDialog) {
        ::DeleteDC(m_hFromDialog);
        m_hFromDialog = nullptr;
    }
    m_hPrinter = dc;
    if (!dc || !m_dc.Attach(dc)) {
        m_hPrinter = nullptr;
        return -1;
    }
    return 0;
}

int CPrivatePrint::StartDocument() {
    // A PDF viewer shows the name as the document's title: never empty.
    CString name = m_strDocumentTitle;
    // A title serves one document. The next one without a title of its own falls back to the
    // string resource, then to the application's name.
    m_strDocumentTitle.Empty();
    if (name.IsEmpty() && !name.LoadString(kDocumentNameString))
        name.Empty();
    if (name.IsEmpty())
        if (CWinApp* app = AfxGetApp(); app && app->m_pszAppName)
            name = app->m_pszAppName;
    DOCINFO doc{sizeof(DOCINFO), name.GetString(), nullptr, nullptr, 0};
    const int started = m_dc.StartDoc(&doc);
    // The error is taken before the calls below can overwrite it, and is set again just before the
    // failing return.
    const DWORD error = started > 0 ? 0 : ::GetLastError();
    m_nPageWidth = m_dc.GetDeviceCaps(HORZRES);
    m_nPageHeight = m_dc.GetDeviceCaps(VERTRES);
    // The default set in its sizes on this page (the running header prints in it).
    if (m_nDefaultFontSet >= 0 && m_fontKeys[std::size_t(m_nDefaultFontSet)].dpi != m_dc.GetDeviceCaps(LOGPIXELSY)) {
        // The constructor made this set without a printer, and the last job may have had another
        // resolution. A size of 10 points becomes 83 units at 600 dpi, but 42 at 300.
        MakeFontSet(m_nDefaultFontSet);
        // MakeFontSet replaced the font objects, so a set that was in use must be selected again.
        if (m_nFontSet == m_nDefaultFontSet)
            SelectFontSet(m_nFontSet);
    }
    if (started > 0)
        return 0;
    ::SetLastError(error);
    return -1;
}

// Starts a page at once, with no look at the page range. The counter goes to 0, so the first
// output after it runs the first-page step of PageTopStep.
int CPrivatePrint::BeginPage() {
    m_nPageCounter = 0;
    if (m_dc.StartPage() <= 0) {
        m_nLastFailure = FAILURE_START_PAGE;
        return -1;
    }
    m_nY = PointsToDeviceY(m_anMargins[1]);
    return 0;
}

// Pages outside the range are still counted and laid out, but not sent. With the range 2 to 3,
// leaving page 2 ends it and starts page 3; leaving page 3 ends it, counts 4 and starts nothing.
void CPrivatePrint::NewPage() {
    if (m_bPagePrinted)
        m_dc.EndPage();
    ++m_nPageCounter;
    m_bPagePrinted = m_nFirstPage <= m_nPageCounter && m_nPageCounter <= m_nLastPage;
    // Past the last page the header and footer callbacks go off for good; PageBreak tests the top
    // switch only after this call.
    if (m_nPageCounter > m_nLastPage)
        m_bPageTopCallback = m_bPageEndCallback = false;
    if (m_bPagePrinted)
        m_dc.StartPage();
    m_nY = PointsToDeviceY(m_anMargins[1]);
    m_bFirstLineOnPage = true;
}

void CPrivatePrint::EndLastPage() {
    // While this flag is set, output does not break the page, so a footer printed below the bottom
    // margin cannot start another page.
    m_bInPageBreak = true;
    if (m_bPageEndCallback && m_pageCallback)
        m_pageCallback(this, m_nPageCounter, false);
    m_bInPageBreak = false;
    m_dc.EndPage();
}

bool CPrivatePrint::EndDocument() {
    const bool ended = m_dc.EndDoc() > 0;
    // Detach and DeleteDC may change the last error, so it is kept and put back for the caller.
    const DWORD error = ended ? 0 : ::GetLastError();
    m_dc.Detach();
    // A context from the dialog ends with its document. One opened by name stays for the next job,
    // and m_hPrinter goes back to it, or to null when there is none.
    if (m_hFromDialog) {
        ::DeleteDC(m_hFromDialog);
        m_hFromDialog = nullptr;
        m_hPrinter = m_hByName;
    }
    if (!ended)
        ::SetLastError(error);
    return ended;
}

void CPrivatePrint::SetPageCallback(PageCallback callback) {
    m_pageCallback = std::move(callback);
    // With this setting the callback turns its own switches on: the page top in both orientations,
    // the page end only when the page is not landscape.
    if (m_config.bCallbackSwitchesOn) {
        m_bPageTopCallback = true;
        if (!IsLandscape())
            m_bPageEndCallback = true;
    }
}

// ---- geometry ----------------------------------------------------------------

int CPrivatePrint::PointsToDeviceX(int points) const {
    // 72 points make an inch, and MulDiv rounds to the nearest unit: 10 points at 600 dpi give 83.
    // Without a context the result is 0.
    return MulDiv(points, m_dc.GetSafeHdc() ? m_dc.GetDeviceCaps(LOGPIXELSX) : 0, 72);
}

int CPrivatePrint::PointsToDeviceY(int points) const {
    return MulDiv(points, m_dc.GetSafeHdc() ? m_dc.GetDeviceCaps(LOGPIXELSY) : 0, 72);
}

// Margins are in points, and -1 keeps the present value. The print position goes back to the top
// margin, so a call in the middle of a page makes the next output start at the top again.
void CPrivatePrint::SetMargins(int left, int top, int right, int bottom) {
    const int values[4] = {left, top, right, bottom};
    for (int i = 0; i < 4; ++i)
        if (values[i] != -1)
            m_anMargins[i] = values[i];
    m_nY = PointsToDeviceY(m_anMargins[1]);
}

void CPrivatePrint::ResetMargins() {
    // The landscape margins count only when the configuration does not fix the reset margins and
    // the page is landscape.
    const int* m = m_config.bFixedResetMargins || !IsLandscape() ? m_config.anResetMargins : m_config.anLandscapeMargins;
    std::copy(m, m + 4, m_anMargins);
    m_nY = PointsToDeviceY(m_anMargins[1]);
}

CRect CPrivatePrint::GetMargins() const {
    // The result is four distances from the page edges and not a rectangle: right and bottom are
    // to be subtracted from the page size, as GetPrintableSize does.
    return CRect(PointsToDeviceX(m_anMargins[0]), PointsToDeviceY(m_anMargins[1]), PointsToDeviceX(m_anMargins[2]),
                 PointsToDeviceY(m_anMargins[3]));
}

CSize CPrivatePrint::GetPrintableSize() const {
    const CRect m = GetMargins();
    return CSize(m_nPageWidth - m.left - m.right, m_nPageHeight - m.top - m.bottom);
}

// ---- fonts -------------------------------------------------------------------

int CPrivatePrint::AddFontSet(const CString& face) {
    return AddFontSet(face, m_config.nNormalSize, m_config.nLargeSize);
}

// Returns the index of the set, or -1 when the slots are full. With a printer attached, the set is
// also selected in its normal variant, even when it existed before with another variant picked.
int CPrivatePrint::AddFontSet(const CString& face, int normalSize, int largeSize) {
    // A Windows font description has room for 31 characters and the closing zero. Cutting before
    // the search lets a long name find its earlier set again.
    const CString cut = face.Left(31);
    const std::u16string name(cut.GetString(), std::size_t(cut.GetLength()));
    const int dpi = m_dc.GetSafeHdc() ? m_dc.GetDeviceCaps(LOGPIXELSY) : 0;
    // Reports ask for their sets again and again: the same face and sizes
    // answer the set made before, so the ten slots serve the whole run.
    int set = -1;
    for (int i = 0; i < m_nFontSets; ++i) {
        const FontSetKey& key = m_fontKeys[std::size_t(i)];
        if (key.face == name && key.normal == normalSize && key.large == largeSize)
            set = i;
    }
    if (set < 0) {
        if (m_nFontSets >= MAX_FONT_SETS)
            return -1;
        set = m_nFontSets++;
        // The resolution -1 matches no real one, so the new set gets its fonts from MakeFontSet
        // below.
        m_fontKeys[std::size_t(set)] = FontSetKey{name, normalSize, largeSize, -1};
    }
    if (m_fontKeys[std::size_t(set)].dpi != dpi)
        MakeFontSet(set);
    // Without a printer the fonts are made but not selected, as there is no page to measure them
    // on.
    if (m_dc.GetSafeHdc()) {
        m_anVariant[std::size_t(set)] = 0;
        SelectFontSet(set);
    }
    return set;
}

// Variants are 0 normal, 1 bold, 2 large and 3 large bold. If the set was in use, the page is left
// with the system font, so the caller has to select the set again.
void CPrivatePrint::MakeFontSet(int set) {
    FontSetKey& key = m_fontKeys[std::size_t(set)];
    key.dpi = m_dc.GetSafeHdc() ? m_dc.GetDeviceCaps(LOGPIXELSY) : 0;
    for (int variant = 0; variant < 4; ++variant) {
        const int size = variant < 2 ? key.normal : key.large;
        const int weight = variant % 2 ? FW_BOLD : FW_NORMAL;
        CFont& font = m_fonts[std::size_t(set)][std::size_t(variant)];
        if (font.GetSafeHandle()) {
            // A font still selected into the page leaves it first.
            if (m_dc.GetSafeHdc() && m_nFontSet == set)
                ::SelectObject(m_dc.GetSafeHdc(), ::GetStockObject(SYSTEM_FONT));
            font.DeleteObject();
        }
        // The negative height asks for the height of the characters without the internal leading,
        // which is what a point size means.
        font.CreateFont(-PointsToDeviceY(size), 0, 0, 0, weight, 0, 0, 0, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        DEFAULT_QUALITY, FIXED_PITCH, key.face.c_str());
    }
}

std::pair<int, int> CPrivatePrint::AddReportFontSets() {
    // The second call selects last, so with a printer attached the heading set is the current one
    // afterwards.
    const int text = AddFontSet(u"Courier New", 10, 14);
    const int heading = text < 0 ? -1 : AddFontSet(u"Arial", 10, 14);
    return {text, heading};
}

void CPrivatePrint::SelectFontSet(int set) {
    if (set < 0 || set >= m_nFontSets)
        return;
    m_nFontSet = set;
    const int variant = std::max(m_anVariant[std::size_t(set)], 0);
    // The line height is measured with the font just selected; table rows take their height from
    // it, so it must follow each change of font.
    m_dc.SelectObject(&m_fonts[std::size_t(set)][std::size_t(variant)]);
    m_nLineHeight = m_dc.GetTextExtent(m_config.pszLineProbe, int(std::char_traits<char16_t>::length(m_config.pszLineProbe))).cy;
}

void CPrivatePrint::SelectFont(int set, int variant) {
    // A wrong set or variant changes nothing: the font in use stays.
    if (set < 0 || set >= m_nFontSets || variant < 0 || variant > 3)
        return;
    m_anVariant[std::size_t(set)] = variant;
    SelectFontSet(set);
}

void CPrivatePrint::GetFont(int& set, int& variant) const {
    set = m_nFontSet;
    variant = set >= 0 ? m_anVariant[std::size_t(set)] : -1;
}

CSize CPrivatePrint::GetTextSize(const CString& text) const {
    return m_dc.GetTextExtent(text);
}

// ---- pages -------------------------------------------------------------------

void CPrivatePrint::PageTopStep() {
    // Runs before output is placed, so that the page's printed state is right even if the range
    // was changed after the page began.
    m_bPagePrinted = m_nFirstPage <= m_nPageCounter && m_nPageCounter <= m_nLastPage;
    if (m_nPageCounter == 0) {
        // The counter is set before the callback runs: the header's own printing comes back
        // through this method and must not start the first page again.
        m_nPageCounter = 1;
        m_bPagePrinted = m_nFirstPage <= 1 && m_nLastPage >= 1;
        if (m_bPageTopCallback) {
            m_nY = PointsToDeviceY(m_anMargins[1]);
            if (m_pageCallback)
                m_pageCallback(this, 1, true);
        }
    }
}

void CPrivatePrint::PageBreak() {
    // The order matters to the callbacks: the footer runs with the old page's number, then NewPage
    // counts on, then the header runs with the new number. The flag keeps their output from
    // breaking the page again.
    m_bInPageBreak = true;
    if (m_bPageEndCallback && m_pageCallback)
        m_pageCallback(this, m_nPageCounter, false);
    NewPage();
    if (m_bPageTopCallback && m_pageCallback)
        m_pageCallback(this, m_nPageCounter, true);
    m_bInPageBreak = false;
}

bool CPrivatePrint::Fits(int height) const {
    // Output that ends exactly on the bottom margin still fits. On a page 6600 high with a bottom
    // margin of 300, a height of 100 at 6200 fits and 101 does not.
    return m_nY + height <= m_nPageHeight - PointsToDeviceY(m_anMargins[3]);
}

bool CPrivatePrint::NeedHeight(int height, bool test) {
    if (test) {
        // Only the answer: no page is numbered, called back or broken.
        return !m_bInPageBreak && !Fits(height);
    }
    // True means that the page was broken, so the caller can repeat what belongs at the top, as
    // PrintTableRow does with the header. During a page break the answer is false.
    PageTopStep();
    if (m_bInPageBreak || Fits(height))
        return false;
    PageBreak();
    return true;
}

bool CPrivatePrint::NeedLines(int n, bool test) {
    // The same advance that DrawTextLine uses for a line, so n lines asked for here do not break
    // later in the same font.
    const int line = PointsToDeviceY(m_nLineSpacing) + m_dc.GetTextExtent(CString(u"A")).cy;
    return NeedHeight(n * line, test);
}

void CPrivatePrint::DrawTextLine(const CString& text, int x, int flags, BYTE textColor, BYTE backColor) {
    PageTopStep();
    // An empty text is measured as "A", so a blank line moves down by a full line.
    const CSize size = m_dc.GetTextExtent(text.IsEmpty() ? CString(u"A") : text);
    const int advance = PointsToDeviceY(m_nLineSpacing) + size.cy;
    if (!m_bInPageBreak && !Fits(advance))
        PageBreak();
    if (m_bPagePrinted && !text.IsEmpty()) {
        // Index 0 or one outside the palette prints black.
        m_dc.SetTextColor(textColor && textColor < PALETTE_SIZE ? m_Palette[textColor] : RGB(0, 0, 0));
        if (backColor && backColor < PALETTE_SIZE) {
            m_dc.SetBkColor(m_Palette[backColor]);
            m_dc.SetBkMode(OPAQUE);
        } else {
            m_dc.SetBkMode(TRANSPARENT);
        }
        m_dc.TextOut(x, m_nY, text);
        // Black on white is put back, so that a coloured line does not change the output after it.
        m_dc.SetTextColor(RGB(0, 0, 0));
        m_dc.SetBkColor(RGB(255, 255, 255));
    }
    // Flag 8 keeps the position, so the next text lands on the same line. Otherwise the position
    // moves on even when the page is not printed, which keeps the page numbers the same for each
    // range.
    if (!(flags & 8))
        m_nY += advance;
}

// Flag 1 centres, 4 aligns right, anything else aligns left; xPoints is added in each case. With
// 4800 units between the margins, a centred text 800 wide starts 2000 right of the left margin.
int CPrivatePrint::TextX(const CString& text, int flags, int xPoints) const {
    const CRect margins = GetMargins();
    int x = margins.left;
    const int printable = m_nPageWidth - margins.left - margins.right;
    const int width = text.IsEmpty() ? 0 : m_dc.GetTextExtent(text).cx;
    if (flags & 1)
        x += printable / 2 - width / 2;
    else if (flags & 4)
        x += printable - width;
    return x + PointsToDeviceX(xPoints);
}

void CPrivatePrint::PrintText(const CString& text, int flags, int xPoints, int pictureSize) {
    // With a picture size the text is not printed: the callback draws a square of that many
    // points. It is also called for a page that is not printed, then with the width -1.
    if (pictureSize > 0) {
        PageTopStep();
        const int height = PointsToDeviceY(pictureSize);
        const int advance = PointsToDeviceY(m_nLineSpacing) + height;
        if (!m_bInPageBreak && !Fits(advance))
            PageBreak();
        if (m_pictureCallback)
            m_pictureCallback(this, m_bPagePrinted ? PointsToDeviceX(pictureSize) : -1, height, m_bFirstLineOnPage);
        m_bFirstLineOnPage = false;
        if (!(flags & 8))
            m_nY += advance;
        return;
    }
    DrawTextLine(text, TextX(text, flags, xPoints), flags);
}

void CPrivatePrint::PrintText(const CString& text, int flags, int xPoints, BYTE textColor, BYTE backColor) {
    DrawTextLine(text, TextX(text, flags, xPoints), flags, textColor, backColor);
}

void CPrivatePrint::SkipLines(int n) {
    // Each blank line goes through DrawTextLine and can therefore break the page.
    for (int i = 0; i < n; ++i)
        PrintText(CString(), 2);
}

void CPrivatePrint::PrintRule() {
    if (!m_bPagePrinted)
        return;
    const CRect margins = GetMargins();
    // Width 0 gives a line one device unit thick at any resolution. The rule does not move the
    // print position.
    CPen pen(PS_SOLID, 0, RGB(0, 0, 0));
    CPen* old = m_dc.SelectObject(&pen);
    m_dc.MoveTo(margins.left, m_nY);
    m_dc.LineTo(m_nPageWidth - margins.right, m_nY);
    // The old pen goes back first, because GDI does not delete a pen that is still selected when
    // the local one is destroyed.
    m_dc.SelectObject(old);
}

void CPrivatePrint::PrintRule(int penStyle, int length, int start, int widthPoints, COLORREF color) {
    if (!m_bPagePrinted)
        return;
    const CRect margins = GetMargins();
    const int a = m_dc.GetTextExtent(CString(u"A")).cx;
    // Start and length count widths of "A" in the present font; length 0 reaches to the right
    // margin. With an "A" 50 wide, start 2 and length 10 draw from 100 to 600 right of the margin.
    const int from = margins.left + start * a;
    const int to = length == 0 ? m_nPageWidth - margins.right : margins.left + (start + length) * a;
    CPen pen(penStyle, PointsToDeviceY(widthPoints), color);
    CPen* old = m_dc.SelectObject(&pen);
    m_dc.MoveTo(from, m_nY);
    m_dc.LineTo(to, m_nY);
    m_dc.SelectObject(old);
}

// ---- framed tables -----------------------------------------------------------

void CPrivatePrint::SetTableFormat(int columns, int xOffset, int frameWidth, int cellInset) {
    // Must come before BeginTable, which takes the number of columns from here. The offset is in
    // device units, the frame and the inset in points.
    DropTable();
    m_nTableColumns = std::max(columns, 0);
    m_nTableX = xOffset;
    // Half of the frame's width is the pen width of the table lines and the overlap of
    // neighbouring columns: 1 point at 600 dpi is 8 units, so 4.
    m_nHalfFrameX = PointsToDeviceX(frameWidth) / 2;
    m_nHalfFrameY = PointsToDeviceY(frameWidth) / 2;
    m_nCellInset = cellInset;
}

void CPrivatePrint::SetTableCaption(const CString& caption, int variant) {
    m_strCaption = caption;
    m_nCaptionVariant = variant;
}

void CPrivatePrint::DropTable() {
    m_columnWidths.clear();
    m_headerCells.clear();
    m_nHeaderRows = 0;
}

// Lays out the columns and prints the header at once. Without header texts the widths, counted in
// "A"s, decide alone; with them, a given width replaces the measured one.
void CPrivatePrint::BeginTable(const CString* headers, const int* widths) {
    DropTable();
    const int columns = m_nTableColumns;
    m_columnWidths.assign(std::size_t(columns), 0);
    m_nTableWidth = 0;
    const int a = m_dc.GetTextExtent(CString(u"A")).cx;
    const int inset = PointsToDeviceX(m_nCellInset);
    if (headers) {
        auto lines = std::vector<std::vector<CString>>(std::size_t(columns));
        for (int c = 0; c < columns; ++c) {
            const CString& text = headers[c];
            int from = 0;
            // Each header is split at its line ends; an empty one gives no lines, and the tallest
            // column sets the number of header rows.
            while (!text.IsEmpty()) {
                const int at = text.Find(u"\r\n", from);
                lines[std::size_t(c)].push_back(text.Mid(from, at < 0 ? text.GetLength() - from : at - from));
                if (at < 0)
                    break;
                from = at + 2;
            }
            m_nHeaderRows = std::max(m_nHeaderRows, int(lines[std::size_t(c)].size()));
        }
        // The cells lie row by row and start as zeros, so a column with fewer lines shows empty
        // cells below them.
        m_headerCells.assign(std::size_t(m_nHeaderRows * columns), {});
        for (int c = 0; c < columns; ++c) {
            int textWidth = 0;
            for (std::size_t r = 0; r < lines[std::size_t(c)].size(); ++r) {
                // A cell holds 63 characters; a longer line is cut.
                const CString line = lines[std::size_t(c)][r].Left(HEADER_CELL_CHARS - 1);
                auto& cell = m_headerCells[r * std::size_t(columns) + std::size_t(c)];
                // The copy leaves at least one zero at the end, which PrintTableHeader needs to
                // read the cell as a string.
                std::copy(line.GetString(), line.GetString() + line.GetLength(), cell.begin());
                textWidth = std::max(textWidth, int(m_dc.GetTextExtent(line).cx));
            }
            if (widths)
                textWidth = a * widths[c];
            m_columnWidths[std::size_t(c)] = textWidth + 2 * m_nHalfFrameX + 2 * inset;
            // Neighbouring columns share half a frame, so each adds that much less, and the last
            // one's share is added back after the loops. Two columns of 500 with a half frame of 4
            // make 996, just where PrintCells ends the second.
            m_nTableWidth += m_columnWidths[std::size_t(c)] - m_nHalfFrameX;
        }
    } else {
        for (int c = 0; c < columns; ++c) {
            m_columnWidths[std::size_t(c)] = (widths ? widths[c] : 0) * a + 2 * (inset + m_nHalfFrameX);
            m_nTableWidth += m_columnWidths[std::size_t(c)] - m_nHalfFrameX;
        }
    }
    m_nTableWidth += m_nHalfFrameX;
    m_nNextTableX = m_nTableX + m_nTableWidth + MulDiv(8, m_dc.GetDeviceCaps(LOGPIXELSX), 72);
    PrintTableHeader();
}

void CPrivatePrint::PrintTableHeader() {
    if (!m_strCaption.IsEmpty()) {
        int set = 0, variant = 0;
        GetFont(set, variant);
        if (set >= 0) {
            // The caption borrows its variant for one line; the old one is selected again below,
            // so that the header and rows keep their font and line height.
            m_anVariant[std::size_t(set)] = m_nCaptionVariant;
            SelectFontSet(set);
        }
        // At the table's own x: the offset is in device units, and taking it
        // through whole points would move a caption beside another table off
        // its frame.
        DrawTextLine(m_strCaption, GetMargins().left + m_nTableX, 2);
        if (set >= 0) {
            m_anVariant[std::size_t(set)] = variant;
            SelectFontSet(set);
        }
        // The caption prints once: when a page break repeats the header, it is already empty.
        m_strCaption.Empty();
    }
    FrameLine();
    // Without header rows a single frame line opens the table; a second one would double it.
    if (m_nHeaderRows == 0)
        return;
    auto row = std::vector<CString>(std::size_t(m_nTableColumns));
    for (int r = 0; r < m_nHeaderRows; ++r) {
        for (int c = 0; c < m_nTableColumns; ++c)
            row[std::size_t(c)] = CString(m_headerCells[std::size_t(r * m_nTableColumns + c)].data());
        // No formats are passed, so header cells are centred, black on white.
        PrintCells(row.data(), nullptr, nullptr, nullptr);
    }
    FrameLine();
}

void CPrivatePrint::FrameLine() {
    if (m_nHalfFrameY == 0)
        return;
    if (m_bPagePrinted) {
        const int left = GetMargins().left + m_nTableX;
        CPen pen(PS_SOLID, m_nHalfFrameY, RGB(0, 0, 0));
        CPen* old = m_dc.SelectObject(&pen);
        m_dc.MoveTo(left, m_nY);
        m_dc.LineTo(left + m_nTableWidth, m_nY);
        m_dc.SelectObject(old);
    }
    // The position moves on even on a page that is not printed, so that its rows break where they
    // would on paper.
    m_nY += m_nHalfFrameY;
}

void CPrivatePrint::PrintCells(const CString* cells, const UINT* formats, const BYTE* backColors,
                               const BYTE* textColors) {
    int left = GetMargins().left + m_nTableX;
    const int top = m_nY, bottom = m_nY + m_nLineHeight;
    const int inset = PointsToDeviceX(m_nCellInset);
    // On a page that is not printed no cell is drawn, but the row's height is still added at the
    // end.
    for (int c = 0; c < m_nTableColumns && m_bPagePrinted; ++c) {
        const int right = left + m_columnWidths[std::size_t(c)];
        // Colours count only together with formats; an index outside the palette falls back to 0.
        const BYTE back = formats && backColors && backColors[c] < PALETTE_SIZE ? backColors[c] : 0;
        const BYTE fore = formats && textColors && textColors[c] < PALETTE_SIZE ? textColors[c] : 0;
        const CRect cell(left, top, right, bottom);
        CBrush brush(back ? m_Palette[back] : RGB(255, 255, 255));
        // The fill comes before the lines: a cell begins on the strip it shares with the cell to
        // its left, and the lines there have to be drawn over it.
        m_dc.FillRect(&cell, &brush);
        {
            CPen pen(PS_SOLID, m_nHalfFrameX, RGB(0, 0, 0));
            CPen* old = m_dc.SelectObject(&pen);
            m_dc.MoveTo(left, top);
            m_dc.LineTo(left, bottom);
            m_dc.MoveTo(right, top);
            m_dc.LineTo(right, bottom);
            m_dc.SelectObject(old);
        }
        CRect text(left + m_nHalfFrameX + inset, top + m_nHalfFrameY, right - m_nHalfFrameX - inset,
                   bottom - m_nHalfFrameY);
        m_dc.SetBkColor(back ? m_Palette[back] : RGB(255, 255, 255));
        m_dc.SetBkMode(TRANSPARENT);
        if (fore)
            m_dc.SetTextColor(m_Palette[fore]);
        m_dc.DrawText(cells ? cells[c] : CString(), &text, formats ? formats[c] : DT_CENTER);
        {
            CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
            CPen* old = m_dc.SelectObject(&pen);
            m_dc.MoveTo(left, bottom);
            m_dc.LineTo(right, bottom);
            m_dc.SelectObject(old);
        }
        if (fore)
            m_dc.SetTextColor(RGB(0, 0, 0));
        m_dc.SetBkColor(RGB(255, 255, 255));
        // The next cell starts half a frame inside this one, as the table width in BeginTable
        // assumes.
        left = right - m_nHalfFrameX;
    }
    // The extra unit is the line under the row, so the next row's fill does not cover it.
    m_nY += m_nLineHeight + 1;
}

void CPrivatePrint::PrintTableRow(const CString* cells, const UINT* formats, const BYTE* backColors,
                                  const BYTE* textColors) {
    // The room is checked before any cell is drawn, so a row is not split between pages; after a
    // break the header comes first.
    if (NeedLines(1)) {
        m_nNextTableX = m_nTableX;
        PrintTableHeader();  // the caption is already printed
    }
    PrintCells(cells, formats, backColors, textColors);
}

UINT CPrivatePrint::CellFormat(int alignment) {
    const UINT align = alignment == 1 ? DT_CENTER : alignment == 2 ? DT_RIGHT : DT_LEFT;
    // The text stays on one line, and an ampersand prints as itself and not as an underline mark.
    return align | DT_SINGLELINE | DT_NOPREFIX;
}

void CPrivatePrint::EndTable() {
    FrameLine();
    DropTable();
    // Without columns later rows draw no cells, so the next table needs SetTableFormat again.
    m_nTableColumns = 0;
}

// ---- paragraphs --------------------------------------------------------------

int CPrivatePrint::WrapText(const std::u16string& text, int width) {
    // Fills m_wrapped for PrintWrapped, which must follow before another text is wrapped, and
    // returns the height of all lines, so the caller can ask for the room first. An empty text
    // gives one empty line.
    m_wrapped.clear();
    const CString whole(text.c_str(), int(text.size()));
    const int textHeight = m_dc.GetTextExtent(text.empty() ? CString(u"A") : whole).cy;
    const int limit = width - PointsToDeviceX(8);
    auto store = [&](std::size_t from, std::size_t to) {
        if (m_wrapped.size() < std::size_t(MAX_WRAPPED_LINES))
            m_wrapped.push_back(text.substr(from, to - from));
    };
    if (m_dc.GetTextExtent(whole).cx <= limit) {
        store(0, text.size());
    } else {
        // Prefix widths add up character by character (no kerning), so the
        // line is measured as it grows, however long it is.
        std::size_t start = 0;
        std::size_t cut = std::u16string::npos;  // first blank of the latest run
        int lineWidth = 0;
        for (std::size_t i = 0; i < text.size() && m_wrapped.size() < std::size_t(MAX_WRAPPED_LINES); ++i) {
            // Only the first blank of a run is kept as the cut, so that a line does not end in
            // blanks.
            if (text[i] == u' ' && (i == start || text[i - 1] != u' '))
                cut = i;
            lineWidth += m_dc.GetTextExtent(&text[i], 1).cx;
            if (lineWidth <= limit)
                continue;
            // A single word wider than the limit is not split: it and everything after it are
            // stored as one line below.
            if (cut == std::u16string::npos || cut < start)
                break;  // no cut on this line: the rest is one line
            store(start, cut);
            // The blanks at the cut belong to neither line.
            std::size_t next = cut;
            while (next < text.size() && text[next] == u' ')
                ++next;
            start = next;
            cut = std::u16string::npos;
            // The characters already read past the cut count for the new line. With 10 units a
            // character and a limit of 45, "ab cd ef" overflows at "d": "ab" is stored, and the
            // new line starts with the 20 units of "cd".
            lineWidth = start <= i ? m_dc.GetTextExtent(&text[start], int(i + 1 - start)).cx : 0;
            // When the cut's blanks reach past i, the loop goes on at the first character of the
            // new line.
            if (start > i)
                i = start - 1;
        }
        if (start < text.size())
            store(start, text.size());
    }
    return int(m_wrapped.size()) * (PointsToDeviceY(m_nLineSpacing) + textHeight);
}

void CPrivatePrint::PrintWrapped(int x) {
    // Each line is placed by DrawTextLine, so a long paragraph can run on over a page break.
    for (const std::u16string& line : m_wrapped)
        DrawTextLine(CString(line.c_str(), int(line.size())), x, 0);
}

// ---- lines, labels and pictures ----------------------------------------------

int CPrivatePrint::WeightedPenWidth(int penWidth, int dpiX, int dpiY, int x1, int y1, int x2, int y2) {
    // Mixes the pen widths of the two resolutions by the line's share in each direction. A pen of
    // 6 points at 600 by 300 dpi is 50 or 25 units; a line going 3 across and 1 down gets (150 +
    // 25) / 4 = 43.
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    // A line without length has no direction and would divide by zero.
    if (dx + dy == 0)
        return 0;
    return (dx * MulDiv(penWidth, dpiX, 72) + dy * MulDiv(penWidth, dpiY, 72)) / (dx + dy);
}

int CPrivatePrint::LinePenWidth(int penWidth, int x1, int y1, int x2, int y2) const {
    if (!m_dc.GetSafeHdc())
        return 0;
    return WeightedPenWidth(penWidth, m_dc.GetDeviceCaps(LOGPIXELSX), m_dc.GetDeviceCaps(LOGPIXELSY), x1, y1, x2, y2);
}

void CPrivatePrint::PrintLine(int xBase, int penWidth, COLORREF color, int x1, int y1, int x2, int y2) {
    if ((x1 == x2 && y1 == y2) || !m_bPagePrinted)
        return;
    const int left = GetMargins().left + xBase;
    CPen pen(PS_SOLID, LinePenWidth(penWidth, x1, y1, x2, y2), color);
    CPen* old = m_dc.SelectObject(&pen);
    // The points are offsets from the left margin plus xBase and from the present position, which
    // does not move. The vertical offset is scaled like the horizontal one, and PrintMultiLine
    // does the same, so labels and lines keep together.
    m_dc.MoveTo(left + PointsToDeviceX(x1), m_nY + PointsToDeviceX(y1));
    m_dc.LineTo(left + PointsToDeviceX(x2), m_nY + PointsToDeviceX(y2));
    m_dc.SelectObject(old);
}

int CPrivatePrint::PrintMultiLine(int xBase, bool rightAligned, const std::string& text, int x, int y) {
    std::vector<std::u16string> lines(1);
    for (char16_t c : q5::FromCp1251(text)) {
        // A backquote starts a new line. Once the greatest number of lines is reached, further
        // ones stay in the last line as characters.
        if (c == u'`' && lines.size() < std::size_t(MAX_LABEL_LINES))
            lines.emplace_back();
        else
            lines.back() += c;
    }
    const int lineHeight = m_dc.GetTextExtent(CString(u"A")).cy;
    const int n = int(lines.size());
    const int centre = m_nY + PointsToDeviceX(y);
    const int left = GetMargins().left + PointsToDeviceX(x) + xBase;
    // The block is centred on y: three lines of 100 start 150 above it.
    int top = centre - n * lineHeight / 2;
    if (m_bPagePrinted) {
        m_dc.SetTextColor(RGB(0, 0, 0));
        m_dc.SetBkMode(TRANSPARENT);
        for (const std::u16string& line : lines) {
            const CString s(line.c_str(), int(line.size()));
            // Right-aligned lines end 2 points left of x, the others begin 2 points right of it,
            // so the text does not touch a line drawn at x.
            const int at = rightAligned ? left - PointsToDeviceX(2) - m_dc.GetTextExtent(s).cx : left + PointsToDeviceX(2);
            if (!s.IsEmpty())
                m_dc.TextOut(at, top, s);
            top += lineHeight;
        }
    }
    const int dpiY = m_dc.GetDeviceCaps(LOGPIXELSY);
    // The height goes back in points, the unit of x and y, so the caller can place the next label:
    // three lines of 100 at 600 dpi are 36 points.
    return dpiY ? MulDiv(n * lineHeight, 72, dpiY) : 0;
}

CPoint CPrivatePrint::PrintPicture(const BITMAPINFOHEADER& info, const void* bits, int x, int y) {
    if (!bits)
        return CPoint(-1, -1);
    // One picture pixel takes one point on paper, so 100 pixels are 833 units wide at 600 dpi. The
    // height may be negative, which marks a bitmap stored from the top down.
    const int width = PointsToDeviceX(info.biWidth);
    const int height = PointsToDeviceY(std::abs(info.biHeight));
    // The header is passed on as a whole BITMAPINFO, so for a format with a colour table the table
    // must follow it directly in memory.
    if (m_bPagePrinted)
        ::StretchDIBits(m_dc.GetSafeHdc(), x, y, width, height, 0, 0, info.biWidth, std::abs(info.biHeight), bits,
                        reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
    // The lower right corner is returned even when nothing was drawn, so the layout goes on alike
    // on pages that are not printed.
    return CPoint(x + width, y + height);
}
