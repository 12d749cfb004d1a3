#pragma once

#include <exception>
#include <string>

namespace zorim {

// The run-time errors that the logic looks at by number; any other number is only reported.
enum class ErrorNumber : int {
    InvalidCall = 5,
    Overflow = 6,
    OutOfMemory = 7,
    DivisionByZero = 11,
    TypeMismatch = 13,
    FileNotFound = 53,
    DeviceIO = 57,
    DeviceUnavailable = 68,
    DiskNotReady = 71,
    InputPastEndOfFile = 62,
    PathFileAccess = 75,
    PathNotFound = 76,
};

// A run-time error: a number and a description. Handlers catch it and show it through
// ReportError; it never escapes an event handler.
class RuntimeError : public std::exception {
public:
    explicit RuntimeError(ErrorNumber number);
    RuntimeError(int number, std::string description);

    int number() const { return m_number; }
    const std::string& description() const { return m_description; }
    bool is(ErrorNumber number) const { return m_number == static_cast<int>(number); }
    const char* what() const noexcept override { return m_description.c_str(); }

private:
    int m_number;
    std::string m_description;
};

// The description the platform gives for an error number.
std::string DescriptionOf(ErrorNumber number);

[[noreturn]] void Raise(ErrorNumber number);

}  // namespace zorim
