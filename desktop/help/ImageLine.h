// Picture lines: lines with a label drawn over a help picture, and the label
// helpers the page, the printing, the editor and the chooser share.
#pragma once

#include <platform/gdi.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CTextMeasure;

struct tagImageLine {
    int16_t nBegX = 0, nBegY = 0;
    int16_t nMid1X = 0, nMid1Y = 0;
    int16_t nMid2X = 0, nMid2Y = 0;
    int16_t nEndX = 0, nEndY = 0;
    uint8_t nFlags = 0; // bit 0: label left of the end; bits 1..7: pen width
    uint8_t nRed = 255, nGreen = 128, nBlue = 64;
    std::string strLabel; // 8-bit; empty when none
};

using CImageLineArray = std::vector<tagImageLine>;

constexpr COLORREF IMAGE_LINE_DEFAULT_COLOR = RGB(255, 128, 64);
constexpr int MAX_LABEL_LINES = 16;

// Fills the points and the colour from the tag text after the flags character.
bool ParseImageLine(std::string_view text, tagImageLine& line);
// Appends the line of an A entry (tag text after the kind letter, entry text).
void AddImageLine(const char* pszTag, const char* pszText, CImageLineArray& lines);
int AppendImageLine(CImageLineArray& lines, tagImageLine line);
void FreeImageLines(CImageLineArray& lines);

// The label lines: converted, cut at grave accents (at most 16 pieces, the
// rest stays in the last one).
std::vector<std::u16string> SplitLabel(std::string_view label);

void DrawTextAt(int x, CDC* pDC, int y, const std::u16string& text, int nAlign);
int DrawLabel(CDC* pDC, int nAlign, std::string_view label, int x, int y);
int GetLabelWidth(std::string_view label, CDC* pDC);
int GetLinesWidth(int nStart, CDC* pDC, const CImageLineArray& lines);
int GetLinesWidth(int nStart, CTextMeasure& measure, const CImageLineArray& lines);
// nLabelHeight: the height of "0W" in the label font.
void GetLabelExtents(const CImageLineArray& lines, int nPictureHeight, int nLabelHeight, int& top, int& bottom);
void DrawImageLines(const CImageLineArray& lines, CDC* pDC, int px, int py, bool bNumbers);
// Height of "0W" in the font selected into the context.
int LabelHeightOf(CDC* pDC);
