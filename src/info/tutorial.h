// Tutorial driver and state.
#pragma once
#include <cstdint>

// The tutorial's running flags: its script runs, or the guided tutorial waits.
extern uint8_t tutorial_script_running;
extern uint8_t tutorial_guided_running;
