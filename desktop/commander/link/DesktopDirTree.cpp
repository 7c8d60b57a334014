#include "DesktopDirTree.h"

#include "RemoteFolders.h"

#include "CL.h"

#include <new>

CDesktopDirTreeCtrl::CDesktopDirTreeCtrl(BYTE kind, LPCTSTR root) : CDirTreeCtrl(kind == 1 ? 1 : 0, root) {
    if (kind == 1) {
        m_pRemote.reset(new (std::nothrow) CRemoteFileFind);
        CL::_CHECK_MEM(m_pRemote.get(), 0);
        SetFinder(m_pRemote.get());
    }
}

CDesktopDirTreeCtrl::~CDesktopDirTreeCtrl() {
    SetFinder(nullptr);
}

DWORD CDesktopDirTreeCtrl::FolderLength(const CString& path, int* count) {
    // Over the link only the sessions the instrument has filed (with their
    // caches) are offered: one may be being recorded. A card offers every
    // session, and nothing is written on it.
    if (m_pRemote)
        return RemoteGetFilesLength(path, count, m_uViewKinds);
    return CardFilesLength(path, count, m_uViewKinds);
}
