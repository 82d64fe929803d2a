// Space battle slots, screen glue and commands.
#pragma once

// Lockstep handler of the space battle commands 110 to 119; last in the order.
void handle_battle_commands();


void run_active_battle_hook();
void battle_mouse_scroll();
void step_space_battles();
void register_space_battle_speech();
// True when at least one of the ten battle slots is active.
bool any_space_battle_active();

#include <cstdint>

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
// Starts a real-time battle for the participant list: the slot of the ten that already
// holds one of its fleets, else a free one; -1 when all are busy.
int find_battle_slot_for_fleets();
// True while a running battle slot holds a ship of the fleet.
bool fleet_has_ship_in_running_battle(int fleet);
