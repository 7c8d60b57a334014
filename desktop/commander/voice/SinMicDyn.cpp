/*
 * Shows a session's signal measurements record by record: the set-up a record was made with, its
 * spectrum results or P.862 texts, and the time slot grids of two ports. LoadSetup copies the
 * settings of the selected record into m_Sound, m_Canal and m_Setup; the combos, grids, texts and
 * calculation read those copies, so it runs first when the record changes. The Smd helper
 * functions decide what is shown, enabled and written, and the methods here gather their input and
 * apply the answer to the windows. The index of the selected record is kept in the shared
 * CGlobals, not in the view. Layout waits for m_bReady, which OnInitDialog sets once the child
 * windows have been made.
 */
#include "SinMicDyn.h"

#include "SinMicDynIds.h"

#include "CL.h"
#include "CommonD.h"
#include "DlgCasBits.h"
#include "EditFloat.h"
#include "Gauge.h"
#include "Globals.h"
#include "MainSource.h"
#include "MultyCheck.h"
#include "PaintKinds.h"
#include "VoiceStore.h"

#include <platform/exceptions.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Pixels between a frequency entry's frame and its digits: the layer's edit
// keeps its own inner border, which a frame without margin cuts.
constexpr int kEntryMargin = 4;

// ResetContent drops the selection along with the entries, so a caller sets the selection after
// this call, not before it.
void Fill(CComboBox& combo, const std::vector<CString>& entries) {
    combo.ResetContent();
    for (const CString& e : entries)
        combo.AddString(e);
}

// Gives the control's rectangle in the parent's client coordinates, the ones SetWindowPos takes
// for a child. A missing control gives an all-zero rectangle, so positions reckoned from it start
// at the parent's corner.
CRect ClientRectOf(CWnd& parent, UINT id) {
    CRect r(0, 0, 0, 0);
    if (CWnd* w = parent.GetDlgItem(int(id)); w && w->m_hWnd) {
        w->GetWindowRect(&r);
        parent.ScreenToClient(&r);
    }
    return r;
}

} // namespace

IMPLEMENT_DYNAMIC(CSinMicDyn, CBDialog)

BEGIN_MESSAGE_MAP(CSinMicDyn, CBDialog)
    ON_WM_CLOSE()
    ON_CBN_SELCHANGE(smd::kSignal, &CSinMicDyn::OnSelchangeSignal)
    ON_WM_SIZE()
    ON_BN_CLICKED(smd::kSpectrum, &CSinMicDyn::OnSpectrum)
    ON_BN_CLICKED(smd::kResponse, &CSinMicDyn::OnResponse)
    ON_BN_CLICKED(smd::kDiagrams, &CSinMicDyn::OnDiagrams)
    ON_BN_CLICKED(smd::kEstimates, &CSinMicDyn::OnEstimates)
    ON_BN_CLICKED(smd::kCasButton[0], &CSinMicDyn::OnCasA)
    ON_BN_CLICKED(smd::kCasButton[1], &CSinMicDyn::OnCasB)
    ON_CBN_SELCHANGE(smd::kRecords, &CSinMicDyn::OnSelchangeRecords)
    ON_WM_PAINT()
    ON_BN_CLICKED(smd::kStart, &CSinMicDyn::OnStart)
    ON_COMMAND(smd::kPrintResults, &CSinMicDyn::OnReportPrint)
    ON_COMMAND(smd::kFileResults, &CSinMicDyn::OnReportFile)
    ON_COMMAND(smd::kPrintSetup, &CSinMicDyn::OnSetupPrint)
    ON_COMMAND(smd::kFileSetup, &CSinMicDyn::OnSetupFile)
    ON_BN_CLICKED(smd::kMasks, &CSinMicDyn::OnMasks)
END_MESSAGE_MAP()

CSinMicDyn::CSinMicDyn(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CBDialog(parent, templateId, menuId, toolbarId, globals) {
    // The codes from kMemBase + 1 to kMemBase + 5 tell the allocations of this class apart: the
    // painter here, then the transmit grids, the receive grids, the result texts and the P.862
    // texts.
    m_pPainter = new (std::nothrow) CPaintTwo;
    CL::_CHECK_MEM(m_pPainter, kMemBase + 1);
    m_bUsage = kSmdNoSetup;
}

// The frequency entries and the painter are deleted here, while DestroyWindow has already deleted
// the grids and texts. The message is posted rather than sent, so the main window handles it from
// its queue after this destructor has returned.
CSinMicDyn::~CSinMicDyn() {
    for (CEditFloat*& e : m_pFreq) {
        delete e;
        e = nullptr;
    }
    delete m_pPainter;
    m_pPainter = nullptr;
    // The main window opens the chosen sibling view once this one is gone.
    if (m_bResultCode != 0)
        if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd)
            ::PostMessage(main->m_hWnd, WM_OPEN_VF_VIEW, m_bResultCode, 0);
}

// Takes down the child windows while their parent still exists, then lets the base class destroy
// the view itself. Deleted pointers are set to null, so a second call finds nothing to delete
// twice.
BOOL CSinMicDyn::DestroyWindow() {
    for (int p = 0; p < 2; ++p) {
        for (CCheckMWnd** grid : {&m_pTrGrid[p], &m_pRcGrid[p]}) {
            if (*grid && (*grid)->m_hWnd)
                (*grid)->DestroyWindow();
            delete *grid;
            *grid = nullptr;
        }
    }
    // These entries lose just their windows here; the objects stay until the destructor deletes
    // them, so the pointers remain usable in between.
    for (CEditFloat* e : m_pFreq)
        if (e && e->m_hWnd)
            e->DestroyWindow();
    for (CStatic*& t : m_pResultText) {
        if (t && t->m_hWnd)
            t->DestroyWindow();
        delete t;
        t = nullptr;
    }
    for (CStatic*& t : m_pP862Text) {
        if (t && t->m_hWnd)
            t->DestroyWindow();
        delete t;
        t = nullptr;
    }
    if (m_pPainter && m_pPainter->m_hWnd)
        m_pPainter->DestroyWindow();
    return CBDialog::DestroyWindow();
}

void CSinMicDyn::PreSubclassWindow() {
    ModifyStyle(0, WS_DLGFRAME);
    CBDialog::PreSubclassWindow();
}

void CSinMicDyn::DoDataExchange(CDataExchange* dx) {
    CBDialog::DoDataExchange(dx);
    DDX_Control(dx, int(smd::kRecords), m_Records);
    DDX_Control(dx, int(smd::kSignal), m_Signal);
    DDX_Control(dx, int(smd::kLevel), m_Level);
    DDX_Control(dx, int(smd::kSample), m_Sample);
    DDX_Control(dx, int(smd::kDtmf), m_Dtmf);
    DDX_Control(dx, int(smd::kPeak), m_Peak);
    DDX_Control(dx, int(smd::kDateTime), m_DateTime);
}

// ---- State ----------------------------------------------------------------------------

bool CSinMicDyn::Stored() const { return (m_pGlobals->m_Mode & 4) != 0; }

int CSinMicDyn::RecordCount() const { return m_pStore ? m_pStore->GetRecordsCount() : 0; }

// Null stands for no store, an empty store or an index out of range. With no records even index 0
// fails the test, so callers check for null before they read a field.
const BYTE* CSinMicDyn::SelectedRecord() const {
    const int sel = m_pGlobals->m_SelRecord;
    if (!m_pStore || sel < 0 || sel >= RecordCount())
        return nullptr;
    return m_pStore->GetRecordPtr(sel, 0);
}

int CSinMicDyn::SelectedSecond() const {
    const BYTE* rec = SelectedRecord();
    if (!rec)
        return 0;
    std::int32_t second = 0;
    // The field is copied out because a byte pointer promises no alignment for a 32-bit read.
    // Second 0 is also the answer when no record is selected.
    std::memcpy(&second, rec + offsetof(tagSpectrSgnStruct, iSec), sizeof second);
    return second;
}

CString CSinMicDyn::ResultText(int i) const {
    CString s;
    if (i >= 0 && i < kSmdResultTexts && m_pResultText[i] && m_pResultText[i]->m_hWnd)
        m_pResultText[i]->GetWindowText(s);
    return s;
}

CString CSinMicDyn::P862Text(int i) const {
    CString s;
    if (i >= 0 && i < kSmdP862Texts && m_pP862Text[i] && m_pP862Text[i]->m_hWnd)
        m_pP862Text[i]->GetWindowText(s);
    return s;
}

// ---- Opening ----------------------------------------------------------------------------

BOOL CSinMicDyn::OnInitDialog() {
    CBDialog::OnInitDialog();
    CGlobals& g = *m_pGlobals;
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    // RecordCount reads m_pStore, so the pointer must be set before the index is checked below.
    m_pStore = g.m_pSpectrSgn;
    // An index left from another session starts at the first record.
    if (g.m_SelRecord < 0 || g.m_SelRecord >= RecordCount())
        g.m_SelRecord = 0;

    CFont* entryFont = g.m_pFontEdit ? g.m_pFontEdit : GetFont();
    for (int i = 0; i < 2; ++i) {
        const CRect label = ClientRectOf(*this, smd::kFreqLabel[i]);
        CEditFloat::SetParamLT(this, &m_pFreq[i], POINT{label.left, label.bottom + 1}, 4, 0, smd::kFreqEntry[i],
                               entryFont, false, false, kEntryMargin);
        if (!m_pFreq[i] || !m_pFreq[i]->m_hWnd)
            continue;
        // ShowFrequencies clamps to the same 300 to 3400; change both together, or it could set a
        // value that the entry's own limits exclude.
        m_pFreq[i]->SetMinMaxP(300, 3400);
        // Below its label, as the combos stand below theirs, and wider by its
        // frame, which the entry's digits would lose otherwise.
        CRect entry;
        m_pFreq[i]->GetWindowRect(&entry);
        m_pFreq[i]->SetWindowPos(nullptr, label.left, label.bottom + 1,
                                 entry.Width() + 2 * ::GetSystemMetrics(SM_CXBORDER), entry.Height(),
                                 SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // The set-up comes first because the signal list depends on m_Setup and m_Sound. The grids do
    // not exist yet, so LoadSetup passes over them, and CreateGrids applies the states again at
    // its end.
    LoadSetup();
    FillSignalCombo();
    CreateGrids();
    if (m_pPainter && !m_pPainter->m_hWnd)
        m_pPainter->Create(u"", WS_CHILD, CRect(0, 0, 10, 10), this, smd::kPainter);
    CreateResultTexts();

    // From here SetFormPositions lays out the view's own controls and OnSize reacts. Set earlier,
    // it would let a size message work on child windows that have not been made.
    m_bReady = 1;
    SetFormPositions();
    SetColorsAndLW();
    Visibility();
    for (UINT id : smd::kCasText)
        if (CWnd* w = GetDlgItem(int(id)); w && g.m_pFontRow)
            w->SetFont(g.m_pFontRow);
    SetDateTime();
    m_Records.ResetContent();
    for (int i = 0; i < RecordCount(); ++i) {
        CString s;
        s.Format(u"%d", i + 1);
        m_Records.AddString(s);
    }
    // Entries count from 1 and the index from 0, so entry "1" is record 0. OnSelchangeRecords
    // relies on the list position being the index itself.
    m_Records.SetCurSel(g.m_SelRecord);
    SetPortTexts();

    // Zero means that no sibling view was chosen, and the destructor then posts nothing.
    m_bResultCode = 0;
    if (Stored()) {
        CalcResults();
        SetCasTexts();
    }
    // This sets m_SampleName for a P.862 record, and FillP862Combos shows that name, so the two
    // calls keep this order.
    ReadP862Result();
    FillP862Combos();
    Enabling();
    return TRUE;
}

// Starts from defaults, so without a record or a source the view ends up with no set-up rather
// than with the values of the record before. Otherwise it reads the sound settings and both ports
// as they stood at the record's second, and derives m_Setup from them.
void CSinMicDyn::LoadSetup() {
    m_Setup = tagSmdSetup{};
    m_Sound = tagInitSoundStruct{};
    m_Canal[0] = m_Canal[1] = tagCanalData{};
    m_bUsage = kSmdNoSetup;
    const BYTE* rec = SelectedRecord();
    CMainSource* source = m_pGlobals->m_pSource;
    if (rec && source) {
        const int second = SelectedSecond();
        tagTwoCanalData* two = nullptr;
        // The variable is set from the record's second before each of the calls, so that every
        // read starts there whatever the call before left in it.
        int at = second;
        source->GetTwoCanalData(16, false, &two, nullptr, at);
        // The pointer stays null when the source has nothing for that second, and m_Sound then
        // keeps its defaults.
        if (two)
            m_Sound = two->snd;
        for (int p = 0; p < 2; ++p) {
            at = second;
            source->GetCanalData(p, false, &m_Canal[p], nullptr, at);
        }
        m_bUsage = rec[26];
    }
    // Later code compares the kind with values from -1 to 6; a stored 9, for example, becomes -1,
    // the value treated as no signal.
    if (m_Sound.cSignal < -1 || m_Sound.cSignal > 6)
        m_Sound.cSignal = -1;
    m_Setup = DeriveSmdSetup(m_bUsage, m_Canal[0], m_Canal[1]);
    // Both ports run on port A's set-up.
    if (m_Setup.usage == 2)
        m_Canal[1] = m_Canal[0];
    // The derived usage replaces the byte read from the record, so the later tests for kSmdNoSetup
    // and for usage 2 see the same value as m_Setup.
    m_bUsage = m_Setup.usage;
    const int kind = m_Sound.cSignal;
    if (kind >= 1 && kind <= 5)
        FillLevelCombo(kind, BYTE(m_Sound.cLevel));
    else
        m_Level.ResetContent();
    ShowFrequencies(kind);
    SetGridStates();
}

// The same flag must choose both the entries and the selection, since a kind's position depends on
// which list is shown.
void CSinMicDyn::FillSignalCombo() {
    const bool can = m_Setup.CanTransmitSignal();
    Fill(m_Signal, SmdSignalEntries(can));
    m_Signal.SetCurSel(SmdSignalSelection(can, m_Sound.cSignal));
}

void CSinMicDyn::FillLevelCombo(int kind, int setting) {
    Fill(m_Level, SmdLevelEntries(kind));
    m_Level.SetCurSel(SmdLevelPosition(kind, setting));
}

// Kinds other than 3 and 4 leave the entries as they are. Values are brought into range first: 0
// is shown as 300 and 5000 as 3400.
void CSinMicDyn::ShowFrequencies(int kind) {
    const UINT values[2] = {m_Sound.usFreq1, m_Sound.usFreq2};
    for (int i = 0; i < 2; ++i)
        if (m_pFreq[i] && m_pFreq[i]->m_hWnd && (kind == 3 || kind == 4))
            m_pFreq[i]->SetValueP(std::clamp(values[i], 300u, 3400u));
}

void CSinMicDyn::FillP862Combos() {
    Fill(m_Sample, m_SampleName.IsEmpty() ? std::vector<CString>{} : std::vector<CString>{m_SampleName});
    m_Sample.SetCurSel(m_SampleName.IsEmpty() ? -1 : 0);
    Fill(m_Dtmf, SmdDtmfEntries());
    m_Dtmf.SetCurSel(SmdDtmfPosition(m_Sound.bDTMFLevel));
    Fill(m_Peak, SmdPeakEntries());
    m_Peak.SetCurSel(SmdPeakPosition(m_Sound.cLevel));
}

// Rebuilds the state arrays that were handed to the grids when they were made, then has the grids
// take them up. Without a set-up the arrays are cleared and the grids left alone, as Visibility
// hides them in that state.
void CSinMicDyn::SetGridStates() {
    std::memset(m_TrStates, 0, sizeof m_TrStates);
    std::memset(m_RcStates, 0, sizeof m_RcStates);
    if (m_bUsage == kSmdNoSetup)
        return;
    if (m_Sound.cSignal != -1)
        for (int p = 0; p < 2; ++p)
            CL::PM_Code32ToBytes(m_Sound.uTrTS[p], m_TrStates[p], 32);
    // The receiving channel counts from 1 and the slot from 0: channel 2 with slot 5 marks
    // m_RcStates[1][5]. Any other channel, or a slot outside 0 to 31, marks nothing.
    if ((m_Sound.sRcCanal == 1 || m_Sound.sRcCanal == 2) && m_Sound.sRcTS >= 0 && m_Sound.sRcTS < 32)
        m_RcStates[m_Sound.sRcCanal - 1][m_Sound.sRcTS] = 1;
    // Slots already taken on the port are disabled before the checks are set, separately for the
    // transmit and the receive grid.
    for (int p = 0; p < 2; ++p) {
        BYTE taken[2][32];
        CL::PM_Code32ToBytes(m_Setup.port[p].takenTr, taken[0], 32);
        CL::PM_Code32ToBytes(m_Setup.port[p].takenRc, taken[1], 32);
        if (m_pTrGrid[p] && m_pTrGrid[p]->m_hWnd) {
            m_pTrGrid[p]->DisableCheckS(taken[0]);
            m_pTrGrid[p]->SetChecks();
        }
        if (m_pRcGrid[p] && m_pRcGrid[p]->m_hWnd) {
            m_pRcGrid[p]->DisableCheckS(taken[1]);
            m_pRcGrid[p]->SetChecks();
        }
    }
}

void CSinMicDyn::CreateGrids() {
    CFont* font = m_pGlobals->m_pFontGrid ? m_pGlobals->m_pFontGrid : GetFont();
    // A grid that exists is kept. If its window cannot be made, the object is deleted and the
    // pointer set to null, which is why users of the grids test the pointer before they touch the
    // window.
    auto make = [&](CCheckMWnd*& grid, BYTE* states, POINT origin, UINT flags, UINT id, const TCHAR* failure,
                    int code) {
        if (grid)
            return;
        grid = new (std::nothrow) CCheckMWnd(states, origin, 32, 8, flags);
        CL::_CHECK_MEM(grid, code);
        grid->SetTextColors(::GetSysColor(COLOR_BTNTEXT), 0xFFFFFF, ::GetSysColor(COLOR_GRAYTEXT));
        grid->SetBgColors(::GetSysColor(COLOR_WINDOW), 0x800000, ::GetSysColor(COLOR_BTNFACE));
        grid->SetCheckSize(20, 16);
        grid->SetExternFont(font);
        if (!grid->Create(u"TS", this, id)) {
            ::MessageBox(m_hWnd, failure, nullptr, MB_ICONHAND);
            delete grid;
            grid = nullptr;
        }
    };
    try {
        for (int p = 0; p < 2; ++p) {
            const CRect role = ClientRectOf(*this, smd::kRole[p]);
            const CRect receive = ClientRectOf(*this, smd::kReceive[p]);
            // A grid's origin is the middle of its top edge.
            make(m_pTrGrid[p], m_TrStates[p], POINT{role.left + 76, role.bottom + 6}, 0x15, smd::kTrGrid + UINT(p),
                 u"Cannot create WndTS", kMemBase + 2);
            make(m_pRcGrid[p], m_RcStates[p], POINT{role.left + 76, receive.bottom + 4}, 0x30, smd::kRcGrid + UINT(p),
                 u"Cannot create WndTSR", kMemBase + 3);
        }
    } catch (CException* e) {
        // The failure is reported and the view opens with whatever grids were made before it. An
        // MFC exception caught by pointer belongs to the handler, which must release it with
        // Delete.
        CL::ExceptionMessage(e, u"InitCheck Wnd - SinMicDynDlg");
        e->Delete();
    }
    // LoadSetup ran before the grids existed, so their checks and disabled slots are applied now.
    SetGridStates();
}

// The texts are made hidden and with a token size; SetFormPositions gives them their place and
// Visibility shows the set that fits the record.
void CSinMicDyn::CreateResultTexts() {
    auto make = [this](CStatic*& text, UINT id, int code) {
        if (text)
            return;
        text = new (std::nothrow) CStatic;
        CL::_CHECK_MEM(text, code);
        text->Create(u"", WS_CHILD | SS_LEFT | SS_NOPREFIX, CRect(0, 0, 10, 10), this, id);
        CFont* font = m_pGlobals->m_pFontRow ? m_pGlobals->m_pFontRow : GetFont();
        text->SetFont(font);
    };
    for (int i = 0; i < kSmdResultTexts; ++i)
        make(m_pResultText[i], smd::kFirstResult + UINT(i), kMemBase + 4);
    for (int i = 0; i < kSmdP862Texts; ++i)
        make(m_pP862Text[i], smd::kFirstP862 + UINT(i), kMemBase + 5);
}

// ---- Results ----------------------------------------------------------------------------

void CSinMicDyn::CalcResults() {
    std::vector<CString> lines;
    const BYTE* rec = SelectedRecord();
    if (m_pStore && rec) {
        if (m_Sound.cSignal == 6) {
            m_SampleName = SmdSampleName(rec, CSpectrSgn::kRecordSize);
            // A frequency of INT_MIN matches no real setting, so the next record with a signal
            // frequency fails the comparison below and prepares the calculation again.
            m_LastFreq = m_LastLevel = double(INT_MIN);
            m_nResultKind = 6;
        } else {
            const bool off = m_Sound.cSignal < 0;
            const double f = off ? kSmdAbsent : double(m_Sound.usFreq1);
            // The level is 3 minus the stored byte: 0 gives 3 and 13 gives -10. The cast to BYTE
            // keeps a stored value above 127 from being read as negative.
            const double l = off ? kSmdAbsent : double(3 - int(BYTE(m_Sound.cLevel)));
            // InitCalc runs when the frequency or the level differs from the last calculation;
            // stepping through records made with one set-up reuses what it prepared. It must come
            // before CalcSpectr, and GetResult after that.
            if (f != m_LastFreq || l != m_LastLevel) {
                m_LastFreq = f;
                m_LastLevel = l;
                m_pStore->InitCalc(4096, f, l);
            }
            const short* samples =
                reinterpret_cast<const short*>(rec + offsetof(tagSpectrSgnStruct, sSignal));
            m_pStore->CalcSpectr(samples);
            m_nResultKind = m_pStore->GetResult(m_Result, 1);
            lines = SmdResultLines(m_nResultKind, m_Result);
        }
    }
    // Texts beyond the last line are emptied, so figures of the record shown before do not stay
    // behind. With three lines, texts 0 to 2 are filled and the rest cleared.
    for (int i = 0; i < kSmdResultTexts; ++i)
        if (m_pResultText[i] && m_pResultText[i]->m_hWnd)
            m_pResultText[i]->SetWindowText(i < int(lines.size()) ? lines[std::size_t(i)] : CString());
}

// For a kind other than 6, or without a record, no lines are made and the loop below empties the
// texts.
void CSinMicDyn::ReadP862Result() {
    std::vector<CString> lines;
    const BYTE* rec = SelectedRecord();
    if (m_Sound.cSignal == 6 && rec) {
        lines = SmdP862Lines(rec, CSpectrSgn::kRecordSize);
        m_SampleName = SmdSampleName(rec, CSpectrSgn::kRecordSize);
    }
    for (int i = 0; i < kSmdP862Texts; ++i)
        if (m_pP862Text[i] && m_pP862Text[i]->m_hWnd)
            m_pP862Text[i]->SetWindowText(i < int(lines.size()) ? lines[std::size_t(i)] : CString());
}

void CSinMicDyn::SetCasTexts() {
    const BYTE* rec = SelectedRecord();
    // Without a record -1 goes to SmdCasTexts in place of the signalling bits.
    short abcd = -1;
    if (rec)
        std::memcpy(&abcd, rec + offsetof(tagSpectrSgnStruct, sCAS), sizeof abcd);
    const tagSmdCasTexts t = SmdCasTexts(m_Sound.sRcCanal, abcd);
    for (int p = 0; p < 2; ++p)
        if (CWnd* w = GetDlgItem(int(smd::kCasText[p])))
            w->SetWindowText(t.port[p]);
}

void CSinMicDyn::SetDateTime() {
    CString text;
    m_pGlobals->GetSMDDateTimeText(text);
    if (m_DateTime.m_hWnd)
        m_DateTime.SetWindowText(text);
}

void CSinMicDyn::SetPortTexts() {
    for (int p = 0; p < 2; ++p) {
        // A mode above 2 is looked up as 1, which keeps the index within 0 to 2; a null name is
        // shown as empty text.
        const TCHAR* role = CCommonD::thTR_REG(m_Canal[p].usMode <= 2 ? int(m_Canal[p].usMode) : 1);
        if (CWnd* w = GetDlgItem(int(smd::kRole[p])))
            w->SetWindowText(role ? role : u"");
    }
}

// ---- Showing and enabling ------------------------------------------------------------

void CSinMicDyn::ShowId(UINT id, bool show) {
    if (CWnd* w = GetDlgItem(int(id)); w && w->m_hWnd)
        w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CSinMicDyn::EnableId(UINT id, bool enable) {
    if (CWnd* w = GetDlgItem(int(id)); w && w->m_hWnd)
        w->EnableWindow(enable);
}

// Collects the state of the record, the session and the ports, lets SmdVisibility decide, and
// applies the answer window by window. It reads m_Setup, m_Sound and m_bUsage, so LoadSetup must
// have run for the selected record.
void CSinMicDyn::Visibility() {
    CGlobals& g = *m_pGlobals;
    tagSmdVisibilityInput in;
    in.kind = g.GetSignalType(g.m_SelRecord);
    in.usage = m_bUsage;
    in.canTransmit = m_Setup.CanTransmitSignal();
    in.savedJT = g.m_pSource && g.m_pSource->IsSavedJT();
    in.hasP862 = m_pStore && m_pStore->GetRecords862Count() > 0;
    in.channel = m_Sound.sRcCanal;
    in.casShown[0] = m_Setup.port[0].casShown;
    in.casShown[1] = m_Setup.port[1].casShown;
    const tagSmdVisibility v = SmdVisibility(in);

    for (UINT id : {smd::kSignal, smd::kSignalLabel})
        ShowId(id, v.signal);
    for (UINT id : {smd::kLevel, smd::kLevelLabel})
        ShowId(id, v.level);
    ShowId(smd::kFreqLabel[0], v.freq1);
    ShowId(smd::kFreqLabel[1], v.freq2);
    const bool freq[2] = {v.freq1, v.freq2};
    for (int i = 0; i < 2; ++i)
        if (m_pFreq[i] && m_pFreq[i]->m_hWnd)
            m_pFreq[i]->ShowWindow(freq[i] ? SW_SHOW : SW_HIDE);
    for (UINT id : {smd::kSpectrum, smd::kResponse})
        ShowId(id, v.views);
    for (UINT id : {smd::kSample, smd::kSampleLabel, smd::kPeak, smd::kPeakLabel, smd::kDiagrams})
        ShowId(id, v.p862);
    for (UINT id : {smd::kDtmf, smd::kDtmfLabel})
        ShowId(id, v.dtmf);
    ShowId(smd::kEstimates, v.estimates);
    ShowId(smd::kStart, !Stored());
    ShowId(smd::kDateTime, v.dateTime);
    ShowId(smd::kRecords, v.records);
    for (CStatic* t : m_pResultText)
        if (t && t->m_hWnd)
            t->ShowWindow(v.results ? SW_SHOW : SW_HIDE);
    for (CStatic* t : m_pP862Text)
        if (t && t->m_hWnd)
            t->ShowWindow(v.p862 ? SW_SHOW : SW_HIDE);
    // The ports: their texts and grids where they carry time slots.
    for (int p = 0; p < 2; ++p) {
        // A port that carries time slots shows its receive grid; its transmit grid also needs the
        // port to transmit. Without a set-up neither is shown, whatever the port's flags hold.
        const tagSmdPort& port = m_Setup.port[p];
        const bool valid = m_bUsage != kSmdNoSetup;
        ShowId(smd::kCasText[p], v.cas[p]);
        ShowId(smd::kCasButton[p], valid && port.casShown);
        ShowId(smd::kRole[p], valid && port.carriesTS);
        ShowId(smd::kReceive[p], valid && port.carriesTS);
        if (m_pTrGrid[p] && m_pTrGrid[p]->m_hWnd)
            m_pTrGrid[p]->ShowWindow(valid && port.carriesTS && port.transmits ? SW_SHOW : SW_HIDE);
        if (m_pRcGrid[p] && m_pRcGrid[p]->m_hWnd)
            m_pRcGrid[p]->ShowWindow(valid && port.carriesTS ? SW_SHOW : SW_HIDE);
    }
    // The places of the channel marks depend on the usage and the ports, so they are reckoned
    // again before the repaint that draws them.
    SetFormPositions();
    Invalidate();
}

// SmdEnabling decides from two facts, whether the session is stored and how many records it has.
// OnCommand calls this again after the commands it hands to the base class, so it must stay cheap
// to repeat.
void CSinMicDyn::Enabling() {
    const tagSmdEnabling e = SmdEnabling(Stored(), RecordCount());
    for (UINT id : {smd::kSignal, smd::kLevel})
        EnableId(id, e.setup);
    for (CEditFloat* f : m_pFreq)
        if (f && f->m_hWnd)
            f->SetEnableWindows(e.setup);
    for (int p = 0; p < 2; ++p)
        for (CCheckMWnd* grid : {m_pTrGrid[p], m_pRcGrid[p]})
            if (grid && grid->m_hWnd)
                grid->EnableWindow(e.setup);
    for (UINT id : {smd::kSpectrum, smd::kResponse})
        EnableId(id, e.views);
    EnableId(smd::kDiagrams, e.diagrams);
    for (UINT id : {smd::kSample, smd::kDtmf, smd::kPeak})
        EnableId(id, e.p862);
    EnableId(smd::kRecords, e.records);
}

// ---- Layout and painting --------------------------------------------------------------

int CSinMicDyn::SetFormPositions() {
    // The base class's result is passed on unchanged, and OnSize stops when it is zero. Before
    // m_bReady nothing but the base layout runs.
    const int ok = CBDialog::SetFormPositions();
    if (!m_bReady)
        return ok;
    for (int p = 0; p < 2; ++p) {
        const CRect role = ClientRectOf(*this, smd::kRole[p]);
        POINT& mark = p == 0 ? m_MarkA : m_MarkB;
        const bool shown = m_bUsage != kSmdNoSetup && m_Setup.port[p].carriesTS;
        // A mark is 16 pixels wide, so one placed 22 to the left leaves 6 before the role text: a
        // text at 100 puts the mark at 78 to 94. The kNoMark position tells OnPaint to draw none.
        mark = shown ? POINT{role.left - 22, role.top - 2} : POINT{kNoMark, kNoMark};
    }
    // The date and time end where the record choice begins.
    const CRect records = ClientRectOf(*this, smd::kRecords);
    if (m_DateTime.m_hWnd) {
        const CRect dt = ClientRectOf(*this, smd::kDateTime);
        // With the record list at 300 and a text 120 wide, the left edge is 300 - 6 - 120 = 174,
        // so the text ends 6 pixels before the list.
        m_DateTime.SetWindowPos(nullptr, records.left - 6 - dt.Width(), dt.top, 0, 0,
                                SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Line height from the label font; the result texts below the buttons.
    int lineHeight = 16;
    int charWidth = 8;
    {
        // The block ends the device context's life as soon as the font is measured, and the old
        // font is selected back before that.
        CClientDC dc(this);
        CFont* font = m_pGlobals->m_pFontRow ? m_pGlobals->m_pFontRow : GetFont();
        CFont* old = font ? dc.SelectObject(font) : nullptr;
        const CSize two = dc.GetTextExtent(u"00", 2);
        lineHeight = two.cy + 2;
        // Half the width of two digits serves as the character width: "00" measuring 14 by 16
        // gives 7, and a line height of 18. The floor of 1 keeps the P.862 column from shrinking
        // to its margin.
        charWidth = std::max<int>(1, int(two.cx / 2));
        if (old)
            dc.SelectObject(old);
    }
    const CRect spectrum = ClientRectOf(*this, smd::kSpectrum);
    const CRect masks = ClientRectOf(*this, smd::kMasks);
    const int top = std::max(spectrum.bottom, masks.bottom) + 8;
    // For a record list ending at 400 the column step is 400 / 2 + 32 = 232; a text takes 224 of
    // it, which leaves 8 pixels between columns.
    const int column = records.right / 2 + 32;
    for (int i = 0; i < kSmdResultTexts; ++i)
        if (m_pResultText[i] && m_pResultText[i]->m_hWnd)
            m_pResultText[i]->SetWindowPos(nullptr, spectrum.left + SmdResultColumn(i) * column,
                                           top + SmdResultRow(i) * lineHeight, column - 8, lineHeight,
                                           SWP_NOZORDER | SWP_NOACTIVATE);
    // The P.862 texts are one column of 21 characters at "Спектр"; their
    // codes line is the widest.
    for (int i = 0; i < kSmdP862Texts; ++i)
        if (m_pP862Text[i] && m_pP862Text[i]->m_hWnd)
            m_pP862Text[i]->SetWindowPos(nullptr, spectrum.left, top + i * lineHeight, 21 * charWidth + 8,
                                         lineHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    const CRect signal = ClientRectOf(*this, smd::kSignalLabel);
    m_nSeparatorY = signal.top - 6;
    return ok;
}

void CSinMicDyn::OnSize(UINT type, int cx, int cy) {
    CBDialog::OnSize(type, cx, cy);
    // Size messages also arrive while the window is being created, before there is a store or a
    // layout, and must be passed over then.
    if (!m_pStore || !m_bReady || !SetFormPositions())
        return;
    Visibility();
    if (Stored()) {
        // The calculation, the date and the signalling texts use what LoadSetup reads, so for a
        // stored session it goes first.
        LoadSetup();
        CalcResults();
        SetDateTime();
        SetCasTexts();
    }
}

void CSinMicDyn::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, m_bOutOfDate ? kOutOfDateColor : ::GetSysColor(COLOR_BTNFACE));
    const POINT marks[2] = {m_MarkA, m_MarkB};
    for (BYTE p = 0; p < 2; ++p) {
        if (marks[p].x == kNoMark || marks[p].y == kNoMark)
            continue;
        CRect r(marks[p].x, marks[p].y, marks[p].x + 16, marks[p].y + 17);
        CL::PaintCanalMark(&dc, &r, p);
    }
    if (m_nSeparatorY >= 0) {
        CPen pen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
        // The old pen must be selected back before the local pen is destroyed, as GDI does not
        // delete an object that is still selected.
        CPen* old = dc.SelectObject(&pen);
        dc.MoveTo(0, m_nSeparatorY);
        dc.LineTo(client.right, m_nSeparatorY);
        dc.SelectObject(old);
    }
}

void CSinMicDyn::SetColorsAndLW() {
    if (m_pPainter && m_pPainter->m_hWnd)
        m_pPainter->SetColorsAndLW(reinterpret_cast<DWORD*>(m_pGlobals->m_BackColors), &m_pGlobals->m_Colors,
                                   UINT(m_pGlobals->m_LineWidth));
}

void CSinMicDyn::PaintPictures() {
    if (m_pPainter && m_pPainter->m_hWnd && m_pPainter->IsWindowVisible())
        m_pPainter->Invalidate();
}

// ---- Commands -------------------------------------------------------------------------

void CSinMicDyn::OnHelpMF() {
    CString selected;
    if (m_Signal.m_hWnd && m_Signal.GetCurSel() >= 0)
        m_Signal.GetLBText(m_Signal.GetCurSel(), selected);
    // The entry is compared by its text because its position varies with the list shown. Name 7 is
    // signal kind 6, the P.862 one, since names stand one above their kinds.
    CL::PM_ExecuteHelp(selected == CCommonD::thAllSiglalType(7) ? u"WinP862" : u"WinVF");
}

void CSinMicDyn::AddPopupMenuItems() { StandardPopupMenu(ID_SINMICDYN_WND); }

void CSinMicDyn::OnNewData(UINT second) {
    CBDialog::OnNewData(second);
    // For a P.862 record new data leaves the date and time text as it is.
    if (m_Sound.cSignal != 6)
        SetDateTime();
}

BOOL CSinMicDyn::OnCommand(WPARAM w, LPARAM l) {
    switch (LOWORD(w)) {
    case smd::kHelp:
        OnHelpMF();
        return TRUE;
    case smd::kSetup: {
        // The flag stays set while the common set-up is handled and the stored results are
        // calculated again after it.
        m_bSetupOpen = 1;
        const CGlobals& g = *m_pGlobals;
        const int second = (g.m_Recording == 2 || g.m_Mode == 4) ? SelectedSecond() : 0;
        SetCommonSetup(second);
        if (Stored()) {
            CalcResults();
            SetCasTexts();
        }
        m_bSetupOpen = 0;
        return TRUE;
    }
    case smd::kApply:
        Apply();
        return TRUE;
    default:
        break;
    }
    // The command may have closed the view, so its window is checked before the controls are
    // enabled again.
    const BOOL r = CBDialog::OnCommand(w, l);
    if (m_hWnd && ::IsWindow(m_hWnd))
        Enabling();
    return r;
}

// Brings the whole view to the selected record. LoadSetup leads because the other steps read its
// copies, and Visibility ends it because it also lays the view out and repaints it.
void CSinMicDyn::Refresh() {
    LoadSetup();
    FillSignalCombo();
    SetGridStates();
    if (Stored())
        CalcResults();
    ReadP862Result();
    FillP862Combos();
    SetCasTexts();
    SetDateTime();
    SetPortTexts();
    Enabling();
    Visibility();
}

void CSinMicDyn::OnSelchangeRecords() {
    const int pos = m_Records.GetCurSel();
    if (pos < 0 || pos == m_pGlobals->m_SelRecord)
        return;
    // The shared index is changed before Refresh, since SelectedRecord reads the record through
    // it.
    m_pGlobals->m_SelRecord = pos;
    Refresh();
}

void CSinMicDyn::OnSelchangeSignal() {
    const int sel = m_Signal.GetCurSel();
    if (sel < 0)
        return;
    CString name;
    m_Signal.GetLBText(sel, name);
    int kind = -1;
    // The kind is found by name, as the position depends on which entries the list holds. Index 0
    // gives kind -1 and index 7 gives kind 6; a name not found leaves -1.
    for (int i = 0; i < 8; ++i)
        if (name == CCommonD::thAllSiglalType(i))
            kind = i - 1;
    // The position is read before the refill, which would lose it, and is then kept as far as the
    // new list allows: 9 in a list of five becomes 4, and no selection becomes 0.
    const int position = m_Level.GetCurSel();
    if (kind >= 1 && kind <= 5) {
        Fill(m_Level, SmdLevelEntries(kind));
        m_Level.SetCurSel(std::clamp(position, 0, m_Level.GetCount() - 1));
    } else {
        m_Level.ResetContent();
    }
    ShowFrequencies(kind);
    SetGridStates();
    FillP862Combos();
    Enabling();
    Visibility();
}

// The code is stored before the close, as the destructor posts it to the main window. No member is
// read after the close message, which may have ended the object.
void CSinMicDyn::OpenView(BYTE code) {
    m_bResultCode = code;
    SendMessage(WM_CLOSE);
    ::Sleep(100);
}

void CSinMicDyn::OnMasks() {
    CGauge editor(nullptr);
    editor.m_pGlobals = m_pGlobals;
    editor.SetMinMaxValues(100, 3800, -2, 2, 3);
    // While the editor is open the pointer lets OnClose pass a close request on to it. It is
    // cleared before the editor, a local object, goes out of scope.
    m_pCasDlg = &editor;
    editor.DoModal();
    m_pCasDlg = nullptr;
    if (editor.m_hWnd)
        editor.DestroyWindow();
}

// Hands the port's cycle settings to the dialog and copies the edited ones back into m_Canal,
// where a later call finds them. For a stored session the dialog is read-only.
void CSinMicDyn::OnCas(int port) {
    // With channel usage 2 both buttons show port A's set-up.
    const int p = m_bUsage == 2 ? 0 : port;
    tagCycleControl& cc = m_Canal[p].cc;
    CDlgABCD dlg;
    dlg.Fill(cc, m_Canal[p].usMode == 2, *m_pGlobals);
    dlg.m_bReadOnly = Stored() ? 1 : 0;
    m_pCasDlg = &dlg;
    dlg.DoModal();
    m_pCasDlg = nullptr;
    if (m_hWnd)
        SetActiveWindow();
    std::memcpy(cc.bABCD, dlg.m_bABCD, sizeof cc.bABCD);
    // The upper four bits of byte 16 are kept and the lower four are built from the dialog's
    // flags, the first flag highest: 0xD0 with flags 1, 0, 1, 1 becomes 0xDB.
    BYTE ts16 = BYTE(cc.bABCD[16] & 0xF0);
    for (int i = 0; i < 4; ++i)
        ts16 = BYTE(ts16 | ((dlg.m_bCAS[i] & 1) << (3 - i)));
    cc.bABCD[16] = ts16;
    cc.uThroughMask = dlg.m_uSlotMask;
    if (dlg.m_hWnd)
        dlg.DestroyWindow();
    Visibility();
    Enabling();
}

// Enter applies the settings and leaves the view open, because the base class's OnOK, which would
// end the dialog, is not called.
void CSinMicDyn::OnOK() { Apply(); }

void CSinMicDyn::OnClose() {
    Apply();
    // With a modal dialog open the request goes to that dialog and this view stays, since
    // destroying it would take the owner away beneath a running modal loop. The view closes on a
    // later request.
    if (m_pCasDlg && m_pCasDlg->m_hWnd) {
        m_pCasDlg->SendMessage(WM_CLOSE);
        return;
    }
    CBDialog::OnClose();
}
