#include "Scenes.h"

#include "HorzGraphVert.h"

#include <cmath>
#include <vector>

namespace q5demo {
namespace {

constexpr UINT kFrameId = 3000;
DWORD s_back[2] = {RGB(0, 0, 0), RGB(255, 255, 255)};
tagTwoCanalColors s_colours{RGB(255, 255, 0), RGB(0, 255, 255), RGB(160, 0, 0), RGB(0, 0, 160)};

// Grid, labels and two cursors, the way the measurement windows set a painter up.
void SetUpPainter(CPaintBase* p, CFont* font, const CString* names, UINT divisions, const CString& caption, int format) {
    p->SetColorsAndLW(s_back, &s_colours, 2);
    p->SetExternalFont(font);
    p->SetAxisShift(44, 18);
    p->SetAxisType(2, divisions + 1, const_cast<CString*>(names), nullptr);
    p->SetAxisData(caption, 1, 50.0, divisions, 50.0);
    p->SetStartPointX(0, format, 0);
    p->SetGrid(1, 1);
    p->SetCursorCount(2);
}

// The owner's start of a frame's view: record, width, cursors, zoom and scroll.
void StartView(CHorzGraph& frame, int points, UINT columns, int cursors) {
    frame.SetMaxPoints(points);
    frame.SetMaxPointsCount(short(columns));
    frame.SetStartDataValues0(-1, -1, 1.0, 0, 0, cursors, cursors - 1);
    frame.SetPointsG();
    frame.SliderHSets();
    frame.SetHScroll();
    frame.CheckCursors();
    frame.SetCursorS();
    frame.SetBtnCursor();
}

class GraphFrameScene : public Scene {
public:
    GraphFrameScene(CWnd* parent, CFont* font) {
        const DWORD style = HG_ZOOM | HG_VALUE_TEXT | HG_SECOND_PAINTER | HG_TABLE | HG_VALUE_SLIDERS | HG_AUTO_CHECKS |
                            HG_SET_BUTTONS | HG_VALUE_SCROLLS | HG_GAUGE;
        m_frame.Create(parent, kFrameId, font, style, font, font);
        m_frame.SetPositions(0, 0, 640, 480);
        static const CString names[5] = {u"-2", u"-1", u"0", u"1", u"2"};
        SetUpPainter(m_frame.m_pPaintTwo, font, names, 4, CString(u"мкс"), -1);
        SetUpPainter(m_frame.m_pPaintTwo2, font, names, 4, CString(u"мкс"), -1);
        CString capture1(u"Фаза"), capture2(u"Размах");
        m_frame.m_pPaintTwo->SetGraphCapture(&capture1);
        m_frame.m_pPaintTwo2->SetGraphCapture(&capture2);
        m_frame.m_pPaintTwo->SetGraphType(3, 1);
        m_frame.m_pPaintTwo->SetPaintPolyline(true);
        m_frame.m_pPaintTwo2->SetGraphType(4, 1);
        // Tolerance bands above and below the curve, blended into the background.
        m_frame.m_pPaintTwo->PaintMaskType(true, 1);
        m_frame.SetRangeParam(60, 20, 10, 10, 5, 1, -10);
        m_frame.SetRangeParamH(60, 20, 10, -10);
        m_frame.SetVertSliderRangeAndPos(1, 0);
        m_frame.SetVertSliderRangeAndPos(1, 1);
        m_frame.SetVScroll(0);
        m_frame.SetVScroll(1);
        m_frame.SetGaugeChecked(1);
        m_frame.m_bGaugeResult = 1;
        StartView(m_frame, 4000, m_frame.m_pPaintTwo->uMaxPointsCount, 2);
        Refresh();
    }

    void Refresh() override {
        const int width = m_frame.GetPointsCount();
        if (width <= 0) return;
        const int h1 = m_frame.m_pPaintTwo->GetGraphHeight(), h2 = m_frame.m_pPaintTwo2->GetGraphHeight();
        for (int c = 0; c < 2; ++c) {
            m_heights[c].assign(std::size_t(width), 0);
            m_first[c].assign(std::size_t(width), 0);
            m_second[c].assign(std::size_t(width), 0);
        }
        for (int j = 0; j < width; ++j) {
            const double t = (m_frame.GetBegPoint() + j) * m_frame.GetPointsG() / 4000.0;
            for (int c = 0; c < 2; ++c) {
                const double phase = std::sin(2 * M_PI * (3 * t + 0.25 * c)) * 0.3 + std::sin(2 * M_PI * 17 * t) * 0.05;
                m_heights[c][std::size_t(j)] = UINT(std::lround(h1 * (0.5 + phase)));
                const double swing = 0.15 + 0.1 * std::cos(2 * M_PI * (5 * t + 0.3 * c));
                m_first[c][std::size_t(j)] = int(std::lround(h2 * swing));
                m_second[c][std::size_t(j)] = int(std::lround(-h2 * swing * 0.8));
            }
        }
        m_heights[0][std::size_t(width / 3)] = 0x7FFFFFFF;  // a gap breaks the line
        // Channel B has no curve here: its tolerance mask is drawn instead.
        // The painters keep these arrays: they live as long as the scene.
        m_heightRows[0] = m_heights[0].data();
        m_heightRows[1] = nullptr;
        for (int c = 0; c < 2; ++c) {
            m_firstRows[c] = m_first[c].data();
            m_secondRows[c] = m_second[c].data();
        }
        m_frame.m_pPaintTwo->SetLogPoints1(true, m_shown, 0, UINT(width), m_heightRows);
        m_frame.m_pPaintTwo2->SetDltPoints(true, m_shown, 0, UINT(width), m_firstRows, m_secondRows);
        m_band[0][0] = {0, double(h1) * 0.9};
        m_band[0][1] = {double(width), double(h1) * 0.9};
        m_band[1][0] = {0, double(h1) * 0.1};
        m_band[1][1] = {double(width), double(h1) * 0.1};
        m_lines[0] = m_band[0];
        m_lines[1] = m_band[1];
        m_frame.m_pPaintTwo->SetMask(2, m_bandPoints, m_lines, 1);
        m_frame.m_pPaintTwo->SetMaskTypes(2, m_bandKinds);
        CString a, b;
        a.Format(u"A %.1f", m_frame.CursorPoint(0, 0));
        b.Format(u"B %.1f", m_frame.CursorPoint(1, 0));
        m_frame.m_pPaintTwo->SetCursorData(&a, &b);
        m_frame.m_pPaintTwo2->SetCursorData(&a, &b);
        m_frame.EnableHorzBtn();
        m_frame.Invalidate();
        m_frame.m_pPaintTwo->Invalidate();
        m_frame.m_pPaintTwo2->Invalidate();
    }

private:
    CHorzGraphVert m_frame;
    std::vector<UINT> m_heights[2];
    std::vector<int> m_first[2], m_second[2];
    UINT* m_heightRows[2] = {};
    int* m_firstRows[2] = {};
    int* m_secondRows[2] = {};
    BYTE m_shown[2] = {1, 1};
    tagDPoint m_band[2][2]{};
    tagDPoint* m_lines[2]{};
    UINT m_bandPoints[2] = {2, 2};
    UINT m_bandKinds[2] = {1, 2};
};

class ChronogramScene : public Scene {
public:
    ChronogramScene(CWnd* parent, CFont* font) {
        m_frame.Create(parent, kFrameId, font, HG_ZOOM | HG_CHRONO | HG_VALUE_TEXT, font, font);
        m_frame.SetPositions(0, 0, 640, 480, 0);
        CPaintChrono* p = m_frame.m_pPaintChrono;
        static CString rows[8] = {u"LOS", u"AIS", u"LOF", u"RAI", u"MFAS", u"MRAI", u"CRC", u"TS16"};
        p->SetColorsAndLW(s_back, &s_colours, 2);
        p->SetExternalFont(font);
        p->SetAxisShift(48, 18);
        p->SetAxisType(AXIS_TYPE_CHRONO, 8, rows, nullptr);
        p->SetAxisData(CString(u"мин"), 6, 10.0, 1, 10.0);
        p->SetStartPointX(0, 1, 0);
        CString capture(u"Аварии");
        p->SetGraphCapture(&capture);
        StartView(m_frame, 600, p->uMaxPointsCount, 1);
        Refresh();
    }

    void Refresh() override {
        const int width = m_frame.GetPointsCount();
        if (width <= 0) return;
        for (auto* v : {&m_aMain, &m_aSecond, &m_bMain, &m_bSecond}) v->assign(std::size_t(width), 0);
        for (int j = 0; j < width; ++j) {
            const int k = m_frame.GetBegPoint() + j;
            WORD a = 0, b = 0;
            for (int row = 0; row < 8; ++row) {
                const WORD bit = CPaintChrono::kRowBits[row];
                if ((k / (7 + 3 * row)) % 5 == row % 5) a |= bit;
                if ((k / (11 + 2 * row)) % 6 == (row + 2) % 6) b |= bit;
            }
            m_aMain[std::size_t(j)] = a;
            m_bMain[std::size_t(j)] = b;
            m_aSecond[std::size_t(j)] = WORD(k % 23 == 0 ? 0x0004 : 0);
            m_bSecond[std::size_t(j)] = WORD(k % 29 == 0 ? 0x0001 : 0);
        }
        m_frame.m_pPaintChrono->SetData(0, UINT(width), m_aMain.data(), m_aSecond.data(), m_bMain.data(),
                                        m_bSecond.data());
        m_frame.EnableHorzBtn();
        m_frame.m_pPaintChrono->Invalidate();
    }

private:
    CHorzGraph m_frame;
    std::vector<WORD> m_aMain, m_aSecond, m_bMain, m_bSecond;
};

} // namespace

std::unique_ptr<Scene> MakeGraphFrameScene(CWnd* parent, CFont* font) {
    return std::make_unique<GraphFrameScene>(parent, font);
}

std::unique_ptr<Scene> MakeChronogramScene(CWnd* parent, CFont* font) {
    return std::make_unique<ChronogramScene>(parent, font);
}

} // namespace q5demo
