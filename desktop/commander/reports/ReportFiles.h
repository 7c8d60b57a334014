// Report files of the commander: BMP pictures of graph windows (16 bits per
// pixel, 5-5-5, with the pixel data at 1,090), and the routines that lay out
// table headings for side-by-side channel groups.
#pragma once

#include <platform/base.h>
#include <platform/gdi.h>

#include <cstddef>
#include <vector>

class CPaintBase;

// The BMP file as the commander writes it: the 14-byte file header, the
// 40-byte picture header, a gap of zeros, then the rows bottom-up.
constexpr DWORD BMP_INFO_SIZE = 40;
constexpr DWORD BMP_GAP = 1036;
constexpr DWORD BMP_HEADER_AREA = BMP_INFO_SIZE + BMP_GAP;
constexpr DWORD BMP_PIXEL_OFFSET = 14 + BMP_HEADER_AREA;
static_assert(sizeof(BITMAPFILEHEADER) == 14);
static_assert(sizeof(BITMAPINFOHEADER) == BMP_INFO_SIZE);
static_assert(BMP_PIXEL_OFFSET == 1090);

// A bitmap of width x height compatible with dc holding a copy of it from
// (0, 0); null when it cannot be made.
HBITMAP CopyDCToBitmap(CDC* dc, int width, int height);
// The picture header (size, width and height of the bitmap, bits per pixel,
// compression, image size), the gap and the pixel data of bitmap; empty when
// the conversion gives no data.
std::vector<BYTE> BitmapToDIB(HBITMAP bitmap, int bitsPerPixel, DWORD compression);
// Writes width x height of dc from (0, 0) as a 16-bit BMP file. A file that
// cannot be made or written is not left behind; it shows the file error, or
// within a report (CReportCommit) fails the report. True when the whole file
// was written.
bool WriteDCToBmpFile(CDC* dc, int width, int height, LPCTSTR name);
// Paints the graph window into a memory bitmap of its size and writes it
// through WriteDCToBmpFile (".bmp" appended when the name has none). False
// when there is no window or no bitmap of its size, or the file was not
// written; width and height (when given) receive the picture's size.
bool SaveWindowToBmp(const CString& name, CPaintBase* window, int* width = nullptr, int* height = nullptr);

// Cuts a column heading at blanks and commas into at most count parts: the
// scan starts at the third character, a part ends before its separator, the
// next starts after it and the scan resumes two characters further on; the
// rest of the text is the last part. Parts that get no text are untouched.
void SplitTextParts(const CString& text, CString* parts, int count = 4);
// The n texts once per group into out, "  " between groups
// (groups * (n + 1) - 1 entries).
void BuildGroupedTexts(int groups, int n, const CString* texts, CString* out);
// The same for column widths, 2 between groups; returns the entries written.
int BuildGroupedWidths(int groups, int n, const int* widths, int* out);
