/*
 * Opens the library at construction, resolving all its symbols at once and keeping them out of
 * global lookup; Address keeps the last dlerror text as problem.
 */
#include "system_library.h"

#include <dlfcn.h>

namespace zorim::platform {

SystemLibrary::SystemLibrary(const char* soname)
    : m_handle(::dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
    if (m_handle == nullptr) m_problem = ::dlerror();
}

void* SystemLibrary::Address(const char* name) const {
    if (m_handle == nullptr) return nullptr;
    void* address = ::dlsym(m_handle, name);
    if (address == nullptr) m_problem = ::dlerror();
    return address;
}

}  // namespace zorim::platform
