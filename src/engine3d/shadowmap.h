// The shadow map of the planet surface view.
#pragma once
#include <cstdint>

#include "engine3d/rotate.h"

extern float shadow_map_scale;
extern float shadow_map_centre[2];
// Draws the casters (render flag 0x400000) seen along the fixed light into the 256 x 256
// picture, copies it into `shadow_map_texture` and gives the receivers (0x800000) their
// coordinates in it.
void render_shadow_map();
void render_shadow_casters(const matrix33& matrix, const float* translation, ModelNode* node, uint32_t flags);
void compute_shadow_coordinates(const matrix33& matrix, const float* translation, ModelNode* node, uint32_t flags);
void copy_surface_to_texture(platform::Surface* surface, TextureSet* texture, int width, int height);
