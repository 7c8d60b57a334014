/*
 * Turns captured bytes into fixed-width text rows. ColumnWidth is the common geometry: HeaderRow,
 * DataRow and RowWidth all take their widths from it, so a row lines up with its header as long as
 * both are built for the same view and base. The searches work on the raw block and return byte
 * positions, not rows. The functions keep no state between calls; AddRow changes only the list it
 * is given.
 */
#include "ViewCycleRows.h"

#include "CL.h"
#include "ObjectStore.h"

#include <platform/codepage.h>

namespace viewcycle {
namespace {
constexpr BYTE kFasWord = 0x1B;

bool Known(int view) { return view >= 0 && view < kViews; }

// The text padded with blanks and cut to its column.
void Cell(CString& row, const CString& text, int width) {
    CString t = text;
    while (t.GetLength() < width)
        t += u" ";
    row += t.Left(width);
}

// The zeroed buffer has room for eight digits and the terminator, so count must not exceed 8.
CString Bits(BYTE value, int count) {
    TCHAR text[9] = {};
    CL::fByteToStrBin(value, text, count);
    return CString(text);
}

CString Dashes(int n) {
    CString s;
    for (int i = 0; i < n; ++i)
        s += u"-";
    return s;
}

CString RowNumber(const char16_t* format, int n) {
    CString s;
    s.Format(format, n);
    return s;
}
} // namespace

int Columns(int view) {
    static constexpr int kColumns[kViews] = {33, 3, 32};
    return Known(view) ? kColumns[view] : 0;
}

int ColumnWidth(int view, bool binary, int column) {
    if (!Known(view) || column < 0 || column >= Columns(view))
        return 0;
    // View 1 needs the wider number column because its numbers run up to 7998, four digits, while
    // the other views print three.
    if (column == 0)
        return view == 1 ? 6 : 4;
    switch (view) {
    case 0:
        return binary ? 9 : 3;
    case 1:
        return column == 1 ? 10 : 12;
    default:
        return column == 1 ? 10 : 5;
    }
}

int TableColumns(int view, bool binary) {
    int sum = 0;
    for (int c = 0; c < Columns(view); ++c)
        sum += ColumnWidth(view, binary, c);
    return sum;
}

// One character more than the columns: view 0 in hex has 4 + 32 * 3 = 100, which gives 101.
unsigned RowWidth(int view, bool binary) { return Known(view) ? unsigned(TableColumns(view, binary) + 1) : 0; }

int BytesPerRow(int view) {
    static constexpr int kBytes[kViews] = {32, 2, 16};
    return Known(view) ? kBytes[view] : 0;
}

// Rows times BytesPerRow is one whole block in each view: 250 * 32, 4000 * 2 and 500 * 16 are all
// 8000.
int HeldRows(int view) {
    static constexpr int kRows[kViews] = {250, 4000, 500};
    return Known(view) ? kRows[view] : 0;
}

CString HeaderRow(int view, bool binary) {
    CString row;
    switch (view) {
    case 0:
        Cell(row, u"Цкл ", ColumnWidth(0, binary, 0));
        for (int j = 0; j < 32; ++j)
            Cell(row, RowNumber(binary ? u"   %.2d     " : u"%.2d   ", j), ColumnWidth(0, binary, j + 1));
        break;
    case 1:
        Cell(row, u" Цкл      ", 6);
        Cell(row, u"   FAS       ", 10);
        Cell(row, u"   NFAS        ", 12);
        break;
    case 2:
        Cell(row, u" СЦ       ", 4);
        Cell(row, u"MFAS xYxx    ", 10);
        for (int ch = 1; ch <= 30; ++ch)
            Cell(row, RowNumber(u"CK%.2d    ", ch), 5);
        break;
    default:
        break;
    }
    return row;
}

CString DataRow(int view, bool binary, int r, const BYTE* b) {
    CString row;
    switch (view) {
    case 0:
        Cell(row, RowNumber(u"%.3d    ", r), 4);
        for (int j = 0; j < 32; ++j) {
            CString t;
            if (!b) {
                t = Dashes(binary ? 8 : 2);
            } else if (binary) {
                t = Bits(b[j], 8);
            } else {
                TCHAR hex[3] = {};
                CL::fByteToStrHex(b[j], hex);
                t = hex;
            }
            Cell(row, t + u" ", ColumnWidth(0, binary, j + 1));
        }
        break;
    case 1:
        // A row covers two frames, so the number printed is that of the first: row 5 shows 0010.
        Cell(row, RowNumber(u"%.4d   ", 2 * r), 6);
        Cell(row, b ? Bits(b[0], 8) : Dashes(8), 10);
        Cell(row, b ? Bits(b[1], 8) : Dashes(8), 12);
        break;
    case 2:
        Cell(row, RowNumber(u"%.3d   ", r), 4);
        Cell(row, b ? Bits(BYTE(b[0] >> 4), 4) + u" " + Bits(b[0], 4) : Dashes(9), 10);
        // The high halves of bytes 1 to 15 fill CK01 to CK15 and the low halves CK16 to CK30, so
        // b[1] feeds both CK01 and CK16.
        for (int n = 1; n <= 15; ++n)
            Cell(row, b ? Bits(BYTE(b[n] >> 4), 4) : Dashes(4), 5);
        for (int n = 1; n <= 15; ++n)
            Cell(row, b ? Bits(b[n], 4) : Dashes(4), 5);
        break;
    default:
        break;
    }
    return row;
}

int ViewCount(int s) {
    if (s <= 0 || s > 4)
        return 1;
    return (s == 3 || s == 4) ? 3 : 2;
}

int FindByte(const BYTE* block, BYTE value, int start) {
    if (!block || start < 0)
        return kNotFound;
    // The start byte itself is tested, so a search that continues must begin one past the last
    // hit.
    for (int i = start; i < kBlockBytes; ++i)
        if (block[i] == value)
            return i;
    return kNotFound;
}

int FindBadFas(const BYTE* block, int start) {
    if (!block || start < 0)
        return kNotFound;
    // An odd start moves up to the next even index, 5 to 6. The mask drops the top bit, so 0x1B
    // and 0x9B both pass as good words.
    for (int i = start + (start & 1); i < kBlockBytes; i += 2)
        if ((block[i] & 0x7F) != kFasWord)
            return i;
    return kNotFound;
}

int PosRow(int view, int position) {
    const int per = Columns(view) - 1;
    return per > 0 && position > 0 ? position / per : 0;
}

HighlightRange Highlight(int view) {
    switch (view) {
    case 0:
        return {3, 4095};
    case 1:
        return {7, 9};
    default:
        return {0, 4095};
    }
}

bool AddRow(CTableList& rows, const CString& text, BYTE colourIndex) {
    // The cap is tested before the append, so a full list levels off at 4095 rows: one is deleted,
    // one is added.
    if (rows.GetCount() > kMaxRows)
        rows.Delete(0);
    // The first conversion only measures; with length -1 the count includes the terminator that
    // AddTableText gets.
    const int n = ::WideCharToMultiByte(1251, 0, text.GetString(), -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return false;
    std::vector<char> bytes(std::size_t(n), '\0');
    ::WideCharToMultiByte(1251, 0, text.GetString(), -1, bytes.data(), n, nullptr, nullptr);
    return rows.AddTableText(bytes.data(), colourIndex);
}

} // namespace viewcycle
