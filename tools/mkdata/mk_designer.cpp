// The designer's sample content: the workshop model "desbck.xvb" with its six push buttons,
// the hull models of every hull class with a "POD" marker per slot, the fallback part model
// "bugos!.xvb", the button faces, the mask map of the keyed buttons, the count button cells,
// the screen's cues and its texts (the question texts are the shell's built-in list).
#include "mkdata.h"

#include "archives.h"
#include "display/bmp.h"
#include "engine3d/xvwrite.h"
#include "gamestate/design_stats.h"
#include "model_parts.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace xvwrite;
using mkdata::box;
using mkdata::container;
using mkdata::diagonal;

// The workshop stands 650 units in front of the viewer, sized 1.1: one model unit is this many
// pixels of the 640x480 screen (focal length 600, centre (320, 240) once the screen is open).
constexpr double PIXELS_PER_UNIT = 1.1 * 1024 * 600 / 650;
float mx(double x) { return float((x - 320) / PIXELS_PER_UNIT); }
float my(double y) { return float((y - 240) / PIXELS_PER_UNIT); }

struct Rect {
    int x, y, w, h;
};
// The buttons in their sub-box order: first, count minus, count plus, second, third, fourth.
// The four design buttons stand two by two in the gap between the design list's panel (down to
// y 326) and the panel of the design's values (from y 365), so that neither covers a text.
const Rect BUTTONS[6] = {{2, 329, 62, 16}, {276, 446, 32, 9}, {332, 446, 32, 9},
                         {67, 329, 63, 16}, {2, 347, 62, 16},  {67, 347, 64, 16}};
// The mask map's key under each button.
const uint8_t BUTTON_KEYS[6] = {2, 1, 6, 3, 4, 5};

using mkdata::rgb;

using mkdata::write_model_package;
using mkdata::key_at;

Matrix turn_z(double a)
{
    const float c = float(std::cos(a)), s = float(std::sin(a));
    return {c, -s, 0, s, c, 0, 0, 0, 1};
}

constexpr int FRAMES = 71; // 0-60 opening, 60-70 the open loop and the button presses

// The faces' pictures hold one cell of 64 x 32 per button, two across and four down, in the
// buttons' order; each face shows its own cell, so a button wears its own label.
constexpr int FACE_CELL_W = 64, FACE_CELL_H = 32, FACE_COLUMNS = 2, FACE_W = 128, FACE_H = 128;

xvwrite::Mesh button_face_mesh(int button)
{
    xvwrite::Mesh m = mkdata::screen_plate_mesh("face");
    const float u0 = float(button % FACE_COLUMNS * FACE_CELL_W) / FACE_W,
                v0 = float(button / FACE_COLUMNS * FACE_CELL_H) / FACE_H;
    for (xvwrite::Vertex& v : m.vertices)
        v.uv = {u0 + v.uv[0] * FACE_CELL_W / FACE_W, v0 + v.uv[1] * FACE_CELL_H / FACE_H};
    return m;
}

// desbck.xvb: 0 the turning frame around the preview (loops 60-70), 1-5 spare parts the screen
// hides, 6 the buttons, 7 the back wall.
void write_workshop(const mkdata::Output& out)
{
    std::vector<Item> items;
    const Matrix frame_base = diagonal(0.17f, 0.15f, 1);
    const std::array<float, 3> frame_at{mx(320), my(205), -0.05f};
    const Matrix wall_base = diagonal(0.75f, 0.6f, 1);
    const std::array<float, 3> wall_at{0, 0, -0.85f};
    // A box stands at its place of key 0; the keys move it from there.
    const std::array<float, 3> frame_start{frame_at[0], frame_at[1] + 0.3f, frame_at[2]};
    const std::array<float, 3> buttons_start{-0.25f, 0, 0};
    Container c = container({box("frame", frame_start, frame_base), box("spare1", {0, 0, 0}, diagonal(0.01f, 0.01f, 0.01f)),
                             box("spare2", {0, 0, 0}, diagonal(0.01f, 0.01f, 0.01f)),
                             box("spare3", {0, 0, 0}, diagonal(0.01f, 0.01f, 0.01f)),
                             box("spare4", {0, 0, 0}, diagonal(0.01f, 0.01f, 0.01f)),
                             box("spare5", {0, 0, 0}, diagonal(0.01f, 0.01f, 0.01f)), box("gombok", buttons_start),
                             box("wall", wall_at, wall_base)});
    c.hanyframe = FRAMES;
    for (int f = 0; f < FRAMES; ++f) {
        // Opening: the frame rises into place and the buttons slide in from the left.
        const double open = std::fmin(f, 60) / 60.0;
        const double loop = f > 60 ? (f - 60) / 10.0 : 0;
        c.keys.push_back(
            key_at(frame_base, {frame_at[0], float(frame_at[1] + (1 - open) * 0.3), frame_at[2]},
                   turn_z(0.04 * std::sin(loop * 6.2832))));
        for (int s = 1; s <= 5; ++s) c.keys.push_back(key_at(diagonal(0.01f, 0.01f, 0.01f), {0, 0, 0}));
        c.keys.push_back(key_at(IDENTITY, {float(-(1 - open) * 0.25), 0, 0}));
        c.keys.push_back(key_at(wall_base, wall_at));
    }
    items.push_back({"desbck.xvb", encode(c)});
    items.push_back({"desbck-frame.xvo", encode(mkdata::screen_plate_mesh("frame"))});
    items.push_back({"desbck-wall.xvo", encode(mkdata::screen_plate_mesh("wall"))});
    for (int s = 1; s <= 5; ++s)
        items.push_back({"desbck-spare" + std::to_string(s) + ".xvo", encode(cube_mesh("wall"))});
    // The buttons: each a container whose child 0 is its face; pressed in over frames 60-70.
    std::vector<Box> buttons;
    for (int b = 0; b < 6; ++b) {
        const Rect& r = BUTTONS[b];
        buttons.push_back(box("gomb" + std::to_string(b), {mx(r.x + r.w / 2.0), my(r.y + r.h / 2.0), 0}));
    }
    Container panel = container(buttons);
    panel.hanyframe = FRAMES;
    for (int f = 0; f < FRAMES; ++f) {
        const double press = f > 60 ? std::sin((f - 60) / 10.0 * 3.14159265) : 0;
        for (int b = 0; b < 6; ++b)
            panel.keys.push_back(key_at(IDENTITY, {buttons[size_t(b)].position[0], buttons[size_t(b)].position[1],
                                                   float(-0.02 * press)}));
    }
    items.push_back({"desbck-gombok.xvb", encode(panel)});
    for (int b = 0; b < 6; ++b) {
        const Rect& r = BUTTONS[b];
        const std::string name = "gomb" + std::to_string(b);
        const float hw = float(r.w / 2.0 / PIXELS_PER_UNIT), hh = float(r.h / 2.0 / PIXELS_PER_UNIT);
        items.push_back({"desbck-" + name + ".xvb", encode(container({box(name + "lap", {0, 0, 0}, diagonal(hw, hh, 1))}))});
        items.push_back({"desbck-" + name + "lap.xvo", encode(button_face_mesh(b))});
    }
    items.push_back(mkdata::material("desbck-frame.xvm", "desframe.bmp", 0.3f));
    items.push_back(mkdata::material("desbck-wall.xvm", "deswall.bmp"));
    items.push_back(mkdata::material("desbck-face.xvm", "des_panel1.bmp"));
    write_model_package(out, "vector/design/screen/desbck.xv", items);
}

void write_workshop_textures(const mkdata::Output& out)
{
    const std::string dir = "textures/design/screen/";
    // Faces: browsing (blue), editing and the count buttons (amber), disabled (grey), each
    // button's cell with its label: what the button does while browsing, and while editing
    // (the disabled faces are the browsing buttons that cannot be used).
    const uint32_t faces[3][2] = {{rgb(40, 110, 190), rgb(150, 210, 255)},
                                  {rgb(170, 110, 20), rgb(255, 210, 120)},
                                  {rgb(60, 60, 66), rgb(110, 110, 118)}};
    const char* const labels[2][6] = {{"New", "-", "+", "Copy", "Modify", "Sell"},
                                      {"Finish", "-", "+", "Cancel", "Auto", "Clear"}};
    const uint32_t ink[3] = {rgb(240, 248, 255), rgb(255, 250, 230), rgb(150, 150, 160)};
    for (int i = 0; i < 3; ++i) {
        std::vector<uint32_t> px(size_t(FACE_W) * FACE_H);
        for (int b = 0; b < 6; ++b) {
            const int ox = b % FACE_COLUMNS * FACE_CELL_W, oy = b / FACE_COLUMNS * FACE_CELL_H;
            for (int y = 0; y < FACE_CELL_H; ++y)
                for (int x = 0; x < FACE_CELL_W; ++x) {
                    const bool rim = x < 3 || y < 3 || x >= FACE_CELL_W - 3 || y >= FACE_CELL_H - 3;
                    const double shade = 0.75 + 0.25 * (1 - y / double(FACE_CELL_H - 1));
                    const uint32_t c = rim ? faces[i][1] : faces[i][0];
                    px[size_t(oy + y) * FACE_W + size_t(ox + x)] =
                        rgb(((c >> 16) & 255) * shade, ((c >> 8) & 255) * shade, (c & 255) * shade);
                }
            // The label's letters: a design button is about as wide on the screen as its cell
            // and half as high, so each letter row is two rows of the cell; the small count
            // buttons get their sign twice as wide as well.
            const std::string text = labels[i == 1][b];
            const bool count = b == 1 || b == 2;
            const int sx = count ? 2 : 1, sy = count ? 3 : 2;
            const int left = ox + (FACE_CELL_W - int(text.size()) * 6 * sx + sx) / 2;
            const int top = oy + (FACE_CELL_H - 7 * sy) / 2;
            for (size_t k = 0; k < text.size(); ++k) {
                uint8_t rows[7];
                if (!mkdata::glyph_rows(uint8_t(text[k]), rows)) continue;
                for (int r = 0; r < 7 * sy; ++r)
                    for (int c = 0; c < 5 * sx; ++c)
                        if (rows[r / sy] & (0x10 >> (c / sx)))
                            px[size_t(top + r) * FACE_W + size_t(left + int(k) * 6 * sx + c)] = ink[i];
            }
        }
        mkdata::write_bmp(out, dir + "des_panel" + std::to_string(i + 1) + ".bmp", FACE_W, FACE_H, px);
    }
    // The back wall: dark plates with faint seams; the frame: a lit rim around an open middle.
    mkdata::write_generated_bmp(out, dir + "deswall.bmp", 64, 64, [](int x, int y) {
        const bool seam = x % 16 == 0 || y % 16 == 0;
        return seam ? rgb(26, 34, 44) : rgb(12 + (x / 16 + y / 16) % 2 * 4, 16, 24);
    });
    mkdata::write_generated_bmp(out, dir + "desframe.bmp", 64, 64, [](int x, int y) {
        const int edge = std::min(std::min(x, 63 - x), std::min(y, 63 - y));
        return edge < 3 ? rgb(60, 150, 200) : edge < 5 ? rgb(20, 60, 90) : rgb(0, 0, 0);
    });
}

// A hull: a stretched body and its slot markers spread over it; `markers` of them.
std::vector<Item> hull_items(const std::string& stem, int markers, bool ground)
{
    std::vector<Box> boxes{box("body", {0, 0, 0}, ground ? diagonal(0.8f, 0.45f, 0.6f) : diagonal(1, 0.35f, 0.55f))};
    for (int s = 1; s <= markers; ++s) {
        const double a = 6.2832 * (s - 1) / std::max(markers, 1);
        char name[16];
        std::snprintf(name, sizeof name, "POD%02d", s);
        // On the outside of the body, so that every marker can be seen and picked.
        boxes.push_back(box(name, {float(1.05 * std::cos(a)), float(0.45 * std::sin(a)), float(0.6 * std::sin(a * 2))},
                            diagonal(0.1f, 0.1f, 0.1f)));
    }
    std::vector<Item> items{{stem + ".xvb", encode(container(boxes))},
                            {stem + "-body.xvo", encode(ground ? cube_mesh("skin") : sphere_mesh(16, 8, "skin"))}};
    for (int s = 1; s <= markers; ++s) {
        char name[16];
        std::snprintf(name, sizeof name, "POD%02d", s);
        items.push_back({stem + "-" + name + ".xvo", encode(cube_mesh("pod"))});
    }
    items.push_back(mkdata::material(stem + "-skin.xvm", "dhull.bmp"));
    items.push_back(mkdata::material(stem + "-pod.xvm", "dpod.bmp"));
    return items;
}

struct HullFile {
    const char* name;
    const char* textures;
};
// clang-format off
const HullFile HULL_FILES[HULL_CLASSES + 1] = {
    {"", ""},
    {"vad1", "talalmanyok"}, {"vad2", "talalmanyok"}, {"vad4", "talalmanyok"}, {"vad3", "talalmanyok"},
    {"romb1_2", "spacewar"}, {"romb1_2hvy", "spacewar"}, {"freg1_2", "spacewar"}, {"freg1_2hvy", "spacewar"},
    {"cirk1_2", "spacewar"}, {"cirk1_2hvy", "spacewar"}, {"flag1_2", "spacewar"}, {"fenkt", "spacewar"},
    {"kolonizalo", "spacewar"}, {"terra2", "spacewar"}, {"surb1", "design/urbazis"}, {"kurb1", "design/urbazis"},
    {"nurb1", "design/urbazis"}, {"murb1", "design/urbazis"}, {"ktankp", "design/tankalapok"},
    {"ltankp", "design/tankalapok"}, {"legptankp", "design/tankalapok"}, {"megatracked_pod", "design/tankalapok"},
    {"aknarako", "design/tankalapok"}, {"pltankp", "design/tankalapok"},
};
// clang-format on
// The hull whose model shows one marker fewer than its slots.
constexpr int SHORT_HULL = 12;

void write_hulls(const mkdata::Output& out)
{
    for (int row = 1; row <= HULL_CLASSES; ++row) {
        const bool ground = row >= 19;
        const bool by_race = row >= 5 && row <= 11;
        for (int race = 1; race <= (by_race ? 9 : 1); ++race) {
            std::string stem = HULL_FILES[row].name;
            if (by_race) stem[4] = char('0' + race);
            int markers = 0;
            for (int r = 1; r <= 9; ++r) markers = std::max(markers, count_hull_slots(by_race ? race : r, row));
            if (row == SHORT_HULL) markers = std::max(markers - 1, 0);
            write_model_package(out, "vector/design/alapok/" + stem + ".xv", hull_items(stem, markers, ground));
        }
    }
    for (const char* folder : {"talalmanyok", "spacewar", "design/urbazis", "design/tankalapok"}) {
        const std::string dir = std::string("textures/") + folder + "/";
        mkdata::write_generated_bmp(out, dir + "dhull.bmp", 64, 64, [](int x, int y) {
            const bool seam = x % 16 == 0 || y % 16 == 0;
            const double v = seam ? 80 : 150 + 15 * ((x / 16 + y / 16) % 3);
            return rgb(v, v * 1.03, v * 1.1);
        });
        mkdata::write_generated_bmp(out, dir + "dpod.bmp", 8, 8, [](int, int) { return rgb(255, 255, 255); });
    }
}

// The part model that stands in for any part without a model of its own: a question mark
// block.
void write_fallback_part(const mkdata::Output& out)
{
    write_model_package(out, "vector/main/bugos!.xv",
                  {{"bugos!.xvb", encode(container({box("body")}))},
                   {"bugos!-body.xvo", encode(cube_mesh("skin"))},
                   mkdata::material("bugos!-skin.xvm", "bugos.bmp")});
    mkdata::write_generated_bmp(out, "textures/main/bugos.bmp", 32, 32, [](int x, int y) {
        const bool stripe = (x + y) / 4 % 2 == 0;
        return stripe ? rgb(230, 60, 200) : rgb(30, 30, 30);
    });
}

void write_pictures(const mkdata::Output& out)
{
    std::vector<uint8_t> raw(800 + 640 * 480, 0);
    for (int b = 0; b < 6; ++b) {
        const Rect& r = BUTTONS[b];
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) raw[800 + size_t(y) * 640 + size_t(x)] = BUTTON_KEYS[b];
    }
    out.write_file("screen/DES_MSK.RAW", raw.data(), raw.size());
    // Count button cells, 16 x 12 each: minus, plus, then both disabled.
    std::vector<uint32_t> px(64 * 12, 0);
    for (int cell = 0; cell < 4; ++cell) {
        const bool off = cell >= 2, plus = cell % 2 == 1;
        const uint32_t ink = off ? rgb(90, 90, 96) : rgb(255, 200, 90), rim = off ? rgb(50, 50, 56) : rgb(120, 80, 20);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 14; ++x) {
                const bool border = x == 0 || y == 0 || x == 13 || y == 11;
                const bool bar = y == 5 || y == 6;
                const bool stem = plus && (x == 6 || x == 7) && y >= 3 && y <= 8;
                uint32_t c = border ? rim : (bar && x >= 3 && x <= 10) || stem ? ink : rgb(8, 8, 8);
                px[size_t(y) * 64 + size_t(cell * 16 + x)] = c;
            }
    }
    const std::vector<uint8_t> bmp = bmp_encode_rgb24(64, 12, px.data(), 64);
    out.write_file("screen/DESIGN_X.BMP", bmp.data(), bmp.size());
}

} // namespace

MKDATA_WRITER("designer models", 185)
{
    write_workshop(out);
    write_workshop_textures(out);
    write_hulls(out);
    write_fallback_part(out);
    write_pictures(out);
}

MKDATA_WRITER("designer sounds", 55)
{
    const int rate = 22050;
    const struct {
        const char* file;
        std::vector<int16_t> samples;
    } cues[] = {
        {"sounds/screens/design/screen21.wav", mkdata::blip(rate, 0.6, 220, 1.2, 0.3, 0.4)},
        {"sounds/screens/design/be1.wav", mkdata::blip(rate, 0.25, 500, 0.8, 0.1, 0.4)},
        {"sounds/screens/design/ki1.wav", mkdata::blip(rate, 0.12, 1200, -0.4, 0.1, 0.4)},
        {"sounds/screens/design/screen23.wav", mkdata::blip(rate, 0.6, 440, -0.8, 0.3, 0.4)},
    };
    for (const auto& c : cues) {
        const std::string bytes = mkdata::wave_file(1, rate, c.samples);
        out.write_file(c.file, bytes.data(), bytes.size());
    }
}

MKDATA_WRITER("designer texts", 104)
{
    static const char* const tips[17] = {
        "",
        "New design: hold and choose a hull",
        "Copy the selected design",
        "Modify the selected design",
        "Sell the units of the selected design",
        "Finish the design",
        "Cancel",
        "Fit the best parts",
        "Remove every part",
        "Your designs",
        "Scroll the list",
        "Choose a slot and its part",
        "Name of the design",
        "Fewer",
        "More",
        "Hold to choose a part for this slot",
        "No part for this slot has been developed",
    };
    for (int e = 1; e <= 16; ++e) mkdata::add_game_text(5, 1, e, tips[e]);
    static const char* const labels[16] = {
        "",      "Name", "Speed", "Attack", "Hit points", "Hull", "Build time", "Price", "Units in service",
        "Carries", "Slot", "Part", "Count", "Most", "", "Empty slot",
    };
    // Label 14 stands beside an empty slot's count, under its minus and plus buttons: there is no
    // room for a word there, and the slot's kind in grey and its count "-" tell it is empty.
    for (int e = 1; e <= 15; ++e) mkdata::add_game_text(5, 2, e, labels[e]);
}

// The slot kinds' names that the designer shows (ids 1 to 50 in section 1, the rest in section 2).
MKDATA_WRITER("slot kind names", 105)
{
    static const struct {
        int first, last;
        const char* name;
    } kinds[] = {
        {1, 3, "Hyperdrive"},     {7, 7, "Lasers"},         {8, 8, "Light gun pod"},  {9, 9, "Medium gun"},
        {10, 13, "Heavy gun pod"}, {20, 20, "Rockets"},       {21, 22, "Bombs"},        {31, 33, "Radar"},
        {34, 34, "Shield"},        {35, 35, "Rockets"},       {36, 37, "Shield/rocket"}, {38, 38, "Shield"},
        {39, 39, "Shield/rocket"}, {40, 42, "Shld/rck/bomb"}, {43, 45, "Shield/bomb"},   {46, 46, "Rocket/bomb"},
        {47, 47, "Shield/rocket"}, {48, 49, "Rocket/bomb"},   {50, 50, "Tanktower pod"}, {51, 53, "Shield/rocket"},
        {57, 60, "Tanktower pod"}, {73, 73, "Combined pod"},  {75, 76, "Combined pod"},  {77, 77, "Cargo pod"},
        {78, 79, "Shield"},        {90, 90, "Mine storage"},  {92, 94, "Combined pod"},  {95, 99, "Special pod"},
    };
    for (const auto& k : kinds)
        for (int id = k.first; id <= k.last; ++id)
            mkdata::add_game_text(19, id <= 50 ? 1 : 2, id <= 50 ? id : id - 50, k.name);
}
