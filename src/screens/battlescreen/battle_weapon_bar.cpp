/*
 * Each input step decides which of the ten buttons are wanted and moves their slide counters; each
 * frame turns the counters into box positions, visibility and mouse zones. The two halves meet in
 * the shared weapon_group_bar, where the step also leaves the group stats that the frame draws
 * from. Loading has to come first, as it resets that record and fills its box handles. While the
 * formation picture is worn, an icon's mesh points at a material inside its button record, so the
 * meshes get their own materials back before the records are reset.
 */
#include "battlescreen/battle_weapon_bar.h"

#include "battlescreen/battle_screen.h"
#include "battlescreen/battle_selection.h"
#include "battlescreen/battle_view.h"
#include "display/ddutil.h"
#include "engine3d/3drout.h"
#include "engine3d/models.h"
#include "engine3d/texcache.h"
#include "shell/mouse.h"
#include "story/story.h"

#include <algorithm>
#include <string>

WeaponGroupBar weapon_group_bar;

namespace {

// The model is in box 0 of the icon's container: that mesh's first material is swapped.
bool icon_mesh(const MenuButton& m, BoxHandle& mesh)
{
    return m.icon.set() && get_sub_handle(m.icon, mesh, 0);
}

// Harmless when nothing is dressed: a null saved_material marks an icon that wears its own
// material, and nulling it here lets wear_formation_picture dress the icon again.
void restore_icon_materials()
{
    for (MenuButton& m : weapon_group_bar.buttons) {
        BoxHandle mesh;
        if (m.saved_material && icon_mesh(m, mesh)) set_model_material_pointer(mesh, m.saved_material);
        m.saved_material = nullptr;
    }
}

void wear_formation_picture()
{
    TextureSet* picture = load_texture("final2x.bmp", 0, 0);
    if (!picture) return;
    for (MenuButton& m : weapon_group_bar.buttons) {
        BoxHandle mesh;
        XVMStruct* own = nullptr;
        // A dressed button is skipped, since a second pass would save the formation material as
        // the icon's own and lose the real pointer.
        if (m.saved_material || !icon_mesh(m, mesh)) continue;
        get_model_material_pointer(mesh, own);
        if (!own) continue;
        m.saved_material = own;
        // The copy keeps the icon's other material settings; just the texture and its ownership
        // change.
        m.formation_material = *own;
        m.formation_material.texture = picture;
        m.formation_material.owned = 0; // ours, not freed with the mesh
        set_model_material_pointer(mesh, &m.formation_material);
    }
}

void end_formation_choice(SpaceBattle& b)
{
    // With formation_closing cleared, button_wanted stops refusing every button, so those later in
    // the same step's loop are already judged as weapon groups.
    b.formation_mode = b.formation_closing = 0;
    restore_icon_materials();
    label_battle_menu_buttons(b);
}

// A model that did not load leaves its handle cleared: nothing to make clear.
void set_transparency(const BoxHandle& h, float t)
{
    if (h.set()) set_box_transparency(h, t);
}

bool local_side_valid(const SpaceBattle& b) { return b.local_side >= 0 && b.local_side < BATTLE_SIDES; }

// The order of the tests matters: closing beats formation_mode, which is still set while the
// buttons slide out, and waiting beats the ordinary rules for button 9.
int button_wanted(const SpaceBattle& b, int i, bool waiting)
{
    if (b.formation_closing) return 0;
    if (b.formation_mode) return 1;
    // A battle too small for the formations still waits paused: the last button starts it.
    if (waiting) return i == 9;
    if (i == 9) return local_side_valid(b) && b.sides[b.local_side].mobile && !StoryAdat.PlayerNoRetreat;
    const WeaponGroupStats& s = weapon_group_bar.stats;
    return s.total[i] != 0 && battle_selection.selected_entities > 0 && battle_selection.own_selected > 0;
}

} // namespace

void load_weapon_group_bar(const SpaceBattle& b, XVBStruct* container)
{
    restore_icon_materials();
    weapon_group_bar = WeaponGroupBar{};
    const float w = static_cast<float>(display_width - 1), h = static_cast<float>(display_height - 1);
    for (int i = 0; i < MENU_BUTTONS; ++i) {
        MenuButton& m = weapon_group_bar.buttons[i];
        const std::string icon = "ikon" + std::to_string(i) + ".xvb";
        add_model_sized(load_model_by_name(icon.c_str(), 0), container, 0.02f, m.icon);
        add_model_sized(load_model_by_name("ora.xvb", 0), container, 0.014f, m.indicator);
        add_model_sized(load_model_by_name("no.xvb", 0), container, 0.014f, m.highlight);
        set_box_rotation(m.icon, 1.57075f, 0, 0);
        m.x = w * 300 / 639;
        // Rows are 42 apart with 15 extra before the last: button 0 is at -200, button 8 at 136
        // and button 9 at 193, before scaling by h / 479.
        m.y = static_cast<float>(42 * i - 200 + (i == 9 ? 15 : 0)) * h / 479;
        m.z = -600;
        for (const BoxHandle* box : {&m.icon, &m.indicator, &m.highlight}) {
            set_box_relative(*box, 0);
            set_box_position(*box, m.x, m.y, m.z);
            clear_box_flags(*box, box == &m.highlight ? 15 : 6);
            set_box_flags(*box, 0x20c0000);
        }
        set_box_frame(m.indicator, 15);
        hide_box(m.indicator);
        hide_box(m.highlight);
        if (m.icon.set()) add_point_light(0x808080, m.icon, m.light);
    }
    // Recorded here so that the first step reacts to a change in the waiting state, not to the
    // state the bar was loaded in.
    weapon_group_bar.start_offered = battle_waits_for_start(b);
    if (b.formation_mode || weapon_group_bar.start_offered) wear_formation_picture();
}

void release_weapon_group_bar()
{
    restore_icon_materials();
    for (MenuButton& m : weapon_group_bar.buttons) {
        // The light goes before the record is reset, which would drop its handle.
        if (m.light.xvbp) remove_light(m.light);
        m = MenuButton{};
    }
}

void step_weapon_group_bar(SpaceBattle& b)
{
    if (battle_scene.flight.arriving) return;
    weapon_group_bar.stats = weapon_group_stats(b);
    const bool waiting = battle_waits_for_start(b);
    if (waiting != weapon_group_bar.start_offered) {
        // The last button of a waiting battle is "Start battle": it wears the formation
        // picture's start face and text until the battle runs.
        weapon_group_bar.start_offered = waiting;
        // When the wait ends while formations are still on offer, the icons keep the picture until
        // end_formation_choice takes it off.
        if (waiting)
            wear_formation_picture();
        else if (!b.formation_mode)
            restore_icon_materials();
        label_battle_menu_buttons(b);
    }
    for (int i = 0; i < MENU_BUTTONS; ++i) {
        MenuButton& m = weapon_group_bar.buttons[i];
        m.shown = battle_scene.flight.leaving ? 0 : button_wanted(b, i, waiting);
        // From 50 a button needs 51 unwanted steps to fall below 0. One resting at 0 also dips to
        // -1 and is put back, so a closing choice ends at once if a button is already out.
        m.slide = std::min(MENU_SLIDE_STEPS, m.slide + (m.shown ? 1 : -1));
        if (m.slide < 0) {
            m.slide = 0;
            // The first button out after "Start battle" ends the choice: the rest slide in
            // again as weapon groups.
            if (b.formation_closing) end_formation_choice(b);
        }
    }
}

void update_weapon_group_bar(const SpaceBattle& b, float centre_x)
{
    const WeaponGroupStats& s = weapon_group_bar.stats;
    const bool auto_battle = local_side_valid(b) && b.sides[b.local_side].computer_controlled;
    const int fire_group = battle_scene.mouse.fire_group;
    const bool blink_on = battle_screen.menu_blink_counter % 50 < 26;
    for (int i = 0; i < MENU_BUTTONS; ++i) {
        MenuButton& m = weapon_group_bar.buttons[i];
        const int t = m.slide;
        // Fully out the button stands near the camera beyond the right edge; it comes in to
        // the edge as t rises.
        const float q = ease_in_out(1 - static_cast<float>(t) / MENU_SLIDE_STEPS);
        // A q of 1 gives a = 0, x 150 and z -200; a q of 0 gives a = 50, x 300 and z -600, the
        // depth set at load.
        const float a = (1 - q) * 50;
        m.x = 3 * a + 150;
        m.y = static_cast<float>(42 * i - 200 + (i == 9 ? 15 : 0));
        m.z = -200 - 8 * a;
        // The view's centre moves aside for the ship view; the bar keeps to the screen's edge.
        const float x = m.x + 320 - centre_x;
        // The shifted x goes to the boxes alone. The mouse zone below uses m.x, so a button at x
        // 300 has its zone at 600 whatever the view's centre is.
        for (const BoxHandle* box : {&m.icon, &m.indicator, &m.highlight}) set_box_position(*box, x, m.y, m.z);
        const int state = s.state[i];
        // A charge of 100 gives frame 16.5; a computer-controlled side shows frame 32 on every
        // dial.
        set_box_frame(m.indicator, auto_battle ? 32 : static_cast<float>(s.charge[i] / 10) * 1.65f);
        set_transparency(m.indicator, 0);
        show_box(m.indicator);
        const int zone = 3 + i;
        move_mouse_zone(zone, static_cast<int>(m.x) + 300, static_cast<int>(m.y) + 230, 40, 40);
        // A state other than 3, 6 or 7 changes nothing here, so the highlight stays as the
        // previous frame left it.
        if (auto_battle) {
            hide_box(m.highlight);
        } else if (state == 3 || state == 6) {
            show_box(m.highlight);
            set_transparency(m.highlight, state == 3 ? 0.75f : 0.5f);
        } else if (state == 7) {
            hide_box(m.highlight);
        }
        if (t != 0) {
            show_box(m.icon);
            enable_mouse_zone(zone);
        } else {
            hide_box(m.icon);
            hide_box(m.indicator);
            disable_mouse_zone(zone);
        }
        // Runs after the visibility above so that the blink overrides it. In states 3 and 6 the
        // highlight is already shown, so it needs hiding in the off half and no showing in the on
        // half.
        if (i == fire_group) {
            const bool dimmed = state == 3 || state == 6;
            if (blink_on) {
                show_box(m.icon);
                if (!dimmed) show_box(m.highlight);
            } else {
                hide_box(m.icon);
                if (dimmed) hide_box(m.highlight);
            }
        }
        // Comes last so that button 9 has neither dial nor highlight, even when the code above has
        // just shown them.
        if (i == 9) {
            hide_box(m.indicator);
            hide_box(m.highlight);
        }
    }
}
