/*
 * Measures text through running sums of character widths, taken from a device context or from a
 * fixed width. Width is the last of these sums, and GetLabelWidth uses it on each piece of a
 * label, so both work with either source.
 */
#include "TextMeasure.h"

#include "HelpText.h"

#include <algorithm>
#include <vector>

int CTextMeasure::Width(std::u16string_view text) {
    if (text.empty())
        return 0;
    std::vector<int> extents(text.size());
    Extents(text.data(), int(text.size()), extents.data());
    return extents.back();
}

void CDCTextMeasure::Extents(const char16_t* pText, int n, int* pExtents) {
    SIZE size{};
    int fit = 0;
    m_pDC->GetTextExtentExPoint(pText, n, 0x7FFFFFFF, &fit, pExtents, &size);
}

int CDCTextMeasure::Height() {
    return m_pDC->GetTextExtent(u"A", 1).cy;
}

void CFixedTextMeasure::Extents(const char16_t*, int n, int* pExtents) {
    for (int i = 0; i < n; ++i)
        pExtents[i] = (i + 1) * m_nWidth;
}

int GetLabelWidth(std::string_view label, CTextMeasure& measure) {
    std::u16string text = ConvertHelpText(label, false);
    ReplaceCrLf(text);
    TrimTrailingBlanks(text);
    int widest = 0;
    size_t start = 0;
    // Equality lets the piece after a final grave accent count, with width 0. At 6 pixels a
    // character, "ab`cde" gives 12 and 18, so 18 is returned.
    while (start <= text.size()) {
        size_t grave = text.find(u'`', start);
        if (grave == std::u16string::npos)
            grave = text.size();
        widest = std::max(widest, measure.Width(std::u16string_view(text).substr(start, grave - start)));
        start = grave + 1;
    }
    return widest;
}
