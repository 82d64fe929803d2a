/*
 * Holds the state kept per empire, looks up an empire's race with 0 for a number out of range, and
 * saves or loads the standings as one block.
 */
#include "gamestate/empires.h"

int32_t ProgramPlayers2 = 18;
int32_t CampaignNumber = 0;
uint8_t PlayerFaj[19] = {};
uint8_t BirodalomEl[19] = {};
float BirodalomEro[19] = {};
int32_t BirodalomHanyBolygo[19] = {};

#include "empire/diplomac.h"
#include "empire/mi.h"
#include "empire/trade.h"
#include "gamestate/endgame.h"
#include "gamestate/galaxy.h"
#include "gamestate/save.h"

int empire_race(int empire) { return empire_in_range(empire) ? PlayerFaj[empire] : 0; }

// The empires' standings that the computer players, the relations and the market keep.
bool serialise_empire_standings(int mode)
{
    // The sizes are part of the saved layout: 19 entries of 4 bytes make 76, 19 by 19 single bytes
    // 361, and 19 by 19 entries of 4 bytes 1444. So is the order of the arrays below.
    static_assert(sizeof BirodalomEro == 76 && sizeof empire_fleet_strength == 76 && sizeof BirodalomHanyBolygo == 76);
    static_assert(sizeof BirodalomEl == 19 && sizeof BirodalomVisszaSzamlalas == 76 && sizeof BirodalomIsmeri == 361);
    static_assert(sizeof WarDelay == 1444 && sizeof empire_war_situation == 76);
    // The story's discount on market offers is not kept: 0.
    return serialise_values(mode, BirodalomEro, empire_fleet_strength, BirodalomHanyBolygo, BirodalomEl,
                            BirodalomVisszaSzamlalas, BirodalomIsmeri, WarDelay, empire_war_situation,
                            story_offer_countdown) &&
           serialise_zeros(4, mode);
}
