// What the voice-channel and cable frequency-response windows share: the
// keys of their one graph, the chosen lower and upper masks, and the masks
// handed to the painter.
#pragma once

#include "DPoint.h"
#include "GaugeFile.h"
#include "VoiceViews.h"

#include <platform/base.h>
#include <platform/ui.h>

#include <cstdint>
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
// The points of the chosen mask of one side (0 lower, 1 upper), none when
// no mask is chosen.
std::vector<tagDPoint> LoadChosenMask(CGlobals& g, int side, const tagGaugeReadRule& rule);
// The two masks shown on the painter (lower kind 2, upper kind 1) or none.
void ShowMasks(CPaintTwo* painter, bool on, UINT* counts, tagDPoint** lines, UINT* kinds);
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
// A graph's state kept from one opening of a window to the next: the window
// rectangle, the cursors, zoom and first point, and the value axis's slider
// position and shift.
struct tagGraphKeep {
    CRect rect;
    short cursor0 = -1, cursor1 = -1;
    double pointsG = 1.0;
    unsigned char scale = 0;
    short beg = 0;
    short vertPos = 0, vertShift = 0;
    // Taken back (one cursor, the first active) when the window is as wide as
    // at the last closing, else the defaults. True when taken back.
    bool Restore(CWnd& window, CHorzGraphVert& graph) const;
    void Keep(CWnd& window, const CHorzGraphVert& graph);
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
