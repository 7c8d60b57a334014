// The measurement results the library holds, for the tests that read them.
#pragma once

#include "ondrel_internal.h"

namespace ondrel_test {

// The result table of the last measurement.
inline Val* Results() {
    Val* v = nullptr;
    E1m_Res_Get(&v, nullptr);
    return v;
}

} // namespace ondrel_test
