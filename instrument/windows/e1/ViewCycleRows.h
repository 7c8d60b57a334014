// The frame view's rows: the column table per view and base, the header and
// data rows of a capture (dashes while waiting), the search over a captured
// block, the row of a hit and the highlight ranges, and the row store kept
// in code page 1251 with its cap.
#pragma once

#include <platform/cstring.h>
#include <platform/wintypes.h>

#include <cstdint>
#include <vector>

class CTableList;

namespace viewcycle {

constexpr int kViews = 3;
constexpr int kBlockBytes = 8000;   // one capture
constexpr int kLiveRows = 25;
constexpr long kMaxRows = 4094;     // more and the oldest row goes
constexpr int kNotFound = -1;

int Columns(int view);                       // 33, 3, 32; 0 for another view
int ColumnWidth(int view, bool binary, int column);
unsigned RowWidth(int view, bool binary);    // 101/293, 29, 165
int TableColumns(int view, bool binary);     // sum of the column widths
int BytesPerRow(int view);                   // 32, 2, 16
int HeldRows(int view);                      // 250, 4000, 500

CString HeaderRow(int view, bool binary);
// Row r over its bytes; null bytes give the dash row.
CString DataRow(int view, bool binary, int row, const BYTE* bytes);

// The views a frame structure offers: "КИ" always, "КИ0" framed, "КИ16"
// with the signalling multiframe. A structure out of range offers "КИ".
int ViewCount(int frameStructure);

// First byte equal to value from start to the block's end.
int FindByte(const BYTE* block, BYTE value, int start);
// From start (rounded up to an even index) in steps of 2: the first FAS byte
// whose low 7 bits are not the alignment word 0011011.
int FindBadFas(const BYTE* block, int start);
// Row of a block position in the view.
int PosRow(int view, int position);
struct HighlightRange {
    int from, to;
};
HighlightRange Highlight(int view);

// Appends a row in code page 1251; above kMaxRows the oldest row goes first.
bool AddRow(CTableList& rows, const CString& text, BYTE colourIndex);

} // namespace viewcycle
