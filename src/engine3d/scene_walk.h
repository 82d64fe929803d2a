// The walk of the scene queries and the shadow map: boxes placed as the renderer places them,
// from a model-to-world matrix and translation, without the camera and without animation keys.
#pragma once
#include "engine3d/scene.h"

// Calls visit(M', T', child, flags) for every shown box of the container that holds a model:
// a relative box gets T' = M × position + T and M' = M · combined, an absolute box its own
// combined matrix and position; flags are the box's own outside its mask, the parent's inside.
template <class Visit>
void walk_shown_boxes(const matrix33& m, const float* t, XVBStruct* container, uint32_t flags, Visit visit)
{
    for (int i = 0; i < container->hanybox(); ++i) {
        const BoxType& b = container->boxes[size_t(i)];
        if (b.hidden || !b.model) continue;
        const uint32_t box_flags = (b.flags & ~b.mask) | (b.mask & flags);
        matrix33 child_m;
        float child_t[4];
        if (b.relative) {
            Vector3 p;
            matrix_transform_vector(Vector3{b.position[0], b.position[1], b.position[2]}, p, m);
            child_t[0] = p.x + t[0], child_t[1] = p.y + t[1], child_t[2] = p.z + t[2], child_t[3] = t[3];
            matrix_multiply(b.combined, m, child_m);
        } else {
            child_m = b.combined;
            child_t[0] = b.position[0], child_t[1] = b.position[1], child_t[2] = b.position[2], child_t[3] = b.w;
        }
        visit(child_m, child_t, b.model, box_flags);
    }
}

// A vertex of a mesh placed by M and T.
inline Vector3 place_vertex(const matrix33& m, const float* t, const VertType& v)
{
    Vector3 r;
    matrix_transform_vector(Vector3{v.x, v.y, v.z}, r, m);
    return {r.x + t[0], r.y + t[1], r.z + t[2]};
}
