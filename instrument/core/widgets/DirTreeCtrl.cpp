// The archive browser's folder tree: lazy listing with counted sizes, the
// selection and progress messages, and the walk to a given path.
#include "DirTreeCtrl.h"

#include "CL.h"
#include "DataD.h"
#include "SortStringArray.h"
#include "WidgetMessages.h"

#include <platform/shellapi.h>

#include <algorithm>
#include <new>
#include <vector>

// Shows folders as tree items that are listed when they are opened: OnItemexpanded leads to
// ExpandItem and DisplayPath, which enumerates with m_pFinder, counts subfolders through
// FolderLength and gives the openable ones a placeholder child. Item texts are path parts, so
// GetFullPath rebuilds a path from an item and its parents. An item's data is a heap buffer that
// the tree control knows only as a number, so it has to be freed before the item is deleted.
// SetSelPath drives the same notifications from code and learns through m_hRemoved that a listing
// deleted its item.
BEGIN_MESSAGE_MAP(CDirTreeCtrl, CTreeCtrl)
ON_NOTIFY_REFLECT(TVN_ITEMEXPANDED, &CDirTreeCtrl::OnItemexpanded)
ON_NOTIFY_REFLECT(TVN_SELCHANGED, &CDirTreeCtrl::OnItemSelChanged)
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// The remote sources give folders this picture.
constexpr int kRemoteFolderIcon = 4;
// The roots text is read up to this many characters.
constexpr int kMaxRootsText = 259;

// A new zero-filled data buffer holding at most its capacity less the terminator.
TCHAR* NewBuffer(const CString& text, int code) {
    // The trailing () zero-fills the array, so the copy below needs no terminator of its own. With
    // 92 characters of room, a text of 120 is cut to its first 91 and p[91] stays 0.
    auto* p = new (std::nothrow) TCHAR[DIRTREE_DATA_CHARS]();
    CL::_CHECK_MEM(p, code);
    const int n = std::min(text.GetLength(), DIRTREE_DATA_CHARS - 1);
    for (int i = 0; i < n; ++i)
        p[i] = text[i];
    return p;
}

} // namespace

// Only mode 2 separates with '/'; all other modes use the backslash. A null root becomes an empty
// string, and the control's own finder serves until SetFinder names another.
CDirTreeCtrl::CDirTreeCtrl(BYTE mode, LPCTSTR root)
    : m_nMode(mode), m_chSeparator(mode == 2 ? u'/' : u'\\'), m_strSourceRoot(root ? root : u""),
      m_pFinder(&m_finder) {}

CDirTreeCtrl::~CDirTreeCtrl() {
    // Destroyed here, while the message map still frees the item data.
    if (m_hWnd)
        DestroyWindow();
    // The system's list is never destroyed.
    m_imageList.Detach();
}

// Takes effect at the next listing. Kinds 0xFFFFFFFF do more than count everything: in mode 0 they
// also make DisplayPath try to remove folders whose size is not above the minimum.
void CDirTreeCtrl::SetViewReg(UINT kinds, DWORD minimumSize) {
    m_uViewKinds = kinds;
    m_uMinSize = minimumSize;
}

// A null array or a negative count switches the exclusions off. The texts are read during every
// listing, so the array has to outlive its use here.
void CDirTreeCtrl::SetExclusions(int count, const CString* texts) {
    m_nExclusions = texts ? std::max(0, count) : 0;
    m_pExclusions = texts;
}

// An empty path stays empty, because adding a separator would turn "nothing" into the root folder.
CString CDirTreeCtrl::WithSeparator(const CString& path) const {
    if (path.IsEmpty() || path[path.GetLength() - 1] == m_chSeparator)
        return path;
    return path + m_chSeparator;
}

// The buffers are freed before the base class handles the message, while the items can still be
// walked.
void CDirTreeCtrl::OnDestroy() {
    DeleteData(nullptr);
    CTreeCtrl::OnDestroy();
}

// ---- item data --------------------------------------------------------------------

void CDirTreeCtrl::SetData(HTREEITEM item, const CString& text) {
    // The old buffer goes first, so setting data twice on one item does not leak.
    FreeData(item);
    SetItemData(item, reinterpret_cast<DWORD_PTR>(NewBuffer(text, MEM_BASE + 4)));
}

void CDirTreeCtrl::FreeData(HTREEITEM item) {
    if (auto* data = reinterpret_cast<TCHAR*>(GetItemData(item))) {
        delete[] data;
        // Cleared so that a second FreeData on the same item finds nothing to delete.
        SetItemData(item, 0);
    }
}

void CDirTreeCtrl::DeleteData(HTREEITEM item) {
    if (!m_hWnd)
        return;
    // Without recursion, so that a deep tree costs no stack.
    std::vector<HTREEITEM> firsts{item ? item : GetRootItem()};
    // The stack holds the first item of each sibling chain still to be walked. The inner loop
    // follows one chain to its end and pushes the first child of each item that has children, so
    // every item below the start is reached once.
    while (!firsts.empty()) {
        HTREEITEM h = firsts.back();
        firsts.pop_back();
        for (; h; h = GetNextSiblingItem(h)) {
            FreeData(h);
            if (HTREEITEM child = GetChildItem(h))
                firsts.push_back(child);
        }
    }
}

void CDirTreeCtrl::DeleteChildren(HTREEITEM item) {
    DeleteData(GetChildItem(item));
    while (HTREEITEM child = GetChildItem(item))
        DeleteItem(child);
}

// ---- paths ------------------------------------------------------------------------

CString CDirTreeCtrl::GetFullPath(HTREEITEM item) const {
    // Collected from the item up to its top-level parent, then joined in reverse.
    std::vector<CString> parts;
    for (HTREEITEM h = item; h; h = GetParentItem(h))
        parts.push_back(GetItemText(h));
    CString path;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        // A top item may itself end in the separator: "\" and "Archive" give "\Archive", while
        // "C:" and "Archive" give "C:\Archive".
        if (!path.IsEmpty() && path[path.GetLength() - 1] != m_chSeparator)
            path += m_chSeparator;
        path += *it;
    }
    return path;
}

// Returns the last part of a path, ignoring one trailing separator: with the backslash as
// separator, "C:\Data\S1\" gives "S1". A path without a separator, or one that is only a
// separator, comes back whole.
CString CDirTreeCtrl::GetSubPath(const CString& path) const {
    CString p = path;
    if (p.GetLength() > 1 && p[p.GetLength() - 1] == m_chSeparator)
        p.Truncate(p.GetLength() - 1);
    const int cut = p.ReverseFind(m_chSeparator);
    return cut >= 0 && cut + 1 < p.GetLength() ? p.Mid(cut + 1) : p;
}

// ---- listing ----------------------------------------------------------------------

HTREEITEM CDirTreeCtrl::AddItem(HTREEITEM parent, const CString& text, const CString& path, bool folder,
                                DWORD listed) {
    int icon = folder ? kRemoteFolderIcon : SHELL_ICON_FILE;
    // Only mode 0 has folders the local shell can give a picture for; the remote modes keep the
    // fixed icons. When the shell call fails, null is returned and no item is made, so callers
    // have to check the result.
    if (m_nMode == 0) {
        // Attributes the listing gave need no second look at the folder.
        SHFILEINFO info{};
        const UINT flags = SHGFI_SYSICONINDEX | SHGFI_SMALLICON | (listed ? SHGFI_USEFILEATTRIBUTES : 0);
        if (!SHGetFileInfo(path, listed, &info, sizeof info, flags))
            return nullptr;
        icon = info.iIcon;
    }
    // The item starts with data 0. Folder items get their buffer from a later SetData, files never
    // do.
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, text, icon, icon, 0, 0, 0, parent,
                      TVI_LAST);
}

bool CDirTreeCtrl::FindSubDir(const CString& folder) {
    bool found = false;
    if (m_pFinder == &m_finder && !m_bShowFiles) {
        // Only folders count: the listing may leave out what it knows to be
        // files without looking at each.
        WIN32_FIND_DATAW fd{};
        // Limiting the search to directories is only a hint that a file system may ignore, so the
        // attributes of each entry are still tested in the loop.
        HANDLE h = ::FindFirstFileExW(WithSeparator(folder) + u"*.*", FindExInfoBasic, &fd,
                                      FindExSearchLimitToDirectories, nullptr, 0);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        do {
            const WCHAR* n = fd.cFileName;
            const bool dots = n[0] == u'.' && (n[1] == 0 || (n[1] == u'.' && n[2] == 0));
            found = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !dots;
        } while (!found && ::FindNextFileW(h, &fd));
        ::FindClose(h);
        return found;
    }
    // With a foreign finder, or when files are shown, the general finder is used. A file that is
    // not hidden then counts as well, since it would give the folder something to show.
    BOOL more = m_pFinder->FindFile(WithSeparator(folder) + u"*.*");
    while (more && !found) {
        more = m_pFinder->FindNextFile();
        if (m_pFinder->IsDots())
            continue;
        found = m_pFinder->IsDirectory() || (m_bShowFiles && !m_pFinder->IsHidden());
    }
    m_pFinder->Close();
    return found;
}

DWORD CDirTreeCtrl::FolderLength(const CString& path, int* count) {
    return CDataD::GetFilesLengthNew(path, count, m_uViewKinds);
}

// Works in two passes. The first enumerates the folder and collects lines and file names; the
// second sorts them and inserts items. The finder has to be closed between the two, because
// FindSubDir in the second pass may start a new search on the same m_pFinder.
bool CDirTreeCtrl::DisplayPath(HTREEITEM item, const CString& folder) {
    const CString base = WithSeparator(folder);
    CSortStringArray lines, files;
    // Folders the own finder listed as storage cards (their own icon).
    const bool ownListing = m_pFinder == &m_finder;
    std::vector<CString> cards;
    int totalCount = 0;
    DWORD totalSize = 0;
    HWND parent = ::GetParent(m_hWnd);

    BOOL more = m_pFinder->FindFile(base + u"*.*");
    while (more) {
        // FindNextFile loads the entry that the queries below refer to and tells whether another
        // follows, so it comes before any of them and the last entry is still handled.
        more = m_pFinder->FindNextFile();
        if (m_pFinder->IsDots())
            continue;
        const CString name = m_pFinder->GetFileName();
        const CString path = base + name;
        if (!m_pFinder->IsDirectory()) {
            if (m_bShowFiles)
                files.Add(name);
            continue;
        }
        // The path is upper-cased once and searched for each text. An empty text is passed over,
        // as it would otherwise match every folder.
        if (m_nExclusions > 0) {
            CString upper = path;
            upper.MakeUpper();
            bool excluded = false;
            for (int i = 0; i < m_nExclusions && !excluded; ++i)
                excluded = !m_pExclusions[i].IsEmpty() && upper.Find(m_pExclusions[i]) >= 0;
            if (excluded)
                continue;
        }
        // Only the remote modes take the opening mark from the name; this
        // device's folders are looked into below.
        const TCHAR marker = m_nMode != 0 && CL::PathIsSeance(path) ? u'y' : u'n';
        int count = 0;
        const DWORD size = FolderLength(path, &count);
        // The size must exceed the minimum, so with a minimum of 0 a folder whose counted size is
        // 0 is not shown.
        if (size > m_uMinSize) {
            CString line;
            // The path comes first so that sorting the lines sorts the paths. Size 4096 with 3
            // sessions in "D:\A" gives "D:\A", a line feed and "4096^3n", the last character being
            // the marker.
            line.Format(u"%s\n%d^%d%c", LPCTSTR(path), int(size), count, marker);
            lines.Add(line);
            // The finder's attributes belong to the current entry only, so the card mark is
            // remembered now for the insertion pass.
            if (ownListing && m_pFinder->MatchesMask(FILE_ATTRIBUTE_TEMPORARY))
                cards.push_back(path);
            totalCount += count;
            totalSize += size;
            // SendMessage returns only after the parent has handled the totals so far, so a slow
            // handler slows the listing.
            if (parent)
                ::SendMessage(parent, WM_DIRTREE_PROGRESS, WPARAM(totalCount), LPARAM(totalSize));
        } else if (m_uViewKinds == 0xFFFFFFFF && m_nMode == 0) {
            // An empty folder goes; one that holds anything stays.
            ::RemoveDirectory(path);
        }
    }
    // Only an item without data gets the totals, such as the root that DisplayTree adds. Folders
    // inserted by their parent's listing already carry size, count and comment, which must not be
    // overwritten.
    if (totalCount != 0 && totalSize != 0 && !GetItemData(item)) {
        CString data;
        data.Format(u"%d^%d\n", int(totalSize), totalCount);
        SetData(item, data);
    }
    m_pFinder->Close();
    lines.Sort();
    SetRedraw(FALSE);

    int added = 0;
    for (int i = 0; i < lines.GetSize(); ++i) {
        const CString& line = lines[i];
        // Splits a line again. In the "D:\A" example the feed is at 4 and the length is 12, so the
        // Mid below takes 12 - 4 - 2 = 6 characters, "4096^3", and leaves the marker out.
        const int feed = line.ReverseFind(u'\n');
        const CString path = line.Left(feed);
        const TCHAR marker = line[line.GetLength() - 1];
        // Decides whether the child gets a placeholder and can be opened. On this device the
        // folder is looked into; in the remote modes a path that PathIsSeance accepts was marked
        // 'y' and stays closed.
        const bool openable = m_nMode == 0 ? FindSubDir(path) : marker == u'n';
        DWORD listed = 0;
        if (ownListing)
            listed = FILE_ATTRIBUTE_DIRECTORY |
                     (std::find(cards.begin(), cards.end(), path) != cards.end() ? FILE_ATTRIBUTE_TEMPORARY : 0);
        HTREEITEM child = AddItem(item, GetSubPath(path), path, true, listed);
        if (!child)
            continue;
        ++added;
        // The comment function gets room to spare and is cut to the buffer.
        TCHAR comment[2 * DIRTREE_DATA_CHARS] = {};
        if (m_pCommentFunc)
            m_pCommentFunc(path, comment);
        comment[DIRTREE_DATA_CHARS - 1] = 0;
        SetData(child, line.Mid(feed + 1, line.GetLength() - feed - 2) + u"\n" + comment);
        if (openable)
            AddPlaceholder(child);
    }
    // With nothing to show, the item itself is deleted. Its handle is kept in m_hRemoved for
    // SetSelPath to compare, and callers must not use the item after a false result.
    if (added == 0 && files.GetSize() == 0) {
        FreeData(item);
        DeleteItem(item);
        m_hRemoved = item;
        SetRedraw(TRUE);
        return false;
    }
    // Files are inserted after the loop above, so they stand below all folders.
    files.Sort();
    for (int i = 0; i < files.GetSize(); ++i)
        AddItem(item, files[i], base + files[i], false);
    SetRedraw(TRUE);
    return true;
}

// With an action other than TVE_EXPAND the item is left without children and without a
// placeholder.
void CDirTreeCtrl::ExpandItem(HTREEITEM item, UINT action) {
    DeleteChildren(item);
    if (action == TVE_EXPAND)
        DisplayPath(item, GetFullPath(item));
}

void CDirTreeCtrl::CollapseToRelist(HTREEITEM item) {
    if (!m_hWnd || !item)
        return;
    // Counted as its parent's listing counts it, before the collapse moves a
    // hidden selection onto it.
    const CString path = GetFullPath(item);
    int count = 0;
    const DWORD size = FolderLength(path, &count);
    TCHAR comment[2 * DIRTREE_DATA_CHARS] = {};
    if (m_pCommentFunc)
        m_pCommentFunc(path, comment);
    comment[DIRTREE_DATA_CHARS - 1] = 0;
    CString data;
    // The same "size^count", line feed and comment layout as DisplayPath writes, so readers of the
    // data see no difference.
    data.Format(u"%d^%d\n", int(size), count);
    SetData(item, data + comment);
    Expand(item, TVE_COLLAPSE);
    ForgetListing(item);
}

// A collapse alone keeps the children, and an opening by the program after
// the first one lists nothing again; a reset forgets them.
void CDirTreeCtrl::ForgetListing(HTREEITEM item) {
    DeleteChildren(item);
    // The reset clears TVIS_EXPANDEDONCE, so the next Expand from code sends its notification
    // again and the folder is listed. The placeholder must follow, because an item without
    // children cannot be expanded.
    Expand(item, TVE_COLLAPSE | TVE_COLLAPSERESET);
    AddPlaceholder(item);
}

void CDirTreeCtrl::DisplayDrives(const CString& roots) {
    DeleteData(nullptr);
    DeleteAllItems();
    // Only paths that end inside the first 259 characters are taken.
    const CString text = roots.Left(kMaxRootsText + 1);
    int start = 0;
    while (start < text.GetLength()) {
        int end = text.Find(u';', start);
        if (end < 0) {
            // No semicolon is left. If the text was longer than the limit, this last piece may be
            // cut in the middle and is dropped; otherwise it runs to the end. "C:\;D:\" gives
            // "C:\" from 0 to 3 and then "D:\" from 4 to 7.
            if (roots.GetLength() > kMaxRootsText)
                break;
            end = text.GetLength();
        }
        CString path = text.Mid(start, end - start);
        start = end + 1;
        if (path.IsEmpty())
            continue;
        CString shown = path;
        if (shown.GetLength() > 1 && shown[shown.GetLength() - 1] == m_chSeparator)
            shown.Truncate(shown.GetLength() - 1);
        HTREEITEM top = AddItem(TVI_ROOT, shown, path, true);
        // A root whose item could not be made is skipped and the next one is tried.
        if (top && FindSubDir(path))
            AddPlaceholder(top);
    }
}

BOOL CDirTreeCtrl::DisplayTree(LPCTSTR root, int showFiles, CString roots) {
    // Labels must not be editable, since GetFullPath builds paths from the item texts.
    ModifyStyle(TVS_EDITLABELS, 0);
    DeleteData(nullptr);
    DeleteAllItems();
    m_bShowFiles = showFiles;
    SHFILEINFO info{};
    const CString from = m_nMode != 0 ? m_strSourceRoot : roots;
    auto list = reinterpret_cast<HIMAGELIST>(SHGetFileInfo(
        from, FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES));
    if (!list)
        return FALSE;
    // The system list is detached before another is attached, so the wrapper never destroys it.
    // The same list again needs no change.
    if (m_imageList.m_hImageList != list) {
        m_imageList.Detach();
        m_imageList.Attach(list);
    }
    SetImageList(&m_imageList, TVSIL_NORMAL);
    if (root && *root) {
        m_strRoot = WithSeparator(root);
        CString shown = m_strRoot;
        if (shown.GetLength() > 1)
            shown.Truncate(shown.GetLength() - 1);
        HTREEITEM top = AddItem(TVI_ROOT, shown, m_strRoot, true);
        if (!top)
            return FALSE;
        // The result is not passed on: when nothing below the root is shown, the tree ends up
        // empty and TRUE is still returned.
        DisplayPath(top, m_strRoot);
    } else {
        DisplayDrives(roots);
        m_strRoot.Empty();
    }
    return TRUE;
}

void CDirTreeCtrl::ExpandRoot() {
    // Toggles the first top-level item only, so a call on an open root closes it.
    if (HTREEITEM top = GetRootItem())
        Expand(top, TVE_TOGGLE);
}

// ---- notifications ----------------------------------------------------------------

void CDirTreeCtrl::OnItemexpanded(NMHDR* nm, LRESULT* result) {
    auto* tv = reinterpret_cast<NMTREEVIEW*>(nm);
    HTREEITEM item = tv->itemNew.hItem;
    CWaitCursor wait;
    // The state tells opening from closing. Opening lists the folder afresh; closing throws the
    // listing away and leaves one placeholder, so that the item can be opened again.
    if (GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) {
        ExpandItem(item, TVE_EXPAND);
    } else {
        DeleteChildren(item);
        AddPlaceholder(item);
    }
    if (result)
        *result = 0;
}

void CDirTreeCtrl::OnItemSelChanged(NMHDR* nm, LRESULT* result) {
    auto* tv = reinterpret_cast<NMTREEVIEW*>(nm);
    HTREEITEM item = tv ? tv->itemNew.hItem : nullptr;
    CWaitCursor wait;
    WPARAM kind = 0;
    CString text;
    // Kind 0 means nothing is selected. Kind 2 is an item with data and no children, kind 1 any
    // other selected item, including a file, which has no data and sends an empty text.
    if (item && (GetItemState(item, TVIS_SELECTED) & TVIS_SELECTED)) {
        const auto* data = reinterpret_cast<const TCHAR*>(GetItemData(item));
        kind = data && !ItemHasChildren(item) ? 2 : 1;
        if (data)
            text = data;
    }
    // A fresh buffer goes out with each notification and the parent has to free it. Only without a
    // parent is it deleted here.
    TCHAR* buffer = NewBuffer(text, MEM_BASE + 1);
    HWND parent = ::GetParent(m_hWnd);
    if (parent)
        ::SendMessage(parent, WM_DIRTREE_SELECT, kind, reinterpret_cast<LPARAM>(buffer));
    else
        delete[] buffer;
    if (result)
        *result = 0;
}

BOOL CDirTreeCtrl::PreTranslateMessage(MSG* msg) {
    // The double click goes to the parent and never reaches the tree, whose own handling would
    // open or close the item. The position in lParam stays relative to the tree.
    if (msg->message == WM_LBUTTONDBLCLK && msg->hwnd == m_hWnd) {
        ::PostMessage(::GetParent(m_hWnd), WM_LBUTTONDBLCLK, msg->wParam, msg->lParam);
        return TRUE;
    }
    return CTreeCtrl::PreTranslateMessage(msg);
}

// ---- the walk to a path -----------------------------------------------------------

bool CDirTreeCtrl::SetSelPath(LPCTSTR pathIn) {
    if (!pathIn || !*pathIn || !m_hWnd)
        return false;
    CString upper = pathIn;
    upper.MakeUpper();
    // The top-level item the path starts with, at a separator.
    HTREEITEM item = nullptr;
    int consumed = 0;
    for (HTREEITEM top = GetRootItem(); top && !item; top = GetNextSiblingItem(top)) {
        CString t = GetItemText(top);
        t.MakeUpper();
        if (t.IsEmpty() || upper.Left(t.GetLength()) != t)
            continue;
        // The match has to end at a separator or at the end of the path: the top item "C:\A" fits
        // "C:\A\B" but not "C:\AB". The first fitting item wins.
        if (upper.GetLength() == t.GetLength() || upper[t.GetLength()] == m_chSeparator ||
            t[t.GetLength() - 1] == m_chSeparator) {
            item = top;
            consumed = t.GetLength();
        }
    }
    if (!item)
        return false;
    CString folder = pathIn;
    if (folder.GetLength() > 1 && folder[folder.GetLength() - 1] == m_chSeparator)
        folder.Truncate(folder.GetLength() - 1);
    // The folder's existence is checked before anything is opened, so a path that does not exist
    // leaves the tree as it was.
    if (m_nMode == 0) {
        const DWORD a = ::GetFileAttributes(folder);
        if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY))
            return false;
    } else {
        const BOOL found = m_pFinder->FindFile(folder + u"\\nul");
        m_pFinder->Close();
        if (!found)
            return false;
    }

    // Opens (refreshing one opened before) an item; false when the listing
    // found nothing and removed it.
    auto open = [this](HTREEITEM h) {
        if (GetItemState(h, TVIS_EXPANDEDONCE) & TVIS_EXPANDEDONCE)
            ForgetListing(h);
        // Cleared first, so that a handle left from an earlier removal cannot be taken for this
        // one.
        m_hRemoved = nullptr;
        Expand(h, TVE_EXPAND);
        return m_hRemoved != h;
    };

    SetRedraw(FALSE);
    bool ok = open(item);
    // The added separator ends the last part too, so each Find below succeeds. "C:\DATA\S1" under
    // the item "C:" leaves "\DATA\S1\", which splits into an empty piece, "DATA" and "S1". If
    // nothing is left, the loop does not run and the top item is selected.
    const CString rest = WithSeparator(upper.Mid(consumed));
    int start = 0;
    while (ok && start < rest.GetLength()) {
        const int end = rest.Find(m_chSeparator, start);
        const CString piece = rest.Mid(start, end - start);
        start = end + 1;
        if (piece.IsEmpty())
            continue;
        HTREEITEM next = nullptr;
        for (HTREEITEM c = GetChildItem(item); c && !next; c = GetNextSiblingItem(c)) {
            CString t = GetItemText(c);
            t.MakeUpper();
            if (t == piece)
                next = c;
        }
        // A part may be missing although the folder exists, for example because it was excluded or
        // too small to be shown. The folders opened so far stay open and the selection call is
        // skipped.
        if (!next) {
            ok = false;
            break;
        }
        item = next;
        ok = open(item);
    }
    if (ok)
        SelectItem(item);
    SetRedraw(TRUE);
    return ok;
}
