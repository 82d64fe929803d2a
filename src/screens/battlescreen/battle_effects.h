// The shown battle's scene effects that follow the battle's steps: debris thrown by big
// explosions, ring marks where shots strike armoured planetary guns, engine exhaust and the
// flashes of an explosion's sequence. Cosmetic: the C library generator only, and nothing
// here writes the battle.
#pragma once
#include "battlescreen/battle_particles.h"
#include "engine3d/3drout.h"
#include "engine3d/rotate.h"
#include "spacebattle/spacewar.h"

#include <vector>

// ---- battle_effects.cpp ---------------------------------------------------------------------

constexpr int DEBRIS_PIECES = 40;
constexpr int HIT_MARKS = 20;
constexpr float DEBRIS_LARGEST_SCALE = 0.002f;
constexpr int DEBRIS_FADE_AGE = 30, DEBRIS_LAST_AGE = 80;

struct DebrisPiece {
    Vec3 position, angles, velocity; // battle units per step
    float scale = 0;
    int age = 0; // 0 free
    int model = 0; // which of the three debris models
};

struct HitMark {
    Vec3 position, facing;
    int start_tick = 0;
    float active = 0; // 0 free, 0.6 when placed
    float frame = 0;
};

struct BattleEffects {
    DebrisPiece debris[DEBRIS_PIECES];
    HitMark marks[HIT_MARKS];
};

// The first free piece is thrown from point; all 40 busy: nothing. Scale is limited to 0.002.
void spawn_debris_piece(BattleEffects& fx, Vec3 point, float scale, float speed);
// One step: pieces move and turn by their velocity, fade from age 31, are freed after 80.
void update_debris_pieces(BattleEffects& fx);
// Transparency of a piece of the given age.
float debris_transparency(int age);
// The first free mark (slot 0 first) is placed at hit, facing away from shooter.
void spawn_hit_mark(BattleEffects& fx, int tick, Vec3 hit, Vec3 shooter);
// One step of the marks: frame (40 - 800 / (t + 20)) / 28 * 35, freed once it passes 30.
void animate_hit_marks(BattleEffects& fx, int tick);

// The nozzles of a model row: a layout kind and four points (a, b, c), at model coordinates
// (b, -c, a) in units of 1000 times the row's scale: a up, b sideways, c behind the centre.
struct EngineLayoutRow {
    int kind;
    float points[4][3];
};
const EngineLayoutRow& engine_layout(int model_group, int model_row);
// The nozzle points of an entity in battle units, turned by its model's frame, and the
// exhaust's direction (the model's backwards); the count of points (0 for a cloaked or lost
// entity, up to 8 for kind 3).
int exhaust_points(const BattleEntity& e, const matrix33& frame, Vec3 out[8], Vec3& backwards);
// One exhaust particle at every nozzle of every alive, uncloaked entity; frames holds each
// entity's model frame (an entity beyond it emits nothing).
void emit_engine_exhaust(const SpaceBattle& battle, const std::vector<matrix33>& frames, BattleParticlePools& pools);

// What a lost entity's explosion sequence shows at its counter: flashes, debris and cues.
// offset is the camera's direction towards the viewer (unit), along which the flashes stand
// out. Returns the cue to play (-1 none): 0..2 big blasts, 8..13 chain blasts.
int play_explosion_step(const BattleEntity& e, BattleEffects& fx, BattleParticlePools& pools, Vec3 towards_viewer);

// A shot's impact flash on the hull it struck: a white-hot flash (pool 0) of 10 model sizes
// (the explosions' 35 is a whole burst), stood out towards the viewer as their flashes are, at
// a spot up to half the hull's reach (1000 model sizes) off its centre on each axis.
constexpr float IMPACT_FLASH_SIZE = 10, IMPACT_FLASH_REACH = 500, IMPACT_FLASH_LIFT = 400;
void emit_impact_flash(const BattleEntity& e, BattleParticlePools& pools, Vec3 towards_viewer);

// Where the chain lightning of shot record (row, index) strikes: its target entity; false when
// the record is not a live lightning at an alive entity.
bool lightning_target(const SpaceBattle& battle, int row, int index, Vec3& from, Vec3& to);

// The markers closing in on a revealed planetary gun: per gun, the time since it was revealed
// (0 none; at most 1000 ms).
void update_gun_markers(const SpaceBattle& battle, std::vector<int>& marker_ms, std::vector<uint8_t>& seen_revealed,
                        int elapsed_ms);
// How long each ship and gun has been selected, deselected and aimed at by a selected own
// ship or gun (milliseconds, at most 1000); the view's own, never the battle's.
struct SelectionTimer {
    int selected_ms = 0, deselected_ms = 0, targeted_ms = 0;
    uint8_t was_selected = 0;
};
struct SelectionTimers {
    std::vector<SelectionTimer> entities, guns;
};
void update_selection_timers(const SpaceBattle& battle, SelectionTimers& timers, int elapsed_ms);
// The overlay of one object of on-screen radius r: whether it shows at all, its bars' growth u
// and shrink w; the selection brackets (half side, stroke length) and the target marks (half
// side; strokes of half that) when they show.
struct SelectionMarks {
    bool shown = false, brackets = false, target = false;
    float u = 0, w = 0, bracket_reach = 0, bracket_stroke = 0, target_reach = 0;
};
SelectionMarks selection_marks(const SelectionTimer& t, float r);
// Half the side of a gun marker's brackets m ms after it began: far outside, then 2 pixels.
inline float gun_marker_reach(int m) { return 9000.0f / static_cast<float>(m) - 7; }

// Hull models lie nose along +y, top along +z; the battle's height axis grows downwards, so an
// upright ship's top looks along -x.
// An entity's model frame as it is created: its angles, the middle one a half turn on.
matrix33 entity_start_frame(const BattleEntity& e);
// One step of a ship's (or base's) model frame: the nose along its heading, the top kept from
// the previous frame, turned by the three spin angles (a space base turns about its axis by
// the second); a model that can turn then rolls a little towards upright, or towards a bank
// of turn * speed * 50 in a turn, one way or the other as its look direction leans.
void turn_ship_frame(const BattleEntity& e, Vec3 spin, bool can_turn, matrix33& frame);

// The marker lines of the battle's ships: from each ship down to a plane one cell beyond the
// battle box on the height axis, green for the own and allied sides, red for enemies, yellow
// for the others; a retreating ship's line grows more opaque with its speed. Side-less objects
// only in the battle editor; another side's cloaked ships none.
void update_entity_markers(const SpaceBattle& battle, std::vector<WorldLine>& lines);
