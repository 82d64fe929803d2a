// A flat square mesh for the scene query and shadow tests.
#pragma once
#include "engine3d/scene.h"

#include <cstdint>

// A square of half-side `half` in the model plane x = 0, as two triangles.
inline XVOStruct* wall_mesh(float half)
{
    XVOStruct* m = alloc_mesh(4, 2, 0, 0, 0, 0);
    m->hp = m->hv = 4;
    m->hf = 2;
    const float p[4][3] = {{0, -half, -half}, {0, half, -half}, {0, half, half}, {0, -half, half}};
    for (int i = 0; i < 4; ++i) m->vertices[i].x = p[i][0], m->vertices[i].y = p[i][1], m->vertices[i].z = p[i][2];
    const uint16_t f[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 3; ++i) m->faces[k].vertex[i] = f[k][i];
    return m;
}
