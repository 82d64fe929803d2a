// The pictures start-up loads: the bitmap font (four sizes in the font picture's cell layout),
// the mouse cursor sheet and the top-bar brushes of the common sprites; and the display's
// error texts. All drawn here, written with the game's own BMP writer under "screen".
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "archives.h"
#include "display/bmp.h"
#include "display/grafika.h"
#include "mkdata.h"

namespace {

struct Picture {
    int w, h;
    std::vector<uint32_t> px;
    Picture(int width, int height) : w(width), h(height), px(size_t(width) * size_t(height), 0) {}
    void set(int x, int y, uint32_t c)
    {
        if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * size_t(w) + size_t(x)] = c;
    }
    void fill(int x, int y, int fw, int fh, uint32_t c)
    {
        for (int j = 0; j < fh; ++j)
            for (int i = 0; i < fw; ++i) set(x + i, y + j, c);
    }
    void write(const mkdata::Output& out, const char* name) const
    {
        std::vector<uint8_t> file = bmp_encode_rgb24(w, h, px.data(), w);
        out.write_file(std::string("screen/") + name, file.data(), file.size());
    }
};

// 5x7 glyphs, one byte a row from the top, bit 4 the left column.
struct Glyph5x7 {
    char c;
    uint8_t rows[7];
};
// clang-format off
constexpr Glyph5x7 BASE_GLYPHS[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}}, {'b', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E}},
    {'c', {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E}}, {'d', {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}},
    {'e', {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}}, {'f', {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08}},
    {'g', {0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E}}, {'h', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11}},
    {'i', {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E}}, {'j', {0x02, 0x00, 0x06, 0x02, 0x02, 0x12, 0x0C}},
    {'k', {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12}}, {'l', {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'m', {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11}}, {'n', {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11}},
    {'o', {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E}}, {'p', {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10}},
    {'q', {0x00, 0x00, 0x0D, 0x13, 0x0F, 0x01, 0x01}}, {'r', {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}},
    {'s', {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E}}, {'t', {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06}},
    {'u', {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D}}, {'v', {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'w', {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A}}, {'x', {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11}},
    {'y', {0x00, 0x00, 0x11, 0x11, 0x0F, 0x01, 0x0E}}, {'z', {0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}}, {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {'\'', {0x0C, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}}, {'"', {0x0A, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00}},
    {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}}, {';', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
    {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}}, {'&', {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}}, {'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}},
    {'@', {0x0E, 0x11, 0x01, 0x0D, 0x15, 0x15, 0x0E}}, {'*', {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00}},
    {'<', {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}}, {'>', {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}},
    {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}}, {'$', {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04}},
    {'|', {0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    // The five symbols: population, energy, production, and two markers.
    {'\x01', {0x0E, 0x0E, 0x04, 0x1F, 0x04, 0x0A, 0x11}}, {'\x02', {0x02, 0x04, 0x08, 0x1F, 0x02, 0x04, 0x08}},
    {'\x03', {0x1F, 0x15, 0x1F, 0x04, 0x04, 0x04, 0x0E}}, {'\x04', {0x00, 0x0A, 0x1F, 0x1F, 0x0E, 0x04, 0x00}},
    {'\x05', {0x04, 0x15, 0x0E, 0x1F, 0x0E, 0x15, 0x04}},
    // Letters of their own in the code page.
    {'\xDF', {0x0C, 0x12, 0x12, 0x1C, 0x12, 0x12, 0x1C}}, {'\xE6', {0x00, 0x00, 0x1A, 0x05, 0x1F, 0x14, 0x1B}},
    {'\x9C', {0x00, 0x00, 0x1A, 0x15, 0x17, 0x14, 0x1B}}, {'\x8C', {0x0F, 0x14, 0x14, 0x17, 0x14, 0x14, 0x0F}},
    {'\xD0', {0x1C, 0x12, 0x11, 0x1D, 0x11, 0x12, 0x1C}}, {'\xF0', {0x06, 0x0C, 0x02, 0x0F, 0x11, 0x11, 0x0E}},
    {'\xDE', {0x10, 0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10}}, {'\xFE', {0x10, 0x10, 0x1E, 0x11, 0x1E, 0x10, 0x10}},
    {'\xA2', {0x04, 0x0E, 0x15, 0x14, 0x15, 0x0E, 0x04}}, {'\xA1', {0x04, 0x00, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'\xBF', {0x04, 0x00, 0x04, 0x08, 0x10, 0x11, 0x0E}},
};
// clang-format on

// Accented letters of the code page: the base letter with a mark in its top row (or below).
enum Mark : uint8_t {
    ACUTE = 0x02,
    GRAVE = 0x08,
    CIRCUMFLEX = 0x0E,
    DIAERESIS = 0x0A,
    TILDE = 0x0D,
    RING = 0x04,
    DOUBLE_ACUTE = 0x09,
    CEDILLA = 0xFF
};
struct Accented {
    uint8_t byte;
    char base;
    uint8_t mark;
};
// clang-format off
constexpr Accented ACCENTED[] = {
    {0xC4, 'A', DIAERESIS}, {0xD6, 'O', DIAERESIS}, {0xDC, 'U', DIAERESIS}, {0xE4, 'a', DIAERESIS},
    {0xF6, 'o', DIAERESIS}, {0xFC, 'u', DIAERESIS}, {0xEA, 'e', CIRCUMFLEX}, {0xE9, 'e', ACUTE},
    {0xE8, 'e', GRAVE},     {0xE0, 'a', GRAVE},     {0xC9, 'E', ACUTE},     {0xC5, 'A', RING},
    {0xE7, 'c', CEDILLA},   {0xC7, 'C', CEDILLA},   {0xF4, 'o', CIRCUMFLEX}, {0xFB, 'u', CIRCUMFLEX},
    {0xF9, 'u', GRAVE},     {0xF2, 'o', GRAVE},     {0xEC, 'i', GRAVE},     {0xE1, 'a', ACUTE},
    {0xF3, 'o', ACUTE},     {0xF1, 'n', TILDE},     {0xD1, 'N', TILDE},     {0xFA, 'u', ACUTE},
    {0xED, 'i', ACUTE},     {0xCD, 'I', ACUTE},     {0xD3, 'O', ACUTE},     {0xE2, 'a', CIRCUMFLEX},
    {0xE5, 'a', RING},      {0xEB, 'e', DIAERESIS}, {0xEF, 'i', DIAERESIS}, {0xEE, 'i', CIRCUMFLEX},
    {0xFF, 'y', DIAERESIS}, {0xC0, 'A', GRAVE},     {0xC1, 'A', ACUTE},     {0xC2, 'A', CIRCUMFLEX},
    {0xC3, 'A', TILDE},     {0xC8, 'E', GRAVE},     {0xCA, 'E', CIRCUMFLEX}, {0xCB, 'E', DIAERESIS},
    {0xCC, 'I', GRAVE},     {0xCE, 'I', CIRCUMFLEX}, {0xCF, 'I', DIAERESIS}, {0xD2, 'O', GRAVE},
    {0xD4, 'O', CIRCUMFLEX}, {0xD5, 'O', TILDE},    {0xD9, 'U', GRAVE},     {0xDA, 'U', ACUTE},
    {0xDB, 'U', CIRCUMFLEX}, {0xDD, 'Y', ACUTE},    {0xE3, 'a', TILDE},     {0xF5, 'o', TILDE},
    {0xFD, 'y', ACUTE},
};
// clang-format on

bool base_rows(uint8_t byte, uint8_t rows[7])
{
    for (const Glyph5x7& g : BASE_GLYPHS)
        if (uint8_t(g.c) == byte) {
            std::memcpy(rows, g.rows, 7);
            return true;
        }
    for (const Accented& a : ACCENTED)
        if (a.byte == byte) {
            base_rows(uint8_t(a.base), rows);
            if (a.mark == CEDILLA)
                rows[6] = 0x04;
            else
                rows[0] = a.mark;
            return true;
        }
    std::memset(rows, 0, 7);
    return false;
}

// Draws the 5x7 rows scaled into a gw x gh box at (x, y). The first and last rows and columns
// always land in the box: the small size keeps the letters' feet.
void draw_glyph(Picture& pic, int x, int y, int gw, int gh, const uint8_t rows[7], uint32_t colour)
{
    for (int j = 0; j < gh; ++j) {
        const int r = gh > 1 ? j * 6 / (gh - 1) : 0;
        for (int i = 0; i < gw; ++i) {
            const int c = gw > 1 ? i * 4 / (gw - 1) : 0;
            if (rows[r] & (0x10 >> c)) pic.set(x + i, y + j, colour);
        }
    }
}

// Glyphs drawn for five rows: the digits and the dollar sign (the rule of five_rows would blur
// 2, 3, 6 and 9 and turn the dollar into a cross).
struct SmallGlyph {
    char c;
    uint8_t rows[5];
};
constexpr SmallGlyph SMALL_GLYPHS[] = {
    {'0', {0x0E, 0x13, 0x15, 0x19, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x0E}}, {'2', {0x1E, 0x01, 0x0E, 0x10, 0x1F}},
    {'3', {0x1E, 0x01, 0x06, 0x01, 0x1E}}, {'4', {0x12, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x1E}},
    {'6', {0x0E, 0x10, 0x1E, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x04}}, {'8', {0x0E, 0x11, 0x0E, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x0F, 0x01, 0x0E}}, {'$', {0x0F, 0x14, 0x0E, 0x05, 0x1E}},
};

// Size 1 is five rows high: a glyph of seven rows keeps five of them. Rows that repeat their
// neighbour go first (the middle ones before the outer), then the row above the foot and the
// second; a glyph of five rows or fewer keeps them all, small letters standing on the foot,
// marks at the top and signs around the middle. Scaling the seven rows instead lost the top
// of every small letter.
void five_rows(uint8_t byte, const uint8_t rows[7], uint8_t out[5])
{
    for (const SmallGlyph& g : SMALL_GLYPHS)
        if (uint8_t(g.c) == byte) {
            std::memcpy(out, g.rows, 5);
            return;
        }
    int first = 0, last = 6;
    while (first < 6 && rows[first] == 0) ++first;
    while (last > first && rows[last] == 0) --last;
    std::vector<uint8_t> kept(rows + first, rows + last + 1);
    while (kept.size() > 5) {
        const int n = int(kept.size()), middle = (n - 1) / 2;
        int drop = -1;
        for (int d = 0; d <= middle && drop < 0; ++d)
            for (int i : {middle - d, middle + d})
                if (drop < 0 && i >= 1 && i <= n - 1 && kept[size_t(i)] == kept[size_t(i - 1)]) drop = i;
        if (drop < 0) drop = n == 7 ? 5 : 1;
        kept.erase(kept.begin() + drop);
    }
    const int n = int(kept.size());
    const int top = last == 6 ? 5 - n : first == 0 ? 0 : (5 - n) / 2;
    std::memset(out, 0, 5);
    for (int i = 0; i < n; ++i) out[top + i] = kept[size_t(i)];
}

Picture font_picture()
{
    Picture pic(256, 256);
    // Glyph box per size (inside the advance x height cell, a column of space on the right).
    const int glyph_w[5] = {0, 5, 5, 6, 9}, glyph_h[5] = {0, 5, 7, 8, 10};
    for (int size = 1; size <= 4; ++size) {
        const FontSize& fs = font_sizes[size];
        for (int g = 0; g < GLYPH_COUNT; ++g) {
            uint8_t rows[7];
            const uint8_t byte = glyph_order_default[g];
            if (byte == 0x20 || !base_rows(byte, rows)) continue; // blank cells stay black
            const int cx = (g % fs.per_row) * fs.cell_width, cy = fs.top_row + (g / fs.per_row) * fs.cell_height;
            if (size == 1) {
                uint8_t small[5];
                five_rows(byte, rows, small);
                for (int j = 0; j < 5; ++j)
                    for (int i = 0; i < 5; ++i)
                        if (small[j] & (0x10 >> i)) pic.set(cx + i, cy + j, 0xFFFFFF);
            } else {
                draw_glyph(pic, cx, cy, glyph_w[size], glyph_h[size], rows, 0xFFFFFF);
            }
        }
    }
    return pic;
}

// Ten cursor pictures of 20 x 20 across, forty animation steps down.
Picture cursor_picture()
{
    Picture pic(200, 800);
    for (int step = 0; step < 40; ++step) {
        const int glow = 160 + int(95.0 * (0.5 + 0.5 * std::sin(step * 2 * 3.14159265 / 40)));
        const uint32_t c = uint32_t(glow) << 16 | uint32_t(glow) << 8 | 0xFF;
        for (int kind = 0; kind < 10; ++kind) {
            const int ox = kind * 20, oy = step * 20;
            if (kind < 2) {
                // An arrow with its tip at the top-left corner (hot spot 0); kind 1 is the same
                // arrow, as it is the pointer over most zones and where no zone lies.
                for (int y = 0; y < 12; ++y)
                    for (int x = 0; x <= y * 2 / 3; ++x)
                        pic.set(ox + x, oy + y, (x == 0 || x == y * 2 / 3 || y == 11) ? 0xFFFFFF : c);
                for (int t = 0; t < 6; ++t) pic.set(ox + 4 + t / 2, oy + 10 + t, 0xFFFFFF);
            } else {
                // Target marks around the centre (hot spot 10).
                const uint32_t tint = uint32_t(kind * 25) << 16;
                for (int a = 0; a < 8; ++a) {
                    pic.set(ox + 10, oy + 2 + a / 2, c ^ tint);
                    pic.set(ox + 10, oy + 17 - a / 2, c ^ tint);
                    pic.set(ox + 2 + a / 2, oy + 10, c ^ tint);
                    pic.set(ox + 17 - a / 2, oy + 10, c ^ tint);
                }
                const int r = 3 + (step + kind) % 4;
                for (int d = 0; d < 32; ++d) {
                    double t = d * 2 * 3.14159265 / 32;
                    pic.set(ox + 10 + int(std::lround(r * std::cos(t))), oy + 10 + int(std::lround(r * std::sin(t))),
                            c);
                }
            }
        }
    }
    return pic;
}

void bevel_box(Picture& pic, int x, int y, int w, int h, uint32_t face, uint32_t light, uint32_t dark)
{
    pic.fill(x, y, w, h, face);
    pic.fill(x, y, w, 1, light);
    pic.fill(x, y, 1, h, light);
    pic.fill(x, y + h - 1, w, 1, dark);
    pic.fill(x + w - 1, y, 1, h, dark);
}

// The pause button and the three speed buttons, sprites 1008 to 1011 (the one that is on) and
// 1012 to 1019 (the others): two bars for the pause, one to three arrowheads for the speeds, lit
// on a bright face when on, dim on a dark one when off.
void speed_button(Picture& pic, const SpriteRecord& s, int kind, bool on)
{
    const uint32_t face = on ? 0x3C8CC8 : 0x14202C, symbol = on ? 0xFFFFFF : 0x506478;
    bevel_box(pic, s.src_x, s.src_y, s.width, s.height, face, on ? 0xC0F0FF : 0x405060, 0x081018);
    const int top = s.src_y + 5, height = s.height - 10;
    if (kind == 0) {
        const int x = s.src_x + s.width / 2;
        pic.fill(x - 3, top, 2, height, symbol);
        pic.fill(x + 1, top, 2, height, symbol);
        return;
    }
    // Arrowheads of `height` rows pointing right, 5 pixels apart, centred in the button.
    const int span = 5 * kind - 1, left = s.src_x + (s.width - span) / 2;
    for (int k = 0; k < kind; ++k)
        for (int row = 0; row < height; ++row) {
            const int reach = std::min(std::min(row, height - 1 - row) + 1, 4);
            pic.fill(left + 5 * k, top + row, reach, 1, symbol);
        }
}

// The top-bar strip and the buttons of the common sprites 1001 to 1019, at their places.
Picture brushes_picture()
{
    Picture pic(640, 80);
    for (int x = 0; x < 640; ++x) {
        const uint32_t v = uint32_t(40 + (x * 40) / 640);
        for (int y = 0; y < 20; ++y) pic.set(x, y, (v + uint32_t(y)) << 8 | (v + 2 * uint32_t(y)));
    }
    pic.fill(0, 19, 640, 1, 0x2060A0);
    for (int n = 1; n < COMMON_SPRITE_COUNT; ++n) {
        const SpriteRecord& s = common_sprites[n];
        if (s.width == 0 || s.width == 640 || (n >= 8 && n <= 19)) continue;
        const int frames = s.frames_per_row;
        for (int f = 0; f < frames; ++f) {
            const uint32_t face = f == 0 ? 0x204870 : (f == 1 ? 0x306898 : 0x182838);
            bevel_box(pic, s.src_x + f * s.step_x, s.src_y, s.width, s.height, face, 0x80B0E0, 0x102030);
            pic.fill(s.src_x + f * s.step_x + s.width / 2 - 1, s.src_y + 4, 3, s.height - 8, 0xC0E0FF);
        }
    }
    // Last: sprites 1001 and 1002 (not drawn by the game) take their frames from the same place.
    for (int n = 8; n <= 19; ++n) speed_button(pic, common_sprites[n], (n - 8) % 4, n <= 11);
    return pic;
}

} // namespace

bool mkdata::glyph_rows(uint8_t byte, uint8_t rows[7]) { return base_rows(byte, rows); }

MKDATA_WRITER("display pictures", 150)
{
    font_picture().write(out, "CHARSET.BMP");
    cursor_picture().write(out, "MOUSE.BMP");
    brushes_picture().write(out, "BRUSHOK.BMP");
    mkdata::add_game_text(17, 1, 1, "The display driver cannot be started.");
    mkdata::add_game_text(17, 1, 3, "No display driver named \"%s\" was found. Please re-run SETUP!");
    mkdata::add_game_text(17, 1, 5, "The display mode of the set-up file cannot be set. Please re-run SETUP!");
}
