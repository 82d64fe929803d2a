// Planet surface services called at start-up.
#pragma once

void register_soldier_speech();
void load_terrain_catalogue();
