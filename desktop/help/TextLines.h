// A help text broken into display lines for a width, and the places where a
// search text occurs in them.
#pragma once

#include "TextMeasure.h"

#include <string>
#include <vector>

constexpr int MAX_TEXT_LINES = 64;

struct CTextLines {
    int nLineHeight = 0;
    int nLines = 0;
    int anStart[MAX_TEXT_LINES] = {}; // offset of each line in the text
    int anLen[MAX_TEXT_LINES] = {};
};

// Removes trailing blanks (keeping one character) and breaks the text for
// width W: grave accents break, lines break after the last blank that fits,
// a word wider than the line is cut at the last character that fits.
void BreakText(CTextMeasure& measure, std::u16string& text, int nWidth, CTextLines& lines);

// Occurrences (line * 65536 + column) of find in the lines, without regard to
// case, each continuing after the one found.
std::vector<unsigned long> FindInLines(const std::u16string& text, const CTextLines& lines, std::u16string_view find);
