/*
 * Builds the program's main screen: a table of commands with optional gates and a way to open a
 * window or run a dialog, drawn as buttons and started through RunCommand. One window runs modally
 * at a time; a command that arrives meanwhile is noted in m_Pending and run by TakePending
 * afterwards. WindowProc hands application messages to the host first, then passes on what
 * concerns the open window in m_pOpen, and keeps the last frames so that a pause can hold them.
 * Free functions choose the window that suits the registration and apply the settings a dialog
 * changed.
 */
#include "HostWindows.h"

#include "CommonD.h"

namespace q5host {

// The row order is the order of the buttons on the screen, and a last value of false keeps a row
// off it. Lambdas that capture this tie the table to this object's address, so the screen must not
// be moved or copied while it is in use.
CHostMainScreen::CHostMainScreen(CGlobals* g, q5::WindowHandler* host, std::function<void(const std::u16string&)> log)
    : m_pGlobals(g), m_pHost(host), m_Log(std::move(log)) {
    // The gates of the central state; a row without one is always open.
    m_Table.push_back({ID_SEND_ERRORS_WND, u"Вставка ошибок",
                       [](CGlobals& gl) { return gl.SendErrorsDlgIsPossible(); },
                       MeasurementWindow<CSendErrors>(q5host::kSendErrorsTemplate), {}});
    m_Table.push_back({ID_TEST_ABCD_WND, u"Тест CAS", [](CGlobals& gl) { return gl.TestABCDIsPossible(); },
                       MeasurementWindow<CTestABCD>(q5host::kTestABCDTemplate), {}});
    m_Table.push_back({ID_TEST_SISA_WND, u"Тест Si/Sa", [](CGlobals& gl) { return gl.TestSISAIsPossible(); },
                       MeasurementWindow<CTestSISA>(q5host::kTestSISATemplate), {}});
    m_Table.push_back({ID_VIEW_CYCLE_WND, u"Просмотр цикла",
                       [](CGlobals& gl) { return gl.ViewCycleIsPossible(); },
                       MeasurementWindow<CViewCycle>(q5host::kViewCycleTemplate), {}});
    // The analysis window opens at the newest record, or where the interval window left it.
    m_Table.push_back({ID_PROCESS_WND, u"Анализ",
                       [](CGlobals& gl) { return CableTimeSeriesKind(gl) != 0 || gl.ProcessIsPossible(); },
                       [this](CGlobals* gl) -> CBDialog* {
                           // The cable registrations show their time series.
                           if (CableTimeSeriesKind(*gl))
                               return MakeCableProcAWindow(gl, kMeasurementToolBar, m_CablePlace.second,
                                                           m_CablePlace.interval);
                           CBDialog* w = MakeProcessWindow(gl, kMeasurementToolBar, m_ProcessCursor,
                                                           m_ProcessInterval);
                           // The stored place is good for one opening: once it is passed on, both
                           // values return to -1, so a later opening does not start from it again.
                           m_ProcessCursor = m_ProcessInterval = -1;
                           return w;
                       },
                       {}});
    m_Table.push_back({ID_DISTORTION_WND, u"Ввод искажений",
                       [](CGlobals& gl) { return gl.DistortionIsPossible(); },
                       MeasurementWindow<CDistortion>(q5host::kDistortionTemplate), {}});
    // These rows need a globals object, since the JTF and MTJ objects are built on a reference to
    // it; without one the screen lacks their commands.
    if (g) {
        m_pJTF = std::make_unique<CHostJTF>(*g);
        m_Table.push_back({kJTFWindow, u"Измерение JTF", {},
                           [this](CGlobals* gl) { return m_pJTF->MakeWindow(gl); }, {}});
        m_Table.push_back({kJTSetup, u"Настройка JTF/MTJ", {}, {},
                           [this](CGlobals* gl, CWnd* parent) { m_pJTF->RunSetup(gl, parent); }});
        m_pMTJ = std::make_unique<CHostMTJ>(*g, m_pJTF->MTJ());
        m_Table.push_back({kMTJWindow, u"Измерение MTJ", {},
                           [this](CGlobals* gl) { return m_pMTJ->MakeWindow(gl); }, {}});
    }
    m_Table.push_back({ID_TABLES_WND, u"Отчет", [](CGlobals& gl) { return gl.TableIsPossible(); },
                       TablesWindow, {}});
    m_Table.push_back({ID_JITTER_WND, u"Джиттер", [](CGlobals& gl) { return gl.JitterIsPossible(); },
                       MeasurementWindow<CDlgJitter>(q5host::kJitterTemplate), {}});
    m_Table.push_back({ID_IMPULS_WND, u"Импульс",
                       [](CGlobals& gl) { return gl.ImpulsIsPossible() || IsCableA_F(gl); },
                       PulseOrCableAfpWindow, {}});
    m_Table.push_back({kLineSetup, u"Настройка линии", [](CGlobals& gl) { return gl.PlugDlgIsPossible(); }, {},
                       RunLineSettings});
    m_Table.push_back({kTestPattern, u"Тестовая последовательность",
                       [](CGlobals& gl) { return gl.MPDlgIsPossible(); }, {}, PlainDialog<CSignalDlg>()});
    m_Table.push_back({kProfiles, u"Конфигурации", {}, {}, RunProfiles});
    m_Table.push_back({ID_GENERAL_SETUP, u"Общие настройки", {}, {}, [this](CGlobals* gl, CWnd* parent) {
                           if (RunGeneralSettings(gl, parent))
                               ColorsChanged();
                       }});
    m_Table.push_back({ID_HOST_ARCHIVE, u"Архив", {}, {}, RunArchiveBrowser});
    // A stored cable session's set-up edits its norms.
    m_Table.push_back({ID_HOST_CABLE_SETUP, u"Настройка анализа кабеля",
                       [](CGlobals& gl) {
                           return gl.IsRegAnalog() || ((gl.m_Mode & 4) && gl.m_pSource && gl.m_pSource->IsSavedAnalog());
                       },
                       {}, PlainDialog<CAnalogSetup>()});
    // This row has neither window nor dialog: RunCommand carries out the command itself, before it
    // would report a missing window.
    m_Table.push_back({ID_HOST_STOP_RECORDING, u"Стоп записи", {}, {}, {}});
    // The cable windows, below the screen's rows: opened by their commands.
    m_Table.push_back({kReflWindow, u"Рефлектометр", ReflIsPossible, MakeReflWindow, {}});
    // Must come after the ID_JITTER_WND row: it wraps that row's gate and window, and without them
    // there would be no jitter window to fall back on.
    AddCableSpectrum();
    // Windows the main screen opens by name only: the cable spectrum and
    // frequency response each in their own registrations, the interval
    // table and the norms dialog (over the result tables) as the analysis
    // window and the result tables open them.
    m_Table.push_back({ID_HOST_CABLE_SPECTRUM, u"Спектр кабеля", IsCableSpectrumKind,
                       [](CGlobals* gl) -> CBDialog* {
                           return new CSpAView(nullptr, kCableSpectrTemplate, 0, kMeasurementToolBar, gl);
                       },
                       {}, false});
    m_Table.push_back({ID_HOST_CABLE_AFC, u"АЧХ кабеля", IsCableA_F,
                       [](CGlobals* gl) -> CBDialog* {
                           return new CA_AFP(nullptr, kCableAfpTemplate, 0, kMeasurementToolBar, gl);
                       },
                       {}, false});
    // The gate is still checked for this row and the next, but RunCommand opens their windows in
    // its own way, so both actions stay empty.
    m_Table.push_back({ID_HOST_INTERVALS, u"Таблица интервалов",
                       [](CGlobals& gl) { return gl.ProcessIsPossible(); }, {}, {}, false});
    m_Table.push_back({ID_HOST_NORMS, u"Нормы", [](CGlobals& gl) { return gl.TableIsPossible(); }, {}, {},
                       false});
    // The voice-channel windows open by their commands only.
    const auto voice = [](CGlobals& gl) { return gl.SinMicDynIsPossible(); };
    for (UINT command : {UINT(ID_SINMICDYN_WND), kVoiceSpectrum})
        m_Table.push_back({command, u"Каналы ТЧ: спектр", voice,
                           MeasurementWindow<CSpectrView>(kVoiceSpectrTemplate), {}, false});
    m_Table.push_back({kVoiceResponse, u"Каналы ТЧ: АЧХ", voice, MeasurementWindow<CAFP>(kVoiceAfpTemplate),
                       {}, false});
    // Row finds these existing rows, and the null title leaves their names alone. The flag makes
    // RunWindows ask for monitor and cycle frames for as long as the window runs.
    for (UINT command : {UINT(ID_TEST_ABCD_WND), UINT(ID_TEST_SISA_WND), UINT(ID_VIEW_CYCLE_WND)})
        Row(command, nullptr).frames = true;
}

// Makes the fonts in the order in which Install reads them by index; moving an entry here without
// its partner there would put the wrong font into the globals.
void CHostFonts::Create(const HostFaces& faces) {
    struct Spec {
        int height;
        int weight;
        const char16_t* face;
    };
    // Main, plot, grid, set-up grid, mark, row, edit, report, value, tool tip, label.
    const Spec specs[kCount] = {
        {14, FW_NORMAL, faces.sans},      {11, FW_NORMAL, faces.condensed}, {12, FW_NORMAL, faces.mono},
        {11, FW_NORMAL, faces.mono},      {16, FW_BOLD, faces.sans},        {13, FW_NORMAL, faces.sans},
        {14, FW_NORMAL, faces.mono},      {12, FW_NORMAL, faces.condensed}, {18, FW_BOLD, faces.sans},
        {12, FW_NORMAL, faces.sans},      {13, FW_NORMAL, faces.condensed},
    };
    for (int i = 0; i < kCount; ++i) {
        m_fonts[size_t(i)] = std::make_unique<CFont>();
        // A negative height asks GDI to match the character height instead of the cell height: -14
        // gives 14 units for the character itself, with the internal leading on top.
        m_fonts[size_t(i)]->CreateFont(-specs[i].height, 0, 0, 0, specs[i].weight, 0, 0, 0, DEFAULT_CHARSET, 0,
                                       0, 0, 0, specs[i].face);
    }
}

// The globals get plain pointers while this object keeps the ownership, so it must outlive the
// painting that uses them. Create has to run first; before it the pointers are null.
void CHostFonts::Install(CGlobals& g) const {
    CFont* const* f = nullptr;
    std::array<CFont*, kCount> p{};
    for (int i = 0; i < kCount; ++i)
        p[size_t(i)] = m_fonts[size_t(i)].get();
    f = p.data();
    g.m_pFontMain = f[0];
    g.m_pFontPlot = f[1];
    g.m_pFontGrid = f[2];
    g.m_pFontSetupGrid = f[3];
    g.m_pFontMark = f[4];
    g.m_pFontRow = f[5];
    g.m_pFontEdit = f[6];
    g.m_pFontReport = f[7];
    g.m_pFontValue = f[8];
    g.m_pFontToolTip = f[9];
    g.m_pFontLabel = f[10];
}

// Tells the tables the session's start and its newest second. A live session takes the running
// second; a stored one counts from 0, so 60 saved seconds give 59. The caller owns the window and
// deletes it after its modal run.
CBDialog* TablesWindow(CGlobals* g) {
    auto* w = new CTables(nullptr, q5host::kTablesTemplate, 0, q5host::kMeasurementToolBar, g);
    const SYSTEMTIME* start = g->GetSysTimeStart();
    const bool live = (g->m_Mode & 1) && !(g->m_Mode & 4);
    const int seconds = live || !g->m_pSource ? g->m_LiveSec : int(g->m_pSource->GetSavedSeconds()) - 1;
    w->SetTablesTime(start ? *start : SYSTEMTIME{}, seconds);
    return w;
}

void RunLineSettings(CGlobals* g, CWnd* parent) {
    auto* dialog = new CPlugIn(parent);
    dialog->m_pGlobals = g;
    if (g && g->m_pSource)
        std::memcpy(dialog->m_CanalData, g->m_pSource->m_CanalData, sizeof dialog->m_CanalData);
    dialog->DoModal();
    delete dialog;
}

// Returns true when the dialog ended with result 1 and there are globals to take the settings. The
// registration record is copied first, because SetGeneralSetupData is then given that live record.
bool RunGeneralSettings(CGlobals* g, CWnd* parent) {
    auto dialog = std::make_unique<CGenSetup>(parent);
    dialog->m_pGlobals = g;
    dialog->DoModal();
    const bool taken = g && dialog->m_nResult == 1;
    if (taken) {
        // The copies are taken before the dialog's end writes its last tab
        // into the live record.
        if (const GeneralReg* reg = dialog->GetGeneralRegPtr(); reg && g->m_pGeneralReg)
            *g->m_pGeneralReg = *reg;
        if (g->m_pHostState)
            *g->m_pHostState = *dialog->GetGeneralDataPtr();
        if (g->m_pGeneralReg)
            g->SetGeneralSetupData(g->m_pGeneralReg);
    }
    dialog.reset();
    return taken;
}

// Runs a dialog that may edit the live set-up in place, and sends the set-up out again when it
// did. Copies taken before are compared with the state after, so the source must stay alive during
// the run.
void RunChangingSetup(CGlobals* g, CWnd* parent, const std::function<void(CGlobals*, CWnd*)>& run) {
    CMainSource* s = g ? g->m_pSource : nullptr;
    if (!s) {
        run(g, parent);
        return;
    }
    tagCanalData canal[2];
    std::memcpy(canal, s->m_CanalData, sizeof canal);
    const tagTwoCanalData two = s->m_TwoCanalData;
    const BYTE usage = s->m_bCanals;
    run(g, parent);
    // The two-port record is compared apart from the rest because SendControlBlocks is told
    // whether it changed; a change in the port data or the usage alone passes false.
    const bool twoChanged = std::memcmp(&two, &s->m_TwoCanalData, sizeof two) != 0;
    if (!twoChanged && usage == s->m_bCanals && std::memcmp(canal, s->m_CanalData, sizeof canal) == 0)
        return;
    CPlugIn::SendStructure(*g);
    g->CheckJC();
    g->CheckIndicators();
    CPlugIn::SendControlBlocks(*g, twoChanged, true, true);
    g->AfterSaveSinMicDyn(16);
    g->RestartErrorsTank();
}

// Pairs the voice-channel windows, so that a window closing with result 2 leads RunWindows to the
// other. Both spectrum commands lead to the response, which leads back to kVoiceSpectrum; 0 means
// the command has no partner.
UINT VoiceSisterOf(UINT command) {
    if (command == kVoiceResponse)
        return kVoiceSpectrum;
    if (command == kVoiceSpectrum || command == ID_SINMICDYN_WND)
        return kVoiceResponse;
    return 0;
}

// A stored session (bit 4) is judged by its source alone, even when bit 1 is set too; otherwise a
// live one (bit 1) needs registration kind 9.
bool IsCableA_F(CGlobals& g) {
    if (g.m_Mode & 4)
        return g.m_pSource && g.m_pSource->IsSavedA_F();
    return (g.m_Mode & 1) && g.m_pGeneralReg && g.m_pGeneralReg->bRegKind == 9;
}

CBDialog* PulseOrCableAfpWindow(CGlobals* g) {
    if (g && IsCableA_F(*g))
        return new CA_AFP(nullptr, kCableAfpTemplate, 0, kMeasurementToolBar, g);
    return new CImpulsDlg(nullptr, kPulseTemplate, 0, kMeasurementToolBar, g);
}

// Messages that the open window also gets once the host has handled them. WM_FTDI_PULSE_DATA is
// left out because RelayAdcBlock posts a copy of its block to the pulse window instead.
bool IsPassedOn(UINT message) {
    switch (message) {
    case WM_DATATHREAD_SECOND:
    case WM_DATATHREAD_FRAME:
    case WM_FTDI_MONITOR_FRAME:
    case WM_FTDI_CYCLE_DATA:
    case WM_FTDI_POWER_FRAME:
    case WM_FTDI_STATE:
    case WM_FTDI_WARNING:
    case WM_FTDI_JITTER_SHOT:
    case WM_FTDI_SOUND_BLOCK:
        return true;
    default:
        return false;
    }
}

// A stored session's kind replaces the live one. Without a registration record the kind is -1,
// which falls outside 6 to 9 and gives false. Kind 9 is also the one IsCableA_F accepts for a live
// session.
bool IsCableSpectrumKind(CGlobals& g) {
    int kind = g.m_pGeneralReg ? g.m_pGeneralReg->bRegKind : -1;
    if ((g.m_Mode & 4) && g.m_pSource)
        kind = g.m_pSource->GetRegSTCD();
    return kind >= 6 && kind <= 9;
}

// The window is destroyed here, while the object is still a CHostMainScreen: in the base class's
// destructor its messages would no longer reach this WindowProc.
CHostMainScreen::~CHostMainScreen() {
    if (m_hWnd)
        DestroyWindow();
}

HWND CHostMainScreen::CreateScreen() {
    CreateEx(0, AfxRegisterWndClass(0), u"Zentor Q-5", WS_POPUP | WS_VISIBLE, 0, 0,
             ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr);
    return m_hWnd;
}

// Replaces or adds the window of a command. The dialog is cleared because RunCommand looks at the
// dialog first and would run it instead of the new window.
void CHostMainScreen::SetWindow(UINT command, std::function<CBDialog*(CGlobals*)> make, const char16_t* title) {
    HostWindowEntry& row = Row(command, title);
    row.window = std::move(make);
    row.dialog = nullptr;
}

void CHostMainScreen::SetDialog(UINT command, std::function<void(CGlobals*, CWnd*)> run, const char16_t* title) {
    HostWindowEntry& row = Row(command, title);
    row.dialog = std::move(run);
    row.window = nullptr;
}

const HostWindowEntry* CHostMainScreen::Find(UINT command) const {
    for (const HostWindowEntry& row : m_Table)
        if (row.command == command)
            return &row;
    return nullptr;
}

// The rows shown as buttons, in table order. RowRect takes an index into this list, so painting
// and mouse clicks must go through the same list to agree on a button.
std::vector<const HostWindowEntry*> CHostMainScreen::Listed() const {
    std::vector<const HostWindowEntry*> rows;
    for (const HostWindowEntry& row : m_Table)
        if (row.listed)
            rows.push_back(&row);
    return rows;
}

void CHostMainScreen::PostRecordChanged(int before) {
    if (RecordListSize(m_pGlobals) != before && m_pOpen && m_pOpen->m_hWnd)
        m_pOpen->PostMessage(WM_RECORD_CHANGED, 0, 0);
}

void CHostMainScreen::PostAnalogBlock() {
    if (m_pOpen && m_pOpen->m_hWnd && m_pOpen->PostMessage(WM_ANALOG_BLOCK, 0, 0))
        ++m_CableAnnounced;
}

// Places a button by its index in Listed. The recording row is pinned above the status strip; the
// others share the space over it, with columns added until the pitch reaches kMinRowPitch. An
// index out of range gives an empty rectangle.
CRect CHostMainScreen::RowRect(size_t index) const {
    const std::vector<const HostWindowEntry*> rows = Listed();
    if (index >= rows.size())
        return CRect();
    const int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
    const int recordTop = h - kStatusStripHeight - kRowPitch;
    if (rows[index]->command == ID_HOST_STOP_RECORDING)
        return CRect(kRowMargin, recordTop, w - kRowMargin, recordTop + kRowPitch - kRowGap);
    int count = 0, place = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i]->command != ID_HOST_STOP_RECORDING) {
            if (i == index)
                place = count;
            ++count;
        }
    const int height = recordTop - kRowGap - kRowsTop;
    int columns = 1, pitch = kRowPitch;
    for (;; ++columns) {
        // Rounded up: 10 rows in 3 columns give (10 + 2) / 3 = 4 per column. At one row per column
        // the search ends even if the pitch is still too small, since more columns would gain
        // nothing.
        const int perColumn = (count + columns - 1) / columns;
        pitch = perColumn > 0 ? std::min(kRowPitch, height / perColumn) : kRowPitch;
        if (pitch >= kMinRowPitch || perColumn <= 1)
            break;
    }
    const int perColumn = std::max(1, (count + columns - 1) / columns);
    const int width = (w - 2 * kRowMargin - (columns - 1) * kRowGap) / columns;
    // Columns are filled from top to bottom: with 4 per column, place 5 lands in column 5 / 4 = 1
    // at row 5 % 4 = 1, both counted from 0.
    const int left = kRowMargin + (place / perColumn) * (width + kRowGap);
    const int top = kRowsTop + (place % perColumn) * pitch;
    return CRect(left, top, left + width, top + pitch - kRowGap);
}

CRect CHostMainScreen::StatusRect() {
    const int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
    return CRect(0, h - kStatusStripHeight, w, h);
}

// Carries out a command of the table, or returns false to let WindowProc try its own commands.
// Starting a window blocks here until its modal run ends, while further commands arrive through
// nested calls.
bool CHostMainScreen::RunCommand(UINT command) {
    if (command == mtj::kLossCommand && m_pMTJ) {
        m_pMTJ->OnLoss();
        return true;
    }
    const HostWindowEntry* row = Find(command);
    if (!row)
        return false;
    // m_Pending holds one command, so the last one asked for wins. m_bDialog covers the dialogs,
    // which run without setting m_pOpen.
    if (m_pOpen || m_bDialog) {
        // A window is still in its modal run: the switch waits for its end.
        m_Pending = command;
        return true;
    }
    const bool first = command == m_FirstWindow;
    // Cleared before the gate is asked, so that a later refusal of the same command is reported as
    // a line and does not end the program.
    if (first)
        m_FirstWindow = 0;
    if (row->gate && m_pGlobals && !row->gate(*m_pGlobals)) {
        if (first) {
            // The window asked for at the start is not offered in this
            // session: the program ends instead of showing the main screen.
            m_Refused = row->title;
            if (m_pHost)
                m_pHost->HandleWindowMessage(m_hWnd, WM_HOST_FIRST_REFUSED, command, 0);
            ::PostQuitMessage(0);
            return true;
        }
        Say(u"окно " + Number(command) + u" сейчас недоступно");
        return true;
    }
    if (command == ID_HOST_INTERVALS) {
        // As the user's way opens it: the analysis window's "T" at the
        // analysis's start, its newest record at the first of the intervals
        // it offers, and with those intervals.
        SetProcessIntervals(*m_pGlobals);
        const int kind = std::max(m_pGlobals->m_FirstInterval, 0);
        const int newest = NewestSecond();
        const CMainSource* source = m_pGlobals->m_pSource;
        OpenInfoWindow(source ? source->GetCursorMax(newest, kind) : newest, kind);
        return true;
    }
    if (command == ID_HOST_NORMS) {
        // The result tables open, and their "Нормы" at once.
        m_bNormsAsked = true;
        // RunWindows posts kOpenNorms while the flag is set, and the message is handled inside the
        // tables' modal run. The flag is taken back so that tables opened later do not press the
        // button again.
        RunWindows(ID_TABLES_WND);
        m_bNormsAsked = false;
        TakePending();
        return true;
    }
    if (command == ID_HOST_STOP_RECORDING) {
        if (Recording())
            ::PostQuitMessage(0);
        else if (m_pHost)
            m_pHost->HandleWindowMessage(m_hWnd, WM_HOST_START_RECORDING, 0, 0);
        Invalidate();
        return true;
    }
    if (row->dialog) {
        m_bDialog = true;
        row->dialog(m_pGlobals, this);
        m_bDialog = false;
        Invalidate();
    } else if (row->window) {
        RunWindows(command);
    } else {
        Say(u"окна " + Number(command) + u" (" + row->title + u") ещё нет");
    }
    TakePending();
    return true;
}

void CHostMainScreen::ToggleStopFrame() {
    if (!m_pGlobals || !m_pGlobals->m_pStopFrame)
        return;
    CStopFrame& frame = *m_pGlobals->m_pStopFrame;
    m_bPaused = !m_bPaused;
    if (m_bPaused) {
        m_pGlobals->StartStopFrame();
        frame.StartWrite();
        // A kept buffer is empty when no frame has arrived since a window asked for them, and then
        // nothing is added.
        if (m_LastMonitor.size() == kMonitorFrameBytes)
            frame.AddMonitorFrame(m_LastMonitor.data());
        for (UINT kind = 6; kind <= 8; ++kind)
            if (m_LastCapture[kind - 6].size() == kCycleDataBytes)
                frame.AddCycleData(kind, m_LastCapture[kind - 6].data(), 0);
        frame.StopWrite(false); // held: only a late pulse or cable result may come
    } else {
        frame.StopWrite(true);
        frame.ClearAll();
    }
    // The bit tests show the held frame or the live one again.
    if (m_pOpen && m_pOpen->m_hWnd && m_pOpen->IsKindOf(RUNTIME_CLASS(CBitTestWnd)))
        m_pOpen->SendMessage(WM_BITSWND_REFRESH, 0, 0);
    // The open window goes to the held picture once its pause command has returned.
    if (m_bPaused && m_pOpen && m_pOpen->m_hWnd)
        m_pOpen->PostMessage(WM_MEASWND_GOTOSTOP, 0, 0);
    RepaintStatus();
}

void CHostMainScreen::RotateScreen() {
    const int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
    const DWORD code = RotationCode(w, h, GetZavovidVersion());
    SetShareOrientation(int(code));
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    mode.dmFields = DM_DISPLAYORIENTATION;
    mode.dmDisplayOrientation = code;
    ::ChangeDisplaySettingsEx(nullptr, &mode, nullptr, 0, nullptr);
}

void CHostMainScreen::RepaintStatus() {
    ++m_StatusRepaints;
    if (m_hWnd) {
        CRect r = StatusRect();
        InvalidateRect(&r, FALSE);
    }
}

LRESULT CHostMainScreen::WindowProc(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    // Reports the background as erased: Paint fills the whole area itself, and erasing it first
    // would flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN: {
        // The casts to short keep the sign: a coordinate of -5 arrives as 65531 and would
        // otherwise lie far to the right.
        const CPoint p(short(LOWORD(l)), short(HIWORD(l)));
        const std::vector<const HostWindowEntry*> rows = Listed();
        for (size_t i = 0; i < rows.size(); ++i)
            if (RowRect(i).PtInRect(p))
                ::PostMessage(m_hWnd, WM_COMMAND, rows[i]->command, 0);
        return 0;
    }
    case WM_COMMAND:
        if (RunCommand(UINT(LOWORD(w))))
            return 0;
        if (LOWORD(w) == ID_WND_116) {
            // A window switch of the window base that names no window.
            Say(u"окна 116 ещё нет");
            return 0;
        }
        if (LOWORD(w) == ID_PAUSE) {
            ToggleStopFrame();
            return 0;
        }
        if (LOWORD(w) == ID_ROTATE_SCREEN) {
            RotateScreen();
            return 0;
        }
        break;
    case WM_DISPLAYCHANGE:
        MoveWindow(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
        Invalidate();
        return 0;
    case WM_MEASWND_REFRESH:
    case WM_MEASWND_CHANGED:
    case WM_MEASWND_HANDBTN:
        RepaintStatus();
        return 0;
    case WM_TIMER:
        // Other timers leave the switch here and go to the host below.
        if (w != kStatusTimer)
            break;
        RepaintStatus();
        return 0;
    case WM_CURSOR_STATE:
    case WM_GRAPH_HOLD:
        // The painters tell the main window; their window is the open one.
        return m_pOpen && m_pOpen->m_hWnd ? m_pOpen->SendMessage(message, w, l) : 0;
    case WM_OPEN_INFO_VIEW:
        OpenInfoWindow(int(w), int(l));
        return 0;
    case WM_COLORS_PREVIEW:
        ColorsPreview(w, l);
        return 0;
    case WM_JT_DATA:
        PassToJTFWindow();
        return 0;
    case WM_ANALOG_BLOCK:
        PostAnalogBlock();
        return 0;
    case WM_JT_FINISHED:
        // Both kinds of run end with this message: it belongs to the MTJ run while that is active,
        // otherwise to the JTF run. The open window and the strip are updated before the host
        // hears of it, as the host may end the registration.
        if (m_pMTJ && m_pMTJ->Run().Running()) {
            // The MTJ run: 1 is the loss of signal, 0 all points done.
            if (w == 1)
                m_pMTJ->OnLoss();
            else
                Say(u"измерение MTJ завершено");
            PassToJTFWindow();
            RepaintStatus();
            // The host ends an MTJ registration with its run.
            if (m_pHost)
                m_pHost->HandleWindowMessage(m_hWnd, message, w, l);
            return 0;
        }
        // The last JTF point of a recording is done: the run has stopped and
        // written its file; its window shows the points it finished with.
        Say(u"измерение JTF завершено");
        PassToJTFWindow();
        RepaintStatus();
        // The host ends a JTF registration with its run.
        if (m_pHost)
            m_pHost->HandleWindowMessage(m_hWnd, message, w, l);
        return 0;
    case WM_HOST_START_MTJ:
        if (m_pMTJ)
            m_pMTJ->Start(int(w));
        return 0;
    case WM_HOST_START_JTF:
        if (m_pJTF)
            m_pJTF->Start(int(w));
        return 0;
    case WM_HOST_RECORDING_ENDS:
        // The registration's end stops a run still searching or stepping.
        if (m_pMTJ)
            m_pMTJ->End();
        if (m_pJTF)
            m_pJTF->End();
        return 0;
    case kOpenNorms:
        // The result tables run: their "Нормы" is pressed.
        if (m_pOpen && m_pOpen->m_hWnd && m_pOpen->IsKindOf(RUNTIME_CLASS(CTables)))
            m_pOpen->PostMessage(WM_COMMAND, MAKEWPARAM(CTables::IDC_NORMS, BN_CLICKED), 0);
        return 0;
    case kFreeAdcCopy:
        // Posted right behind the block's WM_ADC_SAMPLES: the window has handled it.
        delete[] reinterpret_cast<std::int16_t*>(l);
        return 0;
    case WM_CLOSE:
        // The end of the program (Q5_SCREENSHOT ends it so): the recording ends.
        ::PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    if (message >= WM_USER || message == WM_TIMER) {
        // A message box asked for by the libraries shows over the open window.
        const HWND owner = message == WM_MESSAGE_BOX && m_pOpen && m_pOpen->m_hWnd ? m_pOpen->m_hWnd : m_hWnd;
        // Both counts are taken before the host runs, so that the comparisons below can show what
        // this message added.
        const int cableBlocks = CableResults(m_pGlobals);
        const int records = RecordListSize(m_pGlobals);
        const LRESULT r = m_pHost ? m_pHost->HandleWindowMessage(owner, message, w, l) : 0;
        if (message == WM_FTDI_PULSE_DATA)
            PassCableResult(cableBlocks, r == kNewCableResult);
        if (message == WM_FTDI_JITTER_SHOT && m_pJTF)
            m_pJTF->OnJitterShot(reinterpret_cast<const tagJitterResult*>(l));
        KeepForStopFrame(message, w, l);
        if (message == WM_FTDI_SOUND_BLOCK)
            KeepLiveSecond(l);
        if (IsPassedOn(message) && m_pOpen && m_pOpen->m_hWnd)
            m_pOpen->SendMessage(message, message == WM_FTDI_CYCLE_DATA ? CycleViewOf(w) : w, CopyOf(message, l));
        if (message == WM_FTDI_PULSE_DATA)
            RelayAdcBlock(l);
        if (message == WM_DATATHREAD_SECOND && m_pMTJ)
            m_pMTJ->OnSecond();
        if (message == WM_DATATHREAD_SECOND)
            RepaintStatus();
        PostRecordChanged(records);
        return r;
    }
    return CWnd::WindowProc(message, w, l);
}

// Opens the interval window at a given second and interval kind, or notes the wish when something
// else is running; RunWindows then opens it after that window, unless the window closed with 255.
void CHostMainScreen::OpenInfoWindow(int cursor, int kind) {
    if (!m_pGlobals)
        return;
    if (m_pOpen || m_bDialog) {
        m_InfoPending = true;
        m_InfoCursor = cursor;
        m_InfoKind = kind;
        return;
    }
    m_InfoPending = false;
    auto* info = new CInfoDlg(nullptr, kInfoTemplate, 0, kMeasurementToolBar, m_pGlobals);
    if (const SYSTEMTIME* start = m_pGlobals->GetSysTimeStart())
        info->m_stStart = *start;
    info->m_nCursor = cursor;
    info->m_nInterval = kind;
    // The newest second the table may show: a stored session's is its last
    // stored one, as the analysis window takes it.
    info->SetMaxSec(NewestSecond());
    m_pOpen = info;
    m_OpenCommand = WM_OPEN_INFO_VIEW;
    info->DoModal();
    if (info->m_bResultCode != 255) {
        m_InfoCursor = info->m_nCursor;
        m_InfoKind = info->m_nInterval;
    } else {
        m_Pending = 0;
    }
    delete info;
    m_pOpen = nullptr;
    m_OpenCommand = 0;
    Invalidate();
    TakePending();
}

// The value of w selects the step: 1 notes in m_bColorEditor whether l is set, 2 repaints the open
// window with its children and then the screen, 3 sends the open window WM_COLORS_CHANGED through
// ColorsChanged.
void CHostMainScreen::ColorsPreview(WPARAM w, LPARAM l) {
    if (w == 1) {
        m_bColorEditor = l != 0;
    } else if (w == 2) {
        if (m_pOpen && m_pOpen->m_hWnd)
            m_pOpen->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        Invalidate();
    } else if (w == 3) {
        ColorsChanged();
    }
}

void CHostMainScreen::ColorsChanged() {
    if (m_pOpen && m_pOpen->m_hWnd)
        m_pOpen->SendMessage(WM_COLORS_CHANGED, 0, 0);
    Invalidate();
}

void CHostMainScreen::AddCableSpectrum() {
    HostWindowEntry& row = Row(ID_JITTER_WND, nullptr);
    // The capture copies the old gate before the assignment replaces it, so the new gate calls the
    // jitter gate and not itself. An empty old gate counts as open, as elsewhere in the table.
    row.gate = [jitter = row.gate](CGlobals& gl) { return IsCableSpectrumKind(gl) || !jitter || jitter(gl); };
    row.window = [jitter = row.window](CGlobals* gl) -> CBDialog* {
        if (gl && IsCableSpectrumKind(*gl))
            return new CSpAView(nullptr, kCableSpectrTemplate, 0, kMeasurementToolBar, gl);
        return jitter ? jitter(gl) : nullptr;
    };
}

// A new cable result shows in two ways: the host returned kNewCableResult, or the number of
// results changed; either is enough. During a pause the result also goes into the stop frame,
// which was held open for it.
void CHostMainScreen::PassCableResult(int blocksBefore, bool announced) {
    CSpAnalog* sp = m_pGlobals ? m_pGlobals->m_pSpAnalog : nullptr;
    if (!sp || (!announced && CableResults(m_pGlobals) == blocksBefore))
        return;
    if (m_bPaused && m_pGlobals->m_pStopFrame)
        m_pGlobals->m_pStopFrame->AddAnalogData(sp);
    PostAnalogBlock();
}

// Gives the pulse window a copy of the block. The copy lives on the heap because the message is
// posted and read after this call has returned.
void CHostMainScreen::RelayAdcBlock(LPARAM l) {
    if (!l || !m_pOpen || !m_pOpen->m_hWnd || !m_pOpen->IsKindOf(RUNTIME_CLASS(CImpulsDlg)))
        return;
    auto* copy = new std::int16_t[ADC_PULSE_SAMPLES];
    std::memcpy(copy, reinterpret_cast<const void*>(l), sizeof(std::int16_t) * ADC_PULSE_SAMPLES);
    if (!::PostMessage(m_pOpen->m_hWnd, WM_ADC_SAMPLES, 0, reinterpret_cast<LPARAM>(copy))) {
        delete[] copy;
        return;
    }
    if (!::PostMessage(m_hWnd, kFreeAdcCopy, 0, reinterpret_cast<LPARAM>(copy)))
        delete[] copy;  // nothing can free it later: the window has it only while queued
}

// Keeps the newest monitor frame and one capture per cycle kind for ToggleStopFrame, while
// m_FTDIOpen is set. The kind is the top byte of w: 0x07000000 is kind 7 and goes to slot 1.
void CHostMainScreen::KeepForStopFrame(UINT message, WPARAM w, LPARAM l) {
    if (!l || !m_pGlobals || !m_pGlobals->m_FTDIOpen)
        return;
    const auto* bytes = reinterpret_cast<const BYTE*>(l);
    const UINT kind = UINT(w >> 24);
    if (message == WM_FTDI_MONITOR_FRAME)
        m_LastMonitor.assign(bytes, bytes + kMonitorFrameBytes);
    else if (message == WM_FTDI_CYCLE_DATA && kind >= 6 && kind <= 8)
        m_LastCapture[kind - 6].assign(bytes, bytes + kCycleDataBytes);
}

// Copies a received second into the stop frame's signal area while a voice-channel window is open.
// During a pause nothing is written, or the held second would be lost. The block must hold
// SF_SIGNAL_SAMPLES samples.
void CHostMainScreen::KeepLiveSecond(LPARAM l) {
    CStopFrame* frame = m_pGlobals ? m_pGlobals->m_pStopFrame : nullptr;
    short* live = frame ? frame->GetSignalPtr0() : nullptr;
    if (!live || !l || m_bPaused || !m_pOpen || !m_pOpen->m_hWnd || !dynamic_cast<CVoiceWnd*>(m_pOpen))
        return;
    std::memcpy(live, reinterpret_cast<const void*>(l), sizeof(short) * SF_SIGNAL_SAMPLES);
}

// Swaps the capture kind in the top byte for the matching view number and keeps the low 24 bits:
// 0x07000012 keeps its 0x12 below the new top byte. Other kinds pass unchanged.
WPARAM CHostMainScreen::CycleViewOf(WPARAM w) {
    const UINT kind = UINT(w >> 24);
    if (kind < 6 || kind > 8)
        return w;
    const WORD view = CStopFrame::CycleViewOfKind(kind);
    return (w & 0xFFFFFF) | (WPARAM(view) << 24);
}

// What the open window writes into its frame stays out of the sender's buffer and out of the kept
// frames. One buffer per message type is reused, so a copy is valid until the next frame of that
// type. Other messages pass their pointer as it is.
LPARAM CHostMainScreen::CopyOf(UINT message, LPARAM l) {
    if (!l)
        return l;
    std::vector<BYTE>* copy = message == WM_FTDI_MONITOR_FRAME ? &m_MonitorCopy
                              : message == WM_FTDI_CYCLE_DATA  ? &m_CycleCopy
                                                               : nullptr;
    if (!copy)
        return l;
    const auto* bytes = reinterpret_cast<const BYTE*>(l);
    copy->assign(bytes, bytes + (message == WM_FTDI_MONITOR_FRAME ? kMonitorFrameBytes : kCycleDataBytes));
    return reinterpret_cast<LPARAM>(copy->data());
}

void CHostMainScreen::PassToJTFWindow() {
    if (m_pOpen && m_pOpen->m_hWnd &&
        (m_pOpen->IsKindOf(RUNTIME_CLASS(CJTFDlg)) || m_pOpen->IsKindOf(RUNTIME_CLASS(CMTJDlg))))
        m_pOpen->SendMessage(WM_JT_DATA, 0, 0);
}

// Finds the row of a command, or adds one named by the command's number when no title is given.
HostWindowEntry& CHostMainScreen::Row(UINT command, const char16_t* title) {
    for (HostWindowEntry& row : m_Table)
        if (row.command == command) {
            if (title)
                row.title = title;
            return row;
        }
    m_Table.push_back({command, title ? title : Number(command), {}, {}, {}});
    return m_Table.back();
}

// Runs one window from creation to deletion. m_pOpen is set before the modal run, as WindowProc
// uses it to pass messages on, and cleared after the deletion, so that a pending command can
// start.
void CHostMainScreen::RunWindows(UINT command) {
    const HostWindowEntry* row = Find(command);
    if (!row || !row->window)
        return;
    const bool frames = row->frames;
    m_pOpen = row->window(m_pGlobals);
    m_OpenCommand = command;
    if (!m_pOpen)
        return;
    if (frames)
        WantFrames(true);
    if (m_bNormsAsked)
        ::PostMessage(m_hWnd, kOpenNorms, 0, 0); // heard in the window's modal run
    m_pOpen->DoModal();
    if (frames)
        WantFrames(false);
    // The place and the result code must be read before the window is deleted.
    if (m_pOpen->IsKindOf(RUNTIME_CLASS(CProcA)))
        m_CablePlace.Keep(*static_cast<CProcA*>(m_pOpen));
    const BYTE result = m_pOpen->m_bResultCode;
    delete m_pOpen;
    m_pOpen = nullptr;
    m_OpenCommand = 0;
    // Result 255 also drops a command noted during the run, whereas result 2 overwrites it with
    // the partner window.
    if (result == 255)
        m_Pending = 0; // back to the main screen
    else if (result == 2 && VoiceSisterOf(command))
        m_Pending = VoiceSisterOf(command);
    Invalidate();
    // An interval window asked for during the run opens now that m_pOpen is empty; earlier it
    // would have been noted again.
    if (m_InfoPending && result != 255)
        OpenInfoWindow(m_InfoCursor, m_InfoKind);
    m_InfoPending = false;
}

// Called in pairs around a modal run. On the way out the kept frames are cleared, so that a later
// pause does not hold pictures from a window already closed.
void CHostMainScreen::WantFrames(bool on) {
    const std::uint32_t frames[2] = {WM_FTDI_MONITOR_FRAME, WM_FTDI_CYCLE_DATA};
    CommonFTDI::UpdateFromFTDIMessageListM(on ? 2 : -2, frames);
    if (on)
        return;
    m_LastMonitor.clear();
    for (std::vector<BYTE>& capture : m_LastCapture)
        capture.clear();
}

void CHostMainScreen::TakePending() {
    // The posted switch may still be queued: it arrives as a command of its own.
    // One noted while the window ran is run now.
    while (m_Pending && !m_pOpen) {
        // Emptied before the command runs, because that command may note the next one, which the
        // loop then picks up.
        const UINT next = m_Pending;
        m_Pending = 0;
        RunCommand(next);
    }
}

// Seconds count from 0: a stored session of 60 seconds gives 59, and one without seconds gives 0
// rather than -1.
int CHostMainScreen::NewestSecond() const {
    if (!m_pGlobals)
        return 0;
    const bool live = (m_pGlobals->m_Mode & 1) && !(m_pGlobals->m_Mode & 4);
    return live || !m_pGlobals->m_pSource ? m_pGlobals->m_LiveSec
                                          : std::max(0, int(m_pGlobals->m_pSource->GetSavedSeconds()) - 1);
}

void CHostMainScreen::Say(const std::u16string& line) {
    m_Lines.push_back(line);
    if (m_Log)
        m_Log(line);
}

std::u16string CHostMainScreen::Number(UINT n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

void CHostMainScreen::Paint() {
    CPaintDC dc(this);
    const int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
    dc.FillSolidRect(0, 0, w, h - kStatusStripHeight, RGB(0, 40, 80));
    CFont* font = m_pGlobals ? m_pGlobals->m_pFontMain : nullptr;
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    dc.TextOut(kRowMargin, 12, CString(u"Zentor Q-5 — Главное меню"));
    const std::vector<const HostWindowEntry*> rows = Listed();
    for (size_t i = 0; i < rows.size(); ++i) {
        const HostWindowEntry& row = *rows[i];
        const bool open = !row.gate || !m_pGlobals || row.gate(*m_pGlobals);
        const CRect r = RowRect(i);
        dc.FillSolidRect(&r, open ? RGB(200, 208, 216) : RGB(110, 120, 130));
        dc.Draw3dRect(&r, RGB(255, 255, 255), RGB(40, 40, 40));
        dc.SetTextColor(open ? RGB(0, 0, 0) : RGB(70, 70, 70));
        const bool start = row.command == ID_HOST_STOP_RECORDING && !Recording();
        dc.TextOut(r.left + 12, r.top + (r.Height() - 16) / 2, CString(start ? u"Начать запись" : row.title.c_str()));
    }
    PaintStatus(dc);
    if (old)
        dc.SelectObject(old);
}

// Says whether an insertion is running at this moment. The clock starts when the hand goes down,
// or anew when the set-up changes while it is down; letting go resets it.
bool CHostMainScreen::InsertionSpan::On(bool isDown, std::uint64_t nowSetup, WORD durationIndex, DWORD now) {
    if (!isDown) {
        down = false;
        return false;
    }
    if (!down || nowSetup != setup) {
        down = true;
        setup = nowSetup;
        from = now;
    }
    const WORD ms = CCommonD::usTIME_DEFERR(int(durationIndex));
    // A duration of 0 has no end. Unsigned subtraction survives the tick counter's wrap: from
    // 0xFFFFFFF0 to 0x10 gives 32 ms.
    return ms == 0 || now - from < ms;
}

// Stays true after the time has run out; the caller combines it with On's result to see whether an
// end is still ahead.
bool CHostMainScreen::InsertionSpan::Timed(WORD durationIndex) const {
    return down && CCommonD::usTIME_DEFERR(int(durationIndex)) != 0;
}

void CHostMainScreen::PaintStatus(CDC& dc) {
    const CRect r = StatusRect();
    dc.FillSolidRect(&r, RGB(32, 32, 32));
    dc.SetTextColor(RGB(255, 255, 160));
    dc.TextOut(r.left + 8, r.top + 4, CString(StatusText().c_str()));
}

// Builds the strip's text and, while doing so, advances both insertion spans and switches the
// status timer, so a call affects later repaints.
std::u16string CHostMainScreen::StatusText() {
    std::u16string text = u"Запись: ";
    if (m_pGlobals && m_pGlobals->m_Recording)
        text += Number(UINT(m_pGlobals->m_LiveSec)) + u" с";
    else
        text += u"нет";
    if (m_bPaused)
        text += u"   Пауза";
    if (m_pGlobals) {
        bool defect = m_pGlobals->m_DefectHand == HAND_DOWN, errors = m_pGlobals->m_ErrorHand == HAND_DOWN;
        if (const CMainSource* s = m_pGlobals->m_pSource) {
            // The window writes one duration into both ports' records.
            const tagInsertionPart& a = s->m_CanalData[0].ins;
            const tagInsertionPart& b = s->m_CanalData[1].ins;
            const DWORD now = ::GetTickCount();
            // A key for comparing set-ups: the two ports' defects at bits 0 and 16, the duration
            // index at bit 32. A change in one of them restarts the span.
            const std::uint64_t defects = std::uint64_t(a.usDefect) | std::uint64_t(b.usDefect) << 16 |
                                          std::uint64_t(a.usTimeDefErr) << 32;
            // Multiplying by 31 makes the port order count: with a duration index of 0, the value
            // 65538 (1 << 16 | 2) in the first port and 0 in the second give 2031678, the other
            // way round 65538.
            std::uint64_t types = std::uint64_t(a.usTimeErr) << 48;
            for (const tagInsertionPart* p : {&a, &b})
                types = types * 31 + (std::uint64_t(p->usSendErrorsON) << 16 | p->usSendErrors);
            defect = m_DefectSpan.On(defect, defects, a.usTimeDefErr, now);
            errors = m_ErrorSpan.On(errors, types, a.usTimeErr, now);
            // A timed insertion ends between the seconds of a recording, or
            // without one: the strip is painted again until it has ended.
            const bool timed =
                (defect && m_DefectSpan.Timed(a.usTimeDefErr)) || (errors && m_ErrorSpan.Timed(a.usTimeErr));
            // The timer is set or killed only when the need changes: painting comes through here,
            // and setting it again each time would restart its period.
            if (m_hWnd && timed != m_bStatusTimer) {
                if (timed)
                    SetTimer(kStatusTimer, kStatusTimerMs);
                else
                    KillTimer(kStatusTimer);
                m_bStatusTimer = timed;
            }
        }
        text += u"   Дефект: " + std::u16string(defect ? u"вкл." : u"выкл.");
        text += u"   Ошибка: " + std::u16string(errors ? u"вкл." : u"выкл.");
    }
    return text;
}

} // namespace q5host
