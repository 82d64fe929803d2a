// The lockstep command table: every command type that a handler takes, with its name, its
// payload and who may send it. The dispatcher checks the sender's right from the table
// before the row's handler runs; the handler then reads its fields with their sizes
// checked, checks every number against its table, and only then acts.
//
// A new command is one row here and one handler in its owner's file:
//
//     {CMD_SPLIT_FLEET, "split fleet", "int32 fleet", SenderRule::FLEET_OWNER, 0, false, split_fleet},
//
// Handlers of one subsystem run together, in the order of lockstep_command_handlers
// (lockstep.cpp); each such group handler calls dispatch_commands over its ranges.
#pragma once
#include <cstdint>

// ---- command types ------------------------------------------------------------------------

enum LockstepCommandType : int16_t {
    // star map and network-game commands (starmap_commands.cpp), ranges 1-9, 20-29, 1020-1029, 2000
    CMD_JOIN_TARGET = 2,
    // single-player actions of the star map: story fleets, developer keys, the scenario editor
    CMD_ALERT_CAPTAIN = 3,
    CMD_DEPLOY_WORMHOLE = 4,
    CMD_CLEAR_BUILDINGS = 5,
    CMD_GROW_POPULATION = 6,
    CMD_MOVE_PLANET = 7,
    CMD_USE_NOVABOMB = 8,
    CMD_SPLIT_FLEET = 20,
    CMD_MOVE_FLEET = 21,
    CMD_COLONISE_OR_TERRAFORM = 22,
    CMD_REMOVE_SPACE_BASE = 23,
    CMD_PLACE_SATELLITE = 24,
    CMD_PLANET_SETTING = 25,
    CMD_PRODUCTION_BLOCK = 26,
    CMD_DELETE_EMPTY_FLEET = 27,
    CMD_MOVE_SHIPS = 28,
    CMD_PRODUCTION_CHANGE = 29,
    CMD_CHAT_LINE = 1020,
    CMD_DEBUG_NOTICE = 1021,
    CMD_SET_REDIRECT_PLANET = 1024,
    CMD_SYNCH_RECORD = 1025,
    CMD_SYNCH_REQUEST = 1026,
    CMD_SET_MULTI_SPEED = 1027,
    CMD_PLAYER_LEFT = 1028,
    CMD_RESTART_LOGS = 1029,
    CMD_START_OF_PLAY = 2000,
    // research commands (research.cpp), range 41-49
    CMD_RESEARCH_STOP = 41,
    CMD_RESEARCH_START = 42,
    CMD_RESEARCH_URGENT = 43,
    // colony commands (colony/commands.cpp), ranges 31-39 and 300-399
    CMD_BUILD = 31,
    CMD_DEMOLISH = 32,
    CMD_REPAIR_SWITCH = 33,
    CMD_GROUP_MOVE = 34,
    CMD_GROUP_WAYPOINT = 35,
    CMD_GROUP_ATTACK = 36,
    CMD_GROUP_STOP = 37,
    CMD_WATCH_COLONY = 38,
    CMD_SELF_DESTRUCT = 39,
    CMD_CANCEL_SELF_DESTRUCT = 300,
    CMD_DETONATOR = 301,
    CMD_MINE_SWITCH = 302,
    CMD_RETREAT = 303,
    CMD_AIR_STRIKE_ONE = 304,
    CMD_AIR_STRIKE_TWO = 305,
    CMD_BUILDING_SWITCH = 306,
    CMD_IMMEDIATE_REPAIR = 307,
    CMD_RENAME_PLANET = 308,
    CMD_COLONY_CHEAT_KEY = 309,
    // space battle commands (battle_commands.cpp), range 110-119
    CMD_BATTLE_WEAPON_GROUP = 110,
    CMD_BATTLE_START = 111,
    CMD_BATTLE_MOVE_SHIP = 112,
    CMD_BATTLE_ATTACK_SHIP = 113,
    CMD_BATTLE_RETREAT = 114,
    CMD_BATTLE_ATTACK_GUN = 115,
    CMD_BATTLE_GUN_ATTACKS = 116,
    CMD_ADD_ALL_WEAPONS = 117,
    CMD_BATTLE_DESTROY_STACK = 118,
    CMD_BATTLE_FIGHTER_AGGRESSION = 119,
    // spy commands (empire/spy_commands.cpp), range 71-79
    CMD_SPY_DISMISS = 71,
    CMD_SPY_RECALL = 72,
    CMD_SPY_MISSION = 73,
    CMD_SPY_FATE = 74,
    CMD_SPY_APPLICANT = 75,
    CMD_SPY_POINT = 76,
    // design commands (colony/design_commands.cpp), range 51-59
    CMD_DESIGN_FINISHED = 51,
    CMD_DESIGN_DELETED = 52,
    CMD_DESIGN_REFIT = 53,
    // diplomacy commands (empire/diplomacy_messages.cpp), range 61 to 65
    CMD_CALL_PERMISSION = 61,
    CMD_DIPLOMACY_MESSAGE = 62,
    CMD_DIPLOMACY_REPLY = 63,
    CMD_WITHDRAW_MESSAGE = 64,
    CMD_AUTO_CANCEL = 65,
    // trade command (empire/trade.cpp), range 81
    CMD_MARKET_PURCHASE = 81,
    // money sliders (info/money_sliders.cpp), range 91-99
    CMD_MONEY_WEIGHTS = 91,
    CMD_MONEY_RESERVE = 92,
    // story commands (story/story_dispatch.cpp), range 101-109
    CMD_STORY_START = 101,
    CMD_STORY_SPECIAL = 102,
};

// ---- the table (commands.cpp) -------------------------------------------------------------

// Who may send a command: the empire in its header (on the host a client's commands carry
// the client's own empire, validate_command_data), checked against what the command names.
// clang-format off
enum class SenderRule : uint8_t {
    ANY_EMPIRE,           // any empire 1..18
    FLEET_OWNER,          // the empire owns the fleet in the named field
    FLEET_COMMANDER,      // FLEET_OWNER, or the hired pirate fleet and its hirer, or the scenario editor
    PLANET_OWNER,         // the empire owns the planet in the named field
    PLACE_OWNER,          // the named field is a fleet (> 0) or a planet (< 0, negated) the empire owns
    DESIGN_OWNER,         // the named field is a design in the empire's own design table
    HOST,                 // the hosting player's empire; any sender in a single-player game
    HOST_OR_NAMED_PLAYER, // the host, or the player empire in the named field itself
    SINGLE_PLAYER,        // only in a single-player game
};
// clang-format on

using CommandRowHandler = void (*)();

struct CommandRow {
    int16_t id;
    const char* name;
    const char* payload; // the fields in order, "" for none
    SenderRule sender;
    int8_t named_field; // the int32 field the sender rule looks at; -1 none
    bool once_per_tick; // at most one of this type per sender and tick
    CommandRowHandler handler;
};

// Tests may replace handlers.
extern CommandRow command_table[];
extern const int command_table_size;

const CommandRow* find_command_row(int id);
// The rule's verdict on the first untaken command of the row's type: nullptr when the
// sender may send it, else why not.
const char* sender_refusal(const CommandRow& row);
// Runs every command of the executing tick whose type lies in [lo, hi], in tick order:
// a type without a row, or a sender its rule refuses, is taken and dropped with a log line
// before any handler runs.
void dispatch_commands(int lo, int hi);
// Why no machine would run a command a client sent (nullptr when one may): no row takes its
// type, or its sender rule refuses that sender at any tick (a single-player command in a
// network game, a host's command from a client, a player's leave naming another). `command`
// is the command's bytes, whole. The host leaves such commands out of the ticks it sends.
const char* refused_from_client(const uint8_t* command, int length, int empire);
// The ownership tests of the sender rules, for handlers that check a second thing named.
bool owns_fleet(int empire, int fleet);
bool owns_planet(int empire, int planet);
// A fleet (> 0) or a planet (< 0, negated) of the empire, decoded by place_planet (units.h).
bool owns_place(int empire, int32_t place);
// Who may order a fleet about: its owner; for the pirates' fleet that story 807 hires out
// (story identifier HIRED_PIRATE_FLEET), the empire the story serves; in a single-player game
// with the scenario editor on ("scenedit"), the local player, for any fleet.
constexpr int16_t HIRED_PIRATE_FLEET = 8072;
bool commands_fleet(int empire, int fleet);

// ---- handlers, declared by the file that defines them ------------------------------------

// starmap_commands.cpp
void join_target();
void alert_captain();
void deploy_wormhole();
void clear_buildings();
void grow_population();
void move_planet();
void use_novabomb();
void split_fleet();
void move_fleet_command();
void colonise_or_terraform();
void remove_space_base();
void place_satellite();
void planet_setting();
void production_block();
void delete_empty_fleet();
void move_ships();
void production_change();
void chat_line();
void debug_notice();
void set_redirect_planet();
void synch_record();
void synch_request();
void set_multi_speed();
void player_left();
void restart_logs();
void start_of_play();

// colony/commands.cpp
void build_command();
void demolish_command();
void repair_switch_command();
void group_move_command();
void group_waypoint_command();
void group_attack_command();
void group_stop_command();
void watch_colony_command();
void self_destruct_command();
void cancel_self_destruct_command();
void detonator_command();
void mine_switch_command();
void retreat_command();
void air_strike_one_command();
void air_strike_two_command();
void building_switch_command();
void immediate_repair_command();
void rename_planet_command();
void colony_cheat_key_command();
// spacebattle/battle_commands.cpp
void battle_weapon_group_command();
void battle_start_command();
void battle_move_ship_command();
void battle_attack_ship_command();
void battle_retreat_command();
void battle_attack_gun_command();
void battle_gun_attacks_command();
void add_all_weapons_command();
void battle_destroy_stack_command();
void battle_fighter_aggression_command();

// empire/spy_commands.cpp
void spy_dismiss_command();
void spy_recall_command();
void spy_mission_command();
void spy_fate_command();
void spy_applicant_command();
void spy_point_command();
// colony/design_commands.cpp
void design_finished_command();
void design_deleted_command();
void design_refit_command();
// empire/trade.cpp
void market_purchase_command();
// empire/diplomacy_messages.cpp
void call_permission_command();
void diplomacy_message_command();
void diplomacy_reply_command();
void withdraw_message_command();
void auto_cancel_command();

// story/story_dispatch.cpp
void story_start_command();
void story_special_command();

// research.cpp
void research_stop_command();
void research_start_command();
void research_urgent_command();

// info/money_sliders.cpp
void money_weights_command();
void money_reserve_command();
