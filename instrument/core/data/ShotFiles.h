// The session's shot files "PULSE.dat" and "JITTER.dat" and the tolerance
// mask texts: checks of stored images and the pure helpers behind the
// central state's file operations.
//
// A jitter record is 2 x (S + 8 x P + 48) bytes: a 96-byte head, P spectrum
// values, P spectrum frequencies (doubles) and S 16-bit oscillogram codes, P
// the 32-bit count at byte 44 and S the one at byte 40. Readers reach the
// arrays through these offsets, never through the pointer words at 64..72.
#pragma once

#include <platform/base.h>

#include "ADCResult.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Largest counts a stored jitter record may carry (the instrument's own are
// 32,768 and 364); larger ones are refused as damaged.
constexpr std::int32_t JITTER_MAX_SAMPLES = 131072;
constexpr std::int32_t JITTER_MAX_POINTS = 4096;
constexpr std::size_t JITTER_HEAD_BYTES = 96;
constexpr std::size_t PULSE_RECORD_BYTES = 4876;

class CMemoFile;

struct tagJitterLayout {
    std::int32_t samples = 0;
    std::int32_t points = 0;
    std::size_t size = 0;      // the record's bytes
    std::size_t valuesAt = 0;  // spectrum values (doubles)
    std::size_t freqsAt = 0;   // spectrum frequencies (doubles)
    std::size_t samplesAt = 0; // oscillogram codes (int16)
};

namespace q5shots {

// The layout of the jitter record at rec (at least its 96-byte head must be
// readable); false when its counts are negative or too large.
bool JitterLayout(const BYTE* rec, tagJitterLayout& out);

// Checks a whole stored "JITTER.dat" image: a count word, then that many
// records of one size (the size of the first). 0 with the record size when
// it holds, 1 when the counts are damaged or the records differ in size or
// do not fill the file exactly, -1 when it is shorter than its count word.
int CheckJitterImage(const BYTE* data, std::size_t size, std::size_t& recordSize);

// Most shots a "PULSE.dat" can count: its length is a 32-bit byte count.
constexpr std::int32_t PULSE_MAX_SHOTS = std::int32_t((0xFFFFFFFFull - 4) / PULSE_RECORD_BYTES);

// Checks a stored "PULSE.dat" image, a count word and records of 4,876
// bytes. -1 below four bytes; 1 when it is damaged: its count is negative
// or more than a file can hold, or its first counted whole shot is none a
// measurement gives (ShotPlausible); else 0, with shots (when given) the
// counted shots the image holds whole up to the first implausible one (a
// cut file keeps its whole shots; 0 when it counts none or holds none whole).
int CheckPulseImage(const BYTE* data, std::size_t size, int* shots = nullptr);
// True for a 4,876-byte shot a measurement can give (the bounds are in the
// source): a capture time that is a date, a stamp of 0 or more, at most 80
// pulse values, finite parameters and values within what the ADC can show.
bool PulseShotPlausible(const BYTE* record);

// Longest mask name (characters, without ".txt").
constexpr int MASK_NAME_MAX = 40;
// True for a name usable as a plain file name inside its folder: not empty,
// at most 40 characters, no path separator, no drive colon, no character
// below U+0020, not ".." or containing "..".
bool IsPlainFileName(const CString& name);

// "MASK.ini": the chosen name in UTF-16 (no terminator), then per mask the
// word 0xFFFF0000, its name in UTF-16, 0xFEFE0000, the file's bytes and
// 0xFDFD0000 (little-endian words).
struct tagMaskFile {
    CString name;
    std::vector<BYTE> bytes;
};
std::vector<BYTE> BuildMaskIni(const CString& chosen, const std::vector<tagMaskFile>& masks);
// The chosen name of a "MASK.ini" image: its UTF-16 text up to the first
// zero character (the whole image, an odd last byte dropped, without one).
CString ChosenMaskName(const BYTE* data, std::size_t size);
// A "MASK.ini" image taken apart: the chosen name and the masks in their
// order, up to the first broken entry (a marker missing or out of place);
// complete is false when such an entry stopped the reading.
struct tagMaskIni {
    CString chosen;
    std::vector<tagMaskFile> masks;
    bool complete = true;
};
tagMaskIni ParseMaskIni(const BYTE* data, std::size_t size);

// Opens a stored "PULSE.dat" for reading the shots CheckPulseImage finds
// in it (0); 1 when it is damaged, -1 when it is missing or holds no shot:
// the file then holds no shots.
int OpenPulseFile(CMemoFile& file, const CString& path);
// Opens a stored "JITTER.dat" for reading with the record size of its first
// record; every record must carry counts of that size (else 1, closed).
int OpenJitterFile(CMemoFile& file, const CString& path);
// A stored pulse shot, its value mark set to the values behind the result.
bool ReadPulseRecord(CMemoFile& file, int index, tagADCPulseRecord& out);
// A stored jitter record and its layout; null past the end.
const BYTE* JitterRecord(CMemoFile& file, int index, tagJitterLayout& layout);

// The mask-line helpers (on 8-bit text with a terminating zero).
int GetStringCount(const char* text, char* lineEnd);
char* GetTwoStrings(char* line, CString& first, CString& second, char lineEnd);

} // namespace q5shots
