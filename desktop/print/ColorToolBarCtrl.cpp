/*
 * Builds a flat tool bar from a tool-bar resource and tells the parent which button the pointer is
 * over. CreateBar has to come first, since it makes the window that the later calls work on.
 * LoadToolBar then reads the resource, adds the buttons, sets the sizes and ends with LoadImages,
 * which divides the bitmap by the image size just stored. That step makes the normal image list
 * and its washed-out twin, held until the object is destroyed. Mouse moves go through HitButton to
 * the parent.
 */
#include "ColorToolBarCtrl.h"

#include <platform/commctrl.h>
#include <platform/toolbar.h>

#include <algorithm>
#include <vector>

COLORREF WashOut(COLORREF color) {
    auto clamp = [](int c) { return std::clamp(c, 40, 215); };
    return RGB(clamp(GetRValue(color)), clamp(GetGValue(color)), clamp(GetBValue(color)));
}

BEGIN_MESSAGE_MAP(CColorToolBarCtrl, CToolBarCtrl)
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CColorToolBarCtrl::~CColorToolBarCtrl() {
    // A tool bar does not destroy the image lists set on it, so they are released here.
    for (HIMAGELIST list : {m_hImageList, m_hNormal, m_hDisabled})
        if (list)
            ImageList_Destroy(list);
}

BOOL CColorToolBarCtrl::CreateBar(CWnd* pParent, UINT nID, DWORD dwStyle) {
    m_dwStyle = dwStyle | WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_WRAPABLE | TBSTYLE_TOOLTIPS;
    // This empties the list of check buttons, so m_anCheckIDs and m_nCheckCount have to be filled
    // after CreateBar and before LoadToolBar, whose AddButtons reads them.
    m_nCheckCount = 0;
    CRect rect;
    pParent->GetWindowRect(&rect);
    return Create(m_dwStyle, rect, pParent, nID);
}

BOOL CColorToolBarCtrl::LoadToolBar(UINT nID) {
    HRSRC res = FindResource(nullptr, MAKEINTRESOURCE(nID), MAKEINTRESOURCE(241));
    HGLOBAL global = res ? LoadResource(nullptr, res) : nullptr;
    auto* data = global ? static_cast<CToolBarData*>(LockResource(global)) : nullptr;
    if (!data)
        return FALSE;
    std::vector<UINT> ids(data->items(), data->items() + data->wItemCount);
    if (!AddButtons(ids.data(), int(ids.size())))
        return FALSE;
    SetSizes(CSize(data->wWidth + 7, data->wHeight + 7), CSize(data->wWidth, data->wHeight));
    return LoadImages(nID);
}

BOOL CColorToolBarCtrl::AddButtons(const UINT* pIDs, int nCount) {
    for (int n = GetButtonCount(); n > 0; --n)
        DeleteButton(0);
    int image = 0;
    for (int i = 0; i < nCount; ++i) {
        TBBUTTON b{};
        b.fsState = TBSTATE_ENABLED;
        b.iString = -1;
        const UINT id = pIDs ? pIDs[i] : 0;
        // A zero ID makes a separator and uses up no image: IDs 5, 0, 7 get images 0 and 1 for the
        // two buttons. For a separator, iBitmap is the width in pixels.
        if (pIDs && id == 0) {
            b.fsStyle = TBSTYLE_SEP;
            b.iBitmap = 8;
        } else {
            b.idCommand = int(id);
            b.iBitmap = pIDs ? image++ : 0;
            b.fsStyle = std::find(m_anCheckIDs, m_anCheckIDs + m_nCheckCount, id) != m_anCheckIDs + m_nCheckCount
                            ? TBSTYLE_CHECK
                            : TBSTYLE_BUTTON;
        }
        if (!CToolBarCtrl::AddButtons(1, &b))
            return FALSE;
    }
    return TRUE;
}

void CColorToolBarCtrl::SetSizes(CSize button, CSize image) {
    m_sizeImage = image;
    SetButtonSize(button);
    SetBitmapSize(image);
}

BOOL CColorToolBarCtrl::LoadImages(UINT nID) {
    HBITMAP a = HBITMAP(LoadImage(AfxGetInstanceHandle(), MAKEINTRESOURCE(nID), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    // The second copy is washed out in place below, while the first keeps its colours.
    HBITMAP b = HBITMAP(LoadImage(AfxGetInstanceHandle(), MAKEINTRESOURCE(nID), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!a || !b || m_sizeImage.cx == 0 || m_sizeImage.cy == 0) {
        for (HBITMAP h : {a, b})
            if (h)
                DeleteObject(h);
        return FALSE;
    }
    BITMAP info{};
    GetObject(a, sizeof info, &info);
    const int count = info.bmWidth / m_sizeImage.cx;
    m_hNormal = ImageList_Create(m_sizeImage.cx, m_sizeImage.cy, ILC_COLOR24 | ILC_MASK, count, 0);
    m_hDisabled = ImageList_Create(m_sizeImage.cx, m_sizeImage.cy, ILC_COLOR24 | ILC_MASK, count, 0);
    if (!m_hNormal || !m_hDisabled) {
        DeleteObject(a);
        DeleteObject(b);
        return FALSE;
    }
    HDC screen = ::GetDC(m_hWnd);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, b);
    // The top left pixel gives the transparent colour. Pixels of that colour are left unwashed, or
    // ImageList_AddMasked would no longer recognise them in the disabled copy.
    const COLORREF mask = GetPixel(memory, 0, 0);
    for (int y = 0; y < info.bmHeight; ++y)
        for (int x = 0; x < info.bmWidth; ++x) {
            const COLORREF c = GetPixel(memory, x, y);
            if (c != mask)
                SetPixel(memory, x, y, WashOut(c));
        }
    // The bitmap must leave the device context before ImageList_AddMasked can use it.
    SelectObject(memory, old);
    DeleteDC(memory);
    ::ReleaseDC(m_hWnd, screen);
    ImageList_AddMasked(m_hNormal, a, mask);
    ImageList_AddMasked(m_hDisabled, b, mask);
    DeleteObject(a);
    DeleteObject(b);
    SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_hNormal));
    SendMessage(TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(m_hDisabled));
    return TRUE;
}

// Only x is tested. The rectangle starts at the first item and moves right by the width of each
// visible button passed; hidden ones take no room.
int CColorToolBarCtrl::HitButton(int x, int* pCentre) const {
    CRect r;
    GetItemRect(0, &r);
    const int n = GetButtonCount();
    for (int i = 0; i < n; ++i) {
        TBBUTTON b{};
        GetButton(i, &b);
        if (b.fsState & TBSTATE_HIDDEN)
            continue;
        CRect own;
        GetRect(b.idCommand, &own);
        if (r.left < x && x <= r.right) {
            if (pCentre)
                *pCentre = r.left + (r.right - r.left) / 2;
            return b.idCommand;
        }
        r.OffsetRect(own.Width(), 0);
    }
    return -1;
}

void CColorToolBarCtrl::OnMouseMove(UINT nFlags, CPoint point) {
    int centre = 0;
    const int id = HitButton(point.x, &centre);
    // The message goes out on every move over a button, not just on entering it.
    if (id >= 0 && GetParent())
        GetParent()->SendMessage(WM_CHILD_HOVER, WPARAM(id), LPARAM(centre));
    CToolBarCtrl::OnMouseMove(nFlags, point);
}

