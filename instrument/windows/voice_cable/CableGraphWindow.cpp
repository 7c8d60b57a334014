/*
 * Common ground of the cable graph windows: it creates the graph, keeps the record list and date
 * current, and decides when a new result is taken. The derived window supplies HandlingData and
 * JudgeRecord, which ReadAndDate calls in that order whenever a record or block has to be read.
 */
#include "CableGraphWindow.h"

#include "AfpCommon.h"
#include "CL.h"
#include "DataD.h"
#include "Globals.h"
#include "HorzGraphVert.h"
#include "MainSource.h"
#include "ObjectStore.h"
#include "SpAnalog.h"

#include <new>

CCableGraphWnd::CCableGraphWnd(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals,
                               int memBase)
    : CMeasureView(parent, templateId, menuId, toolbarId, globals) {
    m_pGraph = new (std::nothrow) CHorzGraphVert;
    CL::_CHECK_MEM(m_pGraph, memBase + 1);
}

CCableGraphWnd::~CCableGraphWnd() {
    // The graph and the table list belong to this class, so derived windows must not delete them.
    hg::DeleteChild(m_pGraph);
    delete m_pRows;
}

void CCableGraphWnd::DoDataExchange(CDataExchange* dx) {
    CBDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_DATETIME, m_DateTime);
    DDX_Control(dx, IDC_RECORDS, m_Records);
}

bool CCableGraphWnd::Live() const { return (m_pGlobals->m_Mode & 1) != 0; }

// Zero until the derived window has set m_pSp.
int CCableGraphWnd::RecordCount() const { return m_pSp ? m_pSp->GetRecordsCount() : 0; }

CString CCableGraphWnd::DateTimeText() const {
    CString text;
    if (m_DateTime.m_hWnd)
        m_DateTime.GetWindowText(text);
    return text;
}


void CCableGraphWnd::SetCmbRec() {
    FillCableRecords(m_Records, RecordCount(), Live(), Frozen(), m_pGlobals->m_SelRecord);
}

void CCableGraphWnd::SetDateTime() { ShowAnalogDateTime(*m_pGlobals, m_DateTime); }

void CCableGraphWnd::OnNewData(UINT second) {
    CBDialog::OnNewData(second);
    SetDateTime();
}

void CCableGraphWnd::EnableBtnPhoto() {
#ifndef Q5_DESKTOP
    if (ToolbarExists())
        m_CommandBar.GetToolBarCtrl().HideButton(ID_PHOTO, !AnalogPhotoAllowed(*m_pGlobals, Frozen()));
#else
    CBDialog::EnableBtnPhoto();
#endif
}

bool CCableGraphWnd::PhotoShown() {
    return ToolbarExists() && !m_CommandBar.GetToolBarCtrl().IsButtonHidden(int(ID_PHOTO));
}

void CCableGraphWnd::PlaceMarkAndDate(int markGap, int dateGap) {
    // Without a toolbar the rectangle stays empty, so the mark and date are placed from the left
    // edge.
    CRect bar(0, 0, 0, 0);
    if (ToolbarExists()) {
        m_CommandBar.GetWindowRect(&bar);
        ScreenToClient(&bar);
    }
    m_MarkA = POINT{bar.right + markGap, 6};
    m_MarkB = POINT{kNoMark, kNoMark};
    m_DateTime.SetWindowPos(nullptr, bar.right + dateGap, 6, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
}

bool CCableGraphWnd::GraphWindowMessage(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_CURSOR_STATE:
    case WM_GRAPH_HOLD:
        if (m_pGraph->m_hWnd)
            m_pGraph->SendMessage(msg, w, l);
        return true;
    case WM_RECORD_CHANGED:
        SetBtnStopFrame();
        ReadAndDate();
        return true;
    default:
        return false;
    }
}

LRESULT CCableGraphWnd::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    // The return value is ignored on purpose of flow: handled messages still go on to the base.
    GraphWindowMessage(msg, w, l);
    return CBDialog::WindowProc(msg, w, l);
}

bool CCableGraphWnd::TakesAnalogBlock(bool busy) const {
#ifdef Q5_DESKTOP
    // Here a frozen window still takes blocks, unlike on the instrument below; both refuse them
    // before the window is ready, when busy, or while m_pTblSetup is set.
    return m_bReady && !busy && !m_pTblSetup;
#else
    return m_bReady && !Frozen() && !busy && !m_pTblSetup;
#endif
}

void CCableGraphWnd::ReadAndDate() {
    // Reading must come first, since the verdict is formed from the points it stores.
    HandlingData(true);
    JudgeRecord();
    SetDateTime();
}

void CCableGraphWnd::RestartRecords() {
    // Reset before the list is refilled, because SetCmbRec passes this selection on.
    if (Live())
        m_pGlobals->m_SelRecord = 0;
    SetCmbRec();
    EnableBtnPhoto();
}

void CCableGraphWnd::OnSelchangeCmbRec() {
    // When no record is taken from the list, nothing is read or redrawn.
    if (!TakeChosenRecord(m_Records, m_pGlobals->m_SelRecord))
        return;
    ReadAndDate();
    Invalidate();
}
