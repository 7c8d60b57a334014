// The analyser settings report: the line set-up of channels A and B with
// their time-slot, S-bit and CAS grids, the voice-channel and impairment
// settings common to both, and the cable-analysis set-up, as in force at a
// second of the stored session. Written as HTML through the report writers
// or printed through the page printer.
#pragma once

#include "SpAnalog.h"

#include <platform/base.h>

#include <functional>

class CCanalsSource;
class CGlobals;
class CPMHTML;
class CPrivatePrint;

// What the report reads of the loaded session.
struct SettingsSession {
    CCanalsSource* setups = nullptr; // the set-up history
    SYSTEMTIME start{};              // start of the stored session
    BYTE mode = 4;                   // 4 one session, 12 the daily sessions
    int joinedSessions = 0;          // mode 12: the sessions joined
    bool channelData[2] = {};        // the set-up holds data of channel A, B
    bool reportable = false;         // tables, analysis, JTF/MTJ or cable data
    bool jt = false;                 // a JTF or MTJ session
    bool analog = false;             // a cable-analysis session (kinds 6..10)
    bool analogExcE = false;         // ... other than the E1 level (7)
    tagASetupStruct cable{};         // the cable-analysis set-up
    // The title block: model and serial, the session, the comment taken from
    // the session's "Info.txt" (escaped in HTML; empty: no line).
    CString title, sessionLine, comment;
};
SettingsSession SettingsSessionOf(CGlobals& globals);

// The parts the user chose in the dialog.
struct SettingsParts {
    bool channel[2] = {true, true};
    bool patternSlots = true; // "ПСП"
    bool sBits = true;        // "S-биты FAS/NFAS"
    bool cas = true;          // "Биты CAS"
    bool general = true;      // "Общие"
    bool voice = true;        // "ТЧ"
    bool impairments = true;  // "Искажения"
};

// Where the report goes: the page printer when print is set, else the
// writers whose selection bit is set (1 the own file, 2 the summary).
struct SettingsTarget {
    CPrivatePrint* print = nullptr;
    CPMHTML* html[2] = {};
    BYTE select = 0;
    bool newSummary = true; // the title block goes into the summary too
    bool colour = false;    // colour, or black-and-white with marks
    int fontFixed = 2;      // font sets (in HTML 2 selects the fixed face)
    int fontProp = 1;
};

// Writes the report body (heading and the chosen sections) for the report
// second. False when nothing could be written: no set-up source, no open
// target, or a writer failed to write.
bool WriteSettingsReport(const SettingsSession& session, int reportSecond, const SettingsParts& parts,
                         SettingsTarget& target);

// The norm lines of a cable-analysis set-up (none when its norms are off).
void WriteCableNorms(const tagASetupStruct* setup, SettingsTarget& target);

// Commands "Настройка анализатора" (print and to file): the dialog with its
// choices, then the report. colourPrint is the program's colour choice,
// kept for later reports; the printer is asked through its dialog.
// Nothing opens for a session without settings to show.
void ShowSettingsReport(CGlobals* globals, int reportSecond, bool toPrinter, int& colourPrint,
                        CPrivatePrint* printer);
