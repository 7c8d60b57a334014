/*
 * Puts the shared widgets on show with computed, default or stored data: a two-part graph, an
 * alarm chronogram, the session tree and the settings dialog. Each scene owns its widgets as
 * members and builds them in its constructor on the parent window it is given. The two graph
 * scenes then run StartView and Refresh, which computes values for the visible columns and hands
 * the painters pointers into the scene's own arrays. The dialog scene rests on LiveState, which
 * fills the globals and the data source first. Callers get the scenes as Scene pointers from the
 * Make functions.
 */
#include "Scenes.h"

#include "BitmapBtn.h"
#include "ColorText.h"
#include "DataD.h"
#include "DirTreeCtrl.h"
#include "E1Data.h"
#include "Globals.h"
#include "HorzGraphVert.h"
#include "MainSource.h"
#include "TblSetup.h"
#include "WidgetMessages.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

namespace q5demo {
namespace {

constexpr UINT kFrameId = 3000;
// The painters get the address of this array and of s_colours, so both are static and stay valid
// for as long as a painter may read them.
DWORD s_back[2] = {RGB(0, 0, 0), RGB(255, 255, 255)};
tagTwoCanalColors s_colours{RGB(255, 255, 0), RGB(0, 255, 255), RGB(160, 0, 0), RGB(0, 0, 160)};

// Grid, labels and two cursors, the way the measurement windows set a painter up.
void SetUpPainter(CPaintBase* p, CFont* font, const CString* names, UINT divisions, const CString& caption, int format) {
    p->SetColorsAndLW(s_back, &s_colours, 2);
    p->SetExternalFont(font);
    p->SetAxisShift(44, 18);
    // names needs one entry more than there are divisions: 4 divisions take the five names -2 to
    // 2.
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
    // The frame is created and sized before the painters are set up, and Refresh runs only after
    // StartView because it asks the frame for its columns and the painters for their heights.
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
        // The value text ends before the zoom controls instead of covering them.
        if (m_frame.m_pValueText && m_frame.m_pBtnZoomOut) {
            CRect text, zoom;
            m_frame.m_pValueText->GetWindowRect(&text);
            m_frame.m_pBtnZoomOut->GetWindowRect(&zoom);
            m_frame.ScreenToClient(&text);
            m_frame.ScreenToClient(&zoom);
            // Both rectangles are in the frame's client coordinates by now. With text.left 300 and
            // zoom.left 500 the new width is 196; the lower limit of 0 covers a zoom button left
            // of the text.
            if (text.right > zoom.left - 4)
                m_frame.m_pValueText->MoveWindow(text.left, text.top, std::max(0, int(zoom.left - 4 - text.left)),
                                                 text.Height());
        }
    }

    void Refresh() override {
        const int width = m_frame.GetPointsCount();
        // Without columns there is nothing to draw, and the index width / 3 below needs at least
        // one element.
        if (width <= 0) return;
        const int h1 = m_frame.m_pPaintTwo->GetGraphHeight(), h2 = m_frame.m_pPaintTwo2->GetGraphHeight();
        for (int c = 0; c < 2; ++c) {
            // assign may move the storage, so the row pointers are taken anew below and handed to
            // the painters again at each Refresh.
            m_heights[c].assign(std::size_t(width), 0);
            m_first[c].assign(std::size_t(width), 0);
            m_second[c].assign(std::size_t(width), 0);
        }
        for (int j = 0; j < width; ++j) {
            // t is the place in the record as a fraction: column 100 from the start at 10 points
            // per column gives 0.25. It takes in scroll position and zoom, so the view moves over
            // one fixed curve.
            const double t = (m_frame.GetBegPoint() + j) * m_frame.GetPointsG() / 4000.0;
            for (int c = 0; c < 2; ++c) {
                // The sum stays within 0.35 either way, so the height lies between 0.15 and 0.85
                // of h1: 30 to 170 for 200. It cannot go negative before the cast to UINT and
                // stays between the mask lines at 0.1 and 0.9.
                const double phase = std::sin(2 * M_PI * (3 * t + 0.25 * c)) * 0.3 + std::sin(2 * M_PI * 17 * t) * 0.05;
                m_heights[c][std::size_t(j)] = UINT(std::lround(h1 * (0.5 + phase)));
                // swing runs from 0.05 to 0.25, so for h2 = 100 the first value is 5 to 25 and the
                // second, of opposite sign and 0.8 as large, -4 to -20.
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
        // Each mask line is two points at one height from column 0 to width. The line at 0.9 goes
        // with kind 1 in m_bandKinds, the one at 0.1 with kind 2.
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
                // A row is on for one stretch in five for channel A and one in six for B, and the
                // stretch grows with the row. Row 0 of A is on for k 0 to 6 and again from 35, row
                // 0 of B for 22 to 32 and again from 88.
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

// The archive browser's tree over the instrument root, the newest session
// selected and its counts and comment shown under the tree.
class FolderTreeScene : public Scene {
public:
    FolderTreeScene(CWnd* parent, CFont* font) {
        // The holder is made first, as parent of the tree, because it handles WM_DIRTREE_SELECT;
        // its text line exists before an item is selected, so the first selection can be shown.
        m_holder.CreateEx(0, AfxRegisterWndClass(0, nullptr, ::GetSysColorBrush(COLOR_BTNFACE)), u"",
                          WS_CHILD | WS_VISIBLE, CRect(0, 0, 640, 480), parent, kFrameId);
        m_holder.m_info.Create(u"", WS_CHILD | WS_VISIBLE, CRect(4, 436, 636, 476), &m_holder, 0xFFFF);
        m_holder.m_info.SetExternFont(font);
        m_holder.m_info.SetBgColor(::GetSysColor(COLOR_BTNFACE), COLORREF(-1));
        m_tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                          TVS_SHOWSELALWAYS,
                      CRect(0, 0, 640, 432), &m_holder, kFrameId + 1);
        m_tree.SetFont(font);
        // Every kind counts, yet nothing is removed from the storage.
        m_tree.SetViewReg(0x7FFFFFFF, 80);
        m_tree.SetCommentFunc(&E1Data::GetCommentTXT);
        m_tree.DisplayTree(nullptr, 0, u"\\SD_CARD\\Korvane\\E1\\DATA\\;\\");
        // Down the newest folders to a session.
        HTREEITEM item = m_tree.GetRootItem();
        // Each round opens the branch and steps to its last child. It stops at an item without
        // children or whose last child has no caption, and after 16 levels at the latest.
        for (int depth = 0; item && depth < 16; ++depth) {
            m_tree.Expand(item, TVE_EXPAND);
            HTREEITEM last = nullptr;
            for (HTREEITEM c = m_tree.GetChildItem(item); c; c = m_tree.GetNextSiblingItem(c))
                last = c;
            if (!last || m_tree.GetItemText(last).IsEmpty())
                break;
            item = last;
        }
        if (item)
            m_tree.SelectItem(item);
    }
    // The tree's window goes before any member is destroyed, so a message it sends on the way
    // still finds a complete holder.
    ~FolderTreeScene() override {
        if (m_tree.m_hWnd)
            m_tree.DestroyWindow();
    }

private:
    // The tree's parent: takes the selection buffers and shows them.
    class CHolder : public CWnd {
    public:
        // The message hands over ownership of the buffer: the text is copied into a CString, then
        // the buffer is freed with delete[], so the sender must allocate it with new[]. A null
        // pointer counts as empty text.
        LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
            if (msg == WM_DIRTREE_SELECT) {
                auto* text = reinterpret_cast<TCHAR*>(l);
                // "size^count\ncomment"
                CString data(text ? text : u"");
                delete[] text;
                // With size 2048, count 3 and a comment, caret is 4 and feed 6, so the count is
                // the one character at 5 and the comment starts at 7. A zero w or a missing
                // separator leaves shown empty, which clears the line.
                const int caret = data.Find(u'^'), feed = data.Find(u'\n');
                CString shown;
                if (w != 0 && caret > 0 && feed > caret)
                    shown.Format(u"Объём %s байт, сеансов %s   %s", LPCTSTR(data.Left(caret)),
                                 LPCTSTR(data.Mid(caret + 1, feed - caret - 1)), LPCTSTR(data.Mid(feed + 1)));
                if (m_info.m_hWnd)
                    m_info.SetText(shown, RGB(0, 0, 0), 0);
                return 0;
            }
            return CWnd::WindowProc(msg, w, l);
        }
        CColorText m_info;
    };
    CHolder m_holder;
    CDirTreeCtrl m_tree{0, u""};
};

// The table settings dialog of the JTF window on its mask page.
class TableSetupScene : public Scene, public LiveState {
public:
    // LiveState is a base, so the globals and the source are filled before m_dialog is
    // constructed. The function passed to it changes the set-up before LiveState reads bRegKind
    // from it.
    TableSetupScene(CWnd* parent, CFont* font)
        : LiveState(font, [](GeneralReg& reg, tagGeneralData&) {
              reg.bRegKind = 5;
              reg.bTabTblSetupScr = 4;
          }) {
        m_dialog.m_pGlobals = &m_globals;
        SetStandardTblSetup(&m_globals, &m_dialog);
        m_dialog.m_nKind = 5;
        m_dialog.m_nFreqCount = int(std::size(kFreqs));
        m_dialog.m_pFreqs = kFreqs;
        // Create, unlike DoModal, returns while the dialog stays up. OnInitDialog runs inside this
        // call, so the members it may read are set before.
        m_dialog.Create(CTblSetup::IDD, parent);
        m_dialog.ShowWindow(SW_SHOW);
    }
    ~TableSetupScene() override {
        if (m_dialog.m_hWnd)
            m_dialog.DestroyWindow();
    }

private:
    // The dialog keeps a plain pointer to this list, so it is static; the count comes from
    // std::size and follows any change to it.
    static constexpr int kFreqs[] = {20, 100, 400, 1000, 1400, 5000, 10000, 14000, 36000, 50000, 100000};
    CTblSetup m_dialog;
};

} // namespace

std::unique_ptr<Scene> MakeGraphFrameScene(CWnd* parent, CFont* font) {
    return std::make_unique<GraphFrameScene>(parent, font);
}

std::unique_ptr<Scene> MakeChronogramScene(CWnd* parent, CFont* font) {
    return std::make_unique<ChronogramScene>(parent, font);
}

std::unique_ptr<Scene> MakeFolderTreeScene(CWnd* parent, CFont* font) {
    return std::make_unique<FolderTreeScene>(parent, font);
}

// The globals and the source are given addresses of this object's own members, so it must stay
// where it is and outlive whatever uses them. The set-up goes from the defaults through adjust to
// its readers in that order: a kind set by adjust reaches m_TwoCanalData.bReg below.
LiveState::LiveState(CFont* font, Adjust adjust) {
    m_source.m_pMode = &m_globals.m_Mode;
    m_source.m_pSavingFolder = &m_globals.m_LiveFolder;
    CDataD::SetDefGeneralReg(m_reg);
    m_data.bCanals = 3;
    SetGeneralDataCard(m_data, CString(u"\\SD_CARD"));
    if (adjust)
        adjust(m_reg, m_data);
    ::GetLocalTime(&m_start);
    m_globals.m_pGeneralReg = &m_reg;
    m_globals.m_pHostState = &m_data;
    m_globals.m_pMeasStart = m_globals.m_pLiveStart = m_globals.m_pStoredStart = &m_start;
    m_globals.SetGeneralSetupData(&m_reg);
    m_globals.GetCurrentVersion();
    // One font fills the eleven slots. It stays the caller's and must not be deleted while the
    // globals are in use.
    for (CFont** slot : {&m_globals.m_pFontMain, &m_globals.m_pFontPlot, &m_globals.m_pFontGrid,
                         &m_globals.m_pFontSetupGrid, &m_globals.m_pFontMark, &m_globals.m_pFontRow,
                         &m_globals.m_pFontEdit, &m_globals.m_pFontReport, &m_globals.m_pFontValue,
                         &m_globals.m_pFontToolTip, &m_globals.m_pFontLabel})
        *slot = font;
    for (tagCanalData& cd : m_source.m_CanalData) {
        cd = tagCanalData{};
        cd.usON = 1;
        cd.usCycleStr = 2;
    }
    m_source.m_TwoCanalData.bReg = m_reg.bRegKind;
    m_source.m_TwoCanalData.snd.sRcTS = 255;
    m_source.m_TwoCanalData.snd.cSignal = -1;
    m_source.m_bCanals = 3;
}

std::unique_ptr<Scene> MakeTableSetupScene(CWnd* parent, CFont* font) {
    return std::make_unique<TableSetupScene>(parent, font);
}

} // namespace q5demo
