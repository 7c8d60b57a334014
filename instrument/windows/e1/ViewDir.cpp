// The archive browser's window: cards, the kept tree, the kind filter, the
// selection panel, opening, the multi-day view, the last session, the
// recent list and template mode.
#include "ViewDir.h"

#include "Address.h"
#include "AnalogData.h"
#include "BDialog.h"
#include "CL.h"
#include "CheckCombo.h"
#include "DataD.h"
#include "DirTreeCtrl.h"
#include "E1Data.h"
#include "E1FandS.h"
#include "FontLine.h"
#include "Globals.h"
#include "LF.h"
#include "MainSource.h"
#include "SpAnalog.h"
#include "WidgetMessages.h"

#include <platform/gdiobj.h>
#include <platform/icon.h>
#include <platform/kernel.h>
#include <platform/registry.h>

#include <cstring>

using namespace viewdir;

namespace {

// The kept trees of browsing (0) and template mode (1), with their last selection.
CDirTreeCtrl* s_pTree[2] = {nullptr, nullptr};
WPARAM s_Level[2] = {0, 0};
// Buffers of DIRTREE_DATA_CHARS characters, allocated at the first selection message of each mode.
// They outlive the dialog and are freed by DestroyDirTree or when InitCreate can't find the old
// selection again.
TCHAR* s_pSelection[2] = {nullptr, nullptr};

constexpr DWORD kMinFolderBytes = 80;
constexpr DWORD kRedrawDelayMs = 100;
constexpr UINT kDmGetDefId = WM_USER; // DM_GETDEFID

// Two paths count as the same folder when each lies inside the other, which leaves all the details
// of comparing to PathInside.
bool SamePath(const CString& a, const CString& b) {
    return PathInside(a, b) && PathInside(b, a);
}

bool ContainsNoCase(const CString& text, const char16_t* part) {
    CString t = text, p = part;
    t.MakeUpper();
    p.MakeUpper();
    return t.Find(p) >= 0;
}

// Copying the bytes avoids reading an integer through a cast pointer that may be misaligned. The
// offset must leave four bytes within the structure.
std::int32_t SetupInt32At(const tagASetupStruct& s, size_t offset) {
    std::int32_t v = 0;
    std::memcpy(&v, reinterpret_cast<const BYTE*>(&s) + offset, sizeof v);
    return v;
}

} // namespace

CViewDir* CreateViewDir() {
    return new CViewDir(nullptr);
}

CViewDir::CViewDir(CWnd* parent) : CDialog(IDD, parent) {
    m_hIcon = ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(kIcon));
    m_bCopyAllowed = true;
    m_pTree = nullptr;
    m_dwRedrawAt = 0;
}

CViewDir::~CViewDir() {
#ifndef Q5_DESKTOP
    // The exit is logged only if OnInitDialog logged the entry, so the two stay paired even when
    // m_Mode changes while the window is open.
    if (m_bLogged && m_pGlobals)
        m_pGlobals->LogWindow(LF_WINDOW_EXIT, kWindowNumber);
#endif
}

// Frees both kept trees with their stored selections. It does not reset m_pTree of an open
// browser, so it has to run before InitCreate takes a tree, as it does in OnInitDialog.
void CViewDir::DestroyDirTree() {
    for (int i = 0; i < 2; ++i) {
        if (s_pTree[i]) {
            s_pTree[i]->DeleteData(nullptr);
            if (s_pTree[i]->m_hWnd)
                s_pTree[i]->DestroyWindow();
            delete s_pTree[i];
            s_pTree[i] = nullptr;
        }
        delete[] s_pSelection[i];
        s_pSelection[i] = nullptr;
        s_Level[i] = 0;
    }
}

CDirTreeCtrl* CViewDir::KeptTree(bool templateMode) {
    return s_pTree[templateMode ? 1 : 0];
}

// ---- Small helpers ------------------------------------------------------------------

CWnd* CViewDir::MainWindow() const {
    return AfxGetMainWnd();
}

void CViewDir::PostToMain(UINT msg, WPARAM w, LPARAM l) {
    if (CWnd* main = MainWindow())
        main->PostMessage(msg, w, l);
}

// Returns only when the main window has handled the message. OnUnload depends on that, since it
// looks at the cards right afterwards; the opening paths use PostToMain instead and don't wait.
void CViewDir::SendToMain(UINT msg, WPARAM w, LPARAM l) {
    if (CWnd* main = MainWindow())
        main->SendMessage(msg, w, l);
}

void CViewDir::Wait(DWORD ms) {
    ::Sleep(ms);
}

int CViewDir::Message(LPCTSTR text, UINT type, bool withCaption) {
    // The box is filled with the button face: its text takes the button text
    // colour, so that it can be read.
    return MyMessageBox(m_MessageBox, text, withCaption ? nullptr : u"", type, ::GetSysColor(COLOR_BTNTEXT));
}

int CViewDir::StandardMessage(LPCTSTR text, UINT type) {
    CString caption;
    if (CWnd* main = MainWindow())
        main->GetWindowText(caption);
    return ::MessageBox(m_hWnd, text, caption, type);
}

// A failed query gives 0, so a caller can't tell it from a full card.
int CViewDir::FreeSpaceKB(const CString& card) {
    int kb = 0;
    if (!CL::GetFreeSpaceOnDrive(&card, kb))
        return 0;
    return kb;
}

void CViewDir::SetText(UINT id, const CString& text) {
    if (CWnd* w = Item(id))
        w->SetWindowText(text);
}

void CViewDir::Enable(UINT id, bool on) {
    if (CWnd* w = Item(id))
        w->EnableWindow(on ? TRUE : FALSE);
}

void CViewDir::Show(UINT id, bool on) {
    if (CWnd* w = Item(id))
        w->ShowWindow(on ? SW_SHOW : SW_HIDE);
}

bool CViewDir::ModuleOpen() const {
    return m_pGlobals && m_pGlobals->m_FTDIOpen != 0;
}

bool CViewDir::Saving() const {
    return m_pGlobals && m_pGlobals->m_Recording != 0;
}

CString CViewDir::CardName() const {
    CString card;
    if (m_pCards && m_pCards->m_hWnd)
        m_pCards->GetSelection(card);
    return card;
}

void CViewDir::StoreCardName(const CString& card) {
    // Clearing the whole field first removes the tail of a longer earlier name; at most 63
    // characters are then copied.
    std::memset(m_szCardName, 0, sizeof m_szCardName);
    std::memcpy(m_szCardName, card.GetString(), size_t(std::min(card.GetLength(), 63)) * sizeof(TCHAR));
}

bool CViewDir::CopyName(const CString& card) const {
    return ContainsNoCase(card, u"SD_Card");
}

// Gives an empty string without a tree or a selection. Otherwise the path ends with a backslash,
// so callers can append a file name directly.
CString CViewDir::SelectedPath() const {
    if (!m_pTree || !m_pTree->m_hWnd)
        return CString();
    HTREEITEM item = m_pTree->GetSelectedItem();
    if (!item)
        return CString();
    const CString path = m_pTree->GetFullPath(item);
    return path.IsEmpty() ? path : WithBackslash(path);
}

// ---- Opening -------------------------------------------------------------------------

BOOL CViewDir::OnInitDialog() {
    CDialog::OnInitDialog();
    if (Item(IDC_RECENT))
        m_RecentBox.SubclassDlgItem(IDC_RECENT, this);
    if (Item(IDC_ALL_KINDS))
        m_AllBox.SubclassDlgItem(IDC_ALL_KINDS, this);
    if (Item(IDC_COMMENT))
        m_CommentBox.SubclassDlgItem(IDC_COMMENT, this);
    CGlobals& g = *m_pGlobals;
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    // m_nKinds includes kind 2, which has no check box, so there is one box fewer than kinds: 11
    // kinds give 10 boxes.
    m_nKinds = m_bAnalogKinds ? 11 : 6;
    m_nBoxes = m_nKinds - 1;
#ifndef Q5_DESKTOP
    if (g.m_Mode & 1) {
        g.LogWindow(LF_WINDOW_ENTER, kWindowNumber);
        m_bLogged = true;
    }
    m_pCards = std::make_unique<CComboDrv>();
    m_pTargets = std::make_unique<CComboDrv>();
    m_pCards->SubclassDlgItem(IDC_CARD, this);
    m_pTargets->SubclassDlgItem(IDC_TARGET, this);
    m_pCards->LoadStorageCards(0, nullptr);
    // Copy targets: every card but the instrument's own, whatever its case.
    CArray<CString, CString> cards;
    CL::GetStorageCardS(&cards);
    for (INT_PTR i = 0; i < cards.GetSize(); ++i)
        if (!CopyName(cards[i]))
            m_pTargets->AddString(cards[i]);
    EvaluateCopy();
    if (m_pCards->GetCount() <= 0) {
        m_szCardName[0] = 0;
        StandardMessage(u"Storage Card's не найдены", MB_OK | MB_ICONERROR);
    }
    int chosen = -1;
    // Looks for the card remembered in m_szCardName, ignoring case, so that the browser opens on
    // the same card again.
    for (int i = 0; i < m_pCards->GetCount(); ++i) {
        CString entry;
        m_pCards->GetLBText(i, entry);
        if (entry.CompareNoCase(m_szCardName) == 0)
            chosen = i;
    }
    // The remembered card is gone, so the kept trees show folders of a card that isn't listed and
    // are dropped before InitCreate could reuse them. The last card is taken instead; without
    // cards the index becomes -1 and the archive root stays empty.
    if (chosen < 0) {
        DestroyDirTree();
        chosen = m_pCards->GetCount() - 1;
    }
    m_pCards->SetCurSel(chosen);
    m_strArchiveRoot = chosen >= 0 ? CardName() + CAddress::COMMON_SAVING_FOLDER() : CString();
#else
    (void)g;
    // The commander: its local archive, no cards and no copy.
    Show(IDC_CARD, false);
    Show(IDC_TARGET, false);
    Show(IDC_COPY, false);
    Show(IDC_UNLOAD, false);
    m_bCopyAllowed = false;
    m_strArchiveRoot = CAddress::COMMON_SAVING_FOLDER();
#endif
    // Runs after the card list is filled, because on the instrument it searches every listed card.
    FindLastSession();
    Show(IDC_OPEN_SESSION, m_nTemplateKind == 2 || m_nTemplateKind == 3);
    Enable(IDC_OPEN_SESSION, m_nTemplateKind == 2);
    // Needs the card and m_strArchiveRoot chosen above: the card names the file and the root is
    // used to check each entry's folder.
    LoadRecent();
    // An empty mask would filter out every kind, so it is taken as all kinds.
    if (m_nViewReg == 0)
        m_nViewReg = 0xFFFFFFFFu;
    m_nPendingReg = m_nViewReg;
    if (auto* all = AllKinds())
        all->SetCheck(m_nViewReg == 0xFFFFFFFFu ? BST_CHECKED : BST_UNCHECKED);
    // The tree and the kind boxes must exist before LayOut, which moves only windows already
    // created.
    InitCreate();
    CreateKindBoxes();
    SetKindBoxes();
    SetText(IDC_OPEN, TemplateMode() ? u"Шаблон" : u"Открыть");
    if (auto* edit = CommentEdit())
        edit->LimitText(80);
#ifndef Q5_DESKTOP
    // The instrument's screen is the browser's.
    MoveWindow(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
#endif
    LayOut();
    EnableControls();
    // No timer is set: WindowProc compares this time with the clock at each message and repaints
    // the tree once when it has passed.
    m_dwRedrawAt = ::GetTickCount() + kRedrawDelayMs;
    m_bRedrawPending = true;
    return TRUE;
}

void CViewDir::EvaluateCopy() {
#ifndef Q5_DESKTOP
    // Copying needs at least one target card and is off in template mode and during a recording.
    // Each call that allows it also puts the target list back on its first entry.
    m_bCopyAllowed = !TemplateMode() && !Saving() && m_pTargets && m_pTargets->GetCount() > 0;
    if (m_bCopyAllowed)
        m_pTargets->SetCurSel(0);
    Show(IDC_COPY, m_bCopyAllowed);
    Show(IDC_TARGET, m_bCopyAllowed);
#endif
}

void CViewDir::InitCreate() {
    CWaitCursor wait;
    const int slot = TemplateMode() ? 1 : 0;
    // A reference to the static slot, so that creating or deleting the tree through it updates the
    // pointer that outlives this dialog.
    CDirTreeCtrl*& kept = s_pTree[slot];
    if (kept && kept->m_hWnd) {
        m_pTree = kept;
        m_pTree->SetParent(this);
        // The archive may have changed since the tree was last shown (a
        // recording started or ended, sessions were deleted or copied in):
        // its folders are listed anew, and the last selection, where it
        // still is, is taken again with what it holds now.
        HTREEITEM selected = m_pTree->GetSelectedItem();
        // The path has to be read before DisplayTree, because the item handle belongs to the
        // listing that is about to be replaced.
        const CString path = selected ? m_pTree->GetFullPath(selected) : CString();
        m_pTree->DisplayTree(m_strArchiveRoot, 0, CString());
        m_pTree->ExpandRoot();
        // When the old folder is no longer in the tree, the stored selection is dropped too and
        // OnSelect with level 0 clears the panel and disables the session buttons.
        if (path.IsEmpty() || !m_pTree->SetSelPath(path)) {
            delete[] s_pSelection[slot];
            s_pSelection[slot] = nullptr;
            s_Level[slot] = 0;
            OnSelect(0, CString());
        }
        m_pTree->ShowWindow(SW_SHOW);
        return;
    }
    delete kept; // a tree whose window went with an earlier parent
    kept = new CDirTreeCtrl(0, u"");
    kept->SetCommentFunc(&E1Data::GetCommentTXT);
    CWnd* parent = MainWindow() ? MainWindow() : this;
    // On failure the slot goes back to null and m_pTree keeps its null from the constructor; the
    // methods that use the tree test for that.
    if (!kept->Create(kTreeStyle, CRect(0, 0, 100, 100), parent, kTreeId)) {
        delete kept;
        kept = nullptr;
        AfxMessageBox(u"Cannot create Tree ");
        return;
    }
    m_pTree = kept;
    m_pTree->SetParent(this);
    if (m_pGlobals && m_pGlobals->m_pFontMain)
        m_pTree->SetFont(m_pGlobals->m_pFontMain);
    // The filter is set before the first listing, so the tree is built only once and already
    // filtered.
    m_pTree->SetViewReg(m_nViewReg, kMinFolderBytes);
    m_pTree->DisplayTree(m_strArchiveRoot, 0, CString());
    m_pTree->ExpandRoot();
}

// Hides the tree and hangs it under the main window, so that it isn't destroyed as a child of the
// closing dialog. One closing may come here several times, through WM_CLOSE, OnCancel and
// WM_DESTROY; a repeat just hides and moves it again. Without a main window the tree dies with the
// dialog, and InitCreate later deletes the object left behind.
void CViewDir::GiveTreeBack() {
    if (!m_pTree || !m_pTree->m_hWnd)
        return;
    m_pTree->ShowWindow(SW_HIDE);
    if (CWnd* main = MainWindow())
        m_pTree->SetParent(main);
}

void CViewDir::EndWithOk() {
    GiveTreeBack();
    EndDialog(IDOK);
}

void CViewDir::OnOK() {
    GiveTreeBack();
    CDialog::OnOK();
}

void CViewDir::OnCancel() {
    GiveTreeBack();
    CDialog::OnCancel();
}

// ---- Kind filter --------------------------------------------------------------------

namespace {
// Boxes 0 and 1 stand for kinds 0 and 1, and later boxes are shifted by one: box 2 is kind 3, box
// 9 is kind 10.
int KindOfBox(int box) {
    return box < 2 ? box : box + 1; // kind 2 never gets a box
}
} // namespace

void CViewDir::CreateKindBoxes() {
    // The boxes get consecutive ids from IDC_KIND_FIRST, and OnCommand recognises them by that
    // range alone.
    for (int k = 0; k < m_nBoxes && k < kMaxKindBoxes; ++k) {
        m_Boxes[size_t(k)] = std::make_unique<CButton>();
        m_Boxes[size_t(k)]->Create(CDataD::thAllRegBg(KindOfBox(k)), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
                                   CRect(0, 0, 10, 10), this, IDC_KIND_FIRST + UINT(k));
        if (CFont* font = GetFont())
            m_Boxes[size_t(k)]->SetFont(font);
    }
}

void CViewDir::SetKindBoxes() {
    // While all kinds are in force the boxes show as checked but can't be changed; the user first
    // has to clear the box for all kinds.
    const bool free = m_nPendingReg != 0xFFFFFFFFu && !TemplateMode();
    for (int k = 0; k < m_nBoxes; ++k)
        if (CButton* b = m_Boxes[size_t(k)].get()) {
            b->SetCheck((m_nPendingReg >> KindOfBox(k)) & 1 ? BST_CHECKED : BST_UNCHECKED);
            b->EnableWindow(free);
        }
    Enable(IDC_ALL_KINDS, !TemplateMode());
    EnableBtnRefresh();
}

void CViewDir::EnableBtnRefresh() {
    // m_nPendingReg is what the boxes show and m_nViewReg is what the tree was filtered with, so
    // the button is live only while the two differ.
    Enable(IDC_APPLY, !TemplateMode() && m_nPendingReg != m_nViewReg);
}

// Replaces an empty filter with all kinds in both masks. The result tells OnApplyKinds to tick the
// box for all kinds as well.
bool CViewDir::CheckEmptyViewReg() {
    if (m_nViewReg != 0)
        return false;
    m_nViewReg = m_nPendingReg = 0xFFFFFFFFu;
    return true;
}

void CViewDir::OnKindBox() {
    // The mask is rebuilt from all the boxes at each click. Kind 2 has no box, so its bit stays
    // clear: five ticked boxes give bits 0, 1, 3, 4 and 5, which is 0x3B and not the mask for all
    // kinds.
    UINT mask = 0;
    for (int k = 0; k < m_nBoxes; ++k)
        if (m_Boxes[size_t(k)] && m_Boxes[size_t(k)]->GetCheck() == BST_CHECKED)
            mask |= 1u << KindOfBox(k);
    m_nPendingReg = mask;
    EnableBtnRefresh();
}

void CViewDir::OnAllKinds() {
    auto* all = AllKinds();
    // Clearing the box gives an empty pending mask, so SetKindBoxes unticks and releases all the
    // kind boxes for a fresh choice. Nothing reaches the tree until the filter is applied.
    m_nPendingReg = all && all->GetCheck() == BST_CHECKED ? 0xFFFFFFFFu : 0;
    SetKindBoxes();
}

void CViewDir::OnApplyKinds() {
    m_nViewReg = m_nPendingReg;
    // This correction comes before SetKindBoxes, so that the boxes show the mask really applied.
    if (CheckEmptyViewReg())
        if (auto* all = AllKinds())
            all->SetCheck(BST_CHECKED);
    SetKindBoxes();
    if (!m_pTree || !m_pTree->m_hWnd)
        return;
    CWaitCursor wait;
    // The items were chosen under the old filter, so they are deleted and the tree is listed again
    // from the root.
    m_pTree->DeleteData(nullptr);
    m_pTree->SetViewReg(m_nViewReg, kMinFolderBytes);
    m_pTree->DisplayTree(m_strArchiveRoot, 0, CString());
    m_pTree->ExpandRoot();
    EnableBtnRefresh();
}

// ---- Selection panel -------------------------------------------------------------

void CViewDir::OnSelect(int level, const CString& text) {
    // Handles a selection reported by the tree, or level 0 from InitCreate when nothing is
    // selected. The flags set here are only stored; EnableControls at the end turns them into
    // button states.
    const SelectionInfo s = ParseSelection(level, text);
    m_nLevel = level;
    SetText(IDC_DESCRIPTION, level != 0 ? s.description + u"\n\r" + s.comment : CString());
    m_bAvailable = false;
    m_bSeconds = s.seconds;
    m_bMinutes = s.minutes;
    // The multi-day view is withheld from jitter and cable sessions.
    m_bDailyAllowed = !s.jitter && !s.cable;
    if (level != 0) {
        const CString path = SelectedPath();
        const CString& recording = m_pGlobals->m_LiveFolder;
        bool hasKind = s.hasKind;
        CString kind = s.kindName;
        // Availability is decided by PathInside against the folder being recorded, but only when
        // that very folder is selected does the panel replace the kind with the notice that it is
        // unavailable.
        m_bAvailable = !path.IsEmpty() && !PathInside(recording, path);
        if (!recording.IsEmpty() && SamePath(path, recording)) {
            kind = u"НЕДОСТУПНО\n";
            hasKind = true;
        }
        SetText(IDC_SIZE, hasKind ? u" " + kind + s.sizeText : s.sizeText);
        SetText(IDC_NAME, FolderName(path));
        m_strComment.Empty();
        // Info.txt is read at level 2 only, the level that EnableControls treats as a session. At
        // other levels the comment field is emptied.
        if (m_bAvailable && level == 2)
            CL::ReadInfoFile(path + u"Info.txt", m_strComment);
        SetText(IDC_COMMENT, m_strComment);
    } else {
        SetText(IDC_NAME, u"     ");
        SetText(IDC_SIZE, CString());
    }
    EnableControls();
}

void CViewDir::EnableControls() {
    // OnOpen and the double click also go by this flag, so it must be brought up to date whenever
    // the level or the availability changes.
    m_bSessionSelected = m_nLevel == 2 && m_bAvailable;
    const bool session = m_bSessionSelected;
    Enable(IDC_COMMENT, session && !TemplateMode());
    // Opening stays possible without a selected session, because OnOpen then takes the entry
    // chosen in the recent list.
    Enable(IDC_OPEN, session || !m_Recent.empty());
    Enable(IDC_DAILY, session && m_bDailyAllowed);
    Enable(IDC_TO_MIN, session && m_bSeconds);
    // Reduction to 15 minutes can start from second or minute data, while the reduction to minutes
    // above needs second data.
    Enable(IDC_TO_MIN15, session && (m_bSeconds || m_bMinutes));
    bool del = false;
    // In template mode the same button detaches the template, so it depends on a template being
    // set or on template kind 3, not on the selection. Otherwise it needs an available folder and
    // a closed module.
    if (TemplateMode())
        del = !m_pGlobals->m_GaugeFolder.IsEmpty() || m_nTemplateKind == 3;
    else
        del = m_bAvailable && !ModuleOpen();
    Enable(IDC_DELETE, del);
    SetText(IDC_DELETE, TemplateMode() ? u"Откл. Шаблон" : u"Удалить");
    Enable(IDC_RECOUNT, !ModuleOpen());
    // Copying shares the conditions of deletion and also asks for a selected folder on a card
    // whose name contains SD_Card.
    Enable(IDC_COPY, m_bCopyAllowed && del && m_nLevel != 0 && CopyName(CardName()));
    auto* recent = RecentCombo();
    // The recent list is disabled while a session is selected, so that it is clear which of the
    // two the open button will take.
    Enable(IDC_RECENT, recent && recent->GetCount() > 0 && !session);
    EnableBtnRefresh();
    // In template mode only a last session of kind 10 qualifies. WindowProc repeats this test, so
    // the two conditions have to be changed together.
    Enable(IDC_LAST, !Saving() && m_bLastExists && (!TemplateMode() || m_nLastReg == 10));
}

// Runs the tree's own selection handler as if the user had picked the item. Only itemNew.hItem is
// filled and the result pointer is null, so the handler must not rely on anything else.
void CViewDir::AfterExpandItem(HTREEITEM item) {
    if (!m_pTree || !item)
        return;
    NMTREEVIEW nm{};
    nm.itemNew.hItem = item;
    m_pTree->OnItemSelChanged(reinterpret_cast<NMHDR*>(&nm), nullptr);
    m_pTree->Invalidate();
}

// ---- Opening a session ---------------------------------------------------------------

void CViewDir::OnOpen() {
    CString path;
    if (m_bSessionSelected) {
        path = SelectedPath();
    } else {
        auto* recent = RecentCombo();
        const int chosen = recent ? recent->GetCurSel() : -1;
        if (chosen < 0 || chosen >= int(m_Recent.size()))
            return;
        // The row of the combo box serves as the index into m_Recent, so LoadRecent has to fill
        // both in the same order.
        path = RecentFolder(m_strArchiveRoot, m_Recent[size_t(chosen)]);
    }
    if (path.IsEmpty())
        return;
    path = WithBackslash(path);
    // The list is written before the session is opened, so a session that is then refused is in it
    // as well.
    WriteRecent(path);
    OpenPath(path);
}

void CViewDir::OpenPath(CString path) {
    if (TemplateMode()) {
        OpenTemplate(path);
        return;
    }
    CGlobals& g = *m_pGlobals;
    // A single session replaces any multi-day selection: m_ArchiveFolders is emptied and
    // m_SessionFolder set, the reverse of what OnDaily does.
    g.m_ArchiveFolders.RemoveAll();
    g.m_SessionFolder = path;
#ifndef Q5_DESKTOP // the commander's state record has its own layout
    if (g.m_pHostState) {
        CopyPathField(g.m_pHostState->szViewPath, path);
        g.m_pHostState->iViewKind = 1;
    }
#endif
    // The session being recorded can't be viewed from here. This and the later refusals empty
    // m_SessionFolder again, so that no unopened path is left in the globals, and they keep the
    // browser open for another choice.
    if (SamePath(path, g.m_LiveFolder)) {
        Message(u"Отсюда просмотр записываемых данных невозможен!", MB_OK | MB_ICONERROR);
        g.m_SessionFolder.Empty();
        return;
    }
#ifdef Q5_DESKTOP
    // A session the TD-3 system is taking in stays closed.
    if (const CString refusal = TD3Refusal(path); !refusal.IsEmpty()) {
        Message(refusal, MB_OK | MB_ICONERROR);
        g.m_SessionFolder.Empty();
        return;
    }
#endif
    int ports = 0;
    // The code tells the sort of session and a negative one means failure; the number of ports
    // must be 1 to 3.
    const int code = E1Data::GetMainData(path, &ports);
    if (code < 0 || ports < 1 || ports > 3) {
        // A recording stopped in its first minute is kept but not opened:
        // the box says so rather than leaving the user to guess.
        CString text = u"Данные НЕКОРРЕКТНЫ!";
        __int64 shortest = 0;
        const __int64 seconds = E1Data::ShortSessionSeconds(path, &shortest);
        // A negative count means that shortness isn't the cause, and the message stays general.
        if (seconds >= 0) {
            CString cause;
            cause.Format(u"\nСеанс короче %lld с: записано %lld с", static_cast<long long>(shortest),
                         static_cast<long long>(seconds));
            text += cause;
        }
        Message(text, MB_OK | MB_ICONERROR);
        g.m_SessionFolder.Empty();
        return;
    }
    int result = 0;
    // The code picks the analysis: up to 244 the E1 one, 247 to 249 the analog one. Code 245 is
    // only compared with the template in use, if there is one. For any other code the result stays
    // 0 and the session goes to the main window without analysis here.
    if (code <= 244) {
        CWaitCursor wait;
        result = CE1FandS::E1SavedFileAnalyze(path, code, ports, true);
    } else if (code >= 247 && code <= 249) {
        CWaitCursor wait;
        CString folder = path;
        result = CDataA::SavedFileAnalyzeA(&folder, code);
    } else if (code == 245 && !g.m_GaugeFolder.IsEmpty()) {
        tagASetupStruct session{}, templ{};
        bool ok = CL::ReadIniFileFullFN(path + u"Analog.ini", &session, sizeof session);
        if (ok && g.m_pSpAnalog)
            g.m_pSpAnalog->GetAnalogSetupG(templ);
        // The check runs only if Analog.ini was read. If the settings differ and the user
        // declines, the result is -1 and the session counts as not opened.
        ok = ok && CheckAGauge(session, templ, true);
        result = ok ? 0 : -1;
    }
    // The message is posted, so it is handled after this handler has returned. A failed analysis
    // posts nothing, but the browser closes all the same.
    if (result < 0)
        g.m_SessionFolder.Empty();
    else
        PostToMain(WM_SESSION_SELECTED, WPARAM(ports), LPARAM(code));
    EndWithOk();
}

// ---- Multi-day view --------------------------------------------------------------------

void CViewDir::OnDaily() {
    CGlobals& g = *m_pGlobals;
    const CString path = SelectedPath();
    if (path.IsEmpty())
        return;
    int ports = 0;
    const int code = E1Data::GetMainData(path, &ports);
    if (code < 0)
        return;
    {
        CWaitCursor wait;
        // The selected session must pass the analysis before its neighbouring days are looked for;
        // a failure ends here without a message.
        if (CE1FandS::E1SavedFileAnalyze(path, code, ports, true) < 0)
            return;
    }
    // The multi-day view passes its sessions in m_ArchiveFolders, so the single session folder is
    // cleared.
    g.m_SessionFolder.Empty();
    std::vector<CString> run = FindDailyFolders(path);
    CheckDailyRun(run);
    g.m_ArchiveFolders.RemoveAll();
    for (const CString& f : run)
        g.m_ArchiveFolders.Add(f);
    // A run of one folder is just the selected session and doesn't count as daily measurements.
    if (run.size() > 1) {
#ifndef Q5_DESKTOP // the commander's state record has its own layout
        if (g.m_pHostState) {
            CopyPathField(g.m_pHostState->szViewPath, path);
            g.m_pHostState->iViewKind = 2;
        }
#endif
        // One day that is still being recorded rejects the whole run, and the list is emptied so
        // that no part of it is used.
        for (const CString& f : run)
            if (SamePath(f, g.m_LiveFolder)) {
                Message(u"Просмотр записываемых данных невозможен!", MB_OK | MB_ICONERROR);
                g.m_ArchiveFolders.RemoveAll();
                return;
            }
        // Only the number of ports travels with the message; the folders themselves are in
        // m_ArchiveFolders.
        PostToMain(WM_SESSION_SELECTED12, WPARAM(ports), 0);
        EndWithOk();
        return;
    }
    Message(u"Отсутствуют данные ежедневных измерений", MB_OK | MB_ICONERROR);
    g.m_ArchiveFolders.RemoveAll();
}

// ---- Last session, unload, card change -------------------------------------------------

void CViewDir::FindLastSession() {
    // The results are reset first, so each early return leaves the state of no last session, with
    // 255 as the unknown kind.
    m_bLastExists = false;
    m_strLastPath.Empty();
    m_nLastReg = 255;
    CString file;
    CDataD::GetSysTimeFileName(file);
    SYSTEMTIME st{};
    if (!CBDialog::ReadSysTimeOnly(file, st) || !RecentTimeValid(st))
        return;
    CString time;
    // The folder name follows from the stored time, so that time is enough to look for the session
    // under each archive root.
    CL::SysTimeToPath(st, time);
    std::vector<CString> roots;
#ifndef Q5_DESKTOP
    if (m_pCards)
        for (int i = 0; i < m_pCards->GetCount(); ++i) {
            CString card;
            m_pCards->GetLBText(i, card);
            roots.push_back(card + CAddress::COMMON_SAVING_FOLDER());
        }
#else
    roots.push_back(m_strArchiveRoot);
#endif
    for (const CString& root : roots) {
        const CString folder = WithBackslash(root) + time;
        // The first root that has the folder wins, in the order of the card list.
        if (CL::FolderExists(folder)) {
            m_strLastPath = folder;
            // The preset 255 stays if the setup file supplies no kind, and template mode then
            // refuses the session because it isn't 10.
            BYTE kind = 255;
            CL::GetRegFromTwoCanalData(folder + u"TwoCanalSetup.ini", kind);
            m_nLastReg = kind;
            m_bLastExists = true;
            return;
        }
    }
}

void CViewDir::OnLastSession() {
    if (!m_bLastExists)
        return;
    WriteRecent(m_strLastPath);
    OpenPath(m_strLastPath);
}

void CViewDir::OnUnload() {
    // Here -3 takes the place of the number of ports, which is 1 to 3 when a session is opened.
    SendToMain(WM_SESSION_SELECTED, WPARAM(-3), 0);
    Wait(100);
    FindLastSession();
    EvaluateCopy();
    EnableControls();
}

void CViewDir::OnCardChange() {
#ifndef Q5_DESKTOP
    const CString card = CardName();
    StoreCardName(card);
    // The root must change before the tree is listed and the recent sessions are loaded, since
    // both read it.
    m_strArchiveRoot = card + CAddress::COMMON_SAVING_FOLDER();
    EvaluateCopy();
    if (m_pTree && m_pTree->m_hWnd) {
        CWaitCursor wait;
        m_pTree->DisplayTree(m_strArchiveRoot, 0, CString());
        m_pTree->ExpandRoot();
    }
    SetText(IDC_DESCRIPTION, CString());
    SetText(IDC_NAME, CString());
    LoadRecent();
    // Comes last because the open button and the recent list depend on what LoadRecent found on
    // the new card.
    EnableControls();
#endif
}

// ---- Recent list -------------------------------------------------------------------------

namespace {
// Normal and template mode keep separate lists. LoadRecent and WriteRecent both get the name here,
// so they always agree on the file.
CString RecentFile(const CString& card, bool templ) {
#ifdef Q5_DESKTOP
    (void)card;
    return WithBackslash(CAddress::KORVANE_FOLDER()) + (templ ? u"SaveRepeatG.dat" : u"SaveRepeat.dat");
#else
    return RecentFileName(card, templ);
#endif
}

std::int32_t RecordSerial(const CString& path) {
#ifdef Q5_DESKTOP
    return SerialOfPath(path);
#else
    (void)path;
    return 0; // the instrument's own records carry no serial
#endif
}
} // namespace

void CViewDir::LoadRecent() {
    m_Recent.clear();
    auto* combo = RecentCombo();
    if (combo)
        combo->ResetContent();
    std::vector<tagSaveRepeatRecord> read;
    CFileException error;
    const CString file = RecentFile(CardName(), TemplateMode());
    if (!ReadRecentFile(file, read, &error)) {
        // A missing file just means that no list has been written yet, so only a file that exists
        // and can't be read is reported.
        if (CL::FileExists(file))
            CL::ExceptionMessage(&error, u" ReadSaveRepeet");
        return;
    }
    for (const tagSaveRepeatRecord& r : read) {
        // Entries with an invalid time or without any data in their folder are left out.
        // WriteRecent builds on m_Recent, so they also disappear from the file at the next write.
        if (!RecentTimeValid(r.st) || CL::GetFilesLengthSimple(RecentFolder(m_strArchiveRoot, r)) == 0)
            continue;
        m_Recent.push_back(r);
        if (combo)
            combo->AddString(RecentLine(r));
    }
    if (combo && combo->GetCount() > 0)
        combo->SetCurSel(0);
}

void CViewDir::WriteRecent(const CString& sessionPath) {
    const tagSaveRepeatRecord record = RecordOfSession(sessionPath, RecordSerial(sessionPath));
    // Only the file gets the new list; m_Recent and the combo box keep theirs until LoadRecent
    // runs again.
    const std::vector<tagSaveRepeatRecord> list = PushRecent(record, m_Recent);
    CFileException error;
    if (!WriteRecentFile(RecentFile(CardName(), TemplateMode()), list, &error))
        CL::ExceptionMessage(&error, u" WriteSaveRepeet");
}

// ---- Template mode -----------------------------------------------------------------------------

bool CViewDir::TemplatePrecondition() const {
    const CGlobals& g = *m_pGlobals;
    // Bit 4 of m_Mode goes with the stored source and bit 1 with the live one; either is enough.
    // If neither holds, OpenTemplate and OnTemplateOpenSession return without a message.
    const bool stored = (g.m_Mode & 4) && g.m_pSource && g.m_pSource->IsSavedA_R();
    const bool live = (g.m_Mode & 1) && g.IsRegA_R();
    return stored || live;
}

// Compares two 32-bit settings only, the pulse length at byte 8 and the gain at byte 4. An empty
// result means that both agree. The offsets are tied to the layout of tagASetupStruct and must
// follow it if it changes.
CString CViewDir::GaugeDifferences(const tagASetupStruct& current, const tagASetupStruct& templ) {
    CString out;
    const std::int32_t pulseNow = SetupInt32At(current, 8), pulseTempl = SetupInt32At(templ, 8);
    if (pulseNow != pulseTempl) {
        CString part;
        // The temporaries from thFREQ live until the end of this statement, so their character
        // pointers remain valid for Format.
        part.Format(u"-длительности импульса:\n    в текущих настройках- %sнс\n    в шаблоне- %sнс\n",
                    CSpAnalog::thFREQ(pulseNow).GetString(), CSpAnalog::thFREQ(pulseTempl).GetString());
        out += part;
    }
    const std::int32_t gainNow = SetupInt32At(current, 4), gainTempl = SetupInt32At(templ, 4);
    if (gainNow != gainTempl) {
        CString part;
        // The gain is shown with its sign reversed: a stored -12 reads 12 дБ.
        part.Format(u"-усиления:\n    в текущих настройках- %dдБ\n    в шаблоне- %dдБ\n", -gainNow, -gainTempl);
        out += part;
    }
    return out;
}

// Settings that agree pass without a message. With ask the user's answer decides; without it the
// differences are only shown and the result is true.
bool CViewDir::CheckAGauge(const tagASetupStruct& current, const tagASetupStruct& templ, bool ask) {
    const CString differences = GaugeDifferences(current, templ);
    if (differences.IsEmpty())
        return true;
    CString text = u"Имеются несоответствия:\n" + differences;
    if (ask) {
        text += u"Установить шаблон ?";
        return Message(text, MB_YESNO | MB_ICONQUESTION, false) == IDYES;
    }
    Message(text, MB_OK | MB_ICONINFORMATION, false);
    return true;
}

void CViewDir::OpenTemplate(const CString& path) {
    CGlobals& g = *m_pGlobals;
    if (!TemplatePrecondition())
        return;
    tagASetupStruct chosen{}, current{};
    if (!CL::ReadIniFileFullFN(path + u"Analog.ini", &chosen, sizeof chosen))
        return;
    // The settings to compare with come from the live setup in mode bit 1, otherwise from the
    // analog data. If neither object exists they stay zero.
    if (g.m_Mode & 1) {
        if (g.m_pASetup)
            current = *g.m_pASetup;
    } else if (g.m_pSpAnalog) {
        g.m_pSpAnalog->GetAnalogSetup(current);
    }
    if (!CheckAGauge(current, chosen, true))
        return;
    // The message carries only the numbers 10 and 10, so the path has to be in m_GaugeFolder
    // before it is posted.
    g.m_GaugeFolder = path;
    PostToMain(WM_SESSION_SELECTED, 10, 10);
#ifndef Q5_DESKTOP // the commander's state record has its own layout
    if (g.m_pHostState)
        CopyPathField(g.m_pHostState->szTemplatePath, path);
#endif
    EndWithOk();
}

void CViewDir::OnTemplateOpenSession() {
    if (!TemplatePrecondition())
        return;
    // Posts the same message as OpenTemplate but with an empty folder, which is how the session is
    // opened without a template.
    m_pGlobals->m_GaugeFolder.Empty();
    PostToMain(WM_SESSION_SELECTED, 10, 10);
    EndWithOk();
}

// ---- Messages -------------------------------------------------------------------------------

BOOL CViewDir::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = LOWORD(w), code = HIWORD(w);
    // The notification code isn't checked: OnKindBox reads all the boxes afresh, so an extra call
    // does no harm.
    if (id >= IDC_KIND_FIRST && id < IDC_KIND_FIRST + UINT(m_nKinds)) {
        OnKindBox();
        return TRUE;
    }
    switch (id) {
    case IDOK:
        return TRUE; // Enter never closes the browser
    case IDC_CARD:
        if (code == CBN_SELCHANGE)
            OnCardChange();
        return TRUE;
    case IDC_OPEN:
        OnOpen();
        return TRUE;
    case IDC_DELETE:
        if (TemplateMode()) {
            // Detaching the template uses the same message with -1 as the second value; no folder
            // is deleted on this path.
            PostToMain(WM_SESSION_SELECTED, 10, LPARAM(-1));
            EndWithOk();
        } else {
            OnDel();
        }
        return TRUE;
    case IDC_TO_MIN:
        OnSecDel();
        return TRUE;
    case IDC_TO_MIN15:
        OnMntDel();
        return TRUE;
    case IDC_DAILY:
        OnDaily();
        return TRUE;
    case IDC_OPEN_SESSION:
        OnTemplateOpenSession();
        return TRUE;
    case IDC_LAST:
        OnLastSession();
        return TRUE;
    case IDC_UNLOAD:
        OnUnload();
        return TRUE;
    case IDC_COPY:
        OnBtnCopy();
        return TRUE;
    case IDC_ALL_KINDS:
        OnAllKinds();
        return TRUE;
    case IDC_APPLY:
        OnApplyKinds();
        return TRUE;
    case IDC_RECOUNT:
        OnBtnClear();
        return TRUE;
    default:
        return CDialog::OnCommand(w, l);
    }
}

LRESULT CViewDir::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    // Does the repaint that OnInitDialog put off, at the first message after the delay, and only
    // once.
    if (m_bRedrawPending && ::GetTickCount() >= m_dwRedrawAt) {
        m_bRedrawPending = false;
        if (m_pTree && m_pTree->m_hWnd)
            m_pTree->Invalidate();
    }
    switch (msg) {
    case WM_DIRTREE_SELECT: {
        // The text was allocated by the sender and belongs to this handler, which deletes it after
        // copying it to the static buffer. The copy stops one character short of the buffer, so
        // the cleared last one remains as the terminator.
        auto* text = reinterpret_cast<TCHAR*>(l);
        const int slot = TemplateMode() ? 1 : 0;
        if (!s_pSelection[slot])
            s_pSelection[slot] = new TCHAR[DIRTREE_DATA_CHARS]();
        std::memset(s_pSelection[slot], 0, DIRTREE_DATA_CHARS * sizeof(TCHAR));
        if (text) {
            for (int i = 0; i < DIRTREE_DATA_CHARS - 1 && text[i]; ++i)
                s_pSelection[slot][i] = text[i];
        }
        s_Level[slot] = w;
        delete[] text;
        OnSelect(int(w), CString(s_pSelection[slot]));
        return 0;
    }
    case kDmGetDefId:
        // Windows sends DM_GETDEFID to learn the default button, as it does on Enter. Here it runs
        // OnBtnAdd, and the answer 1 lacks the DC_HASDEFID mark, so no button is named as the
        // default.
        if (w == 0 && l == 0) {
            OnBtnAdd();
            return 1;
        }
        break;
    case WM_HELP:
        CL::PM_ExecuteHelp(TemplateMode() ? u"WinA_ReflTempl" : u"WinArj");
        return TRUE;
    case WM_LBUTTONDBLCLK:
        // Unlike the open button, a double click never falls back to the recent list.
        if (m_bSessionSelected)
            OnOpen();
        return 0;
    case WM_CLOSE:
        GiveTreeBack();
        break;
    case WM_SHOWWINDOW:
        if (w) {
            LayOut();
            if (m_pTree && m_pTree->m_hWnd)
                m_pTree->Invalidate();
        }
        break;
    case WM_DESTROY: {
        for (auto& b : m_Boxes)
            if (b) {
                if (b->m_hWnd)
                    b->DestroyWindow();
                b.reset();
            }
#ifndef Q5_DESKTOP
        // The card name has to be read while the combo box is still attached; after
        // UnsubclassWindow CardName would give an empty string.
        StoreCardName(CardName());
        if (m_pCards && m_pCards->m_hWnd)
            m_pCards->UnsubclassWindow();
        if (m_pTargets && m_pTargets->m_hWnd)
            m_pTargets->UnsubclassWindow();
#endif
        // Detaches the member objects from their controls before the dialog destroys the controls'
        // windows.
        for (CWnd* w : {static_cast<CWnd*>(&m_RecentBox), static_cast<CWnd*>(&m_AllBox),
                        static_cast<CWnd*>(&m_CommentBox)})
            if (w->m_hWnd)
                w->UnsubclassWindow();
        // The kept tree must not go with the browser.
        GiveTreeBack();
        Wait(500);
        if (m_MessageBox.m_hWnd)
            m_MessageBox.DestroyWindow();
        break;
    }
    default:
        break;
    }
    const LRESULT r = CDialog::WindowProc(msg, w, l);
    // A recording may start or end without any notice to this window, so the button is checked
    // again after each message that gets this far. The message may have destroyed the window,
    // hence the test of m_hWnd.
    if (m_hWnd && msg != WM_DESTROY && msg != WM_NCDESTROY && m_pGlobals)
        Enable(IDC_LAST, !Saving() && m_bLastExists && (!TemplateMode() || m_nLastReg == 10));
    return r;
}

// F1 reaches the control that has the focus (the tree, a list): the browser
// takes it there, before the control does.
BOOL CViewDir::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
        CL::PM_ExecuteHelp(TemplateMode() ? u"WinA_ReflTempl" : u"WinArj");
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

// ---- Layout ------------------------------------------------------------------------------------

int CViewDir::CommandColumnWidth() {
    constexpr int kColumn = 160;
    // The column holds the longest kind name beside its check mark (the
    // commander's font is wider, and "Измерение ошибок экспл." is too long
    // for the instrument's 160 pixels).
    constexpr int kCheckRoom = 24;
    // Starts from the least width and only grows: a name 150 pixels wide needs 150 + 24 + 8 = 182.
    int widest = kColumn;
    CClientDC dc(this);
    for (int k = 0; k < m_nBoxes; ++k)
        if (m_Boxes[size_t(k)] && m_Boxes[size_t(k)]->m_hWnd) {
            CString text;
            m_Boxes[size_t(k)]->GetWindowText(text);
            // The text is measured in the font the box draws with, or the dialog's if it has none.
            // The old font is selected again before the next box and before the device context
            // goes.
            CFont* font = m_Boxes[size_t(k)]->GetFont() ? m_Boxes[size_t(k)]->GetFont() : GetFont();
            CFont* old = font ? dc.SelectObject(font) : nullptr;
            widest = std::max(widest, int(dc.GetTextExtent(text).cx) + kCheckRoom + 8);
            if (old)
                dc.SelectObject(old);
        }
    return widest;
}

// Gives 0 when the control is absent; LayOut takes the larger of this and its own line height, so
// the layout still works.
int CViewDir::TextLineHeight(UINT id) {
    CWnd* c = Item(id);
    if (!c)
        return 0;
    CClientDC dc(c);
    return FontLineHeight(dc, c->GetFont() ? c->GetFont() : GetFont());
}

void CViewDir::LayOut() {
    CRect client;
    GetClientRect(&client);
    const int W = client.Width(), H = client.Height();
    // A window without any client area, such as a minimised one, would give negative sizes, so the
    // controls stay where they were.
    if (W <= 0 || H <= 0)
        return;
    constexpr int kGap = 4, kRow = 22, kStep = 25, kLine = 16;
    // The tree keeps at least half the width.
    const int kColumn = std::min(CommandColumnWidth(), W / 2);
    const int colX = W - kColumn - kGap;
    auto place = [&](UINT id, int x, int y, int w, int h) {
        if (CWnd* c = Item(id))
            c->MoveWindow(x, y, w, h);
    };
    // The card row.
    constexpr int kCopyW = 84;
    // Both lists and the copy button just fill the space left of the command column. With W = 800
    // and a column of 160, colX is 636, each list gets (636 - 12 - 84) / 2 = 270 and the button
    // ends at 636.
    const int comboW = std::max(60, (colX - 3 * kGap - kCopyW) / 2);
    // For a combo box the height includes the dropped list, hence 160 rather than the height of a
    // row.
    place(IDC_CARD, kGap, kGap, comboW, 160);
    place(IDC_TARGET, 2 * kGap + comboW, kGap, comboW, 160);
    place(IDC_COPY, 3 * kGap + 2 * comboW, kGap, kCopyW, kRow);
    // The selection panel under the tree.
    const int leftW = colX - 2 * kGap;
    place(IDC_RECENT, kGap, H - kGap - kRow, leftW, 160);
    place(IDC_COMMENT, kGap, H - 2 * (kGap + kRow), leftW, kRow);
    // The description holds up to four lines: the ports with the duration
    // and the interval (two), the empty line that "\n\r" before the marks
    // makes, and the marks.
    constexpr int kDescriptionLines = 4;
    const int descH = kDescriptionLines * std::max(kLine, TextLineHeight(IDC_DESCRIPTION));
    // The panel is stacked upwards from the bottom edge and the tree gets what remains. With H =
    // 600 and a description of 64, descTop is 480, nameTop 428 and the tree is 394 high.
    const int descTop = H - 2 * (kGap + kRow) - kGap - descH;
    place(IDC_DESCRIPTION, kGap, descTop, leftW, descH);
    // The size panel holds the kind, the session count and the size.
    const int nameTop = descTop - kGap - 3 * kLine;
    place(IDC_NAME, kGap, nameTop, leftW / 2 - kGap, 3 * kLine);
    place(IDC_SIZE, kGap + leftW / 2, nameTop, leftW / 2, 3 * kLine);
    const int treeTop = kGap + kRow + kGap;
    if (m_pTree && m_pTree->m_hWnd)
        m_pTree->MoveWindow(kGap, treeTop, leftW, std::max(40, nameTop - kGap - treeTop));
    // The command column.
    int y = treeTop;
    // The order here is the order on the screen. A hidden button still takes up its step, so the
    // ones below it don't move.
    for (UINT id : {UINT(IDC_OPEN), UINT(IDC_DELETE), UINT(IDC_TO_MIN), UINT(IDC_TO_MIN15), UINT(IDC_DAILY),
                    UINT(IDC_LAST), UINT(IDC_UNLOAD), UINT(IDC_RECOUNT)}) {
        place(id, colX, y, kColumn, kRow);
        y += kStep;
    }
    // The same condition shows the button in OnInitDialog; when it is hidden, the filter moves up
    // into its place.
    if (m_nTemplateKind == 2 || m_nTemplateKind == 3) {
        place(IDC_OPEN_SESSION, colX, y, kColumn, kRow);
        y += kStep;
    }
    place(IDC_ALL_KINDS, colX, y, kColumn, kLine);
    y += kLine + 2;
    // The frame has two pixels to spare above and below the boxes: 5 boxes make 5 * 16 + 4 = 84.
    place(IDC_KINDS_FRAME, colX, y, kColumn, m_nBoxes * kLine + 4);
    for (int k = 0; k < m_nBoxes; ++k)
        if (m_Boxes[size_t(k)] && m_Boxes[size_t(k)]->m_hWnd)
            m_Boxes[size_t(k)]->MoveWindow(colX + 4, y + 2 + k * kLine, kColumn - 8, kLine);
    y += m_nBoxes * kLine + 6;
    place(IDC_APPLY, colX, y, kColumn, kRow);
}
