/*
 * Runs the help window: it reads the part index, loads one part at a time, has it laid out and
 * creates a text child window for each visible text. The navigator holds the current part and the
 * stored scroll positions, the fold states outlive a page, and ShowPart rebuilds the rest from
 * them. Commands therefore change the navigator or the states first, then call ShowPart, then
 * scroll, because ShowPart leaves the page at its top. Messages from the text windows, the search
 * dialog and other programs arrive in WindowProc.
 */
#include "LumetraDlg.h"

#include "HelpSearch.h"
#include "HelpUtil.h"

#include <platform/kernel.h>

#include <algorithm>

CLumetraDlg* g_pHelpWindow = nullptr;

namespace {

constexpr UINT kHelpTemplate = 102;

// A screen-compatible context with one font selected, for measuring.
class CFontContext {
public:
    explicit CFontContext(CFont* pFont) {
        m_dc.CreateCompatibleDC(nullptr);
        if (pFont)
            m_dc.SelectObject(pFont);
    }
    CDC m_dc;
};

} // namespace

// Gives the page layout one measuring context per font. The contexts are declared before the
// measures because those take the addresses of the contexts' m_dc. The fonts must exist before
// this object is made and outlive it, since they stay selected in its contexts.
class CLumetraDlg::CMetrics : public CPageMetrics {
public:
    explicit CMetrics(CLumetraDlg& dlg)
        : m_bold(dlg.m_pFontBold), m_normal(dlg.m_pFontNormal), m_large(dlg.m_pFontLarge), m_table(dlg.m_pFontTable),
          m_label(dlg.m_pFontLabel) {}
    CTextMeasure* StyleMeasure(char c) override {
        switch (c) {
        case '0':
            return &m_mBold;
        case '1':
            return &m_mNormal;
        case '5':
            return &m_mLarge;
        case '9':
            return &m_mTable;
        default:
            // A null measure tells CPageLayout::AddTextEntry that this style has no text, so the
            // entry gets neither a slot nor a window.
            return nullptr;
        }
    }
    CTextMeasure& LabelMeasure() override { return m_mLabel; }

private:
    CFontContext m_bold, m_normal, m_large, m_table, m_label;
    CDCTextMeasure m_mBold{&m_bold.m_dc}, m_mNormal{&m_normal.m_dc}, m_mLarge{&m_large.m_dc},
        m_mTable{&m_table.m_dc}, m_mLabel{&m_label.m_dc};
};

BEGIN_MESSAGE_MAP(CLumetraDlg, CBDialog)
    ON_COMMAND(1001, &CLumetraDlg::OnContents)
    ON_COMMAND(1002, &CLumetraDlg::OnPrevPart)
    ON_COMMAND(1003, &CLumetraDlg::OnNextPart)
    ON_COMMAND(1004, &CLumetraDlg::OnBack)
    ON_COMMAND(1005, &CLumetraDlg::OnFind)
    ON_COMMAND(1006, &CLumetraDlg::OnFoldAll)
    ON_COMMAND(1007, &CLumetraDlg::OnUnfoldAll)
    ON_COMMAND(1008, &CLumetraDlg::OnEditor)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CLumetraDlg::CLumetraDlg(const CString& strFolder, const CString& strCommandLine, HelpKeyReader read)
    : CBDialog(kHelpTemplate), m_strFolder(strFolder), m_strCommandLine(strCommandLine), m_read(read) {
    m_doc.SetPartNames(&m_nav.m_strParts);
    // Drops the fold states and the stored scroll position of the part reported. The cast to
    // size_t makes a negative part number huge, so it fails the bounds test as well.
    m_doc.m_onPartChanged = [this](int part) {
        m_states.ResetPartState(part);
        if (size_t(part) < m_nav.m_aScroll.size())
            m_nav.m_aScroll[size_t(part)] = CPoint(0, 0);
    };
    m_pictures.m_strImageFolder = m_strFolder + u"\\Lumetra\\Image\\";
    m_printer.m_strImageFolder = m_pictures.m_strImageFolder;
    ReadIndex();
}

CLumetraDlg::~CLumetraDlg() {
    if (g_pHelpWindow == this)
        g_pHelpWindow = nullptr;
    // The search dialog is destroyed here, once.
    if (m_pFind && m_pFind->m_hWnd)
        m_pFind->DestroyWindow();
    // Both dialogs go before the fonts, as the editor was handed plain pointers to them in
    // OnEditor. The page's text windows, which use the same fonts, are destroyed by ClearPage
    // before DeleteFonts runs.
    m_pFind.reset();
    if (m_pEditor && m_pEditor->m_hWnd)
        m_pEditor->DestroyWindow();
    m_pEditor.reset();
    ClearPage();
    DeleteFonts();
}

// A missing index leaves the window usable but without a page: m_bIndexMissing makes HasPage
// false, which stops the page commands. An index that lists no parts ends the process, even though
// this runs inside the constructor. Otherwise the document and the fold states are sized to the
// part count.
void CLumetraDlg::ReadIndex() {
    const CString index = m_strFolder + u"\\Lumetra\\Index.txt";
    if (FileExists(index) == 0) {
        AfxMessageBox(u"Отсутствует Index.txt", MB_ICONERROR);
        m_bIndexMissing = true;
        return;
    }
    // Read once: the index has up to 256 part keys.
    CKeyValueFile file;
    file.Open(index); // unreadable (said so): every key is missing
    const auto result = m_nav.ReadIndex(
        [&](const char* key, bool noCase) { return file.Read(noCase, key, CString()); }, m_strCommandLine);
    if (result == CHelpNavigator::INDEX_EMPTY) {
        AfxMessageBox(u"Пустой список файлов!,", MB_ICONERROR);
        ExitProcess(HELP_EXIT_EMPTY_INDEX);
    }
    m_doc.SetPartCount(m_nav.m_nParts);
    m_states.SetPartCount(m_nav.m_nParts);
}

BOOL CLumetraDlg::OnInitDialog() {
    m_bSizeFromChildren = 1;
    CBDialog::OnInitDialog();
    m_stcFont.SubclassDlgItem(1000, this);
    m_strTitle = u"Help";
    m_bEditor = false;
    const CString defaults = m_strFolder + u"\\default.txt";
    if (FileExists(defaults) && m_read) {
        const CString newPart = m_read(true, "NewPart", defaults, CString());
        // Only the first two letters count, in either case, so a value such as "yy1" turns editor
        // mode on.
        m_bEditor = newPart.Left(2).CompareNoCase(u"YY") == 0;
        m_strTitle = m_read(false, "HelpWindowName", defaults, u"Help");
    }
    SetWindowText(m_strTitle);
    ModifyStyle(0, WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    if (m_wndScroll.m_hWnd)
        m_wndScroll.m_clrBackground = RGB(255, 255, 255);
    // The fonts come before ShowPart because LayoutPart returns at once while m_pMetrics is null.
    CreateFonts();
    PlaceWindow();
    ShowPart(false);
    g_pHelpWindow = this;
    m_nFoundEntry = -1;
    RefreshToolbar();
    return TRUE;
}

void CLumetraDlg::CreateFonts() {
    // The dialog's font by its handle: a wrapper object of it would outlive it.
    LOGFONTW base{};
    const HWND fontWindow = m_stcFont.m_hWnd ? m_stcFont.m_hWnd : m_hWnd;
    const HFONT dialogFont = HFONT(::SendMessage(fontWindow, WM_GETFONT, 0, 0));
    if (!dialogFont || !::GetObject(dialogFont, sizeof base, &base))
        base.lfHeight = -11;
    // Font heights are negative here when they give the character height, so adding a positive
    // number makes the font smaller. From the fallback of -11 the label font gets -9, the normal
    // one -11, the bold one -12 and the large one -14.
    auto make = [&](LONG dHeight, LONG weight) {
        LOGFONTW lf = base;
        lf.lfHeight += dHeight;
        lf.lfWeight = weight;
        auto* font = new CFont;
        font->CreateFontIndirect(&lf);
        return font;
    };
    m_pFontLabel = make(2, 200);
    m_pFontNormal = make(0, 500);
    m_pFontBold = make(-1, 700);
    m_pFontLarge = make(-3, 700);
    m_pFontTable = new CFont;
    m_pFontTable->CreateFont(-12, 0, 0, 0, 0, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"Courier New");
    m_pMetrics = std::make_unique<CMetrics>(*this);
}

void CLumetraDlg::DeleteFonts() {
    // The metrics go first: their contexts still have these fonts selected, and GDI does not
    // delete a font that is selected into a context.
    m_pMetrics.reset();
    for (CFont** font : {&m_pFontLabel, &m_pFontNormal, &m_pFontBold, &m_pFontLarge, &m_pFontTable}) {
        delete *font;
        *font = nullptr;
    }
}

// The cases must agree with CMetrics::StyleMeasure, since lines are broken with that measure and
// drawn with this font. The default serves style '1'; other styles have no measure and so produce
// no text item.
CFont* CLumetraDlg::FontOfStyle(char cStyle) {
    switch (cStyle) {
    case '0':
        return m_pFontBold;
    case '5':
        return m_pFontLarge;
    case '9':
        return m_pFontTable;
    default:
        return m_pFontNormal;
    }
}

void CLumetraDlg::PlaceWindow() {
    const int W = GetSystemMetrics(SM_CXSCREEN);
    const int H = GetSystemMetrics(SM_CYSCREEN);
    // Half the screen wide, with a left margin of a quarter of that width. On a 1920 by 1080
    // screen the window starts at x = 240 and is 960 wide and 1044 high.
    MoveWindow((W / 2) / 4, 0, W / 2, H - 36);
}

// Takes the page down in dependency order. The text windows go before m_page.Clear because each
// was given the address of its string in m_page.m_apszWide, and the pictures are erased from the
// scroll window while the store still holds them.
void CLumetraDlg::ClearPage() {
    const bool hadPictures = m_pictures.m_nPictures > 0;
    for (auto& text : m_apText) {
        if (text && text->m_hWnd)
            text->DestroyWindow();
        text.reset();
    }
    if (hadPictures && m_wndScroll.m_hWnd)
        m_wndScroll.ErasePictures();
    m_pictures.Clear();
    m_page.Clear();
    m_doc.Clear();
}

// Works in two steps: m_page computes slots and rectangles without creating windows, then a child
// window is made for each slot that has an item. The slots of hidden fold members have none, so
// m_apText keeps a null there.
void CLumetraDlg::LayoutPart() {
    if (!m_pMetrics || !HasPage())
        return;
    CRect client;
    GetClientRect(&client);
    CPageLayout::Context ctx;
    ctx.pDoc = &m_doc;
    ctx.pStates = &m_states;
    ctx.nPart = m_nav.m_nCurPart;
    ctx.strPartName = m_nav.m_strParts[m_nav.m_nCurPart];
    ctx.pPictures = &m_pictures;
    ctx.pMetrics = m_pMetrics.get();
    ctx.nClientWidth = client.Width();
    ctx.nScrollBarWidth = GetSystemMetrics(SM_CXVSCROLL);
    m_pictures.m_bEditor = m_bEditor;
    m_page.LayoutPart(ctx);
    m_nScrollWidth = m_page.m_nScrollWidth;
    for (int n = 0; n < m_page.m_nTexts; ++n) {
        const CTextItem* item = m_page.m_apText[n].get();
        if (!item)
            continue;
        auto text = std::make_unique<CColorTextML>();
        text->m_crBack = RGB(255, 255, 255);
        CRect rect(item->rect.left, item->rect.top, client.Width() - 2, item->rect.top + 20);
        // The control ID carries the entry number, not the slot. Search, the link message and the
        // fold message subtract HELP_TEXT_ID to get it back. If creation fails the slot stays
        // empty and the rest of the page is still built.
        if (!text->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, this, UINT(HELP_TEXT_ID + item->nEntry)))
            continue;
        text->SetFont(FontOfStyle(item->cStyle));
        // The wide texts are indexed by entry while m_apText is indexed by slot; the two differ as
        // soon as an entry without text comes first.
        text->SetBrokenText(item->crText, &m_page.m_apszWide[item->nEntry], item->lines, item->nWidth);
        text->m_nLink = item->nLink;
        text->m_bBox = item->bBox;
        text->m_bUnfolded = item->bUnfolded;
        m_apText[n] = std::move(text);
    }
}

// Shows m_nCurPart, which callers set beforehand, and reloads it from its folder on each call.
// bPush records the move in the history; redraws, folding and going back pass false so that they
// add no step. The last search hit is forgotten and the Next button disabled, as the text windows
// that showed it are gone.
void CLumetraDlg::ShowPart(bool bPush) {
    if (bPush)
        m_nav.PushHistory();
    ClearPage();
    if (HasPage()) {
        m_doc.LoadPart(m_strFolder + u"\\Lumetra\\", m_nav.m_nCurPart);
        LayoutPart();
        // Reported for whoever watches the program (a test, a debugger).
        CString shown;
        shown.Format(u"Lumetra: part %d %s\n", m_nav.m_nCurPart, m_nav.m_strParts[m_nav.m_nCurPart].GetString());
        OutputDebugString(shown);
    }
    SetFormPositions();
    m_nFoundEntry = -1;
    if (m_pFind)
        m_pFind->EnableNext(false);
}

void CLumetraDlg::OnFind() {
    if (!HasPage())
        return;
    if (!m_pFind) {
        m_pFind = std::make_unique<CFindText>();
        if (!m_pFind->Create(FIND_TEMPLATE, this)) {
            // Dropping the failed dialog lets the next command try to create it again.
            m_pFind.reset();
            return;
        }
    }
    m_pFind->UpdateWindow();
    m_pFind->ShowWindow(SW_SHOWNORMAL);
}

// Editor mode: the editor, made on first use and kept, opens the part shown.
void CLumetraDlg::OnEditor() {
    if (!HasPage() || !m_bEditor)
        return;
    if (!m_pEditor) {
        m_pEditor = std::make_unique<CPartEditor>(m_strFolder + u"\\Lumetra\\");
        if (!m_pEditor->CreateEditor(this)) {
            m_pEditor.reset();
            return;
        }
    }
    // Set again at each opening. The editor only borrows the names and fonts, which belong to this
    // window and are released after the editor.
    m_pEditor->m_pPartNames = &m_nav.m_strParts;
    m_pEditor->m_pFontLabel = m_pFontLabel;
    m_pEditor->m_pFontBold = m_pFontBold;
    m_pEditor->m_pFontNormal = m_pFontNormal;
    m_pEditor->m_pFontLarge = m_pFontLarge;
    m_pEditor->m_pFontTable = m_pFontTable;
    m_pEditor->OpenPart(m_nav.m_strParts[m_nav.m_nCurPart]);
    m_pEditor->ShowWindow(SW_SHOWNORMAL);
}

// Scroll positions return to zero before the base class places the children. Callers that want
// another offset have to scroll after ShowPart.
BOOL CLumetraDlg::SetFormPositions() {
    if (m_wndScroll.m_hWnd) {
        m_wndScroll.SetScrollPos(SB_HORZ, 0);
        m_wndScroll.SetScrollPos(SB_VERT, 0);
    }
    return CBDialog::SetFormPositions();
}

void CLumetraDlg::DrawPictures(CDC* pDC) {
    m_pictures.DrawPictures(pDC, m_pFontLabel);
}

void CLumetraDlg::FillPictureRects(CDC* pDC, COLORREF color, int sx, int sy) {
    m_pictures.FillPictureRects(pDC, color, sx, sy);
}

// The scroll call takes a distance, not a position. Right after ShowPart the page stands at zero,
// so the stored position serves directly as the distance.
void CLumetraDlg::ScrollToStored() {
    if (size_t(m_nav.m_nCurPart) < m_nav.m_aScroll.size()) {
        const CPoint p = m_nav.m_aScroll[size_t(m_nav.m_nCurPart)];
        m_wndScroll.OnScrollBy(CSize(p.x, p.y), TRUE);
    }
    m_wndScroll.Invalidate(TRUE);
}

void CLumetraDlg::Navigate(int nPart) {
    if (!HasPage() || nPart < 0 || nPart >= m_nav.m_nParts)
        return;
    // Saved while m_nCurPart still names the part being left; after the next line it would
    // overwrite the position of the part being opened.
    m_nav.m_aScroll[size_t(m_nav.m_nCurPart)] = m_wndScroll.GetDeviceScrollPosition();
    m_nav.m_nCurPart = nPart;
    ShowPart(true);
    ScrollToStored();
}

void CLumetraDlg::OnKeyF5() {
    if (!HasPage())
        return;
    // The printed document's title: the part's name.
    if (m_nav.m_nCurPart >= 0 && m_nav.m_nCurPart < m_nav.m_strParts.GetSize())
        m_printer.m_Print.SetDocumentTitle(m_nav.m_strParts[m_nav.m_nCurPart]);
    m_printer.PrintCurrentPart(m_doc);
}

// Printing all parts loads them one after another into m_doc, the document of the page shown. The
// page is therefore cleared first and the current part loaded again by ShowPart afterwards. A part
// that fails to load is passed to the printer as null.
void CLumetraDlg::OnKeyF6() {
    if (!HasPage())
        return;
    ClearPage();
    const CString folder = m_strFolder + u"\\Lumetra\\";
    m_printer.m_Print.SetDocumentTitle(m_strTitle);
    m_printer.PrintAllParts(m_nav.m_nParts, [&](int i) -> const CPartDocument* {
        return m_doc.LoadPart(folder, i) ? &m_doc : nullptr;
    });
    ShowPart(false);
    m_wndScroll.Invalidate(TRUE);
}

void CLumetraDlg::OnContents() {
    if (m_nav.m_nContentsPart >= 0)
        Navigate(m_nav.m_nContentsPart);
}

void CLumetraDlg::OnPrevPart() {
    if (m_nav.m_nCurPart > 0)
        Navigate(m_nav.m_nCurPart - 1);
}

void CLumetraDlg::OnNextPart() {
    if (m_nav.m_nCurPart < m_nav.m_nParts - 1)
        Navigate(m_nav.m_nCurPart + 1);
}

// The position is stored before Back changes the current part, so coming to this part again
// restores it.
void CLumetraDlg::OnBack() {
    if (!HasPage() || m_nav.m_nHistory == 0)
        return;
    m_nav.m_aScroll[size_t(m_nav.m_nCurPart)] = m_wndScroll.GetDeviceScrollPosition();
    m_nav.Back();
    ShowPart(false);
    ScrollToStored();
}

// The change must precede ShowPart, which lays the page out from m_states. The stored position is
// zeroed so that ScrollToStored leaves the page at its top.
void CLumetraDlg::ShowFromTop(void (CPartStates::*change)(int)) {
    if (!HasPage())
        return;
    (m_states.*change)(m_nav.m_nCurPart);
    m_nav.m_aScroll[size_t(m_nav.m_nCurPart)] = CPoint(0, 0);
    ShowPart(false);
    ScrollToStored();
}

void CLumetraDlg::OnFoldAll() {
    ShowFromTop(&CPartStates::ResetPartState);
}

void CLumetraDlg::OnUnfoldAll() {
    ShowFromTop(&CPartStates::UnfoldAll);
}

// Mode 1 starts a new search at the first entry; other modes go on behind the last hit. A hit is
// highlighted in its own window, while the page scrolls to the entry that OpenFoldOfHit names,
// which can be a different one.
void CLumetraDlg::Search(int nMode, const CString& strFind) {
    if (!HasPage())
        return;
    if (nMode == 1) {
        for (auto& text : m_apText)
            if (text)
                text->SetFindText(nullptr);
        const CPoint pos = m_wndScroll.GetDeviceScrollPosition();
        // Negated because scrolling is relative: a page standing at 300 moves by -300 and so
        // reaches its top.
        m_nav.m_aScroll[size_t(m_nav.m_nCurPart)] = CPoint(-pos.x, -pos.y);
        ScrollToStored();
    }
    // With the last hit in entry 4 the search goes on at 5; with no hit yet, -1 + 1 gives entry 0.
    const int first = nMode == 1 ? 0 : m_nFoundEntry + 1;
    if (first >= m_doc.m_nEntries)
        return;
    const std::u16string_view find(strFind.GetString(), size_t(strFind.GetLength()));
    const int hit = FindHitEntry(m_doc, m_page, first, find);
    if (hit < 0) {
        m_nFoundEntry = -1;
        ::MessageBox(m_hWnd, u"Поиск завершен", m_strTitle, MB_ICONINFORMATION);
        return;
    }
    bool opened = false;
    const int target = OpenFoldOfHit(m_states, m_nav.m_nCurPart, hit, opened);
    // Opening a fold changes the layout, so the windows have to be rebuilt before the loop looks
    // for them. ShowPart also resets m_nFoundEntry, which is why the hit is recorded only
    // afterwards.
    if (opened)
        ShowPart(false);
    for (auto& text : m_apText) {
        if (!text)
            continue;
        text->SetFindText(nullptr);
        const int entry = text->GetDlgCtrlID() - HELP_TEXT_ID;
        if (entry == target) {
            CRect r;
            text->GetWindowRect(&r);
            m_wndScroll.ScreenToClient(&r);
            CPoint& stored = m_nav.m_aScroll[size_t(m_nav.m_nCurPart)];
            // r.top is measured from the top of the scroll window, so this is the distance that
            // leaves 4 pixels above the text: 146 for a top of 150. A top of 2 would give -2 and
            // is held at 0.
            stored.y = std::max<LONG>(0, r.top - 4);
            m_wndScroll.OnScrollBy(CSize(stored.x, stored.y), TRUE);
        }
        if (entry == hit) {
            text->SetFindText(strFind.GetString());
            m_nFoundEntry = hit;
            break;
        }
    }
    m_wndScroll.Invalidate(TRUE);
}

// Handles a request sent by WM_COPYDATA. Malformed data is ignored, a refresh only places and
// redraws the window, and a topic switches the part and brings the window forward. An unknown
// topic keeps the current part but still raises the window.
BOOL CLumetraDlg::OnTopic(const COPYDATASTRUCT* pData) {
    CTopicRequest request;
    if (!pData || !CHelpNavigator::ParseTopic(pData->lpData, pData->cbData, request))
        return TRUE;
    if (request.kind == CTopicRequest::REFRESH) {
        PlaceWindow();
        ShowPart(false);
        m_wndScroll.Invalidate(TRUE);
        return TRUE;
    }
    const int part = m_nav.FindTopicPart(request.strTopic);
    if (part >= 0)
        m_nav.m_nCurPart = part;
    ShowPart(HasPage());
    m_wndScroll.Invalidate(TRUE);
    BringWindowToTop();
    ShowWindow(SW_RESTORE);
    return TRUE;
}

// Runs before each message that WindowProc hands to the base class, so it must stay cheap and cope
// with a toolbar that does not exist yet.
void CLumetraDlg::RefreshToolbar() {
    if (!m_pToolBar || !m_pToolBar->m_hWnd)
        return;
    const CToolbarState s = m_nav.ToolbarState(m_page.m_nFolds, m_bEditor);
    CColorToolBarCtrl& bar = *m_pToolBar;
    if (s.bAllDisabled) {
        for (int id = 1001; id <= 1008; ++id)
            bar.EnableButton(id, FALSE);
    } else {
        for (int id : {1001, 1005, 1006, 1007, 1008})
            bar.EnableButton(id, TRUE);
        // Overrides the loop above: without a contents part the button stays disabled.
        bar.EnableButton(1001, m_nav.m_nContentsPart >= 0);
        bar.EnableButton(1004, s.bBack);
        bar.EnableButton(1002, s.bPrev);
        bar.EnableButton(1003, s.bNext);
    }
    bar.HideButton(1008, s.bEditorHidden);
    bar.HideButton(1006, s.bFoldAllHidden);
    bar.HideButton(1007, s.bUnfoldAllHidden);
}

LRESULT CLumetraDlg::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_COPYDATA:
        return OnTopic(reinterpret_cast<const COPYDATASTRUCT*>(l));
    // The first parameter is the target part and the second the control ID of the text.
    // OnLButtonUp posts part -1, so a click on a picture acts only when the editor shows this part
    // and otherwise does nothing.
    case WM_HELP_LINK: {
        // A click in the part the visible editor edits selects its row there.
        if (EditorShowsCurrentPart()) {
            m_pEditor->SelectBlockOfEntry(int(l) - HELP_TEXT_ID);
            return TRUE;
        }
        const int part = int(w);
        if (part >= 0)
            Navigate(part);
        return TRUE;
    }
    case WM_HELP_FOLD: {
        if (!HasPage())
            return TRUE;
        m_states.ToggleFold(m_nav.m_nCurPart, int(l) - HELP_TEXT_ID);
        // Read before ShowPart sets the scroll bars to zero; scrolling by it afterwards keeps the
        // reader's place when a fold opens or closes.
        const CPoint pos = m_wndScroll.GetDeviceScrollPosition();
        ShowPart(false);
        m_wndScroll.OnScrollBy(CSize(pos.x, pos.y), TRUE);
        m_wndScroll.Invalidate(TRUE);
        return TRUE;
    }
    case WM_HELP_FIND:
        if (m_pFind) {
            Search(int(w), CString(m_pFind->Text()));
            // Comes after Search, because a ShowPart inside Search disables the Next button even
            // when there is a hit.
            m_pFind->EnableNext(m_nFoundEntry >= 0);
        }
        return TRUE;
    case WM_HELP:
        if (m_nav.m_nHelpPart >= 0)
            Navigate(m_nav.m_nHelpPart);
        return TRUE;
    case WM_MOUSEWHEEL:
        // Wheel turns with Shift or Ctrl held are swallowed; plain ones go to the scroll window,
        // as this window does not scroll itself.
        if (LOWORD(w) & (MK_SHIFT | MK_CONTROL))
            return 0;
        return m_wndScroll.m_hWnd ? m_wndScroll.SendMessage(msg, w, l) : 0;
    case WM_MBUTTONDOWN:
        return m_wndScroll.m_hWnd ? m_wndScroll.SendMessage(msg, w, l) : 0;
    default:
        RefreshToolbar();
        return CBDialog::WindowProc(msg, w, l);
    }
}

BOOL CLumetraDlg::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F1 && m_nav.m_nHelpPart >= 0)
        Navigate(m_nav.m_nHelpPart);
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F2 && m_bEditor)
        DistributeAllPictures();
    return CBDialog::PreTranslateMessage(pMsg);
}

void CLumetraDlg::OnSize(UINT nType, int cx, int cy) {
    CBDialog::OnSize(nType, cx, cy);
    // Size messages also arrive while the dialog is being created. Until CreateFonts has made
    // m_pMetrics nothing can be measured, so they are left to the base class.
    if (m_pMetrics && nType == SIZE_RESTORED) {
        ShowPart(false);
        m_wndScroll.Invalidate(TRUE);
    }
}

// Only validates: the scroll window draws the page. Through the paint
// context, so that the frame and its caption are drawn.
void CLumetraDlg::OnPaint() {
    CPaintDC dc(this);
}

bool CLumetraDlg::EditorShowsCurrentPart() const {
    // HasPage is tested first because it guards the index into the part names. A hidden editor
    // does not count, so links work normally again once it is closed from view.
    return HasPage() && m_pEditor && m_pEditor->m_hWnd && m_pEditor->IsWindowVisible() &&
           m_pEditor->m_strPart.CompareNoCase(m_nav.m_strParts[m_nav.m_nCurPart]) == 0;
}

// Editor mode: every part's pictures go into the part's own folder, each
// part through the editor; the part shown stays as it is.
void CLumetraDlg::DistributeAllPictures() {
    if (!HasPage() || AfxMessageBox(u"Вы уверены, что хотите разнести рисунки по папкам ?", MB_ICONQUESTION | MB_OKCANCEL) != IDOK)
        return;
    const int shown = m_nav.m_nCurPart;
    for (int i = 0; i < m_nav.m_nParts; ++i) {
        // OnEditor opens whichever part is current, so the index is moved for its sake alone.
        // ShowPart is not called, hence the page and m_doc still belong to the part restored after
        // the loop.
        m_nav.m_nCurPart = i;
        OnEditor();
        if (m_pEditor)
            m_pEditor->DistributePictures();
    }
    m_nav.m_nCurPart = shown;
}

// A release over a picture (scroll window coordinates) selects the
// picture's row in the editor.
void CLumetraDlg::OnLButtonUp(UINT nFlags, CPoint point) {
    if (m_pictures.m_nPictures > 0 && m_pEditor && m_pEditor->m_hWnd && m_wndScroll.m_hWnd) {
        // Adding the scroll offset turns the window point into a page point: a release at y = 50
        // on a page scrolled by 300 is looked up at y = 350.
        const int n = m_pictures.PictureAt(point + m_wndScroll.GetDeviceScrollPosition());
        if (n >= 0 && m_pictures.m_anPicEntry[n] >= 0)
            PostMessage(WM_HELP_LINK, WPARAM(-1), LPARAM(HELP_TEXT_ID + m_pictures.m_anPicEntry[n]));
    }
    CBDialog::OnLButtonUp(nFlags, point);
}
