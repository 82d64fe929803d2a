// A display mode brought up on surfaces alone, and pixel access for the display tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "display/bmp.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "display/render_state.h"
#include "platform/display.h"
#include "test_support.h"

struct TestDisplay {
    TestDisplay(int w, int h, int bpp)
    {
        ok = set_display_mode(w, h, bpp);
        if (ok && bpp <= 16) compute_channel_layout(back_buffer->format, channel_layout);
        intensity_percent = 100;
        quad_layer = 1;
        flat_quad_count = 0;
    }
    ~TestDisplay()
    {
        end_scene();
        release_display_objects(1);
    }
    // The pixel as 0x00RRGGBB.
    static uint32_t px(int x, int y)
    {
        uint32_t v;
        platform::surface_read_argb(back_buffer, x, y, 1, 1, &v, 1);
        return v & 0x00FFFFFFu;
    }
    static void clear(uint32_t rgb)
    {
        platform::surface_fill(back_buffer, nullptr, platform::pack_argb(back_buffer->format, rgb));
    }
    bool ok = false;
};

// The 256x256 font picture with the cell of glyph g, in every size, filled by colour(g).
template <class Colour>
std::vector<uint32_t> font_picture_cells(Colour colour)
{
    std::vector<uint32_t> font(256 * 256, 0);
    for (int size = 1; size <= 4; ++size) {
        const FontSize& fs = font_sizes[size];
        for (int g = 0; g < GLYPH_COUNT; ++g) {
            int cx = (g % fs.per_row) * fs.cell_width, cy = fs.top_row + (g / fs.per_row) * fs.cell_height;
            for (int y = 0; y < fs.height; ++y)
                for (int x = 0; x < fs.advance; ++x) font[size_t(cy + y) * 256 + size_t(cx + x)] = colour(g);
        }
    }
    return font;
}

// The font picture of font_picture_cells(colour) written as a 24-bit bitmap file.
template <class Colour>
void write_font_picture(const std::string& file, Colour colour)
{
    std::vector<uint32_t> font = font_picture_cells(colour);
    std::vector<uint8_t> bmp = bmp_encode_rgb24(256, 256, font.data(), 256);
    ot2test::write_file(file, std::string(bmp.begin(), bmp.end()));
}
