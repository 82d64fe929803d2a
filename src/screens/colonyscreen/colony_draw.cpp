// What the colony screen draws in 2D over its surface: the render step, the five draw
// callbacks that the surface view's boxes run, and the selection information panel.
#include "colonyscreen/colony_screen.h"
#include "surfaceview/surface_effects.h"

#include "colony/colony.h"
#include "colony/colony_view.h"
#include "display/ddutil.h"
#include "display/render_state.h"
#include "gamestate/fleets.h"
#include "platform/crt_random.h"
#include "gamestate/buildings.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "gamestate/selection.h"
#include "groundbattle/grwar.h"
#include "base/file.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "base/routines.h"
#include "shell/topbar.h"
#include "base/vocab.h"
#include "surfaceview/battle_report.h"
#include "story/story.h"
#include "starmap/starmap.h"
#include "surfaceview/surface_view.h"
#include "gamestate/infos.h"
#include "surface/name_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The same object that colony_ambience steps. Drawing mostly reads it, but a confirmation band can
// close its own flag here.
ColonyScreenState& cs = colony_screen;

// Can be null, so callers test the result before using it.
GrWar* shown_war() { return ground_war(current_planet); }
// Dead and removed groups can still sit in their slots, so loops over the slots have to ask this
// as well as test for null.
bool live(const TankGroup& g) { return !(g.flags & (TG_DEAD | TG_REMOVED)); }

// A landing group of the local empire (of anyone with no local empire, or with `anyone`)
// waits to be placed.
bool own_landing_waits(const GrWar* w, bool anyone = false)
{
    // No battle means nobody is waiting, which lets callers pass shown_war() directly and use the
    // pointer once this returns true.
    if (!w) return false;
    for (int s = 0; s < w->hanytank(); ++s) {
        const TankGroup* g = w->group(s);
        if (g && (g->flags & TG_LANDING) && (anyone || EN == -1 || g->owner == EN)) return true;
    }
    return false;
}

bool panel_shown()
{
    // Decides both the backing quads in draw_colony_overlays and sprite 12 in
    // draw_colony_battle_overlay, so the two appear and vanish together.
    return (colony_planet_own() && !colony_planet_in_battle()) || own_landing_waits(shown_war());
}

void box(float x, float y, float w, float h, int fr, int fg, int fb, int fa, int br, int bg, int bb, int ba)
{
    draw_panel_box(x, y, w, h, fr, fg, fb, fa, br, bg, bb, ba, 0, 1, 1, 0, 0);
}

// A panel of the screen's set, brightened while it flickers.
void panel(int n, float x, float y, float w, float h)
{
    // The number n picks both the panel and its brightness. Only green and blue are scaled: a
    // brightness of 2 turns 54 and 90 into 108 and 180, while the alphas stay put.
    const float g = cs.panels.brightness[n];
    draw_ui_panel(n, cs.panels, x, y, w, h, 0, 54 * g, 90 * g, 100, 0, 90 * g, 130 * g, 70, 0, 0.005f, 0.005f);
}

std::string text(int section, int entry) { return get_text(3, section, entry); }

// Both ends are valid rows, so the table is read up to and including INVENTIONS. Any other row
// gives an empty name instead of a read outside that range.
const char* type_row_name(int row) { return row >= 0 && row <= INVENTIONS ? Talalmanyok[row].name : ""; }

void draw_health_bar(int x, int y, float ratio)
{
    // The 50 by 5 frame leaves 48 by 3 inside. A ratio of 0.5 fills 24 pixels, and one too small
    // for a whole pixel draws no fill.
    fill_rect_wrapper(x, y, 50, 5, 0, 0);
    const int width = static_cast<int>(48 * std::clamp(ratio, 0.0f, 1.0f));
    if (width > 0) fill_rect_wrapper(x + 1, y + 1, width, 3, health_bar_colour(ratio), 0);
}

// The building buttons: repair, demolish, off/on.
void draw_building_buttons()
{
    const int P = current_planet;
    // The turrets of one building of ours stand for that building; any other selection of
    // groups shows the selected building's buttons only.
    const GrWar* w = shown_war();
    const int turrets = w && colony_planet_own() ? selected_turrets_building(*w) : 0;
    const int b = turrets ? turrets : SelectedBuilding;
    // Building indices run from 1 to the count, and a planet may have no building array, so both
    // are tested before the reference below is taken.
    if (b <= 0 || b > BuildingCount[P] || !Buildings[P]) return;
    const SurfaceBuilding& e = Buildings[P][b];
    if (!colony_planet_own() || colony_planet_in_battle() || (e.flags & eMaffia)) return;
    // The first button needs damage to act on; the other two appear for any building that got this
    // far.
    if (e.eDamage > 0) draw_sprite_frame_keyed(1, 1);
    draw_sprite_frame_keyed(2, 1);
    draw_sprite_frame_keyed(29, (e.flags & BUILDING_SWITCHED_OFF) ? 2 : 1);
}

// A confirmation band: resolved once the left button is up, drawn while it is held.
void confirmation_band(bool& open, int x0, int y_box, int h_box, int length, int command)
{
    if (!open) return;
    if (!mouse_left_down) {
        // Command 32 goes to demolish_selected_building as soon as the button is up. This path
        // returns early and does not touch `open` itself.
        if (command == 32) return demolish_selected_building();
        const int P = current_planet;
        const int b = colony_action_building();
        // The order goes out only if the button was released over the prompt row and the building
        // still exists, since it may have gone while the band was held. Releasing elsewhere just
        // closes the band.
        if (prompt_row_hovered(x0, length, 435) && b >= 1 && b <= BuildingCount[P] && Buildings[P] &&
            Buildings[P][b].eTipus != 0) {
            int32_t planet = P, building = b;
            // The change is sent as a command, not made here, so drawing does not alter the
            // building.
            Multi_Send(command, EN, {cmd_field(planet), cmd_field(building)});
            play_sound_cue(colony_cues[platform::crt_rand() % 2], false);
        }
        open = false;
        return;
    }
    // The band is sized from the prompt's length at 6 pixels a character.
    box(static_cast<float>(x0), static_cast<float>(y_box), static_cast<float>(6 * length), static_cast<float>(h_box), 0,
        20, 30, 60, 0, 15, 25, 30);
}

} // namespace

// The limits are strict: exactly 0.5 already gives 3, and exactly 0.25 gives 6.
int health_bar_colour(float ratio) { return ratio > 0.5f ? 7 : ratio > 0.25f ? 3 : 6; }
int condition_colour(int percent) { return percent == 100 ? 35 : 6; }

void draw_colony_overlays()
{
    const int P = current_planet;
    // The callbacks run from draw_surface_view at the end, and draw_colony_labels indexes the
    // planet table without a test of its own. Leaving here also keeps them from running on a bad
    // planet.
    if (!planet_in_table(P)) return;
    // The star map follows the planet shown here.
    AktPlanet = P;
    StarmapMode = 1;
    // 1.
    if (panel_shown()) {
        queue_flat_quad(34, 35, 120, 126, 0, 30, 60, 100, 0, 1, 1, 0, 0);
        queue_flat_quad(16, 48, 18, 64, 0, 30, 60, 100, 0, 1, 1, 0, 0);
        queue_flat_quad(154, 46, 24, 83, 0, 30, 60, 100, 0, 1, 1, 0, 0);
        queue_flat_quad(154, 135, 44, 13, 0, 30, 60, 100, 0, 1, 1, 0, 0);
    }
    // 2.
    int n = 0;
    // Panel numbers follow what is on show. With the settings panel open it takes 0 and the lower
    // panels are 1, 2 and 3; with it closed they are 0, 1 and 2, so their brightness slots shift
    // as well.
    if (cs.SettingsPanelOpen && !cs.capturing) {
        panel(0, 319, 33, 302, 326);
        n = 1;
        if (colony_planet_own())
            for (int y : {288, 310, 332}) {
                box(399, float(y), 102, 18, 0, 0, 0, 155, 0, 0, 0, 75);
                box(505, float(y), 32, 18, 0, 0, 0, 155, 0, 0, 0, 75);
                // The middle row has only the two wide boxes; the first and last rows get two
                // small ones beside them.
                if (y != 310) {
                    box(541, float(y), 22, 18, 0, 0, 0, 155, 0, 0, 0, 75);
                    box(567, float(y), 22, 18, 0, 0, 0, 155, 0, 0, 0, 75);
                }
            }
    }
    // 3.
    draw_status_line();
    // 4.
    panel(n, 5, 423, 162, 52);
    // These back the two balance figures that draw_colony_labels writes under the same condition.
    // Change both tests together, or a figure loses its panel.
    if (colony_planet_own() && !colony_planet_in_battle()) {
        panel(n + 1, 6, 403, 77, 17);
        panel(n + 2, 89, 403, 77, 17);
    }
    // 6.
    const BoxDrawCallback callbacks[5] = {draw_colony_scene_layer, draw_colony_surface_overlays, draw_colony_labels,
                                          draw_colony_battle_overlay, draw_colony_text_layer};
    // Box i always gets callback i, so the order of the array above is the layer order. Boxes that
    // are not set are skipped.
    for (int i = 0; i < 5; ++i)
        if (surface_view.overlay_boxes[i].set()) set_box_draw_callback(surface_view.overlay_boxes[i], callbacks[i], 0);
    // The info picture shows what is selected: the units, else the building, else the planet.
    InfoMode = InfoPanelMode;
    // Last: the surface view draws the scene and with it the callbacks.
    draw_surface_view();
}

// The first layer of the surface: the battle's overlays, the scorch marks, the rain streaks, in
// the surface's camera.
void draw_colony_scene_layer(int)
{
    if (const GrWar* w = shown_war()) draw_ground_battle_overlays(*w);
    draw_scorch_marks();
    draw_rain();
    // Troops waiting to land on a foreign planet, anyone's, show the edge of its occupied ground.
    if (!colony_planet_own() && own_landing_waits(shown_war(), true)) draw_colony_outline(current_planet);
    if (surface_weather_state.clear_sky) draw_lens_flare(surface_view.sun_x, surface_view.sun_y, 160.0f);
}

void draw_colony_surface_overlays(int)
{
    const int P = current_planet;
    GrWar* w = shown_war();
    // 1.
    draw_building_labels();
    if (cs.PlacingBuilding) draw_placement_grid();
    draw_foreign_footprints(P);
    draw_selected_building_footprint();
    draw_selection_frame();
    // The marks start clean; every live group's selection marker.
    if (w) clear_group_marks(*w);
    // 6. Self-destruct.
    if (w && w->destruction_countdown != -1) {
        box(380, 70, 180, 100, 0, 20, 30, 60, 0, 15, 25, 30);
        if (colony_planet_own()) box(440, 135, 60, 25, 0, 10, 0, 60, 0, 5, 0, 30);
    }
    // 7. Menu backdrops, in the middle layer: a menu lies over the building panel's and the
    // settings panel's texts (the layers after this one) and under its own (the last layer).
    const bool race5 = EN >= 1 && EN <= MAX_EMPIRES && PlayerFaj[EN] == 5;
    auto backdrop = [](float w2, float h2) {
        box(float(cs.MenuX - 6), float(cs.MenuY - 2), w2, h2, 0, 10, 0, 60, 0, 5, 0, 30);
    };
    // The layer is global, so it has to go back to 1 after the menus; otherwise the later quads
    // would land among the menu backdrops.
    quad_layer = 2;
    // colony_menu_texts uses the same delay test, so backdrop and text appear together. The height
    // is 13 per row plus 18 for the heading: 10 rows give 148.
    if (cs.BuildMenuOpen && clock_now - cs.MenuPressTime > MENU_OPEN_DELAY_MS)
        backdrop(4 * 120 + 3, float(13 * cs.menu_rows + 18));
    // List heights are 13 per row plus 4: 8 tax rows give 108, 9 auto-build rows 121 (7 rows give
    // 95 for race 5), and 3 priority rows 43. Adding a row in colony_menu_texts means changing
    // these too.
    if (cs.TaxListOpen) backdrop(130, 108);
    if (cs.AutoBuildListOpen) backdrop(130, race5 ? 95 : 121);
    if (cs.PriorityListOpen) backdrop(130, 43);
    quad_layer = 1;
    // 8. The buttons.
    draw_sprite_keyed(13);
    // Jammed means the local empire has no sensor set in this battle and at least one live group
    // of another owner carries the jammer flag. Sprite 31 then cycles through frames 1 to 4.
    bool jammed = false;
    if (w && EN >= 1 && EN <= GROUND_EMPIRES && !w->sensor[EN])
        for (int s = 0; s < w->hanytank(); ++s)
            if (const TankGroup* g = w->group(s); g && live(*g) && g->owner != EN && (g->flags & TG_JAMMER)) jammed = true;
    if (jammed)
        draw_sprite_frame_keyed(31, static_cast<int>(cs.frame_counter) % 4 + 1);
    else
        draw_sprite_frame_clipped(28, 1, colony_sprites[28].x, colony_sprites[28].y);
    // Over the overview map: the buildings, units and the camera's view.
    draw_surface_minimap();
    // Everything below reads the battle; what must also show without one belongs above this line.
    if (!w) return;
    if (colony_planet_in_battle() && !colony_planet_own() && EN >= 1 && EN <= GROUND_EMPIRES) {
        draw_sprite_frame_keyed(27, w->retreat[EN] + 1);
        if (w->retreat[EN]) draw_text(text(2, 3).c_str(), 220, 40, 70, 2, 4, 2);
        if (own_landing_waits(w)) draw_text(text(2, 4).c_str(), 220, 50, 70, 2, 4, 2);
    }
    if (own_selected_weapon(*w, 0x40)) draw_sprite_keyed(24);
    if (own_selected_weapon(*w, 0x80)) draw_sprite_keyed(25);
    if (const SelectionMotion m = selection_motion(*w); m.own_live && m.moving) draw_sprite_keyed(30);
    if (own_selected_weapon(*w, 0x10)) {
        // Here m notes a selected group with its mine switch off and k one with it on. The frame
        // is 1 for all off, 2 for all on and 3 for a mixture.
        int m = 0, k = 0;
        for (int s = 0; s < w->hanytank(); ++s)
            if (const TankGroup* g = w->group(s);
                g && (g->flags & TG_SELECTED) && g->owner == EN && (g->weapons & 0x10))
                (g->mine_switch ? k : m) = 1;
        draw_sprite_frame_keyed(26, m + 2 * k);
    }
    if (colony_planet_own() && planet_has_active_charge(P)) draw_sprite_keyed(19);
    if (!colony_planet_own() && EN >= 1 && EN <= GROUND_EMPIRES) {
        if (own_live_weapon_charged(*w, 0x20)) {
            draw_sprite_frame_keyed(20, cs.StrikeMode == 1 ? 2 : 1);
            fill_rect_wrapper(344, 427, 31, 5, 6, 0);
            // The full charge of 200 spans 31 pixels, so 100 fills 15. The clamp keeps a larger
            // charge inside the bar drawn beneath.
            fill_rect_wrapper(344, 427, std::clamp(w->charge_a[EN], 0, 200) * 31 / 200, 5, 7, 0);
        }
        if (own_live_weapon_charged(*w, 0x08)) {
            draw_sprite_frame_keyed(21, cs.StrikeMode == 2 ? 2 : 1);
            fill_rect_wrapper(377, 427, 31, 5, 6, 0);
            // The same bar with a full charge of 300: 150 fills 15 pixels.
            fill_rect_wrapper(377, 427, std::clamp(w->charge_b[EN], 0, 300) * 31 / 300, 5, 7, 0);
        }
    }
}

// The whole display with the projection centre in its middle, or a virtual rectangle of it.
static void set_clip_and_centre(int left, int top, int right, int bottom)
{
    // ClipRect takes left, right, top, bottom, while the parameters here come as left, top, right,
    // bottom.
    clip_rect = ClipRect{virtual_to_pixel_x(left), virtual_to_pixel_x(right), virtual_to_pixel_y(top),
                         virtual_to_pixel_y(bottom)};
    // The centre is derived from the new clip edges in pixels, so clip_rect has to be set first.
    // Dividing as float keeps a half pixel: a sum of 101 gives 50.5.
    screen_center_x = float(clip_rect.left + clip_rect.right) / 2;
    screen_center_y = float(clip_rect.top + clip_rect.bottom) / 2;
    apply_clip_viewport();
}

// On the local empire's planet the line names the attacking fleet's owner; elsewhere it names the
// planet's owner. An unusable fleet or an owner outside 1 to 15 gives an empty string, which the
// caller does not draw.
std::string ground_war_status_text(int planet)
{
    if (!cs.status_shown || !planet_in_table(planet)) return "";
    const BolygoTipus& p = Bolygok[planet];
    // The name field need not end in a zero when it is full, so its length is bounded by the array
    // size.
    const std::string name(p.pNev, strnlen(p.pNev, sizeof p.pNev));
    std::string line;
    if (p.pTulaj == EN) {
        const int fleet = ground_battle_attacking_fleet(planet);
        if (!fleet_in_use(fleet)) return "";
        const int c = Flottak[fleet].fTulaj;
        if (c < 1 || c > 15) return "";
        line = format_game_text(text(2, 5), {empire_names[c], name});
    } else if (const int c = p.pTulaj; c >= 1 && c <= 15) {
        // Hungarian puts the empire first.
        line = LanguageId == 4 ? format_game_text(text(2, 6), {empire_names[c], name})
                               : format_game_text(text(2, 6), {name, empire_names[c]});
    } else {
        return "";
    }
    return localized_text_copy(line);
}

void draw_colony_labels(int)
{
    const int P = current_planet;
    const BolygoTipus& p = Bolygok[P];
    // 1. The rain is drawn with the scene layer; nothing fills a streak list.
    set_whole_display_clip();
    // 2.
    if (const std::string status = ground_war_status_text(P); !status.empty())
        draw_text(status.c_str(), 200, 30, 70, 2, 4, 2);
    // 3.
    if (colony_planet_own() && !colony_planet_in_battle()) {
        char line[32];
        // The sign is always printed: 120 against a need of 150 reads -30 in colour 6, while an
        // exact match reads +0 in colour 1.
        std::snprintf(line, sizeof line, "\x01:%+d", p.pLakossag - p.pEmberIgeny);
        draw_text(line, 4, 406, 10, 3, 5, p.pLakossag < p.pEmberIgeny ? 6 : 1);
        std::snprintf(line, sizeof line, "\x02:%+d", p.pAramTermeles - p.pAramIgeny);
        draw_text(line, 87, 406, 10, 3, 5, p.pAramTermeles < p.pAramIgeny ? 6 : 1);
    }
    // 4.
    draw_building_buttons();
    // 5.
    if (cs.SettingsPanelOpen) draw_planet_info_panel(320, 34);
    draw_selection_info_texts(50, 424, 0);
    // 6. The building preview comes next, in the building panel.
    set_clip_and_centre(27, 40, 169, 136);
}

void draw_colony_battle_overlay(int)
{
    // 1.
    if (cs.debug_statistics)
        if (const GrWar* w = shown_war()) show_battle_statistics(w->stats);
    // 2.
    if (panel_shown()) draw_sprite_keyed(12);
    // 3.
    if (colony_planet_own() && !colony_planet_in_battle() && is_real_building_kind(PlaceType)) {
        const BuildingTypeRecord& t = BuildingType[PlaceType];
        draw_text(type_row_name(t.bTypeRow), 54, 141, 16, 2, 5, 37);
        char line[40];
        std::snprintf(line, sizeof line, "$:%d", unit_type_cost(EN, t.bTypeRow));
        draw_text(line, 160, 61, 7, 2, 4, 37);
        std::snprintf(line, sizeof line, "\x02:%d", t.bEnergy);
        draw_text(line, 160, 92, 7, 2, 4, 37);
        std::snprintf(line, sizeof line, "\x01:%d", t.bWorkers);
        draw_text(line, 160, 123, 7, 2, 4, 37);
        // The first 40 pictures lie in columns of 8: counter 39 is column 4, row 7, at (522, 161).
        // The swinging frames continue down that same column from y = 184, so the change from one
        // to the other is seamless.
        if (cs.button_frame < 0)
            draw_image_at(17, 158 + 91 * (cs.button_counter / 8), 23 * (cs.button_counter % 8), 59, 148, 91, 23, 0);
        else
            draw_image_at(17, 522, 184 + 23 * cs.button_frame, 59, 148, 91, 23, 0);
    }
    // 4. The landing's turn: the panel names the first waiting group's design.
    if (const GrWar* w = shown_war(); own_landing_waits(w))
        for (int s = 0; s < w->hanytank(); ++s)
            if (const TankGroup* g = w->group(s); g && (g->flags & TG_LANDING)) {
                // A group whose design is not in the table gets no name, but the loop still stops
                // at it.
                if (const TervTipus* d = design_in_table(g->owner, g->design) ? design_record(g->owner, g->design) : nullptr) {
                    const std::string name(d->tNev, strnlen(d->tNev, sizeof d->tNev));
                    draw_text(name.c_str(), 44, 141, 20, 2, 5, 2);
                }
                break;
            }
    // 5. / 6.
    confirmation_band(cs.DemolishBandOpen, 239, 420, 44, cs.demolish_label_length, 32);
    confirmation_band(cs.RepairBandOpen, 222, 408, 56, cs.repair_label_length, 307);
}

// Builds the menu texts without drawing them; draw_colony_text_layer does the drawing. The open
// flags are tested separately, so each open list adds its own lines.
std::vector<PanelText> colony_menu_texts()
{
    std::vector<PanelText> texts;
    auto add = [&texts](std::string text, int x, int y, int length, int size, int flags, int colour) {
        texts.push_back({x, y, length, size, flags, colour, std::move(text)});
    };
    const int P = current_planet;
    if (cs.BuildMenuOpen && clock_now - cs.MenuPressTime > MENU_OPEN_DELAY_MS) {
        for (int c = 0; c < 4; ++c) {
            // Category names count from 1, while the columns count from 0.
            add(building_category_names[c + 1], cs.MenuX + 120 * c + 54, cs.MenuY + 3, 18, 2, 7, 6);
            for (int l = 0; l < cs.menu_column_count[c]; ++l) {
                const int row = cs.menu_columns[c][l];
                const int kind = building_kind_of_row(row);
                const int count = kind > 0 ? count_planet_objects(P, kind, false) : 0;
                if (count > 0) add(std::to_string(count), cs.MenuX + 120 * c, cs.MenuY + 13 * l + 18, 2, 1, 7, 12);
                // The first match wins: the row under the choice is 6 even when it is disabled,
                // and a row that is neither disabled nor choosable falls through to 1.
                const int colour = row == cs.MenuChoice       ? 6
                                   : building_row_disabled(row)  ? 12
                                   : building_row_choosable(row) ? 3
                                                                 : 1;
                add(type_row_name(row), cs.MenuX + 120 * c + 8, cs.MenuY + 13 * l + 17, 18, 2, 4, colour);
            }
        }
    }
    const bool race5 = EN >= 1 && EN <= MAX_EMPIRES && PlayerFaj[EN] == 5;
    if (cs.TaxListOpen)
        for (int i = 0; i <= 7; ++i)
            add(tax_level_names[i], cs.MenuX, cs.MenuY + 13 * i + 3, 20, 2, 4, i == cs.MenuChoice ? 6 : 3);
    if (cs.AutoBuildListOpen)
        for (int i = 0; i <= (race5 ? 6 : 8); ++i)
            add(autobuild_list_names[i], cs.MenuX, cs.MenuY + 13 * i + 3, 20, 2, 4, i == cs.MenuChoice ? 6 : 3);
    if (cs.PriorityListOpen)
        for (int i = 1; i <= 3; ++i)
            add(autobuild_priority_names[i], cs.MenuX, cs.MenuY + 13 * i - 10, 20, 2, 4, i == cs.MenuChoice ? 6 : 3);
    return texts;
}

std::vector<BattlePanelText> colony_text_layer_notes(int planet)
{
    std::vector<BattlePanelText> notes;
    if (!planet_in_table(planet)) return notes;
    // This assignment replaces the whole list, so it has to come before the story's line is
    // appended.
    if (const GrWar* w = ground_war(planet); w && w->destruction_countdown != -1)
        notes = battle_panel_texts(w->destruction_countdown, planet);
    if (planet == StoryAdat.StoryBattlePlanet) notes.push_back({220, 70, 130, 2, 0, 2, text(2, 7)});
    return notes;
}

void draw_colony_text_layer(int)
{
    // 1. / 6. The self-destruct countdown and the story's word on its planet.
    for (const BattlePanelText& t : colony_text_layer_notes(current_planet))
        draw_text(t.text.c_str(), t.x, t.y, t.length, t.size, t.flags, t.colour);
    // 2. The rename entry.
    if (text_input_active && text_input_purpose == 31 && text_input_buffer) {
        const int length = static_cast<int>(std::strlen(text_input_buffer));
        // When typing will replace the text, a bar is drawn behind it first: 5 characters give a
        // width of 32.
        if (text_input_replace) fill_rect_wrapper(text_input_x - 1, text_input_y - 1, 6 * length + 2, 12, 39, 0);
        draw_text(text_input_buffer, text_input_x, text_input_y, 16, text_input_size, 4, text_input_colour);
        if (blink_200) {
            // The cursor mark stops at the 14th position, 84 pixels in, however long the text is.
            const int at = std::min(text_input_cursor, 14);
            fill_rect_wrapper(text_input_x + 6 * at, text_input_y + 10, 6, 2, 1, 0);
        }
    }
    // 3. / 4.
    for (const PanelText& t : colony_menu_texts()) draw_text(t.text.c_str(), t.x, t.y, t.length, t.size, t.flags, t.colour);
    if (cs.DemolishBandOpen) draw_demolish_prompt();
    if (cs.RepairBandOpen) draw_repair_prompt();
}

// The clock is passed on to the icon picker; a row of 0 or less gives an empty name.
std::string selected_weapon_kind_name(const GrWar& w, float clock)
{
    const int row = pick_selected_weapon_icon(w, clock);
    return row > 0 ? type_row_name(row) : "";
}

namespace {

constexpr int POLICE_BUILDING = 7;

// PanelText holds its text last, so this puts the arguments into the order the struct expects.
void add(InfoPanel& p, std::string text, int x, int y, int length, int size, int flags, int colour)
{
    p.texts.push_back({x, y, length, size, flags, colour, std::move(text)});
}

// The selected groups of the shown planet: their panel (one or several).
void group_info_panel(InfoPanel& p, const GrWar& w, int x, int y)
{
    // Counts live selected groups and keeps the first. With several selected, the owner line still
    // comes from that first one.
    int count = 0;
    const TankGroup* first = nullptr;
    for (int s = 0; s < w.hanytank(); ++s)
        if (const TankGroup* g = w.group(s); g && (g->flags & TG_SELECTED) && live(*g)) {
            if (!first) first = g;
            ++count;
        }
    if (!first) return;
    // The clamped owner indexes empire_names and sets the colour: owner 3 gives colour 18.
    const int owner = std::clamp<int>(first->owner, 0, 18);
    if (count > 1) {
        add(p, format_game_text(text(2, 33), {count}), x, y + 6, 19, 2, 12, owner + 15);
    } else if (first->flags & TG_TURRET) {
        add(p, text(2, 18), x, y + 3, 19, 2, 12, owner + 15);
    } else if (first->flags & TG_MINE) {
        // A special group names each of its kinds.
        const uint32_t kinds[4] = {0x4000, 0x8000, 0x100, 0x2};
        // Bit k pairs with text 19 + k, so the two orders must match. A group with several bits
        // adds several texts at the same place.
        for (int k = 0; k < 4; ++k)
            if (first->weapons & kinds[k]) add(p, text(2, 19 + k), x, y + 3, 19, 2, 12, owner + 15);
    } else {
        const int side = std::clamp<int>(first->side, 0, 18);
        // Side, design number and the side's table are tested before the lookup; a design outside
        // them leaves the name blank.
        const char* name = side >= 1 && first->design >= 1 && first->design <= DesignCount[side] && Tervek[side]
                               ? Tervek[side][first->design].tNev
                               : "";
        add(p, name, x, y + 3, 19, 2, 12, owner + 15);
        // Placed at a fixed screen position, so it does not move with x and y.
        add(p, text(2, 23 + group_order_state(w, *first)), 9, 465, 7, 1, 13, 1);
    }
    if (count == 1) {
        add(p, text(2, 28), x, y + 24, 15, 1, 12, 35);
        // Only the first hit point entry is shown; an empty list counts as 0, and a maximum of 0
        // gives an empty bar instead of a division by zero.
        const int hp = first->hp.empty() ? 0 : first->hp[0];
        p.bars.push_back({x + 48, y + 24, first->maxhp > 0 ? float(hp) / float(first->maxhp) : 0.0f});
        if (!(first->flags & TG_MINE)) {
            const int range = static_cast<int>(first->weapon_range);
            // A range of 1 is shown as 0.
            add(p, format_game_text(text(2, 29), {range == 1 ? 0 : range}), x, y + 33, 15, 1, 12, 35);
            if (first->weapons & 0x10) add(p, format_game_text(text(2, 30), {first->mines_left}), x + 64, y + 33, 15, 1, 12, 35);
            if (first->weapons & 0x20) add(p, format_game_text(text(2, 31), {first->charges}), x + 64, y + 33, 15, 1, 12, 35);
            if (first->weapons & 0x8) add(p, format_game_text(text(2, 32), {first->charges}), x + 64, y + 33, 15, 1, 12, 35);
        }
    }
    add(p, empire_names[owner], x, y + 15, 19, 1, 12, owner + 15);
    add(p, selected_weapon_kind_name(w, cs.frame_counter), x, y + 42, 20, 1, 12, 35);
}

void building_panel(InfoPanel& p, int P, int b, int x, int y)
{
    if (b < 1 || b > BuildingCount[P] || !Buildings[P]) return;
    const SurfaceBuilding& e = Buildings[P][b];
    // Kinds that are not real buildings stop here, before their number indexes BuildingType.
    if (!is_real_building_kind(e.eTipus)) return;
    const BuildingTypeRecord& t = BuildingType[e.eTipus];
    add(p, building_label(P, b), x, y + 3, 19, 2, 12, 34);
    add(p, text(2, 11), x, y + 24, 19, 1, 12, 35);
    const float hp = static_cast<float>(t.bHitPoints);
    p.bars.push_back({x + 48, y + 24, hp > 0 ? (hp - float(e.eDamage)) / hp : 0.0f});
    // Under construction: eEpIdo counts down at 50 to a build day. With 10 days in all and 100
    // left, the bar shows (10 - 2) / 10 = 0.8. Nothing about output follows, hence the return.
    if (e.eEpIdo > 0) {
        add(p, text(2, 16), x, y + 15, 19, 1, 12, 35);
        add(p, text(2, 17), x, y + 33, 19, 1, 12, 35);
        const float days = static_cast<float>(t.bBuildDays);
        p.bars.push_back({x + 48, y + 33, days > 0 ? (days - float(e.eEpIdo) / 50) / days : 0.0f});
        return;
    }
    // Only the economy step's working flag tells: the condition keeps its last value while idle.
    if (!(e.flags & eAktiv)) {
        add(p, text(2, 14), x, y + 15, 19, 1, 12, 35);
        if (t.bGroup != 0) add(p, text(2, 15), x, y + 33, 19, 1, 12, 35);
        return;
    }
    // 256 stands for full work: 128 gives 50, and 255 rounds down to 99, which condition_colour
    // already treats as less than full.
    const int percent = e.eMennyireMukodik * 100 / 256;
    std::string label = text(2, 12);
    // The value brings its own percent sign, so one at the end of the label is dropped before its
    // width is measured.
    if (!label.empty() && label.back() == '%') label.pop_back();
    const int label_width = 6 * static_cast<int>(label.size());
    add(p, label, x, y + 15, 19, 1, 12, 35);
    char value[16];
    std::snprintf(value, sizeof value, "%3d%%", percent);
    add(p, value, x + label_width, y + 15, 4, 1, 12, condition_colour(percent));
    if (t.bGroup == 0) return;
    const std::string out_label = text(2, 13);
    add(p, out_label, x, y + 33, 15, 1, 12, 35);
    // The product is taken in 64 bits, so multiplying before the division cannot overflow an int
    // midway. With 5, 40 and 128 it gives 25600 / 256 = 100.
    int output = static_cast<int>(static_cast<int64_t>(e.eModosito) * t.bOutput * e.eMennyireMukodik / 256);
    // Group 3 is scaled by the planet's capacity as a percentage: 100 at a capacity of 50 becomes
    // 50.
    if (t.bGroup == 3) output = output * planet_production_capacity(P) / 100;
    // The rebels' planet: its hospitals and police stations are worth their fixed headcounts.
    if (planet_has_info(P, -8540) && e.eTipus == HOSPITAL_BUILDING) output = 5000;
    if (planet_has_info(P, -8540) && e.eTipus == POLICE_BUILDING) output = 7000;
    char line[32];
    // Groups 1 to 3 are printed as the character with that code, as in the balance figures of
    // draw_colony_labels; higher groups show the bare number.
    const char glyph[2] = {static_cast<char>(t.bGroup), 0};
    std::snprintf(line, sizeof line, "%s%d", t.bGroup <= 3 ? glyph : "", output);
    add(p, line, x + 6 * static_cast<int>(out_label.size()), y + 32, 7, 2, 12, 35);
}

} // namespace

// Only collects texts and bars, so the content can be had without drawing. Mode 1 without a
// battle, or a mode other than 1 and 2, gives an empty panel.
InfoPanel building_info_panel(int x, int y)
{
    InfoPanel p;
    const int P = current_planet;
    if (!planet_in_table(P)) return p;
    const GrWar* w = shown_war();
    if (InfoPanelMode == 1 && w) {
        // The turrets of one building: the building's panel stands for them.
        if (const int b = selected_turrets_building(*w); b > 0)
            building_panel(p, P, b, x, y);
        else
            group_info_panel(p, *w, x, y);
    } else if (InfoPanelMode == 2) {
        building_panel(p, P, SelectedBuilding, x, y);
    }
    return p;
}

// Asks for the content anew on each call and draws the bars after the texts.
void draw_building_info_panel(int x, int y)
{
    const InfoPanel p = building_info_panel(x, y);
    for (const PanelText& t : p.texts) draw_text(t.text.c_str(), t.x, t.y, t.length, t.size, t.flags, t.colour);
    for (const InfoPanelBar& b : p.bars) draw_health_bar(b.x, b.y, b.ratio);
}
