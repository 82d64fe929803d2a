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

#include "audio/sound.h"
#include "audio/speech.h"
#include "surface/soldier_speech.h"
#include "colony/colony_view.h"
#include "base/file.h"
#include "surface/building_view.h"
#include "gamestate/buildings.h"
#include "colonyscreen/colony_screen.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "engine3d/3drout.h"
#include "engine3d/rotate.h"
#include "engine3d/texcache.h"
#include "base/options.h"
#include "groundbattle/grwar.h"
#include "engine3d/models.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/planets.h"
#include "platform/crt_random.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "base/routines.h"
#include "base/screen_state.h"
#include "base/switches.h"
#include "colony/invention_models.h"
#include "surface/terrain.h"

namespace {

constexpr float PICK_WORLD_RADIUS = 35; // world units around the model's centre
constexpr float PICK_MIN_PIXELS = 10;

float to_virtual_x(float px) { return display_width > 1 ? px * 639 / float(display_width - 1) : px; }
float to_virtual_y(float py) { return display_height > 1 ? py * 479 / float(display_height - 1) : py; }

GrWar* viewed_war()
{
    if (!surface_view.view_built || VisiblePlanet <= 0) return nullptr;
    return ground_war(VisiblePlanet);
}

// Unit models by kind (`melyikalap`) and their body textures; sizes are ours, fitted to our models.
constexpr const char* BODY_MODELS[5] = {"kerekes.xvb", "kozepes.xvb", "lebego.xvb", "lanctalp.xvb", "aknarako.xvb"};
constexpr const char* BODY_TEXTURES[5] = {"kerekes", "kozep", "lebeg", "lanc", "aknarak"};
constexpr float BODY_SIZE[5] = {0.030f, 0.034f, 0.030f, 0.036f, 0.032f};
constexpr float BODY_LIFT[5] = {6, 7, 12, 7, 6};
constexpr float GUN_SIZE = 0.016f;
// The strike pods (rows 17 and 18) are sized in their models' own units.
constexpr float STRIKE_POD_SIZE[2] = {0.0000195f, 0.0000879f};
constexpr float CAGE_SIZE = 0.05f, CONVERSION_SIZE = 0.04f, CARRIER_SIZE = 0.05f;
constexpr float GUN_RAISE = 8; // along the body's up, above the body's origin
constexpr float TURRET_GUN_SIZE = 0.04f;
// Point lights of the unit models (0xRRGGBB): a turret's gun stands in its building's light.
constexpr uint32_t UNIT_LIGHT = 0x4B4B4B, TURRET_LIGHT = 0x191919;

std::vector<UnitView> unit_views;
int unit_views_planet = 0;

void drop_unit_view(UnitView& u)
{
    for (BoxHandle* h : {&u.body, &u.gun, &u.cage, &u.conversion, &u.carrier})
        if (box_of(*h)) remove_box(*h);
    u = UnitView{};
}

void show_or_hide(const BoxHandle& h, bool shown)
{
    if (!box_of(h)) return;
    if (shown)
        show_box(h);
    else
        hide_box(h);
}

// The planet's units are seen by the local player: he owns the planet, fights on it, or
// watches it with satellites of level 2 or more.
bool units_in_view(const GrWar& w)
{
    if (!planet_in_table(w.planet) || EN < 0 || EN >= EMPIRE_SLOTS) return false;
    const BolygoTipus& p = Bolygok[w.planet];
    if (p.pTulaj == EN || p.pMuholdak[EN] >= 2) return true;
    return EN <= GROUND_EMPIRES && w.present[EN];
}

void place_on_slope(const GrWar& w, int slot, const TankGroup& g, UnitView& u);

// A turret's gun stands where the rules put the turret, upright and turned to its aim.
void place_turret_gun(const TankGroup& g, const UnitView& u)
{
    if (!box_of(u.gun)) return;
    set_box_rotation(u.gun, 0, 1.5707f, 0);
    rotate_box_axis(u.gun, Vector3{1, 0, 0}, g.turret_angle);
    set_box_position(u.gun, g.world_h, g.world_x, g.world_y);
}

// The flags that choose a group's models.
uint32_t model_flags_of(const TankGroup& g) { return (g.flags & (TG_MINE | TG_TURRET)) | (g.armed ? 1u : 0u); }

// The cage while stunned, the turning conversion ring while converted (both pulsing), the
// carrier while the group is on its way down.
void update_unit_extras(const TankGroup& g, const UnitView& u)
{
    const float t = float(ground_tick_counter);
    const float see_through = 1 - ((std::sin(t / 4) + 1) * 0.25f + 0.1f);
    const float bob = (g.flags & TG_KIND2) ? -6 : 0;
    show_or_hide(u.cage, !u.hidden && (g.flags & TG_STUNNED));
    show_or_hide(u.conversion, !u.hidden && (g.flags & TG_CONVERTED));
    for (const BoxHandle* h : {&u.cage, &u.conversion}) {
        if (!box_of(*h) || box_of(*h)->hidden) continue;
        set_box_transparency(*h, see_through);
        set_box_position(*h, g.world_h - 7 + bob, g.world_x, g.world_y);
    }
    if (box_of(u.conversion) && !box_of(u.conversion)->hidden) set_box_rotation(u.conversion, t / 10, t / 10, t / 10);
    // The local player's own groups that take no damage pulse, body and gun out of step.
    if (!(g.flags & TG_TURRET) && (g.flags & TG_COMPANION) && g.owner == EN) {
        if (box_of(u.body)) set_box_transparency(u.body, (std::cos(t / 5) + 1) * 0.25f + 0.25f);
        if (box_of(u.gun)) set_box_transparency(u.gun, (std::sin(t / 5) + 1) * 0.25f + 0.25f);
    }
    if (box_of(u.carrier)) {
        const LandingMotion& l = g.landing;
        show_or_hide(u.carrier, !u.hidden && !(l.state & 0x1));
        set_box_position(u.carrier, g.world_h + l.offset_h - 20, g.world_x + l.offset_x, g.world_y + l.offset_y);
    }
}

// An enemy's mine hides until it has fired (the player's units shoot back at what they see);
// an owner with sensors shows its groups.
bool group_seen(const GrWar& w, const TankGroup& g)
{
    if (!(g.flags & TG_MINE) || g.owner == EN || g.targetable) return true;
    return g.owner >= 0 && g.owner <= GROUND_EMPIRES && w.sensor[g.owner];
}

} // namespace

int body_texture_number(int owner) { return owner > 10 ? 10 : std::max(owner, 0); }

void add_unit_body_model(int kind, int owner, XVBStruct* parent, float size, BoxHandle& out)
{
    out = BoxHandle{};
    if (kind < 0 || kind > 4 || !parent) return;
    add_model_sized(load_model_by_name(BODY_MODELS[kind], 0), parent, size, out);
    char name[40];
    std::snprintf(name, sizeof name, "tankok/%s%d.bmp", BODY_TEXTURES[kind], body_texture_number(owner));
    if (TextureSet* t = load_texture(name, 0, 0)) {
        BoxHandle first;
        if (get_sub_handle(out, first, 0)) set_box_model_texture(first, t);
    }
}

int unit_gun_row(int design_first_part, int design_second_part)
{
    const int p = design_first_part != 0 ? design_first_part : design_second_part;
    if (p == 0 || p == 156) return 17;
    if (p == 157) return 18;
    const int r = p - 161;
    return r >= 0 && r <= 18 ? r : 17;
}

float unit_gun_size(int row) { return row == 17 || row == 18 ? STRIKE_POD_SIZE[row - 17] : GUN_SIZE; }

uint32_t unit_gun_flags(int row) { return row == 17 || row == 18 ? 0x20 : 0; }

int turret_gun_row(int turret_type)
{
    const int r = turret_type - 152;
    return r >= 0 && r <= 18 ? r : -1;
}

const UnitView* unit_view(int slot)
{
    if (unit_views_planet != VisiblePlanet || slot < 0 || size_t(slot) >= unit_views.size()) return nullptr;
    const UnitView& u = unit_views[size_t(slot)];
    return u.made ? &u : nullptr;
}

void release_unit_models(bool remove_boxes)
{
    if (remove_boxes)
        for (UnitView& u : unit_views) drop_unit_view(u);
    unit_views.clear();
    unit_views_planet = 0;
}

void load_unit_models(const GrWar& w, int slot)
{
    const TankGroup* g = w.group(slot);
    if (!g || !surface_scene.objects) return;
    if (size_t(slot) >= unit_views.size()) unit_views.resize(size_t(slot) + 1);
    UnitView& u = unit_views[size_t(slot)];
    drop_unit_view(u);
    u.made = true;
    u.owner = g->owner, u.kind = g->melyikalap, u.design = g->design;
    u.model_flags = model_flags_of(*g);
    u.dead_seen = (g->flags & (TG_DEAD | TG_REMOVED)) != 0;
    u.turret = (g->flags & TG_TURRET) != 0;
    u.mine = (g->flags & TG_MINE) != 0;
    const std::string models = set_model_folder("vector/colony/");
    const std::string textures = set_texture_folder("textures/colony/");
    if (u.turret) {
        // The building is the turret's body; only its gun is a model of its own, turning on top.
        const int row = turret_gun_row(g->design);
        if (g->armed && row >= 0) {
            add_model_sized(load_model_by_name(std::string(unit_model_name(row + 1)).c_str(), 0), surface_scene.objects,
                            TURRET_GUN_SIZE, u.gun);
            if (box_of(u.gun)) {
                LightHandle light;
                add_point_light(TURRET_LIGHT, u.gun, light);
                place_turret_gun(*g, u);
            }
        }
    } else if (u.mine) {
        add_model_sized(load_model_by_name("akna.xvb", 0), surface_scene.objects, 0.0066f, u.body);
    } else if (g->melyikalap < 0 || g->melyikalap > 4) {
        log_print(5, "Unit kind %d of group %d has no model", g->melyikalap, slot);
    } else {
        const int k = g->melyikalap;
        add_unit_body_model(k, g->owner, surface_scene.objects, BODY_SIZE[k], u.body);
        if (g->armed) {
            int first = 0, second = 0;
            if (g->owner >= 1 && g->owner <= 18 && Tervek[g->owner] && g->design >= 1 &&
                g->design <= DesignCount[g->owner]) {
                first = Tervek[g->owner][g->design].tPodTalalmany[0];
                second = Tervek[g->owner][g->design].tPodTalalmany[1];
            }
            const int row = unit_gun_row(first, second);
            add_model_sized(load_model_by_name(std::string(unit_model_name(row + 1)).c_str(), 0), surface_scene.objects,
                            unit_gun_size(row), u.gun);
            if (box_of(u.gun) && unit_gun_flags(row)) set_box_flags(u.gun, unit_gun_flags(row));
        }
    }
    if (!u.turret && !u.mine)
        for (const BoxHandle* h : {&u.body, &u.gun}) {
            if (!box_of(*h)) continue;
            LightHandle light;
            add_point_light(UNIT_LIGHT, *h, light);
        }
    for (const BoxHandle* h : {&u.body, &u.gun})
        if (box_of(*h)) set_box_flags(*h, 0x2000);
    if (!u.mine && !u.turret && surface_scene.effects) {
        // The cage and the conversion ring hang in the effects, see-through, hidden until needed.
        add_model_sized(load_model_by_name("racs2.xvb", 0), surface_scene.effects, CAGE_SIZE, u.cage);
        add_model_sized(load_model_by_name("manipulated.xvb", 0), surface_scene.effects, CONVERSION_SIZE,
                        u.conversion);
        for (const BoxHandle* h : {&u.cage, &u.conversion}) {
            if (!box_of(*h)) continue;
            clear_box_flags(*h, 8 | 4 | 0x20 | 1);
            set_box_rotation(*h, 0, 1.5707f, 0);
            set_box_position(*h, g->world_h - 7, g->world_x, g->world_y);
            hide_box(*h);
        }
        add_model_sized(load_model_by_name("hordozo.xvb", 0), surface_scene.objects, CARRIER_SIZE, u.carrier);
        if (box_of(u.carrier)) {
            set_box_rotation(u.carrier, 0, 1.5707f, 0);
            set_box_position(u.carrier, g->world_h - 200, g->world_x, g->world_y);
            hide_box(u.carrier);
        }
    }
    set_model_folder(models.c_str());
    set_texture_folder(textures.c_str());
}

void update_unit_models(GrWar& w)
{
    if (unit_views_planet != w.planet) {
        release_unit_models(true);
        unit_views_planet = w.planet;
    }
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
        if (!u.made || u.owner != g->owner || u.kind != g->melyikalap || u.design != g->design ||
            u.model_flags != model_flags_of(*g))
            load_unit_models(w, s);
        const bool gone = (g->flags & (TG_DEAD | TG_REMOVED)) != 0;
        const bool landing = (g->flags & TG_LANDING) != 0;
        // Cheat mode shows what the player may not see, the dead too.
        const bool removed = (g->flags & TG_REMOVED) != 0;
        u.hidden = removed || landing || (!cheat_mode && (gone || !planet_seen || !group_seen(w, *g)));
        for (const BoxHandle* h : {&u.body, &u.gun}) show_or_hide(*h, !u.hidden);
        // An inactive group shows no gun.
        if (g->flags2 & TG2_INACTIVE) show_or_hide(u.gun, false);
        update_unit_extras(*g, u);
        if (u.hidden) continue;
        if (u.turret) {
            place_turret_gun(*g, u);
            continue;
        }
        if (u.mine) {
            if (box_of(u.body)) {
                set_box_rotation(u.body, 0, 1.5707f, 0);
                // Half buried where the rules laid it: on the ground's fit, not the group's height.
                const float h = ground_fit_height(g->world_x, g->world_y, w.planet - 1);
                set_box_position(u.body, h - 5, g->world_x, g->world_y);
            }
            continue;
        }
        place_on_slope(w, s, *g, u);
    }
}

namespace {

// a * b of row-major 3 x 3 matrices.
matrix33 product(const matrix33& a, const matrix33& b)
{
    matrix33 r;
    matrix_multiply(b, a, r); // the engine's product takes its operands the other way round
    return r;
}

matrix33 rows_to_matrix(const float o[9])
{
    matrix33 m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m.m[i][j] = o[i * 3 + j];
    return m;
}

} // namespace

void turn_orientation_towards(float o[9], const float target[9])
{
    for (int r = 0; r < 3; ++r) {
        float* row = o + 3 * r;
        const float* to = target + 3 * r;
        float n = 0;
        for (int k = 0; k < 3; ++k) {
            row[k] += std::clamp(to[k] - row[k], -0.3f, 0.3f);
            n += row[k] * row[k];
        }
        n = std::sqrt(n);
        for (int k = 0; k < 3; ++k) row[k] = n > 0 ? row[k] / n : to[k];
    }
}

namespace {

void place_on_slope(const GrWar& w, int slot, const TankGroup& g, UnitView& u)
{
    // The slope under the group at its heading; the body turns towards it, new bodies at once.
    float target[9], ground[3];
    orientation_on_terrain(g.world_x, g.world_y, g.heading, w.planet - 1, target, ground);
    if (!u.oriented)
        std::memcpy(u.orientation, target, sizeof target);
    else
        turn_orientation_towards(u.orientation, target);
    u.oriented = true;
    const float* o = u.orientation;
    const float up[3] = {o[2], o[5], o[8]}; // the third column: the body's up
    const int k = std::clamp(g.melyikalap, 0, 4);
    // Hovering groups bob; others of the kind sit lower.
    float bob = 0;
    if (g.flags & TG_KIND2) {
        bob = 2.5f * std::sin((float(slot) / 3 + float(ground_tick_counter)) / 5);
        if (g.melyikalap != 2) bob -= 3;
    }
    float at[3] = {g.world_h + BODY_LIFT[k] * up[0], g.world_x + BODY_LIFT[k] * up[1],
                   g.world_y + BODY_LIFT[k] * up[2]};
    // Riding in its carrier the group comes down with it; on the ground a hover bobs.
    if (g.landing.state & 0x8) {
        at[0] += g.landing.offset_h, at[1] += g.landing.offset_x, at[2] += g.landing.offset_y;
    } else {
        at[0] += bob;
    }
    const matrix33 body = rows_to_matrix(o);
    if (box_of(u.body)) {
        set_box_rotation_matrix(u.body, body);
        set_box_position(u.body, at[0], at[1], at[2]);
    }
    if (box_of(u.gun)) {
        // The gun turns about the body's up by the turret's angle from the heading: upright it
        // is the body's turn by (turret - heading) about the height axis.
        matrix33 upright, upright_t, turn;
        matrix_from_euler(0, 1.5707f, 0, upright);
        matrix_transpose(upright, upright_t);
        matrix_from_axis_angle(Vector3{1, 0, 0}, g.turret_angle - g.heading, turn);
        set_box_rotation_matrix(u.gun, product(product(body, upright_t), product(turn, upright)));
        set_box_position(u.gun, at[0] + GUN_RAISE * up[0], at[1] + GUN_RAISE * up[1], at[2] + GUN_RAISE * up[2]);
    }
}

} // namespace

bool project_world_point(const float at[3], float radius, GroupScreenPoint& out)
{
    Vector3 screen{};
    world_to_screen(Vector3{at[0], at[1], at[2]}, screen);
    // At view depth 0 or more the point is behind the camera.
    if (!(screen.z < 0)) return false;
    const float pixels = std::max(perspective_scale(radius, screen.z), PICK_MIN_PIXELS);
    out.x = to_virtual_x(screen.x);
    out.y = to_virtual_y(screen.y);
    out.radius = to_virtual_x(pixels);
    return true;
}

bool project_group_model(const GrWar& w, int slot, GroupScreenPoint& out)
{
    const TankGroup* g = w.group(slot);
    if (!g || w.planet != VisiblePlanet) return false;
    float at[3] = {g->world_h, g->world_x, g->world_y};
    // The model's centre when the view made one (a turret's gun before its body).
    if (const UnitView* u = unit_view(slot)) {
        if (u->hidden) return false;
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

SurfacePointer surface_pointer()
{
    const SurfaceViewState& v = surface_view;
    SurfacePointer p;
    p.x = float(mouse_x), p.y = float(mouse_y);
    p.cell_x = v.strike_cell_x, p.cell_y = v.strike_cell_y;
    p.building = v.building_under_cursor;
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
    if (!w) return surface_view.building_under_cursor + 1;
    SurfacePointer p = surface_pointer();
    p.x = x, p.y = y;
    bool taken = false;
    const int b = handle_unit_commands(*w, p, project_group_model, SelectedBuilding, taken);
    if (taken) mouse_all_released = 0;
    return b;
}

void update_surface_frame_selection()
{
    SurfaceViewState& v = surface_view;
    v.frame_shown = false;
    // The frame ends when the left button is let go, a button was released, or the right is held.
    if (v.drag_selecting && (!mouse_left_down || mouse_released || mouse_right_down)) v.drag_selecting = false;
    GrWar* w = viewed_war();
    if (!w) return;
    v.frame_shown = update_frame_selection(*w, surface_pointer(), project_group_model, SelectedBuilding);
    v.frame_end_x = mouse_x, v.frame_end_y = mouse_y;
    v.any_group_selected = false;
    for (int s = 0; s < w->hanytank(); ++s)
        if (const TankGroup* g = w->group(s); g && !(g->flags & (TG_DEAD | TG_REMOVED)) && (g->flags & TG_SELECTED))
            v.any_group_selected = true;
}

void draw_selection_frame()
{
    const SurfaceViewState& v = surface_view;
    if (!v.frame_shown) return;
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
    TextureSet* group_target = nullptr;
    TextureSet* building_target = nullptr;
    bool loaded = false;
};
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
    t.group_target = load_texture("nyilak.bmp", 0, 0);
    t.building_target = load_texture("epuletkij.bmp", 0, 0);
    set_texture_folder(folder.c_str());
    t.loaded = true;
}

// A flat square on the ground turned by `angle`, half side `half`, drawn with `mode`.
void ground_square(float h, float x, float y, float half, float angle, uint32_t colour, TextureSet* texture, int mode)
{
    if (texture) set_texture_cached(texture);
    TLVertex c[4];
    static const float U[4] = {0, 1, 1, 0}, V[4] = {0, 0, 1, 1};
    for (int k = 0; k < 4; ++k) {
        const float a = angle + 0.7853982f + 1.5707963f * float(k);
        c[k] = TLVertex{
            h, x + half * 1.4142136f * std::cos(a), y + half * 1.4142136f * std::sin(a), 0.5f, colour, 0, U[k], V[k]};
    }
    const TLVertex t[6] = {c[0], c[1], c[2], c[0], c[2], c[3]};
    draw_world_triangles(t, 6, mode);
}

constexpr float SHADOW_HALF[5] = {30, 32, 30, 34, 26};

} // namespace

void reset_battle_textures() { battle_textures = BattleTextures{}; }

namespace {

// One ring's step: shrinking in from far out until it reaches its breathing size c, then breathing.
void animate_ring(float& radius, int& alpha, int& state, float c, float wave)
{
    if (state == -1) {
        radius *= 0.8f;
        alpha = std::clamp(int((255 - (radius - 45)) / 3), 0, 255);
        if (!(radius > c)) state = 0;
    } else {
        radius = c;
        alpha = int(wave * -64 + 128);
    }
}

} // namespace

void animate_selection_rings(const GrWar& w, int step)
{
    if (unit_views_planet != w.planet) return;
    for (int s = 0; s < w.hanytank() && size_t(s) < unit_views.size(); ++s) {
        const TankGroup* g = w.group(s);
        UnitView& u = unit_views[size_t(s)];
        if (!g || !u.made) continue;
        const bool selected = (g->flags & TG_SELECTED) != 0;
        // A group newly selected: both rings shrink in from far out.
        if (selected && !u.was_selected) {
            u.ring_radius = u.ring2_radius = 300;
            u.ring_alpha = u.ring2_alpha = 0;
            u.ring_state = u.ring2_state = -1;
        }
        u.was_selected = selected;
        if (!selected) continue;
        // The two rings breathe out of step: phases from the slot, one ahead, one behind.
        const float wave1 = std::sin(float(step) / 30 + float(s)), wave2 = std::sin(float(step) / 30 - float(2 * s));
        animate_ring(u.ring_radius, u.ring_alpha, u.ring_state, 3 * wave1 + 40, wave1);
        animate_ring(u.ring2_radius, u.ring2_alpha, u.ring2_state, 3 * wave2 + 50, wave2);
    }
}

void emit_damaged_group_flames(const GrWar& w)
{
    if (current_screen != SCREEN_COLONY || screen_change_pending || screen_entering || w.planet != VisiblePlanet)
        return;
    PlanetParticles* pp = planet_particles(w.planet);
    if (!pp) return;
    auto rnd = [](int m) { return int(platform::crt_rand() % unsigned(m)); };
    for (int s = 0; s < w.hanytank(); ++s) {
        const TankGroup* g = w.group(s);
        if (!g || (g->flags & (TG_DEAD | TG_MINE)) || (g->landing.state & 0x8) || g->hp.empty()) continue;
        if (!(g->hp[0] < g->maxhp / 2)) continue;
        for (int k = 0; k < 2; ++k) {
            const float x = g->world_x + float(rnd(20) - 10), y = g->world_y + float(rnd(20) - 10);
            const float vh = (float(rnd(10)) / 10 + 0.5f) * -5;
            const float vx = float(rnd(20)) / 10 - 1, vy = float(rnd(20)) / 10 - 1;
            const int r = 255 - rnd(100), gr = 163 - rnd(130), b = rnd(50);
            add_particle(pp->main, g->world_h - 5, x, y, vh, vx, vy, r, gr, b, 0, float(5 + rnd(10) / 2), 3);
        }
    }
}

namespace {

// What this frame has marked: each target gets its marker once (groups by slot, buildings by
// number).
std::vector<uint8_t> marked_groups, marked_buildings;
int target_markers = 0;

bool mark_once(std::vector<uint8_t>& marks, int index)
{
    if (index < 0) return false;
    if (size_t(index) >= marks.size()) marks.resize(size_t(index) + 1, 0);
    if (marks[size_t(index)]) return false;
    marks[size_t(index)] = 1;
    return true;
}

uint32_t white_with_alpha(int alpha) { return uint32_t(std::clamp(alpha, 0, 255)) << 24 | 0xFFFFFFu; }

// The marker of the group's attack target: arrows round a group, a frame round a building.
void draw_target_marker(const GrWar& w, const TankGroup& g, const UnitView& u)
{
    if (!(g.flags & TG_ATTACK) || g.attack_target == NO_TARGET) return;
    const int t = g.attack_target;
    const uint32_t colour = white_with_alpha(u.ring2_alpha);
    if (t >= 0) {
        const TankGroup* o = w.group(t);
        if (!o || (o->flags & (TG_DEAD | TG_REMOVED)) || !mark_once(marked_groups, t)) return;
        ground_square(o->world_h - 5, o->world_x, o->world_y, u.ring2_radius, 0, colour,
                      battle_textures.group_target, 0);
        ++target_markers;
        return;
    }
    const int b = -t, planet = w.planet;
    if (!planet_in_table(planet) || !Buildings[planet] || b > BuildingCount[planet] || !Buildings[planet][b].eTipus ||
        !mark_once(marked_buildings, b))
        return;
    const SurfaceBuilding& e = Buildings[planet][b];
    float x = 0, y = 0, m[9], ground[3];
    building_world_point(e.eTipus, e.x, e.y, x, y);
    orientation_on_terrain(x, y, 0, planet - 1, m, ground);
    ground_square(ground[0] - 5, x, y, u.ring2_radius, 0, colour, battle_textures.building_target, 0);
    ++target_markers;
}

} // namespace

int target_markers_drawn() { return target_markers; }

void clear_view_marks(const GrWar&)
{
    std::fill(marked_groups.begin(), marked_groups.end(), 0);
    std::fill(marked_buildings.begin(), marked_buildings.end(), 0);
    target_markers = 0;
}

void draw_selection_marker(const GrWar& w, int slot)
{
    if (w.planet != VisiblePlanet || unit_views_planet != w.planet || slot < 0 || size_t(slot) >= unit_views.size())
        return;
    const TankGroup* g = w.group(slot);
    UnitView& u = unit_views[size_t(slot)];
    if (!g || !(g->flags & TG_SELECTED) || !u.made || u.hidden) return;
    load_battle_textures();
    ground_square(u.turret ? g->world_h : g->world_h - 5, g->world_x, g->world_y, u.ring_radius, 0,
                  white_with_alpha(u.ring_alpha),
                  g->owner == EN ? battle_textures.friend_ring : battle_textures.enemy_ring, 0);
    draw_target_marker(w, *g, u);
    GroupScreenPoint at;
    if (!project_group_model(w, slot, at)) return;
    u.marker_word /= 2;
    int live = 0;
    for (int32_t hp : g->hp) live += hp > 0;
    if (live >= 2) draw_number(live, int(at.x) - 8, int(at.y) - 8, 3, 4, 0, 13);
    // The largest font: the text tables' size 5 is none.
    if (g->flags & TG_LOCKED) KiirStr(get_text(3, 5, 4).c_str(), int(at.x), int(at.y) + 10, 0, 4, 0, 13);
}

void install_ground_view_hooks()
{
    ground_view_hooks.clear_marks = clear_view_marks;
    ground_view_hooks.draw_selection_marker = draw_selection_marker;
    ground_view_hooks.impact_on_model = impact_on_model;
    ground_view_hooks.release_models = [](const GrWar& w, int slot) {
        if (w.planet == unit_views_planet && slot >= 0 && size_t(slot) < unit_views.size())
            drop_unit_view(unit_views[size_t(slot)]);
    };
    ground_view_hooks.models_made = [](const GrWar& w, int slot) {
        return w.planet == unit_views_planet && slot >= 0 && size_t(slot) < unit_views.size() &&
               unit_views[size_t(slot)].made;
    };
    // A table not filled yet (no colony screen came up) names no sound: silence.
    ground_view_hooks.sound = [](int cue) {
        if (cue >= 0 && cue < GROUND_WAR_CUES && ground_war_cues[cue].file[0])
            play_sound_cue(ground_war_cues[cue], false);
    };
    // Likewise a speech bank not registered has no speakers.
    ground_view_hooks.speech = [](int speaker, int category) {
        if (ground_speech.first) play_speech(ground_speech, speaker, category);
    };
}

namespace {

// The waypoints still ahead of an own selected group: lines between them on the ground, and a
// cross at each whose arms pulse.
void draw_waypoint_line(const TankGroup& g, float t)
{
    const int count = int(g.waypoints.size() / 2);
    const int first = std::max(g.waypoint_next - 1, 0);
    if (first >= count) return;
    static std::vector<WorldLine> lines;
    lines.clear();
    const float arm = 3 * std::sin(t / 10) + 6;
    const uint32_t colour = 0xC0FFE070u;
    auto point = [](int cx, int cy, float& h, float& x, float& y) {
        cell_to_world(cx, cy, x, y);
        float m[9], ground[3];
        orientation_on_terrain(x, y, 0, VisiblePlanet - 1, m, ground);
        h = ground[0] - 10;
    };
    float ph = 0, px = 0, py = 0;
    for (int i = first; i < count; ++i) {
        float h = 0, x = 0, y = 0;
        point(g.waypoints[size_t(2 * i)], g.waypoints[size_t(2 * i + 1)], h, x, y);
        lines.push_back(WorldLine{h, x - arm, y - arm, colour, h, x + arm, y + arm, colour});
        lines.push_back(WorldLine{h, x - arm, y + arm, colour, h, x + arm, y - arm, colour});
        if (i > first) lines.push_back(WorldLine{ph, px, py, colour, h, x, y, colour});
        ph = h, px = x, py = y;
    }
    draw_world_lines(lines.data(), int(lines.size()));
}

} // namespace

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
        if (g->owner == EN && (g->flags & TG_SELECTED)) draw_waypoint_line(*g, float(colony_screen.frame_counter));
    }
    draw_line_effects();
}

