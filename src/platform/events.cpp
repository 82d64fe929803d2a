/*
 * Keeps the one queue through which events reach the program, runs the repeating timers and
 * translates SDL keys to virtual-key codes. Asking for an event polls the window, then the script,
 * then the timers, but only when the queue is empty; events are added at the back and taken from
 * the front. Queue and timers are file-level containers without a lock, so calls must not overlap.
 */
#include "platform/events.h"

#include "platform/clock.h"
#include "platform/event_script.h"
#include "platform/window.h"

#include <SDL.h>

#include <cstring>
#include <deque>
#include <map>
#include <strings.h>

namespace platform {
namespace {

struct TimerState {
    uint32_t interval;
    uint32_t next_due;
};

std::deque<Event> queue;
std::map<int, TimerState> timers;

void feed_timers()
{
    if (timers.empty()) return;
    // Due times are compared by signed difference, which stays right when the 32-bit count wraps:
    // now 5 against a due time of 0xFFFFFFFB gives 10, so the timer is due.
    uint32_t now = tick_count();
    for (auto& [id, t] : timers) {
        // A late timer fires once, not once per missed interval: a stalled frame must not
        // bring a burst of them.
        if (static_cast<int32_t>(now - t.next_due) >= 0) {
            bool pending = false;
            for (const Event& e : queue)
                if (e.kind == EventKind::Timer && e.a == id) pending = true;
            if (!pending) post_event(Event{EventKind::Timer, id, 0, 0, 0});
            // Counts from now, not from the missed time: with an interval of 100 and a due time of
            // 1000 first seen at 1250, the next is 1350.
            t.next_due = now + t.interval;
        }
    }
}

void feed_all()
{
    pump_window_events();
    feed_event_script();
    feed_timers();
}

} // namespace

bool poll_event(Event& e)
{
    if (queue.empty()) feed_all();
    if (queue.empty()) return false;
    e = queue.front();
    queue.pop_front();
    return true;
}

// May fill the queue as a side effect, though it takes nothing out.
bool event_waiting()
{
    if (queue.empty()) feed_all();
    return !queue.empty();
}

void post_event(const Event& e) { queue.push_back(e); }

void post_quit(int code) { post_event(Event{EventKind::Quit, code, 0, 0, 0}); }

// Setting an id already in use restarts it with the new interval. The first event comes one full
// interval from now.
void set_timer(int id, uint32_t interval_ms)
{
    if (interval_ms == 0) interval_ms = 1;
    timers[id] = TimerState{interval_ms, tick_count() + interval_ms};
}

// A Timer event already queued for this id is still delivered.
void kill_timer(int id) { timers.erase(id); }

int virtual_key_from_sdl(int sdl_key)
{
    SDL_Keycode k = static_cast<SDL_Keycode>(sdl_key);
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1 + (k - SDLK_F1);
    // SDL places keypad 0 after keypad 9, so this range covers 1 to 9 and the table below handles
    // 0.
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return VK_NUMPAD0 + 1 + (k - SDLK_KP_1);
    // clang-format off
    static const struct { SDL_Keycode sdl; int vk; } table[] = {
        {SDLK_BACKSPACE, VK_BACK}, {SDLK_TAB, VK_TAB}, {SDLK_RETURN, VK_RETURN}, {SDLK_KP_ENTER, VK_RETURN},
        {SDLK_LSHIFT, VK_SHIFT}, {SDLK_RSHIFT, VK_SHIFT}, {SDLK_LCTRL, VK_CONTROL}, {SDLK_RCTRL, VK_CONTROL},
        {SDLK_LALT, VK_MENU}, {SDLK_RALT, VK_MENU}, {SDLK_PAUSE, VK_PAUSE}, {SDLK_CAPSLOCK, VK_CAPITAL},
        {SDLK_ESCAPE, VK_ESCAPE}, {SDLK_SPACE, VK_SPACE}, {SDLK_PAGEUP, VK_PRIOR}, {SDLK_PAGEDOWN, VK_NEXT},
        {SDLK_END, VK_END}, {SDLK_HOME, VK_HOME}, {SDLK_LEFT, VK_LEFT}, {SDLK_UP, VK_UP},
        {SDLK_RIGHT, VK_RIGHT}, {SDLK_DOWN, VK_DOWN}, {SDLK_PRINTSCREEN, VK_SNAPSHOT},
        {SDLK_INSERT, VK_INSERT}, {SDLK_DELETE, VK_DELETE}, {SDLK_KP_0, VK_NUMPAD0},
        {SDLK_KP_MULTIPLY, VK_MULTIPLY}, {SDLK_KP_PLUS, VK_ADD}, {SDLK_KP_MINUS, VK_SUBTRACT},
        {SDLK_KP_PERIOD, VK_DECIMAL}, {SDLK_KP_DIVIDE, VK_DIVIDE}, {SDLK_NUMLOCKCLEAR, VK_NUMLOCK},
        {SDLK_SCROLLLOCK, VK_SCROLL}, {SDLK_SEMICOLON, VK_OEM_1}, {SDLK_EQUALS, VK_OEM_PLUS},
        {SDLK_COMMA, VK_OEM_COMMA}, {SDLK_MINUS, VK_OEM_MINUS}, {SDLK_PERIOD, VK_OEM_PERIOD},
        {SDLK_SLASH, VK_OEM_2}, {SDLK_BACKQUOTE, VK_OEM_3}, {SDLK_LEFTBRACKET, VK_OEM_4},
        {SDLK_BACKSLASH, VK_OEM_5}, {SDLK_RIGHTBRACKET, VK_OEM_6}, {SDLK_QUOTE, VK_OEM_7},
    };
    // clang-format on
    for (const auto& e : table)
        if (e.sdl == k) return e.vk;
    return 0;
}

// A key that SDL can name but the mapping lacks also gives 0, so callers need only one test.
int virtual_key_from_name(const char* name)
{
    if (!name || !*name) return 0;
    SDL_Keycode k = SDL_GetKeyFromName(name);
    if (k == SDLK_UNKNOWN) return 0;
    return virtual_key_from_sdl(k);
}

void reset_events_for_tests()
{
    queue.clear();
    timers.clear();
}

} // namespace platform
