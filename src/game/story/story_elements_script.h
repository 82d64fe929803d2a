// What the element story files share: the checks that end a story, the words of their steps
// (game infos, payments, answers), the helpers of several files (defined in story_elements.cpp)
// and the story functions that the block table there points at.
#pragma once
#include "story/story_modes.h"
#include "story/story_script.h"

#include "gamestate/empires.h"
#include "gamestate/money.h"
#include "gamestate/notices.h"
#include "gamestate/infos.h"
#include "empire/diplomac.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace elemstory {

using namespace storyscript;

constexpr int HUMAN = 1, BRUTAL = 5, PIRATES = 10;

[[noreturn]] inline void check_failed(int line, const char* text) { story_check_failed("st_elem", line, text); }
#define ELEM_CHECK(cond, line, text)                                                                                   \
    do {                                                                                                               \
        if (!(cond)) check_failed(line, text);                                                                         \
    } while (0)

inline bool alive(int e) { return BirodalomEl[e] != 0; }
inline int pair_state(int e) { return Viszony[player()][e].vSzovetsegiAllapot; }
inline std::string text(int id) { return get_string_by_id(5, id); }
inline void game_info_text(int32_t id, const std::string& t) { add_story_game_info_text(id, {t}, 1, -1); }
inline void pay(int empire, double amount) { CHANGE_MONEY_LOGGED(empire, -1, amount); }
inline bool diplomacy_answer(int special)
{
    return StoryEventFlags.flags[EV_DIPLOMACY_ANSWER] && StoryEventFlags.DiplomacySpecialId == special;
}
// A story text used as a format with two numbers: only its first two "%d" are filled, so a
// data text with other conversions cannot read what is not there.
inline std::string format_with_numbers(const std::string& format, int a, int b)
{
    std::string out;
    int values[2] = {a, b}, next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd' && next < 2) {
            out += std::to_string(values[next++]);
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}
inline bool known_by_player(int p) { return Bolygok[p].pFelderites[player()] >= 0; }
inline bool owned_by(int32_t planet_id, int empire)
{
    const int p = st_bSearch(planet_id, 0);
    return p && Bolygok[p].pTulaj == empire;
}
// The mark that makes a planet a target of the story (its undo clears it when the story ends).
inline void mark_target(int p) { set_planet_story_mark(-p, 1); }

inline bool viewed(int id) { return StoryEventFlags.flags[EV_MESSAGE_VIEWED] && StoryEventFlags.MessageId == id; }
inline int by_difficulty(const int (&table)[4]) { return table[std::clamp(Nehezseg, 1, 4) - 1]; }
inline void set_battle_flags()
{
    StoryAdat.NoWarDeclaration = StoryAdat.EnemyNoRetreat = StoryAdat.PlayerNoRetreat = 1;
}
inline bool spy_asks(int kind, int32_t mission)
{
    return StoryEventFlags.flags[EV_SPY] && StoryEventFlags.SpyEventKind == kind &&
           StoryEventFlags.SpyMissionId == mission;
}

// ---- helpers of several files (story_elements.cpp) ------------------------------------------------

// Map distances: each coordinate difference truncated first.
float map_point_distance(float x1, float y1, float x2, float y2);
void step_towards_point(float& x, float& y, float x1, float y1, float x2, float y2, float distance);
bool map_has_planets(std::initializer_list<int32_t> ids);
std::string rival_name(int r);
bool colony_founded_by_player();
void game_info(int32_t id);

// ---- the stories, by the file that holds them -----------------------------------------------------

// story_elements_doomed_planets.cpp: the evacuation, the planet that will change, the doomed planet.
void story_801(bool setup);
void story_802(bool setup);
void story_830(bool setup);

// story_elements_pirates.cpp: pirate planets, bases, offers and fleets.
void story_804(bool setup);
void story_805(bool setup);
void story_807(bool setup);
void story_814(bool setup);
void story_816(bool setup);
void story_817(bool setup);
void story_818(bool setup);
void story_820(bool setup);
void story_821(bool setup);
void story_839(bool setup);
void story_843(bool setup);
void story_844(bool setup);

// story_elements_uprisings.cpp: the criminal organisation, the uprising, the rebellion.
void story_806(bool setup);
void story_808(bool setup);
void story_854(bool setup);

// story_elements_raids.cpp: raids and attacks on the player, the rival's last planets.
void story_809(bool setup);
void story_832(bool setup);
void story_834(bool setup);
void story_835(bool setup);
void story_836(bool setup);
void story_837(bool setup);

// story_elements_forbidden_places.cpp: the forbidden triangle, the place nobody may settle.
void story_815(bool setup);
void story_856(bool setup);

// story_elements_deals.cpp: other empires' offers that a spy can see through.
void story_810(bool setup);
void story_824(bool setup);
void story_850(bool setup);
void story_852(bool setup);

// story_elements_empire_war.cpp: the war between empires 1 and 5 and its end.
void story_857(bool setup);
void story_858(bool setup);
void story_860(bool setup);
void story_861(bool setup);
void story_862(bool setup);
void story_863(bool setup);
void story_864(bool setup);
void story_865(bool setup);
void story_866(bool setup);
void story_867(bool setup);
void story_868(bool setup);

// story_elements_colonies_research.cpp: markets, the research window, colonies, an invention.
void story_811(bool setup);
void story_813(bool setup);
void story_831(bool setup);
void story_840(bool setup);
void story_841(bool setup);
void story_842(bool setup);

} // namespace elemstory
