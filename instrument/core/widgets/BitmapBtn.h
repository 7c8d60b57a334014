// CBitmapBtn: the owner-drawn push button of the instrument's windows, either
// a picture button (normal, pressed, focused and disabled pictures) or a
// coloured text button of one or more lines. It tells its parent when the
// pointer moves over it and passes Shift and Tab on.
#pragma once

#include <platform/ui.h>

class CBitmapBtn : public CButton {
    DECLARE_DYNAMIC(CBitmapBtn)
public:
    CBitmapBtn();
    ~CBitmapBtn() override;

    BOOL CreateBB(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // As CreateBB, without the 3D frame of a text button.
    BOOL CreateBR(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Normal, pressed, focused and disabled pictures (0 or null: none).
    // False when the normal picture fails, or any other requested one.
    BOOL LoadBitmaps(UINT normal, UINT pressed = 0, UINT focused = 0, UINT disabled = 0);
    BOOL LoadBitmaps(LPCTSTR normal, LPCTSTR pressed = nullptr, LPCTSTR focused = nullptr,
                     LPCTSTR disabled = nullptr);
    // Normal and disabled pictures, framed, without text, sized to the picture.
    BOOL SetBitmapBtn(UINT normal, UINT disabled);
    void SizeToContent();
    // Null keeps that colour.
    void SetColors(const COLORREF* text, const COLORREF* background);
    void SetExternFont(CFont* font);
    void SetPaintBtnRect(bool frame) { m_bPaintRect = frame; }

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void DoDataExchange(CDataExchange*) {}
    BOOL PreTranslateMessage(MSG* msg) override;
    void DrawItem(LPDRAWITEMSTRUCT dis) override;

    CBitmap m_bmpNormal;
    CBitmap m_bmpPressed;
    CBitmap m_bmpFocused;
    CBitmap m_bmpDisabled;
    COLORREF m_crText;
    COLORREF m_crBackground;
    CFont* m_pFont = nullptr;
    bool m_bFrame = true;
    bool m_bPaintRect = false;
    LPARAM m_lLastMove = 0x7FFFFFFF;

protected:
    afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnKeyUp(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnKillFocus(CWnd* next);
    DECLARE_MESSAGE_MAP()

private:
    void DeletePictures();
    bool HasPicture() const { return m_bmpNormal.GetSafeHandle() != nullptr; }
    const CBitmap* PictureFor(UINT state) const;
    int LineCount(const CString& text) const;
    void DrawLines(CDC& dc, const CRect& item, const CString& text, int lineHeight);
    void DrawFrame(CDC& dc, const CRect& item, COLORREF frameColor, bool pressed);
};
