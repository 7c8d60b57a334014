/*
 * Edits the timed start, planned duration and storage card of the record behind m_pData.
 * OnInitDialog fills the controls from that record, so the pointer, the fonts and the registration
 * kind must be set before the window is created. WM_SAVE_PAGE and OK both lead to SaveData, which
 * writes the controls back, while the start check writes its byte at the click. The enable flags
 * are applied again from DefWindowProc as messages pass, and the static functions do the
 * arithmetic without touching the page.
 */
#include "GeneralSetup2.h"

#include "Address.h"
#include "AnalogData.h"
#include "CL.h"
#include "DataD.h"
#include "E1FandS.h"
#include "EditFloat.h"
#include "Globals.h"
#include "WidgetMessages.h"

#include <platform/datetime.h>

#include <algorithm>

BEGIN_MESSAGE_MAP(CGeneralSetup2, CDialog)
    ON_WM_CLOSE()
    ON_BN_CLICKED(CGeneralSetup2::IDC_ON, &CGeneralSetup2::OnCheckON)
    ON_CBN_SELCHANGE(CGeneralSetup2::IDC_DRIVE, &CGeneralSetup2::OnSelchange)
    ON_BN_CLICKED(CGeneralSetup2::IDC_CLEAR, &CGeneralSetup2::OnBtnClear)
END_MESSAGE_MAP()

namespace {

constexpr int kReserveKB = 1000;
// From this many hours upward the free-space line leaves the estimate out.
constexpr int kHoursShown = 2160;

} // namespace

CGeneralSetup2::CGeneralSetup2(CWnd* parent) : CDialog(IDD, parent) {}

CGeneralSetup2::~CGeneralSetup2() {
    // SetParam fills these pointers through their addresses, and the page deletes what they hold.
    for (CEditFloat** field : {&m_pDays, &m_pHours, &m_pMinutes}) {
        delete *field;
        *field = nullptr;
    }
}

// ---- The rules ----------------------------------------------------------------------

CGeneralSetup2::Enabling CGeneralSetup2::EnablingFor(const CGlobals& g) {
    const BYTE kind = g.m_pGeneralReg ? g.m_pGeneralReg->bRegKind : 0;
    Enabling e{};
    // The three rules differ by kind. With nothing locked or recording, kind 4 allows the start
    // and the storage but not the duration, and kind 9 allows the storage alone.
    e.start = !(g.m_SetupLocked || g.m_Recording || kind == 2 || kind == 9 || kind == 10);
    e.duration = e.start && kind != 4 && kind != 5;
    e.storage = !(g.m_SetupLocked || g.m_Recording || kind == 2);
    return e;
}

CString CGeneralSetup2::FreeSpaceText(bool readable, int freeKB, int kind, const CString& card) {
    CString text;
    if (!readable) {
        text.Format(_T("'%s' недоступна"), LPCTSTR(card));
        return text;
    }
    // The reserve comes off first and the result never drops below zero: 5000 KB free leaves 4000,
    // shown as 3 MB, while 3000 leaves 2000, which is under two whole megabytes and is shown in
    // kilobytes.
    const int free = std::max(freeKB - kReserveKB, 0);
    const bool analogue = kind >= 6 && kind <= 10;
    const double perHour = analogue ? double(CDataA::AGetSizePerHour(0, kind)) : double(CE1FandS::E1GetSizePerHour(0, true));
    if (free / 1024 > 1)
        text.Format(_T("Свободно %d МБ"), free / 1024);
    else
        text.Format(_T("Свободно %d KБ"), free); // a Latin K, as the instrument writes it
    // A rate of zero gives no estimate, which also avoids the division. With 4000 KB left and
    // 500000 per hour the line says 8 hours; fractions are cut off.
    if (perHour > 0) {
        const double hours = double(free) * 1000.0 / perHour;
        if (hours < kHoursShown) {
            CString more;
            more.Format(_T(" - на %d час. в одном канале"), int(hours));
            text += more;
        }
    }
    return text;
}

void CGeneralSetup2::SplitDuration(std::uint32_t minutes, int& days, int& hours, int& mins) {
    // The limit is applied before splitting, so the days stay in their field's range. 1565 minutes
    // become 1 day, then 125 remaining minutes give 2 hours and 5 minutes.
    const std::uint32_t d = std::min(minutes, GD_MAX_MINUTES);
    days = int(d / 1440);
    hours = int((d - std::uint32_t(days) * 1440) / 60);
    mins = int((d - std::uint32_t(days) * 1440) % 60);
}

std::uint32_t CGeneralSetup2::MergeDuration(int days, int hours, int mins) {
    // Fields that are each in range can still exceed the limit together: 45 days, 23 hours and 59
    // minutes make 66239 and are stored as the maximum.
    const std::uint32_t d = std::uint32_t(days) * 1440u + std::uint32_t(hours) * 60u + std::uint32_t(mins);
    return d >= GD_MAX_MINUTES ? GD_MAX_MINUTES : d;
}

// ---- The page ---------------------------------------------------------------------------

void CGeneralSetup2::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_DAYS, m_lblDays);
    DDX_Control(dx, IDC_HOURS, m_lblHours);
    DDX_Control(dx, IDC_MINUTES, m_lblMinutes);
    DDX_Control(dx, IDC_ON, m_chkOn);
    DDX_Control(dx, IDC_CAPTION, m_txtCaption);
    DDX_Control(dx, IDC_FREE, m_txtFree);
    DDX_Control(dx, IDC_STORAGE_CAPTION, m_txtStorage);
    DDX_Control(dx, IDC_DRIVE, m_cmbDrive);
}

BOOL CGeneralSetup2::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_pFontLabel) {
        m_chkOn.SetFont(m_pFontLabel);
        m_txtCaption.SetFont(m_pFontLabel);
    }
    // The picker: today at midnight plus the stored seconds.
    if (CWnd* picker = GetDlgItem(IDC_PICKER)) {
        SYSTEMTIME now{};
        ::GetLocalTime(&now);
        const CTime midnight(now.wYear, now.wMonth, now.wDay, 0, 0, 0);
        // The date merely carries the time of day; SaveData reads back hours, minutes and seconds
        // and ignores it.
        const CTime start = midnight + CTimeSpan(std::int64_t(m_pData ? m_pData->dwStartSec : 0));
        SYSTEMTIME st{};
        if (start.GetAsSystemTime(st))
            picker->SendMessage(DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
        else
            picker->SendMessage(DTM_SETSYSTEMTIME, GDT_NONE, 0);
    }
    CEditFloat::SetParam(this, &m_pDays, m_lblDays, 2, 0, IDC_EDIT_DAYS, 0, m_pFontEdit, false, false, 2, 4);
    CEditFloat::SetParam(this, &m_pHours, m_lblHours, 2, 0, IDC_EDIT_HOURS, 0, m_pFontEdit, false, false, 2, 4);
    CEditFloat::SetParam(this, &m_pMinutes, m_lblMinutes, 2, 0, IDC_EDIT_MINUTES, 0, m_pFontEdit, false, false, 2, 4);
    if (m_pDays)
        m_pDays->SetMinMaxP(0, 45);
    if (m_pHours)
        m_pHours->SetMinMaxP(0, 23);
    if (m_pMinutes)
        m_pMinutes->SetMinMaxP(0, 59);
    SetDuration();
    m_chkOn.SetCheck(m_pData && m_pData->bStartOn ? BST_CHECKED : BST_UNCHECKED);
    LoadCombo();
    // Selecting an entry from code sends no CBN_SELCHANGE, so the free-space line is filled by a
    // direct call.
    OnSelchange();
    CWnd* parent = GetParent();
    CRect area;
    if (parent)
        parent->GetClientRect(&area);
    CL::CenterControlsX(this, parent ? area.Width() : 0);
    if (m_pFontLabel)
        if (CWnd* picker = GetDlgItem(IDC_PICKER))
            picker->SetFont(m_pFontLabel);
    return TRUE;
}

void CGeneralSetup2::SetDuration() {
    int days = 0, hours = 0, mins = 0;
    SplitDuration(m_pData ? std::uint32_t(m_pData->iPlannedMinutes) : 0, days, hours, mins);
    if (m_pDays)
        m_pDays->SetData(days);
    if (m_pHours)
        m_pHours->SetData(hours);
    if (m_pMinutes)
        m_pMinutes->SetData(mins);
}

void CGeneralSetup2::LoadCombo() {
    m_cmbDrive.ResetContent();
    m_cmbDrive.LoadStorageCards(0, nullptr);
    const int count = m_cmbDrive.GetCount();
    if (count <= 0)
        return;
    // The selection is cleared first so that the check below can tell whether the stored card was
    // found; if not, the last entry is taken.
    m_cmbDrive.SetCurSel(-1);
    if (m_pData)
        m_cmbDrive.SetSelection(GetGeneralDataCard(*m_pData));
    if (m_cmbDrive.GetCurSel() < 0)
        m_cmbDrive.SetCurSel(count - 1);
}

CString CGeneralSetup2::SelectedCard() const {
    CString card;
    m_cmbDrive.GetSelection(card);
    return card;
}

void CGeneralSetup2::OnSelchange() {
    const CString card = SelectedCard();
    int freeKB = 0;
    const bool readable = CL::GetFreeSpaceOnDrive(&card, freeKB);
    m_txtFree.SetWindowText(FreeSpaceText(readable, freeKB, m_bRegKind, card));
}

void CGeneralSetup2::SaveData() {
    if (!m_pData)
        return;
    if (CWnd* picker = GetDlgItem(IDC_PICKER)) {
        SYSTEMTIME st{};
        // Without a valid time in the picker the stored start is kept. 08:30:15 is stored as 30615
        // seconds.
        if (picker->SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)) == GDT_VALID)
            m_pData->dwStartSec = std::uint32_t(st.wHour) * 3600u + std::uint32_t(st.wMinute) * 60u + st.wSecond;
    }
    const int days = m_pDays ? m_pDays->GetData() : 0;
    const int hours = m_pHours ? m_pHours->GetData() : 0;
    const int mins = m_pMinutes ? m_pMinutes->GetData() : 0;
    m_pData->iPlannedMinutes = std::int32_t(MergeDuration(days, hours, mins));
    // Writes the merged value back to the fields, so a total cut to the limit is shown as it was
    // stored.
    SetDuration();
    SetGeneralDataCard(*m_pData, SelectedCard());
}

void CGeneralSetup2::OnCheckON() {
    // SaveData does not write this byte, so this handler is what keeps the record in step with the
    // check.
    if (m_pData)
        m_pData->bStartOn = m_chkOn.GetCheck() == BST_CHECKED ? 1 : 0;
}

void CGeneralSetup2::OnBtnClear() {
    const CString card = SelectedCard();
    // With no card selected the path would be the bare folder name, so nothing is refreshed.
    if (card.IsEmpty())
        return;
    CString folder = card + CAddress::COMMON_SAVING_FOLDER();
    CDataD::RefreshAfterChanging(folder, false, 0, nullptr);
}

LRESULT CGeneralSetup2::DefWindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_SAVE_PAGE)
        SaveData();
    else if (msg == WM_LBUTTONUP)
        for (CEditFloat* field : {m_pDays, m_pHours, m_pMinutes})
            if (field && field->m_hWnd)
                field->PostMessage(WM_LBUTTONUP, w, l);
    CWnd* picker = m_hWnd ? GetDlgItem(IDC_PICKER) : nullptr;
    // Messages can arrive before OnInitDialog has made the controls, hence the tests. Enabling a
    // control can send further messages back here, and m_bEnabling stops the pass from nesting.
    if (!m_bEnabling && m_chkOn.m_hWnd && picker && m_pDays && m_pHours && m_pMinutes) {
        m_bEnabling = true;
        m_chkOn.EnableWindow(m_bStartEnabled);
        picker->EnableWindow(m_bStartEnabled);
        for (CEditFloat* field : {m_pDays, m_pHours, m_pMinutes})
            if (field->m_hWnd)
                field->EnableWindow(m_bDurationEnabled);
        m_txtFree.EnableWindow(m_bStorageEnabled);
        m_txtStorage.EnableWindow(m_bStorageEnabled);
        m_cmbDrive.EnableWindow(m_bStorageEnabled);
        m_bEnabling = false;
    }
    return CDialog::DefWindowProc(msg, w, l);
}

void CGeneralSetup2::OnOK() {
    m_nResult = 1;
    // The controls are read while they still exist, before the base class ends the dialog.
    SaveData();
    CDialog::OnOK();
}

void CGeneralSetup2::OnCancel() {
    m_nResult = 2;
    CDialog::OnCancel();
}

void CGeneralSetup2::OnClose() { Default(); }
