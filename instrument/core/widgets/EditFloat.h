// CEditFloat: the numeric entry control of the settings dialogs and windows.
// A fixed-point value shown as a whole part and a fraction part in two
// digit-only edits, an optional sign, up and down arrows that step the digit
// under the selection (repeating while held) and an optional keypad button.
// The value travels as one integer scaled by 10^(fraction digits); each
// change reaches the parent as EN_CHANGE under the control's own id.
#pragma once

#include "BitmapBtn.h"

#include <platform/ui.h>

class CEditFloat : public CWnd {
    DECLARE_DYNAMIC(CEditFloat)
public:
    static constexpr UINT kWholeEdit = 3991;
    static constexpr UINT kFractionEdit = 3990;
    static constexpr UINT kKeypadButton = 3992;
    static constexpr UINT_PTR kRepeatTimer = 28674;
    static constexpr UINT kRepeatMs = 250;
    static constexpr int kMaxRepeats = 19;
    static constexpr UINT kKeypadPicture = 364, kKeypadPictureOff = 365;
    // The value is one 32-bit integer: at most 8 fraction digits, and whole
    // plus fraction digits at most 9.
    static constexpr UINT kMaxFractionDigits = 8;
    static constexpr UINT kMaxDigits = 9;

    CEditFloat();
    ~CEditFloat() override;

    // Creation next to a label of the parent (see the placement modes).
    static void SetParam(CWnd* parent, CEditFloat** result, CWnd& label, UINT wholeDigits, UINT fractionDigits,
                         UINT id, int x, CFont* font, bool keypad, bool isSigned, int flags, int margin);
    static void SetParamL(CWnd* parent, CEditFloat** result, CWnd& label, UINT wholeDigits, UINT fractionDigits,
                          UINT id, int x, CFont* font, bool keypad, bool isSigned, int margin);
    static void SetParamLT(CWnd* parent, CEditFloat** result, POINT point, UINT wholeDigits, UINT fractionDigits,
                           UINT id, CFont* font, bool keypad, bool isSigned, int margin);

    void SetPreCreateParam(POINT anchor, UINT wholeDigits, UINT fractionDigits, bool isSigned, int flags, int margin);
    using CWnd::Create;
    BOOL Create(CWnd* parent, int id);

    void SetData(int value);
    int GetData();
    void SetValueP(UINT value);
    void SetValueM(UINT value);
    UINT GetValueP();
    UINT GetValueM();
    void SetMinMaxP(UINT minimum, UINT maximum);
    void SetDiscretM(int step) { m_nDiscretM = step; }
    void SetKeyN(bool keypad) { m_bKeypad = keypad; }
    void SetExternFont(CFont* font) { m_pFont = font; }
    CFont* GetExternFont() const { return m_pFont; }
    UINT GetCountP() const { return m_nCountP; }
    UINT GetCountM() const { return m_nCountM; }
    void SetBorder(bool border);
    void SetEnableWindows(BOOL enable);
    void SendChangeMessage();

    BOOL OnCommand(WPARAM w, LPARAM l) override;

    CString m_strCaption;
    int m_nFocused = kWholeEdit;
    BYTE m_bKeypad = 0;
    UINT m_nMax = 0x7FFFFFFF;
    UINT m_nMin = 0;
    int m_nLastP = 0;
    CSize m_szSign{0, 0};
    CSize m_szWhole{0, 0};
    CSize m_szFraction{0, 0};
    CSize m_szPoint{0, 0};
    int m_nArrowWidth = 21;
    int m_nArrowHeight = 0;
    int m_nArrowX = 0;
    BYTE m_bBorder = 1;
    CFont* m_pFont = nullptr;
    int m_nAnchorX = 0, m_nAnchorY = 0;
    int m_nPlacement = 0;
    int m_nNoArrows = 0;
    UINT m_nCountP = 5;
    UINT m_nCountM = 0;
    int m_nDiscretM = 0;
    BYTE m_bSigned = 0;
    int m_nMargin = 0;
    CEdit* m_pEditP = nullptr;
    CEdit* m_pEditM = nullptr;
    CBitmapBtn* m_pKeypad = nullptr;
    BYTE m_bPressed = 0;
    // RECT packs to 1 byte; keep the rectangles aligned after the byte above.
    alignas(4) CRect m_rcUp;
    alignas(4) CRect m_rcDown;
    UINT_PTR m_nTimer = 0;
    int m_nStep = 0;
    CPen m_Pen;
    int m_nRepeat = 0;
    int m_nSign = 1;

    // Reads a digit text as a number: the leading digits only, 0 for none.
    static UINT ParseDigits(const CString& text, UINT maxDigits);
    UINT GetValue(CEdit* edit);

protected:
    void SetEditTEXT_P(UINT value);
    void SetEditTEXT_M(UINT value);
    void GetDltVal(int direction);
    BOOL AddDltVal();
    void StartEFTimer();
    void KillEFTimer();
    void StartAddDltVal() { StartEFTimer(); }
    void StopAddDltVal();
    void PaintUP(CDC& dc);
    void PaintDN(CDC& dc);
    void DestroyAll();

    afx_msg void OnDestroy();
    afx_msg void OnClose();
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint p);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnLButtonUp(UINT flags, CPoint p);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnChangeEditP();
    afx_msg void OnChangeEditM();
    afx_msg void OnBtnKeyBrd();
    DECLARE_MESSAGE_MAP()

private:
    static CEditFloat* Build(CWnd* parent, CEditFloat** result, CFont* font, bool keypad);
    void PaintArrow(CDC& dc, const CRect& r, bool up, bool pressed, COLORREF background);
    CEdit* FocusedEdit() const { return m_nFocused == int(kFractionEdit) ? m_pEditM : m_pEditP; }
    UINT FractionPadded();
    BOOL AddToWhole(int step);
    BOOL AddToFraction(int step);
};
