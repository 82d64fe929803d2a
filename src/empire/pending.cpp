// Diplomacy, espionage and trade operations whose modules are not built yet.
#include "empire/diplomac.h"
#include "empire/spy.h"
#include "empire/trade.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"

// No diplomacy screen to animate yet.
void animate_diplomacy_screen() {}
