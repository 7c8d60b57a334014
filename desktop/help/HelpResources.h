// The help program's resources: dialog template 102, tool bar 129 with its
// bitmap, icons 146 and 147 and the program title, registered at start.
#pragma once

#include <string>

// resourceFolder: the Linux folder holding the program's BMP files.
void RegisterHelpResources(const std::string& resourceFolder);
