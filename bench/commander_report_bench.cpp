// The results-tables report written as HTML (error counts of both channels
// with the norms block) into a reports folder that already holds 200 reports
// and their summary, against a plain std::ofstream write of the same bytes
// (the report and the summary's new part) in the same run. The same report
// printed to a PDF file through the report frame and the page engine, against
// its texts drawn with plain TextOut calls on the same printer.
#include "TablesReport.h"

#include "commander_report_session.h"

#include "CL.h"
#include "Globals.h"
#include "MainSource.h"

#include <platform/msgbox.h>
#include <platform/print.h>
#include <platform/recording_dc.h>
#include <platform/paths.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <string>
#include <tuple>

namespace {

const CString& kReports = kReportFolder;

using report_test::Linux;

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class BenchReport : public CTablesReport {
public:
    explicit BenchReport(CGlobals* g) : CTablesReport(nullptr, g) {
        m_bLastTarget = 0;
        data.kind = 2;
        data.norms.bOn = 1;
        data.normType = u"Долговременные нормы, 1 сутки";
        data.normTypeShown = true;
        const char16_t* names[] = {u"FAS", u"CRC4", u"E-bit", u"RAI", u"LOS", u"AIS", u"LOF", u"MFAS",
                                   u"TS16 AIS", u"MRAI", u"Slip", u"BIT"};
        for (int ch = 0; ch < 2; ++ch) {
            data.channel[ch] = data.tableExists[ch] = data.normsExist[ch] = true;
            data.status[ch] = u"Принят";
            data.statusShown[ch] = true;
            data.channelColour[ch] = 0;
            for (int r = 0; r < 12; ++r)
                data.rows[ch].push_back({{names[r]}, {u"       345   3.4E-04", BYTE(r % 3)}, {u"    17   0.017"}});
        }
    }
    bool Save() { return SaveReport(); }
    bool Print() { return PrintReport(); }
    void Body() { WriteReportBody(); }
    TablesReportData data;

protected:
    TablesReportData Collect() override { return data; }
};

void BM_TablesReportHtml(benchmark::State& state) {
    AnsweredReportSession f;
    BenchReport report(&f.g);
    for (int i = 0; i < 200; ++i)
        report.Save();
    const std::string summaryPath = Linux(kReports + u"_SUMMARY.html");
    const std::string summary = Read(summaryPath);
    const std::string next = Linux(kReports + u"Report200.html");
    for (auto _ : state) {
        benchmark::DoNotOptimize(report.Save());
        state.PauseTiming();
        std::filesystem::remove(next);
        std::ofstream(summaryPath, std::ios::binary | std::ios::trunc) << summary;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TablesReportHtml)->Unit(benchmark::kMillisecond);

// The peer: the same report's bytes and the summary's new part written with
// std::ofstream.
void BM_TablesReportHtmlPeer(benchmark::State& state) {
    AnsweredReportSession f;
    BenchReport report(&f.g);
    report.Save();
    const std::string own = Read(Linux(kReports + u"Report000.html"));
    const std::string next = Linux(kReports + u"Report001.html");
    const std::string summaryPath = Linux(kReports + u"_SUMMARY.html");
    for (auto _ : state) {
        std::ofstream(next, std::ios::binary | std::ios::trunc) << own;
        std::ofstream(summaryPath, std::ios::binary | std::ios::app) << own;
        state.PauseTiming();
        std::filesystem::remove(next);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TablesReportHtmlPeer)->Unit(benchmark::kMillisecond);

// Printing answers its PDF file at once; the report prints in colour.
struct PrintFolder : AnsweredReportSession {
    PrintFolder() : pdf(roots.Root() + "/report.pdf") {
        before = q5::SetPdfFileChooser([this] { return pdf; });
        g_bToPrinter = 1;
        g_bColorPrint = 1;
    }
    ~PrintFolder() {
        g_bToPrinter = 0;
        g_bColorPrint = 0;
        q5::SetPdfFileChooser(std::move(before));
    }
    std::string pdf;
    q5::PdfFileChooser before;
};

void BM_TablesReportPdf(benchmark::State& state) {
    PrintFolder f;
    BenchReport report(&f.g);
    report.m_szPrinter = q5::kPdfPrinterName;
    report.Print(); // the font sets
    for (auto _ : state)
        benchmark::DoNotOptimize(report.Print());
}
BENCHMARK(BM_TablesReportPdf)->Unit(benchmark::kMillisecond);

// The peer: the report's texts, where the report puts them, drawn with
// TextOut in one font on the same printer.
void BM_TablesReportPdfPlainTextOut(benchmark::State& state) {
    PrintFolder f;
    BenchReport report(&f.g);
    HDC recording = q5::CreateRecordingDC(q5::RecordingPage{q5::PRINTER_DPI, 2380, 3408});
    CPrivatePrint& p = g_PrintBase;
    p.AttachPrinter(recording);
    p.StartDocument();
    std::tie(report.m_nFontFixed, report.m_nFontProp) = p.AddReportFontSets();
    p.BeginPage();
    report.Body();
    p.EndLastPage();
    p.EndDocument();
    std::vector<q5::DrawCall> texts;
    for (const q5::DrawCall& c : q5::RecordedCalls(recording))
        if (c.kind == q5::DrawCall::Text)
            texts.push_back(c);
    ::DeleteDC(recording);
    HDC dc = ::CreateDC(u"WINSPOOL", q5::kPdfPrinterName, nullptr, nullptr);
    LOGFONTW face{};
    face.lfHeight = -::MulDiv(10, q5::PRINTER_DPI, 72);
    std::u16string(u"Courier New").copy(face.lfFaceName, 31);
    CFont font;
    font.CreateFontIndirect(&face);
    for (auto _ : state) {
        DOCINFO doc{sizeof(DOCINFO), u"", nullptr, nullptr, 0};
        ::StartDoc(dc, &doc);
        int page = 1;
        ::StartPage(dc);
        HGDIOBJ old = ::SelectObject(dc, font.GetSafeHandle());
        for (const q5::DrawCall& t : texts) {
            if (t.page != page) {
                ::EndPage(dc);
                ::StartPage(dc);
                page = t.page;
            }
            ::TextOut(dc, t.points[0].x, t.points[0].y, t.text.c_str(), int(t.text.size()));
        }
        ::SelectObject(dc, old);
        ::EndPage(dc);
        ::EndDoc(dc);
    }
    ::DeleteDC(dc);
    state.counters["texts"] = double(texts.size());
    state.counters["pages"] = texts.empty() ? 0.0 : double(texts.back().page);
}
BENCHMARK(BM_TablesReportPdfPlainTextOut)->Unit(benchmark::kMillisecond);

} // namespace
