// CPMListCtrl: owner-drawn grid of short text cells.
#include "PMListCtrl.h"

#include "CL.h"
#include "WidgetMessages.h"

#include <algorithm>
#include <cstring>

// Keeps rows of fixed-width character cells with small colour indexes and paints them through an
// off-screen bitmap. SetParam lays the columns out as starts and widths inside one row buffer, and
// the row methods, queries and drawing find a cell by that layout. AppendRow, InsertItem0,
// CopyItem0 and DeleteItem0 keep m_pRows, m_nRows and m_Colors in step. OnPaint builds the bitmap
// when there is none, and OnSize and OnDestroy drop it. The row methods do not repaint; the caller
// asks for that, for instance with WM_LIST_REPAINT.
BEGIN_MESSAGE_MAP(CPMListCtrl, CWnd)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

namespace {

// The limit matters because a cell filled to its full width has no terminator; without it the
// count would run on into the next cell. A null text counts as empty.
int Length(const TCHAR* text, int limit) {
    int n = 0;
    while (text && n < limit && text[n])
        ++n;
    return n;
}

} // namespace

CPMListCtrl::CPMListCtrl() : m_Colors(kColorStep, 0) {}

CPMListCtrl::~CPMListCtrl() {
    ReleaseSurface();
    DeleteAllItems0();
}

// ---- set-up ---------------------------------------------------------------------

void CPMListCtrl::CheckColors(const BYTE* colors, int count) {
    // This only reports. A bad index is still stored by the callers, and ColorOf draws it with
    // entry 4.
    for (int i = 0; colors && i < count; ++i) {
        if (colors[i] <= 4 || colors[i] == kNoColor)
            continue;
        CString text;
        text.Format(u"Error: Bad color Number %d", int(colors[i]));
        AfxMessageBox(text, MB_OK);
    }
}

// The checks come before the first member is written, so a refused call leaves the former layout
// intact.
bool CPMListCtrl::SetParam(BYTE type, BYTE columns, const CString* headers, const UINT* formats,
                           const BYTE* columnColors, const DWORD* background) {
    if (columns == 0)
        return false;
    // Existing rows were written with the old starts and widths and would be read at the wrong
    // places under new ones.
    if (m_nRows > 0) {
        AfxMessageBox(u"Cannot set param ListCtrlExOD: ItemCount>0 ", MB_OK);
        return false;
    }
    // TYPE_ALL stores an index per cell and GetCellColor answers from it first, so a row or column
    // colour beside it would have no effect. TYPE_ROW and TYPE_COLUMN may be combined.
    if ((type & TYPE_ROW) && (type & TYPE_ALL)) {
        AfxMessageBox(u"Unsupported type TYPE_ROW&TYPE_ALL ", MB_OK);
        return false;
    }
    if ((type & TYPE_COLUMN) && (type & TYPE_ALL)) {
        AfxMessageBox(u"Unsupported type TYPE_COLUMN&TYPE_ALL ", MB_OK);
        return false;
    }
    // The fixed row layout must hold the columns.
    int total = 0, widest = 0;
    for (int i = 0; headers && i < columns && i < kMaxColumns; ++i) {
        const int width = headers[i].GetLength() + 2;
        total += width;
        widest = std::max(widest, width);
    }
    // A total of up to 64 leaves the last character of the row buffer as terminator, and a width
    // of up to 50 leaves one in the scratch buffer of GetCellText.
    if (!headers || columns > kMaxColumns || total > kRowChars - 1 || widest > kScratchChars - 1) {
        AfxMessageBox(u"CPMListCtrl::SetParam: the columns do not fit a row (at most 8 columns, 64 characters "
                      u"in all, 50 in one)",
                      MB_OK);
        return false;
    }
    // Type 0 keeps the colour type already in force.
    if (type != 0)
        m_bColorType = type;
    m_Formats.assign(columns, DT_CENTER);
    if (formats)
        m_Formats.assign(formats, formats + columns);
    m_ColumnColors.clear();
    if (m_bColorType & TYPE_COLUMN) {
        m_ColumnColors.assign(columns, 0);
        if (columnColors)
            m_ColumnColors.assign(columnColors, columnColors + columns);
        CheckColors(m_ColumnColors.data(), columns);
    }
    m_nColumns = columns;
    if (background)
        m_crBackground = *background;
    std::fill(std::begin(m_szHeader), std::end(m_szHeader), TCHAR(0));
    int start = 0;
    for (int i = 0; i < columns; ++i) {
        // The two extra characters stay zero in the header, so Length finds the end of a title
        // there. Titles of 3 and 5 characters give widths 5 and 7 and starts 0 and 5.
        m_nWidths[i] = headers[i].GetLength() + 2;
        m_nStarts[i] = start;
        std::copy_n(headers[i].GetString(), headers[i].GetLength(), m_szHeader + start);
        start += m_nWidths[i];
    }
    return true;
}

// The font is kept by pointer and not owned, so it must outlive its use here.
void CPMListCtrl::SetExternFont(CFont* font) {
    m_pFont = font;
    HDC screen = ::GetDC(m_hWnd);
    CDC* dc = CDC::FromHandle(screen);
    CFont* old = font && dc ? dc->SelectObject(font) : nullptr;
    if (dc) {
        const CSize size = dc->GetTextExtent(CString(u"ABSQW0123456789"));
        // The sample has 15 characters, so an extent of 120 pixels gives 8.0 per character. A zero
        // extent keeps the former width, which OnLButtonDown divides by.
        if (size.cx > 0)
            m_dCharWidth = size.cx / 15.0;
    }
    if (old)
        dc->SelectObject(old);
    ::ReleaseDC(m_hWnd, screen);
}

void CPMListCtrl::SetItemHeight(int height) {
    // The values 1 and 2 are codes for 14 and 12 pixels, and a value above 10 is a height in
    // pixels. The rest, zero and negatives included, give 16, so the height set here is at least
    // 11.
    if (height == 1)
        m_nRowHeight = 14;
    else if (height == 2)
        m_nRowHeight = 12;
    else if (height > 10)
        m_nRowHeight = height;
    else
        m_nRowHeight = 16;
}

void CPMListCtrl::SetCanalColors(const tagTwoCanalColors* colors) {
    if (!colors)
        return;
    // The order interleaves the two groups: index 1 draws crB1 and index 2 draws crA2. Entry 4 is
    // left alone.
    m_crColors[0] = colors->crA1;
    m_crColors[1] = colors->crB1;
    m_crColors[2] = colors->crA2;
    m_crColors[3] = colors->crB2;
}

void CPMListCtrl::SetBGCanalColors(COLORREF first, COLORREF second, COLORREF third) {
    m_crColors[0] = first;
    m_crColors[1] = second;
    m_crColors[2] = third;
    m_crColors[3] = 0;
}

void CPMListCtrl::SetChangingBGColors(bool on) {
    m_bHighlight = on;
    if (!on)
        return;
    // These replace the palette set by SetCanalColors or SetBGCanalColors, and switching off does
    // not bring it back. Entry 0 serves as the list background while highlighting is on.
    m_crColors[0] = RGB(255, 255, 255);
    m_crColors[1] = RGB(255, 255, 127);
    m_crColors[2] = RGB(255, 128, 128);
    m_crColors[3] = 0;
}

void CPMListCtrl::SetDefColumnColor(int column, COLORREF color) {
    // The column has two uses in DrawOneCell: normally it is the one with its own text colour, but
    // with highlighting on it is the last column that stays uncoloured.
    m_nSpecialColumn = column;
    m_crSpecialColumn = color;
}

BYTE CPMListCtrl::WithCurSel(BYTE mode) {
    const BYTE previous = m_bSelMode;
    // Mode 1 marks one cell and mode 2 a whole row; 0 switches selection off. The former mode is
    // returned so that the caller can put it back.
    m_bSelMode = mode;
    return previous;
}

void CPMListCtrl::SetCurSel(int row, int column) {
    m_nSelRow = row;
    m_nSelColumn = column;
}

void CPMListCtrl::GetCurSel(int* row, int* column) const {
    if (row)
        *row = m_nSelRow;
    if (column)
        *column = m_nSelColumn;
}

// ---- rows -----------------------------------------------------------------------

void CPMListCtrl::SetCell(TCHAR* row, int column, const TCHAR* text) const {
    TCHAR* cell = row + m_nStarts[column];
    // Clearing the whole cell first removes the tail of a longer old text. A new text longer than
    // the cell is cut: in a width of 5, "1234567" is kept as "12345" without a terminator.
    std::fill_n(cell, m_nWidths[column], TCHAR(0));
    std::copy_n(text ? text : u"", Length(text, m_nWidths[column]), cell);
}

TCHAR* CPMListCtrl::NewRow(const TCHAR* const* cells) const {
    // The buffer starts zeroed, so a null cell array gives a row of empty cells. The row belongs
    // to m_pRows once inserted and is freed by DeleteItem0 or DeleteAllItems0.
    auto* row = new TCHAR[kRowChars]();
    CL::_CHECK_MEM(row, 0);
    for (int c = 0; cells && c < m_nColumns; ++c)
        SetCell(row, c, cells[c]);
    return row;
}

bool CPMListCtrl::AppendRow0(const TCHAR* const* cells) {
    if (m_nColumns == 0)
        return false;
    m_pRows.push_back(NewRow(cells));
    ++m_nRows;
    return true;
}

void CPMListCtrl::GrowColors(std::size_t bytes) {
    // The store grows in whole steps and does not shrink here: from 5 bytes, a need of 12 makes it
    // 15.
    std::size_t size = m_Colors.size();
    while (size < bytes)
        size += kColorStep;
    m_Colors.resize(size, 0);
}

// The colours of a new row at `row` (the row count already counts it).
void CPMListCtrl::InsertColors(int row, const BYTE* colors) {
    if (!StoresColors())
        return;
    const std::size_t k = std::size_t(ColorsPerRow());
    GrowColors(k * std::size_t(m_nRows));
    const auto at = m_Colors.begin() + std::ptrdiff_t(k * std::size_t(row));
    // The ranges overlap and move to higher addresses, so the copy runs from the end. With two
    // colours a row, a new row 1 and m_nRows already 4, bytes 2 to 5 move to 4 to 7 and bytes 2
    // and 3 take the new colours.
    std::copy_backward(at, m_Colors.begin() + std::ptrdiff_t(k * std::size_t(m_nRows - 1)),
                       m_Colors.begin() + std::ptrdiff_t(k * std::size_t(m_nRows)));
    // Without colours the row gets index 1.
    for (std::size_t i = 0; i < k; ++i)
        at[std::ptrdiff_t(i)] = colors ? colors[i] : 1;
}

bool CPMListCtrl::AppendRow(const TCHAR* const* cells, const BYTE* colors) {
    if (!AppendRow0(cells))
        return false;
    // The array is read for ColorsPerRow entries: one for each column under TYPE_ALL, otherwise a
    // single one, even when the type stores no row colours.
    CheckColors(colors, ColorsPerRow());
    InsertColors(m_nRows - 1, colors);
    return true;
}

bool CPMListCtrl::AppendRow(const CString* cells, const BYTE* colors) {
    std::vector<const TCHAR*> texts;
    for (int c = 0; cells && c < m_nColumns; ++c)
        texts.push_back(cells[c].GetString());
    return AppendRow(cells ? texts.data() : nullptr, colors);
}

bool CPMListCtrl::InsertItem0(int row, const TCHAR* const* cells) {
    // An index equal to the row count is allowed and appends.
    if (m_nColumns == 0 || row < 0 || row > m_nRows)
        return false;
    m_pRows.insert(m_pRows.begin() + row, NewRow(cells));
    ++m_nRows;
    InsertColors(row, nullptr); // as a row appended without indexes
    return true;
}

bool CPMListCtrl::CopyItem0(int row) {
    if (m_nColumns == 0 || row < 0 || row >= m_nRows)
        return false;
    auto* copy = new TCHAR[kRowChars];
    CL::_CHECK_MEM(copy, 0);
    std::copy_n(m_pRows[std::size_t(row)], kRowChars, copy);
    m_pRows.insert(m_pRows.begin() + row, copy);
    ++m_nRows;
    if (StoresColors()) {
        // The copy keeps its source's colours (the source moved one row down).
        const std::size_t k = std::size_t(ColorsPerRow());
        // A separate copy is needed because InsertColors may reallocate the store and shifts the
        // very bytes being copied.
        std::vector<BYTE> source(m_Colors.begin() + std::ptrdiff_t(k * std::size_t(row)),
                                 m_Colors.begin() + std::ptrdiff_t(k * std::size_t(row) + k));
        InsertColors(row, source.data());
    }
    return true;
}

bool CPMListCtrl::ReplacePartOfRow(int row, const TCHAR* const* cells, BYTE first, BYTE end) {
    const int limit = std::min(int(end), m_nColumns);
    if (row < 0 || row >= m_nRows || m_nColumns == 0 || first >= limit || !cells)
        return false;
    TCHAR* buffer = m_pRows[std::size_t(row)];
    for (int c = first; c < limit; ++c) {
        // The first text belongs to column `first`: for columns 2 up to but not including 4,
        // cells[0] goes to column 2 and cells[1] to column 3. An end beyond the last column is cut
        // back.
        const TCHAR* text = cells[c - first];
        const int n = Length(text, m_nWidths[c]);
        const TCHAR* cell = buffer + m_nStarts[c];
        // Both lengths are limited to the cell width, so a text that was cut when stored compares
        // equal to the same long text and is not written again.
        if (n != Length(cell, m_nWidths[c]) || !std::equal(text, text + n, cell))
            SetCell(buffer, c, text);
    }
    return true;
}

bool CPMListCtrl::ReplaceRowColor(int row, const BYTE* colors) {
    if (row < 0 || row >= m_nRows || m_nColumns == 0 || !colors)
        return false;
    const std::size_t k = std::size_t(ColorsPerRow());
    CheckColors(colors, int(k));
    // When the type stores no row colours there is nothing to change and the call succeeds; a
    // store too short for the row makes it fail.
    if (!StoresColors() || k * std::size_t(row) + k > m_Colors.size())
        return StoresColors() ? false : true;
    std::copy_n(colors, k, m_Colors.begin() + std::ptrdiff_t(k * std::size_t(row)));
    return true;
}

bool CPMListCtrl::DeleteItem0(int row) {
    // On an empty list any index counts as deleted.
    if (m_nRows == 0)
        return true;
    if (row < 0 || row >= m_nRows)
        return false;
    delete[] m_pRows[std::size_t(row)];
    m_pRows.erase(m_pRows.begin() + row);
    if (StoresColors()) {
        const std::size_t k = std::size_t(ColorsPerRow());
        const auto at = m_Colors.begin() + std::ptrdiff_t(k * std::size_t(row));
        // The end is taken while m_nRows still counts the deleted row. With one colour a row and
        // three rows, deleting row 0 moves bytes 1 and 2 down and zeroes byte 2; the store keeps
        // its size.
        const auto used = m_Colors.begin() + std::ptrdiff_t(k * std::size_t(m_nRows));
        std::fill(std::copy(at + std::ptrdiff_t(k), used, at), used, BYTE(0));
    }
    --m_nRows;
    return true;
}

// The colour store is left as it is, since InsertColors writes the entries of rows added later.
// DeleteAllItems resets it as well.
void CPMListCtrl::DeleteAllItems0() {
    for (TCHAR* row : m_pRows)
        delete[] row;
    m_pRows.clear();
    m_nRows = 0;
}

void CPMListCtrl::DeleteAllItems() {
    m_Colors.assign(kColorStep, 0);
    DeleteAllItems0();
}

// ---- queries --------------------------------------------------------------------

int CPMListCtrl::GetColumnWidth(int column) const {
    if (column < 0 || column >= m_nColumns)
        return 0;
    return int(m_nWidths[column] * m_dCharWidth);
}

int CPMListCtrl::GetRowWidth() const {
    if (m_nColumns == 0)
        return 1;
    const int last = m_nColumns - 1;
    // One pixel is added for each column and one for the edge: two columns of 12 characters
    // together at 8.0 pixels give 2 + 96 + 1 = 99.
    return int(m_nColumns + (m_nStarts[last] + m_nWidths[last]) * m_dCharWidth + 1);
}

int CPMListCtrl::GetListHeight() const {
    // The extra pixel makes room for the data rows, which DrawOneCell shifts down by one.
    return m_nRowHeight * (m_nRows + (m_bHeader ? 1 : 0)) + 1;
}

LPCTSTR CPMListCtrl::GetCellText(int row, int column) {
    m_szScratch[0] = 0;
    if (column < 0 || column >= m_nColumns || row < -1 || row >= m_nRows)
        return m_szScratch;
    // Row -1 reads the header. The result lives in the shared scratch buffer, so the next call
    // overwrites it and a caller that needs two texts must copy the first.
    const TCHAR* buffer = row < 0 ? m_szHeader : m_pRows[std::size_t(row)];
    const int n = Length(buffer + m_nStarts[column], m_nWidths[column]);
    std::copy_n(buffer + m_nStarts[column], n, m_szScratch);
    m_szScratch[n] = 0;
    return m_szScratch;
}

BYTE CPMListCtrl::GetCellColor(int row, int column) const {
    if (row < 0 || row >= m_nRows || column < 0 || column >= m_nColumns)
        return kNoColor;
    if (m_bColorType & TYPE_ALL) {
        // Cell colours lie row after row: with three columns, row 2 and column 1 are at 2 * 3 + 1
        // = 7.
        const std::size_t at = std::size_t(row) * std::size_t(m_nColumns) + std::size_t(column);
        return row < m_nRows && at < m_Colors.size() ? m_Colors[at] : kNoColor;
    }
    BYTE index = kNoColor;
    if ((m_bColorType & TYPE_ROW) && row < m_nRows && std::size_t(row) < m_Colors.size())
        index = m_Colors[std::size_t(row)];
    // A row's own colour wins; the column's colour steps in when the row has kNoColor or rows
    // carry no colours.
    if (index == kNoColor && (m_bColorType & TYPE_COLUMN) && std::size_t(column) < m_ColumnColors.size())
        index = m_ColumnColors[std::size_t(column)];
    return index;
}

void CPMListCtrl::GetSelCellRect(RECT& rect) const {
    // Clamping keeps the array access valid for a selection outside the columns. A selected row of
    // -1 is not clamped and gives the header's rectangle when the header is shown.
    const int column = std::clamp(m_nSelColumn, 0, std::max(m_nColumns - 1, 0));
    const int start = m_nColumns ? m_nStarts[column] : 0, width = m_nColumns ? m_nWidths[column] : 0;
    const int top = ((m_bHeader ? 1 : 0) + m_nSelRow) * m_nRowHeight;
    rect = RECT{int(start * m_dCharWidth), top, int((start + width) * m_dCharWidth), top + m_nRowHeight};
}

// ---- messages -------------------------------------------------------------------

LRESULT CPMListCtrl::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    // While selection is on, the parent gets a posted copy of these two messages, and this window
    // still handles them itself.
    if (m_bSelMode && (msg == WM_EDITFLOAT_KEYPAD || msg == WM_COMMAND))
        if (CWnd* parent = GetParent())
            parent->PostMessage(msg, w, l);
    if (msg == WM_LIST_REPAINT)
        Invalidate(FALSE);
    return CWnd::WindowProc(msg, w, l);
}

void CPMListCtrl::OnLButtonDown(UINT flags, CPoint p) {
    if (m_bSelMode && m_nRowHeight > 0) {
        // With the header on and rows of 16 pixels, y = 40 gives 40 / 16 - 1 = row 1. The test for
        // a negative y below is needed because integer division would turn a small negative into
        // 0.
        const int row = p.y / m_nRowHeight - (m_bHeader ? 1 : 0);
        if (p.y >= 0 && row >= 0 && row < m_nRows) {
            m_nSelRow = row;
            const int character = int(p.x / m_dCharWidth);
            // A click that falls in no later column, including one right of the last, selects
            // column 0.
            m_nSelColumn = 0;
            for (int c = 1; c < m_nColumns; ++c)
                if (character >= m_nStarts[c] && character < m_nStarts[c] + m_nWidths[c])
                    m_nSelColumn = c;
            Invalidate(FALSE);
            // The message is sent after both selection members are set, so the parent can query
            // the new cell while handling it.
            if (CWnd* parent = GetParent())
                parent->SendMessage(WM_CURSOR_STATE, 0, LPARAM(m_hWnd));
        }
    }
    CWnd::OnLButtonDown(flags, p);
}

void CPMListCtrl::ReleaseSurface() {
    CSingleLock lock(&m_Lock, TRUE);
    if (!m_MemDC.GetSafeHdc())
        return;
    // The original bitmap and font go back into the context first, because GDI does not delete a
    // bitmap that is still selected.
    if (m_pOldBitmap)
        m_MemDC.SelectObject(m_pOldBitmap);
    if (m_pOldFont)
        m_MemDC.SelectObject(m_pOldFont);
    m_pOldBitmap = nullptr;
    m_pOldFont = nullptr;
    m_Bitmap.DeleteObject();
    m_MemDC.DeleteDC();
}

void CPMListCtrl::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // The bitmap has the size of the old client area; the next OnPaint makes a new one.
    ReleaseSurface();
}

void CPMListCtrl::OnDestroy() {
    ReleaseSurface();
    CWnd::OnDestroy();
}

COLORREF CPMListCtrl::ColorOf(BYTE index) const {
    return index <= 4 ? m_crColors[index] : m_crColors[4]; // a bad index draws as none
}

void CPMListCtrl::DrawOneCell(CDC& dc, int row, int column) {
    const int yRow = row + (m_bHeader ? 1 : 0);
    const int start = m_nStarts[column], width = m_nWidths[column];
    // A quarter of a character is left free on both sides. For start 5, width 7 and 8.0 pixels a
    // character, the cell spans x 42 to 94.
    CRect r(int((start + 0.25) * m_dCharWidth), yRow * m_nRowHeight,
            int((start + width) * m_dCharWidth - 0.25 * m_dCharWidth), (yRow + 1) * m_nRowHeight);
    if (column == 0)
        r.right = r.left + int(width * m_dCharWidth);
    // The header is one pixel taller and the data rows sit one pixel lower, which leaves the line
    // under the header uncovered.
    if (row < 0)
        r.bottom += 1;
    else
        r.OffsetRect(0, 1);

    COLORREF back, ink;
    if (row < 0) {
        back = ::GetSysColor(COLOR_BTNFACE);
        ink = ::GetSysColor(COLOR_BTNTEXT);
    } else if ((m_bSelMode == 2 && row == m_nSelRow) ||
               (m_bSelMode == 1 && row == m_nSelRow && column == m_nSelColumn)) {
        back = ::GetSysColor(COLOR_ACTIVECAPTION);
        ink = ::GetSysColor(COLOR_CAPTIONTEXT);
    } else {
        const BYTE index = GetCellColor(row, column);
        back = m_bHighlight ? m_crColors[0] : m_crBackground;
        // Without highlighting the index colours the text; with it the text is black and the index
        // colours the background, for columns right of m_nSpecialColumn. At its default of -1 that
        // takes in column 0.
        if (!m_bHighlight) {
            ink = column == m_nSpecialColumn ? m_crSpecialColumn : ColorOf(index);
        } else {
            ink = RGB(0, 0, 0);
            if (column > m_nSpecialColumn && index != kNoColor)
                back = ColorOf(index);
        }
    }
    // The client area was filled with the background already.
    if (row < 0 || back != (m_bHighlight ? m_crColors[0] : m_crBackground))
        dc.FillSolidRect(&r, back);
    dc.SetBkColor(back);
    dc.SetTextColor(ink);
    const UINT format = row < 0 ? DT_CENTER : m_Formats[std::size_t(column)];
    const TCHAR* text = (row < 0 ? m_szHeader : m_pRows[std::size_t(row)]) + start;
    // The length is passed because a full cell runs straight into the next one.
    dc.DrawText(text, Length(text, width), &r, format);
}

void CPMListCtrl::OnPaint() {
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    {
        CSingleLock lock(&m_Lock, TRUE);
        if (!m_MemDC.GetSafeHdc()) {
            m_MemDC.CreateCompatibleDC(&paint);
            // At least one pixel each way, so an empty client area still yields a usable bitmap.
            m_Bitmap.CreateCompatibleBitmap(&paint, std::max(client.Width(), 1), std::max(client.Height(), 1));
            m_pOldBitmap = m_MemDC.SelectObject(&m_Bitmap);
            // The font is taken up when the surface is made and stays selected until
            // ReleaseSurface.
            m_pOldFont = m_pFont ? m_MemDC.SelectObject(m_pFont) : nullptr;
        }
    }
    CDC& dc = m_MemDC;
    // Only the rows the paint needs: a list as tall as all its rows is
    // mostly outside the screen or its scroll window. The paint context
    // clips to the visible part, so what shows is the same.
    CRect area(paint.m_ps.rcPaint);
    area.IntersectRect(&area, &client);
    CRect visible;
    const int clip = paint.GetClipBox(&visible);
    if (clip == NULLREGION)
        area.SetRectEmpty();
    else if (clip != ERROR_REGION)
        area.IntersectRect(&area, &visible);
    if (area.IsRectEmpty())
        return;
    // Every cell's rectangle is filled before its text: the text needs no background of its own.
    dc.SetBkMode(TRANSPARENT);
    dc.FillSolidRect(&area, m_bHighlight ? m_crColors[0] : m_crBackground);
    const int header = m_bHeader ? 1 : 0;
    if (m_bHeader && area.top <= m_nRowHeight + 1) {
        dc.FillSolidRect(0, 0, client.Width(), m_nRowHeight + 1, ::GetSysColor(COLOR_BTNFACE));
        for (int c = 0; c < m_nColumns; ++c)
            DrawOneCell(dc, -1, c);
    }
    const int rowHeight = std::max(m_nRowHeight, 1);
    // One row more is taken at the top because of the one-pixel shift: with a header, rows of 16
    // and a top of 80, the result is 3, and row 3 does cover pixel 80.
    const int firstRow = std::max(area.top / rowHeight - header - 1, 0);
    const int endRow = std::min(area.bottom / rowHeight - header + 1, m_nRows);
    for (int row = firstRow; row < endRow; ++row)
        for (int c = 0; c < m_nColumns; ++c)
            DrawOneCell(dc, row, c);
    // The lines come after the cells, whose fills would otherwise cover them.
    if (m_bHeader && area.top <= m_nRowHeight) {
        CPen pen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNTEXT));
        CPen* old = dc.SelectObject(&pen);
        dc.MoveTo(0, m_nRowHeight);
        dc.LineTo(client.Width(), m_nRowHeight);
        for (int c = 1; c < m_nColumns; ++c) {
            const int x = int(m_nStarts[c] * m_dCharWidth) - 1;
            dc.MoveTo(x, 0);
            dc.LineTo(x, m_nRowHeight);
        }
        // The pen must leave the context before it is destroyed at the end of the block.
        dc.SelectObject(old);
    }
    // Cells may have been drawn beyond the area, but just the area reaches the window.
    paint.BitBlt(area.left, area.top, area.Width(), area.Height(), &dc, area.left, area.top, SRCCOPY);
}
