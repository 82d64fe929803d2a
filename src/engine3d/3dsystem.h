// 3D engine services called at start-up.
#pragma once

void create_root_scene();
