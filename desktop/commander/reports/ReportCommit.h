// A file report as one change of its folder. The files a report makes are
// written under temporary names and take their own names only when the whole
// report was written; the summary it appends to is written as a copy that
// replaces it last, so a failed report never touched it; the side files it
// rewrites ("Prop.dat", "Info.txt") get their old content back when it was
// not, and a folder it made goes again. One report runs at a time, on the
// user-interface thread: while a commit is active, the report writers
// (CWriteStreamOnFile, WriteDCToBmpFile) go through it, and a file of the
// report that cannot be written (its picture too) fails the whole report.
// No report writes through a link: a link (to a file or to nothing) where
// one of its files would go refuses the report and stays as it is.
// Reports of one session made at the same time (two commanders) take
// turns: each holds the session folder's lock from numbering to commit, so
// the later one numbers after the earlier one's files are in place and
// appends to its summary. A file that stands at a report's name at the
// commit (made by a writer that took no turn) is never replaced: the report
// is not saved and says so.
#pragma once

#include <platform/base.h>

class CGlobals;

#include <functional>
#include <string>
#include <vector>

class CReportCommit {
public:
    // The error of a link where a report file would go (an error of the
    // program's own, outside the system's codes).
    static constexpr DWORD kLinkError = 0x20000001;

    // The error of a session whose reports another writer kept busy for
    // longer than a report may wait.
    static constexpr DWORD kBusyError = ERROR_SHARING_VIOLATION;
    // How long a report waits for another report of its session.
    static constexpr int kTurnWaitMs = 60000;

    // Active from construction to destruction.
    CReportCommit();
    // Undoes whatever was not committed.
    ~CReportCommit();
    CReportCommit(const CReportCommit&) = delete;
    CReportCommit& operator=(const CReportCommit&) = delete;

    // The commit of the report being written, or null.
    static CReportCommit* Active();

    // The reports folder (with its trailing backslash); the folders along
    // it that are missing now go again when the report fails. What a report
    // killed there left goes now: its temporaries and the side files it had
    // put aside, "~report<n>.tmp" and "~side<n>.old" named by their own file
    // number (NamedByOwnNumber), never a user's file of such a shape, and
    // nothing when the folder, or one above it up to "Reports", is a link.
    void Start(const CString& folder);
    // Waits (at most kTurnWaitMs) until no other report of the session
    // folder is being written, and holds the folder's turn until the commit
    // or the rollback; false (and Fail) when the wait ran out. A folder that
    // cannot be opened to be locked is written without a turn.
    bool TakeTurn(const CString& sessionFolder);
    // Puts the side file aside before the report rewrites it; false (the
    // report cannot start) when it exists and cannot be moved.
    bool KeepSideFile(const CString& path);
    // Makes the file under which the new file path is written (as
    // CreateFileW with GENERIC_WRITE, share and CREATE_NEW would), named by
    // its own number; INVALID_HANDLE_VALUE with the error when it cannot.
    HANDLE CreateNewFile(const CString& path, DWORD share);
    // Makes the file that replaces path at the commit (as CreateNewFile),
    // path being the file open as original: the commit replaces it only
    // while it is still that file as it was now (no other writer changed or
    // replaced it meanwhile), and after every new file took its name.
    HANDLE CreateReplacement(const CString& path, HANDLE original, DWORD share);
    // The name the new file path is written under (empty before it is made).
    CString TemporaryOf(const CString& path) const;
    // A write of the report failed: the report is not saved. The first
    // failure is kept: its error is the cause the user is told.
    void Fail(DWORD error, const CString& path);
    // A link stands where the file path of the report would go.
    void FailLink(const CString& path) { Fail(kLinkError, path); }
    bool Failed() const { return m_dwError != 0; }
    DWORD Error() const { return m_dwError; }
    const CString& ErrorFile() const { return m_strErrorFile; }

    // Gives the new files their names and drops what was kept; true when the
    // report is in place. On a failure before or during it, everything is
    // undone and false returned.
    bool Commit();
    void Rollback();

private:
    // What tells a file from the one that replaced or changed it.
    struct FileIdentity {
        unsigned long long device = 0, inode = 0, size = 0;
        long long changed = 0, modified = 0; // nanoseconds
        bool operator==(const FileIdentity&) const = default;
    };
    struct NewEntry {
        CString path, temporary;
        bool renamed = false;
        bool replaces = false; // the file at path, as identity tells it
        FileIdentity identity;
    };
    struct SideEntry {
        CString path, aside;
    };
    NewEntry* EntryOf(const CString& path);
    static bool IdentityAt(const CString& path, FileIdentity& identity);
    void RemoveMadeFolders();
    void ReleaseTurn();

    CString m_strFolder;
    // The folders the report made (the deepest last), removed when empty.
    std::vector<CString> m_MadeFolders;
    std::vector<NewEntry> m_New;
    std::vector<SideEntry> m_Side;
    DWORD m_dwError = 0;
    CString m_strErrorFile;
    bool m_bDone = false;
    CReportCommit* m_pOuter = nullptr;
    int m_nTemporary = 0;
    // The descriptor the session folder's turn is held through, or -1.
    int m_nTurn = -1;
};

// Test hook: called once when a report finds its session's turn taken and
// starts to wait for it; an empty function removes it.
void SetReportTurnWaitHook(std::function<void()> hook);
// Test hook: called before each rename by which a report changes its folder
// (a side file put aside, a new file given its name), never by its undo;
// a non-zero result fails the rename with that error. An empty function
// removes it.
void SetReportRenameHook(std::function<DWORD(const CString& from, const CString& to)> hook);

// The text of a failed report: why, and the file.
CString ReportFailureText(DWORD error, const CString& path);
// Whether an entry (a file, a folder or a link, also one to nothing) stands
// at path; whether it is a link. Links are not followed.
bool ReportEntryExists(const CString& path);
bool ReportEntryIsLink(const CString& path);
// Starts a file report of type for the loaded session of g: the commit
// takes the reports folder and keeps its side files, the folder and the side
// files are written (each failure caught with its own error), then the
// folder step (CGlobals::PrepareReportFolder) numbers the report. A link at
// "Prop.dat" or "Info.txt" refuses the report.
// False when the report cannot start; commit.Failed() then tells whether
// that is to be shown (a folder or side file that could not be written)
// or was already (all numbers taken) or is silent (no session).
bool StartFileReport(CGlobals& g, bool daily, int type, CReportCommit& commit, CString& stem, CString& summary);
// The failure of commit in an error box with the caption.
void ShowReportFailure(const CReportCommit& commit, const CString& caption);
