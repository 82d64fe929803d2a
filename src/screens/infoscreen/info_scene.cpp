// Screen 9's 3D scene: set-up, the per-frame scene pass, button presses, row models and lights.
#include "infoscreen/info_scene.h"

#include "infoscreen/info_screen.h"

#include "display/ddutil.h"
#include "display/grafika.h"
#include "display/panels.h"
#include "display/render_state.h"
#include "empire/diplomac.h"
#include "engine3d/models.h"
#include "engine3d/screen_layers.h"
#include "engine3d/texcache.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/planets.h"
#include "gamestate/selection.h"
#include "info/info.h"
#include "platform/crt_random.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/screen_state.h"
#include "shell/topbar.h"
#include "starmap/screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Builds and draws the information screen's 3D scene, whose handles and animation state live
// together in info_scene. setup_info_scene must run first: it loads the frame, finds the buttons
// and tabs inside it by sub-box path, and loads the row models. draw_info_scene then places the
// models, reacts to clicks on them, advances the button press, renders, and recolours the tab
// lights. Between frames, fly_info_row, step_info_row_flights and spin_info_rows change positions
// and rotations in the rows, which place_row_models copies to the boxes.
InfoSceneState info_scene;

namespace {

// A reference to the one shared object, so assigning a fresh InfoSceneState to it resets what
// other files see as info_scene.
InfoSceneState& sc = info_scene;

// Only the first `length` entries of the path count; the zeros after them are padding, not sub-box
// numbers. The depth is in the units set_box_position takes.
struct ButtonDef {
    int path[4];
    int length;
    float z;
};

// Paths from the frame's root box and rest depths of the frame's pressable buttons.
constexpr ButtonDef BUTTONS[INFO_FRAME_BUTTONS] = {
    {{1, 1}, 2, 594.882f},       {{1, 2}, 2, 363.387f},       {{1, 3}, 2, 133.056f},      {{1, 4}, 2, -98.439f},
    {{1, 5}, 2, -321.221f},      {{1, 6}, 2, -638.109f},      {{1, 7, 0, 6}, 4, 668.1f},  {{1, 7, 0, 1}, 4, 407.482f},
    {{1, 7, 0, 2}, 4, 148.175f}, {{1, 7, 0, 3}, 4, -112.444f}, {{1, 7, 0, 4}, 4, -363.252f},
    {{1, 7, 0, 5}, 4, -720.005f}, {{1, 9}, 2, 907.497f},      {{1, 0}, 2, -817.299f},     {{1, 17}, 2, -638.109f},
    {{1, 15}, 2, -638.109f},     {{1, 16}, 2, -638.109f},     {{1, 7, 1, 1}, 4, 720.23f}, {{1, 7, 1, 2}, 4, -703.135f}};

// The tab picture's sub-box of the tabs' box (frame sub-box 3), tab by tab.
constexpr int TAB_BOXES[8] = {7, 5, 4, 2, 3, 1, 6, 8};

// Goes down one level per path entry. A missing level gives an unset handle, so callers can test
// the result once instead of checking each step.
BoxHandle sub_box(BoxHandle from, std::initializer_list<int> path)
{
    for (int i : path) {
        BoxHandle next;
        if (!from.set() || !get_sub_handle(from, next, i)) return BoxHandle{};
        from = next;
    }
    return from;
}

// Walks like sub_box, but along the table's path. The button number is used as an index straight
// away, so it must lie in 0 to 18.
BoxHandle button_box(int b)
{
    BoxHandle h = sc.frame;
    for (int i = 0; i < BUTTONS[b].length; ++i) {
        BoxHandle next;
        if (!h.set() || !get_sub_handle(h, next, BUTTONS[b].path[i])) return BoxHandle{};
        h = next;
    }
    return h;
}

} // namespace

// Gives the position on a virtual 640 by 480 screen whatever the display size: on a display 1280
// wide, pixel 1279 becomes 639. On failure x and y keep their old values.
bool info_box_on_screen(const BoxHandle& box, float& x, float& y)
{
    if (!box_of(box)) return false;
    float v[4] = {0, 0, -1, 0};
    get_box_view_position(box, v);
    // The view looks along negative z, so a depth at or behind the camera has no usable
    // projection.
    if (v[2] > -0.0001f) return false;
    Vector3 out;
    project_to_screen(Vector3{v[0], v[1], v[2]}, out);
    x = out.x * 639.0f / float(std::max(display_width - 1, 1));
    y = out.y * 479.0f / float(std::max(display_height - 1, 1));
    return true;
}

namespace {

// Turns slot k into a list row through the scroll offset. Slots beyond a short list give null,
// which callers skip.
const InfoListRow* visible_row(int k)
{
    const int row = info_list_offset + k;
    if (row < 0 || row >= info_row_count || row >= static_cast<int>(info_rows.size())) return nullptr;
    return &info_rows[static_cast<size_t>(row)];
}

const BoxHandle& row_model(int k, const InfoListRow& r) { return r.kind == 0 ? sc.rows[k].planet : sc.rows[k].flag; }

// Slots are 59 apart, so slot 2 has its home at y 40 + 2 * 59 = 158. Position and target are set
// too and the velocity is cleared, which ends a flight in progress.
void set_home(InfoRowObject& r, int k)
{
    const float home[3] = {INFO_ROW_HOME_X, INFO_ROW_HOME_Y + INFO_ROW_HOME_STEP * float(k), INFO_ROW_Z};
    for (int a = 0; a < 3; ++a) r.position[a] = r.home[a] = r.target[a] = home[a], r.velocity[a] = 0;
}

void remove_row_models()
{
    for (InfoRowObject& r : sc.rows) {
        // The light was attached to the planet box, so it goes before the box does.
        if (r.light_used) remove_light(r.light);
        r.light_used = false;
        if (box_of(r.planet)) remove_box(r.planet);
        if (box_of(r.flag)) remove_box(r.flag);
        r.planet = r.flag = BoxHandle{};
    }
}

// A model that fails to load is replaced by an empty box, so the handle can still be placed,
// hidden and rotated. The rotation is a quarter turn about the first axis.
ModelNode* load_row_model(const char* name, BoxHandle& out, float size)
{
    out = BoxHandle{};
    ModelNode* m = load_model_by_name(name, 0);
    if (m) add_model_sized(m, scene_layer, size, out);
    if (!out.set()) add_empty_box(scene_layer, out);
    set_box_relative(out, 0);
    set_box_rotation(out, 1.5708f, 0, 0);
    return m;
}

// Runs one step per drawn frame. Progress goes 7, 10, 3, 0: the second step is cut off at 10 and
// starts the return, and the fourth puts the button back at rest and ends the press. Taking
// button_highlight and setting it to -1 makes one click start one press.
void press_animation()
{
    InfoScreenState& s = info_screen;
    if (!s.panels_open || s.leaving) return;
    if (s.button_highlight >= 0) {
        // A new press restarts the animation.
        if (sc.pressed_button >= 0 && sc.pressed_button != s.button_highlight) press_info_button(sc.pressed_button, 0);
        sc.pressed_button = s.button_highlight;
        sc.press_progress = 0;
        sc.press_returning = false;
        s.button_highlight = -1;
    }
    if (sc.pressed_button < 0) return;
    if (!sc.press_returning) {
        sc.press_progress = std::min(sc.press_progress + 7, 10.0f);
        if (sc.press_progress >= 10) sc.press_returning = true;
    } else {
        sc.press_progress = std::max(sc.press_progress - 7, 0.0f);
    }
    press_info_button(sc.pressed_button, sc.press_progress);
    if (sc.press_returning && sc.press_progress <= 0) sc.pressed_button = -1;
}

// Hides both models of each slot first, because a slot may have changed from planet to fleet or
// become empty since the last frame.
void place_row_models()
{
    const InfoScreenState& s = info_screen;
    if (!s.panels_open) return;
    for (InfoRowObject& r : sc.rows) {
        hide_box(r.planet);
        hide_box(r.flag);
    }
    if (info_old_mode() || s.leaving) return;
    const int opened = info_screen.selected_slot;
    const float progress = std::clamp(info_flight_progress(sc.rows[std::clamp(opened, 0, 3)]), 0.0f, 1.0f);
    for (int k = 0; k < INFO_VISIBLE_ROWS; ++k) {
        const InfoListRow* row = visible_row(k);
        if (!row) continue;
        InfoRowObject& r = sc.rows[k];
        float b = 0;
        // The other models fade out as the opened one flies. On arrival the opened model stands at
        // 0.7 while the others reach 1 and are skipped below; the 0.01 floor covers the first part
        // of the flight.
        if (info_details_open) b = k == opened ? std::max(progress - 0.3f, 0.01f) : progress;
        const BoxHandle& model = row_model(k, *row);
        if (row->kind == 0) {
            const int kind = Bolygok[row->number].pFelszin;
            BoxHandle globe;
            // The texture belongs to the globe, sub-box 0 of the planet model, and is chosen again
            // each frame since scrolling can bring another planet into the slot.
            if (kind >= 0 && kind <= 8 && sc.planet_textures[kind] && get_sub_handle(model, globe, 0))
                set_box_model_texture(globe, sc.planet_textures[kind]);
        }
        if (info_details_open && k != opened && b >= 0.99f) continue;
        show_box(model);
        set_box_transparency(model, b);
        set_box_rotation_matrix(model, row->kind == 0 ? r.planet_rotation : r.flag_rotation);
        set_box_position(model, r.position[0], r.position[1], r.position[2]);
    }
}

// The first slot that is hit wins and ends the search. On a planet the left button leads to the
// star map and the right one to the colony; a fleet answers to the left button alone.
void row_model_clicks()
{
    if (info_details_open || info_old_mode()) return;
    for (int k = 0; k < INFO_VISIBLE_ROWS; ++k) {
        const InfoListRow* row = visible_row(k);
        if (!row) continue;
        const BoxHandle& model = row_model(k, *row);
        if (row->kind == 0) {
            const bool left = info_model_hit(model, 0), right = !left && info_model_hit(model, 1);
            if (!left && !right) continue;
            requested_screen = left ? SCREEN_STARMAP : SCREEN_COLONY;
            requested_planet = row->number;
            StarmapMode = 1;
            if (left) center_star_map_view(Bolygok[row->number].px, Bolygok[row->number].py);
            return;
        }
        if (info_model_hit(model, 0)) {
            requested_screen = SCREEN_STARMAP;
            StarmapMode = 2;
            AktFleet = row->number;
            center_star_map_view(Flottak[row->number].fX, Flottak[row->number].fY);
            return;
        }
    }
}

// The view position is multiplied by 1024 to reach the units set_box_position expects. The sine
// makes the transparency swing between 0 and 0.5, so the marker pulses without vanishing. It is
// hidden on the star log page.
void place_chart_marker()
{
    const int b = info_chart_button(chart_kind);
    BoxHandle button = button_box(b);
    if (!button.set() || info_star_log_page) {
        hide_box(sc.chart_marker);
    } else {
        float p[4] = {0, 0, -650, 0};
        get_box_view_position(button, p);
        set_box_position(sc.chart_marker, p[0] * 1024 - 1, p[1] * 1024 + 3, p[2] * 1024);
        show_box(sc.chart_marker);
        set_box_transparency(sc.chart_marker, (std::sin(info_screen.anim_clock) + 1) / 4);
    }
    hide_box(button_box(11));
}

void light_tabs()
{
    const InfoScreenState& s = info_screen;
    for (int k = 0; k < 8; ++k) {
        InfoTabLight& t = sc.tabs[k];
        if (!box_of(t.picture)) continue;
        // The light is created the first time its tab is handled, and the flag keeps later frames
        // from adding another. remove_info_scene_lights relies on the same flag.
        if (!t.used[0]) {
            add_point_light(0, t.picture, t.lights[0]);
            t.used[0] = true;
        }
        const int e = k + 1;
        uint32_t colour;
        if (e == info_viewed_empire) {
            // The viewed empire's tab pulses in grey: c runs from -127 to 127, so g runs from 129
            // to 255.
            const int c = static_cast<int>(std::sin(20 * s.light_clock) * 127);
            const uint32_t g = static_cast<uint32_t>(std::clamp(c / 2 + 192, 0, 255));
            colour = g << 16 | g << 8 | g;
        } else if (!BirodalomEl[e]) {
            colour = 200u << 16 | 50u << 8 | 50u;
        } else {
            // The tab's glow: at rest 0.9, under the mouse it brightens to full.
            const float glow = hovered_zone - 30 == INFO_ZONE_TAB1 + k ? 1.89f : 0.9f;
            // At rest h is 1 and the colour an almost neutral 99, 100, 101. Under the mouse h is
            // 100, which gives 0, 50, 200, a clear blue.
            const int h = std::clamp(static_cast<int>(100 * glow) - 89, 0, 100);
            colour = static_cast<uint32_t>(100 - h) << 16 | static_cast<uint32_t>(100 - h / 2) << 8 |
                     static_cast<uint32_t>(100 + h);
        }
        set_light_colour(t.lights[0], colour);
        if (hovered_zone - 30 == INFO_ZONE_TAB1 + k && e != info_viewed_empire) {
            float x = 0, y = 0;
            if (info_box_on_screen(t.picture, x, y)) {
                // The fraction of the clock restarts the frame animation whenever anim_clock
                // passes a whole number. The two calls differ just in their last argument.
                const float p = std::fmod(s.anim_clock, 1.0f);
                draw_animated_frame(int(x) - 20, int(y) - 37, 40, 60, 120, 160, 220, 200, 0, 0, 0, 0, p, 0, 0);
                draw_animated_frame(int(x) - 20, int(y) - 37, 40, 60, 120, 160, 220, 200, 0, 0, 0, 0, p, 0, 3);
            }
        }
    }
}

} // namespace

float info_button_rest_z(int button) { return button >= 0 && button < INFO_FRAME_BUTTONS ? BUTTONS[button].z : 0; }

// The returned pointer leads into the constant table, so it stays valid and must not be freed. A
// number outside the table gives null and length 0.
const int* info_button_path(int button, int& length)
{
    if (button < 0 || button >= INFO_FRAME_BUTTONS) {
        length = 0;
        return nullptr;
    }
    length = BUTTONS[button].length;
    return BUTTONS[button].path;
}

// Button 5 is skipped, so kind 4 gives 4 but kind 5 gives 6. Kinds out of range are pulled in: -1
// gives 0 and 12 gives 10.
int info_chart_button(int kind) { return kind <= 4 ? std::max(kind, 0) : std::min(kind, 9) + 1; }

// Rises from 0.7 at slide 30 to about 1 at 45 and stays there; 37.5 gives 0.85.
float info_shutter_transparency(float slide)
{
    if (slide < 30) return 0.7f;
    return (std::min(slide, 45.0f) - 30) / 15 / 3.3333f + 0.7f;
}

// Falls from 1 at slide 0 to 0 at 45, so the marker appears while the panels slide in.
float info_knob_transparency(float slide) { return 1 - std::min(1.0f, slide / 45); }

// Measured along x alone, from -310 to -43: x -176.5 is halfway and gives 0.5. The result is not
// limited to 0 to 1, so place_row_models clamps it.
float info_flight_progress(const InfoRowObject& r)
{
    const float span = INFO_FLIGHT_TARGET[0] - r.home[0];
    return span != 0 ? (r.position[0] - r.home[0]) / span : 1;
}

// The depth is worked out from the rest value and not from the current one, so repeated calls do
// not drift. At progress 10 button 0 stands at 594.882 + 30 = 624.882, while button 13 moves the
// other way to -847.299.
void press_info_button(int button, float progress)
{
    const BoxHandle b = button_box(button);
    if (!b.set()) return;
    Vector3 p;
    get_box_position(b, p);
    const float z = button == 13 ? -3 * progress - 817.299f : BUTTONS[button].z + 3 * progress;
    // The handle keeps positions in stored units: x and y go back as they came.
    set_box_position(b, p.x * 1024, p.y * 1024, z);
}

// A hit needs the button pressed, a box that is not hidden and the mouse within 20 virtual pixels
// of its centre on both axes. Button 0 means left, other values right.
bool info_model_hit(const BoxHandle& box, int button)
{
    const bool pressed = button == 0 ? mouse_left_pressed : mouse_right_pressed;
    if (!pressed) return false;
    const BoxType* b = box_of(box);
    if (!b || b->hidden) return false;
    float x = 0, y = 0;
    return info_box_on_screen(box, x, y) && std::fabs(x - float(mouse_x)) <= 20 && std::fabs(y - float(mouse_y)) <= 20;
}

// The margin here is 30, wider than the 20 a click needs, so hovering can be reported where a
// click would miss.
bool info_model_hover()
{
    for (int k = 0; k < INFO_VISIBLE_ROWS; ++k) {
        const InfoListRow* row = visible_row(k);
        if (!row) continue;
        float x = 0, y = 0;
        if (info_box_on_screen(row_model(k, *row), x, y) && std::fabs(x - float(mouse_x)) <= 30 &&
            std::fabs(y - float(mouse_y)) <= 30)
            return true;
    }
    return false;
}

// The turn builds up in the stored matrix, not in the box; place_row_models hands it to the box at
// the next draw. Planet and flag keep separate matrices, and the one on show turns.
void spin_info_rows()
{
    const InfoScreenState& s = info_screen;
    if (!s.panels_open || info_old_mode() || s.leaving) return;
    for (int k = 0; k < INFO_VISIBLE_ROWS; ++k) {
        const InfoListRow* row = visible_row(k);
        if (!row) continue;
        InfoRowObject& r = sc.rows[k];
        matrix33& m = row->kind == 0 ? r.planet_rotation : r.flag_rotation;
        matrix_rotate_by_offset(m, m, r.spin / 8, 0);
    }
}

// Scrolling down by one gives slot 0 what slot 1 had and wraps old slot 0 round to slot 3. Models,
// spin, rotation and light move together, so a model keeps its angle; set_home then places it in
// its new slot.
void shift_info_rows(int direction)
{
    if (direction == 0) return;
    InfoRowObject moved[4];
    for (int k = 0; k < 4; ++k) moved[k] = sc.rows[(k + (direction > 0 ? 1 : 3)) % 4];
    for (int k = 0; k < 4; ++k) {
        sc.rows[k] = moved[k];
        set_home(sc.rows[k], k);
    }
}

void fly_info_row(int slot, bool out)
{
    if (slot < 0 || slot > 3) return;
    InfoRowObject& r = sc.rows[slot];
    for (int a = 0; a < 3; ++a) {
        r.target[a] = out ? INFO_FLIGHT_TARGET[a] : r.home[a];
        // The velocity comes from the present position, so a flight turned round halfway also
        // takes 40 steps. From home, x moves (-43 + 310) / 40 = 6.675 per step.
        r.velocity[a] = (r.target[a] - r.position[a]) / INFO_FLIGHT_STEPS;
    }
    sc.flight = true;
}

void reset_info_rows()
{
    for (int k = 0; k < 4; ++k) set_home(sc.rows[k], k);
    sc.flight = false;
}

// Returns true for the one step in which a model reaches home, because its velocities are zero
// afterwards. Reaching the outer target returns false and leaves sc.flight set.
bool step_info_row_flights()
{
    bool arrived_home = false;
    for (int k = 0; k < 4; ++k) {
        InfoRowObject& r = sc.rows[k];
        // Home lies at a smaller x than the target, so a negative x velocity means flying home. It
        // must be read before the loop, which clears the velocity on arrival.
        const bool homeward = r.velocity[0] < 0;
        bool moving = false;
        for (int a = 0; a < 3; ++a) {
            if (r.velocity[a] == 0) continue;
            r.position[a] += r.velocity[a];
            // A rounding crumb short of the target counts as there: the flight takes its 40 steps.
            const float left = r.target[a] - r.position[a];
            // A remaining distance whose sign differs from the velocity's means the step went past
            // the target, so the axis is set exactly on it.
            if ((left > 0) != (r.velocity[a] > 0) || std::fabs(left) <= std::fabs(r.velocity[a]) * 1e-3f) {
                r.position[a] = r.target[a];
                r.velocity[a] = 0;
            } else {
                moving = true;
            }
        }
        if (homeward && !moving) {
            for (float& v : r.velocity) v = 0;
            for (int a = 0; a < 3; ++a) r.position[a] = r.home[a];
            arrived_home = true;
        }
    }
    if (arrived_home) sc.flight = false;
    return arrived_home;
}

// planet_problem_list is shared, so it must hold this planet's problems, or its first entry would
// pick the wrong value from b. A problem value of 500000 gives 50 and does not raise the alarm by
// itself; a pHangulat of 100 gives 1 and does.
void update_info_alarm_light(int slot, int planet)
{
    if (slot < 0 || slot > 3) return;
    InfoRowObject& r = sc.rows[slot];
    const BolygoTipus& b = Bolygok[planet];
    const bool alarm =
        (planet_problem_count > 0 && b.pProblemak[planet_problem_list[0]] / 10000 > 50) || b.pHangulat / 100 <= 1;
    if (!alarm) {
        clear_info_alarm_light(slot);
        return;
    }
    if (!r.light_used) {
        // Without a planet model there is nothing to attach the light to, and light_used stays
        // false so a later call can try again.
        if (!box_of(r.planet)) return;
        add_point_light(0, r.planet, r.light);
        r.light_used = true;
    }
    // Red swings between 14 and 164 with the alarm phase while green and blue stay at 14.
    const uint32_t red = static_cast<uint32_t>((std::sin(sc.alarm_phase) + 1) * 150 / 2 + 14);
    set_light_colour(r.light, red << 16 | 14u << 8 | 14u);
}

// The flag makes repeated calls harmless, so the caller need not know whether the slot was lit.
void clear_info_alarm_light(int slot)
{
    if (slot < 0 || slot > 3) return;
    InfoRowObject& r = sc.rows[slot];
    if (r.light_used) remove_light(r.light);
    r.light_used = false;
}

void remove_info_row_lights()
{
    for (InfoRowObject& r : sc.rows) {
        if (r.light_used) remove_light(r.light);
        r.light_used = false;
    }
}

// The scene lights are recognised by their handle and the tab lights by their flag. Both are
// cleared afterwards, so a second call removes nothing twice.
void remove_info_scene_lights()
{
    for (LightHandle& l : sc.lights) {
        if (l.xvbp) remove_light(l);
        l = LightHandle{};
    }
    for (InfoTabLight& t : sc.tabs)
        for (int i = 0; i < 3; ++i) {
            if (t.used[i]) remove_light(t.lights[i]);
            t.used[i] = false;
        }
}

// Removes the previous models first, so it can be called again when the viewed empire changes.
// Afterwards the rows are at home and no flight is running.
void load_info_models(int empire)
{
    remove_row_models();
    set_model_folder("vector/info/");
    set_texture_folder("textures/info/");
    char name[32];
    for (int k = 0; k < 4; ++k) {
        InfoRowObject& r = sc.rows[k];
        std::snprintf(name, sizeof name, "bolygo_%d.xvb", k);
        // The folders are set again for each slot because loading the flag below switches them to
        // another place.
        set_model_folder("vector/info/");
        set_texture_folder("textures/info/");
        load_row_model(name, r.planet, 0.029f);
        // The empire number comes before a fixed 0: empire 3 loads flag30.xvb.
        std::snprintf(name, sizeof name, "flag%d0.xvb", empire);
        set_model_folder("vector/spacewar/");
        set_texture_folder("textures/spacewar/");
        load_row_model(name, r.flag, 0.025f);
        set_home(r, k);
        set_box_position(r.planet, r.home[0], r.home[1], r.home[2]);
        set_box_position(r.flag, r.home[0], r.home[1], r.home[2]);
        hide_box(r.planet);
        hide_box(r.flag);
        // Gives a spin between 0.02 and 0.11, so the models turn at different speeds and never
        // stand still.
        r.spin = float(platform::crt_rand() % 10 + 1) / 100 + 0.01f;
        // Read after load_row_model has turned the box, so spinning starts from that upright pose
        // and not from the identity matrix.
        get_box_rotation_matrix(r.planet, r.planet_rotation);
        get_box_rotation_matrix(r.flag, r.flag_rotation);
    }
    set_model_folder("vector/info/");
    set_texture_folder("textures/info/");
    sc.models_empire = empire;
    sc.flight = false;
}

// Order matters here: the frame must exist before tabs and buttons are looked up inside it, and
// the race textures before the tab pictures use them.
void setup_info_scene()
{
    InfoScreenState& s = info_screen;
    for (InfoRowObject& r : sc.rows) r = InfoRowObject{};
    for (InfoTabLight& t : sc.tabs) t = InfoTabLight{};
    // This forgets the old handles without removing what they refer to; the root scene itself is
    // reset just below.
    sc = InfoSceneState{};
    // 1. Roots, the overlay texture and layer, the camera.
    purge_model_cache();
    reset_root_scene();
    set_texture_folder("textures/design/screen/");
    default_2d_texture = load_texture("dt.bmp", 0, 0);
    create_overlay_layer();
    set_2d_screen_camera();
    // Scales the virtual centre 320, 240 to the display, the reverse of the conversion in
    // info_box_on_screen.
    screen_center_x = float(display_width - 1) * 320 / 639;
    screen_center_y = float(display_height - 1) * 240 / 479;
    clip_rect = ClipRect{0, display_width - 1, 0, display_height - 1};
    apply_clip_viewport();
    // 2. The scene's own lights.
    add_point_light(0x1e1e1e, scene_layer_handle, sc.lights[0]);
    add_directional_light(0x9e9e9e, Vector3{0, 0, -10}, scene_layer_handle, sc.lights[1]);
    // 3. The first layer box.
    install_top_bar_buttons();
    add_empty_box(scene_layer, s.layer_boxes[0]);
    set_box_draw_callback(s.layer_boxes[0], [](int) {}, 0);
    create_background_layer();
    // 4. The frame and the markers.
    set_model_folder("vector/info/");
    set_texture_folder("textures/info/");
    if (ModelNode* m = load_model_by_name("info.xvb", 0)) add_model_sized(m, scene_layer, 1.22f, sc.frame);
    // If the model did not load, an empty box stands in. The sub-box lookups below then find
    // nothing and give unset handles.
    if (!sc.frame.set()) add_empty_box(scene_layer, sc.frame);
    set_box_relative(sc.frame, 0);
    set_box_rotation(sc.frame, 1.5708f, 0, 0);
    set_box_flags(sc.frame, 0x200);
    set_box_position(sc.frame, 0, 15, -650);
    if (ModelNode* m = load_model_by_name("negyzet1.xvb", 0)) add_model_sized(m, scene_layer, 0.031f, sc.chart_marker);
    if (!sc.chart_marker.set()) add_empty_box(scene_layer, sc.chart_marker);
    set_box_relative(sc.chart_marker, 0);
    set_box_flags(sc.chart_marker, 0x200);
    clear_box_flags(sc.chart_marker, 8 | 4 | 2);
    set_box_position(sc.chart_marker, 0, 15, -650);
    hide_box(sc.chart_marker);
    if (ModelNode* m = load_model_by_name("hszog0.xvb", 0)) add_model_sized(m, scene_layer, 0.03f, sc.knob_marker);
    if (!sc.knob_marker.set()) add_empty_box(scene_layer, sc.knob_marker);
    set_box_relative(sc.knob_marker, 0);
    set_box_position(sc.knob_marker, 0, 0, -2650);
    // 5. Race pictures and labels.
    set_texture_folder("textures/diplomac/");
    char name[24];
    for (int k = 0; k < 8; ++k) {
        // A race number outside 1 to 8 falls back to 1, which keeps the picture name within 1a.bmp
        // to 8a.bmp.
        const int race = PlayerFaj[k + 1] >= 1 && PlayerFaj[k + 1] <= 8 ? PlayerFaj[k + 1] : 1;
        std::snprintf(name, sizeof name, "%da.bmp", race);
        sc.race_textures[k] = load_texture(name, 0, 0);
    }
    set_texture_folder("textures/info/");
    static const char* const labels[8] = {"info_b1.bmp", "info_b2.bmp", "info_b3.bmp",   "info_b4.bmp",
                                          "info_b5.bmp", "info_b6.bmp", "info_ures.bmp", "info_j6.bmp"};
    for (int i = 0; i < 8; ++i) sc.label_textures[i] = load_texture(labels[i], 0, 0);
    // 6. The tabs: their pictures get the race textures; shown once the empire is met.
    for (int k = 0; k < 8; ++k) {
        // TAB_BOXES translates tab order to box order: tab 0 is sub-box 7 of the frame's sub-box
        // 3. Its picture lies two levels deeper.
        sc.tab_boxes[k] = sub_box(sc.frame, {3, TAB_BOXES[k]});
        BoxHandle picture = sub_box(sc.tab_boxes[k], {1, 0});
        if (picture.set() && sc.race_textures[k]) set_box_model_texture(picture, sc.race_textures[k]);
        set_box_flags(sc.tab_boxes[k], 0x40000);
        set_box_transparency(sc.tab_boxes[k], 0.01f);
        set_box_transparency(picture, 0.01f);
        hide_box(sc.tab_boxes[k]);
        sc.tabs[k].picture = picture;
    }
    // 7. Spare parts of the frame stay hidden.
    for (int i : {18, 19, 14, 17, 16, 15}) hide_box(sub_box(sc.frame, {1, i}));
    for (int b = 0; b < INFO_FRAME_BUTTONS; ++b) sc.buttons[b] = button_box(b);
    // 8. Row models.
    load_info_models(info_viewed_empire);
    // 9. The overlay pass.
    add_empty_box(scene_layer, s.layer_boxes[1]);
    set_box_draw_callback(s.layer_boxes[1], draw_info_overlay, 0);
    // 10. The two circling lights.
    add_directional_light(0x005d7f, Vector3{200, 0, -650}, sc.frame, sc.lights[2]);
    // Both circling lights start with the same vector; draw_info_scene replaces it each frame.
    add_directional_light(0x7f4e00, Vector3{200, 0, -650}, scene_layer_handle, sc.lights[3]);
    // 11. Planet textures.
    set_texture_folder("textures/starmap/");
    for (int k = 0; k < 9; ++k) {
        // There are nine surface kinds but eight pictures in use: kinds 0 to 7 load p1.bmp to
        // p8.bmp, and kind 8 shares p1.bmp.
        std::snprintf(name, sizeof name, "p%d.bmp", k < 8 ? k + 1 : 1);
        sc.planet_textures[k] = load_texture(name, 0, 0);
    }
    sc.pressed_button = -1;
    // 12. The middle layer, the front pass, the top bar and the front layer.
    create_middle_layer();
    add_empty_box(scene_layer, s.layer_boxes[2]);
    set_box_draw_callback(s.layer_boxes[2], draw_relation_debug, 0);
    install_top_bar_display();
    create_front_layer();
    set_model_folder("vector/");
    set_texture_folder("textures/");
    // Starting from the present offset keeps the first frame from taking an old scroll position
    // for a movement and shifting the models.
    sc.drawn_list_offset = info_list_offset;
}

void draw_info_scene()
{
    InfoScreenState& s = info_screen;
    s.scene_drawn = 1;
    place_row_models();
    if (info_list_offset != sc.drawn_list_offset) {
        const int d = info_list_offset - sc.drawn_list_offset;
        // A move from offset 2 to 4 shifts twice. Four shifts bring the models back to their own
        // slots, so longer jumps stop there.
        for (int i = 0; i < std::min(std::abs(d), 4); ++i) shift_info_rows(d > 0 ? 1 : -1);
        sc.drawn_list_offset = info_list_offset;
    }
    set_box_transparency(sc.knob_marker, info_knob_transparency(s.slide));
    if (s.panels_open && !s.leaving) row_model_clicks();
    set_box_frame(sc.frame, s.slide);
    const bool local = EN >= 1 && EN <= 18;
    for (int k = 0; k < 8; ++k) {
        // EN is checked first because it indexes the table; with no valid local empire the tabs
        // stay hidden.
        if (local && BirodalomIsmeri[EN][k + 1])
            show_box(sc.tab_boxes[k]);
        else
            hide_box(sc.tab_boxes[k]);
    }
    const float t = 20 * s.light_clock;
    const float first[4] = {std::sin(t) * 300, std::cos(t) * 200, -650, 0};
    // The second light runs a quarter turn ahead of the first on the same ellipse, 300 wide and
    // 200 high from its centre.
    const float second[4] = {std::sin(t + 1.57075f) * 300, std::cos(t + 1.57075f) * 200, -650, 0};
    if (sc.lights[2].xvbp) set_light_vector(sc.lights[2], first);
    if (sc.lights[3].xvbp) set_light_vector(sc.lights[3], second);
    const float shutter = info_shutter_transparency(s.slide);
    for (int i = 10; i <= 13; ++i) {
        BoxHandle b = sub_box(sc.frame, {1, i, 0});
        set_box_transparency(b, shutter);
        // By the slide formula this limit is reached at about 44.5, shortly before the shutter
        // would be fully transparent.
        if (shutter > 0.99f)
            hide_box(b);
        else
            show_box(b);
    }
    press_animation();
    draw_status_line();
    place_chart_marker();
    // Repeated each frame, so it also overrides the sixth label that show_info_page_labels may
    // have set.
    if (!info_has_star_log()) {
        BoxHandle label = sub_box(sc.frame, {1, 6, 0});
        if (label.set() && sc.label_textures[6]) set_box_model_texture(label, sc.label_textures[6]);
    }
    if (image_slots[52].loaded) {
        // The picture darkens as the panels slide: the grey level is 255 at slide 0, 191 at 22.5
        // and 127 from 45 on.
        const int g = std::min(128, static_cast<int>(s.slide / 45 * 128));
        const uint32_t grey = static_cast<uint32_t>(255 - g);
        draw_image_fullscreen(52, 0xFF000000u | grey << 16 | grey << 8 | grey);
    }
    render_3d_scene(-1, nullptr, nullptr, nullptr, 0);
    // Follows the render because the hover frame needs the tab's position as just drawn.
    light_tabs();
}

// On the star log page all six buttons share texture 7, while the statistics page gives button k
// texture k - 1. A texture that failed to load leaves the old label in place.
void show_info_page_labels(bool star_log)
{
    for (int k = 1; k <= 6; ++k) {
        BoxHandle label = sub_box(sc.frame, {1, k, 0});
        TextureSet* t = star_log ? sc.label_textures[7] : sc.label_textures[k - 1];
        if (label.set() && t) set_box_model_texture(label, t);
    }
}

// Converts virtual pixels to scene units at depth -2650, 4.5 units per pixel. The screen centre
// 320, 240 becomes 2, 30, close to the scene's origin.
void place_info_knob_marker(int x, int y)
{
    set_box_position(sc.knob_marker, 4.5f * float(x) - 1438, 4.5f * float(y) - 1050, -2650);
}

// Works on the handles stored by setup_info_scene. Button 11 belongs to the same box as these five
// but is hidden, not faded.
void fade_chart_buttons(float transparency)
{
    for (int b = 6; b <= 10; ++b) set_box_transparency(sc.buttons[b], transparency);
    hide_box(sc.buttons[11]);
}
