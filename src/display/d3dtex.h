// Texture sets: one texture with its mip levels from a 24-bit BMP of the data archives, and
// the pixel fix-ups every texture gets before it is used.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display.h"

struct DisplayDriver;
namespace platform {
class RasterDevice;
}

struct TextureLevel {
    platform::Surface* staging_surface = nullptr;
    platform::Surface* texture_surface = nullptr;
    platform::Surface* texture = nullptr; // what the device binds
    int width = 0, height = 0;
    int spare = 0;
};

constexpr int TEXTURE_LEVELS = 16;

struct TextureSet {
    TextureLevel levels[TEXTURE_LEVELS];
    int lowest_built_level = 0, top_built_level = 0;
    int lowest_level_to_build = 0, top_level_to_build = 0;
    uint8_t mipmapped = 0;
    int frame_count = 0;
    uint8_t spare_flag = 0;
    uint8_t video_memory = 0;
    uint8_t colour_keyed = 0;
    int use_count = 0;   // counted up by the models that use the set
    uint8_t discard = 0; // the texture cache drops a set that carries it
    platform::PixelFormat pixel_format{};
    float frame_u_step = 0, frame_v_step = 0;
    std::vector<float> frame_origins; // frame count pairs (u, v)
};

void texture_set_init(TextureSet* set);
int texture_set_load(TextureSet* set, DisplayDriver* ddraw, platform::RasterDevice* device, const char* name,
                     int mipmapped, int frame_count, int spare_flag, int stage);
void texture_set_release(TextureSet* set);
// The pixels of a BMP file as 24-bit rows from the top (3 bytes a pixel, no padding); false
// with a log line for a file that is not a sound picture.
bool read_bmp_pixels(const std::vector<uint8_t>& file, const char* name, std::vector<uint8_t>& pixels, int* width,
                     int* height);
void downsample_rgb24(uint8_t* pixels, int width, int height, int row_length);
void surface_alpha_from_colour(platform::Surface* surface);
void surface_set_opaque(platform::Surface* surface);
