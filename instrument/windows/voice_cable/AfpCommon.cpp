/*
 * Does the work frequency-response windows have in common: graph keys, masks, record lists,
 * colours, state kept between openings and the fitting of the value text. The functions hold no
 * state of their own; callers pass in the globals, the graph and the kept structures. Masks go
 * from LoadChosenMask through the caller's scaling to ShowMasks, using the range from UpperScale.
 * For the value text, ShowValueText has ValueTextFont pick or make a font, sets font and text, and
 * then lets FitValueTextHeight enlarge the window to match.
 */
#include "AfpCommon.h"

#include "CL.h"
#include "ColorText.h"
#include "DataD.h"
#include "Gauge.h"
#include "Globals.h"
#include "HorzGraph.h"
#include "HorzGraphVert.h"
#include "ObjectStore.h"
#include "PaintKinds.h"
#include "SortStringArray.h"
#include "StopFrame.h"
#include "TableWindow.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string_view>

bool AfpGraphKey(CHorzGraph& graph, WPARAM key, tagKeyGuard& left, tagKeyGuard& right, DWORD now) {
    switch (key) {
    case VK_END:
        graph.OnBtnEnd();
        return true;
    case VK_HOME:
        graph.OnBtnHome();
        return true;
    case VK_LEFT:
        // A repeat that the guard turns down still counts as taken; otherwise the dialog would
        // handle the arrow itself, for instance by moving the focus.
        if (left.Accept(now))
            graph.Left1Step();
        return true;
    case VK_RIGHT:
        if (right.Accept(now))
            graph.Right1Step();
        return true;
    // Swallowed without effect, since a dialog would answer Enter with its default button and the
    // arrows with a change of focus.
    case VK_RETURN:
    case VK_UP:
    case VK_DOWN:
        return true;
    default:
        return false;
    }
}

bool AfpTakeKey(CHorzGraphVert& graph, const MSG& msg, tagKeyGuard& left, tagKeyGuard& right) {
    // A taken key ends here; any other message, not just a key, refreshes the graph's buttons.
    if (msg.message == WM_KEYDOWN && AfpGraphKey(graph, msg.wParam, left, right, ::GetTickCount()))
        return true;
    if (graph.m_hWnd)
        graph.EnableHorzBtn();
    return false;
}

void EditMasks(CGlobals* g, unsigned minFrequency, unsigned maxFrequency, int minLevel, int maxLevel) {
    CGauge editor(nullptr);
    editor.SetMinMaxValues(minFrequency, maxFrequency, minLevel, maxLevel, 3);
    editor.m_pGlobals = g;
    editor.DoModal();
}

void ShowVerdict(CHorzGraphVert& graph, BYTE verdict) {
    // 255 stands for no verdict, so an unchecked box hides even a verdict that was calculated.
    graph.m_bGaugeResult = graph.m_nGaugeChecked ? verdict : 255;
    if (graph.m_hWnd)
        graph.Invalidate();
}

std::vector<tagDPoint> LoadChosenMask(CGlobals& g, int side, const tagGaugeReadRule& rule) {
    CSortStringArray names;
    const int chosen = g.LoadAFPGaugeStringArray(side, &names);
    // The index is checked against the list just read, so no choice, or one beyond the list, gives
    // an empty mask and opens no file.
    if (chosen < 0 || chosen >= names.GetSize())
        return {};
    const CString path = GaugeFilePath(g.AFPGaugeFolder(side), names[chosen]);
    return GaugeRowsToPoints(ReadGaugeFile(path, rule, _T(" A_AFP::LoadGaugePoints")));
}

void ShowMasks(CPaintTwo* painter, bool on, UINT* counts, tagDPoint** lines, UINT* kinds) {
    if (!painter)
        return;
    if (on) {
        // Both sides are passed even if one has no points; MakePainterCopies gives such a side a
        // count of 0 and a null line.
        painter->SetMask(2, counts, lines, 1);
        painter->SetMaskTypes(2, kinds);
        painter->PaintMaskType(true, 1);
    } else {
        painter->SetMask(0, nullptr, nullptr, 1);
        painter->PaintMaskType(false, 0);
    }
    if (painter->m_hWnd)
        painter->Invalidate();
}

// Reads the range afresh at each call, because sliders and layout change it. Without an upper
// painter the height is 0.
tagVertScale UpperScale(CHorzGraphVert& graph) {
    short span = 0, shift = 0, start = 0;
    graph.GetVertRangeT(&span, nullptr, &shift, &start);
    tagVertScale scale;
    scale.bottom = double(start + shift);
    scale.span = double(span);
    scale.height = graph.m_pPaintTwo ? graph.m_pPaintTwo->GetGraphHeight() : 0;
    return scale;
}

void tagAfpMasks::OfferCheck(CHorzGraphVert& graph, int& check, bool keepCheck) const {
    const bool any = Any();
    // The caller's check is cleared here, not just the box, so a mask added later does not come up
    // already checked. With keepCheck the box still shows unchecked for now.
    if (!any && !keepCheck)
        check = 0;
    graph.SetGaugeChecked(any ? check : 0);
    graph.EnableGaugeCheck(any ? 1 : 0);
}

// The caller owns the returned list and must keep it until the graph's table window is gone, as
// that window is given the pointer.
CTableList* AttachGraphTable(CHorzGraph& graph, CFont* font, int lineCount, int* lines, UINT columns, int capacity,
                             int memCode) {
    CTableList* rows = new (std::nothrow) CTableList(capacity);
    CL::_CHECK_MEM(rows, memCode);
    if (CTableWindow* table = graph.m_twRep) {
        table->SetExternalFont(font);
        table->SetVertLines(lineCount, lines);
        table->SetStoreList(rows);
        table->SetColumnCount(columns);
    }
    return rows;
}

// Live, the entry added first takes index 0, so index n is record n; stored, index n is record n +
// 1. With no records the list stays empty and the selected index is left as it was.
void FillCableRecords(CComboBox& combo, int count, bool live, bool frozen, std::int32_t& selected) {
    combo.ResetContent();
    combo.EnableWindow(live ? (frozen && count > 0) : count > 1);
    if (count <= 0)
        return;
    if (live) {
        CString stop;
        CDataD::AddStopSymbol(stop);
        combo.AddString(stop);
    }
    for (int i = 1; i <= count; ++i) {
        CString text;
        text.Format(_T("%d"), i);
        combo.AddString(text);
    }
    // The early return above guarantees at least one entry, so the upper bound is not below 0.
    // Five live records make six entries, and an index of 9 becomes 5.
    selected = std::clamp(int(selected), 0, combo.GetCount() - 1);
    combo.SetCurSel(selected);
}

// An unchanged choice gives false, so the caller can skip reading the same record again.
bool TakeChosenRecord(CComboBox& combo, std::int32_t& selected) {
    const int sel = combo.GetCurSel();
    if (sel < 0 || sel == selected)
        return false;
    selected = sel;
    return true;
}

// The order of the tests counts: m_pStopFrame is checked before it is asked for its second.
// Comparing seconds stops a second photo of the same moment.
bool AnalogPhotoAllowed(CGlobals& g, bool held) {
    // The photo goes into the session being recorded: its folder must be known.
    return held && g.m_Recording && !(g.m_Mode & 4) && !g.m_LiveFolder.IsEmpty() && g.m_pStopFrame &&
           g.m_PhotoSec != g.m_pStopFrame->StopFrameSec() && !g.IsSignalTypeP862();
}

void ShowAnalogDateTime(CGlobals& g, CStatic& text) {
    CString value;
    g.GetAnalogDateTimeText(value);
    if (text.m_hWnd)
        text.SetWindowText(value);
}

namespace {
// Without a settings object the light set applies.
bool DarkSet(const CGlobals& g) { return g.m_pGeneralReg && g.m_pGeneralReg->bDarkGraphs; }
} // namespace

void ApplySetColours(CGlobals& g, CPaintBase* painter, UINT lineWidth) {
    if (!painter)
        return;
    DWORD back[2] = {g.m_BackColors[0], g.m_BackColors[1]};
    painter->SetColorsAndLW(back, &g.m_Colors, lineWidth);
    painter->SetDarkLightColors(DarkSet(g) ? 1 : 0);
    painter->SetGrid(1, 1);
}

// Background 0 belongs to the dark set and 1 to the light one. Rows of colour class 0 and 1 take
// the two channel colours.
void ApplyTableColours(CGlobals& g, CTableList* rows, CTableWindow* table) {
    const bool dark = DarkSet(g);
    // The channel colours in their order: A dark, B dark, A light, B light.
    const COLORREF a = dark ? g.m_Colors.crA1 : g.m_Colors.crB1;
    const COLORREF b = dark ? g.m_Colors.crA2 : g.m_Colors.crB2;
    if (rows)
        rows->Set3Colors(a, b, a);
    if (table) {
        const COLORREF back = g.m_BackColors[dark ? 0 : 1];
        table->SetBgColor(back);
        table->SetHighlight(false, nullptr, CDataD::HIGHLIGHT_COLOR(back, dark ? 1 : 0), 0, 0);
    }
}

bool SameWidthAsKept(const CRect& kept, CWnd& window) {
    CRect now;
    window.GetWindowRect(&now);
    // The kept rectangle is empty until a window has closed once, so the first opening counts as
    // different. Height is not compared.
    return !kept.IsRectEmpty() && kept.Width() == now.Width();
}

void tagGraphStart::Keep(const CHorzGraph& graph) { graph.GetStartDataValues0(cursor0, cursor1, pointsG, scale, beg); }

// When the width differs, count and active are ignored too, and the graph starts with one cursor.
void tagGraphStart::Restore(CHorzGraph& graph, bool same, int count, int active) const {
    if (same)
        graph.SetStartDataValues0(cursor0, cursor1, pointsG, scale, beg, count, active);
    else
        graph.SetStartDataValues0(-1, -1, 1.0, 0, 0, 1, 0);
}

// Restores just the first value axis; a window with two sets its sliders itself.
bool tagGraphKeep::Restore(CWnd& window, CHorzGraphVert& graph) const {
    const bool same = SameWidth(window);
    start.Restore(graph, same);
    graph.SetStartPosAndShift(same ? vertPos[0] : 0, same ? vertShift[0] : 0, 0);
    graph.VertSliderPosSets(0);
    return same;
}

// Saves the rectangle along with the rest, since a later SameWidth decides by it whether the state
// may be used. The second loop bound protects the two-entry arrays.
void tagGraphKeep::Keep(CWnd& window, const CHorzGraphVert& graph, int axes) {
    window.GetWindowRect(&rect);
    start.Keep(graph);
    cursors = graph.CursorCount();
    active = graph.m_nActive;
    for (int a = 0; a < axes && a < 2; ++a)
        graph.GetStartPosAndShift(vertPos[a], vertShift[a], a);
}

std::string AfpRowText(const CString& text) {
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i) {
        const TCHAR c = text[i];
        // One '?' replaces one character, so the columns after it keep their place.
        out += c < 0x80 ? char(c) : '?';
    }
    return out;
}

void InvalidateShown(std::initializer_list<CWnd*> pictures) {
    for (CWnd* w : pictures)
        if (hg::Live(w) && w->IsWindowVisible())
            w->Invalidate();
}

void FitValueTextHeight(CHorzGraph& graph, CFont* font) {
    CColorText* text = graph.m_pValueText;
    if (!text || !text->m_hWnd)
        return;
    CRect r;
    text->GetWindowRect(&r);
    graph.ScreenToClient(&r);
    CClientDC dc(text);
    const int line = FontLineHeight(dc, font);
    // The text is drawn from the top of its window: the window reaches up as
    // far as the whole line (descenders included) needs, ending where it did.
    if (r.Height() >= line)
        return;
    // The bottom edge stays and the top moves up, but not past the graph's top. With bottom 20 and
    // a line of 18 the top becomes 2; with a line of 24 it stops at 0 and the height is 20.
    const int top = std::max(0, int(r.bottom) - line);
    text->MoveWindow(r.left, top, r.Width(), int(r.bottom) - top);
}

namespace {

// The width of `seen` and the line height in `font`.
CSize LineExtent(CDC& dc, CFont* font, const CString& seen) {
    CFont* old = dc.SelectObject(font);
    const int width = seen.IsEmpty() ? 0 : int(dc.GetTextExtent(seen).cx);
    // The old font must go back before returning: ValueTextFont deletes and remakes the measured
    // font in its loop, and GDI does not delete a font still selected into a device context.
    if (old)
        dc.SelectObject(old);
    return CSize(width, FontLineHeight(dc, font));
}

// `r` is the value text's window in the graph: the line may reach up to the
// graph's top.
bool LineFits(const CSize& line, const CRect& r) { return line.cx <= r.Width() && line.cy <= r.bottom; }

// Compares just what ValueTextFont takes from the face or varies. A font not yet created counts as
// different.
bool SameFont(const CFont& font, const LOGFONTW& want) {
    LOGFONTW has{};
    return font.GetSafeHandle() && font.GetLogFont(&has) && has.lfHeight == want.lfHeight &&
           has.lfWeight == want.lfWeight && std::u16string_view(has.lfFaceName) == std::u16string_view(want.lfFaceName);
}

} // namespace

CFont* ValueTextFont(CHorzGraph& graph, const CString& text, std::initializer_list<CFont*> fonts, CFont& fitted) {
    // Starts as the first font present, the answer when there is no window to measure; the loop
    // below moves it on to the last one.
    CFont* last = nullptr;
    for (CFont* font : fonts)
        if (font && !last)
            last = font;
    CColorText* value = graph.m_pValueText;
    if (!hg::Live(value) || !last)
        return last;
    CRect r;
    value->GetWindowRect(&r);
    graph.ScreenToClient(&r);
    // Trailing blanks are not seen: they may run past the window.
    CString seen = text;
    seen.TrimRight();
    CClientDC dc(value);
    for (CFont* font : fonts) {
        if (!font)
            continue;
        last = font;
        if (LineFits(LineExtent(dc, font, seen), r))
            return font;
    }
    // None fits: the last face, smaller. Glyphs narrow about as the height,
    // so the search starts at the height the width asks for.
    LOGFONTW want{};
    if (!last->GetLogFont(&want) || want.lfHeight == 0)
        return last;
    constexpr int kLeastHeight = 8;
    const int base = std::abs(int(want.lfHeight));
    const int width = int(LineExtent(dc, last, seen).cx);
    // The full height has already failed, so the search starts at least one below it. At height
    // 20, a text 125 wide in a window of 100 gives min(19, 20 * 100 / 125) = 16. Blank text has no
    // width and starts at 19.
    int h = std::min(base - 1, width > 0 ? base * int(r.Width()) / width : base - 1);
    // Each height is measured for real, as the estimate can be slightly off. The loop ends at 8 at
    // the latest, even if the text still does not fit.
    for (h = std::max(h, kLeastHeight);; --h) {
        // The sign is kept because GDI reads a negative height as character height and a positive
        // one as cell height. A width of 0 lets it choose the width that suits the new height.
        want.lfHeight = want.lfHeight < 0 ? -h : h;
        want.lfWidth = 0;
        // An already matching font is reused, so refreshing an unchanged value creates no new GDI
        // object.
        if (!SameFont(fitted, want)) {
            fitted.DeleteObject();
            if (!fitted.CreateFontIndirect(&want))
                return last;
        }
        if (h <= kLeastHeight || LineFits(LineExtent(dc, &fitted, seen), r))
            return &fitted;
    }
}

// `fitted` belongs to the caller and must live as long as the value text may draw with it, since
// the text can be handed a pointer to it.
void ShowValueText(CHorzGraph& graph, const CString& text, CGlobals& g, CFont& fitted) {
    CColorText* value = graph.m_pValueText;
    if (!value)
        return;
    CFont* font = ValueTextFont(graph, text, {g.m_pFontValue, g.m_pFontRow, g.m_pFontPlot}, fitted);
    if (font)
        value->SetExternFont(font);
    value->SetTextOnly(text);
    FitValueTextHeight(graph, font);
}

// Reads the text back from the window, so callers need not remember it after a layout change.
void RefitValueText(CHorzGraph& graph, CGlobals& g, CFont& fitted) {
    CString shown;
    if (graph.m_pValueText)
        graph.m_pValueText->GetText(shown);
    ShowValueText(graph, shown, g, fitted);
}
