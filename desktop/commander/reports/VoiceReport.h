// The reports of the voice-channel views: the spectrum view, the frequency
// response view and the desktop voice-channel window. They share the signal
// parameter block and the data tables cut from the views' text rows; the
// voice-channel window also writes the speech-transmission body of a P.862
// record. With the commander's subclasses of the views that run them.
#pragma once

#include "CmdReportView.h"
#include "ViewReport.h"

#include "AFP.h"
#include "SinMicDyn.h"
#include "SpectrC.h"
#include "VoiceChannelView.h"

#include <memory>
#include <vector>

class CHorzGraph;

// The session second of the voice-channel record the views show: the
// selected record (less one live), 0 without one.
int VoiceRecordSecond(CGlobals* g);
// A signal parameter block with every item not measured.
tegE1VFCResult NoSignalParams();
// The signal parameter block as lines of two columns of 35 characters: the
// type with the first measured item, then the items two by two. The last
// line is written even when empty.
std::vector<CString> SignalParamsLines(int type, const tegE1VFCResult& params);

// The point rows of a voice view's data table list: every row after its
// heading (row 0).
std::vector<CString> VoiceTableRows(CTableList* list);

// One row of a table cut from text rows: for each group the row's blank-
// separated fields (the first, the second, the rest) into the group's cells
// (cellsPerGroup of them, then a separator of two blanks but after the
// last group). A row is read as at most 30 characters. Answers the groups
// filled.
int FillTableCells(const std::vector<CString>& rows, int first, int groups, int cellsPerGroup, CString* cells);

// What the voice-channel reports read of a view.
struct VoiceReportData {
    bool hasRecord = false;
    int second = 0;                  // the record's second for the settings report
    int signalType = -1;
    tegE1VFCResult params = NoSignalParams();
    CString channelCaption;          // "Канал A КИ1 " and the record time
    // Graph frames: the spectrum, or the response and the signal-to-noise.
    CPaintBase* painters[2] = {nullptr, nullptr};
    CHorzGraph* graph = nullptr;
    int points = 0;                  // points of the graph frame
    std::vector<CString> rows;       // data rows of the table list (no heading)
    BYTE verdict = 255;              // 255 none, 0 failed, else passed
    // The spectrum for the black-and-white print.
    std::vector<std::int32_t> spectrum;
    std::int32_t fullScale = 1;
    int beginShift = 0;
    int yRangeDb = 80;
    CString caption;
    // The voice-channel window.
    int port = 0;                    // 1 A, 2 B
    int timeSlot = 0;
    CString sampleName;
    CString recordTime;
    std::vector<CString> p862Lines;  // the result lines of a held P.862 record
};

// The family: the body (title block, title, channel caption line) and the
// signal parameter block.
class CVoiceReport : public CViewReport {
public:
    CVoiceReport(CWnd* view, CGlobals* globals, const ReportFlags& flags, const CString& title);

    // The signal parameter block, on paper or in each selected HTML file.
    void WriteSignalParams(int type, const tegE1VFCResult& params);

protected:
    virtual VoiceReportData Collect() = 0;
    int SettingsSecond() override;
    bool IsDarkScheme() override { return GraphsDark(); }
    // Title block, title, channel caption line.
    void WriteVoiceHead(const VoiceReportData& d);
    // The body of the two graph views: head and signal parameters; in the
    // files the mask verdict (255: none), the picture and the table; on paper
    // the graphs (printGraphs from the print position answers the y under
    // them) and the table.
    void WriteGraphViewBody(const VoiceReportData& d, BYTE verdict, const std::function<int(int)>& printGraphs);
    // The table of the view's list rows in the layout t.
    void WritePointTable(const VoiceReportData& d, const GroupedTable& t);
    virtual void WriteReportTable(const VoiceReportData&) {}

    CString m_strTitle;
};

// The voice-channel spectrum.
class CSpectrReport : public CVoiceReport {
public:
    CSpectrReport(CWnd* view, CGlobals* globals);
    static ReportFlags Flags();
    bool SaveReportPicture(const CString& path, int& width, int& height);
    void WriteReportTable(const VoiceReportData& d) override;
    // The spectrum drawn on the page at y; answers the rectangle's bottom.
    int PrintSpectrum(const VoiceReportData& d, int y);

protected:
    bool HasPrintout() override;
    bool SavePicture(const CString& file, int& width, int& height) override;
    void WriteReportBody() override;
};

// The voice-channel frequency response and signal-to-noise ratio.
class CAFPReport : public CVoiceReport {
public:
    CAFPReport(CWnd* view, CGlobals* globals);
    static ReportFlags Flags();
    bool SaveReportPicture(const CString& path, int& width, int& height);
    void WriteReportTable(const VoiceReportData& d) override;

protected:
    bool HasPrintout() override;
    bool SavePicture(const CString& file, int& width, int& height) override;
    void WriteReportBody() override;
};

// The desktop voice-channel window: no options; 1610 always prints and
// 32785 always writes.
class CSinMicDynReport : public CVoiceReport {
public:
    CSinMicDynReport(CWnd* view, CGlobals* globals);
    static ReportFlags Flags();
    bool OnReportCommand(UINT id);
    // The P.862 channel line: "Канал " and the port letter with the slot.
    static CString SpeechChannelLine(int port, int timeSlot);

protected:
    void WriteReportBody() override;
    void WriteSpeechBody(const VoiceReportData& d);
};

class CCmdSpectrView : public CCmdReportView<CSpectrView, CSpectrReport, VoiceReportData, false> {
public:
    CCmdSpectrView(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
        : CCmdReportView(parent, templateId, menuId, toolbarId, globals) {}
    VoiceReportData ReportData() override;
};

class CCmdAFP : public CCmdReportView<CAFP, CAFPReport, VoiceReportData, false> {
public:
    CCmdAFP(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
        : CCmdReportView(parent, templateId, menuId, toolbarId, globals) {}
    VoiceReportData ReportData() override;
};

class CCmdSinMicDyn : public CCmdReportView<CSinMicDyn, CSinMicDynReport, VoiceReportData, false> {
public:
    CCmdSinMicDyn(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
        : CCmdReportView(parent, templateId, menuId, toolbarId, globals) {}
    VoiceReportData ReportData() override;
};
