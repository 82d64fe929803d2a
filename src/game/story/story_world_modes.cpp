// World operations of the game-mode and goal stories: the lost game and game infos with texts
// of their own.
#include "story/story_modes.h"
#include "story/story_world.h"

#include "empire/diplomac.h"
#include "gamestate/empires.h"
#include "gamestate/endgame.h"
#include "gamestate/infos.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "base/routines.h"
#include "base/strtab.h"
#include "base/vocab.h"

void story_game_over()
{
    story_log("Game over for empire %d", story_empire());
    empire_defeated(story_empire());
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
