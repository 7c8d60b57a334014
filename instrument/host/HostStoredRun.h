// What the JTF and MTJ registrations share when they open a stored run: the
// session folder with its data version, and the time the run ended.
#pragma once

#include <platform/ui.h>

namespace q5host {

// The session folder with its backslash; `version` is the data version its
// two-port set-up was written with (0 when it cannot be read).
CString StoredRunFolder(const CString& sessionFolder, BYTE& version);

// The end of a stored run: the session's start ("SysTime.ini") plus the
// run's seconds; the zero time when the start cannot be read.
SYSTEMTIME StoredRunEnd(const CString& folder, int seconds);

} // namespace q5host
