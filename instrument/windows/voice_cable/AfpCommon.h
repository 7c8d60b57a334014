// What the voice-channel and cable frequency-response windows share: the
// keys of their one graph, the chosen lower and upper masks, and the masks
// handed to the painter.
#pragma once

#include "DPoint.h"
#include "FontLine.h"
#include "GaugeFile.h"
#include "ObjectStore.h"
#include "VoiceCableMessages.h"
#include "WidgetMessages.h"
#include "VoiceViews.h"

#include <platform/base.h>
#include <platform/ui.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class CComboBox;
class CStatic;
class CGlobals;
class CHorzGraph;
class CHorzGraphVert;
class CPaintBase;
class CPaintTwo;
class CTableList;
class CTableWindow;

// End, Home, Left and Right move the graph (the arrows through their repeat
// guards); Enter, Up and Down are taken as well. True when the key is taken.
bool AfpGraphKey(CHorzGraph& graph, WPARAM key, tagKeyGuard& left, tagKeyGuard& right, DWORD now);
// A message before the frequency-response window sees it: a key of the
// graph is taken (true); otherwise the graph's buttons follow its state.
bool AfpTakeKey(CHorzGraphVert& graph, const MSG& msg, tagKeyGuard& left, tagKeyGuard& right);
// The mask editor over the given frequency and level ranges (3 decimals).
void EditMasks(CGlobals* g, unsigned minFrequency, unsigned maxFrequency, int minLevel, int maxLevel);
// The verdict shown on the graph while its mask box is checked.
void ShowVerdict(CHorzGraphVert& graph, BYTE verdict);
// The table's header and `count` rows after it, in the colour of `colour`:
// replaced in place when the table holds as many, else written anew.
template <class RowText>
void WriteTableRows(CTableList& rows, const char* header, int count, unsigned char colour, RowText rowText);
// The points of the chosen mask of one side (0 lower, 1 upper), none when
// no mask is chosen.
std::vector<tagDPoint> LoadChosenMask(CGlobals& g, int side, const tagGaugeReadRule& rule);
// The two masks shown on the painter (lower kind 2, upper kind 1) or none.
void ShowMasks(CPaintTwo* painter, bool on, UINT* counts, tagDPoint** lines, UINT* kinds);
// The value range of a graph's upper painter: its bottom value, span and
// height in pixels.
struct tagVertScale {
    double bottom = 0, span = 0;
    int height = 0;
};
tagVertScale UpperScale(CHorzGraphVert& graph);
// The lower and upper masks of a frequency-response window: as read from the
// chosen mask files, and the copies handed to the painter.
struct tagAfpMasks {
    std::vector<tagDPoint> read[2];
    std::vector<tagDPoint> paint[2];
    tagDPoint* lines[2] = {};
    UINT counts[2] = {};
    UINT kinds[2] = {2, 1};

    bool Any() const { return !read[0].empty() || !read[1].empty(); }
    void Load(CGlobals& g, const tagGaugeReadRule& rule) {
        for (int side = 0; side < 2; ++side)
            read[side] = LoadChosenMask(g, side, rule);
    }
    // The painter copies, each point through `toPainter`.
    template <class ToPainter>
    void MakePainterCopies(ToPainter toPainter) {
        for (int side = 0; side < 2; ++side) {
            paint[side].clear();
            for (const tagDPoint& p : read[side])
                paint[side].push_back(toPainter(p));
            lines[side] = paint[side].empty() ? nullptr : paint[side].data();
            counts[side] = UINT(paint[side].size());
        }
    }
    void Show(CPaintTwo* painter, bool on) { ShowMasks(painter, on, counts, lines, kinds); }
    // The graph's mask check box: enabled with any mask and checked as
    // `check` says; without masks it is cleared, and so is `check` unless
    // `keepCheck`.
    void OfferCheck(CHorzGraphVert& graph, int& check, bool keepCheck) const;
};
// The rows of a graph's table: a list of `capacity` rows (memory code
// `memCode`) that the table window shows in the report font, with its
// column lines and columns.
CTableList* AttachGraphTable(CHorzGraph& graph, CFont* font, int lineCount, int* lines, UINT columns, int capacity,
                             int memCode);
// The record combo of the cable windows: live, the live entry, then "1" to
// "N", enabled only while paused with records; stored, "1" to "N", enabled
// with more than one. The selected index is kept within the entries and
// chosen.
void FillCableRecords(CComboBox& combo, int count, bool live, bool frozen, std::int32_t& selected);
// The record chosen in the combo becomes the selected index; false when the
// choice is none or unchanged.
bool TakeChosenRecord(CComboBox& combo, std::int32_t& selected);
// Whether the photo button of a voice-channel or cable window shows: a pause
// held during the recording of a live session whose folder is known, at
// another second than the last photo, and no P.862 signal.
bool AnalogPhotoAllowed(CGlobals& g, bool held);
// The date and time of the shown cable record (or of the session) into text.
void ShowAnalogDateTime(CGlobals& g, CStatic& text);
// Whether a window is as wide as the rectangle kept at its last closing.
bool SameWidthAsKept(const CRect& kept, CWnd& window);
// A graph's start kept from one opening of a window to the next: the
// cursors, zoom, scale and first point.
struct tagGraphStart {
    short cursor0 = -1, cursor1 = -1;
    double pointsG = 1.0;
    unsigned char scale = 0;
    short beg = 0;
    void Keep(const CHorzGraph& graph);
    // Given back with `count` cursors and `active` the active one when
    // `same`, else the defaults with one cursor, the first active.
    void Restore(CHorzGraph& graph, bool same, int count = 1, int active = 0) const;
};
// A graph window's state kept from one opening to the next: the window
// rectangle, the graph's start, its cursor count and active cursor, and the
// value axes' slider positions and shifts.
struct tagGraphKeep {
    CRect rect;
    tagGraphStart start;
    int cursors = 1, active = 0;
    short vertPos[2] = {}, vertShift[2] = {};
    bool SameWidth(CWnd& window) const { return SameWidthAsKept(rect, window); }
    // Taken back (one cursor, the first active; the first value axis) when
    // the window is as wide as at the last closing, else the defaults. True
    // when taken back.
    bool Restore(CWnd& window, CHorzGraphVert& graph) const;
    // Kept with the slider positions of the first `axes` value axes.
    void Keep(CWnd& window, const CHorzGraphVert& graph, int axes = 1);
};
// The colour set chosen in the general settings (dark or light graphs):
// a painter takes the background, grid and curve colours of the set and the
// line width, and draws its grid (the general settings have no switch for
// it); a table's rows take their port's colour of the set (the row's colour
// class is its channel), the table the set's background and, as highlight,
// the colour derived from that background (no row highlighted).
void ApplySetColours(CGlobals& g, CPaintBase* painter, UINT lineWidth);
void ApplyTableColours(CGlobals& g, CTableList* rows, CTableWindow* table);
// A table row as the table list keeps it (ASCII; others as '?').
std::string AfpRowText(const CString& text);

// The graph's value text as high as a line of `font` needs (descenders
// included), reaching up from where it ends, so that the graph below does not
// cut it at its baseline.
void FitValueTextHeight(CHorzGraph& graph, CFont* font);
// The first of `fonts` (largest first) in which `text` fits the value text's
// window whole: its width, and its height up to the graph's top, where the
// window may reach. When none does, `fitted` is made of the last one's face
// as high as still fits (not under 8 pixels) and is the one.
CFont* ValueTextFont(CHorzGraph& graph, const CString& text, std::initializer_list<CFont*> fonts, CFont& fitted);
// The graph's value text shows `text` in the globals' value font when it fits
// there, else in their row font, else their plot font, else in `fitted` (see
// ValueTextFont); the window as high as that font's line.
void ShowValueText(CHorzGraph& graph, const CString& text, CGlobals& g, CFont& fitted);
// The same for the text shown, once the graph was laid out anew.
void RefitValueText(CHorzGraph& graph, CGlobals& g, CFont& fitted);

// What a frequency-response window keeps from one opening to the next.
struct tagAfpShared {
    tagGraphKeep graph;
    int maskCheck = 0;
    tagKeyGuard left, right;
};
// The pictures of a graph window that are shown are drawn anew.
void InvalidateShown(std::initializer_list<CWnd*> pictures);

// The message map entries both frequency-response windows take: closing,
// choosing a record and the photo button.
#define AFP_WINDOW_ENTRIES()                                                   \
    ON_WM_CLOSE()                                                              \
    ON_CBN_SELCHANGE(ThisClass::IDC_RECORDS, &ThisClass::OnSelchangeCmbRec)    \
    ON_COMMAND(ID_PHOTO, &ThisClass::OnBtnPhoto)

// The steps the voice-channel and cable frequency-response windows take
// alike, over the owner's own (the owner names this class its friend): each
// owner type keeps its own state from one opening to the next.
template <class Owner>
class CAfpSteps {
public:
    // The mask check state shared by all openings.
    static int& MaskCheck() { return Shared().maskCheck; }
    static void ResetSharedState() { Shared() = tagAfpShared{}; }

protected:
    static tagAfpShared& Shared() {
        static tagAfpShared s;
        return s;
    }
    // The masks drawn as the check box says, and the verdict anew.
    void ShowCheckedMasks() {
        Owner& o = Self();
        o.SetMaskPoints();
        o.m_Masks.Show(o.m_pGraph->m_pPaintTwo, Shared().maskCheck != 0);
        o.UpdateGaugeRes();
    }
    // The masks read again after the editor, the check box offered anew.
    void AfterMaskEdit(bool keepCheck) {
        Owner& o = Self();
        o.LoadGauge();
        o.m_Masks.OfferCheck(*o.m_pGraph, Shared().maskCheck, keepCheck);
        o.OnCkGauge();
    }
    // The record combo, date and time, pause and photo buttons after a photo.
    void ShowRecordButtons() {
        Owner& o = Self();
        o.SetCmbRec();
        o.SetDateTime();
        o.SetBtnStopFrame();
        o.EnableBtnPhoto();
    }
    // The graph's notification: 20 opens the mask editor, 30 and up sets the
    // mask check; any but 20 then redraws through `redraw`.
    template <class Redraw>
    void GraphNotify(WPARAM w, LPARAM l, Redraw redraw) {
        Owner& o = Self();
        if (w != Owner::IDC_GRAPH)
            return;
        if (l == 20) {
            o.OnBtnGauge();
            return;
        }
        if (l >= 30) {
            Shared().maskCheck = int(l - 30);
            o.OnCkGauge();
        }
        redraw();
    }
    // The end of the owner's message procedure: the cursor state goes on to
    // the graph, the graph's notification is taken (see GraphNotify), and
    // the dialog handles the message.
    template <class Redraw>
    LRESULT GraphWindowProc(UINT msg, WPARAM w, LPARAM l, Redraw redraw) {
        Owner& o = Self();
        if (msg == WM_CURSOR_STATE && o.m_pGraph->m_hWnd)
            o.m_pGraph->SendMessage(msg, w, l);
        else if (msg == WM_GRAPH_NOTIFY)
            GraphNotify(w, l, redraw);
        return o.CBDialog::WindowProc(msg, w, l);
    }
    bool TakeGraphKey(const MSG& msg) { return AfpTakeKey(*Self().m_pGraph, msg, Shared().left, Shared().right); }
    // The graph's value text shown whole (see ShowValueText), and again after a layout.
    void ShowValue(const CString& text) { ShowValueText(*Self().m_pGraph, text, *Self().m_pGlobals, m_ValueFont); }
    void RefitValue() { RefitValueText(*Self().m_pGraph, *Self().m_pGlobals, m_ValueFont); }
    // The window turned: the main window rotates the screen, the window
    // takes its new size and places its controls.
    void TurnWindow() {
        Owner& o = Self();
        o.SendToMain(WM_COMMAND, ID_ROTATE_SCREEN, 0);
        o.SetWndSize();
        o.SetFormPositions();
    }

private:
    Owner& Self() { return static_cast<Owner&>(*this); }

    // The value text's font when none of the globals' fits its window.
    CFont m_ValueFont;
};

template <class RowText>
void WriteTableRows(CTableList& rows, const char* header, int count, unsigned char colour, RowText rowText) {
    const bool matched = rows.GetCount() == count + 1;
    if (!matched) {
        rows.Clear();
        rows.AddTableText(header, 0);
    }
    for (int i = 0; i < count; ++i) {
        const std::string row = AfpRowText(rowText(i));
        if (matched)
            rows.ReplaceTableText(row.c_str(), colour, i + 1);
        else
            rows.AddTableText(row.c_str(), colour);
    }
}
