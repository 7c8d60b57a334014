// The commander's main window: construction, settings, identity, captions,
// keys and tear-down.
#include "VN4DlgV.h"

#include "Address.h"
#include "CL.h"
#include "DataD.h"
#include "E1Data.h"
#include "CmdHelp.h"
#include "Globals.h"
#include "HeFo.h"
#include "GlobalsReports.h"
#include "JTF.h"
#include "LF.h"
#include "MTJ.h"
#include "MainSource.h"
#include "SpAnalog.h"
#include "VN4App.h"
#include "VoiceStore.h"

#include <platform/registry.h>

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CVN4DlgV, CBDialog)

BEGIN_MESSAGE_MAP(CVN4DlgV, CBDialog)
    ON_COMMAND(CVN4DlgV::IDC_IMPORT, &CVN4DlgV::OnImport)
    ON_COMMAND(CVN4DlgV::IDC_ARCHIVE, &CVN4DlgV::OnArchive)
    ON_COMMAND(CVN4DlgV::IDC_REPORTS, &CVN4DlgV::OnReportsBrowser)
    ON_COMMAND(CVN4DlgV::ID_HEAD_FOOT, &CVN4DlgV::OnHeadFoot)
    ON_COMMAND(CVN4DlgV::IDC_UNLOAD, &CVN4DlgV::OnUnload)
    ON_COMMAND(CVN4DlgV::IDC_DELETE, &CVN4DlgV::OnDelete)
    ON_COMMAND(CVN4DlgV::IDC_ANALYSIS, &CVN4DlgV::OnAnalysis)
    ON_COMMAND(CVN4DlgV::IDC_TABLES, &CVN4DlgV::OnTables)
    ON_COMMAND(CVN4DlgV::IDC_NORMS, &CVN4DlgV::OnNorms)
    ON_COMMAND(CVN4DlgV::IDC_IMPULS, &CVN4DlgV::OnImpuls)
    ON_COMMAND(CVN4DlgV::IDC_JITTER, &CVN4DlgV::OnJitter)
    ON_COMMAND(CVN4DlgV::IDC_SINMICDYN, &CVN4DlgV::OnSinMicDyn)
    ON_COMMAND(CVN4DlgV::ID_SCREEN_SETUP, &CVN4DlgV::OnScreenSetup)
    ON_COMMAND(CVN4DlgV::ID_HELP_MAIN, &CVN4DlgV::OnHelpMain)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

namespace {

constexpr WPARAM kVkF6 = 0x75;
constexpr WPARAM kVkF7 = 0x76;

struct FontSpec {
    int height, width, weight;
    BYTE family;
    const TCHAR* face;
};
// The row number is the font's index: row i becomes m_pFonts[i] and reaches the views through
// SetFontTable, so rows must not be reordered. A width of 0 leaves the choice of width to the font
// mapper.
const FontSpec kFonts[CVN4DlgV::kFontCount] = {
    {11, 0, 400, DEFAULT_PITCH, u"Tahoma"},     {11, 0, 400, DEFAULT_PITCH, u"Tahoma"},
    {11, 0, 600, FF_SWISS, u"Tahoma"},          {9, 4, 600, DEFAULT_PITCH, u"Tahoma"},
    {16, 0, 700, DEFAULT_PITCH, u"Tahoma"},     {12, 0, 500, FF_MODERN, u"Courier New"},
    {12, 6, 400, FF_SWISS, u"Tahoma"},          {12, 9, 600, FF_MODERN, u"Courier New"},
    {12, 0, 600, FF_MODERN, u"Courier New"},    {12, 0, 400, FF_SWISS, u"Tahoma"},
    {12, 0, 600, FF_SWISS, u"Tahoma"},
};

CString ProgramFile(LPCTSTR name) {
    return CAddress::KORVANE_FOLDER() + u"\\" + name;
}

// "Y"/"y" true, "N"/"n" false, anything else unchanged.
void ReadYesNo(const char* key, const CString& file, std::uint8_t& flag) {
    CString value;
    const CString none;
    CL::ReadFileString(key, &file, &none, value, true);
    if (value.IsEmpty())
        return;
    if (value[0] == u'Y' || value[0] == u'y')
        flag = 1;
    else if (value[0] == u'N' || value[0] == u'n')
        flag = 0;
}

} // namespace

// A function static, so the values outlive the window and would be shared by a second one.
CVN4DlgV::AnalysisMemory& CVN4DlgV::Remembered() {
    static AnalysisMemory memory;
    return memory;
}

CString CVN4DlgV::ProgramTitle() {
    return CString(vn4::kProgramTitle);
}

// Creates the source and the globals and points the globals at records inside this window, so the
// globals must not outlive it. The set-up record, the fonts and the measurement objects do not
// exist yet; OnInitDialog makes them.
CVN4DlgV::CVN4DlgV(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, LPCTSTR commandLine)
    : CBDialog(parent, templateId, menuId, toolbarId, nullptr), m_strCommandLine(commandLine ? commandLine : u"") {
    // A small window, not a full-screen view.
    m_bFullScreen = 0;
    m_pSource = new (std::nothrow) CMainSource();
    // Each allocation is checked with its own number above kMemBase, which tells the failures
    // apart. Keep the numbers distinct when adding one.
    CL::_CHECK_MEM(m_pSource, kMemBase + 1);
    m_pGlobals = new (std::nothrow) CGlobals(m_pSource);
    CL::_CHECK_MEM(m_pGlobals, kMemBase + 2);
    std::memset(&m_Q5Data, 0, sizeof m_Q5Data);
    CGlobals& g = *m_pGlobals;
    g.m_pGeneralReg = &m_GeneralReg;
    g.m_pJTSetup = &m_JTSetup;
    g.m_pQ5Data = &m_Q5Data;
    g.m_pPromCoff = &m_PromCoff;
    g.m_pStoredStart = &m_stStart;
    g.m_pMeasStart = &m_stStart2;
    g.m_pLiveStart = &m_stStart3;
    // These four structures lie in raw blocks of the window. Each block must be at least as large
    // as the structure it is read as.
    g.m_pDistortionOut = reinterpret_cast<tagDistortionStructOut*>(m_Block40);
    g.m_pIndicators = reinterpret_cast<tagIndicatorsControl*>(m_Block12a);
    g.m_pJitterControl = reinterpret_cast<tagJitterControl*>(m_Block12b);
    g.m_pASetup = reinterpret_cast<tagASetupStruct*>(m_Block48);
    // Source and globals share one mode variable; the measurement objects made in OnInitDialog are
    // tied to it as well.
    m_pSource->m_pMode = &g.m_Mode;
    m_pOpenView = nullptr;
    m_nSecCount[0] = m_nSecCount[1] = 0;
    const CString defaults = ProgramFile(u"default.txt");
    if (CL::FileExists(defaults)) {
        ReadYesNo("PaintDelta", defaults, g.m_PaintDelta);
        // When the file exists but has no usable RegImit entry the flag ends as 0, whereas
        // PaintDelta keeps the value it had.
        g.m_RegImit = 0;
        std::uint8_t imit = 0;
        ReadYesNo("RegImit", defaults, imit);
        g.m_RegImit = imit;
    }
}

CVN4DlgV::~CVN4DlgV() {
    // Usually a repeat, since DestroyWindow has freed everything already; m_bFreed turns it into
    // nothing. It matters for a window that was never opened.
    FreeAll();
    // The reports read no headers of a state that is gone.
    SetHeFoGlobals(nullptr);
}

BOOL CVN4DlgV::DestroyWindow() {
    // Must run while the window still has its handle, because the messages it may leave in the
    // queue are addressed to that handle.
    FreeAll();
    // The data core's boxes and log lines still queued (a write that failed
    // while the session was put away) go with the window: shown and freed
    // now, not dropped with their texts.
    MSG m;
    // Takes out one kind of message and leaves the rest queued. The handle is tested on each pass,
    // as handling a message may end the window.
    while (m_hWnd && ::PeekMessage(&m, m_hWnd, WM_MESSAGE_BOX, WM_MESSAGE_BOX, PM_REMOVE))
        WindowProc(m.message, m.wParam, m.lParam);
    while (m_hWnd && ::PeekMessage(&m, m_hWnd, WM_LOG_LINE, WM_LOG_LINE, PM_REMOVE))
        WindowProc(m.message, m.wParam, m.lParam);
    return CBDialog::DestroyWindow();
}

void CVN4DlgV::DoDataExchange(CDataExchange* dx) {
    CBDialog::DoDataExchange(dx);
}

int CVN4DlgV::SetFormPositions() {
    return CBDialog::SetFormPositions();
}

// The order matters: the set-up record before the settings are read into it, the identity before
// the calibration values taken from it, and the fonts and globals before the base class
// initialises. Buttons are enabled at the very end.
BOOL CVN4DlgV::OnInitDialog() {
    CGlobals& g = *m_pGlobals;
    m_pSetup = new (std::nothrow) tagVN4Setup{};
    CL::_CHECK_MEM(m_pSetup, kMemBase + 3);
    // The globals see the same memory under another type, so the two layouts have to agree.
    g.m_pHostState = reinterpret_cast<tagHostState*>(m_pSetup);
    std::memset(m_pSource->m_CanalData, 0, sizeof m_pSource->m_CanalData);
    std::memset(&m_pSource->m_TwoCanalData, 0, sizeof m_pSource->m_TwoCanalData);
    g.SetGeneralSetupData(&m_GeneralReg);
    ReadSettings();
    LoadIdentity(nullptr);
    // LoadIdentity has just settled m_PromCoff, from the identity file or from the standard
    // values. Taken earlier, these factors would be out of date.
    g.m_Calibr[0] = double(m_PromCoff.fDACAttMatched);
    g.m_Calibr[1] = double(m_PromCoff.fADCAttHigh);
    m_pSource->SetCanalsON();
    for (int i = 0; i < kFontCount; ++i) {
        if (m_pFonts[i])
            continue;
        const FontSpec& f = kFonts[i];
        m_pFonts[i] = new (std::nothrow) CFont();
        // The font's index is part of its number: font 3 reports kMemBase + 13, and the eleven
        // fonts use 10 to 20.
        CL::_CHECK_MEM(m_pFonts[i], kMemBase + 10 + i);
        m_pFonts[i]->CreateFont(f.height, f.width, 0, 0, f.weight, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, f.family, f.face);
    }
    g.SetFontTable(m_pFonts);
    g_HeFo.Clear();
    g_HeFo.bLoaded = false;
    SetHeFoGlobals(m_pGlobals);
    InstallHtmlHelp();
    CBDialog::OnInitDialog();
    SetWindowText(ProgramTitle());
    // Runs before the JTF and MTJ objects are made, which is why it tests their pointers.
    ShowSessionTexts();

    m_pSpectrSgn = new (std::nothrow) CSpectrSgn(4096);
    CL::_CHECK_MEM(m_pSpectrSgn, kMemBase + 4);
    m_pSpAnalog = new (std::nothrow) CSpAnalog();
    CL::_CHECK_MEM(m_pSpAnalog, kMemBase + 5);
    m_pJTF = new (std::nothrow) CJTF();
    CL::_CHECK_MEM(m_pJTF, kMemBase + 6);
    m_pMTJ = new (std::nothrow) CMTJ();
    CL::_CHECK_MEM(m_pMTJ, kMemBase + 7);
    m_pSpectrSgn->m_pMode = &g.m_Mode;
    m_pSpAnalog->m_pMode = &g.m_Mode;
    // The globals only borrow these two; FreeAll clears both pointers there before it deletes the
    // objects.
    g.m_pSpectrSgn = m_pSpectrSgn;
    g.m_pSpAnalog = m_pSpAnalog;
    m_pJTF->m_pGlobals = m_pGlobals;
    m_pMTJ->m_pGlobals = m_pGlobals;
    m_pJTF->m_pMode = &g.m_Mode;
    m_pMTJ->m_pMode = &g.m_Mode;

    SetFormPositions();
    m_bFirstProcess = m_bFirstProcA = true;
    SetNormsCaption();
    SetButtonCaptions();
    ModifyStyle(WS_MAXIMIZEBOX, WS_MINIMIZEBOX);

    // The address: at most 15 characters and the terminator; a longer
    // argument is no address.
    std::memset(m_szAddress, 0, sizeof m_szAddress);
    CString line = m_strCommandLine;
    line.Trim();
    if (line.GetLength() < kAddressChars)
        std::copy_n(static_cast<LPCTSTR>(line), line.GetLength(), m_szAddress);
    m_strAddress = m_szAddress;
    // The import is posted so that it starts after this function has returned and the window is
    // complete.
    if (!m_strAddress.IsEmpty())
        PostMessage(WM_COMMAND, IDC_IMPORT, 0);

    // Only the object is made here, with no window behind it. OnClose therefore tests its handle
    // before sending anything.
    m_pBoxOwner = new (std::nothrow) CWnd();
    CL::_CHECK_MEM(m_pBoxOwner, kMemBase + 8);
    EnableButtons();
    return TRUE;
}

// ---- Settings -------------------------------------------------------------------------

void CVN4DlgV::ReadSettings() {
    CGlobals& g = *m_pGlobals;
    // Each registration kind has its own folder, so changing bRegKind changes which GenSetup.ini
    // is read and written.
    const CString folder = CDataD::thINI_FOLDERS(m_GeneralReg.bRegKind);
    if (!CL::ReadIniFile(folder + u"GenSetup.ini", m_pSetup, sizeof *m_pSetup))
        vn4::SetDefaultSetup(*m_pSetup);
    // Applied to a record from the file and to the defaults alike, and before the channel setting
    // is taken from it.
    vn4::NormaliseSetup(*m_pSetup, g.IsRegImitDelay(), g.IsRegAnalog());
    m_pSource->m_bCanals = m_pSetup->bCanals;
    // The jitter set-up comes from the current folder when the kind is a JT one, otherwise from
    // folder 5. SaveSettings uses the same rule; change both together.
    const CString jt = g.IsRegJT() ? folder : CString(CDataD::thINI_FOLDERS(5));
    // Read into a local first, so a failed read cannot leave m_JTSetup half overwritten.
    tagJTSetup read{};
    if (CL::ReadIniFile(jt + u"JTSetup.ini", &read, sizeof read))
        m_JTSetup = MendJTSetup(read);
    else
        m_JTSetup = vn4::DefaultJTSetup();
}

void CVN4DlgV::SaveSettings() {
    // There is nothing to save before OnInitDialog has made the set-up record.
    if (!m_pSetup || !m_pGlobals)
        return;
    const CString folder = CDataD::thINI_FOLDERS(m_GeneralReg.bRegKind);
    // The folder may not exist yet. It is created by its full path, while the save below takes the
    // name relative to the program folder. A failed save is reported and the next file is still
    // tried.
    CL::MyCreateDirectory(CAddress::KORVANE_FOLDER() + u"\\" + folder);
    if (!CL::SaveIniFile(folder + u"GenSetup.ini", m_pSetup, sizeof *m_pSetup))
        ::MessageBox(nullptr, u"Cannot save General Setup file", ProgramTitle(), MB_OK);
    const CString jt = m_pGlobals->IsRegJT() ? folder : CString(CDataD::thINI_FOLDERS(5));
    CL::MyCreateDirectory(CAddress::KORVANE_FOLDER() + u"\\" + jt);
    if (!CL::SaveIniFile(jt + u"JTSetup.ini", &m_JTSetup, sizeof m_JTSetup))
        ::MessageBox(nullptr, u"Cannot save _JT_SETUP_FILE", ProgramTitle(), MB_OK);
}

// Loads the device identity, then makes sure that usable coefficients are in place whatever the
// file held. The result says only whether the file was accepted: one with a serial number but bad
// coefficients still returns true, with the standard coefficients set.
bool CVN4DlgV::LoadIdentity(LPCTSTR folder) {
    std::memset(&m_Q5Data, 0, sizeof m_Q5Data);
    const CString file = thEPROM_INI_FILENAME(folder);
    bool taken = false;
    // A missing file, a failed read or a serial number of 0 all count as no identity, and the
    // record is cleared again.
    if (CL::FileExists(file) && CL::ReadIniFileFullFN(file, &m_Q5Data, sizeof m_Q5Data, true) &&
        m_Q5Data.usSerial != 0) {
        m_PromCoff = m_Q5Data.coff;
        m_pGlobals->m_IdentityFlag = BYTE(reinterpret_cast<const BYTE*>(&m_Q5Data)[9] & 1);
        taken = true;
    } else {
        std::memset(&m_Q5Data, 0, sizeof m_Q5Data);
    }
    // The date is stored with its bitwise complement as a check: 0x1234 needs 0xEDCB. The cast to
    // WORD is needed because ~ works on int and would set the upper bits as well.
    const bool valid = m_PromCoff.usMustBeZero == 0 && WORD(~m_PromCoff.usDate) == m_PromCoff.usNotDate;
    if (!taken || !valid)
        SetPromCoffStandard(&m_PromCoff);
    return taken;
}

// ---- Buttons and texts ---------------------------------------------------------------------

namespace {
// A control that the template lacks is passed over.
void Enable(CWnd* w, UINT id, bool on) {
    if (CWnd* c = w->GetDlgItem(id))
        c->EnableWindow(on);
}
void Caption(CWnd* w, UINT id, const TCHAR* text) {
    if (CWnd* c = w->GetDlgItem(id))
        c->SetWindowText(text);
}
} // namespace

void CVN4DlgV::EnableButtons() {
    // May be called before the controls exist or after tear-down; it then does nothing.
    if (!m_pSetup || !m_hWnd || !GetDlgItem(IDC_ARCHIVE) || !m_pGlobals)
        return;
    CGlobals& g = *m_pGlobals;
    Enable(this, IDC_IMPULS, g.ImpulsIsPossible());
    Enable(this, IDC_TABLES, g.TableIsPossible());
    Enable(this, IDC_ANALYSIS, g.ProcessIsPossible());
    Enable(this, IDC_JITTER, g.JitterIsPossible());
    Enable(this, IDC_SINMICDYN, g.SinMicDynIsPossible());
    // Jitter transfer and analog sessions offer neither tables nor analysis by themselves, so they
    // are counted as loaded separately.
    const bool loaded = g.TableOrProcessIsPossible() || m_pSource->IsSavedJT() || m_pSource->IsSavedAnalog();
    Enable(this, IDC_NORMS, loaded);
    Enable(this, IDC_UNLOAD, loaded);
    // Deleting needs a folder on disk besides loaded data.
    Enable(this, IDC_DELETE, loaded && !g.m_SessionFolder.IsEmpty());
    // Import is the opposite of unload: a loaded session has to go before another can come in.
    Enable(this, IDC_IMPORT, !loaded);
    bool reports = false;
    if (!g.m_SessionFolder.IsEmpty()) {
        CString folder = g.m_SessionFolder;
        // Reports lie in a parallel tree: "Q5Archive\S1" has its reports in
        // "Q5Archive\Reports\S1". The button needs that folder to hold more than empty files.
        folder.Replace(u"Q5Archive\\", u"Q5Archive\\Reports\\");
        reports = CL::FolderExists(folder) && CL::GetFilesLengthSimple(folder) > 0;
    }
    Enable(this, IDC_REPORTS, reports);
    Enable(this, IDC_ARCHIVE, true);
}

void CVN4DlgV::SetButtonCaptions() {
    if (!m_hWnd)
        return;
    const TCHAR* impuls = u"Импульс";
    const TCHAR* jitter = u"Джиттер";
    const TCHAR* tables = u"Отчет";
    const TCHAR* voice = u"ТЧ";
    // Analog sessions reuse the same buttons for other views, hence the other captions. The test
    // below comes later and so overrides the jitter caption set here.
    if (m_pSource->IsSavedAnalog()) {
        jitter = u"Спектр";
        if (!m_pSource->IsSavedA_E())
            impuls = u"АЧХ";
        tables = u"-";
        voice = u"-";
    }
    if (m_pSource->IsSavedA_R())
        jitter = u"Рефлект.";
    Caption(this, IDC_IMPULS, impuls);
    Caption(this, IDC_JITTER, jitter);
    Caption(this, IDC_ANALYSIS, u"Анализ");
    Caption(this, IDC_TABLES, tables);
    Caption(this, IDC_SINMICDYN, voice);
}

void CVN4DlgV::SetNormsCaption() {
    if (!m_hWnd)
        return;
    const TCHAR* text = u"Нормы";
    // The last matching test wins: analog goes before MTJ, and MTJ before JTF.
    if (m_pSource->IsSavedJTF())
        text = u"JTF";
    if (m_pSource->IsSavedMTJ())
        text = u"MTJ";
    if (m_pSource->IsSavedAnalog())
        text = u"Г/И";
    Caption(this, IDC_NORMS, text);
}

void CVN4DlgV::ShowSessionTexts() {
    if (!m_hWnd || !m_pGlobals)
        return;
    CGlobals& g = *m_pGlobals;
    const bool jt = m_pSource->IsSavedJT();
    const bool analog = m_pSource->IsSavedAnalog();
    // Nothing loaded: the lines get blanks, which wipes the texts of the previous session.
    if (!g.TableOrProcessIsPossible() && !jt && !analog) {
        for (UINT id : {IDC_LINE1, IDC_LINE2, IDC_LINE3})
            Caption(this, id, u"   ");
        return;
    }
    CString time;
    const UINT larger = std::max(m_nSecCount[0], m_nSecCount[1]);
    // Under 60 seconds there is no whole minute to show. Jitter transfer and analog sessions skip
    // this limit, as the two channel counts need not describe them.
    if (larger < 60 && !jt && !analog) {
        time = u"  ";
    } else {
        // The longer channel gives the length, but a stored JTF or MTJ run supplies its own.
        __int64 length = larger;
        if (m_pSource->IsSavedJTF() && m_pJTF)
            length = m_pJTF->JTSecCountSt();
        else if (m_pSource->IsSavedMTJ() && m_pMTJ)
            length = m_pMTJ->JTSecCountSt();
        CString lengthText;
        CL::PMGetDayHourMin(length, lengthText, false);
        // No length text: the line's present contents are read back, so the caption set below
        // leaves them as they were.
        if (lengthText.IsEmpty()) {
            if (CWnd* c = GetDlgItem(IDC_LINE3))
                c->GetWindowText(time);
        } else {
            CString start;
            CL::PMDateTimeFormat(&m_stStart, start, 4);
            time = u"[ " + start + u"  " + lengthText + u" ]";
        }
    }
    Caption(this, IDC_LINE3, time);
    Caption(this, IDC_LINE1, CString(u"Zentor Q-5 №") + GetSessionSerial(g) + u"  ");
    const int kind = m_pSource->GetRegSTCD();
    // The range test guards the lookup by kind; a value outside 0 to 11 shows the word for
    // incorrect instead.
    CString name = kind >= 0 && kind <= 11 ? CString(CDataD::thAllRegBg(kind)) : CString(u"НЕКОРРЕКТНО");
    if (g.m_Mode == 12) {
        // In mode 12 the name is followed by the number of archive folders, with a noun chosen to
        // suit that number.
        const int n = int(g.m_ArchiveFolders.GetSize());
        CString joined;
        joined.Format(u" за %d %s ", n, static_cast<LPCTSTR>(E1Data::NSeans(n)));
        name += joined;
    }
    Caption(this, IDC_LINE2, name);
}

void CVN4DlgV::CloseOpenView() {
    // Sent, so the view has dealt with the close before this returns. m_pOpenView has to be null
    // or point to a live object, because its handle is read before IsWindow can judge it.
    if (m_pOpenView && ::IsWindow(m_pOpenView->m_hWnd))
        m_pOpenView->SendMessage(WM_CLOSE);
}

// ---- Keys, commands, closing -------------------------------------------------------------------

BOOL CVN4DlgV::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYUP)
        return TRUE;
    if (msg->message == WM_KEYDOWN) {
        // Swallowed here, so Enter and Escape cannot reach the dialog's default handling and close
        // the main window.
        if (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)
            return TRUE;
        if (msg->wParam == kVkF6) {
            m_dwF6Tick = ::GetTickCount();
            m_bF6 = true;
        } else if (msg->wParam == kVkF7) {
            // F7 counts only within kCalibrWindowMs of the last F6 and with a known serial number.
            // The unsigned difference survives the wrap of the tick counter: 0xFFFFFFF0 to
            // 0x00000010 gives 32 ms.
            if (m_bF6 && ::GetTickCount() - m_dwF6Tick <= kCalibrWindowMs && m_Q5Data.usSerial != 0)
                ToFileReportCalibr(&m_Q5Data);
            // One F6 serves one F7, in time or not; another report needs F6 again.
            m_bF6 = false;
        }
    }
    return CBDialog::PreTranslateMessage(msg);
}

BOOL CVN4DlgV::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = LOWORD(w);
    // IDOK stops here, otherwise the base class could close the main window.
    if (id == IDOK)
        return TRUE;
    // This command has no entry in the message map, so it is routed by hand.
    if (id == ID_ANALYSER_SETUP) {
        OnAnalyserSetup();
        return TRUE;
    }
    return CBDialog::OnCommand(w, l);
}

void CVN4DlgV::OnClose() {
    // Any box still owned by this window is closed first, then the registry value naming the
    // device in work is emptied.
    if (m_pBoxOwner && m_pBoxOwner->m_hWnd)
        m_pBoxOwner->SendMessage(WM_CLOSE);
    vn4::SetDeviceInWork(u"");
    CBDialog::OnClose();
}

// ---- Tear-down --------------------------------------------------------------------------------

void CVN4DlgV::FreeAll() {
    // Called from both DestroyWindow and the destructor; the flag lets the first call do the work
    // and keeps the second off freed objects.
    if (m_bFreed)
        return;
    m_bFreed = true;
    CViewDir::DestroyDirTree();
    if (m_pGlobals) {
        m_pGlobals->m_P862Files.RemoveAll();
        // The session is unloaded while the source, the globals and the measurement objects all
        // still exist.
        UnloadAll(true);
        m_pGlobals->m_pSpectrSgn = nullptr;
        m_pGlobals->m_pSpAnalog = nullptr;
    }
    delete m_pSpectrSgn;
    m_pSpectrSgn = nullptr;
    delete m_pSpAnalog;
    m_pSpAnalog = nullptr;
    if (m_pGlobals) {
        // An empty table goes to the globals before the fonts are deleted, so no view can pick up
        // a dead font.
        CFont* none[kFontCount] = {};
        m_pGlobals->SetFontTable(none);
    }
    for (CFont*& f : m_pFonts) {
        delete f;
        f = nullptr;
    }
    // m_pSetup exists only once the dialog was initialised, so a window that never opened does not
    // overwrite the stored settings. Saving also asks the globals for the kind, so it has to come
    // before the deletions below.
    if (m_pGlobals && m_pSetup) {
        if (!CL::SaveIniFile(u"GenReg.ini", &m_GeneralReg, sizeof m_GeneralReg))
            ::MessageBox(nullptr, u"Cannot save General Reg file", ProgramTitle(), MB_OK);
        SaveSettings();
    }
    if (m_pGlobals)
        m_pGlobals->m_pHostState = nullptr;
    delete m_pSetup;
    m_pSetup = nullptr;
    delete m_pSource;
    m_pSource = nullptr;
    delete m_pGlobals;
    m_pGlobals = nullptr;
    delete m_pMTJ;
    m_pMTJ = nullptr;
    delete m_pJTF;
    m_pJTF = nullptr;
    delete m_pBoxOwner;
    m_pBoxOwner = nullptr;
    vn4::FreeHeadFootBuffer();
}
