// The desktop voice-channel window's dialog template and window menu.
#pragma once

namespace vn4 {

constexpr unsigned kSinMicDynTemplate = 111; // "Каналы ТЧ"
constexpr unsigned kSinMicDynMenu = 163;

// Registers template 111, menu 163 and the CAS bits dialog (248) with the
// layer (again: replaces them).
void RegisterSinMicDynResources();

} // namespace vn4
