// What the random story files share: the conventions of their steps (the player, events,
// messages, money, relations, checks), the helpers of several families (defined in
// story_random.cpp) and the story functions that the block table there points at.
#pragma once
#include "story/story.h"
#include "story/story_modes.h"
#include "story/story_random.h"
#include "story/story_script.h"
#include "story/story_world.h"

#include "audio/mpeg.h"
#include "colony/colony.h"
#include "empire/diplomac.h"
#include "empire/spy.h"
#include "gamestate/buildings.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/infos.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "gamestate/units.h"
#include "info/messages.h"
#include "base/routines.h"
#include "base/strtab.h"
#include "base/vocab.h"
#include "spacebattle/spacewar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

namespace randomstory {

// ---- the shared conventions --------------------------------------------------------------------

// The words the storyline and element files use too.
using storyscript::alias_empire;
using storyscript::alias_planet;
using storyscript::answered;
using storyscript::counter_stopped;
using storyscript::draw;
using storyscript::end;
using storyscript::expired;
using storyscript::new_day;
using storyscript::planet_name;
using storyscript::player;
using storyscript::post;
using storyscript::video;

[[noreturn]] inline void check_failed(int line, const char* text) { story_check_failed("st_rnd", line, text); }
#define RND_CHECK(cond, line, text)                                                                                    \
    do {                                                                                                               \
        if (!(cond)) check_failed(line, text);                                                                         \
    } while (0)
inline int camp3(int message, int in_campaign_3) { return CAMP == 3 ? in_campaign_3 : message; }
inline std::string text(int id) { return get_string_by_id(5, id); }
inline bool special(int type) { return StoryEventFlags.flags[EV_SPECIAL] && StoryEventFlags.SpecialType == type; }
inline int special_data(int n) { return StoryEventFlags.SpecialData[n]; }
inline void end_without_record() { end_story(current_story_number, false); }

// A random planet of the player: inside a block, none ends the story.
inline int own_planet() { return st_bSearch(-player(), 0); }
inline bool owned_by_player(int p) { return p >= 1 && p <= HanyBolygo && Bolygok[p].pTulaj == player(); }

// The buildings of the planet, in slot order.
template <class F>
void each_building(int p, F f)
{
    if (p < 1 || p > HanyBolygo || !Buildings[p]) return;
    for (int i = 1; i <= BuildingCount[p]; ++i) f(Buildings[p][i]);
}

inline void money(int amount) { CHANGE_MONEY_LOGGED(player(), -1, static_cast<double>(amount)); }
// relation(e, n): how empire e stands to the player.
inline void relation(int e, int n) { add_relation(player(), e, n); }

// ---- helpers of several families (story_random.cpp) ---------------------------------------------

// The player's fleets close to the convoy join the battle that is starting, on its side.
void join_escorts(int32_t convoy, int line);
bool war_ended_with(int32_t id);
bool arrived_anywhere(int32_t id);
bool developed(int invention);
// A fleet of the player arrived at the story planet.
bool player_fleet_arrived_at(int32_t planet_id);
bool planet_radar_event(int32_t planet_id);
bool owned(int32_t planet_id);
bool own_design_of_family(int fleet, int slot, int32_t story);
// The point `distance` from (x, y) on the line to (tx, ty) (a negative distance: away from it).
void step_towards(float x, float y, float tx, float ty, int distance, float& ox, float& oy);
bool fleet_radar_event(int32_t id);
bool fleet_exists(int32_t id);
void order_to_point(int32_t id, float x, float y);

// ---- the stories, by the file that holds them -----------------------------------------------------

// story_random_convoys.cpp: trader convoys, and traders chased by pirates.
void story_101(bool setup);
void story_102(bool setup);
void story_108(bool setup);
void story_124(bool setup);
// story_random_deals.cpp: deals with the traders, the pirates and other empires.
void story_116(bool setup);
void story_117(bool setup);
void story_118(bool setup);
void story_136(bool setup);
void story_145(bool setup);
void story_147(bool setup);
void story_148(bool setup);
// story_random_finds.cpp: planets to find, with a technology, buildings or room for a colony.
void story_128(bool setup);
void story_129(bool setup);
void story_132(bool setup);
void story_133(bool setup);
void story_134(bool setup);
void story_137(bool setup);
void story_139(bool setup);
// story_random_research_spies.cpp: a story spy mission, research material under escort, the
// shape changers' spies.
void story_127(bool setup);
void story_131(bool setup);
void story_138(bool setup);
// story_random_wormholes_epidemics.cpp: the first wormhole passage, low morale, epidemics.
void story_142(bool setup);
void story_144(bool setup);
void story_146(bool setup);
void story_149(bool setup);
void story_150(bool setup);
// story_random_meteor.cpp: the meteor.
void story_151(bool setup);
// story_random_colonies.cpp: events on one of the player's colonies.
void story_152(bool setup);
void story_153(bool setup);
void story_155(bool setup);
void story_156(bool setup);
void story_161(bool setup);
void story_163(bool setup);
void story_164(bool setup);
void story_165(bool setup);
void story_166(bool setup);
void story_169(bool setup);
void story_174(bool setup);
void story_191(bool setup);
// story_random_offers.cpp: offers, services and demands answered through messages.
void story_170(bool setup);
void story_171(bool setup);
void story_172(bool setup);
void story_173(bool setup);
void story_183(bool setup);
void story_185(bool setup);
void story_186(bool setup);
void story_187(bool setup);
void story_188(bool setup);
void story_189(bool setup);
void story_192(bool setup);
void story_199(bool setup);
// story_random_hired_fleets.cpp: the mercenary fleets.
void story_176(bool setup);
void story_177(bool setup);
void story_179(bool setup);
void story_181(bool setup);
void story_182(bool setup);
void story_184(bool setup);
// story_random_ships.cpp: the lent fleet, the improved design, the passing fleet,
// special ship offers.
void story_178(bool setup);
void story_180(bool setup);
void story_190(bool setup);
void story_242(bool setup);

} // namespace randomstory
