/*
 * Splits a help text into at most MAX_TEXT_LINES lines, kept as offsets and lengths, and searches
 * within them. BreakText trims the caller's string and measures it once, then LineBreaker walks it
 * using those sums. The lines hold no text, so FindInLines must get the same trimmed string.
 */
#include "TextLines.h"

#include "HelpText.h"

#include <platform/tchar.h>

namespace {

struct LineBreaker {
    const std::u16string& text;
    const std::vector<int>& extents; // cumulative advances
    int nMax;                        // W - 4
    CTextLines& lines;

    // Width of text[s..p].
    int Width(int s, int p) const { return extents[size_t(p)] - (s > 0 ? extents[size_t(s - 1)] : 0); }
    void Close(int start, int len) {
        lines.anStart[lines.nLines] = start;
        lines.anLen[lines.nLines] = len;
        ++lines.nLines;
    }
    // s is the line's start, p the character tested and b the last blank of the latest run. With 6
    // pixel characters and nMax 18, "ab cd" overflows at c (24), closes "ab" at the blank and goes
    // on with "cd".
    void Run() {
        const int L = int(text.size());
        int s = 0;
        int p = 0;
        int b = 0;
        while (s < L && lines.nLines < MAX_TEXT_LINES) {
            if (text[size_t(p)] == u'`') {
                Close(s, p - s);
                s = b = p = p + 1;
                continue;
            }
            if (p + 1 == L) {
                Close(s, p - s + 1);
                return;
            }
            if (Width(s, p) > nMax) {
                int end = b;
                // Takes at least one character, so the loop advances even when a single one is
                // wider than nMax.
                if (end <= s) // no blank to break at: cut the word
                    end = p > s ? p : s + 1;
                Close(s, end - s);
                int next = end;
                while (next < L && text[size_t(next)] == u' ')
                    ++next;
                // A grave accent right after the skipped blanks is used up by this break;
                // otherwise it would add an empty line.
                if (next > end && next < L && text[size_t(next)] == u'`')
                    ++next;
                s = b = p = next;
                continue;
            }
            ++p;
            if (text[size_t(p)] == u' ') {
                b = p;
                while (b + 1 < L && text[size_t(b + 1)] == u' ')
                    ++b;
            }
        }
    }
};

} // namespace

void BreakText(CTextMeasure& measure, std::u16string& text, int nWidth, CTextLines& lines) {
    lines = CTextLines{};
    TrimTrailingBlanks(text);
    const int L = int(text.size());
    lines.nLineHeight = measure.Height();
    std::vector<int> extents(size_t(L > 0 ? L : 1), 0);
    if (L > 0)
        measure.Extents(text.data(), L, extents.data());
    // An empty text still counts as one line, of length 0.
    if ((L == 0 || extents[size_t(L - 1)] <= nWidth - 4) && text.find(u'`') == std::u16string::npos) {
        lines.nLines = 1;
        lines.anLen[0] = L;
        return;
    }
    LineBreaker{text, extents, nWidth - 4, lines}.Run();
}

std::vector<unsigned long> FindInLines(const std::u16string& text, const CTextLines& lines, std::u16string_view find) {
    std::vector<unsigned long> found;
    const int n = int(find.size());
    if (n == 0)
        return found;
    for (int l = 0; l < lines.nLines; ++l) {
        const char16_t* line = text.data() + lines.anStart[l];
        for (int c = 0; c <= lines.anLen[l] - n;) {
            if (_tcsnicmp(line + c, find.data(), size_t(n)) == 0) {
                found.push_back((unsigned long)l * 65536ul + (unsigned long)c);
                c += n;
            } else {
                ++c;
            }
        }
    }
    return found;
}
