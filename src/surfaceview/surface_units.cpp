// The ground battle's units in the colony view: the screen point where a group is shown (for
// picking and the drag frame), the pointer handed to the battle's mouse commands, the drag
// frame, and the overlay pass of the viewed battle. Only the selection flags, which are this
// machine's own, change here; orders leave as lockstep commands from the battle's senders.
#include "surfaceview/surface_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "colony/colony_view.h"
#include "colonyscreen/colony_screen.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "engine3d/rotate.h"
#include "engine3d/texcache.h"
#include "shell/options.h"
#include "groundbattle/grwar.h"
#include "engine3d/models.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/planets.h"
#include "platform/crt_random.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/routines.h"
#include "shell/screen_state.h"
#include "colony/invention_models.h"
#include "surface/terrain.h"

namespace {

constexpr float PICK_WORLD_RADIUS = 35; // world units around the model's centre
// Keeps far-off groups large enough to hit with the mouse.
constexpr float PICK_MIN_PIXELS = 10;

// Maps the last display column to 639: with a width of 1280, pixel 1279 becomes 639. A width of 1
// or less would divide by zero or below, so the value passes through unchanged.
float to_virtual_x(float px) { return display_width > 1 ? px * 639 / float(display_width - 1) : px; }
float to_virtual_y(float py) { return display_height > 1 ? py * 479 / float(display_height - 1) : py; }

// Gives null until a colony view is built for a planet; callers must test the result before using
// it.
GrWar* viewed_war()
{
    if (!surface_view.view_built || VisiblePlanet <= 0) return nullptr;
    return ground_war(VisiblePlanet);
}

// Unit models by kind (`melyikalap`) and their body textures; sizes are ours, fitted to our models.
constexpr const char* BODY_MODELS[5] = {"kerekes.xvb", "kozepes.xvb", "lebego.xvb", "lanctalp.xvb", "aknarako.xvb"};
// Name stems only: load_unit_models appends the owner's texture number and the extension, giving
// for example kozep3.bmp for kind 1 and owner 3.
constexpr const char* BODY_TEXTURES[5] = {"kerekes", "kozep", "lebeg", "lanc", "aknarak"};
constexpr float BODY_SIZE[5] = {0.030f, 0.034f, 0.030f, 0.036f, 0.032f};
constexpr float BODY_LIFT[5] = {6, 7, 12, 7, 6};
constexpr float GUN_SIZE = 0.016f;

// Indexed by group slot and valid only for unit_views_planet. The two must change together,
// because unit_view compares that number with VisiblePlanet before it hands out a record.
std::vector<UnitView> unit_views;
int unit_views_planet = 0;

// Mines have no gun box and turrets have neither box, so each handle is checked first. Resetting
// the record also clears `made`, which lets update_unit_models build the slot again.
void drop_unit_view(UnitView& u)
{
    if (box_of(u.body)) remove_box(u.body);
    if (box_of(u.gun)) remove_box(u.gun);
    u = UnitView{};
}

// The planet's units are seen by the local player: he owns the planet, fights on it, or
// watches it with satellites of level 2 or more.
bool units_in_view(const GrWar& w)
{
    // EN indexes the satellite levels below, so it has to be within the empire slots before the
    // planet is read.
    if (!planet_in_table(w.planet) || EN < 0 || EN >= EMPIRE_SLOTS) return false;
    const BolygoTipus& p = Bolygok[w.planet];
    if (p.pTulaj == EN || p.pMuholdak[EN] >= 2) return true;
    // `present` is read only up to GROUND_EMPIRES, while EN may be a higher empire slot; the
    // comparison must stay in front of the lookup.
    return EN <= GROUND_EMPIRES && w.present[EN];
}

// Everything except another empire's mine is seen. For such a mine the sensor entry of the mine's
// owner decides, not the viewer's, and an owner outside the table leaves it unseen.
bool group_seen(const GrWar& w, const TankGroup& g)
{
    if (!(g.flags & TG_MINE) || g.owner == EN) return true;
    return g.owner >= 0 && g.owner <= GROUND_EMPIRES && w.sensor[g.owner];
}

} // namespace

// Owners above 10 share texture 10 and negative owners use 0: 14 gives 10, -1 gives 0.
int body_texture_number(int owner) { return owner > 10 ? 10 : std::max(owner, 0); }

// Takes the first design part that is not zero and turns it into a row from 0 to 18. Parts 161 to
// 179 map to rows 0 to 18, so 165 gives 4; part 157 gives 18; no part, 156 and anything else fall
// back to 17. The caller adds 1 to get the model number.
int unit_gun_row(int design_first_part, int design_second_part)
{
    const int p = design_first_part != 0 ? design_first_part : design_second_part;
    if (p == 0 || p == 156) return 17;
    if (p == 157) return 18;
    const int r = p - 161;
    return r >= 0 && r <= 18 ? r : 17;
}

// The pointer leads into the vector, so it must not be kept across load_unit_models,
// update_unit_models or release_unit_models, which can resize or clear it.
const UnitView* unit_view(int slot)
{
    if (unit_views_planet != VisiblePlanet || slot < 0 || size_t(slot) >= unit_views.size()) return nullptr;
    const UnitView& u = unit_views[size_t(slot)];
    return u.made ? &u : nullptr;
}

// With false the handles are forgotten and the boxes are not removed, so the caller must deal with
// the boxes itself. Either way the planet number returns to 0 and the next update starts from an
// empty table.
void release_unit_models(bool remove_boxes)
{
    if (remove_boxes)
        for (UnitView& u : unit_views) drop_unit_view(u);
    unit_views.clear();
    unit_views_planet = 0;
}

// Builds or rebuilds the boxes of one group; an existing view is dropped first, so a second call
// leaves no duplicate. Without a group or an object container it returns before `made` is set, and
// update_unit_models tries again on its next pass.
void load_unit_models(const GrWar& w, int slot)
{
    const TankGroup* g = w.group(slot);
    if (!g || !surface_scene.objects) return;
    if (size_t(slot) >= unit_views.size()) unit_views.resize(size_t(slot) + 1);
    UnitView& u = unit_views[size_t(slot)];
    drop_unit_view(u);
    // Set before any model is loaded, so that turrets and kinds without a model also count as
    // done. Otherwise update_unit_models would come back for them on every pass, and log an
    // unknown kind each time.
    u.made = true;
    u.dead_seen = (g->flags & (TG_DEAD | TG_REMOVED)) != 0;
    u.turret = (g->flags & TG_TURRET) != 0;
    u.mine = (g->flags & TG_MINE) != 0;
    // Turrets are drawn with their building's model.
    if (u.turret) return;
    // Both calls return the folder that was in force, which is put back at the end. A new early
    // return after this point would leave later loads looking in the colony folders.
    const std::string models = set_model_folder("vector/colony/");
    const std::string textures = set_texture_folder("textures/colony/");
    if (u.mine) {
        // A laid mine uses the same model as unit kind 4 at a smaller size, 0.012 against 0.032,
        // and gets no owner texture.
        add_model_sized(load_model_by_name("aknarako.xvb", 0), surface_scene.objects, 0.012f, u.body);
    } else if (g->melyikalap < 0 || g->melyikalap > 4) {
        log_print(5, "Unit kind %d of group %d has no model", g->melyikalap, slot);
    } else {
        const int k = g->melyikalap;
        add_model_sized(load_model_by_name(BODY_MODELS[k], 0), surface_scene.objects, BODY_SIZE[k], u.body);
        char name[40];
        std::snprintf(name, sizeof name, "tankok/%s%d.bmp", BODY_TEXTURES[k], body_texture_number(g->owner));
        // The owner's texture goes on the first sub-box of the body. If the picture or the sub-box
        // cannot be had, the model keeps the look it was loaded with.
        if (TextureSet* t = load_texture(name, 0, 0)) {
            BoxHandle first;
            if (get_sub_handle(u.body, first, 0)) set_box_model_texture(first, t);
        }
        if (g->armed) {
            int first = 0, second = 0;
            // Designs are numbered from 1 and an owner's table may be absent. When a check fails
            // both parts stay 0, and unit_gun_row then gives row 17, so an armed group still gets
            // a gun.
            if (g->owner >= 1 && g->owner <= 18 && Tervek[g->owner] && g->design >= 1 &&
                g->design <= DesignCount[g->owner]) {
                first = Tervek[g->owner][g->design].tPodTalalmany[0];
                second = Tervek[g->owner][g->design].tPodTalalmany[1];
            }
            add_model_sized(load_model_by_name(std::string(unit_model_name(unit_gun_row(first, second) + 1)).c_str(), 0), surface_scene.objects,
                            GUN_SIZE, u.gun);
        }
    }
    for (const BoxHandle* h : {&u.body, &u.gun})
        if (box_of(*h)) set_box_flags(*h, 0x2000);
    set_model_folder(models.c_str());
    set_texture_folder(textures.c_str());
}

// Brings the views in line with the battle: first the table is tied to the planet, then cut or
// grown to the group count, then each slot is built if needed, shown or hidden, and posed. Picking
// and overlays rely on the `hidden` flag set here, so they show the state of the last update.
void update_unit_models(GrWar& w)
{
    if (unit_views_planet != w.planet) {
        release_unit_models(true);
        unit_views_planet = w.planet;
    }
    // Surplus views are dropped before the resize, because shrinking the vector destroys the
    // handles needed to remove their boxes from the scene.
    if (unit_views.size() > size_t(w.hanytank()))
        for (size_t s = size_t(w.hanytank()); s < unit_views.size(); ++s) drop_unit_view(unit_views[s]);
    unit_views.resize(size_t(w.hanytank()));
    const bool planet_seen = units_in_view(w);
    for (int s = 0; s < w.hanytank(); ++s) {
        const TankGroup* g = w.group(s);
        UnitView& u = unit_views[size_t(s)];
        if (!g) {
            drop_unit_view(u);
            continue;
        }
        // The reference `u` survives this call only because the table already has a record for
        // every slot; load_unit_models resizes it just for a slot beyond the end.
        if (!u.made) load_unit_models(w, s);
        const bool gone = (g->flags & (TG_DEAD | TG_REMOVED)) != 0;
        const bool landing = (g->flags & TG_LANDING) != 0;
        // Recomputed on every pass, so a group reappears by itself once it has landed or its
        // planet comes into view. Its boxes are kept while hidden.
        u.hidden = gone || landing || !planet_seen || !group_seen(w, *g);
        for (const BoxHandle* h : {&u.body, &u.gun}) {
            if (!box_of(*h)) continue;
            if (u.hidden)
                hide_box(*h);
            else
                show_box(*h);
        }
        if (u.hidden) continue;
        // A kind without a model still needs a valid index into BODY_LIFT.
        const int k = std::clamp(g->melyikalap, 0, 4);
        const float lift = u.mine ? 0 : BODY_LIFT[k];
        // h grows downwards: the body is raised by its lift.
        const float at[3] = {g->world_h - lift - (u.mine ? 1 : 0), g->world_x, g->world_y};
        if (box_of(u.body)) {
            // Upright as the buildings stand, turned to the group's heading.
            set_box_rotation(u.body, 0, 1.5707f, 0);
            rotate_box_axis(u.body, Vector3{1, 0, 0}, g->heading);
            set_box_position(u.body, at[0], at[1], at[2]);
        }
        // The gun follows turret_angle while the body follows heading, so it can point away from
        // the direction of travel. It sits 8 units above the body, as smaller h is higher.
        if (box_of(u.gun)) {
            set_box_rotation(u.gun, 0, 1.5707f, 0);
            rotate_box_axis(u.gun, Vector3{1, 0, 0}, g->turret_angle);
            set_box_position(u.gun, at[0] - 8, at[1], at[2]);
        }
    }
}

// Takes the point as h, x, y and gives its place on the 640 by 480 virtual screen. When it returns
// false `out` is left untouched. The depth test is written negated so that a depth that is not a
// number is refused as well.
bool project_world_point(const float at[3], float radius, GroupScreenPoint& out)
{
    Vector3 screen{};
    world_to_screen(Vector3{at[0], at[1], at[2]}, screen);
    // At view depth 0 or more the point is behind the camera.
    if (!(screen.z < 0)) return false;
    // The minimum is applied in real display pixels before the conversion, so on a display 1280
    // wide the smallest radius comes to about 5 virtual units.
    const float pixels = std::max(perspective_scale(radius, screen.z), PICK_MIN_PIXELS);
    out.x = to_virtual_x(screen.x);
    out.y = to_virtual_y(screen.y);
    out.radius = to_virtual_x(pixels);
    return true;
}

// Handed to the battle's mouse command and frame selection functions as the way to find a group on
// the screen. A hidden group returns false and so offers no point to pick. Without a model box the
// group's own world position is used.
bool project_group_model(const GrWar& w, int slot, GroupScreenPoint& out)
{
    const TankGroup* g = w.group(slot);
    if (!g || w.planet != VisiblePlanet) return false;
    float at[3] = {g->world_h, g->world_x, g->world_y};
    // The model's centre when the view made one (a turret's gun before its body).
    if (const UnitView* u = unit_view(slot)) {
        if (u->hidden) return false;
        // A turret whose gun has no box falls back to the body handle; if that has no box either,
        // the world position set above stands.
        const BoxHandle& shown = (g->flags & TG_TURRET) && box_of(u->gun) ? u->gun : u->body;
        if (box_of(shown)) {
            // The models hang in the object container at the world's origin; positions in 1024ths.
            Vector3 p{};
            get_box_position(shown, p);
            at[0] = p.x * 1024, at[1] = p.y * 1024, at[2] = p.z * 1024;
        }
    }
    return project_world_point(at, PICK_WORLD_RADIUS, out);
}

// Gathers the mouse, the keys and the view's last pick into one record for the battle's functions.
// It reads the drag state as it is at the moment, so any change to drag_selecting must come before
// the call.
SurfacePointer surface_pointer()
{
    const SurfaceViewState& v = surface_view;
    SurfacePointer p;
    p.x = float(mouse_x), p.y = float(mouse_y);
    p.cell_x = v.strike_cell_x, p.cell_y = v.strike_cell_y;
    p.building = v.building_under_cursor;
    // While a building is being placed on a blocked cell, the cursor does not count as being on
    // the ground.
    p.on_ground = v.on_ground && !(colony_screen.PlacingBuilding && v.placement_blocked);
    p.frame_active = v.drag_selecting;
    p.frame_x = float(v.drag_start_x), p.frame_y = float(v.drag_start_y);
    p.left = mouse_left_down != 0, p.right = mouse_right_down != 0;
    p.any_button = mouse_button_down != 0, p.pressed = mouse_pressed != 0;
    p.shift = shift_down != 0, p.ctrl = ctrl_down != 0, p.alt = alt_down != 0;
    return p;
}

int handle_unit_commands(float x, float y)
{
    GrWar* w = viewed_war();
    // With no battle the view's index, which is -1 for none, is shifted by one to the return
    // convention: -1 becomes 0 and 4 becomes 5.
    if (!w) return surface_view.building_under_cursor + 1;
    SurfacePointer p = surface_pointer();
    // Only the position comes from the caller; the cell and building under the cursor remain those
    // of the view's last pick.
    p.x = x, p.y = y;
    bool taken = false;
    const int b = handle_unit_commands(*w, p, project_group_model, SelectedBuilding, taken);
    // A click the battle has taken is cleared, so code that reads this flag later does not act on
    // the same release.
    if (taken) mouse_all_released = 0;
    return b;
}

// Ends a finished drag first, then lets the battle select with the frame, and last recounts
// whether any group is selected. draw_selection_frame relies on the frame_shown and end point left
// here.
void update_surface_frame_selection()
{
    SurfaceViewState& v = surface_view;
    // Cleared before the early return, so a frame does not linger when there is no battle to
    // update it.
    v.frame_shown = false;
    // The frame ends when the left button is let go, a button was released, or the right is held.
    if (v.drag_selecting && (!mouse_left_down || mouse_released || mouse_right_down)) v.drag_selecting = false;
    GrWar* w = viewed_war();
    if (!w) return;
    v.frame_shown = update_frame_selection(*w, surface_pointer(), project_group_model, SelectedBuilding);
    v.frame_end_x = mouse_x, v.frame_end_y = mouse_y;
    // Built afresh on each call from groups that are neither dead nor removed, so losing the last
    // selected group turns it off.
    v.any_group_selected = false;
    for (int s = 0; s < w->hanytank(); ++s)
        if (const TankGroup* g = w->group(s); g && !(g->flags & (TG_DEAD | TG_REMOVED)) && (g->flags & TG_SELECTED))
            v.any_group_selected = true;
}

void draw_selection_frame()
{
    const SurfaceViewState& v = surface_view;
    if (!v.frame_shown) return;
    // The smaller coordinate and the absolute difference make a drag in any direction work: from
    // 300 back to 200 gives a left edge of 200 and a width of 100.
    const float x0 = float(std::min(v.drag_start_x, v.frame_end_x)),
                y0 = float(std::min(v.drag_start_y, v.frame_end_y));
    const float w = float(std::abs(v.frame_end_x - v.drag_start_x)),
                h = float(std::abs(v.frame_end_y - v.drag_start_y));
    draw_frame_quads(x0, y0, w, h, 250, 80, 153, 128, 1);
}

namespace {

// The view's textures of the battle: shadows by unit kind, the selection rings.
struct BattleTextures {
    TextureSet* shadow[5] = {};
    TextureSet* friend_ring = nullptr;
    TextureSet* enemy_ring = nullptr;
    bool loaded = false;
};
// Filled on the first overlay pass and kept until reset_battle_textures.
BattleTextures battle_textures;

void load_battle_textures()
{
    BattleTextures& t = battle_textures;
    if (t.loaded) return;
    const std::string folder = set_texture_folder("textures/colony/");
    static const char* const SHADOWS[5] = {"kerekes.bmp", "kozepes.bmp", "lebego.bmp", "mega.bmp", "aknarako.bmp"};
    for (int k = 0; k < 5; ++k) t.shadow[k] = load_texture(SHADOWS[k], 0, 0);
    t.friend_ring = load_texture("friend.bmp", 0, 0);
    t.enemy_ring = load_texture("enemy.bmp", 0, 0);
    set_texture_folder(folder.c_str());
    // Set whatever the loads returned, so a picture that is missing is not asked for again on
    // every frame.
    t.loaded = true;
}

// A flat square on the ground turned by `angle`, half side `half`, drawn with `mode`.
void ground_square(float h, float x, float y, float half, float angle, uint32_t colour, TextureSet* texture, int mode)
{
    if (texture) set_texture_cached(texture);
    TLVertex c[4];
    static const float U[4] = {0, 1, 1, 0}, V[4] = {0, 0, 1, 1};
    for (int k = 0; k < 4; ++k) {
        // The corners lie at 45 degrees plus quarter turns, at the half side times the square root
        // of 2. With half 30 and angle 0 the first corner is therefore 30 units off on both axes.
        const float a = angle + 0.7853982f + 1.5707963f * float(k);
        c[k] = TLVertex{
            h, x + half * 1.4142136f * std::cos(a), y + half * 1.4142136f * std::sin(a), 0.5f, colour, 0, U[k], V[k]};
    }
    // Two triangles that share the diagonal from corner 0 to corner 2.
    const TLVertex t[6] = {c[0], c[1], c[2], c[0], c[2], c[3]};
    draw_world_triangles(t, 6, mode);
}

// Half sides in world units, by the same unit kind that indexes the shadow textures.
constexpr float SHADOW_HALF[5] = {30, 32, 30, 34, 26};

} // namespace

// Only forgets the pointers and releases nothing; the next overlay pass loads the pictures again.
void reset_battle_textures() { battle_textures = BattleTextures{}; }

// Runs each selected group's ring through two states: -1 while it closes in, then 0 while it
// pulses. draw_ground_battle_overlays draws the radius and alpha left here. `step` drives the
// pulse and has to advance steadily for a smooth motion.
void animate_selection_rings(const GrWar& w, int step)
{
    if (unit_views_planet != w.planet) return;
    // The second bound matters when the battle has gained groups since the last
    // update_unit_models, as those have no view yet.
    for (int s = 0; s < w.hanytank() && size_t(s) < unit_views.size(); ++s) {
        const TankGroup* g = w.group(s);
        UnitView& u = unit_views[size_t(s)];
        if (!g || !u.made) continue;
        const bool selected = (g->flags & TG_SELECTED) != 0;
        // A group newly selected: the ring shrinks in from far out.
        if (selected && !u.was_selected) u.ring_radius = 300, u.ring_alpha = 0, u.ring_state = -1;
        // Recorded for unselected groups too, or selecting a group a second time would not start
        // the closing ring again.
        u.was_selected = selected;
        if (!selected) continue;
        // The pulse swings between 37 and 43, and the slot number shifts its phase so that
        // neighbouring groups do not beat together.
        const float c = 3 * std::sin(float(step) / 30 + float(s)) + 40;
        if (u.ring_state == -1) {
            // A fifth of the radius goes per call: 300, 240, 192 and so on, reaching the pulse
            // after about ten calls. The alpha rises meanwhile, from 20 at a radius of 240 to 85
            // at 45.
            u.ring_radius *= 0.8f;
            u.ring_alpha = std::clamp(int((255 - (u.ring_radius - 45)) / 3), 0, 255);
            if (!(u.ring_radius > c)) u.ring_state = 0;
        } else {
            u.ring_radius = c;
            // Swings between 64 and 192 against the radius: the ring is brightest when it is
            // smallest.
            u.ring_alpha = int(std::sin(float(step) / 30 + float(s)) * -64 + 128);
        }
    }
}

// Adds two flame particles per call for each damaged group, so the density of the fire depends on
// how often it is called. The rolls come from platform::crt_rand and not from the logged streams
// the stories draw on.
void emit_damaged_group_flames(const GrWar& w)
{
    if (current_screen != SCREEN_COLONY || screen_change_pending || screen_entering || w.planet != VisiblePlanet)
        return;
    PlanetParticles* pp = planet_particles(w.planet);
    if (!pp) return;
    auto rnd = [](int m) { return int(platform::crt_rand() % unsigned(m)); };
    for (int s = 0; s < w.hanytank(); ++s) {
        const TankGroup* g = w.group(s);
        // The check for an empty list must come before hp[0] is read below.
        if (!g || (g->flags & (TG_DEAD | TG_MINE)) || (g->landing.state & 0x8) || g->hp.empty()) continue;
        // The first hp entry alone decides; damage to the others starts no fire.
        if (!(g->hp[0] < g->maxhp / 2)) continue;
        for (int k = 0; k < 2; ++k) {
            const float x = g->world_x + float(rnd(20) - 10), y = g->world_y + float(rnd(20) - 10);
            // Between -2.5 and -7; h grows downwards, so the flames rise.
            const float vh = (float(rnd(10)) / 10 + 0.5f) * -5;
            const float vx = float(rnd(20)) / 10 - 1, vy = float(rnd(20)) / 10 - 1;
            // Ranges from yellow-orange to dark red: red 156 to 255, green 34 to 163, blue 0 to
            // 49.
            const int r = 255 - rnd(100), gr = 163 - rnd(130), b = rnd(50);
            add_particle(pp->main, g->world_h - 5, x, y, vh, vx, vy, r, gr, b, 0, float(5 + rnd(10) / 2), 3);
        }
    }
}

// Draws shadows and selection rings under the groups, then the line effects. It relies on the
// `hidden` flags of update_unit_models and the rings of animate_selection_rings, so both should
// have run before it.
void draw_ground_battle_overlays(const GrWar& w)
{
    if (w.planet != VisiblePlanet) return;
    load_battle_textures();
    const bool seen = units_in_view(w);
    for (int s = 0; s < w.hanytank(); ++s) {
        const TankGroup* g = w.group(s);
        const UnitView* u = unit_view(s);
        if (!g || !u || u->hidden || u->turret || u->mine || (g->flags & TG_DEAD)) continue;
        const int k = std::clamp(g->melyikalap, 0, 4);
        if (seen && surface_shadows && shadows_enabled)
            ground_square(g->world_h - 2, g->world_x, g->world_y, SHADOW_HALF[k], g->heading, 0xFFFFFFFFu,
                          battle_textures.shadow[k], 2);
        if (g->flags & TG_SELECTED) {
            // The alpha goes into the top byte over white: 128 gives 0x80FFFFFF.
            const uint32_t colour = uint32_t(std::clamp(u->ring_alpha, 0, 255)) << 24 | 0xFFFFFFu;
            // Raised 5 units against the shadow's 2, so the ring lies above the shadow and the two
            // do not share a plane.
            ground_square(g->world_h - 5, g->world_x, g->world_y, u->ring_radius, 0, colour,
                          g->owner == EN ? battle_textures.friend_ring : battle_textures.enemy_ring, 0);
        }
    }
    draw_line_effects();
}

// Writes the number of living units beside each selected group, counting the hp entries above 0. A
// group with fewer than two gets no number.
void draw_selection_markers(const GrWar& w)
{
    if (w.planet != VisiblePlanet) return;
    for (int s = 0; s < w.hanytank(); ++s) {
        const TankGroup* g = w.group(s);
        if (!g || !(g->flags & TG_SELECTED) || (g->flags & TG_DEAD)) continue;
        GroupScreenPoint at;
        // A view is required here, although project_group_model could manage without one from the
        // world position.
        if (!unit_view(s) || !project_group_model(w, s, at)) continue;
        int live = 0;
        for (int32_t hp : g->hp) live += hp > 0;
        if (live >= 2) draw_number(live, int(at.x) - 8, int(at.y) - 8, 3, 4, 0, 13);
    }
}

namespace {

// Where the view last saw each projectile of the viewed battle (rockets, shots, heavy shots).
struct SeenProjectile {
    bool alive = false;
    // The last place seen while alive, kept because the burst is drawn after the projectile's
    // record has gone.
    float h = 0, x = 0, y = 0;
};
// In order: rockets, shots, heavy shots. update_projectile_particles uses the same order for the
// battle's lists.
std::vector<SeenProjectile> seen_projectiles[3];
int seen_projectiles_planet = 0;

// Reads h, x and y from a record stored as raw bytes, returning false for a slot too short to hold
// one. The bytes are copied into a real R because the buffer is not an R object and may not be
// read as one through a cast.
template <class R>
bool projectile_point(const std::vector<uint8_t>& bytes, float at[3])
{
    if (bytes.size() < sizeof(R)) return false;
    R r{};
    std::memcpy(&r, bytes.data(), sizeof r);
    at[0] = r.h, at[1] = r.x, at[2] = r.y;
    return true;
}

void muzzle_flash(SurfaceParticleSystem& s, const float at[3])
{
    add_particle(s, at[0], at[1], at[2], 0, 0, 0, 255, 220, 150, 0, 18, 2);
}

// A burst where a projectile ended: the explosion's frames and six sparks around it.
void impact_burst(SurfaceParticleSystem& s, const SeenProjectile& p)
{
    add_particle(s, p.h - 10, p.x, p.y, 0, 0, 0, 255, 255, 255, 0, 60, 4);
    for (int k = 0; k < 6; ++k) {
        // Steps of 60 degrees, so the six sparks leave evenly in a circle, each also moving
        // upwards at 3.
        const float a = float(k) * 1.0472f;
        add_particle(s, p.h - 5, p.x, p.y, -3, 4 * std::cos(a), 4 * std::sin(a), 255, 190, 90, 0, 8, 1);
    }
}

} // namespace

// Finds launches and impacts by comparing each slot with the previous call: newly alive gives a
// muzzle flash, newly gone gives a burst at the last known place. This works only while a
// projectile keeps its index for its whole flight.
void update_projectile_particles(const GrWar& w)
{
    PlanetParticles* pp = planet_particles(w.planet);
    if (!pp) return;
    if (seen_projectiles_planet != w.planet) {
        // Forgetting the old planet's projectiles prevents bursts for them here. Those already
        // flying on the new planet count as new and flash once.
        for (auto& list : seen_projectiles) list.clear();
        seen_projectiles_planet = w.planet;
    }
    const std::vector<std::vector<uint8_t>>* lists[3] = {&w.rockets, &w.shots, &w.heavy_shots};
    for (int l = 0; l < 3; ++l) {
        const auto& records = *lists[l];
        auto& seen = seen_projectiles[l];
        // The memory only grows: when the battle's list gets shorter, the slots past its end are
        // still visited and get their burst.
        if (seen.size() < records.size()) seen.resize(records.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            float at[3] = {};
            const bool alive = i < records.size() && (l == 0   ? projectile_point<RocketRecord>(records[i], at)
                                                      : l == 1 ? projectile_point<ShotRecord>(records[i], at)
                                                               : projectile_point<HeavyShotRecord>(records[i], at));
            SeenProjectile& p = seen[i];
            if (alive && !p.alive) muzzle_flash(pp->main, at);
            if (!alive && p.alive) impact_burst(pp->main, p);
            // Rockets leave smoke along their way.
            if (alive && l == 0) add_particle(pp->main, at[0], at[1], at[2], 0, 0, 0, 200, 200, 200, 60, 6, 0);
            p.alive = alive;
            // Updated only while alive, since `at` holds zeros for a projectile that has gone.
            if (alive) p.h = at[0], p.x = at[1], p.y = at[2];
        }
    }
}
