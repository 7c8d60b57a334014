#include "HostProgram.h"

#include "HostRecords.h"
#include "HostStoredRun.h"
#include "RecordingFolder.h"

#include <platform/signals.h>

namespace q5host {

PortTotals TotalsOf(const tagErrorsStampMax& r, bool on) {
    PortTotals t;
    t.on = on;
    t.seconds = r.uCnt[kCntSeconds];
    t.errored = r.uCnt[kCntG821Errored];
    t.severe = r.uCnt[kCntG821Severe];
    const std::uint32_t avail = r.uCnt[kCntG821Available];
    t.unavailable = t.seconds > avail ? t.seconds - avail : 0;
    return t;
}

bool LoadSessionTotals(const CString& folder, int port, tagErrorsStampMax& out, UINT* seconds) {
    CMainSource source;
    BYTE mode = 4;
    source.m_pMode = &mode;
    int level = 0;
    const UINT length = source.LoadSavedFile(folder, port, 0, level);
    if (seconds)
        *seconds = length;
    const BYTE* view = source.GetSavedView(port, 5);
    const bool ok = view && source.GetRecCount(port, 5) > 0;
    if (ok)
        std::memcpy(&out, view, sizeof out);
    source.UnloadSavedFile(port);
    return ok;
}

CHostProgram::~CHostProgram() { End(); }

HostResult CHostProgram::Run() {
    if (m_Options.fast && !m_pDriver)
        m_pDriver = std::make_unique<q5::ClockDriver>(m_Options.startUtcMs ? m_Options.startUtcMs
                                                                            : q5::ClockDriver::RealUtcMs());
    m_Result.secondsAsked = m_Options.seconds;
    const std::string roots = RootsProblem();
    if (!roots.empty()) {
        m_Result.error = CString(q5::FromUtf8(roots).c_str());
        return m_Result;
    }
    Start();
    if (!m_Options.recordAtStart && !m_Options.session.IsEmpty() && !OpenStoredSession()) {
        // Failed with its cause.
    } else if (m_Options.recordAtStart || WaitForStart())
        Record();
    else
        m_Result.ok = true; // the program ended before any recording
    End();
    if (m_pDriver)
        m_Result.clockSteps = m_pDriver->Steps();
    m_pDriver.reset();
    return m_Result;
}

void CHostProgram::Start() {
    m_pSource = new CMainSource;
    m_pGlobals = new CGlobals(m_pSource);
    m_pSource->m_pMode = &m_pGlobals->m_Mode;
    m_pSource->m_pSavingFolder = &m_pGlobals->m_LiveFolder;

    CGlobals& g = *m_pGlobals;
    AttachHostRecords(g,
                      {m_GeneralReg, m_HostState, m_MeasStart, m_LiveStart, m_StoredStart, m_Distortion, m_JTSetup,
                       m_Indicators, m_JitterControl},
                      CString(kCard));
    m_GeneralReg.bRegKind = SessionKind();
    g.m_pStopFrame = m_pStopFrame = new CStopFrame;
    g.m_pASetup = &m_ASetup;
    // The P.862 result lies in the stop frame's signal area, behind the
    // 28-byte head of a voice-channel record (16,000 bytes, the record
    // needs at most 15,256).
    g.m_pP862Result = m_pStopFrame->GetSignalPtr0();
    static_assert(SF_SIGNAL_SAMPLES * 2 >= CPM_pesq::P862BufSize());
    g.m_pKeepPulseView = &m_KeepPulseView;
    MakeCentralStores(g, m_GeneralReg, m_pSpectrSgn, m_pSpAnalog);
    m_pSpAnalog->m_pMode = &g.m_Mode; // the cable windows read its records live and stored
    SetDTMFLengthMS();
    if (m_Options.cable) {
        m_pCable = std::make_unique<CHostCable>(m_Options.cable, g);
        m_pCable->Prepare();
        m_Result.cableKind = m_Options.cable;
    }
    m_pShots = std::make_unique<CHostShots>(g, *m_pStopFrame);
    if (m_Options.voice && !m_Options.cable) {
        m_pVoice = std::make_unique<CHostVoice>(g, *m_pStopFrame, *m_pSource);
        m_Result.voiceRun = true;
    }
    if (Mtj())
        m_Result.mtjPort = m_Options.mtjPort;
    if (Jtf())
        m_Result.jtfPort = m_Options.jtfPort;
    // The instrument holds its jitter set-up from its start, whatever it
    // then does: a run, or a stored run looked at in the set-up dialog.
    if (!CL::ReadIniFile(CString(CDataD::thINI_FOLDERS(JitterSetupKind())) + u"JTSetup.ini", &m_JTSetup,
                         sizeof m_JTSetup))
        m_JTSetup = tagJTSetup{0, 0, 0, 0, 10, 0, 0};

    CLF::LoadIniData();
    if (m_Options.log) {
        CLF::AddFileKinds(LF_KIND_BINARY);
        g.m_LogWindows = 1;
    }
    CLF::SetLogType(LF_TYPE_FILES_OPEN);
    // On the instrument the power manager keeps the shared block for its
    // whole life; the stand-in plays that part, so the library finds the
    // block instead of looking for it again on every exchange.
    m_hPowerManagerShare = ::CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                               power_share::kSize, _T("PowerControlMap"));
    FirstOpenPowerShare();
    // The main program's resources that the libraries load by id.
    q5host::RegisterHostResources();
    m_hMain = m_Options.mainWindow ? m_Options.mainWindow(*this, g)
                                   : q5::CreateWindowHandle(this, u"Zentor Q-5", u"ZentorQ5Main");
    q5::SetMainWindow(m_hMain);
    CommonFTDI::SetFTDIProgRegistry(m_hMain);
    m_Identity.Install(g, kCard);
    g.m_pQ5Data = &m_Identity.Data();
    m_pSessions = std::make_unique<CHostSessions>(g, *m_pSource);
    if (m_Options.calibrationReport)
        m_Identity.WriteReport();
    m_bStarted = true;
    SetLiveSetup();
}

BYTE CHostProgram::JitterSetupKind() const {
    if (!DeviceRun() && !m_Options.session.IsEmpty()) {
        BYTE version = 0, kind = 255;
        if (CL::GetRegFromTwoCanalData(StoredRunFolder(m_Options.session, version) + u"TwoCanalSetup.ini", kind) &&
            (kind == kRegMTJ || kind == kRegJTF))
            return kind;
    }
    return SessionKind();
}

bool CHostProgram::WaitForStart() {
    MSG msg;
    while (!m_bStartAsked && !m_bStop && GetMessage(&msg, nullptr, 0, 0) > 0)
        DispatchMessage(&msg);
    return m_bStartAsked;
}

void CHostProgram::SetLiveSetup() {
    for (int port = 0; port < 2; ++port) {
        tagCanalData& cd = m_pSource->m_CanalData[port];
        std::memset(&cd, 0, sizeof cd);
        // Nothing inserted: each error type keeps the pair (1, 3) the
        // insertion window writes for a type not inserted, so that the
        // window opens unchanged.
        ResetInsertionPart(cd);
        cd.usON = 1;
        cd.usCycleStr = std::uint16_t(m_pCable || m_pVoice ? kImitationStructure : m_Options.frameStructure);
        // The imitation measures bit errors, so an E1 session carries the
        // payload test that measures them: 2^15-1 in time slots 1..31.
        if (!m_pCable && !m_pVoice) {
            cd.usMPType = 3;
            cd.uMPTrTS = cd.uMPRcTS = 0xFFFFFFFEu;
            SetTransmittedCAS(cd.usCycleStr, cd.cc.bABCD);
        }
    }
    tagTwoCanalData& tcd = m_pSource->m_TwoCanalData;
    std::memset(&tcd, 0, sizeof tcd);
    // The session's own kind; the acquisition thread imitates it (kind 11).
    tcd.bReg = SessionKind();
    tcd.dist.usReg = SessionKind();
    // The data version of what this program writes: its stored JTF and
    // MTJ runs are read back by it in the current layout.
    static_assert(mtj::kCurrentLayoutVersion == jtf::kCurrentLayoutVersion);
    tcd.bVers = mtj::kCurrentLayoutVersion;
    tcd.snd.sRcTS = 255;
    tcd.snd.cSignal = -1;
    if (m_pVoice)
        m_pVoice->SetLiveSetup(tcd);
    if (m_pCable)
        m_pCable->SetLiveSetup(tcd);
    m_pSource->m_bCanals = m_HostState.bCanals;
}

void CHostProgram::Record() {
    CGlobals& g = *m_pGlobals;
    // An end signal that came while the program started ends it before
    // the recording begins.
    if (q5::CloseWasAsked()) {
        m_Result.ok = true;
        return;
    }
    // A missing, unusable, read-only or full card: nothing starts (the
    // library tells the user of a missing or full one).
    const std::string problem = StorageProblem(kCard, g.StorageNeededKB());
    if (g.CheckStorageMemory() || !problem.empty())
        return Fail(q5::FromUtf8(problem.empty() ? "the storage card cannot be used" : problem).c_str());
    if (m_pCable) {
        // The imitation's cable inputs, made here when the folder lacks them.
        const CString folder = CAddress::KORVANE_FOLDER();
        m_Result.inputsFolder = folder;
        m_Result.inputsWritten = q5imit::WriteMissingInputs(folder);
        if (m_Result.inputsWritten < 0)
            return Fail(u"the imitation's input files could not be written into the instrument folder");
    } else if (m_pVoice) {
        if (!m_pVoice->Prepare(m_Options.fast))
            return Fail(u"the references of the P.862 test could not be written into the instrument folder");
    } else if (DeviceRun()) {
        if (!WriteMissingFirmware())
            return Fail(u"the virtual module's firmware files could not be written into the instrument folder");
    } else if (!m_pShots->PrepareE1()) {
        return Fail(u"the imitation's jitter and pulse inputs could not be written into the instrument folder");
    }
    // A stored session open on the main screen gives way to the one now
    // recorded: the screen and its windows show the live session.
    if (m_pSessions)
        m_pSessions->Unload();
    g.m_Recording = 1;
    g.RestartErrorsTank();
    GetLocalTime(&m_MeasStart);
    m_LiveStart = m_MeasStart;

    auto* thread = static_cast<CBaseDataThread*>(
        AfxBeginThread(m_pCable ? RUNTIME_CLASS(CDataThreadA) : RUNTIME_CLASS(CDataThread)));
    if (!thread)
        return Fail(u"the data thread could not start");
    m_pDataThread = thread;
    m_pRecorder = thread;
    m_DataThreadId = thread->m_nThreadID;
    m_hDataThread = OpenThread(SYNCHRONIZE, FALSE, m_DataThreadId);
    thread->SetDataSource(m_pSource);
    thread->InitData(m_HostState.bCanals);
    tagToSaveData toSave{};
    std::u16string card(kCard);
    card.copy(reinterpret_cast<char16_t*>(toSave.szRoot), card.size());
    tagTIME_VERS tv{};
    tv.st = m_LiveStart;
    tv.iProductVers = g.m_ProductVersion;
    tv.iFileVers = g.m_FileVersion;
    tv.usFirmware[0] = g.m_PowerTank.US_DSPVers();
    tv.usFirmware[1] = g.m_PowerTank.US_MCUVers();
    tv.usFirmware[2] = g.m_PowerTank.US_FPGAVers();
    tv.usMark = TIME_VERS_MARK;
    unsigned mask = 0;
    for (int port = 0; port < 2; ++port) {
        m_Result.portOn[port] = !m_pCable && m_pSource->m_CanalData[port].usON != 0;
        if (m_Result.portOn[port])
            mask |= 1u << port;
    }
    // A cable session keeps channel A only, sized by its set-up.
    if (m_pCable) {
        m_pCable->BeforeSaving(*static_cast<CDataThreadA*>(thread));
        mask = 1;
    }
    thread->InitSaving(mask, &toSave, tv, true);
    m_Result.folder = thread->GetSavingFolderName();
    // The data thread marked the folder before its first file; this mark
    // holds on after the thread ends, while the other stores still write
    // into the session, until it is filed (FileSession).
    if (!m_Result.folder.IsEmpty())
        MarkRecordingFolder(m_Result.folder);
    if (m_Result.folder.IsEmpty()) {
        // Refused at the start: nothing was recorded, so no storage failure during the recording.
        m_pRecorder = nullptr;
        return Fail(StartRefusal(thread->StorageError()).c_str());
    }
    // The session starts at its folder's name: a later second's when the
    // start second's folder was taken.
    tagTIME_VERS stored{};
    if (CL::ReadIniFileFullFN(m_Result.folder + u"SysTime.ini", &stored, sizeof stored))
        m_LiveStart = stored.st;
    g.m_LiveFolder = m_Result.folder;
    g.m_LiveSec = 0;
    // Ended while its close is stuck, the program leaves the files cut.
    m_pCut = std::make_shared<CSessionCut>(m_Result.folder, mask, m_Options.cable);
    q5::SetStuckClose(kStuckCloseMs, [cut = m_pCut] { cut->Cut(); });
    if (m_pCable)
        m_pCable->AfterSaving(m_Result.folder);
    m_pShots->AfterSaving(m_Result.folder);
    if (m_pVoice)
        m_pVoice->AfterSaving(m_Result.folder);
    // The two-channel history starts with the set-up in force; the port
    // histories continue the records the data thread wrote.
    m_pSource->AddSTCD(SessionKind(), true, 0);
    for (int port = 0; port < 2; ++port) {
        CString path = m_Result.folder + CString(port == 0 ? u"A" : u"B") + CString(u"CanalSetup.ini");
        m_pSource->LoadCanalData(port, path, 1);
    }

    tagOpenFTDIStruct open{};
    open.iReg = DeviceRun() ? SessionKind() : kRegImitation;
    open.usADCRate = g.m_ADCRate;
    open.tcd = m_pSource->m_TwoCanalData;
    open.cd[0] = m_pSource->m_CanalData[0];
    open.cd[1] = m_pSource->m_CanalData[1];
    open.jc = m_JitterControl;
    open.dist = m_Distortion;
    open.ic = m_Indicators;
    open.bOk = 1;
    open.pJitter = reinterpret_cast<tagJitterResult*>(m_JitterRecords.data());
    open.pP862Result = g.m_pP862Result;
    open.pLock = &g.m_Lock;
    const std::uint32_t wanted[] = {WM_FTDI_STATE,   WM_FTDI_WARNING,     WM_FTDI_POWER,
                                    WM_FTDI_STOPPED, WM_FTDI_POWER_FRAME, WM_FATAL_ERROR,
                                    WM_DATATHREAD_FRAME, WM_LOG_LINE,     WM_MESSAGE_BOX,
                                    WM_FTDI_PULSE_DATA,  WM_FTDI_JITTER_SHOT, WM_FTDI_SOUND_BLOCK,
                                    WM_FTDI_P862_SPECTRUM, WM_FTDI_P862_PROGRESS};
    // The monitor frames and captures are asked for by the main screen
    // while a window that shows them runs.
    static_assert(sizeof wanted <= sizeof open.uMess);
    std::memcpy(open.uMess, wanted, sizeof wanted);
    if (DeviceRun())
        AttachDeviceUnderTest(open);
    if (!g.OpenFTDIThread(&open) || !open.bOk)
        return Fail(u"the acquisition thread could not be opened");
    g.m_FTDIOpen = 1;
    if (m_pCable)
        m_pCable->AfterOpen();
    else if (!CommonFTDI::PostToFTDIThread(WM_FTDI_SET_DATATHREAD, 1, reinterpret_cast<LPARAM>(thread)))
        return Fail(u"the data thread could not be attached");
    else if (m_pVoice)
        m_pVoice->AfterOpen();
    else if (Mtj())
        // Before the first window opens: the MTJ window takes the run's points as it opens.
        ::SendMessage(m_hMain, WM_HOST_START_MTJ, WPARAM(m_Options.mtjPort), 0);
    else if (Jtf())
        // Likewise the JTF window.
        ::SendMessage(m_hMain, WM_HOST_START_JTF, WPARAM(m_Options.jtfPort), 0);
    else
        m_pShots->AfterOpenE1();
    g.m_Recording = 2;
    LogRecording(true);
    if (m_Options.recordAtStart && !m_Options.session.IsEmpty() && !OpenStoredSession())
        return;
    m_LastProgress = GetTickCount();
    SetTimer(m_hMain, kWatchdogTimer, kWatchdogPeriodMs, nullptr);

    MSG msg;
    while (!m_bStop && GetMessage(&msg, nullptr, 0, 0) > 0)
        DispatchMessage(&msg);
    KillTimer(m_hMain, kWatchdogTimer);
    m_Result.ok = m_Result.error.IsEmpty();
}

void CHostProgram::LogRecording(bool start) {
    if (!m_Options.log || m_bRunLogged == start || !m_pGlobals)
        return;
    m_bRunLogged = start;
    const short first = m_Options.cable ? short(1046 + 2 * (m_Options.cable - 6))
                        : Mtj()         ? short(1044)
                        : Jtf()         ? short(1042)
                                        : short(1008);
    if (start)
        CLF::LFMessage1(nullptr, first, LF_NO_SOURCE, 2, m_pGlobals->m_ProductVersion,
                        m_pGlobals->m_FileVersion);
    else
        CLF::LFMessage1(nullptr, short(m_Options.cable || DeviceRun() ? first + 1 : 1011), LF_NO_SOURCE, 4,
                        m_Result.secondsStored, 0, 0, 0);
}

std::u16string CHostProgram::StartRefusal(DWORD error) const {
    CString sub;
    CL::SysTimeToPath(m_LiveStart, sub);
    const CString path = CString(kCard) + CAddress::COMMON_SAVING_FOLDER() + sub;
    const std::string folder = q5::MapPath(std::u16string_view(path.GetString()));
    if (error == ERROR_ALREADY_EXISTS)
        return u"no session folder: the folders of the start second, " + q5::FromUtf8(folder) + u", and of the " +
               q5::FromUtf8(std::to_string(DT_SESSION_NAMES - 1)) + u" seconds after it exist already";
    std::string why = StorageProblem(kCard, 0);
    if (why.empty())
        why = "the session folder " + folder + " could not be made";
    if (error != 0)
        why += ": " + Utf8(ErrorText(error));
    return u"no session folder: " + q5::FromUtf8(why);
}

bool CHostProgram::OpenStoredSession() {
    CString why;
    if (m_pSessions->OpenFolder(m_Options.session, &why))
        return true;
    CString text = u"the stored session could not be opened";
    if (!why.IsEmpty())
        text += u": " + why;
    Fail(text);
    return false;
}

void CHostProgram::Fail(const char16_t* why) {
    if (m_Result.error.IsEmpty())
        m_Result.error = why;
    Stop();
}

void CHostProgram::Stop() {
    if (!m_bStop && m_Options.mainWindow && !m_bClosing)
        ::PostQuitMessage(0);
    m_bStop = true;
}

void CHostProgram::CheckRecorder() {
    if (!m_pRecorder || !m_pRecorder->StorageFailed() || m_Result.storageFailed)
        return;
    m_Result.storageFailed = true;
    m_Result.secondsStored = m_pRecorder->GetCurrentSec();
    const std::u16string why =
        u"storage failed: " + std::u16string(ErrorText(m_pRecorder->StorageError()).GetString());
    Fail(why.c_str());
}

bool CHostProgram::Done() const {
    if (m_pVoice)
        return m_pVoice->Done() && m_Result.secondsStored >= kVoiceMinSeconds;
    if (m_bRunOver)
        return true;
    return m_Result.secondsStored >= m_Options.seconds &&
           (m_pCable || m_Result.framesToTank >= m_Options.seconds);
}

bool CHostProgram::WriteMissingFirmware() {
    m_Result.inputsFolder = CAddress::KORVANE_FOLDER();
    const std::vector<BYTE> image(512, 0xFF);
    for (const CString& path : {CDataD::thDSP_FILENAME(0), CDataD::thFPGA_FILENAME()}) {
        if (::GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES)
            continue;
        const int slash = path.ReverseFind(u'\\');
        if (!CL::MyCreateDirectory(path.Left(slash + 1)) ||
            !CL::SaveIniFileFullFN(path, image.data(), UINT(image.size())))
            return false;
        ++m_Result.inputsWritten;
    }
    return true;
}

void CHostProgram::AttachDeviceUnderTest(const tagOpenFTDIStruct& open) {
    std::vector<CMTJDevice::Threshold> thresholds;
    if (Mtj()) {
        const tagJTSetup setup = MendJTSetup(m_JTSetup);
        unsigned freqs[jtlists::kMaxPoints], amps[jtlists::kMaxPoints];
        const unsigned n = CMTJ::ArrayFreq(unsigned(setup.iArray), freqs);
        CMTJ::ArrayUI(unsigned(setup.iArray), amps, setup.iSpeed > 1);
        m_Result.mtjThresholds.clear();
        for (unsigned i = 0; i < n; ++i)
            m_Result.mtjThresholds.push_back({freqs[i], std::max(amps[i] / 2, mtj::kLowBound)});
        thresholds = m_Result.mtjThresholds;
    } else {
        thresholds.push_back({0, UINT32_MAX});
        m_pAnswers = std::make_unique<CJTFAnswers>(*m_pGlobals, m_Options.jtfPort);
    }
    tagExchangeSetup frames{};
    frames.cd[0] = open.cd[0];
    frames.cd[1] = open.cd[1];
    frames.iReg = open.iReg;
    m_pDevice = std::make_shared<CMTJDevice>(DevicePort(), std::move(thresholds), frames);
    m_pModule = std::make_shared<q5::ftdi::VirtualModule>();
    m_pModule->SetBlockSource([device = m_pDevice](const std::uint8_t* out, std::uint32_t e, std::uint8_t* in) {
        device->Answer(out, e, in);
    });
    q5::ftdi::SetBackend(m_pModule);
}

void CHostProgram::AnswerJTF() {
    if (!m_pAnswers || !m_pDevice || m_bClosing || m_bStop || !m_pGlobals || !m_pGlobals->m_FTDIOpen)
        return;
    std::uint32_t amp = 0, freq = 0;
    m_pDevice->Commanded(amp, freq);
    m_pAnswers->Answer(m_hMain, amp, freq);
}

LRESULT CHostProgram::HandleWindowMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pSessions && m_pSessions->Handle(message, wParam, lParam))
        return 0;
    switch (message) {
    case WM_HOST_START_RECORDING:
        m_bStartAsked = true;
        return 0;
    case WM_HOST_FIRST_REFUSED:
        // No second queued behind the refusal counts, also while the
        // recording ends: it keeps nothing and is not announced.
        m_bFirstRefused = true;
        Stop();
        return 0;
    case WM_CLOSE:
        // The program's close without the main screen (an end signal):
        // the recording ends as at its last second.
        Stop();
        return 0;
    case WM_MTJ_FINISHED:
        // The main screen's MTJ run ended (all points, or the loss of signal),
        // or its JTF run (all points).
        if (DeviceRun()) {
            m_bRunOver = true;
            Stop();
        }
        return 0;
    case WM_DATATHREAD_SECOND:
        if (m_bFirstRefused)
            return 0;
        m_Result.secondsStored = int(wParam) + 1;
        m_LastProgress = GetTickCount();
        if (m_pCut)
            m_pCut->NoteSeconds(m_Result.secondsStored);
        if (m_pGlobals) {
            m_pSource->SetMSCurrentSec(int(wParam));
            m_pGlobals->m_LiveSec = int(wParam) + 1;
        }
        if (!m_bAnnounced && !m_bStop) {
            m_bAnnounced = true;
            if (m_Options.onRecording)
                m_Options.onRecording();
        }
        if (m_Options.onSecond)
            m_Options.onSecond(int(wParam));
        if (m_pVoice && !m_bClosing && !m_bStop)
            m_pVoice->OnSecond();
        if (m_pVoice && int(wParam) >= kVoiceMaxSeconds)
            Fail(u"the voice-channel session kept too few P.862 results");
        AnswerJTF();
        if (Done())
            Stop();
        return 0;
    case WM_DATATHREAD_FRAME:
        // Only while the acquisition thread runs: the frames point into its ring.
        if (lParam && m_pGlobals && m_pGlobals->m_FTDIOpen) {
            const auto* frames = reinterpret_cast<const tagErrorsFrame*>(lParam);
            if (m_pCable) {
                m_pCable->OnFrame(frames[0]);
                return 0;
            }
            for (int port = 0; port < 2; ++port)
                if (m_Result.portOn[port])
                    m_pGlobals->m_pErrorsTank[port]->AddErrorsFrame(&frames[port]);
            ++m_Result.framesToTank;
            if (Done())
                Stop();
        }
        return 0;
    case WM_FTDI_PULSE_DATA:
        // The cable block lies in the acquisition thread's buffer until its next block.
        if (m_pCable && lParam && m_pGlobals && m_pGlobals->m_FTDIOpen && !m_bClosing && m_pRecorder &&
            !m_bStop) {
            if (m_pCable->OnBlock(reinterpret_cast<const short*>(lParam), m_DataThreadId)) {
                m_pShots->OnCableResult(m_pSpAnalog);
                return kNewCableResult;
            }
        } else if (!m_pCable && lParam && m_pGlobals && m_pGlobals->m_FTDIOpen && !m_bClosing) {
            m_pShots->OnPulseBlock(reinterpret_cast<const WORD*>(lParam));
        }
        return 0;
    case WM_FTDI_SOUND_BLOCK:
        // The second lies in the acquisition thread's buffer until its next second.
        if (m_pVoice && lParam && m_pGlobals && m_pGlobals->m_FTDIOpen && !m_bClosing && !m_bStop)
            m_pVoice->OnSoundBlock(reinterpret_cast<const short*>(lParam));
        return 0;
    case WM_FTDI_P862_PROGRESS:
        if (m_pVoice && m_pGlobals && m_pGlobals->m_FTDIOpen && !m_bClosing && !m_bStop)
            m_pVoice->OnP862Progress(wParam);
        return 0;
    case WM_FTDI_JITTER_SHOT:
        // The record stays in the acquisition side's area, read under the lock.
        // A JTF session's shots are its run's, not the jitter window's.
        if (lParam && m_pGlobals && m_pGlobals->m_FTDIOpen && !m_bClosing && m_pRecorder && !m_pAnswers)
            m_pShots->OnJitterShot(reinterpret_cast<const tagJitterResult*>(lParam), m_DataThreadId);
        return 0;
    case WM_MESSAGE_BOX: {
        auto* text = reinterpret_cast<TCHAR*>(lParam);
        if (text) {
            ++m_Result.messageBoxes;
            MessageBox(hWnd, text, u"Zentor Q-5", UINT(wParam));
            delete[] text;
        }
        CheckRecorder();
        return 0;
    }
    case WM_LOG_LINE: {
        auto* text = reinterpret_cast<TCHAR*>(lParam);
        if (text) {
            ++m_Result.logLines;
            if (!m_Options.quiet) {
                // The same line at another time is a repeat.
                const std::string line = "log: " + Utf8(CString(text));
                SayOnce(line, line.rfind(" | "));
            }
            delete[] text;
        }
        CheckRecorder();
        return 0;
    }
    case WM_FATAL_ERROR:
        Fail(u"the library reported a fatal error");
        return 0;
    case WM_FTDI_WARNING:
        ++m_Result.warnings;
        if (!m_Options.quiet) {
            SayOnce("warning " + std::to_string(unsigned(wParam)) + " from the measurement");
        }
        return 0;
    case WM_FTDI_STATE:
        if (wParam == 0 && m_pGlobals && m_pGlobals->m_FTDIOpen && !m_bClosing)
            Fail(u"the acquisition thread stopped");
        return 0;
    case WM_FTDI_POWER:
        // The battery messages (1038..1041; the tank's charging states are
        // no messages). Those of the power share carry their reason or
        // alarm code and are shown (kind 3); the others are logged.
        if (m_pGlobals && wParam >= 1038 && wParam <= 1041)
            m_pGlobals->BatteryMessageAll(DWORD(wParam), lParam ? 3 : 0, int(lParam));
        return 0;
    case WM_FTDI_POWER_FRAME:
        // The frame lies in the acquisition thread's data, as the frames above.
        if (lParam && m_pGlobals && m_pGlobals->m_FTDIOpen) {
            ++m_Result.powerFrames;
            m_pGlobals->m_PowerTank.AddPowerFrame(reinterpret_cast<const tagPowerFrame*>(lParam));
        }
        return 0;
    case WM_FTDI_PARENT_RECORD: {
        auto* record = reinterpret_cast<tagFTDIParentRecord*>(lParam);
        if (record) {
            CommonFTDI::SendToParentsE(record->uMessage, record, reinterpret_cast<HWND>(wParam));
            CommonFTDI::FreeParentRecord(record);
        }
        return 0;
    }
    case WM_DATATHREAD_EXIT:
        m_bDataThreadExited = true;
        if (!m_bClosing)
            Fail(u"the data thread ended");
        return 0;
    case WM_TIMER:
        CheckRecorder();
        if (wParam == kWatchdogTimer && GetTickCount() - m_LastProgress > kNoDataLimitMs)
            Fail(u"no measured second arrived for 20 s");
        return 0;
    default:
        return DefWindowProc(hWnd, message, wParam, lParam);
    }
}

void CHostProgram::SayOnce(const std::string& line, std::size_t keyLength) {
    if (m_Said.insert(line.substr(0, keyLength)).second)
        std::fprintf(stderr, "%s\n", line.c_str());
    else
        ++m_iRepeatsUnsaid;
}

void CHostProgram::FileSession() {
    if (m_Result.folder.IsEmpty())
        return;
    // Unmarked here, in the thread of the archive browser, so that no count
    // comes between it and the final caches written below.
    UnmarkRecordingFolder(m_Result.folder);
    if (!m_bDataThreadEnded)
        return;
    CString changed = m_Result.folder;
    const bool empty = m_Result.secondsStored == 0;
    if (empty) {
        CL::RemoveDir(changed);
        m_Result.folder.Empty();
        m_Result.noSecond = true;
    }
    CDataD::RefreshAfterChanging(changed, false, 0, nullptr);
    if (empty) {
        // The day and month folders it was the first in, now empty.
        CString parent = changed.Left(changed.GetLength() - 1);
        for (int up = 0; up < 2; ++up) {
            parent = parent.Left(std::max(parent.ReverseFind(u'\\'), 0));
            if (parent.IsEmpty() || !::RemoveDirectoryW(parent))
                break;
        }
    }
}

void CHostProgram::End() {
    if (!m_bStarted)
        return;
    m_bStarted = false;
    m_bClosing = true;
    CGlobals& g = *m_pGlobals;
    // Each step of the close tells the layer that the close moves, so that a
    // repeated end signal leaves it alone (<platform/signals.h>).
    q5::NoteCloseProgress();
    // The main screen ends its runs while the acquisition thread still takes commands.
    ::SendMessage(m_hMain, WM_HOST_RECORDING_ENDS, 0, 0);
    q5::NoteCloseProgress();
    if (g.m_FTDIOpen || CommonFTDI::IsOpen())
        g.CloseFTDI_Thread();
    g.m_FTDIOpen = 0;
    q5::NoteCloseProgress();
    if (m_pModule) {
        q5::ftdi::SetBackend(nullptr);
        m_pModule.reset();
    }
    m_pDevice.reset();
    if (m_pAnswers) {
        m_Result.jtfAnswers = m_pAnswers->Shots();
        m_pAnswers.reset();
    }
    // Frames still queued point into the ended thread's data: dropped.
    if (m_pDataThread) {
        CheckRecorder();
        PostThreadMessage(m_DataThreadId, WM_DATATHREAD_DESTROY, 0, 0);
        m_pDataThread = nullptr; // deletes itself
        m_pRecorder = nullptr;
        const DWORD until = GetTickCount() + kDataThreadEndMs;
        MSG msg;
        while (!m_bDataThreadExited && GetTickCount() < until) {
            // A bounded wait: the close goes on after it in any case.
            q5::NoteCloseProgress();
            if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&msg);
            else
                MsgWaitForMultipleObjects(1, &m_hDataThread, FALSE, 100, QS_ALLINPUT);
            if (m_hDataThread && WaitForSingleObject(m_hDataThread, 0) == WAIT_OBJECT_0)
                break;
        }
    }
    if (m_hDataThread) {
        const bool ended = WaitForSingleObject(m_hDataThread, kDataThreadEndMs) == WAIT_OBJECT_0;
        CloseHandle(m_hDataThread);
        m_hDataThread = nullptr;
        // The data thread cut its files: nothing left for a stuck close to cut.
        if (ended)
            q5::SetStuckClose(kStuckCloseMs, {});
        m_bDataThreadEnded = ended;
    }
    q5::NoteCloseProgress();
    for (int port = 0; port < 2; ++port)
        m_Result.tank[port] = *g.m_pErrorsTank[port]->GetStampMax();
    if (Mtj() && !m_Result.folder.IsEmpty())
        m_Result.mtjPoints = StoredMTJPoints(m_Result.folder, m_Options.mtjPort);
    if (Jtf() && !m_Result.folder.IsEmpty())
        m_Result.jtfPoints = StoredJTFPoints(m_Result.folder, m_Options.jtfPort);
    if (m_pShots) {
        m_Result.shots = m_pShots->Counts();
        m_pShots.reset();
    }
    if (m_pVoice) {
        m_Result.voice = m_pVoice->Finish();
        m_pVoice.reset();
        if (!m_Result.voice.deviceNote.empty())
            q5::ClearWaveDeviceSetting();
    }
    if (m_pCable) {
        m_pCable->TankMinMax(m_Result.cableTankMin, m_Result.cableTankMax);
        m_Result.blocksRefused = m_pCable->BlocksRefused();
        m_pCable.reset();
    }
    FileSession();
    if (m_iRepeatsUnsaid > 0 && !m_Options.quiet)
        std::fprintf(stderr, "zentor-q5: %d log lines and warnings that repeat ones above were not shown\n",
                     m_iRepeatsUnsaid);
    q5::NoteCloseProgress();
    g.m_Recording = 0;
    g.m_LiveFolder.Empty();
    LogRecording(false);
    // Texts posted while ending are still freed.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);

    CLF::SetLogType(0);
    FinalClosePowerShare(false);
    if (m_hPowerManagerShare) {
        ::CloseHandle(m_hPowerManagerShare);
        m_hPowerManagerShare = nullptr;
    }
    CDataD::CloseWait();
    // The browser's kept trees are children of the main window.
    m_pSessions.reset();
    CViewDir::DestroyDirTree();
    m_pSource->UnloadCD(1);
    g.m_pSpectrSgn = nullptr;
    g.m_pSpAnalog = nullptr;
    g.m_pStopFrame = nullptr;
    m_Identity.Uninstall(g);
    delete m_pGlobals;
    m_pGlobals = nullptr;
    delete m_pSource;
    m_pSource = nullptr;
    delete m_pSpectrSgn;
    m_pSpectrSgn = nullptr;
    delete m_pSpAnalog;
    m_pSpAnalog = nullptr;
    delete m_pStopFrame;
    m_pStopFrame = nullptr;
    q5::SetMainWindow(nullptr);
    DestroyWindow(m_hMain);
    m_hMain = nullptr;
}

} // namespace q5host
