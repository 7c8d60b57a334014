// Everything of the kernel layer: files, paths, mappings, registry, threads,
// messages, synchronisation, time, processes and libraries.
#pragma once

#include <platform/base.h>
#if __has_include(<platform/kernel_files.h>)
#include <platform/kernel_files.h>
#endif
#if __has_include(<platform/kernel_threads.h>)
#include <platform/kernel_threads.h>
#endif
