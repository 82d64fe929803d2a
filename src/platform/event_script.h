// The timed event script of OT2_EVENTS (test harnesses): one event a line, fed into the
// window's queue when the program clock reaches its time.
#pragma once
#include "platform/events.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ScriptedEvent {
    uint32_t at_ms = 0; // on the program clock, relative to the first poll
    Event event;
    // "wait PATH": the script holds here until the file exists (a harness writes it when what
    // the next events need has happened); the later events keep their distances from it.
    std::string wait_for;
};

// Parses a script; lines that cannot be read are reported in `errors` and skipped.
std::vector<ScriptedEvent> parse_event_script(std::string_view text, std::vector<std::string>& errors);

// Queues every scripted event that is due (called by poll_event).
void feed_event_script();

// Test hook: forget the script so OT2_EVENTS is read again.
void reset_event_script_for_tests();

} // namespace platform
