// The placement cursor: the model of the building kind being placed, snapped to the nearest
// site where its footprint fits and tinted red where it does not, the cell grid around the
// pointer, and the preview model of the screen's chosen kind. All of it is this machine's
// picture: the build command carries the placement cell, nothing else.
#include "surfaceview/surface_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "colony/colony_view.h"
#include "colonyscreen/colony_screen.h"
#include "engine3d/models.h"
#include "engine3d/rotate.h"
#include "engine3d/raycast.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/planets.h"
#include "groundbattle/grwar.h"
#include "base/options.h"
#include "surface/building_view.h"
#include "surface/terrain.h"

namespace {

constexpr float QUARTER_TURN = 1.57075f;
// The surface's vertical: world points are (height, x, y), the height growing downwards.
const Vector3 SURFACE_HEIGHT_AXIS{1, 0, 0};

void footprint_of(int kind, int& w, int& d)
{
    const BuildingViewRow* row = building_view_row(kind);
    w = row ? row->width : 1;
    d = row ? row->depth : 1;
}

// Adds (or takes off) 8 on the cells of the viewed planet's standing groups, so that cells
// with units count as occupied.
void mark_group_cells(int delta)
{
    GrWar* w = ground_war(VisiblePlanet);
    if (!w) return;
    for (int s = 0; s < w->hanytank(); ++s) {
        const TankGroup* g = w->group(s);
        if (!g || !is_group_active(*w, s) || g->cell_x < 0 || g->cell_y < 0 || g->cell_x >= 200 || g->cell_y >= 200)
            continue;
        uint8_t& c = view_grid[g->cell_y * 200 + g->cell_x];
        c = uint8_t(c + delta);
    }
}

float preview_scale(int kind)
{
    const BuildingViewRow* row = building_view_row(kind);
    const float s = row ? row->preview_scale : 1.0f;
    return building_model_detail < 2 ? std::min(s, 1.5f) : s;
}

// The site outline and the cell grid are drawn at the terrain height of a cell corner.
float cell_corner_height(float cx, float cy, float lift)
{
    if (cx / 4 > 200 || cy / 4 > 200) return lift;
    return terrain_height(cx / 4, cy / 4, VisiblePlanet - 1) + lift;
}

// World (x, z) of a cell corner: the cell-to-world rule without its half-cell offset.
void corner_world(float cx, float cy, float& x, float& z)
{
    x = -((cx / 2) / 99 * 100 * TERRAIN_EXTENT / 99 - TERRAIN_EXTENT / 2);
    z = (cy / 2) / 99 * 100 * TERRAIN_EXTENT / 99 - TERRAIN_EXTENT / 2;
}

// The rectangle of (w + 2) x (d + 2) cells around a cell: its corner cells, odd sizes shifted.
void site_rectangle(int cell_x, int cell_y, int w, int d, float& x0, float& y0, float& x1, float& y1)
{
    const float ox = w % 2 ? 0.5f : 0.0f, oy = d % 2 ? -0.5f : 0.0f;
    x0 = float(cell_x) - float(w + 2) / 2 + ox, x1 = float(cell_x) + float(w + 2) / 2 + ox;
    y0 = float(cell_y) - float(d + 2) / 2 + oy, y1 = float(cell_y) + float(d + 2) / 2 + oy;
}

WorldLine line_between(float ax, float ay, float bx, float by, float lift, uint32_t colour)
{
    WorldLine l{};
    corner_world(ax, ay, l.y1, l.z1);
    corner_world(bx, by, l.y2, l.z2);
    l.x1 = cell_corner_height(ax, ay, lift);
    l.x2 = cell_corner_height(bx, by, lift);
    l.colour1 = l.colour2 = colour;
    return l;
}

void release_placement_model()
{
    SurfaceScene& s = surface_scene;
    if (s.placement_light_set) remove_light(s.placement_light);
    s.placement_light_set = false;
    if (box_of(s.placement_box)) remove_box(s.placement_box);
    s.placement_box = BoxHandle{};
    surface_view.placement_takeover = false;
}

void create_placement_model(int kind)
{
    SurfaceScene& s = surface_scene;
    release_placement_model();
    const BuildingViewRow* row = building_view_row(kind);
    if (!row || !s.objects) return;
    add_model_scaled(load_model_by_name_lod(row->model, 0), s.objects, row->size / 1024 / 1000, s.placement_box);
    if (!box_of(s.placement_box)) {
        s.placement_box = BoxHandle{};
        return;
    }
    clear_box_flags(s.placement_box, 0x10000);
    mark_building_sub_boxes(s.placement_box);
    set_box_rotation(s.placement_box, 0, QUARTER_TURN, 0);
    if (kind == 10) {
        set_box_flags(s.placement_box, 0x100 | 0x200);
        clear_box_flags(s.placement_box, 1);
    }
    add_point_light(0, s.placement_box, s.placement_light);
    s.placement_light_set = true;
    s.placement_kind = kind;
}

// The design of the local empire's first group waiting to land on the viewed planet, or -1.
int waiting_landing_design()
{
    const GrWar* w = surface_view.view_built && VisiblePlanet > 0 ? ground_war(VisiblePlanet) : nullptr;
    for (int slot = 0; w && slot < w->hanytank(); ++slot)
        if (const TankGroup* g = w->group(slot); g && (g->flags & TG_LANDING) && g->owner == EN) return g->design;
    return -1;
}

void update_preview_model()
{
    SurfaceScene& s = surface_scene;
    // A unit waiting to land is shown before the chosen kind (which stays chosen).
    const int landing = waiting_landing_design();
    const int item = landing >= 0 ? -10 - landing : PlaceType;
    if (item != s.last_preview_item) {
        if (s.last_preview_item != -1 && box_of(s.preview_model_box)) remove_box(s.preview_model_box);
        s.preview_model_box = BoxHandle{};
        const BuildingViewRow* row = item >= -9 ? building_view_row(item) : nullptr;
        if (item <= -10 && s.overlay_back) {
            // Hull types 19..23 are the unit kinds 0..4; other hulls have no model.
            const TervTipus* d = design_record(EN, -10 - item);
            const std::string models = set_model_folder("vector/colony/");
            const std::string textures = set_texture_folder("textures/colony/");
            if (d) add_unit_body_model(d->tAlap - 19, EN, s.overlay_back, 2.0f, s.preview_model_box);
            set_model_folder(models.c_str());
            set_texture_folder(textures.c_str());
        } else if (row && s.overlay_back) {
            const int detail = model_detail_level;
            model_detail_level = 1;
            ModelNode* m = load_model_by_name_lod(row->preview_model, 0);
            model_detail_level = detail;
            add_model_sized(m, s.overlay_back, preview_scale(item) * 3 / 2, s.preview_model_box);
        }
        if (box_of(s.preview_model_box)) {
            mark_building_sub_boxes(s.preview_model_box);
            set_box_flags(s.preview_model_box, 0x2000000);
            set_box_rotation(s.preview_model_box, QUARTER_TURN, 0, 0);
            add_box_rotation(s.preview_model_box, -0.3f, 0, 0);
            // In the view's frame: the middle of the panel, whatever the surface camera does.
            set_box_relative(s.preview_model_box, 0);
            set_box_position(s.preview_model_box, 0, 0, -30000);
        }
        s.last_preview_item = item;
        s.last_info_item = 1000;
    }
    if (!box_of(s.preview_model_box)) return;
    const bool own = planet_in_table(VisiblePlanet) && Bolygok[VisiblePlanet].pTulaj == EN &&
                     Bolygok[VisiblePlanet].pHarcbanAll == 0;
    if (own || landing >= 0)
        show_box(s.preview_model_box);
    else
        hide_box(s.preview_model_box);
}

} // namespace

int32_t InfoMode = 2;

ModelNode* get_info_model()
{
    SurfaceScene& s = surface_scene;
    if (InfoMode == 0) {
        if (s.info_globe_cached) return s.info_model;
        if (!planet_in_table(VisiblePlanet)) return nullptr;
        // Surface kinds 1..8 name globes 0..7; the modulo stays positive for kind 0 and below.
        const int globe = ((Bolygok[VisiblePlanet].pFelszin - 1) % 8 + 8) % 8;
        char name[16];
        std::snprintf(name, sizeof name, "b%d0.xvb", globe);
        set_model_folder("vector/starmap/");
        set_texture_folder("textures/starmap/");
        ModelNode* m = load_model_by_name(name, 0);
        set_model_folder("vector/colony/");
        set_texture_folder("textures/colony/");
        s.info_globe_cached = true;
        return m;
    }
    s.info_globe_cached = false;
    if (InfoMode == 1) {
        GrWar* w = surface_view.view_built && VisiblePlanet > 0 ? ground_war(VisiblePlanet) : nullptr;
        for (int slot = 0; w && slot < w->hanytank(); ++slot) {
            const TankGroup* g = w->group(slot);
            if (!g || (g->flags & (TG_DEAD | TG_REMOVED)) || !(g->flags & TG_SELECTED)) continue;
            const UnitView* u = unit_view(slot);
            const BoxType* b = u ? box_of(u->turret ? u->gun : u->body) : nullptr;
            return b ? b->model : nullptr;
        }
        return nullptr;
    }
    const BoxType* b = InfoMode == 2 ? box_of(s.preview_model_box) : nullptr;
    return b ? b->model : nullptr;
}

void update_info_model()
{
    SurfaceScene& s = surface_scene;
    ModelNode* m = get_info_model();
    if (m == s.info_model && PlaceType == s.last_info_item) return;
    if (box_of(s.info_box)) remove_box(s.info_box);
    s.info_box = BoxHandle{};
    s.info_model = m;
    if (m && s.preview) {
        // The globe is the loaded model itself; units and buildings show a copy of theirs.
        ModelNode* shown = InfoMode == 0 ? m : clone_cached_model(m);
        const float size = PlaceType != 0 && InfoMode == 2 ? preview_scale(PlaceType) * 0.015f : 0.025f;
        add_model_sized(shown, s.preview, size, s.info_box);
        if (box_of(s.info_box)) {
            set_box_flags(s.info_box, 0x2000000);
            set_box_relative(s.info_box, 0);
            // Lit the same whichever way the player turns the surface camera.
            set_box_lit_in_own_frame(s.info_box, 1);
            // Upright, its lit side to the viewer, turned a little: our engine's camera frame.
            set_box_rotation(s.info_box, QUARTER_TURN, -QUARTER_TURN, 0.6f);
            // Beside the info texts in the lower info panel, well away from the second pass's
            // screen centre in the building panel.
            set_box_position(s.info_box, -130, 657, -1100);
            set_box_flags(s.info_box, 0x8000000 | 0x4000000);
        }
    }
    s.last_info_item = PlaceType;
}

void turn_cursor_models()
{
    const SurfaceScene& s = surface_scene;
    if (surface_view.hold || !surface_view.view_built) return;
    // The preview stands in the view's frame, tipped 0.3 towards the viewer: it turns about
    // its own upright axis, tipped the same way.
    if (box_of(s.preview_model_box))
        rotate_box_axis(s.preview_model_box, {0, std::cos(-0.3f), std::sin(-0.3f)}, 0.012f);
    // The cursor stands in the surface's frame, whose height axis is the first: a turn about the
    // second (a horizontal axis there) would tip it over.
    if (box_of(s.placement_box)) rotate_box_axis(s.placement_box, SURFACE_HEIGHT_AXIS, -0.01f);
}

bool is_position_blocked(int x, int y, int w, int d) { return grid_site_blocked(view_grid, x, y, w, d); }

bool grid_site_blocked(const uint8_t* grid, int x, int y, int w, int d)
{
    if (x < 15 || y < 15 || x > 184 || y > 184) return true;
    const int W = w + 2, D = d + 2;
    const int x0 = x - W / 2, x1 = x + W / 2 + W % 2 - 1;
    const int y0 = y - D / 2 - D % 2, y1 = y + D / 2 - 1;
    for (int yy = y0; yy <= y1; ++yy)
        for (int xx = x0; xx <= x1; ++xx) {
            const bool edge = xx == x0 || xx == x1 || yy == y0 || yy == y1;
            const uint8_t c = grid[yy * 200 + xx];
            // The ring counts its low five bits (road rings lie above), not for a 1 x 1 footprint.
            if (edge ? (W != 3 || D != 3) && (c & 0x1f) : c != 0) return true;
        }
    return false;
}

bool find_view_building_site(int& x, int& y)
{
    int w, d;
    footprint_of(PlaceType, w, d);
    mark_group_cells(8);
    int ox = x, oy = y;
    const bool found = search_cells_around(is_position_blocked, x, y, &ox, &oy, w, d);
    mark_group_cells(-8);
    if (found) x = ox, y = oy;
    return found;
}

void placement_cell_of_world(float x, float z, int& cell_x, int& cell_y)
{
    cell_x = int(std::floor((4096 - x) * 99 / 8192 / 100 * 198));
    cell_y = int(std::floor((4096 + z) * 99 / 8192 / 100 * 198));
}

void update_placement_cursor()
{
    SurfaceViewState& v = surface_view;
    SurfaceScene& s = surface_scene;
    ColonyScreenState& cs = colony_screen;
    // The preview step's requests: a cancel before the model was made drops both.
    if (cs.PlacementModelRequest && cs.PlacementCancelled) {
        cs.PlacementModelRequest = cs.PlacementCancelled = false;
    } else if (cs.PlacementCancelled) {
        release_placement_model();
        cs.PlacementCancelled = false;
    }
    update_preview_model();
    if (cs.PlacementModelRequest) {
        create_placement_model(PlaceType);
        cs.PlacementModelRequest = false;
    }
    if (!cs.PlacingBuilding || !box_of(s.placement_box)) return;
    v.placement_blocked = !v.on_ground;
    if (!v.on_ground) {
        hide_box(s.placement_box);
        v.placement_valid = false;
        return;
    }
    show_box(s.placement_box);
    set_box_position(s.placement_box, 0, 0, 0);
    collect_box_vertices(s.placement_box);
    set_box_transparency(s.placement_box, 0.5f);
    int cx, cy;
    placement_cell_of_world(float(v.cursor_point[1]), float(v.cursor_point[2]), cx, cy);
    if (!find_view_building_site(cx, cy)) {
        release_collected();
        hide_box(s.placement_box);
        v.placement_valid = false;
        v.placement_blocked = true;
        return;
    }
    v.placement_cell_x = cx, v.placement_cell_y = cy;
    float x = 0, z = 0;
    building_world_point(PlaceType, float(cx), float(cy), x, z);
    set_box_position(s.placement_box, ground_fit_height(x, z, VisiblePlanet - 1) - 1, x, z);
    release_collected();
    int w, d;
    footprint_of(PlaceType, w, d);
    const bool blocked = is_position_blocked(cx, cy, w, d);
    set_light_colour(s.placement_light, blocked ? 0xFF0000u : 0u);
    v.placement_valid = !blocked;
}

bool take_over_placement_model(int kind, BoxHandle& body)
{
    SurfaceScene& s = surface_scene;
    if (!surface_view.placement_takeover || !box_of(s.placement_box) || s.placement_kind != kind) return false;
    surface_view.placement_takeover = false;
    if (s.placement_light_set) remove_light(s.placement_light);
    s.placement_light_set = false;
    body = s.placement_box;
    s.placement_box = BoxHandle{};
    set_box_transparency(body, 0.0f);
    show_box(body);
    return true;
}

int build_placement_grid(WorldLine* out, int capacity)
{
    const SurfaceViewState& v = surface_view;
    if (!v.on_ground || !out) return 0;
    int n = 0;
    auto add = [&](const WorldLine& l) {
        if (n < capacity) out[n++] = l;
    };
    int w, d;
    footprint_of(PlaceType, w, d);
    mark_group_cells(8);
    // The cells around the raw cell under the pointer: red where taken.
    float x0, y0, x1, y1;
    site_rectangle(v.strike_cell_x, v.strike_cell_y, w, d, x0, y0, x1, y1);
    for (float cy = y0; cy < y1; cy += 1)
        for (float cx = x0; cx < x1; cx += 1) {
            const int gx = int(std::floor(cx)), gy = int(std::floor(cy));
            const bool inside = gx >= 0 && gy >= 0 && gx < 200 && gy < 200;
            const uint32_t colour = !inside || view_grid[gy * 200 + gx] != 0 ? 0x80BE0000u : 0x8082889Bu;
            add(line_between(cx, cy, cx + 1, cy, -10, colour));
            add(line_between(cx + 1, cy, cx + 1, cy + 1, -10, colour));
            add(line_between(cx + 1, cy + 1, cx, cy + 1, -10, colour));
            add(line_between(cx, cy + 1, cx, cy, -10, colour));
        }
    // The outline of the snapped site, one line per cell edge.
    site_rectangle(v.placement_cell_x, v.placement_cell_y, w, d, x0, y0, x1, y1);
    for (float cx = x0; cx < x1; cx += 1) {
        add(line_between(cx, y0, cx + 1, y0, -1, 0x80E6E600u));
        add(line_between(cx, y1, cx + 1, y1, -1, 0x80E6E600u));
    }
    for (float cy = y0; cy < y1; cy += 1) {
        add(line_between(x0, cy, x0, cy + 1, -1, 0x80E6E600u));
        add(line_between(x1, cy, x1, cy + 1, -1, 0x80E6E600u));
    }
    mark_group_cells(-8);
    return n;
}

void draw_placement_grid()
{
    static WorldLine lines[1024];
    const int n = build_placement_grid(lines, 1024);
    if (n > 0) draw_world_lines(lines, n);
}
