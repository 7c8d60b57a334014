// The page of a help part: its entries stacked as a column of texts and
// pictures, with folds hiding or showing groups of entries.
#pragma once

#include "PartDocument.h"
#include "PartStates.h"
#include "PictureStore.h"
#include "TextLines.h"
#include "TextMeasure.h"

#include <memory>
#include <string>

// The fonts the layout measures with.
class CPageMetrics {
public:
    virtual ~CPageMetrics() = default;
    // The measure of a style digit ('0', '1', '5', '9'); null for any other.
    virtual CTextMeasure* StyleMeasure(char cStyle) = 0;
    virtual CTextMeasure& LabelMeasure() = 0;
};

// Fixed metrics for every valid style and the labels: tests, fuzzing and
// layouts that need no screen.
class CFixedPageMetrics : public CPageMetrics {
public:
    CFixedPageMetrics(int nWidth, int nHeight) : m_text(nWidth, nHeight) {}
    CTextMeasure* StyleMeasure(char c) override {
        return c == '0' || c == '1' || c == '5' || c == '9' ? &m_text : nullptr;
    }
    CTextMeasure& LabelMeasure() override { return m_text; }

private:
    CFixedTextMeasure m_text;
};

// One text entry of the page.
struct CTextItem {
    CRect rect;        // in page coordinates: x + 2, y, right edge, y + height (first: packed)
    int nEntry = -1;
    char cStyle = '1';
    int nWidth = 0;    // the breaking width
    CTextLines lines;
    COLORREF crText = 0;
    int nLink = -1;
    bool bBox = false;
    bool bUnfolded = false;
};

constexpr COLORREF HELP_LINK_COLOR = RGB(0, 0, 255);

class CPageLayout {
public:
    // Context of one layout.
    struct Context {
        CPartDocument* pDoc = nullptr;
        CPartStates* pStates = nullptr;
        int nPart = 0;
        CString strPartName;
        CPictureStore* pPictures = nullptr;
        CPageMetrics* pMetrics = nullptr;
        int nClientWidth = 0;
        int nScrollBarWidth = 0;
    };

    void LayoutPart(const Context& ctx);
    void Clear();

    int m_nTexts = 0;
    int m_nFolds = 0;
    int m_nOpenFold = -1;
    int m_nScrollWidth = 100;
    int m_nHeight = 0; // bottom of the last entry
    // Text of each text slot; null for a hidden fold member.
    std::unique_ptr<CTextItem> m_apText[MAX_PART_ENTRIES];
    std::u16string m_apszWide[MAX_PART_ENTRIES];

    // The slot showing entry e, or -1.
    int SlotOfEntry(int e) const;

private:
    void AddTextEntry(const Context& ctx, CPartState& state, int i, char cStyle, const char* pszText, int& y, int x);
    void Membership(CPartState& state, int i);
};
