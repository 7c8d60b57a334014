// Printing a results-tables report (the error counts of both channels with
// the norms block, one A4 page) to a PDF file through the layer's printer
// context, with the font sets made by an earlier iteration; beside it, the
// same lines drawn with plain TextOut calls on the same kind of context.
#include <PrivatePrint.h>

#include <platform/dc.h>
#include <platform/gdi.h>
#include <platform/print.h>
#include <platform/testing.h>

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

namespace {

// The lines of the report: heading lines, the norms block, and per channel
// a caption, the table's rows and a status line.
struct ReportLines {
    ReportLines() {
        headings = {u"Отчет", u"Количество ошибок и секунд с ошибками",
                    u"Сеанс: Q5#0012345  начало 15.12.2026 08:00:00  длительность 24:00:00",
                    u"Канал A: Оконечное  Канал B: Транзит"};
        norms = {u"Нормы: Приказ 92", u"Тип тракта: первичный цифровой канал",
                 u"Длина участка, км: 120", u"Допустимое отклонение частоты, Гц: 50",
                 u"Джиттер 20 Гц - 100 кГц, UI: 1.5", u"Джиттер 18 кГц - 100 кГц, UI: 0.2",
                 u"ESR норма: 0.00032  SESR норма: 0.00001", u"BBER норма: 0.0000016"};
        const char16_t* errors[] = {u"FAS",  u"CRC4", u"E-bit", u"BPV", u"Code", u"Bit",
                                    u"Slip", u"RAI",  u"AIS",   u"LOS", u"LOF", u"MFAS"};
        for (const char16_t* e : errors)
            rows.push_back({e, u"     1234   1.2e-05", u"      17   0.0197"});
        status = u"Состояние канала: Принят";
    }
    std::vector<CString> headings, norms;
    std::vector<std::array<CString, 3>> rows;
    CString status;
};

const CString kHeaders[3] = {u"Ошибки", u"   Колич.ош   Кош    ", u"   Секунды     %с  "};
const UINT kFormats[3] = {DT_LEFT, DT_RIGHT, DT_RIGHT};

void PrintReport(CPrivatePrint& print, const ReportLines& lines) {
    const auto [text, heading] = print.AddReportFontSets();
    print.SetLineSpacing(1);
    print.SetPageCallback([](CPrivatePrint* p, int page, bool top) {
        if (!top) return;
        int set = 0, variant = 0;
        p->GetFont(set, variant);
        p->SelectFontSet(p->DefaultFontSet());
        p->PrintText(page > 1 ? CString(u"Стр. 2") : CString(u"Zentor Q-5"), 4);
        p->SelectFont(set, variant);
    });
    print.BeginPage();
    print.SelectFont(heading, 3);
    for (const CString& h : lines.headings) print.PrintText(h, 1);
    print.SelectFont(text, 0);
    for (const CString& n : lines.norms) print.PrintText(n, 2);
    for (const char16_t* channel : {u"Канал A", u"Канал B"}) {
        print.SkipLines(1);
        print.SetTableFormat(3, 0, 1, 2);
        print.SetTableCaption(channel, 1);
        print.BeginTable(kHeaders, nullptr);
        const BYTE back[3] = {0, 0, 2};
        const BYTE fore[3] = {0, 0, 0};
        for (const auto& row : lines.rows) print.PrintTableRow(row.data(), kFormats, back, fore);
        print.EndTable();
        print.PrintText(lines.status, 2, 0, BYTE(3), BYTE(0));
    }
    print.EndLastPage();
    print.EndDocument();
}

void BM_PrintResultsReportToPdf(benchmark::State& state) {
    q5::test::TempRoots roots;
    const ReportLines lines;
    CPrivatePrint print(CPrintConfig::Commander());
    // The context stays from job to job, as a printer opened by name does;
    // the earlier job made the font sets.
    HDC dc = q5::CreatePrinterDC(roots.Root() + "/report.pdf");
    print.AttachPrinter(dc);
    print.StartDocument();
    PrintReport(print, lines);
    for (auto _ : state) {
        print.AttachPrinter(dc);
        print.StartDocument();
        PrintReport(print, lines);
    }
    DeleteDC(dc);
    state.counters["font_sets"] = print.FontSetCount();
}
BENCHMARK(BM_PrintResultsReportToPdf)->Unit(benchmark::kMillisecond);

// The peer: the same texts with TextOut, one line below the other.
void BM_PrintResultsReportPlainTextOut(benchmark::State& state) {
    q5::test::TempRoots roots;
    const ReportLines lines;
    CFont font;
    font.CreateFont(-MulDiv(10, q5::PRINTER_DPI, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, FIXED_PITCH,
                    u"Courier New");
    std::vector<CString> all(lines.headings);
    all.insert(all.end(), lines.norms.begin(), lines.norms.end());
    for (const char16_t* channel : {u"Канал A", u"Канал B"}) {
        all.push_back(channel);
        for (const CString& h : kHeaders) all.push_back(h);
        for (const auto& row : lines.rows)
            for (const CString& cell : row) all.push_back(cell);
        all.push_back(lines.status);
    }
    CDC dc;
    dc.Attach(q5::CreatePrinterDC(roots.Root() + "/plain.pdf"));
    for (auto _ : state) {
        dc.StartDoc(u"Zentor Q-5");
        dc.StartPage();
        CFont* old = dc.SelectObject(&font);
        int y = 0;
        for (const CString& text : all) {
            dc.TextOut(0, y, text);
            y += 43;
        }
        dc.SelectObject(old);
        dc.EndPage();
        dc.EndDoc();
    }
    DeleteDC(dc.Detach());
}
BENCHMARK(BM_PrintResultsReportPlainTextOut)->Unit(benchmark::kMillisecond);

} // namespace
