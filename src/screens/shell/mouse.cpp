/*
 * Turns mouse messages and recorded input into one mouse state per pass, and finds which screen
 * zone lies under the cursor. The message handlers and the recorder write the raw variables;
 * latch_mouse_state then copies them to the latched ones and derives the press and release edges
 * from the previous latch. Zones live in one shared table, which screens address by a local number
 * 30 below the table index. The hit test compares that table with the latched position, so its
 * answer belongs to the last latch and not to the newest message.
 */
#include "shell/mouse.h"

#include "display/grafika.h"
#include "info/tutorial.h"
#include "platform/window.h"
#include "base/file.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "base/routines.h"
#include "base/switches.h"

#include <cstdlib>
#include <cstring>

MouseZone mouse_zones[MOUSE_ZONE_TABLE];
int mouse_zone_count = 0;
uint8_t mouse_mask_enabled = 0;

int cursor_x = 0, cursor_y = 0;
uint8_t raw_button_down = 0, raw_left_down = 0, raw_right_down = 0;
int button_event_count = 0;
int left_press_x = 0, left_press_y = 0, right_press_x = 0, right_press_y = 0;


namespace {

struct RawSnapshot {
    int x, y;
    uint8_t any, left, right;
};
// The state just before the latest button message, taken only when an earlier message is still
// waiting for the latch.
RawSnapshot snapshot{};

// Maps a screen's zone number to its record: zone 1 is record 31, and zone 124 is record 154, the
// last one.
MouseZone& zone(int n)
{
    int index = n + 30;
    if (index < 0 || index >= MOUSE_ZONE_TABLE) {
        // Callers keep to the table; an index outside it lands on the unused record 0.
        return mouse_zones[0];
    }
    return mouse_zones[index];
}

// Playback drops real mouse messages so that they cannot overwrite the recorded state. The options
// screen still takes them, because step_input_recording applies no records there.
bool input_ignored() { return mouse_playback_active && current_screen != SCREEN_OPTIONS; }

void take_snapshot() { snapshot = RawSnapshot{cursor_x, cursor_y, raw_button_down, raw_left_down, raw_right_down}; }

} // namespace

// Fills the record but leaves mouse_zone_count alone. The hit test looks no further than that
// count, so the caller has to set it as well.
void define_mouse_zone(int n, int colour_key, int x, int y, int width, int height, const char* tooltip, int kind,
                       int flags)
{
    if (!tooltip) tooltip = "";
    // The buffer holds 99 characters and the terminator. Longer table texts are cut by
    // zone_tooltip_text before they get here.
    if (!(std::strlen(tooltip) < MOUSESZOVEGHOSSZ))
        assertion_failed(__FILE__, __LINE__, "strlen(szoveg)<MOUSESZOVEGHOSSZ");
    MouseZone& z = zone(n);
    z.x = x;
    z.y = y;
    z.width = width;
    z.height = height;
    std::strcpy(z.tooltip, tooltip);
    z.kind = static_cast<uint8_t>(kind);
    z.flags = flags;
    z.colour_key = colour_key;
}

void define_rect_zones(std::initializer_list<RectZone> zones, int text_group)
{
    for (const RectZone& z : zones)
        define_mouse_zone(z.n, 0, z.x, z.y, z.w, z.h, zone_tooltip_text(text_group, 1, z.tip).c_str(), 0, 1);
}

std::string zone_tooltip_text(int group, int section, int entry)
{
    std::string t = get_text(group, section, entry);
    if (t.size() >= MOUSESZOVEGHOSSZ) t.resize(MOUSESZOVEGHOSSZ - 1);
    return t;
}

void set_mouse_zone_text(int n, const char* text)
{
    MouseZone& z = zone(n);
    std::strncpy(z.tooltip, text ? text : "", MOUSESZOVEGHOSSZ - 1);
    // strncpy writes no terminator when the text fills the whole limit, so the last byte is set by
    // hand.
    z.tooltip[MOUSESZOVEGHOSSZ - 1] = 0;
}

void move_mouse_zone(int n, int x, int y, int width, int height)
{
    MouseZone& z = zone(n);
    z.x = x;
    z.y = y;
    // A negative width or height keeps the old size, so a zone can be moved without knowing how
    // large it is.
    if (width >= 0) z.width = width;
    if (height >= 0) z.height = height;
}

void clear_mouse_zones(int a, int b)
{
    for (int n = a; n <= b; ++n) {
        MouseZone& z = zone(n);
        // A rectangle of zero size matches no position, so a rectangle zone cannot be hit until it
        // is defined again, although flags 1 leaves it enabled.
        z.x = z.y = z.width = z.height = 0;
        z.tooltip[0] = 0;
        z.kind = 0;
        z.flags = 1;
    }
}

// Bit 64 marks a zone as disabled and leaves the cursor picture in the low digits intact: flags 1
// become 65, and enabling turns them back into 1.
void disable_mouse_zone(int n) { zone(n).flags |= 0x40; }
void enable_mouse_zone(int n) { zone(n).flags &= 0xBF; }
void disable_mouse_zones(int a, int b)
{
    for (int n = a; n <= b; ++n) disable_mouse_zone(n);
}
void enable_mouse_zones(int a, int b)
{
    for (int n = a; n <= b; ++n) enable_mouse_zone(n);
}
void set_mouse_zone_enabled(int n, bool flag)
{
    if (flag)
        enable_mouse_zone(n);
    else
        disable_mouse_zone(n);
}
bool is_mouse_zone_enabled(int n) { return (zone(n).flags & 0x40) == 0; }

// Takes a table index as hit_test_mouse_zones returns it, without the shift of 30 that the other
// zone functions add.
const MouseZone& mouse_zone_record(int z)
{
    if (z < 0 || z >= MOUSE_ZONE_TABLE) return mouse_zones[0];
    return mouse_zones[z];
}

// Returns a table index, so a screen's zone 1 comes back as 31; 0 means that nothing was hit.
int hit_test_mouse_zones()
{
    // Stays at -1 without a mask map or with the cursor off the 640x480 area, and then no
    // colour-keyed zone can match.
    int mask = -1;
    if (mouse_mask_enabled && mouse_mask_map.pixels && mouse_x >= 0 && mouse_x <= 639 && mouse_y >= 0 && mouse_y <= 479)
        mask = mouse_mask_map.pixels[static_cast<size_t>(mouse_y) * mouse_mask_map.pitch +
                                     static_cast<size_t>(mouse_x) * mouse_mask_map.bytes_per_pixel];
    int top = mouse_zone_count + 30;
    if (top >= MOUSE_ZONE_TABLE) top = MOUSE_ZONE_TABLE - 1;
    int hit = 0;
    for (int n = top; n >= 1; --n) {
        const MouseZone& z = mouse_zones[n];
        if (z.flags >= 64) continue;
        bool match;
        if (z.colour_key != 0)
            match = mask >= 0 && mask == z.colour_key;
        else
            match = z.x <= mouse_x && mouse_x <= z.x + z.width - 1 && z.y <= mouse_y && mouse_y <= z.y + z.height - 1;
        // The scan runs downwards and keeps overwriting the hit, so the lowest number wins where
        // zones overlap. Small zones therefore need lower numbers than the panels behind them.
        if (match) hit = n;
    }
    return hit;
}

void draw_mouse_zones_debug()
{
    if (!debug_switches.zone_overlay) return;
    int top = mouse_zone_count + 30;
    if (top >= MOUSE_ZONE_TABLE) top = MOUSE_ZONE_TABLE - 1;
    int centres[MOUSE_ZONE_TABLE];
    int under_cursor = 0;
    for (int n = 1; n <= top; ++n) {
        const MouseZone& z = mouse_zones[n];
        if ((z.flags & 0x40) || z.colour_key != 0) continue;
        draw_rect_outline(z.x, z.y, z.width, z.height, 6);
        draw_number(n, z.x + 2, z.y + 2, 5, 1, 4, 6);
        // The closed rectangle, edges included (the hit test stops one unit short).
        if (z.x <= mouse_x && mouse_x <= z.x + z.width && z.y <= mouse_y && mouse_y <= z.y + z.height)
            centres[under_cursor++] = z.x + z.width / 2;
    }
    draw_number(mouse_x, mouse_x + 20, mouse_y, 4, 1, 4, 6);
    draw_number(mouse_y, mouse_x + 20, mouse_y + 8, 4, 1, 4, 6);
    for (int i = 0; i < under_cursor; ++i) draw_number(centres[i], mouse_x + 20, mouse_y + 16 + 8 * i, 4, 1, 4, 2);
}

void latch_mouse_state()
{
    // Must come before the copy below, while mouse_x and mouse_y still hold the previous latch. A
    // shift of one pixel does not count as movement.
    if (std::abs(mouse_x - cursor_x) > 1 || std::abs(mouse_y - cursor_y) > 1) last_mouse_move_time = clock_now;
    uint8_t was_any = mouse_button_down, was_left = mouse_left_down, was_right = mouse_right_down;
    bool recorder = mouse_recording_active || mouse_playback_active;
    // While the recorder is active the raw state is used instead, which is also what the recorder
    // stores in its records.
    if (button_event_count > 1 && (!recorder || current_screen == SCREEN_OPTIONS)) {
        // A press and a release within one pass: the press now, the release next pass.
        mouse_x = snapshot.x;
        mouse_y = snapshot.y;
        mouse_button_down = snapshot.any;
        mouse_left_down = snapshot.left;
        mouse_right_down = snapshot.right;
    } else {
        mouse_x = cursor_x;
        mouse_y = cursor_y;
        mouse_button_down = raw_button_down;
        mouse_left_down = raw_left_down;
        mouse_right_down = raw_right_down;
    }
    button_event_count = 0;
    // Follows the two buttons together: pressing the right one while the left is held changes
    // nothing here and shows only in mouse_right_pressed.
    mouse_buttons_changed = was_any != mouse_button_down;
    mouse_pressed = !was_any && mouse_button_down;
    mouse_released = was_any && !mouse_button_down;
    mouse_left_pressed = !was_left && mouse_left_down;
    mouse_left_released = was_left && !mouse_left_down;
    mouse_right_pressed = !was_right && mouse_right_down;
    mouse_right_released = was_right && !mouse_right_down;
    if (!mouse_button_down) mouse_all_released = 1;
}

void set_mouse_position(int x, int y, bool move)
{
    cursor_x = x;
    cursor_y = y;
    if (move) platform::window_warp_mouse(x, y);
}

void clear_mouse_mask_map() { mouse_mask_map = MouseMaskMap{}; }

void mouse_moved(int x, int y)
{
    if (input_ignored()) return;
    cursor_x = x;
    cursor_y = y;
}

void mouse_button(bool left, bool down)
{
    if (input_ignored()) return;
    // The first message since the latch finds a count of 0 and takes no snapshot. A release after
    // a press finds 1 and saves the pressed state before line by line it is undone below, so a
    // fast click is not lost.
    if (button_event_count > 0) take_snapshot();
    button_event_count++;
    if (down) {
        (left ? raw_left_down : raw_right_down) = 1;
        raw_button_down = 1;
        zone_hold = 0;
        if (left) {
            left_press_x = mouse_x;
            left_press_y = mouse_y;
        } else {
            right_press_x = mouse_x;
            right_press_y = mouse_y;
        }
    } else {
        (left ? raw_left_down : raw_right_down) = 0;
        // Some button is still down if the other one is.
        raw_button_down = left ? raw_right_down : raw_left_down;
    }
}

InputRecord* current_input_record()
{
    if (!input_recording || recording_index < 0) return nullptr;
    if (mouse_recording_active && recording_index < INPUT_RECORDING_CAPACITY) return &input_recording[recording_index];
    if (mouse_playback_active && recording_index < input_recording_length) return &input_recording[recording_index];
    return nullptr;
}

void step_input_recording()
{
    if (!mouse_recording_active && !mouse_playback_active) return;
    bool options = current_screen == SCREEN_OPTIONS;
    // Moves at most one record for each change of the step counter, however often this is called
    // within a step.
    if (input_step_counter != recording_last_step && !options) {
        // A full recording stays on its last record. Playback also takes the else branch, which
        // lets go of the buttons; the current record sets them again further down, and past the
        // end they stay up.
        if (mouse_recording_active && recording_index < INPUT_RECORDING_CAPACITY - 1)
            recording_index++;
        else
            raw_button_down = raw_left_down = raw_right_down = 0;
        if (mouse_playback_active && recording_index != -1 && recording_index != input_recording_length)
            recording_index++;
        recording_last_step = input_step_counter;
    }
    if (mouse_recording_active) {
        // Shift with both buttons held ends the recording and saves it.
        if (shift_down && raw_left_down && raw_right_down) {
            save_mouse_recording();
            return;
        }
        InputRecord* r = current_input_record();
        if (!r) return;
        r->cursor_x = cursor_x;
        r->cursor_y = cursor_y;
        r->any_down = raw_button_down;
        r->left_down = raw_left_down;
        r->right_down = raw_right_down;
        // One bit per key: Alt and Ctrl together give 1 + 4 = 5. Playback takes the same bits
        // apart.
        r->modifiers = static_cast<uint8_t>((alt_down ? 1 : 0) | (shift_down ? 2 : 0) | (ctrl_down ? 4 : 0));
        r->has_keys = 0;
        return;
    }
    if (options) return;
    // Playback has not started, has run out, or has no buffer.
    if (recording_index == -1 || recording_index == input_recording_length || !input_recording) {
        // Parked where the next latch of the mouse state finds it too.
        cursor_x = mouse_x = 320;
        cursor_y = mouse_y = 200;
        mouse_button_down = mouse_left_down = mouse_right_down = 0;
        cursor_frame = -2;
        return;
    }
    const InputRecord& r = input_recording[recording_index];
    cursor_x = r.cursor_x;
    cursor_y = r.cursor_y;
    raw_button_down = r.any_down;
    raw_left_down = r.left_down;
    raw_right_down = r.right_down;
    if (r.left_down) {
        left_press_x = mouse_x;
        left_press_y = mouse_y;
    }
    if (r.right_down) {
        right_press_x = mouse_x;
        right_press_y = mouse_y;
    }
    alt_down = (r.modifiers & 1) != 0;
    shift_down = (r.modifiers & 2) != 0;
    ctrl_down = (r.modifiers & 4) != 0;
    platform::window_warp_mouse(r.cursor_x, r.cursor_y);
}
