// System libraries that only one feature needs (the SDL display, PDF
// printing) are loaded when that feature is first used, not at every
// program's start: each brings dozens of libraries of its own (X11, Wayland,
// the sound server, ...), whose mapping cost more than the rest of a headless
// program's start.
//
// A user lists the functions it calls in a table of pointers, each typed
// after the library's own declaration (decltype(&::name)), and fills it once
// with BindSystemFunction; the library's headers are still compiled against.
#pragma once

namespace q5 {

// Loads the library of that file name (a soname such as "libcairo.so.2")
// for the life of the process; null when it cannot be loaded.
void* LoadSystemLibrary(const char* soname);

// The address of the function `name` of a loaded library; null when it has none.
void* SystemLibraryFunction(void* library, const char* name);

// Sets `slot` to the function `name` of `library`; false when it has none.
template <class Function> bool BindSystemFunction(void* library, const char* name, Function*& slot) {
    void* address = SystemLibraryFunction(library, name);
    slot = reinterpret_cast<Function*>(address);
    return address != nullptr;
}

} // namespace q5

// Declares, in the including file, the table `Table` with a slot for each
// function that LIST names (LIST(X) expands X(name) for each), and
// `const Table* Loader()`, which loads `soname` at its first call and binds
// every slot; null when the library or any function is missing.
#define Q5_SYSTEM_FUNCTION_SLOT(name) decltype(&::name) name = nullptr;
#define Q5_SYSTEM_FUNCTION_BIND(name) ok = ok && ::q5::BindSystemFunction(library, #name, functions.name);
#define Q5_SYSTEM_FUNCTIONS(Table, Loader, soname, LIST)                                                         \
    struct Table {                                                                                                 \
        LIST(Q5_SYSTEM_FUNCTION_SLOT)                                                                              \
    };                                                                                                             \
    const Table* Loader() {                                                                                        \
        static const Table* const loaded = []() -> const Table* {                                                 \
            static Table functions;                                                                                \
            void* library = ::q5::LoadSystemLibrary(soname);                                                       \
            bool ok = library != nullptr;                                                                          \
            LIST(Q5_SYSTEM_FUNCTION_BIND)                                                                          \
            return ok ? &functions : nullptr;                                                                      \
        }();                                                                                                       \
        return loaded;                                                                                             \
    }
