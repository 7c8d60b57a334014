// The kernel layer's threads, message queues, windows handles, messages
// between threads and programs, synchronisation, timers, time and message
// boxes.
#pragma once

#include <platform/messages.h>
#include <platform/msgmap.h>
#include <platform/threads.h>
#include <platform/hwnd.h>
#include <platform/sync.h>
#include <platform/timers.h>
#include <platform/msgbox.h>
#include <platform/ipc.h>
