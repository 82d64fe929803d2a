// Window procedure and keyboard: the key event ring, the global hot keys, the one-line
// text editor shared by all text fields and the console, and the screenshot.
#pragma once
#include <cstdint>
#include <string>

namespace platform {
struct Event;
}

constexpr int KEY_RING_SIZE = 20;
enum KeyEventKind : uint8_t { KEY_CHAR = 0, KEY_DOWN = 1, KEY_UP = 2 };

struct KeyEvent {
    int32_t code;
    uint8_t kind;
};
struct KeyEventRing {
    KeyEvent entries[KEY_RING_SIZE];
    int read = 0;
    int write = 0;
};
extern KeyEventRing key_ring;
extern int current_key_code;
extern uint8_t current_key_kind;

extern uint8_t shift_down, ctrl_down, alt_down;
extern uint8_t text_input_active;
extern int text_input_purpose;
extern char* text_input_buffer;
extern int text_input_max;
extern int text_input_cursor;
extern uint8_t text_input_replace;
// The field's owner asks for a dark box behind the text.
extern uint8_t text_input_background;
extern int text_input_x, text_input_y, text_input_size, text_input_colour;
constexpr int CONSOLE_LINE_SIZE = 52;
extern char console_line[CONSOLE_LINE_SIZE + 1];
extern int options_return_screen;
extern uint8_t options_from_menu;
extern uint8_t options_from_battle;
extern int screenshot_counter;
extern int cheat_toggle_count;

// The window's messages: keys, characters, mouse, activation, close and timers.
void window_procedure(const platform::Event& e);

// Puts an event into the ring; false when the ring is full (the event is dropped).
bool put_key_event(int code, uint8_t kind);
bool read_key_event();
void clear_key_queue();
void process_key_events();
void dispatch_key_to_screen(int code, int character, bool down);
void toggle_options_screen();

// Writes "grab%03d.bmp" from the back buffer; false when nothing could be written.
bool take_screenshot();
// The 54-byte header and rows (bottom-up, blue green red) of a 640x480 24-bit picture,
// from a pixel source giving 0x00BBGGRR at a virtual position.
std::string encode_screenshot_bmp(uint32_t (*pixel)(int x, int y));
