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

// The cable-analysis option: bit 0x100 of the 32-bit word at offset 8.
bool ImportCableOption(const tagQ5Data& identity);

// The local drives the import offers.
struct ImportLocalSources {
    std::vector<CString> roots; // as given, "?" for a root without instrument data
    bool any = false;           // at least one root holds instrument data
    bool cable = false;         // an identity of exactly 80 bytes has the cable option
};
// Checks each root for the identity file of its data folder.
ImportLocalSources ScanImportSources(const std::vector<CString>& roots);

} // namespace vn4
