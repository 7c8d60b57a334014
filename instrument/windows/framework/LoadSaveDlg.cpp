/*
 * Saves the live line set-up as named profile files, loads such a file back into it and deletes
 * files. SetCanalsVers copies the live set-up into the member buffers; saving writes those buffers
 * out, while loading fills them from a file and has OnSave pass them on to the live state. The
 * usage picks the folder and the kind picks the suffix and any extra block. LoadListbox has to run
 * before a load, because it sets the suffix OnBtnLoad builds its path with, and m_pGlobals has to
 * be set before the dialog opens.
 */
#include "LoadSaveDlg.h"

#include "Address.h"
#include "CL.h"
#include "DataD.h"
#include "Globals.h"
#include "LF.h"
#include "MainSource.h"

#include <cstring>

namespace {
// The name becomes part of a file path in ProfilePath, so path separators, wildcards and the dot
// that starts the suffix are in the set handed to CheckEdit.
constexpr const char16_t* kForbidden = u".,/?<>;:[]{}'|*()`~\"\\";
bool IsCableKind(int kind) { return kind >= 6 && kind <= 10; }
bool IsJitterKind(int kind) { return kind == 4 || kind == 5; }
} // namespace

BEGIN_MESSAGE_MAP(CLoadSaveDlg, CDialog)
    ON_WM_CLOSE()
    ON_WM_PAINT()
    ON_BN_CLICKED(CLoadSaveDlg::IDC_SAVE, &CLoadSaveDlg::OnBtnSaveProfile)
    ON_BN_CLICKED(CLoadSaveDlg::IDC_LOAD, &CLoadSaveDlg::OnBtnLoad)
    ON_BN_CLICKED(CLoadSaveDlg::IDC_DELETE, &CLoadSaveDlg::OnBtnDel)
    ON_BN_CLICKED(CLoadSaveDlg::IDC_LOAD_FROM, &CLoadSaveDlg::OnCheckFrom)
    ON_EN_CHANGE(CLoadSaveDlg::IDC_NAME, &CLoadSaveDlg::OnChangeEditName)
    ON_CBN_SELCHANGE(CLoadSaveDlg::IDC_USAGE, &CLoadSaveDlg::OnSelchangeCmbCanalsvers)
END_MESSAGE_MAP()

CLoadSaveDlg::CLoadSaveDlg(CWnd* parent) : CDialog(IDD, parent) {
    m_hIcon = ::LoadIcon(::GetModuleHandle(nullptr), MAKEINTRESOURCE(359));
}

CLoadSaveDlg::~CLoadSaveDlg() {
    // The pointer is tested first because Logging reads through it, and a dialog that was
    // constructed but never given its globals still gets here.
    if (m_pGlobals && Logging())
        CLF::LFMessage1(nullptr, LF_WINDOW_EXIT, 255, 1, kWindowNumber);
}

int CLoadSaveDlg::Kind() const { return m_pGlobals->m_pGeneralReg->bRegKind; }

bool CLoadSaveDlg::Logging() const { return m_pGlobals->m_FTDIOpen && m_pGlobals->m_LogWindows; }

CString CLoadSaveDlg::CurrentSuffix() const { return u".pr" + ProfileSuffix(Kind()); }

CString CLoadSaveDlg::ProfilePath(const CString& name, const CString& suffix) const {
    return CAddress::KORVANE_FOLDER() + ProfileFolder(m_bUsage) + name + suffix;
}

CString CLoadSaveDlg::Norms92Path() const {
    CString folder = CAddress::KORVANE_FOLDER();
    // The separator is added only where it is missing, so a folder with or without its closing
    // backslash gives the same path.
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != u'\\')
        folder += u"\\";
    return folder + CDataD::thINI_FOLDERS(Kind()) + u"Setup92.ini";
}

void CLoadSaveDlg::PreSubclassWindow() {
    ModifyStyle(WS_THICKFRAME, 0);
    ModifyStyleEx(0, WS_EX_CONTEXTHELP);
    CDialog::PreSubclassWindow();
}

void CLoadSaveDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_USAGE, m_Usage);
    DDX_Control(dx, IDC_LIST, m_List);
    DDX_Control(dx, IDC_NAME, m_Name);
    DDX_Control(dx, IDC_SAVE, m_Save);
    DDX_Control(dx, IDC_LOAD, m_Load);
    DDX_Control(dx, IDC_DELETE, m_Delete);
    DDX_Control(dx, IDC_LOAD_FROM, m_LoadFrom);
    DDX_Control(dx, IDC_KIND, m_KindCaption);
}

BOOL CLoadSaveDlg::OnInitDialog() {
    // The base call runs DoDataExchange, which binds the control members; the lines below use
    // those controls and so have to follow it.
    CDialog::OnInitDialog();
    SetWindowText(u"Конфигурации");
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    CGlobals& g = *m_pGlobals;
    // A usage byte beyond the four usages counts as port A alone.
    const BYTE live = *reinterpret_cast<const BYTE*>(g.m_pHostState);
    // The usage at opening is kept apart from the current one, so that PreTranslateMessage can
    // tell whether the user has switched away from it.
    m_bUsage = m_bUsageAtOpen = live <= 3 ? live : 0;
    m_Usage.ResetContent();
    const int items = (g.IsRegBothDelay() || g.IsRegJT()) ? 2 : 4;
    for (int i = 0; i < items; ++i)
        m_Usage.AddString(CDataD::thALL_CANALS_VERS(i));
    // With only two entries a live usage of 2 or 3 has no row, so nothing is selected while
    // m_bUsage keeps its value.
    m_Usage.SetCurSel(m_bUsage < items ? m_bUsage : -1);
    // Rows a little taller than the font's line: a name's underscore lies
    // at the foot of the line and would be cut ("_DefaultConfig").
    m_List.SetItemHeight(0, UINT(m_List.GetItemHeight(0) + 4));
    // Needs m_bUsage to be set already, since the usage decides which buffer is taken and which
    // folder is listed.
    SetCanalsVers();
    if (g.IsRegSetting() || g.IsRegStat()) {
        m_LoadFrom.SetWindowText(g.IsRegSetting() ? u"Загрузить из \"Измерение ошибок экспл.\""
                                                  : u"Загрузить из \"Измерение ошибок\"");
        m_LoadFrom.ShowWindow(SW_SHOW);
    } else {
        m_LoadFrom.ShowWindow(SW_HIDE);
    }
    m_LoadFrom.SetCheck(BST_UNCHECKED);
    // A load replaces the live set-up, so loading and changing the usage are possible only while
    // m_FTDIOpen and m_SetupLocked are both 0. Save is governed by PreTranslateMessage instead.
    const bool free = g.m_FTDIOpen == 0 && g.m_SetupLocked == 0;
    m_Load.EnableWindow(free);
    m_LoadFrom.EnableWindow(free);
    m_Usage.EnableWindow(free && !g.IsRegAnalog());
    // A null font handle makes the control fall back to the system font, so a missing label font
    // is no error here.
    m_KindCaption.SendMessage(WM_SETFONT, WPARAM(g.m_pFontLabel ? HFONT(*g.m_pFontLabel) : nullptr), TRUE);
    m_KindCaption.SetWindowText(CDataD::thAllRegBg(Kind()));
    // Ask dereferences this pointer without a test, so the box has to exist before a button
    // handler can run.
    m_pMessageBox = std::make_unique<CMyMessageBox>(nullptr);
    CL::_CHECK_MEM(m_pMessageBox.get(), kMemMessageBox);
    if (Logging())
        CLF::LFMessage1(nullptr, LF_WINDOW_ENTER, 255, 1, kWindowNumber);
    return TRUE;
}

void CLoadSaveDlg::SetCanalsVers() {
    CMainSource& s = *m_pGlobals->m_pSource;
    // Usages 0 and 1 use the single structure m_One, usages 2 and 3 the double one m_Two; the same
    // split at 2 returns in saving and loading.
    if (m_bUsage < 2)
        TakeProfile1(s, m_bUsage, m_One);
    else
        TakeProfile2(s, m_Two);
    // If the live block is absent, the buffer keeps what it held before.
    if (IsCableKind(Kind()) && m_pGlobals->m_pASetup)
        m_Cable = *m_pGlobals->m_pASetup;
    if (IsJitterKind(Kind()) && m_pGlobals->m_pJTSetup)
        std::memcpy(&m_Jitter, m_pGlobals->m_pJTSetup, sizeof m_Jitter);
    // The buffers now hold live data and not a file's, so OnSave must not take the extra blocks as
    // loaded.
    m_bLoaded = 0;
    LoadListbox();
    m_List.SetCurSel(0);
}

void CLoadSaveDlg::LoadListbox() {
    m_List.ResetContent();
    int kind = Kind();
    // With the box checked the list shows another kind's profiles: kind 3 from a setting session,
    // otherwise kind 0. The captions set in OnInitDialog follow the same choice.
    if (m_LoadFrom.m_hWnd && m_LoadFrom.GetCheck() == BST_CHECKED)
        kind = m_pGlobals->IsRegSetting() ? 3 : 0;
    m_ListSuffix = u".pr" + ProfileSuffix(kind);
    const CString folder = CAddress::KORVANE_FOLDER() + ProfileFolder(m_bUsage);
    // The size is that of the dialog's own kind even when the suffix belongs to another, because
    // OnBtnLoad reads the file into the own kind's structure.
    for (const CString& name : ListProfiles(folder, m_ListSuffix, ProfileSize(m_bUsage, Kind())))
        m_List.AddString(name);
}

void CLoadSaveDlg::OnSelchangeCmbCanalsvers() {
    const int sel = m_Usage.GetCurSel();
    // Without a selection the index is -1, which the cast to BYTE would turn into usage 255.
    if (sel < 0)
        return;
    m_bUsage = BYTE(sel);
    // Refills the buffers from the live set-up for the new usage and rebuilds the list, since each
    // usage has its own folder.
    SetCanalsVers();
}

void CLoadSaveDlg::OnCheckFrom() {
    LoadListbox();
    m_List.SetCurSel(0);
}

void CLoadSaveDlg::OnChangeEditName() {
    CL::CheckEdit(m_Name, kForbidden, true);
}

// The null caption makes the box take the main window's title. The result is the id of the button
// pressed.
int CLoadSaveDlg::Ask(const CString& text, UINT type) {
    return MyMessageBox(*m_pMessageBox, text, nullptr, type, ::GetSysColor(COLOR_BTNTEXT));
}

// Gives an empty string when nothing is selected; the handlers test the selection themselves
// before acting on the name.
CString CLoadSaveDlg::SelectedName() const {
    CString name;
    const int sel = m_List.GetCurSel();
    if (sel >= 0)
        m_List.GetText(sel, name);
    return name;
}

void CLoadSaveDlg::OnBtnSaveProfile() {
    CString name;
    m_Name.GetWindowText(name);
    name.Trim();
    CString text;
    if (name.IsEmpty()) {
        Ask(u"Необходимо ввести имя конфигурации", MB_ICONHAND);
        return;
    }
    // The default profile's name is reserved: it can be neither saved over here nor deleted in
    // OnBtnDel.
    if (SameProfileName(name, kDefaultProfile)) {
        text.Format(u"Необходимо ввести имя конфигурации,\nне содержащее c '%s' ", kDefaultProfile);
        Ask(text, MB_ICONHAND);
        return;
    }
    if (m_List.GetCount() > 1) {
        for (int i = 0; i < m_List.GetCount(); ++i) {
            CString listed;
            m_List.GetText(i, listed);
            if (SameProfileName(listed, kDefaultProfile) || !SameProfileName(listed, name))
                continue;
            text.Format(u"Конфигурация '%s' уже существует!\nЗаменить?", name.GetString());
            // Any answer but OK leaves before a file is written; after an OK one match is enough
            // and the search stops.
            if (Ask(text, MB_ICONQUESTION | MB_OKCANCEL) != IDOK)
                return;
            break;
        }
    }
    // Saving always uses the suffix of the dialog's own kind, even while the list shows another
    // kind's profiles. The folder is created before the write; if it exists already, the call
    // fails without effect and its result is not needed.
    const CString path = ProfilePath(name, CurrentSuffix());
    ::CreateDirectory(CAddress::KORVANE_FOLDER() + ProfileFolder(m_bUsage), nullptr);
    bool saved = false;
    const int kind = Kind();
    // The kind is tested before the usage, because jitter and cable files hold m_One followed by
    // their own block, while other files hold one structure alone.
    if (IsJitterKind(kind)) {
        tagProfileJT p{m_One, m_Jitter};
        saved = CL::SaveIniFileFullFN(path, &p, sizeof p);
    } else if (IsCableKind(kind)) {
        tagProfileCable p{m_One, m_Cable};
        saved = CL::SaveIniFileFullFN(path, &p, sizeof p);
    } else if (m_bUsage < 2) {
        const CString norms = Norms92Path();
        // The r92 part is refreshed from Setup92.ini just before the write, so the profile carries
        // the norms as they stand in that file. OnBtnLoad writes them back there.
        CGlobals::ReadFile92(&norms, &m_One.r92);
        saved = CL::SaveIniFileFullFN(path, &m_One, sizeof m_One);
    } else {
        const CString norms = Norms92Path();
        CGlobals::ReadFile92(&norms, &m_Two.r92);
        saved = CL::SaveIniFileFullFN(path, &m_Two, sizeof m_Two);
    }
    if (saved)
        LoadListbox();
    // The two mask choices lie in files of their own beside the profile, named by its full path
    // with DnMask or UpMask appended.
    for (int up = 0; up < 2; ++up) {
        CString choice;
        m_pGlobals->LoadAFPGaugeIniFile(up, choice);
        WriteMaskChoiceFile(path + (up ? u"UpMask" : u"DnMask"), choice);
    }
    if (saved) {
        text.Format(u"Конфигурация '%s' сохранена", name.GetString());
        Ask(text, MB_ICONEXCLAMATION);
    }
}

void CLoadSaveDlg::OnBtnLoad() {
    const CString name = SelectedName();
    CString text;
    if (m_List.GetCurSel() < 0) {
        Ask(u"Необходимо выбрать конфигурацию", MB_ICONHAND);
        return;
    }
    text.Format(u"Вы действительно хотите загрузить\nконфигурацию '%s' ?", name.GetString());
    if (Ask(text, MB_ICONQUESTION | MB_OKCANCEL) != IDOK)
        return;
    // The list's suffix is used here and not CurrentSuffix, so that a profile listed from another
    // kind is found under its own file name.
    const CString path = ProfilePath(name, m_ListSuffix);
    const int kind = Kind();
    bool read = false;
    if (IsJitterKind(kind)) {
        // Each branch reads into a local record and copies it to the members only on success, so a
        // failed read leaves the buffers as they were.
        tagProfileJT p{};
        if ((read = CL::ReadIniFileFullFN(path, &p, sizeof p, true))) {
            m_One = p.p;
            m_Jitter = p.jt;
        }
    } else if (IsCableKind(kind)) {
        tagProfileCable p{};
        if ((read = CL::ReadIniFileFullFN(path, &p, sizeof p, true))) {
            m_One = p.p;
            m_Cable = p.as;
        }
    } else if (m_bUsage < 2) {
        tagProfile1 p{};
        if ((read = CL::ReadIniFileFullFN(path, &p, sizeof p, true))) {
            m_One = p;
            // The norms are also kept in Setup92.ini, where saving reads them from, so a loaded
            // profile has to update that file too.
            CL::SaveIniFileFullFN(Norms92Path(), &m_One.r92, sizeof m_One.r92);
        }
    } else {
        tagProfile2 p{};
        if ((read = CL::ReadIniFileFullFN(path, &p, sizeof p, true))) {
            m_Two = p;
            CL::SaveIniFileFullFN(Norms92Path(), &m_Two.r92, sizeof m_Two.r92);
        }
    }
    // Leaves before OnSave, so the live set-up is not touched by a file that could not be read.
    if (!read) {
        Ask(u"НЕ удалось загрузить выбранную конфигурацию!", MB_ICONHAND);
        return;
    }
    // Has to be set before OnSave, which copies the cable and jitter blocks only while this flag
    // is set.
    m_bLoaded = 1;
    for (int up = 0; up < 2; ++up) {
        CString choice = ReadMaskChoiceFile(path + (up ? u"UpMask" : u"DnMask"));
        m_pGlobals->SaveAFPGaugeIniFile(up, choice);
    }
    OnSave();
    m_bLoaded = 0;
    // Ends in OnClose, so the dialog closes with the cancel result after a successful load as
    // well.
    SendMessage(WM_CLOSE);
}

void CLoadSaveDlg::OnSave() {
    CGlobals& g = *m_pGlobals;
    // The extra blocks are written only after a load, only for their own kind and only if they
    // differ from the live ones.
    if (m_bLoaded) {
        if (IsCableKind(Kind()) && g.m_pASetup && std::memcmp(g.m_pASetup, &m_Cable, sizeof m_Cable) != 0)
            *g.m_pASetup = m_Cable;
        if (IsJitterKind(Kind()) && g.m_pJTSetup && std::memcmp(g.m_pJTSetup, &m_Jitter, sizeof m_Jitter) != 0)
            std::memcpy(g.m_pJTSetup, &m_Jitter, sizeof m_Jitter);
    }
    ApplyProfile(g, m_bUsage, m_One, m_Two);
    m_bLoaded = 0;
}

void CLoadSaveDlg::OnBtnDel() {
    if (m_List.GetCurSel() < 0) {
        Ask(u"Необходимо выбрать конфигурацию", MB_ICONHAND);
        return;
    }
    const CString name = SelectedName();
    CString text;
    if (SameProfileName(name, kDefaultProfile)) {
        text.Format(u"Запрещено удалять\nконфигурацию '%s' !", name.GetString());
        Ask(text, MB_ICONHAND);
        return;
    }
    text.Format(u"Вы действительно хотите удалить\nконфигурацию '%s' ?", name.GetString());
    // Only a Yes deletes: closing the box in any other way keeps the profile.
    if (Ask(text, MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    const CString path = ProfilePath(name, CurrentSuffix());
    // The list is rebuilt only when the file is really gone; otherwise the selection stays where
    // it was.
    if (CL::FileExists(path) != 0 && ::DeleteFile(path)) {
        LoadListbox();
        m_List.SetCurSel(0);
    }
}

BOOL CLoadSaveDlg::PreTranslateMessage(MSG* msg) {
    // Swallows Return, so that typing a name and pressing it neither triggers a button nor ends
    // the dialog.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
        return TRUE;
    if ((msg->message == WM_KEYDOWN && msg->wParam == VK_F1) || msg->message == WM_HELP) {
        CL::PM_ExecuteHelp(u"WinConfig");
        return TRUE;
    }
    const BOOL handled = CDialog::PreTranslateMessage(msg);
    // Save is available only for the usage the dialog opened with, as that is the one the live
    // set-up is in. The state is set again after each message that gets this far; the handle test
    // covers messages that come before the controls are bound.
    if (m_Save.m_hWnd)
        m_Save.EnableWindow(m_bUsage == m_bUsageAtOpen);
    return handled;
}

void CLoadSaveDlg::OnClose() {
    // A message box still open is closed first, so that it does not outlive the dialog that asked
    // the question.
    if (m_pMessageBox && m_pMessageBox->m_hWnd)
        m_pMessageBox->SendMessage(WM_CLOSE);
    CDialog::OnCancel();
}

void CLoadSaveDlg::OnPaint() {
    // Nothing is drawn, but constructing the paint context validates the window; without it
    // Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
}
