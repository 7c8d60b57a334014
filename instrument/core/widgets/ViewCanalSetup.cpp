// The read-only set-up pages: one channel, and the common set-up.
#include "ViewCanalSetup.h"

#include "CL.h"
#include "CanalsSource.h"
#include "DataD.h"

#include <platform/timeutil.h>

#include <algorithm>

BEGIN_MESSAGE_MAP(CViewSetupPage, CDialog)
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

IMPLEMENT_DYNAMIC(CViewSinMicDyn, CDialog)

namespace {

// Allocation sites: base + 1 .. base + 19 in creation order.
constexpr int kMemCanalBase = 40100;
constexpr int kMemCommonBase = 40200;

constexpr int kTitleTop = 4, kTitleBottom = 20, kTitleLeft = 8;

COLORREF Face() { return ::GetSysColor(COLOR_BTNFACE); }

// The range test comes before the shift, because shifting a 32-bit value by a negative count or by
// 32 and more is undefined. Row 32 and later rows of a text list therefore read as not marked.
bool Bit(UINT mask, int k) { return k >= 0 && k < 32 && ((mask >> k) & 1u) != 0; }

} // namespace

// ---- shared -------------------------------------------------------------------

CViewSetupPage::CViewSetupPage(CWnd* parent) : CDialog(IDD, parent) {}

CViewSetupPage::~CViewSetupPage() { DestroyControls(); }

// Call it before the page is created, since OnInitDialog reads these members. The source and the
// fonts are kept as plain pointers that the page does not delete, so they must outlive it; the
// start time is copied.
void CViewSetupPage::SetView(CCanalsSource* source, BOOL live, int second, const SYSTEMTIME& start, CFont* font,
                             CFont* fontGrid, CFont* fontText) {
    m_pSource = source;
    m_bLive = live;
    m_nSecond = second;
    m_stTime = start;
    m_pFont = font;
    m_pFontGrid = fontGrid;
    m_pFontText = fontText;
}

void CViewSetupPage::PreSubclassWindow() {
    ModifyStyle(WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_CHILD);
    CDialog::PreSubclassWindow();
}

void CViewSetupPage::StartPage() {
    // The page, made a child style before its creation, was created at the
    // top level from its popup template: it moves under its owner here.
    if (m_pParentWnd && m_pParentWnd->m_hWnd && ::GetParent(m_hWnd) != m_pParentWnd->m_hWnd)
        SetParent(m_pParentWnd);
}

BOOL CViewSetupPage::OnCommand(WPARAM w, LPARAM l) {
    if (LOWORD(w) == IDOK)
        return TRUE; // Enter does not end the page
    return CDialog::OnCommand(w, l);
}

CRect CViewSetupPage::TitleRect() const {
    // The owner's window (the tab control): the page may still be a popup here.
    CRect client;
    CWnd* parent = m_pParentWnd ? m_pParentWnd : GetParent();
    if (parent && parent->m_hWnd)
        parent->GetClientRect(&client);
    else
        GetClientRect(&client);
    // Room is left for a vertical scroll bar, and the row stays at least 16 pixels wide in a
    // narrow or empty window. With a client 320 wide and a bar of 17 the right edge is 320 - 21 =
    // 299, so the row is 291 wide.
    const int right = std::max<int>(client.right - (::GetSystemMetrics(SM_CXVSCROLL) + 4), kTitleLeft + 16);
    return CRect(kTitleLeft, kTitleTop, right, kTitleBottom);
}

CColorText* CViewSetupPage::AddText(const CRect& r, const CString& text, COLORREF colour, CFont* font) {
    auto* t = new CColorText;
    CL::_CHECK_MEM(t, m_nMemBase + std::min<int>(int(m_Owned.size()) + 1, 19));
    t->Create(u"    ", WS_CHILD | WS_VISIBLE, r, this, 0xFFFF);
    t->SetBgColor(Face(), COLORREF(-1));
    t->SetExternFont(font);
    t->SetText(text, colour, 0);
    m_Owned.push_back(t);
    return t;
}

// Returns the top just below the last row, so a caller can stack the next block there: three rows
// of 18 from top 24 give 78. With no line from first on it returns top unchanged.
int CViewSetupPage::AddRows(const CStringArray& lines, int first, int top, int step, int pad, UINT mask,
                            const CString& stamp) {
    const CRect title = TitleRect();
    for (int i = first; i < lines.GetSize(); ++i) {
        CString text = lines[i];
        if (text == CString(u"`"))
            text = stamp; // a date and time, not a caption: its ':' is the clock's
        else
            CL::SetSpaceLength(text, pad, u':');
        const int k = i - first;
        m_Rows.push_back(AddText(CRect(title.left, top, title.right, top + step), text,
                                 Bit(mask, k) ? kRed : RGB(0, 0, 0), m_pFontText));
        top += step;
    }
    return top;
}

CString CViewSetupPage::StartPlus(int second) const {
    CTime start(m_stTime);
    // A negative second counts as 0 and shows the start itself. The span takes seconds beyond 59:
    // 3700 adds an hour and 100 seconds.
    CTime at = start + CTimeSpan(0, 0, 0, std::max(second, 0));
    CString text;
    CL::PMDateTimeFormatC(&at, text, 0);
    return text;
}

// On failure it shows the given message and returns null, so callers test the result. The grid
// enters m_Owned only after a successful Create, which keeps a deleted pointer out of that list.
CMultyCheck* CViewSetupPage::AddGrid(const BYTE* states, POINT origin, int count, int columns, LPCTSTR name, UINT id,
                                     LPCTSTR failure, int memCheck) {
    auto* grid = new CMultyCheck;
    CL::_CHECK_MEM(grid, memCheck);
    grid->SetPreCreateParam(states, origin, 18, 16, count, columns);
    grid->SetActive(0);
    grid->SetExternFont(m_pFontGrid);
    if (!grid->Create(name, this, id)) {
        ::MessageBox(m_hWnd, failure, u"", MB_OK | MB_ICONERROR);
        delete grid;
        return nullptr;
    }
    m_Owned.push_back(grid);
    return grid;
}

// The first call makes the scroll container and moves the page's existing controls into it; later
// calls only fit the container to the page. Controls made after the first call would stay outside,
// which is why both OnInitDialog methods call it last.
void CViewSetupPage::SetFormPositions(UINT scrollId) {
    CRect client;
    GetClientRect(&client);
    if (m_pScroll) {
        m_pScroll->MoveWindow(0, 0, client.Width(), std::max<int>(client.Height() - 1, 0));
        return;
    }
    auto* scroll = new CScrollBase;
    CL::_CHECK_MEM(scroll, m_nMemBase + 19);
    if (!scroll->Create(AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE,
                        CRect(0, 0, client.Width(), std::max<int>(client.Height() - 1, 0)), this, scrollId)) {
        delete scroll;
        ::MessageBox(m_hWnd, u"Failed to create scroll window", u"", MB_OK | MB_ICONERROR);
        return;
    }
    m_pScroll = scroll;
    // The handles are collected first because SetParent changes the sibling chain that GW_HWNDNEXT
    // walks; moving the windows inside that loop would lose its place.
    std::vector<HWND> children;
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        if (h != scroll->m_hWnd)
            children.push_back(h);
    for (HWND h : children)
        ::SetParent(h, scroll->m_hWnd);
    scroll->SetScrollWndSizes();
}

void CViewSetupPage::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    // Sizes that arrive before OnInitDialog has made the title must not create the container, or
    // the controls made later would miss it.
    if (cx > 0 && cy > 0 && m_pTitle)
        SetFormPositions(ScrollId());
}

BOOL CViewSetupPage::OnMouseWheel(UINT keys, short delta, CPoint point) {
    return m_pScroll ? m_pScroll->OnMouseWheel(keys, delta, point) : FALSE;
}

// m_Owned holds the ownership; m_Rows, m_Group, m_pBtn and the grid members only borrow from it,
// so they end with this call. The controls go in reverse order of creation and before the
// container, because destroying a window also destroys its child windows.
void CViewSetupPage::DestroyControls() {
    for (auto it = m_Owned.rbegin(); it != m_Owned.rend(); ++it) {
        CWnd* w = *it;
        if (w->m_hWnd)
            w->DestroyWindow();
        delete w;
    }
    m_Owned.clear();
    m_Rows.clear();
    m_pTitle = nullptr;
    if (m_pScroll) {
        if (m_pScroll->m_hWnd)
            m_pScroll->DestroyWindow();
        delete m_pScroll;
        m_pScroll = nullptr;
    }
}

void CViewSetupPage::OnDestroy() {
    // WM_DESTROY reaches a window before its children are destroyed, so the controls still have
    // their windows here.
    DestroyControls();
    CDialog::OnDestroy();
}

// ---- one channel ------------------------------------------------------------------

CViewCanalSetup::CViewCanalSetup(CWnd* parent) : CViewSetupPage(parent) { m_nMemBase = kMemCanalBase; }

CViewCanalSetup::~CViewCanalSetup() { DestroyControls(); }

int CViewCanalSetup::QueryCanalTexts(CStringArray& lines, UINT& mask, int& second) {
    if (!m_pSource)
        return 0;
    // The source gets the line width in characters, taken as 8 pixels each, less one: a title row
    // of 291 pixels gives 36 - 1 = 35.
    const int width = TitleRect().Width() / 8 - 1;
    return m_pSource->GetCanalTexts(m_pHandState, m_nCanal, width, lines, &mask, second, m_bLive != FALSE);
}

// The title is made first and filled later, since its text and colour depend on the query. The
// buttons must exist before the Build methods, which disable or recolour them, and the container
// comes last so that it takes in the finished controls.
BOOL CViewCanalSetup::OnInitDialog() {
    CDialog::OnInitDialog();
    StartPage();
    const CRect title = TitleRect();
    m_pTitle = AddText(title, u"", RGB(0, 0, 0), m_pFontText);
    CStringArray lines;
    UINT mask = 0;
    // The query gets a copy by reference: what it leaves there dates the title, while m_nSecond
    // keeps the requested second for the Build methods.
    int second = m_nSecond;
    m_nOn = QueryCanalTexts(lines, mask, second);
    // A channel that is off gets its first line in blue as the title and no buttons or grids, so
    // m_pBtn stays null.
    if (m_nOn == 0 || lines.GetSize() == 0) {
        m_pTitle->SetText(lines.GetSize() > 0 ? lines[0] : CString(), kBlue, 0);
        SetFormPositions(ScrollId());
        return TRUE;
    }
    const int shown = m_bLive ? 0 : second;
    m_pTitle->SetText(StartPlus(shown), shown >= 1 ? kRed : RGB(0, 0, 0), 0);
    // lines[0] is used only as the title of a channel that is off, so the rows begin at index 1.
    // Three rows from 24 end at 78; the last one has its top at 60, the buttons come at 82 and the
    // groups at 104.
    const int rowsEnd = AddRows(lines, 1, title.top + 20, 18, 21, mask);
    const int lastRowTop = m_Rows.empty() ? title.top : rowsEnd - 18;

    const int buttonTop = lastRowTop + 22;
    static const TCHAR* const kTexts[3] = {u"КИ ПСП", u"Sa", u"CAS"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new CBitmapBtn;
        CL::_CHECK_MEM(b, m_nMemBase + 2);
        const int x = title.left + 62 * i;
        // The ids run on from kBtnSlots in the order of m_Group, and OnCommand relies on that to
        // turn an id back into a group index.
        b->CreateBB(kTexts[i], WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(x, buttonTop, x + 60, buttonTop + 16), this,
                    kBtnSlots + UINT(i));
        const COLORREF face = Face();
        const COLORREF text = i == 0 ? kBlue : RGB(0, 0, 0);
        b->SetColors(&text, &face);
        b->SetExternFont(m_pFont);
        m_pBtn[i] = b;
        m_Owned.push_back(b);
    }
    const int groupsTop = buttonTop + 22;
    BuildSlots(2, groupsTop);
    BuildSiSa(2, groupsTop);
    BuildCas(2, groupsTop);
    // The groups lie at the same place, so they start hidden and OnCommand shows one at a time.
    for (int g = 0; g < 3; ++g)
        ShowGroup(g, SW_HIDE);
    SetFormPositions(ScrollId());
    return TRUE;
}

void CViewCanalSetup::BuildSlots(int x, int y) {
    UINT tr = 0, rc = 0;
    const BYTE present = m_pSource ? m_pSource->GetMP(m_nCanal, tr, rc, m_nSecond, m_bLive != FALSE) : 0;
    // Bit 0 of present stands for transmit and bit 1 for receive. With neither, nothing is built
    // and the button is disabled, so its empty group cannot be chosen.
    if (!(present & 3)) {
        m_pBtn[0]->EnableWindow(FALSE);
        return;
    }
    auto addPart = [&](int left, LPCTSTR label, UINT mask, LPCTSTR name, UINT id, LPCTSTR failure,
                       CMultyCheck*& grid) {
        CColorText* t = AddText(CRect(left, y, left + 145, y + 16), label, kBlue, m_pFontText);
        t->ShowWindow(SW_HIDE);
        m_Group[0].push_back(t);
        BYTE bits[32];
        for (int i = 0; i < 32; ++i)
            bits[i] = BYTE((mask >> i) & 1u);
        grid = AddGrid(bits, POINT{left + 72, y + 20}, 32, 8, name, id, failure, m_nMemBase + 3);
        if (grid) {
            grid->SetFirstNumber(0);
            m_Group[0].push_back(grid);
        }
    };
    int left = x;
    if (present & 1) {
        addPart(left, u"КИ передачи", tr, u"MP_TR", kGridTr, u"Cannot create Wnd_TR", m_pWndTR);
        left += 148;
    }
    if (present & 2)
        addPart(left, u"КИ приема", rc, u"MP_RC", kGridRc, u"Cannot create Wnd_RC", m_pWndRC);
}

void CViewCanalSetup::BuildSiSa(int x, int y) {
    USHORT words[7] = {};
    const short frame = m_pSource ? m_pSource->GetSiSa(m_nCanal, words, m_nSecond, m_bLive != FALSE) : -1;
    if (frame < 0) {
        m_pBtn[1]->EnableWindow(FALSE);
        return;
    }
    CColorText* header = AddText(CRect(x + 51, y, x + 231, y + 16), u"  1    2    3    4    1    2    3    4",
                                 RGB(0, 0, 0), m_pFont);
    m_Group[1].push_back(header);
    bool anyChanged = false;
    static const TCHAR kCrc[] = u"CRC4CRC4001011EE";
    for (int r = 0; r < 7; ++r) {
        const bool changed = (words[r] & 0x8000) != 0;
        anyChanged = anyChanged || changed;
        const int top = y + 18 + 17 * r;
        CColorText* label = AddText(CRect(x + 2, top, x + 47, top + 16), CDataD::thSTR_SiSa(r),
                                    changed ? kRed : RGB(0, 0, 0), m_pFontText);
        label->SetDlgCtrlID(int(4010 + r));
        m_Group[1].push_back(label);
        BYTE bits[8];
        CL::PM_USHORTToBytes8_L(words[r], bits, 8, 0);
        CMultyCheck* grid = AddGrid(bits, POINT{x + 47 + 80, top}, 8, 8, u"NFAS", UINT(3030 + r),
                                    u"Cannot create m_pWndNFAS[iFr]", m_nMemBase + 4);
        m_pWndNFAS[r] = grid;
        if (!grid)
            continue;
        grid->SetFirstNumber(CMultyCheck::kUnnumbered);
        // kCrc holds the marks of two rows end to end, so kCrc + 8 * r gives CRC4CRC4 for row 0
        // and 001011EE for row 1. They are set for frame values 2 and 4, where the cells of both
        // rows are disabled.
        if ((frame == 2 || frame == 4) && r < 2) {
            grid->SetDisabledMarks(kCrc + 8 * r);
            grid->DisableAllCheckS(1);
        }
        m_Group[1].push_back(grid);
    }
    if (anyChanged) {
        const COLORREF red = kRed;
        m_pBtn[1]->SetColors(&red, nullptr);
    }
}

void CViewCanalSetup::BuildCas(int x, int y) {
    UINT throughMask = 0, changed = 0;
    int through = 0;
    BYTE abcd[32] = {};
    if (!m_pSource || !m_pSource->GetABCD_34(m_nCanal, throughMask, through, abcd, changed, m_nSecond, m_bLive != FALSE)) {
        m_pBtn[2]->EnableWindow(FALSE);
        return;
    }
    bool anyRed = false;
    for (int column = 0; column < 2; ++column) {
        const int cx = x + 146 * column;
        m_Group[2].push_back(AddText(CRect(cx, y, cx + 20, y + 16), u"КИ", RGB(0, 0, 0), m_pFont));
        m_Group[2].push_back(AddText(CRect(cx + 24, y, cx + 92, y + 16), u" A    B    C    D", RGB(0, 0, 0), m_pFont));
        BYTE bits[60];
        for (int i = 0; i < 15; ++i) {
            // The columns cover slots 1 to 15 and 17 to 31; slot 16 has its own line below. Column
            // 1 with i = 4 is slot 21, whose low four bits fill bits[16] to bits[19].
            const int ts = column == 0 ? i + 1 : i + 17;
            CL::PM_BYTEToBytes8(BYTE(abcd[ts] & 0x0F), &bits[i * 4], 4);
        }
        CMultyCheck* grid = AddGrid(bits, POINT{cx + 24 + 36, y + 17}, 60, 4, u"ABCD", UINT(3030 + column),
                                    u"Cannot create m_pWndABCD[iCol]", m_nMemBase + 5);
        m_pWndABCD[column] = grid;
        if (grid) {
            grid->SetFirstNumber(CMultyCheck::kUnnumbered);
            // When through is set, slots without their bit in throughMask get their four cells
            // disabled: slot 3 is i = 2 in the first column, cells 8 to 11.
            if (through)
                for (int i = 0; i < 15; ++i) {
                    const int ts = column == 0 ? i + 1 : i + 17;
                    if (!Bit(throughMask, ts))
                        for (int b = 0; b < 4; ++b)
                            grid->DisableSubCheck(i * 4 + b, 1);
                }
            m_Group[2].push_back(grid);
        }
        for (int i = 0; i < 15; ++i) {
            const int ts = column == 0 ? i + 1 : i + 17;
            CString text;
            text.Format(u"%.2d", ts);
            const bool red = Bit(changed, ts);
            anyRed = anyRed || red;
            const int top = y + 18 + 16 * i;
            CColorText* label = AddText(CRect(cx, top, cx + 20, top + 16), text, red ? kRed : RGB(0, 0, 0), m_pFontText);
            label->SetDlgCtrlID(int(3070 + column * 15 + i));
            m_Group[2].push_back(label);
        }
    }
    const BYTE ts16 = abcd[16];
    // Four bits of slot 16 are printed from the highest down, with the letter A in place of bit 2:
    // a value of 9 gives 1A01.
    CString line = u"CAS xYxx: ";
    line += (ts16 & 8) ? u'1' : u'0';
    line += u'A';
    line += (ts16 & 2) ? u'1' : u'0';
    line += (ts16 & 1) ? u'1' : u'0';
    // The slot labels use bits 1 to 15 and 17 to 31 of changed, which leaves bit 0 to mark this
    // line.
    const bool red = Bit(changed, 0);
    anyRed = anyRed || red;
    const int top = y + 17 + 15 * 16 + 2;
    m_pCasLine = AddText(CRect(x, top, x + 120, top + 16), line, red ? kRed : RGB(0, 0, 0), m_pFontText);
    m_Group[2].push_back(m_pCasLine);
    if (anyRed) {
        const COLORREF redText = kRed;
        m_pBtn[2]->SetColors(&redText, nullptr);
    }
}

void CViewCanalSetup::ShowGroup(int group, int show) {
    for (CWnd* w : m_Group[group])
        if (w->m_hWnd)
            w->ShowWindow(show);
}

BOOL CViewCanalSetup::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = LOWORD(w);
    if (id >= kBtnSlots && id <= kBtnCas) {
        const int chosen = int(id - kBtnSlots);
        for (int g = 0; g < 3; ++g)
            ShowGroup(g, g == chosen ? SW_SHOW : SW_HIDE);
        if (m_pScroll)
            m_pScroll->Invalidate();
        return TRUE;
    }
    return CViewSetupPage::OnCommand(w, l);
}

// The page's parent is the tab control and that one's parent the settings dialog, so a cancel on
// the page is passed two levels up to the whole dialog.
void CViewCanalSetup::OnCancel() {
    CWnd* parent = GetParent();
    CWnd* dialog = parent ? parent->GetParent() : nullptr;
    if (dialog)
        dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
    CDialog::OnCancel();
}

// ---- the common set-up ------------------------------------------------------------

CViewSinMicDyn::CViewSinMicDyn(CWnd* parent) : CViewSetupPage(parent) { m_nMemBase = kMemCommonBase; }

CViewSinMicDyn::~CViewSinMicDyn() { DestroyControls(); }

// The page is one column stacked through top: transmit lines, a slot grid for each transmitting
// channel, receive lines and distortion lines, each block starting below the one before. Without a
// source only the empty title and the container are made.
BOOL CViewSinMicDyn::OnInitDialog() {
    CDialog::OnInitDialog();
    StartPage();
    const CRect title = TitleRect();
    m_pTitle = AddText(title, u"", RGB(0, 0, 0), m_pFontText);
    if (!m_pSource) {
        SetFormPositions(ScrollId());
        return TRUE;
    }
    const bool live = m_bLive != FALSE;
    CStringArray tr, rc, dist;
    UINT trMask = 0, rcMask = 0, distMask = 0;
    int trSecond = m_nSecond, distSecond = m_nSecond;
    const BYTE transmits = m_pSource->GetTwoCanalTextsTR(nullptr, tr, &trMask, trSecond, live);
    m_pSource->GetTwoCanalTextsRC(rc, &rcMask, m_nSecond, live);
    m_pSource->GetTwoCanalTextsDistortion(dist, distMask, distSecond, live);

    const int shown = live ? 0 : trSecond;
    m_pTitle->SetText(StartPlus(shown), shown >= 1 ? kRed : RGB(0, 0, 0), 0);
#ifdef Q5_DESKTOP
    // The writer's data version (byte 6 of the shown set-up), right-aligned
    // in the title row's right half.
    tagTwoCanalData* shownSetup = nullptr;
    int versionSecond = m_nSecond;
    m_pSource->GetTwoCanalData(16, live, &shownSetup, nullptr, versionSecond);
    if (shownSetup && shownSetup->bVers != 0) {
        CString version;
        // The byte holds two numbers of four bits, so 0x12 shows as 01.02; zero means no version
        // and no label.
        version.Format(u"Data Version %.2d.%.2d ", shownSetup->bVers >> 4, shownSetup->bVers & 0x0F);
        m_pDataVersion = AddText(CRect(title.CenterPoint().x, title.top, title.right, title.bottom), version,
                                 RGB(0, 0, 0), m_pFontText);
        m_pDataVersion->SetText(version, RGB(0, 0, 0), 2);
    }
#endif
    int top = AddRows(tr, 0, title.bottom, 16, 23, trMask) + 4;

    UINT* masks = nullptr;
    const BYTE changed = m_pSource->GetTwoTS_TR(&masks, m_nSecond, live);
    // A null masks pointer ends the loop. A channel that does not transmit or has an empty mask is
    // skipped before top moves, so it leaves no gap.
    for (int c = 0; c < 2 && masks; ++c) {
        if (!(transmits & (1 << c)) || masks[c] == 0)
            continue;
        CString text;
        text.Format(u"%c  КИ передачи:", c == 0 ? u'A' : u'B');
        AddText(CRect(title.left, top, title.right, top + 16), text, (changed & (1 << c)) ? kRed : RGB(0, 0, 0),
                m_pFontText);
        BYTE bits[32];
        for (int i = 0; i < 32; ++i)
            bits[i] = BYTE((masks[c] >> i) & 1u);
        CMultyCheck* grid = AddGrid(bits, POINT{title.left + 90 + 72, top + 20}, 32, 8, u"MP_TR", UINT(6004 + c),
                                    u"Cannot create Wnd_TR", m_nMemBase + 3);
        if (grid) {
            grid->SetFirstNumber(0);
            grid->ShowWindow(SW_SHOW);
        }
        m_pWndTR[c] = grid;
        top += 88;
    }
    top = AddRows(rc, 0, top + 4, 18, 23, rcMask) + 4;
    if (dist.GetSize() > 0) {
        AddText(CRect(title.left, top, title.right, top + 18), StartPlus(distSecond),
                distSecond >= 1 ? kRed : RGB(0, 0, 0), m_pFontText);
        top += 18;
        AddRows(dist, 0, top, 18, 23, distMask, StartPlus(0));
    }
    SetFormPositions(ScrollId());
    return TRUE;
}
