// The rules of the desktop voice-channel window, as plain functions of the
// stored set-up and results: which port carries time slots and CAS, the
// level combos' arithmetic, the result lines, the CAS texts and which
// controls show.
#pragma once

#include "CanalData.h"

#include <platform/base.h>

#include <cstdint>
#include <vector>

struct tegE1VFCResult;
struct tagP862_RESULT;

// Channel usage of a record without a voice-channel set-up.
constexpr BYTE kSmdNoSetup = 255;
// A result value that was not measured.
constexpr double kSmdAbsent = -99999.0;

struct tagSmdPort {
    bool carriesTS = false; // a structured frame: time slots to test
    bool transmits = false; // the line role is not "receive"
    bool casShown = false;  // a PCM30 frame of a terminal or transit port
    // Cells that cannot be chosen, bit n = time slot n.
    std::uint32_t takenTr = 0; // the test pattern's slots, 0 and 16 of the frame
    std::uint32_t takenRc = 0; // 0 and 16 of the frame
};

struct tagSmdSetup {
    BYTE usage = kSmdNoSetup;
    tagSmdPort port[2];
    // A port that transmits and carries time slots can send a test signal.
    bool CanTransmitSignal() const {
        return (port[0].transmits && port[0].carriesTS) || (port[1].transmits && port[1].carriesTS);
    }
};

// The port flags for a channel usage (0 A, 1 B, 2 both with A's set-up,
// 3 each its own); any other usage is no set-up and leaves every flag clear.
tagSmdSetup DeriveSmdSetup(BYTE usage, const tagCanalData& a, const tagCanalData& b);

// The level combo of a signal kind (1 noise .. 5 multi-frequency): the
// magnitude of its first entry, -1 for a kind without levels.
int SmdLevelFirstMagnitude(int kind);
// Its entries, "0" or "-first" .. "-60"; none for a kind without levels.
std::vector<CString> SmdLevelEntries(int kind);
// The combo position of a level setting (at least 0), and back.
int SmdLevelPosition(int kind, int setting);
int SmdLevelSetting(int kind, int position);
// DTMF level combo "0" .. "-20", position = setting - 3.
std::vector<CString> SmdDtmfEntries();
int SmdDtmfPosition(int setting);
// Peak level combo "10" .. "-40", position = peak byte + 10 within 0 .. 50.
std::vector<CString> SmdPeakEntries();
int SmdPeakPosition(int peak);

// The signal combo: all eight names when a port can send a test signal
// (selection type + 1), else "Выкл" and "P862" (P862 chosen for any type
// but -1).
std::vector<CString> SmdSignalEntries(bool canTransmit);
int SmdSignalSelection(bool canTransmit, int type);

// The result lines of an evaluation of the given result kind: the kind's
// name line, then one line per measured value, each value at column 19;
// at most 12.
constexpr int kSmdResultTexts = 12;
std::vector<CString> SmdResultLines(int kind, const tegE1VFCResult& result);
// Where result line i stands: column 0 or 1, and row.
inline int SmdResultColumn(int i) { return i % 2; }
inline int SmdResultRow(int i) { return i / 2; }

// The P.862 result of a stored record (16028 bytes, the result from byte
// 28): its head, when it passes the header check and its parts lie inside
// the record; false otherwise.
bool SmdReadP862Result(const BYTE* record, int recordSize, tagP862_RESULT& head);
// The P.862 text lines (at most 7) of a record: the first six result lines;
// none for a record whose result does not hold.
constexpr int kSmdP862Texts = 7;
std::vector<CString> SmdP862Lines(const BYTE* record, int recordSize);
// The sample name stored in a P.862 record (8-bit text of at most 12 bytes).
CString SmdSampleName(const BYTE* record, int recordSize);

// The CAS labels of port A and port B: the tested port (channel 1 A, 2 B)
// shows "CAS ----" or "CAS " and the four ABCD bits, the other "CAS ".
struct tagSmdCasTexts {
    CString port[2];
};
tagSmdCasTexts SmdCasTexts(int channel, short abcd);

// What shows, by the signal kind of the selected record.
struct tagSmdVisibility {
    bool signal = false;    // signal combo and label
    bool level = false;     // level combo and label
    bool freq1 = false;     // frequency entry and label
    bool freq2 = false;     // second frequency entry and label
    bool views = false;     // "Спектр", "АЧХ"
    bool p862 = false;      // sample and peak combos, P.862 texts, "Диагр"
    bool dtmf = false;      // DTMF combo and label
    bool estimates = false; // "Оценки"
    bool results = false;   // the 12 result texts
    bool dateTime = false;
    bool records = false;   // the record combo
    bool cas[2] = {false, false};
};
struct tagSmdVisibilityInput {
    int kind = -1;          // signal type of the selected record
    BYTE usage = kSmdNoSetup;
    bool canTransmit = false;
    bool savedJT = false;   // a JTF or MTJ session
    bool hasP862 = false;   // the session holds short P.862 results
    int channel = 0;        // the block's channel number (1 A, 2 B)
    bool casShown[2] = {false, false};
};
tagSmdVisibility SmdVisibility(const tagSmdVisibilityInput& in);

// What is enabled in a stored session.
struct tagSmdEnabling {
    bool setup = false;    // signal and level combos, entries, grids
    bool views = true;     // "Спектр", "АЧХ"
    bool diagrams = false; // "Диагр"
    bool p862 = false;     // the P.862 combos
    bool records = false;  // the record combo
};
tagSmdEnabling SmdEnabling(bool stored, int records);
