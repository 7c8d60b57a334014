// CCableGraphWnd: what the graph windows of the cable analysis (spectrum,
// frequency response, reflectogram) share over the measurement window base:
// one graph, the cable store and its shown result, the record combo and the
// date of the shown result, the photo button, and the commands each of them
// takes alike (Enter, help and, on the desktop, the reports).
#pragma once

#include "AnalogData.h"
#include "MeasureView.h"
#include "VoiceCableMessages.h"
#include "ViewReportState.h"

#include <platform/ui.h>

class CHorzGraphVert;
class CSpAnalog;
class CTableList;

class CCableGraphWnd : public CMeasureView {
public:
    static constexpr UINT IDC_DATETIME = 1179;
#ifdef Q5_DESKTOP
    static constexpr UINT IDC_RECORDS = 1535;
    static constexpr UINT ID_SETUP = 32783;
#else
    static constexpr UINT IDC_RECORDS = 1543;
    static constexpr UINT ID_SETUP = 32786;
#endif

    CHorzGraphVert* Graph() const { return m_pGraph; }
    CComboBox& RecordCombo() { return m_Records; }
    CString DateTimeText() const;
    // Whether the command bar shows the photo button.
    bool PhotoShown();
    // The record combo of the cable store (see FillCableRecords).
    void SetCmbRec();

#ifdef Q5_DESKTOP
    // The report state lives with the window; the report commands reach
    // OnReport, which the commander's view fills.
    ViewReportState m_Report;
#endif

protected:
    // The graph is made here (memory code memBase + 1); the window's
    // OnInitDialog creates it.
    CCableGraphWnd(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals, int memBase);
    ~CCableGraphWnd() override;

    void DoDataExchange(CDataExchange* dx) override;
    // The window reads its current record again (read) or only redraws it.
    virtual void HandlingData(bool read) = 0;
    // What every cable graph window does alike with the graph's cursor
    // state and hold (passed to the graph) and a changed record (read and
    // dated); false for any other message.
    bool GraphWindowMessage(UINT msg, WPARAM w, LPARAM l);
    // The graph's messages (see GraphWindowMessage), then the dialog's.
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    // Whether a new analogue result is taken: the window is ready, neither a
    // set-up of its own (`busy`) nor the set-up table is open and, on the
    // instrument, the pause does not hold.
    bool TakesAnalogBlock(bool busy) const;
    // The current record read again, judged (see JudgeRecord) and dated.
    void ReadAndDate();
    // What the window judges of a record just read (the frequency response's
    // verdict); nothing here.
    virtual void JudgeRecord() {}
    // A restart of the measurement: live, the first record again; the record
    // combo and the photo button anew.
    void RestartRecords();
    // A record chosen in the combo: read, judged and dated, the window drawn anew.
    afx_msg void OnSelchangeCmbRec();
    // The photo button as in the voice-channel windows: while a pause is
    // held during the recording, for a second not yet taken.
    void EnableBtnPhoto() override;
    void OnNewData(UINT second) override;

    bool Live() const;
    bool Frozen() const { return PauseHeld(); }
    int RecordCount() const;
    void SetDateTime();
    // The channel mark and the date right of the command bar, at 6 pixels
    // from the top.
    void PlaceMarkAndDate(int markGap, int dateGap);

    CStatic m_DateTime;
    CComboBox m_Records;
    CHorzGraphVert* m_pGraph = nullptr;
    CTableList* m_pRows = nullptr;
    CSpAnalog* m_pSp = nullptr;
    BYTE m_bReady = 0;
    tagAnalogResults m_Res{};
};
