// The resources of the commander's main window: template 101, menu 130, the
// buttons' tooltip strings, the icons 358 and 359 and the version resource.
#pragma once

#include <platform/base.h>

#include <cstdint>

namespace vn4 {

// The version resource's texts: project constants.
inline constexpr const TCHAR* kFileVersion = u"1.0.0.5";
inline constexpr const TCHAR* kProductVersion = u"1.0.0.5";

// Registers the main window's resources, then those of the views.
void RegisterResources();
void RegisterMainResources();

// A version text with its points removed, read as a decimal number
// ("0.0.0.9" gives 9); digits only, at most nine of them.
std::int32_t VersionValue(const CString& text);
// The text of that name in the running program's version resource.
CString ReadVersionText(LPCTSTR name);

} // namespace vn4
