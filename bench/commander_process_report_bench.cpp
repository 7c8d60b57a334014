// The tables section of the error analysis report for a 24-hour session at
// the 1-minute interval: 1,440 records per channel, both channels, eight
// alarm kinds and sixteen parameter rows, written as HTML; against formatting
// the same cells with CString::Format alone in the same run.
#include "ProcessReport.h"

#include "commander_report_session.h"

#include <platform/msgbox.h>
#include <platform/paths.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

// Must equal data.seconds / data.intervalSeconds, here 86400 / 60 = 1440; neither is computed from
// the other, so change them together.
constexpr int kRecords = 1440;
constexpr int kRows = 16;

using report_test::Linux;

// The values of record i, row r, as numbers.
int Count(int i, int r) { return (i * 7 + r * 13) % 1000; }
// Repeats every 20 records, falling from -6.0 at i = 0 to -7.9 at i = 19.
double Level(int i) { return -6.0 - (i % 20) * 0.1; }

// Feeds the real report writer fixed data: SaveReport gets its input from the Collect override,
// and Save makes it callable from the benchmark. The data is built once in the constructor, so its
// cost stays outside the timed loop.
class BenchProcess : public CProcessReport {
public:
    explicit BenchProcess(CGlobals* g) : CProcessReport(nullptr, g) {
        data.interval = 1;
        data.intervalSeconds = 60;
        // The third field of SYSTEMTIME is the day of the week, so this is midnight on Tuesday 15
        // December 2026.
        data.base = SYSTEMTIME{2026, 12, 2, 15, 0, 0, 0, 0};
        data.seconds = 86400;
        data.gate = true;
        const char16_t* alarms[8] = {u"LOS", u"AIS", u"LOF", u"LOM", u"CRC", u"RAI", u"MRAI", u"PL"};
        // Paired by index with the names above: 1 belongs to LOS, 0x40 to RAI.
        const WORD bits[8] = {1, 2, 4, 0x20, 0x10, 0x40, 0x80, 0x100};
        for (int c = 0; c < 2; ++c) {
            data.channel[c] = true;
            IntervalTable& t = data.table[c];
            t.alarmColumn = true;
            t.alarmNames.assign(alarms, alarms + 8);
            t.alarmBits.assign(bits, bits + 8);
            for (int r = 0; r < kRows; ++r)
                t.rowNames.push_back(r == kRows - 1 ? CString(u"Уровень,дБ") : CString(u"Количество ошибок Битов"));
            t.records.resize(kRecords);
            for (int i = 0; i < kRecords; ++i) {
                IntervalTable::Record& rec = t.records[std::size_t(i)];
                rec.index = i;
                // LOS in every 7th record and RAI, in the second word, in every 11th; records 0,
                // 77, 154 and so on carry both, most carry neither.
                rec.alarms[0] = WORD(i % 7 == 0 ? 1 : 0);
                rec.alarms[1] = WORD(i % 11 == 0 ? 0x40 : 0);
                for (int r = 0; r < kRows - 1; ++r) {
                    CString v;
                    v.Format(u"%d", Count(i, r));
                    rec.values.push_back(v);
                }
                CString v;
                // The last row holds text, not a count: record 3 gives "-6.3÷-6.5".
                v.Format(u"%.1f÷%.1f", Level(i), Level(i) - 0.2);
                rec.values.push_back(v);
            }
        }
        m_bTables = 1;
        m_bGraphs = 0;
    }
    bool Save() { return SaveReport(); }
    ProcessReportData data;

protected:
    const ProcessReportData& Collect() override { return data; }
};

void BM_ProcessTablesHtml(benchmark::State& state) {
    AnsweredReportSession f;
    BenchProcess report(&f.g);
    const std::string own = Linux(kReportFolder + u"Diagr000.html");
    const std::string summary = Linux(kReportFolder + u"_SUMMARY.html");
    for (auto _ : state) {
        benchmark::DoNotOptimize(report.Save());
        state.PauseTiming();
        // Both files go after each save, off the clock, so every pass starts without them and the
        // summary does not grow from pass to pass.
        std::filesystem::remove(own);
        std::filesystem::remove(summary);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProcessTablesHtml)->Unit(benchmark::kMillisecond);

// The peer: the same cells (time, alarm summary, the sixteen values) of
// both channels formatted with CString::Format alone.
void BM_ProcessTablesFormatPeer(benchmark::State& state) {
    for (auto _ : state) {
        std::size_t total = 0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kRecords; ++i) {
                CString cell;
                const int minutes = i;
                // The session starts at midnight, so the record index is the minute of the day:
                // 1439 gives 23:59:00.
                cell.Format(u"%.2d:%.2d:%.2d", minutes / 60, minutes % 60, 0);
                total += std::size_t(cell.GetLength());
                cell.Format(u"%s|%s|%s|%s|%s|%s|%s|%s", u"1", u"0", u"0", u"0", u"0", u"I", u"0", u"0");
                total += std::size_t(cell.GetLength());
                for (int r = 0; r < kRows - 1; ++r) {
                    cell.Format(u"%d", Count(i, r));
                    total += std::size_t(cell.GetLength());
                }
                cell.Format(u"%.1f÷%.1f", Level(i), Level(i) - 0.2);
                total += std::size_t(cell.GetLength());
            }
        // Summing the lengths and keeping the total stops the compiler from dropping the
        // formatting: 18 Format calls a record, 51,840 a pass.
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ProcessTablesFormatPeer)->Unit(benchmark::kMillisecond);

} // namespace
