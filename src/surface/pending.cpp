// Planet surface start-up before subsystem 10 is built.
#include "surface/colony3d.h"

// Stand-ins for the surface view's effects until they land: nothing is shown.
void add_screen_particle(float, float, float, float, float, float, int, int, int, int, float, int, void*) {}
