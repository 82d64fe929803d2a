// What the element story files share: the checks that end a story, the words of their steps
// (game infos, payments, answers), and the block table of the second file.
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
#include <string>

// The blocks of the second element file (stories 809 and on that it holds), in story order.
const StoryBlock* more_element_story_blocks(int* count);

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

} // namespace elemstory

// The blocks of the third element file (stories 839 to 844), in story order.
const StoryBlock* third_element_story_blocks(int* count);
