// A stored session loaded as the commander's reports see it: one common
// set-up record (registration kind 0) in an instrument's folder of the local
// archive, its start time, and the reports folder it gets.
#pragma once

#include "../../../../instrument/core/state/tests/globals_host.h"

#include "CL.h"
#include "Globals.h"
#include "MainSource.h"

#include "GoldenFile.h"
#include "ReportFrame.h"
#include "ReportTestPaths.h"

#include "Address.h"

#include <platform/commdlg.h>
#include <platform/dialog.h>

#include <platform/paths.h>

#include <cstddef>
#include <string>
#include <vector>

struct ReportSession : GlobalsHost {
    ReportSession() {
        g.m_Mode = 4;
        g.m_SessionFolder = kReportSession;
        storedStart = SYSTEMTIME{2026, 12, 2, 15, 2, 31, 21, 0};
        CL::MyCreateDirectory(kReportSession);
        tagTwoCanalData r{};
        r.bChange = 16;
        loaded = CL::SaveIniFileFullFN(kReportSession + u"TwoCanalSetup.ini", &r, sizeof r) &&
                 source.LoadTwoCanalData(kReportSession + u"TwoCanalSetup.ini", 4);
    }
    bool loaded = false;

    // A view report's run: the options dialog's resources, the commander's
    // module path, file output in black and white.
    static void StartReports() {
        RegisterDlgPrintResources();
        CAddress::SetModulePath(u"C:\\Korvane\\Q5Cmd\\Q5_Cmd.exe");
        g_bColorPrint = 0;
        g_bToPrinter = 0;
    }
    static void EndReports() {
        q5::ui::SetModalHook(nullptr);
        CAddress::SetModulePath(CString());
    }
    // The options dialog answered: the buttons of clicks pressed, then its
    // action button.
    template <class Clicks = std::initializer_list<UINT>>
    static void AnswerOptions(HWND dialog, const Clicks& clicks = {}) {
        for (UINT c : clicks)
            ::SendMessage(::GetDlgItem(dialog, int(c)), BM_CLICK, 0, 0);
        ::SendMessage(::GetDlgItem(dialog, int(CDlgPrint::IDC_PRINT)), BM_CLICK, 0, 0);
    }
};

// A view's report over data the test sets (with the report's own further
// arguments, such as the cable view it reports).
template <class Report, class Data>
class DataReport : public Report {
public:
    template <class... More>
    explicit DataReport(CGlobals* g, More... more) : Report(nullptr, g, more...) {}
    Data data;

protected:
    Data Collect() override { return data; }
};

// What the reports' tests read of the files written.
namespace report_test {

inline std::string ReadFile(const CString& path) {
    return q5::test::ReadBytes(path);
}
// Cyrillic UTF-16 as the report's code page 1251 bytes.
inline std::string Cp1251(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80)
            out += char(c);
        else if (c >= 0x410 && c <= 0x44F)
            out += char(0xC0 + (c - 0x410));
        else if (c == 0x401)
            out += char(0xA8);
        else if (c == 0x451)
            out += char(0xB8);
        else if (c == 0x2116)
            out += char(0xB9);
        else
            out += '?';
    }
    return out;
}

// Answers a dialog of a print: the options dialog (the buttons of clicks
// pressed, then its action button), the print dialog with the PDF printer
// and its save dialog with file (a Windows path).
inline void AnswerPdfDialogs(HWND d, UINT id, const std::u16string& file, const std::vector<UINT>& clicks) {
    if (id == CDlgPrint::IDD) {
        ReportSession::AnswerOptions(d, clicks);
        return;
    }
    if (id == q5::ui::kFileDialogTemplate) {
        ::SetDlgItemText(d, edt1, file.c_str());
        ::SendMessage(d, WM_COMMAND, IDOK, 0);
        return;
    }
    HWND list = ::GetDlgItem(d, cmb4);
    ::SendMessage(list, CB_SETCURSEL, ::SendMessage(list, CB_GETCOUNT, 0, 0) - 1, 0);
    ::SendMessage(d, WM_COMMAND, IDOK, 0);
}

// The next prints answered so, into file.
inline void ScriptPdf(const std::u16string& file, std::vector<UINT> clicks = {}) {
    q5::ui::SetModalHook([file, clicks](HWND d, UINT id) { AnswerPdfDialogs(d, id, file, clicks); });
}

} // namespace report_test
