// File finders: CBaseFileFind is the abstract base shared with the desktop's
// finder over the remote link; CPMFileFind walks a local folder.
//
// Calling pattern: FindFile; while the last answer was true, FindNextFile and
// then use the current entry. The last entry becomes current through the call
// that answers false.
#pragma once

#include <platform/base.h>
#include <platform/kernel.h>

class CBaseFileFind : public CObject {
public:
    CBaseFileFind();
    ~CBaseFileFind() override;
    CBaseFileFind(const CBaseFileFind&) = delete;
    CBaseFileFind& operator=(const CBaseFileFind&) = delete;

    virtual DWORD GetLength() const { return 0; }
    virtual CString GetFileName() const { return CString(); }
    virtual CString GetFilePath() const;
    virtual CString GetRoot() const { return m_strRoot; }
    virtual BOOL MatchesMask(DWORD mask) const;
    virtual BOOL IsDots() const { return FALSE; }
    virtual BOOL FindFile(LPCTSTR pattern = nullptr, DWORD unused = 0);
    virtual BOOL FindNextFile() { return FALSE; }
    virtual void CloseContext() {}

    BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
    BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
    BOOL IsFile() const { return MatchesMask(FILE_ATTRIBUTE_NORMAL) || MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }
    // Frees both find records and closes the search.
    void Close();

protected:
    // The current entry's fields, for the finders that keep one (nothing current: 0, empty, false).
    DWORD FoundLength() const;
    CString FoundName() const;
    BOOL FoundMatches(DWORD mask) const;
    BOOL FoundIsDots() const;

    WIN32_FIND_DATAW* m_pFoundInfo = nullptr;
    WIN32_FIND_DATAW* m_pNextInfo = nullptr;
    HANDLE m_hContext = nullptr;
    int m_nReserved = 0;
    CString m_strRoot;
    TCHAR m_chDirSeparator = u'\\';
};

class CPMFileFind : public CBaseFileFind {
    DECLARE_DYNAMIC(CPMFileFind)
public:
    CPMFileFind() = default;
    ~CPMFileFind() override;

    DWORD GetLength() const override;
    CString GetFileName() const override;
    BOOL MatchesMask(DWORD mask) const override;
    BOOL IsDots() const override;
    BOOL FindFile(LPCTSTR pattern = nullptr, DWORD unused = 0) override;
    BOOL FindNextFile() override;
    void CloseContext() override;
};
