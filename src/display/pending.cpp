// Display services of the shared screen layers, panels and blending whose code is being
// written; each does nothing yet, so callers keep running.
#include "display/blend.h"

void blend_add_call(void*, int, int, int, int, int, int) {}
void blend_add_pixel(int, void*, int, int, int, int, int, int) {}
void blend_add_rect(int, void*, const uint8_t*, int, int) {}
void create_work_surface(int) {}
