// CObject with run-time class information and dynamic creation.
//
//   class CFoo : public CObject { DECLARE_DYNCREATE(CFoo) ... };
//   IMPLEMENT_DYNCREATE(CFoo, CObject)          // in one .cpp
//   CObject* p = RUNTIME_CLASS(CFoo)->CreateObject();
//   p->IsKindOf(RUNTIME_CLASS(CObject));        // TRUE
//
// Every class given to IMPLEMENT_... is also registered by name, so
// CRuntimeClass::FromName finds it.
#pragma once

#include <platform/debug.h>
#include <platform/wintypes.h>

class CObject;

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;                    // 0xFFFF when not serializable
    CObject* (*m_pfnCreateObject)();   // null unless DECLARE_DYNCREATE
    CRuntimeClass* m_pBaseClass;
    CRuntimeClass* m_pNextClass;       // kept for layout; the registry is separate

    // A new object of this class, or null if it cannot be created dynamically.
    CObject* CreateObject();
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;

    // A registered class by name, or null.
    static CRuntimeClass* FromName(LPCSTR className);
    static CRuntimeClass* FromName(LPCWSTR className);
    static CObject* CreateObject(LPCSTR className);
    static CObject* CreateObject(LPCWSTR className);
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* cls) const;
    BOOL IsSerializable() const;
    virtual void AssertValid() const {}

    static const CRuntimeClass classCObject;

protected:
    CObject() = default;
    // Objects of the class library are not copied implicitly.
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

namespace q5 {
// Adds a class to the chain searched by FromName (done by IMPLEMENT_...).
struct RuntimeClassRegistrar {
    explicit RuntimeClassRegistrar(CRuntimeClass* cls);
    RuntimeClassRegistrar(const RuntimeClassRegistrar&) = delete;
    RuntimeClassRegistrar& operator=(const RuntimeClassRegistrar&) = delete;
    CRuntimeClass* m_class;
    RuntimeClassRegistrar* m_next;
};
} // namespace q5

#define RUNTIME_CLASS(class_name) (const_cast<CRuntimeClass*>(&class_name::class##class_name))

// Every class that declares it derives from CObject: GetRuntimeClass is an
// override (marked, so that classes which mark theirs stay consistent).
#define DECLARE_DYNAMIC(class_name)                            \
public:                                                        \
    static const CRuntimeClass class##class_name;              \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

#define Q5_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, pfnNew)                   \
    const CRuntimeClass class_name::class##class_name = {#class_name, int(sizeof(class_name)),      \
                                                         schema, pfnNew,                          \
                                                         RUNTIME_CLASS(base_class_name), nullptr}; \
    CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }       \
    static ::q5::RuntimeClassRegistrar q5Registrar_##class_name(RUNTIME_CLASS(class_name));

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    Q5_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                    \
    CObject* class_name::CreateObject() { return new class_name; }          \
    Q5_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)              \
    CObject* class_name::CreateObject() { return new class_name; }          \
    Q5_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject)

// Checked down-casts: null when the object is not of the class.
template <class T>
inline T* Q5DynamicDowncast(CRuntimeClass* cls, CObject* object) {
    return object != nullptr && object->IsKindOf(cls) ? static_cast<T*>(object) : nullptr;
}
#define DYNAMIC_DOWNCAST(class_name, object) \
    Q5DynamicDowncast<class_name>(RUNTIME_CLASS(class_name), (object))
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))
