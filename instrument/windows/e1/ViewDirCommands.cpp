// The archive browser's commands that change the archive: delete, compress
// to 1-minute or 15-minute data, copy to another card, store the comment and
// recount the archive statistics.
#include "ViewDir.h"

#include "Address.h"
#include "CL.h"
#include "CheckCombo.h"
#include "CopyRules.h"
#include "DataD.h"
#include "DirTreeCtrl.h"
#include "Globals.h"
#include "ModuleIdentity.h"

#include <platform/kernel.h>

using namespace viewdir;

namespace {

[[maybe_unused]] constexpr TCHAR kSetupName[] = u"TwoCanalSetup.ini";

// Removes a folder that holds nothing but the statistics cache; true when it went.
bool RemoveIfEmpty(const CString& folder) {
    for (const FolderEntry& e : ListFolder(folder))
        if (e.folder || e.name.CompareNoCase(kStatsCache) != 0)
            return false;
    ::DeleteFileW(WithBackslash(folder) + kStatsCache);
    CString f = WithBackslash(folder);
    f.Truncate(f.GetLength() - 1);
    return ::RemoveDirectoryW(f) != FALSE;
}

// True when the folder holds the open session or one of the open daily sessions.
bool HoldsOpenSession(const CGlobals& g, const CString& folder) {
    if (PathInside(g.m_SessionFolder, folder))
        return true;
    for (INT_PTR i = 0; i < g.m_ArchiveFolders.GetSize(); ++i)
        if (PathInside(g.m_ArchiveFolders[i], folder))
            return true;
    return false;
}

} // namespace

bool CViewDir::TakeSelectedPath(CString& path, HTREEITEM& item) const {
    path.Empty();
    item = m_pTree && m_pTree->m_hWnd ? m_pTree->GetSelectedItem() : nullptr;
    if (!item)
        return false;
    path = m_pTree->GetFullPath(item);
    if (path.IsEmpty() || FolderName(path).IsEmpty())
        return false;
    path = WithBackslash(path);
    return true;
}

// The tree after a change below `item`: the day and month items are counted
// again and collapsed, their listings dropped, so that they are listed as
// the files now are when opened again, by the user or by the program.
void CViewDir::RefreshTree(HTREEITEM item, bool deleted) {
    if (!m_pTree || !m_pTree->m_hWnd || !item)
        return;
    HTREEITEM parent = m_pTree->GetParentItem(item);
    HTREEITEM grand = parent ? m_pTree->GetParentItem(parent) : nullptr;
    if (parent)
        m_pTree->DeleteData(parent);
    const CString parentPath = parent ? m_pTree->GetFullPath(parent) : CString();
    if (parentPath.IsEmpty()) {
        m_pTree->CollapseToRelist(item);
    } else if (!(deleted && RemoveIfEmpty(parentPath)) && !grand) {
        m_pTree->CollapseToRelist(parent);
    }
    // The month's listing holds the day (or the day that went).
    if (grand)
        m_pTree->CollapseToRelist(grand);
}

void CViewDir::OnDel() {
    CString path;
    HTREEITEM item = nullptr;
    if (!TakeSelectedPath(path, item))
        return;
    CGlobals& g = *m_pGlobals;
    if (PathInside(g.m_LiveFolder, path)) {
        Message(u"Удаление записываемых данных невозможно!", MB_OK | MB_ICONERROR);
        return;
    }
    const CString name = FolderName(path);
    CString question;
    question.Format(u"Вы действительно хотите удалить %s ?", name.GetString());
    if (Message(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!m_pTree || !m_pTree->m_hWnd)
        return;
    Wait(100);
    m_pTree->Expand(item, TVE_COLLAPSE);
    if (HoldsOpenSession(g, path)) {
        // The main program lets the session's files go before they are removed.
        SendToMain(WM_SESSION_SELECTED, WPARAM(-3), 0);
        Wait(100);
        Wait(1000);
    }
    bool removed = false;
    {
        CWaitCursor wait;
        removed = CL::RemoveDir(path);
    }
    // The statistics and the tree follow what is left, whether all went or not.
    CString changed = path;
    RefreshTree(item, removed);
    CDataD::RefreshAfterChanging(changed, false, 0, nullptr);
    if (!removed) {
        CString text;
        text.Format(u"Удалить %s не удается. Проверьте,\nне используете ли Вы удаляемые данные?", name.GetString());
        Message(text, MB_OK | MB_ICONERROR);
        return;
    }
    SetText(IDC_NAME, CString());
    SetText(IDC_SIZE, CString());
    FindLastSession();
    LoadRecent();
    EnableControls();
}

void CViewDir::Compress(bool toQuarter) {
    CString path;
    HTREEITEM item = nullptr;
    if (!TakeSelectedPath(path, item))
        return;
    CGlobals& g = *m_pGlobals;
    if (HoldsOpenSession(g, path)) {
        Message(u"Сжатие используемых данных невозможно!", MB_OK | MB_ICONERROR);
        return;
    }
    if (PathInside(g.m_LiveFolder, path)) {
        Message(u"Сжатие записываемых данных невозможно!", MB_OK | MB_ICONERROR);
        return;
    }
    const CString name = FolderName(path);
    CString question;
    question.Format(toQuarter ? u"Вы действительно хотите сжать %s до 15мин?"
                              : u"Вы действительно хотите сжать %s до 1мин?",
                    name.GetString());
    if (Message(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!m_pTree || !m_pTree->m_hWnd)
        return;
    bool ok = false;
    {
        CWaitCursor wait;
        ok = CL::RemoveFiles(path, u"*_SEC.dat");
        if (ok && toQuarter)
            ok = CL::RemoveFiles(path, u"*_MIN.dat");
    }
    // Recounted after a half-done compress too: the statistics follow the files.
    RefreshTree(item, false);
    CString changed = path;
    CDataD::RefreshAfterChanging(changed, false, 0, nullptr);
    FindLastSession();
    if (!ok) {
        CString text;
        text.Format(u"Сжать данные в %s не удается. Проверьте,\nне используете ли Вы эти данные?", name.GetString());
        Message(text, MB_OK | MB_ICONERROR);
    }
    EnableControls();
}

void CViewDir::OnSecDel() {
    Compress(false);
}

void CViewDir::OnMntDel() {
    Compress(true);
}

void CViewDir::OnBtnCopy() {
#ifndef Q5_DESKTOP
    CString path;
    HTREEITEM item = nullptr;
    if (!TakeSelectedPath(path, item) || !m_pTargets)
        return;
    const int second = path.Find(u'\\', 1);
    if (second < 0)
        return;
    const CString relative = path.Mid(second);
    const CString identity = thEPROM_INI_FILENAME(nullptr);
    if (CL::GetFileLength(identity) == 0xFFFFFFFFu)
        return;
    CString target;
    m_pTargets->GetSelection(target);
    if (target.IsEmpty())
        return;
    const DWORD length = CDataD::GetFilesLengthNew(path, nullptr, m_nViewReg);
    const unsigned needed = unsigned((double(length / 1024) + 1.0) * 1.1);
    const int free = FreeSpaceKB(target);
    if (free < 0 || unsigned(free) < needed) {
        Message(u"Мало памяти на " + target, MB_OK | MB_ICONERROR);
        return;
    }
    const CString targetRoot = target + CAddress::COMMON_SAVING_FOLDER();
    int result = -1;
    {
        CWaitCursor wait;
        CL::MyCreateDirectory(targetRoot);
        if (::CopyFileW(identity, targetRoot + u"MetReg.ini", FALSE)) {
            CStringArray names;
            names.Add(kSetupName);
            // The set-up file marks a complete session: it arrives last.
            result = CDataD::CopyFolder(path, target + relative, 1, names, m_nViewReg, nullptr);
            if (result > 0)
                result = CDataD::CopyFolder(path, target + relative, -1, names, m_nViewReg, nullptr);
            // A file the copy could not write is no success.
            if (result > 0 && !SetupsArrived(path, target + relative, m_nViewReg, LocalSessionSource()))
                result = 0;
        }
        CString changed = targetRoot;
        CDataD::RefreshAfterChanging(changed, false, 0, nullptr);
    }
    const CString name = FolderName(path);
    StandardMessage(result > 0 ? u"Скопировано " + name : u"НЕ удалось скопировать " + name,
                    MB_OK | MB_ICONINFORMATION);
#endif
}

void CViewDir::OnBtnAdd() {
    CWnd* edit = Item(IDC_COMMENT);
    if (!edit || !edit->IsWindowEnabled() || !m_bSessionSelected)
        return;
    CString text;
    edit->GetWindowText(text);
    if (text == m_strComment)
        return;
    m_strComment = text;
    const CString folder = SelectedPath();
    CFileException error;
    if (!WriteInfoFile(folder, text, &error))
        CL::ExceptionMessage(&error, WithBackslash(folder) + u"Info.txt");
}

void CViewDir::OnBtnClear() {
    if (!m_pTree || !m_pTree->m_hWnd)
        return;
    CWaitCursor wait;
    HTREEITEM root = m_pTree->GetRootItem();
    if (root)
        m_pTree->Expand(root, TVE_COLLAPSE);
    CString archive = m_strArchiveRoot;
    CDataD::RefreshAfterChanging(archive, true, 0, nullptr);
    m_pTree->DeleteData(nullptr);
    m_pTree->DisplayTree(m_strArchiveRoot, 0, CString());
    m_pTree->ExpandRoot();
    m_pTree->Invalidate();
}
