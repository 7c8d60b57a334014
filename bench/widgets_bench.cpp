// The graph frame's full redraw and one painter's RePaint, read beside
// BM_Polyline1000 and BM_Text100Lines of gdi_bench.cpp in the same run, so a
// miss can be traced to the widgets or to the layer. Target: the full redraw
// under 2 ms.
#include "HorzGraph.h"
#include "HostResources.h"
#include "PMListCtrl.h"

#include <platform/dc.h>
#include <platform/hwnd.h>
#include <platform/raster.h>
#include <platform/screen.h>
#include <platform/ui.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kColumns = 800;

// A frame of two CPaintTwo painters showing 800 columns each: curves of both
// channels as polylines, and minimum/maximum bars of both channels; grid,
// labels and two cursors; zoom slider, scroll bar, value text and table button.
class FrameStage {
public:
    FrameStage() {
        q5host::RegisterHostResources();
        q5::SetScreenSize(900, 600);
        m_top = CreateWindowEx(0, u"STATIC", u"Bench", WS_POPUP | WS_VISIBLE, 0, 0, 900, 600, nullptr, nullptr,
                               nullptr, nullptr);
        q5::SetMainWindow(m_top);
        m_parent.Attach(m_top);
        m_plotFont.CreatePointFont(90, u"Tahoma");
        m_buttonFont.CreatePointFont(100, u"Tahoma");
        m_frame.Create(&m_parent, 3000, &m_plotFont, HG_ZOOM | HG_VALUE_TEXT | HG_SECOND_PAINTER | HG_TABLE,
                       &m_plotFont, &m_buttonFont);
        m_frame.SetPositions(0, 0, kColumns + 60, 560, 0);
        static const CString names[5] = {u"-2", u"-1", u"0", u"1", u"2"};
        DWORD back[2] = {RGB(0, 0, 0), RGB(255, 255, 255)};
        tagTwoCanalColors colours{RGB(255, 255, 0), RGB(0, 255, 255), RGB(160, 0, 0), RGB(0, 0, 160)};
        for (CPaintTwo* p : {m_frame.m_pPaintTwo, m_frame.m_pPaintTwo2}) {
            p->SetColorsAndLW(back, &colours, 2);
            p->SetAxisShift(44, 18);
            p->SetAxisType(2, 5, const_cast<CString*>(names), nullptr);
            p->SetAxisData(CString(u"мкс"), 1, 50.0, 4, 50.0);
            p->SetStartPointX(0, -1, 0);
            p->SetCursorCount(2);
            p->SetMaxPointsCount(kColumns);
        }
        m_frame.m_pPaintTwo->SetGraphType(3, 1);
        m_frame.m_pPaintTwo->SetPaintPolyline(true);
        m_frame.m_pPaintTwo2->SetGraphType(4, 1);
        m_frame.SetMaxPoints(8000);
        m_frame.SetMaxPointsCount(kColumns);
        m_frame.SetPointsG();
        m_frame.SliderHSets();
        m_frame.SetHScroll();
        m_frame.CheckCursors();
        m_frame.SetCursorS();
        m_frame.SetBtnCursor();
        const int h = m_frame.m_pPaintTwo->GetGraphHeight();
        for (int c = 0; c < 2; ++c) {
            m_heights[c].resize(kColumns);
            m_first[c].resize(kColumns);
            m_second[c].resize(kColumns);
            for (int j = 0; j < kColumns; ++j) {
                const double t = j / double(kColumns);
                m_heights[c][j] = UINT(h * (0.5 + 0.35 * std::sin(2 * M_PI * (3 * t + 0.25 * c))));
                m_first[c][j] = int(h * (0.2 + 0.1 * std::cos(2 * M_PI * 5 * t)));
                m_second[c][j] = -m_first[c][j];
            }
        }
        // The painters keep the channel arrays: they live as long as the stage.
        for (int c = 0; c < 2; ++c) {
            m_heightsOf[c] = m_heights[c].data();
            m_firstOf[c] = m_first[c].data();
            m_secondOf[c] = m_second[c].data();
        }
        BYTE shown[2] = {1, 1};
        m_frame.m_pPaintTwo->SetLogPoints1(true, shown, 0, kColumns, m_heightsOf);
        m_frame.m_pPaintTwo2->SetDltPoints(true, shown, 0, kColumns, m_firstOf, m_secondOf);
        Redraw();
    }
    ~FrameStage() {
        m_parent.Detach();
        DestroyWindow(m_top);
        q5::SetMainWindow(nullptr);
    }
    void Redraw() {
        m_frame.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    }
    CHorzGraph m_frame;

private:
    HWND m_top = nullptr;
    CWnd m_parent;
    CFont m_plotFont, m_buttonFont;
    std::vector<UINT> m_heights[2];
    std::vector<int> m_first[2], m_second[2];
    UINT* m_heightsOf[2] = {};
    int* m_firstOf[2] = {};
    int* m_secondOf[2] = {};
};

// Pixels of a colour on the screen: the frame's curves and bars are drawn
// in the channels' colours, which nothing else on the screen has.
std::size_t ScreenPixelsOf(COLORREF colour) {
    const std::shared_ptr<q5::Raster> screen = q5::ui::GetScreen();
    const std::uint32_t pixel = q5::PixelFromColor(colour);
    std::size_t n = 0;
    for (int y = 0; y < screen->Height(); ++y)
        n += std::size_t(std::count(screen->Row(y), screen->Row(y) + screen->Width(), pixel));
    return n;
}

void BM_HorzGraphFullRedraw(benchmark::State& state) {
    FrameStage stage;
    // A redraw paints both channels' curves and bars, or nothing is measured.
    q5::ui::GetScreen()->Fill(0);
    stage.Redraw();
    if (ScreenPixelsOf(RGB(255, 255, 0)) < std::size_t(kColumns) ||
        ScreenPixelsOf(RGB(0, 255, 255)) < std::size_t(kColumns)) {
        state.SkipWithError("the redraw paints no curves");
        return;
    }
    for (auto _ : state) stage.Redraw();
}
BENCHMARK(BM_HorzGraphFullRedraw)->Unit(benchmark::kMicrosecond);

void BM_PaintTwoRePaint(benchmark::State& state) {
    FrameStage stage;
    CPaintTwo* p = stage.m_frame.m_pPaintTwo;
    CRect r;
    p->GetClientRect(&r);
    auto raster = std::make_shared<q5::Raster>(r.Width(), r.Height());
    CDC dc;
    dc.Attach(q5::CreateRasterDC(raster));
    for (auto _ : state) {
        p->RePaint(&dc, 0, 0);
        benchmark::DoNotOptimize(raster->Data());
    }
    ::DeleteDC(dc.Detach());
}
BENCHMARK(BM_PaintTwoRePaint)->Unit(benchmark::kMicrosecond);

} // namespace

// ---- owner-drawn list ---------------------------------------------------------------
// One paint of a CPMListCtrl of 200 rows: 8 columns, about 60 characters a
// row, every cell coloured (TYPE_ALL), the header shown, the list as tall as
// all its rows (as the mask pages place it). Target: under 2 ms, read beside
// BM_Text100Lines of the same run.
namespace {

void BM_PMListPaint200Rows(benchmark::State& state) {
    q5host::RegisterHostResources();
    q5::SetScreenSize(640, 480);
    HWND top = CreateWindowEx(0, u"STATIC", u"List", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                              nullptr, nullptr);
    CWnd parent;
    parent.Attach(top);
    CFont font;
    font.CreatePointFont(90, u"Tahoma");
    CPMListCtrl list;
    list.CreateEx(0, AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 1);
    list.SetExternFont(&font);
    const CString headers[8] = {u"Част", u"Время", u"Канал", u"Ошибки", u"Сек.", u"Кол-во", u"Уровень", u"Статус"};
    list.SetParam(CPMListCtrl::TYPE_ALL, 8, headers);
    const tagTwoCanalColors colours{RGB(0, 128, 0), RGB(192, 0, 0), RGB(0, 0, 200), RGB(128, 0, 128)};
    list.SetCanalColors(&colours);
    for (int row = 0; row < 200; ++row) {
        CString cells[8];
        cells[0].Format(u"%d", 1000 + row);
        cells[1].Format(u"%02d:%02d", row / 60, row % 60);
        cells[2] = row % 2 ? u"B" : u"A";
        cells[3].Format(u"%d", row * 37 % 10000);
        cells[4].Format(u"%d", row % 60);
        cells[5].Format(u"%d", row * 1234 % 100000);
        cells[6].Format(u"%.2f", -6.0 + row * 0.05);
        cells[7] = row % 3 ? u"норма" : u"авария";
        BYTE indexes[8];
        for (int c = 0; c < 8; ++c)
            indexes[c] = BYTE((row + c) % 5 == 4 ? 255 : (row + c) % 4);
        list.AppendRow(cells, indexes);
    }
    list.SetWindowPos(nullptr, 0, 0, list.GetRowWidth(), list.GetListHeight(), SWP_NOZORDER);
    list.UpdateWindow();
    for (auto _ : state) {
        list.Invalidate(FALSE);
        list.UpdateWindow();
    }
    list.DestroyWindow();
    parent.Detach();
    DestroyWindow(top);
}
BENCHMARK(BM_PMListPaint200Rows)->Unit(benchmark::kMicrosecond);

} // namespace

// ---- analysis settings dialog ---------------------------------------------------------
// The analysis settings dialog opened and closed headless on a live set-up
// (its five pages built and destroyed), beside an empty dialog of the layer
// opened and closed in the same way.
#include "DataD.h"
#include "Globals.h"
#include "MainSource.h"
#include "PrSetup.h"

#include <platform/dialog.h>

namespace {

struct AnalysisStage {
    AnalysisStage() {
        q5host::RegisterHostResources();
        q5::SetScreenSize(640, 480);
        top = CreateWindowEx(0, u"STATIC", u"Main", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                             nullptr);
        q5::SetMainWindow(top);
        source.m_pMode = &globals.m_Mode;
        source.m_pSavingFolder = &globals.m_LiveFolder;
        CDataD::SetDefGeneralReg(reg);
        data.bCanals = 3;
        globals.m_pGeneralReg = &reg;
        globals.m_pHostState = &data;
        globals.SetGeneralSetupData(&reg);
        for (tagCanalData& cd : source.m_CanalData) {
            cd = tagCanalData{};
            cd.usON = 1;
            cd.usCycleStr = 4;
        }
        source.m_bCanals = 3;
        // Every modal loop ends as soon as it runs.
        q5::ui::SetModalHook([](HWND h, UINT) { ::PostMessage(h, WM_COMMAND, IDCANCEL, 0); });
    }
    ~AnalysisStage() {
        q5::ui::SetModalHook(nullptr);
        q5::SetMainWindow(nullptr);
        DestroyWindow(top);
    }
    HWND top = nullptr;
    CMainSource source;
    CGlobals globals{&source};
    GeneralReg reg{};
    tagGeneralData data{};
};

void BM_AnalysisSettingsOpenClose(benchmark::State& state) {
    AnalysisStage stage;
    tagE1Pr pr{};
    pr.bCanalA = pr.bCanalB = 1;
    for (int k = 1; k <= 8; ++k)
        e1pr::Insert(pr, 1, k, -1);
    for (auto _ : state) {
        CPrSetup dlg;
        dlg.m_pGlobals = &stage.globals;
        dlg.SetPrSetupData(&pr);
        dlg.m_nSecond = 0;
        benchmark::DoNotOptimize(dlg.DoModal());
    }
}
BENCHMARK(BM_AnalysisSettingsOpenClose)->Unit(benchmark::kMillisecond);

void BM_EmptyLayerDialogOpenClose(benchmark::State& state) {
    AnalysisStage stage;
    for (auto _ : state) {
        CDialog dlg(q5host::kEmptyPageTemplate);
        benchmark::DoNotOptimize(dlg.DoModal());
    }
}
BENCHMARK(BM_EmptyLayerDialogOpenClose)->Unit(benchmark::kMillisecond);

} // namespace

// ---- archive folder tree --------------------------------------------------------------
// One level of 500, 1,000 and 5,000 session folders listed by the tree with
// warm folder statistics (every folder's cache written before), beside the
// kernel's bare FindFirstFile/FindNextFile walk of the same level and the
// plain recursive walk of the same tree with std::filesystem. Target: 1,000
// sessions under 100 ms and within 5 times the plain walk.
#include "DataD.h"
#include "DirTreeCtrl.h"

#include <platform/testing.h>

#include <filesystem>
#include <fstream>

namespace {

struct TreeStage {
    explicit TreeStage(int sessions) {
        day = roots.Instrument() + "/Korvane/E1/DATA/2026_12_14/";
        for (int i = 0; i < sessions; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "%02d_%02d_%02d", i / 60 % 24, i % 60, i % 7);
            const std::string dir = day + name + "/";
            std::filesystem::create_directories(dir);
            std::string setup(88, '\0');
            setup[4] = 3;
            std::ofstream(dir + "TwoCanalSetup.ini", std::ios::binary) << setup;
            std::ofstream(dir + "A_SEC.dat", std::ios::binary) << std::string(200, 'x');
            CString folder = CString(u"\\Korvane\\E1\\DATA\\2026_12_14\\") + CString(std::u16string(name, name + 8).c_str());
            CDataD::GetFilesLengthNew(folder, nullptr, 0xFFFFFFFF);  // warm
        }
        q5::SetScreenSize(640, 480);
        top = CreateWindowEx(0, u"STATIC", u"Tree", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                             nullptr);
        parent.Attach(top);
        tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES, CRect(0, 0, 640, 480), &parent, 1);
        tree.SetViewReg(0xFFFFFFFF, 80);
    }
    ~TreeStage() {
        tree.DestroyWindow();
        parent.Detach();
        DestroyWindow(top);
    }
    q5::test::TempRoots roots;
    std::string day;
    HWND top = nullptr;
    CWnd parent;
    CDirTreeCtrl tree{0, u""};
};

void BM_DirTreeListSessions(benchmark::State& state) {
    TreeStage stage(int(state.range(0)));
    for (auto _ : state) {
        stage.tree.DisplayTree(u"\\Korvane\\E1\\DATA\\2026_12_14\\", 0, CString());
        benchmark::DoNotOptimize(stage.tree.GetCount());
    }
    state.counters["items"] = double(stage.tree.GetCount());
}
BENCHMARK(BM_DirTreeListSessions)->Arg(500)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_FindFileWalkSessions(benchmark::State& state) {
    TreeStage stage(int(state.range(0)));
    for (auto _ : state) {
        int n = 0;
        WIN32_FIND_DATAW fd{};
        HANDLE h = FindFirstFileW(u"\\Korvane\\E1\\DATA\\2026_12_14\\*.*", &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do
                ++n;
            while (FindNextFileW(h, &fd));
            FindClose(h);
        }
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_FindFileWalkSessions)->Arg(500)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// Every folder and file of the same tree, the plain way.
void BM_PlainWalkSessions(benchmark::State& state) {
    TreeStage stage(int(state.range(0)));
    for (auto _ : state) {
        int n = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(stage.day)) {
            benchmark::DoNotOptimize(entry);
            ++n;
        }
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_PlainWalkSessions)->Arg(500)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

// ---- general settings dialog ----------------------------------------------------------
// The general settings dialog opened and closed headless on the same live
// set-up (its five pages, the drive list and the free space read), read
// beside BM_EmptyLayerDialogOpenClose above.
#include "GenSetup.h"

namespace {

void BM_GeneralSettingsOpenClose(benchmark::State& state) {
    AnalysisStage stage;
    for (auto _ : state) {
        CGenSetup dlg;
        dlg.m_pGlobals = &stage.globals;
        benchmark::DoNotOptimize(dlg.DoModal());
    }
}
BENCHMARK(BM_GeneralSettingsOpenClose)->Unit(benchmark::kMillisecond);

} // namespace

// ---- table settings dialog ------------------------------------------------------------
// The table settings dialog of the JTF window (screen page, the two channel
// pages, the common page and the mask page of 11 frequencies) opened and
// closed headless on the same live set-up, without its own pauses, read
// beside BM_EmptyLayerDialogOpenClose above.
#include "TblSetup.h"

#include <platform/clock.h>

namespace {

// The manual clock, on which the dialog's pauses pass at once.
class PassingClock : public q5::ScopedManualClock {
public:
    void SleepMs(std::uint32_t ms) override { Advance(ms); }
};

void BM_TableSettingsOpenClose(benchmark::State& state) {
    AnalysisStage stage;
    PassingClock clock;
    static const int freqs[] = {20, 100, 400, 1000, 1400, 5000, 10000, 14000, 36000, 50000, 100000};
    for (auto _ : state) {
        CTblSetup dlg;
        dlg.m_pGlobals = &stage.globals;
        SetStandardTblSetup(&stage.globals, &dlg);
        dlg.m_nKind = 5;
        dlg.m_nFreqCount = int(std::size(freqs));
        dlg.m_pFreqs = freqs;
        benchmark::DoNotOptimize(dlg.DoModal());
    }
}
BENCHMARK(BM_TableSettingsOpenClose)->Unit(benchmark::kMillisecond);

} // namespace
