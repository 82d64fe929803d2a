// The invention models on the research console's ball: which model each list position
// shows, loading and releasing them, their lights by research state, placement on the ball,
// picking, zoom and the transition between categories.
#include "researchscreen/research_screen.h"

#include "audio/sound.h"
#include "colony/invention_models.h"
#include "display/grafika.h"
#include "engine3d/models.h"
#include "engine3d/texcache.h"
#include "gamestate/empires.h"
#include "gamestate/research.h"
#include "info/tutorial.h"
#include "platform/crt_random.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "surface/colony3d.h"

#include <algorithm>
#include <cmath>

namespace {

// Keeps up to one scene box per list row in research_screen.slots and swaps the whole set when the
// category changes. Each drawn frame, step_category_transition follows model_phase: in phase 1
// model_spread grows until the old models are far out and transparent, then they are released and
// the new ones loaded, lit by state and placed. Phase -1 shrinks the spread to 0, and phase 0 is
// rest, where picking works. Placement derives position and transparency from the ball's rotation,
// model_spread and the slot's zoom. Release has to come before load, because loading overwrites
// the slots.
ResearchScreenState& rs = research_screen;

constexpr float QUARTER_PI = 0.7854f;

// Offsets from the ball's centre before it is rotated. Row 0 is padding, since slots count from 1.
constexpr float SLOT_POINTS[RESEARCH_LIST_ROWS + 1][3] = {
    {0, 0, 0},           {-50.7f, -53.9f, 53.2f}, {-50.7f, -53.9f, -51.4f}, {-85.1f, -34.6f, -4.6f},
    {-35.9f, -0.8f, -90.6f}, {-86.0f, 33.4f, -1.0f}, {-55.4f, 54.3f, 49.4f}, {-3.7f, 83.8f, -39.1f},
    {-3.7f, 83.8f, 30.4f}, {55.9f, 54.3f, 49.4f},  {84.9f, 33.4f, -1.0f},   {-35.9f, -0.8f, 80.9f},
    {31.2f, -0.4f, -85.9f}, {31.2f, -0.4f, 85.5f}, {85.0f, -34.6f, -4.6f},  {52.6f, -53.9f, 53.2f},
    {56.4f, 54.0f, -56.7f},
};

// The result is a transparency: 0.01 in front of the ball's centre (z -950), 0.5 at -1000, 1 from
// -1050 back. The spread adds up to 1, so at QUARTER_PI a model at any depth is invisible.
float depth_alpha(float z)
{
    float base = z > -950 ? 0.01f : z >= -1050 ? (z + 950) * -1 / 100 : 1.0f;
    return std::min(base + rs.model_spread / QUARTER_PI, 1.0f);
}

// Leaves s.shown alone, so a model hidden here because it turned to the back returns when its
// transparency drops again.
void set_slot_alpha(InventionModelSlot& s, float a)
{
    if (a <= 0.99f)
        show_box(s.box);
    else
        hide_box(s.box);
    set_box_transparency(s.box, a < 0.0001f ? 0.0f : a > 0.99f ? 1.0f : a);
}

} // namespace

std::string invention_slot_model(int c, int k, std::string* folder)
{
    int n = (c - 1) * RESEARCH_LIST_ROWS + k;
    std::string name(invention_model_name(n));
    std::string where = "talalmanyok/";
    if (c == 1 && k >= 5) {
        where = "spacewar/";
        int race = local_empire_ok() ? PlayerFaj[EN] : 1;
        // Overwrites the fifth character with the empire's race digit for rows 5 to 11. The length
        // and 0 to 9 checks keep the write inside the name and to one digit.
        if (k <= 11 && name.size() > 4 && race >= 0 && race <= 9) name[4] = char('0' + race);
    } else if (c >= 6 && c <= 9) {
        where = "colony/";
        int b = Talalmanyok[n].building_type;
        // The building's model replaces the invention's own name; building type 0 gives an empty
        // name, which leaves the slot unloaded.
        name = b ? std::string(building_model_name(b, c == 8)) : std::string();
    } else if (c == 11 && name.empty()) {
        where = "colony/";
        // Only the mine positions without a model of their own (10 to 13 have theirs).
        if (k <= 9 || k >= 14) name = unit_model_name(k);
    }
    if (folder) *folder = where;
    return name;
}

void load_invention_models(int category)
{
    rs.ray_counter = 0;
    for (int i = 0; i < 10; ++i) rs.rays[i] = 100.0f + 5.0f * float(i);
    rs.ray_burst = true;
    for (int k = 1; k <= RESEARCH_LIST_ROWS; ++k) {
        InventionModelSlot& s = rs.slots[k];
        // Drops the old handles without freeing them, so release_invention_models must have run
        // first.
        s = InventionModelSlot{};
        // Zero-based: category 2, row 1 gives 16, and readers add 1 to reach Talalmanyok[17].
        s.invention_index = (category - 1) * RESEARCH_LIST_ROWS + k - 1;
        std::string folder;
        std::string name = invention_slot_model(category, k, &folder);
        if (name.empty()) continue;
        set_model_folder(("vector/" + folder).c_str());
        set_texture_folder(("textures/" + folder).c_str());
        s.model = load_model_by_name(name.c_str(), 0);
        if (!s.model) continue;
        add_model_sized(s.model, scene_root, 0.04f, s.box);
        if (!s.box.set()) continue;
        // Kept as the unzoomed size; placement multiplies these values, not the current ones, so
        // zooming does not accumulate.
        get_box_axis_scales(s.box, s.scale[0], s.scale[1], s.scale[2]);
        set_box_relative(s.box, 0);
        // Slot 1, for example, gets x = -50.7 * 2.2, about -111.5. The -35 and -950 below are the
        // ball's own position.
        for (int i = 0; i < 3; ++i) s.base[i] = SLOT_POINTS[k][i] * 2.2f;
        set_box_position(s.box, s.base[0], s.base[1] - 35, s.base[2] - 950);
        float turn = float(platform::crt_rand() % 314 / 200);
        set_box_rotation(s.box, category >= 6 && category <= 9 ? 1.57075f : 1.0472f, turn, 0);
        add_research_scene_lights(s.box, s.moving);
        hide_box(s.box);
        s.loaded = s.shown = 1;
    }
    set_model_folder("vector/");
    set_texture_folder("textures/");
    // The wheel still has far to turn: the longer cue.
    if (rs.screen_opened) play_research_cue(std::abs(rs.wheel_value - rs.wheel_target) < 14 ? 1 : 2);
    attach_research_overlays();
}

// Rows can share one model, so it is released with the last slot using it. Looking at later slots
// is enough because earlier ones are already cleared: if 2 and 7 share, slot 2 skips the release
// and slot 7 does it.
void release_invention_models()
{
    for (int k = 1; k <= RESEARCH_LIST_ROWS; ++k) {
        InventionModelSlot& s = rs.slots[k];
        if (!s.loaded) continue;
        if (s.light_present) remove_light(s.light);
        if (s.box.set()) remove_box(s.box);
        bool shared = false;
        for (int j = k + 1; j <= RESEARCH_LIST_ROWS; ++j)
            if (rs.slots[j].loaded && rs.slots[j].model == s.model) shared = true;
        if (!shared && s.model) release_model(s.model);
        s = InventionModelSlot{};
    }
}

// Runs on each frame at rest, so a state that changes while the screen is open shows at once.
void apply_invention_states()
{
    if (!local_empire_ok()) return;
    for (int k = 1; k <= RESEARCH_LIST_ROWS; ++k) {
        InventionModelSlot& s = rs.slots[k];
        if (!s.loaded) continue;
        int state = Talalmanyok[s.invention_index + 1].rProjectAllapot[EN];
        if (state < STATE_PREREQUISITE_SEEN) {
            hide_box(s.box);
            s.shown = 0;
            continue;
        }
        show_box(s.box);
        s.shown = 1;
        if (state == STATE_DEVELOPED) {
            set_box_flags(s.box, 8);
            if (s.light_present) remove_light(s.light), s.light_present = 0;
            // Each branch clears the flags the other one sets, since a loaded slot can pass from
            // one state to the other.
            clear_box_flags(s.box, 0x40 | 0x800);
            continue;
        }
        uint32_t colour = state == STATE_PREREQUISITE_SEEN ? 0x202020 : state == STATE_AVAILABLE ? 0x404000 : 0x4040;
        // One light per slot: later calls only recolour it, otherwise every frame would add
        // another.
        if (!s.light_present)
            add_point_light(colour, s.box, s.light), s.light_present = 1;
        else
            set_light_colour(s.light, colour);
        set_box_flags(s.box, 0x40 | 0x800);
        clear_box_flags(s.box, 8);
    }
}

void place_invention_models()
{
    matrix33 r;
    get_box_rotation_matrix(rs.ball, r);
    // Distance factor from the ball's centre: 1 at rest, about 4.54 at a spread of QUARTER_PI.
    float f = 1 + 5 * std::sin(rs.model_spread);
    for (int k = 1; k <= RESEARCH_LIST_ROWS; ++k) {
        InventionModelSlot& s = rs.slots[k];
        if (!s.loaded) continue;
        Vector3 v;
        matrix_transform_vector(Vector3{s.base[0], s.base[1], s.base[2]}, v, r);
        v.x *= f, v.y *= f, v.z *= f;
        Vector3 now;
        // This is still the position from the previous placement or the load, so transparency
        // follows the motion one call behind.
        get_box_position(s.box, now);
        if (s.shown) set_slot_alpha(s, depth_alpha(now.z));
        if (s.zoom <= 0) {
            set_box_axis_scales(s.box, s.scale[0], s.scale[1], s.scale[2]);
            set_box_position(s.box, v.x, v.y - 35, v.z - 950);
        } else {
            // Blends from the place on the ball (t = 0) to the zoom point at z -1000 (t = 1). The
            // size factor is 4t: 1 at zoom 175, 2 at 350, 4 at 700.
            float t = s.zoom / 700;
            set_box_axis_scales(s.box, s.scale[0] * 4 * t, s.scale[1] * 4 * t, s.scale[2] * 4 * t);
            set_box_position(s.box, (1 - t) * v.x + t * s.zoom_x, (1 - t) * (v.y - 35) + t * s.zoom_y,
                             (1 - t) * (v.z - 950) - 1000 * t);
        }
    }
}

// Returns true when a press selected a row; the caller then skips step_model_zoom for that frame.
// The lowest matching slot wins.
bool pick_invention_models()
{
    if (rs.model_spread != 0) return false;
    bool hovered = false, zoomed = false;
    for (int k = 1; k <= RESEARCH_LIST_ROWS; ++k) {
        InventionModelSlot& s = rs.slots[k];
        if (!s.loaded || !s.shown) continue;
        if (s.zoom_state != 0) zoomed = true;
        Vector3 screen, pos;
        get_box_position(s.box, pos);
        research_box_on_screen(s.box, screen);
        float dx = float(pixel_to_virtual_x(int(screen.x)) - mouse_x);
        float dy = float(pixel_to_virtual_y(int(screen.y)) - mouse_y);
        // Within 30 virtual units of the box's centre, compared as squares.
        if (dx * dx + dy * dy >= 900) continue;
        if (pos.z > -1050 && s.zoom_state == 0) {
            define_mouse_zone(17, 0, mouse_x - 15, mouse_y - 15, 30, 30, Talalmanyok[s.invention_index + 1].name, 0,
                              1);
            enable_mouse_zone(17);
            cursor_frame = 1;
            hovered = true;
        }
        if (mouse_button_down && mouse_buttons_changed && mouse_left_down) {
            play_cue(2);
            select_research_list_position(k);
            return true;
        }
    }
    // The name zone stays while some model is zoomed, even with no model under the mouse.
    if (!hovered && !zoomed) disable_mouse_zone(17);
    return false;
}

// Nine steps each way: 80, 160 up to 640, then 700. State 1 remains at full zoom until another row
// is selected.
void step_model_zoom()
{
    for (int k = 1; k <= RESEARCH_LIST_ROWS; ++k) {
        InventionModelSlot& s = rs.slots[k];
        if (s.zoom_state == 1) {
            s.zoom = std::min(s.zoom + 80, 700.0f);
            // Measured from the drag's start, not added up: 50 units to the left gives a spin of
            // 0.5.
            if (rs.model_drag && ResearchMezo == k) s.spin = float(rs.model_drag_x - mouse_x) / 100;
        } else if (s.zoom_state == -1) {
            s.zoom -= 80;
            if (s.zoom <= 0) s.zoom = 0, s.zoom_state = 0;
        }
    }
}

// Reached from a click and, after a category change, with the remembered row. Category 3, row 5
// makes ResearchTalalmany 37.
void select_research_list_position(int k)
{
    if (k < 1 || k > RESEARCH_LIST_ROWS) return;
    InventionModelSlot& s = rs.slots[k];
    if (mouse_button_down && mouse_buttons_changed && s.zoom_state == 0) rs.model_drag = true;
    ResearchMezo = k;
    category_list_position[ResearchTerulet] = k;
    ResearchTalalmany = (ResearchTerulet - 1) * RESEARCH_LIST_ROWS + k;
    if (ResearchTalalmany == 162) signal_tutorial_event(8);
    if (s.zoom_state == 0) s.zoom_x = 0, s.zoom_y = -50;
    // Keeps one model at most zooming in. A slot still on its way out turns round from its present
    // zoom.
    if (s.zoom_state != 1) {
        for (InventionModelSlot& o : rs.slots)
            if (o.zoom_state == 1) o.zoom_state = -1;
        s.zoom_state = 1;
    }
    rs.model_drag_x = mouse_x;
}

void step_category_transition()
{
    if (rs.drawn_category != ResearchTerulet) {
        rs.ray_burst = false;
        for (float& r : rs.rays) r = 100000;
        // From rest the spread starts at 0; while gathering in, only the direction flips, so the
        // models do not jump.
        if (rs.model_phase == 0) rs.model_phase = 1, rs.model_spread = 0;
        else if (rs.model_phase == -1) rs.model_phase = 1;
        rs.drawn_category = ResearchTerulet;
    }
    if (!rs.screen_opened && !rs.screen_closing) return;
    // The test is strict so that on closing, where phase 1 stays and the spread is held at
    // QUARTER_PI, the release happens once.
    if (rs.model_phase == 1 && rs.model_spread > QUARTER_PI) {
        rs.model_spread = QUARTER_PI;
        release_invention_models();
        if (!rs.screen_closing) {
            load_invention_models(ResearchTerulet);
            apply_invention_states();
            for (InventionModelSlot& s : rs.slots)
                if (s.loaded && s.shown) set_slot_alpha(s, 1.0f);
            // Moves the new models from their load position out to the full spread before they
            // start gathering in.
            place_invention_models();
            rs.model_phase = -1;
        }
    }
    if (rs.screen_opened && !rs.screen_closing)
        for (int r = 1; r <= RESEARCH_LIST_ROWS; ++r) rs.row_reveal[r] = std::min(rs.row_reveal[r] + 1.8f, 20.0f);
    if (rs.model_phase == -1) {
        // From 0.7854 it takes six calls to reach 0, counting the one that loaded the models.
        rs.model_spread -= 0.15f;
        if (rs.model_spread <= 0) {
            rs.model_spread = 0;
            rs.model_phase = 0;
            if (ResearchMezo != 0 && ResearchMezo != -1) select_research_list_position(ResearchMezo);
        }
    }
    if (rs.screen_opened && rs.model_phase == 0) apply_invention_states();
}
