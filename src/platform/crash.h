// The crash frame the game runs inside: a fatal signal (segmentation fault, bus error, arithmetic error, illegal instruction,
// abort, breakpoint) or a C++ exception that escapes unwinds to the frame, whose caller
// then runs its crash handling on the same thread.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

struct CrashInfo {
    int signal = 0;        // 0 for a C++ exception
    uintptr_t address = 0; // the instruction that failed, when known
    std::string text;      // what happened, for the "Sorry..." box
};

using CrashFrameBody = int (*)(void* context);

// Runs body(context). True with its result when it returned; false with `info` filled
// when it crashed. A crash while no frame runs (or a second one while the crash handling
// runs) ends the process as the signal would.
bool run_in_crash_frame(CrashFrameBody body, void* context, int& result, CrashInfo& info);

// The breakpoint exception that the fatal-error box raises on "Yes".
[[noreturn]] void raise_breakpoint();

} // namespace platform
