// The kernel layer's files, paths, mappings, registry, libraries, processes
// and system information.
#pragma once

#include <platform/errors.h>
#include <platform/handles.h>
