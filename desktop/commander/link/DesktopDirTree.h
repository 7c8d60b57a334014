// The desktop's folder tree: kind 0 lists a local folder (a storage card in
// a reader) with its own finder, kind 1 lists the instrument over the link
// with a remote finder that the tree owns.
#pragma once

#include "DirTreeCtrl.h"
#include "RemoteFileFind.h"

#include <memory>

class CDesktopDirTreeCtrl : public CDirTreeCtrl {
public:
    CDesktopDirTreeCtrl(BYTE kind, LPCTSTR root);
    ~CDesktopDirTreeCtrl() override;

    DWORD FolderLength(const CString& path, int* count) override;

private:
    std::unique_ptr<CRemoteFileFind> m_pRemote;
};
