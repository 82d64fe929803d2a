// The colony screen's handlers, its state, what entering loads and leaving releases, and its
// 31 mouse zones with their enabling rules.
#include "colonyscreen/colony_screen.h"

#include "audio/sound.h"
#include "colony/colony.h"
#include "colony/colony_view.h"
#include "display/blend.h"
#include "display/ddutil.h"
#include "empirescreens/screen_common.h"
#include "engine3d/beams.h"
#include "engine3d/models.h"
#include "engine3d/scene.h"
#include "engine3d/screen_layers.h"
#include "engine3d/texcache.h"
#include "gamestate/buildings.h"
#include "gamestate/commands.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/selection.h"
#include "groundbattle/grwar.h"
#include "info/tutorial.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/routines.h"
#include "base/screen_state.h"
#include "base/switches.h"
#include "shell/topbar.h"
#include "surfaceview/surface_effects.h"
#include "surfaceview/surface_view.h"
#include "surface/terrain.h"
#include "tutorialguide/tutorial_guide.h"

#include <cstdio>
#include <cstring>
#include <string>

// Runs the life cycle of the colony screen for the planet in current_planet. Registration fills
// the sound cue tables and installs the hooks and the screen's callbacks. Entering resets
// colony_screen and surface_view, loads sounds and scene and copies the planet's stored camera
// into the live one. The zones are then laid out once, and the update step switches them by
// ownership, battle, selection and open panels. Leaving captures the view if an overlay screen
// follows, releases what was loaded and stores the camera again.
ColonyScreenState colony_screen;

// Source x and y, screen x and y, size, frame step, frames per row, image slot.
SpriteRecord colony_sprites[COLONY_SPRITES] = {
    {},
    {0, 93, 179, 443, 31, 31, 31, 31, 2, 17, 0, 0, 0, 0},
    {0, 124, 212, 443, 31, 31, 31, 31, 2, 17, 0, 0, 0, 0},
    {0, 0, 37, 331, 39, 20, 39, 20, 3, 17, 0, 0, 0, 0},
    {0, 20, 81, 331, 39, 20, 39, 20, 3, 17, 0, 0, 0, 0},
    {117, 0, 125, 331, 39, 20, 39, 20, 3, 17, 0, 0, 0, 0},
    {181, 37, 176, 361, 20, 39, 20, 39, 3, 17, 0, 0, 0, 0},
    {181, 76, 176, 405, 20, 39, 20, 39, 3, 17, 0, 0, 0, 0},
    {181, 148, 33, 116, 72, 19, 72, 19, 3, 17, 0, 0, 0, 0},
    {181, 167, 115, 146, 72, 19, 72, 19, 3, 17, 0, 0, 0, 0},
    {117, 20, 175, 39, 20, 17, 20, 17, 3, 17, 0, 0, 0, 0},
    {177, 20, 175, 121, 20, 17, 20, 17, 3, 17, 0, 0, 0, 0},
    {0, 200, 0, 18, 223, 153, 223, 153, 0, 17, 0, 0, 0, 0},
    {238, 226, 491, 348, 149, 132, 149, 132, 0, 17, 0, 0, 0, 0},
    {458, 0, 455, 23, 182, 148, 182, 148, 0, 17, 0, 0, 0, 0},
    {234, 0, 0, 0, 16, 11, 16, 11, 0, 17, 0, 0, 0, 0},
    {323, 45, 0, 0, 65, 62, 65, 62, 2, 17, 0, 0, 0, 0},
    {0, 0, 0, 0, 38, 37, 38, 37, 1, 97, 0, 0, 0, 0},
    {0, 0, 522, 362, 100, 100, 100, 100, 1, 3, 0, 0, 0, 0},
    {0, 0, 443, 443, 31, 31, 31, 31, 2, 17, 0, 0, 0, 0},
    {0, 31, 344, 443, 31, 31, 31, 31, 2, 17, 0, 0, 0, 0},
    {0, 62, 377, 443, 31, 31, 31, 31, 2, 17, 0, 0, 0, 0},
    {132, 0, 0, 0, 40, 37, 40, 37, 1, 97, 0, 0, 0, 0},
    {176, 0, 0, 0, 40, 37, 40, 37, 1, 97, 0, 0, 0, 0},
    {0, 155, 245, 443, 31, 31, 31, 31, 2, 17, 0, 0, 0, 0},
    {62, 0, 278, 443, 31, 31, 31, 31, 2, 17, 0, 0, 0, 0},
    {62, 31, 212, 443, 31, 31, 31, 31, 3, 17, 0, 0, 0, 0},
    {62, 62, 410, 443, 31, 31, 31, 31, 3, 17, 0, 0, 0, 0},
    {0, 0, 522, 362, 100, 100, 100, 100, 1, 1, 0, 0, 0, 0},
    {62, 93, 245, 443, 31, 31, 31, 31, 3, 17, 0, 0, 0, 0},
    {62, 124, 311, 443, 31, 31, 31, 31, 3, 17, 0, 0, 0, 0},
    {0, 0, 522, 362, 100, 100, 100, 100, 4, 2, 0, 0, 0, 0},
};

// Empty until fill_colony_cue_tables has run. Entering passes the three tables to load_screen_cues
// and leaving passes them to release_screen_cues, so both calls need the same table sizes.
SoundCue colony_cues[COLONY_CUES];
SoundCue ground_war_cues[GROUND_WAR_CUES];
SoundCue thunder_cues[THUNDER_CUES];

namespace {

ColonyScreenState& cs = colony_screen;

// Starts from a blank record, so refilling a slot drops whatever it held. The handles become -1
// rather than the blank record's default, and a path longer than the file field is cut instead of
// overrunning it.
void cue(SoundCue& c, const std::string& file, int flags, int volume)
{
    c = SoundCue{};
    std::snprintf(c.file, sizeof c.file, "%s", file.c_str());
    c.handle = c.duplicate1 = c.duplicate2 = -1;
    c.flags = flags;
    c.volume = volume;
}

// Cues first..last from one pattern counting up from `from`.
void cue_range(SoundCue* table, int first, int last, const char* pattern, int from, int flags, int volume)
{
    char name[200];
    for (int i = first; i <= last; ++i) {
        // The file number runs along with the slot: slots 18 to 26 with `from` 2 name Forestbird-2
        // to Forestbird-10. The pattern must hold exactly one integer conversion, as in %d or
        // %02d.
        std::snprintf(name, sizeof name, pattern, from + i - first);
        cue(table[i], name, flags, volume);
    }
}

} // namespace

// Sounds are addressed by slot number, so the ranges have to cover each table without gaps: 0 to
// 57, 0 to 43 and 0 to 8. COLONY_CUE_CRACKING1 and COLONY_CUE_CRACKING2 in the header are slots 3
// and 4, the first two of the Cracking range. Inserting a cue in the middle shifts the slots after
// it and breaks such constants.
void fill_colony_cue_tables()
{
    SoundCue* c = colony_cues;
    cue(c[0], "colony/Build-Building1.wav", 0, 100);
    cue(c[1], "colony/Build-Building1.wav", 0, 100);
    cue(c[2], "colony/st/Firebuild01.wav", 6, 100);
    cue_range(c, 3, 7, "colony/Cracking%d.wav", 1, 0, 80);
    cue(c[8], "colony/D-crickets1.wav", 0, 37);
    cue_range(c, 9, 11, "colony/Desertbird-%02d.wav", 1, 0, 70);
    cue_range(c, 12, 13, "colony/st/Desert-windatmos%d.wav", 1, 6, 80);
    cue_range(c, 14, 16, "colony/st/F-Crickets-atmos-%d.wav", 1, 0, 37);
    // Set apart from the range after it because this file's number is padded with a zero and the
    // others' are not.
    cue(c[17], "colony/Forestbird-01.wav", 0, 70);
    cue_range(c, 18, 26, "colony/Forestbird-%d.wav", 2, 0, 70);
    cue_range(c, 27, 36, "colony/Forestbird-night%02d.wav", 1, 0, 70);
    cue_range(c, 37, 39, "groundwar/Rain%d.wav", 1, 4, 80);
    cue_range(c, 40, 42, "colony/st/Frogs-atmos%d.wav", 1, 6, 80);
    cue(c[43], "colony/st/Icy-atmos-1.wav", 6, 80);
    cue_range(c, 44, 46, "colony/Icy-Bird%d.wav", 1, 0, 70);
    cue_range(c, 47, 48, "colony/st/Icy-windatmos%d.wav", 1, 6, 80);
    cue_range(c, 49, 52, "colony/Rockbird-%02d.wav", 1, 0, 70);
    cue_range(c, 53, 55, "colony/st/Rock-windatmos%d.wav", 1, 6, 80);
    cue_range(c, 56, 57, "colony/st/Volcanic-atmos%d.wav", 1, 6, 80);

    SoundCue* g = ground_war_cues;
    cue(g[0], "groundwar/Aknacsipogas.wav", 0, 100);
    cue(g[1], "groundwar/Aknalerakas.wav", 0, 100);
    cue_range(g, 2, 12, "groundwar/Blast%02d.wav", 1, 0, 75);
    cue_range(g, 13, 16, "groundwar/Buildingblast%d.wav", 1, 0, 75);
    cue(g[17], "groundwar/Elhuzas04.wav", 0, 100);
    cue(g[18], "groundwar/G-Laser1.wav", 0, 50);
    cue_range(g, 19, 22, "groundwar/Gun%d.wav", 1, 0, 50);
    cue_range(g, 23, 25, "groundwar/RocketV1-%d.wav", 1, 0, 50);
    cue_range(g, 26, 28, "groundwar/RocketV2-%d.wav", 1, 0, 50);
    cue_range(g, 29, 33, "groundwar/Tankloves%d.wav", 1, 0, 50);
    cue_range(g, 34, 36, "groundwar/Slam1-%d.wav", 1, 0, 75);
    cue_range(g, 37, 39, "groundwar/Slam2-%d.wav", 1, 0, 75);
    // This range starts counting at 3, so slots 40 to 42 name Slam3, Slam4 and Slam5.
    cue_range(g, 40, 42, "groundwar/Slam%d.wav", 3, 0, 75);
    cue(g[43], "groundwar/Laser05.wav", 0, 45);

    cue_range(thunder_cues, 0, 5, "Groundwar/Thunder%02d.wav", 1, 0, 75);
    cue_range(thunder_cues, 6, 8, "Groundwar/Thunder-BGR-%d.wav", 1, 0, 75);
}

namespace {

// Looks the war up afresh from current_planet at each call. The callers test the result for null,
// and leave_colony_view relies on the lookup following its temporary change of current_planet.
GrWar* shown_war() { return ground_war(current_planet); }

// Hooks of the colony commands: what became of the builds this machine sent.
void builds_arrived(int count) { cs.PendingBuildCommands = std::max(0, cs.PendingBuildCommands - count); }
// Sets PlacementCancelled without asking whether placement is still on, unlike
// leave_placement_mode. PendingBuildCommands stays untouched, since counting down is the work of
// builds_arrived.
void build_refused(int planet)
{
    if (planet != current_planet) return;
    cs.PlacementCancelled = true;
    cs.BuildCommandInFlight = false;
}
// Selects the new building when SelectNewBuilding asks for it and the local empire's planet is on
// show. The planet number is checked against the table before it indexes Bolygok.
void building_built(int planet, int index)
{
    if (!cs.SelectNewBuilding || current_screen != SCREEN_COLONY || planet != current_planet) return;
    if (!planet_in_table(planet) || Bolygok[planet].pTulaj != EN) return;
    SelectedBuilding = index;
}

// An entry of 0 gives the zone an empty tooltip; positive entries fetch their text from group 3, 1
// of the tooltip table.
void zone(int n, int x, int y, int w, int h, int entry, int kind, int flags)
{
    std::string tip = entry > 0 ? zone_tooltip_text(3, 1, entry) : std::string();
    define_mouse_zone(n, 0, x, y, w, h, tip.c_str(), kind, flags);
}

} // namespace

// The table check comes first because it guards the index into Bolygok; a planet number outside
// the table counts as not own, and in the next function as not in battle.
bool colony_planet_own() { return planet_in_table(current_planet) && Bolygok[current_planet].pTulaj == EN; }
bool colony_planet_in_battle() { return planet_in_table(current_planet) && Bolygok[current_planet].pHarcbanAll != 0; }

// PlacementCancelled is raised only if placement was on, so calling this while idle leaves no
// cancel request behind.
void leave_placement_mode()
{
    if (cs.PlacingBuilding) cs.PlacementCancelled = true;
    cs.PlacingBuilding = false;
}

void clear_colony_prompt() { cs.DemolishBandOpen = cs.RepairBandOpen = false; }

// Drops the building selection and any placement in progress, so neither continues under the
// panel.
void show_colony_settings_panel()
{
    cs.SettingsPanelOpen = true;
    SelectedBuilding = 0;
    leave_placement_mode();
}

// Expects current_planet to name the planet to show already. A planet without a war record still
// gets its view, but the statistics reset and the camera steps are skipped.
void enter_colony_view()
{
    const int started = static_cast<int>(clock_now);
    // 1.
    surface_view.jump_x = surface_view.jump_y = -1.0f;
    // Builds sent before this visit may still report their arrival; builds_arrived stops at 0, so
    // they can't drive the fresh count negative.
    cs.PendingBuildCommands = 0;
    surface_view.group_under_cursor = -1;
    cs.MenuPressTime = 0;
    cs.status_shown = false;
    // The soldiers speak while the sound is on.
    take_speech_setting();
    // 2. The battle's projectiles are shared state of the ground battle here, saved and
    // compared between machines: entering one machine's view leaves them as they are.
    // 3. The ground picture of the planet's surface kind.
    unload_image(1);
    // A planet without terrain, or with terrain that names no ground texture, falls back to
    // FUV6.BMP. Image slot 1 is unloaded before it gets the new name.
    const TerrainMap* map = planet_terrain(current_planet);
    set_image_name(1, map && !map->ground_texture_name.empty() ? map->ground_texture_name.c_str() : "FUV6.BMP");
    // 4. The statistics report starts from this visit's losses.
    if (GrWar* w = shown_war()) w->stats.clear();
    cs.view_preset = 0;
    std::memset(cs.camera_keys, 0, sizeof cs.camera_keys);
    surface_view.placement_blocked = false;
    cs.DemolishBandOpen = cs.RepairBandOpen = false;
    signal_tutorial_event(7);
    // 5.
    if (!mouse_recording_active && !mouse_playback_active) {
        // Pulls a pointer at the display's edge two percent towards the centre (320, 240): x = 0
        // becomes 6 and y = 0 becomes 4. While the mouse is recorded or played back this is
        // skipped, so the pointer's course isn't altered.
        int x = cursor_x, y = cursor_y;
        bool moved = false;
        if (x < 1 || x > 635) x = static_cast<int>((x - 320) * 0.98 + 320), moved = true;
        if (y < 1 || y > 473) y = static_cast<int>((y - 240) * 0.98 + 240), moved = true;
        if (moved) set_mouse_position(x, y, true);
    }
    // 6.
    screen_transition_active = 1;
    // Stays raised through the loading steps and is lowered near the end of this function. An
    // early return added in between would leave it raised.
    current_sprite_table = colony_sprites;
    SelectedBuilding = 0;
    // The bounds are inclusive, hence the -1 on width and height.
    clip_rect = ClipRect{0, display_width - 1, 0, display_height - 1};
    apply_clip_viewport();
    cs.PlacingBuilding = cs.BuildMenuOpen = cs.TaxListOpen = cs.AutoBuildListOpen = cs.PriorityListOpen = false;
    // 7.
    int t = static_cast<int>(clock_now);
    load_screen_cues(colony_cues, COLONY_CUES);
    load_screen_cues(ground_war_cues, GROUND_WAR_CUES);
    load_screen_cues(thunder_cues, THUNDER_CUES);
    game_log("Colony belepes - initsound: %d", static_cast<int>(clock_now) - t);
    // 8. The scene: the shared layers and the surface view's boxes.
    t = static_cast<int>(clock_now);
    // The order matters: the root scene is emptied first, then the overlay layer is created and
    // the 2D camera set, and only then does init_colony_view run, because it moves shared layers
    // into its own containers.
    purge_model_cache();
    reset_root_scene();
    create_overlay_layer();
    set_2d_screen_camera();
    // The view puts the top bar and the shared layers into its own containers.
    init_colony_view();
    load_stand_models();
    game_log("Colony belepes - init3d: %d", static_cast<int>(clock_now) - t);
    // 9.
    reset_panel_set(cs.panels);
    cs.SettingsPanelOpen = cs.BuildCommandInFlight = false;
    surface_view.drag_selecting = false;
    cs.StrikeMode = 0;
    InfoPanelMode = 0;
    cs.PlacementCancelled = cs.PlacementModelRequest = false;
    surface_scene.info_globe_cached = false;
    // 10. A camera from a saved game or a story outside the surface is this machine's view:
    // put back, not fatal.
    if (GrWar* w = shown_war()) {
        char what[40];
        std::snprintf(what, sizeof what, "Planet %d colony", current_planet);
        reset_bad_colony_camera(w->camera, what);
        // leave_colony_view stores the camera as x, y, zoom, pitch and heading, so the five values
        // must be read back in that order. The check above runs first, so that the live camera
        // starts from the corrected values.
        colony_camera = {w->camera[0], w->camera[1], w->camera[2], w->camera[3], w->camera[4]};
        // 11.
        if (w->camera_unset) {
            // On the first visit the view opens on the first occupied building slot. Slots count
            // from 1 and a kind of 0 marks an empty one, so `first` staying 0 means there is no
            // building and the camera doesn't glide.
            int first = 0;
            for (int i = 1; i <= BuildingCount[current_planet] && Buildings[current_planet]; ++i)
                if (Buildings[current_planet][i].eTipus != 0) {
                    first = i;
                    break;
                }
            SelectedBuilding = first;
            if (first) {
                const SurfaceBuilding& b = Buildings[current_planet][first];
                cs.CameraGlide = true;
                cs.CameraGlideSpeed = 10.0f;
                // The building's position is scaled to a span of 8192, measured from its middle
                // and negated, so a coordinate of 0 gives a target of 4096. The y target uses the
                // same formula.
                cs.CameraTargetX = -(8192 * (b.x / 2 / 99 * 100) / 99 - 8192 / 2);
                cs.CameraTargetY = -(8192 * (b.y / 2 / 99 * 100) / 99 - 8192 / 2);
            }
            // On a foreign planet the camera still glides to the first building, but the building
            // isn't left selected.
            if (!colony_planet_own()) SelectedBuilding = 0;
            // Cleared so that later visits keep the stored camera instead of gliding again.
            w->camera_unset = 0;
        }
    }
    // 13.
    int32_t planet = current_planet;
    // Announces the planet watched through the command stream; leave_colony_view sends the same
    // command with -1.
    Multi_Send(CMD_WATCH_COLONY, EN, {cmd_field(planet)});
    // The star map follows the planet shown here.
    AktPlanet = current_planet;
    // 14.
    open_tutorial_guide(true);
    // 15.
    resync_game_clock();
    screen_transition_active = 0;
    game_log("Colony belepes: %d", static_cast<int>(clock_now) - started);
}

// On entry current_screen and current_planet already name the destination, while VisiblePlanet
// names the planet whose view was built, or 0 if none was. The function works with current_planet
// set back to the visible planet and restores the destination near the end. Steps that ask about
// the planet being left must stay before that restore.
void leave_colony_view()
{
    // 1.
    const int next_screen = current_screen;
    // Kept because the next line overwrites current_planet with the planet being left.
    const int next_planet = current_planet;
    if (VisiblePlanet != 0) current_planet = VisiblePlanet;
    ground_war_message_countdown = 0;
    // 2. The overlay screens show the colony behind them.
    if (VisiblePlanet != 0 &&
        (next_screen == SCREEN_MESSAGES || next_screen == SCREEN_HELP || next_screen == SCREEN_OPTIONS)) {
        // The capture needs the models and layers that the steps below release, so it has to come
        // first. The flag is up for this one draw.
        cs.capturing = true;
        draw_colony_overlays();
        cs.capturing = false;
        create_work_surface(2);
    }
    // Asks for VisiblePlanet rather than current_planet, since the two can differ when no view was
    // built.
    if (GrWar* w = ground_war(VisiblePlanet)) release_group_models(*w);
    release_unit_models(true);
    release_battle_models();
    clear_stands(true);
    surface_view.view_built = false;
    // 4.
    if (demo_mode) {
        tutorial_guide_mode = 2;
        show_tutorial_guide();
        // Keeps drawing the screen until the guide leaves mode 2, which is set just above; the
        // predicate turns true at that point.
        draw_closing_frames(SCREEN_COLONY, [] { return tutorial_guide_mode != 2; });
    }
    // 3.
    for (BoxHandle& b : surface_view.overlay_boxes) b = BoxHandle{};
    // 5. A leave without a built view has no planet to write the camera back to.
    if (VisiblePlanet == 0) game_log("Colony leave without a built view");
    clear_line_effects();
    clear_global_beams();
    release_screen_cues(colony_cues, COLONY_CUES);
    release_screen_cues(ground_war_cues, GROUND_WAR_CUES);
    release_screen_cues(thunder_cues, THUNDER_CUES);
    // 6.
    set_model_folder("vector/");
    set_texture_folder("textures/");
    // 7. The options and messages screens ask whether the battle goes on.
    options_from_battle = is_ground_battle_running(current_planet) == 1;
    // 8.
    int32_t none = -1;
    Multi_Send(CMD_WATCH_COLONY, EN, {cmd_field(none)});
    // 9.
    if (GrWar* w = shown_war()) {
        // Must happen before current_planet is restored, or this camera would overwrite the one
        // stored for the next planet. The order of the five values is the one enter_colony_view
        // reads.
        const ColonyLiveCamera& c = colony_camera;
        const float live[5] = {c.x, c.y, c.zoom, c.pitch, c.heading};
        std::memcpy(w->camera, live, sizeof live);
    }
    current_planet = next_planet;
    // 0 marks that no view is built, which the tests at the top of this function depend on.
    VisiblePlanet = 0;
    cs.PlacingBuilding = false;
    cs.StrikeMode = 0;
    // Ends a text entry of purpose 31 together with the screen; entries with another purpose go
    // on.
    if (text_input_active && text_input_purpose == 31) text_input_active = 0;
    current_sprite_table = nullptr;
    release_screen_layers();
    remove_top_bar();
    clear_surface_effects(false);
}

// The button rectangles repeat screen positions from colony_sprites, such as zone 1 and sprite 1
// at (179, 443) with size 31 by 31, so both tables must change together. Some zones share a
// rectangle: 2 with 15, and 13 with 17. Which of them answers a click depends on the enabling
// rules in update_colony_screen_zones.
void define_colony_hot_zones()
{
    clear_mouse_zones(1, COLONY_ZONES);
    mouse_zone_count = COLONY_ZONES;
    zone(1, 179, 443, 31, 31, 1, 1, 1);
    zone(2, 212, 443, 31, 31, 2, 1, 1);
    zone(3, 440, 20, 185, 151, 0, 1, 0);
    zone(4, 0, 424, 166, 56, 3, 0, 1);
    zone(5, 522, 362, 100, 100, 4, 0, 1);
    zone(6, 25, 39, 145, 99, 5, 0, 1);
    zone(7, 16, 20, 163, 124, 0, 0, 0);
    zone(8, 440, 135, 60, 25, 6, 1, 1);
    zone(9, 380, 70, 180, 100, 0, 0, 0);
    zone(10, 443, 443, 31, 31, 7, 1, 1);
    zone(11, 344, 443, 31, 31, 8, 1, 1);
    zone(12, 377, 443, 31, 31, 9, 1, 1);
    zone(13, 245, 443, 31, 31, 10, 1, 1);
    zone(14, 278, 443, 31, 31, 11, 1, 1);
    zone(15, 212, 443, 31, 31, 12, 1, 1);
    zone(16, 410, 443, 31, 31, 13, 1, 1);
    zone(17, 245, 443, 31, 31, 14, 1, 1);
    zone(18, 311, 443, 31, 31, 15, 1, 1);
    // The surface below the top 20 rows. The cursor shape is chosen while the pointer is over this
    // zone.
    zone(19, 0, 20, 640, 460, 0, 0, 0);
    zone(20, 400, 289, 100, 16, 16, 0, 1);
    zone(21, 506, 289, 30, 16, 17, 1, 1);
    zone(22, 542, 289, 20, 16, 18, 1, 1);
    zone(23, 568, 289, 20, 16, 19, 1, 1);
    zone(24, 400, 311, 100, 16, 20, 0, 1);
    zone(25, 506, 311, 30, 16, 21, 1, 1);
    zone(26, 400, 333, 100, 16, 22, 0, 1);
    zone(27, 506, 333, 30, 16, 23, 1, 1);
    zone(28, 542, 333, 20, 16, 24, 1, 1);
    zone(29, 568, 333, 20, 16, 25, 1, 1);
    zone(30, 320, 34, 300, 324, 0, 1, 0);
    // Covers the whole 640 by 480 area. It is enabled only in the branch for the open settings
    // panel or a screen change, and disabled otherwise.
    zone(31, 0, 0, 640, 480, 26, 1, 1);
}

namespace {

bool live_group(const TankGroup& g) { return !(g.flags & (TG_DEAD | TG_REMOVED)); }

} // namespace

// After the check on the whole selection, the first selected slot in slot order supplies the
// building. Slots can be empty, so the pointer is tested before its flags.
int selected_turrets_building(const GrWar& w)
{
    if (!selection_is_single_building_turrets(w)) return 0;
    for (int s = 0; s < w.hanytank(); ++s)
        if (const TankGroup* g = w.group(s); g && (g->flags & TG_SELECTED)) return g->building;
    return 0;
}

// Looks at selected groups and doesn't ask whether they are live or hold charges;
// own_live_weapon_charged below asks both but ignores the selection.
bool own_selected_weapon(const GrWar& w, uint32_t bit)
{
    for (int s = 0; s < w.hanytank(); ++s) {
        const TankGroup* g = w.group(s);
        if (g && (g->flags & TG_SELECTED) && g->owner == EN && (g->weapons & bit)) return true;
    }
    return false;
}

// The two answers can come from different groups: `own_live` needs a live group of the local
// empire, while `moving` is set by a selected group of any owner that attacks or moves.
SelectionMotion selection_motion(const GrWar& w)
{
    SelectionMotion m;
    for (int s = 0; s < w.hanytank(); ++s) {
        const TankGroup* g = w.group(s);
        if (!g || !(g->flags & TG_SELECTED)) continue;
        if (live_group(*g) && g->owner == EN) m.own_live = true;
        if (g->flags & (TG_ATTACK | TG_MOVING)) m.moving = true;
    }
    return m;
}

// Charges must be above 0, so a group that carries the weapon but has used it up doesn't count.
bool own_live_weapon_charged(const GrWar& w, uint32_t bit)
{
    for (int s = 0; s < w.hanytank(); ++s) {
        const TankGroup* g = w.group(s);
        if (g && live_group(*g) && g->owner == EN && (g->weapons & bit) && g->charges > 0) return true;
    }
    return false;
}

// Building slots run from 1 up to and including BuildingCount, and a planet without a building
// array yields false. The planet number isn't checked here, so callers must pass one that is in
// the table.
bool planet_has_active_charge(int planet)
{
    for (int i = 1; i <= BuildingCount[planet] && Buildings[planet]; ++i)
        if (Buildings[planet][i].eTipus == 43 && (Buildings[planet][i].flags & eAktiv)) return true;
    return false;
}

// The steps override one another, so their order is part of the rules. An open settings panel
// first disables zones 1 to 19, including 8 and 9 set just before, and the later steps then decide
// zones 4, 6, 7, 10 to 16 and 18 anew. The tutorial's demolition lock comes after the step that
// may enable zone 2, or it would have no effect.
void update_colony_screen_zones()
{
    const int P = current_planet;
    if (!planet_in_table(P)) return;
    // 1. A lesson that holds the colony screen leaves nothing to click.
    if (tutorial_locks.colony_screen) {
        // Returning here also leaves the cursor shape and the text of zone 4 as they were.
        disable_mouse_zones(1, COLONY_ZONES);
        return;
    }
    GrWar* w = shown_war();
    const bool own = colony_planet_own(), battle = colony_planet_in_battle();
    // 2.
    const bool countdown = w && w->destruction_countdown != -1;
    // Zone 8 needs the planet to be the local empire's, while zone 9 is on for any viewer. A
    // countdown of -1 means none is running, so 0 still counts as running.
    set_mouse_zone_enabled(8, countdown && own);
    set_mouse_zone_enabled(9, countdown);
    // 3. / 4.
    if (cs.SettingsPanelOpen || screen_entering || screen_change_pending) {
        disable_mouse_zones(1, 19);
        // On a foreign planet the panel's ten controls, zones 20 to 29, stay off, while zones 30
        // and 31 still work.
        set_mouse_zone_enabled(20, own), set_mouse_zone_enabled(21, own), set_mouse_zone_enabled(22, own);
        set_mouse_zone_enabled(23, own), set_mouse_zone_enabled(24, own), set_mouse_zone_enabled(25, own);
        set_mouse_zone_enabled(26, own), set_mouse_zone_enabled(27, own), set_mouse_zone_enabled(28, own);
        set_mouse_zone_enabled(29, own);
        enable_mouse_zones(30, 31);
    } else {
        const int turrets = w && own ? selected_turrets_building(*w) : 0;
        // Selected turrets on an own planet stand in for their building, ahead of
        // SelectedBuilding.
        const int b = turrets ? turrets : SelectedBuilding;
        // Checks the number against 1 to BuildingCount and the array for null before anything
        // indexes it; a selection of 0 or beyond the count turns the building buttons off.
        const bool entry = b > 0 && b <= BuildingCount[P] && Buildings[P];
        // The eMaffia flag blocks the buttons when the building itself is selected, but not when
        // it is reached through its turrets.
        const bool mafia = !turrets && entry && (Buildings[P][b].flags & eMaffia);
        const bool usable = entry && !battle && own && !mafia;
        // `usable` includes `entry`, so the array is read only for a valid slot. Zone 1
        // additionally needs some damage.
        set_mouse_zone_enabled(1, usable && Buildings[P][b].eDamage > 0);
        set_mouse_zone_enabled(2, usable);
        set_mouse_zone_enabled(17, usable);
        disable_mouse_zone(3);
        enable_mouse_zone(5);
        enable_mouse_zone(19);
        disable_mouse_zones(20, 31);
    }
    // 5.
    enable_mouse_zone(4);
    // 6.
    const SelectionMotion motion = w ? selection_motion(*w) : SelectionMotion{};
    // Without a war record the motion is blank and zone 18 goes off. A live own selection that
    // stands still matches neither branch, so the zone keeps the state it had.
    if (!motion.own_live)
        disable_mouse_zone(18);
    else if (motion.moving)
        enable_mouse_zone(18);
    // 7.
    const bool building_menu = own && !battle && !cs.SettingsPanelOpen;
    set_mouse_zone_enabled(6, building_menu);
    set_mouse_zone_enabled(7, building_menu);
    // 8.
    set_mouse_zone_enabled(10, own && planet_has_active_charge(P));
    // 9.
    set_mouse_zone_enabled(11, !own && w && own_live_weapon_charged(*w, 0x20));
    // Zones 11 and 12 need a foreign planet and a live, charged group of the local empire, whether
    // selected or not. The test of `w` must precede the dereference.
    set_mouse_zone_enabled(12, !own && w && own_live_weapon_charged(*w, 0x08));
    // 10.
    set_mouse_zone_enabled(13, w && own_selected_weapon(*w, 0x40));
    // Zones 13 to 15 follow the selection instead and don't depend on who owns the planet.
    set_mouse_zone_enabled(14, w && own_selected_weapon(*w, 0x80));
    set_mouse_zone_enabled(15, w && own_selected_weapon(*w, 0x10));
    // 11.
    set_mouse_zone_enabled(16, !own && battle);
    // 12.
    std::string tip = zone_tooltip_text(3, 3, 1);
    // With an information panel mode other than 0 the default text above stands. Otherwise the
    // text depends on whether the settings panel is open, and a single-player game appends a
    // further piece.
    if (InfoPanelMode == 0) {
        tip = zone_tooltip_text(3, 3, cs.SettingsPanelOpen ? 2 : 1);
        if (!multiplayer_game) tip += zone_tooltip_text(3, 3, 3);
    }
    // The appended piece can make the text long, so it is cut at 70 bytes.
    if (tip.size() > 70) tip.resize(70);
    set_mouse_zone_text(4, tip.c_str());
    // 13.
    if (tutorial_locks.demolition) disable_mouse_zone(2);
    // 14.
    if (!screen_entering && !screen_change_pending && hovered_zone == 19 + 30) {
        // hovered_zone holds this screen's zone number plus 30, so the surface, zone 19, appears
        // as 49.
        ColonyCursorSituation c;
        c.own_planet = own;
        c.ctrl = ctrl_down != 0, c.alt = alt_down != 0;
        c.placing = cs.PlacingBuilding;
        c.strike_mode = cs.StrikeMode;
        c.over_building = surface_view.building_under_cursor >= 0;
        if (w) {
            // The first live selected group in slot order decides whose selection this is; groups
            // after it aren't looked at.
            for (int s = 0; s < w->hanytank(); ++s)
                if (const TankGroup* g = w->group(s); g && live_group(*g) && (g->flags & TG_SELECTED)) {
                    c.own_selection = g->owner == EN;
                    break;
                }
            const int under = groups_at_cell(*w, float(mouse_x), float(mouse_y), project_group_model);
            // A negative index means no group under the pointer, and the slot itself may be empty;
            // in both cases the group fields stay false.
            if (const TankGroup* g = under >= 0 ? w->group(under) : nullptr) {
                c.over_group = true;
                c.own_group = g->owner == EN;
            }
        }
        cursor_frame = colony_cursor_shape(cursor_frame, c);
    }
}

// Later rules override earlier ones: strike mode beats placing, and placing beats hovering when
// there is no own selection. An own selection ignores `placing`.
int colony_cursor_shape(int current, const ColonyCursorSituation& s)
{
    int shape = current;
    // Ctrl turns an order on an own target into an attack; Alt a foreign target into a move.
    auto on = [&](bool own) { return own ? (s.ctrl ? 6 : 5) : (s.alt ? 2 : 6); };
    // Open ground gives 2. Over a foreign building the shape is 6, or 2 with Alt; over an own one
    // it is 5, or 6 with Ctrl. With a building and a group under the pointer at once, neither
    // branch applies and the current shape stays.
    if (s.own_selection) {
        if (!s.over_building && !s.over_group)
            shape = 2;
        else if (s.over_building != s.over_group)
            shape = on(s.over_building ? s.own_planet : s.own_group);
    } else {
        if (s.over_building || s.over_group) shape = 5;
        if (s.placing) shape = 3;
    }
    if (s.strike_mode == 1 || s.strike_mode == 2) shape = 7;
    return shape;
}

namespace {

// The menus and lists close even during a screen change, but placement is left alone then.
void planet_handed_over(int planet)
{
    if (current_screen != SCREEN_COLONY || planet != current_planet) return;
    if (cs.PlacingBuilding && !screen_change_pending && !screen_entering) leave_placement_mode();
    cs.BuildMenuOpen = cs.TaxListOpen = cs.AutoBuildListOpen = cs.PriorityListOpen = false;
}

// Does nothing during a screen change, and unlike a handover it leaves open menus as they are.
void ground_war_started(int planet)
{
    if (current_screen != SCREEN_COLONY || planet != current_planet || screen_change_pending || screen_entering) return;
    leave_placement_mode();
}

void colony_input_step() { step_panel_set(cs.panels); }

} // namespace

// Has to run before the screen is first entered, since entering loads sounds from the tables
// filled here.
void register_colony_screen()
{
    fill_colony_cue_tables();
    // The hooks that carry a planet number can report planets other than the one shown, so their
    // handlers compare it with current_planet. builds_arrived receives just a count and can't make
    // that check.
    colony_screen_hooks.local_builds_arrived = builds_arrived;
    colony_screen_hooks.local_build_refused = build_refused;
    colony_screen_hooks.local_building_built = building_built;
    colony_screen_hooks.planet_handed_over = planet_handed_over;
    colony_screen_hooks.ground_war_started = ground_war_started;
    colony_screen_hooks.input_step = colony_input_step;
    install_surface_view_hooks();
    register_screen(SCREEN_COLONY, {.enter_load = enter_colony_view,
                                    .enter_zones = define_colony_hot_zones,
                                    .enter_update = update_colony_screen_zones,
                                    .run = handle_colony_buttons,
                                    .leave = leave_colony_view,
                                    .render = draw_colony_overlays,
                                    .key = colony_key_input,
                                    .editor_key = colony_editor_key});
}
