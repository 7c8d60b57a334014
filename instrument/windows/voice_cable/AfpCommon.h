// What the voice-channel and cable frequency-response windows share: the
// keys of their one graph, the chosen lower and upper masks, and the masks
// handed to the painter.
#pragma once

#include "DPoint.h"
#include "GaugeFile.h"
#include "VoiceViews.h"

#include <platform/base.h>

#include <string>
#include <vector>

class CComboBox;
class CStatic;
class CGlobals;
class CHorzGraph;
class CPaintTwo;

// End, Home, Left and Right move the graph (the arrows through their repeat
// guards); Enter, Up and Down are taken as well. True when the key is taken.
bool AfpGraphKey(CHorzGraph& graph, WPARAM key, tagKeyGuard& left, tagKeyGuard& right, DWORD now);
// The points of the chosen mask of one side (0 lower, 1 upper), none when
// no mask is chosen.
std::vector<tagDPoint> LoadChosenMask(CGlobals& g, int side, const tagGaugeReadRule& rule);
// The two masks shown on the painter (lower kind 2, upper kind 1) or none.
void ShowMasks(CPaintTwo* painter, bool on, UINT* counts, tagDPoint** lines, UINT* kinds);
// The record combo of a cable window: live, the stop symbol then "1" .. N,
// enabled only while a pause is held and records exist; stored, "1" .. N,
// enabled with more than one. The selected record is kept within it.
void FillCableRecords(CComboBox& combo, CGlobals& g, int count, bool live, bool paused);
// Whether the photo button of a voice-channel or cable window shows: a pause
// held during the recording of a live session whose folder is known, at
// another second than the last photo, and no P.862 signal.
bool AnalogPhotoAllowed(CGlobals& g, bool held);
// The date and time of the cable data shown, into the window's static.
void ShowAnalogDateTime(CGlobals& g, CStatic& text);
// A table row as the table list keeps it (ASCII; others as '?').
std::string AfpRowText(const CString& text);
