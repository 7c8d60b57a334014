// The registry's link to the acquisition thread class: how it is started,
// finished, told to end and discarded.
#include "CommonFTDI.h"

// FIXME: start the acquisition thread here (its run-time class with priority
// 3, suspended, then its opening set-up), finish its set-up, hand it the
// close event and the jitter dump request. Until then no thread is created,
// and opening reports failure.
CommonFTDI::ThreadOps CommonFTDI::DefaultThreadOps() {
    return ThreadOps{};
}
