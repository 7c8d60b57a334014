/*
 * Keeps the record combo, the selected record index in the shared globals and the top row of a
 * voice-channel window in step. Filling turns store records into numbered texts; choosing parses
 * the text back into a record index. The index is range-checked whenever a record pointer is
 * fetched, so readers get null instead of a stray record. Live operation, bit 0 of the mode,
 * shifts that range by one and changes when the combo is usable.
 */
#include "VoiceWnd.h"

#include "AfpCommon.h"

#include "ColorText.h"
#include "DataD.h"
#include "Globals.h"
#include "HorzGraph.h"
#include "MemoFile.h"
#include "ObjectStore.h"
#include "PaintBase.h"
#include "StopFrame.h"
#include "VoiceStore.h"
#include "VoiceViews.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

CVoiceWnd::CVoiceWnd(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CBDialog(parent, templateId, menuId, toolbarId, globals) {}

void CVoiceWnd::DoDataExchange(CDataExchange* dx) {
    CBDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_HEADER, m_Header);
    DDX_Control(dx, IDC_DATETIME, m_DateTime);
    DDX_Control(dx, IDC_RECORDS, m_Records);
}

bool CVoiceWnd::Live() const { return (m_pGlobals->m_Mode & 1) != 0; }

int CVoiceWnd::RecordCount() const { return m_pFile ? m_pFile->GetRecordsCount() : 0; }

// Live operation allows one more index, since 0 then stands for the current second: with 3
// records, 0..3 pass live and 0..2 otherwise.
const BYTE* CVoiceWnd::SelectedRecord() const {
    const int sel = m_pGlobals->m_SelRecord;
    const int limit = RecordCount() + (Live() ? 1 : 0);
    return m_pFile && sel >= 0 && sel < limit ? m_pFile->GetRecordPtr(sel) : nullptr;
}

// A result of 0 is ambiguous: it means no record, or a record whose second is 0.
int CVoiceWnd::SelectedSecond() const {
    const BYTE* rec = SelectedRecord();
    std::int32_t second = 0;
    // Copied bytewise because a record is a plain byte pointer with no promised alignment.
    if (rec)
        std::memcpy(&second, rec + offsetof(tagSpectrSgnStruct, iSec), sizeof second);
    return second;
}

void CVoiceWnd::FillRecords(bool liveEntry, int offset) {
    CGlobals& g = *m_pGlobals;
    m_Records.ResetContent();
    const int count = RecordCount();
    m_Records.EnableWindow(Live() ? (Frozen() && count > 0) : count > 1);
    // An empty store leaves the combo cleared and the selected index untouched, even a negative
    // one.
    if (count <= 0)
        return;
    const tagRecList list =
        VoiceRecordList(count, liveEntry, offset, g.m_SelRecord, [&g](int r) { return g.GetSignalType(r); });
    // Done after the list is built, so a negative index matches no entry and the first one is
    // shown.
    if (g.m_SelRecord < 0)
        g.m_SelRecord = 0;
    for (const tagRecEntry& e : list.entries)
        m_Records.AddString(e.text);
    m_Records.SetCurSel(list.selection);
}

// Goes by the text, not the position, because the list skips some records: with entries "1" and
// "3", position 1 reads "3" and, at offset 0, gives record 2.
int CVoiceWnd::ChosenRecord(int offset) {
    const int sel = m_Records.GetCurSel();
    if (sel < 0)
        return -1;
    CString text;
    m_Records.GetLBText(sel, text);
    return VoiceRecordOfEntry(text, offset);
}

void CVoiceWnd::RestartRecords(bool liveEntry, int offset) {
    CGlobals& g = *m_pGlobals;
    // Must precede the filling, which picks the shown entry from this index.
    if (Live())
        g.m_SelRecord = 0;
    FillRecords(liveEntry, offset);
    if (!Live() || m_Records.GetCurSel() < 0)
        return;
    CString text, stop;
    m_Records.GetLBText(m_Records.GetCurSel(), text);
    CDataD::AddStopSymbol(stop);
    // The stop symbol keeps index 0; a numbered entry replaces it, so "1" with offset 1 selects
    // record 1.
    if (text != stop)
        g.m_SelRecord = VoiceRecordOfEntry(text, offset);
}

void CVoiceWnd::OnNewData(UINT second) {
    CBDialog::OnNewData(second);
    SetDateTime();
}

void CVoiceWnd::SetDateTime() {
    CString text;
    m_pGlobals->GetSMDDateTimeText(text);
    if (m_DateTime.m_hWnd)
        m_DateTime.SetWindowText(text);
}

// The result is written only when true is returned; on false the caller must supply its own.
bool CVoiceWnd::VoiceCommand(UINT id, UINT sister, WPARAM w, LPARAM l, BOOL& result) {
#ifdef Q5_DESKTOP
    if (report_cmd::Is(id)) {
        OnReport(id);
        result = TRUE;
        return true;
    }
#endif
    if (id == sister) {
        // Set before the close message, which SendMessage handles completely before returning.
        m_bResultCode = 2;
        SendMessage(WM_CLOSE);
        result = CBDialog::OnCommand(w, l);
        return true;
    }
    if (id == ID_HELP_BUTTON) {
        OnHelpMF();
        result = TRUE;
        return true;
    }
#ifdef Q5_DESKTOP
    // The analyser settings as they were at the shown record's second; the
    // base takes no such command. Not taken here: the caller refreshes after.
    if (id == ID_SETUP) {
        const CGlobals& g = *m_pGlobals;
        SetCommonSetup(g.m_Recording == 2 || g.m_Mode == 4 ? SelectedSecond() : 0);
        return false;
    }
#endif
    if (id == IDOK) {
        result = TRUE;
        return true;
    }
    return false;
}

void CVoiceWnd::EnableBtnPhoto() {
#ifndef Q5_DESKTOP
    if (!ToolbarExists())
        return;
    // HideButton takes a hide flag, hence the negation.
    m_CommandBar.GetToolBarCtrl().HideButton(ID_PHOTO, !AnalogPhotoAllowed(*m_pGlobals, Frozen()));
#else
    CBDialog::EnableBtnPhoto();
#endif
}

void CVoiceWnd::AddVoiceMenuItems(UINT sister, LPCTSTR text) {
    if (!m_pPopupMenu)
        return;
    m_pPopupMenu->AppendMenu(MF_STRING, ID_ROTATE_SCREEN, _T("Повернуть экран"));
    m_pPopupMenu->AppendMenu(MF_STRING, sister, text);
    m_pPopupMenu->AppendMenu(MF_STRING, ID_TO_MAIN_MENU, _T("Главное меню"));
    m_pPopupMenu->AppendMenu(MF_STRING, ID_APP_EXIT, _T("Выход"));
}

void CVoiceWnd::ApplyColours(std::initializer_list<CPaintBase*> painters, CTableList* rows, CTableWindow* table) {
    for (CPaintBase* p : painters)
        ApplySetColours(*m_pGlobals, p, UINT(m_pGlobals->m_LineWidth));
    ApplyTableColours(*m_pGlobals, rows, table);
}

void CVoiceWnd::PlaceTopRow(int dateGap) {
    // Without a toolbar the rectangle stays zero, putting the mark at x 4 and the header at 24.
    CRect bar(0, 0, 0, 0);
    if (ToolbarExists()) {
        m_CommandBar.GetWindowRect(&bar);
        ScreenToClient(&bar);
    }
    // A channel above 1, such as the initial 255, is marked as channel 0.
    const int chan = m_bChannel <= 1 ? m_bChannel : 0;
    (chan == 0 ? m_MarkA : m_MarkB) = POINT{bar.right + 4, 4};
    (chan == 0 ? m_MarkB : m_MarkA) = POINT{kNoMark, kNoMark};
    CRect header;
    // Only the width is used, so screen coordinates need no conversion here.
    m_Header.GetWindowRect(&header);
    m_Header.SetWindowPos(nullptr, bar.right + 24, 4, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    m_DateTime.SetWindowPos(nullptr, bar.right + 24 + header.Width() + dateGap, 4, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
}

void CVoiceWnd::SetHeader(bool shown) {
    // Stays empty when hidden or without a channel, which erases the old header.
    CString text;
    if (shown && m_bChannel <= 1)
        text.Format(_T(" КИ%d "), int(m_wTimeSlot));
    if (m_Header.m_hWnd)
        m_Header.SetWindowText(text);
}

void CVoiceWnd::FitValueText(CHorzGraph& graph, CFont* font) { FitValueTextHeight(graph, font); }
