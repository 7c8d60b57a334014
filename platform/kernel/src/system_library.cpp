#include <platform/system_library.h>

#include <dlfcn.h>

namespace q5 {

void* LoadSystemLibrary(const char* soname) {
    // Found the way the program's own libraries are (the loader's search
    // path); its symbols stay its own.
    return soname && *soname ? ::dlopen(soname, RTLD_NOW | RTLD_LOCAL) : nullptr;
}

void* SystemLibraryFunction(void* library, const char* name) {
    return library && name ? ::dlsym(library, name) : nullptr;
}

} // namespace q5
