// The session import dialog.
#include "RemoteDir.h"

#include "Address.h"
#include "CL.h"
#include "DataD.h"
#include "DesktopDirTree.h"
#include "E1Data.h"
#include "Globals.h"
#include "ImportCopy.h"
#include "RemoteFolders.h"
#include "RemoteLink.h"
#include "RemoteSessionComment.h"
#include "WidgetMessages.h"

#include <platform/kernel.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Lets the user browse one source's sessions as a tree and copy the selected entry to the PC
// archive. Showing the window posts WM_IMPORT_START, which fills the source list, sets
// m_sSourceRoot and builds the tree. The tree reports through WM_DIRTREE_SELECT, and OnSelect
// turns that into texts, m_iMaskType and enabled copy buttons; OnCopy then packs this state into a
// request. The kind boxes edit m_iEditMask, and OnApply makes it m_iKindMask, the filter for both
// tree and copies. m_bConnection chooses between remote link calls and local file calls.
constexpr DWORD kMinFolderBytes = 80;
constexpr int kMaxKindBoxes = 10;
// The note shown of an "Info.txt" at most, in characters.
constexpr int kMaxNoteChars = 30000;
constexpr DWORD kTreeStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_LINESATROOT | TVS_HASLINES | TVS_HASBUTTONS;

// Boxes 0 and 1 stand for kinds 0 and 1; from there the number shifts by one, so box 2 is kind 3
// and box 9 is kind 10.
int KindOfBox(int box) {
    return box < 2 ? box : box + 1; // kind 2 never gets a box
}

// Text up to its first terminator and at most the note's length.
CString NoteOf(const std::u16string& chars) {
    // Without a terminator find returns npos, so min falls back to the limit, and substr stops at
    // the real end of a shorter text.
    const std::size_t end = std::min(chars.find(u'\0'), std::size_t(kMaxNoteChars));
    return CString(chars.substr(0, end));
}

CString RemoteNote(const CString& path) {
    const DWORD size = RemoteFileExists(path);
    if (size == 0)
        return CString();
    // Asks for whole characters, at most 60000 bytes: a size of 7 becomes 6, and a size of 1
    // becomes 0, which skips the read.
    const DWORD wanted = std::min<DWORD>(size, kMaxNoteChars * 2) & ~1u;
    std::u16string chars(wanted / 2, u'\0');
    const DWORD got = wanted ? ReadRemoteFile(path, chars.data(), wanted) : 0;
    // Keeps what actually arrived, so a short read leaves no zero padding and an odd last byte is
    // dropped.
    chars.resize(got / 2);
    return u" " + NoteOf(chars);
}

// The decimal number at the start of the text (0 without one).
unsigned long long Number(const CString& text) {
    unsigned long long n = 0;
    // Stopping once n reaches 0xFFFFFFFF keeps the 64-bit value from overflowing on a long run of
    // digits. The result can still exceed 32 bits, so callers clamp it.
    for (int i = 0; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9' && n < 0xFFFFFFFFull; ++i)
        n = n * 10 + unsigned(text[i] - u'0');
    return n;
}

CString LocalNote(const CString& path) {
    if (CL::FileExists(path) == 0)
        return CString();
    CString text;
    CL::ReadInfoFile(path, text);
    return NoteOf(std::u16string(LPCTSTR(text), std::size_t(text.GetLength())));
}

} // namespace

LPCTSTR CRemoteDir::ConnectionKindName(int kind) {
    return kind == 1 ? u"Zentor Q-5 через USB" : u"USB Flash";
}

CRemoteDir::CRemoteDir(CWnd* parent) : CDialog(IDD, parent) {
    if (CWinApp* app = AfxGetApp()) {
        m_hIconSmall = app->LoadIcon(IDI_ICON_SMALL);
        m_hIcon = app->LoadIcon(IDI_ICON);
    }
}

CRemoteDir::~CRemoteDir() {
    DestroyTree();
}

void CRemoteDir::SetText(int id, const CString& text) {
    if (CWnd* w = GetDlgItem(id))
        w->SetWindowText(text);
}

void CRemoteDir::Enable(int id, bool on) {
    if (CWnd* w = GetDlgItem(id))
        w->EnableWindow(on ? TRUE : FALSE);
}

BOOL CRemoteDir::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_hIcon) {
        SetIcon(m_hIcon, TRUE);
        SetIcon(m_hIcon, FALSE);
    }
    if (m_pGlobals && m_pGlobals->m_pFontMain)
        if (CWnd* label = GetDlgItem(IDC_MODES_LABEL))
            label->SetFont(m_pGlobals->m_pFontMain);
    SetText(IDC_SOURCE_KIND, ConnectionKindName(m_bConnection));
    // One more than the number of boxes, because kind 2 has none: 11 covers kinds 0 to 10 and 6
    // covers kinds 0 to 5. LayOut reads this, so it is set first.
    m_nKinds = m_bRemoteCable || m_bLocalCable ? 11 : 6;
    LayOut();
    if (m_iKindMask == 0)
        m_iKindMask = -1;
    m_iEditMask = m_iKindMask;
    ::CheckDlgButton(m_hWnd, IDC_ALL_KINDS, m_iEditMask == -1 ? BST_CHECKED : BST_UNCHECKED);
    // The boxes exist only once LayOut has run, so their checks and visibility come after it.
    SetKindBoxes();
    ApplyCableVisibility();
    return TRUE;
}

// The tree fills the left column between the source list and the note; the
// kind boxes make a column below their label, "Все режимы" and "Показать"
// follow them.
void CRemoteDir::LayOut() {
    CRect client, sources, note, label;
    GetClientRect(&client);
    auto place = [this](int id, CRect& r) {
        if (CWnd* w = GetDlgItem(id)) {
            w->GetWindowRect(&r);
            ScreenToClient(&r);
        }
    };
    place(IDC_SOURCES, sources);
    place(IDC_NOTE, note);
    place(IDC_MODES_LABEL, label);
    // Kept in a member because the tree is created later, in OnImportStart.
    m_rcTree = CRect(client.left, sources.bottom, client.left + note.Width(), note.top - 2);

    const int h = label.Height();
    int y = label.top + h + 6;
    CFont* font = GetDlgItem(IDC_ALL_KINDS) ? GetDlgItem(IDC_ALL_KINDS)->GetFont() : nullptr;
    const int boxes = std::min(m_nKinds - 1, kMaxKindBoxes);
    const int right = client.right - 4;
    // Each box is two label heights tall. With h = 16 and a label top of 50, the first box is at
    // 72 and the second at 104; after five boxes y is 232, which puts "Все режимы" at 236 and
    // "Показать" at 268.
    for (int k = 0; k < boxes; ++k, y += 2 * h) {
        auto box = std::make_unique<CButton>();
        box->Create(CDataD::thAllRegBg(KindOfBox(k)), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_MULTILINE | BS_AUTOCHECKBOX,
                    CRect(label.left, y, right, y + 2 * h), this, IDC_KIND_FIRST + UINT(k));
        if (font)
            box->SetFont(font);
        m_Boxes.push_back(std::move(box));
    }
    for (int id : {int(IDC_ALL_KINDS), int(IDC_APPLY)}) {
        if (CWnd* w = GetDlgItem(id)) {
            CRect r;
            w->GetWindowRect(&r);
            ScreenToClient(&r);
            const int top = id == IDC_ALL_KINDS ? y + 4 : y + 4 + 2 * h;
            w->MoveWindow(r.left, top, r.Width(), r.Height());
        }
    }
}

void CRemoteDir::SetKindBoxes() {
    const bool free = m_iEditMask != -1;
    for (std::size_t k = 0; k < m_Boxes.size(); ++k) {
        const int kind = KindOfBox(int(k));
        // A mask of 9 (bits 0 and 3) checks boxes 0 and 2. With -1 every bit is set, so all boxes
        // are checked, and they stay greyed while "Все режимы" is on.
        m_Boxes[k]->SetCheck((UINT(m_iEditMask) >> kind) & 1 ? BST_CHECKED : BST_UNCHECKED);
        m_Boxes[k]->EnableWindow(free ? TRUE : FALSE);
    }
    UpdateApply();
}

// The button is live while the edited mask differs from the applied one.
void CRemoteDir::UpdateApply() { Enable(IDC_APPLY, m_iEditMask != m_iKindMask); }

void CRemoteDir::ApplyCableVisibility() {
    // With the option on neither side no cable boxes were made, and with it on both they stay
    // visible. Only a single owner calls for switching.
    if ((m_bRemoteCable != 0) == (m_bLocalCable != 0))
        return;
    const bool sourceHasIt = m_bRemoteCable ? m_bConnection == 1 : m_bConnection == 0;
    for (std::size_t k = 0; k < m_Boxes.size(); ++k) {
        const int kind = KindOfBox(int(k));
        if (kind >= 6 && kind <= 10)
            m_Boxes[k]->ShowWindow(sourceHasIt ? SW_SHOW : SW_HIDE);
    }
}

// Rebuilds the whole mask from the check marks; hidden boxes count too, since visibility is not
// looked at. Five checked boxes give 59 (bits 0, 1, 3, 4, 5), not -1, because bit 2 has no box.
void CRemoteDir::OnKindBox() {
    int mask = 0;
    for (std::size_t k = 0; k < m_Boxes.size(); ++k)
        if (m_Boxes[k]->GetCheck() == BST_CHECKED)
            mask |= 1 << KindOfBox(int(k));
    m_iEditMask = mask;
    UpdateApply();
}

void CRemoteDir::OnAllKinds() {
    // Clearing the box gives mask 0, which unchecks the kind boxes and frees them for a new
    // choice.
    m_iEditMask = ::IsDlgButtonChecked(m_hWnd, IDC_ALL_KINDS) == BST_CHECKED ? -1 : 0;
    SetKindBoxes();
}

void CRemoteDir::OnApply() {
    m_iKindMask = m_iEditMask;
    // An empty choice means all kinds, so the boxes and "Все режимы" are brought back in line
    // below.
    if (m_iKindMask == 0)
        m_iKindMask = m_iEditMask = -1;
    SetKindBoxes();
    ::CheckDlgButton(m_hWnd, IDC_ALL_KINDS, m_iEditMask == -1 ? BST_CHECKED : BST_UNCHECKED);
    if (m_pTree) {
        // The old contents go before the new filter is set and the tree is filled again from the
        // same root.
        m_pTree->DeleteData(nullptr);
        if (m_pTree->m_hWnd) {
            CWaitCursor wait;
            m_pTree->SetViewReg(ViewMask(), kMinFolderBytes);
            ShowTree();
        }
    }
    Enable(IDC_APPLY, false);
}

void CRemoteDir::ShowTree() {
    m_pTree->DisplayTree(m_sSourceRoot, 0, CString());
    m_pTree->ExpandRoot();
    m_pTree->SetFocus();
}

CString CRemoteDir::SelectedSource() const {
    const int sel = int(::SendDlgItemMessage(m_hWnd, IDC_SOURCES, CB_GETCURSEL, 0, 0));
    if (sel < 0)
        return CString();
    const int n = int(::SendDlgItemMessage(m_hWnd, IDC_SOURCES, CB_GETLBTEXTLEN, WPARAM(sel), 0));
    if (n <= 0)
        return CString();
    // CB_GETLBTEXTLEN does not count the terminator that CB_GETLBTEXT writes, hence the extra
    // character; c_str() drops it again.
    std::u16string text(std::size_t(n) + 1, u'\0');
    ::SendDlgItemMessage(m_hWnd, IDC_SOURCES, CB_GETLBTEXT, WPARAM(sel), LPARAM(text.data()));
    return CString(text.c_str());
}

void CRemoteDir::ReadCardSerial() { m_sLocalSerial = CardSerial(SelectedSource()); }

void CRemoteDir::BuildArchiveFolder() {
    // Over USB the serial was supplied by the caller; for a card it comes from ReadCardSerial,
    // which must run first.
    m_sArchiveFolder = ImportArchiveFolder(m_bConnection == 1 ? m_sSerial : m_sLocalSerial);
    SetText(IDC_ARCHIVE, u" " + m_sArchiveFolder);
}

void CRemoteDir::OnImportStart() {
    // The window can be shown more than once; an existing tree is kept as it is. When no source
    // was found there is no tree, so the next showing tries again.
    if (m_pTree)
        return;
    ::SendDlgItemMessage(m_hWnd, IDC_SOURCES, CB_RESETCONTENT, 0, 0);
    m_sSourceRoot.Empty();
    m_RemoteRoots.RemoveAll();
    if (m_bConnection == 1) {
        GetRemoteStorageCards(m_RemoteRoots);
        for (INT_PTR i = 0; i < m_RemoteRoots.GetSize(); ++i)
            ::SendDlgItemMessage(m_hWnd, IDC_SOURCES, CB_ADDSTRING, 0, LPARAM(LPCTSTR(m_RemoteRoots[i])));
        ::SendDlgItemMessage(m_hWnd, IDC_SOURCES, CB_SETCURSEL, 0, 0);
    } else {
        // One-character entries such as "?" are skipped, so a position in the list need not match
        // the index in m_LocalRoots.
        for (const CString& root : m_LocalRoots)
            if (root.GetLength() > 1)
                ::SendDlgItemMessage(m_hWnd, IDC_SOURCES, CB_ADDSTRING, 0, LPARAM(LPCTSTR(root)));
        ::SendDlgItemMessage(m_hWnd, IDC_SOURCES, CB_SETCURSEL, 0, 0);
        // Works from the list's current selection, so it has to follow CB_SETCURSEL.
        ReadCardSerial();
    }
    if (::SendDlgItemMessage(m_hWnd, IDC_SOURCES, CB_GETCOUNT, 0, 0) <= 0)
        return;
    // A selected "E:" and a date prefix "2020_05\" give "E:", the instrument data folder and
    // "2020_05\" joined in that order. Nothing is inserted between the parts.
    m_sSourceRoot = SelectedSource() + InstrumentDataFolder() + m_sDatePrefix;
    DestroyTree();
    auto* tree = new CDesktopDirTreeCtrl(m_bConnection, CAddress::KORVANE_FOLDER());
    // Over USB the tree gets no comment function; OnSelect fetches the description of the selected
    // entry instead.
    tree->SetCommentFunc(m_bConnection == 1 ? nullptr : &E1Data::GetCommentTXT);
    tree->SetViewReg(ViewMask(), kMinFolderBytes);
    if (!tree->Create(kTreeStyle, m_rcTree, this, IDC_TREE)) {
        delete tree;
        ::MessageBox(m_hWnd, u"Cannot create Tree ", u"", MB_OK);
        return;
    }
    // Set only after Create succeeded, so a failed window leaves the pointer null, and before
    // ShowTree, which works through it.
    m_pTree = tree;
    {
        CWaitCursor wait;
        ShowTree();
        m_pTree->MoveWindow(m_rcTree);
    }
    BuildArchiveFolder();
    m_pTree->Invalidate();
}

void CRemoteDir::OnSourceChange() {
    m_sSourceRoot = SelectedSource() + InstrumentDataFolder() + m_sDatePrefix;
    // A new card may belong to another instrument, so serial and archive folder are found again.
    // Over USB the serial stays the same whichever storage is chosen.
    if (m_bConnection == 0) {
        ReadCardSerial();
        BuildArchiveFolder();
    }
    ApplyCableVisibility();
    if (!m_pTree)
        return;
    m_pTree->DeleteData(nullptr);
    if (m_pTree->m_hWnd) {
        CWaitCursor wait;
        ShowTree();
    }
}

void CRemoteDir::OnProgress(int sessions, DWORD bytes) {
    SetText(IDC_NAME, CString());
    SetText(IDC_DESCRIPTION, CString());
    SetText(IDC_STATS, ImportStatisticsText(bytes, sessions));
}

void CRemoteDir::OnSelect(WPARAM level, const TCHAR* data) {
    // Level 0 means nothing is selected; the path then stays empty, the texts are blanked and the
    // parser is told so.
    const bool selected = level != 0;
    const bool usb = m_bConnection == 1;
    CString path;
    if (selected && m_pTree && m_pTree->m_hWnd)
        if (HTREEITEM item = m_pTree->GetSelectedItem())
            path = m_pTree->GetFullPath(item);
    const CString text = data ? CString(data) : CString();
    CString description = text, note, sizePart;
    // The tree's data may start with a line of numbers. For "2048^3\nabc" the size is 2048 bytes,
    // the session count 3 and the description "abc"; without a caret the count is 0, and without a
    // line feed the whole text is the description.
    const int feed = text.Find(u'\n');
    if (feed >= 0) {
        const CString numbers = text.Left(feed);
        const int caret = numbers.Find(u'^');
        const DWORD bytes = DWORD(std::min<unsigned long long>(Number(numbers), 0xFFFFFFFFull));
        const int sessions = caret < 0 ? 0 : int(std::min<unsigned long long>(Number(numbers.Mid(caret + 1)), 0x7FFFFFFF));
        SetText(IDC_STATS, ImportStatisticsText(bytes, sessions, &sizePart));
        if (!path.IsEmpty()) {
            const CString info = path + u"\\Info.txt";
            note = usb ? RemoteNote(info) : LocalNote(info);
        }
        description = text.Mid(feed + 1);
    }
    SetText(IDC_NOTE, note);
    // Replaces whatever the tree sent, as the remote description is read from the session's own
    // files. It stays empty when there is no path or the reader finds no session.
    if (usb && selected) {
        TCHAR remote[REMOTE_COMMENT_CHARS + 1] = {};
        if (!path.IsEmpty())
            GetRemoteSessionComment(path, remote);
        description = remote;
    }
    bool summarised = false;
    if (level == 1 && !path.IsEmpty()) {
        tagFolderParam cache{};
        const CString cacheFile = path + u"\\FolderParam.ttt";
        summarised = usb ? ReadRemoteIniFile(cacheFile, &cache, sizeof cache, true)
                         : CL::ReadIniFileFullFN(cacheFile, &cache, sizeof cache, true);
        if (summarised) {
            const UINT mask = ViewMask();
            // One of these kinds with data, if the applied filter shows it, is enough to add the
            // mark, and it is added once. A summarised folder shows a blank description, so the
            // mark acts only through the parse result below.
            for (int kind : {0, 3, 6, 7, 8})
                if ((mask >> kind) & 1 && cache.kind[kind].uBytes != 0) {
                    description += u" 1с";
                    break;
                }
        }
    }
    const ImportDescription d = ParseImportDescription(description, selected);
    m_iMaskType = d.maskType;
    CString shown = !selected || summarised ? CString(u" ") : u" " + d.text + u"  " + d.marks;
    // A card's session whose recording was cut short is offered and copied as
    // it is, and said to be so.
    if (selected && !usb && level == 2 && SessionNotFiled(path, LocalFolderCaches()))
        shown += CString(u" (") + SESSION_NOT_FILED_TEXT + u")";
    SetText(IDC_DESCRIPTION, shown);
    const CString name = m_pTree ? m_pTree->GetSubPath(path) : CString();
    SetText(IDC_NAME, !selected || path.IsEmpty() ? CString(u"     ") : name);
    // A known kind replaces the statistics set earlier but keeps their size part. The line feed is
    // added only if the kind text does not already end in one.
    if (selected && !d.kindText.IsEmpty()) {
        CString stats = u" " + d.kindText;
        if (d.kindText[d.kindText.GetLength() - 1] != u'\n')
            stats += u"\n";
        SetText(IDC_STATS, stats + sizePart);
    }
    const ImportCopyButtons b = AllowedImportCopies(selected, d);
    Enable(IDC_COPY_FULL, b.full);
    Enable(IDC_COPY_1M, b.minute);
    Enable(IDC_COPY_15M, b.quarter);
}

void CRemoteDir::OnCopy(int mode) {
    if (!m_pTree || !m_pTree->m_hWnd)
        return;
    HTREEITEM item = m_pTree->GetSelectedItem();
    if (!item)
        return;
    const CString path = m_pTree->GetFullPath(item);
    const CString name = m_pTree->GetSubPath(path);
    // An empty sub-path gives nothing to name in the result message, so such an item is not
    // copied.
    if (path.IsEmpty() || name.IsEmpty())
        return;
    ImportCopyRequest r;
    r.path = path;
    r.sourceRoot = m_sSourceRoot;
    r.datePrefix = m_sDatePrefix;
    r.archiveFolder = m_sArchiveFolder;
    r.cardRoot = SelectedSource();
    r.mode = mode;
    // The applied filter is used, not box changes still waiting for "Показать".
    r.mask = ViewMask();
    r.maskType = m_iMaskType;
    r.progress = GetDlgItem(IDC_PROGRESS);
    r.owner = m_hWnd;
    const bool copied = m_bConnection == 1 ? RemoteImportCopy(r) : LocalImportCopy(r);
    SetText(IDC_PROGRESS, (copied ? u"Успешно скопировано " : u"Не удалось скопировать ") + name);
}

void CRemoteDir::DestroyTree() {
    if (!m_pTree)
        return;
    // Runs while the tree window still exists. The pointer is cleared at the end, which lets
    // OnCancel, WM_CLOSE and the destructor each call this without a second delete.
    m_pTree->DeleteData(nullptr);
    if (m_pTree->m_hWnd)
        m_pTree->DestroyWindow();
    delete m_pTree;
    m_pTree = nullptr;
}

void CRemoteDir::DestroyBoxes() {
    for (auto& box : m_Boxes)
        if (box && box->m_hWnd)
            box->DestroyWindow();
    m_Boxes.clear();
}

void CRemoteDir::OnCancel() {
    DestroyTree();
    CDialog::OnCancel();
}

BOOL CRemoteDir::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = LOWORD(w), code = HIWORD(w);
    // The box ids are given out at run time, so they are matched as a range starting at
    // IDC_KIND_FIRST; code 0 is BN_CLICKED.
    if (id >= IDC_KIND_FIRST && id < IDC_KIND_FIRST + UINT(m_nKinds) && code == 0) {
        OnKindBox();
        return TRUE;
    }
    switch (id) {
    case IDC_COPY_FULL:
    case IDC_COPY_1M:
    case IDC_COPY_15M:
        if (code == BN_CLICKED) {
            // The three copy ids must stay consecutive: 1591, 1592 and 1593 become modes 0 (full),
            // 1 (1 minute) and 2 (15 minutes).
            OnCopy(int(id - IDC_COPY_FULL));
            return TRUE;
        }
        break;
    case IDC_ALL_KINDS:
        if (code == BN_CLICKED) {
            OnAllKinds();
            return TRUE;
        }
        break;
    case IDC_APPLY:
        if (code == BN_CLICKED) {
            OnApply();
            return TRUE;
        }
        break;
    case IDC_SOURCES:
        if (code == CBN_SELCHANGE) {
            OnSourceChange();
            return TRUE;
        }
        break;
    default:
        break;
    }
    return CDialog::OnCommand(w, l);
}

LRESULT CRemoteDir::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_SHOWWINDOW:
        // Posted rather than called, so reading the source starts after the show message has been
        // handled.
        if (w)
            PostMessage(WM_IMPORT_START, 0, 0);
        break;
    case WM_IMPORT_START:
        OnImportStart();
        return 0;
    case WM_DIRTREE_SELECT: {
        auto* text = reinterpret_cast<TCHAR*>(l);
        // The buffer holds at most its characters, terminated or not.
        std::u16string data;
        for (int i = 0; text && i < DIRTREE_DATA_CHARS && text[i]; ++i)
            data += text[i];
        // The receiver owns the buffer sent with the message. It is copied first and freed here,
        // so OnSelect works on the copy; a null pointer yields an empty text.
        delete[] text;
        OnSelect(w, data.c_str());
        return 0;
    }
    case WM_DIRTREE_PROGRESS:
        OnProgress(int(w), DWORD(l));
        return 0;
    case WM_HELP:
        CL::PM_ExecuteHelp(u"WinInput");
        return TRUE;
    case WM_CLOSE:
        DestroyTree();
        DestroyBoxes();
        break;
    default:
        break;
    }
    return CDialog::WindowProc(msg, w, l);
}

BOOL CRemoteDir::PreTranslateMessage(MSG* msg) {
    // Caught before dispatch, so F1 opens the help whichever control has the focus.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
        CL::PM_ExecuteHelp(u"WinInput");
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}
