// Story engine services that are not built yet. Story commands are taken and dropped with a
// log line, so that no machine acts on them.
#include "gamestate/lockstep.h"
#include "story/story.h"
#include "shell/routines.h"
#include "spacebattle/spacewar.h"

#include <cstring>

void handle_story_net_messages() { discard_commands(101, 109, "handle_story_net_messages"); }

void tick_story_counters() {}

#include "story/st_services.h"

// No story runs yet: no flag is set and no value is stored.
uint8_t opening_story_flag = 0;
uint8_t story_radar_flag = 0;
int32_t finale_flag = 0;
int32_t finale_enemy = 0;
int32_t story_research_bonus = 0;

int32_t get_story_design_color(int32_t) { return 0; }
int32_t st_vGet(int32_t) { return 0; }
void start_story(int, int) {}
void reset_story_state() {}
void reset_story_events() {}
void start_campaign(int) {}

// No story runs yet: no outbreak is under way until the game state says so.
StoryAdatRecord StoryAdat = {};

// The galaxy's calls into the story engine. Without scripts nothing reacts to the events.

uint8_t story_suppress_war = 0;
uint8_t story_cancel_battle = 0;
uint8_t story_force_realtime_battle = 0;
int32_t story_invasion_planet = 0;
int32_t reveal_all_fleets = 0;

void on_fleet_arrived(int, int, int) {}
void dispatch_fleet_arrival() {}
void dispatch_space_war_event() {}
void dispatch_ground_battle_result() {}
// The battle-start event has no scripts to run yet: only the per-battle values are cleared.
void on_space_war_starting(int, int)
{
    for (int32_t& ally : story_battle_ally) ally = 0;
    story_battle_truce_empire = 0;
    story_player_no_retreat = 0;
}
int32_t story_battle_ally[19] = {};
int32_t story_battle_truce_empire = 0;
int32_t story_player_no_retreat = 0;
int32_t story_computer_no_retreat = 0;
int32_t story_accuracy_bonus[2] = {};
int32_t story_damage_bonus[2] = {};
BattleFleetEntry story_space_war_fleets[30] = {};
int32_t story_space_war_fleet_count = 0;
uint8_t story_space_war_local = 0;
uint8_t story_space_war_pending = 0;

// No script reacts to the end of a space battle yet: the roster is logged and kept, and the
// event is marked pending for the scripts to come.
void on_space_war_ended(const BattleFleetEntry* fleets, int count, int raise)
{
    if (count < 0) count = 0;
    if (count > 30) count = 30;
    game_log("Vege a Zurharcnak: %d flotta volt benne, a %d. nyert", count, last_space_battle_winner);
    story_space_war_local = 0;
    for (int i = 0; i < count; ++i) {
        const BattleFleetEntry& f = fleets[i];
        if (f.birodalom > 18)
            fatal_error("Assertion failed in file %s at line %d (%s).", "story.cpp", __LINE__,
                        "fl[i].birodalom<=MAXHANYBIRODALOM2");
        char name[25] = {};
        std::memcpy(name, f.name, 24);
        game_log(" Itt az egyik: %d (%d) a %d-bol, es %s-nek hivjak, a statusa: %d", f.fleet, f.story_id, f.birodalom,
                 name, f.status);
        story_space_war_fleets[i] = f;
        if (f.birodalom == EN) story_space_war_local = 1;
    }
    story_space_war_fleet_count = count;
    story_space_war_pending = 1;
    if (raise) dispatch_space_war_event();
}
void check_story_ground_battle_planet(int, int) {}
void on_ground_battle_started(int, int) {}
void on_ground_battle_finished(int, int, bool) {}
void Story_ArrivedToRadarRangeFleet(int, int) {}
void Story_ArrivedToRadarRangeBolygo(int, int) {}
void raise_story_special_event(int type, int d1, int d2, int d3, int d4, int d5, int d6, int d7)
{
    story_log("Story special: type %d data: 1.%d 2.%d 3.%d 4.%d 5.%d 6.%d 7.%d", type, d1, d2, d3, d4, d5, d6, d7);
}
// No story grants designs yet: the market makes no story offer and gives no discount.
int pick_random_story_design(int* hull)
{
    if (hull) *hull = 0;
    return 0;
}
int give_story_design(int, int, int) { return 0; }
// No story has given a design yet: there is no story text to tell.
std::string get_story_design_text(int, int, int) { return {}; }
void apply_story_design_discount(int) {}
void StoryDiplomaciaValasz(int special_id, int empire)
{
    story_log("StoryDiplomaciaValasz(%d, %d): no story reacts", special_id, empire);
}
// No story runs yet, so none has asked for the colony screen's text.
bool story_shows_colony_text() { return false; }

// Espionage: no story script runs, so none asks about its spy missions.
void on_spy_event() {}
bool ask_story_spy_caught(int, int, int, int, int, int) { return false; }
bool ask_story_spy_success(int, int, int, int, int, int) { return false; }

// Messages: no script reacts to them yet; the story log still tells what happened.
void on_message_selected(int id, int answer) { story_log("Message selected: %d / %d", id, answer); }
void on_message_expired(int id) { story_log("Message elevules: %d", id); }
void on_message_event(int, int) {}
void on_message_viewed(int id) { story_log("Megnezes: %d", id); }
// No story names planets or fleets for a message map yet.
void story_message_planet(int, int planets[5], int fleets[5])
{
    for (int i = 0; i < 5; ++i) planets[i] = fleets[i] = 0;
}
