#pragma once

#include <cstdio>

#include "platform/windows/win32.h"

// The time from the process's creation to now, in milliseconds: what the start-up benchmark
// reports once the window is shown and painted.
inline double MillisecondsSinceProcessStart() {
    FILETIME created, exited, kernel, user, now;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    GetSystemTimePreciseAsFileTime(&now);
    const auto ticks = [](const FILETIME& time) {
        return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return static_cast<double>(ticks(now) - ticks(created)) / 10'000.0;
}

// Runs the window's pending messages (its first paint among them), then prints the time.
inline void ReportShown() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    std::printf("%.3f\n", MillisecondsSinceProcessStart());
}
