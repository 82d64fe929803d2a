// Millisecond clock of the program: the tick count the main loop's clocks run on.
#pragma once
#include <cstdint>

namespace platform {

// 32-bit millisecond tick count from the monotonic clock; it wraps after about 49.7 days.
// With OT2_CLOCK_STEP_MS=N set, a virtual clock that only moves when a frame is presented.
uint32_t tick_count();

// Milliseconds since the clock started (the event script's time base).
uint32_t program_clock_ms();

// True when OT2_CLOCK_STEP_MS is in force.
bool virtual_clock_active();

// Called once per presented frame; advances the virtual clock by its step.
void advance_virtual_clock_on_present();

// Waits about `ms` milliseconds of real time; under the virtual clock advances it instead,
// so waiting loops end without a window.
void sleep_ms(uint32_t ms);

// Seconds of the program clock for seeds: since the epoch on the wall clock, or the virtual
// clock's own seconds when it runs, so that a test run repeats itself. Seeds only; never
// reaches the game state in lockstep.
int64_t seed_time_seconds();

// Test hook: re-read the environment and restart the clock.
void reset_clock_for_tests();

} // namespace platform
