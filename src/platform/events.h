// The window's message queue: the messages the game's window procedure handles.
// Keys arrive as the virtual-key codes below, characters as cp1252 bytes, mouse positions
// in pixels of the display mode.
#pragma once
#include <cstdint>

namespace platform {

// clang-format off
enum class EventKind : uint8_t {
    None,
    Activate,    // a = 1 active, 0 inactive
    Close,       // the window's close button
    Destroy,     // the window is being destroyed
    Quit,        // a = exit code; the message pump ends
    KeyDown,     // a = virtual-key code
    KeyUp,       // a = virtual-key code
    Char,        // a = cp1252 byte
    MouseMove,   // x, y
    LeftDown,    // x, y
    LeftUp,
    RightDown,
    RightUp,
    Timer,       // a = timer id
    Socket,      // a = socket id, b = notification (close, connect, accept, out-of-band)
};
// clang-format on

struct Event {
    EventKind kind = EventKind::None;
    int a = 0;
    int b = 0;
    int x = 0;
    int y = 0;
};

// Takes the next waiting event; false when none waits. Feeds the OT2_EVENTS script and
// the due timers into the queue first.
bool poll_event(Event& e);
// Whether an event waits (without taking it).
bool event_waiting();
// Puts an event at the end of the queue.
void post_event(const Event& e);
void post_quit(int code);

// Window timers: an event of kind Timer with the id every `interval_ms` on the program
// clock until killed.
void set_timer(int id, uint32_t interval_ms);
void kill_timer(int id);

// Virtual-key code of an SDL key code; 0 for keys the game does not know.
int virtual_key_from_sdl(int sdl_key);
// Virtual-key code of an SDL key name ("Escape", "F12", "A", "Left Shift"); 0 when unknown.
int virtual_key_from_name(const char* name);

// Drops every waiting event and timer (tests).
void reset_events_for_tests();

// Virtual-key codes used by the game.
// clang-format off
enum VirtualKey : int {
    VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12,
    VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
    VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
    VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
    // '0'..'9' are 0x30..0x39, 'A'..'Z' are 0x41..0x5A
    VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SEPARATOR = 0x6C, VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F11 = 0x7A, VK_F12 = 0x7B,
    VK_NUMLOCK = 0x90, VK_SCROLL = 0x91,
    VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE,
    VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE,
};
// clang-format on

} // namespace platform
