// Diagnostics of the class library: ASSERT, VERIFY, TRACE and ASSERT_VALID.
//
// In a debug build (NDEBUG not defined) a failed ASSERT or VERIFY writes the
// file, line and condition to standard error and carries on, as dismissing the
// assertion dialog does; a release build does not evaluate ASSERT at all.
// TRACE never prints: its arguments are not evaluated.
#pragma once

#include <platform/wintypes.h>

namespace q5 {

// Reports a failed assertion; counts it for tests (see AssertFailureCount).
void AssertFailed(const char* file, int line, const char* condition);
// Number of failed assertions since the process started.
long AssertFailureCount();

template <class T>
inline void AssertValidObject(const T* object, const char* file, int line) {
    if (object == nullptr)
        AssertFailed(file, line, "object != nullptr");
    else
        object->AssertValid();
}

} // namespace q5

#ifndef NDEBUG
#define ASSERT(f) ((f) ? (void)0 : ::q5::AssertFailed(__FILE__, __LINE__, #f))
#define VERIFY(f) ASSERT(f)
#define ASSERT_VALID(p) ::q5::AssertValidObject((p), __FILE__, __LINE__)
#else
#define ASSERT(f) ((void)0)
#define VERIFY(f) ((void)(f))
#define ASSERT_VALID(p) ((void)0)
#endif

#define ASSERT_POINTER(p, type) ASSERT((p) != nullptr)
#define ASSERT_NULL_OR_POINTER(p, type) ((void)0)
#define ASSERT_KINDOF(cls, p) ASSERT((p)->IsKindOf(RUNTIME_CLASS(cls)))
#define TRACE(...) ((void)0)
#define TRACE0(s) ((void)0)
#define TRACE1(s, a) ((void)0)
#define TRACE2(s, a, b) ((void)0)
#define TRACE3(s, a, b, c) ((void)0)
