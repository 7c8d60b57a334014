// The desktop voice-channel window's dialog template and window menu.
#pragma once

namespace vn4 {

constexpr unsigned kSinMicDynTemplate = 111; // "Каналы ТЧ"
constexpr unsigned kSinMicDynMenu = 163;

// Registers template 111 and menu 163 with the layer (again: replaces them).
// The CAS bits dialog (248) is among the resources shared with the instrument.
void RegisterSinMicDynResources();

} // namespace vn4
