/*
 * Reads the script named by OT2_EVENTS and moves its events into the event queue as the program
 * clock reaches them. The text is parsed on the first feed into a list whose times never decrease;
 * each feed then walks on from the stored position and stops at the first entry not yet due, or at
 * a wait whose file is missing. Time lost in such a wait shifts everything after it. List,
 * position and shift sit in one file-level state without a lock, so feeds must not overlap.
 */
#include "platform/event_script.h"

#include "platform/clock.h"
#include "platform/codepage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <strings.h>

namespace platform {
namespace {

// `next` only moves forward, so no entry is posted twice. A default-constructed value means
// nothing has been read yet, which is what the test reset relies on.
struct ScriptState {
    bool loaded = false;
    std::vector<ScriptedEvent> events;
    size_t next = 0;
    uint32_t delay_ms = 0; // how long the waits held the script so far
    bool held = false;     // the next event is a wait whose file was missing
};

ScriptState script;

constexpr long MAX_SCRIPT_COORDINATE = 32767;

// The carriage return counts as blank because the script is opened in binary mode; files with CRLF
// line ends parse like those with LF.
std::string trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return std::string(s.substr(b, e - b));
}

// The whole string must be the number: "12x" stops at the x and fails. A minus sign is accepted,
// so callers check the range themselves.
bool parse_int(const std::string& s, long& out)
{
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtol(s.c_str(), &end, 10);
    return end && *end == 0;
}

// Ignores the case of the button name and sets only the kind; the coordinates of the event stay 0.
bool parse_button(const std::string& s, bool down, Event& e)
{
    if (::strcasecmp(s.c_str(), "left") == 0)
        e.kind = down ? EventKind::LeftDown : EventKind::LeftUp;
    else if (::strcasecmp(s.c_str(), "right") == 0)
        e.kind = down ? EventKind::RightDown : EventKind::RightUp;
    else
        return false;
    return true;
}

} // namespace

// One line can give several entries, all with that line's time: "key" gives two and "text" one per
// byte. The feed stops at the first entry not yet due, so it depends on the times being in order.
std::vector<ScriptedEvent> parse_event_script(std::string_view text, std::vector<std::string>& errors)
{
    std::vector<ScriptedEvent> out;
    std::istringstream in{std::string(text)};
    std::string raw;
    int line_no = 0;
    while (std::getline(in, raw)) {
        ++line_no;
        // A # starts a comment anywhere in the line, so neither a text nor a wait path can contain
        // one.
        size_t hash = raw.find('#');
        std::string line = trim(hash == std::string::npos ? raw : raw.substr(0, hash));
        if (line.empty()) continue;
        auto fail = [&](const char* why) { errors.push_back("line " + std::to_string(line_no) + ": " + why); };
        size_t sp = line.find_first_of(" \t");
        long at = 0;
        if (sp == std::string::npos || !parse_int(line.substr(0, sp), at) || at < 0) {
            fail("expected '<ms> event'");
            continue;
        }
        std::string rest = trim(line.substr(sp));
        size_t sp2 = rest.find_first_of(" \t");
        std::string verb = rest.substr(0, sp2);
        std::string arg = sp2 == std::string::npos ? std::string() : trim(rest.substr(sp2));
        ScriptedEvent se;
        se.at_ms = static_cast<uint32_t>(at);
        Event& e = se.event;
        if (verb == "move") {
            std::istringstream xs(arg);
            long x, y;
            std::string extra;
            // Reading a third word must fail: "move 10 20 30" is rejected rather than cut short.
            if (!(xs >> x >> y) || (xs >> extra)) {
                fail("move needs X Y");
                continue;
            }
            // A real pointer stays on the window: a script's is kept within any screen's
            // coordinates, so that no sum with the cursor's size overflows.
            x = std::clamp(x, 0L, MAX_SCRIPT_COORDINATE);
            y = std::clamp(y, 0L, MAX_SCRIPT_COORDINATE);
            e = Event{EventKind::MouseMove, 0, 0, static_cast<int>(x), static_cast<int>(y)};
            out.push_back(se);
        } else if (verb == "down" || verb == "up") {
            if (!parse_button(arg, verb == "down", e)) {
                fail("button must be left or right");
                continue;
            }
            out.push_back(se);
        } else if (verb == "key" || verb == "keydown" || verb == "keyup") {
            int vk = virtual_key_from_name(arg.c_str());
            if (!vk) {
                fail("unknown key name");
                continue;
            }
            // Plain "key" passes both this test and the next, so it queues the press and then the
            // release at the same time.
            if (verb != "keyup") {
                e = Event{EventKind::KeyDown, vk};
                out.push_back(se);
            }
            if (verb != "keydown") {
                se.event = Event{EventKind::KeyUp, vk};
                out.push_back(se);
            }
        } else if (verb == "text") {
            // The text is the rest of the line after one separator; inner blanks belong to it.
            std::string s = sp2 == std::string::npos ? std::string() : rest.substr(sp2 + 1);
            // Each cp1252 byte becomes its own Char event: "100 text Hi" gives H and i, both at
            // 100 ms. Blanks at the end of the line were already trimmed off.
            for (unsigned char c : utf8_to_cp1252(s)) {
                se.event = Event{EventKind::Char, c};
                out.push_back(se);
            }
        } else if (verb == "wait" && !arg.empty()) {
            se.wait_for = arg;
            out.push_back(se);
        } else if (verb == "close" && arg.empty()) {
            e = Event{EventKind::Close};
            out.push_back(se);
        } else {
            fail("unknown event");
        }
    }
    // Events keep their file order among equal times; a time earlier than the line before
    // it is taken as that earlier line's time so the order never changes.
    for (size_t i = 1; i < out.size(); ++i)
        if (out[i].at_ms < out[i - 1].at_ms) out[i].at_ms = out[i - 1].at_ms;
    // Times of 100, 50 and 200 in the file come out as 100, 100 and 200.
    return out;
}

void feed_event_script()
{
    if (!script.loaded) {
        // Set before the file is opened, so an unset variable or an unreadable file is not tried
        // again, or reported again, on every feed.
        script.loaded = true;
        const char* path = std::getenv("OT2_EVENTS");
        if (path && *path) {
            std::ifstream f(path, std::ios::binary);
            if (!f) {
                std::fprintf(stderr, "events: cannot read %s\n", path);
            } else {
                std::stringstream ss;
                ss << f.rdbuf();
                std::vector<std::string> errors;
                script.events = parse_event_script(ss.str(), errors);
                for (const auto& e : errors) std::fprintf(stderr, "events: %s: %s\n", path, e.c_str());
            }
        }
    }
    if (script.next >= script.events.size()) return;
    uint32_t now = program_clock_ms();
    while (script.next < script.events.size() && script.events[script.next].at_ms + script.delay_ms <= now) {
        const ScriptedEvent& e = script.events[script.next];
        if (!e.wait_for.empty()) {
            std::error_code ec;
            if (!std::filesystem::exists(e.wait_for, ec)) {
                // `next` stays where it is, so the same wait is tested again on the next feed. An
                // error while looking for the file counts as missing.
                script.held = true;
                return;
            }
            // A file there when the wait came due holds nothing.
            if (script.held) script.delay_ms = now - e.at_ms;
            // The delay is the full distance between script time and clock, so it replaces the
            // former value instead of adding to it. A wait at 1000 whose file is found at 1600
            // gives 600, and an event written at 1200 then goes out at 1800.
            script.held = false;
            ++script.next;
            continue;
        }
        post_event(e.event);
        ++script.next;
    }
}

// Events already posted stay in the queue.
void reset_event_script_for_tests() { script = ScriptState{}; }

} // namespace platform
