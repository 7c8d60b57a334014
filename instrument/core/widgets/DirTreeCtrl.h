// CDirTreeCtrl, the archive browser's folder tree: the archive root (or a
// list of roots) and, level by level as folders are opened, their
// subfolders with the system's small icons. Every folder item carries
// "size^count\ncomment" of the sessions below it (kinds chosen by
// SetViewReg); folders whose counted size is at most the minimum are hidden.
// Selecting hands the item's data to the parent (WM_DIRTREE_SELECT), a
// listing reports its running totals (WM_DIRTREE_PROGRESS).
#pragma once

#include "FileFind.h"

#include <platform/treectrl.h>

// Item data and the buffers of WM_DIRTREE_SELECT: 92 wide characters.
constexpr int DIRTREE_DATA_CHARS = 92;
static_assert(DIRTREE_DATA_CHARS * sizeof(TCHAR) == 184);

// Writes the one-line comment of a folder into a buffer of
// DIRTREE_DATA_CHARS characters (E1Data::GetCommentTXT).
using DirTreeCommentFunc = int (*)(LPCTSTR folder, TCHAR* buffer);

class CDirTreeCtrl : public CTreeCtrl {
public:
    // Memory codes of the allocation sites.
    static constexpr int MEM_BASE = 28000;

    // mode 0: folders of this device; 1 and 2: remote sources of the desktop
    // build (2 separates with '/'). root: the source root of modes 1 and 2.
    CDirTreeCtrl(BYTE mode, LPCTSTR root);
    ~CDirTreeCtrl() override;
    CDirTreeCtrl(const CDirTreeCtrl&) = delete;
    CDirTreeCtrl& operator=(const CDirTreeCtrl&) = delete;

    // Registration kinds whose sessions count (bit k: kind k, 0xFFFFFFFF
    // all) and the size a folder must exceed to be shown.
    void SetViewReg(UINT kinds, DWORD minimumSize);
    void SetCommentFunc(DirTreeCommentFunc func) { m_pCommentFunc = func; }
    // Upper-case texts; a folder whose upper-cased path holds one is skipped.
    // The array is borrowed.
    void SetExclusions(int count, const CString* texts);
    // Another enumerator (the remote one of the desktop build); null: the own.
    void SetFinder(CBaseFileFind* finder) { m_pFinder = finder ? finder : &m_finder; }

    // Clears the tree and shows root (listed at once) or, without one, the
    // roots of the ";"-separated text. False when the icon list cannot be had.
    BOOL DisplayTree(LPCTSTR root, int showFiles, CString roots);
    void ExpandRoot();
    CString GetFullPath(HTREEITEM item) const;
    CString GetSubPath(const CString& path) const;
    // Opens the folders along path; true when the whole path was found and
    // its item selected.
    bool SetSelPath(LPCTSTR path);
    // Frees the data of the item, its following siblings and all their
    // descendants (null: the whole tree); the items stay.
    void DeleteData(HTREEITEM item);
    // Deletes the item's children; with TVE_EXPAND lists its folder again.
    void ExpandItem(HTREEITEM item, UINT action);
    // After the files below a listed folder changed: its data counted again,
    // the item collapsed and its listing dropped, so that its next opening,
    // however it comes, lists the folder as it now is.
    void CollapseToRelist(HTREEITEM item);
    // TVN_SELCHANGED; the parent may call it to repeat the notification.
    void OnItemSelChanged(NMHDR* nm, LRESULT* result);
    void OnItemexpanded(NMHDR* nm, LRESULT* result);

    BOOL PreTranslateMessage(MSG* msg) override;
    // Bytes (and sessions) of the viewed kinds below a listed folder; the
    // desktop's remote tree counts over the link.
    virtual DWORD FolderLength(const CString& path, int* count);

    BYTE m_nMode;
    TCHAR m_chSeparator;
    CString m_strSourceRoot;
    CPMFileFind m_finder;
    UINT m_uViewKinds = 0;
    DWORD m_uMinSize = 0;
    int m_nExclusions = 0;
    const CString* m_pExclusions = nullptr;
    CBaseFileFind* m_pFinder;
    DirTreeCommentFunc m_pCommentFunc = nullptr;
    int m_bShowFiles = 0;
    CImageList m_imageList;
    CString m_strRoot;

protected:
    // Lists the folder's subfolders (and files) under item; false when the
    // item itself was deleted because nothing was shown.
    bool DisplayPath(HTREEITEM item, const CString& folder);
    void DisplayDrives(const CString& roots);
    bool FindSubDir(const CString& folder);
    // listed: the folder's attributes from the own listing, 0 to read them.
    HTREEITEM AddItem(HTREEITEM parent, const CString& text, const CString& path, bool folder, DWORD listed = 0);
    void SetData(HTREEITEM item, const CString& text);
    void FreeData(HTREEITEM item);
    void DeleteChildren(HTREEITEM item);
    // Drops the item's children and their listing; a placeholder stays.
    void ForgetListing(HTREEITEM item);
    void AddPlaceholder(HTREEITEM item) { InsertItem(TVIF_TEXT | TVIF_PARAM, u"", 0, 0, 0, 0, 0, item, TVI_LAST); }
    CString WithSeparator(const CString& path) const;

    HTREEITEM m_hRemoved = nullptr; // the item the last listing removed

    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
