// A budget of events in time: a burst, then one more per interval (the platform clock, ms).
// Bounds what one peer can make this machine do or send.
#pragma once
#include <cstdint>

struct Allowance {
    Allowance(uint32_t burst, uint32_t interval_ms) : burst(burst), interval_ms(interval_ms) {}
    // Whether an event at `now` fits; it is counted when it does.
    bool take(uint32_t now);

    uint32_t burst;
    uint32_t interval_ms;
    bool started = false;
    uint32_t left = 0;
    uint32_t since = 0;
};
