// The ground battle object of every planet, its unit groups, and the rules that run them
// off screen: damage, the step simulation, the life cycle, placement and the saved blocks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int GRID_SIZE = 200;
constexpr int GROUND_WARS = 200; // one per planet 1..200, element planet - 1
constexpr int NO_TARGET = 10000; // target number "none"
constexpr int OUTCOME_RUNNING = -1;
constexpr int OUTCOME_NOBODY = -10;
constexpr int GROUND_EMPIRES = 18;

// Group flags.
constexpr uint32_t TG_RECORD = 0x1;
constexpr uint32_t TG_DEAD = 0x2;
constexpr uint32_t TG_LOCKED = 0x4;
constexpr uint32_t TG_SELECTED = 0x8;
constexpr uint32_t TG_MODELS = 0x10;
constexpr uint32_t TG_HIDDEN = 0x20;
constexpr uint32_t TG_MOVED = 0x40;
constexpr uint32_t TG_SLIDE = 0x80;
constexpr uint32_t TG_ATTACK = 0x100;
constexpr uint32_t TG_TURRET_MOVED = 0x200;
constexpr uint32_t TG_MOVING = 0x400;
constexpr uint32_t TG_CHASING = 0x800;
constexpr uint32_t TG_COMPANION = 0x8000;
constexpr uint32_t TG_STUNNED = 0x10000;
constexpr uint32_t TG_MINE = 0x20000;
constexpr uint32_t TG_JAMMER = 0x40000;
constexpr uint32_t TG_LONG_RANGE = 0x100000;
constexpr uint32_t TG_KIND2 = 0x200000;
constexpr uint32_t TG_CARRIER = 0x400000;
constexpr uint32_t TG_SENSOR = 0x800000;
constexpr uint32_t TG_CONVERTED = 0x1000000;
constexpr uint32_t TG_TURRET = 0x4000000;
constexpr uint32_t TG_LANDING = 0x8000000;
constexpr uint32_t TG_HELD = 0x20000000;
constexpr uint32_t TG_REMOVED = 0x40000000;
constexpr uint32_t TG_DISPLACED = 0x80000000;
constexpr uint32_t TG_REFIT_FLAGS = 0xfc0000; // 0x40000..0x800000
// Secondary flags.
constexpr uint32_t TG2_UNPLACED = 0x2;
constexpr uint32_t TG2_INACTIVE = 0x4;

constexpr int WEAPON_SLOTS = 14;
// Weapon bit of each slot.
extern const uint32_t WeaponSlotBit[WEAPON_SLOTS];
struct GroundWeaponRow {
    int32_t min, max, reload, range;
};
extern const GroundWeaponRow UnitWeaponTable[WEAPON_SLOTS];
extern const GroundWeaponRow TurretWeaponTable[WEAPON_SLOTS];
// The off-screen simulation's rows: a weapon acts in steps divisible by its period.
struct SimulationWeaponRow {
    int32_t min, max, period, range;
};
extern const SimulationWeaponRow SimulationWeaponTable[WEAPON_SLOTS];

struct LandingMotion {
    float offset_x = 0, offset_y = 0, offset_h = 0;
    int32_t box[2] = {0, 0};
    uint32_t state = 0x1;
};

struct TankGroup {
    float path_x = 0, path_y = 0, path_h = 0;
    float aim_angle = 0;
    float orientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float heading_vec[2] = {1, 0}; // cos and sin of the body heading
    float timers[WEAPON_SLOTS] = {};
    float turn_rate = 0.65f, snap_limit = 1.0f;
    int32_t marker_word = 0;
    uint8_t turning_in_place = 0;
    float factor_a = 3.0f, speed = 0, factor_b = 0.25f, factor_c = 0.5f;
    int32_t repath_countdown = 0;
    int32_t maxweapons = 0;
    int32_t mines_left = 0;
    uint8_t live_cached = 0;
    int32_t live_count = 0;
    float desired_heading = 0;
    uint8_t armed = 0;
    int32_t melyikalap = -1;
    int32_t formation = -1;
    uint8_t selection_memory[10] = {};
    uint8_t remembered_selection = 0;
    float weapon_range = 1.0f, range_to_target = 0;
    float top_speed = 3.0f;
    std::vector<int32_t> hp;
    int32_t maxhp = 0;
    int32_t design = 0;
    int32_t model_state = 1;
    uint32_t flags = 0, flags2 = 0;
    int32_t mennyi = 0, owner = 0, side = 0;
    std::vector<int32_t> fleets;
    int32_t cell_x = 0, cell_y = 0, next_x = 0, next_y = 0, move_x = 0, move_y = 0;
    int32_t path_counter = 0, goal_radius = -1;
    float heading = 0, turret_angle = 0, elevation = 0;
    int32_t regeneration = 0;
    uint32_t weapons = 0;
    float world_x = 0, world_y = 0, world_h = 0;
    int32_t carrier = 0, companion = -1;
    int32_t stun_countdown = 0, conversion_countdown = 0;
    float reload[WEAPON_SLOTS];
    int32_t reserved_a = 0;
    std::vector<int32_t> waypoints; // x, y pairs
    int32_t waypoint_next = 0;
    int32_t building = 0;
    int32_t attack_target = NO_TARGET;
    int32_t reserved_b = 2;
    int32_t slot = 0;
    int32_t behaviour = 0, squad_goal = 0;
    uint8_t mine_switch = 0;
    int32_t mine_cell_x = 0, mine_cell_y = 0;
    int32_t hit_marker = 0, last_attacker = NO_TARGET;
    LandingMotion landing;
    int32_t auto_target = NO_TARGET;
    int32_t planet = 0;
    uint8_t retarget = 0;
    int32_t charges = 0;
    uint8_t targetable = 1;
    TankGroup();
};

struct GroundBattleStat {
    int32_t kind, owner, item, count;
};

struct GrWar {
    int32_t groupmaxsize = 1;
    // Projectile records of the view, kept as saved bytes (an empty vector is a free slot).
    std::vector<std::vector<uint8_t>> rockets, heavy_shots, shots;
    int32_t handover_countdown = -1;
    std::vector<uint8_t> Used;
    std::vector<TankGroup*> Tanks;
    uint8_t camera_unset = 1;
    int32_t planet = 0;
    uint8_t finished = 1;
    float camera[5] = {-517.5549f, 499.8431f, -1100.0f, -0.05f, 6.145f};
    uint8_t fighters[320] = {};
    uint8_t flyby_active = 0;
    int32_t destruction_countdown = -1;
    int32_t landing_fleet = 0;
    uint8_t ai_state[1216] = {};
    int32_t charge_a[GROUND_EMPIRES + 1], charge_b[GROUND_EMPIRES + 1];
    uint8_t simulating = 0;
    uint8_t not_watching[GROUND_EMPIRES + 1] = {};
    uint8_t retreat[GROUND_EMPIRES + 1] = {};
    uint8_t present[GROUND_EMPIRES + 1] = {};
    uint8_t sensor[GROUND_EMPIRES + 1] = {};
    std::vector<GroundBattleStat> stats; // newest first
    int32_t outcome = 0;
    uint8_t decided = 0;
    int32_t weather = 0, sky = 0;
    GrWar();
    ~GrWar();
    GrWar(const GrWar&) = delete;
    GrWar& operator=(const GrWar&) = delete;
    int hanytank() const { return static_cast<int>(Used.size()); }
    TankGroup* group(int slot) const; // null for a slot out of range or free
};

// The surface camera a new game gives every planet: the construction values' position,
// looking down at an eighth of a turn with heading 0.
constexpr float GROUND_VIEW_START_CAMERA[5] = {-517.5549f, 499.8431f, -1100.0f, -0.785375f, 0.0f};

extern GrWar ground_wars[GROUND_WARS];
extern int32_t ground_tick_counter;
extern int32_t simulation_step;
extern uint8_t regrouping;
extern int32_t skip_update_planet;

// Counters of this process's run (simrun's battles line).
struct GroundBattleStats {
    int started = 0;
    int finished = 0;
    int captured = 0;
    int realtime = 0; // wars handed over when their countdown ran out
};
extern GroundBattleStats ground_battle_stats;

// The planet's object; null outside 1..200.
GrWar* ground_war(int planet);

// ---- ground_groups.cpp ----------------------------------------------------------------------

void free_ground_war(GrWar& w);
void reset_ground_wars();
int add_tank_group(GrWar& w, int design, int hp, int owner, int fleet, bool merge, int x, int y, uint32_t flags);
void remove_tank_group(GrWar& w, int slot);
bool remove_tank(GrWar& w, int design, int owner);
void remove_unit(TankGroup& g, int unit);
void set_group_position(GrWar& w, int slot, int x, int y);
bool is_group_active(const GrWar& w, int slot);
int live_count(TankGroup& g);
int nearest_visible_group(GrWar& w, int slot);
void count_key_triple(GrWar& w, int kind, int owner, int item);
void refit_group(GrWar& w, int slot);
void upgrade_design_groups(GrWar& w, int owner, int old_design, int new_design);
int add_turret(GrWar& w, int design, int hp, int owner, int building, float x, float y, float z);
void cell_to_world(int cx, int cy, float& x, float& y);
void world_to_cell(float x, float y, int& cx, int& cy);
// Hit points of one landed unit of the design's hull; 0 for a design that is no ground unit.
int unit_hit_points(int owner, int design);

// ---- ground_damage.cpp ----------------------------------------------------------------------

bool damage_tank(GrWar& w, int target, int damage, int attacker);
bool damage_group(GrWar& w, int slot, int damage, int attacker);
void damage_building_turrets(GrWar& w, int planet, int building, int amount, int actor);
void damage_in_radius(int planet, float h, float x, float y, float strength);

// ---- ground_targets.cpp ---------------------------------------------------------------------

int set_group_target(GrWar& w, int slot, int target);
void clear_group_move_flags(TankGroup& g);
void forget_group_references(GrWar& w, int reference);
void repair_all_groups(GrWar& w);
// Stops a group (unless held): no path, no move or attack, target none.
void stop_group_record(TankGroup& g);
// What the view keeps of each group (its models, the marks it drew this frame) is the view's;
// it installs these to be told. Unset hooks are skipped.
struct GroundViewHooks {
    void (*clear_marks)(const GrWar& w) = nullptr;                       // groups' and buildings' marks
    void (*draw_selection_marker)(const GrWar& w, int slot) = nullptr;   // per live group, per frame
    void (*release_models)(const GrWar& w, int slot) = nullptr;          // a group's body and gun models
    bool (*models_made)(const GrWar& w, int slot) = nullptr;             // the view made that group's models
    void (*sound)(int cue) = nullptr;                                    // a cue of the ground war's table
    void (*speech)(int speaker, int category) = nullptr;                 // a soldier's line
    // Where the line from `from` through `to` first meets the target's model (a building's, a
    // group's body, a turret's gun): true with that point in `at`; false when it has no model.
    bool (*impact_on_model)(const GrWar& w, int target, const float from[3], const float to[3], float at[3]) = nullptr;
};
extern GroundViewHooks ground_view_hooks;
// Cues of the ground war's table (the first of each kind; the view holds the sounds).
enum GroundCue : int {
    CUE_MINE_BEEP = 0,
    CUE_MINE_LAID = 1,
    CUE_BLAST = 2, // Blast01 to Blast11
    CUE_FLYBY = 17,
    CUE_SHOT = 18,
    CUE_GUN = 19,       // Gun1 to Gun4
    CUE_ROCKET = 23,    // RocketV1-1 to -3
    CUE_TANK_FIRE = 29, // Tankloves1 to 5
    CUE_LASER = 43,
};
// One of `count` cues from `first`, drawn by this machine's own rand(): played only while the
// planet is viewed (colony screen, no screen change) and the battle is not simulated.
void ground_sound(const GrWar& w, int first, int count = 1);
// A soldier's line, under the same rule as the sounds.
void ground_speech_line(const GrWar& w, int speaker, int category);
// The battle is on screen: the colony screen shows its planet, no screen change pending.
bool battle_on_screen(const GrWar& w);
// This machine's picture of a battle on screen (its own generator; nothing of the game reads
// it). A trail piece drifting by rand() % 3 - 1 on each axis, in the trail particles:
void ground_trail(const GrWar& w, float h, float x, float y, int r, int g, int b, int fade, float size, int kind);
// A white explosion flash of size base + rand() % spread in the main particles.
void ground_flash(const GrWar& w, float h, float x, float y, int base, int spread);
// Where a hit flying from `from` to `to` shows: on the target's model while the battle is on
// screen and the view has one, else `to`. This machine's picture only.
void spawn_impact_effect(const GrWar& w, int target, const float from[3], const float to[3], float out[3]);
// The laser's flickering beam from a point to another, aged and drawn by the 3D engine.
void ground_laser_beam(const GrWar& w, const float from[3], const float to[3]);
// A blast on the viewed surface, this machine's picture only (its own generator): a flash of
// `flash` + rand() % 70 and that many pieces thrown up.
void ground_blast_effects(const GrWar& w, float h, float x, float y, int flash, int pieces);
// Once per frame of the colony screen: the drawn marks start clean, then every live group's
// selection marker is drawn.
void clear_group_marks(GrWar& w);
// Leaving the colony view: the models of every group that has them go (flag 0x10 cleared).
// Which groups have models the view knows; without a view, flag 0x10 of an old save tells.
void release_group_models(GrWar& w);

// ---- ground_life.cpp ------------------------------------------------------------------------

int check_battle_outcome(GrWar& w);
void destroy_planet_buildings(int planet);
void deploy_landing_group_at_cell(GrWar& w, int x, int y, int owner);
void deploy_landing_groups_near_cell(GrWar& w, int x, int y, int owner, bool all);
void update_landing_group_flags(GrWar& w, int slot);
// The stored outcome of the planet's last decided battle (outcome code).
int ground_battle_outcome(int planet);

// ---- ground_sim.cpp -------------------------------------------------------------------------

int find_enemy_target(GrWar& w, int owner);
void simulate_ground_battle(GrWar& w);

// ---- ground_grids.cpp -----------------------------------------------------------------------

struct GroundDistanceMap {
    std::vector<uint16_t> grids[4]; // x * 200 + y; 65000 reachable, 65001 not
    int32_t idle_ticks = 0;
    uint8_t built = 0;
};
struct SurfaceGridRecord {
    std::vector<uint8_t> proximity; // y * 200 + x
    uint8_t proximity_built = 0;
    int32_t planet = -1;
};
extern GroundDistanceMap ground_distance_maps[GROUND_WARS];
extern SurfaceGridRecord surface_grids[GROUND_WARS];
// The grid `is_cell_blocked` reads (a proximity grid chosen by the caller).
extern const uint8_t* blocked_cell_grid;

void build_distance_map(GroundDistanceMap& m, int planet_index);
void ensure_distance_map(int planet);
void build_occupancy_grid(SurfaceGridRecord& r);
// The planet's buildings changed: its occupancy grid is built again when next asked for.
void forget_surface_grid(int planet);
void fill_occupancy_grid_from_terrain(int map, uint8_t* grid, bool with_proximity, int planet);
bool is_cell_blocked(int x, int y, int w, int d);
void trim_ground_tables(GrWar& w);

// ---- ground_save.cpp ------------------------------------------------------------------------

// Every object through the stream's blocks, in the form of the stream's version (files of
// versions 82 on hold them; fields newer than a file take their stated values); false (with the
// stream failed) on a bad block. Saving and loading set every group's turn rate to 0.65.
bool serialise_ground_wars(int mode, int version);
// From this version the stream holds the ground orders block.
constexpr int GROUND_ORDERS_VERSION = 109;
// What the group records of the wars' blocks leave out but the battle steers by: the groups'
// automatic targets, waypoints, goal radii, range to a building target, the retarget and
// visibility marks, the timers of every weapon slot, and each war's last count of who stands on
// it; the tick counter. After the wars' blocks. Files older than GROUND_ORDERS_VERSION hold
// none: those start clean.
bool serialise_ground_orders(int mode, int version);

// ---- Hooks of the loop ----------------------------------------------------------------------

void init_effect_random_tables();
int is_ground_battle_running(int planet);
void update_colony_battle_flags();
void tick_ground_battles();
// What the game state tells a planet's ground battle object (GrWar).

void add_group_on_planet(int design, int planet);
// count units as that many add_group_on_planet calls add them.
void add_groups_on_planet(int design, int planet, int count);
void RearrangeTankGroups(int planet, int owner);
void RearrangeTankGroups(GrWar& w, int side);
void remove_tank_on_planet(int design, int planet, int owner);
void add_turret_for_building(int kind, int percent, int owner, int index, int planet);
void reactivate_turret_of_building(int planet, int index);
void remove_turret_of_building(int planet, int index);
void forget_group_references(int planet, int reference);
// The planet's destruction countdown stops (its kind-43 building is gone, or the planet changed
// hands).
void forget_kind43_building(int planet);
// The building turret groups of the planet go over to the new owner.
void hand_over_building_turrets(int planet, int new_owner);
// Damage to a defensive building reaches its turret groups (a negative amount repairs).
void add_turret_for_new_building(int planet, int index, int damage, int extra);
// A free building place on the planet for the kind, searched from (*x, *y); false when none.
bool find_free_position(int planet, int kind, float* x, float* y);

// ---- what the galaxy calls of the ground battle ---------------------------------------------

void place_all_ground_groups();
void land_fleet_troops(int fleet, int planet, bool at_once);
void simulate_ground_battle(int planet);
void start_ground_war(int planet);

// Where the view goes back to once a battle that opened the colony screen is handed over: the
// screen, planet and pause state of that moment (this machine's view only; screen 0 none).
struct GroundBattleReturn {
    int screen = 0;
    int planet = 0;
    uint8_t paused = 0;
};
extern GroundBattleReturn GroundBattleReturnScreen;
// The hand-over's step back (not for a quiet one): a landing from the space battle screen goes
// to the star map; while the colony screen shows the planet the saved view is requested.
void return_from_ground_battle_view(int planet);

// ---- what the colony hand-over asks of the planet's ground battle object ---------------------

// Drops the mines and reloads the other groups' ammunition (war start and hand-over).
void remove_special_groups(int planet);
void remove_special_groups(GrWar& w);
// The fleet that started the planet's ground battle; 0 none.
int ground_battle_attacking_fleet(int planet);
// Units of groups whose home empire no longer owns the planet go back to their fleets.
void return_losing_groups(int planet, int owner);
void release_surface_grid(int planet);
void clear_retreat_flags(int planet);
void repair_all_groups(int planet);
// Live selected groups of the planet.
int selected_live_group_count(int planet);
// What a group is doing, as the colony's information panel names it: its side's retreat
// first, then its attack order, its move order, a target it chose itself, else waiting.
enum GroupOrderState { ORDER_WAITING, ORDER_MOVING, ORDER_ATTACKING, ORDER_GUARDING, ORDER_RETREATING };
int group_order_state(const GrWar& w, const TankGroup& g);

// ---- placement search -----------------------------------------------------------------------

// Scratch grid of the placement searches, cell (x, y) at y * 200 + x.
extern uint8_t placement_grid[GRID_SIZE * GRID_SIZE];
using CellBlocked = bool (*)(int x, int y, int w, int d);
// The first free cell in rings around (x, y); false (out cells untouched) when none.
bool search_cells_around(CellBlocked blocked, int x, int y, int* out_x, int* out_y, int w, int d);
bool placement_blocked(int x, int y, int w, int d);
void mark_placement_footprint(int x, int y, int w, int d, bool ring);
// A building footprint in a 200 x 200 byte grid (y * 200 + x): inner cells 1 (cleared: 0), the
// ring around it 32 more (fewer) when `ring`.
void mark_footprint(uint8_t* grid, int x, int y, int w, int d, bool ring);
void clear_footprint(uint8_t* grid, int x, int y, int w, int d, bool ring);
// A free cell for one group; cx -1 searches anywhere (around the buildings' centre).
bool LocateTankSuitablePosition(int planet, int* out_x, int* out_y, int cx, int cy);
// A float surface coordinate as a cell number: non-finite or far values land outside the grid.
int surface_cell(float v);

// ---- what the colony commands ask of the planet's ground battle object ----------------------

// Owner of the group in the planet's group table; -1 when the slot is not in use.
int ground_group_owner(int planet, int group);
void order_group_move(int planet, int group, int x, int y);
// The longest waypoint list of a group; a waypoint beyond it is dropped (and logged).
constexpr int GROUP_WAYPOINTS_MAX = 256;
void add_group_waypoint(int planet, int group, int x, int y);
void order_group_attack(int planet, int group, int target);
void stop_group(int planet, int group);
void set_self_destruct_timer(int planet, int value);
void toggle_retreat(int planet, int empire);
void launch_orbital_strike(int planet, int x, int y, int kind, int owner);

// ---- ground_orders.cpp ----------------------------------------------------------------------

// The move order: a cell left of or above the grid is ignored, others are taken to 10..190.
void set_move_target(TankGroup& g, int x, int y);
// A mine on the cell; -1 when one lies there already.
int add_mine(GrWar& w, int x, int y, int owner, int hp, uint32_t weapon_bits);
struct LaunchArc {
    bool ok = false;
    float horizontal = 0, vertical = 0;
};
// The throw (total speed 5) that covers ground distance d and rises by h; none where no real
// throw does.
LaunchArc solve_launch_arc(float d, float h);
// The group blows up with strength a: groups within 6 cells and buildings within half their
// width + 6 take the blast.
void explode_tank(int a, GrWar& w, int slot);
// The detonator (kind 0 or 1) of the owner's group; the slot, or -1 when it has none.
int detonate_group(int planet, int owner, int kind, int slot);
void set_group_mine_switch(int planet, int slot, int on);
// The owner's orbital support charge of the kind (A for 0, B for 1).
int ground_charge(int planet, int owner, int kind);
void launch_orbital_strike(GrWar& w, int x, int y, int kind, int owner);

// ---- ground_projectiles.cpp ----------------------------------------------------------------

// The records of the three projectile lists, as their saved bytes lay them out (the first two
// words held the view's model box; they are 0 here).
struct RocketRecord {
    int32_t box[2];
    float vh, vx, vy, h, x, y;
    int32_t lifetime, target;
    float steering;
    int32_t damage, shooter;
    uint8_t jammable, pad[3];
};
struct ShotRecord {
    int32_t box[2];
    float vh, vx, vy, h, x, y, aim_h, aim_x, aim_y;
    int32_t lifetime, value, target, kind;
    float fade;
    int32_t shooter;
};
struct HeavyShotRecord {
    int32_t box[2];
    float vh, vx, vy, h, x, y, aim_h, aim_x, aim_y;
    int32_t lifetime, target, value;
};
static_assert(sizeof(RocketRecord) == 56 && sizeof(ShotRecord) == 68 && sizeof(HeavyShotRecord) == 56);
// One of the five fighters of an orbital fly-by, as the saved bytes lay it out (the box words
// are the view's, 0 here).
struct FighterRecord {
    int32_t box[2];
    float h, x, y, vh, vx, vy, dir_h, dir_x, dir_y;
    int32_t phase;
    float ground;
    int32_t spare[2];
    int32_t bomb_timer;
};
static_assert(sizeof(FighterRecord) == 64);
constexpr int FIGHTERS = 5;
FighterRecord fighter(const GrWar& w, int k);
// The fly-by of an orbital strike towards (h, x, y); nothing while one is under way.
void start_fighter_flyby(GrWar& w, float h, float x, float y, float ground);
// 2 x `steps` sub-steps of the fly-by while it is active; its bombs are kind-2 shots.
void step_fighters(GrWar& w, int steps);
void spawn_shell(GrWar& w, float h, float x, float y, int to_h, int to_x, int to_y, int lifetime, int value, int ground);

// The world point of a target (a group, or minus a standing building); false when it is gone.
bool target_point(const GrWar& w, int target, float& h, float& x, float& y);
// 1, 0.75 or 0.5 by the angle between the group's facing and the blow's way on the ground.
float armour_factor(const TankGroup& g, float dx, float dy);
void spawn_rocket(GrWar& w, float h, float x, float y, int lifetime, int target, float steering, int damage,
                  int shooter, bool immune);
void spawn_missile(GrWar& w, float h, float x, float y, int lifetime, int target, int damage, int shooter);
void spawn_beam(GrWar& w, float h, float x, float y, int lifetime, int target, int damage, int kind, int shooter);
void spawn_shot(GrWar& w, float h, float x, float y, int lifetime, int target, int value, int shooter);
void spawn_ai_shot(GrWar& w, float h, float x, float y, int to_h, int to_x, int to_y, int lifetime, int value,
                   int ground);
void spawn_heavy_shot(GrWar& w, float h, float x, float y, int lifetime, int target, int value);
// Rockets `steps`, shots 4 x `steps` and heavy shots `steps` sub-steps of flight.
void step_ground_projectiles(GrWar& w, int steps);

// ---- ground_update.cpp ----------------------------------------------------------------------

// Battle sub-steps per tick: 1, 2 or 4 by the speed setting; 1 in a network game.
int battle_steps_per_tick();
void update_ground_battle(GrWar& w);
// The countdown after a decision in a battle with a human player; at its end the planet changes hands.
void run_handover_countdown(GrWar& w);
void update_group_movement(GrWar& w, int slot);
void place_group_on_free_cell(GrWar& w, int slot);
void aim_and_fire(GrWar& w, int slot, int target);
void fire_group_weapons_b(GrWar& w, int slot, int target, int weapon_slot);
// One step of the group's carrier; true when the group was lost.
bool update_landing_motion(GrWar& w, int slot);

// ---- ground_lines.cpp -----------------------------------------------------------------------

// A tracer piece of the lightning: points (h, x, y); drawn only while its delay is 0.
struct LineEffect {
    float position[3] = {};
    float vector[3] = {};
    int32_t colour[3] = {};
    int32_t age = 0, kind = 0, delay = 0;
};
// Null entries are free slots that the next piece takes; the list only grows.
extern std::vector<LineEffect*> line_effects;
// A random piece of the line from start to end around its middle, shown after `delay` ticks;
// none between equal points.
void add_tracer_line(const float start[3], const float end[3], int delay);
// Once per game tick: a piece past its tick is deleted.
void age_line_effects();
// Leaving the colony view.
void clear_line_effects();
// The overlay pass of the viewed planet draws the pieces due now (camera set by the caller).
void draw_line_effects();
// Once per game tick: a distance map unused for 600 ticks is freed (the next search rebuilds it).
void age_distance_maps();

// ---- ground_mouse.cpp -----------------------------------------------------------------------

// The pointer over the surface in one pass, as the surface frame and the colony screen latch it
// (points in virtual 640x480 units).
struct SurfacePointer {
    float x = 0, y = 0;
    int cell_x = 0, cell_y = 0; // the ground cell under the pointer
    int building = -1;          // the building under the pointer, 0-based; -1 none
    bool on_ground = true;      // the pick hit the terrain
    bool frame_active = false;
    float frame_x = 0, frame_y = 0;
    bool left = false, right = false, any_button = false, pressed = false;
    bool shift = false, ctrl = false, alt = false;
};
// Where the view shows a group's model: centre and pick radius in virtual units.
struct GroupScreenPoint {
    float x = 0, y = 0, radius = 0;
};
// The view's projection of a group's body model (a turret's gun model); false when the model is
// not on screen (behind the camera, or not made).
using GroupProjector = bool (*)(const GrWar& w, int slot, GroupScreenPoint& out);
// The owner of the group selected last.
extern int ground_selection_owner;

int get_group_count(const GrWar& w);
void set_group_owner(GrWar& w, int slot, int owner);
void set_group_locked(GrWar& w, int slot, bool locked);
bool is_group_under_screen_point(const GrWar& w, int slot, float x, float y, GroupProjector project);
// The group under the point nearest to it (the local empire's own only until it is present on
// the planet); -1 none.
int groups_at_cell(const GrWar& w, float x, float y, GroupProjector project);
// Commands 34, 35, 36 for every live selected unlocked group of the local empire; a click's
// order is answered by a soldier's voice on the viewed planet.
void send_move_order(const GrWar& w, int x, int y, bool from_click);
void send_waypoint_orders(const GrWar& w, int x, int y);
void send_target_order(const GrWar& w, int target, bool from_click);
// One pass of the mouse over the surface: deploys, orders or selects; the 1-based building under
// the pointer when nothing else took the pass, else 0.
int handle_unit_commands(GrWar& w, const SurfacePointer& p, GroupProjector project, int& selected_building,
                         bool& press_taken);
// The rubber-band frame, once per frame; true when the frame is to be drawn.
bool update_frame_selection(GrWar& w, const SurfacePointer& p, GroupProjector project, int& selected_building);
// The weapon picture of the colony screen's panel: the weapons of the selected groups take turns
// every 120 units of the colony clock; 0 when they carry none.
int pick_selected_weapon_icon(const GrWar& w, float clock);
// True when at least one live, active group is selected and every such group is a turret of one
// and the same building.
bool selection_is_single_building_turrets(const GrWar& w);

// ---- ground_viewer.cpp ----------------------------------------------------------------------

// The planet a run without a screen views (0 none) and the battle speed setting it views at.
struct HeadlessGroundViewer {
    int planet = 0;
    int speed = 1;
};
extern HeadlessGroundViewer headless_ground_viewer;
// Installs the viewer as the tick's view: a single-player run then fights the local empire's
// landings in real time, the computer player commanding both sides.
void install_headless_ground_viewer(int speed);
// Between two ticks: follows the war that asked for the colony screen (or, after a load, the one
// the local empire fights) until its hand-over; the local empire's pending groups deploy near
// (120, 120).
void step_headless_ground_viewer();

// ---- ground_sample.cpp ----------------------------------------------------------------------

// The starting ground unit design every empire has.
constexpr int SAMPLE_TANK_DESIGN = 41;
struct SampleInvasion {
    int fleet = 0, target = 0, defender = 0;
};
// In the new game of seed 4711 (3 players, 30 planets): the local empire's first fleet with
// ground units is put `distance` east of the first planet of another empire, which gets a
// garrison of that many tanks; false when the game has no such fleet or planet.
bool set_up_sample_invasion(SampleInvasion& out, int garrison, float distance);
// The defensive building of the sample planet: one rocket turret.
constexpr int SAMPLE_TOWER = 32;
// The local empire develops a mine layer (mines and the second detonator) and a strike carrier
// and takes one of each in the fleet; the defender puts up a finished rocket tower on the
// planet. False when the designs or the tower find no room.
bool arm_sample_invasion(const SampleInvasion& s);
// The script line "<tick> <move fleet> ..." that sends the fleet to invade its target.
std::string sample_invasion_order(const SampleInvasion& s, int tick);

// ---- ground_path.cpp ------------------------------------------------------------------------

struct GroundPathGrid {
    struct HeapEntry {
        uint16_t x = 0, y = 0, key = 0;
    };
    std::vector<uint16_t> cells; // x * 200 + y
    HeapEntry heap[1001];        // 1-based
    int heap_count = 0;
    int gx = 0, gy = 0, sx = 0, sy = 0;
    int best_cost = 0, best_x = 0, best_y = 0;
    int limit_total = 0, limit_estimate = 0;
    uint8_t search_done = 0, goal_widened = 0, strict = 0;
    int arrived = 0, no_move = 0;
    int path_length = 0;
    uint16_t path_x[1000], path_y[1000];
};
extern GroundPathGrid ground_path;
// The next cell for the group towards (tx, ty), in ground_path.best_x/best_y, with
// ground_path.arrived; the group's path counter spaces the searches out.
void find_ground_path(int sx, int sy, int tx, int ty, int radius, int slot, int planet);
// Ground groups of the empire's design on the planet are refitted to the design as it now is.
void refit_group(int planet, int empire, int design);
// Ground groups of the empire's design on the planet take the successor design.
void upgrade_design_groups(int planet, int empire, int design, int successor);

// ---- ground_ai.cpp --------------------------------------------------------------------------

// The computer player's record of one empire, as the sixteen words of its part of `ai_state`.
struct GroundAiRecord {
    int32_t mode = 0;    // 0 not started, 1..5 attack plans, 6 defence
    int32_t variant = 1; // 3: an attacker facing no mobile defender
    int32_t phase = 1;   // 1 approach, 2 deploy, 3 attack
    float front_x = 0, front_y = 0, rear_x = 0, rear_y = 0;
    float start_enemy_x = 0, start_enemy_y = 0;
    int32_t step_timer = -1;
    int32_t sweep = 0;
    int32_t squad_target[5] = {NO_TARGET, NO_TARGET, NO_TARGET, NO_TARGET, NO_TARGET};
};
static_assert(sizeof(GroundAiRecord) * (GROUND_EMPIRES + 1) == sizeof(GrWar::ai_state));
GroundAiRecord load_ai_record(const GrWar& w, int empire);
void store_ai_record(GrWar& w, int empire, const GroundAiRecord& r);
// Once per tick for the viewed planet: every computer-played empire's squads get their orders.
void run_ground_battle_ai(GrWar& w);
// The computer player commands the local empire's groups too (a headless viewer has no player).
extern uint8_t ground_ai_plays_local;
void assign_ai_squads(GrWar& w);
// The best target of the group (group slot), NO_TARGET when none.
int find_nearest_enemy_group(const GrWar& w, int slot);
void order_squad_line(GrWar& w, int empire, int squad, float cx, float cy, float fx, float fy);
void order_squad_attack(GrWar& w, int empire, int squad, int target);
void send_squad_to_goals(GrWar& w, int empire, int squad);
// The highest hit marker of the squad; the markers fall by `decay`.
int squad_hit_marker(GrWar& w, int empire, int squad, int decay);
// The last enemy that hit a member since the previous test, NO_TARGET when none.
int squad_attacker(GrWar& w, int empire, int squad, int decay);
bool squad_turret_threatened(const GrWar& w, int empire, int squad, int target, int margin, bool turrets_only);
struct StrikeCell {
    int x, y, score;
};
// The strike cell of the highest score (enemies within R count up, the empire's own three
// times down); the first such cell, x before y.
StrikeCell best_strike_cell(const GrWar& w, int empire, float R);
