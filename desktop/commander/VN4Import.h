// The main window's import command: its pure parts, which the tests drive
// directly, beside the command itself (CVN4DlgV::OnImport, VN4Import.cpp).
#pragma once

#include "ModuleIdentity.h"

#include <platform/base.h>

#include <vector>

namespace vn4 {

// The instrument's processor whose own folder lies on its storage card.
constexpr DWORD kImportCardProcessor = 2336;
// The part of "MetReg.ini" the import reads.
constexpr UINT kImportIdentityBytes = 80;
static_assert(sizeof(tagQ5Data) == kImportIdentityBytes);

// The instrument number text of the identity: "015" followed by its number
// (16 bits at offset 2) as a packed pair.
CString ImportInstrumentNumber(const tagQ5Data& identity);
// The cable-analysis option: bit 0x100 of the 32-bit word at offset 8.
bool ImportCableOption(const tagQ5Data& identity);
// The instrument's data folder below a drive root, as the instrument spells
// it: "C:" gives "C:\Korvane\E1\DATA" (no trailing backslash). On the PC the
// archive folder of the address class is the local one; the import reads
// the instrument's.
CString ImportDataFolder(const CString& root);

// The local drives the import offers.
struct ImportLocalSources {
    std::vector<CString> roots; // as given, "?" for a root without instrument data
    bool any = false;           // at least one root holds instrument data
    bool cable = false;         // an identity of exactly 80 bytes has the cable option
};
// Checks each root for the identity file of its data folder.
ImportLocalSources ScanImportSources(const std::vector<CString>& roots);

} // namespace vn4
