// The import's copies, its texts and its rules.
#include "ImportCopy.h"

#include "Address.h"
#include "CL.h"
#include "CopyRules.h"
#include "ArchiveCopy.h"
#include "DataD.h"
#include "Globals.h"
#include "ModuleIdentity.h"
#include "RemoteFileFind.h"
#include "RemoteFolders.h"
#include "RemoteLink.h"
#include "MaskLimits.h"
#include "MaskUnpack.h"
#include "ShotFiles.h"
#include "TreeWalk.h"
#include "VN4App.h"

#include <platform/kernel.h>
#include <platform/msgbox.h>
#include <platform/ui.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr TCHAR kSetupName[] = u"TwoCanalSetup.ini";
constexpr TCHAR kIdentityName[] = u"MetReg.ini";
constexpr DWORD kIdentitySize = 80;
constexpr DWORD kBytesPerMinute = 1048576u * 46u; // the link's copy rate

CString WithBackslash(const CString& folder) {
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != u'\\')
        return folder + u'\\';
    return folder;
}

CString WithoutBackslash(const CString& folder) {
    CString f = folder;
    while (f.GetLength() > 1 && f[f.GetLength() - 1] == u'\\')
        f.Truncate(f.GetLength() - 1);
    return f;
}

CString AppTitle() {
    CWinApp* app = AfxGetApp();
    return app && app->m_pszAppName ? CString(app->m_pszAppName) : CString(vn4::kProgramTitle);
}

int Ask(HWND owner, const CString& text, UINT style) { return ::MessageBox(owner, text, AppTitle(), style); }

// The instrument's sessions as the set-up check reads them over the link.
class CRemoteSessionSource : public CSessionSource {
public:
    bool SetupKind(const CString& setupPath, BYTE& kind) const override {
        return RemoteGetRegFromTwoCanalData(setupPath, kind);
    }
    DWORD Length(const CString& path) const override { return RemoteGetFileLength(path); }
    std::vector<CString> Subfolders(const CString& folder) const override {
        return RemoteFolderCaches().Subfolders(folder);
    }
};

// The local statistics caches along and below the copied path; the fetched
// mask folders hold no sessions.
void RebuildCaches(const CString& destination) {
    static const CString kNotSessions[1] = {u"_MASK"};
    CString changed = destination;
    CDataD::RefreshAfterChanging(changed, false, 1, kNotSessions);
}

// The second pass meets the folders the first left out once more: each is
// named once per folder it stands for.
void AddSecondPassFailures(CStringArray& failed, const CStringArray& second) {
    const INT_PTR first = failed.GetSize();
    for (INT_PTR i = 0; i < second.GetSize(); ++i) {
        bool named = false;
        for (INT_PTR j = 0; j < first && !named; ++j)
            named = failed[j] == second[i];
        if (!named)
            failed.Add(second[i]);
    }
}

// A selected folder whose path holds a name that is not UTF-8 (listed with
// U+FFFD, which two such folders share) cannot be told apart from its
// namesakes: it stays where it is and is named by its path below the data
// folder, and nothing is copied under the replacement name.
bool SelectionUncopyable(const ImportCopyRequest& r) {
    if (r.path.Find(u'\xFFFD') < 0)
        return false;
    CStringArray named;
    named.Add(WithBackslash(ImportRelativePath(r.path, r.sourceRoot, r.datePrefix)));
    Ask(r.owner, ImportFailedFilesText(named), MB_OK | MB_ICONERROR);
    return true;
}

// The parts that copies of this one file, killed earlier, left beside it.
void RemoveLeftPartsOf(const CString& path) {
    const int slash = path.ReverseFind(u'\\');
    RemoveLeftCopyParts(path.Left(slash + 1), WritesNames({path.Mid(slash + 1)}));
}

// A folder of the local archive on the way to the destination (the selected
// folder's own included) that is a link: nothing is written through it. It
// stays as it is and is named by its path below the data folder.
bool DestinationThroughLink(const ImportCopyRequest& r, const CString& destination) {
    const CString archive = WithBackslash(r.archiveFolder);
    for (CString f = WithoutBackslash(destination); f.GetLength() + 1 > archive.GetLength();) {
        if (treewalk::IsLink(f)) {
            CStringArray named;
            named.Add(WithBackslash(f.Mid(archive.GetLength())));
            Ask(r.owner, ImportFailedFilesText(named), MB_OK | MB_ICONERROR);
            return true;
        }
        const int cut = f.ReverseFind(u'\\');
        if (cut <= 0)
            break;
        f.Truncate(cut);
    }
    return false;
}

bool NothingToCopy(HWND owner) {
    Ask(owner, u" Копирование невозможно.\nПроверьте, не нарушена ли связь.", MB_OK | MB_ICONERROR);
    return false;
}

} // namespace

namespace {

// A heading and the first lines under it, with the count when there are more.
CString ListedText(const CString& heading, const CStringArray& lines) {
    CString text = heading;
    const INT_PTR shown = std::min<INT_PTR>(lines.GetSize(), IMPORT_FAILED_NAMES_SHOWN);
    for (INT_PTR i = 0; i < shown; ++i)
        text += u"\n" + lines[i];
    if (lines.GetSize() > shown) {
        CString more;
        more.Format(u"\n... (%d)", int(lines.GetSize()));
        text += more;
    }
    return text;
}

} // namespace

CString ImportFailedFilesText(const CStringArray& names) {
    return ListedText(u"Не скопированы файлы:", names);
}

CString InstrumentDataFolder() {
    return CString(CAddress::_BASE_KORVANE_FOLDER()) + u"\\DATA\\";
}

CString SerialFromIdentity(const BYTE* bytes, std::size_t size) {
    if (!bytes || size != kIdentitySize)
        return CString();
    std::uint16_t number = 0;
    std::memcpy(&number, bytes + 2, sizeof number);
    CString digits;
    USHORTToString_D(number, digits);
    return u"015" + digits;
}

CString CardSerial(const CString& cardRoot) {
    const CString path = WithoutBackslash(cardRoot + InstrumentDataFolder()) + u"\\" + kIdentityName;
    BYTE image[kIdentitySize] = {};
    if (CL::GetFileLength(path) != kIdentitySize || !CL::ReadIniFileFullFN(path, image, sizeof image, true))
        return u"0000000";
    return SerialFromIdentity(image, sizeof image);
}

CString ImportArchiveFolder(const CString& serial) {
    return CAddress::thARCHIVE_FOLDER() + u"Q5#" + serial + u"\\";
}

CString ImportStatisticsText(DWORD bytes, int sessions, CString* sizePart) {
    CString size;
    CString text;
    if (bytes != 0) {
        const DWORD kb = bytes / 1024;
        if (kb > 9216)
            size.Format(u"%dMB", int(std::lround(double(kb) / 1024.0)));
        else if (kb >= 1)
            size.Format(u"%uKB", unsigned(kb));
        else
            size.Format(u"%uB", unsigned(bytes));
        if (sessions != 0)
            text.Format(u"Сеансов %d\n", sessions);
        text += size;
    }
    if (sizePart)
        *sizePart = size;
    return text;
}

int ImportCopyMinutes(DWORD totalBytes) {
    const int minutes = int(totalBytes / kBytesPerMinute);
    return minutes > 1 ? minutes : 0;
}

ImportDescription ParseImportDescription(const CString& description, bool selected) {
    ImportDescription d;
    d.text = description;
    d.posSecond = description.Find(u"1с");
    d.posMinute = description.Find(u"1м");
    d.maskType = description.Find(u"АЧХ");
    if (selected && description.IsEmpty())
        d.maskType = 1;
    const int dollar = description.Find(u'$');
    if (dollar >= 0) {
        const int bar = description.Find(u'|', dollar + 1);
        if (bar >= 0) {
            d.kindText = description.Mid(dollar + 1, bar - dollar - 1);
            d.marks = description.Mid(bar + 1);
        } else {
            d.kindText = description.Mid(dollar + 1);
        }
        d.text = description.Left(dollar);
    }
    return d;
}

ImportCopyButtons AllowedImportCopies(bool selected, const ImportDescription& d) {
    ImportCopyButtons b;
    b.full = selected && d.kindText.Find(u"НЕКОРРЕКТНО") < 0;
    b.minute = b.full && d.posSecond > 0;
    b.quarter = b.full && (d.posSecond > 0 || d.posMinute > 0);
    return b;
}

CStringArray& ImportExcludedNames(int mode, CStringArray& names) {
    names.RemoveAll();
    names.Add(kSetupName);
    if (mode == IMPORT_TO_15M)
        names.Add(u"_MIN.dat");
    if (mode != IMPORT_FULL)
        names.Add(u"_SEC.dat");
    return names;
}

CString ImportRelativePath(const CString& path, const CString& sourceRoot, const CString& datePrefix) {
    const int n = path.GetLength() - sourceRoot.GetLength() + datePrefix.GetLength();
    if (n <= 0)
        return CString();
    return path.Right(std::min(n, path.GetLength()));
}

CString ImportMaskFailuresText(const CStringArray& lines) {
    return ListedText(u"Не распакованы маски:", lines);
}

namespace {

// The files an unpacking of the fetched file writes, and the fetched file.
std::function<bool(const CString&)> FetchedMaskNames(const CString& fetched) {
    std::vector<CString> names = {u"MASK.in~"};
    HANDLE h = ::CreateFileW(fetched, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        std::vector<BYTE> bytes(std::min<DWORD>(::GetFileSize(h, nullptr), q5shots::MASK_INI_BYTES_MAX));
        DWORD read = 0;
        if (!bytes.empty() && ::ReadFile(h, bytes.data(), DWORD(bytes.size()), &read, nullptr))
            for (const q5shots::tagMaskFile& m : q5shots::ParseMaskIni(bytes.data(), read).masks)
                names.push_back(m.name + u".txt");
        ::CloseHandle(h);
    }
    return WritesNames(names);
}

} // namespace

void FetchImportMasks(const CString& archiveFolder, bool cable, CWnd* progress, CStringArray* refused) {
    LPCTSTR instrument = RemoteInstrumentFolder();
    if (!instrument)
        return;
    const TCHAR* const kinds[2] = {cable ? u"\\Cable\\AFC\\Dn" : u"\\VF\\AFC\\Dn",
                                   cable ? u"\\Cable\\AFC\\Up" : u"\\VF\\AFC\\Up"};
    for (const TCHAR* kind : kinds) {
        // A stop ends the fetch as it ends the copy.
        if (CopyStopAsked())
            return;
        const CString folder = CString(u"_MASK") + kind;
        const CString remote = CString(instrument) + u"\\" + folder + u"\\MASK.ini";
        if (RemoteFileExists(remote) == 0)
            continue;
        // A file longer than the unpacker reads is not fetched at all; its
        // masks are told as not unpacked.
        const DWORD length = RemoteGetFileLength(remote);
        if (length == 0xFFFFFFFF || length > q5shots::MASK_INI_BYTES_MAX) {
            if (refused)
                refused->Add(folder + u"\\MASK.ini: слишком большой файл");
            continue;
        }
        const CString local = WithBackslash(archiveFolder) + folder + u"\\";
        if (!CL::MyCreateDirectory(local))
            continue;
        // The fetched file keeps clear of the folder's own "MASK.ini".
        const CString fetched = local + u"MASK.in~";
        if (RemoteFileToLocal(remote, fetched, CREATE_ALWAYS, true, progress) == 0)
            continue;
        // What unpackings of these masks (and fetches of the file) killed
        // earlier left beside them goes, the folder listed once.
        RemoveLeftCopyParts(local, FetchedMaskNames(fetched));
        CStringArray lines;
        if (!UnpackMaskIni(fetched, &lines, progress) && lines.GetSize() == 0)
            lines.Add(u"MASK.ini: не прочитан");
        if (refused)
            for (INT_PTR i = 0; i < lines.GetSize(); ++i)
                refused->Add(folder + u"\\" + lines[i]);
        ::DeleteFileW(fetched);
    }
}

bool RemoteImportCopy(const ImportCopyRequest& r) {
    if (SelectionUncopyable(r))
        return false;
    const DWORD total = RemoteGetFilesLength(r.path, nullptr, 0xFFFFFFFF);
    if (total == 0)
        return NothingToCopy(r.owner);
    if (r.mode == IMPORT_FULL) {
        if (const int minutes = ImportCopyMinutes(total)) {
            CString question;
            question.Format(u" Копирование данных может занять %d-%d минут(ы).\n Начать копирование?  ", minutes,
                            2 * minutes);
            if (Ask(r.owner, question, MB_YESNO | MB_ICONQUESTION) != IDYES)
                return false;
        }
    }
    const CString destination = r.archiveFolder + ImportRelativePath(r.path, r.sourceRoot, r.datePrefix);
    if (DestinationThroughLink(r, destination))
        return false;
    CWaitCursor wait;
    if (!CL::MyCreateDirectory(r.archiveFolder))
        return false;
    if (LPCTSTR instrument = RemoteInstrumentFolder()) {
        const CString identity = CString(instrument) + u"\\" + kIdentityName;
        if (RemoteFileExists(identity) != 0) {
            RemoveLeftPartsOf(r.archiveFolder + kIdentityName);
            RemoteFileToLocal(identity, r.archiveFolder + kIdentityName, CREATE_ALWAYS, true, r.progress);
        }
    }
    CStringArray names;
    ImportExcludedNames(r.mode, names);
    CStringArray failed;
    // A session still being recorded stays on the instrument and is named.
    const CopyLeftOut recording = SessionsNotFiledLeftOut(RemoteFolderCaches());
    const LONGLONG first = RemoteCopyFolder(r.path, destination, CREATE_ALWAYS, int(names.GetSize()), names, r.mask,
                                            r.progress, &failed, recording);
    // Each session's set-up file arrives after its data.
    CStringArray failedSecond;
    const LONGLONG second = first > 0 ? RemoteCopyFolder(r.path, destination, CREATE_ALWAYS, -1, names, r.mask,
                                                         r.progress, &failedSecond, recording)
                                      : 0;
    AddSecondPassFailures(failed, failedSecond);
    const bool arrived = first > 0 && second > 0 &&
                         SetupsArrived(r.path, destination, r.mask, CRemoteSessionSource());
    // A copy stopped on the program's end leaves the sessions it did not
    // finish without their set-up files, the mark of an incomplete copy (an
    // earlier whole copy stays as it was), and fetches nothing more.
    bool stopped = first == REMOTE_COPY_STOPPED || second == REMOTE_COPY_STOPPED;
    CStringArray maskFailures;
    if (!stopped) {
        FetchImportMasks(r.archiveFolder, r.maskType > 0, r.progress, &maskFailures);
        // A stop during the masks ends the program as one during the copy:
        // no box holds it up.
        stopped = CopyStopAsked();
    }
    RebuildCaches(destination);
    // What stayed on the instrument is named: the copy is incomplete.
    if (failed.GetSize() > 0 && !stopped)
        Ask(r.owner, ImportFailedFilesText(failed), MB_OK | MB_ICONERROR);
    if (maskFailures.GetSize() > 0 && !stopped)
        Ask(r.owner, ImportMaskFailuresText(maskFailures), MB_OK | MB_ICONWARNING);
    return arrived && failed.GetSize() == 0 && !stopped;
}

bool LocalImportCopy(const ImportCopyRequest& r) {
    if (SelectionUncopyable(r))
        return false;
    // As the tree counts it.
    const DWORD total = CardFilesLength(r.path, nullptr, r.mask);
    if (total == 0)
        return NothingToCopy(r.owner);
    const CString destination = r.archiveFolder + ImportRelativePath(r.path, r.sourceRoot, r.datePrefix);
    if (DestinationThroughLink(r, destination))
        return false;
    CWaitCursor wait;
    if (!CL::MyCreateDirectory(r.archiveFolder))
        return false;
    const CString identity = WithoutBackslash(r.cardRoot + InstrumentDataFolder()) + u"\\" + kIdentityName;
    if (CL::FileExists(identity) != 0) {
        // Over an earlier one through a part: never through a link there.
        RemoveLeftPartsOf(r.archiveFolder + kIdentityName);
        CopyFileThroughPart(identity, r.archiveFolder + kIdentityName);
    }
    CStringArray names;
    ImportExcludedNames(r.mode, names);
    CStringArray failed;
    // Nothing on a card is being recorded: every session is copied as it is,
    // one whose recording was cut short too.
    const int first = CopyFolderTellingFailures(r.path, destination, int(names.GetSize()), names, r.mask, r.progress,
                                                failed);
    CStringArray failedSecond;
    const int second =
        first > 0 ? CopyFolderTellingFailures(r.path, destination, -1, names, r.mask, r.progress, failedSecond) : 0;
    AddSecondPassFailures(failed, failedSecond);
    // A file the copy could not write is no success.
    const bool arrived = first > 0 && second > 0 && SetupsArrived(r.path, destination, r.mask, LocalSessionSource());
    RebuildCaches(destination);
    // Files left on the card are named: the copy is incomplete.
    if (failed.GetSize() > 0)
        Ask(r.owner, ImportFailedFilesText(failed), MB_OK | MB_ICONERROR);
    return arrived && failed.GetSize() == 0;
}
