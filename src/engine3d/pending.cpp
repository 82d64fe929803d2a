// 3D engine start-up before subsystem 4 is built.
#include "engine3d/3dsystem.h"

void create_root_scene() {}
