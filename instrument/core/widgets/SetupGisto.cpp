// The analysis settings record's histogram list and the diagrams page.
#include "SetupGisto.h"

#include "CL.h"
#include "Globals.h"
#include "MainSource.h"

#include <algorithm>
#include <cstring>

// ---- the record's list ---------------------------------------------------------

namespace e1pr {

namespace {

// Edits an analysis settings record: a list of at most 16 histogram entries plus the channel,
// alarm and visible-count choices. The e1pr functions keep the list packed from slot 0 and work on
// a plain record, while the dialog page turns clicks into calls on them and refills its list box
// from the record. Hidden entries share the array with the shown ones, so a list row must pass
// through GetFullIndex before it can address the record. Changes go straight into the record
// behind m_pPr, with no separate apply step. OnInitDialog sets m_nReg first, because Delay()
// decides which groups, kinds and alarm rows exist.
const TCHAR* const kGroupTexts[kGroups] = {
    u"Секунды с дефектами", u"Количество ошибок", u"Секунды с ошибками", u"G.821 по BER",
    u"M.2100 по FAS",       u"M.2100 по CRC4",    u"G.826 по CRC4",      u"M.2100 по E-bit",
    u"G.826 по E-bit",      u"M.2100 по RAI",     u"Параметры сигнала",
};
const TCHAR* const kDefects[] = {u"LOS", u"AIS", u"LOF", u"LOM CAS", u"LOM CRC", u"RAI", u"MRAI", u"PL"};
const TCHAR* const kErrors[] = {u"Битов", u"Кода", u"FAS", u"MFAS", u"CRC4", u"E-bit", u"Цикл+", u"Цикл-"};
const TCHAR* const kQuality[] = {u"US", u"ES", u"SES", u"BBE"};
const TCHAR* const kSignal[] = {u"Уровень,дБ",    u"ОтклЧастоты,Гц", u"Джиттер,ЕИ",  u"ДжиттерПФ1,ЕИ",
                                u"ДжиттерПФ2,ЕИ", u"Задержка,ЕИ",    u"Задержка,мкс"};
const TCHAR* const kAlarmTexts[kAlarms] = {u"LOS", u"AIS", u"LOF", u"LOM", u"CRC", u"RAI", u"MRAI", u"PL"};
// Indexed by alarm row, not by bit order: LOM (row 3) is 0x020 and CRC (row 4) is 0x010. Keep the
// order in step with kAlarmTexts and iAlarm.
constexpr std::uint16_t kAlarmMasks[kAlarms] = {0x001, 0x002, 0x004, 0x020, 0x010, 0x040, 0x080, 0x100};
// Kinds per group outside the delay registration.
constexpr int kKindCounts[kGroups] = {8, 8, 6, 3, 3, 3, 4, 3, 4, 3, 5};

// Kinds are checked against the delay count, so kinds 6 and 7 of group 11 belong to the tables in
// both registrations. IsVisible hides them afterwards where they do not apply.
bool InTables(const tagE1GistoStruct& e) {
    return e.usGroup >= 1 && e.usGroup <= kGroups && e.usGraph >= 1 && e.usGraph <= KindCount(e.usGroup, true);
}

} // namespace

LPCTSTR GroupText(int group) { return group >= 1 && group <= kGroups ? kGroupTexts[group - 1] : u""; }

int KindCount(int group, bool delay) {
    if (group < 1 || group > kGroups)
        return 0;
    // Group 11 gives 7 with delay and 5 without; the flag changes nothing for the other groups.
    return group == kDelayGroup && delay ? 7 : kKindCounts[group - 1];
}

LPCTSTR KindText(int group, int kind) {
    // The bound is the delay count whatever the registration, so kinds 6 and 7 of group 11 have a
    // text even where they are not offered.
    if (kind < 1 || kind > KindCount(group, true))
        return u"";
    switch (group) {
    case 1: return kDefects[kind - 1];
    case 2:
    case 3: return kErrors[kind - 1];
    case kDelayGroup: return kSignal[kind - 1];
    // Groups 4 to 10 share one table. Those with 3 kinds stop at SES, and groups 7 and 9 with 4
    // kinds reach BBE.
    default: return kQuality[kind - 1];
    }
}

LPCTSTR AlarmText(int alarm) { return alarm >= 0 && alarm < kAlarms ? kAlarmTexts[alarm] : u""; }
std::uint16_t AlarmMask(int alarm) { return alarm >= 0 && alarm < kAlarms ? kAlarmMasks[alarm] : 0; }

// Loops and writes below take their bound from here, so a stored count of 20 is treated as 16 and
// cannot lead past the array.
int Count(const tagE1Pr& pr) { return std::min<int>(pr.usCount, kMaxGisto); }

bool IsVisible(const tagE1GistoStruct& e, bool delay) {
    if (!InTables(e))
        return false;
    if (delay)
        return e.usGroup == kDelayGroup;
    // Outside the delay registration an entry from the tables is shown unless it is one of the two
    // kinds that only the delay registration offers.
    return !(e.usGroup == kDelayGroup && (e.usGraph == 6 || e.usGraph == 7));
}

int VisibleCount(const tagE1Pr& pr, bool delay) {
    int n = 0;
    for (int i = 0; i < Count(pr); ++i)
        n += IsVisible(pr.Gisto[i], delay) ? 1 : 0;
    return n;
}

int GetFullIndex(const tagE1Pr& pr, bool delay, int row) {
    const int count = Count(pr);
    for (int i = 0; i < count; ++i) {
        if (!IsVisible(pr.Gisto[i], delay))
            continue;
        // Counts the row down over visible entries only. With entries 1/1, 11/6, 2/1 (group/kind)
        // and no delay, row 1 skips the hidden 11/6 and gives index 2. A negative row matches
        // nothing and ends at the count.
        if (row-- == 0)
            return i;
    }
    return count;
}

int Insert(tagE1Pr& pr, int group, int kind, int position) {
    const int count = Count(pr);
    // Fullness is tested before duplicates, so a kind already present in a full list gives -1
    // rather than 0.
    if (count >= kMaxGisto)
        return -1;
    for (int i = 0; i < count; ++i)
        if (pr.Gisto[i].usGroup == group && pr.Gisto[i].usGraph == kind)
            return 0;
    if (position < 0 || position > count)
        position = count;
    // Shifts from the end so that no entry is overwritten before it is copied. With 3 entries and
    // position 1, slot 2 goes to 3, then slot 1 to 2.
    for (int i = count; i > position; --i)
        pr.Gisto[i] = pr.Gisto[i - 1];
    tagE1GistoStruct& e = pr.Gisto[position];
    // The slot still holds the entry that was just shifted up; clearing it keeps that entry's
    // other fields out of the new one.
    e = tagE1GistoStruct{};
    e.usGroup = std::uint16_t(group);
    e.usGraph = std::uint16_t(kind);
    E1Data::SetEffVal(&e, 1, 0);
    pr.usCount = std::uint16_t(count + 1);
    return 1;
}

void RemoveAt(tagE1Pr& pr, int index) {
    const int count = Count(pr);
    // The past-the-end index that GetFullIndex returns for an unknown row is ignored here.
    if (index < 0 || index >= count)
        return;
    for (int i = index; i < count - 1; ++i)
        pr.Gisto[i] = pr.Gisto[i + 1];
    pr.Gisto[count - 1] = tagE1GistoStruct{};
    // Written from the clamped count, so removing from a record that claims 20 entries leaves 15,
    // not 19.
    pr.usCount = std::uint16_t(count - 1);
}

void RemoveAllVisible(tagE1Pr& pr, bool delay) {
    const int count = Count(pr);
    int kept = 0;
    // Hidden entries stay; empty slots inside a damaged count go.
    for (int i = 0; i < count; ++i) {
        const tagE1GistoStruct& e = pr.Gisto[i];
        // Compacts in place: kept never passes i, so no unread entry is overwritten. With delay,
        // 1/1, 11/2, 0/0, 3/4 becomes 1/1, 3/4 and the count 2. Hidden entries with nonzero
        // numbers outside the tables stay too.
        if (!IsVisible(e, delay) && e.usGroup != 0 && e.usGraph != 0)
            pr.Gisto[kept++] = e;
    }
    for (int i = kept; i < count; ++i)
        pr.Gisto[i] = tagE1GistoStruct{};
    pr.usCount = std::uint16_t(kept);
}

} // namespace e1pr

// ---- the diagrams page -------------------------------------------------------------

int CSetupGisto::s_nLastGroup = 0;

// The alarm boxes have no entry here. Their ids run up from kFirstAlarm, and OnCommand handles
// them as a range.
BEGIN_MESSAGE_MAP(CSetupGisto, CDialog)
    ON_BN_CLICKED(CSetupGisto::kInsert, &CSetupGisto::OnBtnInsert)
    ON_BN_CLICKED(CSetupGisto::kAddAll, &CSetupGisto::OnBtnAddAll)
    ON_BN_CLICKED(CSetupGisto::kRemove, &CSetupGisto::OnBtnRemove)
    ON_BN_CLICKED(CSetupGisto::kRemoveAll, &CSetupGisto::OnBtnRemoveAll)
    ON_BN_CLICKED(CSetupGisto::kControl, &CSetupGisto::OnCheckControl)
    ON_BN_CLICKED(CSetupGisto::kCheckA, &CSetupGisto::OnCheckA)
    ON_BN_CLICKED(CSetupGisto::kCheckB, &CSetupGisto::OnCheckB)
    ON_CBN_SELCHANGE(CSetupGisto::kGroup, &CSetupGisto::OnSelchangeComboGroup)
    ON_CBN_SELCHANGE(CSetupGisto::kVisible, &CSetupGisto::OnCbnSelchangeComboVisibleCount)
    ON_LBN_SELCHANGE(CSetupGisto::kChosen, &CSetupGisto::OnSelchangeListResult)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CSetupGisto::CSetupGisto(CWnd* parent) : CDialog(IDD, parent) {}

CSetupGisto::~CSetupGisto() {
    // Destroys the window while the member controls still exist; they are destructed after this
    // body.
    if (m_hWnd)
        DestroyWindow();
}

void CSetupGisto::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kRemoveAll, m_btnRemoveAll);
    DDX_Control(dx, kInsert, m_btnInsert);
    DDX_Control(dx, kAddAll, m_btnAddAll);
    DDX_Control(dx, kRemove, m_btnRemove);
    DDX_Control(dx, kChosen, m_lbChosen);
    DDX_Control(dx, kGroup, m_cbGroup);
    DDX_Control(dx, kKinds, m_lbKinds);
    DDX_Control(dx, kAnchor, m_stAnchor);
    DDX_Control(dx, kVisible, m_cbVisible);
    DDX_Control(dx, kControl, m_chkControl);
    DDX_Control(dx, kCheckB, m_chkB);
    DDX_Control(dx, kCheckA, m_chkA);
}

BOOL CSetupGisto::OnInitDialog() {
    // The base call runs DoDataExchange, which attaches the control members used by the steps
    // below.
    CDialog::OnInitDialog();
    m_nReg = m_pSource ? m_pSource->GetRegSTCD() : 0;
    // The delay registration has only the first three rows: LOS, AIS and LOF.
    m_nAlarms = Delay() ? 3 : e1pr::kAlarms;
    SetCtrlCr();
    // Needs the boxes made by SetCtrlCr, since it reads their check state back into the record and
    // replaces a choice of fewer than two.
    SetEnableCtrl();
    SetCtrl();
    const int groups = m_cbGroup.GetCount();
    // The remembered value is a combo index shared by the pages. The delay registration has a
    // single group, so an index of 5 saved on an ordinary page falls back to 0 here.
    const int group = s_nLastGroup >= 0 && s_nLastGroup < groups ? s_nLastGroup : 0;
    m_cbGroup.SetCurSel(group);
    // Selecting from code raises no CBN_SELCHANGE, so the kinds list has to be filled explicitly.
    FillKinds(group);
    if (m_pFontMark) {
        // Comes after SetCtrl, which gives these two buttons the label font.
        m_btnAddAll.SetFont(m_pFontMark);
        m_btnRemoveAll.SetFont(m_pFontMark);
    }
    m_nRemembered = -1;
    return TRUE;
}

void CSetupGisto::SetCtrlCr() {
    for (int i = 0; i < m_nAlarms; ++i) {
        // The 8 by 8 rectangle is temporary; PlaceAlarms gives the boxes their real place once
        // they exist.
        m_chkAlarm[i].Create(e1pr::AlarmText(i), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, CRect(0, 0, 8, 8),
                             this, kFirstAlarm + UINT(i));
        if (m_pFontMain)
            m_chkAlarm[i].SetFont(m_pFontMain);
        m_chkAlarm[i].SetCheck(m_pPr && m_pPr->iAlarm[i] ? BST_CHECKED : BST_UNCHECKED);
    }
    PlaceAlarms();
}

// Four alarm boxes a row under the anchor, each a quarter of the parent's
// client width less twice the anchor's left.
void CSetupGisto::PlaceAlarms() {
    CRect anchor;
    m_stAnchor.GetWindowRect(&anchor);
    ScreenToClient(&anchor);
    CRect client;
    if (CWnd* parent = GetParent())
        parent->GetClientRect(&client);
    else
        GetClientRect(&client);
    // A client width of 400 and an anchor at left 10 give 400 / 4 - 20 = 80, with columns at 10,
    // 91, 172 and 253. The floor of 8 keeps the width positive in a narrow parent.
    const int width = std::max(client.Width() / 4 - 2 * anchor.left, 8);
    const int height = anchor.Height();
    for (int i = 0; i < m_nAlarms; ++i) {
        if (!m_chkAlarm[i].m_hWnd)
            continue;
        const int column = i % 4, row = i / 4;
        const int x = anchor.left + column * (width + 1);
        const int y = anchor.bottom + 4 + row * (height + 4);
        m_chkAlarm[i].MoveWindow(x, y, width, height);
    }
}

void CSetupGisto::FitWidth(int width) {
    if (width <= 0 || !m_hWnd || !m_lbChosen.m_hWnd)
        return;
    // Goes first because the alarm rows count towards the rest rectangle, whose bottom decides
    // where the moved column starts.
    PlaceAlarms();
    auto rectOf = [this](HWND h) {
        CRect r;
        ::GetWindowRect(h, &r);
        ScreenToClient(&r);
        return r;
    };
    // The column right of the chosen list: the channel checks with their
    // samples painted beside them, and the visible-count box.
    const CRect chosen = rectOf(m_lbChosen.m_hWnd);
    CRect column, rest;
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        const CRect r = rectOf(h);
        // A control belongs to the column when it starts at or beyond the right edge of the chosen
        // list; anything else, the list included, goes into rest.
        if (r.left >= chosen.right)
            column.UnionRect(&column, &r);
        else
            rest.UnionRect(&rest, &r);
    }
    if (column.IsRectEmpty())
        return;
    // A channel's sample is painted 4 pixels right of its check, 16 wide.
    const int right = std::max(int(column.right), int(rectOf(m_chkA.m_hWnd).right) + 4 + 16);
    if (right <= width)
        return;
    // Too narrow (portrait): the column goes under the alarm rows, at the
    // left edge of the page's other controls.
    const int dx = rest.left - column.left, dy = rest.bottom + 8 - column.top;
    // Tests against the list rectangle measured before any move, so the same controls are picked
    // as in the first pass. One common offset keeps their arrangement.
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        const CRect r = rectOf(h);
        if (r.left >= chosen.right)
            ::MoveWindow(h, r.left + dx, r.top + dy, r.Width(), r.Height(), TRUE);
    }
    // The chosen list ends inside the page, its frame whole.
    const int margin = 4;
    // The list shrinks only if more than half its width remains. A list from 10 to 250 in a page
    // 200 wide becomes 186; in a page 130 wide it would get 116, under half of 240, and is left
    // alone.
    if (chosen.right > width - margin && width - margin - chosen.left > chosen.Width() / 2)
        m_lbChosen.MoveWindow(chosen.left, chosen.top, width - margin - chosen.left, chosen.Height());
    // The channel samples are painted by the page itself, so moving the checks does not move them;
    // a repaint does.
    Invalidate();
}

void CSetupGisto::SetCtrl() {
    m_cbGroup.ResetContent();
    if (Delay())
        m_cbGroup.AddString(e1pr::GroupText(e1pr::kDelayGroup));
    else
        for (int g = 1; g <= e1pr::kGroups; ++g)
            m_cbGroup.AddString(e1pr::GroupText(g));
    ListResultUpdate();
    m_chkControl.SetCheck(m_pPr && m_pPr->bControl ? BST_CHECKED : BST_UNCHECKED);
    m_cbVisible.ResetContent();
    // The number n sits at index n - 2, which is the value bVisible stores: a stored 3 selects
    // "5".
    for (int n = 2; n <= 8; ++n) {
        CString text;
        text.Format(u"%d", n);
        m_cbVisible.AddString(text);
    }
    // A byte beyond the list opens its first entry.
    const int visible = m_pPr ? m_pPr->bVisible : 0;
    m_cbVisible.SetCurSel(visible <= 6 ? visible : 0);
    if (m_pFontLabel)
        for (CButton* b : {&m_btnInsert, &m_btnRemove, &m_btnAddAll, &m_btnRemoveAll})
            b->SetFont(m_pFontLabel);
    const bool dataA = m_pSource && m_pSource->fCanalData(0);
    const bool dataB = m_pSource && m_pSource->fCanalData(1);
    m_chkA.ShowWindow(dataA ? SW_SHOW : SW_HIDE);
    m_chkB.ShowWindow(dataB ? SW_SHOW : SW_HIDE);
    // A channel's check can be changed only when the other channel has data; with one channel
    // there is nothing to switch to.
    m_chkA.EnableWindow(dataB);
    m_chkB.EnableWindow(dataA);
    m_chkA.SetCheck(m_pPr && m_pPr->bCanalA ? BST_CHECKED : BST_UNCHECKED);
    m_chkB.SetCheck(m_pPr && m_pPr->bCanalB ? BST_CHECKED : BST_UNCHECKED);
}

void CSetupGisto::FillKinds(int index) {
    if (index < 0)
        return;
    // The delay combo holds just group 11 at index 0, so there the index cannot be turned into a
    // group by adding one.
    const int group = Delay() ? e1pr::kDelayGroup : index + 1;
    m_lbKinds.ResetContent();
    for (int k = 1; k <= e1pr::KindCount(group, Delay()); ++k)
        m_lbKinds.AddString(e1pr::KindText(group, k));
}

int CSetupGisto::CurrentGroup() const {
    const int index = m_cbGroup.GetCurSel();
    if (Delay())
        return e1pr::kDelayGroup;
    // 0 stands for no selection, and the insert handlers stop on it.
    return index >= 0 ? index + 1 : 0;
}

void CSetupGisto::ListResultUpdate() {
    // Emptying the box also drops its selection, so a caller that wants a row selected must set it
    // again afterwards.
    m_lbChosen.ResetContent();
    if (!m_pPr)
        return;
    for (int i = 0; i < e1pr::Count(*m_pPr); ++i) {
        if (!e1pr::IsVisible(m_pPr->Gisto[i], Delay()))
            continue;
        CString text;
        E1Data::GetGroupAndGraphText(&m_pPr->Gisto[i], text);
        m_lbChosen.AddString(text);
    }
}

int CSetupGisto::GetFullIndex(int row) const { return m_pPr ? e1pr::GetFullIndex(*m_pPr, Delay(), row) : 0; }

int CSetupGisto::InsertGisto(int group, int kind, int position) {
    if (!m_pPr)
        return -1;
    // Group 11 is not compared with the data. For the others it is enough that CheckSG accepts the
    // kind on one port with data.
    if (group >= 1 && group <= 10) {
        bool fits = false;
        for (int port = 0; port < 2 && m_pSource; ++port) {
            if (!m_pSource->fCanalData(port))
                continue;
            tagE1GistoStruct e{};
            e.usGroup = std::uint16_t(group);
            e.usGraph = std::uint16_t(kind);
            fits = fits || m_pSource->CheckSG(port, e) != 0;
        }
        // With m_bAsk at 0 a kind that does not fit is added without a question.
        if (!fits && m_bAsk) {
            tagE1GistoStruct e{};
            e.usGroup = std::uint16_t(group);
            e.usGraph = std::uint16_t(kind);
            CString text;
            E1Data::GetGroupAndGraphText(&e, text);
            text += u" - данный тип графика не соответствует структуре просматриваемых данных.\n Добавить тем не менее ?";
            CString caption;
            if (CWnd* main = AfxGetMainWnd())
                main->GetWindowText(caption);
            // A refusal returns -1 like a full list, which also ends the loop in OnBtnAddAll.
            if (::MessageBox(m_hWnd, text, caption, MB_YESNO | MB_ICONQUESTION) != IDYES)
                return -1;
        }
    }
    // e1pr::Insert makes the same test, but checking here allows the limit to be reported to the
    // user.
    if (e1pr::Count(*m_pPr) >= e1pr::kMaxGisto) {
        if (m_bAsk) {
            CString text;
            text.Format(u"Превышено допустимое число(%d)\nвыводимых гистограмм!", e1pr::kMaxGisto);
            ::MessageBox(m_hWnd, text, u"", MB_OK | MB_ICONERROR);
        }
        return -1;
    }
    return e1pr::Insert(*m_pPr, group, kind, position);
}

void CSetupGisto::OnBtnInsert() {
    const int group = CurrentGroup();
    const int kindIndex = m_lbKinds.GetCurSel();
    if (group <= 0 || kindIndex < 0)
        return;
    const int row = m_lbChosen.GetCurSel();
    // A selected row means insert before it; no selection means append.
    const int position = row >= 0 ? GetFullIndex(row) : -1;
    if (InsertGisto(group, kindIndex + 1, position) == 1) {
        ListResultUpdate();
        if (row >= 0) {
            // The new entry takes the selected row and pushes the old one down, so the selection
            // follows the old entry. Repeated inserts then line up before it in the order they
            // were made.
            const int next = std::min(row + 1, m_lbChosen.GetCount() - 1);
            m_lbChosen.SetCurSel(next);
            m_nRemembered = next;
        }
    }
    // Moves on to the next kind even if nothing was inserted, so repeated presses walk through the
    // group.
    if (kindIndex + 1 < m_lbKinds.GetCount())
        m_lbKinds.SetCurSel(kindIndex + 1);
}

void CSetupGisto::OnBtnAddAll() {
    const int group = CurrentGroup();
    if (group <= 0)
        return;
    const int kinds = e1pr::KindCount(group, Delay());
    const int row = m_lbChosen.GetCurSel();
    if (row < 0) {
        for (int k = 1; k <= kinds; ++k)
            if (InsertGisto(group, k, -1) < 0)
                break;
    } else {
        // Inserting at a fixed row reverses the order, hence the countdown: 3, 2, 1 at the same
        // row reads 1, 2, 3. A duplicate returns 0 and does not stop the loop.
        for (int k = kinds; k >= 1; --k)
            if (InsertGisto(group, k, GetFullIndex(row)) < 0)
                break;
    }
    ListResultUpdate();
}

void CSetupGisto::OnBtnRemove() {
    const int row = m_lbChosen.GetCurSel();
    if (row < 0 || !m_pPr)
        return;
    e1pr::RemoveAt(*m_pPr, GetFullIndex(row));
    ListResultUpdate();
    const int count = m_lbChosen.GetCount();
    if (count > 0) {
        // The same row now holds the following entry; after removing row 4 of rows 0 to 4, row 3
        // is selected.
        const int select = std::min(row, count - 1);
        m_lbChosen.SetCurSel(select);
        m_nRemembered = select;
    } else {
        m_nRemembered = -1;
    }
}

void CSetupGisto::OnBtnRemoveAll() {
    if (!m_pPr)
        return;
    e1pr::RemoveAllVisible(*m_pPr, Delay());
    ListResultUpdate();
    m_nRemembered = -1;
}

void CSetupGisto::OnSelchangeListResult() {
    const int row = m_lbChosen.GetCurSel();
    // A second click on the selected row clears the selection, which is how the user gets back to
    // appending. Selecting from code raises no LBN_SELCHANGE, so OnBtnInsert and OnBtnRemove
    // update m_nRemembered themselves.
    if (row >= 0 && row == m_nRemembered) {
        m_lbChosen.SetCurSel(-1);
        m_nRemembered = -1;
    } else {
        m_nRemembered = row;
    }
}

void CSetupGisto::OnSelchangeComboGroup() {
    const int index = m_cbGroup.GetCurSel();
    if (index < 0)
        return;
    s_nLastGroup = index;
    FillKinds(index);
}

void CSetupGisto::OnCbnSelchangeComboVisibleCount() {
    const int index = m_cbVisible.GetCurSel();
    if (m_pPr && index >= 0)
        m_pPr->bVisible = std::uint8_t(index);
}

void CSetupGisto::OnCheckControl() {
    if (m_pPr)
        m_pPr->bControl = m_chkControl.GetCheck() == BST_CHECKED ? 1 : 0;
}

void CSetupGisto::OnCheckChannel(bool a) {
    if (!m_pPr)
        return;
    CButton& mine = a ? m_chkA : m_chkB;
    CButton& other = a ? m_chkB : m_chkA;
    (a ? m_pPr->bCanalA : m_pPr->bCanalB) = mine.GetCheck() == BST_CHECKED ? 1 : 0;
    // At least one channel stays drawn: clearing A while B is off switches B on, in both the
    // record and its box.
    if (!m_pPr->bCanalA && !m_pPr->bCanalB) {
        other.SetCheck(BST_CHECKED);
        (a ? m_pPr->bCanalB : m_pPr->bCanalA) = 1;
    }
    // Must follow the writes above, because AlarmOffered reads the channel flags from the record.
    // This only enables or greys boxes; iAlarm is written by SetSCHDataCr.
    EnableChecks();
    Invalidate();
}

void CSetupGisto::OnCheckA() { OnCheckChannel(true); }
void CSetupGisto::OnCheckB() { OnCheckChannel(false); }

bool CSetupGisto::AlarmOffered(int alarm) const {
    if (!m_pSource || !m_pPr)
        return false;
    for (int port = 0; port < 2; ++port) {
        if (!m_pSource->fCanalData(port))
            continue;
        // A port counts only if it has data and its channel is chosen; one such port with the
        // alarm's bit in its mask is enough.
        if (!(port == 0 ? m_pPr->bCanalA : m_pPr->bCanalB))
            continue;
        const std::uint16_t mask =
            E1Data::GetChronoTypeMask(m_pSource->fTypeCycle0(port), m_pSource->fPL_Exists0(port) ? 1 : 0);
        if (mask & e1pr::AlarmMask(alarm))
            return true;
    }
    return false;
}

void CSetupGisto::EnableChecks() {
    for (int i = 0; i < m_nAlarms; ++i)
        if (m_chkAlarm[i].m_hWnd)
            m_chkAlarm[i].EnableWindow(AlarmOffered(i));
}

void CSetupGisto::SetSCHDataCr() {
    if (!m_pPr)
        return;
    // A checked box that is not offered is stored as 0. In the delay registration entries 3 to 7
    // of iAlarm are left as they were.
    for (int i = 0; i < m_nAlarms; ++i)
        m_pPr->iAlarm[i] = AlarmOffered(i) && m_chkAlarm[i].GetCheck() == BST_CHECKED ? 1 : 0;
}

void CSetupGisto::SetEnableCtrl() {
    if (!m_pPr)
        return;
    SetSCHDataCr();
    int set = 0;
    for (int i = 0; i < m_nAlarms; ++i)
        set += m_pPr->iAlarm[i] ? 1 : 0;
    // At least two rows are required. If only RAI is checked, the count is 1, so RAI is cleared
    // and LOS and AIS are set.
    if (set < 2) {
        for (int i = 0; i < m_nAlarms; ++i) {
            const bool on = i < 2;
            m_chkAlarm[i].SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
            m_pPr->iAlarm[i] = on ? 1 : 0;
        }
    }
    EnableChecks();
}

BOOL CSetupGisto::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = LOWORD(w);
    if (id >= kFirstAlarm && id < kFirstAlarm + UINT(m_nAlarms) && HIWORD(w) == BN_CLICKED) {
        // An auto check box has already toggled when BN_CLICKED arrives, so the new state is what
        // gets read.
        SetEnableCtrl();
        return TRUE;
    }
    return CDialog::OnCommand(w, l);
}

BOOL CSetupGisto::PreTranslateMessage(MSG* msg) {
    // Swallows Enter, which the dialog would otherwise treat as its default button and close on.
    if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) && msg->wParam == VK_RETURN)
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

LRESULT CSetupGisto::DefWindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_SETFOCUS && m_lbChosen.m_hWnd)
        ListResultUpdate();
    return CDialog::DefWindowProc(msg, w, l);
}

void CSetupGisto::OnPaint() {
    CPaintDC dc(this);
    if (!m_pGlobals)
        return;
    const COLORREF background = m_pGlobals->m_BackColors[m_bLight ? 1 : 0];
    const tagTwoCanalColors& c = m_pGlobals->m_Colors;
    // The current colours are A dark, B dark, A light, B light.
    const COLORREF colourA = m_bLight ? c.crB1 : c.crA1;
    const COLORREF colourB = m_bLight ? c.crB2 : c.crA2;
    // A channel without data has its check hidden by SetCtrl, and its sample is then left out as
    // well.
    if (m_chkA.m_hWnd && m_chkA.IsWindowVisible())
        CL::PM_PaintCanalRect1(dc, &m_chkA, background, colourA, m_pGlobals->m_LineWidth);
    if (m_chkB.m_hWnd && m_chkB.IsWindowVisible())
        CL::PM_PaintCanalRect1(dc, &m_chkB, background, colourB, m_pGlobals->m_LineWidth);
}
