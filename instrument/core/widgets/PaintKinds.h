// The four plot painters over CPaintBase: curves and bars of one or two
// channels (CPaintTwo), the alarm chronogram (CPaintChrono), the marks of
// set-up changes (CPaintControl) and single marks at points (CPaintPoints).
#pragma once

#include "PaintBase.h"

// Declares four painters with one shape, taken from CPaintBase: a setter hands in the data, and
// PreparePaintPrint gets the CDC and the mode to draw with. DefWindowProc and Create only pass
// their arguments to the base. The curve and point painters also declare buffers of their own,
// with MemoHandling and a destructor beside them; the chronogram and control painters hold
// pointers to their series and no such buffers.
class CPaintTwo : public CPaintBase {
    DECLARE_DYNAMIC(CPaintTwo)
public:
    CPaintTwo();
    ~CPaintTwo() override;

    LRESULT DefWindowProc(UINT msg, WPARAM w, LPARAM l) override { return CPaintBase::DefWindowProc(msg, w, l); }
    BOOL Create(LPCWSTR name, DWORD style, const RECT& rect, CWnd* parent, UINT id) override {
        return CPaintBase::Create(name, style, rect, parent, id);
    }
    void PreparePaintPrint(CDC& dc, BYTE mode) override;

    void SetGraphType(UINT kind, int middle);
    void SetLogPoints1(bool scale, BYTE* shown, int begin, UINT count, UINT** heights);
    void SetDltPoints(bool scale, BYTE* shown, int begin, UINT count, int** first, int** second);
    void SetPoints(bool scale, BYTE* shown, int begin, UINT count, POINT** points);
    void SetMaxPointsCount(UINT n);
    void SetPaintPolygon(bool on);
    void SetPaintDelta(bool on);
    // Stores the flag and does not invalidate the window, so the caller has to cause a repaint
    // before the change can be seen. The other inline setters work the same way.
    void SetPaintPolyline(bool on) { m_bPaintPolyline = on; }
    void SetVertLine(int on) { m_bVertLine = on; }
    void SetPaint1over2(bool on) { m_bPaint1over2 = on; }
    void CusorDataFromRight(int pixels) { m_nCursorDataRight = pixels; }
    void SetInfoTxt(int channel, const WCHAR* text);
    void NullInfoTxt(int channel);
    void MemoHandling(bool allocate);

    UINT m_uGraphType = 0;
    int m_bMiddleBase = 1;
    BYTE m_bCanal[2] = {0, 0};
    int m_bVertLine = 1;
    bool m_bPaintPolygon = false;
    bool m_bPaintPolyline = false;
    bool m_bPaintDelta = false;
    // The doubled pointers lead to arrays of arrays, as in the setters' parameters. They start
    // null, so code that runs before a setter has been called must test them first.
    UINT** m_ppLogPoints = nullptr;
    int** m_ppDltFirst = nullptr;
    int** m_ppDltSecond = nullptr;
    // One row per channel: at most 40 characters and the terminating zero.
    WCHAR m_szInfoTxt[2][41] = {};
    UINT m_uMemoCount = 0;
    POINT* m_pPoints = nullptr;
    BYTE* m_pKinds = nullptr;
    POINT* m_pDltFirst = nullptr;
    POINT* m_pDltSecond = nullptr;
    POINT* m_pDltPolygon = nullptr;
    bool m_bPaint1over2 = false;
    // Stays 24 until CusorDataFromRight replaces it; that setter checks nothing, so zero and
    // negative distances are stored as given.
    int m_nCursorDataRight = 24;
    POINT** m_ppPoints = nullptr;

    static constexpr UINT kMaxPoints = 16384;
    static constexpr UINT kMaxBars = 4096;

protected:
    // Takes the four arguments that SetLogPoints1, SetDltPoints and SetPoints have in common;
    // those three differ only in the data pointers that follow.
    void SetData(bool scale, BYTE* shown, int begin, UINT count);
    // Whether the buffers hold the current points (allocating them first).
    bool BuffersReady();
    bool ChannelHasData(int c) const;
    void PaintCurves(CDC& dc);
    void PaintBars(CDC& dc);
    void PaintPolylines(CDC& dc);
    void PaintInfoBox(CDC& dc);
    DECLARE_MESSAGE_MAP()
};

// The row bits do not follow numeric order: row 3 is 0x0020, row 4 is 0x0010, and 0x0008 belongs
// to no row. Look a row up in kRowBits; shifting 1 by the row number gives a wrong bit from row 3
// on.
class CPaintChrono : public CPaintBase {
    DECLARE_DYNAMIC(CPaintChrono)
public:
    CPaintChrono();
    LRESULT DefWindowProc(UINT msg, WPARAM w, LPARAM l) override { return CPaintBase::DefWindowProc(msg, w, l); }
    BOOL Create(LPCWSTR name, DWORD style, const RECT& rect, CWnd* parent, UINT id) override {
        return CPaintBase::Create(name, style, rect, parent, id);
    }
    void PreparePaintPrint(CDC& dc, BYTE mode) override;
    void SetData(int begin, UINT count, WORD* aMain, WORD* aSecond, WORD* bMain, WORD* bSecond);
    void CusorDataFromRight(int pixels) { m_nCursorDataRight = pixels; }
    int GetMinChronoHeight();

    // One pointer for each of SetData's four arrays. The elements must stay WORDs: row 7's bit is
    // 0x0100, which a BYTE would lose.
    WORD* m_pChrono[4] = {nullptr, nullptr, nullptr, nullptr};
    int m_nCursorDataRight = 24;

    // Row k's bit; the chronogram has eight rows.
    static constexpr WORD kRowBits[8] = {0x0001, 0x0002, 0x0004, 0x0020, 0x0010, 0x0040, 0x0080, 0x0100};

protected:
    DECLARE_MESSAGE_MAP()
};

class CPaintControl : public CPaintBase {
    DECLARE_DYNAMIC(CPaintControl)
public:
    CPaintControl();
    LRESULT DefWindowProc(UINT msg, WPARAM w, LPARAM l) override { return CPaintBase::DefWindowProc(msg, w, l); }
    BOOL Create(LPCWSTR name, DWORD style, const RECT& rect, CWnd* parent, UINT id) override {
        return CPaintBase::Create(name, style, rect, parent, id);
    }
    void PreparePaintPrint(CDC& dc, BYTE mode) override;
    void SetData(int begin, UINT count, BYTE* flags);
    int GetMinControlHeight();

    BYTE* m_pControl = nullptr;

protected:
    DECLARE_MESSAGE_MAP()
};

// Serves a single channel, kept in m_nCanal, where CPaintTwo has room for two.
class CPaintPoints : public CPaintBase {
    DECLARE_DYNAMIC(CPaintPoints)
public:
    CPaintPoints();
    ~CPaintPoints() override;
    LRESULT DefWindowProc(UINT msg, WPARAM w, LPARAM l) override { return CPaintBase::DefWindowProc(msg, w, l); }
    BOOL Create(LPCWSTR name, DWORD style, const RECT& rect, CWnd* parent, UINT id) override {
        return CPaintBase::Create(name, style, rect, parent, id);
    }
    void PreparePaintPrint(CDC& dc, BYTE mode) override;
    void SetPoints(int channel, int begin, UINT count, POINT* points);
    void SetMaxPointsCount(UINT n);
    void SetCursorData(CString* text);
    void MemoHandling(bool allocate);

    int m_nCanal = 0;
    POINT* m_pInPoints = nullptr;
    CString m_strCursorData;
    UINT m_uMemoCount = 0;
    POINT* m_pPoints = nullptr;
    BYTE* m_pKinds = nullptr;

    // Separate from CPaintTwo's constant of the same name, which is four times larger, so the two
    // are not interchangeable.
    static constexpr UINT kMaxPoints = 4096;

protected:
    DECLARE_MESSAGE_MAP()
};
