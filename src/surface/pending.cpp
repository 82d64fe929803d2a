// Planet surface start-up before subsystem 10 is built.
#include "surface/colony3d.h"

void register_soldier_speech() {}
void load_terrain_catalogue() {}
