// The cable spectrum report written as HTML with its graph's BMP picture and
// its table of 256 points, for an 800 x 480 spectrum painter, against the
// same painter painted into a memory bitmap and written as a BMP file
// (the picture alone) in the same run.
#include "CableReport.h"
#include "ReportFiles.h"

#include "../desktop/commander/reports/tests/ReportSession.h"

#include "Address.h"
#include "ObjectStore.h"
#include "PaintKinds.h"
#include "SpAView.h"

#include <platform/msgbox.h>
#include <platform/paths.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800, kHeight = 480, kPoints = 256;

using report_test::Linux;

// A spectrum painter as the cable spectrum view sets it up: bars of 256
// levels on a value axis of 14 labels, its window 800 x 480.
struct SpectrumPainter {
    SpectrumPainter() {
        parent.CreateEx(0, AfxRegisterWndClass(0), u"view", WS_POPUP | WS_VISIBLE, 0, 0, 900, 600, nullptr,
                        nullptr);
        painter.Create(nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), &parent, 1149);
        DWORD back[2] = {0x000000, 0xFFFFFF};
        tagTwoCanalColors colours{0x00FFFF, 0x00FF00, 0x0000FF, 0x008000};
        painter.SetColorsAndLW(back, &colours, 2);
        for (int i = 0; i < 14; ++i)
            labels[i].Format(u" %d", -120 + 10 * i);
        painter.SetAxisType(2, 14, labels, nullptr);
        painter.SetGraphType(3, 0);
        painter.SetAxisShift(24, 12);
        painter.SetAxisData(CString(u"кГц"), 2, 50.0, 14, 100.0);
        CString caption(u"Спектр, дБм(кГц)");
        painter.SetGraphCapture(&caption);
        for (int i = 0; i < kPoints; ++i)
            bars.push_back(UINT(40 + (i * 37) % 360));
        rows[0] = bars.data();
        BYTE shown[2] = {1, 0};
        painter.SetLogPoints1(true, shown, 0, UINT(kPoints), rows);
        table.AddHeader(u" кГц  Спектр,дБм");
        for (int i = 0; i < kPoints; ++i)
            table.AddTableText(CableSpectrRow(i, 20.0f, -10.0f - 0.25f * float(i % 300)).c_str(), 0);
    }
    ~SpectrumPainter() {
        painter.DestroyWindow();
        parent.DestroyWindow();
    }
    CWnd parent;
    CPaintTwo painter;
    CString labels[14];
    std::vector<UINT> bars;
    UINT* rows[2] = {};
    CTableList table{20};
};

class BenchCable : public CCableReport {
public:
    BenchCable(CGlobals* g, SpectrumPainter& s) : CCableReport(nullptr, g, CableReportView::Spectrum) {
        data.time = u"15/12/26 02:31:21";
        data.readOut = u"Уровень,дБм= -12.5   Частота,кГц= 1024.0";
        data.painter = &s.painter;
        data.lineWidth = 2;
        data.rows = &s.table;
        data.pointsShown = kPoints;
    }
    bool Save() {
        m_bGraphs = m_bTables = 1;
        CheckBeforeOutput();
        return SaveReport();
    }
    CableReportData data;

protected:
    CableReportData Collect() override { return data; }
};

struct Session : ReportSession {
    Session() {
        CAddress::SetModulePath(u"C:\\Korvane\\Q5Cmd\\Q5_Cmd.exe");
        q5::SetMessageBoxHandler(
            [](const q5::MessageBoxRequest& r) { return q5::DefaultMessageBoxAnswer(r.type); });
    }
    ~Session() { CAddress::SetModulePath(CString()); }
};

void BM_CableSpectrumReportHtml(benchmark::State& state) {
    Session s;
    SpectrumPainter painter;
    BenchCable report(&s.g, painter);
    g_bColorPrint = 1;
    g_bToPrinter = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(report.Save());
        state.PauseTiming();
        for (const char16_t* name : {u"Spectr000.html", u"Spectr000.bmp", u"_SUMMARY.html"})
            std::filesystem::remove(Linux(kReportFolder + name));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CableSpectrumReportHtml)->Unit(benchmark::kMillisecond);

// The peer: the same painter into a memory bitmap, and that bitmap's BMP.
void BM_CableSpectrumPaintAndBmp(benchmark::State& state) {
    Session s;
    SpectrumPainter painter;
    CDC screen;
    screen.CreateCompatibleDC(nullptr);
    for (auto _ : state) {
        CDC mem;
        CBitmap bitmap;
        mem.CreateCompatibleDC(&screen);
        bitmap.CreateCompatibleBitmap(&screen, kWidth, kHeight);
        CBitmap* old = mem.SelectObject(&bitmap);
        painter.painter.RePaint(&mem, 0, 0);
        benchmark::DoNotOptimize(WriteDCToBmpFile(&mem, kWidth, kHeight, u"C:\\Peer.bmp"));
        mem.SelectObject(old);
    }
}
BENCHMARK(BM_CableSpectrumPaintAndBmp)->Unit(benchmark::kMillisecond);

} // namespace
