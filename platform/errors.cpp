/*
 * Builds run-time errors either from an ErrorNumber with its fixed description or from any number
 * with a given text, and throws them through Raise.
 */
#include "errors.h"

namespace zorim {

RuntimeError::RuntimeError(ErrorNumber number)
    : m_number(static_cast<int>(number)), m_description(DescriptionOf(number)) {}

RuntimeError::RuntimeError(int number, std::string description)
    : m_number(number), m_description(std::move(description)) {}

std::string DescriptionOf(ErrorNumber number) {
    // Each listed number maps to its own text; a value outside the enum, such as one cast from an
    // int, passes the switch and gets the generic description.
    switch (number) {
        case ErrorNumber::InvalidCall: return "Invalid procedure call or argument";
        case ErrorNumber::Overflow: return "Overflow";
        case ErrorNumber::OutOfMemory: return "Out of memory";
        case ErrorNumber::DivisionByZero: return "Division by zero";
        case ErrorNumber::TypeMismatch: return "Type mismatch";
        case ErrorNumber::FileNotFound: return "File not found";
        case ErrorNumber::DeviceIO: return "Device I/O error";
        case ErrorNumber::DeviceUnavailable: return "Device unavailable";
        case ErrorNumber::DiskNotReady: return "Disk not ready";
        case ErrorNumber::InputPastEndOfFile: return "Input past end of file";
        case ErrorNumber::PathFileAccess: return "Path/File access error";
        case ErrorNumber::PathNotFound: return "Path not found";
    }
    return "Application-defined or object-defined error";
}

// Always throws and never returns, as its noreturn declaration requires.
void Raise(ErrorNumber number) {
    throw RuntimeError(number);
}

}  // namespace zorim
