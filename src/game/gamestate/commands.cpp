#include "gamestate/commands.h"

#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "gamestate/units.h"
#include "base/routines.h"
#include "story/story_world.h"

#include <cstring>
#include <utility>
#include <vector>

// Payload fields: "int32 <what>", "float <what>", "text <what>" (up to 256 bytes with its
// terminating zero) or "bytes<N> <what>" (a record of N bytes), separated by ", ".
// clang-format off
CommandRow command_table[] = {
    // star map and network-game commands
    {CMD_JOIN_TARGET, "join target", "int32 player empire, int32 tick", SenderRule::HOST, -1, false, join_target},
    {CMD_ALERT_CAPTAIN, "alert captain to virus", "int32 fleet", SenderRule::SINGLE_PLAYER, -1, false, alert_captain},
    {CMD_DEPLOY_WORMHOLE, "deploy wormhole", "int32 fleet", SenderRule::SINGLE_PLAYER, -1, false, deploy_wormhole},
    {CMD_CLEAR_BUILDINGS, "clear buildings", "int32 planet", SenderRule::SINGLE_PLAYER, -1, false, clear_buildings},
    {CMD_GROW_POPULATION, "grow population", "int32 planet", SenderRule::SINGLE_PLAYER, -1, false, grow_population},
    {CMD_MOVE_PLANET, "move planet", "int32 planet, int32 dx, int32 dy", SenderRule::SINGLE_PLAYER, -1, false,
     move_planet},
    {CMD_USE_NOVABOMB, "use novabomb", "int32 planet", SenderRule::SINGLE_PLAYER, -1, false, use_novabomb},
    {CMD_SPLIT_FLEET, "split fleet", "int32 fleet", SenderRule::FLEET_OWNER, 0, false, split_fleet},
    {CMD_MOVE_FLEET, "move fleet", "int32 fleet, int32 move, int32 target kind, float x or target, float y",
     SenderRule::FLEET_COMMANDER, 0, false, move_fleet_command},
    {CMD_COLONISE_OR_TERRAFORM, "colonise or terraform", "int32 planet, int32 kind", SenderRule::ANY_EMPIRE, -1, false,
     colonise_or_terraform},
    {CMD_REMOVE_SPACE_BASE, "remove space base", "int32 planet, int32 base", SenderRule::PLANET_OWNER, 0, false,
     remove_space_base},
    {CMD_PLACE_SATELLITE, "place satellite", "int32 planet, int32 kind", SenderRule::ANY_EMPIRE, -1, false,
     place_satellite},
    {CMD_PLANET_SETTING, "planet setting", "int32 planet, int32 setting, int32 value", SenderRule::PLANET_OWNER, 0,
     false, planet_setting},
    {CMD_PRODUCTION_BLOCK, "production block", "int32 planet, bytes64 production block", SenderRule::PLANET_OWNER, 0,
     false, production_block},
    {CMD_DELETE_EMPTY_FLEET, "delete empty fleet", "int32 fleet", SenderRule::FLEET_OWNER, 0, false,
     delete_empty_fleet},
    {CMD_MOVE_SHIPS, "move ships", "int32 from place, int32 to place, int32 design, int32 ship entry, int32 count",
     SenderRule::PLACE_OWNER, 0, false, move_ships},
    {CMD_PRODUCTION_CHANGE, "production change",
     "int32 mode, int32 planet, int32 line, int32 position, int32 slot identity, int32 parameter",
     SenderRule::PLANET_OWNER, 1, false, production_change},
    {CMD_CHAT_LINE, "chat line", "text line", SenderRule::ANY_EMPIRE, -1, false, chat_line},
    {CMD_DEBUG_NOTICE, "debug notice", "text line", SenderRule::ANY_EMPIRE, -1, false, debug_notice},
    {CMD_SET_REDIRECT_PLANET, "set redirect planet", "int32 planet, int32 redirect planet", SenderRule::PLANET_OWNER, 0,
     false, set_redirect_planet},
    // every machine's own record: the host gives a client's commands the client's empire, so
    // a record speaks only for its own machine; a mismatch changes nothing but the warning
    {CMD_SYNCH_RECORD, "synch record", "bytes268 synch record", SenderRule::ANY_EMPIRE, -1, true, synch_record},
    {CMD_SYNCH_REQUEST, "synch request", "", SenderRule::HOST, -1, true, synch_request},
    {CMD_SET_MULTI_SPEED, "set multiplayer speed", "int32 ticks per step", SenderRule::HOST, -1, false,
     set_multi_speed},
    {CMD_PLAYER_LEFT, "player left", "int32 player empire", SenderRule::HOST_OR_NAMED_PLAYER, 0, false, player_left},
    {CMD_RESTART_LOGS, "restart logs", "", SenderRule::HOST, -1, false, restart_logs},
    {CMD_START_OF_PLAY, "start of play", "", SenderRule::ANY_EMPIRE, -1, false, start_of_play},
    // colony commands: building orders on the sender's own planets; group orders, whose groups
    // the handlers check, may come from an attacker on a foreign planet
    {CMD_BUILD, "build", "int32 planet, int32 building type, int32 x, int32 y", SenderRule::PLANET_OWNER, 0, false,
     build_command},
    {CMD_DEMOLISH, "demolish", "int32 planet, int32 building", SenderRule::PLANET_OWNER, 0, false, demolish_command},
    {CMD_REPAIR_SWITCH, "repair on/off", "int32 planet, int32 building", SenderRule::PLANET_OWNER, 0, false,
     repair_switch_command},
    {CMD_GROUP_MOVE, "move group", "int32 planet, int32 group, int32 x, int32 y", SenderRule::ANY_EMPIRE, -1, false,
     group_move_command},
    {CMD_GROUP_WAYPOINT, "add group waypoint", "int32 planet, int32 group, int32 x, int32 y", SenderRule::ANY_EMPIRE, -1,
     false, group_waypoint_command},
    {CMD_GROUP_ATTACK, "group attack", "int32 planet, int32 group, int32 target group", SenderRule::ANY_EMPIRE, -1,
     false, group_attack_command},
    {CMD_GROUP_STOP, "stop group", "int32 planet, int32 group", SenderRule::ANY_EMPIRE, -1, false, group_stop_command},
    {CMD_WATCH_COLONY, "watch colony", "int32 planet", SenderRule::ANY_EMPIRE, -1, false, watch_colony_command},
    {CMD_SELF_DESTRUCT, "start self-destruct", "int32 planet", SenderRule::PLANET_OWNER, 0, false,
     self_destruct_command},
    {CMD_CANCEL_SELF_DESTRUCT, "cancel self-destruct", "int32 planet", SenderRule::PLANET_OWNER, 0, false,
     cancel_self_destruct_command},
    {CMD_DETONATOR, "detonator", "int32 planet, int32 detonator kind, int32 group", SenderRule::ANY_EMPIRE, -1, false,
     detonator_command},
    {CMD_MINE_SWITCH, "mine switch", "int32 planet, int32 group, int32 on", SenderRule::ANY_EMPIRE, -1, false,
     mine_switch_command},
    {CMD_RETREAT, "retreat", "int32 planet", SenderRule::ANY_EMPIRE, -1, false, retreat_command},
    {CMD_AIR_STRIKE_ONE, "air strike one", "int32 planet, int32 cell x, int32 cell y, int32 strike kind",
     SenderRule::ANY_EMPIRE, -1, false, air_strike_one_command},
    {CMD_AIR_STRIKE_TWO, "air strike two", "int32 planet, int32 cell x, int32 cell y, int32 strike kind",
     SenderRule::ANY_EMPIRE, -1, false, air_strike_two_command},
    {CMD_BUILDING_SWITCH, "building off/on", "int32 planet, int32 building", SenderRule::PLANET_OWNER, 0, false,
     building_switch_command},
    {CMD_IMMEDIATE_REPAIR, "immediate repair", "int32 planet, int32 building", SenderRule::PLANET_OWNER, 0, false,
     immediate_repair_command},
    // the owner names its planet; in a single-player game any planet (the handler checks)
    {CMD_RENAME_PLANET, "rename planet", "int32 planet, bytes16 name", SenderRule::ANY_EMPIRE, -1, false,
     rename_planet_command},
    // the colony screen's developer keys on the selected groups: single-player games only
    {CMD_COLONY_CHEAT_KEY, "colony developer key", "int32 planet, int32 key", SenderRule::SINGLE_PLAYER, -1, false,
     colony_cheat_key_command},
    // research commands
    {CMD_RESEARCH_STOP, "stop research", "int32 invention", SenderRule::ANY_EMPIRE, -1, false, research_stop_command},
    {CMD_RESEARCH_START, "start research", "int32 invention", SenderRule::ANY_EMPIRE, -1, false,
     research_start_command},
    {CMD_RESEARCH_URGENT, "toggle urgent research", "", SenderRule::ANY_EMPIRE, -1, false, research_urgent_command},
    // spy commands: every field names the sender's own agents, which the handlers check
    {CMD_SPY_DISMISS, "dismiss agent", "int32 slot", SenderRule::ANY_EMPIRE, -1, false, spy_dismiss_command},
    {CMD_SPY_RECALL, "recall agent", "int32 slot", SenderRule::ANY_EMPIRE, -1, false, spy_recall_command},
    {CMD_SPY_MISSION, "start spy mission",
     "int32 slot, int32 mission, int32 target empire, int32 first target, int32 second target, int32 days",
     SenderRule::ANY_EMPIRE, -1, false, spy_mission_command},
    {CMD_SPY_FATE, "fate of a captured agent", "int32 decision, int32 owner empire, int32 slot",
     SenderRule::ANY_EMPIRE, -1, false, spy_fate_command},
    {CMD_SPY_APPLICANT, "answer an applicant", "int32 choice, int32 slot", SenderRule::ANY_EMPIRE, -1, false,
     spy_applicant_command},
    {CMD_SPY_POINT, "spend an attribute point", "int32 slot, int32 skill", SenderRule::ANY_EMPIRE, -1, false,
     spy_point_command},
    // space battle commands: the handlers check the slot and that the sender commands what they name
    {CMD_BATTLE_WEAPON_GROUP, "space battle weapon group",
     "int32 kind, int32 entity, int32 group, int32 value or target, int32 battle", SenderRule::ANY_EMPIRE, -1, false,
     battle_weapon_group_command},
    {CMD_BATTLE_START, "space battle start", "int32 participant count, bytes30 participants", SenderRule::SINGLE_PLAYER,
     -1, false, battle_start_command},
    {CMD_BATTLE_MOVE_SHIP, "space battle move ship", "float x, float y, float z, int32 entity, int32 battle",
     SenderRule::ANY_EMPIRE, -1, false, battle_move_ship_command},
    {CMD_BATTLE_ATTACK_SHIP, "space battle ship attacks ship", "int32 attacker, int32 target, int32 battle",
     SenderRule::ANY_EMPIRE, -1, false, battle_attack_ship_command},
    {CMD_BATTLE_RETREAT, "space battle retreat", "int32 battle", SenderRule::ANY_EMPIRE, -1, false,
     battle_retreat_command},
    {CMD_BATTLE_ATTACK_GUN, "space battle ship attacks colony gun", "int32 attacker, int32 gun, int32 battle",
     SenderRule::ANY_EMPIRE, -1, false, battle_attack_gun_command},
    {CMD_BATTLE_GUN_ATTACKS, "space battle colony gun attacks ship", "int32 gun, int32 target, int32 battle",
     SenderRule::ANY_EMPIRE, -1, false, battle_gun_attacks_command},
    {CMD_ADD_ALL_WEAPONS, "space battle add all weapons", "", SenderRule::SINGLE_PLAYER, -1, false,
     add_all_weapons_command},
    {CMD_BATTLE_DESTROY_STACK, "space battle destroy a stack", "int32 battle, int32 entity", SenderRule::ANY_EMPIRE, -1,
     false, battle_destroy_stack_command},
    {CMD_BATTLE_FIGHTER_AGGRESSION, "space battle fighter aggression", "int32 value, int32 side, int32 battle",
     SenderRule::ANY_EMPIRE, -1, false, battle_fighter_aggression_command},
    // design commands: a finished design is checked and derived again by the handler
    {CMD_DESIGN_FINISHED, "design finished", "int32 mode, int32 design, bytes132 design record, bytes1 refit later",
     SenderRule::ANY_EMPIRE, -1, false, design_finished_command},
    {CMD_DESIGN_DELETED, "design deleted", "int32 design, int32 mode, int32 fleet", SenderRule::DESIGN_OWNER, 0, false,
     design_deleted_command},
    {CMD_DESIGN_REFIT, "refit to successor", "int32 design, int32 fleet", SenderRule::DESIGN_OWNER, 0, false,
     design_refit_command},
    // diplomacy commands: the handlers check that a message or reply speaks for its sender and
    // that a reply answers the message waiting for it
    {CMD_CALL_PERMISSION, "allow or refuse calls", "bytes8 permission", SenderRule::ANY_EMPIRE, -1, false,
     call_permission_command},
    {CMD_DIPLOMACY_MESSAGE, "diplomacy message", "bytes52 message", SenderRule::ANY_EMPIRE, -1, false,
     diplomacy_message_command},
    {CMD_DIPLOMACY_REPLY, "diplomacy reply", "bytes48 reply", SenderRule::ANY_EMPIRE, -1, false,
     diplomacy_reply_command},
    {CMD_WITHDRAW_MESSAGE, "withdraw a diplomacy message", "int32 empire", SenderRule::ANY_EMPIRE, -1, false,
     withdraw_message_command},
    {CMD_AUTO_CANCEL, "diplomacy message withdrawn", "int32 empire", SenderRule::ANY_EMPIRE, -1, false,
     auto_cancel_command},
    // trade command: the buyer's planet is checked with its trade port by the handler
    {CMD_MARKET_PURCHASE, "market purchase", "bytes152 purchase", SenderRule::ANY_EMPIRE, -1, false,
     market_purchase_command},
    // money sliders: each acts on its sender's own money; the handlers drop weights and
    // reserves no slider can send
    {CMD_MONEY_WEIGHTS, "money area weights", "double production, double auto build, double research",
     SenderRule::ANY_EMPIRE, -1, false, money_weights_command},
    {CMD_MONEY_RESERVE, "money reserve", "double reserve", SenderRule::ANY_EMPIRE, -1, false, money_reserve_command},
    // story commands: the host starts the lobby's story; a game-mode story's event once a tick
    {CMD_STORY_START, "story start", "int32 story", SenderRule::HOST, -1, false, story_start_command},
    {CMD_STORY_SPECIAL, "story special event", "int32 value", SenderRule::ANY_EMPIRE, -1, true,
     story_special_command},
};
// clang-format on
const int command_table_size = static_cast<int>(sizeof command_table / sizeof command_table[0]);

namespace {

// Types of this tick counted for the once-per-tick rule: {type, empire}.
int32_t counted_tick = -1;
std::vector<std::pair<int, int>> counted;

bool counted_before(int type, int empire)
{
    if (counted_tick != MG_ido) counted_tick = MG_ido, counted.clear();
    for (const auto& c : counted)
        if (c.first == type && c.second == empire) return true;
    counted.emplace_back(type, empire);
    return false;
}

} // namespace

bool owns_fleet(int empire, int fleet) { return fleet_in_use(fleet) && Flottak[fleet].fTulaj == empire; }
bool owns_planet(int empire, int planet)
{
    return planet >= 1 && planet <= HanyBolygo && Bolygok[planet].pTulaj == empire;
}
bool owns_place(int empire, int32_t place)
{
    return place > 0 ? owns_fleet(empire, place) : owns_planet(empire, place_planet(place));
}
bool commands_fleet(int empire, int fleet)
{
    if (owns_fleet(empire, fleet)) return true;
    if (!fleet_in_use(fleet)) return false;
    const FleetRecord& f = Flottak[fleet];
    // The story runs alike on every machine and names the same empire on each.
    if (f.fAzonosito == HIRED_PIRATE_FLEET && f.fTulaj == EMPIRE_REBELS && empire == story_empire()) return true;
    // The editor is one machine's developer option: it never acts in a network game.
    return !multiplayer_game && scenario_editing() && empire == EN;
}

const CommandRow* find_command_row(int id)
{
    for (int i = 0; i < command_table_size; ++i)
        if (command_table[i].id == id) return &command_table[i];
    return nullptr;
}

const char* sender_refusal(const CommandRow& row)
{
    int e = 0;
    int32_t named = 0;
    if (!peek_command(row.id, &e, row.named_field, &named)) return "the field it names is missing or malformed";
    if (e < 1 || e > MAX_EMPIRES) return "no such empire";
    bool host = !multiplayer_game || e == ServerBirodalom;
    switch (row.sender) {
    case SenderRule::ANY_EMPIRE: break;
    case SenderRule::FLEET_OWNER:
        if (!owns_fleet(e, named)) return "not the sender's fleet";
        break;
    case SenderRule::FLEET_COMMANDER:
        if (!commands_fleet(e, named)) return "not the sender's fleet";
        break;
    case SenderRule::PLANET_OWNER:
        if (!owns_planet(e, named)) return "not the sender's planet";
        break;
    case SenderRule::PLACE_OWNER:
        if (!owns_place(e, named)) return "not the sender's fleet or planet";
        break;
    case SenderRule::DESIGN_OWNER:
        if (!design_in_table(e, named)) return "not the sender's design";
        break;
    case SenderRule::HOST:
        if (!host) return "only the host sends it";
        break;
    case SenderRule::HOST_OR_NAMED_PLAYER:
        if (!host && e != named) return "only the host or the player it names sends it";
        break;
    case SenderRule::SINGLE_PLAYER:
        if (multiplayer_game) return "only in a single-player game";
        break;
    }
    if (row.once_per_tick && counted_before(row.id, e)) return "sent more than once this tick";
    return nullptr;
}

namespace {

// Field `index` of a whole command as an int32; false when it is missing or not 4 bytes long.
bool command_int_field(const uint8_t* command, int length, int index, int32_t& value)
{
    int pos = COMMAND_HEADER_SIZE;
    for (int i = 0; pos + 2 <= length; ++i) {
        int16_t len;
        std::memcpy(&len, command + pos, 2);
        if (len <= 0 || pos + 2 + len > length) return false;
        if (i == index) {
            if (len != 4) return false;
            std::memcpy(&value, command + pos + 2, 4);
            return true;
        }
        pos += 2 + len;
    }
    return false;
}

} // namespace

const char* refused_from_client(const uint8_t* command, int length, int empire)
{
    if (length < COMMAND_HEADER_SIZE) return "no command";
    int16_t type;
    std::memcpy(&type, command, 2);
    const CommandRow* row = find_command_row(type);
    if (!row) return "no handler takes it";
    // A client never hosts the game its commands are for: the host's own commands come from the
    // host's machine only.
    const bool host = empire == ServerBirodalom;
    switch (row->sender) {
    case SenderRule::SINGLE_PLAYER: return multiplayer_game ? "only in a single-player game" : nullptr;
    case SenderRule::HOST: return host ? nullptr : "only the host sends it";
    case SenderRule::HOST_OR_NAMED_PLAYER: {
        int32_t named = 0;
        if (host) return nullptr;
        if (!command_int_field(command, length, row->named_field, named) || named != empire)
            return "only the host or the player it names sends it";
        return nullptr;
    }
    default: return nullptr;
    }
}

void dispatch_commands(int lo, int hi)
{
    int16_t type;
    while ((type = peek_command_type(lo, hi)) > 0) {
        const CommandRow* row = find_command_row(type);
        const char* why = row ? sender_refusal(*row) : "no handler";
        if (why) {
            int e = skip_command(type);
            game_log("Command %d from %d dropped: %s", type, e, why);
            continue;
        }
        const CommandListEntry* before = first_untaken_command(type);
        row->handler();
        // A handler that leaves its command would be handed it again for ever.
        if (first_untaken_command(type) == before) {
            int e = skip_command(type);
            game_log("Command %d from %d dropped: its handler took nothing", type, e);
        }
    }
}
