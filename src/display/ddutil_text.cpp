// Bitmap-font text: every text of the game, one draw call per text.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "display/ddutil.h"
#include "display/grafika.h"
#include "display/render_state.h"
#include "platform/raster.h"
#include "base/vocab.h"
#include "base/routines.h"

using namespace platform;

// Indexed by meret % 8; KiirStr accepts only 1 to 4, so row 0 is a filler. The last number is the
// cells per row of the 256-pixel-wide font texture: 42 cells of 6 pixels take up 252. The sizes
// lie below one another, starting at rows 0, 24, 62 and 126.
const FontSize font_sizes[5] = {
    {0, 0, 0, 0, 0, 1}, {6, 5, 6, 6, 0, 42}, {6, 7, 6, 8, 24, 42}, {8, 10, 8, 10, 62, 32}, {12, 12, 12, 12, 126, 21},
};

// The position in this table is the cell number in the font picture, the value the character byte
// drawn there. For a byte listed more than once the last position counts, since build_glyph_map
// overwrites earlier ones.
const uint8_t glyph_order_default[GLYPH_COUNT] = {
    0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52,
    0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A,
    0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x3F, 0x21,
    0x28, 0x29, 0x27, 0x22, 0x2B, 0x2D, 0x3A, 0x3B, 0x2E, 0x2C, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38,
    0x39, 0x30, 0x25, 0x26, 0x20, 0x2F, 0xDF, 0x20, 0xC4, 0xD6, 0xDC, 0xE4, 0xF6, 0xFC, 0xDF, 0xEA, 0xE9, 0xE8,
    0xE0, 0xC9, 0xC5, 0xE7, 0xC7, 0xF4, 0xFB, 0xF9, 0xF2, 0xEC, 0xE1, 0xF3, 0xF1, 0xD1, 0xA1, 0xBF, 0xFA, 0xED,
    0xCD, 0xD3, 0xF3, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x23, 0x40, 0x2A, 0x3C, 0x3E, 0x5F, 0x24, 0x01, 0x02, 0x03,
    0x04, 0x05, 0xE2, 0xE5, 0xEB, 0xEF, 0xEE, 0xFF, 0xA2, 0xC0, 0xC1, 0xC2, 0xC3, 0xC8, 0xCA, 0xCB, 0xCC, 0xCE,
    0xCF, 0xD0, 0xD2, 0xD4, 0xD5, 0xD9, 0xDA, 0xDB, 0xDD, 0xDE, 0xE3, 0xE6, 0xF0, 0xF5, 0xFD, 0xFE, 0x9C, 0x8C,
};

namespace {
// The Hungarian order differs from the default in eight positions.
std::array<uint8_t, GLYPH_COUNT> make_hungarian_order()
{
    std::array<uint8_t, GLYPH_COUNT> o;
    std::copy(glyph_order_default, glyph_order_default + GLYPH_COUNT, o.begin());
    for (auto [pos, byte] : {std::pair{96, 0x7C},
                             {111, 0xD5},
                             {112, 0xF5},
                             {113, 0xDB},
                             {114, 0xFB},
                             {148, 0x7C},
                             {151, 0x7C},
                             {157, 0x7C}})
        o[size_t(pos)] = uint8_t(byte);
    return o;
}
const std::array<uint8_t, GLYPH_COUNT> hungarian_order = make_hungarian_order();
} // namespace

const uint8_t* const glyph_order_hungarian = hungarian_order.data();

// Maps a character byte to its cell. It is built at the first text and depends on LanguageId at
// that moment, so a change of language takes effect only once glyph_map_built is false again.
uint8_t glyph_map[256];
bool glyph_map_built = false;
ImageTile font_tile;

namespace {

// The blank cell that bytes outside the font's order draw.
constexpr uint8_t NO_GLYPH_CELL = 76;

void build_glyph_map()
{
    // Every byte starts as the blank cell, so those missing from the order need no check while
    // drawing.
    std::memset(glyph_map, NO_GLYPH_CELL, sizeof glyph_map);
    const uint8_t* order = LanguageId == 4 ? glyph_order_hungarian : glyph_order_default;
    for (int i = 0; i < GLYPH_COUNT; ++i) glyph_map[order[i]] = uint8_t(i);
    glyph_map_built = true;
}

constexpr int FONT_SLOT = 84;

} // namespace

// Replaces each byte the font cannot show with a question mark, keeping the length. A null text
// gives an empty string.
std::string with_font_glyphs(const char* text)
{
    if (!glyph_map_built) build_glyph_map();
    std::string out = text ? text : "";
    // The cast below matters because char may be signed, and a byte above 127 would give a
    // negative index.
    for (char& c : out)
        if (c != ' ' && glyph_map[uint8_t(c)] == NO_GLYPH_CELL) c = '?';
    return out;
}

// Aligns and clips the text in virtual units, then gathers one quad per visible glyph and sends
// them in a single call. The low two bits of flags choose the alignment and 8 turns on clipping.
// Colour 0 returns even before the null check.
void KiirStr(const char* text, int x, int y, int hossz, int meret, int flags, int colour)
{
    if (colour == 0) return;
    if (!text) fatal_error("NULL pointer in KiirStr, (x, y)=(%d, %d), meret=%d", x, y, meret % 8);
    if (text[0] == 0 || colour < 0 || colour > 42) return;
    const int length = int(std::strlen(text));
    if (hossz == 0) hossz = length;
    if (intensity_percent == 0) return;
    const int size = meret % 8;
    if (!(1 <= size && size <= 4)) assertion_failed(__FILE__, __LINE__, "1<=meret && meret<=4");
    if (!glyph_map_built) build_glyph_map();
    // The limit protects three arrays: buffer holds 199 characters and a terminator, and v and idx
    // have room for 199 quads.
    if (hossz >= 200) return;

    const FontSize& fs = font_sizes[size];
    const int adv = fs.advance;
    int n = length < hossz ? length : hossz;
    char buffer[200];
    std::memcpy(buffer, text, size_t(n));
    buffer[n] = 0;
    int count = hossz;
    // With hossz 10, four characters and an advance of 6, case 3 centres on x by moving 12 left,
    // case 1 centres in the field by moving 18 right, and case 2 aligns right by moving 36.
    // Otherwise count stays at hossz and the drawing loop stops at the terminator.
    switch (flags & 3) {
    case 3:
        x -= (n * adv) / 2;
        count = n;
        break;
    case 1:
        if (hossz > n) x += ((hossz - n) * adv) / 2, count = n;
        break;
    case 2:
        if (hossz > n) x += (hossz - n) * adv, count = n;
        break;
    default: break;
    }
    const char* chars = buffer;
    // Drops only glyphs wholly outside the clip rectangle; one that crosses an edge stays. With L
    // = 20 and 6-unit glyphs from x = 0, three go and the one covering 18 to 23 is kept.
    if (flags & 8) {
        const int L = pixel_to_virtual_x(clip_rect.left), R = pixel_to_virtual_x(clip_rect.right);
        const int T = pixel_to_virtual_y(clip_rect.top), B = pixel_to_virtual_y(clip_rect.bottom);
        int end = x + adv * count - 1;
        while (count > 0) {
            if (x + adv - 1 < L) {
                ++chars; // the first glyph lies wholly left of the clip
                x += adv;
                --count;
                continue;
            }
            while (count > 0 && end - adv + 1 > R) {
                --count;
                end -= adv;
            }
            break;
        }
        if (end < L || x > R || y + fs.height - 1 < T || y > B) return;
    }

    if (!d3d_device) return;
    // The font texture is made once and kept. Releasing font_tile clears the pointer, and the next
    // text loads it again. The final 1 makes black transparent.
    if (!font_tile.texture) {
        load_image(FONT_SLOT);
        if (!image_slots[FONT_SLOT].loaded || !image_slots[FONT_SLOT].surface) return;
        load_bitmap_tiles(image_slots[FONT_SLOT].surface, 0, 0, 256, 256, &font_tile, 1);
    }
    set_texture_surface_cached(font_tile.texture);
    set_additive_quad_states(0, 0);
    set_stage0_state_cached(D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    // Point sampling keeps the glyph edges sharp and neighbouring cells from bleeding in.
    set_stage0_state_cached(D3DTSS_MINFILTER, D3DTFN_POINT);
    set_stage0_state_cached(D3DTSS_MAGFILTER, D3DTFG_POINT);
    // Dithering is switched past the state cache and back on at the end, so no return may come
    // between the two calls.
    d3d_device->set_render_state(D3DRENDERSTATE_DITHERENABLE, 0);

    const uint32_t c = 0xFF000000u | palette_rgb(colour);
    const int W = display_width, H = display_height;
    // The glyph size is rounded once, so all glyphs of a text are equally large: 12 units at 1024
    // pixels across give 19. Positions are rounded one by one below, so rounding errors do not add
    // up along the line.
    const float w = float(int64_t(adv) * (W - 1) / 639), h = float(int64_t(fs.height) * (H - 1) / 479);
    TLVertex v[4 * 199];
    uint16_t idx[6 * 199];
    int quads = 0;
    for (int p = 0; p < count && chars[p] != 0; ++p, x += adv) {
        const uint8_t ch = uint8_t(chars[p]);
        // A space needs no quad, but the loop header still advances x.
        if (ch == 0x20) continue;
        const int g = glyph_map[ch];
        const float X = float(int64_t(x) * (W - 1) / 639), Y = float(int64_t(y) * (H - 1) / 479);
        // At size 1, cell 50 lies in column 8 of row 1, because 42 cells fill a row; its corner is
        // at texel (48, 6).
        float ul = float((g % fs.per_row) * fs.cell_width) / 256.0f;
        float vt = float(fs.top_row + (g / fs.per_row) * fs.cell_height) / 256.0f;
        float ur = ul + float(adv) / 256.0f, vb = vt + float(fs.height) / 256.0f;
        // The same texel-centre correction as in draw_image, here with 1/512 as half a texel of
        // the 256-pixel texture.
        if (half_texel_offset) {
            if (w > 1) ur = ul + w * ((float(adv) - 1) / (w - 1)) / 256.0f;
            if (h > 1) vb = vt + h * ((float(fs.height) - 1) / (h - 1)) / 256.0f;
            ul += 1.0f / 512, vt += 1.0f / 512, ur += 1.0f / 512, vb += 1.0f / 512;
        }
        TLVertex* q = v + 4 * quads;
        q[0] = {X, Y, 0.5f, 0.5f, c, 0, ul, vt};
        q[1] = {X + w, Y, 0.5f, 0.5f, c, 0, ur, vt};
        q[2] = {X, Y + h, 0.5f, 0.5f, c, 0, ul, vb};
        q[3] = {X + w, Y + h, 0.5f, 0.5f, c, 0, ur, vb};
        const uint16_t k = uint16_t(4 * quads);
        uint16_t* ix = idx + 6 * quads;
        ix[0] = k, ix[1] = uint16_t(k + 1), ix[2] = uint16_t(k + 2), ix[3] = uint16_t(k + 1), ix[4] = uint16_t(k + 2),
        ix[5] = uint16_t(k + 3);
        ++quads;
    }
    frame_stats.other_faces += 2 * quads;
    begin_scene_once();
    if (quads > 0)
        check_dd_result(d3d_device->draw_indexed_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, uint32_t(4 * quads),
                                                           idx, uint32_t(6 * quads),
                                                           D3DDP_DONOTUPDATEEXTENTS | D3DDP_DONOTLIGHT),
                        "ddutil", __LINE__);
    d3d_device->set_render_state(D3DRENDERSTATE_DITHERENABLE, 1);
}
