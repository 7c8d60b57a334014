// Statistics accumulation: seconds into minutes, minutes into 15-minute,
// hour, day and session records, clearing, and archive bytes per hour.
// Every operation takes the normal flag: false in the delay registration,
// where the error sums hold delay minima and maxima instead.
#pragma once

#include "ArchiveFiles.h"
#include "E1Errors.h"

#include <cstdint>

// A minute record's sums (normal registration) widened once into the
// layouts of the 15-minute, hour, day and session records, so that one
// second is added into several of them without being unpacked again.
struct E1WideSums {
    alignas(16) std::uint16_t cnt16[56];  // the counters, then zeros
    alignas(16) std::uint32_t cnt32[56];  // the counters, then zeros
    std::uint32_t bbe[4];
    std::uint32_t fas, mfas, crc4, ebit;
    std::uint32_t bits, bitErrors, codeErrors;
    std::uint32_t slipMinus, slipPlus;
    // Frequency, level and jitter minima and maxima in record order.
    std::uint16_t extremes[10];
};

class CE1FandS {
public:
    CE1FandS& operator=(const CE1FandS&) { return *this; }

    static void E1AddSecToMnt(const tagErrorsFrame* frame, tagErrorsStampMnt* mnt, bool normal);
    // A cleared minute (normal registration) plus one second: the same
    // record as NullMntData and E1AddSecToMnt, written field by field once.
    static void E1MakeSecond(const tagErrorsFrame* frame, tagErrorsStampMnt* mnt);
    static void AddSecToMntJ(const tagJitterSecFrame* jitter, int port, tagErrorsStampMnt* mnt);
    static void E1AddMntToHour(const tagErrorsStampMnt* mnt, tagErrorsStampHour* hour, bool normal);
    static void E1AddMntToMax(const tagErrorsStampMnt* mnt, tagErrorsStampMax* max, bool normal);
    // The same sums as E1AddMntToHour and E1AddMntToMax of the normal
    // registration, from the widened minute.
    static void E1MakeWideSums(const tagErrorsStampMnt& mnt, E1WideSums& out);
    // The jitter extremes of AddSecToMntJ, into the widened minute.
    static void E1AddJitterToWide(const tagJitterSecFrame& jitter, E1WideSums& w);
    static void E1AddWideToHour(const E1WideSums& w, tagErrorsStampHour* hour);
    static void E1AddWideToMax(const E1WideSums& w, tagErrorsStampMax* max);
    static void E1AddHourToHour(const tagErrorsStampHour* src, tagErrorsStampHour* dst, bool normal);
    // A 15-minute or hour record, or a day record, into a day or session record.
    static void E1AddHourToMax(const tagErrorsStampHour* hour, tagErrorsStampMax* max, bool normal);
    static void E1AddMaxToMax(const tagErrorsStampMax* src, tagErrorsStampMax* dst, bool normal);
    // Adds a, b, c into three 40-bit sums whose low words are A, B, C and
    // whose high bytes sit in bits 16..23, 8..15 and 0..7 of H.
    static void E1AddThreeUINT(const std::uint32_t& a, const std::uint32_t& b, const std::uint32_t& c,
                               std::uint32_t& A, std::uint32_t& B, std::uint32_t& C, std::uint32_t& H);

    static void NullMntData(tagErrorsStampMnt* mnt, bool normal);
    static void NullHourData(tagErrorsStampHour* hour, bool normal);
    static void NullMaxData(tagErrorsStampMax* max, bool normal);

    // Archive bytes one port writes per hour from the level down to days, plus 1.
    static int E1GetSizePerHour(int level, bool withJitterFile);

    // Checks a stored session's files from the level (0..4) on for the ports
    // (1 A, 2 B, 3 both); 0 when consistent. Repairs the first interval
    // records of sessions written by old software.
    static int E1SavedFileAnalyze(LPCTSTR folder, int firstLevel, int ports, bool show);
};
