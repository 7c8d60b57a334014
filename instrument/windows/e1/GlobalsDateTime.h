// The date and time text of a measurement window's header: the stop frame's
// time while it is held (with the stop mark), else the recorded second's
// time, else now.
#pragma once

#include <platform/ui.h>

class CGlobals;

void GetDateTimeForStatic(const CGlobals& g, CString& out);
// The control's text becomes the prefix (when given) and the header text.
void SetDateTimeToStatic(const CGlobals& g, CStatic& control, const CString* prefix);
