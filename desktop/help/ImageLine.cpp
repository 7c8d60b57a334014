/*
 * Reads the lines drawn over a picture from tag text, keeps them in an array, measures their
 * labels and draws them. AddImageLine takes the flags from the tag's first character and leaves
 * points and colour to ParseImageLine; a line that does not parse is not added. Bit 0 of the flags
 * puts the label left of the end point, and the remaining bits hold the pen width. Labels stay
 * 8-bit until SplitLabel converts them and cuts them at grave accents into pieces stacked above
 * each other.
 */
#include "ImageLine.h"

#include "HelpText.h"
#include "TextMeasure.h"

#include <platform/codepage.h>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

// Decimal number of a field: leading blanks, a sign, digits; clamped to
// [lo, hi] so that a huge number never wraps.
int ParseNumber(std::string_view s, int lo, int hi) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    long long v = 0;
    // Capped at 2^40, which is beyond int but leaves room for the next digit in 64 bits. Reading
    // stops at the first other character: "12px" gives 12, and no digits give 0.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        v = std::min<long long>(v * 10 + (s[i] - '0'), 1LL << 40);
    if (negative)
        v = -v;
    return int(std::clamp<long long>(v, lo, hi));
}

int16_t Coord(std::string_view s) {
    return int16_t(ParseNumber(s, SHRT_MIN, SHRT_MAX));
}

} // namespace

// Reads four points and an optional colour, as in "10,20;0,0;0,0;90,40;255;0;0". False when one of
// the first three points has no semicolon; the line may then be partly filled.
bool ParseImageLine(std::string_view text, tagImageLine& line) {
    int16_t* points[4][2] = {{&line.nBegX, &line.nBegY},
                             {&line.nMid1X, &line.nMid1Y},
                             {&line.nMid2X, &line.nMid2Y},
                             {&line.nEndX, &line.nEndY}};
    size_t pos = 0;
    size_t after = text.size();
    for (int k = 0; k < 4; ++k) {
        size_t semi = text.find(';', pos);
        if (semi == std::string_view::npos) {
            if (k < 3)
                return false;
            // The end of the text stands in; its last character is not taken.
            semi = text.empty() ? 0 : std::max(pos, text.size() - 1);
        }
        const size_t comma = text.find(',', pos);
        // A comma behind the semicolon belongs to a later point, so a point without its own comma
        // keeps the values the line already had.
        if (comma != std::string_view::npos && comma <= semi) {
            *points[k][0] = Coord(text.substr(pos, comma - pos));
            *points[k][1] = Coord(text.substr(comma + 1, semi - comma - 1));
        }
        after = std::min(semi + 1, text.size());
        pos = after;
    }
    std::string_view rest = text.substr(after);
    while (!rest.empty() && rest.back() == ' ')
        rest.remove_suffix(1);
    if (rest.empty())
        return true;
    // A text that ends early leaves the remaining channels as they were. Values outside 0 to 255
    // are clamped, so they do not wrap in the byte.
    uint8_t* channels[3] = {&line.nRed, &line.nGreen, &line.nBlue};
    for (auto* channel : channels) {
        const size_t semi = rest.find(';');
        *channel = uint8_t(ParseNumber(rest.substr(0, semi), 0, 255));
        if (semi == std::string_view::npos)
            break;
        rest = rest.substr(semi + 1);
    }
    return true;
}

void AddImageLine(const char* pszTag, const char* pszText, CImageLineArray& lines) {
    if (!pszTag || !pszTag[0])
        return;
    tagImageLine line;
    // '5' gives 5: label on the left, width 5 / 2 = 2. Characters after '9' simply count on, so
    // ':' gives 10 and width 5.
    line.nFlags = uint8_t(static_cast<unsigned char>(pszTag[0]) - '0');
    if (!ParseImageLine(pszTag + 1, line))
        return;
    std::string_view label = pszText ? pszText : "";
    // Cuts at most two characters, which is one CR LF. Further line ends stay in the label.
    for (int i = 0; i < 2 && !label.empty() && (label.back() == '\r' || label.back() == '\n'); ++i)
        label.remove_suffix(1);
    // The message is only a warning; the label is stored in full.
    if (label.size() >= 160) {
        const std::u16string msg = u"Длинный текст " + q5::FromCp1251(pszText);
        AfxMessageBox(msg.c_str(), MB_OK);
    }
    line.strLabel.assign(label);
    AppendImageLine(lines, std::move(line));
}

int AppendImageLine(CImageLineArray& lines, tagImageLine line) {
    lines.push_back(std::move(line));
    return int(lines.size()) - 1;
}

void FreeImageLines(CImageLineArray& lines) {
    lines.clear();
}

std::vector<std::u16string> SplitLabel(std::string_view label) {
    const std::u16string text = ConvertHelpText(label, false);
    std::vector<std::u16string> pieces;
    size_t start = 0;
    while (true) {
        // The search stops when one more piece reaches MAX_LABEL_LINES, so the last piece keeps
        // the rest of the text, grave accents included. An empty label still gives one empty
        // piece.
        const size_t grave = int(pieces.size()) + 1 < MAX_LABEL_LINES ? text.find(u'`', start) : std::u16string::npos;
        if (grave == std::u16string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, grave - start));
        start = grave + 1;
    }
    return pieces;
}

void DrawTextAt(int x, CDC* pDC, int y, const std::u16string& text, int nAlign) {
    const CSize size = pDC->GetTextExtent(text.c_str(), int(text.size()));
    CRect rect(x, y, x + size.cx, y + size.cy);
    // For right alignment x is the right edge. The rectangle is only as wide as the text, so it
    // must be moved left itself.
    if (nAlign == 2)
        rect.OffsetRect(-size.cx, 0);
    pDC->DrawText(text.c_str(), int(text.size()), &rect, UINT(nAlign));
}

int DrawLabel(CDC* pDC, int nAlign, std::string_view label, int x, int y) {
    const auto pieces = SplitLabel(label);
    TEXTMETRICW tm{};
    pDC->GetTextMetrics(&tm);
    const int total = int(pieces.size()) * tm.tmHeight;
    // Centres the stack on y: three pieces of height 16 make 48 and start at y - 24. The caller
    // uses the returned height for the bar beside the label.
    int top = y - total / 2;
    for (const auto& piece : pieces) {
        DrawTextAt(nAlign == 0 ? x + 2 : x - 2, pDC, top, piece, nAlign);
        top += tm.tmHeight;
    }
    return total;
}

int GetLabelWidth(std::string_view label, CDC* pDC) {
    CDCTextMeasure measure(pDC);
    return GetLabelWidth(label, measure);
}

int GetLinesWidth(int nStart, CDC* pDC, const CImageLineArray& lines) {
    CDCTextMeasure measure(pDC);
    return GetLinesWidth(nStart, measure, lines);
}

int GetLinesWidth(int nStart, CTextMeasure& measure, const CImageLineArray& lines) {
    int width = nStart;
    for (const auto& line : lines) {
        int reach = line.nEndX + 2;
        // A label on the left does not reach past the end point, so its width is not counted.
        if (!(line.nFlags & 1))
            reach += GetLabelWidth(line.strLabel, measure);
        width = std::max(width, reach);
    }
    return width;
}

void GetLabelExtents(const CImageLineArray& lines, int nPictureHeight, int nLabelHeight, int& top, int& bottom) {
    top = 0;
    bottom = 0;
    for (const auto& line : lines) {
        // One piece more than there are grave accents. With two pieces of 16, half is 16: an end
        // point at y 5 gives top -11, and one at 95 in a picture 100 high gives bottom 11, then 13
        // with the margin.
        const int n = 1 + int(std::count(line.strLabel.begin(), line.strLabel.end(), '`'));
        const int half = n * nLabelHeight / 2;
        top = std::min(top, line.nEndY - half);
        bottom = std::max(bottom, line.nEndY + half - nPictureHeight);
    }
    if (bottom > 0)
        bottom += 2;
}

int LabelHeightOf(CDC* pDC) {
    return pDC->GetTextExtent(u"0W", 2).cy;
}

void DrawImageLines(const CImageLineArray& lines, CDC* pDC, int px, int py, bool bNumbers) {
    if (lines.empty())
        return;
    // Kept between calls, so the next picture goes on with the alignment where this one stopped.
    static int s_nNumberAlign = 0; // numbers alternate left, centred, right
    const COLORREF oldText = pDC->SetTextColor(RGB(0x40, 0x40, 0x40));
    for (size_t i = 0; i < lines.size(); ++i) {
        const tagImageLine& line = lines[i];
        const COLORREF color = RGB(line.nRed, line.nGreen, line.nBlue);
        if (bNumbers) {
            char number[16];
            std::snprintf(number, sizeof number, "%d", int(i));
            const int k = s_nNumberAlign;
            // The shift is 5, 0 or -5 for alignments 0, 1 and 2.
            DrawLabel(pDC, k, number, line.nBegX + px - 5 * k + 5, line.nBegY + py + 10);
            s_nNumberAlign = (s_nNumberAlign + 1) % 3;
        }
        const int width = line.nFlags / 2;
        // White suppresses both the stroke and the bar beside the label, while the label itself is
        // still drawn in the grey set above.
        const bool white = color == RGB(255, 255, 255);
        // A line of width 0 has no stroke; its label is still drawn.
        if (width > 0 && !white) {
            POINT points[4];
            int n = 0;
            points[n++] = {line.nBegX + px, line.nBegY + py};
            // A middle point at 0,0 counts as absent; without both, the stroke runs straight from
            // begin to end.
            if (line.nMid1X || line.nMid1Y)
                points[n++] = {line.nMid1X + px, line.nMid1Y + py};
            if (line.nMid2X || line.nMid2Y)
                points[n++] = {line.nMid2X + px, line.nMid2Y + py};
            points[n++] = {line.nEndX + px, line.nEndY + py};
            CPen pen(PS_SOLID, width, color);
            CPen* old = pDC->SelectObject(&pen);
            pDC->Polyline(points, n);
            // The old pen goes back before the local one is destroyed, as a pen must not be
            // deleted while selected.
            pDC->SelectObject(old);
        }
        if (!line.strLabel.empty()) {
            const int x = line.nEndX + px;
            const int y = line.nEndY + py;
            const int h = DrawLabel(pDC, (line.nFlags & 1) ? 2 : 0, line.strLabel, x, y);
            if (!white) {
                CPen pen(PS_SOLID, 1, color);
                CPen* old = pDC->SelectObject(&pen);
                pDC->MoveTo(x, y - h / 2);
                pDC->LineTo(x, y + h / 2);
                pDC->SelectObject(old);
            }
        }
    }
    pDC->SetTextColor(oldText);
}
