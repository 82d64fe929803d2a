// Screen 6's picture: the six negotiators flying in around the console as the door opens, the
// selected one's head in the middle, the panels behind the texts, and the panel routine that
// writes those texts and takes clicks on the heads.
#include "empirescreens/diplomacy_screen.h"

#include "empirescreens/offer_menus.h"
#include "empirescreens/screen_common.h"

#include "display/anim.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "display/panels.h"
#include "empire/diplomac.h"
#include "engine3d/models.h"
#include "engine3d/rotate.h"
#include "engine3d/screen_layers.h"
#include "engine3d/texcache.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "platform/crt_random.h"
#include "base/file.h"
#include "shell/main.h"
#include "base/screen_state.h"
#include "base/switches.h"
#include "shell/topbar.h"
#include "base/vocab.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Offsets in scene units from the picture's middle. `head_centre` and `draw_names` turn them into
// 640 by 480 screen positions by adding a fixed centre, so y grows downwards here.
struct SlotPosition {
    float x, y;
};
// Slots 0 to 2 stand on the left and 3 to 5 on the right. A slot's index is also its contact's
// index in `diplomacy_contacts`, so changing the order moves the contacts about the picture.
constexpr SlotPosition SLOTS[DIPLOMACY_SLOTS] = {{-197.683f, -51.969f}, {-281.814f, 3.768f}, {-197.683f, 51.859f},
                                                 {199.709f, 51.836f},   {199.709f, -51.992f}, {283.840f, -3.901f}};
constexpr int NAME_X[DIPLOMACY_SLOTS] = {135, 60, 135, 505, 505, 582};
constexpr float SLOT_Z = -650;

// Packs to 0xRRGGBB without clamping: a part outside 0 to 255 would spill into its neighbour, so
// callers keep their values in range. The top byte stays zero.
uint32_t rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

// Empires count from 1 to 18. The range test comes first because contact entries are passed in
// unchecked, and anything outside it counts as dead.
bool alive(int e) { return e >= 1 && e < 19 && BirodalomEl[e] != 0; }
bool blink() { return (pulse_300 & 1) != 0; }

// Limits the count to both the slot and the contact tables, so loops up to it may index either
// one. It reads the copy that `refresh_diplomacy_screen` takes each frame, not the live count.
int shown_contacts() { return std::clamp<int>(screen_contact_count, 0, std::min(DIPLOMACY_SLOTS, MAX_CONTACTS)); }

// The virtual screen centre of slot k's head picture.
void head_centre(int k, float& x, float& y)
{
    x = SLOTS[k].x + 340 - (k >= 4 ? 30 : 0);
    y = SLOTS[k].y + 240;
}

int fade_percent(int row) { return std::clamp(diplomacy_screen.row_fade[row], 0, 100); }

// A `length` of zero or less means the whole string. It is measured after the placeholders are
// resolved, since that can change the length.
void text(const std::string& t, int x, int y, int length, int size, int flags, int colour)
{
    const std::string shown = resolve_article_placeholders(t);
    KiirStr(shown.c_str(), x, y, length > 0 ? length : int(shown.size()), size, flags, colour);
}

// Fades here run to 127, and dividing by 1.27 turns them into a percentage: 63.5 gives 50. The
// global intensity is put back afterwards so that later texts are not dimmed.
void draw_panel_lines(const DiplomacyTextPanel& panel, int x, int y, float fade)
{
    const int saved = intensity_percent;
    intensity_percent = static_cast<int>(fade / 1.27f);
    for (int i = 0; i < std::min(panel.count, DIPLOMACY_PANEL_LINES); ++i) text(panel.lines[i], x, y + 14 * i, 80, 2, 4, 2);
    intensity_percent = saved;
    // `draw_panel_boxes` sizes the message and text boxes from this count. When several panels are
    // drawn in one pass, the last one decides it.
    diplomacy_screen.panel_lines = panel.count;
}

// An override of -1 means none is set, and its line is left out. While a composed message is on
// show the lines move to the top left, clear of that message at the bottom.
void draw_developer_lines()
{
    const DiplomacyScreenState& s = diplomacy_screen;
    const bool high = s.show_composed;
    if (viszony_overrider_1 != -1) {
        const int x = high ? 10 : 180, y = high ? 40 : 410;
        text("Viszony Overrider 1 set to:", x, y, 50, 3, 4, 34);
        // The table's texts count from 1 and the override from 0, so value 0 shows text 1. Values
        // above 5 have no text and flash a warning instead.
        if (viszony_overrider_1 >= 0 && viszony_overrider_1 <= 5)
            text(diplomacy_text(5, viszony_overrider_1 + 1), x + 225, y, 40, 3, 4, 3);
        else if (viszony_overrider_1 > 5 && blink())
            text("TOO HIGH VALUE", x + 225, y, 40, 3, 4, 6);
    }
    if (debug_switches.diplomacy_value2 != -1) {
        const int x = high ? 10 : 180, y = high ? 60 : 430;
        text("Viszony Overrider 2 set to:", x, y, 50, 3, 4, 34);
        draw_number(debug_switches.diplomacy_value2, x + 225, y, 5, 3, 4, 3);
    }
}

void draw_information_panel()
{
    constexpr int PANEL_X = 465 - 3;
    const int e = contact_empire(diplomacy_selected_contact);
    // Both numbers index tables of 19 entries below, so the panel is left out altogether if either
    // is out of range.
    if (e < 0 || e >= 19 || EN < 0 || EN >= 19) return;
    const int saved = intensity_percent;
    intensity_percent = fade_percent(0);
    text(e < 19 ? empire_names[e] : "", PANEL_X, 40, 20, 3, 4, 2);
    intensity_percent = fade_percent(1);
    text(get_text(6, 10, 9) + ":", PANEL_X, 60, 15, 2, 4, 1);
    int explored = 0;
    // Planets count from 1, so `HanyBolygo` itself is included, while the second test keeps the
    // index inside the table. Only planets of this empire with a `pFelderites` above zero for `EN`
    // are counted.
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p)
        if (Bolygok[p].pTulaj == e && Bolygok[p].pFelderites[EN] > 0) ++explored;
    draw_number(explored, 559, 60, 5, 2, 4, 2);
    const RelationRecord& r = Viszony[EN][e];
    intensity_percent = fade_percent(3);
    text(get_text(6, 10, 10) + ":", PANEL_X, 80, 55, 2, 4, 1);
    text(get_text(6, 10, r.vTradeAgreement ? 11 : 12), 522, 80, 25, 2, 4, 2);
    intensity_percent = fade_percent(4);
    text(get_text(6, 10, 13) + ":", PANEL_X, 90, 15, 2, 4, 1);
    text(diplomacy_text(5, r.vSzovetsegiAllapot + 1), 522, 90, 25, 2, 4, 2);
    if (cheat_mode) {
        intensity_percent = fade_percent(5);
        text(get_text(6, 10, 14) + ":", PANEL_X, 110, 15, 2, 4, 1);
        const int power = r.vEroviszony;
        // Below 4201 the number flashes, because it is drawn only on the blink's lit half. So 4200
        // flashes in colour 34, 5000 stands in colour 1 and 5800 in colour 6.
        if (power >= 4201 || blink()) draw_number(power, 507, 110, 15, 2, 4, power > 5799 ? 6 : power < 4201 ? 34 : 1);
    }
    intensity_percent = saved;
}

void draw_names()
{
    const DiplomacyScreenState& s = diplomacy_screen;
    if (!s.screen_opened || s.screen_closing) return;
    const int saved = intensity_percent;
    for (int k = 0; k < shown_contacts(); ++k) {
        const int e = diplomacy_contacts[k].empire;
        intensity_percent = fade_percent(k);
        const int y = static_cast<int>(SLOTS[k].y + 240);
        text(e >= 0 && e < 19 ? empire_names[e] : "", NAME_X[k], y + 35, 20, 2, 7, 34);
        if (!alive(e)) text(diplomacy_text(4, 7), NAME_X[k], y + 51, 0, 2, 7, 6);
    }
    intensity_percent = saved;
}

// The callback given to `build_screen_layers`. The update runs first, so a click on a head is
// handled before the names and the offer menus are drawn.
void draw_scene_texts(int)
{
    diplomacy_screen_update();
    draw_names();
    draw_registered_offer_menus();
}

// The input pass as the scene's first layer: once per rendered frame, after the panel boxes and
// before the lists' texts.
void read_input_layer(int) { diplomacy_screen_input(); }

// Snaps values close to either end to exactly 0 or 1, so that repeated float steps still finish
// fully opaque or fully transparent: 0.00005 becomes 0.
float clamp_transparency(float t) { return t < 0.0001f ? 0 : t > 0.99999f ? 1 : t; }

// Gives an unset handle when the parent is unset or has no such part. Callers therefore need only
// test `set()`, and a missing model passes quietly down to its parts.
BoxHandle sub_box(const BoxHandle& h, int i)
{
    BoxHandle out;
    if (!h.set() || !get_sub_handle(h, out, i)) return BoxHandle{};
    return out;
}

// The light is removed only if its container still exists, but the handle and the flag are cleared
// in any case. A second call then does nothing.
void drop_light(LightHandle& light, bool& on)
{
    if (on && light.xvbp && container_alive(light.xvbp)) remove_light(light);
    light = {};
    on = false;
}

// A point light on `box` of the given colour, added once and recoloured after.
void keep_light(LightHandle& light, bool& on, const BoxHandle& box, uint32_t colour)
{
    // While the light is alive `box` is ignored, so moving a light to another box needs a
    // `drop_light` first.
    if (on && light.xvbp && container_alive(light.xvbp)) {
        set_light_colour(light, colour);
        return;
    }
    // With no box the flag stays false, so a caller that runs each frame tries again on the next
    // one.
    if (!box.set()) return;
    add_point_light(colour, box, light);
    on = true;
}

ModelNode* scene_model(const char* name) { return load_model_by_name(name, 0); }

// Adds a model of the diplomacy folder at `size`, placed absolutely at (x, y, z).
void place_model(const char* name, float size, float x, float y, float z, BoxHandle& out)
{
    // Cleared first, so that a model that fails to load leaves an unset handle and not an old one.
    out = {};
    if (ModelNode* m = scene_model(name)) add_model_sized(m, scene_layer, size, out);
    if (!out.set()) return;
    set_box_relative(out, 0);
    set_box_position(out, x, y, z);
}

// Both ends are included and must lie within 0 to 9. Leaves the model lacks are skipped.
void set_leaves(int first, int last, bool shown)
{
    for (int i = first; i <= last; ++i) {
        const BoxHandle& leaf = diplomacy_screen.scene.leaves[i];
        if (!leaf.set()) continue;
        (shown ? show_box : hide_box)(leaf);
    }
}

// The race picture of an empire: its "a" texture, the "b" one while it refuses our calls.
TextureSet* race_picture(int empire, bool refused)
{
    // A bad empire or race number falls back to race 1. The index follows the loading order in
    // `load_diplomacy_scene`: race 3 gives 4 for "3a.bmp" and 5 for "3b.bmp".
    int race = empire >= 1 && empire < 19 ? PlayerFaj[empire] : 1;
    if (race < 1 || race > 8) race = 1;
    return diplomacy_screen.scene.race_pictures[2 * race - 2 + (refused ? 1 : 0)];
}

// `t` is 1 with the door shut and 0 with it open. Both offsets are multiplied by `t`, so every
// ball ends exactly on its slot. Slots share a flight phase in pairs through `k / 2`; at `t` = 1
// slot 0 is near (-82, -379).
void move_negotiators(float t)
{
    DiplomacyScreenState& s = diplomacy_screen;
    for (int k = 0; k < DIPLOMACY_SLOTS; ++k) {
        NegotiatorSlot& n = s.scene.slots[k];
        const int h = k / 2;
        const float bx = SLOTS[k].x + 820 * t * std::sin(3 * t + float(h));
        const float by = SLOTS[k].y + 500 * t * std::cos(4 * t + float(h));
        if (n.ball.set()) {
            set_box_position(n.ball, bx, by, SLOT_Z);
            // The index tests must come before the contact is read. Once the screen has opened,
            // empty slots and dead empires turn slowly about one axis while the living keep
            // tumbling.
            const bool living = k < screen_contact_count && k < MAX_CONTACTS && alive(diplomacy_contacts[k].empire);
            if (living || !s.screen_opened)
                add_box_rotation(n.ball, 0.02f, 0.02f, 0.02f);
            else
                add_box_rotation(n.ball, -0.005f, 0, 0);
            // A ball starting at 1 fades in over about 25 frames and stays half transparent. One
            // starting at 0, when the screen was already open, stays opaque.
            if (n.ball_transparency > 0.5f) n.ball_transparency -= 0.02f;
            set_box_transparency(n.ball, clamp_transparency(n.ball_transparency));
        }
        if (!n.square.set()) continue;
        set_box_transparency(n.square, clamp_transparency(s.head_transparency));
        set_box_flags(n.square, 0x200);
        if (k < screen_contact_count && k < MAX_CONTACTS && n.picture.set())
            if (TextureSet* picture =
                    race_picture(diplomacy_contacts[k].empire, diplomacy_contacts[k].calls_refused != 0))
                set_box_model_texture(n.picture, picture);
        // On opening, the squares wait at their slots and only fade in. On closing they fly off
        // along with their balls.
        if (s.screen_closing) set_box_position(n.square, bx, by, SLOT_Z);
    }
}

// The tube comes forward with the new head and sinks back past its rest.
void run_tube_sequence()
{
    DiplomacyScreenState& s = diplomacy_screen;
    DiplomacyScene& sc = s.scene;
    ++s.tube_turn;
    const BoxHandle &ring0 = sc.tube_rings[0], &ring1 = sc.tube_rings[1];
    // The rotations are set afresh each frame before the turns below are added, so those turns do
    // not pile up from frame to frame.
    if (ring0.set()) set_box_rotation(ring0, 0, 0, float(s.tube_turn) / 220);
    if (ring1.set()) set_box_rotation(ring1, 0, 0, float(s.tube_turn) / -90);
    if (sc.circle.set()) set_box_rotation(sc.circle, 0, 0, 0);
    const Vector3 up{0, 1, 0}, across{1, 0, 0};
    auto turn = [&](float angle) {
        if (ring0.set()) rotate_box_axis(ring0, up, angle);
        if (sc.circle.set()) rotate_box_axis(sc.circle, up, angle);
        if (ring1.set()) rotate_box_axis(ring1, across, angle);
    };
    turn(s.tube_flip);
    float z = SLOT_Z;
    // Phase 30 is rest: no turn, and the tube stays at `SLOT_Z`. A run up to it turns the tube by
    // 30 × 0.104716666, about 3.1415 radians or half a turn.
    if (static_cast<int>(s.tube_phase) != 30) {
        turn(s.tube_phase * 0.104716666f);
        // The tube comes forward up to phase 15 and then goes back: phase 15 gives z = -200, phase
        // 16 gives -260 and phase 29 gives -650. Between 29 and 30 the distance turns negative.
        const float d = s.tube_phase < 16 ? s.tube_phase : 29 - s.tube_phase;
        z = SLOT_Z + 30 * d;
        // The head is swapped from phase 15 on, with the tube at its foremost. Comparing file
        // names keeps the animation from being reopened, and so restarted, on every later frame.
        if (static_cast<int>(s.tube_phase) > 14 && !s.head_path.empty() && anim_file_name() != s.head_path) {
            if (sc.circle.set()) show_box(sc.circle);
            close_anim();
            open_anim(s.head_path.c_str(), 1, 0, 25, 0);
        }
    }
    if (sc.tube.set()) set_box_position(sc.tube, 0, 0, z);
    if (sc.circle.set()) set_box_position(sc.circle, 0, 0, z);
}

// The information, message and text panels grow out of their middles as the door opens.
void draw_panel_boxes()
{
    const DiplomacyScreenState& s = diplomacy_screen;
    // Runs from 0 at door 40 to 1 at door 80. The caller draws the boxes only above 40, so sizes
    // are never negative.
    const float open = 2 * s.door / 80 - 1;
    auto box = [&](float x, float y, float w, float h, float fade) {
        // The fade must not pass 127, or `255 - 2 * f` would go below zero; at 127 it is 1.
        const int f = static_cast<int>(fade);
        draw_panel_box(x, y, w, h, 0, 54, 90, 255 - f, 0, 90, 130, 255 - 2 * f, 0, 0.005f, 0.005f, 0, 0);
    };
    const int n = s.panel_lines;
    box(455, 80 - 50 * open, 172, 100 * open, s.selected_fade);
    box(160, 386, 465, float(14 * n + 10) * open, s.message_fade);
    box(2, 55 - 25 * open, 440, float(14 * n + 10) * open, s.text_fade);
}

void remove_slot_lights()
{
    for (NegotiatorSlot& n : diplomacy_screen.scene.slots) {
        drop_light(n.head_light, n.head_light_on);
        for (int i = 0; i < 2; ++i) {
            drop_light(n.relation_light[i], n.relation_light_on[i]);
            drop_light(n.glow_light[i], n.glow_on[i]);
        }
    }
}

// The relation lights: red while calls are barred or our message waits, green while theirs does.
void set_relation_lights()
{
    for (int k = 0; k < std::min(shown_contacts(), DIPLOMACY_SLOTS); ++k) {
        NegotiatorSlot& n = diplomacy_screen.scene.slots[k];
        const DiplomacyContact& c = diplomacy_contacts[k];
        // Blinking really adds and removes the light, as the condition changes with `blink()`.
        // Barred calls give a steady red, and both lights may sit on the same ball at once.
        const bool on[2] = {!c.accepts_calls || (c.message_outstanding && blink()),
                            c.message_pending && blink() && alive(c.empire)};
        const uint32_t colours[2] = {rgb(134, 14, 14), rgb(14, 134, 14)};
        for (int i = 0; i < 2; ++i) {
            if (on[i])
                keep_light(n.relation_light[i], n.relation_light_on[i], n.ball, colours[i]);
            else
                drop_light(n.relation_light[i], n.relation_light_on[i]);
        }
    }
}

} // namespace

// All head lights go out before the slot is checked, so at most one is ever lit and a slot of -1
// just puts them out. The new `head_path` is picked up later by `run_tube_sequence`.
void light_negotiator(int slot)
{
    DiplomacyScreenState& s = diplomacy_screen;
    for (NegotiatorSlot& n : s.scene.slots) drop_light(n.head_light, n.head_light_on);
    if (slot < 0 || slot >= DIPLOMACY_SLOTS || slot >= MAX_CONTACTS) return;
    s.head_path = diplomacy_head_file(diplomacy_contacts[slot].empire);
    NegotiatorSlot& n = s.scene.slots[slot];
    keep_light(n.head_light, n.head_light_on, n.ball, rgb(14, 14, 134));
}

bool diplomacy_head_lit(int slot)
{
    return slot >= 0 && slot < DIPLOMACY_SLOTS && diplomacy_screen.scene.slots[slot].head_light_on;
}

// A hit also lights the head, so this is more than a test. The click must fall within 40 pixels of
// the centre: slot 0's is near (142, 188), so (170, 210) hits, with a squared distance of about
// 1251 against 1600.
bool diplomacy_head_clicked(int slot)
{
    // Checked against the live contact count, which can differ from the copy the drawing loops
    // use.
    if (slot < 0 || slot >= std::min(DIPLOMACY_SLOTS, std::min<int>(diplomacy_contact_count, MAX_CONTACTS))) return false;
    const int e = diplomacy_contacts[slot].empire;
    float x = 0, y = 0;
    head_centre(slot, x, y);
    const float dx = float(mouse_x) - x, dy = float(mouse_y) - y;
    if (!alive(e) || dx * dx + dy * dy >= 40 * 40 || !mouse_left_down || !mouse_pressed) return false;
    light_negotiator(slot);
    return true;
}

void diplomacy_screen_update()
{
    DiplomacyScreenState& s = diplomacy_screen;
    draw_developer_lines();
    if (s.screen_opened && !s.screen_closing) {
        if (s.show_composed) draw_panel_lines(s.composed, 172, 395, s.message_fade);
        if (s.show_incoming) draw_panel_lines(s.incoming, 10, 40, s.text_fade);
        if (s.show_reply) draw_panel_lines(s.reply, 10, 40, s.text_fade);
    }
    // The selected head is skipped before the click test, so clicking it again neither relights
    // nor reselects it.
    for (int k = 0; k < shown_contacts(); ++k)
        if (k != diplomacy_selected_contact && diplomacy_head_clicked(k)) select_diplomacy_contact(k);
    for (int k = 0; k < DIPLOMACY_SLOTS; ++k) {
        NegotiatorSlot& n = s.scene.slots[k];
        if (!n.square.set()) continue;
        if (k < shown_contacts()) {
            show_box(n.square);
            if (!alive(diplomacy_contacts[k].empire) && n.ball.set()) set_box_flags(n.ball, 0x40);
        } else {
            hide_box(n.square);
        }
    }
    set_relation_lights();
    if (diplomacy_selected_contact >= 0) draw_information_panel();
}

void light_negotiator_slots()
{
    DiplomacyScreenState& s = diplomacy_screen;
    PanelSet& p = s.panels;
    // Dropped from every slot each frame and added again below, so the pulsing glow follows the
    // selection.
    for (NegotiatorSlot& n : s.scene.slots) drop_light(n.glow_light[0], n.glow_on[0]);
    const int selected = diplomacy_selected_contact;
    if (selected >= 0 && selected < DIPLOMACY_SLOTS) {
        // Swings between 128 and 255, which keeps it within a colour byte.
        const int level = static_cast<int>(63.5f * std::sin(20 * p.phase) + 192);
        NegotiatorSlot& n = s.scene.slots[selected];
        keep_light(n.glow_light[0], n.glow_on[0], n.square, rgb(level, level, level));
    }
    for (int k = 0; k < DIPLOMACY_SLOTS; ++k) {
        if (k == selected) continue;
        NegotiatorSlot& n = s.scene.slots[k];
        // Brightness up to 0.89 gives an even grey of 100, and more shifts it to blue: 1.0 gives c
        // = 11 and the colour (89, 95, 111), while 1.89 or more gives (0, 50, 200).
        const int c = std::clamp(static_cast<int>(100 * p.brightness[k]) - 89, 0, 100);
        keep_light(n.glow_light[1], n.glow_on[1], n.square, rgb(100 - c, 100 - c / 2, 100 + c));
        if (p.jitter_strength[k] > 0 && n.square.set()) {
            float v[4] = {};
            get_box_view_position(n.square, v);
            // Only a point with negative view z is projected; for the others the frame is left
            // out.
            if (v[2] >= 0) continue;
            Vector3 at;
            project_to_screen(Vector3{v[0], v[1], v[2]}, at);
            // From display pixels to the 640 by 480 space the frames are drawn in. The `max`
            // avoids dividing by zero.
            const int x = static_cast<int>(at.x * 640 / float(std::max(display_width, 1)));
            const int y = static_cast<int>(at.y * 480 / float(std::max(display_height, 1)));
            // The divisor grows with the slot, so the frames run at different rates: at phase 4
            // slot 0 stands at 1 and slot 5 at about 0.62.
            const float progress = 2 * (std::fmod(p.phase, 8.0f) / float(k + 8));
            draw_animated_frame(x - 20, y - 37, 40, 60, 0, 54, 90, 100, 0, 0, 0, 0, progress, 0, 0);
            draw_animated_frame(x - 20, y - 37, 40, 60, 0, 90, 130, 30, 0, 0, 0, 0, progress, 0, 3);
        }
    }
}

void load_diplomacy_scene()
{
    DiplomacyScreenState& s = diplomacy_screen;
    DiplomacyScene& sc = s.scene;
    sc = DiplomacyScene{};
    start_screen_scene();
    // The folder settings apply to the loads that follow them, so this texture must be loaded
    // before the diplomacy folders are set. The general folders are put back at the end.
    set_texture_folder("textures/design/screen/");
    default_2d_texture = load_texture("dt.bmp", 0, 0);
    set_model_folder("vector/diplomac/");
    set_texture_folder("textures/diplomac/");
    create_overlay_layer();
    place_model("dipbck8.xvb", 1.1f, 0, std::trunc(s.height_offset), SLOT_Z, sc.console);
    sc.frame = sub_box(sc.console, 0);
    sc.door = sub_box(sc.console, 1);
    if (sc.frame.set()) set_box_flags(sc.frame, 0x40);
    if (sc.console.set()) set_box_rotation(sc.console, 0, 0, 0);
    for (int i = 0; i < 10; ++i) sc.leaves[i] = sub_box(sc.door, i);
    // Without the opening the door starts at 80, its fully open position. The leaves and the tube
    // are set to match further down.
    s.door = s.play_opening ? 0.0f : 80.0f;
    add_point_light(rgb(20, 20, 20), scene_layer_handle, sc.point_light);
    add_directional_light(rgb(128, 128, 128), Vector3{0, 0, -10}, scene_layer_handle, sc.directional_light);
    add_directional_light(rgb(0, 93, 127), Vector3{200, 0, -350}, scene_layer_handle, sc.sweep_a);
    add_directional_light(rgb(127, 78, 0), Vector3{200, 0, -350}, scene_layer_handle, sc.sweep_b);
    // Leaves 8 and 9 stay hidden; the door's later steps deal only with 0 to 7.
    set_leaves(8, 9, false);
    for (int k = 0; k < DIPLOMACY_SLOTS; ++k) {
        NegotiatorSlot& n = sc.slots[k];
        place_model("golya.xvb", 0.04f, SLOTS[k].x, SLOTS[k].y, SLOT_Z, n.ball);
        if (n.ball.set()) {
            // The C library generator, as the picture has always drawn it: z first, then y, x.
            const float z = float(platform::crt_rand() % 314) / 20;
            const float y = float(platform::crt_rand() % 314) / 20;
            const float x = float(platform::crt_rand() % 314) / 20;
            set_box_rotation(n.ball, x, y, z);
            set_box_flags(n.ball, 0x40 | 0x800);
            clear_box_flags(n.ball, 0x8);
        }
        // The square models count from 1, so slot 0 uses "negyzet1.xvb".
        const std::string square = "negyzet" + std::to_string(k + 1) + ".xvb";
        place_model(square.c_str(), 0.04f, SLOTS[k].x, SLOTS[k].y, SLOT_Z, n.square);
        if (n.square.set()) {
            hide_box(n.square);
            set_box_flags(n.square, 0x200);
        }
        n.picture = sub_box(n.square, 0);
        n.ball_transparency = s.screen_opened ? 0 : 1;
    }
    place_model("tube.xvb", 0.148f, 0, 0, SLOT_Z, sc.tube);
    if (sc.tube.set()) hide_box(sc.tube);
    for (int i = 0; i < 2; ++i) sc.tube_rings[i] = sub_box(sc.tube, i);
    place_model("kor.xvb", 0.105f, 0, 0, SLOT_Z, sc.circle);
    sc.circle_face = sub_box(sc.circle, 0);
    if (sc.circle.set()) {
        // Stays hidden until `run_tube_sequence` opens the first head animation.
        hide_box(sc.circle);
        add_point_light(rgb(255, 255, 255), sc.circle, sc.circle_light);
    }
    if (!s.play_opening) {
        set_leaves(0, 7, false);
        if (sc.tube.set()) show_box(sc.tube);
    }
    for (int r = 0; r < 16; ++r) {
        const std::string name = std::to_string(r / 2 + 1) + (r % 2 ? "b.bmp" : "a.bmp");
        sc.race_pictures[r] = load_texture(name.c_str(), 0, 0);
    }
    set_model_folder("vector/");
    set_texture_folder("textures/");
    build_screen_layers(s.boxes, draw_scene_texts, nullptr, read_input_layer);
    reset_panel_set(s.panels);
    select_first_living_contact();
    s.opening_started = false;
}

// `draw_diplomacy_screen` hides leaves 4 to 7 but never shows them again, so they are brought back
// here. `screen_closing` must be set as well, or the next frame with the door at 60 or more would
// hide them and show the tube again.
void close_diplomacy_door()
{
    DiplomacyScene& sc = diplomacy_screen.scene;
    set_leaves(0, 7, true);
    if (sc.tube.set()) hide_box(sc.tube);
    if (sc.door.set()) set_box_rotation(sc.door, 0, 0, 0);
}

// The slot lights are dropped before the layers are released, while the boxes that carry them
// still exist.
void release_diplomacy_scene()
{
    close_anim();
    remove_slot_lights();
    release_screen_layers();
    remove_top_bar();
}

void draw_diplomacy_screen()
{
    DiplomacyScreenState& s = diplomacy_screen;
    DiplomacyScene& sc = s.scene;
    // The door runs from 0 shut to 80 open, so `t` falls from 1 to 0 and everything moved by it
    // comes to rest at 80.
    const float t = 1 - s.door / 80;
    if (!s.screen_opened && s.door >= 80) {
        s.screen_opened = true;
        screen_transition_active = 0;
    }
    const bool tube_runs = s.door >= 60 && !s.screen_closing;
    if (tube_runs) {
        set_leaves(4, 7, false);
        if (sc.tube.set()) show_box(sc.tube);
    }
    if (sc.console.set()) set_box_frame(sc.console, s.door);
    s.opening_started = true;
    // Fades the heads in over about 34 frames and out over about 12.
    if (s.screen_opened)
        s.head_transparency = s.screen_closing ? std::min(s.head_transparency + 0.09f, 1.0f)
                                               : std::max(s.head_transparency - 0.03f, 0.0f);
    move_negotiators(t);
    // The test for exactly 80 needs the door to stop on that value; the frame's idle wobble below
    // relies on it too.
    const bool leaves_hidden = s.door <= 40 || s.door == 80;
    for (int i = 0; i < 4; ++i)
        if (sc.leaves[i].set()) {
            (leaves_hidden ? hide_box : show_box)(sc.leaves[i]);
            set_box_frame(sc.leaves[i], s.door);
        }
    if (s.screen_closing && sc.circle.set()) {
        set_box_transparency(sc.circle, clamp_transparency(t));
        // On closing, the head fades while it flies from z = -650 to -150, towards the camera at
        // 600.
        set_box_position(sc.circle, 0, 0, 500 * t + SLOT_Z);
        add_box_rotation(sc.circle, 0.2f, 0, 0);
    }
    if (tube_runs) run_tube_sequence();
    if (sc.frame.set()) {
        set_box_position(sc.frame, 0, 200 * t, -1000 * t);
        set_box_rotation(sc.frame, 3 * std::sin(2 * t), 2 * std::sin(2.1f * t), 0);
        // With the door at rest the wobble adds 0 to 9.75 to the frame number in steps of 0.25, a
        // loop of 40 frames.
        if (s.door == 80) {
            s.wobble += 0.25f;
            if (s.wobble >= 10) s.wobble = 0;
        }
        set_box_frame(sc.frame, s.wobble + s.door);
        // Fully transparent up to door 14, down to 0.35 at door 40, then opaque at once.
        set_box_transparency(sc.frame, s.door <= 40 ? clamp_transparency(1.35f - 2 * s.door / 80) : 0);
    }
    if (s.door > 40) draw_panel_boxes();
    camera_angles[0] = camera_angles[1] = camera_angles[2] = 0;
    camera_focus[0] = camera_focus[1] = camera_focus[2] = 0;
    camera_eye[0] = camera_eye[1] = 0, camera_eye[2] = 600;
    screen_center_x = float(display_width - 1) * 320 / 639;
    // During the opening the centre slides from 250 to 240 of 480 lines as the door goes from 0 to
    // 80.
    screen_center_y = float(display_height - 1) * (s.play_opening ? 250 - 10 * s.door / 80 : 240) / 479;
    const float a = s.light_angle;
    // The two coloured lights circle on an ellipse, a quarter turn apart (1.57075 is about half of
    // pi).
    const float dir_a[4] = {300 * std::sin(20 * a), 200 * std::cos(20 * a), -350, 0};
    const float dir_b[4] = {300 * std::sin(20 * a + 1.57075f), 200 * std::cos(20 * a + 1.57075f), -350, 0};
    if (sc.sweep_a.xvbp) set_light_vector(sc.sweep_a, dir_a);
    if (sc.sweep_b.xvbp) set_light_vector(sc.sweep_b, dir_b);
    if ((s.play_opening && !s.screen_opened) || s.screen_closing) {
        s.height_offset = 29 * t;
        if (sc.console.set()) set_box_position(sc.console, 0, std::trunc(s.height_offset), SLOT_Z);
    }
    // The head playing goes on until the tube brings the newly chosen one.
    if (diplomacy_selected_contact >= 0 && s.door >= 60 && sc.circle_face.set())
        if (TextureSet* face = GetTexture(sc.circle_face)) play_anim_frame(face);
    draw_status_line();
    light_negotiator_slots();
    if (image_slots[52].loaded) {
        // The background darkens from 255 with the door shut to 127 with it open. The top byte is
        // added because `rgb` leaves it zero.
        const int grey = 255 - static_cast<int>(s.door / 80 * 128);
        draw_image_fullscreen(52, 0xFF000000u | rgb(grey, grey, grey));
        render_3d_scene(-1, nullptr, nullptr, nullptr, 0);
    } else {
        render_3d_scene(0, nullptr, nullptr, nullptr, 0);
    }
}

void refresh_diplomacy_screen()
{
    // The count is copied before drawing, so one frame uses the same number of contacts
    // throughout.
    screen_contact_count = diplomacy_contact_count;
    draw_diplomacy_screen();
}
