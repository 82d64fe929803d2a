// 2D drawing: text, pictures and the back buffer's pixels.
#pragma once
#include <cstdint>

// Bitmap-font text at virtual (x, y).
void KiirStr(const char* text, int x, int y, int hossz, int meret, int flags, int colour);
// Locks the back buffer and publishes its pixels; false (nothing published) on failure.
bool lock_back_buffer();
void unlock_back_buffer();
// With the back buffer locked: the pixel at (x, y) as 0x00BBGGRR.
uint32_t read_screen_pixel(int x, int y);
// Width and height of the display mode.
int display_width();
int display_height();
// Image slots: load, free, draw a region (virtual units unless pixel_flag; key_flag: black is transparent).
void load_image(int slot);
void unload_image(int slot);
void draw_image(int slot, int src_x, int src_y, int x, int y, int width, int height, int pixel_flag,
                int key_flag, uint32_t tint);
// Per input step: cross-fades and sparks of the shared screen layers.
void update_fades();
