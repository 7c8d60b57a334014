// A file report as one change of its folder.
#include "ReportCommit.h"

#include "CL.h"
#include "CopyRules.h"
#include "Globals.h"
#include "GlobalsReports.h"
#include "MainSource.h"
#include "TreeWalk.h"

#include <platform/files.h>
#include <platform/kernel.h>
#include <platform/paths.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

namespace {

CReportCommit* s_activeReportCommit = nullptr;
std::function<void()> s_turnWaitHook;
std::function<DWORD(const CString&, const CString&)> s_reportRenameHook;

// The test hook's answer for a rename of the report (0: go on), set as the
// rename's error.
bool ReportRenameRefused(const CString& from, const CString& to) {
    const DWORD error = s_reportRenameHook ? s_reportRenameHook(from, to) : 0;
    if (error)
        ::SetLastError(error);
    return error != 0;
}

// The entry itself, a link not followed; false when there is none.
bool ReportEntryStat(const CString& path, struct stat& st) {
    return ::lstat(q5::MapPath(std::u16string_view(path.GetString())).c_str(), &st) == 0;
}

bool ReportPathExists(const CString& path) {
    return ReportEntryExists(path);
}

CString ReportPathWithoutBackslash(const CString& path) {
    CString p = path;
    while (p.GetLength() > 1 && p[p.GetLength() - 1] == u'\\')
        p.Truncate(p.GetLength() - 1);
    return p;
}

// The identity of a file from its status: the same file (device, number)
// with the same size and times.
template <class Identity>
void FillReportIdentity(const struct stat& st, Identity& identity) {
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    identity.size = (unsigned long long)st.st_size;
    identity.changed = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
    identity.modified = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
}

// What a report killed in the folder left: its temporary files and the side
// files it had put aside (the report writes the side files anew). Only
// plain files named by their own file number (NamedByOwnNumber), none a
// report still holds open: a user's file of such a shape, a link or a
// folder stays.
void RemoveLeftReportFiles(const CString& folder) {
    std::vector<WIN32_FIND_DATAW> entries;
    if (!treewalk::List(folder, u"~*", entries))
        return;
    for (const WIN32_FIND_DATAW& e : entries) {
        const CString name = e.cFileName;
        if (treewalk::KindOf(e) == treewalk::Kind::File &&
            (NamedByOwnNumber(folder, name, u"~report", u".tmp") || NamedByOwnNumber(folder, name, u"~side", u".old")))
            ::DeleteFileW(folder + name);
    }
}

// Whether the reports folder, or a folder above it up to the archive's
// "Reports" folder, is a link: the clean-up never runs through one.
bool ReportFolderThroughLink(const CString& folder) {
    for (CString f = ReportPathWithoutBackslash(folder); f.GetLength() > 3;) {
        if (ReportEntryIsLink(f))
            return true;
        const int cut = f.ReverseFind(u'\\');
        if (cut <= 0 || f.Mid(cut + 1).CompareNoCase(u"Reports") == 0)
            break;
        f.Truncate(cut);
    }
    return false;
}

} // namespace

CReportCommit::CReportCommit() : m_pOuter(s_activeReportCommit) {
    s_activeReportCommit = this;
}

void CReportCommit::Start(const CString& folder) {
    m_strFolder = folder;
    m_MadeFolders.clear();
    if (!folder.IsEmpty() && !ReportFolderThroughLink(folder))
        RemoveLeftReportFiles(folder);
    // The folders along the path that are missing now are the report's own.
    for (CString f = ReportPathWithoutBackslash(folder); f.GetLength() > 3 && !ReportPathExists(f);) {
        m_MadeFolders.insert(m_MadeFolders.begin(), f);
        const int cut = f.ReverseFind(u'\\');
        if (cut <= 0)
            break;
        f.Truncate(cut);
    }
}

CReportCommit::~CReportCommit() {
    if (!m_bDone)
        Rollback();
    ReleaseTurn();
    s_activeReportCommit = m_pOuter;
}

void SetReportTurnWaitHook(std::function<void()> hook) {
    s_turnWaitHook = std::move(hook);
}

void SetReportRenameHook(std::function<DWORD(const CString& from, const CString& to)> hook) {
    s_reportRenameHook = std::move(hook);
}

bool CReportCommit::TakeTurn(const CString& sessionFolder) {
    ReleaseTurn();
    const CString folder = ReportPathWithoutBackslash(sessionFolder);
    const std::string path = q5::MapPath(std::u16string_view(folder.GetString()));
    // The lock goes with the descriptor: a commander that ends, or is
    // killed, gives the turn back.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            ::close(fd);
            return true;
        }
        if (s_turnWaitHook)
            s_turnWaitHook();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTurnWaitMs);
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                ::close(fd);
                return true;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                ::close(fd);
                Fail(kBusyError, sessionFolder);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    m_nTurn = fd;
    return true;
}

void CReportCommit::ReleaseTurn() {
    if (m_nTurn < 0)
        return;
    ::flock(m_nTurn, LOCK_UN);
    ::close(m_nTurn);
    m_nTurn = -1;
}

CReportCommit* CReportCommit::Active() {
    return s_activeReportCommit;
}

bool ReportEntryExists(const CString& path) {
    struct stat st {};
    return ReportEntryStat(path, st);
}

bool ReportEntryIsLink(const CString& path) {
    struct stat st {};
    return ReportEntryStat(path, st) && S_ISLNK(st.st_mode);
}

bool CReportCommit::KeepSideFile(const CString& path) {
    SideEntry e;
    e.path = path;
    // The user's link stays: the report is not written through it, nor over it.
    if (ReportEntryIsLink(path)) {
        FailLink(path);
        return false;
    }
    if (ReportPathExists(path)) {
        // Named by its own number, so that a report killed now leaves it
        // provably ours.
        if (ReportRenameRefused(path, CString())) {
            Fail(::GetLastError(), path);
            return false;
        }
        e.aside = MoveToOwnNumberName(path, u"~side", u".old");
        if (e.aside.IsEmpty()) {
            do {
                e.aside.Format(u"~side%d.old", m_nTemporary++);
                e.aside = m_strFolder + e.aside;
            } while (ReportPathExists(e.aside));
            if (!::MoveFileW(path, e.aside)) {
                Fail(::GetLastError(), path);
                return false;
            }
        }
    }
    m_Side.push_back(e);
    return true;
}

CReportCommit::NewEntry* CReportCommit::EntryOf(const CString& path) {
    for (NewEntry& e : m_New)
        if (e.path == path)
            return &e;
    return nullptr;
}

bool CReportCommit::IdentityAt(const CString& path, FileIdentity& identity) {
    struct stat st {};
    if (!ReportEntryStat(path, st) || !S_ISREG(st.st_mode))
        return false;
    FillReportIdentity(st, identity);
    return true;
}

HANDLE CReportCommit::CreateNewFile(const CString& path, DWORD share) {
    NewEntry* entry = EntryOf(path);
    // Made once: a second making of the same file finds the first.
    if (entry && ReportPathExists(entry->temporary)) {
        ::SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
    }
    const int slash = path.ReverseFind(u'\\');
    const CString folder = path.Left(slash + 1);
    CString temporary;
    do {
        temporary.Format(u"~report%d.tmp", m_nTemporary++);
        temporary = folder + temporary;
    } while (ReportPathExists(temporary));
    HANDLE h = ::CreateFileW(temporary, GENERIC_WRITE, share, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return h;
    // Named by its own number, so that a report killed now leaves it
    // provably ours.
    temporary = OwnNumberName(h, temporary, u"~report", u".tmp");
    if (!entry) {
        entry = &m_New.emplace_back();
        entry->path = path;
    }
    entry->temporary = temporary;
    return h;
}

HANDLE CReportCommit::CreateReplacement(const CString& path, HANDLE original, DWORD share) {
    // The file as it is open now: what the commit replaces, and only that.
    FileIdentity identity;
    struct stat st {};
    const int fd = q5::FileDescriptor(original);
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_HANDLE_VALUE;
    }
    FillReportIdentity(st, identity);
    HANDLE h = CreateNewFile(path, share);
    if (h == INVALID_HANDLE_VALUE)
        return h;
    // The replacement keeps the file's permissions (where the drive has them).
    const int made = q5::FileDescriptor(h);
    if (made >= 0)
        (void)::fchmod(made, st.st_mode & 07777);
    NewEntry* entry = EntryOf(path);
    entry->replaces = true;
    entry->identity = identity;
    return h;
}

CString CReportCommit::TemporaryOf(const CString& path) const {
    for (const NewEntry& e : m_New)
        if (e.path == path)
            return e.temporary;
    return CString();
}

void CReportCommit::Fail(DWORD error, const CString& path) {
    if (m_dwError != 0)
        return;
    m_dwError = error ? error : DWORD(ERROR_WRITE_FAULT);
    m_strErrorFile = path;
}

bool CReportCommit::Commit() {
    if (m_bDone)
        return !Failed();
    // A link where a file goes stays the user's: the report is refused
    // before any file takes its name.
    for (const NewEntry& e : m_New)
        if (!Failed() && ReportPathExists(e.temporary) && ReportEntryIsLink(e.path))
            FailLink(e.path);
    // A file with bytes that another writer made at a report's name
    // meanwhile stays: the report is not saved. An empty one (a number the
    // folder step found free) is replaced. A file the report replaces (the
    // summary) must still be the one it read: one another writer changed
    // or replaced meanwhile stays as that writer left it.
    for (const NewEntry& e : m_New) {
        if (Failed() || !ReportPathExists(e.temporary))
            continue;
        if (e.replaces) {
            FileIdentity now;
            if (!IdentityAt(e.path, now) || !(now == e.identity))
                Fail(kBusyError, e.path);
            continue;
        }
        struct stat st {};
        if (ReportEntryStat(e.path, st) && st.st_size > 0)
            Fail(ERROR_FILE_EXISTS, e.path);
    }
    // The new files first, the replacing ones last: until the last rename
    // nothing that stood in the folder was changed, so a failure before it
    // leaves the folder as it was.
    for (const bool replacing : {false, true}) {
        for (NewEntry& e : m_New) {
            if (Failed())
                break;
            if (e.replaces != replacing || !ReportPathExists(e.temporary))
                continue; // never written (a picture that could not be made)
            if (ReportRenameRefused(e.temporary, e.path) ||
                !::MoveFileExW(e.temporary, e.path, MOVEFILE_REPLACE_EXISTING))
                Fail(::GetLastError(), e.path);
            else
                e.renamed = true;
        }
    }
    if (Failed()) {
        Rollback();
        return false;
    }
    // A side file the report did not write again keeps its old content.
    for (const SideEntry& e : m_Side) {
        if (e.aside.IsEmpty())
            continue;
        if (ReportPathExists(e.path))
            ::DeleteFileW(e.aside);
        else
            ::MoveFileW(e.aside, e.path);
    }
    m_bDone = true;
    ReleaseTurn();
    return true;
}

void CReportCommit::Rollback() {
    if (m_bDone)
        return;
    m_bDone = true;
    // A replaced file is never among the renamed ones here: its rename is
    // the last step, and nothing after it fails.
    for (const NewEntry& e : m_New) {
        ::DeleteFileW(e.temporary);
        if (e.renamed && !e.replaces)
            ::DeleteFileW(e.path);
    }
    for (const SideEntry& e : m_Side) {
        ::DeleteFileW(e.path);
        if (!e.aside.IsEmpty())
            ::MoveFileW(e.aside, e.path);
    }
    RemoveMadeFolders();
    ReleaseTurn();
}

void CReportCommit::RemoveMadeFolders() {
    for (auto it = m_MadeFolders.rbegin(); it != m_MadeFolders.rend(); ++it)
        ::RemoveDirectoryW(*it);
}

CString ReportFailureText(DWORD error, const CString& path) {
    if (error == CReportCommit::kLinkError)
        return CString(u"Отчет не сохранен: на месте его файла стоит ссылка на другой файл, а отчет через ссылку не "
                       u"пишется\n") +
               path;
    TCHAR message[256] = {};
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                                     MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), message, 256, nullptr);
    CString cause;
    if (n == 0) {
        cause.Format(u"Unknown Error %u", unsigned(error));
    } else {
        cause = message;
        cause.TrimRight(u"\r\n");
    }
    return CString(u"Отчет не сохранен: ") + cause + u"\n" + path;
}

namespace {

// The whole length of a file; -1 when there is none.
LONGLONG ReportFileLength(const CString& path) {
    WIN32_FIND_DATAW fd{};
    HANDLE h = ::FindFirstFileW(path, &fd);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    ::FindClose(h);
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return -1;
    return LONGLONG((ULONGLONG(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow);
}

// Writes a side file anew where nothing stands (never through a link); 0 or
// the error of the call that failed, taken at once.
DWORD WriteReportSideFile(const CString& path, const void* bytes, DWORD size) {
    HANDLE file = ::CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return ::GetLastError();
    DWORD written = 0;
    DWORD error = 0;
    if (!::WriteFile(file, bytes, size, &written, nullptr))
        error = ::GetLastError();
    else if (written != size)
        error = ERROR_WRITE_FAULT;
    if (!::CloseHandle(file) && !error)
        error = ::GetLastError();
    if (error)
        ::DeleteFileW(path);
    return error;
}

// Makes the folders along path that are missing; 0 or the error of the
// one that could not be made, taken at once.
DWORD MakeReportFolders(const CString& path) {
    for (int i = path.Find(u'\\', 3); i >= 0; i = path.Find(u'\\', i + 1)) {
        const CString folder = path.Left(i);
        if (CL::FolderExists(folder) || ::CreateDirectoryW(folder, nullptr))
            continue;
        const DWORD error = ::GetLastError();
        if (error != ERROR_ALREADY_EXISTS || !CL::FolderExists(folder))
            return error ? error : DWORD(ERROR_CANNOT_MAKE);
    }
    return 0;
}

} // namespace

bool StartFileReport(CGlobals& g, bool daily, int type, CReportCommit& commit, CString& stem, CString& summary) {
    const CString session = ReportSessionPath(g, daily);
    const CString reports = ReportsFolderOf(session);
    if (reports.IsEmpty())
        return false;
    // Another report of the session being written is waited for: this one
    // numbers after its files are in place.
    if (!commit.TakeTurn(session))
        return false;
    commit.Start(reports);
    const CString prop = reports + u"Prop.dat", info = reports + u"Info.txt";
    // A link at a side file refuses the report here, one at the summary
    // where it is opened, one at a new file's name at the commit.
    if (!commit.KeepSideFile(prop) || !commit.KeepSideFile(info))
        return false;
    // The folder and the side files are written here first, so that a
    // failure is told by the error of the call that failed; the folder step
    // below writes the same bytes again.
    if (const DWORD error = MakeReportFolders(reports)) {
        commit.Fail(error, reports);
        return false;
    }
    const tagPropDat propDat{GetSessionRegKind(g.m_pSource), g.m_pSource ? int(g.m_pSource->GetSavedSeconds()) : 0};
    if (const DWORD error = WriteReportSideFile(prop, &propDat, sizeof propDat)) {
        commit.Fail(error, prop);
        return false;
    }
    const CString sessionInfo = (session.Right(1) == u"\\" ? session : session + u"\\") + u"Info.txt";
    const LONGLONG infoLength = ReportFileLength(sessionInfo);
    if (infoLength > 0 && !::CopyFileW(sessionInfo, info, TRUE)) {
        commit.Fail(::GetLastError() ? ::GetLastError() : DWORD(ERROR_WRITE_FAULT), info);
        return false;
    }
    if (!g.PrepareReportFolder(daily, type, stem, summary))
        return false; // all numbers taken (told by the folder step), or no session
    // The folder step's own writes are looked at: what it left must be whole.
    if (ReportFileLength(prop) != LONGLONG(sizeof(tagPropDat))) {
        commit.Fail(ERROR_WRITE_FAULT, prop);
        return false;
    }
    if (infoLength > 0 && ReportFileLength(info) != infoLength) {
        commit.Fail(ERROR_WRITE_FAULT, info);
        return false;
    }
    return true;
}

void ShowReportFailure(const CReportCommit& commit, const CString& caption) {
    if (commit.Failed())
        ::MessageBox(nullptr, ReportFailureText(commit.Error(), commit.ErrorFile()), caption, MB_OK | MB_ICONERROR);
}
