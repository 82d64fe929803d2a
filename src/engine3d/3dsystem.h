// 3D engine services called at start-up.
#pragma once
#include "engine3d/models.h"
#include "engine3d/scene.h"
