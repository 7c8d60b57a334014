// The read-only set-up pages of the tabbed settings dialogs:
// CViewCanalSetup shows one E1 channel's set-up (tabs "A" and "B") as text
// rows and three groups of bit grids (time slots, Si/Sa, CAS);
// CViewSinMicDyn shows the set-up common to both channels (tab "Общие").
// Texts and bits come from the data source, live or as recorded at a second
// of a stored session; an item changed against the set-up before is red.
// Everything sits in a scroll container that covers the page.
#pragma once

#include "BitmapBtn.h"
#include "ColorText.h"
#include "MultyCheck.h"
#include "ScrollBase.h"

#include <platform/ui.h>

#include <vector>

class CCanalsSource;
struct tagHandState;

// What both pages share: the members their owner sets, the text rows, the
// scroll container and the layout.
class CViewSetupPage : public CDialog {
public:
    static constexpr UINT IDD = 148;
    static constexpr COLORREF kRed = 0x0000FF;
    static constexpr COLORREF kBlue = 0x800000;

    explicit CViewSetupPage(CWnd* parent);
    ~CViewSetupPage() override;

    BOOL m_bLive = FALSE;
    int m_nSecond = 0;
    SYSTEMTIME m_stTime{};
    CCanalsSource* m_pSource = nullptr;
    CFont* m_pFont = nullptr;     // buttons and headers
    CFont* m_pFontGrid = nullptr; // bit grids
    CFont* m_pFontText = nullptr; // text rows

    CScrollBase* m_pScroll = nullptr;
    CColorText* m_pTitle = nullptr;
    std::vector<CColorText*> m_Rows;

    // What the owning dialog gives every set-up page before creating it.
    void SetView(CCanalsSource* source, BOOL live, int second, const SYSTEMTIME& start, CFont* font,
                 CFont* fontGrid, CFont* fontText);

    BOOL OnCommand(WPARAM w, LPARAM l) override;

protected:
    void PreSubclassWindow() override;
    void StartPage();
    // The title row: top 4, bottom 20, margins 8 and the bar width + 4.
    CRect TitleRect() const;
    CColorText* AddText(const CRect& r, const CString& text, COLORREF colour, CFont* font);
    // Rows of lines first..end from top, step apart; the part up to ':' is
    // padded to `pad` characters; a set bit k of mask (from 0) makes row k red.
    // A line of the single grave accent stands for `stamp`, the session's
    // start, shown as it is.
    int AddRows(const CStringArray& lines, int first, int top, int step, int pad, UINT mask,
                const CString& stamp = CString());
    // The session start plus a second, as the title shows it.
    CString StartPlus(int second) const;
    CMultyCheck* AddGrid(const BYTE* states, POINT origin, int count, int columns, LPCTSTR name, UINT id,
                         LPCTSTR failure, int memCheck);
    void SetFormPositions(UINT scrollId);
    void DestroyControls();
    std::vector<CWnd*> m_Owned; // every control this page created, in order
    int m_nMemBase = 0;
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg BOOL OnMouseWheel(UINT keys, short delta, CPoint point);
    virtual UINT ScrollId() const = 0;
    DECLARE_MESSAGE_MAP()
};

class CViewCanalSetup : public CViewSetupPage {
public:
    static constexpr UINT kBtnSlots = 6001, kBtnSa = 6002, kBtnCas = 6003;
    static constexpr UINT kGridTr = 6004, kGridRc = 6005;

    explicit CViewCanalSetup(CWnd* parent = nullptr);
    ~CViewCanalSetup() override;

    int m_nCanal = 0;
    tagHandState* m_pHandState = nullptr;

    CBitmapBtn* m_pBtn[3] = {};
    std::vector<CWnd*> m_Group[3]; // time slots, Si/Sa, CAS
    CMultyCheck* m_pWndTR = nullptr;
    CMultyCheck* m_pWndRC = nullptr;
    CMultyCheck* m_pWndNFAS[7] = {};
    CMultyCheck* m_pWndABCD[2] = {};
    CColorText* m_pCasLine = nullptr;
    int m_nOn = 0;

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    void VisibleMP(int show) { ShowGroup(0, show); }
    void VisibleNFAS(int show) { ShowGroup(1, show); }
    void VisibleABCD(int show) { ShowGroup(2, show); }

protected:
    void OnCancel() override;
    UINT ScrollId() const override { return UINT(997 + m_nCanal); }
    // The set-up lines of the channel (tests put their own here).
    virtual int QueryCanalTexts(CStringArray& lines, UINT& mask, int& second);
    void ShowGroup(int group, int show);
    void BuildSlots(int x, int y);
    void BuildSiSa(int x, int y);
    void BuildCas(int x, int y);
};

class CViewSinMicDyn : public CViewSetupPage {
    DECLARE_DYNAMIC(CViewSinMicDyn)
public:
    explicit CViewSinMicDyn(CWnd* parent = nullptr);
    ~CViewSinMicDyn() override;

    CMultyCheck* m_pWndTR[2] = {};
#ifdef Q5_DESKTOP
    // "Data Version xx.yy" at the top right, when the set-up names one.
    CColorText* m_pDataVersion = nullptr;
#endif

    BOOL OnInitDialog() override;

protected:
    UINT ScrollId() const override { return 999; }
};
