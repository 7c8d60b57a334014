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

CString Value(std::string_view text, const std::string& key, bool& found) {
    std::string value;
    found = keyvalue::FindKeyValue(text, key, value, keyvalue::UpperCase::Cp1251);
    return found ? CString(q5::FromCp1251(value).c_str()) : CString();
}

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
// reading and every instrument path fits. Counts the files; false after one
// message.
bool CheckNewTree(const CString& local, const CString& remote, int& files) {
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
        if (!PathFits(from) || !PathFits(to)) {
            MyFormatMessage(ERROR_FILENAME_EXCED_RANGE, PathFits(from) ? to : from);
            ok = false;
        } else if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            ok = CheckNewTree(from, to, files);
        } else {
            HANDLE file = ::CreateFileW(from, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE) {
                MyFormatMessage(::GetLastError(), from);
                ok = false;
            } else {
                ::CloseHandle(file);
                ++files;
            }
        }
    } while (ok && ::FindNextFileW(h, &fd));
    ::FindClose(h);
    return ok;
}

} // namespace

void ParseDescriptor(std::string_view text, UpdateDescriptor& out) {
    out = UpdateDescriptor{};
    bool found = false;
    out.newVersion = Value(text, "NewVersion", found);
    out.hasNewVersion = found;
    char digits[3];
    for (int n = 0; n <= 99; ++n) {
        std::snprintf(digits, sizeof digits, "%.2d", n);
        const std::pair<const char*, std::vector<CString>*> families[] = {
            {"ExcludeFolder", &out.excludeFolders}, {"ExcludeFile", &out.excludeFiles}, {"CopyFolder", &out.copyFolders}};
        for (const auto& [family, list] : families) {
            const CString value = Value(text, std::string(family) + digits, found);
            if (!value.IsEmpty())
                list->push_back(value);
        }
    }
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
    if (!file.Open(m_strFolder + u"\\" + m_strChosen, CFile::modeRead | CFile::shareDenyNone, &error)) {
        TCHAR text[1024] = {};
        error.GetErrorMessage(text, 1024);
        AfxMessageBox(text, MB_ICONERROR);
        return false;
    }
    std::string text(std::size_t(std::min(file.GetLength(), kMaxDescriptor)), '\0');
    text.resize(file.Read(text.data(), UINT(text.size())));
    UpdateDescriptor d;
    ParseDescriptor(text, d);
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
    if (status && status->GetSafeHwnd()) {
        status->SetWindowText(text);
        status->UpdateWindow();
    }
}

bool CInstrumentUpdate::CheckBeforeChange(bool installed) {
    const CString zavovid = m_strFolder + u"\\Zavovid";
    int files = 0;
    if (!CheckNewTree(zavovid, JoinCardPath(u""), files))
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
    }
    // Nothing may be in use that the deletion will remove.
    const RemoteKeep none{};
    const RemoteKeep keep = Keep();
    const CString autoCopy = JoinCardPath(u"\\AutoCopy");
    if (RemoteDirExists(kLiveDataFolder) && !RemoteFilesFree(kLiveDataFolder, none))
        return false;
    if (RemoteDirExists(autoCopy) && !IsInList(&m_arrExcludeFolders, u"AUTOCOPY") && !RemoteFilesFree(autoCopy, keep))
        return false;
    return !installed || RemoteFilesFree(kSoftwareFolder, keep);
}

void CInstrumentUpdate::UpdateInstrument(CWnd* status) {
    ListDescriptors();
    if (m_arrDescriptors.IsEmpty()) {
        AfxMessageBox(u"Не найдены UPDATE...txt файлы", MB_ICONERROR);
        return;
    }
    if (!OpenConnection())
        return;
    // A device that does not answer the query is refused like a stranger.
    CString info;
    const DWORD processor = RemoteGetSystemInfo(info);
    const bool answered = RapiEntryPoint(RAPI_CeGetSystemInfo) &&
                          RapiCall<PFN_CeGetLastError>(RAPI_CeGetLastError)() == 0 &&
                          RapiCall<PFN_CeRapiGetError>(RAPI_CeRapiGetError)() == S_OK;
    if (!answered || (processor != 0 && processor != RAPI_PROCESSOR_ARM920)) {
        AfxMessageBox(u"Незнакомый тип процессора", MB_ICONERROR);
        CloseConnection();
        return;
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
        return;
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
        return;
    }
    if (installed)
        AfxMessageBox(u"Закройте программу анализатора\n Zentor Q-5 и Zentor Q-5 Help.", MB_OK);

    if (!CheckBeforeChange(installed)) {
        Finish(status, kUpdateFailed);
        return;
    }

    const CString base = CString(kSoftwareFolder) + u"\\";
    for (INT_PTR i = 0; i < m_arrCopyFolders.GetSize(); ++i) {
        CString source, target;
        SplitCopyFolder(m_arrCopyFolders[i], source, target);
        if (CopyRemoteDirectory(base + source, base + target) < 0) {
            Finish(status, kUpdateFailed);
            return;
        }
    }

    if (status && status->GetSafeHwnd()) {
        status->SetWindowText(u"Идет удаление прежней версии");
        status->UpdateWindow();
    }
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
            return;
        }
    }

    const std::int64_t copied = LocalToRemoteDir(m_strFolder + u"\\Zavovid", JoinCardPath(u""), CREATE_ALWAYS, status);
    wait.reset();
    Finish(status, copied > 0 ? kUpdateDone : kUpdateFailed);
}
