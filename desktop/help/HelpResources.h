// The help program's resources: dialog template 102, tool bar 129 with its
// bitmap, icons 146 and 147 and the program title, registered at start.
#pragma once

#include <string>

// resourceFolder: the Linux folder holding the program's BMP files;
// pageFace: the face of template 102, whose font the page's fonts derive
// from (tests draw pages with the layer's fixed test face).
void RegisterHelpResources(const std::string& resourceFolder, const char16_t* pageFace = u"MS Shell Dlg");
