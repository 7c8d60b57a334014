// How a writer of the session being recorded reports that the card refused
// it: the claim for a file's growth or the making of a file failed (a full
// card, one without a free inode, a file-size limit, a read-only or failing
// card). The recording's data thread listens while it has a session folder
// and ends the session on a report as on its own storage failure (event,
// card message, files cut to what they hold, StorageFailed/StorageError for
// the main program). A writer reports and goes on without its file: the
// failure is never fatal to the program.
#pragma once

#include <platform/base.h>

#include <functional>

class CStorageFault {
public:
    using Listener = std::function<void(DWORD error)>;

    // One listener at a time, the owner's; a later one replaces it.
    static void Listen(const void* owner, Listener listener);
    // Removes the listener when it is still the owner's.
    static void StopListening(const void* owner);
    // Passes the layer's error (0 when none was given) to the listener; false
    // when no recording listens.
    static bool Report(DWORD error);
};
