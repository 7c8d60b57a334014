// The finder over the remote link: the sibling of the local CPMFileFind,
// with the same calling pattern (FindFile, then FindNextFile before the
// first entry). Its records hold what the remote search hands out.
#pragma once

#include "FileFind.h"

class CRemoteFileFind : public CBaseFileFind {
    DECLARE_DYNAMIC(CRemoteFileFind)
public:
    CRemoteFileFind() = default;
    ~CRemoteFileFind() override;

    DWORD GetLength() const override;
    CString GetFileName() const override;
    BOOL MatchesMask(DWORD mask) const override;
    BOOL IsDots() const override;
    BOOL FindFile(LPCTSTR pattern = nullptr, DWORD unused = 0) override;
    BOOL FindNextFile() override;
    void CloseContext() override;
};
