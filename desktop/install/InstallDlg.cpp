/*
 * Runs the installer's window. An install copies the CMD folder beside the installer to the chosen
 * drive, then makes the shortcuts, writes the registry value and places the link library; the
 * first step that fails supplies the cause shown to the user. A removal deletes the program tree
 * and, if asked, the archive tree on the drive taken from the registry value. Both end in
 * RefreshInstalledState, which reads the registry value again and so decides whether the remove
 * button works. m_bFailed carries the result of the last action to the caller through Failed().
 */
#include "InstallDlg.h"

#include "InstallResources.h"
#include "InstallUtil.h"
#include "Shortcuts.h"
#include "Update.h"

#include <TreeWalk.h>

#include <platform/codepage.h>
#include <platform/registry_holders.h>

// The key lies under HKEY_LOCAL_MACHINE. Its closing backslash also ends the path that
// RegistryFailureCause shows.
const TCHAR kCommanderKey[] = u"SOFTWARE\\Apps\\Korvane\\ZentorQ5Cmd\\";
const TCHAR kFullPathValue[] = u"FullPath";
const TCHAR kInstallTitle[] = u"Zentor Q-5";
const TCHAR kInstalledText[] = u"Zentor Q-5 Commander успешно установлен";
const TCHAR kInstallFailedText[] = u"Установка Zentor Q-5 Commander НЕ завершена";
const TCHAR kRemovedText[] = u"Zentor Q-5 Commander удален";
const TCHAR kRemoveFailedText[] = u"Удаление Zentor Q-5 Commander'а НЕ завершено";

namespace {

// Both folders begin with a backslash because they are appended to a bare drive: "D:" gives
// "D:\Korvane\Q5Cmd".
const TCHAR kProgramFolder[] = u"\\Korvane\\Q5Cmd";
const TCHAR kArchiveFolder[] = u"\\Korvane\\Q5Archive";
const TCHAR kProgramName[] = u"Q5_Cmd";
const TCHAR kProgramExtension[] = u".exe";
// The system menu's entry of the about box.
constexpr UINT IDM_ABOUTBOX = 0x0010;
// The pause before the state is read again after an install or a remove.
constexpr DWORD kRefreshPauseMs = 100;
// The files of the program folder that the user edits: written only when
// absent.
const TCHAR* const kUserFiles[] = {u"default.txt"};

const TCHAR kNoDriveText[] = u"Не выбран диск для установки.";
const TCHAR kNoSourceText[] = u"Не найдена папка с файлами программы: ";

// The system's own text of an error, without its closing line break.
CString InstallErrorText(DWORD error) {
    CString message = SystemMessageText(error);
    // Callers put a path after this text, and an untrimmed line break would push it onto a line of
    // its own.
    message.TrimRight();
    return message;
}

// The link library of the PC (the remote API that the update and the
// commander's import load as "rapi.dll" from the system folder, else the
// Windows folder), placed as installing the link software places it: the
// installed program folder's copy becomes the system folder's "rapi.dll",
// unless the PC has one in either folder, which stays as it is. 0, or the
// error with the path it concerns.
DWORD PlaceLinkLibrary(const CString& programFolder, CString& failed) {
    // programFolder must end with a backslash, since the file name is appended to it directly.
    TCHAR folder[MAX_PATH] = {};
    ::GetSystemDirectoryW(folder, MAX_PATH);
    const CString system = folder;
    ::GetWindowsDirectoryW(folder, MAX_PATH);
    const CString windows = folder;
    for (const CString& f : {system, windows}) {
        const CString placed = f + u"\\rapi.dll";
        // The link test also catches a link whose target is gone, for which the attributes call
        // fails. Such an entry counts as present and is left alone.
        if (::GetFileAttributes(placed) != INVALID_FILE_ATTRIBUTES || treewalk::IsLink(placed))
            return 0;
    }
    const CString source = programFolder + u"librapi.so";
    if (!FileExists(source)) {
        failed = source;
        return ERROR_FILE_NOT_FOUND;
    }
    // The folders down to the system folder, those missing made.
    for (int i = system.Find(u'\\', 3);; i = system.Find(u'\\', i + 1)) {
        const CString f = i >= 0 ? system.Left(i) : system;
        if (!::CreateDirectory(f, nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
            failed = f;
            return ::GetLastError();
        }
        if (i < 0)
            break;
    }
    failed = system + u"\\rapi.dll";
    // TRUE makes the copy fail rather than overwrite if a rapi.dll has appeared since the check
    // above. failed already holds the target path, so an error is reported against it.
    return ::CopyFileW(source, failed, TRUE) ? 0 : ::GetLastError();
}

} // namespace

// Picks the words by error code. Errors of the whole disk name the drive, the others the path
// concerned.
CString TreeFailureCause(const TreeFailure& failure) {
    // "D:\Korvane\Q5Cmd" gives "D:". A path without a drive letter, such as a network path, gives
    // an empty drive and the sentence simply lacks it.
    const CString drive = failure.path.GetLength() >= 2 && failure.path[1] == u':' ? failure.path.Left(2)
                                                                                    : CString();
    switch (failure.error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return CString(u"На диске ") + drive + u" недостаточно места.";
    case ERROR_WRITE_PROTECT:
        return CString(u"Диск ") + drive + u" защищён от записи.";
    case ERROR_ACCESS_DENIED:
        return CString(u"Нет доступа: ") + failure.path;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return CString(u"Файл занят работающей программой: ") + failure.path;
    case ERROR_FILENAME_EXCED_RANGE:
        return CString(u"Слишком длинный путь: ") + failure.path;
    // Without an error code there is no system text to show, so the path stands alone.
    case 0:
        return failure.path;
    default:
        return InstallErrorText(failure.error) + u" " + failure.path;
    }
}

// Tries to name the program in the way for two particular errors. When no holder is found for the
// first of them, it falls through to the system's text with the key's path.
CString RegistryFailureCause(DWORD error) {
    // Windows gives this error when a lasting key is to be created under a volatile one.
    // WriteRegString asks for a lasting key, so a volatile parent made by a running program stops
    // it.
    if (error == ERROR_CHILD_MUST_BE_VOLATILE) {
        CString names;
        for (const std::string& name : q5::VolatileKeyHolders(HKEY_LOCAL_MACHINE))
            names += (names.IsEmpty() ? CString() : CString(u", ")) + CString(q5::FromUtf8(name).c_str());
        if (!names.IsEmpty())
            return CString(u"Работает программа ") + names + u": закройте её и повторите установку.";
    }
    if (error == ERROR_LOCK_VIOLATION) {
        // Another program holds the settings and does not let them go (a
        // program stopped by Ctrl-Z or a debugger): said by its name.
        const q5::HiveHolder holder = q5::HiveLockHolder(HKEY_LOCAL_MACHINE);
        // Without a process id there is no program to name, and the general sentence below is
        // used.
        if (holder.pid > 0)
            return CString(u"Реестр занят программой ") + CString(q5::FromUtf8(holder.name).c_str()) +
                   u" (процесс " + CString(q5::FromUtf8(std::to_string(holder.pid)).c_str()) +
                   u"): продолжите или закройте её и повторите установку.";
        return CString(u"Реестр занят другой программой: закройте её и повторите установку.");
    }
    return InstallErrorText(error) + u" HKEY_LOCAL_MACHINE\\" + kCommanderKey;
}

namespace {

// The pictures of a template's picture controls: the banner in the bitmap
// control, the program's icon in the icon control.
void SetTemplatePictures(CWnd& dialog) {
    for (HWND child = ::GetWindow(dialog.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        // The mask keeps the control's type alone. The banner's control also has SS_CENTERIMAGE,
        // which lies outside the mask, so it still compares equal to SS_BITMAP.
        const DWORD type = DWORD(::GetWindowLong(child, GWL_STYLE)) & SS_TYPEMASK;
        if (type == SS_BITMAP)
            ::SendMessage(child, STM_SETIMAGE, IMAGE_BITMAP,
                          reinterpret_cast<LPARAM>(::LoadImage(nullptr, MAKEINTRESOURCE(IDB_INSTALL_BANNER),
                                                               IMAGE_BITMAP, 0, 0, 0)));
        else if (type == SS_ICON)
            ::SendMessage(child, STM_SETICON,
                          reinterpret_cast<WPARAM>(::LoadIcon(nullptr, MAKEINTRESOURCE(IDI_INSTALL))), 0);
    }
}

class CAboutDlg : public CDialog {
public:
    CAboutDlg() : CDialog(IDD_INSTALL_ABOUT) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        SetTemplatePictures(*this);
        return TRUE;
    }
};

} // namespace

// For a combo box created in code. The one in the dialog template is attached by DoDataExchange
// instead, so OnInitDialog fills it itself.
BOOL install::CComboDrv::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CComboBox::Create(style, rect, parent, id)) return FALSE;
    FillDrives();
    return TRUE;
}

// Appends without clearing, so a second call would list each drive twice unless ResetContent comes
// first.
void install::CComboDrv::FillDrives() {
    for (TCHAR letter = u'C'; letter <= u'Z'; ++letter) {
        // GetDriveType wants the root with its backslash, while the list entry goes without it
        // because the folder constants bring their own.
        const TCHAR root[] = {letter, u':', u'\\', 0};
        if (::GetDriveType(root) == DRIVE_FIXED) {
            const TCHAR drive[] = {letter, u':', 0};
            AddString(drive);
        }
    }
}

CString install::CComboDrv::GetSelection() const {
    CString text;
    const int selected = GetCurSel();
    // With no selection the text stays empty, which OnInstall takes as "no drive".
    if (selected != CB_ERR) GetLBText(selected, text);
    return text;
}

// The numbers are the control ids of template 102. The exit button has no entry here because its
// id is IDCANCEL, which CDialog handles.
BEGIN_MESSAGE_MAP(CInstallDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_BN_CLICKED(1000, &CInstallDlg::OnInstall)
ON_BN_CLICKED(1009, &CInstallDlg::OnUpdateInstrument)
ON_CBN_SELCHANGE(1002, &CInstallDlg::OnDriveChange)
ON_BN_CLICKED(1001, &CInstallDlg::OnRemove)
END_MESSAGE_MAP()

CInstallDlg::CInstallDlg(UpdateCommand update, CWnd* parent)
    : CDialog(IDD, parent), m_update(std::move(update)) {
    // The icon is loaded here, before the window exists, so the installer's resources must already
    // be registered.
    if (CWinApp* app = AfxGetApp())
        m_hIcon = app->LoadIcon(IDI_INSTALL);
    else
        m_hIcon = ::LoadIcon(nullptr, MAKEINTRESOURCE(IDI_INSTALL));
}

// Attaches the members to their controls. It runs inside CDialog::OnInitDialog, and before that
// the members have no window to work on.
void CInstallDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, 1003, m_stTarget);
    DDX_Control(dx, 1004, m_stStatus);
    DDX_Control(dx, 1010, m_stUpdateStatus);
    DDX_Control(dx, 1006, m_stUpdateHint);
    DDX_Control(dx, 1001, m_btnRemove);
    DDX_Control(dx, 1002, m_comboDrives);
}

BOOL CInstallDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CString about;
    // The entry is added only when its text can be loaded, so the menu never gets a blank line.
    if (about.LoadString(IDS_INSTALL_ABOUT) && !about.IsEmpty())
        if (CMenu* menu = GetSystemMenu(FALSE)) {
            menu->AppendMenu(MF_SEPARATOR);
            menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
        }
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    SetTemplatePictures(*this);
    m_comboDrives.ResetContent();
    m_comboDrives.FillDrives();
    // Selecting from code sends no CBN_SELCHANGE, hence the direct call of OnDriveChange. Without
    // fixed drives nothing gets selected.
    m_comboDrives.SetCurSel(0);
    OnDriveChange();
    RefreshInstalledState();
    return TRUE;
}

void CInstallDlg::OnDriveChange() {
    m_stTarget.SetWindowText(CString(u"  ") + m_comboDrives.GetSelection() + kProgramFolder);
}

// A value whose file is gone counts as not installed. "C:\Korvane\Q5Cmd\Q5_Cmd.exe" gives "C:" if
// the file exists; otherwise the drive stays empty, which switches the button off and makes
// OnRemove return early.
void CInstallDlg::RefreshInstalledState() {
    const CString path = ReadRegString(kCommanderKey, kFullPathValue);
    m_strInstalledDrive.Empty();
    if (path.GetLength() > 1 && FileExists(path)) m_strInstalledDrive = path.Left(2);
    m_btnRemove.EnableWindow(!m_strInstalledDrive.IsEmpty());
}

void CInstallDlg::OnInstall() {
    const CString drive = m_comboDrives.GetSelection();
    CString cause;
    // Without a drive the target would be the current drive's root: no
    // install then.
    if (drive.IsEmpty()) {
        cause = kNoDriveText;
    } else {
        CString target = drive + kProgramFolder;
        // The backslash is needed below, where the program's name and the link library's name are
        // appended to target.
        if (target.Right(1) != u"\\") target += u"\\";
        const CString source = GetInstallerFolder() + u"\\CMD";
        // The files the user edits stay as the user left them.
        CStringArray userFiles;
        // CopyFolderTree compares these names, ignoring case, with each file's path relative to
        // the target, so "default.txt" means the one directly in the program folder.
        for (const TCHAR* name : kUserFiles)
            userFiles.Add(name);
        TreeFailure failure;
        const int copied = CopyFolderTree(source, target, &failure, &userFiles);
        if (copied == COPY_TREE_DONE) {
            // The steps after the copy build on the copied files: the registry value names the
            // program and the link library is taken from the target folder.
            UpdateShortcuts(true, target);
            const CString program = target + kProgramName + kProgramExtension;
            TreeFailure link;
            // Zero means written, and control then goes on to the link library. If only the
            // library fails, the install is reported as failed, yet the value is there and the
            // remove button comes on.
            if (const LONG written = WriteRegString(program, kCommanderKey, kFullPathValue))
                cause = RegistryFailureCause(DWORD(written));
            else if ((link.error = PlaceLinkLibrary(target, link.path)) != 0)
                cause = TreeFailureCause(link);
        } else if (copied == COPY_TREE_NO_SOURCE) {
            cause = CString(kNoSourceText) + source;
        } else {
            cause = TreeFailureCause(failure);
        }
    }
    // Success only when every file was copied and the value written.
    m_bFailed = !cause.IsEmpty();
    m_stStatus.SetWindowText(m_bFailed ? kInstallFailedText : kInstalledText);
    if (m_bFailed) TellFailure(kInstallFailedText, cause);
    ::Sleep(kRefreshPauseMs);
    RefreshInstalledState();
}

void CInstallDlg::TellFailure(const TCHAR* status, const CString& cause) {
    ::MessageBox(m_hWnd, CString(status) + u"\n" + cause, kInstallTitle, MB_OK | MB_ICONERROR);
}

void CInstallDlg::OnRemove() {
    const CString question = CString(u"Вы хотите удалить Q5Commander вместе с архивом ?") +
                             u"\n\"Да\" - полное удаление (включая архив)" +
                             u"\n\"Нет\" - удаление с сохранением архива" +
                             u"\n\"Отмена\" - выход без удаления";
    const int answer = ::MessageBox(m_hWnd, question, kInstallTitle, MB_YESNOCANCEL | MB_ICONQUESTION);
    // Nothing is installed when the drive is not known: the button is off then.
    if (answer == IDCANCEL || m_strInstalledDrive.IsEmpty()) return;
    TreeFailure failure;
    const bool program = RemoveTree(m_strInstalledDrive + kProgramFolder, &failure);
    // Starting from the program's result lets the answer "No" succeed without touching the
    // archive. If the program tree could not be removed, the archive is not tried, so the user's
    // data stays.
    bool archive = program;
    if (program && answer == IDYES) archive = RemoveTree(m_strInstalledDrive + kArchiveFolder, &failure);
    m_bFailed = !(program && archive);
    if (!m_bFailed) {
        UpdateShortcuts(false, m_comboDrives.GetSelection() + kProgramFolder + u"\\");
        m_stStatus.SetWindowText(kRemovedText);
        // An empty value reads back as "not installed". After a failed removal it is left alone,
        // so the button stays on for another try as long as the program file exists.
        WriteRegString(u"", kCommanderKey, kFullPathValue);
    } else {
        m_stStatus.SetWindowText(kRemoveFailedText);
        TellFailure(kRemoveFailedText, TreeFailureCause(failure));
    }
    ::Sleep(kRefreshPauseMs);
    RefreshInstalledState();
}

void CInstallDlg::OnUpdateInstrument() {
    // The constructor's default handler is empty, and calling an empty std::function would throw.
    if (!m_update) return;
    const UpdateOutcome outcome = m_update(&m_stUpdateStatus);
    if (outcome != UpdateOutcome::Declined) m_bFailed = outcome == UpdateOutcome::Failed;
}

void CInstallDlg::OnSysCommand(UINT id, LPARAM) {
    // Windows uses the low four bits of a system command itself, so they are masked off before
    // comparing: 0x0010 to 0x001F all match.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
    } else {
        Default();
    }
}

// A minimized window draws its own icon; otherwise painting is left to the default handling. That
// call must come before a CPaintDC is made, because its BeginPaint would clear the area to be
// painted.
void CInstallDlg::OnPaint() {
    if (!IsIconic()) {
        Default();
        return;
    }
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    const int cx = ::GetSystemMetrics(SM_CXICON), cy = ::GetSystemMetrics(SM_CYICON);
    // The added 1 rounds an odd remainder up: a 37-pixel client and a 32-pixel icon give (37 - 32
    // + 1) / 2 = 3.
    dc.DrawIcon((client.Width() - cx + 1) / 2, (client.Height() - cy + 1) / 2, m_hIcon);
}

HCURSOR CInstallDlg::OnQueryDragIcon() {
    return reinterpret_cast<HCURSOR>(m_hIcon);
}
