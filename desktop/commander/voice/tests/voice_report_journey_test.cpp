// The journey's voice step: the stand-in's voice session in the local
// archive, the voice-channel window on its P.862 record writes its report
// (32785) and prints it to a PDF (1610); the spectrum view on its sine
// record does the same with its picture and table.
#include "SinMicDyn.h"
#include "SinMicDynIds.h"
#include "SinMicDynResources.h"
#include "VoiceReport.h"
#include "VoiceSession.h"

#include "Address.h"
#include "CommanderViewResources.h"
#include "HorzGraph.h"
#include "HostResources.h"
#include "ReportFrame.h"

#include <PrintTesting.h>
#include <platform/clock.h>
#include <platform/codepage.h>
#include <platform/commdlg.h>
#include <platform/msgbox.h>
#include <platform/paths.h>
#include <platform/print.h>
#include <platform/screen.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

using namespace voice_test;

std::string Linux(const CString& path) {
    return q5::MapPath(std::u16string_view(LPCTSTR(path)));
}
std::string ReadFile(const CString& path) {
    std::ifstream in(Linux(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
class VoiceReportJourney : public ImportedVoiceSession {
protected:
    void SetUp() override {
        ImportedVoiceSession::SetUp();
        q5::SetScreenSize(1280, 1024);
        vn4::RegisterSinMicDynResources();
        q5host::RegisterSharedResources();
        RegisterDlgPrintResources();
    }
};

TEST_F(VoiceReportJourney, TheVoiceWindowWritesItsSpeechReportAndPrintsItToPdf) {
    LoadedSession s;
    s.start = SYSTEMTIME{2026, 12, 2, 15, 10, 0, 0, 0};
    ASSERT_TRUE(s.Load(kSession));
    int p862 = -1;
    for (int i = 0; i < s.store.GetRecordsCount(); ++i)
        if (s.g->GetSignalType(i) == 6)
            p862 = i;
    ASSERT_GE(p862, 0) << "no P862 record in the stand-in's session";
    s.g->m_SelRecord = p862;
    auto* dlg = new CCmdSinMicDyn(nullptr, vn4::kSinMicDynTemplate, int(vn4::kSinMicDynMenu), 0, s.g.get());
    std::vector<UINT> others;
    q5::ui::SetModalHook([&](HWND h, UINT id) {
        if (id == vn4::kSinMicDynTemplate) {
            ::SendMessage(h, WM_COMMAND, MAKEWPARAM(smd::kFileResults, 0), 0);
            ::SendMessage(h, WM_COMMAND, MAKEWPARAM(smd::kPrintResults, 0), 0);
            ::PostMessage(h, WM_CLOSE, 0, 0);
            return;
        }
        others.push_back(id);
        if (id == q5::ui::kFileDialogTemplate) {
            ::SetDlgItemText(h, edt1, u"C:\\voice.pdf");
            ::SendMessage(h, WM_COMMAND, IDOK, 0);
            return;
        }
        HWND list = ::GetDlgItem(h, cmb4);
        ::SendMessage(list, CB_SETCURSEL, ::SendMessage(list, CB_GETCOUNT, 0, 0) - 1, 0);
        ::SendMessage(h, WM_COMMAND, IDOK, 0);
    });
    dlg->DoModal();
    q5::ui::SetModalHook(nullptr);
    const VoiceReportData d = dlg->ReportData();
    delete dlg;
    Pump();

    EXPECT_EQ(std::count(others.begin(), others.end(), UINT(CDlgPrint::IDD)), 0) << "no options dialog";
    const std::string html = ReadFile(kReports + u"VF000.html");
    ASSERT_FALSE(html.empty());
    auto cp = [](const std::u16string& t) { return q5::ToCp1251(t); };
    EXPECT_NE(html.find(cp(u"Оценка передачи речи")), std::string::npos);
    EXPECT_NE(html.find(cp(u"LQ,балл      =")), std::string::npos);
    EXPECT_NE(html.find(cp(u"Образец ")), std::string::npos);
    EXPECT_NE(html.find(cp(CSinMicDynReport::SpeechChannelLine(d.port, d.timeSlot).Str())), std::string::npos);
    EXPECT_EQ(d.p862Lines.size(), 7u);
    EXPECT_TRUE(d.port == 1 || d.port == 2) << d.port;
    const auto pages = q5::test::ReadPdfWords(Linux(u"C:\\voice.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    const std::string text = pages[0].Text();
    for (const char* word : {"Zentor", "15/12/26", "10:00:00", "Оценка", "передачи", "речи", "Образец", "LQ,балл", "MOS,балл"})
        EXPECT_NE(text.find(word), std::string::npos) << word;
    // With Q5_REPORT_OUT_DIR set, the report and the PDF are kept there to look at.
    if (const char* out = std::getenv("Q5_REPORT_OUT_DIR")) {
        fs::copy_file(Linux(kReports + u"VF000.html"), fs::path(out) / "voice_VF000.html",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(Linux(u"C:\\voice.pdf"), fs::path(out) / "voice.pdf", fs::copy_options::overwrite_existing);
    }
}

// The first record of that signal type, or -1.
int FirstRecordOf(LoadedSession& s, int type) {
    for (int i = 0; i < s.store.GetRecordsCount(); ++i)
        if (s.g->GetSignalType(i) == type)
            return i;
    return -1;
}

// Runs a graph view modally on the session's first record of the signal
// type: its file report (32785), then its print (1610), each with graphs
// and tables in colour, the print to pdf. Answers what the report read of
// the view and the outer rectangles of its graph windows.
template <class View>
VoiceReportData RunOnRecord(const CString& session, int type, const vn4::ViewResource& res, const CString& pdf,
                            CRect (&windows)[2]) {
    VoiceReportData d;
    LoadedSession s;
    s.start = SYSTEMTIME{2026, 12, 2, 15, 10, 0, 0, 0};
    s.g->m_SelRecord = s.Load(session) ? FirstRecordOf(s, type) : -1;
    if (s.g->m_SelRecord < 0) {
        ADD_FAILURE() << "no record of signal type " << type << " in the stand-in's session";
        return d;
    }
    vn4::RegisterCommanderViewResources();
    const UINT templateId = res.templateId;
    auto view = std::make_unique<View>(nullptr, res.templateId, int(res.menuId), 0, s.g.get());
    q5::ui::SetModalHook([&](HWND h, UINT id) {
        if (id == templateId) {
            d = view->ReportData();
            for (int i = 0; i < 2; ++i)
                if (d.painters[i] && d.painters[i]->m_hWnd)
                    d.painters[i]->GetWindowRect(&windows[i]);
            ::SendMessage(h, WM_COMMAND, MAKEWPARAM(32785, 0), 0);
            ::SendMessage(h, WM_COMMAND, MAKEWPARAM(1610, 0), 0);
            ::PostMessage(h, WM_CLOSE, 0, 0);
            return;
        }
        if (id == UINT(CDlgPrint::IDD)) {
            for (UINT c : {CDlgPrint::IDC_GRAPHS, CDlgPrint::IDC_TABLES})
                if (::SendMessage(::GetDlgItem(h, int(c)), BM_GETCHECK, 0, 0) != BST_CHECKED)
                    ::SendMessage(::GetDlgItem(h, int(c)), BM_CLICK, 0, 0);
            ::SendMessage(::GetDlgItem(h, int(CDlgPrint::IDC_COLOR)), BM_CLICK, 0, 0);
            ::SendMessage(::GetDlgItem(h, int(CDlgPrint::IDC_PRINT)), BM_CLICK, 0, 0);
            return;
        }
        if (id == q5::ui::kFileDialogTemplate) {
            ::SetDlgItemText(h, edt1, pdf);
            ::SendMessage(h, WM_COMMAND, IDOK, 0);
            return;
        }
        HWND list = ::GetDlgItem(h, cmb4);
        ::SendMessage(list, CB_SETCURSEL, ::SendMessage(list, CB_GETCOUNT, 0, 0) - 1, 0);
        ::SendMessage(h, WM_COMMAND, IDOK, 0);
    });
    view->DoModal();
    q5::ui::SetModalHook(nullptr);
    view.reset();
    Pump();
    return d;
}

// With Q5_REPORT_OUT_DIR set, the report (stem ".html" and ".bmp") and the
// PDF are kept there to look at.
void KeepToLookAt(const CString& reports, const char* stem, const CString& pdf, const char* pdfName) {
    const char* out = std::getenv("Q5_REPORT_OUT_DIR");
    if (!out)
        return;
    for (const char* ext : {".html", ".bmp"}) {
        const std::string f = std::string(stem) + ext;
        fs::copy_file(Linux(reports + CString(q5::FromUtf8(f).c_str())), fs::path(out) / f,
                      fs::copy_options::overwrite_existing);
    }
    fs::copy_file(Linux(pdf), fs::path(out) / pdfName, fs::copy_options::overwrite_existing);
}

// The width and height a BMP file's header gives.
CSize BmpSize(const std::string& bmp) {
    std::int32_t width = 0, height = 0;
    if (bmp.size() >= 26) {
        std::memcpy(&width, bmp.data() + 18, 4);
        std::memcpy(&height, bmp.data() + 22, 4);
    }
    return CSize(width, std::abs(height));
}

TEST_F(VoiceReportJourney, TheSpectrumViewWritesItsReportWithPictureAndTableAndPrintsIt) {
    CRect windows[2];
    const VoiceReportData d = RunOnRecord<CCmdSpectrView>(kSession, 3, vn4::kVoiceSpectrView, u"C:\\spectrum.pdf", windows);

    ASSERT_GT(d.points, 0);
    ASSERT_EQ(int(d.rows.size()), d.points) << "one table row a point, the heading left out";
    auto cp = [](const std::u16string& t) { return q5::ToCp1251(t); };
    const std::string html = ReadFile(kReports + u"VF_Spectr000.html");
    ASSERT_FALSE(html.empty());
    for (const char16_t* text : {u"Спектр сигнала ТЧ", u"Тип сигнала: Sin", u"Таблица данных Спектр,дБм0(Гц)"})
        EXPECT_NE(html.find(cp(text)), std::string::npos) << q5::ToUtf8(text);
    // The table starts with the first point, at 0 Hz.
    EXPECT_NE(html.find("<TBODY><TR><TD ALIGN=RIGHT><PRE>0</PRE>"), std::string::npos);
    // The picture: the spectrum window's size.
    EXPECT_GT(windows[0].Width(), 0);
    EXPECT_EQ(BmpSize(ReadFile(kReports + u"VF_Spectr000.bmp")), windows[0].Size());
    const auto pages = q5::test::ReadPdfWords(Linux(u"C:\\spectrum.pdf"));
    ASSERT_GE(pages.size(), 2u) << "the graph, then the table of every point";
    const std::string text = pages[0].Text();
    for (const char* word : {"Спектр", "сигнала", "ТЧ", "Sin", "Таблица"})
        EXPECT_NE(text.find(word), std::string::npos) << word;
    KeepToLookAt(kReports, "VF_Spectr000", u"C:\\spectrum.pdf", "spectrum.pdf");
}

// On the sine record the frequency response writes its picture of both
// graphs and a table without rows, and prints nothing.
TEST_F(VoiceReportJourney, TheFrequencyResponseViewOnTheSineRecordWritesBothGraphsInOnePicture) {
    CRect windows[2];
    const VoiceReportData d = RunOnRecord<CCmdAFP>(kSession, 3, vn4::kVoiceAfpView, u"C:\\afc.pdf", windows);

    EXPECT_EQ(d.signalType, 3);
    EXPECT_TRUE(d.rows.empty());
    const std::string html = ReadFile(kReports + u"VF_AFC000.html");
    ASSERT_FALSE(html.empty());
    EXPECT_NE(html.find(q5::ToCp1251(u"АЧХ и С/Ш сигнала ТЧ")), std::string::npos);
    // The graph frame has its points, the list none: the table has no row.
    EXPECT_NE(html.find("</THEAD><TBODY></TBODY>"), std::string::npos);
    // The response above the signal-to-noise ratio: the second's width, both heights.
    EXPECT_GT(windows[0].Height(), 0);
    EXPECT_EQ(BmpSize(ReadFile(kReports + u"VF_AFC000.bmp")),
              CSize(windows[1].Width(), windows[0].Height() + windows[1].Height()));
    EXPECT_FALSE(fs::exists(Linux(u"C:\\afc.pdf"))) << "only a multi-tone record is printed";
}

// On the multi-tone record the frequency response shows the channel: the
// report's table lists the 38 tones of 100 .. 3800 Hz with their response
// and signal-to-noise ratio, and the print carries graphs and table.
TEST_F(VoiceReportJourney, TheFrequencyResponseViewOnTheMultiToneRecordReportsAndPrintsEveryTone) {
    CRect windows[2];
    const VoiceReportData d = RunOnRecord<CCmdAFP>(kSession, 5, vn4::kVoiceAfpView, u"C:\\afc-mt.pdf", windows);

    EXPECT_EQ(d.signalType, 5);
    ASSERT_EQ(d.rows.size(), 38u);
    const std::string html = ReadFile(kReports + u"VF_AFC000.html");
    ASSERT_FALSE(html.empty());
    EXPECT_NE(html.find(q5::ToCp1251(u"АЧХ и С/Ш сигнала ТЧ")), std::string::npos);
    // A flat channel: about 0 dB at every tone; the first row is 100 Hz, the last 3800 Hz.
    for (const char* row : {"<TR><TD ALIGN=RIGHT><PRE>100</PRE>", "<TD ALIGN=RIGHT><PRE>3800</PRE>"})
        EXPECT_NE(html.find(row), std::string::npos) << row;
    const auto pages = q5::test::ReadPdfWords(Linux(u"C:\\afc-mt.pdf"));
    ASSERT_GE(pages.size(), 1u);
    std::string text;
    for (const auto& page : pages)
        text += page.Text();
    for (const char* word : {"АЧХ", "3800"})
        EXPECT_NE(text.find(word), std::string::npos) << word;
    // Every page holds more than its running head ("Стр. 2"): the table that
    // ends the first page starts no page of its own.
    for (std::size_t i = 0; i < pages.size(); ++i) {
        std::size_t words = 0;
        for (const q5::test::PdfWord& w : pages[i].words)
            words += w.text != "Стр." && w.text != std::to_string(i + 1);
        EXPECT_GT(words, 0u) << "page " << i + 1 << " of " << pages.size() << " holds only its running head";
    }
    KeepToLookAt(kReports, "VF_AFC000", u"C:\\afc-mt.pdf", "afc-mt.pdf");
}

} // namespace
