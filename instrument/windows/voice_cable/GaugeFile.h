// Tolerance mask files: one point per line, frequency and level as text.
//
// One reader serves the mask editor and the frequency-response windows; the
// readers differ only in their rule (the kHz shorthand and the line bound).
// The writer clamps the points into the opener's limits, stores the clamped
// values back and writes "%4.0f %5.<decimals>f" CR LF per point.
#pragma once

#include "MaskTemplate.h"
#include "VoiceStore.h" // WideTextToDouble

#include <platform/base.h>

#include <cstddef>
#include <string>
#include <vector>

constexpr int GAUGE_MAX_POINTS = 16;

struct tagGaugeReadRule {
    enum Shorthand {
        kNoShorthand,    // cable masks: a frequency stays as written
        kBelowTwiceMax,  // the editor: "3.4" is 3400 when below twice the maximum (unsigned)
        kBelow7600,      // the voice-channel window: "3.4" is 3400 when below 7600
    };
    Shorthand shorthand = kNoShorthand;
    unsigned maxFrequency = 0; // for kBelowTwiceMax
    int maxLines = 0;          // a text of more lines is not read at all; 0: any
};

// The rules of the three readers.
tagGaugeReadRule GaugeRuleEditor(unsigned maxFrequency, bool cableKind);
tagGaugeReadRule GaugeRuleVoiceWindow();
tagGaugeReadRule GaugeRuleCableWindow();

// One line as read: the two fields as texts (after the shorthand).
struct tagGaugeRow {
    CString frequency;
    CString level;
};

// Reads the rows of a mask text (any bytes; the text ends at a zero byte),
// at most 16.
std::vector<tagGaugeRow> ParseGaugeText(const BYTE* data, std::size_t size, const tagGaugeReadRule& rule);
// The points of rows (numbers parsed from the texts).
std::vector<tagDPoint> GaugeRowsToPoints(const std::vector<tagGaugeRow>& rows);

// "<folder>\<name>.txt" (no second backslash when the folder ends in one).
CString GaugeFilePath(const CString& folder, const CString& name);

// Reads a mask file: a missing or empty file gives no rows; one that cannot
// be opened or read is reported with the context and gives none.
std::vector<tagGaugeRow> ReadGaugeFile(const CString& path, const tagGaugeReadRule& rule, LPCTSTR context);

// The limits an opener gives the editor and its writer.
struct tagGaugeLimits {
    unsigned minFrequency = 0;
    unsigned maxFrequency = 1;
    int minLevel = -1;
    int maxLevel = 1;
    unsigned decimals = 3;
};

// Clamps the points in place and gives the file's text.
std::string FormatGaugeText(tagDPoint* points, int count, const tagGaugeLimits& limits);
// Writes a mask file anew (its folders created): the points are clamped in
// place; false, reported with " AFP::SaveGaugePoints", when it cannot be
// written.
bool WriteGaugeFile(const CString& path, tagDPoint* points, int count, const tagGaugeLimits& limits);
