// CHorzGraph: the frame around one or two painters with the controls that
// zoom into a record, scroll through it, move one or two cursors and switch
// to a table view of the same data. The frame owns no data: the owner reads
// the visible window and the cursors' data points and refills the painters
// after each WM_GRAPH_NOTIFY.
#pragma once

#include "PaintKinds.h"
#include "TableWindow.h"

#include <platform/ui.h>

class CBitmapBtn;
class CColorText;
class CHorzSliderC;

namespace hg {
// Whether a child object has a live window.
inline bool Live(const CWnd* w) { return w && w->m_hWnd && ::IsWindow(w->m_hWnd); }
// Destroys a child's window and deletes the object.
template <class T>
void DeleteChild(T*& p) {
    if (!p) return;
    if (Live(p)) p->DestroyWindow();
    delete p;
    p = nullptr;
}
} // namespace hg

// Style bits of CHorzGraph::Create.
constexpr DWORD HG_ZOOM = 0x01;
constexpr DWORD HG_VALUE_TEXT = 0x02;
constexpr DWORD HG_SECOND_PAINTER = 0x04;
constexpr DWORD HG_NO_HOME_END = 0x08;
constexpr DWORD HG_CHRONO = 0x10;
constexpr DWORD HG_PAINTERS_ONLY = 0x200;
constexpr DWORD HG_NO_CURSOR_BTN = 0x400;
constexpr DWORD HG_TABLE = 0x800;

class CHorzGraph : public CWnd {
    DECLARE_DYNAMIC(CHorzGraph)
public:
    CHorzGraph();
    ~CHorzGraph() override;

    // Control ids of the frame's children.
    static constexpr UINT ID_SLIDER = 1188;
#ifdef Q5_DESKTOP
    static constexpr UINT ID_SCROLL = 1684;
    static constexpr UINT ID_CURSOR = 1682;
#else
    static constexpr UINT ID_SCROLL = 1631;
    static constexpr UINT ID_CURSOR = 1649;
#endif
    static constexpr UINT ID_ZOOM_OUT = 1174, ID_ZOOM_IN = 1175, ID_TABLE_BTN = 1113, ID_TABLE = 4100;
    static constexpr UINT ID_HOME = 1123, ID_END = 1126, ID_LEFT = 1499, ID_RIGHT = 1500;

    LRESULT DefWindowProc(UINT msg, WPARAM w, LPARAM l) override;

    int Create(CWnd* owner, UINT id, CFont* plotFont, DWORD style, CFont* valueFont, CFont* buttonFont);
    using CWnd::Create;
    void SetPositions(int x, int y, int cx, int cy, int extraWidth);

    void SetMaxPoints(int n) { m_nMaxPoints = n; }
    void SetMaxPointsCount(short w);
    short GetMaxPointsCount() const { return m_sWidth; }
    bool SetPointsG();
    bool ToLevel();
    void SliderHSets();
    void SetHScroll();
    void EnableScroll();
    void EnableHorzSliderUpDn();
    void EnableHorzBtn();
    void SetStartDataValues0(short c0, short c1, double pointsG, unsigned char scale, short beg, int count, int active);
    void GetStartDataValues0(short& c0, short& c1, double& pointsG, unsigned char& scale, short& beg) const;
    void SetBegShift(int shift);
    void SetDiscret(UINT d) { m_uDiscret = d ? d : 1; }
    UINT GetDiscret() const { return m_uDiscret; }
    void SetAddScaleCount(UINT n) { m_uAddScale = n; }
    unsigned char Scale() const { return m_bScale; }

    int GetLen() const { return m_nLen; }
    short GetBegPoint() const { return m_sBeg; }
    short GetBegPoint0() const { return short(int(m_sBeg * m_dPointsG + 0.5)); }
    double StartPoint() const { return m_sBeg * m_dPointsG; }
    double GetPointsG() const { return m_dPointsG; }
    int GetPointsCount() const { return std::min<int>(m_nLen - m_sBeg, m_sWidth); }
    int CursorCount() const { return m_nCursorCount; }
    short Cursor(int i) const { return m_sCursor[i & 1]; }
    int FullCursor(int i, short shift) const { return shift + m_sCursor[i & 1] + m_sBeg; }
    double CursorPoint(int i, short shift) const { return (m_sBeg + m_sCursor[i & 1] - shift) * m_dPointsG; }

    void CheckCursors();
    void SetCursorS();
    void SetBtnCursor();
    void NewBegPointAndCursor(double ratio);
    void DifferentCursor(CArray<short int, short int>* rows);

    void Left1Step();
    void Right1Step();
    void OnBtnHome();
    void OnBtnEnd();
    void OnBtnUp();
    void OnBtnDn();

    // Children and painters (windows of other subsystems read them).
    CPaintBase* m_pMainPaint = nullptr;
    CPaintTwo* m_pPaintTwo = nullptr;
    CPaintChrono* m_pPaintChrono = nullptr;
    CPaintTwo* m_pPaintTwo2 = nullptr;
    CColorText* m_pValueText = nullptr;
    CTableWindow* m_twRep = nullptr;
    CFont* m_pValueFont = nullptr;
    BYTE m_bRowArray = 0;
    int m_nBtnRowWidth = 0;
    CArray<short int, short int>* m_pRows = nullptr;
    int m_nTableRow = -1;
    UINT m_uAddScale = 0;
    UINT m_uDiscret = 1;
    BYTE m_bHomeEnd = 1;
    BYTE m_bSecond = 0;
    BYTE m_bChrono = 0;
    CWnd* m_pOwner = nullptr;
    UINT m_uId = 0;
    UINT m_uPaintId1 = 0;
    UINT m_uPaintId2 = 0;
    CBitmapBtn* m_pBtnHome = nullptr;
    CBitmapBtn* m_pBtnEnd = nullptr;
    CBitmapBtn* m_pBtnLeft = nullptr;
    CBitmapBtn* m_pBtnRight = nullptr;
    CBitmapBtn* m_pBtnCursor = nullptr;
    CBitmapBtn* m_pBtnInfo = nullptr;
    CHorzSliderC* m_pSlider = nullptr;
    short m_sSliderMax = 0;
    short m_sSliderPos = 0;
    CScrollBar* m_pScroll = nullptr;
    CBitmapBtn* m_pBtnZoomIn = nullptr;
    CBitmapBtn* m_pBtnZoomOut = nullptr;
    short m_sCursor[2] = {-1, -1};
    int m_nActive = 0;
    int m_nCursorCount = 1;
    double m_dPointsG = 1.0;
    unsigned char m_bScale = 0;
    short m_sBeg = 0;
    int m_nMaxPoints = 0;
    int m_nLen = 0;
    short m_sWidth = 0;
    int m_nBegShift = 0;
    BYTE m_bNotOnlyPaint = 1;
    BYTE m_bTableBtn = 0;
    int m_nShowTable = 0;

    // The pause after each notification.
    static constexpr DWORD kNotifyPause = 50;

protected:
    virtual void ShowTableOrGraph();
    int ScaleCount() const;
    void HandlingData(int code);
    void SpPictureL(short n);
    void SpPictureR(short n);
    void ScrollH(UINT code, UINT pos);
    bool OnSliderScale(int p);
    void OnRightScale();
    void OnLeftScale();
    void OnCursorState(UINT w);
    void AfterChangeCursel(int column);
    int SetTableCursor();
    int CurselByTableCursor();
    void SendCursorState(int i);
    void SetBtnInfo();
    // Applies a row picked in the table view to the cursors.
    void TableRowPicked();
    // Scrolls the table so that row stands in the middle.
    void CentreTableRow(int row, int visible);
    // Both painters, the first may be the chronogram.
    CPaintBase* Painter(int i) const;

    afx_msg void OnBtnLeft() { Left1Step(); }
    afx_msg void OnBtnRight() { Right1Step(); }
    afx_msg void OnBtnCursor();
    afx_msg void OnBtnInfo();
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnCustomdrawSliderScale(NMHDR* hdr, LRESULT* result);
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    bool m_bDestroying = false;
};
