// The trade screen of the sample game folder: its scene "vector/trade/tozs1bck.xv" (sub-box 0
// the backdrop, 1 to 4 the panel frames; keys 0 to 50 slide them in, 50 to 60 the idle
// breathing of the backdrop), its textures, its two cues and the texts of group 8.
#include "archives.h"
#include "mkdata.h"
#include "model_parts.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace xvwrite;
using mkdata::box;
using mkdata::container;
using mkdata::diagonal;

using mkdata::rgb;

void write_scene(const mkdata::Output& out)
{
    constexpr int KEYS = 61;
    // Backdrop, the list frame, the purchase bar (shown from key 35), the band behind the
    // ticker and the model bay (hidden next to the info screen). The scene stands at (0, 15,
    // -650), not at the middle of the view: a model unit shows as 0.952 pixels of the 640 x 480
    // screen and the model's origin near its top edge (320, -21), so each plate is given by the
    // screen rectangle it covers, its centre and half sizes in pixels.
    constexpr float U = 1.0f / 1024 / 1.15f, PIXEL = 0.952f, TOP = -21.3f;
    auto plate = [](const char* name, float cx, float cy, float z, float hw, float hh) {
        const float x = (cx - 320) / PIXEL, y = (cy - TOP) / PIXEL;
        return box(name, {x * U, y * U, z * U}, diagonal(hw / PIXEL * U, hh / PIXEL * U, U));
    };
    std::vector<Box> boxes = {
        // The whole screen; the lists (x 105 to 540, y 49 to 151); the purchase panel (y 195 to
        // 230); the ticker's bar (y 457 to 472); the model area below the purchase panel.
        plate("back", 320, 240, 40, 340, 250), plate("lists", 322, 100, 20, 230, 58),
        plate("bar", 335, 212, 20, 210, 25),   plate("band", 318, 465, 20, 292, 10),
        plate("bay", 410, 370, 30, 210, 80),
    };
    // Where each frame starts its slide: from above, from the left, from below, from the right.
    const std::array<std::array<float, 3>, 5> from = {
        {{0, 0, 0}, {0, -420, 0}, {-700, 0, 0}, {0, 300, 0}, {700, 0, 0}}};
    Container c = container(boxes, {1024, 1024, 1024});
    c.hanyframe = KEYS;
    for (int f = 0; f < KEYS; ++f)
        for (size_t b = 0; b < boxes.size(); ++b) {
            Key k;
            k.first = boxes[b].base;
            k.position = boxes[b].position;
            const double open = std::sin(std::fmin(f, 50) / 50.0 * 3.14159265 / 2);
            for (int i = 0; i < 3; ++i) k.position[size_t(i)] += float(from[b][size_t(i)] * (1 - open)) * U;
            if (b == 0 && f > 50) k.position[1] += float(3 * std::sin((f - 50) / 10.0 * 2 * 3.14159265)) * U;
            c.keys.push_back(k);
        }
    std::vector<Item> items = {{"tozs1bck.xvb", encode(c)}};
    const char* textures[5] = {"tback.bmp", "tframe.bmp", "tframe.bmp", "tband.bmp", "tbay.bmp"};
    for (size_t b = 0; b < boxes.size(); ++b) {
        items.push_back({"tozs1bck-" + boxes[b].name + ".xvo", encode(mkdata::screen_plate_mesh(boxes[b].name))});
        items.push_back(mkdata::material("tozs1bck-" + boxes[b].name + ".xvm", textures[b], b == 0 ? 0 : 0.35f));
    }
    const std::vector<uint8_t> bytes = package(items);
    out.write_file("vector/trade/tozs1bck.xv", bytes.data(), bytes.size());

    auto texture = [&](const std::string& name, int w, int h, auto pixel) {
        mkdata::write_generated_bmp(out, "textures/trade/" + name, w, h, pixel);
    };
    // A dark trading floor: a blue gradient crossed by a faint grid of price lines.
    texture("tback.bmp", 128, 128, [](int x, int y) {
        const double v = 0.25 + 0.35 * y / 128.0;
        const bool grid = x % 16 == 0 || y % 16 == 0;
        const double wave = 0.5 + 0.5 * std::sin(x / 9.0 + std::sin(y / 23.0) * 2);
        return grid ? rgb(30 * v, 70 * v, 110 * v) : rgb(8 + 10 * v * wave, 16 + 30 * v, 34 + 60 * v);
    });
    texture("tframe.bmp", 64, 64, [](int x, int y) {
        const bool edge = x < 2 || y < 2 || x > 61 || y > 61;
        return edge ? rgb(90, 170, 220) : rgb(20, 40, 52);
    });
    texture("tband.bmp", 64, 16, [](int x, int y) { return y < 2 || y > 13 ? rgb(80, 150, 230) : rgb(18, 50, 84); });
    texture("tbay.bmp", 64, 64, [](int x, int y) {
        const double d = std::hypot(x - 31.5, y - 31.5) / 45;
        return rgb(14 + 30 * (1 - d), 26 + 40 * (1 - d), 30 + 46 * (1 - d));
    });
}

void write_cues(const mkdata::Output& out)
{
    // Opening: a rising chord of blips; closing: the same falling.
    auto chord = [](bool rising) {
        std::vector<int16_t> all;
        for (int k = 0; k < 3; ++k) {
            const double hz = rising ? 330 + 110 * k : 550 - 110 * k;
            std::vector<int16_t> b = mkdata::blip(22050, 0.22, hz, rising ? 0.2 : -0.2, 0.05, 0.35);
            all.insert(all.end(), b.begin(), b.end());
        }
        return all;
    };
    const std::string open = mkdata::wave_file(1, 22050, chord(true));
    const std::string close = mkdata::wave_file(1, 22050, chord(false));
    out.write_file("sounds/screens/trade/screen19.wav", open.data(), open.size());
    out.write_file("sounds/screens/trade/scrn19ki.wav", close.data(), close.size());
}

void write_texts()
{
    const char* tooltips[8] = {"One unit less",        "One unit more",          "Choose the destination",
                               "Buy the units",        "Scroll the list",        "Ships on offer",
                               "Ground units on offer", "Hold to see the fitted parts"};
    for (int i = 0; i < 8; ++i) mkdata::add_game_text(8, 1, i + 1, tooltips[i]);
    const char* panel[14] = {"No part slots",  "empty",      "Ships",       "Price",       "Qty",
                             "Ground units",   "Buy",        "BUY",         "Days",        "Port",
                             "Arriving at",    "Design",     "Units",       "No trade port: build one first"};
    for (int i = 0; i < 14; ++i) mkdata::add_game_text(8, 2, i + 1, panel[i]);
    const char* details[7] = {"Type", "Cost", "Attack", "Speed", "Part", "Parts", "No parts fitted"};
    for (int i = 0; i < 7; ++i) mkdata::add_game_text(8, 3, i + 1, details[i]);
    mkdata::add_game_text(8, 4, 1,
                          "Trade ports let your empire buy on the galactic market - build one on a colony first.");
}

} // namespace

MKDATA_WRITER("trade screen", 100)
{
    write_scene(out);
    write_cues(out);
    write_texts();
}
