// A file report as one change of its folder. The files a report makes are
// written under temporary names and take their own names only when the whole
// report was written; the summary it appends to gets its old end back and the
// side files it rewrites ("Prop.dat", "Info.txt") their old content when it
// was not, and a folder it made goes again. One report runs at a time, on the
// user-interface thread: while a commit is active, the report writers
// (CWriteStreamOnFile, WriteDCToBmpFile) go through it.
#pragma once

#include <platform/base.h>

class CGlobals;

#include <string>
#include <vector>

class CReportCommit {
public:
    // Active from construction to destruction.
    CReportCommit();
    // Undoes whatever was not committed.
    ~CReportCommit();
    CReportCommit(const CReportCommit&) = delete;
    CReportCommit& operator=(const CReportCommit&) = delete;

    // The commit of the report being written, or null.
    static CReportCommit* Active();

    // The reports folder (with its trailing backslash); the folders along
    // it that are missing now go again when the report fails.
    void Start(const CString& folder);
    // Puts the side file aside before the report rewrites it; false (the
    // report cannot start) when it exists and cannot be moved.
    bool KeepSideFile(const CString& path);
    // The temporary name under which the new file path is written.
    CString NewFile(const CString& path);
    // A file appended to in place from position: its bytes from there to its
    // old length, to be put back.
    void Appended(const CString& path, ULONGLONG position, std::string oldTail, ULONGLONG oldLength);
    // A write of the report failed: the report is not saved.
    void Fail(DWORD error, const CString& path);
    bool Failed() const { return m_dwError != 0; }
    DWORD Error() const { return m_dwError; }
    const CString& ErrorFile() const { return m_strErrorFile; }

    // Gives the new files their names and drops what was kept; true when the
    // report is in place. On a failure before or during it, everything is
    // undone and false returned.
    bool Commit();
    void Rollback();

private:
    struct NewEntry {
        CString path, temporary;
        bool renamed = false;
    };
    struct SideEntry {
        CString path, aside;
    };
    struct AppendEntry {
        CString path;
        ULONGLONG position = 0, length = 0;
        std::string tail;
    };
    void RemoveMadeFolders();

    CString m_strFolder;
    // The folders the report made (the deepest last), removed when empty.
    std::vector<CString> m_MadeFolders;
    std::vector<NewEntry> m_New;
    std::vector<SideEntry> m_Side;
    std::vector<AppendEntry> m_Appended;
    DWORD m_dwError = 0;
    CString m_strErrorFile;
    bool m_bDone = false;
    CReportCommit* m_pOuter = nullptr;
    int m_nTemporary = 0;
};

// The text of a failed report: why, and the file.
CString ReportFailureText(DWORD error, const CString& path);
// Starts a file report of type for the loaded session of g: the commit
// takes the reports folder and keeps its side files, then the folder step
// (CGlobals::PrepareReportFolder) runs and its side files are checked.
// False when the report cannot start; commit.Failed() then tells whether
// that is to be shown (a folder or side file that could not be written)
// or was already (all numbers taken) or is silent (no session).
bool StartFileReport(CGlobals& g, bool daily, int type, CReportCommit& commit, CString& stem, CString& summary);
// The failure of commit in an error box with the caption.
void ShowReportFailure(const CReportCommit& commit, const CString& caption);
