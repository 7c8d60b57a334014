// The results-tables report written as HTML (error counts of both channels
// with the norms block) into a reports folder that already holds 200 reports
// and their summary, against a plain std::ofstream write of the same bytes
// (the report and the summary's new part) in the same run.
#include "TablesReport.h"

#include "../desktop/commander/reports/tests/ReportSession.h"

#include "CL.h"
#include "Globals.h"
#include "MainSource.h"

#include <platform/msgbox.h>
#include <platform/paths.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const CString& kReports = kReportFolder;

std::string Linux(const CString& path) {
    return q5::MapPath(std::u16string_view(LPCTSTR(path)));
}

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
    TablesReportData data;

protected:
    TablesReportData Collect() override { return data; }
};

// The message boxes answered at once.
struct Folder : ReportSession {
    Folder() {
        q5::SetMessageBoxHandler([](const q5::MessageBoxRequest& r) { return q5::DefaultMessageBoxAnswer(r.type); });
    }
};

void BM_TablesReportHtml(benchmark::State& state) {
    Folder f;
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
    Folder f;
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

} // namespace
