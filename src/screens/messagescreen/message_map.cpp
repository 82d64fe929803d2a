// The small galaxy picture a message part may show: the galaxy artwork, the local empire's
// radar coverage with its rings, the planets and fleets it knows, and those the story names.
#include "messagescreen/message_screen.h"

#include "display/grafika.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "info/message_files.h"
#include "platform/msgbox.h"
#include "base/file.h"
#include "base/routines.h"
#include "base/switches.h"
#include "story/story.h"
#include "story/story_world.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

// Draws the galaxy picture of a message in layers: artwork, radar coverage, planet dots, then
// fleet crosses. draw_message_map_layer compares message_map_number with the number held in
// message_map and has draw_message_map rebuild the picture when they differ. The rebuild loads the
// artwork, fetches the planets and fleets the story names, and renders the radar into an RGB
// buffer. That buffer stays as it was at the rebuild, while the dots and crosses are read from the
// game tables at each draw.
MessageMapPicture message_map;

namespace {

constexpr int MAP_SLOT = 25; // the message screen's picture slot
constexpr double PI = 3.14159265358979323846;

// The galaxy lies around (0, 0), 300 each way: the picture spans its 600 x 600.
constexpr float GALAXY_HALF = 300;
// Galaxy -300 lands on column 0 and 0 on the middle; +300 gives MESSAGE_MAP_W itself, one past the
// last column.
int map_x(float x) { return static_cast<int>((x + GALAXY_HALF) * MESSAGE_MAP_W / 600); }
int map_y(float y) { return static_cast<int>((y + GALAXY_HALF) * MESSAGE_MAP_H / 600); }

// EN indexes the per-empire visibility arrays, so it is checked here before the radar sources or
// the layer use it.
bool local_valid() { return EN >= 1 && EN <= 18; }

// Searches the list filled for the current map; a hit shows the planet even when the local
// empire's own pFelderites entry would not.
bool story_planet(int p)
{
    for (int k : message_map.planets)
        if (k == p) return true;
    return false;
}
bool story_fleet(int f)
{
    for (int k : message_map.fleets)
        if (k == f) return true;
    return false;
}

// A 4x4 dot (rows 0110, 1221, 1221, 0110) or a 3x3 cross (010, 121, 010), added in a colour.
void draw_mark(int x, int y, uint32_t rgb, bool planet)
{
    static const char* const dot[4] = {"0110", "1221", "1221", "0110"};
    static const char* const cross[3] = {"010", "121", "010"};
    const int n = planet ? 4 : 3;
    for (int row = 0; row < n; ++row)
        for (int col = 0; col < n; ++col) {
            const char c = planet ? dot[row][col] : cross[row][col];
            if (c == '0') continue;
            // Digit 1 halves the colour and 2 keeps it, giving a dimmer rim. A channel of 200 at
            // 50 percent intensity adds 50 at the rim and 100 in the middle.
            const int d = c == '1' ? 2 : 1;
            const int r = static_cast<int>(rgb >> 16 & 255) / d * intensity_percent / 100;
            const int g = static_cast<int>(rgb >> 8 & 255) / d * intensity_percent / 100;
            const int b = static_cast<int>(rgb & 255) / d * intensity_percent / 100;
            // Subtracting n / 2 centres the mark: the cross covers x - 1 to x + 1, the dot x - 2
            // to x + 1.
            draw_point(x + col - n / 2, y + row - n / 2, r, g, b, 1);
        }
}

// Owner 1 takes palette entry 16. Fleets of owner 0 or 255 are skipped before this is asked, but
// planets are not filtered by owner.
uint32_t owner_colour(int owner) { return palette_rgb(15 + owner); }

} // namespace

// Works in two passes, because the rings need the finished coverage counts of all radars.
// Positions must already be shifted to 0..600, and each range must be above zero, since the
// ellipse test divides by it.
std::vector<uint8_t> message_map_radar(const std::vector<MessageMapRadar>& radars)
{
    const int w = MESSAGE_MAP_W, h = MESSAGE_MAP_H;
    std::vector<uint8_t> rgb(size_t(w) * h * 3, 0);
    std::vector<uint8_t> coverage(size_t(w) * h, 0);
    for (const MessageMapRadar& r : radars) {
        const double rx = r.range * w / 600.0, ry = r.range * h / 600.0;
        const double cx = r.x * w / 600.0, cy = r.y * h / 600.0;
        // The box around the ellipse is clipped to the picture, which keeps the buffer indices in
        // range; the extra 1 makes up for truncation at the far edge.
        const int x0 = std::max(0, static_cast<int>(cx - rx)), x1 = std::min(w - 1, static_cast<int>(cx + rx) + 1);
        const int y0 = std::max(0, static_cast<int>(cy - ry)), y1 = std::min(h - 1, static_cast<int>(cy + ry) + 1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double dx = (x - cx) / rx, dy = (y - cy) / ry;
                if (dx * dx + dy * dy > 1) continue;
                const size_t at = size_t(y) * w + size_t(x);
                // The green is set, not added, so overlapping radars do not brighten each other.
                rgb[at * 3 + 1] = 47;
                // Stopping at 255 prevents a wrap to 0, which would let rings reappear inside
                // heavily covered areas.
                if (coverage[at] < 255) ++coverage[at];
            }
    }
    for (const MessageMapRadar& r : radars) {
        // A fleet ring has a point every 45 degrees, a planet ring one every 30.
        const int points = r.fleet ? 8 : 12;
        const double rx = r.range * w / 600.0, ry = r.range * h / 600.0;
        for (int k = 0; k < points; ++k) {
            const double a = 2 * PI / points * k;
            const int x = static_cast<int>(r.x * w / 600.0 + std::cos(a) * rx);
            const int y = static_cast<int>(r.y * h / 600.0 + std::sin(a) * ry);
            if (x < 0 || y < 0 || x >= w || y >= h) continue;
            const size_t at = size_t(y) * w + size_t(x);
            // A radar normally counts itself once, so 2 or more means another one covers this
            // point. Dropping those points leaves one outline around merged areas, blue for fleets
            // and red for planets.
            if (coverage[at] < 2) rgb[at * 3 + (r.fleet ? 2 : 0)] = 120;
        }
    }
    return rgb;
}

std::vector<MessageMapRadar> message_map_radar_sources()
{
    std::vector<MessageMapRadar> radars;
    if (local_valid()) {
        // The story's radar fleet sees for the story's player as one of its own.
        const int story_radar = EN == story_empire() ? StoryAdat.RadarFleet : 0;
        for (int f = 1; f <= FleetCount; ++f) {
            const FleetRecord& r = Flottak[f];
            const bool sees = r.fTulaj == EN || (f == story_radar && fleet_in_use(f));
            // Hidden fleets and those without range add nothing, which also keeps zero ranges out
            // of the ellipse division.
            if (sees && !(r.flags & fHidden) && r.fRadar > 0)
                radars.push_back({r.fX + GALAXY_HALF, r.fY + GALAXY_HALF, r.fRadar, true});
        }
        for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p) {
            const BolygoTipus& b = Bolygok[p];
            if (b.pTulaj == EN && b.pRadarRange > 0) radars.push_back({b.px + GALAXY_HALF, b.py + GALAXY_HALF, float(b.pRadarRange), false});
        }
    }
    return radars;
}

void release_message_map()
{
    unload_image(MAP_SLOT);
    // Zero makes the next nonzero message_map_number count as a change and rebuild the picture.
    message_map.map_number = 0;
    message_map.ready = false;
}

void draw_message_map(int map_number)
{
    MessageMapPicture& m = message_map;
    ++m.pictures_built;
    // The number is stored before anything can fail, so a missing picture is not tried again at
    // every draw; ready stays false and the layer draws nothing.
    m.map_number = map_number;
    m.ready = false;
    unload_image(MAP_SLOT);
    DataFile probe;
    const bool present = datafile_open_quiet(probe, "screen\\mesmap.bmp") != 0;
    datafile_close(probe);
    if (!present) {
        // No picture, and the game goes on.
        log_print(5, "The galaxy picture screen\\mesmap.bmp is missing: messages show no map");
        static bool told = false;
        // exchange hands back the old value, so the box appears once per run while the log line is
        // written at each failed attempt.
        if (!std::exchange(told, true))
            platform::message_box("Orvandel2", "Missing picture: screen\\mesmap.bmp", platform::BoxButtons::Ok,
                                  platform::BoxIcon::Error);
        return;
    }
    set_image_file(MAP_SLOT, "mesmap.bmp", 1);
    load_image(MAP_SLOT);
    if (!image_slots[MAP_SLOT].loaded) return;
    story_message_planet(map_number, m.planets, m.fleets);
    m.radar = message_map_radar(message_map_radar_sources());
    m.ready = true;
}

void draw_message_map_layer()
{
    const MessageMapPicture& m = message_map;
    if (message_map_number != 0 && message_map_number != m.map_number) draw_message_map(message_map_number);
    if (message_map_number == 0 || !m.ready || !local_valid()) return;
    draw_image_at(MAP_SLOT, 0, 0, 200, 204, MESSAGE_MAP_W, MESSAGE_MAP_H, 0);
    for (int y = 0; y < MESSAGE_MAP_H; ++y)
        for (int x = 0; x < MESSAGE_MAP_W; ++x) {
            // Three bytes per pixel, row after row, as message_map_radar lays them out.
            const uint8_t* c = &m.radar[(size_t(y) * MESSAGE_MAP_W + size_t(x)) * 3];
            if (c[0] | c[1] | c[2]) draw_point(200 + x, 204 + y, c[0], c[1], c[2], 1);
        }
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p) {
        const BolygoTipus& b = Bolygok[p];
        const bool shown = b.pFelderites[EN] > 0 || cheat_mode || story_planet(p);
        if (shown) draw_mark(200 + map_x(b.px), 204 + map_y(b.py), owner_colour(b.pTulaj), true);
    }
    for (int f = 1; f <= FleetCount; ++f) {
        const FleetRecord& r = Flottak[f];
        // Owners 0 and 255 are passed over before the visibility tests, so even cheat_mode or the
        // story does not show them.
        if (r.fTulaj == 0 || r.fTulaj == 255) continue;
        const bool shown = r.fLathato[EN] || (r.display_flags & fMindigLathato) || radar_shows_fleet_to(r, EN) ||
                           cheat_mode || story_fleet(f);
        if (shown) draw_mark(200 + map_x(r.fX), 204 + map_y(r.fY), owner_colour(r.fTulaj), false);
    }
    if (cheat_mode) {
        // Cheat mode prints the map number, how often the picture was built, and the message parts
        // loaded.
        char line[40];
        std::snprintf(line, sizeof line, "%d", m.map_number);
        KiirStr(line, 10, 15, 0, 2, 4, 2);
        std::snprintf(line, sizeof line, "%d", m.pictures_built);
        KiirStr(line, 10, 25, 0, 2, 4, 2);
        std::snprintf(line, sizeof line, "%d", message_parts_loaded);
        KiirStr(line, 10, 35, 0, 2, 4, 2);
    }
}
