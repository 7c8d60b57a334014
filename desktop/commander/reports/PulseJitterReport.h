// The reports of the pulse-shape view (its parameters and verdicts, the two
// pulse graphs, the oscillogram and the sample tables of both pulses) and of
// the jitter view (its read-outs and the spectrum), with the commander's
// subclasses of both views that run them.
#pragma once

#include "CmdReportView.h"
#include "ViewReport.h"

#include "ADCResult.h"
#include "JitterDlg.h"
#include "PulseDlg.h"

#include <memory>
#include <vector>

class CHorzGraph;

// What the pulse report reads of the view.
struct PulseReportData {
    bool hasRecord = false;       // a current pulse record
    tagADCResult record{};        // its head: sample word, time, levels, data word, second
    int samples = 0;              // samples per pulse N
    double stepNs = 1.0;          // sample step
    double shift[2] = {0.0, 0.0}; // per pulse, in samples
    BYTE inMask[2] = {0, 0};      // mask verdicts
    int ampRange = 0;             // 0..7: half-scale 1 .. 8 V
    std::vector<double> values[2];
    CString captions[2];
    // The graph frames (cursors) and their painters: the two pulses, then
    // the oscillogram (null: none).
    CHorzGraph* graphs[3] = {nullptr, nullptr, nullptr};
    CPaintBase* painters[3] = {nullptr, nullptr, nullptr};
    bool pulseShown = false, oscillogramShown = false;
};

// The pulse's value at a sample position: the first sample at 0 or below,
// the last at or beyond it, linear in between.
double GetRealDataPS(const PulseReportData& d, int pulse, double position);
// The parameter lines as the view lists them (form 0: list).
void BuildPulseResultLines(int form, const tagADCResult& record, std::vector<CString>& lines);

class CPulseReport : public CViewReport {
public:
    CPulseReport(CWnd* view, CGlobals* globals);
    static ReportFlags Flags();

    // Option bits of the run: 1 pulse graphs, 2 oscillogram, 4 data tables.
    int m_nOptions = 0;
    // The pulse the row filler reads (0 positive, 1 negative).
    int m_nTablePulse = 0;

    // One row of the table of pulse m_nTablePulse from sample position first:
    // the groups filled (five positions at most, never position N - 1).
    int FillTableCells(const PulseReportData& d, int first, int groups, CString* cells) const;
    // Picture 1 (the two pulses side by side) or 2 (the oscillogram).
    bool SaveReportPicture(const CString& path, int picture, int& width, int& height);
    // The two tables of the pulse samples.
    void WriteReportTable(const PulseReportData& d);
    // The oscillogram picture the last file report wrote (empty: none).
    CString m_strPicture2;

    // The two pulses on paper side by side from y (y goes below them).
    void PrintPulses(const PulseReportData& d, int& y);

protected:
    virtual PulseReportData Collect() = 0;

    void SetUpDialog(CDlgPrint& dialog) override;
    bool CheckBeforeOutput() override;
    bool HasPrintout() override;
    bool IsDarkScheme() override { return GraphsDark(); }
    bool SavePicture(const CString& file, int& width, int& height) override;
    int SettingsSecond() override;
    void WriteReportBody() override;

private:
    void PrintOscillogram(const PulseReportData& d);
    CDlgPrint* m_pDialog = nullptr;
    CString m_strStem;
    bool m_bPicture1 = false;
    int m_nPicture1[2] = {0, 0};
};

// What the jitter report reads of the view.
struct JitterShotReportData {
    bool hasRecord = false;
    int port = 0;            // 0 A, 1 B
    int second = 0;
    SYSTEMTIME time{};
    CString readouts[4];     // controls 1435, 1436, 1438, 1437 in this order
    CHorzGraph* graph = nullptr;
    CPaintBase* painter = nullptr;
    // The spectrum for the black-and-white print.
    std::vector<std::int32_t> spectrum; // 0x7FFFFFFF: no value
    std::int32_t fullScale = 1;
    double firstX = 0.0, stepX = 1.0;   // log10 of Hz
    CString yLabels[6];
    bool cursorShown = true;
    int cursor = 0;
    CString caption;
};

class CJitterShotReport : public CViewReport {
public:
    CJitterShotReport(CWnd* view, CGlobals* globals);
    static ReportFlags Flags();

    // The read-out line: total, filter 1, filter 2, frequency, three blanks apart.
    static CString ReadoutLine(const JitterShotReportData& d);
    bool SaveReportPicture(const CString& path, int& width, int& height);
    // The spectrum drawn on the page at y (black and white).
    void PrintSpectrum(const JitterShotReportData& d, int y);

protected:
    virtual JitterShotReportData Collect() = 0;

    void SetUpDialog(CDlgPrint& dialog) override;
    bool CheckBeforeOutput() override;
    bool IsDarkScheme() override { return GraphsDark(); }
    bool SavePicture(const CString& file, int& width, int& height) override;
    int SettingsSecond() override;
    void WriteReportBody() override;
};

// The commander's pulse-shape view: its report commands run the report.
class CCmdImpulsDlg : public CCmdReportView<CImpulsDlg, CPulseReport, PulseReportData, false> {
public:
    CCmdImpulsDlg(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
        : CCmdReportView(parent, templateId, menuId, toolbarId, globals) {}
    PulseReportData ReportData() override;
};

// The commander's jitter view.
class CCmdDlgJitter : public CCmdReportView<CDlgJitter, CJitterShotReport, JitterShotReportData, false> {
public:
    CCmdDlgJitter(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
        : CCmdReportView(parent, templateId, menuId, toolbarId, globals) {}
    JitterShotReportData ReportData() override;
};
