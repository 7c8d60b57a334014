/*
 * Keeps a linked list of run-time class descriptions and uses it to find a class by name and
 * create objects of it. Registrar constructors add to the list under a mutex, and FromName
 * searches it under the same mutex. Kinship tests need no list: they follow the base class
 * pointers. A separate atomic counter records failed assertions.
 */
#include <platform/codepage.h>
#include <platform/debug.h>
#include <platform/object.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace q5 {
namespace {
std::atomic<long> g_assertFailures{0};
// The mutex and the null list head are constant-initialized, so static registrars in other
// translation units can run before this unit's dynamic initializers.
std::mutex g_classesMutex;
RuntimeClassRegistrar* g_first = nullptr;
} // namespace

// Logs and returns, so the caller carries on after a failed assertion.
void AssertFailed(const char* file, int line, const char* condition) {
    g_assertFailures.fetch_add(1, std::memory_order_relaxed);
    std::fprintf(stderr, "Assertion failed: %s (%s:%d)\n", condition, file, line);
}

long AssertFailureCount() { return g_assertFailures.load(std::memory_order_relaxed); }

RuntimeClassRegistrar::RuntimeClassRegistrar(CRuntimeClass* cls) : m_class(cls) {
    std::lock_guard lock(g_classesMutex);
    // New entries go to the front, so FromName finds the latest registration first if two share a
    // name. The list links the registrar itself, which must stay in place while linked.
    m_next = g_first;
    g_first = this;
}

} // namespace q5

// 0xFFFF is the schema value IsSerializable tests for, so CObject itself reports as not
// serializable.
const CRuntimeClass CObject::classCObject = {"CObject", int(sizeof(CObject)), 0xFFFF, nullptr, nullptr, nullptr};
static q5::RuntimeClassRegistrar q5RegistrarCObject(RUNTIME_CLASS(CObject));

CRuntimeClass* CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }

BOOL CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

CObject* CRuntimeClass::CreateObject() {
    if (m_pfnCreateObject == nullptr)
        return nullptr;
    return m_pfnCreateObject();
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    // The walk starts at this class, so a class counts as derived from itself.
    for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass) {
        if (c == base)
            return TRUE;
    }
    return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR className) {
    if (className == nullptr)
        return nullptr;
    std::lock_guard lock(q5::g_classesMutex);
    for (q5::RuntimeClassRegistrar* r = q5::g_first; r != nullptr; r = r->m_next) {
        if (std::strcmp(r->m_class->m_lpszClassName, className) == 0)
            return r->m_class;
    }
    return nullptr;
}

CRuntimeClass* CRuntimeClass::FromName(LPCWSTR className) {
    if (className == nullptr)
        return nullptr;
    // The temporary string lives until the end of the full expression, so its pointer stays valid
    // throughout the lookup.
    return FromName(q5::ToCp1251(className).c_str());
}

CObject* CRuntimeClass::CreateObject(LPCSTR className) {
    CRuntimeClass* c = FromName(className);
    return c != nullptr ? c->CreateObject() : nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCWSTR className) {
    CRuntimeClass* c = FromName(className);
    return c != nullptr ? c->CreateObject() : nullptr;
}
