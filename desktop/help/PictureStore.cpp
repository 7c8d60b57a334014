/*
 * Collects the decoded pictures of a page in parallel arrays indexed by picture number. Slot
 * m_nPictures is the one being filled: AddLine gathers lines there first, then AddPictureEntry
 * loads and places the picture and raises the count, which binds those lines to it. The caller
 * uses DropPendingLines when no picture came, or the lines would go to the next one. Drawing and
 * hit testing read only slots below the count.
 */
#include "PictureStore.h"

#include "TextMeasure.h"

#include <platform/codepage.h>
#include <platform/tchar.h>

#include <algorithm>

void CPictureStore::AddLine(const char* pszTag, const char* pszText) {
    if (m_nPictures < MAX_PAGE_PICTURES)
        AddImageLine(pszTag, pszText, m_aPicLines[m_nPictures]);
}

void CPictureStore::DropPendingLines() {
    if (m_nPictures < MAX_PAGE_PICTURES)
        FreeImageLines(m_aPicLines[m_nPictures]);
}

bool CPictureStore::AddPictureEntry(int nEntry, const char* pszField, bool bHidden, int& y, int& x) {
    if (m_nPictures >= MAX_PAGE_PICTURES) {
        CString msg;
        msg.Format(u"Превышено допустимое число(%d) рисунков", MAX_PAGE_PICTURES);
        AfxMessageBox(msg, MB_OK);
        return false;
    }
    int used = 1;
    int gap = 2;
    // The gap follows the second semicolon: "pic;a;30" gives 2 + 30 = 32. The lower clamp of -2
    // keeps the gap from going below 0.
    CString field(q5::FromCp1251(pszField ? pszField : "").c_str());
    field.Trim();
    CString name = field;
    const int semi = field.Find(u';');
    if (semi >= 0) {
        name = field.Left(semi);
        const int second = field.Find(u';', semi + 1);
        if (second >= 0)
            gap = 2 + int(std::clamp<LONGLONG>(_ttoi64(field.Mid(second + 1).GetString()), -2, 10000));
    }
    name.Trim();
    x = gap;
    // An empty name returns before y changes, whereas a hidden, missing or undecodable picture
    // still moves y by 1.
    if (name.IsEmpty())
        return false;
    bool added = false;
    if (!bHidden) {
        const CString file = FindPictureFile(m_strImageFolder + name);
        if (file.IsEmpty()) {
            if (m_bEditor)
                AfxMessageBox(CString(u"Отсутствует рис. ") + name, MB_ICONERROR);
        } else {
            const int n = m_nPictures;
            // Loading goes straight into the pending slot. On failure the count stays, so the next
            // entry uses the slot again.
            const CSize size = LoadPictureDib(file, m_aPicInfo[n], m_apPicBits[n]);
            if (size.cx && size.cy) {
                y += 2;
                x = size.cx;
                int top = 0;
                int bottom = 0;
                GetLabelExtents(m_aPicLines[n], size.cy, m_nLabelHeight, top, bottom);
                // Label extents shift the picture and widen the space used. With height 100, top
                // -10 and bottom 5, the picture starts 10 below y and y then advances by 115.
                m_aPicPos[n] = CPoint(gap, y - top);
                m_anPicEntry[n] = nEntry;
                ++m_nPictures;
                used = size.cy - top + bottom;
                added = true;
            }
        }
    }
    y += used;
    return added;
}

// Goes over all slots, not just the counted ones, because the pending slot may hold lines without
// a picture.
void CPictureStore::Clear() {
    for (int n = 0; n < MAX_PAGE_PICTURES; ++n) {
        m_apPicBits[n].reset();
        FreeImageLines(m_aPicLines[n]);
        m_anPicEntry[n] = -1;
    }
    m_nPictures = 0;
}

CRect CPictureStore::PictureRect(int n) const {
    const CPoint p = m_aPicPos[n];
    return CRect(p.x, p.y, p.x + m_aPicInfo[n].biWidth, p.y + m_aPicInfo[n].biHeight);
}

void CPictureStore::DrawPictures(CDC* pDC, CFont* pLabelFont) const {
    for (int n = 0; n < m_nPictures; ++n) {
        if (!m_apPicBits[n])
            continue;
        DrawDib(pDC, m_aPicPos[n].x, m_aPicPos[n].y, m_aPicInfo[n], m_apPicBits[n].get());
        CSelectFont font(pDC, pLabelFont);
        DrawImageLines(m_aPicLines[n], pDC, m_aPicPos[n].x, m_aPicPos[n].y, false);
    }
}

void CPictureStore::FillPictureRects(CDC* pDC, COLORREF color, int sx, int sy) const {
    for (int n = 0; n < m_nPictures; ++n) {
        CRect r = PictureRect(n);
        // Page positions become window positions by subtracting the offset; DrawPictures applies
        // none.
        r.OffsetRect(-sx, -sy);
        pDC->FillSolidRect(&r, color);
    }
}

int CPictureStore::PictureAt(CPoint point) const {
    // Where pictures overlap the lower index wins, and PtInRect leaves out the right and bottom
    // edges.
    for (int n = 0; n < m_nPictures; ++n)
        if (PictureRect(n).PtInRect(point))
            return n;
    return -1;
}
