// The kernel layer's files, paths, mappings, registry, libraries, processes
// and system information.
#pragma once

#include <platform/errors.h>
#include <platform/handles.h>
#include <platform/paths.h>
#include <platform/files.h>
#include <platform/cfile.h>
#include <platform/mapping.h>
#include <platform/registry.h>
#include <platform/module.h>
#include <platform/process.h>
#include <platform/sysinfo.h>
