// Measuring help texts: an interface the layout breaks lines with, served by
// a device context on screen and by fixed metrics in tests.
#pragma once

#include <platform/gdi.h>

#include <string>
#include <string_view>

class CTextMeasure {
public:
    virtual ~CTextMeasure() = default;
    // pExtents[i] = width of the first i + 1 characters; advances add up.
    virtual void Extents(const char16_t* pText, int n, int* pExtents) = 0;
    // Height of one line of text.
    virtual int Height() = 0;
    int Width(std::u16string_view text);
};

// Selects a font into a context for a scope and puts the old one back. By
// handles: the old font may be a window's, which goes with its window.
class CSelectFont {
public:
    CSelectFont(CDC* pDC, CFont* pFont)
        : m_hDC(pDC->GetSafeHdc()), m_hOld(pFont ? ::SelectObject(m_hDC, pFont->GetSafeHandle()) : nullptr) {}
    ~CSelectFont() {
        if (m_hOld)
            ::SelectObject(m_hDC, m_hOld);
    }
    CSelectFont(const CSelectFont&) = delete;
    CSelectFont& operator=(const CSelectFont&) = delete;

private:
    HDC m_hDC;
    HGDIOBJ m_hOld;
};

// The font selected into a device context.
class CDCTextMeasure : public CTextMeasure {
public:
    explicit CDCTextMeasure(CDC* pDC) : m_pDC(pDC) {}
    void Extents(const char16_t* pText, int n, int* pExtents) override;
    int Height() override;

private:
    CDC* m_pDC;
};

// Every character nWidth pixels wide, lines nHeight high.
class CFixedTextMeasure : public CTextMeasure {
public:
    CFixedTextMeasure(int nWidth, int nHeight) : m_nWidth(nWidth), m_nHeight(nHeight) {}
    void Extents(const char16_t* pText, int n, int* pExtents) override;
    int Height() override { return m_nHeight; }

private:
    int m_nWidth;
    int m_nHeight;
};

// Label widths with the label font (grave accents break, CR LF is a blank).
int GetLabelWidth(std::string_view label, CTextMeasure& measure);
