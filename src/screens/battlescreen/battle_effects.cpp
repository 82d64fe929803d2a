/*
 * Turns the state of a running battle into its short-lived visuals. Debris and hit marks sit in
 * the fixed slots of BattleEffects, which the spawn functions claim and the per-step updates
 * release; exhaust, explosion and impact flashes go straight to the particle pools, sized by the
 * entity's model row. Model frames carry over from step to step: entity_start_frame makes one,
 * turn_ship_frame turns it, and exhaust_points uses it to place the nozzles. The selection timers
 * work in two stages, with update_selection_timers advancing the clocks and selection_marks
 * turning them into overlay sizes.
 */
#include "battlescreen/battle_effects.h"

#include "battlescreen/battle_scene.h"
#include "engine3d/3drout.h"
#include "platform/crt_random.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using platform::crt_rand;

float length(Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// A vector shorter than about 1e-6 has no usable direction, so the fallback is returned instead of
// dividing by almost zero.
Vec3 normalised(Vec3 v, Vec3 fallback)
{
    const float l = length(v);
    return l > 1e-6f ? Vec3{v.x / l, v.y / l, v.z / l} : fallback;
}
// The entity's model row's scale; a group or row out of the table reads its nearest row.
float model_size(const BattleEntity& e)
{
    return BattleModels[12 * std::clamp(e.model_group, 0, 18) + std::clamp(e.model_row, 0, 11)].size;
}

// One velocity component: speed * (50..249) / 400, negated on an odd draw.
float debris_component(float speed)
{
    // The factor runs from 0.125 to about 0.62, so a speed of 1.5 gives 0.19 to 0.93 and a
    // component of a moving piece is never zero.
    float v = speed * static_cast<float>(crt_rand() % 200 + 50) / 400;
    if (crt_rand() % 2) v = -v;
    return v;
}

// Points past the fourth are dropped and missing ones stay zero; kind, not the list's length,
// decides how many exhaust_points reads.
EngineLayoutRow layout(int kind, std::initializer_list<std::array<float, 3>> points)
{
    EngineLayoutRow r{kind, {}};
    int i = 0;
    for (const auto& p : points) {
        if (i >= 4) break;
        r.points[i][0] = p[0], r.points[i][1] = p[1], r.points[i][2] = p[2];
        ++i;
    }
    return r;
}

struct EngineLayouts {
    EngineLayoutRow rows[19 * 12] = {};
    EngineLayouts()
    {
        // Destroyers two nozzles, frigates and cruisers four, flagships four (eight for the
        // heavy cruiser of group 3), colony and special hulls one; meteors, stations and the
        // inventions' bases none.
        const EngineLayoutRow destroyer = layout(1, {{0.18f, -0.19f, 0.84f}, {0.2f, 0.21f, 0.85f}});
        const EngineLayoutRow flagship =
            layout(2, {{-0.28f, -0.48f, 1.05f}, {-0.28f, 0.48f, 1.05f}, {0.17f, 0.48f, 1.05f}, {0.17f, -0.48f, 1.05f}});
        const EngineLayoutRow frigate = layout(4, {{0.1f, -0.3f, 0.9f}, {0.1f, 0.3f, 0.9f}, {-0.15f, 0, 0.95f}});
        const EngineLayoutRow cruiser =
            layout(2, {{0.15f, -0.35f, 0.95f}, {0.15f, 0.35f, 0.95f}, {-0.15f, 0.35f, 0.95f}, {-0.15f, -0.35f, 0.95f}});
        const EngineLayoutRow single = layout(5, {{0, 0, 0.9f}});
        // Groups 0 and 18 and rows 8 to 11 are not assigned here, so they keep kind 0 and emit no
        // exhaust.
        for (int g = 1; g < 18; ++g) {
            EngineLayoutRow* r = rows + 12 * g;
            r[0] = destroyer, r[1] = frigate, r[2] = cruiser, r[3] = flagship;
            r[4] = r[5] = r[6] = single;
            r[7] = cruiser;
        }
        // These overrides must follow the loop, which would otherwise overwrite them. Kind 3
        // stores the four nozzles of one side only; exhaust_points mirrors them into eight.
        rows[12 * 3 + 2] = layout(3, {{0.15f, 0.2f, 0.95f}, {0.15f, 0.45f, 0.95f}, {-0.15f, 0.2f, 0.95f}, {-0.15f, 0.45f, 0.95f}});
        rows[12 * 8 + 0] = rows[12 * 8 + 1] = single;
    }
};
// engine_layout hands out references into this table, which stay valid because it is never changed
// or freed while the program runs.
const EngineLayouts engine_layouts;

} // namespace

void spawn_debris_piece(BattleEffects& fx, Vec3 point, float scale, float speed)
{
    scale = std::min(scale, DEBRIS_LARGEST_SCALE);
    for (DebrisPiece& d : fx.debris) {
        // Age doubles as the slot's occupancy flag, so a new piece has to start at 1, not 0.
        if (d.age != 0) continue;
        d.scale = scale;
        d.position = point;
        d.angles = {};
        // Each component takes two draws, so a thrown piece uses six; with all slots busy the
        // generator is not advanced.
        const float x = debris_component(speed);
        const float y = debris_component(speed);
        const float z = debris_component(speed);
        d.velocity = {x, y, z};
        d.age = 1;
        return;
    }
}

// Opaque up to age 30, then 0.02 more per step: 0.02 at 31, 0.5 at 55 and 1 at 80, so a piece is
// fully invisible just before its slot is freed.
float debris_transparency(int age) { return age > DEBRIS_FADE_AGE ? static_cast<float>(age - DEBRIS_FADE_AGE) * 0.02f : 0; }

void update_debris_pieces(BattleEffects& fx)
{
    for (DebrisPiece& d : fx.debris) {
        if (d.age == 0) continue;
        d.position = {d.position.x + d.velocity.x, d.position.y + d.velocity.y, d.position.z + d.velocity.z};
        // The velocity also serves as the turn rate, so faster pieces tumble faster.
        d.angles = {d.angles.x + d.velocity.x, d.angles.y + d.velocity.y, d.angles.z + d.velocity.z};
        if (++d.age > DEBRIS_LAST_AGE) d.age = 0;
    }
}

void spawn_hit_mark(BattleEffects& fx, int tick, Vec3 hit, Vec3 shooter)
{
    for (HitMark& m : fx.marks) {
        if (m.active != 0) continue;
        m.position = hit;
        // The unit vector points from the hit towards the shooter; if the two coincide, the mark
        // faces along +x.
        m.facing = normalised({shooter.x - hit.x, shooter.y - hit.y, shooter.z - hit.z}, {1, 0, 0});
        m.start_tick = tick;
        m.active = 0.6f;
        m.frame = 0;
        return;
    }
}

void animate_hit_marks(BattleEffects& fx, int tick)
{
    for (HitMark& m : fx.marks) {
        if (m.active == 0) continue;
        // The frame depends on the ticks since placement, not on the number of calls, so a skipped
        // call does not slow the animation.
        const float x = hit_mark_frame(tick - m.start_tick);
        if (x > HIT_MARK_LAST_FRAME)
            m.active = 0;
        else
            m.frame = x;
    }
}

const EngineLayoutRow& engine_layout(int model_group, int model_row)
{
    // Clamping both indices keeps the largest at 12 * 18 + 11 = 227, the table's last row.
    return engine_layouts.rows[12 * std::clamp(model_group, 0, 18) + std::clamp(model_row, 0, 11)];
}

// The caller's out must hold eight points. When 0 is returned, neither out nor backwards has been
// written.
int exhaust_points(const BattleEntity& e, const matrix33& frame, Vec3 out[8], Vec3& backwards)
{
    if (!e.active || e.cloaked) return 0;
    const EngineLayoutRow& row = engine_layout(e.model_group, e.model_row);
    // Points stored per layout kind, indexed by kind; a kind outside 0 to 5 counts as having none.
    static const int used[6] = {0, 2, 4, 4, 3, 1};
    const int n = row.kind >= 0 && row.kind <= 5 ? used[row.kind] : 0;
    if (n == 0) return 0;
    const float unit = 1000 * model_size(e);
    Vector3 back;
    matrix_transform_vector(Vector3{0, -1, 0}, back, frame);
    backwards = {back.x, back.y, back.z};
    int k = 0;
    // Kind 3 makes a second pass with the sideways coordinate negated, giving 2 * 4 = 8 points;
    // the other kinds make one pass.
    for (int mirror = 0; mirror < (row.kind == 3 ? 2 : 1); ++mirror)
        for (int i = 0; i < n; ++i) {
            const float* p = row.points[i];
            // Reorders (a, b, c) into model axes. With a model size of 1, the destroyer's (0.18,
            // -0.19, 0.84) becomes (-190, -840, 180): to one side, behind the centre and slightly
            // up.
            const Vector3 model{p[1] * unit * (mirror ? -1.0f : 1.0f), -p[2] * unit, p[0] * unit};
            Vector3 w;
            matrix_transform_vector(model, w, frame);
            out[k++] = {e.position.x + w.x, e.position.y + w.y, e.position.z + w.z};
        }
    return k;
}

void emit_engine_exhaust(const SpaceBattle& b, const std::vector<matrix33>& frames, BattleParticlePools& pools)
{
    // The smallest of the three counts bounds the loop, so a frames list shorter than the entity
    // list is allowed.
    const int n = std::min({b.entity_count, static_cast<int>(b.entities.size()), static_cast<int>(frames.size())});
    for (int i = 0; i < n; ++i) {
        const BattleEntity& e = b.entities[static_cast<size_t>(i)];
        Vec3 points[8], back;
        const int k = exhaust_points(e, frames[static_cast<size_t>(i)], points, back);
        const float s = model_size(e);
        const Vec3 direction{back.x * 0.1f, back.y * 0.1f, back.z * 0.1f};
        for (int j = 0; j < k; ++j) emit_random_spread(pools, 1, 4 * s, points[j], direction);
    }
}

// The counter alone selects what happens and nothing records that a value was handled, so a second
// call at the same counter can emit the effects again.
int play_explosion_step(const BattleEntity& e, BattleEffects& fx, BattleParticlePools& pools, Vec3 towards_viewer)
{
    const int c = e.explosion_counter;
    if (e.active || c <= 0) return -1;
    const float s = model_size(e);
    // Offsets are in units of the model's size, so big hulls burst wider.
    const float unit = 1000 * s;
    if (e.retreating) {
        if (c < 2 || c > 19) return -1;
        // A retreating ship shows shrinking flashes instead of a blast, with no debris: 100 model
        // sizes at counter 2 down to about 29 at 19, cycling through three pools.
        emit_flash(pools, c % 3, 700 * s / static_cast<float>(c + 5), e.position);
        return 8 + crt_rand() % 6;
    }
    auto random_offset = [](float range) { return (static_cast<float>(crt_rand() % 1000) / 500 - 1) * range; };
    // One flash scattered around the centre plus two debris pieces thrown from the centre itself.
    // The centre is lifted towards the viewer so that the hull does not hide the burst.
    auto burst = [&](float flash, float range, float divisor, float speed, float lift) {
        const Vec3 centre{e.position.x + towards_viewer.x * lift, e.position.y + towards_viewer.y * lift,
                          e.position.z + towards_viewer.z * lift};
        const float ox = random_offset(range * unit), oy = random_offset(range * unit), oz = random_offset(range * unit);
        emit_flash(pools, crt_rand() % 3, flash * s, {centre.x + ox, centre.y + oy, centre.z + oz});
        for (int k = 0; k < 2; ++k) {
            // The factor lies between 1 and 5.95 and enlarges a piece while slowing it: at factor
            // 5, divisor 25 and speed 1.5 the scale is a fifth of the model size and the speed
            // 0.3. spawn_debris_piece still caps the scale.
            const float factor = 1 + 5 * static_cast<float>(crt_rand() % 100) / 100;
            spawn_debris_piece(fx, centre, s * factor / divisor, speed / factor);
        }
        return 8 + crt_rand() % 6;
    };
    const float lift = 400 * s;
    // Small bursts come on about 40 of 100 steps, counters 16 and 17 always burst with a doubled
    // flash, and 20 only gives the blast cue. From 26 to 45 the bursts spread over twice the range
    // of the first ones and stand out twice as far.
    if (c >= 2 && c <= 9) return crt_rand() % 100 < 40 ? burst(35, 0.5f, 25, 1.5f, lift) : -1;
    if (c >= 16 && c <= 17) return burst(70, 0.625f, 18, 3, lift);
    if (c == 20) return crt_rand() % 3;
    if (c >= 26 && c <= 45) return crt_rand() % 100 < 40 ? burst(35, 1.0f, 18, 3, 2 * lift) : -1;
    return -1;
}

void emit_impact_flash(const BattleEntity& e, BattleParticlePools& pools, Vec3 towards_viewer)
{
    const float s = model_size(e);
    auto offset = [s] { return (static_cast<float>(crt_rand() % 1000) / 500 - 1) * IMPACT_FLASH_REACH * s; };
    // Separate initialisers fix the order of the draws as x, y, z.
    const float ox = offset(), oy = offset(), oz = offset();
    const float lift = IMPACT_FLASH_LIFT * s;
    emit_flash(pools, 0, IMPACT_FLASH_SIZE * s,
               {e.position.x + towards_viewer.x * lift + ox, e.position.y + towards_viewer.y * lift + oy,
                e.position.z + towards_viewer.z * lift + oz});
}

// from and to are written only when the result is true.
bool lightning_target(const SpaceBattle& b, int row, int index, Vec3& from, Vec3& to)
{
    if (row < 0 || row >= SHOT_ROWS || index < 0 || index >= static_cast<int>(b.shots[row].size())) return false;
    const BattleShot& s = b.shots[row][static_cast<size_t>(index)];
    if (s.shooter_kind == SHOOTER_NONE || s.weapon_type != 12 || s.target_kind != 0) return false;
    const int n = std::min(b.entity_count, static_cast<int>(b.entities.size()));
    if (s.target < 0 || s.target >= n || !b.entities[static_cast<size_t>(s.target)].active) return false;
    to = b.entities[static_cast<size_t>(s.target)].position;
    // The shot's own position is the fallback; a shooter index that is in range replaces it with
    // the shooter's current position, whether or not that shooter is still alive.
    from = s.position;
    if (s.shooter_kind == SHOOTER_ENTITY && s.shooter >= 0 && s.shooter < n) from = b.entities[static_cast<size_t>(s.shooter)].position;
    if (s.shooter_kind == SHOOTER_GUN && s.shooter >= 0 && s.shooter < static_cast<int>(b.guns.size()))
        from = b.guns[static_cast<size_t>(s.shooter)].position;
    if (s.shooter_kind == SHOOTER_CRAFT && s.shooter >= 0 && s.shooter < static_cast<int>(b.craft_groups.size()))
        from = b.craft_groups[static_cast<size_t>(s.shooter)].position;
    return true;
}

void update_gun_markers(const SpaceBattle& b, std::vector<int>& marker_ms, std::vector<uint8_t>& seen_revealed, int elapsed_ms)
{
    marker_ms.resize(b.guns.size(), 0);
    seen_revealed.resize(b.guns.size(), 0);
    for (size_t g = 0; g < b.guns.size(); ++g) {
        const BattleGun& gun = b.guns[g];
        // Starts at 1 because 0 means no marker; the elapsed time is added in the same call, so a
        // 16 ms step gives 17. Only the change from hidden to revealed starts a marker, so one
        // cleared below does not restart while the gun stays revealed.
        if (gun.revealed && !seen_revealed[g]) marker_ms[g] = 1;
        seen_revealed[g] = gun.revealed;
        if (gun.building == 0) marker_ms[g] = 0;
        if (marker_ms[g] != 0) marker_ms[g] = std::min(1000, marker_ms[g] + std::max(0, elapsed_ms));
    }
}

void update_selection_timers(const SpaceBattle& b, SelectionTimers& t, int elapsed_ms)
{
    const int e_ms = std::max(0, elapsed_ms);
    t.entities.resize(b.entities.size());
    t.guns.resize(b.guns.size());
    // Marks are collected over all ships and guns before any targeted time changes, because a
    // target may come earlier in the lists than the one aiming at it.
    std::vector<uint8_t> entity_marked(b.entities.size(), 0), gun_marked(b.guns.size(), 0);
    auto age = [e_ms](SelectionTimer& s, bool selected) {
        // A change of selection restarts the matching clock. selected_ms keeps running after
        // deselection, so the brackets hold their closing motion while they fade: 500 ms selected
        // and then 100 ms deselected gives 600 and 100.
        if (selected != (s.was_selected != 0)) {
            if (selected) s.selected_ms = 0;
            s.deselected_ms = 0;
        }
        s.was_selected = selected;
        s.selected_ms = std::min(1000, s.selected_ms + e_ms);
        if (!selected) s.deselected_ms = std::min(1000, s.deselected_ms + e_ms);
    };
    auto mark = [&](int kind, int index) {
        // In orders kind 1 is an entity and 2 a gun, unlike a shot's target_kind, where
        // lightning_target takes 0 as an entity. Indices out of range are ignored.
        if (kind == 1 && index >= 0 && size_t(index) < entity_marked.size()) entity_marked[size_t(index)] = 1;
        if (kind == 2 && index >= 0 && size_t(index) < gun_marked.size()) gun_marked[size_t(index)] = 1;
    };
    for (size_t i = 0; i < b.entities.size(); ++i) {
        const BattleEntity& e = b.entities[i];
        // A lost entity's selection clocks stand still and it marks no target.
        if (!e.active) continue;
        age(t.entities[i], e.selected != 0);
        if (e.selected && e.order == 3) mark(e.target_kind, e.target);
    }
    for (size_t g = 0; g < b.guns.size(); ++g) {
        const BattleGun& gun = b.guns[g];
        if (!gun.live) continue;
        age(t.guns[g], gun.selected != 0);
        if (gun.selected && gun.target != -1) mark(1, gun.target);
    }
    auto target = [e_ms](SelectionTimer& s, bool marked) {
        // Being aimed at has no fade-out: the time drops to 0 as soon as no selected ship or gun
        // aims here.
        s.targeted_ms = marked ? std::min(1000, s.targeted_ms + e_ms) : 0;
    };
    for (size_t i = 0; i < t.entities.size(); ++i) target(t.entities[i], entity_marked[i]);
    for (size_t g = 0; g < t.guns.size(); ++g) target(t.guns[g], gun_marked[g]);
}

SelectionMarks selection_marks(const SelectionTimer& t, float r)
{
    SelectionMarks m;
    // The test for a nonzero selected_ms also protects the division for bracket_reach; the
    // brackets last until 250 ms after deselection.
    const bool selection = t.selected_ms != 0 && t.deselected_ms < 250;
    m.shown = selection || t.targeted_ms > 0;
    if (!m.shown) return m;
    if (selection) {
        m.u = std::min(float(t.selected_ms) / 250, 1.0f);
        m.w = float(250 - t.deselected_ms) / 250;
        m.brackets = true;
        // Reach closes in from far outside to r: r + 81 at 100 ms and exactly r at 1000. The
        // stroke is half the reach while selected and shrinks with w, to a quarter at 125 ms after
        // deselection.
        m.bracket_reach = 9000.0f / float(t.selected_ms) - 9 + r;
        m.bracket_stroke = float(250 - t.deselected_ms) * m.bracket_reach / 500;
    } else {
        // Without a selection the bars follow the targeted time; when both apply, the selection's
        // values win.
        m.u = std::min(float(t.targeted_ms) / 250, 1.0f);
        m.w = 1;
    }
    if (t.targeted_ms > 0) {
        m.target = true;
        m.target_reach = 9000.0f / float(t.targeted_ms) - 9 + r;
    }
    return m;
}

matrix33 entity_start_frame(const BattleEntity& e)
{
    matrix33 m;
    matrix_from_euler(e.angles.x, e.angles.y + 3.1415f, e.angles.z, m);
    return m;
}

namespace {

Vector3 column(const matrix33& m, int c) { return {m.m[0][c], m.m[1][c], m.m[2][c]}; }

// The model's fixed turn and the look-at frame: the model's nose (+y) along forward, its top
// (+z) against up.
matrix33 hull_frame(Vec3 spin, const Vector3& forward, const Vector3& up)
{
    matrix33 turn, look, out;
    matrix_from_euler(spin.x + 1.57075f, spin.y + 1.57075f, spin.z, turn);
    matrix_look_at(forward, up, look);
    matrix_multiply(turn, look, out);
    return out;
}

} // namespace

void turn_ship_frame(const BattleEntity& e, Vec3 spin, bool can_turn, matrix33& o)
{
    const Vector3 heading{e.heading.x, e.heading.y, e.heading.z};
    // Without a heading there is no direction to aim the nose, so the previous frame is kept.
    if (vector_length_squared(heading) < 1e-12f) return;
    const float bank = e.turn * e.speed * 50;
    const Vector3 top = column(o, 2);
    // hull_frame sets the top against up, so the previous top is negated to carry the ship's roll
    // over into the new frame.
    o = hull_frame(spin, heading, Vector3{-top.x, -top.y, -top.z});
    // Column 0 is the model's side axis and x is the height axis, so a near-zero m[0][0] means the
    // hull is already level; without a bank there is then nothing to roll.
    if (!can_turn || (std::fabs(o.m[0][0]) < 0.01f && std::fabs(bank) < 0.01f)) return;
    // The roll to aim for, built without spin; the bank, if there is one, tilts it further.
    matrix33 upright = hull_frame(Vec3{}, heading, Vector3{1, 0, 0});
    if (std::fabs(bank) >= 0.01f) {
        Vector3 axis;
        vector_cross(Vector3{e.look_dir.x, e.look_dir.y, e.look_dir.z}, column(o, 2), axis);
        vector_normalize(axis);
        matrix33 r;
        matrix_from_axis_angle(axis, -bank, r);
        matrix_multiply(upright, r, upright);
    }
    const Vector3 u = column(upright, 0), side = column(o, 0);
    const float a = vector_angle(u, side);
    // Differences this small are left alone, so the hull settles instead of swinging around its
    // goal.
    if (a <= 0.01f) return;
    Vector3 axis;
    vector_cross(u, side, axis);
    // Opposite side axes have a zero cross product and so give no rotation axis; a fixed one is
    // used instead.
    if (vector_normalize(axis) == 0) axis = {1, 0, 0};
    matrix33 r;
    // Each step closes a sixth of the angle, at most 0.05: an angle of 0.12 turns by 0.02, while
    // anything above 0.3 hits the limit. The roll therefore eases in over several steps.
    matrix_from_axis_angle(axis, -std::min(a / 6, 0.05f), r);
    matrix_multiply(o, r, o);
}

// Lines are only appended; existing entries in the list are kept.
void update_entity_markers(const SpaceBattle& b, std::vector<WorldLine>& lines)
{
    // Half the box plus one cell, with whole-number halving: 10 cells of size 100 put the foot at
    // 600.
    const float foot = static_cast<float>(b.cells[2] / 2 + 1) * b.cell_size[2];
    const int n = std::min(b.entity_count, static_cast<int>(b.entities.size()));
    // The clamp keeps the relation lookup in range; the cloak test below compares with the
    // unclamped side.
    const int local = std::clamp(b.local_side, 0, BATTLE_SIDES - 1);
    for (int i = 0; i < n; ++i) {
        const BattleEntity& e = b.entities[static_cast<size_t>(i)];
        if (!e.active || e.side < 0 || e.side >= BATTLE_SIDES) continue;
        if (e.side == 0 && !battle_editor_mode) continue;
        if (e.cloaked && e.side != b.local_side) continue;
        // A speed of 0.5 gives 228, and 255 is reached just below speed 1. The usual 200 is stored
        // as a transparency of 55.
        const int alpha = e.retreating ? std::min(255, static_cast<int>(200 + 57 * e.speed)) : 200;
        static const uint8_t colours[3][3] = {{0, 192, 0}, {224, 0, 0}, {224, 192, 0}};
        // Relation values above 2 share the last colour.
        const uint8_t* c = colours[std::min<int>(b.relation[local][e.side], 2)];
        // World lines carry a transparency in the top byte.
        const uint32_t colour = uint32_t(255 - alpha) << 24 | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
        // Both ends have the same y and z, so the line runs purely along the height axis.
        lines.push_back(WorldLine{foot, e.position.y, e.position.z, colour, e.position.x, e.position.y, e.position.z, colour});
    }
}
