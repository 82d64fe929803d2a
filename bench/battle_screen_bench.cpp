// A whole space battle frame as the player meets it (played_game.h): the sample's slot 7, its
// fleet at the computer planet, a second after "Start battle" - the ships on their way, the
// planet and its guns, the shots, the grid and the markers, the overlays and the radar - at
// 1024x768 and 1280x1024 with the raster's own thread count.
#include <benchmark/benchmark.h>

#include "played_game/played_game.h"

namespace {

const bool registered = (played_game::register_drawn_rows("BattleFrame/Slot7", "SpaceBattle"), true);

} // namespace

BENCHMARK_MAIN();
