#pragma once

#include <string>

namespace zorim::platform {

// A library of the system opened on the first call that needs it rather than with the program, so
// that a session that never needs it never maps it. Opened by its versioned file name, where the
// program's linked libraries are found, and kept for the run.
class SystemLibrary {
public:
    explicit SystemLibrary(const char* soname);
    SystemLibrary(const SystemLibrary&) = delete;
    SystemLibrary& operator=(const SystemLibrary&) = delete;

    // The function of that name, or null when the library or the function is missing.
    template <typename Function>
    Function* Find(const char* name) const {
        return reinterpret_cast<Function*>(Address(name));
    }
    // True while the library is loaded and every function asked for was found.
    bool allFound() const { return m_problem.empty(); }
    // Why the library or a function could not be had, once Find has given null.
    const std::string& problem() const { return m_problem; }

private:
    void* Address(const char* name) const;

    void* m_handle = nullptr;
    mutable std::string m_problem;
};

// Finds the library's function by its own name, with the declared type of its header.
#define ZORIM_FIND(library, function) (library).Find<decltype(function)>(#function)

}  // namespace zorim::platform
