// The pictures of one help page: up to 40 decoded pictures with their
// places and picture lines.
#pragma once

#include "ImageLine.h"
#include "PictureFile.h"

#include <platform/base.h>
#include <platform/gdi.h>

constexpr int MAX_PAGE_PICTURES = 40;

class CPictureStore {
public:
    CPictureStore() = default;
    CPictureStore(const CPictureStore&) = delete;
    CPictureStore& operator=(const CPictureStore&) = delete;

    // Folder of the pictures, ending with "\".
    CString m_strImageFolder;
    bool m_bEditor = false;
    // Height of "0W" in the label font: labels above or below move the picture.
    int m_nLabelHeight = 0;

    // An A entry (tag text after the kind letter): its line goes to the next
    // picture; dropped past the 40th.
    void AddLine(const char* pszTag, const char* pszText);
    // Drops the lines collected for a picture that did not come.
    void DropPendingLines();
    // Places the picture of an I or L entry at y; x gets its width when one
    // was added, else the gap. Returns whether a picture was added.
    bool AddPictureEntry(int nEntry, const char* pszField, bool bHidden, int& y, int& x);
    void Clear();

    // Pointers first: the packed points and headers stay on aligned offsets.
    CPixelBuffer m_apPicBits[MAX_PAGE_PICTURES];
    CPoint m_aPicPos[MAX_PAGE_PICTURES];
    BITMAPINFOHEADER m_aPicInfo[MAX_PAGE_PICTURES] = {};
    int m_nPictures = 0;
    CImageLineArray m_aPicLines[MAX_PAGE_PICTURES];
    int m_anPicEntry[MAX_PAGE_PICTURES] = {};

    CRect PictureRect(int n) const;
    void DrawPictures(CDC* pDC, CFont* pLabelFont) const;
    void FillPictureRects(CDC* pDC, COLORREF color, int sx, int sy) const;
    // The first picture containing a page point, or -1.
    int PictureAt(CPoint point) const;
};
