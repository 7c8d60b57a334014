// The cable spectrum's reports on the way a user takes: the stand-in's cable
// session (A_N) placed in the local archive and loaded, the spectrum view
// opened from the main window, its results written as an HTML report with
// the graph's picture and its table, then printed to a PDF file.
// Q5_REPORT_SCREENS names a folder that keeps the report, its picture, the
// printout and the view's screen.
#include "CommanderFixture.h"

#include "CableReport.h"
#include "CommanderViewResources.h"
#include "HorzGraphVert.h"
#include "PaintKinds.h"
#include "ReportFrame.h"

#include <PrintTesting.h>
#include <platform/commdlg.h>
#include <platform/dialog.h>
#include <platform/print.h>
#include <platform/screen.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

namespace {

using namespace vn4_test;

class CableReportJourney : public CommanderWithActions {};

TEST_F(CableReportJourney, TheCableSpectrumWritesItsReportWithPictureAndPrintsToPdf) {
    const std::string recorded = RecordedSession("cable_A_N", "--cable A_N --seconds 70");
    ASSERT_FALSE(recorded.empty()) << "the stand-in recorded no cable session";
    const CString session = Place(recorded);
    q5::test::MessageBoxRecorder boxes;
    Open();
    m_dlg->ShowWindow(SW_SHOW);
    Pump();
    Select(session, 3, std::max(CodeOf(session), 0));
    Pump();

    const char* keep = std::getenv("Q5_REPORT_SCREENS");
    CSize painter;
    CString printer;
    actions[CDlgPrint::IDD] = [](HWND dialog) {
        ::SendMessage(::GetDlgItem(dialog, int(CDlgPrint::IDC_PRINT)), BM_CLICK, 0, 0);
    };
    AnswerPrintToPdf(actions, u"C:\\spectrum.pdf");
    actions[vn4::kCableSpectrView.templateId] = [&](HWND dialog) {
        Pump();
        auto* view = dynamic_cast<CCmdSpAView*>(CWnd::FromHandlePermanent(dialog));
        ASSERT_NE(view, nullptr) << "the commander opens its own spectrum view";
        // The view's dialog initialisation: no printer, no font sets, last
        // target the file; the table buffers made, every width 1.
        EXPECT_TRUE(view->m_Report.m_szPrinter.IsEmpty());
        EXPECT_EQ(view->m_Report.m_nFontFixed, -1);
        EXPECT_EQ(view->m_Report.m_nFontProp, -1);
        EXPECT_EQ(view->m_Report.m_bLastTarget, 0);
        EXPECT_TRUE(view->m_ReportTable.Allocated());
        EXPECT_EQ(std::count(std::begin(view->m_ReportTable.m_ColumnWidths),
                             std::end(view->m_ReportTable.m_ColumnWidths), 1),
                  ReportTableBuffers::kColumns + 1);
        CRect r;
        view->Graph()->m_pPaintTwo->GetWindowRect(&r);
        painter = r.Size();
        ::RedrawWindow(dialog, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        if (keep)
            q5::ui::SaveScreenPng(std::string(keep) + "/cable_spectrum_view.png");
        for (UINT command : {32785u, 1610u})
            ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(command, 0), 0);
        printer = view->m_Report.m_szPrinter;
    };
    m_dlg->SendMessage(WM_COMMAND, MAKEWPARAM(CVN4DlgV::IDC_JITTER, BN_CLICKED), 0);
    Pump();

    CString reports = session;
    reports.Replace(u"Q5Archive\\", u"Q5Archive\\Reports\\");
    const auto own = ReadBytes(Linux(reports + u"Spectr000.html"));
    const auto picture = ReadBytes(Linux(reports + u"Spectr000.bmp"));
    ASSERT_FALSE(own.empty());
    const std::string html(own.begin(), own.end());
    EXPECT_NE(html.find("\"Spectr000.bmp\""), std::string::npos);
    ASSERT_GT(painter.cx, 0);
    EXPECT_EQ(BmpSize(picture), std::make_pair(int(painter.cx), int(painter.cy)));
    // "Таблица данных Спектр,дБм(кГц)" in code page 1251, after the picture.
    const std::size_t table = html.find("\xD2\xE0\xE1\xEB\xE8\xF6\xE0 \xE4\xE0\xED\xED\xFB\xF5");
    ASSERT_NE(table, std::string::npos);
    EXPECT_LT(html.find("Spectr000.bmp"), table);
    ASSERT_FALSE(boxes.Texts().empty());
    // The print chose the PDF printer, which stays with the view for its next print.
    EXPECT_EQ(printer.Str(), q5::kPdfPrinterName);
    EXPECT_EQ(boxes.Texts()[0].rfind(
                  u"Сохранено в файлах Spectr000.html, _SUMMARY.html, Spectr000.bmp\nв папке ", 0),
              0u);

    const std::string pdf = Linux(u"C:\\spectrum.pdf");
    const auto pages = q5::test::ReadPdfWords(pdf);
    ASSERT_FALSE(pages.empty());
    const std::string text = pages[0].Text();
    std::size_t at = 0;
    for (const char* word : {"Zentor", "№0151201", "Спектр", "Канал", "Таблица", "кГц"}) {
        const std::size_t found = text.find(word, at);
        ASSERT_NE(found, std::string::npos) << word << " in " << text;
        at = found;
    }
    if (keep) {
        std::error_code e;
        for (const char* name : {"Spectr000.html", "Spectr000.bmp"})
            fs::copy_file(Linux(reports + CString(name)), std::string(keep) + "/cable_" + name,
                          fs::copy_options::overwrite_existing, e);
        fs::copy_file(pdf, std::string(keep) + "/cable_spectrum.pdf", fs::copy_options::overwrite_existing,
                      e);
    }
}

} // namespace
