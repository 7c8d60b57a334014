// The commander's own settings records: the main window's state record
// "GenSetup.ini" (400 bytes) and the rules that read and normalise it.
#pragma once

#include "JTSetupRecord.h"

#include <platform/base.h>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// "GenSetup.ini" of the commander: the fields the main window reads or
// writes; the other bytes belong to the views that read the record.
struct tagVN4Setup {
    std::uint8_t bCanals;        // 0: channels in use, 0 A, 1 B, 2 or 3 both
    std::uint8_t bReserved1[26];
    std::uint8_t bDefault27;     // 27: set by the default only (16)
    char16_t szDrive[24];        // 28: drive text, "C:"
    std::uint8_t bReserved76[12];
    std::uint16_t usMode88;      // 88: 1 or 2
    std::uint8_t bMode90;        // 90: 0 to 2
    std::uint8_t bFlag91;        // 91: 0 or 1
    char16_t szCard[130];        // 92: card name for the archive browser, up to offset 352
    std::int32_t iViewReg;       // 352: kinds the archive browser shows, -1 all
    std::int32_t iImportMask;    // 356: import mode mask, -1 all
    std::uint8_t bReserved360[40];
};
#pragma pack(pop)
static_assert(sizeof(tagVN4Setup) == 400);
static_assert(offsetof(tagVN4Setup, bDefault27) == 27);
static_assert(offsetof(tagVN4Setup, szDrive) == 28);
static_assert(offsetof(tagVN4Setup, usMode88) == 88);
static_assert(offsetof(tagVN4Setup, bMode90) == 90);
static_assert(offsetof(tagVN4Setup, bFlag91) == 91);
static_assert(offsetof(tagVN4Setup, szCard) == 92);
static_assert(offsetof(tagVN4Setup, iViewReg) == 352);
static_assert(offsetof(tagVN4Setup, iImportMask) == 356);

namespace vn4 {

constexpr std::size_t kGenRegBytes = 40;
constexpr std::size_t kSetupBytes = sizeof(tagVN4Setup);
constexpr std::size_t kJTSetupBytes = sizeof(tagJTSetup);

// The state record of a first start.
void SetDefaultSetup(tagVN4Setup& s);
// The normalisation after reading: offset 90 capped at 2, 88 outside 1..2
// becomes 1, 91 capped at 1, a channels byte above 3 becomes 0, and the
// channel rules of the imitated-delay (2 or more: 0) and cable (0) kinds.
void NormaliseSetup(tagVN4Setup& s, bool imitDelay, bool analog);
// The jitter record of a first start (offset 12: 2, offset 16: 30).
tagJTSetup DefaultJTSetup();
// The card name at offset 92, at most its field's characters even when the
// field holds no terminator.
CString SetupCardName(const tagVN4Setup& s);

} // namespace vn4
