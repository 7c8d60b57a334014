// The reports folder of a loaded session: where it lies, its "Prop.dat" and
// "Info.txt" copy, the free numbers of the report files, and the session's
// serial and channel caption for report titles. Commander only.
#include "GlobalsReports.h"

#ifdef Q5_DESKTOP
#include "Address.h"
#include "CL.h"
#include "Globals.h"
#include "MainSource.h"
#include "VoiceStore.h"

#include <platform/kernel.h>

#include <vector>

namespace {

const TCHAR* const kReportTypes[REPORT_TYPE_COUNT] = {
    u"Diagr", u"Report", u"Jitter", u"Impuls", u"VF",   u"VF_Spectr", u"VF_AFC",   u"Setup",
    u"JTF",   u"MTJ",    u"Refl",   u"Spectr", u"AFC",  u"VF_P862D",  u"VF_P862T",
};

const TCHAR kArchiveFolder[] = u"Q5Archive\\";
const TCHAR kReportsArchiveFolder[] = u"Q5Archive\\Reports\\";
const TCHAR kSerialPrefix[] = u"Q5#";
constexpr int kSerialLength = 7;
// The dated part of a session path, "\2009_00\2009_01_01\00_00_00\".
constexpr int kDatedPartLength = 29;

CString ReportFolderWithBackslash(const CString& folder) {
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != u'\\')
        return folder + u'\\';
    return folder;
}

// Whether name is stem + three digits + extension, without regard to case;
// the number in *number.
bool IsNumberedName(const CString& name, const CString& stem, LPCTSTR extension, int* number) {
    const CString ext(extension);
    const int digits = stem.GetLength();
    if (name.GetLength() != digits + 3 + ext.GetLength() || name.Left(digits).CompareNoCase(stem) != 0 ||
        name.Mid(digits + 3).CompareNoCase(ext) != 0)
        return false;
    int n = 0;
    for (int i = digits; i < digits + 3; ++i) {
        if (name[i] < u'0' || name[i] > u'9')
            return false;
        n = n * 10 + (name[i] - u'0');
    }
    *number = n;
    return true;
}

// What follows the number in the names of the files a report of the type
// writes: its report, its picture, and the pictures some types add.
std::vector<LPCTSTR> ReportFileEndings(int type) {
    std::vector<LPCTSTR> endings = {_T(".html"), _T(".bmp")};
    if (type == 3) // the pulse report's oscillogram
        endings.push_back(_T("Os.bmp"));
    if (type == 13) { // the upper and lower P.862 diagrams
        endings.push_back(_T("H.bmp"));
        endings.push_back(_T("L.bmp"));
    }
    return endings;
}

// The numbers of a report type held by a non-empty file the report writes
// under its number (an empty file or a folder of that name holds none). One
// listing of the folder instead of a look-up per name.
std::vector<bool> TakenNumbers(const CString& folder, int type) {
    const CString stem = thREPORT_TYPE(type);
    const std::vector<LPCTSTR> endings = ReportFileEndings(type);
    std::vector<bool> taken(REPORT_NUMBERS, false);
    WIN32_FIND_DATAW fd{};
    HANDLE find = ::FindFirstFileW(folder + stem + _T("*.*"), &fd);
    if (find == INVALID_HANDLE_VALUE)
        return taken;
    do {
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || fd.nFileSizeLow == 0)
            continue;
        const CString name(fd.cFileName);
        int n = 0;
        for (LPCTSTR ending : endings)
            if (IsNumberedName(name, stem, ending, &n))
                taken[std::size_t(n)] = true;
    } while (::FindNextFileW(find, &fd));
    ::FindClose(find);
    return taken;
}

} // namespace

LPCTSTR thREPORT_TYPE(int index) {
    return index >= 0 && index < REPORT_TYPE_COUNT ? kReportTypes[index] : u"";
}

int GetSessionRegKind(CMainSource* source) {
    return source ? source->GetRegSTCD() : -1;
}

void WritePropDat(CMainSource* source, int length, const CString& folder) {
    const CString f = ReportFolderWithBackslash(folder);
    if (!CL::FolderExists(f))
        CL::MyCreateDirectory(f);
    const tagPropDat prop{GetSessionRegKind(source), length};
    CL::SaveIniFileFullFN(f + _T("Prop.dat"), &prop, sizeof prop);
}

CString ReportSessionPath(const CGlobals& g, bool archive) {
    if (!archive)
        return g.m_SessionFolder;
    return g.m_ArchiveFolders.IsEmpty() ? CString() : g.m_ArchiveFolders[0];
}

CString ReportsFolderOf(const CString& sessionPath) {
    if (sessionPath.IsEmpty())
        return CString();
    CString reports = sessionPath;
    reports.Replace(kArchiveFolder, kReportsArchiveFolder);
    return ReportFolderWithBackslash(reports);
}

bool IsReportsArchiveFolder(const CString& reportsFolder) {
    CString upper = reportsFolder;
    upper.MakeUpper();
    CString mark = kReportsArchiveFolder;
    mark.MakeUpper();
    const int at = upper.Find(mark);
    // Something must follow: the archive's "Reports\" itself is no session's.
    return at >= 0 && upper.GetLength() > at + mark.GetLength();
}

CString GetSessionSerial(const CGlobals& g) {
    const CString path = ReportSessionPath(g, g.m_Mode == 12);
    const CString prefix = CAddress::COMMON_SAVING_FOLDER() + kSerialPrefix;
    if (path.GetLength() < prefix.GetLength() || path.Left(prefix.GetLength()).CompareNoCase(prefix) != 0)
        return CString();
    return path.Mid(prefix.GetLength(), kSerialLength);
}

void CGlobals::GetSessionArchiveRoot(bool archive, CString& out) {
    const CString path = ReportSessionPath(*this, archive);
    if (path.IsEmpty())
        return;
    out = path.Left(path.GetLength() - kDatedPartLength);
}

bool CGlobals::PrepareReportFolder(bool archive, int type, CString& stem, CString& summary) {
    stem.Empty();
    const CString path = ReportSessionPath(*this, archive);
    if (path.IsEmpty() || type < 0 || type >= REPORT_TYPE_COUNT)
        return false;
    const CString session = ReportFolderWithBackslash(path);
    const CString reports = ReportsFolderOf(path);
    // The reports cannot be written without their folder.
    if (!CL::FolderExists(reports) && !CL::MyCreateDirectory(reports))
        return false;
    WritePropDat(m_pSource, m_pSource ? int(m_pSource->GetSavedSeconds()) : 0, reports);
    summary = reports + _T("_SUMMARY");
    if (CL::FileExists(session + _T("Info.txt")) != 0)
        ::CopyFileW(session + _T("Info.txt"), reports + _T("Info.txt"), FALSE);
    // The first number none of whose files is there (or all are empty): a
    // gap left by deleted reports is filled first.
    const std::vector<bool> taken = TakenNumbers(reports, type);
    for (int n = 0; n < REPORT_NUMBERS; ++n) {
        if (taken[std::size_t(n)])
            continue;
        CString digits;
        digits.Format(_T("%d"), n + REPORT_NUMBERS);
        stem = reports + thREPORT_TYPE(type) + digits.Right(3);
        return true;
    }
    ::MessageBox(nullptr, u"Слишком много файлов отчетов", u"", MB_OK | MB_ICONERROR);
    return false;
}

void CGlobals::GetCanalCaption(CString& out) {
    const int count = m_pSpectrSgn ? m_pSpectrSgn->GetRecordsCount() : 0;
    const bool chosen = m_SelRecord >= 0 && m_SelRecord < count;
    int second = 0;
    SYSTEMTIME time{};
    if (m_Mode & 1) {
        second = 0x7FFFFFFF;
    } else if (chosen) {
        second = m_pSpectrSgn->GetTimeSec(m_SelRecord);
    }
    if (chosen)
        time = m_pSpectrSgn->GetSysTime(m_SelRecord);
    BYTE channel = 0;
    WORD timeSlot = 0;
    GetCanalNumberAndTS(second, channel, timeSlot, nullptr);
    CString slot;
    slot.Format(_T(" КИ%d "), int(timeSlot));
    CString when;
    CL::PMDateTimeFormat(&time, when, 2);
    out = CString(_T("Канал ")) + (channel == 1 ? _T("B") : _T("A")) + _T(" ") + slot + when;
}
#endif
