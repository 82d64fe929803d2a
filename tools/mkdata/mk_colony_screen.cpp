// The colony screen's data: its button sheet with every sprite cell and the building menu
// button, the overview map's noise frames and frame, the star sheet, the ground pictures of
// the surface kinds, the three cue lists and the texts of group 3.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "archives.h"
#include "colonyscreen/colony_screen.h"
#include "mkdata.h"

namespace {

uint32_t rgb(int r, int g, int b) { return uint32_t(r & 255) << 16 | uint32_t(g & 255) << 8 | uint32_t(b & 255); }

// A cheap hash for the noise and the speckle of the pictures.
uint32_t hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352d;
    x ^= x >> 15;
    x *= 0x846ca68b;
    return x ^ (x >> 16);
}

struct Sheet {
    int w, h;
    std::vector<uint32_t> px;
    Sheet(int width, int height) : w(width), h(height), px(size_t(width) * size_t(height), 0) {}
    void set(int x, int y, uint32_t c)
    {
        if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * size_t(w) + size_t(x)] = c;
    }
    // A bevelled cell; `lit` brightens it (a pressed or active frame).
    void cell(int x0, int y0, int cw, int ch, uint32_t base, int lit)
    {
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                int r = int(base >> 16 & 255), g = int(base >> 8 & 255), b = int(base & 255);
                const int shade = 20 * lit + (ch - y) * 30 / ch;
                uint32_t c = rgb(r + shade, g + shade, b + shade);
                if (x == 0 || y == 0) c = rgb(120 + 40 * lit, 170 + 30 * lit, 210);
                if (x == cw - 1 || y == ch - 1) c = rgb(10, 16, 30);
                set(x0 + x, y0 + y, c);
            }
    }
    // A simple mark in the middle of a button so that the buttons differ.
    void mark(int x0, int y0, int cw, int ch, int kind, uint32_t c)
    {
        const int cx = x0 + cw / 2, cy = y0 + ch / 2;
        for (int d = -6; d <= 6; ++d) {
            switch (kind % 4) {
            case 0: set(cx + d, cy, c), set(cx, cy + d, c); break;
            case 1: set(cx + d, cy + d, c), set(cx + d, cy - d, c); break;
            case 2: set(cx + d, cy - 6, c), set(cx + d, cy + 6, c), set(cx - 6, cy + d, c), set(cx + 6, cy + d, c); break;
            default: set(cx + d, cy + (d * d) / 6 - 3, c); break;
            }
        }
    }
};

void write(const mkdata::Output& out, const char* name, const Sheet& s) { mkdata::write_bmp(out, name, s.w, s.h, s.px); }

// Slot 17: every frame of every sprite that draws from it, and the building menu button's
// 40 counter cells and 10 animation frames.
void colony_sheet(const mkdata::Output& out)
{
    Sheet s(640, 480);
    for (int i = 0; i < COLONY_SPRITES; ++i) {
        const SpriteRecord& r = colony_sprites[i];
        if (r.slot != 17 || r.width == 0) continue;
        if (r.frames_per_row == 0) {
            // Panel frames: a dark field with a light border. The building panel's frame keeps
            // its last columns see-through: the ground war's words start at x 220, beside it.
            const int w = i == 12 ? r.width - 8 : r.width;
            s.cell(r.src_x, r.src_y, w, r.height, rgb(8, 20, 40), 0);
            for (int y = 3; y < r.height - 3; ++y)
                for (int x = 3; x < w - 3; ++x) s.set(r.src_x + x, r.src_y + y, 0); // colour key: see-through
            continue;
        }
        const int frames = r.frames_per_row;
        for (int f = 1; f <= frames; ++f) {
            const int x = r.src_x + (f - 1) % r.frames_per_row * r.step_x;
            const int y = r.src_y + (f - 1) / r.frames_per_row * r.step_y;
            s.cell(x, y, r.width, r.height, rgb(20, 50, 90), f - 1);
            s.mark(x, y, r.width, r.height, i, rgb(220, 230, 120));
        }
    }
    for (int counter = 0; counter < 40; ++counter)
        s.cell(158 + 91 * (counter / 8), 23 * (counter % 8), 91, 23, rgb(20, 40 + counter, 70), 0);
    for (int frame = 0; frame < 10; ++frame) s.cell(522, 184 + 23 * frame, 91, 23, rgb(40 + 8 * frame, 60, 30), 1);
    write(out, "screen/COLONY_X.BMP", s);
}

} // namespace

MKDATA_WRITER("colony screen pictures", 190)
{
    colony_sheet(out);
    // Slot 2: four frames of noise for a jammed overview map.
    mkdata::write_generated_bmp(out, "screen/ZAJ.BMP", 400, 100, [](int x, int y) {
        const uint32_t v = 40 + hash(uint32_t(y * 400 + x) * 2654435761u) % 160;
        return rgb(int(v), int(v), int(v));
    });
    // Slot 3: the overview map's ground.
    mkdata::write_generated_bmp(out, "screen/TALAJ.BMP", 100, 100, [](int x, int y) {
        return rgb(40 + (x ^ y) % 24, 60 + y / 4, 30 + x / 5);
    });
    // Slot 97: the markers of the star sheet.
    mkdata::write_generated_bmp(out, "screen/STAR_W.BMP", 216, 37, [](int x, int y) {
        const int cx = x < 40 ? 19 : x < 176 ? 152 : 196, dx = x - cx, dy = y - 18;
        return dx * dx + dy * dy < 120 ? rgb(250, 230, 120) : 0u;
    });
    // The ground picture of each surface kind, shown as the overview map.
    static const uint32_t KIND_COLOURS[10] = {0x50704a, 0x7a8a40, 0x8c7040, 0xb09050, 0x4a8a50,
                                              0x6a6a6a, 0xa08860, 0xd0d8e0, 0x704040, 0x4a6a50};
    // "FUV6.BMP" is the slot's own picture, for a planet without a terrain entry.
    for (int kind = 0; kind <= 9; ++kind) {
        char name[40];
        if (kind == 9)
            std::snprintf(name, sizeof name, "screen/FUV6.BMP");
        else
            std::snprintf(name, sizeof name, "screen/ground%d.bmp", kind);
        const uint32_t base = KIND_COLOURS[kind];
        mkdata::write_generated_bmp(out, name, 128, 128, [base](int x, int y) {
            const int d = int(hash(uint32_t(y * 128 + x)) % 24) - 12;
            return rgb(int(base >> 16 & 255) + d, int(base >> 8 & 255) + d, int(base & 255) + d);
        });
    }
}

MKDATA_WRITER("colony screen sounds", 56)
{
    fill_colony_cue_tables();
    const int rate = 8000;
    auto write_list = [&](const SoundCue* table, int count, double base) {
        for (int i = 0; i < count; ++i) {
            const std::string bytes =
                mkdata::wave_file(1, rate, mkdata::blip(rate, 0.12, base + 23 * i, -0.3, 0.4, 0.35));
            out.write_file(std::string("sounds/") + table[i].file, bytes.data(), bytes.size());
        }
    };
    write_list(colony_cues, COLONY_CUES, 900);
    write_list(ground_war_cues, GROUND_WAR_CUES, 150);
    write_list(thunder_cues, THUNDER_CUES, 60);
}

MKDATA_WRITER("colony screen texts", 60)
{
    // Section 1: the zones' tooltips.
    static const char* const TOOLTIPS[] = {
        "Repair the building at once",
        "Demolish the building",
        "Colony information (left: settings, right: star map)",
        "Overview map: click to move the view",
        "Buildings (hold the button to choose)",
        "Cancel the self-destruct",
        "Start the self-destruct",
        "Air strike",
        "Heavy air strike",
        "Detonate the charges",
        "Detonate the heavy charges",
        "Mines on or off",
        "Retreat",
        "Switch the building off or on",
        "Stop the selected units",
        "Tax level",
        "This tax on every planet",
        "Lower the tax",
        "Raise the tax",
        "Auto-build list",
        "This list on every planet",
        "Priority",
        "This priority on every planet",
        "Lower the priority",
        "Raise the priority",
        "Close the settings",
    };
    int n = 1;
    for (const char* t : TOOLTIPS) mkdata::add_game_text(3, 1, n++, t);
    // Section 2: messages and the information panel.
    static const struct {
        int entry;
        const char* text;
    } PANEL[] = {
        {1, "Build a colony hub first"},
        {2, "No room for the %s here"},
        {3, "Your units retreat"},
        {4, "Place your landing units"},
        {5, "%s attacks %s!"},
        {6, "Ground war on %s against %s"},
        {7, "The fate of this planet decides the story"},
        {11, "Health"},
        {12, "Working: %"},
        {13, "Output:"},
        {14, "Not working"},
        {15, "No output"},
        {16, "Under construction"},
        {17, "Built"},
        {18, "Gun turret"},
        {19, "Spy unit"},
        {20, "Saboteur"},
        {21, "Commando"},
        {22, "Engineer"},
        {23, "Waiting"},
        {24, "Moving"},
        {25, "Attacking"},
        {26, "Guarding"},
        {27, "Retreating"},
        {28, "Health"},
        {29, "Range: %d"},
        {30, "Mines: %d"},
        {31, "Charges: %d"},
        {32, "Heavy charges: %d"},
        {33, "%d groups selected"},
    };
    for (const auto& t : PANEL) mkdata::add_game_text(3, 2, t.entry, t.text);
    // Section 3: the information panel's tooltip.
    mkdata::add_game_text(3, 3, 1, "Left: colony settings. ");
    mkdata::add_game_text(3, 3, 2, "Left: close the settings. ");
    mkdata::add_game_text(3, 3, 3, "Right: star map.");
}
