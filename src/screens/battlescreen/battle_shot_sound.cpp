/*
 * Gives each shot record a pair of loop slots at the same row and index, and drives them from the
 * record's state. A pending shot plays its firing cue and starts its loops silent; later calls
 * work out a volume in percent and hand it to the engine as attenuation. When a record is free,
 * its loops are stopped and released. Loop handles are plain values that nothing frees by itself,
 * so they must pass through `release_loops` before a slot is reused or dropped.
 */
#include "battlescreen/battle_shot_sound.h"

#include "battlescreen/battle_shots.h"
#include "spacebattle/battle_math.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The screen's cue records (battle_cue_files) that the shots use.
constexpr int CUE_LOOP_LIGHTNING = 14, CUE_SPEC5 = 19, CUE_ANTIMATTER_FIRE = 21, CUE_ANTIMATTER_LOOP = 22;
constexpr int CUE_BOMB1 = 24, CUE_BOMB2 = 25, CUE_PHOTON = 26, CUE_LASER1 = 29, CUE_MESON = 34, CUE_NEUTRON = 35;
constexpr int CUE_PARALYSER_FIRE = 36, CUE_PARALYSER_FLIGHT = 37, CUE_PARALYSER_HOLD = 38, CUE_TORPEDO1 = 39;

// The firing sound of a weapon type and its volume; false for the silent types.
bool firing_cue(int type, int& cue, int& volume)
{
    volume = 70;
    if (type >= 0 && type <= 4) return cue = CUE_LASER1 + type, true;
    if (type == 5 || type == 6) return cue = CUE_NEUTRON, true;
    if (type == 7) return cue = CUE_PHOTON, true;
    if (type == 8) return cue = CUE_MESON, true;
    volume = 80;
    if (type == 9) return cue = CUE_SPEC5, true;
    if (type == 10) return cue = CUE_PARALYSER_FIRE, true;
    if (type == 11) return cue = CUE_ANTIMATTER_FIRE, true;
    if (type >= 13 && type <= 15) return cue = CUE_TORPEDO1 + type - 13, true;
    if (type == 16 || type == 18) return cue = CUE_BOMB1, true;
    if (type == 17 || type == 19) return cue = CUE_BOMB2, true;
    volume = 60;
    if (type == 30) return cue = CUE_LASER1, true;
    return false;
}

// A loop of the cue's sample in a handle of its own, started silent.
SoundHandle start_loop(SoundCue& cue)
{
    // The sample is loaded once into the cue and shared. A failed load puts the handle back to -1,
    // so the next shot tries again.
    if (cue.handle == -1) {
        const std::string path = std::string("sounds/") + cue.file;
        const int r = sound_engine_load(path, cue.flags, cue.handle);
        report_sound_error(r, path.c_str());
        if (r != SE_OK) {
            cue.handle = -1;
            return -1;
        }
    }
    SoundHandle h = -1;
    // Each shot gets a duplicate because volume is set per handle; two shots on one handle would
    // fight over it.
    if (sound_engine_duplicate(cue.handle, h) != SE_OK) return -1;
    sound_engine_play(h, SOUND_LOOP);
    sound_engine_set_volume(h, -10000);
    return h;
}

// Can be called repeatedly: handles go back to -1 and are then skipped. Zeroed volumes make the
// next shot in this slot fade in from silence.
void release_loops(ShotLoops& l)
{
    for (SoundHandle& h : l.handle) {
        if (h == -1) continue;
        sound_engine_stop(h);
        sound_engine_release(h);
        h = -1;
    }
    l.volume[0] = l.volume[1] = 0;
}

void set_loop_volume(const ShotLoops& l, int k)
{
    if (l.handle[k] != -1) sound_engine_set_volume(l.handle[k], shot_sound_attenuation(l.volume[k]));
}

// The paralyser and manipulator: the flight loop gives way to the holding loop while the shot
// clings, and both fall silent over the last tenth of its life.
void cross_fade(const BattleShot& s, ShotLoops& l)
{
    // Slot 0 is the flight loop and slot 1 the holding loop, in the order they are started. At 4
    // per call, a rise from 0 to 70 takes 18 calls.
    const int rising = s.clinging ? 1 : 0, falling = 1 - rising;
    l.volume[falling] = std::max(0, l.volume[falling] - 4);
    l.volume[rising] = std::min(70, l.volume[rising] + 4);
    const int life = WeaponTypes[s.weapon_type].lifetime;
    const int late = 9 * life / 10;
    if (s.age > late && life > 0) {
        // The cap falls from 70 to 0 over the last tenth. With a life of 100, `late` is 90, so age
        // 95 gives 70 - 5 * 700 / 100 = 35 and age 100 gives 0.
        const int cap = std::max(0, 70 + (late - s.age) * 700 / life);
        l.volume[0] = std::min(l.volume[0], cap);
        l.volume[1] = std::min(l.volume[1], cap);
    }
}

// The antimatter shot swells as it nears its target; clinging it holds, then fades to its end.
void antimatter_volume(const SpaceBattle& b, const BattleShot& s, ShotLoops& l)
{
    const int life = WeaponTypes[s.weapon_type].lifetime;
    if (s.clinging) {
        // The age at which the shot took hold; `e` is half the life left from then. With a life of
        // 100 and a hold at age 40, `e` is 30: full volume up to age 70, 50 at age 85, 0 at age
        // 100.
        const int clung_age = s.age - (b.step_count - s.clung_step);
        const int e = (life - clung_age) / 2;
        // A shot that clung in the last two steps of its life has nothing left to fade over.
        l.volume[0] = e <= 0 ? 0 : (s.age - clung_age < e ? 100 : (life - s.age) * 100 / e);
        return;
    }
    Vec3 shooter, target;
    bool alive = false;
    // Without both positions the loop keeps its last volume.
    if (!shot_shooter_position(b, s, shooter) || !shot_target_position(b, s, target, alive)) return;
    const float d1 = length(target - shooter), d2 = length(target - s.position);
    // For a shooter 1000 away from the target, the volume is 20000 / 1200 = 16 at launch and 20000
    // / 200 = 100 on arrival.
    const float under = d1 / 5 + d2;
    l.volume[0] = under > 0 ? std::max(0, static_cast<int>(d1 * 20 / under)) : 100;
}

} // namespace

int shot_sound_attenuation(int v)
{
    if (v <= 0) return -10000;
    // Each halving of the percentage takes off about 2000: 100 gives 0 and 50 gives -1999. Values
    // above 100 count as 100, and zero is caught above because it has no logarithm.
    return static_cast<int>(2000 * std::log2(static_cast<double>(std::min(v, 100))) - 13287);
}

void update_shot_sound(SpaceBattle& b, int row, int index, ShotSounds& sounds, SoundCue* cues, bool shown)
{
    if (row < 0 || row >= SHOT_ROWS || index < 0 || index >= static_cast<int>(b.shots[row].size())) return;
    BattleShot& s = b.shots[row][static_cast<size_t>(index)];
    std::vector<ShotLoops>& loops = sounds.rows[row];
    // The slots follow the shot list as it grows; new ones start with handles of -1.
    if (loops.size() < b.shots[row].size()) loops.resize(b.shots[row].size());
    ShotLoops& l = loops[static_cast<size_t>(index)];
    const int type = s.weapon_type;
    if (shown && sound_enabled && cues && type >= 0 && type < WEAPON_TYPES) {
        // Loops start in this call and get their first volume on the next one, through the
        // branches below.
        if (s.sound_pending) {
            // A record taken again before its last shot's loops were let go.
            release_loops(l);
            int cue = 0, volume = 0;
            if (firing_cue(type, cue, volume)) {
                cues[cue].volume = volume;
                play_sound_cue(cues[cue], false);
            }
            if (type == 9 || type == 10) {
                l.handle[0] = start_loop(cues[CUE_PARALYSER_FLIGHT]);
                l.handle[1] = start_loop(cues[CUE_PARALYSER_HOLD]);
            } else if (type == 11) {
                l.handle[0] = start_loop(cues[CUE_ANTIMATTER_LOOP]);
            } else if (type == 12) {
                l.handle[0] = start_loop(cues[CUE_LOOP_LIGHTNING]);
            }
        } else if (type == 9 || type == 10) {
            cross_fade(s, l);
            set_loop_volume(l, 0);
            set_loop_volume(l, 1);
        } else if (type == 11) {
            antimatter_volume(b, s, l);
            set_loop_volume(l, 0);
        } else if (type == 12) {
            l.volume[0] = 80;
            set_loop_volume(l, 0);
        }
    }
    // Cleared even when nothing was played, so a shot fired out of sight does not sound late when
    // the scene is shown. Such a shot also stays without loops.
    s.sound_pending = 0;
}

void update_shot_sounds(SpaceBattle& b, ShotSounds& sounds, SoundCue* cues, bool shown)
{
    for (int row = 0; row < SHOT_ROWS; ++row) {
        if (!ShotTypes[row].model[0]) continue;
        std::vector<ShotLoops>& loops = sounds.rows[row];
        // Needed before the loop, since free records index `loops` directly without passing
        // through `update_shot_sound`.
        if (loops.size() < b.shots[row].size()) loops.resize(b.shots[row].size());
        for (size_t i = 0; i < b.shots[row].size(); ++i) {
            if (b.shots[row][i].shooter_kind == SHOOTER_NONE)
                release_loops(loops[i]);
            else
                update_shot_sound(b, row, static_cast<int>(i), sounds, cues, shown);
        }
    }
}

// Handles are released before the rows are emptied, because clearing alone would leave the loops
// playing. Shots still alive afterwards get fresh empty slots and stay without a loop, since only
// a pending shot starts one.
void release_shot_sounds(ShotSounds& sounds)
{
    for (auto& row : sounds.rows) {
        for (ShotLoops& l : row) release_loops(l);
        row.clear();
    }
}
