/*
 * Runs a modal dialog that lists the report files of the current session's folder, opens them in
 * an external editor and clears or deletes them. The folder is worked out once when the dialog
 * opens, and every later step appends file names straight to it, so it must be empty or end in a
 * backslash. A timer compares the folder's total size with the last one seen and refills the list
 * when it differs. Opening a file goes to the configured editor if that exists, otherwise to Word
 * as found through the registry. Both destructive commands work only on a folder that counts as a
 * reports archive.
 */
#include "ReportsBrowser.h"
#include "FolderPath.h"

#include "Address.h"
#include "CL.h"
#include "CmdHelp.h"
#include "DataD.h"
#include "Globals.h"
#include "GlobalsReports.h"
#include "ReportHooks.h"
#include "VN4DlgV.h"

#include <platform/registry.h>

#include <string_view>

namespace {

// The files the list shows, by extension; the first match decides.
const char16_t* const kReportExtensions[] = {u".html", u".doc", u".rtf"};
// What "Очистить" keeps, compared with the upper-cased path.
const char16_t* const kKeptFiles[] = {u"INFO.TXT", u"PROP.DAT", u".RTF"};
// Longest argument line in characters. OpenReport adds a blank and two quotes, so a path of up to
// 256 characters fits: 256 + 3 = 259, and the buffer has one more place for the terminator.
constexpr int kEditorLineMax = 259;

// Calls f(name, find data) for each entry of the folder but "." and "..".
template <class F>
bool ForEachEntry(const CString& folder, F f) {
    // The entry f receives is reused for the next one, so f must not keep a reference to it. False
    // means the search could not start and f was never called.
    WIN32_FIND_DATAW fd{};
    HANDLE h = ::FindFirstFileW(FolderWithBackslash(folder) + u"*.*", &fd);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    do {
        const CString name(fd.cFileName);
        if (name != u"." && name != u"..")
            f(name, fd);
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
    return true;
}

// A file with no attributes, with exactly the normal attribute, or with the archive bit is listed.
// Read-only plus archive (0x21) passes, while read-only alone (0x01) does not.
bool IsListedFile(const WIN32_FIND_DATAW& fd) {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return false;
    return fd.dwFileAttributes == FILE_ATTRIBUTE_NORMAL || (fd.dwFileAttributes & FILE_ATTRIBUTE_ARCHIVE) != 0 ||
           fd.dwFileAttributes == 0;
}

void ErrorBox(HWND owner, const CString& text) {
    ::MessageBox(owner, text, CVN4DlgV::ProgramTitle(), MB_OK | MB_ICONERROR);
}

} // namespace

// Adds up the files of the folder and its subfolders, except subfolders whose names begin with a
// dot. The sum is a DWORD of the low size halves and serves here as a mark of change, not as a
// size to show. A folder that cannot be searched gives 0.
DWORD GetFolderSize(const CString& folder) {
    DWORD total = 0;
    ForEachEntry(folder, [&](const CString& name, const WIN32_FIND_DATAW& fd) {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (name[0] != u'.')
                total += GetFolderSize(FolderWithBackslash(folder) + name);
        } else {
            total += fd.nFileSizeLow;
        }
    });
    return total;
}

// Walks the subkeys of the Office key in registry order and takes the first one whose
// Word\InstallRoot holds a string value Path. The argument is changed only on success. A subkey
// without Word is passed over, and the end of the enumeration ends the search.
bool FindWordPath(CString& path) {
    HKEY office = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Office", 0, KEY_READ, &office) != ERROR_SUCCESS)
        return false;
    bool found = false;
    for (DWORD i = 0; !found; ++i) {
        TCHAR version[256] = {};
        // RegEnumKeyExW overwrites this with the length of the name it returned, so it has to
        // start at 256 again for every subkey.
        DWORD chars = 256;
        if (::RegEnumKeyExW(office, i, version, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY root = nullptr;
        if (::RegOpenKeyExW(office, CString(version) + u"\\Word\\InstallRoot", 0, KEY_READ, &root) != ERROR_SUCCESS)
            continue;
        TCHAR value[131] = {};
        // A size in bytes: 260 bytes are 130 characters, which leaves the last of the 131 zeroed
        // elements as a terminator even when the stored string has none.
        DWORD bytes = 260;
        DWORD type = 0;
        if (::RegQueryValueExW(root, u"Path", nullptr, &type, reinterpret_cast<LPBYTE>(value), &bytes) ==
                ERROR_SUCCESS &&
            type == REG_SZ) {
            path = value;
            found = true;
        }
        ::RegCloseKey(root);
    }
    ::RegCloseKey(office);
    return found;
}

void OpenReport(const CString& path) {
    CString editor;
    const CString defaults = CDataD::thDEF_INI_FILENAME(0);
    if (CL::FileExists(defaults) != 0) {
        const CString zero(u"0");
        CL::ReadFileString("HTMLEditor", &defaults, &zero, editor, false);
        editor.Trim();
    }
    // An editor that is not set or whose file is not there falls back to Word. With no Word in the
    // registry either, nothing is started.
    if (editor.IsEmpty() || CL::FileExists(editor) == 0) {
        CString word;
        if (!FindWordPath(word))
            return;
        editor = FolderWithBackslash(word) + u"WINWORD.EXE";
    }
    // The path in quotes, so that one with blanks reaches the editor whole.
    const CString line = !path.IsEmpty() && path[0] == u' ' ? path : u" \"" + path + u"\"";
    const CString failure = u"Не удалось запустить: " + path;
    HWND owner = AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : nullptr;
    if (line.GetLength() > kEditorLineMax) {
        // Cut short it would name another file.
        ErrorBox(owner, failure);
        return;
    }
    TCHAR buffer[kEditorLineMax + 1] = {};
    std::u16string_view(LPCTSTR(line), std::size_t(line.GetLength())).copy(buffer, kEditorLineMax);
    // Zeroed because CloseHandles is called after a failed start as well.
    PROCESS_INFORMATION pi{};
    CProgramLauncher& launcher = Launcher();
    const BOOL started = launcher.Start(editor, buffer, &pi);
    launcher.CloseHandles(pi);
    if (!started)
        ErrorBox(owner, failure);
}

BEGIN_MESSAGE_MAP(CReports, CDialog)
    ON_WM_TIMER()
    ON_WM_CLOSE()
    ON_BN_CLICKED(CReports::IDC_OPEN, &CReports::OnOpen)
    ON_LBN_DBLCLK(CReports::IDC_LIST, &CReports::OnOpen)
    ON_BN_CLICKED(CReports::IDC_DELETE_ALL, &CReports::OnDeleteAll)
    ON_BN_CLICKED(CReports::IDC_CLEAR, &CReports::OnClear)
END_MESSAGE_MAP()

CReports::CReports(CGlobals* globals, CWnd* parent) : CDialog(IDD, parent), m_pGlobals(globals) {
    m_hIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(IDI_ICON) : nullptr;
}

void CReports::SetItemText(UINT id, const CString& text) {
    if (CWnd* c = GetDlgItem(id))
        c->SetWindowText(text);
}

BOOL CReports::OnInitDialog() {
    CDialog::OnInitDialog();
    m_List.SubclassDlgItem(IDC_LIST, this);
    if (m_hIcon) {
        SetIcon(m_hIcon, TRUE);
        SetIcon(m_hIcon, FALSE);
    }
    // Without globals the session path is empty, and the dialog still opens.
    const CString session = m_pGlobals ? ReportSessionPath(*m_pGlobals, m_pGlobals->m_Mode == 12) : CString();
    SetItemText(IDC_INSTRUMENT,
                   u"Zentor Q-5 №" + (m_pGlobals ? GetSessionSerial(*m_pGlobals) : CString()) + u"  ");
    m_strFolder = ReportsFolderOf(session);
    // The kind -1 lies outside 0 to 11 and so shows as incorrect. A failed read puts both fields
    // back to these values, so that nothing half read is displayed.
    tagPropDat prop{-1, 0};
    if (m_strFolder.IsEmpty() || !CL::ReadIniFileFullFN(m_strFolder + u"Prop.dat", &prop, sizeof prop, true))
        prop = tagPropDat{-1, 0};
    SetItemText(IDC_KIND, prop.iRegKind < 0 || prop.iRegKind > 11 ? CString(u"НЕКОРРЕКТНО")
                                                                       : CString(CDataD::thAllRegBg(prop.iRegKind)));
    CString date, length;
    SYSTEMTIME st{};
    // When no time can be taken from the path, the date stays empty and the brackets hold the
    // length alone.
    if (CL::PMReadSystemTimeFromPath(&m_strFolder, st))
        CL::PMDateTimeFormat(&st, date, 2);
    CL::PMGetDayHourMin(prop.iLength, length, false);
    SetItemText(IDC_DATE, u"[ " + date + u"  " + length + u" ]");
    FillList();
    ShowComment();
    EnableFolderCommands();
    // Taken before the timer starts, so that the first tick refills the list only if the folder
    // has changed since.
    m_dwLastSize = GetFolderSize(m_strFolder);
    SetTimer(kTimerId, kTimerMs, nullptr);
    return TRUE;
}

// Rebuilds the list from the folder and selects the first row, so an earlier selection is lost on
// each refill.
void CReports::FillList() {
    m_List.ResetContent();
    if (!m_strFolder.IsEmpty()) {
        ForEachEntry(m_strFolder, [&](const CString& name, const WIN32_FIND_DATAW& fd) {
            if (!IsListedFile(fd))
                return;
            CString full = m_strFolder + name;
            // Word keeps owner files with names beginning with ~$ beside open documents, and these
            // are not reports.
            if (full.Find(u"~$") > 0)
                return;
            // Lower case lets the extensions match however the file is spelled. They are searched
            // for anywhere in the path, so Report.DOCX matches .doc and is listed as report.docx.
            // Opening by that name still works, as Windows file names ignore case.
            full.MakeLower();
            for (const char16_t* ext : kReportExtensions) {
                if (full.Find(ext) > 0 && full.Find(u'\\') > 0) {
                    m_List.AddString(full.Mid(full.ReverseFind(u'\\') + 1));
                    // One match is enough; going on could add the same file twice.
                    break;
                }
            }
        });
    }
    if (m_List.GetCount() > 0)
        m_List.SetCurSel(0);
}

void CReports::ShowComment() {
    CString text;
    if (!m_strFolder.IsEmpty())
        CL::ReadInfoFile(m_strFolder + u"Info.txt", text);
    SetItemText(IDC_COMMENT, u" " + text);
}

void CReports::EnableFolderCommands() {
    // Outside the archive the reports folder is the session's own folder:
    // its data must not go with the reports.
    const BOOL own = IsReportsArchiveFolder(m_strFolder);
    for (UINT id : {UINT(IDC_DELETE_ALL), UINT(IDC_CLEAR)})
        if (CWnd* c = GetDlgItem(id))
            c->EnableWindow(own);
}

void CReports::OnTimer(UINT_PTR id) {
    if (id != kTimerId)
        return;
    const DWORD size = GetFolderSize(m_strFolder);
    if (size != m_dwLastSize) {
        m_dwLastSize = size;
        FillList();
    }
}

void CReports::OnOpen() {
    const int sel = m_List.GetCurSel();
    if (sel < 0)
        return;
    CString name;
    m_List.GetText(sel, name);
    OpenReport(m_strFolder + name);
}

// Asks first, then removes the contents and, if that succeeded, the folder itself. The list and
// the comment are read again in either case, since a failed removal may still have taken some
// files.
void CReports::OnDeleteAll() {
    if (!IsReportsArchiveFolder(m_strFolder))
        return;
    if (::MessageBox(m_hWnd, u"Вы действительно хотите удалить всё содержимое папки ?", CVN4DlgV::ProgramTitle(),
                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (CL::RemoveDir(m_strFolder))
        CL::MyRemoveDirectory(m_strFolder);
    else
        ErrorBox(m_hWnd, u"Удалить не удается. Проверьте,\nне используете ли Вы удаляемые данные?");
    FillList();
    ShowComment();
}

// Deletes the files of the folder itself, leaving subfolders and whatever matches kKeptFiles, then
// moves the summary aside under a number.
void CReports::OnClear() {
    if (!IsReportsArchiveFolder(m_strFolder))
        return;
    ForEachEntry(m_strFolder, [&](const CString& name, const WIN32_FIND_DATAW& fd) {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            return;
        CString upper = m_strFolder + name;
        upper.MakeUpper();
        for (const char16_t* kept : kKeptFiles)
            if (upper.Find(kept) >= 0)
                return;
        ::DeleteFileW(m_strFolder + name);
    });
    // Index 2 is .rtf, so the order of kReportExtensions matters here. The loop above keeps .RTF
    // files, which is why the summary is still there to be renamed.
    const CString summary = m_strFolder + u"_SUMMARY" + kReportExtensions[2];
    if (CL::FileExists(summary) != 0) {
        // The first free number from 00 to 99 is taken: with _SUMMARY_00.rtf present, the summary
        // becomes _SUMMARY_01.rtf. If all hundred are in use it keeps its name.
        for (int n = 0; n < 100; ++n) {
            CString target;
            target.Format(u"%s_SUMMARY_%.2d%s", LPCTSTR(m_strFolder), n, kReportExtensions[2]);
            if (CL::FileExists(target) == 0) {
                ::MoveFileW(summary, target);
                break;
            }
        }
    }
    FillList();
}

// OnClose comes through here too, so the timer is stopped on both ways out while the window still
// exists.
void CReports::OnCancel() {
    KillTimer(kTimerId);
    CDialog::OnCancel();
}

void CReports::OnClose() { OnCancel(); }

// Returning TRUE ends the handling of the key here, so the base class does not act on the same
// request.
BOOL CReports::PreTranslateMessage(MSG* msg) {
    if ((msg->message == WM_KEYDOWN && msg->wParam == VK_F1) || msg->message == WM_HELP) {
        CL::PM_ExecuteHelp(u"PrintView");
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

// Describes the dialog in code. The four text fields are left empty because OnInitDialog fills
// them by their identifiers.
void RegisterReportsResources() {
    q5::ui::DialogTemplate t;
    t.id = CReports::IDD;
    t.caption = u"Просмотр и редактирование ";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    t.fontFace = u"MS Shell Dlg";
    t.fontSize = 8;
    t.cx = 250;
    t.cy = 214;
    const DWORD shown = WS_VISIBLE, tab = WS_TABSTOP;
    auto& i = t.items;
    i.push_back({u"BUTTON", UINT(-1), u"", 7, 3, 236, 56, shown | BS_GROUPBOX, 0});
    i.push_back({u"STATIC", CReports::IDC_INSTRUMENT, u"", 12, 11, 226, 9, shown | SS_CENTER, 0});
    i.push_back({u"STATIC", CReports::IDC_KIND, u"", 12, 23, 226, 9, shown | SS_CENTER, 0});
    i.push_back({u"STATIC", CReports::IDC_DATE, u"", 12, 35, 226, 9, shown | SS_CENTER, 0});
    i.push_back({u"STATIC", CReports::IDC_COMMENT, u"", 12, 47, 226, 9, shown | SS_LEFTNOWORDWRAP, 0});
    // LBS_NOTIFY is what makes the list report the double click that opens a file, and LBS_SORT
    // puts the names in alphabetical order whatever order the folder search returns.
    i.push_back({u"LISTBOX", CReports::IDC_LIST, u"", 7, 64, 236, 122,
                 shown | WS_BORDER | WS_VSCROLL | LBS_SORT | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | tab, 0});
    // The three buttons are 70 wide with gaps of 13, ending at 173 + 70 = 243, level with the
    // right edge of the list (7 + 236).
    i.push_back({u"BUTTON", CReports::IDC_OPEN, u"Открыть", 7, 193, 70, 14, shown | BS_DEFPUSHBUTTON | tab, 0});
    i.push_back({u"BUTTON", CReports::IDC_CLEAR, u"Очистить", 90, 193, 70, 14, shown | BS_PUSHBUTTON | tab, 0});
    i.push_back({u"BUTTON", CReports::IDC_DELETE_ALL, u"Удалить все", 173, 193, 70, 14,
                 shown | BS_PUSHBUTTON | tab, 0});
    q5::ui::RegisterDialogTemplate(t);
}

void ShowReportsBrowser(CWnd* parent, CGlobals* globals) {
    CReports dlg(globals, parent);
    dlg.DoModal();
}
