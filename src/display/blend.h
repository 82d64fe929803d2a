// Additive blending with saturation, and the screen snapshot pictures (image slots 52 to 54).
#pragma once
#include <cstdint>

void blend_add_call(void* buffer, int pitch, int x, int y, int blue, int green, int red);
void blend_add_pixel(int bytes_per_pixel, void* pixels, int row_width, int x, int y, int blue, int green, int red);
void blend_add_rect(int bytes_per_pixel, void* pixels, const uint8_t* source, int count, int rows);
// Image slot 51 + n becomes a copy of the back buffer (n from 1 to 3).
void create_work_surface(int n);
