// Space battles: ten battle slots, the battle contents built from a fleet meeting, the per-step
// simulation (planning, guns, shots, craft, weapons, motion) and the lockstep commands.
// Battles are never saved: every game starts with ten free slots.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// ---- battle_slots.cpp, battle_entities.cpp --------------------------------------------------

// An entry of the next space battle's participant list.
struct BattleParticipant {
    int16_t fleet; // -1 when the fleet is already in a running battle
    uint8_t side;  // 1 the first fleet's side, 2 the second's
    uint8_t rest[3];
};
static_assert(sizeof(BattleParticipant) == 6);

constexpr int MAX_BATTLE_PARTICIPANTS = 64;
extern BattleParticipant NextBattleParticipants[MAX_BATTLE_PARTICIPANTS];
extern int NextBattleParticipantCount;
// Battle planet of the next battle (0 none) and whether it fights.
extern int32_t NextBattlePlanet;
extern uint8_t NextBattlePlanetFights;

constexpr int BATTLE_SLOTS = 10;
constexpr int BATTLE_SIDES = 19; // 0 the neutral side, 1..18 the empires
constexpr int MAX_BATTLE_ENTITIES = 119;
constexpr int MAX_BATTLE_FLEETS = 30;
constexpr int MAX_BATTLE_GUNS = 50;
constexpr int MAX_VISIBLE_CRAFT_GROUPS = 60;
constexpr int WEAPON_TYPES = 40;
constexpr int SHOT_ROWS = 40;
constexpr int SPACE_BATTLE_STREAM = 6; // synchronised random stream of the space battle

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

struct BattleFleetEntry {
    char name[24];
    int32_t birodalom;
    int32_t status; // 3 in battle, 1 destroyed, 2 retreated or destroyed while retreating
    int32_t fleet;
    int32_t story_id;
    int32_t strength_start;
    int32_t strength;
};
static_assert(sizeof(BattleFleetEntry) == 48);

struct BattleShipItem {
    int model_group = 0;
    int design = 0;
    int side = 0;
    int ship = 0; // ship-list index; -k the planet's k-th space base
    int glow_colour = 0;
    int entity = -1;
    int experience = 0;
};

struct SideGroup {
    int state = 0; // 0 gathering, 1 attacking
    Vec3 centre;
    std::vector<int> members;
};

struct BattleSideRoster {
    uint8_t earns_experience = 0;
    std::vector<SideGroup> groups;
    Vec3 position;
    Vec3 facing;
    int fighter_aggression = 50;
    int grouping_count = 0;
    uint8_t computer_controlled = 0;
    int value = 0;
    int value_lost = 0;
    std::vector<BattleShipItem> items;
    int craft_units = 0;
    uint8_t mobile = 0;
};

struct BattleModelRow {
    char name[16];
    float size;
    float max_speed;
    float unused_a;
    float acceleration;
    float unused_b;
    float turn_rate;
    int extent_xy;
    int extent_z;
};

struct EntityWeapon {
    int type = 0;
    int kind = 0;
    int count = 0;
    int countdown = 0;
    int last_reload = 0;
    int reload = 0;
    int ship = 0;
};

struct BattleEntity {
    uint8_t active = 0;
    int model_group = 0;
    int model_row = 0;
    int design = 0;
    int unit_type = 0;
    int side = 0;
    int damage = 0;
    int hit_points = 0;
    int shield_damage = 0;
    int shield = 0;
    std::vector<int> ships;
    int waypoint_count = 0;
    int waypoints[4][4] = {};
    Vec3 position;
    int cell[3] = {};
    Vec3 target_point;
    Vec3 steer_goal;
    int next_cell[3] = {};
    Vec3 velocity;
    float speed = 0;
    Vec3 heading;
    Vec3 look_dir;
    Vec3 last_plan_pos;
    int last_plan_step = 0;
    Vec3 angles;
    int target = -1;     // entity or gun index
    int target_kind = 0; // 1 entity, 2 gun
    int order = 0;       // 0 none, 1 move, 3 attack
    float turn = 0;
    float range_min = 0, range_max = 0;
    float hit_radius = 0;
    float order_mark = 0;
    int idle_count = 0;
    uint8_t stop_at_goal = 0;
    uint8_t selected = 0;
    int group_number = -1; // the player's number group 0..8 (battle screen), -1 none
    int nearest_attacker = -1;
    float nearest_attacker_distance = 0;
    int target_index = -1;
    int index = 0;
    int experience = 0;
    int abilities = 0;
    int temper = 0;
    int stack_count = 0;
    uint32_t weapon_mask = 0;
    int paralysis = 0, manipulation = 0;
    int home_side = 0;
    int doomed = 0;
    uint8_t retreating = 0;
    uint8_t jammed = 0, cloaked = 0;
    int decloak_countdown = 0;
    int retreat_counter = 0;
    int explosion_counter = 0;
    int stuck_count = 0;
    std::vector<EntityWeapon> weapons;
    int glow_colour = 0;
    Vec3 spin;
    int beam_shot_row = -1, beam_shot = -1; // the chain lightning that holds it
    int value = 0;
};

struct BattleCraftGroup {
    uint8_t active = 0;
    Vec3 position, goal, velocity, direction;
    int target = -1;
    int target_kind = 0; // 0 none, 1 entity, 2 craft group
    int state = 0;       // 0 looking, 1 attacking, 2 pulling away, 3 leaving
    float last_turn = 0, speed = 0, distance = 0, previous_distance = 0;
    int fire_countdown = 0;
    int step_value = 0;
    int design = 0, side = 0, model_group = 0, craft_class = 0, fleet = 0;
    int units = 0;
    int unit_cost = 0;
    int kind = 0;
    uint8_t leaving = 0, doomed = 0;
    int leaving_counter = 0;
    int beam_shot_row = -1, beam_shot = -1;
};

struct BattleGun {
    Vec3 position;
    int weapon_type = -1;
    int kind = 0;
    int count = 1;
    int countdown = 0, last_reload = 0, reload = 0;
    int extra = 0;
    int building = 0; // 0: the gun is gone
    uint8_t live = 0;
    uint8_t selected = 0;
    int target = -1;
    float size = 1.0f;
    int index = 0;
    int last_attacker = -1;
    int hit_count = 0;
    uint8_t revealed = 0;
    float armour = 1.0f; // divides the damage that reaches its building
};

// Kinds of the shooter reference of a shot record; SHOOTER_NONE marks a free record.
enum ShooterKind { SHOOTER_NONE = 0, SHOOTER_ENTITY = 1, SHOOTER_GUN = 2, SHOOTER_CRAFT = 3 };

struct BattleShot {
    int weapon_type = 0;
    int side = 0;
    int count = 0;
    float damage_factor = 1.0f;
    int age = 0;
    int shooter_kind = SHOOTER_NONE;
    int shooter = -1;
    int target = -1;
    int target_kind = 0; // 0..5 as fired
    Vec3 position, velocity, direction;
    float homing_step = 0;
    float speed = 0;
    uint8_t hit = 0, clinging = 0, deflected = 0, sound_pending = 0, no_homing = 0;
    int clung_step = 0;
    float drawn_size = 0; // in battle units, as the effects step left it
    Vec3 drawn_point;
};

struct WeaponTypeRow {
    int kind;
    int reload;
    int damage[12];
    int accuracy;
    float spread;
    float homing;
    float speed;
    float acceleration;
    int lifetime;
    int range;
    int shot_row;
    uint8_t aimed;
    uint8_t clinging;
};
extern WeaponTypeRow WeaponTypes[WEAPON_TYPES];

struct ShotTypeRow {
    char model[16];
    float size;
    int capacity;
    int render_flags;
    int texture;
    int alpha;
    float cycle, cycle_step; // animation frames; a cycle of 0 is not animated
    int effect;              // trail: 0 none .. 7 glow by age, 8 the chain lightning's own drawing
};
extern const ShotTypeRow ShotTypes[SHOT_ROWS];

struct BattleLayoutRecord {
    int32_t x, y, z;
    int32_t model;
    int32_t waypoint_count;
    int32_t waypoints[4][4];
};
static_assert(sizeof(BattleLayoutRecord) == 84);

struct SpaceBattle {
    BattleSideRoster sides[BATTLE_SIDES];
    float cell_size[3] = {3, 3, 3};
    int cells[3] = {32, 32, 16};
    float bounds[6] = {};
    float world_size[3] = {};
    int path_layers = 0;
    int planet_pos[3] = {1200, 200, 1200};
    int planet_radius = 1;
    int model_count[BATTLE_SIDES][12] = {};
    std::vector<BattleEntity> entities;
    std::vector<BattleCraftGroup> craft_groups;
    int entity_count = 0;
    int local_side = 0;
    float plan_countdown = 0;
    int winner = 0;
    int step_count = 0;
    int end_test_countdown = 0, end_test_interval = 100;
    int planet_side = -1;
    std::vector<BattleGun> guns;
    uint8_t relation[BATTLE_SIDES][BATTLE_SIDES] = {};
    uint8_t present_sides[BATTLE_SIDES] = {};
    uint8_t present_kinds[BATTLE_SIDES] = {};
    int present_side_count = 0;
    BattleFleetEntry fleets[MAX_BATTLE_FLEETS] = {};
    int fleet_count = 0;
    int planning_side = 0;
    int planet = 0;
    uint8_t scene_attached = 0;
    uint8_t active = 0;
    int landing = 0;
    uint8_t leaving = 0;
    uint8_t finished = 0;
    uint8_t planet_attack = 0;
    uint8_t invasion_started = 0;
    int side_unit_count[BATTLE_SIDES] = {};
    uint8_t meteors_enabled = 0;
    int meteor_count[3] = {};
    uint8_t unstarted = 0;
    uint8_t formation_mode = 0, formation_closing = 0;
    int formation_chosen = 0, formation_loaded = -1;
    uint8_t retreat_flags[2] = {};
    uint8_t experience_armed = 0;
    int stealth_countdown = 1;
    Vec3 galaxy_pos;
    // Shot records of this battle, one array per used shot row.
    std::vector<BattleShot> shots[SHOT_ROWS];
    // The voice clock: game ticks in which the battle was stepped; one crew line per
    // BATTLE_VOICE_INTERVAL of them for the whole battle, last_voice the clock at the last.
    // This machine's own, like every sound and flash: never part of the shared state.
    int voice_clock = 0;
    int last_voice = -1000;
};

// The entities the table holds: the count, never past the vector.
inline int entity_limit(const SpaceBattle& b) { return std::min(b.entity_count, static_cast<int>(b.entities.size())); }

extern SpaceBattle space_battles[BATTLE_SLOTS];
extern SpaceBattle* current_battle;
extern int current_battle_index;
// What each side of the last at-once battle destroyed: the attack of the other side's entries
// it killed ([0] the attacker's side, [1] the defender's). Kept by the fleet encounters, read
// by the stories.
extern int32_t AutoBattleSideValue[2];
extern int last_space_battle_winner;
extern uint8_t battle_screen_open;
// The screen asked for while the battle's fly-out runs (0 the star map); the star map opens it
// once the battle is over.
extern int battle_exit_screen;
extern uint8_t asteroids_switch;
extern uint8_t battle_editor_mode;
// Set while battles are watched without the battle screen (tests, simrun). The program clears
// it: a shown battle then steps only on screen 11, the local side is planned only in auto
// battle, and the battle screen hands the result back when it is left.
extern uint8_t battle_viewer_headless;

// What the shown battle's scene does at the battle's steps, installed by the battle screen:
// effects only (debris, hit marks, exhaust, the explosion sequences), never the battle itself.
// Called only while the battle's scene is attached.
struct BattleSceneHooks {
    // After the explosions of a step; simulated is false in a paused step.
    void (*step)(SpaceBattle& battle, bool simulated) = nullptr;
    // A shot struck an armoured planetary gun at hit; shooter is where it came from.
    void (*gun_hit)(SpaceBattle& battle, const Vec3& hit, const Vec3& shooter) = nullptr;
    // A shot struck the entity: its impact flash on the hull.
    void (*impact_flash)(SpaceBattle& battle, int entity) = nullptr;
    // A white flash of `size` at a point.
    void (*flash)(SpaceBattle& battle, const Vec3& at, float size) = nullptr;
    // One of the battle screen's cues (BattleCue) at a volume in percent.
    void (*cue)(SpaceBattle& battle, int cue, int volume) = nullptr;
    // The rules took a selected ship or gun out of the selection (it died, retreats, changes
    // side or hides): the screen counts what is still selected.
    void (*selection_changed)(SpaceBattle& battle) = nullptr;
    // A side was placed anew by a formation: the scene shows the entities of the table as they
    // are now and every own ship is picked.
    void (*entities_replaced)(SpaceBattle& battle) = nullptr;
    // Newcomers joined the shown battle: its scene is taken down and built again.
    void (*rebuild)(SpaceBattle& battle) = nullptr;
    // A camera flight of the shown battle is half way (its eased share strictly between 0 and
    // 1): the battle does not end under it.
    bool (*flight_under_way)(const SpaceBattle& battle) = nullptr;
};
extern BattleSceneHooks battle_scene_hooks;
// The battle screen's cues that the rules play (the screen holds the sounds).
enum BattleCue : int { BATTLE_CUE_CHAIN_BLAST1 = 8, BATTLE_CUE_CHAIN_BLAST6 = 13, BATTLE_CUE_ANTIMATTER2 = 23 };

// Counters of this process's run: slots taken, results handed back, ship-list entries lost.
struct SpaceBattleStats {
    int space_started = 0;
    int space_finished = 0;
    int ships_lost = 0;
};
extern SpaceBattleStats space_battle_stats;

// Starts a real-time battle for the participant list: the slot of the ten that already
// holds one of its fleets, else a free one; -1 when all are busy.
int find_battle_slot_for_fleets();
// True while a running battle slot holds a ship of the fleet.
bool fleet_has_ship_in_running_battle(int fleet);
// True when at least one of the ten battle slots is active.
bool any_space_battle_active();
int init_space_battle_defaults(SpaceBattle& battle);
void reset_battle_object(SpaceBattle& battle);
void release_battle_resources(SpaceBattle& battle);
void release_all_battles();
void report_battle_result(SpaceBattle& battle);
// A fleet's roster entry as the battle starts (status 3, in battle).
BattleFleetEntry battle_fleet_entry(int fleet);
// Game tick: one battle tick for every slot while the battles are shown.
void step_space_battles();
// Hands back every finished slot (the leave step of the battle viewer).
void leave_finished_battles();
void run_active_battle_hook();
void battle_mouse_scroll();
// The status lines of the current battle's ships, from (x, y) down.
void show_battle_ship_status(int x, int y);
// The summary of the current battle's chosen ship in the selection box at (x, y).
void show_battle_ship_info(int x, int y, int colour_base);

// ---- battle_setup.cpp -----------------------------------------------------------------------

void start_space_battle(SpaceBattle& battle);
void add_planet_gun(int unit_type, int count, int extra, int building);
void add_craft_groups(int model_group, int craft_class, int side, int fleet, int design, int units, int visible);
void place_side_by_formation(SpaceBattle& battle, int side);
int pick_formation_slot(int row, int model_group);
void rotate_formation(float fx, float fy);
// Sorts a side's items: descending model row class, then each key2 picked once ascending.
void sort_side_items(std::vector<BattleShipItem>& items, const std::vector<int>& key1, const std::vector<int>& key2);
// The formation buffer: the records of the formation being placed.
extern std::vector<BattleLayoutRecord> formation_buffer;

// ---- battle_entities.cpp --------------------------------------------------------------------

extern BattleModelRow BattleModels[19 * 12];
int create_battle_entity(int model_group, int design, int side, int ship, int colour, int slot, int experience);
void add_weapon_to_entity(int entity, int type, int count, int ship);
int design_model_row(int owner, int design);
int design_model_group(int owner, int design);
int design_unit_type(int owner, int design);
void count_battle_sides(SpaceBattle& battle);
void recompute_weapon_damage();
Vec3 grid_to_world(const SpaceBattle& battle, int gx, int gy, int gz);
void world_to_grid(const SpaceBattle& battle, const Vec3& p, int cell[3]);

// ---- battle_layout.cpp ----------------------------------------------------------------------

// Parses a layout file's bytes; false (records untouched) when the size does not match the count.
bool parse_battle_layout(const uint8_t* data, size_t size, std::vector<BattleLayoutRecord>& records);
bool read_battle_layout_records(const std::string& name, std::vector<BattleLayoutRecord>& records);
bool load_battle_layout(SpaceBattle& battle, const std::string& name);
bool save_battle_layout(SpaceBattle& battle, const std::string& name);
// The developer editor's battle: reset, one editor object at the centre, active; the object's
// entity index (-1 when it could not be made).
int start_new_space_battle(SpaceBattle& battle);
// A layout name is a bare file name: no folders, no "..".
bool valid_layout_name(const std::string& name);
// The battle editor's right click at a world point: a new object of the model row right after
// the last selected entity in the table (the later ones move up) or in the first free slot,
// which then is the only one selected; or the point's cell added to the entity's route (at most
// four cells). The new object's index, -1 when none was made.
enum BattleLayoutEdit { LAYOUT_INSERT_AFTER_SELECTION, LAYOUT_FIRST_FREE_SLOT, LAYOUT_ADD_WAYPOINT };
int edit_battle_layout(SpaceBattle& battle, const Vec3& point, int entity, int edit, int model_row);

// ---- battle_step.cpp ------------------------------------------------------------------------

void step_space_battle_entry(int slot);
void step_space_battle(int slot);
bool check_battle_end(SpaceBattle& battle);
void update_side_statistics(SpaceBattle& battle);

// ---- battle_motion.cpp, battle_path.cpp -----------------------------------------------------

bool steer_entity(BattleEntity& e, bool boost);
void move_battle_entities(SpaceBattle& battle);

struct PathResult {
    int next[3] = {};
    bool one_step = false;
    bool stay = false;
};
PathResult find_battle_path(const int start[3], const int goal[3], int stop_radius, int searcher,
                            const std::vector<BattleEntity>& table, int count);
bool clear_battle_grid(int entity, const std::vector<BattleEntity>& table, int count);
void block_grid_box(int x0, int y0, int z0, int x1, int y1, int z1);
bool grid_box_is_free(int x0, int y0, int z0, int x1, int y1, int z1);
bool grid_line_is_clear(const int a[3], const int b[3]);

// ---- battle_orders.cpp ----------------------------------------------------------------------

void order_entity_attack_entity(SpaceBattle& battle, int entity, int target);
void order_entity_attack_gun(SpaceBattle& battle, int entity, int gun);
void order_gun_attack_entity(SpaceBattle& battle, int gun, int entity);
void order_entity_move_to_point(SpaceBattle& battle, float x, float y, float z, int entity);
void order_side_retreat(SpaceBattle& battle, int side);

// ---- battle_weapons.cpp ---------------------------------------------------------------------

void fire_shot(SpaceBattle& battle, int side, const Vec3& origin, int target_kind, int shooter_kind, int shooter,
               int target, int weapon_type, int count);
void update_weapon_fire(SpaceBattle& battle);
void init_shot_records(SpaceBattle& battle);
void update_shots_of_type(SpaceBattle& battle, int row, const std::vector<int>& sideless);
void update_shot_effects(SpaceBattle& battle, int row);
// Where a shot's target stands; false when the reference is no target; alive says whether it still fights.
bool shot_target_position(const SpaceBattle& battle, const BattleShot& shot, Vec3& out, bool& alive);

// ---- battle_weapon_groups.cpp --------------------------------------------------------------

// The battle screen's ten weapon groups; group 9 is the retreat button and fires nothing.
constexpr int WEAPON_GROUPS = 10;
struct WeaponGroup {
    char name[32];
    uint32_t mask; // bit t: weapon type t belongs to the group
};
extern const std::array<WeaponGroup, WEAPON_GROUPS> WeaponGroups;
// A loaded, switched-on weapon of group 0..8 on the entity reaches the target entity.
bool weapon_group_ready(const SpaceBattle& battle, int entity, int group, int target);
// Fires every such weapon once at the target (reload, then a shot); the number fired.
int fire_weapon_group(SpaceBattle& battle, int entity, int group, int target);
void set_weapon_group_enabled(BattleEntity& entity, int group, bool on);
// Kinds of command 110.
constexpr int WEAPON_GROUP_ENABLE = 1; // value 0 switches the group off on the ship, 1 on
constexpr int WEAPON_GROUP_FIRE = 2;   // value is the target entity

// ---- battle_damage.cpp ----------------------------------------------------------------------

void apply_shot_hit(SpaceBattle& battle, BattleShot& shot, int target);
void damage_entity(SpaceBattle& battle, int entity, int ship, int amount, int attacker);
void destroy_stack_ship(SpaceBattle& battle, int entity, int ship, int attacker, bool explode, bool loss);
void remove_lost_ship_from_fleet(SpaceBattle& battle, int entity, int ship);
void reduce_craft_group(SpaceBattle& battle, int group, int units, bool effect, bool fleet);
void damage_colony_building(SpaceBattle& battle, BattleShot& shot);
void update_big_explosions(SpaceBattle& battle);

// ---- battle_craft.cpp -----------------------------------------------------------------------

void update_craft_groups(SpaceBattle& battle);
void update_craft_group_attrition(SpaceBattle& battle);
void update_planetary_guns(SpaceBattle& battle);

// ---- battle_planning.cpp --------------------------------------------------------------------

void form_side_groups(SpaceBattle& battle, int side, int groups);
void plan_side_group_orders(SpaceBattle& battle);
void check_side_retreat(SpaceBattle& battle);
int find_best_target(SpaceBattle& battle, int entity, const std::vector<int>& candidates);
void update_entity_targets(SpaceBattle& battle);
void decay_entity_flags(SpaceBattle& battle);
void set_entity_grid_position(SpaceBattle& battle, float angle, const int cell[3], int entity);

// ---- battle_speech.cpp ----------------------------------------------------------------------

// Lockstep handler of the space battle commands 110 to 119; last in the order.
void handle_battle_commands();
void register_space_battle_speech();
// A crew's line in the shown battle: speaker key 1..3, a category of the battle's bank. Only
// while the battle's scene is attached, and one line per BATTLE_VOICE_INTERVAL ticks of the
// voice clock for the whole battle: true when this one was let through (it restarts the
// interval).
constexpr int BATTLE_VOICE_INTERVAL = 30;
bool battle_voice(SpaceBattle& battle, int key, int category);
// The speaker key of an entity's crew.
inline int crew_voice(int entity) { return entity % 3 + 1; }
// Categories of the battle's speech bank.
enum BattleVoice : int {
    VOICE_MOVE = 0,
    VOICE_SELECTION = 1,
    VOICE_ATTACK = 2,
    VOICE_RETREAT = 3,
    VOICE_HIT = 5,
    VOICE_DYING = 6,
    VOICE_DEAD = 7,
    VOICE_ENEMY_HIT = 8,
    VOICE_ENEMY_DEAD = 9,
    VOICE_ENEMY_RETREAT = 10,
};
// The table's registrations in order: file, speaker key 1..9, category (mkdata writes the files).
struct SpaceBattleSpeechSample {
    std::string file;
    int key;
    int category;
};
std::vector<SpaceBattleSpeechSample> space_battle_speech_samples();
struct SpeechBank;
extern SpeechBank space_battle_speech;

// ---- battle_sample.cpp ----------------------------------------------------------------------

constexpr int SAMPLE_LIGHTNING_SHIPS = 3, SAMPLE_BATTLE_BASES = 3;
// The story id of the sample's lightning design: the sample's story design file gives it the
// colour its ships glow in.
constexpr int SAMPLE_GLOW_STORY_ID = 9980;
constexpr int SAMPLE_GLOW_COLOUR = 60 << 16 | 255 << 8 | 140;
constexpr float SAMPLE_BATTLE_DISTANCE = 10;
struct SampleSpaceBattle {
    int fleet = 0, target = 0, defender = 0, design = 0;
};
// In the new game of seed 7 (2 players, 30 planets): the local empire's first fleet with an
// armed ship gets three ships of a new design, that ship's hull with a chain lightning added,
// and is put `distance` east of the first planet of another empire, which gets a gun (type row
// 113), an armoured gun (row 121) and three space bases; false when the game has no such fleet,
// planet or base design, or no room for them.
bool set_up_sample_space_battle(SampleSpaceBattle& out, float distance);
// The script line "<tick> <move fleet> ..." that sends the fleet to attack the planet.
std::string sample_space_battle_order(const SampleSpaceBattle& s, int tick);
