// The host's templates of the E1 set-up dialogs and windows: the line
// connection settings, the error and defect insertion window and the test
// pattern dialog.
#pragma once

namespace q5host {

constexpr unsigned kPlugInTemplate = 244;      // line connection settings
constexpr unsigned kSendErrorsTemplate = 150;  // error and defect insertion window
constexpr unsigned kSignalTemplate = 180;      // test pattern dialog

void RegisterE1Resources();

} // namespace q5host
