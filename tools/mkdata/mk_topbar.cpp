// The top bar's texts (tooltips of its zones, the new-message line, the empire warning, the
// research list) and the second picture of the designer screen, which the top bar loads
// while that screen is shown.
#include <cstdint>
#include <string>
#include <vector>

#include "archives.h"
#include "display/bmp.h"
#include "mkdata.h"

namespace {

// A panel sheet: a dark blue gradient with bevelled cells, a different tint per screen.
std::vector<uint8_t> panel_sheet(int width, int height, uint32_t tint)
{
    std::vector<uint32_t> px(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t v = uint32_t(24 + (y * 48) / height);
            uint32_t c = (v / 3) << 16 | (v / 2 + 8) << 8 | v;
            const int cx = x % 64, cy = y % 32;
            if (cx == 0 || cy == 0)
                c = 0x6090C0;
            else if (cx == 63 || cy == 31)
                c = 0x101828;
            px[size_t(y) * size_t(width) + size_t(x)] = c ^ tint;
        }
    return bmp_encode_rgb24(width, height, px.data(), width);
}

struct Text {
    int section, entry;
    const char* text;
};
constexpr Text top_bar_texts[] = {
    {1, 1, "Pause"},
    {1, 2, "Normal speed"},
    {1, 3, "Fast speed"},
    {1, 4, "Fastest speed"},
    {1, 5, "Screens (right click: star map)"},
    {1, 6, "Message line"},
    {1, 7, "Research"},
    {1, 8, "New message waiting. "},
    {1, 9, "Hold the right button for the last messages"},
    {2, 1, "New message - open the messages screen (F10)"},
    {2, 2, "Your empire falls in %d days without a planet"},
    {2, 3, "Your empire holds no planet!"},
    {3, 1, "Research"},
    {3, 2, "STOP"},
    {3, 3, "Cost of the rest"},
    {3, 4, "Cost"},
};

} // namespace

MKDATA_WRITER("top bar", 160)
{
    for (const Text& t : top_bar_texts) mkdata::add_game_text(18, t.section, t.entry, t.text);
    std::vector<uint8_t> design = panel_sheet(256, 128, 0x102000);
    out.write_file("screen/DESIGN_X.BMP", design.data(), design.size());
}
