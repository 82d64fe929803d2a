// Scaffolding over the buildings going up on the viewed planet: one stand a footprint cell,
// growing with the construction, tipping away and fading when the building is done. This
// machine's picture only.
#include "surfaceview/surface_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine3d/models.h"
#include "gamestate/buildings.h"
#include "gamestate/empires.h"
#include "gamestate/planets.h"
#include "groundbattle/grwar.h"
#include "platform/crt_random.h"
#include "surface/building_view.h"

namespace {

struct StandModel {
    BoxHandle box;
    float h = 0, x = 0, y = 0;
    int building = -1, stage = -1, cell_x = 0, cell_y = 0;
    bool released = false, tipping = false;
    int wait = 0;
    float axis[3] = {};
    float angle = 0, step = 0;
};

struct StandSet {
    ModelNode* stages[STAND_STAGES] = {};
    std::vector<StandModel> stands;
    bool any_released = false;
};
StandSet stand_set;

// The stages' heights relative to each other; the models carry them, all sized alike.
constexpr float STAND_SCALE = 0.1f / 1024; // the models are written in tenths of world units

bool stands_seen(int planet)
{
    if (!planet_in_table(planet) || EN < 0 || EN >= EMPIRE_SLOTS) return false;
    const BolygoTipus& p = Bolygok[planet];
    if (p.pTulaj == EN || EN == 7 || p.pMuholdak[EN] >= 1) return true;
    const GrWar* w = ground_war(planet);
    return w && EN <= GROUND_EMPIRES && w->present[EN];
}

void drop(StandModel& s)
{
    if (box_of(s.box)) remove_box(s.box);
    s.box = BoxHandle{};
}

// The first step of a released stand sets its way of falling (away from the building's
// centre) and a moment to wait; later ones turn it further and fade it in the second half.
void tip_step(StandModel& s, int planet)
{
    if (!s.tipping) {
        float cx = 0, cy = 0;
        if (planet_in_table(planet) && Buildings[planet] && s.building >= 1 && s.building <= BuildingCount[planet]) {
            const SurfaceBuilding& b = Buildings[planet][s.building];
            cell_to_world(int(b.x), int(b.y), cx, cy);
        }
        const float a = cy - s.y, b = cx - s.x;
        float l = std::sqrt(a * a + b * b);
        if (l == 0) l = 1;
        s.axis[0] = 0, s.axis[1] = a / l, s.axis[2] = -b / l;
        s.angle = 0;
        s.tipping = true;
        s.wait = platform::crt_rand() % 30;
        return;
    }
    if (s.wait > 0) {
        --s.wait;
        return;
    }
    if (box_of(s.box)) {
        set_box_rotation(s.box, 0, 1.5707f, 0);
        rotate_box_axis(s.box, Vector3{s.axis[0], s.axis[1], s.axis[2]}, s.angle);
        set_box_transparency(s.box, -s.angle >= 0.785375f ? (-s.angle - 0.785375f) / 0.785375f : 0.0f);
    }
    s.angle -= s.step;
    s.step += 0.005f;
}

} // namespace

void load_stand_models()
{
    const std::string models = set_model_folder("vector/colony/");
    for (int k = 0; k < STAND_STAGES; ++k) {
        char name[24];
        std::snprintf(name, sizeof name, "allvany%d.xvb", k + 1);
        stand_set.stages[k] = load_model_by_name(name, 0);
    }
    set_model_folder(models.c_str());
}

int stand_pattern(int kind, int column, int row)
{
    const BuildingViewRow* r = building_view_row(kind);
    if (!r) return 0;
    // Ours: the rim's stands climb to the top, the inner ones stop low.
    const bool rim = column == 0 || row == 0 || column == r->width - 1 || row == r->depth - 1;
    return rim ? STAND_STAGES - 1 : 3;
}

void place_stand_models(int planet, int building, int stage)
{
    if (!planet_in_table(planet) || !Buildings[planet] || building < 1 || building > BuildingCount[planet]) return;
    const SurfaceBuilding& b = Buildings[planet][building];
    const BuildingViewRow* row = building_view_row(b.eTipus);
    if (!row || !surface_scene.effects) return;
    stage = std::clamp(stage, 0, STAND_STAGES - 1);
    const float x0 = b.x - float(row->width) / 2 + (row->width % 2 ? 0.5f : 0.0f);
    const float y0 = b.y - float(row->depth) / 2 - (row->depth % 2 ? 0.5f : 0.0f);
    const int j0 = int(x0), i0 = int(y0);
    for (int r = 0; r < row->depth; ++r)
        for (int c = 0; c < row->width; ++c) {
            const int j = j0 + c, i = i0 + r;
            const int m = std::min(stage, stand_pattern(b.eTipus, c, r));
            StandModel* s = nullptr;
            for (StandModel& t : stand_set.stands)
                if (t.building == building && t.cell_x == j && t.cell_y == i) s = &t;
            if (!s) {
                stand_set.stands.emplace_back();
                s = &stand_set.stands.back();
            }
            if (s->stage == m) continue;
            drop(*s);
            // By name through the cache: a scene rebuilt since the view was entered may have
            // purged the models loaded then.
            char name[24];
            std::snprintf(name, sizeof name, "allvany%d.xvb", m + 1);
            const std::string models = set_model_folder("vector/colony/");
            add_model_scaled(load_model_by_name(name, 0), surface_scene.effects, STAND_SCALE, s->box);
            set_model_folder(models.c_str());
            s->building = building, s->stage = m, s->cell_x = j, s->cell_y = i;
            float x = 0, y = 0;
            cell_to_world(j, i, x, y);
            // The cell's centre: the conversion's half-cell step.
            float x1 = 0, y1 = 0;
            cell_to_world(j + 1, i + 1, x1, y1);
            x = (x + x1) / 2, y = (y + y1) / 2;
            s->h = float(int(b.height)) + BuildingStandHeight[b.eTipus];
            s->x = x, s->y = y;
            if (!box_of(s->box)) continue;
            set_box_flags(s->box, 0x200);
            set_box_rotation(s->box, 0, 1.5707f, 0);
            // Our stage models stand on the ground (not down at the sink depth, where the
            // rising building starts): their heights are the stages'.
            set_box_position(s->box, float(int(b.height)), x, y);
        }
}

void update_stand_models(int planet)
{
    const bool seen = stands_seen(planet);
    auto show = [seen](const StandModel& s) {
        if (!box_of(s.box)) return;
        if (seen)
            show_box(s.box);
        else
            hide_box(s.box);
    };
    for (const StandModel& s : stand_set.stands) show(s);
    if (!stand_set.any_released) return;
    size_t kept = 0;
    for (size_t i = 0; i < stand_set.stands.size(); ++i) {
        StandModel s = stand_set.stands[i];
        if (s.released) {
            tip_step(s, planet);
            if (!(s.angle > -1.57075f)) {
                drop(s);
                continue;
            }
            show(s);
        }
        stand_set.stands[kept++] = s;
    }
    stand_set.stands.resize(kept);
    stand_set.any_released = std::any_of(stand_set.stands.begin(), stand_set.stands.end(),
                                         [](const StandModel& s) { return s.released; });
}

void release_stands_of(int building)
{
    for (StandModel& s : stand_set.stands)
        if (s.building == building) s.released = stand_set.any_released = true;
}

int stand_count(int building, int* highest_stage)
{
    int n = 0, top = -1;
    for (const StandModel& s : stand_set.stands)
        if (s.building == building) ++n, top = std::max(top, s.stage);
    if (highest_stage) *highest_stage = top;
    return n;
}

void clear_stands(bool remove_boxes)
{
    if (remove_boxes)
        for (StandModel& s : stand_set.stands) drop(s);
    stand_set.stands.clear();
    stand_set.any_released = false;
}

int stand_hidden_count(int building)
{
    int n = 0;
    for (const StandModel& s : stand_set.stands)
        if (s.building == building && box_of(s.box) && box_of(s.box)->hidden) ++n;
    return n;
}

int stand_count_at(int building, int stage)
{
    int n = 0;
    for (const StandModel& s : stand_set.stands) n += s.building == building && s.stage == stage;
    return n;
}
