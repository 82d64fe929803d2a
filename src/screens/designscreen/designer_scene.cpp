// The designer's 3D workshop: the screen model with its push buttons, the hull preview that
// flies out and back on a change of design, its slot markers, the part ring, and the lights.
// Display state only: nothing here reaches the game state.
#include "designscreen/designer.h"

#include "audio/sound.h"
#include "colony/design.h"
#include "colony/invention_models.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "display/render_state.h"
#include "engine3d/models.h"
#include "engine3d/screen_layers.h"
#include "engine3d/texcache.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/research.h"
#include "platform/crt_random.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/options.h"
#include "base/routines.h"
#include "shell/topbar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// Runs the 3D side of the workshop from one shared record, which the screen's click and zone code
// also reads and changes. load_designer_scene resets that record and builds the screen model,
// lights and overlays without a hull; the first update then loads one. Each
// update_designer_preview call handles the hull flight, slot picking or spinning, placement, mouse
// release, hover and the part ring in that order, then draws the panels. Fly moves the hull on a
// change of design, Recede pushes it back for the ring, and Flight carries a chosen part to its
// slot. release_designer_scene must run before the next load, because the reset forgets every
// handle.
DesignerPreview designer_preview;

namespace {

DesignerPreview& pv = designer_preview;

// One row per hull row number; row 0 is blank, so numbering starts at 1. The size serves twice:
// designer_hull_model halves it for the model's scale, and pick_slot_marker multiplies it by 50
// for the click radius. The texture folder applies only while that hull's model loads.
struct HullModelRow {
    const char* model;
    float size;
    const char* textures;
};
// clang-format off
const HullModelRow HULL_MODELS[HULL_CLASSES + 1] = {
    {"", 0, ""},
    {"vad1.xvb", 0.48f, "textures/talalmanyok/"}, {"vad2.xvb", 0.54f, "textures/talalmanyok/"},
    {"vad4.xvb", 0.48f, "textures/talalmanyok/"}, {"vad3.xvb", 0.54f, "textures/talalmanyok/"},
    {"romb1_2.xvb", 1.0f, "textures/spacewar/"}, {"romb1_2hvy.xvb", 1.1f, "textures/spacewar/"},
    {"freg1_2.xvb", 1.0f, "textures/spacewar/"}, {"freg1_2hvy.xvb", 1.1f, "textures/spacewar/"},
    {"cirk1_2.xvb", 1.4f, "textures/spacewar/"}, {"cirk1_2hvy.xvb", 1.5f, "textures/spacewar/"},
    {"flag1_2.xvb", 1.5f, "textures/spacewar/"}, {"fenkt.xvb", 1.0f, "textures/spacewar/"},
    {"kolonizalo.xvb", 1.5f, "textures/spacewar/"}, {"terra2.xvb", 1.0f, "textures/spacewar/"},
    {"surb1.xvb", 1.0f, "textures/design/urbazis/"}, {"kurb1.xvb", 1.1f, "textures/design/urbazis/"},
    {"nurb1.xvb", 1.0f, "textures/design/urbazis/"}, {"murb1.xvb", 1.0f, "textures/design/urbazis/"},
    {"ktankp.xvb", 0.42f, "textures/design/tankalapok/"}, {"ltankp.xvb", 0.48f, "textures/design/tankalapok/"},
    {"legptankp.xvb", 0.52f, "textures/design/tankalapok/"},
    {"megatracked_pod.xvb", 0.54f, "textures/design/tankalapok/"},
    {"aknarako.xvb", 0.48f, "textures/design/tankalapok/"}, {"pltankp.xvb", 1.0f, "textures/design/tankalapok/"},
};
// clang-format on

constexpr float FLY_END = 321.0f;
// Depth of the hull at rest. Larger values are nearer to the viewer, so Fly at 321 brings the hull
// forward to -1079, while Recede at 1000 pushes it back to -2400.
constexpr float HULL_Z = -1400.0f;
// Starting turn in radians, about 60 and 45 degrees, for a hull that does not take over a kept
// rotation.
const float HULL_ANGLES[3] = {1.0471667f, 0.785375f, 0};

// Button faces, loaded again with each scene: 0 for an enabled button while browsing, 1 for an
// enabled one while editing and for enabled count buttons, 2 for a disabled one.
TextureSet* panel_textures[3] = {};

// Packs red, green and blue into one number, red highest: 0, 93, 127 gives 0x005D7F. Each part
// keeps only its low eight bits, so 256 would wrap to 0 and not stop at 255.
uint32_t rgb(int r, int g, int b) { return uint32_t(r & 255) << 16 | uint32_t(g & 255) << 8 | uint32_t(b & 255); }

// The fade rule of every fade of the scene: at least 0.01, fully transparent above 0.95.
float faded(float t)
{
    // For example 0 becomes 0.01, 0.5 stays 0.5 and 0.96 becomes 1. A fully solid box therefore
    // has to be set to 0 directly, as place_hull does for a hull at rest.
    t = std::max(t, 0.01f);
    return t > 0.95f ? 1.0f : t;
}

// Falls back to an empty box when the model is missing or cannot be added, so callers can go on
// placing, showing and removing the handle. Lookups of named or numbered sub-boxes in such a box
// have to cope with finding nothing.
void add_sized(ModelNode* model, float size, BoxHandle& out)
{
    out = BoxHandle{};
    if (model) add_model_sized(model, scene_layer, size, out);
    if (!out.set()) add_empty_box(scene_layer, out);
    set_box_relative(out, 0);
}

// Clears the handle after removal, so a second call on the same handle does nothing.
void remove_if_set(BoxHandle& h)
{
    if (h.set()) remove_box(h);
    h = BoxHandle{};
}

// The top bar, the shared layers and the two callback boxes stay above every model.
void add_overlays()
{
    install_top_bar_buttons();
    create_background_layer();
    add_empty_box(scene_layer, pv.callbacks[0]);
    set_box_draw_callback(pv.callbacks[0], draw_designer_parts_panel, 0);
    create_middle_layer();
    add_empty_box(scene_layer, pv.callbacks[1]);
    set_box_draw_callback(pv.callbacks[1], draw_designer_cost_panel, 0);
    install_top_bar_display();
    create_front_layer();
}

// Counterpart of add_overlays. A caller that adds boxes to the scene layer takes the overlays down
// and puts them up again afterwards, which makes them the last boxes added.
void remove_overlays()
{
    release_screen_layers();
    remove_top_bar();
    remove_if_set(pv.callbacks[0]);
    remove_if_set(pv.callbacks[1]);
}

void release_ring()
{
    for (int i = 0; i < pv.ring_count; ++i) {
        remove_if_set(pv.ring[i].box);
        pv.ring[i] = RingEntry{};
    }
    pv.ring_count = 0;
    // The candidate is an index into the ring, so it must not outlive the entries it points at.
    pv.HoverCandidate = -1;
}

int design_race(const TervTipus& d) { return d.tEredetiTulaj; }

// Copies the hull's current angles into the record, where they survive the reset in
// load_designer_scene. It must run while the hull box still exists; without a box the earlier
// angles stay.
void keep_hull_turn()
{
    if (const BoxType* b = box_of(pv.hull_box)) std::memcpy(pv.kept_euler, b->euler, sizeof pv.kept_euler);
}

// The hull's slot markers: sub-boxes named "POD01".. of the hull model.
bool marker_box(int slot, BoxHandle& out)
{
    if (!pv.hull_box.set() || pv.HullRow < 1) return false;
    char name[16];
    // Two digits with a leading zero: slot 3 looks for POD03, slot 12 for POD12. A hull model
    // without that sub-box makes the function return false, and callers skip the slot.
    std::snprintf(name, sizeof name, "POD%02d", slot);
    return find_box_by_exact_name(name, pv.hull_box, out) >= 0 && out.set();
}

// Stops at the first developed invention that the hull's slot accepts. The answer decides the
// marker's colour and whether pressing the marker starts the ring timer.
bool slot_has_developed_part(const TervTipus& d, int slot)
{
    for (int p = 1; p <= INVENTIONS; ++p)
        if (slot_allows_equipment(d.tAlap, p, slot, STATE_DEVELOPED, EN, design_race(d))) return true;
    return false;
}

// Rebuilds the marker lights on each update, because the selected slot's brightness pulses with
// time. Markers are visible only while editing, yet a selected slot or one with no developed part
// is lit while browsing too.
void place_markers()
{
    const TervTipus* d = shown_design_record();
    const int slots = d && pv.HullRow >= 1 ? count_hull_slots(design_race(*d), d->tAlap) : 0;
    const bool edit = designer.Mode != DESIGNER_BROWSING;
    for (int s = 1; s <= DESIGN_SLOTS; ++s) {
        BoxHandle m;
        if (!marker_box(s, m)) continue;
        remove_light(pv.marker_lights[s]);
        pv.marker_lights[s] = LightHandle{};
        // The model may carry more markers than this design's hull has slots; the surplus ones
        // stay dark and hidden.
        if (s > slots || !d) {
            hide_box(m);
            continue;
        }
        const bool usable = slot_has_developed_part(*d, s);
        const bool selected = s == designer.SelectedSlot;
        if (edit || selected || !usable) {
            // The selected slot swings between 0 and 1, the others stay at 0.2. An unselected slot
            // that can be filled while parts are editable gets red 6, green 51, blue 6; otherwise
            // red and green change places.
            float brightness = selected ? (std::sin(200 * pv.T) + 1) * 0.5f : 0.2f;
            const bool green = designer.PartsEditable && usable;
            const int r = int((green ? 32 : 255) * brightness), g = int((green ? 255 : 32) * brightness),
                      b = int(32 * brightness);
            add_point_light(rgb(r, g, b), m, pv.marker_lights[s]);
        }
        if (edit) {
            show_box(m);
            set_box_flags(m, 64 | 2048);
            // Adding 40 keeps the markers one flight step more transparent than the hull: at Fly
            // 120 the hull is at about 0.37 and the markers at about 0.50. At rest they are solid.
            set_box_transparency(m, pv.Fly != 0 ? faded((pv.Fly + 40) / FLY_END) : 0);
        } else {
            hide_box(m);
        }
    }
}

void place_lights()
{
    for (int k = 0; k < 2; ++k) {
        // The two coloured lights circle a quarter turn apart, 1.57075 being about half of pi.
        const float a = 20 * pv.T + 1.57075f * float(k);
        const float v[4] = {300 * std::sin(a), 200 * std::cos(a), -350, 0};
        set_light_vector(pv.lights[2 + k], v);
    }
}

// Hull change: out to FLY_END, the new model, and back in.
void step_hull_flight()
{
    const TervTipus* d = shown_design_record();
    pv.WantedRow = design_hull_row(d);
    // A different design starts a flight even when its hull row is the same. shown_design is
    // updated at once, so this holds for one call only.
    const bool changed = designer.shown_design != SelectedDesign;
    designer.shown_design = SelectedDesign;
    // HullRow is below 0 only between a scene load and the first hull load, so this path runs once
    // per return. keep_rotation is cleared after the load, because load_designer_hull_model reads
    // it to choose the angles.
    if (pv.keep_rotation && pv.HullRow < 0) {
        // Back from help, messages or options: the hull stands where it was.
        load_designer_hull_model(pv.WantedRow);
        pv.Fly = 0;
        pv.FlyDir = 0;
        pv.keep_rotation = 0;
        return;
    }
    // A flight back in is never interrupted. If another hull row is wanted meanwhile, WantedRow
    // still differs from HullRow after landing and the next call starts the new flight.
    if ((pv.WantedRow != pv.HullRow || changed) && pv.FlyDir != -1) {
        pv.FlyDir = 1;
        pv.Recede = 0;
        pv.RecedeDir = 0;
    }
    if (pv.FlyDir == 1) {
        // Steps of 40 go 40, 80 and so on to 320, then the ninth is cut to 321. The way back also
        // takes nine steps: 281 down to 1, then 0.
        pv.Fly = std::min(pv.Fly + 40, FLY_END);
        // The models are swapped at the far end, where the fade rule makes the hull fully
        // transparent, so the exchange is not seen. The ring goes too, since its parts belonged to
        // the old slot.
        if (pv.Fly >= FLY_END && !designer.Leaving) {
            release_ring();
            load_designer_hull_model(pv.WantedRow);
            pv.FlyDir = -1;
        }
    } else if (pv.FlyDir == -1) {
        pv.Fly = std::max(pv.Fly - 40, 0.0f);
        if (pv.Fly <= 0) {
            pv.FlyDir = 0;
            pv.hull_arrived = 1;
        }
    }
}

// Turns the hull by dragging, and slowly by itself otherwise. update_designer_preview skips this
// call when the press picked a slot marker, so that press cannot start a drag as well.
void spin_hull()
{
    if (!pv.hull_box.set()) return;
    if (mouse_left_pressed && designer.ScreenReady && pv.Fly == 0 && clicked_local_zone < 1) {
        float view[4];
        get_box_view_position(pv.hull_box, view);
        Vector3 s;
        project_to_screen(Vector3{view[0] * 1024, view[1] * 1024, view[2] * 1024}, s);
        // Brings the projected point into the 640 by 480 coordinates of the mouse: on a display
        // 1280 wide, 1279 becomes 639. The drag starts only within 160 of the hull's centre.
        const float dx = s.x * 639 / float(display_width - 1) - float(mouse_x);
        const float dy = s.y * 479 / float(display_height - 1) - float(mouse_y);
        if (std::sqrt(dx * dx + dy * dy) < 160) pv.Dragging = 1;
        pv.last_x = mouse_x;
        pv.last_y = mouse_y;
    }
    if (!mouse_left_down) pv.Dragging = 0;
    if (pv.Dragging) {
        const float dx = float(mouse_x - pv.last_x), dy = float(mouse_y - pv.last_y);
        // Smooths the drag: each call keeps nine tenths of the old speed. A steady move of 30 per
        // call gives 0.1, then 0.19, and approaches 1.
        pv.Spin[0] = pv.Spin[0] * 0.9f + dy / 30 * 0.1f;
        pv.Spin[1] = pv.Spin[1] * 0.9f + dx / 30 * 0.1f;
        pv.last_x = mouse_x;
        pv.last_y = mouse_y;
        add_box_rotation(pv.hull_box, pv.Spin[0], pv.Spin[1], 0);
    } else {
        // After the button is let go the speed falls by a fifth per call, so the hull coasts to a
        // near stop; the constant 0.002 keeps it turning gently.
        add_box_rotation(pv.hull_box, pv.Spin[0] + 0.002f, pv.Spin[1], 0);
        pv.Spin[0] *= 0.8f;
        pv.Spin[1] *= 0.8f;
    }
}

void place_hull()
{
    if (!pv.hull_box.set()) return;
    set_box_position(pv.hull_box, 0, -15, pv.Fly + HULL_Z - pv.Recede);
    float t = faded(pv.Fly / FLY_END);
    // On leaving, the hull fades with the closing screen and not with its flight: Opening 60 gives
    // 0.01, 30 gives 0.5, and 0 gives full transparency.
    if (designer.Leaving) t = faded(1 - pv.Opening / 60);
    set_box_transparency(pv.hull_box, pv.Fly == 0 && !designer.Leaving ? 0 : t);
}

// The six buttons of the workshop's sub-box 6.
template <class F> void for_each_button(F f)
{
    BoxHandle panel, button;
    if (!pv.screen_box.set() || !get_sub_handle(pv.screen_box, panel, 6)) return;
    for (int i = 0; i < 6; ++i)
        if (get_sub_handle(panel, button, i))
            if (BoxType* b = box_of(button)) f(*b, i);
}

void place_screen_model()
{
    if (!pv.screen_box.set()) return;
    set_box_frame(pv.screen_box, pv.Opening);
    BoxHandle loop;
    if (get_sub_handle(pv.screen_box, loop, 0)) set_box_frame(loop, pv.Opening + pv.loop);
    // The loop part adds a quarter frame per call once the screen is fully open, and starts again
    // after 40 calls, at 10.
    if (pv.Opening == 60) {
        pv.loop += 0.25f;
        if (pv.loop >= 10) pv.loop = 0;
    }
    // The screen model follows the hull's flight only after the first hull has arrived, so the
    // opening flight does not push the screen about.
    const bool moving = designer.ScreenReady && !designer.Leaving && pv.hull_arrived;
    set_box_position(pv.screen_box, 0, 0, (moving ? pv.Fly : 0) - 650);
    // The buttons' faces follow what their zones allow.
    BoxHandle panel;
    if (!get_sub_handle(pv.screen_box, panel, 6)) return;
    const bool edit = designer.Mode != DESIGNER_BROWSING;
    // Zone of each button, in the order of the model's sub-boxes; press_button takes the same
    // indexes. While editing, zones 1 to 4 become 5 to 8, so button 3 answers to zone 2 or zone 6.
    static const int button_zone[6] = {1, 32, 31, 2, 3, 4};
    for (int b = 0; b < 6; ++b) {
        BoxHandle button, face;
        if (!get_sub_handle(panel, button, b) || !get_sub_handle(button, face, 0)) continue;
        int zone = button_zone[b];
        if (zone <= 4 && edit) zone += 4;
        const bool on = is_mouse_zone_enabled(zone) && zone < 31;
        const bool count_on = zone >= 31 && is_mouse_zone_enabled(zone);
        TextureSet* tex = (on && !edit) ? panel_textures[0] : (on || count_on) ? panel_textures[1] : panel_textures[2];
        if (tex && pv.Fly == 0) set_box_model_texture(face, tex);
        // The press animation, not while opening or closing.
        if (designer.ButtonPressed && designer.ScreenReady && !designer.Leaving) {
            BoxHandle old;
            // A new press may come while another button is still moving, so that one is put back
            // to its rest frame 60 first.
            if (pv.button_box >= 0 && get_sub_handle(panel, old, pv.button_box)) set_box_frame(old, 60);
            pv.button_box = designer.PressedButton;
            pv.button_offset = 0;
            pv.button_dir = 1;
            designer.ButtonPressed = 0;
        }
    }
    if (pv.button_box >= 0 && pv.button_dir != 0) {
        // A press runs through frames 67, 70, 63 and 60. The offset is held at 10 going in and at
        // 0 coming out, where the direction 0 ends it.
        pv.button_offset += 7 * pv.button_dir;
        if (pv.button_offset >= 10) pv.button_offset = 10, pv.button_dir = -1;
        if (pv.button_offset <= 0) pv.button_offset = 0, pv.button_dir = 0;
        BoxHandle button;
        if (get_sub_handle(panel, button, pv.button_box)) set_box_frame(button, 60 + float(pv.button_offset));
    }
}

// Ring placement, hover and flight (steps 2 to 8 of the part ring).
void step_ring()
{
    // The button must stay down until the timer reaches 30: update_designer_preview stops the
    // timer on release, so a short click selects the slot without opening the ring.
    if (pv.ring_timer_running && pv.RingTimer >= 30) {
        pv.ring_timer_running = 0;
        pv.RingTimer = 0;
        pv.RecedeDir = 1;
        if (designer.PartsEditable && designer.SelectedSlot >= 1) {
            release_ring();
            load_design_part_models();
        }
    }
    // Eight calls take the hull all the way back: seven steps of 140 make 980 and the last is cut
    // to 1000. hover_ring and release_on_ring compare with exactly 1000, so the limit matters.
    if (pv.RecedeDir == 1) pv.Recede = std::min(pv.Recede + 140, 1000.0f);
    if (pv.RecedeDir == -1) {
        pv.Recede = std::max(pv.Recede - 140, 0.0f);
        if (pv.Recede == 0) {
            pv.RecedeDir = 0;
            for (int i = 0; i < pv.ring_count; ++i) hide_box(pv.ring[i].box);
            // Emptying the slot waits until the ring has closed; the mark is then cleared so that
            // it happens once.
            if (designer.empty_mark) {
                fit_part(designer.SelectedSlot, 0);
                designer.empty_mark = 0;
            }
        }
    }
    if (pv.Recede == 0 || pv.ring_timer_running) return;
    // The shown parts are counted before any is placed, because the spacing depends on the total:
    // with four shown they stand about 1.57 radians apart, leaving no gaps for hidden entries.
    int shown = 0;
    for (int i = 0; i < pv.ring_count; ++i) {
        RingEntry& e = pv.ring[i];
        e.shown = Talalmanyok[e.invention].rProjectAllapot[EN] == STATE_DEVELOPED;
        shown += e.shown;
    }
    int k = 0;
    for (int i = 0; i < pv.ring_count; ++i) {
        RingEntry& e = pv.ring[i];
        if (!e.shown) {
            hide_box(e.box);
            continue;
        }
        const float a = pv.T + 6.283f * float(k++) / float(shown);
        // The ring comes forward as the hull goes back: z is 50 at the start and -350 when Recede
        // is 1000.
        float x = 90 * std::sin(a), y = 70 * std::cos(a) - 15, z = 50 - 0.4f * pv.Recede;
        float t = faded(1 - pv.Recede / 1000);
        if (pv.Opening < 60) t = faded(1 - pv.Opening / 60);
        if (pv.Flight > 0 && i == pv.HoverCandidate) {
            BoxHandle m;
            // Fallback target at the hull's resting place, used when the selected slot has no
            // marker on the model.
            Vector3 mp{0, -15, HULL_Z};
            if (marker_box(designer.SelectedSlot, m)) {
                float view[4];
                get_box_view_position(m, view);
                mp = {view[0] * 1024, view[1] * 1024, view[2] * 1024};
            }
            // f runs from 1 at the ring to 0 at the marker. At 1 the formulas give exactly the
            // part's place in the open ring, so it leaves without a jump; it fades out as it gets
            // closer.
            const float f = pv.Flight / 1000, g = 1 - f;
            x = g * mp.x + 90 * f * f * std::sin(a);
            y = g * mp.y + f * (70 * f * std::cos(a) - 15);
            z = g * mp.z - 350 * f;
            t = faded(1 - f);
        }
        show_box(e.box);
        set_box_position(e.box, x, y, z);
        set_box_transparency(e.box, t);
        add_box_rotation(e.box, 0, 0.05f, 0);
    }
    if (pv.Flight > 0) {
        pv.Flight = std::max(pv.Flight - 140, 0.0f);
        if (pv.HoverCandidate >= 0 && pv.HoverCandidate < pv.ring_count)
            fit_part(designer.SelectedSlot, pv.ring[pv.HoverCandidate].invention);
        // With the part landed, the ring starts to close and the hull comes forward again.
        if (pv.Flight == 0 && pv.RecedeDir == 1) pv.RecedeDir = -1;
    }
}

// Ring hover through the models (the slot panel's list rows hover in the drawing).
void hover_ring()
{
    // The candidate is left alone while a part flies, because step_ring uses it to know which
    // entry is flying and which part to fit.
    if (pv.Recede != 1000 || pv.Flight != 0) return;
    int best = -1;
    float best_distance2 = 0;
    for (int i = 0; i < pv.ring_count; ++i) {
        const RingEntry& e = pv.ring[i];
        if (!e.shown) continue;
        float view[4];
        get_box_view_position(e.box, view);
        Vector3 s;
        // Points in front of the viewer have negative depth; those at or behind the eye are
        // skipped before projecting.
        if (view[2] > -0.001f) continue;
        project_to_screen(Vector3{view[0] * 1024, view[1] * 1024, view[2] * 1024}, s);
        const float dx = s.x * 639 / float(display_width - 1) - float(mouse_x);
        const float dy = s.y * 479 / float(display_height - 1) - float(mouse_y);
        if (dx * dx + dy * dy <= 50 * 50) {
            best = i;
            best_distance2 = dx * dx + dy * dy;
        }
    }
    pv.HoverCandidate = best;
    // Close to the hovered part a small zone under the cursor names it.
    if (best >= 0 && best_distance2 <= 30 * 30) {
        std::string name = invention_name(pv.ring[best].invention);
        // Leaves room for the terminator in a zone text of MOUSESZOVEGHOSSZ characters.
        if (name.size() >= MOUSESZOVEGHOSSZ) name.resize(MOUSESZOVEGHOSSZ - 1);
        define_mouse_zone(12, 0, mouse_x - 15, mouse_y - 15, 30, 30, name.c_str(), 0, 1);
        enable_mouse_zone(12);
    } else {
        disable_mouse_zone(12);
    }
}

} // namespace

// Gives the model file name and scale for a hull row. A row outside the table returns false and
// leaves name and scale untouched, so callers must test the result first.
bool designer_hull_model(int row, int race, char* name, int size, float& scale)
{
    if (row < 1 || row > HULL_CLASSES) return false;
    std::snprintf(name, size_t(size), "%s", HULL_MODELS[row].model);
    if (row >= 5 && row <= 11) {
        // A race's own hull model: its digit in the fifth character.
        int digit = race >= 1 && race <= 9 ? race : (empire_in_range(EN) ? PlayerFaj[EN] : 1);
        if (digit < 1 || digit > 9) digit = 1;
        if (std::strlen(name) > 4) name[4] = char('0' + digit);
    }
    scale = HULL_MODELS[row].size * 0.5f;
    // These further factors apply on top of the half size: row 5 gives 1.0 * 0.5 * 0.5 = 0.25 here
    // and 0.5 for the other values of EN.
    if (EN == 1) {
        if (row == 5 || row == 6) scale *= 0.5f;
        if (row == 7 || row == 8) scale *= 0.6f;
        if (row == 9 || row == 10) scale *= 0.8f;
    }
    return true;
}

void load_designer_scene()
{
    // The flag and angles are saved around the reset, since a return from an overlay screen needs
    // both when the first hull loads.
    const bool back = designer_preview.keep_rotation;
    float kept[3];
    std::memcpy(kept, pv.kept_euler, sizeof kept);
    pv = DesignerPreview{};
    std::memcpy(pv.kept_euler, kept, sizeof kept);
    pv.keep_rotation = back;
    set_model_folder("vector/design/screen/");
    set_texture_folder("textures/design/screen/");
    purge_model_cache();
    reset_root_scene();
    default_2d_texture = load_texture("dt.bmp", 0, 0);
    create_overlay_layer();
    set_2d_screen_camera();
    add_sized(load_model_by_name("desbck.xvb", 0), 1.1f, pv.screen_box);
    set_box_position(pv.screen_box, 0, 0, -650);
    set_box_rotation(pv.screen_box, 0, 0, 0);
    set_box_frame(pv.screen_box, 0);
    for (int i = 1; i <= 5; ++i) {
        BoxHandle sub;
        if (get_sub_handle(pv.screen_box, sub, i)) hide_box(sub);
    }
    // Remembers each button's starting frame, which release_designer_scene writes back.
    for_each_button([](BoxType& b, int i) { pv.button_frames[i] = b.frame; });
    BoxHandle loop;
    if (get_sub_handle(pv.screen_box, loop, 0)) {
        set_box_flags(loop, 64);
        clear_box_flags(loop, 4);
    }
    for (int i = 0; i < 3; ++i) {
        char name[20];
        std::snprintf(name, sizeof name, "des_panel%d.bmp", i + 1);
        panel_textures[i] = load_texture(name, 0, 0);
    }
    add_point_light(rgb(20, 20, 20), scene_layer_handle, pv.lights[0]);
    add_directional_light(rgb(128, 128, 128), Vector3{0, 0, -10}, scene_layer_handle, pv.lights[1]);
    BoxHandle panel;
    // Without the button panel the two moving lights fall back to the whole screen model.
    if (!get_sub_handle(pv.screen_box, panel, 6)) panel = pv.screen_box;
    add_directional_light(rgb(0, 93, 127), Vector3{200, 0, -1400}, panel, pv.lights[2]);
    add_directional_light(rgb(127, 78, 0), Vector3{200, 0, -1400}, panel, pv.lights[3]);
    set_model_folder("vector/");
    set_texture_folder("textures/");
    add_overlays();
    pv.Opening = designer.animating ? 0 : 60;
    // The hull starts at the far end with row -1, which no design matches, so the first update
    // loads it: at once in place on a return, otherwise followed by the flight in.
    pv.Fly = FLY_END;
    pv.FlyDir = back ? 0 : 1;
    pv.HullRow = -1;
    pv.HoverCandidate = -1;
}

// Replaces the hull model. The ring and overlays come down first and the overlays go back last,
// whether or not a hull could be loaded. Both folders are set back to the general ones at the end,
// since other loads rely on them.
void load_designer_hull_model(int row)
{
    set_model_folder("vector/design/alapok/");
    release_ring();
    remove_overlays();
    if (pv.hull_box.set()) {
        // On a return the saved angles must not be overwritten before they are used below.
        if (!pv.keep_rotation) keep_hull_turn();
        for (LightHandle& l : pv.marker_lights) {
            remove_light(l);
            l = LightHandle{};
        }
        remove_if_set(pv.hull_box);
    }
    pv.HullRow = row;
    const TervTipus* d = shown_design_record();
    char name[32];
    float size = 0;
    if (d && designer_hull_model(row, d->tEredetiTulaj, name, sizeof name, size)) {
        set_texture_folder(HULL_MODELS[row].textures);
        add_sized(load_model_by_name(name, 0), size, pv.hull_box);
        set_box_position(pv.hull_box, 0, -15, pv.Fly + HULL_Z);
        set_box_frame(pv.hull_box, 0);
        if (pv.keep_rotation)
            set_box_rotation(pv.hull_box, pv.kept_euler[0], pv.kept_euler[1], pv.kept_euler[2]);
        else
            set_box_rotation(pv.hull_box, HULL_ANGLES[0], HULL_ANGLES[1], HULL_ANGLES[2]);
        show_box(pv.hull_box);
    } else {
        pv.HullRow = 0; // nothing to show: no hull class, or no design
    }
    set_model_folder("vector/");
    set_texture_folder("textures/");
    play_sound_cue(designer_cues()[1], false);
    add_overlays();
}

void load_design_part_models()
{
    // Reads the design being edited, as the ring opens only while parts are editable. The list
    // stops at RING_MAX parts.
    const TervTipus& d = ScratchDesign;
    int inventions[RING_MAX];
    int n = 0;
    for (int p = 1; p <= INVENTIONS && n < RING_MAX; ++p)
        if (slot_allows_equipment(d.tAlap, p, designer.SelectedSlot, 1, EN, design_race(d))) inventions[n++] = p;
    load_part_ring(inventions, n);
}

// Replaces the ring with the given inventions. Numbers outside the range are skipped without
// taking a place, and the new boxes stay hidden until step_ring places them.
void load_part_ring(const int* inventions, int count)
{
    release_ring();
    for (int k = 0; k < count && pv.ring_count < RING_MAX; ++k) {
        const int p = inventions[k];
        if (p < 1 || p > INVENTIONS) continue;
        RingEntry& e = pv.ring[pv.ring_count++];
        e.invention = p;
        const std::string model(invention_model_name(p));
        if (!model.empty()) {
            set_model_folder("vector/talalmanyok/");
            set_texture_folder("textures/talalmanyok/");
            e.model = load_model_by_name(model.c_str(), 0);
        } else if (p >= 161 && p <= 176) {
            // Ground unit parts without a model of their own show the unit's gun.
            set_model_folder("vector/colony/");
            set_texture_folder("textures/colony/");
            // Parts 161 to 176 map to units 1 to 16.
            e.model = load_model_by_name(std::string(unit_model_name(p - 160)).c_str(), 0);
        }
        if (!e.model) {
            // No model of its own, or it failed to load: the stand-in part.
            set_model_folder("vector/main/");
            set_texture_folder("textures/main/");
            e.model = load_model_by_name("bugos!.xvb", 0);
        }
        add_sized(e.model, 0.03f, e.box);
        set_box_position(e.box, 0, -15, -350);
        const float q = float((platform::crt_rand() % 314) / 200);
        set_box_rotation(e.box, 1.0471667f, q, 0);
        hide_box(e.box);
    }
    set_model_folder("vector/");
    set_texture_folder("textures/");
    // The ring's boxes stay below the 2D layers.
    remove_overlays();
    add_overlays();
}

// Returns the slot whose visible marker lies near the point, or 0 for none. The reach grows with
// the hull's table size: 0.48 gives 24 and 1.5 gives 75.
int pick_slot_marker(int x, int y)
{
    const TervTipus* d = shown_design_record();
    if (!d || pv.HullRow < 1) return 0;
    const float reach = HULL_MODELS[pv.HullRow].size * 50;
    int best = 0;
    float best_z = -1e30f;
    const int slots = count_hull_slots(design_race(*d), d->tAlap);
    for (int s = 1; s <= slots; ++s) {
        BoxHandle m;
        if (!marker_box(s, m)) continue;
        const BoxType* b = box_of(m);
        if (!b || b->hidden) continue;
        float view[4];
        get_box_view_position(m, view);
        if (view[2] > -0.001f) continue;
        Vector3 sp;
        project_to_screen(Vector3{view[0] * 1024, view[1] * 1024, view[2] * 1024}, sp);
        const float dx = sp.x * 639 / float(display_width - 1) - float(x);
        const float dy = sp.y * 479 / float(display_height - 1) - float(y);
        if (dx * dx + dy * dy > reach * reach) continue;
        // The marker nearest to the viewer wins.
        if (view[2] > best_z) {
            best_z = view[2];
            best = s;
        }
    }
    return best;
}

// Decides what letting go does while the ring is open or opening. With nothing hovered the ring
// closes; with a part hovered and the ring fully open, Flight starts at 1000 and step_ring does
// the rest.
void release_on_ring()
{
    if (pv.RecedeDir != 1) return;
    if (pv.HoverCandidate == -1) {
        pv.RecedeDir = -1;
        return;
    }
    if (pv.Recede == 1000 && pv.Flight == 0) pv.Flight = 1000;
}

void update_designer_preview()
{
    if (!pv.first_frame_done) pv.first_frame_done = 1;
    const bool animations = screen_transitions_enabled != 0;
    // With transitions on, the centre slides from 250 to 240 as Opening goes from 0 to 60, being
    // 245 at 30; both are scaled from a height of 480 to the display.
    screen_center_y = float(display_height - 1) * (animations ? 250 - pv.Opening * 10 / 60 : 240) / 479;
    screen_center_x = float(display_width - 1) * 320 / 639;
    near_distance = 0.05f; // the workshop stands 650 in front of the viewer
    if (pv.Opening >= 60 && !designer.ScreenReady && !designer.Leaving) {
        designer.ScreenReady = 1;
        resync_game_clock();
        screen_transition_active = 0;
    }
    if (!designer.Leaving) step_hull_flight();
    // A press on a slot marker picks it; elsewhere near the hull it spins the hull.
    bool picked = false;
    // Picking waits until every movement has ended and no hot zone was clicked, so a press on a
    // button or during a flight cannot change the slot.
    if (designer.Mode != DESIGNER_BROWSING && pv.Fly == 0 && pv.Recede == 0 && pv.Flight == 0 && !pv.Dragging &&
        mouse_left_pressed && clicked_local_zone < 1) {
        const int s = pick_slot_marker(mouse_x, mouse_y);
        if (s >= 1) {
            picked = true;
            play_cue(2);
            pv.MarkerLight = s;
            designer.SelectedSlot = s;
            if (slot_has_developed_part(ScratchDesign, s)) {
                pv.RingTimer = 0;
                pv.Flight = 0;
                pv.ring_timer_running = 1;
            }
        }
    }
    if (!picked) spin_hull();
    place_hull();
    place_screen_model();
    place_lights();
    // The release is handled before hover_ring and step_ring, so it acts on the part hovered in
    // the previous update, and a flight begun here is already drawn in this one.
    if (mouse_released) {
        pv.ring_timer_running = 0;
        release_on_ring();
    }
    place_markers();
    hover_ring();
    step_ring();
    draw_designer_panels();
}

// Takes the scene down in dependency order: the hull's angles are read before its box goes, and
// the button frames are restored before the screen model goes.
void release_designer_scene()
{
    release_ring();
    for (LightHandle& l : pv.marker_lights) {
        remove_light(l);
        l = LightHandle{};
    }
    // A help, messages or options visit comes back to the hull turned as it was.
    keep_hull_turn();
    for (LightHandle& l : pv.lights) {
        remove_light(l);
        l = LightHandle{};
    }
    remove_overlays();
    remove_if_set(pv.hull_box);
    // The next entry may get this very model back from the cache.
    for_each_button([](BoxType& b, int i) {
        b.frame = pv.button_frames[i];
        mark_model_changed(b.model);
    });
    remove_if_set(pv.screen_box);
}
