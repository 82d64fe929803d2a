// Planet surface start-up before subsystem 10 is built.
#include "surface/colony3d.h"

void register_soldier_speech() {}
// Stand-ins for the surface view until it lands: nothing is shown.
#include "surface/colony3d.h"

void add_screen_particle(float, float, float, float, float, float, int, int, int, int, float, int, void*) {}
void add_building_to_view(int, const void*) {}
void remove_building_from_view(int, int, int, int) {}
void release_building_stands(int, int) {}

// The building model table comes with the surface view: no building has a model name yet.
std::string_view building_model_name(int, bool) { return {}; }
