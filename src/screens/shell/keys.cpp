/*
 * Turns window messages into keyboard actions in two stages. window_procedure acts on Escape, the
 * modifiers and a few tutorial keys as they arrive, and queues key events in key_ring. Later
 * process_key_events drains that ring, or the keys of a played recording, and hands them to the
 * hot keys, the shared text editor or the current screen's handler. An open editor takes key
 * presses and characters before the screen does, though the function keys still act. A screen
 * change is asked for by setting requested_screen, and while one is under way further requests are
 * refused. The screenshot code at the end is reached through Shift+F12.
 */
#include "shell/keys.h"

#include "audio/sound.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "gamestate/calendar.h"
#include "gamestate/commands.h"
#include "gamestate/lockstep.h"
#include "groundbattle/grwar.h"
#include "info/tutorial.h"
#include "net/multipl.h"
#include "platform/crash.h"
#include "platform/events.h"
#include "platform/fs.h"
#include "platform/window.h"
#include "shell/console.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/routines.h"
#include "shell/topbar.h"
#include "spacebattle/spacewar.h"
#include "starmap/starmap.h"

#include <cstdio>
#include <cstring>

using namespace platform;

// Equal read and write indices mean an empty ring, so one slot stays unused: 20 entries hold at
// most 19 events.
KeyEventRing key_ring;
int current_key_code = 0;
uint8_t current_key_kind = 0;

uint8_t shift_down = 0, ctrl_down = 0, alt_down = 0;
uint8_t text_input_active = 0;
int text_input_purpose = 0;
// Points into memory of the field's owner. It needs room for text_input_max characters plus the
// ending zero, because the editor copies the edited text back whole.
char* text_input_buffer = nullptr;
int text_input_max = 0;
int text_input_cursor = 0;
// While set, the next typed character, Backspace or Delete first wipes the whole text. The arrows,
// Home, End, Enter and Escape just clear the flag and keep the text.
uint8_t text_input_replace = 0;
uint8_t text_input_background = 0;
int text_input_x = 0, text_input_y = 0, text_input_size = 0, text_input_colour = 0;
char console_line[CONSOLE_LINE_SIZE + 1] = {};
// 0 means no screen was noted yet; toggle_options_screen then falls back to the star map.
int options_return_screen = 0;
uint8_t options_from_menu = 0;
uint8_t options_from_battle = 0;
int screenshot_counter = 0;
int cheat_toggle_count = 0;

namespace {

// During playback the player's real Shift, Ctrl and Alt must not mix with the recorded input. The
// options screen is exempt, as it is in read_key_event.
bool modifier_input_ignored() { return mouse_playback_active && current_screen != SCREEN_OPTIONS; }

// Covers a change from its request until the new screen has been entered. Callers test it so that
// a second key cannot overwrite a request already made.
bool change_in_progress() { return screen_entering || screen_change_pending || requested_screen > 0; }

bool pause_allowed() { return !multiplayer_game && current_screen != SCREEN_MESSAGES && current_screen <= 12; }

bool colony_in_ground_battle()
{
    return current_screen == SCREEN_COLONY && is_ground_battle_running(current_planet) == 1;
}

// Presses and releases both come through here, so playback freezes the three flags. Window
// activation writes them directly and still zeroes them.
void set_modifier(int code, uint8_t value)
{
    if (modifier_input_ignored()) return;
    if (code == VK_SHIFT) shift_down = value;
    if (code == VK_CONTROL) ctrl_down = value;
    if (code == VK_MENU) alt_down = value;
}

bool is_modifier(int code) { return code == VK_SHIFT || code == VK_CONTROL || code == VK_MENU; }

// Purpose 1 marks the console: editor_key_down then runs the line on Enter instead of asking the
// screen. The limit is one less than the array's size, which leaves room for the ending zero.
void open_console_line()
{
    text_input_active = 1;
    text_input_purpose = 1;
    console_line[0] = 0;
    text_input_buffer = console_line;
    text_input_max = CONSOLE_LINE_SIZE;
    text_input_x = 274;
    text_input_y = 6;
    text_input_size = 2;
    text_input_colour = 3;
    text_input_cursor = 0;
    text_input_replace = 0;
}

// The buffer and purpose stay as they are, so the console line can still be read after closing.
void close_editor() { text_input_active = 0; }

// Runs as the key arrives, not from the ring. A playing video is stopped first; otherwise the
// screen's own escape handler decides, and if it is missing or returns false the options screen is
// toggled.
void on_escape_key()
{
    if (video_playing() && current_screen != SCREEN_MESSAGES) {
        if (video_wants_key_ring_cleared()) clear_key_queue();
        request_video_stop();
        return;
    }
    // With an editor open this press is left to editor_key_down, which gets it later from the
    // ring.
    if (text_input_active || change_in_progress()) return;
    // Kept so that a zone set by the escape handler can be told from one that was already there.
    int injected_before = injected_zone;
    const ScreenHandlers* h = screen_handlers(current_screen);
    if (current_screen == SCREEN_SETUP && !(h && h->escape)) {
        requested_screen = SCREEN_MAINMENU;
    } else if (!(h && h->escape && h->escape())) {
        // These four screens do not fall back to options; if their handler declines, Escape does
        // nothing more here.
        if (current_screen != SCREEN_MESSAGES && current_screen != SCREEN_MAINMENU && current_screen != SCREEN_IRC &&
            current_screen != SCREEN_SETUP)
            toggle_options_screen();
    }
    if (injected_zone != injected_before && injected_zone > 0) reset_top_bar_state();
}

// Takes n from 1 to 11, for F1 to F11. Each rule below may overrule from_ok as set before it, so
// their order matters: the battle test comes last and can still refuse a screen that passed the
// earlier ones.
void screen_switch_key(int n)
{
    if (change_in_progress()) return;
    bool from_ok = current_screen >= 1 && current_screen <= 12;
    if (current_screen == SCREEN_MESSAGES) from_ok = message_screen_may_leave();
    if (current_screen == SCREEN_OPTIONS) from_ok = !options_from_menu;
    // Options opened from a battle counts as the battle, or a single player could leave the fight
    // by going through options. Cheat mode and multiplayer lift this ban.
    bool battle_view = current_screen == SCREEN_BATTLE || colony_in_ground_battle() ||
                       (current_screen == SCREEN_OPTIONS && options_from_battle);
    if (battle_view && !multiplayer_game && !cheat_mode) from_ok = false;
    if (!from_ok || n == current_screen) return;
    // The messages byte is marked every frame, yet the top bar tells the player to press F10
    // for an unread message: then F10 opens the screen, or the message could never be read.
    bool announced = n == SCREEN_MESSAGES && has_unread_message();
    if (top_bar_unavailable[n] && !cheat_mode && !announced) return;
    if (n == 11 && !any_space_battle_active()) return;
    if (n == SCREEN_COLONY && tutorial_waited_event == 28) {
        // The lesson asks for a colony other than its main planet's: that one stays closed.
        if (tutorial_target_is_current_planet()) return;
        signal_tutorial_event(28);
    }
    requested_screen = n;
}

// Edits a copy of the buffer and writes it back through store. Backspace and Delete can shorten
// the text but never lengthen it, so writing back cannot outgrow the buffer here.
void editor_key_down(int code)
{
    std::string text = text_input_buffer ? text_input_buffer : "";
    int len = static_cast<int>(text.size());
    // The text may have become shorter than the cursor position since the last key.
    // std::string::erase throws when given a position past the end, so the cursor is brought into
    // range first.
    if (text_input_cursor > len) text_input_cursor = len;
    if (text_input_cursor < 0) text_input_cursor = 0;
    auto store = [&] {
        if (text_input_buffer) std::memcpy(text_input_buffer, text.c_str(), text.size() + 1);
    };
    switch (code) {
    case VK_BACK:
        if (text_input_replace) {
            text.clear();
            text_input_cursor = 0;
            text_input_replace = 0;
        } else if (text_input_cursor > 0) {
            text.erase(static_cast<size_t>(text_input_cursor - 1), 1);
            text_input_cursor--;
        }
        store();
        break;
    case VK_DELETE:
        // After the wipe both the cursor and the length are 0, so the test below fails and nothing
        // further is erased.
        if (text_input_replace) {
            text.clear();
            text_input_cursor = 0;
            text_input_replace = 0;
        }
        if (text_input_cursor < static_cast<int>(text.size())) text.erase(static_cast<size_t>(text_input_cursor), 1);
        store();
        break;
    case VK_LEFT:
        text_input_replace = 0;
        if (text_input_cursor > 0) text_input_cursor--;
        break;
    case VK_RIGHT:
        text_input_replace = 0;
        if (text_input_cursor < len) text_input_cursor++;
        break;
    case VK_HOME:
        text_input_replace = 0;
        text_input_cursor = 0;
        break;
    case VK_END:
        text_input_replace = 0;
        text_input_cursor = len;
        break;
    case VK_RETURN: {
        text_input_replace = 0;
        if (text_input_purpose == 1) {
            // Closed before the command runs, so that a text field opened by the command would
            // stay open.
            close_editor();
            if (console_line[0]) run_console_command(console_line);
            break;
        }
        // The tutorial is told before the screen handles Enter, because the handler may close or
        // change the field and its purpose.
        if (current_screen == SCREEN_STARMAP) {
            if (text_input_purpose == 22) signal_tutorial_event(4);
            if (text_input_purpose == 21) signal_tutorial_event(3);
        }
        const ScreenHandlers* h = screen_handlers(current_screen);
        // True from editor_key means the screen dealt with the key and the editor stays as the
        // handler left it. False, or no handler, closes it.
        if (!(h && h->editor_key && h->editor_key(VK_RETURN))) close_editor();
        break;
    }
    case VK_ESCAPE: {
        text_input_replace = 0;
        if (change_in_progress()) break;
        if (text_input_purpose == 1) {
            close_editor();
            break;
        }
        if (current_screen == SCREEN_SETUP) {
            requested_screen = SCREEN_MAINMENU;
            break;
        }
        // Escape leaves the editor open on this screen.
        if (current_screen == SCREEN_IRC) break;
        const ScreenHandlers* h = screen_handlers(current_screen);
        if (!(h && h->editor_key && h->editor_key(VK_ESCAPE))) close_editor();
        break;
    }
    default: break; // every other key is dropped while editing
    }
}

void editor_character(unsigned char c)
{
    // Control characters such as Backspace (8) and Enter (13) are dropped, as editor_key_down acts
    // on the matching key presses.
    if (c < 32 || c == 129) return;
    // Fields with this purpose take ASCII letters, digits and underscores, and a space becomes an
    // underscore: "my fleet 2" ends up as "my_fleet_2". The test stands before the replace step,
    // so a refused character does not wipe the old text.
    if (text_input_purpose == 152) {
        if (c == ' ') c = '_';
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return;
    }
    if (!text_input_buffer) return;
    std::string text = text_input_buffer;
    if (text_input_replace) {
        text.clear();
        text_input_cursor = 0;
        text_input_replace = 0;
    }
    if (text_input_cursor > static_cast<int>(text.size())) text_input_cursor = static_cast<int>(text.size());
    // Typing inside a full text pushes out its last character: with a limit of 4, "abcd" and the
    // cursor at 1, X gives "aXbcd", cut to "aXbc". At the end of a full text the character is
    // dropped.
    if (text_input_cursor < text_input_max) {
        text.insert(static_cast<size_t>(text_input_cursor), 1, static_cast<char>(c));
        text_input_cursor++;
        if (static_cast<int>(text.size()) > text_input_max) text.resize(static_cast<size_t>(text_input_max));
    }
    std::memcpy(text_input_buffer, text.c_str(), text.size() + 1);
}

// True lets character_event pass M on to the current screen; false swallows it.
bool m_passed_on()
{
    if (current_screen == SCREEN_MESSAGES || current_screen > 13 || requested_screen > 0) return true;
    bool battle_view = current_screen == SCREEN_BATTLE || colony_in_ground_battle() ||
                       (current_screen == SCREEN_OPTIONS && (options_from_menu || options_from_battle));
    return battle_view && !multiplayer_game && !cheat_mode;
}

// Characters reach the screen with key code 0, which tells them apart from key presses, sent with
// character 0.
void character_event(int code)
{
    unsigned char c = static_cast<unsigned char>(code);
    if (text_input_active) {
        editor_character(c);
        return;
    }
    switch (c) {
    case 'o':
    case 'O':
        if (current_screen != SCREEN_MESSAGES || message_screen_may_leave()) toggle_options_screen();
        return;
    case 'p':
    case 'P':
        if (pause_allowed()) game_paused = !game_paused;
        return;
    case 'v':
    // The character is swallowed, but the V key press still reaches the screen through
    // key_down_event.
    case 'V': return;
    case '`':
        if (current_screen > 13) break;
        if (current_screen <= 12 && (debug_mode || multiplayer_game)) open_console_line();
        return;
    case 'm':
    case 'M':
        if (m_passed_on()) break;
        return;
    default: break;
    }
    dispatch_key_to_screen(0, c, true);
}

void key_down_event(int code)
{
    // Stands before the editor test, so function keys switch screens even while text is being
    // typed. The key then also goes on to the editor or the screen.
    if (code >= VK_F1 && code <= VK_F11) screen_switch_key(code - VK_F1 + 1);
    if (code == VK_F12) {
        // Ctrl is tested first: with Ctrl held no screenshot is taken, even if Shift is down or
        // debug mode is off.
        if (ctrl_down) {
            if (debug_mode) {
                close_log_files();
                raise_breakpoint();
            }
        } else if (shift_down) {
            take_screenshot();
        } else if (debug_mode) {
            cheat_mode = !cheat_mode;
            cheat_toggle_count++;
            const char* text = cheat_mode ? "enabled cheat mode" : "disabled cheat mode";
            // The length includes the ending zero: "enabled cheat mode" has 18 characters and goes
            // out as 19 bytes.
            Multi_Send(CMD_DEBUG_NOTICE, EN, static_cast<int>(std::strlen(text) + 1), text, 0);
        }
    }
    if (text_input_active) {
        editor_key_down(code);
        return;
    }
    switch (code) {
    case VK_RETURN:
        // Enter still reaches the screen after opening the console. This press cannot close the
        // new line at once, since the editor test above has already been passed.
        if ((debug_mode || multiplayer_game) && current_screen <= 12) open_console_line();
        dispatch_key_to_screen(code, 0, true);
        return;
    case VK_SPACE:
        if (pause_allowed() && game_speed_locked == 0) game_paused = !game_paused;
        return;
    case '0':
        clear_debug_histogram();
        init_measure = 1;
        return;
    case '1':
    case '2':
    case '3':
        // The digit's code minus '0' is the speed, 1 to 3. Choosing a speed also ends a pause.
        if (pause_allowed() && game_speed_locked == 0) {
            play_cue(10);
            set_game_speed(code - '0');
            game_paused = 0;
        }
        return;
    default: dispatch_key_to_screen(code, 0, true);
    }
}

void window_key_down(int code)
{
    // While players are awaited, key presses other than F12 are dropped. The modifiers are still
    // followed, because Shift+F12 and Ctrl+F12 depend on them.
    if (!not_waiting_for_players() && code != VK_F12) {
        if (is_modifier(code)) set_modifier(code, 1);
        return;
    }
    // Queued before the special cases, so their early returns do not take the key away from
    // process_key_events.
    put_key_event(code, KEY_DOWN);
    if (!text_input_active) {
        bool tutorial = tutorial_script_running || tutorial_guided_running;
        if (code == VK_MULTIPLY && debug_mode && (tutorial || mouse_playback_active)) {
            end_tutorial(1);
            return;
        }
        if (code == 'T' && tutorial) {
            toggle_tutorial_text_window();
            return;
        }
        if (code == 'R') return;
        // During playback read_key_event leaves the ring alone, so a queued O would have no
        // effect; the toggle is therefore made here at once.
        if (code == 'O' && tutorial) {
            if (!top_bar_unavailable[SCREEN_OPTIONS]) toggle_options_screen();
            return;
        }
    }
    if (code == VK_ESCAPE) {
        on_escape_key();
        return;
    }
    // The flags change on arrival while the keys wait in the ring, so key_down_event sees the
    // modifiers as they are when it runs, not as they were at the press.
    if (is_modifier(code)) set_modifier(code, 1);
}

} // namespace

void window_procedure(const Event& e)
{
    switch (e.kind) {
    case EventKind::Activate:
        if (e.a) {
            window_active = 1;
            clip_cursor(&game_cursor_clip);
            // Releases made while another window had the focus may never be reported here; without
            // this reset a key or button could seem held for good.
            shift_down = ctrl_down = alt_down = 0;
            raw_button_down = raw_left_down = raw_right_down = 0;
        } else {
            window_active = 0;
            clip_cursor(&saved_cursor_clip);
        }
        break;
    case EventKind::Close:
        if (!window_exists()) break; // a second close request while the window goes
        handle_close_message();
        window_destroy(); // the default processing destroys the window
        break;
    case EventKind::Destroy: handle_destroy_message(); break;
    case EventKind::KeyDown: window_key_down(e.a); break;
    case EventKind::KeyUp:
        // Done even while players are awaited, or a modifier released during the wait would stay
        // set.
        if (is_modifier(e.a)) set_modifier(e.a, 0);
        if (not_waiting_for_players()) put_key_event(e.a, KEY_UP);
        break;
    case EventKind::Char:
        if (not_waiting_for_players()) put_key_event(e.a, KEY_CHAR);
        break;
    case EventKind::MouseMove: mouse_moved(e.x, e.y); break;
    case EventKind::LeftDown:
    case EventKind::RightDown:
        // The position comes from the mouse-move messages alone.
        mouse_button(e.kind == EventKind::LeftDown, true);
        break;
    case EventKind::LeftUp:
    case EventKind::RightUp: mouse_button(e.kind == EventKind::LeftUp, false); break;
    default: break;
    }
}

bool put_key_event(int code, uint8_t kind)
{
    // The index wraps: after slot 19 comes (19 + 1) % 20 = 0. If that slot is the read position
    // the ring is full, and storing would make it look empty.
    int next = (key_ring.write + 1) % KEY_RING_SIZE;
    if (next == key_ring.read) return false;
    key_ring.entries[key_ring.write] = KeyEvent{code, kind};
    key_ring.write = next;
    return true;
}

// Delivers one event in current_key_code and current_key_kind, and returns false when none is
// left. Playback takes events from the input record, otherwise they come from the ring.
bool read_key_event()
{
    // Before its first recording plays (index -1) the tutorial leaves the keys to the player.
    if (mouse_playback_active && current_screen != SCREEN_OPTIONS && recording_index != -1) {
        InputRecord* r = current_input_record();
        if (!r) return false;
        // A record holds up to four events, and code 0 marks a free slot. Zeroing the slot taken
        // lets repeated calls hand out the rest in order.
        for (int i = 0; i < 4; ++i)
            if (r->key_codes[i] != 0) {
                current_key_code = r->key_codes[i];
                current_key_kind = r->key_kinds[i];
                r->key_codes[i] = 0;
                return true;
            }
        return false;
    }
    if (key_ring.read == key_ring.write) return false;
    // While recording, the event is copied into the first free slot of the record before it is
    // delivered. Without has_keys the slots may hold old codes and are cleared first. A fifth
    // event for one record is not stored but still acts.
    if (mouse_recording_active) {
        if (InputRecord* r = current_input_record()) {
            if (!r->has_keys)
                for (int& c : r->key_codes) c = 0;
            for (int i = 0; i < 4; ++i)
                if (r->key_codes[i] == 0) {
                    r->key_codes[i] = key_ring.entries[key_ring.read].code;
                    r->key_kinds[i] = key_ring.entries[key_ring.read].kind;
                    break;
                }
            r->has_keys = 1;
        }
    }
    current_key_code = key_ring.entries[key_ring.read].code;
    current_key_kind = key_ring.entries[key_ring.read].kind;
    key_ring.read = (key_ring.read + 1) % KEY_RING_SIZE;
    return true;
}

void clear_key_queue() { key_ring.read = key_ring.write; }

// Each event sees the state left by the one before it: if Enter opens the console, characters
// queued behind it go into that line.
void process_key_events()
{
    while (read_key_event()) {
        switch (current_key_kind) {
        case KEY_DOWN: key_down_event(current_key_code); break;
        case KEY_UP: dispatch_key_to_screen(current_key_code, 0, false); break;
        case KEY_CHAR: character_event(current_key_code); break;
        default: break;
        }
    }
}

void dispatch_key_to_screen(int code, int character, bool down)
{
    const ScreenHandlers* h = screen_handlers(current_screen);
    if (h && h->key) h->key(code, character, down);
}

void toggle_options_screen()
{
    if (top_bar_unavailable[SCREEN_OPTIONS]) return;
    if (options_return_screen == 0) options_return_screen = SCREEN_STARMAP;
    int back = options_return_screen;
    if (current_screen > 13) return;
    // Options stays open when the noted screen is 12 or above.
    if (current_screen == SCREEN_OPTIONS && (back == 12 || back == 13 || back >= 14)) return;
    if (change_in_progress()) return;
    if (current_screen != SCREEN_OPTIONS) {
        requested_screen = SCREEN_OPTIONS;
    } else if (back == SCREEN_BATTLE) {
        requested_screen = SCREEN_STARMAP;
        set_star_map_pending_switch(SCREEN_BATTLE);
    } else {
        requested_screen = back;
    }
}

std::string encode_screenshot_bmp(uint32_t (*pixel)(int x, int y))
{
    std::string out;
    // The size is 54 header bytes + 640 * 480 * 3 = 921600 pixel bytes + 2 padding bytes = 921656.
    out.reserve(921656);
    // The low byte goes first, as the BMP format wants, whatever the machine's own byte order.
    auto u16 = [&](uint32_t v) {
        out.push_back(static_cast<char>(v & 255));
        out.push_back(static_cast<char>((v >> 8) & 255));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xffff);
        u16(v >> 16);
    };
    out += "BM";
    u32(921656);
    u32(0);
    u32(54);
    u32(40);
    u32(640);
    u32(480);
    u16(1);
    u16(24);
    u32(0);
    u32(0);
    u32(2834);
    u32(2834);
    u32(0);
    u32(0);
    int w = display_width, h = display_height;
    // Rows run bottom-up because the header gives a positive height. A row is 640 * 3 = 1920
    // bytes, a multiple of 4, so it needs no padding. The scaling maps edges to edges: at a width
    // of 800, x = 639 reads column 799 and x = 320 reads column 400.
    for (int y = 479; y >= 0; --y)
        for (int x = 0; x < 640; ++x) {
            // Virtual positions of the 640x480 space in the display mode's pixels.
            uint32_t p = pixel(x * (w - 1) / 639, y * (h - 1) / 479);
            out.push_back(static_cast<char>((p >> 16) & 255));
            out.push_back(static_cast<char>((p >> 8) & 255));
            out.push_back(static_cast<char>(p & 255));
        }
    // Two bytes of padding make the file as long as its header's size field says.
    out.append(2, '\0');
    return out;
}

// The back buffer must be locked while pixels are read, and is released before the slower file
// work.
bool take_screenshot()
{
    if (!lock_back_buffer()) {
        sys_log("Screenshot: the back buffer cannot be read; nothing written");
        std::fprintf(stderr, "screenshot: the back buffer cannot be read; nothing written\n");
        return false;
    }
    std::string data = encode_screenshot_bmp(read_screen_pixel);
    unlock_back_buffer();
    char name[32];
    // The number is used up even if the file cannot be created, so the next try gets a new name.
    // An existing file of the same name is overwritten.
    std::snprintf(name, sizeof name, "grab%03d.bmp", screenshot_counter++);
    FILE* f = std::fopen(name, "wb");
    if (!f) {
        sys_log("Screenshot: cannot create %s", name);
        return false;
    }
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose stands before the && so that the file is closed even after a short write. A failed
    // close counts as a failure, since buffered data may be lost in it.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) sys_log("Screenshot: cannot write %s", name);
    return ok;
}
