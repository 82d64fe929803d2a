// The research screen's data, of our own design: the console "resbck.xvb" with its push
// buttons, wheel, indicators and covers; the ball "focilabda.xvb"; the shared backdrop
// "hatter1.xvb"; the start/stop and double-money pictures; the mask "RESE_MSK.RAW" whose keys
// lie under the buttons as the screen's camera shows them; the screen's cues; the texts of
// group 4; and "text/res_info.txt".
#include "archives.h"
#include "mkdata.h"
#include "model_parts.h"
#include "research_console.h"

#include "gamestate/invention_table.h"
#include "gamestate/newgame.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace xvwrite;
using mkdata::box;
using mkdata::container;
using mkdata::diagonal;
using namespace research_console;

using mkdata::rgb;

using mkdata::write_model_package;
template <class F>
void write_texture(const mkdata::Output& out, const std::string& path, int size, F pixel)
{
    mkdata::write_generated_bmp(out, path, size, size, [&](int x, int y) { return pixel(x, y, size); });
}

// A round push button face: a rim and a lit centre.
auto button_face(double r, double g, double b)
{
    return [=](int x, int y, int size) {
        const double dx = (x + 0.5) / size * 2 - 1, dy = (y + 0.5) / size * 2 - 1;
        const double d = std::sqrt(dx * dx + dy * dy);
        const double v = d > 0.85 ? 0.45 : 1.0 - 0.3 * d;
        return rgb(r * v, g * v, b * v);
    };
}

// A picture with a word in the font's 5x7 letters, for the start/stop and switch faces.
void write_label_texture(const mkdata::Output& out, const std::string& path, const std::string& word, uint32_t ink,
                         uint32_t paper)
{
    const int w = 64, h = 32;
    std::vector<uint32_t> px(size_t(w) * h, paper);
    const int x0 = (w - int(word.size()) * 6) / 2, y0 = (h - 7) / 2;
    for (size_t i = 0; i < word.size(); ++i) {
        uint8_t rows[7];
        mkdata::glyph_rows(uint8_t(word[i]), rows);
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c)
                if (rows[r] & (0x10 >> c)) px[size_t(y0 + r) * w + size_t(x0 + int(i) * 6 + c)] = ink;
    }
    for (int x = 0; x < w; ++x) px[size_t(x)] = px[size_t(h - 1) * w + size_t(x)] = ink;
    mkdata::write_bmp(out, path, w, h, px);
}

Item plate(const std::string& name, const std::string& mat) { return {name + ".xvo", encode(mkdata::screen_plate_mesh(mat))}; }
Item cube(const std::string& name, const std::string& mat) { return {name + ".xvo", encode(cube_mesh(mat))}; }

// Keys that hold every box of `c` where it stands for `count` frames; the caller moves some.
void still_keys(Container& c, int count)
{
    c.hanyframe = count;
    c.keys.clear();
    for (int f = 0; f < count; ++f)
        for (const Box& b : c.boxes) c.keys.push_back(mkdata::key_at(b.base, b.position));
}

Key& key_of(Container& c, int frame, int box) { return c.keys[size_t(frame) * c.boxes.size() + size_t(box)]; }

Matrix turn_x(float a)
{
    const float c = std::cos(a), s = std::sin(a);
    return {1, 0, 0, 0, c, -s, 0, s, c};
}

// A push face pressed to depth d (0 to 10) on frame 60 + d: it tips back into the panel.
void press_keys(Container& c, int box)
{
    still_keys(c, 71);
    const Box& b = c.boxes[size_t(box)];
    for (int d = 1; d <= 10; ++d)
        key_of(c, 60 + d, box) = mkdata::key_at(b.base, {b.position[0], b.position[1], b.position[2] - 0.02f * float(d)},
                                                turn_x(0.06f * float(d)));
}

// A container of boxes; each named box gets its item from `items` by the caller.
Box at(const std::string& name, Point p, float sx, float sy, float sz)
{
    return box(name, {p.x, p.y, p.z}, diagonal(sx, sy, sz));
}

void write_console(const mkdata::Output& out)
{
    // Every item of a package is found by the package's prefix and the name of the box that
    // holds it, so box names are unique in the whole console.
    const std::string P = "resbck-";
    std::vector<Item> items;
    auto material = [&](const std::string& name, const std::string& texture) {
        items.push_back(mkdata::material(P + name + ".xvm", texture));
    };
    std::vector<Box> top;
    const float tile = BUTTON_WORLD_RADIUS / CONSOLE_UNIT;
    // 0, 1, 2: the right indicators (second parts); 0 is a container, so the console is taken
    // as a tree of parts and not normalised.
    top.push_back(at("ind2a", console_point(INDICATOR_RIGHT_X, INDICATOR_Y[1], 0), 1, 1, 1));
    items.push_back({P + "ind2a.xvb", encode(container({box("ind2a_lamp", {0, 0, 0}, diagonal(tile, tile, tile))}))});
    items.push_back(cube(P + "ind2a_lamp", "lamp"));
    for (int j = 2; j <= 3; ++j) {
        const std::string n = "ind2" + std::string(1, char('a' + j - 1));
        top.push_back(at(n, console_point(INDICATOR_RIGHT_X, INDICATOR_Y[j], 0), tile, tile, tile));
        items.push_back(cube(P + n, "lamp"));
    }
    // 3, 4: hidden braces.
    for (const char* n : {"brace1", "brace2"}) {
        top.push_back(at(n, console_point(320, 470, -100), tile, tile, tile));
        items.push_back(cube(P + n, "frame"));
    }
    // 5, 6, 7: the left indicators (first parts).
    for (int j = 1; j <= 3; ++j) {
        const std::string n = "ind1" + std::string(1, char('a' + j - 1));
        top.push_back(at(n, console_point(INDICATOR_LEFT_X, INDICATOR_Y[j], 0), tile, tile, tile));
        items.push_back(cube(P + n, "lamp"));
    }
    // 8, 9: hidden braces.
    for (const char* n : {"brace3", "brace4"}) {
        top.push_back(at(n, console_point(320, 470, -100), tile, tile, tile));
        items.push_back(cube(P + n, "frame"));
    }
    // A group of push buttons: children not listed are tiny spares.
    auto group = [&](const std::string& name, const std::vector<std::pair<int, Button>>& buttons, int count,
                     bool wheel = false) {
        top.push_back(at(name, {0, 0, 0}, GROUP_SCALE, GROUP_SCALE, GROUP_SCALE));
        std::vector<Box> kids;
        for (int i = 0; i < count; ++i) {
            const std::string kid = name + "_b" + std::to_string(i);
            Point p{0, 0, -3000.0f / 1024};
            float s = 0.001f;
            std::string texture = "btn_grey.bmp";
            for (const auto& [index, b] : buttons)
                if (index == i) p = group_point(float(b.x), float(b.y), b.z), s = BUTTON_WORLD_RADIUS / GROUP_UNIT, texture = b.texture;
            kids.push_back(at(kid, p, s, s, s * 0.4f));
            items.push_back(cube(P + kid, "m_" + kid));
            material("m_" + kid, texture);
        }
        Container c = container(kids);
        if (wheel) {
            // Frames 70 to 119 turn the wheel once round its hub: ten frames carry each
            // button on to the next position.
            still_keys(c, 120);
            for (int p = 0; p < 5; ++p) {
                const int child = WHEEL_START_CHILD[p];
                for (int f = 0; f < 120; ++f) {
                    const float a = wheel_angle(p) + (f < 70 ? 0.0f : 0.12566371f * float(f - 70));
                    const Point q = group_point(WHEEL_X + WHEEL_RADIUS * std::cos(a), WHEEL_Y + WHEEL_RADIUS * std::sin(a),
                                                wheel_button(p).z);
                    key_of(c, f, child) = mkdata::key_at(c.boxes[size_t(child)].base, {q.x, q.y, q.z});
                }
            }
        }
        items.push_back({P + name + ".xvb", encode(c)});
    };
    // 10: the buttons of categories 10 and 11 (its children 1 and 3).
    group("cat1011", {{1, CATEGORY_BUTTONS[10]}, {3, CATEGORY_BUTTONS[11]}}, 4);
    // 11: the closed wheel, a cover over the wheel.
    top.push_back(at("closed", console_point(WHEEL_X, WHEEL_Y, -20), world_span(75, -20), world_span(75, -20), 0.2f * tile));
    items.push_back(cube(P + "closed", "frame"));
    // 12: the buttons of categories 6, 8, 7, 9 (children 1 to 4).
    group("cat6789",
          {{1, CATEGORY_BUTTONS[6]}, {2, CATEGORY_BUTTONS[8]}, {3, CATEGORY_BUTTONS[7]}, {4, CATEGORY_BUTTONS[9]}}, 5);
    // 13: the wheel: children 0 and 2 to 5 the wheel buttons where the positions start, 6 the
    // button of category 12 at the hub.
    {
        std::vector<std::pair<int, Button>> wheel;
        for (int p = 0; p < 5; ++p) wheel.push_back({WHEEL_START_CHILD[p], wheel_button(p)});
        wheel.push_back({6, CATEGORY_BUTTONS[12]});
        group("wheel", wheel, 7, true);
    }
    // 14: the front element, a bar above the info lines (in a container: the opening slides
    // the element itself to the console's origin).
    top.push_back(at("front", {0, 0, 0}, 1, 1, 1));
    {
        Container front = container({at("front_bar", console_point(320, 22, -40), world_span(160, -40),
                                        world_span(3, -40), 0.2f * tile)});
        // Frames 60 to 70: the idle loop, the bar bobbing two pixels up and down.
        still_keys(front, 71);
        const Box& bar = front.boxes[0];
        for (int f = 61; f < 70; ++f) {
            const float dy = world_span(2, -40) * std::sin(6.2831853f * float(f - 60) / 10);
            key_of(front, f, 0) = mkdata::key_at(bar.base, {bar.position[0], bar.position[1] + dy, bar.position[2]});
        }
        items.push_back({P + "front.xvb", encode(front)});
    }
    items.push_back(cube(P + "front_bar", "frame"));
    // 15: the button panel: 0 the pulsing lamp of the research in progress (its child 0), 1
    // the double-money switch, 4 the start/stop button (each with its face, child 0).
    {
        top.push_back(box("panel", PANEL_POSITION, diagonal(GROUP_SCALE, GROUP_SCALE, GROUP_SCALE)));
        std::vector<Box> kids;
        const Button* faces[5] = {&PULSE_LAMP, &DOUBLE_SWITCH, nullptr, nullptr, &START_STOP};
        for (int i = 0; i < 5; ++i) {
            const std::string kid = "panel_p" + std::to_string(i);
            if (!faces[i]) {
                kids.push_back(at(kid, {0, 0, 0}, 0.001f, 0.001f, 0.001f));
                items.push_back(cube(P + kid, "frame"));
                continue;
            }
            const Button& b = *faces[i];
            kids.push_back(at(kid, panel_point(float(b.x), float(b.y), b.z), 1, 1, 1));
            const float sx = world_span(float(b.w) / 2, 0) * CONSOLE_UNIT / GROUP_UNIT;
            const float sy = world_span(float(b.h) / 2, 0) * CONSOLE_UNIT / GROUP_UNIT;
            const std::string face = kid + "_face";
            Container c = container({box(face, {0, 0, 0}, diagonal(sx, sy, sy))});
            // The switch and the start/stop button show their press on frames 60 to 70.
            if (i == 1 || i == 4) press_keys(c, 0);
            items.push_back({P + kid + ".xvb", encode(c)});
            items.push_back(plate(P + face, "m_" + face));
            material("m_" + face, b.texture);
        }
        items.push_back({P + "panel.xvb", encode(container(kids))});
    }
    // 16: the cover of the opening: a dark band over the bottom of the screen.
    top.push_back(at("cover", console_point(320, 470, 40), world_span(330, 40), world_span(12, 40), 0.1f * tile));
    items.push_back(cube(P + "cover", "frame"));
    // The console body behind everything, the ball too.
    top.push_back(at("body", console_point(320, 330, -700), world_span(330, -700), world_span(160, -700), 0.01f));
    items.push_back(cube(P + "body", "metal"));
    // Frames 0 to 60 open the console: the button groups and the closed wheel rise from below
    // the screen, at rest from frame 45 on. The indicators, the front element (14) and the
    // button panel (15) move as the screen drives them itself.
    Container console = container(top);
    still_keys(console, 61);
    for (int f = 0; f < 45; ++f) {
        const float u = 1.0f - float(f) / 45, away = u * u;
        for (int child : {10, 11, 12, 13}) {
            const Box& b = console.boxes[size_t(child)];
            key_of(console, f, child) =
                mkdata::key_at(b.base, {b.position[0], b.position[1] + world_span(300, 0) * away, b.position[2]});
        }
    }
    items.insert(items.begin(), {"resbck.xvb", encode(console)});
    material("lamp", "lamp.bmp");
    material("frame", "frame.bmp");
    material("metal", "metal.bmp");
    write_model_package(out, "vector/research/screen/resbck.xv", items);

    const std::string T = "textures/research/screen/";
    write_texture(out, T + "metal.bmp", 64, [](int x, int y, int size) {
        const bool seam = x % (size / 4) == 0 || y % (size / 4) == 0;
        const double v = seam ? 40 : 62 + 6 * ((x / 16 + y / 16) % 2);
        return rgb(v * 0.8, v * 0.95, v * 1.2);
    });
    write_texture(out, T + "frame.bmp", 32, [](int, int y, int) { return rgb(60, 80 + y * 2, 110 + y * 2); });
    // The research-kind indicators are dark glass: the levels drawn over them add their light,
    // so a needed level in grey and the laboratories' level in white must stay apart there.
    write_texture(out, T + "lamp.bmp", 32, button_face(24, 80, 44));
    for (int c = 1; c <= 12; ++c) {
        const double hue = c * 0.52;
        write_texture(out, T + "btn_cat" + std::to_string(c) + ".bmp", 32,
                      button_face(140 + 100 * std::sin(hue), 140 + 100 * std::sin(hue + 2.1), 140 + 100 * std::sin(hue + 4.2)));
    }
    write_texture(out, T + "btn_grey.bmp", 32, button_face(120, 120, 130));
    write_label_texture(out, T + "fejl_start.bmp", "START", rgb(120, 255, 140), rgb(20, 60, 30));
    write_label_texture(out, T + "fejl_stop.bmp", "STOP", rgb(255, 140, 110), rgb(70, 20, 15));
    write_label_texture(out, T + "fejl_emp.bmp", "-----", rgb(110, 110, 120), rgb(30, 30, 35));
    write_label_texture(out, T + "fejl_double_a.bmp", "2X ON", rgb(255, 230, 120), rgb(80, 60, 10));
    write_label_texture(out, T + "fejl_double.bmp", "2X", rgb(150, 150, 160), rgb(30, 30, 40));
    write_texture(out, T + "pulse.bmp", 32, button_face(255, 200, 90));
}

// The ball: a wire globe with six mounts on its axes (they set the model's size, so the
// sphere itself is a little smaller than the ring the invention models sit on).
void write_ball(const mkdata::Output& out)
{
    // Box 0 is a container: the ball is taken as a tree of parts in the units it is written
    // in, as the console is, and not normalised.
    std::vector<Box> boxes = {box("core", {0, 0, 0})};
    std::vector<Item> items;
    const float axes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 6; ++i) {
        const std::string n = "mount" + std::to_string(i);
        boxes.push_back(box(n, {axes[i][0] * 0.82f, axes[i][1] * 0.82f, axes[i][2] * 0.82f}, diagonal(0.06f, 0.06f, 0.06f)));
        items.push_back({"focilabda-" + n + ".xvo", encode(cube_mesh("mount"))});
    }
    items.insert(items.begin(), {"focilabda.xvb", encode(container(boxes))});
    items.push_back({"focilabda-core.xvb", encode(container({box("sphere", {0, 0, 0}, diagonal(0.78f, 0.78f, 0.78f))}))});
    // The ball is drawn as a wire globe: each quad of the sphere marks its meridian (edge 2-0)
    // and its parallel (edge 0-1) on its first triangle, so every edge but the diagonals shows
    // once.
    Mesh globe = sphere_mesh(20, 10, "skin");
    globe.face_bytes.assign(globe.faces.size(), 0);
    for (size_t f = 0; f < globe.faces.size(); f += 2) globe.face_bytes[f] = 3;
    items.push_back({"focilabda-sphere.xvo", encode(globe)});
    items.push_back(mkdata::material("focilabda-skin.xvm", "ball.bmp", 0.35f));
    items.push_back(mkdata::material("focilabda-mount.xvm", "frame.bmp"));
    write_model_package(out, "vector/research/screen/focilabda.xv", items);
    write_texture(out, "textures/research/screen/ball.bmp", 64, [](int x, int y, int size) {
        // The wires take their colour from it: bright, with brighter seams.
        const bool line = x % (size / 8) == 0 || y % (size / 8) == 0;
        return line ? rgb(160, 215, 255) : rgb(110, 180, 250);
    });
}

// The backdrop model the colony and research screens share.
void write_backdrop(const mkdata::Output& out)
{
    write_model_package(out, "vector/colony/hatter1.xv",
                  {{"hatter1.xvb", encode(container({box("wall", {0, 0, 0}, diagonal(4, 3, 1))}))},
                   {"hatter1-wall.xvo", encode(mkdata::screen_plate_mesh("wall"))},
                   mkdata::material("hatter1-wall.xvm", "hatter1.bmp")});
    write_texture(out, "textures/colony/hatter1.bmp", 64, [](int x, int y, int) {
        return rgb(15 + (x + y) % 7, 20 + y / 4, 35 + y / 3);
    });
    write_texture(out, "textures/design/screen/dt.bmp", 32, [](int x, int y, int) {
        const int v = 128 + ((x * 7 + y * 13) % 32) - 16;
        return rgb(v, v, v);
    });
}

void fill_disc(std::vector<uint8_t>& raw, int cx, int cy, int r, uint8_t key)
{
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x)
            if (x >= 0 && y >= 0 && x < 640 && y < 480 && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                raw[800 + size_t(y) * 640 + size_t(x)] = key;
}

void fill_rect(std::vector<uint8_t>& raw, int x0, int y0, int w, int h, uint8_t key)
{
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) raw[800 + size_t(y) * 640 + size_t(x)] = key;
}

void write_mask(const mkdata::Output& out)
{
    // An unread 800-byte header, then a byte per pixel of the 640x480 screen: the zone keys.
    std::vector<uint8_t> raw(800 + 640 * 480, 0);
    for (int c = 6; c <= 12; ++c) fill_disc(raw, CATEGORY_BUTTONS[c].x, CATEGORY_BUTTONS[c].y, MASK_RADIUS, uint8_t(CATEGORY_ZONES[c]));
    for (int p = 0; p < 5; ++p) {
        const Button b = wheel_button(p);
        fill_disc(raw, b.x, b.y, MASK_RADIUS, uint8_t(WHEEL_POSITION_KEYS[p]));
    }
    fill_rect(raw, START_STOP.x - START_STOP.w / 2, START_STOP.y - START_STOP.h / 2, START_STOP.w, START_STOP.h, 17);
    fill_rect(raw, DOUBLE_SWITCH.x - DOUBLE_SWITCH.w / 2, DOUBLE_SWITCH.y - DOUBLE_SWITCH.h / 2, DOUBLE_SWITCH.w,
              DOUBLE_SWITCH.h, 18);
    out.write_file("screen/RESE_MSK.RAW", raw.data(), raw.size());
}

// Invention n's description lines: its name, what kind of work it is and its place.
// Per invention: what it is, then what the screen's colours say, so that a player who finds the
// start button blank ("-----") reads why: a developed invention, one out of reach, or a level the
// laboratories lack.
std::string research_info_file()
{
    static const char* const fields[12] = {"hulls",     "beam weapons", "electronics", "shields and drives",
                                           "torpedoes", "population",   "production",  "military buildings",
                                           "economy",   "ground units", "mines",       "special inventions"};
    static const char* const kinds[12] = {"a hull that ship designs are built on",
                                          "a weapon that ship designs carry",
                                          "a part that ship designs carry",
                                          "a part that ship designs carry",
                                          "a weapon or base for ship designs",
                                          "a building for the colonies",
                                          "a building for the colonies",
                                          "a building for the colonies",
                                          "a building for the colonies",
                                          "a hull or part for ground unit designs",
                                          "a tower, mine or science",
                                          "a science of the empire"};
    std::string text;
    for (int n = 1; n <= 189; ++n) {
        const char* name = template_invention_builtin_name(n);
        std::string title = name[0] == '-' && name[1] ? name + 1 : name;
        const int category = (n - 1) / 16;
        text += "#" + std::to_string(n) + "\r\n";
        text += title + " (" + fields[category] + "): " + kinds[category] + ".\r\n";
        text += "Lists: white is developed, grey open to research, dark out of reach.\r\n";
        text += "A needed level shown grey at the left is above our laboratories'.\r\n";
    }
    return text;
}

void write_texts()
{
    const char* tooltips[24] = {"Fleet systems", "Beam weapons", "Hulls", "Shields and drives", "Torpedoes and bases",
                                "Start or stop the research", "Research in progress", "Double money",
                                "Population buildings", "Economy buildings", "Production buildings",
                                "Military buildings", "Special inventions", "Ground units", "Mines",
                                "Show the whole description", "Ship research needed",
                                "Ground unit research needed", "Building research needed", "Our ship research",
                                "Our ground unit research", "Our building research", "Show the current research",
                                "Start or stop the research"};
    for (int i = 0; i < 24; ++i) mkdata::add_game_text(4, 1, i + 1, tooltips[i]);
    const char* labels[6] = {"Needs", "nothing", "Cost", "Days left", "Days", "Cost"};
    for (int i = 0; i < 6; ++i) mkdata::add_game_text(4, 2, i + 1, labels[i]);
    const char* captions[12] = {"Hull research",      "Beam weapons",       "Electronics",     "Shields and drives",
                                "Torpedoes and bases", "Population",        "Production",      "Military buildings",
                                "Economy",            "Ground units",       "Mines",           "Special inventions"};
    for (int i = 0; i < 12; ++i) mkdata::add_game_text(4, 3, i + 1, captions[i]);
    mkdata::add_archive_text(mkdata::TEXT_ARCHIVE, "text", "res_info.txt", research_info_file());
}

void write_cues(const mkdata::Output& out)
{
    const int rate = 22050;
    const struct {
        const char* file;
        double seconds, hz, sweep;
    } cues[4] = {{"screen01.wav", 1.2, 140, 2.0},
                 {"screen17.wav", 0.4, 600, 0.8},
                 {"scrn17h.wav", 0.7, 500, 1.2},
                 {"scrn01ki.wav", 1.0, 420, -0.7}};
    for (const auto& c : cues) {
        const std::string bytes = mkdata::wave_file(1, rate, mkdata::blip(rate, c.seconds, c.hz, c.sweep, 0.2, 0.4));
        out.write_file(std::string("sounds/screens/research/") + c.file, bytes.data(), bytes.size());
    }
}

} // namespace

MKDATA_WRITER("research screen", 120)
{
    write_console(out);
    write_ball(out);
    write_backdrop(out);
    write_mask(out);
    write_texts();
    write_cues(out);
}
