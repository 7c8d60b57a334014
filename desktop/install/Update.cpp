// The instrument software update over the link.
#include "Update.h"

#include "RemoteLink.h"
#include "RemoteOps.h"

#include <KeyValue.h>

#include <platform/codepage.h>
#include <platform/files.h>
#include <platform/kernel.h>
#include <platform/msgbox.h>
#include <platform/wnd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

const TCHAR kUpdateDone[] = u"Обновление встроенного ПО успешно завершено";
const TCHAR kUpdateFailed[] = u"Обновление встроенного ПО завершено НЕКОРРЕКТНО";

namespace {

// Where the instrument keeps its version and its software.
constexpr const TCHAR* kVersionKey = u"SOFTWARE\\Apps\\Korvane\\ZentorQ5\\Version";
constexpr const TCHAR* kSoftwareFolder = u"\\SD_Card\\Korvane\\E1";
constexpr const TCHAR* kLiveDataFolder = u"\\Korvane\\E1\\DATA\\";
// The session archive and the instrument's identity, which no update removes.
constexpr const TCHAR* kCardArchiveFolder = u"\\SD_Card\\Korvane\\E1\\DATA";
constexpr const TCHAR* kIdentityFile = u"\\SD_Card\\Korvane\\E1\\MetReg.ini";
// Longest descriptor read.
constexpr ULONGLONG kMaxDescriptor = 1 << 20;
// The room a file takes on the card is counted in clusters of this size.
constexpr std::uint64_t kCardCluster = 32768;


// True when a half of a move may be joined to the software folder.
bool RelativeInside(const CString& half) {
    if (half.IsEmpty() || half[0] == u'\\' || half[0] == u'/' || half.Find(u':') >= 0)
        return false;
    int start = 0;
    for (;;) {
        int end = start;
        while (end < half.GetLength() && half[end] != u'\\' && half[end] != u'/')
            ++end;
        CString part = half.Mid(start, end - start);
        part.Trim();
        if (part == u"..")
            return false;
        if (end >= half.GetLength())
            return true;
        start = end + 1;
    }
}

// Walks the new software tree as the copy will: every file opens for
// reading, every instrument path fits and none lies in the archive or is
// the identity. Counts the files and the room they take (all of them, also
// those the copy will find already there); false after one message.
bool CheckNewTree(const CString& local, const CString& remote, const RemoteKeep& keep, int& files,
                  std::uint64_t& bytes) {
    if (!PathFits(local + u"\\*.*")) {
        MyFormatMessage(ERROR_FILENAME_EXCED_RANGE, local);
        return false;
    }
    WIN32_FIND_DATAW fd{};
    HANDLE h = ::FindFirstFileW(local + u"\\*.*", &fd);
    if (h == INVALID_HANDLE_VALUE)
        return true;
    bool ok = true;
    do {
        if (fd.cFileName[0] == u'.')
            continue;
        const CString from = local + u"\\" + fd.cFileName;
        const CString to = remote + u"\\" + fd.cFileName;
        const bool folder = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (!PathFits(from) || !PathFits(to)) {
            MyFormatMessage(ERROR_FILENAME_EXCED_RANGE, PathFits(from) ? to : from);
            ok = false;
        } else if (RemoteWriteRule(keep, to, folder) == RemoteWrite::Never) {
            // The archive and the identity are never written by the copy
            // (what the descriptor protects by name only gains new files).
            MyFormatMessage(ERROR_ACCESS_DENIED, to);
            ok = false;
        } else if (folder) {
            ok = CheckNewTree(from, to, keep, files, bytes);
        } else {
            HANDLE file = ::CreateFileW(from, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE) {
                MyFormatMessage(::GetLastError(), from);
                ok = false;
            } else {
                ::CloseHandle(file);
                ++files;
                // Each file taken as whole clusters of the largest size a card uses.
                const std::uint64_t size = std::uint64_t(fd.nFileSizeHigh) << 32 | fd.nFileSizeLow;
                bytes += (size + kCardCluster - 1) / kCardCluster * kCardCluster;
            }
        }
    } while (ok && ::FindNextFileW(h, &fd));
    ::FindClose(h);
    return ok;
}

// A byte a descriptor's text may hold.
bool DescriptorByte(unsigned char c) {
    // Tab, line ends and the printable code page 1251; not the other control
    // bytes (NUL among them), DEL, nor 0x98, which the code page leaves
    // undefined.
    return c == '\t' || c == '\r' || c == '\n' || (c >= 0x20 && c != 0x7F && c != 0x98);
}

} // namespace

bool ParseDescriptor(std::string_view raw, UpdateDescriptor& out) {
    out = UpdateDescriptor{};
    // An old editor's end-of-file mark (Ctrl-Z) as the last byte ends the
    // text; anywhere else it is a control byte like any other.
    if (!raw.empty() && raw.back() == '\x1a')
        raw.remove_suffix(1);
    // A byte that no text descriptor holds means a damaged file: read up to
    // it, the protections after it would be lost.
    if (!std::all_of(raw.begin(), raw.end(), [](char c) { return DescriptorByte(static_cast<unsigned char>(c)); }))
        return false;
    // One pass over the text, upper-cased once, finds what the key search
    // would for every key: the first line that starts (after blanks or tabs)
    // with the key followed by a blank, a tab or "=" decides; its value runs
    // from the "=" to the line's end, and such a line without "=" has none.
    std::string text(raw);
    keyvalue::Upper(text, keyvalue::UpperCase::Cp1251);
    std::map<std::string_view, std::optional<std::string_view>> first;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        std::size_t key = pos;
        while (key < end && blank(text[key]))
            ++key;
        std::size_t stop = key;
        while (stop < end && !blank(text[stop]) && text[stop] != '=')
            ++stop;
        if (stop > key && stop < end) {
            const std::string_view name(text.data() + key, stop - key);
            if (!first.contains(name)) {
                const std::size_t equals = text.find('=', stop);
                first.emplace(name, equals < end ? std::optional<std::string_view>(
                                                        std::string_view(text.data() + equals + 1, end - equals - 1))
                                                  : std::nullopt);
            }
        }
        pos = end + 1;
    }
    const auto value = [&](const std::string& key, bool& found) {
        const auto it = first.find(key);
        found = it != first.end() && it->second;
        return found ? CString(q5::FromCp1251(std::string(*it->second)).c_str()) : CString();
    };
    bool found = false;
    out.newVersion = value("NEWVERSION", found);
    out.hasNewVersion = found;
    char digits[3];
    for (int n = 0; n <= 99; ++n) {
        std::snprintf(digits, sizeof digits, "%.2d", n);
        const std::pair<const char*, std::vector<CString>*> families[] = {
            {"EXCLUDEFOLDER", &out.excludeFolders}, {"EXCLUDEFILE", &out.excludeFiles}, {"COPYFOLDER", &out.copyFolders}};
        for (const auto& [family, list] : families) {
            const CString v = value(std::string(family) + digits, found);
            if (!v.IsEmpty())
                list->push_back(v);
        }
    }
    return true;
}

bool SplitCopyFolder(const CString& entry, CString& source, CString& target) {
    const int colon = entry.Find(u':');
    source = colon < 0 ? CString() : entry.Left(colon);
    target = colon < 0 ? entry : entry.Mid(colon + 1);
    return RelativeInside(source) && RelativeInside(target);
}

CInstrumentUpdate::CInstrumentUpdate(const CString& installerFolder) : m_strFolder(installerFolder) {}

void CInstrumentUpdate::ListDescriptors() {
    m_arrDescriptors.RemoveAll();
    m_listedNames.clear();
    WIN32_FIND_DATAW fd{};
    HANDLE h = ::FindFirstFileW(m_strFolder + u"\\UPDATE????.txt", &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            CString upper = fd.cFileName;
            upper.MakeUpper();
            // Names that differ in case only (a case-sensitive folder) count once.
            if (m_listedNames.emplace(upper, fd.cFileName).second)
                m_arrDescriptors.Add(upper);
        } while (::FindNextFileW(h, &fd));
        ::FindClose(h);
    }
    m_arrDescriptors.Sort();
}

bool CInstrumentUpdate::ChooseDescriptor() {
    CString target;
    target.Format(u"UPDATE%s.txt", m_strVersionCode.GetString());
    m_strChosen = u"UPDATE0000.txt";
    for (INT_PTR i = 0; i < m_arrDescriptors.GetSize(); ++i)
        if (m_arrDescriptors[i].Compare(target) <= 0)
            m_strChosen = m_listedNames[m_arrDescriptors[i]]; // opened as listed
    m_arrExcludeFolders.RemoveAll();
    m_arrExcludeFiles.RemoveAll();
    m_arrCopyFolders.RemoveAll();

    CFile file;
    CFileException error;
    const CString path = m_strFolder + u"\\" + m_strChosen;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone, &error)) {
        TCHAR text[1024] = {};
        error.GetErrorMessage(text, 1024);
        AfxMessageBox(text, MB_ICONERROR);
        return false;
    }
    // A descriptor read in part (too long, short of its length, or holding a
    // byte no text holds) could lose a protection: it counts as unreadable,
    // as does one that names nothing the update knows.
    const ULONGLONG length = file.GetLength();
    std::string text(std::size_t(std::min(length, kMaxDescriptor)), '\0');
    text.resize(file.Read(text.data(), UINT(text.size())));
    UpdateDescriptor d;
    const bool whole = length <= kMaxDescriptor && text.size() == length && ParseDescriptor(text, d);
    if (!whole || (!d.hasNewVersion && d.excludeFolders.empty() && d.excludeFiles.empty() && d.copyFolders.empty())) {
        MyFormatMessage(ERROR_INVALID_DATA, path);
        return false;
    }
    if (d.hasNewVersion)
        m_strNewVersion = d.newVersion;
    for (const CString& s : d.excludeFolders)
        m_arrExcludeFolders.Add(s);
    for (const CString& s : d.excludeFiles)
        m_arrExcludeFiles.Add(s);
    for (const CString& s : d.copyFolders)
        m_arrCopyFolders.Add(s);
    return true;
}

RemoteKeep CInstrumentUpdate::Keep() {
    if (m_arrKeptPaths.IsEmpty()) {
        m_arrKeptPaths.Add(kCardArchiveFolder);
        m_arrKeptPaths.Add(kIdentityFile);
    }
    return RemoteKeep{&m_arrExcludeFolders, &m_arrExcludeFiles, &m_arrKeptPaths};
}

void CInstrumentUpdate::Finish(CWnd* status, const TCHAR* text) {
    CloseConnection();
    ShowProgress(status, text);
}

bool CInstrumentUpdate::MoveTouchesKept(const CString& source, const CString& target, bool& touches) {
    const RemoteKeep keep = Keep();
    const RemoteKeep paths{nullptr, nullptr, keep.paths};
    // The source may neither be, lie in nor hold anything kept. The target
    // may bear a kept folder name (a move onto a name that does not exist
    // yet is how a descriptor carries a folder into protection; one that
    // exists is left as it is), but may lie in nothing kept, be no kept path
    // and hold nothing kept.
    CString parent = target;
    parent.TrimRight(u"\\/ .");
    parent = CString(kSoftwareFolder) + u"\\" + parent.Left(std::max(parent.ReverseFind(u'\\'), parent.ReverseFind(u'/')) + 1);
    const CString from = CString(kSoftwareFolder) + u"\\" + source;
    const CString to = CString(kSoftwareFolder) + u"\\" + target;
    touches = RemoteKeptTarget(keep, from, true) || RemoteKeptTarget(keep, parent, true) ||
              RemoteKeptTarget(paths, to, true);
    if (touches)
        return true;
    for (const CString& folder : {from, to}) {
        if (!RemoteHoldsKept(folder, keep, touches))
            return false;
        if (touches)
            return true;
    }
    return true;
}

bool CInstrumentUpdate::CheckBeforeChange(bool installed) {
    const RemoteKeep keep = Keep();
    const CString zavovid = m_strFolder + u"\\Zavovid";
    int files = 0;
    std::uint64_t needed = 0;
    if (!CheckNewTree(zavovid, JoinCardPath(u""), keep, files, needed))
        return false;
    if (files == 0) {
        MyFormatMessage(ERROR_PATH_NOT_FOUND, zavovid);
        return false;
    }
    const CString base = CString(kSoftwareFolder) + u"\\";
    for (INT_PTR i = 0; i < m_arrCopyFolders.GetSize(); ++i) {
        CString source, target;
        if (!SplitCopyFolder(m_arrCopyFolders[i], source, target) || !PathFits(base + source) ||
            !PathFits(base + target)) {
            MyFormatMessage(ERROR_INVALID_NAME, m_arrCopyFolders[i]);
            return false;
        }
        // The archive, the identity and what the descriptor protects are
        // never moved, nor moved into.
        bool touches = false;
        if (!MoveTouchesKept(source, target, touches))
            return false;
        if (touches) {
            MyFormatMessage(ERROR_ACCESS_DENIED, m_arrCopyFolders[i]);
            return false;
        }
    }
    // Nothing may be in use that the deletion will remove; what it removes
    // from the card gives its room back.
    const RemoteKeep none{};
    const CString autoCopy = JoinCardPath(u"\\AutoCopy");
    if (RemoteDirExists(kLiveDataFolder) && !RemoteFilesFree(kLiveDataFolder, none))
        return false;
    std::uint64_t freed = 0;
    if (RemoteDirExists(autoCopy) && !IsInList(&m_arrExcludeFolders, u"AUTOCOPY") &&
        !RemoteFilesFree(autoCopy, keep, &freed))
        return false;
    if (installed && !RemoteFilesFree(kSoftwareFolder, keep, &freed))
        return false;
    // The card must take the new software once the old is gone, before any
    // of it goes.
    std::uint64_t room = 0;
    bool known = false;
    if (!RemoteRoom(JoinCardPath(u""), room, known))
        return false;
    if (known && room + freed < needed) {
        MyFormatMessage(ERROR_DISK_FULL, JoinCardPath(u""));
        return false;
    }
    return true;
}

UpdateOutcome CInstrumentUpdate::UpdateInstrument(CWnd* status) {
    ListDescriptors();
    if (m_arrDescriptors.IsEmpty()) {
        AfxMessageBox(u"Не найдены UPDATE...txt файлы", MB_ICONERROR);
        return UpdateOutcome::Failed;
    }
    if (!OpenConnection())
        return UpdateOutcome::Failed;
    // A device that does not answer the query is refused like a stranger.
    CString info;
    const DWORD processor = RemoteGetSystemInfo(info);
    const bool answered = RapiEntryPoint(RAPI_CeGetSystemInfo) &&
                          RapiCall<PFN_CeGetLastError>(RAPI_CeGetLastError)() == 0 &&
                          RapiCall<PFN_CeRapiGetError>(RAPI_CeRapiGetError)() == S_OK;
    if (!answered || (processor != 0 && processor != RAPI_PROCESSOR_ARM920)) {
        AfxMessageBox(u"Незнакомый тип процессора", MB_ICONERROR);
        CloseConnection();
        return UpdateOutcome::Failed;
    }

    const DWORD fileVersion = RemoteReadDword(kVersionKey, u"FileVersion");
    const DWORD productVersion = RemoteReadDword(kVersionKey, u"ProductVersion");
    m_strVersionText = u"00.00";
    m_strVersionCode = u"0000";
    const bool versionRead = fileVersion != 0xFFFFFFFF && productVersion != 0xFFFFFFFF;
    if (versionRead) {
        m_strVersionText.Format(u"%.2d.%.2d", int(productVersion), int(fileVersion));
        m_strVersionCode.Format(u"%.2d%.2d", int(productVersion), int(fileVersion));
    }
    // An unreadable descriptor stops here, before anything is changed.
    if (!ChooseDescriptor()) {
        Finish(status, kUpdateFailed);
        return UpdateOutcome::Failed;
    }

    const bool installed = RemoteDirExists(kSoftwareFolder);
    CString question;
    if (installed)
        question.Format(u"Будет произведена замена ПО\nверсии %s на ПО версии %s.\n\tПродолжить ?",
                        versionRead ? m_strVersionText.GetString() : u"без номера", m_strNewVersion.GetString());
    else
        question.Format(u"Будет произведена установка версии %s.\n\tПродолжить ?", m_strNewVersion.GetString());
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        CloseConnection();
        return UpdateOutcome::Declined;
    }
    if (installed)
        AfxMessageBox(u"Закройте программу анализатора\n Zentor Q-5 и Zentor Q-5 Help.", MB_OK);

    if (!CheckBeforeChange(installed)) {
        Finish(status, kUpdateFailed);
        return UpdateOutcome::Failed;
    }

    const CString base = CString(kSoftwareFolder) + u"\\";
    for (INT_PTR i = 0; i < m_arrCopyFolders.GetSize(); ++i) {
        CString source, target;
        SplitCopyFolder(m_arrCopyFolders[i], source, target);
        if (CopyRemoteDirectory(base + source, base + target) < 0) {
            Finish(status, kUpdateFailed);
            return UpdateOutcome::Failed;
        }
    }

    ShowProgress(status, u"Идет удаление прежней версии");
    std::optional<CWaitCursor> wait(std::in_place);
    const RemoteKeep keep = Keep();
    const CString autoCopy = JoinCardPath(u"\\AutoCopy");
    const std::pair<CString, RemoteKeep> deletions[] = {
        {kLiveDataFolder, RemoteKeep{}},
        {IsInList(&m_arrExcludeFolders, u"AUTOCOPY") ? CString() : autoCopy, keep},
        {kSoftwareFolder, keep},
    };
    for (const auto& [folder, what] : deletions) {
        if (folder.IsEmpty() || !RemoteDirExists(folder))
            continue;
        if (!RemoveRemoteDir(folder, what, status)) {
            wait.reset();
            AfxMessageBox(CString(u" Не удалось полностью удалить ") + folder, MB_ICONERROR);
            Finish(status, kUpdateFailed);
            return UpdateOutcome::Failed;
        }
    }

    const std::int64_t copied =
        LocalToRemoteDir(m_strFolder + u"\\Zavovid", JoinCardPath(u""), CREATE_ALWAYS, status, &keep);
    wait.reset();
    Finish(status, copied > 0 ? kUpdateDone : kUpdateFailed);
    return copied > 0 ? UpdateOutcome::Done : UpdateOutcome::Failed;
}
