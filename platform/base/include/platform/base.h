// Everything of the base layer: types, strings, code pages, containers,
// run-time classes, exceptions, geometry, time and the clock.
#pragma once

#include <platform/wintypes.h>
#include <platform/clock.h>
#include <platform/debug.h>
#include <platform/codepage.h>
#include <platform/format.h>
#include <platform/tchar.h>
#include <platform/cstring.h>
#include <platform/object.h>
#include <platform/exceptions.h>
#include <platform/collections.h>
#include <platform/geometry.h>
#include <platform/timeutil.h>
