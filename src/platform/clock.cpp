/*
 * Gives the program one millisecond time, which is either the steady clock or, with a usable step
 * in OT2_CLOCK_STEP_MS, a counter moved by presents and sleeps. The functions share the one
 * ClockState that state() sets up on first use, so the environment is read then and not again
 * until reset_clock_for_tests.
 */
#include "platform/clock.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace platform {
namespace {

// Both clocks start away from zero so code that treats 0 as "never" behaves as on a real machine.
constexpr uint32_t kClockOrigin = 100000;

struct ClockState {
    bool initialised = false;
    bool is_virtual = false;
    uint32_t step = 0;
    uint32_t virtual_now = 0;
    std::chrono::steady_clock::time_point origin;
};

ClockState& state()
{
    static ClockState s;
    if (!s.initialised) {
        s.initialised = true;
        s.origin = std::chrono::steady_clock::now();
        const char* v = std::getenv("OT2_CLOCK_STEP_MS");
        if (v && *v) {
            char* end = nullptr;
            long n = std::strtol(v, &end, 10);
            // Leading digits are enough, so "16ms" gives 16; zero, a negative number, plain text
            // or 100000 and up leave the real clock running.
            if (end != v && n > 0 && n < 100000) {
                s.is_virtual = true;
                s.step = static_cast<uint32_t>(n);
                s.virtual_now = kClockOrigin;
            }
        }
    }
    return s;
}

} // namespace

uint32_t tick_count()
{
    ClockState& s = state();
    if (s.is_virtual) return s.virtual_now;
    auto elapsed = std::chrono::steady_clock::now() - s.origin;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    return static_cast<uint32_t>(ms + kClockOrigin);
}

uint32_t program_clock_ms() { return tick_count() - kClockOrigin; }

bool virtual_clock_active() { return state().is_virtual; }

void advance_virtual_clock_on_present()
{
    ClockState& s = state();
    if (s.is_virtual) s.virtual_now += s.step;
}

void sleep_ms(uint32_t ms)
{
    ClockState& s = state();
    if (s.is_virtual) {
        s.virtual_now += ms;
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int64_t seed_time_seconds()
{
    ClockState& s = state();
    // The counter starts at 100000, so until it has moved a full second the seed is 100.
    if (s.is_virtual) return s.virtual_now / 1000;
    return static_cast<int64_t>(std::time(nullptr));
}

// Clearing `initialised` makes the next call of state() start over.
void reset_clock_for_tests() { state() = ClockState{}; }

} // namespace platform
