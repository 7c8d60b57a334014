// The host's templates of the E1 set-up dialogs and windows: the line
// connection settings and the error and defect insertion window.
#pragma once

namespace q5host {

constexpr unsigned kPlugInTemplate = 244;      // line connection settings
constexpr unsigned kSendErrorsTemplate = 150;  // error and defect insertion window

void RegisterE1Resources();

} // namespace q5host
