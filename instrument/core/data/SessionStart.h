// The start time of a stored session, as both programs' loaders take it:
// from the session folder's path ("...\YYYY_MM_DD\hh_mm_ss\"), else the
// first 16 bytes of its "SysTime.ini"; neither gives all zeros.
#pragma once

#include <platform/base.h>
#include <platform/kernel.h>

bool ReadSessionStart(const CString& folder, SYSTEMTIME& start);
