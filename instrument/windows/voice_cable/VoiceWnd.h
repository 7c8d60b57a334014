// CVoiceWnd: what the voice-channel windows share over the measurement
// window base: the header, date and record controls of their top row, the
// record list of the voice-channel store, the photo button and colours.
#pragma once

#include "BDialog.h"
#include "ReportCommands.h"
#include "VoiceCableMessages.h"
#ifdef Q5_DESKTOP
#include "SpectrC.h"
#endif

#include <platform/ui.h>

#include <initializer_list>

class CHorzGraph;
class CMemoFile;
class CPaintBase;
class CTableList;
class CTableWindow;

class CVoiceWnd : public CBDialog {
public:
    static constexpr UINT IDC_HEADER = 1375, IDC_DATETIME = 1179;
#ifdef Q5_DESKTOP
    static constexpr UINT IDC_RECORDS = 1535;
    static constexpr UINT ID_SETUP = 32783;
#else
    static constexpr UINT IDC_RECORDS = 1543;
    static constexpr UINT ID_SETUP = 32786;
#endif

    CVoiceWnd(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals);

    CComboBox& RecordCombo() { return m_Records; }

#ifdef Q5_DESKTOP
    // The report commands: 1610 print and 32785 write the results, 1615 print
    // and 1616 write the settings. Filled by the reports.
    static constexpr UINT ID_REPORT_PRINT = report_cmd::kPrint, ID_REPORT_FILE = report_cmd::kFile,
                          ID_SETUP_PRINT = report_cmd::kSetupPrint, ID_SETUP_FILE = report_cmd::kSetupFile;
    // The signal parameters of the shown evaluation (every item -99999.0
    // when none), as the reports read them.
    const tegE1VFCResult& ReportParams() const { return m_ReportParams; }

protected:
    virtual void OnReport(UINT) {}
    tegE1VFCResult m_ReportParams{-99999.0, -99999.0, -99999.0, -99999.0, -99999.0, -99999.0, -99999.0,
                                  -99999.0, -99999.0, -99999.0, -99999.0, -99999.0, -99999.0};
#endif

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void EnableBtnPhoto() override;
    // A new second: the date and time follow it.
    void OnNewData(UINT second) override;

    bool Frozen() const { return PauseHeld(); }
    bool Live() const;
    int RecordCount() const;
    // The record of the store the selected index points at (null when none).
    const BYTE* SelectedRecord() const;
    // The session second of that record (0 when none).
    int SelectedSecond() const;
    // The store's records in the combo, the live entry first when asked.
    void FillRecords(bool liveEntry, int offset);
    // The record of the combo's chosen entry, -1 for none.
    int ChosenRecord(int offset);
    // After a restart: live, the current second, or the chosen record when the
    // combo holds one.
    void RestartRecords(bool liveEntry, int offset);
    void SetDateTime();
    // The commands both windows take alike: the sister window (result 2 for
    // the opener), help and Enter. True when taken, with OnCommand's result.
    bool VoiceCommand(UINT id, UINT sister, WPARAM w, LPARAM l, BOOL& result);
    // The popup's items: rotation, the sister window, main menu, exit.
    void AddVoiceMenuItems(UINT sister, LPCTSTR text);
    // The painters, the table rows and the table window in the colour set
    // chosen in the general settings; the table's highlight derives from its
    // background.
    void ApplyColours(std::initializer_list<CPaintBase*> painters, CTableList* rows, CTableWindow* table);
    // The channel mark, header and date of the top row right of the command bar.
    void PlaceTopRow(int dateGap);
    // The header " КИ<slot> " while a channel is shown.
    void SetHeader(bool shown);
    // The graph's value text as high as a line of its font needs, so that
    // the graph below does not cut it at its baseline.
    static void FitValueText(CHorzGraph& graph, CFont* font);

    CStatic m_Header, m_DateTime;
    CComboBox m_Records;
    CMemoFile* m_pFile = nullptr;
    BYTE m_bChannel = 255;
    WORD m_wTimeSlot = 0;
};
