// World operations of the game-mode and goal stories: the lost game, a planet's info string,
// an empire's centre and game infos with texts of their own.
#include "story/story_modes.h"
#include "story/story_world.h"

#include "empire/diplomac.h"
#include "gamestate/empires.h"
#include "gamestate/endgame.h"
#include "gamestate/infos.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "shell/routines.h"
#include "shell/strtab.h"
#include "shell/vocab.h"

void story_game_over()
{
    story_log("Game over for empire %d", story_empire());
    empire_defeated(story_empire());
}

void add_planet_info_string(int32_t planet_id, int story)
{
    int p = planet_id > 0 ? st_bSearch(planet_id, 0) : (-planet_id >= 1 && -planet_id <= HanyBolygo ? -planet_id : 0);
    if (!p) {
        StoryErrorFlag = 1;
        return;
    }
    StoryErrorFlag = 0;
    reveal_planet_to_all(-p);
    BolygoTipus& planet = Bolygok[p];
    // Every player of a network game sees what the story shows; each machine would otherwise
    // reveal the planet to its own player only and the machines would part.
    for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) {
        if (multiplayer_game ? !human_player_empire(e) : e != story_empire()) continue;
        int owner = planet.pTulaj;
        if (owner != 0 && owner != e && owner <= 18 && !BirodalomIsmeri[e][owner]) {
            if (!multiplayer_game) get_or_add_contact(owner, 0);
            BirodalomIsmeri[e][owner] = 1;
        }
        if (planet.pFelderites[e] <= 0) planet.pFelderites[e] = 1;
    }
    if (planet_id > 0) {
        if (info_string_index(-planet_id) > 0)
            BolygoInfoAdd(p, -planet_id, false);
        else
            log_print(5, "InfoString identifier missing: %d", -planet_id);
    }
    if (story == -1) story = planet_id / 10;
    if (story != 0) add_ozonviz(2, p * 65536 + (planet_id & 0xffff), story);
}

void get_empire_planet_centroid(float& x, float& y, int empire)
{
    float sx = 0, sy = 0;
    int n = 0;
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (Bolygok[p].pTulaj != empire || !planet_known(p)) continue;
        sx += Bolygok[p].px;
        sy += Bolygok[p].py;
        ++n;
    }
    x = n ? sx / static_cast<float>(n) : 0;
    y = n ? sy / static_cast<float>(n) : 0;
}

void add_story_game_info_text(int32_t id, const std::vector<TextArg>& args, int value, int story)
{
    add_story_game_info(id, 0, 0, 0, value, story);
    for (int k = 0; k < GameInfoMut; ++k) {
        int def = active_game_infos[k].definition;
        if (def >= 0 && def < game_info_def_count && game_info_defs[def].azon == id)
            active_game_infos[k].text = format_game_text(game_info_defs[def].text, args);
    }
}
