// Textures of the shared screen layers: a soft cloudy panel texture and a radial glow for the
// star map's folder, and a panel texture plus a fine detail texture for the options screen's
// folder. All computed here, written with the game's own BMP writer into texture archives.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "archives.h"
#include "display/bmp.h"
#include "mkdata.h"

namespace {

constexpr const char* STARMAP_ARCHIVE = "data/tex_starmap.dat";
constexpr const char* STARMAP_FOLDER = "textures\\starmap";
constexpr const char* OPTIONS_ARCHIVE = "data/tex_screen.dat";
constexpr const char* OPTIONS_FOLDER = "textures\\design\\screen";

// A hash of the lattice point, 0 to 1: value noise that wraps at `period`, so the panel
// textures tile without seams as the panels drift them.
double lattice(int x, int y, int period, uint32_t seed)
{
    uint32_t h = uint32_t((x % period + period) % period) * 73856093u ^
                 uint32_t((y % period + period) % period) * 19349663u ^ seed * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return double(h & 0xFFFF) / 65535.0;
}

double smooth_noise(double x, double y, int period, uint32_t seed)
{
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    double fx = x - x0, fy = y - y0;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    const double a = lattice(x0, y0, period, seed), b = lattice(x0 + 1, y0, period, seed);
    const double c = lattice(x0, y0 + 1, period, seed), d = lattice(x0 + 1, y0 + 1, period, seed);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

// Three octaves of tiling noise, 0 to 1.
double clouds(int x, int y, int size, uint32_t seed)
{
    double sum = 0, weight = 0, amplitude = 1;
    for (int cells = 4; cells <= 16; cells *= 2) {
        sum += amplitude * smooth_noise(double(x) * cells / size, double(y) * cells / size, cells, seed);
        weight += amplitude;
        amplitude /= 2;
    }
    return sum / weight;
}

uint32_t rgb(double r, double g, double b)
{
    auto c = [](double v) { return uint32_t(std::clamp(int(std::lround(v)), 0, 255)); };
    return c(r) << 16 | c(g) << 8 | c(b);
}

std::vector<uint8_t> encode(int size, const std::vector<uint32_t>& px)
{
    return bmp_encode_rgb24(size, size, px.data(), size);
}

// Light, slightly blue clouds: the fill colour of a panel is multiplied by it.
std::vector<uint8_t> panel_texture(uint32_t seed, double blue)
{
    const int size = 128;
    std::vector<uint32_t> px(size_t(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double v = 150 + 100 * clouds(x, y, size, seed);
            px[size_t(y) * size + size_t(x)] = rgb(v * 0.85, v * 0.92, std::min(255.0, v * blue));
        }
    return encode(size, px);
}

// White in the middle falling smoothly to black at the edge: added around a glowing point.
std::vector<uint8_t> radial_glow()
{
    const int size = 64;
    std::vector<uint32_t> px(size_t(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double dx = (x + 0.5 - size / 2.0) / (size / 2.0), dy = (y + 0.5 - size / 2.0) / (size / 2.0);
            const double f = std::max(0.0, 1.0 - std::sqrt(dx * dx + dy * dy));
            const double v = 255 * f * f;
            px[size_t(y) * size + size_t(x)] = rgb(v, v, std::min(255.0, v * 1.1 + 10 * f));
        }
    return encode(size, px);
}

// Fine grain around mid grey, laid over models as their detail texture.
std::vector<uint8_t> detail_texture()
{
    const int size = 64;
    std::vector<uint32_t> px(size_t(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double v = 128 + 60 * (lattice(x, y, size, 7) - 0.5) + 40 * (clouds(x, y, size, 11) - 0.5);
            px[size_t(y) * size + size_t(x)] = rgb(v, v, v);
        }
    return encode(size, px);
}

} // namespace

MKDATA_WRITER("layer textures", 160)
{
    mkdata::add_archive_file(STARMAP_ARCHIVE, STARMAP_FOLDER, "kerekit.bmp", panel_texture(1, 1.05));
    // The star map's design-screen scenes and the menu's layers ask for these in their own folders.
    mkdata::add_archive_file(STARMAP_ARCHIVE, STARMAP_FOLDER, "dt.bmp", detail_texture());
    const std::vector<uint8_t> menu_panel = panel_texture(1, 1.05);
    out.write_file("textures/main/kerekit.bmp", menu_panel.data(), menu_panel.size());
    mkdata::add_archive_file(STARMAP_ARCHIVE, STARMAP_FOLDER, "laservago.bmp", radial_glow());
    mkdata::add_archive_file(OPTIONS_ARCHIVE, OPTIONS_FOLDER, "kerekit.bmp", panel_texture(2, 1.15));
    mkdata::add_archive_file(OPTIONS_ARCHIVE, OPTIONS_FOLDER, "dt.bmp", detail_texture());
}
