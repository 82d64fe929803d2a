// Shots as their rows' models, and the rows' trail effects.
#include "battlescreen/battle_shots.h"
#include "battlescreen/battle_scene.h"

#include "engine3d/models.h"
#include "spacebattle/battle_math.h"

#include <algorithm>
#include <cmath>

namespace {

// Target kind 3 stretches the life tenfold, which slows the fades built on it. The clamp keeps an
// odd weapon type inside the table.
int shot_life(const BattleShot& s)
{
    const int l = WeaponTypes[std::clamp(s.weapon_type, 0, WEAPON_TYPES - 1)].lifetime;
    return s.target_kind == 3 ? 10 * l : l;
}

// Kinds up to 2 index the entity list; other kinds and stale indices give 0. The model table is
// flat with 12 rows to a group, so group 2, row 5 is entry 29.
float target_model_size(const SpaceBattle& b, const BattleShot& s)
{
    if (s.target_kind > 2 || s.target < 0 || s.target >= static_cast<int>(b.entities.size())) return 0;
    const BattleEntity& e = b.entities[static_cast<size_t>(s.target)];
    return BattleModels[12 * std::clamp(e.model_group, 0, 18) + std::clamp(e.model_row, 0, 11)].size;
}

// Very short vectors take the fallback instead of being divided by a length near zero.
Vec3 unit_or(Vec3 d, Vec3 fallback)
{
    const float l = length(d);
    return l > 1e-6f ? d * (1 / l) : fallback;
}

} // namespace

// Checks only that the index fits its list, not that the shooter is still active, so the stored
// position of a lost ship still serves. `out` is untouched on false.
bool shot_shooter_position(const SpaceBattle& b, const BattleShot& s, Vec3& out)
{
    if (s.shooter_kind == SHOOTER_ENTITY && s.shooter >= 0 && s.shooter < static_cast<int>(b.entities.size()))
        return out = b.entities[static_cast<size_t>(s.shooter)].position, true;
    if (s.shooter_kind == SHOOTER_GUN && s.shooter >= 0 && s.shooter < static_cast<int>(b.guns.size()))
        return out = b.guns[static_cast<size_t>(s.shooter)].position, true;
    if (s.shooter_kind == SHOOTER_CRAFT && s.shooter >= 0 && s.shooter < static_cast<int>(b.craft_groups.size()))
        return out = b.craft_groups[static_cast<size_t>(s.shooter)].position, true;
    return false;
}

float shot_drawn_size(const SpaceBattle& b, const BattleShot& s, int row)
{
    const float size = ShotTypes[row].size;
    if (s.weapon_type == 12) return 0; // the lightning is drawn by its beams
    if (s.clinging && s.weapon_type == 11) return s.drawn_size;
    if (s.clinging && (s.weapon_type == 9 || s.weapon_type == 10)) {
        // The field grows to the size of what it holds.
        const float t = static_cast<float>(b.step_count - s.clung_step);
        const float m = target_model_size(b, s) * 1200;
        // Starts at the row's size and closes in on `m`, fast at first. With size 100 and `m`
        // 1200, it is 100 at step 0, 650 at step 2 (half the gap) and 1090 at step 18 (nine
        // tenths).
        return m - (m - size) * 0.1f / (0.1f + t / 20);
    }
    return size;
}

// Higher means more transparent, rising from the row's base towards 255 at the end of life. The
// result can pass 255 for a shot at or beyond its life, so callers clamp it.
int shot_alpha(const BattleShot& s, int row)
{
    const int base = ShotTypes[row].alpha;
    const int life = std::max(1, shot_life(s));
    if (s.weapon_type == 9 || s.weapon_type == 10) {
        const int from = 9 * life / 10;
        // Holds the base for nine tenths of the life. With a life of 100 and base 55, age 95 gives
        // 127 * 200 / 255 = 99 on top, so 154, and age 100 gives 255.
        return s.age < from ? base : base + (s.age - from) * 2550 / life * (255 - base) / 255;
    }
    if (s.weapon_type == 12)
        return static_cast<int>(static_cast<float>(s.age) * 255 / static_cast<float>(life) *
                                    static_cast<float>(255 - base) / 255 +
                                static_cast<float>(base));
    if (s.weapon_type == 11) return base;
    const int from = life / 2;
    // The same fade spread over the second half: with a life of 100 and base 55, age 75 gives 154.
    // Multiplying before dividing keeps the integer steps fine.
    return s.age < from ? base : base + (s.age - from) * 511 / life * (255 - base) / 255;
}

void load_shot_models(ShotBoxes& d, XVBStruct* container)
{
    for (int r = 0; r < SHOT_ROWS; ++r) {
        const bool used = ShotTypes[r].model[0] != 0;
        // One box for each record the row can hold, and a frame counter for each box. Sync uses
        // one index for both lists, so their sizes must match.
        d.boxes[r].assign(used ? static_cast<size_t>(ShotTypes[r].capacity) : 0, BoxHandle{});
        d.frames[r].assign(d.boxes[r].size(), 0.0f);
        if (!used) continue;
        ModelNode* model = load_model_by_name(field_name(ShotTypes[r].model).c_str(), 0);
        // The row's handles stay empty here, and sync skips them.
        if (!model) continue;
        for (BoxHandle& h : d.boxes[r]) {
            // The tiny size is only a start; sync sets the real scale before the box is of use.
            add_model_sized(model, container, 0.001f, h);
            set_box_flags(h, static_cast<uint32_t>(ShotTypes[r].render_flags) | 0x10000u);
            // Shots are light themselves: drawn in their texture's colours, not lit by the scene.
            clear_box_flags(h, 0x1);
            hide_box(h);
        }
    }
}

void sync_shot_boxes(const SpaceBattle& b, ShotBoxes& d)
{
    for (int r = 0; r < SHOT_ROWS; ++r) {
        const ShotTypeRow& st = ShotTypes[r];
        const auto& shots = b.shots[static_cast<size_t>(r)];
        // The shot list and the box list are sized separately, so only indices present in both are
        // touched.
        const size_t n = std::min(d.boxes[r].size(), shots.size());
        for (size_t i = 0; i < n; ++i) {
            const BoxHandle& h = d.boxes[r][i];
            const BattleShot& s = shots[i];
            if (!h.set()) continue;
            const float size = s.shooter_kind == SHOOTER_NONE ? 0 : shot_drawn_size(b, s, r);
            // Hides free records and the lightning weapon, whose drawn size is 0. Written as a
            // negation so that a NaN size is hidden too.
            if (!(size > 0)) {
                hide_box(h);
                continue;
            }
            // Heading falls back from the stored direction to the velocity, then to the x axis, so
            // a shot at rest still has a valid one.
            Vec3 at = s.position, dir = unit_or(s.direction, unit_or(s.velocity, {1, 0, 0}));
            if (st.effect == 8 && s.target_kind == 0) {
                // The lightning's own drawing sits at its shooter, turned away from the target.
                Vec3 from, aim;
                bool alive = false;
                if (shot_shooter_position(b, s, from) && shot_target_position(b, s, aim, alive)) {
                    at = from;
                    dir = unit_or(from - aim, dir);
                }
            }
            const float age = static_cast<float>(s.age);
            // These headings turn with age instead of following the flight: a full turn takes
            // about 19 steps for row 7 and about 63 for weapon type 11, which wins if both apply.
            // At age 0 the result is (0, 1, 0), the very case the roll below handles.
            if (r == 7) dir = {std::sin(age / 3), std::cos(age / 3), 0};
            if (s.weapon_type == 11) dir = {std::sin(age / 10), std::cos(age / 10), 0};
            // The counter belongs to the box and moves on with each sync, so it is not tied to the
            // shot's age. With a cycle of 10 and a step of 4 it runs 4, 8, then 12 is past the end
            // and becomes 0.
            float& frame = d.frames[r][i];
            if (st.cycle == 0) {
                frame = -1;
            } else {
                frame = std::max(0.0f, frame) + st.cycle_step;
                if (frame > st.cycle) frame = 0;
            }
            show_box(h);
            // A shot is its model at the drawn size per model unit (box positions count 1024
            // battle units to one).
            set_box_scale(h, size / 1024);
            set_box_position(h, at.x, at.y, at.z);
            // The engine's frame from a direction needs a roll when the direction is the height axis.
            const float roll = std::fabs(dir.x) + std::fabs(dir.z) < 1e-4f ? 1.5708f : 0.0f;
            // The facing turn works on the box's current turn: from none each time, or the shot
            // would tumble step by step.
            set_box_rotation(h, 0, 0, 0);
            orient_box_to_direction(h, Vector3{dir.x, dir.y, dir.z}, roll);
            // A transparency of 0 would stand for the material's own.
            set_box_transparency(h, static_cast<float>(std::clamp(shot_alpha(s, r), 1, 255)) / 255.0f);
            set_box_frame(h, frame);
        }
    }
}

// Empties the handles but keeps the list sizes, so a later sync finds unset boxes and skips them.
void release_shot_boxes(ShotBoxes& d)
{
    for (auto& row : d.boxes)
        for (BoxHandle& h : row) h = BoxHandle{};
}

// Works through one row for each call and emits at every record in use. Effects without a case,
// such as 8, add no particles.
void emit_shot_trails(const SpaceBattle& b, int row, BattleParticlePools& pools)
{
    if (row < 0 || row >= SHOT_ROWS || !ShotTypes[row].model[0]) return;
    const ShotTypeRow& st = ShotTypes[row];
    for (const BattleShot& s : b.shots[static_cast<size_t>(row)]) {
        if (s.shooter_kind == SHOOTER_NONE) continue;
        switch (st.effect) {
        case 1: emit_explosion(pools, 5, 0.04f, 0.3f, 1.0f, s.position); break;
        case 2: emit_sparks(pools, 3, 0.4f, s.position); break;
        case 3: emit_sparks2(pools, 5, 0.05f, s.position); break;
        case 4: emit_smoke(pools, 5, 0.1f, s.position); break;
        case 5: emit_glow(pools, 1, 0.3f, s.position); break;
        case 6: {
            // Brighter the nearer the shot comes to its target.
            Vec3 from, aim;
            bool alive = false;
            if (s.clinging || !shot_shooter_position(b, s, from) || !shot_target_position(b, s, aim, alive)) break;
            // At launch both distances are equal and the strength is 0.5 / 1.2, about 0.42; at the
            // target it reaches 2.5. The test below avoids dividing by zero when shooter, shot and
            // target coincide.
            const float d1 = distance(from, aim), d2 = distance(s.position, aim);
            if (d1 / 5 + d2 > 0) emit_coloured_glow(pools, 1, 0.5f * d1 / (d1 / 5 + d2), s.position, 255);
            break;
        }
        case 7: {
            // Fading with age.
            const float g = static_cast<float>(s.age) * 255 / static_cast<float>(std::max(1, shot_life(s)));
            const int faded = static_cast<int>(g * static_cast<float>(255 - st.alpha) / 255 + static_cast<float>(st.alpha));
            emit_coloured_glow(pools, 1, st.size * g / 36, s.position, std::clamp(255 - faded, 0, 255));
            break;
        }
        default: break;
        }
    }
}
