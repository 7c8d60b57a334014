// Tobrix's own resources: the main window's and the deletion dialog's
// templates, the arrow pictures of the scroll buttons and the icons.
#pragma once

#include <string>

namespace tobrix {

// Registers every resource; the pictures are read from the folder given,
// or else from the folder beside the program. False when a picture is
// missing (the program still runs).
bool RegisterResources(const std::string& pictures = {});

} // namespace tobrix
