// The main menu's animated 3D background: built once on entry, drawn every frame by the menu
// and by the screens that share it (set-up, IRC, options from the menu), moved in the menu's
// 10 ms step.
#include "menu/menu_scene.h"
#include "menu/menu_state.h"

#include "audio/sound.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "engine3d/models.h"
#include "engine3d/screen_layers.h"
#include "engine3d/texcache.h"
#include "platform/crt_random.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/routines.h"
#include "shell/topbar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// The one scene instance behind all screens that share the background. The layer boxes are given
// the addresses of the particle lists in it, so it must not be moved or copied elsewhere while the
// scene is up.
MenuScene menu_scene;

namespace {

// One generator serves the whole scene. recolour_random and fill_cube_particles restart it at 400,
// so whatever is drawn next continues that fixed sequence.
int rnd() { return platform::crt_rand(); }

// Packs alpha into the top byte, then red, green and blue: (100, 255, 255, 255) gives 0x64FFFFFF.
// Each part is cut to 8 bits, so 256 would wrap to 0 and callers must stay within 0 to 255.
constexpr uint32_t argb(int a, int r, int g, int b)
{
    return uint32_t(a & 255) << 24 | uint32_t(r & 255) << 16 | uint32_t(g & 255) << 8 | uint32_t(b & 255);
}

// clang-format off
struct LayerSpec { int count; const char* texture; };
// Indexed by layer number, so the rows must keep the layers' order. No count may exceed 350, the
// size of a layer's point array, and a null texture means a layer without a sprite.
const LayerSpec LAYER_SPECS[MENU_LAYERS] = {
    {350, "n2.bmp"}, {350, "felho2.bmp"}, {350, "n2.bmp"}, {150, "n2.bmp"}, {1, "texcsor.bmp"},
    {1, "galaxy_1.bmp"}, {1, "galaxy_1.bmp"}, {350, nullptr}, {175, "torpedo.bmp"}, {175, "n2.bmp"}};
// Item textures of the rings, item 0 first; the same name in the selected and unselected folders.
const char* const RING_TEXTURES[4][6] = {
    {"_credits.bmp", "_exitus!.bmp", "_loadgam.bmp", "_multipl.bmp", "_singlep.bmp", "_tutoria.bmp"},
    {"__camp.bmp", "__scenar.bmp", "__back.bmp"},
    {"___irc.bmp", "___local.bmp", "___inet.bmp", "__back.bmp"},
    {"tutorial/part1.bmp", "tutorial/part2.bmp", "tutorial/part3.bmp", "tutorial/part4.bmp", "tutorial/part5.bmp",
     "__back.bmp"}};
// In the order of the difficulty ring's items, which is not the order of rising difficulty.
const char* const DIFFICULTY_TEXTURES[3] = {"fokozatok/easy.bmp", "fokozatok/hard.bmp", "fokozatok/normal.bmp"};
// clang-format on

ParticlePoint layer_points[MENU_LAYERS][350];
// Indexed by ring, item and selected state (0 or 1). Places without a name in RING_TEXTURES hold
// null, which set_item_textures skips.
TextureSet* ring_textures[4][6][2];
TextureSet* difficulty_textures[3][2];

// Both size fields start equal, and every field not given here is zero.
ParticlePoint single_point(float x, float y, float z, float size, uint32_t colour)
{
    ParticlePoint p{};
    p.x = x, p.y = y, p.z = z;
    p.size = p.base_size = size;
    p.colour = colour;
    return p;
}

void load_item_textures()
{
    // The two folders hold the same file names, so each name is loaded once per state.
    for (int sel = 0; sel < 2; ++sel) {
        set_texture_folder(sel ? "textures/main/eng/selected/" : "textures/main/eng/unselected/");
        for (int ring = 0; ring < 4; ++ring)
            for (int i = 0; i < 6; ++i)
                ring_textures[ring][i][sel] =
                    RING_TEXTURES[ring][i] ? load_texture(RING_TEXTURES[ring][i], 0, 0) : nullptr;
        for (int i = 0; i < 3; ++i) difficulty_textures[i][sel] = load_texture(DIFFICULTY_TEXTURES[i], 0, 0);
    }
    // The texture folder is global; it goes back to the menu's own folder for whatever is loaded
    // next.
    set_texture_folder("textures/main/");
}

// A model that failed to load still gets a box, so every later operation on the handle holds.
void add_sized(ModelNode* model, XVBStruct* container, float size, BoxHandle& out)
{
    if (model) add_model_sized(model, container, size, out);
    // Tests the handle and not the model. A handle left over from an earlier scene would pass for
    // a new box, so callers clear it before they call.
    if (!out.set()) add_empty_box(container, out);
}

void recolour(MenuLayer layer, uint32_t colour)
{
    ParticleList& l = menu_scene.layers[layer];
    for (int i = 0; i < l.count; ++i) l.points[i].colour = colour;
}

// Dust and small stars: grey levels from the generator seeded alike every frame.
void recolour_random(MenuLayer layer, float b)
{
    // With the same seed in every frame each particle draws the same numbers again, so it keeps
    // its shade and only b changes it. Without this the dust would flicker.
    platform::crt_srand(400);
    ParticleList& l = menu_scene.layers[layer];
    for (int i = 0; i < l.count; ++i) {
        // At b = 1 each part lies between 64 and 127. The fixed order of the draws, red, green,
        // then blue, is part of what keeps the shades stable.
        const int r = int((rnd() % 127 + 128) * b * 0.5f), g = int((rnd() % 127 + 128) * b * 0.5f),
                  bl = int((rnd() % 127 + 128) * b * 0.5f);
        l.points[i].colour = argb(0, r, g, bl);
    }
}

int grey(float v) { return int(v); }

// Rewrites the layer's single point each frame. The offset o is 0 normally and 100000 while the
// logo is up, which carries the point far out of view. Brightness b scales alpha as well: 140 at b
// = 0.5 becomes 70.
void place_far_layer(MenuLayer layer, float x, float y, float o, float z, int alpha, float b)
{
    ParticlePoint& p = menu_scene.layers[layer].points[0];
    p.x = x + o, p.y = y + o, p.z = z;
    p.colour = argb(int(alpha * b), grey(255 * b), grey(255 * b), grey(255 * b));
}

// The place of ring item i for the motion value m at clock t.
Vector3 ring_item_position(int i, int n, float m, float t)
{
    // The items share the circle evenly and turn together; a full turn takes about 314 units of
    // the clock.
    const float a = t / 50 + (6.283f / float(n)) * float(i);
    // At m = 1 the radius is 800 at depth -3000; at m = 10 it is 8000 at depth -6600. One motion
    // value thus makes the ring open outwards and recede.
    return {std::sin(a) * m * 800, std::cos(a) * m * 800, -3000 - (m - 1) * 400};
}

bool cursor_in_square(float x, float y, int half_w, int half_h)
{
    return float(mouse_x) >= x - float(half_w) && float(mouse_x) <= x + float(half_w) &&
           float(mouse_y) >= y - float(half_h) && float(mouse_y) <= y + float(half_h);
}

// Zones follow the items; direct items take a press while the cursor is on them.
void hit_test_ring_items()
{
    // Cleared before any return, so no item stays selected when the ring cannot be used.
    menu.hovered_item = -1;
    const bool dialogs = menu.join_dialog_open || menu.irc_dialog_open || menu.error_box_open;
    if (current_screen != SCREEN_MAINMENU || dialogs) return;
    // Zones are shut each frame and opened again only for items that are on the screen now.
    // Screens that share the background returned above and keep their own zones.
    disable_mouse_zones(1, 13);
    if (menu.logo_phase < 2) return; // the items have not come in yet
    const int half_w = 40 * (display_width - 1) / 639, half_h = 40 * (display_height - 1) / 479;
    // Read once, so every item in this pass is tested against the same ring position.
    const float m = menu.menu_motion_value, t = menu.background_clock;
    const int n = menu.ring_item_count;
    auto place_zone = [&](int zone, float x, float y) {
        move_mouse_zone(zone, int(x) - half_w, int(y) - half_h, 2 * half_w, 2 * half_h);
        enable_mouse_zone(zone);
    };
    if (campaign.campaign_mode) {
        // In campaign mode the three items can be hit while the ring stands slightly opened,
        // beyond 1 and up to 1.333. At exactly 1 or further out there is nothing to hit.
        if (menu.menu_ring != SinglePlayerRing || m == 1 || m > 1.333f) return;
        for (int i = 0; i < 3; ++i) {
            float x, y;
            if (!project_to_virtual(ring_item_position(i, 3, m, t), x, y)) continue;
            place_zone(17 + i, x, y);
            if (cursor_in_square(x, y, half_w, half_h)) menu.hovered_item = i;
        }
        disable_mouse_zone(20);
        return;
    }
    // An exact comparison: the motion must land on 1 itself, or the ring never reacts.
    if (m != 1 || menu.menu_ring == NoRing) return;
    for (int i = 0; i < n; ++i) {
        float x, y;
        // An item behind the camera has no place on the screen; its zone stays disabled and it
        // cannot be hovered.
        if (!project_to_virtual(ring_item_position(i, n, m, t), x, y)) continue;
        const int zone = ring_item_zone(menu.menu_ring, i);
        if (zone > 0) {
            place_zone(zone, x, y);
            // Zone 1 lies on the scenario item's square, always disabled.
            if (zone == 2) move_mouse_zone(1, int(x) - half_w, int(y) - half_h, 2 * half_w, 2 * half_h);
        }
        if (!cursor_in_square(x, y, half_w, half_h)) continue;
        menu.hovered_item = i;
        // Zone 0 marks an item without a mouse zone, so its press has to be taken here.
        if (zone == 0 && mouse_left_pressed) select_direct_item(i);
    }
}

void set_item_textures()
{
    // During a ring change the faces keep the textures they have, so the items do not switch names
    // while they are still in flight.
    if (menu.menu_motion_target == MOTION_RING_CHANGE || menu.menu_ring == NoRing) return;
    // The leaving state counts too, so the difficulty names stay on the items until that ring has
    // gone.
    const bool difficulty = campaign.difficulty_ring_shown || campaign.difficulty_ring_leaving;
    const int ring = int(menu.menu_ring);
    // The limit of 6 matches the texture tables, whatever the item count says.
    for (int i = 0; i < menu.ring_item_count && i < 6; ++i) {
        const int sel = i == menu.hovered_item ? 1 : 0;
        TextureSet* tex = difficulty && menu.menu_ring == SinglePlayerRing && i < 3 ? difficulty_textures[i][sel]
                                                                                    : ring_textures[ring][i][sel];
        BoxHandle face;
        // The texture goes on the first part of the label box. An empty box, put in for a model
        // that failed to load, may have no such part and is then passed over.
        if (tex && get_sub_handle(menu_scene.item_boxes[i][1], face, 0)) set_box_model_texture(face, tex);
    }
}

// Places the asteroids for this frame; step_menu_background moves them. Those at z -50000 or
// beyond have been sent back to wait and stay hidden.
void place_asteroids(bool shown, float b)
{
    for (int k = 0; k < MENU_ASTEROIDS; ++k) {
        MenuAsteroid& a = menu_scene.asteroids[k];
        if (!shown || a.position.z <= -50000) {
            hide_box(a.box);
            continue;
        }
        // The spin is added per drawn frame and not per 10 ms step, so its speed follows the frame
        // rate.
        add_box_rotation(a.box, a.spin[0], a.spin[1], a.spin[2]);
        set_box_position(a.box, a.position.x, a.position.y, a.position.z);
        show_box(a.box);
        float transparency = 1 - b;
        if (a.position.z < -48000) {
            // Fades the asteroid in over the first 2000 units: at z -49000 q is 0.5, and at full
            // brightness so is the transparency. At -48000 it reaches 0, which joins the plain
            // case without a jump.
            const float q = std::clamp((a.position.z + 48000) / -2000, 0.0f, 1.0f);
            transparency = b * q + (1 - b);
        }
        set_box_transparency(a.box, transparency);
        // One sound per approach: the flag stays set until step_menu_background sends the asteroid
        // back to the far end.
        if (a.position.z > -9000 && !a.sound_played) {
            play_menu_ambient_sound(1, k, a.speed > 0.6f ? 0 : a.speed > 0.3f ? 1 : 2);
            a.sound_played = 1;
        }
        if (sound_enabled && k < MENU_SOUNDED_ASTEROIDS)
            for (int v = 0; v < 3; ++v) {
                // Three variants per asteroid lie side by side, so asteroid 2 has entries 6 to 8.
                // Only a playing sound (status 2) gets its panning updated, so it follows the
                // asteroid across the screen.
                const int h = menu_scene.asteroid_sounds[3 * k + v];
                int status = 0;
                if (h != -1 && get_sound_status_checked(h, status) == 0 && status == 2)
                    sound_engine_set_pan(h, int(a.position.x));
            }
    }
}

// A ship planned as not shown still flies its course in step_menu_background; here it is merely
// hidden.
void place_ships(bool shown, float b, float t)
{
    for (int j = 0; j < MENU_SHIPS; ++j) {
        MenuShip& s = menu_scene.ships[j];
        if (!shown || !s.shown) {
            hide_box(s.box);
            continue;
        }
        show_box(s.box);
        set_box_position(s.box, s.position.x, s.position.y, s.position.z);
        // Scene brightness and the ship's own fade combine: b = 0.5 with fade 0.5 gives 0.5 + 0.25
        // = 0.75. With either b at 0 or fade at 1 the ship is fully transparent.
        set_box_transparency(s.box, (1 - b) + b * s.fade);
        // The heading comes from the planned course, start to target, and not from the current
        // position, so the small sideways pushes in the step do not make the ship swerve.
        Vector3 d{s.target.x - s.start.x, s.target.y - s.start.y, s.target.z - s.start.z};
        vector_normalize(d);
        matrix33 D, R, m;
        // In spin mode the ship turns with the clock; otherwise it leans by the bank that
        // step_menu_background builds up.
        matrix_from_direction(d, s.spin_mode ? t / 20 + 1.57075f : std::sin(s.bank) + 1.57075f, D);
        matrix_from_euler(0, 0, float(s.roll_mode) * t / 20 + 1.57075f, R);
        // The order matters: the model's own roll comes first and the course direction after it.
        // Swapped, the roll would no longer be about the model's axis.
        matrix_multiply(R, D, m);
        set_box_rotation_matrix(s.box, m);
        // Heard once while passing the camera's depth; plan_menu_ship clears the flag for the next
        // flight.
        if (s.position.z > -3000 && s.position.z < 3000 && !s.sound_played) {
            play_menu_ambient_sound(0, j, s.velocity.z > 6 ? 0 : s.velocity.z > 1 ? 1 : 2);
            s.sound_played = 1;
        }
        if (sound_enabled)
            for (int v = 0; v < 3; ++v) {
                const int h = menu_scene.ship_sounds[3 * j + v];
                int status = 0;
                if (h != -1 && get_sound_status_checked(h, status) == 0 && status == 2)
                    sound_engine_set_pan(h, int(s.position.x));
            }
    }
}

void place_ring_items(bool logo_gone, float t)
{
    const int n = menu.ring_item_count;
    const float m = menu.menu_motion_value;
    for (int i = 0; i < MENU_ITEM_SLOTS; ++i) {
        BoxHandle* pair = menu_scene.item_boxes[i];
        // Rings have different numbers of items, so slots left over from a larger ring must be
        // hidden again.
        if (i >= n) {
            hide_box(pair[0]);
            hide_box(pair[1]);
            continue;
        }
        // Until the logo has gone the slots stay as they were loaded, which is hidden.
        if (!logo_gone) continue;
        show_box(pair[0]);
        show_box(pair[1]);
        const Vector3 p = ring_item_position(i, n, m, t);
        set_box_position(pair[0], p.x, p.y, p.z);
        set_box_position(pair[1], p.x, p.y, p.z);
        // Only the ring model turns; the label in the second box keeps its rotation and stays
        // readable. The tilt is 0 at m = 1 and half a turn at m = 6. Item 0 divides the clock by
        // 18 and item 5 by 28, so they spin at different speeds.
        set_box_rotation(pair[0], ((m - 1) / 5) * 3.1415f, 0, t / float(18 + 2 * i) + (6.283f / float(n)) * float(i));
    }
}

// Two halves that close in the second part of the leave animation, when its value is below 50.
void place_loading_models()
{
    const bool shown =
        current_screen == SCREEN_MAINMENU && menu.leave_animation_active && menu.leave_animation_value < 50;
    if (!shown) {
        hide_box(menu_scene.loading_boxes[0]);
        hide_box(menu_scene.loading_boxes[1]);
        return;
    }
    // Just below 50 the halves are nearly transparent, about 100 off centre to either side and a
    // quarter turn apart from their final pose. At 0 they are solid and meet in the middle.
    const float q = menu.leave_animation_value / 50;
    for (int k = 0; k < 2; ++k) {
        const BoxHandle& h = menu_scene.loading_boxes[k];
        show_box(h);
        set_box_transparency(h, q);
        set_box_position(h, 0, k ? 100 * q : -100 * q, -1400);
        set_box_rotation(h, 0, k ? -1.57075f * q : 1.57075f * q, 0);
    }
}

} // namespace

// Computes the camera from the clock alone, apart from the leave animation, so the same clock
// gives the same view. Sets the values only; apply_camera must follow for them to take effect.
void set_menu_camera(float t)
{
    // The differing divisors keep the sway from repeating soon. The focus moves within 0 to 200 in
    // x, -200 to 0 in y and 1900 to 2100 in z.
    camera_focus[0] = (std::cos(t / 50) + 1) * 100;
    camera_focus[1] = std::sin(t / 82) * 100 - 100;
    camera_focus[2] = std::sin(t / 165 + 1.57075f) * 100 + 2000;
    camera_angles[0] = camera_angles[1] = 0;
    // The roll swings between about -0.13 and 0.53 radians.
    camera_angles[2] = std::cos(t / 150 + 3.1415f) / 3 + 0.2f;
    menu_scene.camera_offset = {0, 0, 0};
    if (menu.leave_animation_active) {
        // L runs from 0 up to 100 as the leave value falls. At the end the focus has moved 3000
        // along z and the eye 500 sideways.
        const float L = 100 - menu.leave_animation_value;
        camera_focus[2] -= 30 * L;
        menu_scene.camera_offset.x += 5 * L;
    }
    // The offset is kept in the scene as well, because plan_menu_ship needs it to place a target
    // relative to the camera.
    camera_eye[0] = menu_scene.camera_offset.x;
    camera_eye[1] = menu_scene.camera_offset.y;
    camera_eye[2] = menu_scene.camera_offset.z;
}

// Sets up the whole view for a frame. It must run before ring items are projected, or hit testing
// would use an older camera than the picture.
void set_menu_view(float t)
{
    set_menu_camera(t);
    // The middle of the 640 by 480 layout in real pixels: 320 on a display 640 wide, 640.5 on one
    // 1280 wide.
    screen_center_x = float(display_width - 1) * 320 / 639;
    screen_center_y = float(display_height - 1) * 240 / 479;
    apply_camera();
    set_view_volume();
}

Vector3 ring_item_world_position(int i, int n, float m, float t) { return ring_item_position(i, n, m, t); }

bool project_to_virtual(const Vector3& world, float& x, float& y)
{
    Vector3 v;
    world_to_view(world, v);
    return project_view_to_virtual(v, x, y);
}

bool project_view_to_virtual(const Vector3& v, float& x, float& y)
{
    Vector3 s;
    // The camera looks along negative z, so a point above -1 is behind it or too near to project.
    // x and y are left untouched then, and callers must check the result.
    if (v.z > -1) return false;
    project_to_screen(v, s);
    // Converts real pixels to the 640 by 480 layout used for the mouse: on a display 1280 wide,
    // pixel 1279 becomes 639.
    x = s.x * 639 / float(display_width - 1);
    y = s.y * 479 / float(display_height - 1);
    return true;
}

// Scatters the points over two crossed bars and then twists them by an angle that grows with the
// distance from the centre, which bends the bars into four spiral arms. The unnamed float is
// ignored. The disc lies in the y-z plane, with its thickness along x.
void fill_galaxy_particles(ParticlePoint* list, int count, float, float red, float green, float blue, int alpha,
                           float cx, float cy, float cz, float scale)
{
    for (int i = 0; i < count; ++i) {
        const int arm = rnd();
        // An even draw puts the point on the bar along u, an odd one on the bar along v. The bar's
        // long side reaches 300 either way, with up to 25 of scatter on both axes.
        const float a = arm % 2 == 0 ? 1.0f : 0.0f, b = 1 - a;
        const float h = float(rnd() % 30 - 15);
        const float u = float(rnd() % 600 - 300) * a + float(rnd() % 50 - 25);
        const float v = float(rnd() % 600 - 300) * b + float(rnd() % 50 - 25);
        const float d = std::sqrt(u * u + v * v);
        // The disc thins outwards: h is multiplied by 1.3 at the centre and by about 0.83 at a
        // distance of 200.
        const float thickness = (1 - d / std::sqrt(180000.0f) + 0.3f) * h;
        // The whole distance is the divisor of the next draw, so a point closer than 1 takes 0 and
        // avoids a division by zero.
        const int k = int(d);
        const float w = float(k < 1 ? 0 : rnd() % k) / 100;
        // A distance of 200 gives a twist of 2 radians, and w spreads it by up to 0.4 either way
        // so that the arms look ragged.
        const float angle = (w - (d / 100) / 2) / 2.5f + d / 100;
        ParticlePoint& p = list[i];
        p = ParticlePoint{};
        p.x = thickness * scale + cx;
        p.y = (std::cos(angle) * u - std::sin(angle) * v) * scale + cy;
        p.z = (std::sin(angle) * u + std::cos(angle) * v) * scale + cz;
        p.size = p.base_size = float(rnd() % 15 + 25);
        const int r = int(float(rnd() % 20 + 235) * red), g = int(float(rnd() % 20 + 235) * green),
                  bl = int(float(rnd() % 20 + 235) * blue);
        p.colour = argb(alpha, r, g, bl);
    }
}

// Fills a cube of 100 steps a side starting at cx, cy, cz. With scale 30 and a corner at -1000, x
// runs from -1000 to 1970. The unnamed float is ignored.
void fill_cube_particles(ParticlePoint* list, int count, float, float red, float green, float blue, int alpha, float cx,
                         float cy, float cz, float scale)
{
    // The fixed seed gives the same cloud each time the scene is built.
    platform::crt_srand(400);
    for (int i = 0; i < count; ++i) {
        ParticlePoint& p = list[i];
        p = ParticlePoint{};
        p.x = float(rnd() % 100) * scale + cx;
        p.y = float(rnd() % 100) * scale + cy;
        p.z = float(rnd() % 100) * scale + cz;
        p.size = p.base_size = 1.0f;
        const int r = int(float(rnd() % 20 + 235) * red), g = int(float(rnd() % 20 + 235) * green),
                  bl = int(float(rnd() % 20 + 235) * blue);
        p.colour = argb(alpha, r, g, bl);
    }
}

// Gives a ship a new course and resets what belongs to one flight. It reads view_matrix and the
// camera values, so a camera must have been applied first.
void plan_menu_ship(MenuShip& s)
{
    // About one flight in six is visible. The others still use up their time, which leaves pauses
    // between ships.
    s.shown = rnd() % 6 == 0 ? 1 : 0;
    // The point 3000 behind the camera, in the camera's frame.
    matrix33 transposed;
    // For a pure rotation the transpose is the inverse, so this turns the camera's focus back out
    // of the rotated frame.
    matrix_transpose(view_matrix, transposed);
    Vector3 turned;
    matrix_transform_vector(Vector3{camera_focus[0], camera_focus[1], camera_focus[2]}, turned, transposed);
    s.target = {turned.x + menu_scene.camera_offset.x, turned.y + menu_scene.camera_offset.y,
                turned.z + menu_scene.camera_offset.z + 3000};
    s.start.x = float(rnd() % 3000 - 1000);
    s.start.y = float(rnd() % 3000 - 1500);
    s.start.z = float(rnd() % 2000 - 9000);
    s.position = s.start;
    // From 2.0 to 6.9 in steps of 0.1. The whole course takes 8000 / f steps, so at f = 2 a ship
    // needs 4000 steps of 10 ms, or 40 seconds.
    const float f = float(rnd() % 50) / 10 + 2;
    s.velocity = {(s.target.x - s.start.x) * f / 8000, (s.target.y - s.start.y) * f / 8000,
                  (s.target.z - s.start.z) * f / 8000};
    // Starts fully transparent, so the ship does not pop up; step_menu_background then fades it
    // in.
    s.fade = 1;
    s.bank = 0;
    s.sound_played = 0;
}

// Builds the scene in a fixed order: the camera first, because planning ships reads it, then a
// cleared scene, then the models and layers. The loaded flag is set at the very end.
void load_main_menu_scene()
{
    MenuScene& sc = menu_scene;
    // 1.
    set_menu_camera(menu.background_clock);
    // Widens the sway that set_menu_camera has just computed. This camera serves the ship planning
    // below; rendering sets its own in each frame.
    camera_focus[1] = std::sin(menu.background_clock / 82) * 200;
    camera_focus[2] = std::sin(menu.background_clock / 165 + 1.57075f) * 1000 + 1500;
    apply_camera();
    // 2-3.
    purge_model_cache();
    // Empties the scene before anything is added. Handles kept from an earlier entry mean nothing
    // after this, which is why each one is cleared before its box is added.
    reset_root_scene();
    set_texture_folder("textures/design/screen/");
    default_2d_texture = load_texture("dt.bmp", 0, 0);
    // 4.
    set_texture_folder("textures/main/");
    // Model and texture folders are global, so each group of loads below sets its own pair first.
    set_model_folder("vector/main/");
    for (int k = 0; k < 2; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "loadi%d.xvb", k + 1);
        sc.loading_boxes[k] = {};
        add_sized(load_model_by_name(name, 0), scene_layer, 0.21f, sc.loading_boxes[k]);
        set_box_position(sc.loading_boxes[k], 0, 0, -900);
        hide_box(sc.loading_boxes[k]);
    }
    for (int k = 0; k < 3; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "load%d.bmp", k + 1);
        sc.loading_textures[k] = load_texture(name, 0, 0);
    }
    menu.last_mouse_x = mouse_x, menu.last_mouse_y = mouse_y;
    // 5. The galaxy and the particle layers.
    sc.galaxy_box = {};
    add_sized(load_model_by_name("galaxy.xvb", 0), scene_layer, 0.6f, sc.galaxy_box);
    set_box_transparency(sc.galaxy_box, 0.5f);
    // The disc glows: added to what lies behind it, without hiding the ring behind it.
    clear_box_flags(sc.galaxy_box, 0xC);
    for (int l = 0; l < MENU_LAYERS; ++l) {
        ParticleList& list = sc.layers[l];
        list = ParticleList{};
        // The list refers to the static array, so filling the points further down and recolouring
        // them per frame both work in place, without attaching the list again.
        list.points = layer_points[l];
        list.count = LAYER_SPECS[l].count;
        list.sprite = LAYER_SPECS[l].texture ? load_texture(LAYER_SPECS[l].texture, 0, 0) : nullptr;
        list.blend = 100;
        sc.layer_boxes[l] = {};
        add_empty_box(scene_layer, sc.layer_boxes[l]);
        attach_box_particles(sc.layer_boxes[l], &list, 1);
    }
    // The counts passed here must match the layer's row in LAYER_SPECS, as recolouring and drawing
    // go by the list's count.
    fill_galaxy_particles(layer_points[LAYER_GALAXY_STARS], 350, 0, 0.1f, 0.1f, 0.1f, 200, 0, 0, 0, 1.4f);
    fill_galaxy_particles(layer_points[LAYER_GALAXY_CLOUD], 350, 0, 1, 1, 1, 100, 0, 0, 0, 2.0f);
    fill_galaxy_particles(layer_points[LAYER_OUTER_STARS], 350, 0, 0.5f, 0.7f, 1.0f, 200, 0, 0, 0, 3.0f);
    fill_galaxy_particles(layer_points[LAYER_CORE_STARS], 150, 0, 0.5f, 0.7f, 1.0f, 200, 0, 0, 0, 0.8f);
    // For these three layers only the size set here lasts: place_far_layer overwrites position and
    // colour in each rendered frame.
    layer_points[LAYER_LIGHT_SPOT][0] = single_point(-400, -400, -100, 1350, argb(100, 255, 255, 255));
    layer_points[LAYER_FAR_GALAXY_1][0] = single_point(-500, 1500, -3000, 300, argb(140, 255, 255, 255));
    layer_points[LAYER_FAR_GALAXY_2][0] = single_point(-900, 1900, -3000, 200, argb(140, 255, 255, 255));
    // 6.
    fill_cube_particles(layer_points[LAYER_DUST], 350, 0, 0.5f, 0.5f, 0.5f, 0, -1000, -800, -1800, 30);
    for (MenuLayer l : {LAYER_TORPEDO_SPARKS, LAYER_SMALL_STARS}) {
        // Seeded anew for each of the two layers, so both get the same positions and sizes, point
        // for point.
        platform::crt_srand(400);
        for (int i = 0; i < 175; ++i) {
            const float x = float(rnd() % 150) * 30 - 1000, y = float(rnd() % 150) * 30 - 800,
                        z = float(rnd() % 150) * 30 - 1800;
            layer_points[l][i] = single_point(x, y, z, float(rnd() % 30 + 30), argb(50, 120, 120, 120));
        }
    }
    // 7. Asteroids.
    ModelNode* meteor = load_model_by_name("meteor.xvb", 0);
    for (int k = 0; k < MENU_ASTEROIDS; ++k) {
        MenuAsteroid& a = sc.asteroids[k];
        a = MenuAsteroid{};
        // Asteroids get smaller with their number: 3 for the first, 1 for the second, 0.6 for the
        // third, and never under 0.1.
        const float s = std::max(1.5f / (float(k) + 0.5f), 0.1f);
        add_sized(meteor, scene_layer, (float(rnd() % 3) / 10 + 0.5f) * s, a.box);
        a.position = {float(rnd() % 5000 - 5000), float(rnd() % 5000 - 5000), -float(rnd() % 50000)};
        // Dividing by the size factor makes small asteroids tumble faster than big ones.
        for (float& spin : a.spin) spin = float(rnd() % 10) / 55 / s;
        a.speed = 25;
        hide_box(a.box);
    }
    // 8. Ships of the eight races.
    set_texture_folder("textures/spacewar/");
    set_model_folder("vector/spacewar/");
    for (int j = 0; j < MENU_SHIPS; ++j) {
        MenuShip& s = sc.ships[j];
        s = MenuShip{};
        char name[16];
        // The file number starts at 1, so ship 0 loads flag10.xvb.
        std::snprintf(name, sizeof name, "flag%d0.xvb", j + 1);
        add_sized(load_model_by_name(name, 0), scene_layer, 0.5f, s.box);
        plan_menu_ship(s);
        // The second ship rolls about its axis and the third spins; place_ships multiplies or
        // selects by these flags.
        s.roll_mode = j + 1 == 2 ? 1 : 0;
        s.spin_mode = j + 1 == 3 ? 1 : 0;
        // Each ship has a light of its own, tied to its box. remove_menu_scene_lights takes it
        // away again.
        add_directional_light(argb(0, 50, 50, 56), Vector3{-1000, 0, 2000}, s.box, s.light);
        hide_box(s.box);
    }
    // 9.
    menu.menu_motion_value = 10;
    // The motion value starts at 10, a ring radius of 8000, and has to come in to 1 before
    // hit_test_ring_items accepts a press.
    menu.menu_motion_target = MOTION_USABLE;
    load_menu_start_model();
    // 10. The ring item slots.
    set_texture_folder("textures/main/");
    set_model_folder("vector/main/");
    // One model serves all the item rings and, much smaller, the lobby spheres below.
    ModelNode* ring = load_model_by_name("korke1.xvb", 0);
    for (int i = 0; i < MENU_ITEM_SLOTS; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "szrke%d.xvb", i);
        BoxHandle* pair = sc.item_boxes[i];
        pair[0] = pair[1] = {};
        add_sized(ring, scene_layer, 0.7f, pair[0]);
        add_sized(load_model_by_name(name, 0), scene_layer, 0.3f, pair[1]);
        for (int k = 0; k < 2; ++k) {
            set_box_transparency(pair[k], 0.3f);
            hide_box(pair[k]);
        }
        // The label carries its own shading: unlit, so it reads the same on every side of the ring.
        clear_box_flags(pair[1], 0x101);
    }
    load_item_textures();
    // 11. The start lobby's player slots.
    for (int i = 0; i < 8; ++i) {
        sc.lobby_spheres[i] = {};
        add_sized(ring, scene_layer, 0.027f, sc.lobby_spheres[i]);
        hide_box(sc.lobby_spheres[i]);
        // Two columns of four with the same heights: slots 0 and 4 both stand at -150, slots 3 and
        // 7 at 132.
        set_box_position(sc.lobby_spheres[i], i < 4 ? -220.0f : 225.0f,
                         i < 4 ? 94.0f * float(i) - 150 : 94.0f * float(i) - 526, -500);
    }
    // 12. The view.
    // The near plane lies close: the campaign object is placed in view space, 800 in front.
    camera_focus[0] = 30, camera_focus[1] = 25, camera_focus[2] = -210;
    near_distance = 0.05f;
    // The edges are inclusive, so the last pixel is the size less one.
    clip_rect = ClipRect{0, display_width - 1, 0, display_height - 1};
    camera_angles[0] = camera_angles[1] = camera_angles[2] = 0;
    screen_center_x = float(display_width - 1) * 320 / 639;
    screen_center_y = float(display_height - 1) * 240 / 479;
    apply_clip_viewport();
    // 13.
    add_directional_light(argb(0, 200, 100, 100), Vector3{200, -1000, 500}, scene_layer_handle, sc.lights[0]);
    add_directional_light(argb(0, 130, 156, 255), Vector3{0, 1400, 500}, scene_layer_handle, sc.lights[1]);
    // 14.
    menu.ring_item_count = 6;
    // Set last, because rendering and stepping use the boxes as soon as it is true.
    sc.loaded = true;
}

// Sets up the layers for a screen in the menu's style. Each callback gets its own box, added just
// before the matching layer is made, so the three entries of both arrays must stay paired and in
// this order.
void open_menu_style_layers(BoxHandle (&boxes)[3], BoxDrawCallback panels, BoxDrawCallback texts,
                            BoxDrawCallback front)
{
    clip_rect = ClipRect{0, display_width - 1, 0, display_height - 1};
    apply_clip_viewport();
    install_top_bar_buttons();
    const BoxDrawCallback draw[3] = {panels, texts, front};
    void (*const layer[3])() = {create_background_layer, create_middle_layer, install_top_bar_display};
    for (int i = 0; i < 3; ++i) {
        add_empty_box(scene_layer, boxes[i]);
        set_box_draw_callback(boxes[i], draw[i], 0);
        layer[i]();
    }
    create_front_layer();
}

// Runs one frame: camera, placing of everything, hit test, 3D drawing, then the typed text on top.
// It also decides when a chosen campaign starts, so it does more than draw.
void render_menu_background()
{
    MenuScene& sc = menu_scene;
    menu.menu_background_rendered = 1;
    if (!sc.loaded) {
        // Nothing built yet (a screen that shares the background drawn before the menu).
        render_3d_scene(0, nullptr, nullptr, nullptr, 0);
        return;
    }
    const float t = menu.background_clock, b = menu.scene_brightness;
    const bool logo_gone = menu.logo_phase == 2;
    // 1.
    set_menu_view(t);
    // 2.
    recolour_random(LAYER_DUST, b);
    // The sparks are blacked out with a zero colour on each frame.
    recolour(LAYER_TORPEDO_SPARKS, 0);
    recolour_random(LAYER_SMALL_STARS, b);
    // 3.
    if (current_screen == SCREEN_MAINMENU) disable_mouse_zones(17, 20);
    // 4.
    const float o = logo_gone ? 0 : 100000, far_z = camera_focus[2] / 1.2f - 3000;
    // far_z follows the camera's focus: at 2000 it is 2000 / 1.2 - 3000, about -1333. That keeps
    // the backdrop moving less than the camera.
    place_far_layer(LAYER_LIGHT_SPOT, -400, -400, o, far_z, 140, b);
    place_far_layer(LAYER_FAR_GALAXY_1, -500, 1500, o, far_z, 140, b);
    place_far_layer(LAYER_FAR_GALAXY_2, -900, 1900, o, far_z, 140, b);
    // 5.
    set_box_rotation(sc.galaxy_box, 0, 0, -t / 50);
    // The rotation is set from the clock first and the tilt of 60 degrees is applied after it, so
    // nothing adds up from frame to frame.
    rotate_box_axis(sc.galaxy_box, Vector3{1, 0, 0}, 1.0471975f);
    if (logo_gone)
        show_box(sc.galaxy_box);
    else
        hide_box(sc.galaxy_box);
    // 6.
    const float rates[4] = {80, 120, 160, 40};
    // Pairs with the rates above by position. The clock is divided by the rate, so the core stars
    // at 40 turn fastest and the outer stars at 160 slowest.
    const MenuLayer turning[4] = {LAYER_GALAXY_STARS, LAYER_GALAXY_CLOUD, LAYER_OUTER_STARS, LAYER_CORE_STARS};
    for (int i = 0; i < 4; ++i) {
        set_box_rotation(sc.layer_boxes[turning[i]], 0, 1.5708f, -t / rates[i]);
        rotate_box_axis(sc.layer_boxes[turning[i]], Vector3{1, 0, 0}, 1);
    }
    // Brightness scales alpha and colour alike. With b at most 1 the parts stay below 256, which
    // argb needs.
    recolour(LAYER_GALAXY_STARS, argb(int(130 * b), int(153 * b), int(153 * b), int(229.5f * b)));
    recolour(LAYER_GALAXY_CLOUD, argb(int(170 * b), int(51 * b), int(102 * b), int(153 * b)));
    recolour(LAYER_OUTER_STARS, argb(int(150 * b), int(51 * b), int(76.5f * b), int(127.5f * b)));
    recolour(LAYER_CORE_STARS, argb(int(100 * b), int(178.5f * b), int(178.5f * b), int(178.5f * b)));
    // 7-9.
    place_asteroids(logo_gone, b);
    place_ships(logo_gone, b, t);
    place_ring_items(logo_gone, t);
    // 10.
    hit_test_ring_items();
    // Zones 14 to 16 are campaigns 0 to 2, and hovered_zone carries 30 more than the zone. The
    // call repeats in each frame while the cursor rests there.
    if (current_screen == SCREEN_MAINMENU && hovered_zone >= 14 + 30 && hovered_zone <= 16 + 30)
        start_campaign_description(hovered_zone - 30 - 14);
    // 11-13.
    set_item_textures();
    update_campaign_object();
    place_loading_models();
    // 14. The star map's screen number would pick its own render path.
    const int screen = current_screen;
    if (current_screen == SCREEN_STARMAP) current_screen = SCREEN_MAINMENU;
    // Draws what the steps above have placed; a box moved after this point shows up one frame
    // later.
    render_3d_scene(0, nullptr, nullptr, nullptr, 0);
    current_screen = screen;
    // 15.
    draw_campaign_text();
    // The start waits until the campaign's zoom has reached 100 and the leave animation is not
    // running, so the object is seen in full first.
    if (campaign.campaign_mode && campaign.campaign_start_requested && campaign.campaign_zoom == 100 &&
        !menu.leave_animation_active && current_screen == SCREEN_MAINMENU) {
        // The screen number comes from the configuration, with 2 if the entry is absent. Text that
        // is not a number gives 0.
        current_screen = std::atoi(get_config_string(config_strings, "startscreen", "2").c_str());
        screen_change_pending = 1;
    }
}

// Moves the scene by one step; drawing reads the positions later. Asteroids and ships that have
// arrived wait for a shared timer, so they return one at a time and not in a bunch.
void step_menu_background()
{
    MenuScene& sc = menu_scene;
    // The timers advance before the early return, so waiting times run on while the motion is
    // halted.
    ++sc.asteroid_timer;
    ++sc.ship_timer;
    const bool leaving = menu.leave_animation_active;
    // A pending screen change or an entry stops the motion, except during the leave animation,
    // which needs the rush past the camera.
    if (!sc.loaded || ((screen_change_pending || screen_entering) && !leaving)) return;
    const float value = menu.leave_animation_value;
    // As the leave value falls from 100 to 0 the asteroids speed up from 1 to 11 times, and the
    // ships below from 1 to 6 times.
    const float F = leaving ? (1 - value / 100) * 10 + 1 : 1;
    const float F_ship = leaving ? (1 - value / 100) * 5 + 1 : 1;
    const float limit = camera_focus[2] + 1000;
    for (MenuAsteroid& a : sc.asteroids) {
        Vector3& p = a.position;
        if (p.z < limit) p.z += F * a.speed;
        // Pushes asteroids away from the axis until they are 500 off it, so they pass beside the
        // view. Exactly 0 goes to the positive side.
        for (float* c : {&p.x, &p.y}) {
            if (*c >= 0 && *c < 500)
                *c += 10;
            else if (*c > -500 && *c < 0)
                *c -= 10;
        }
        if (p.z > -3000 && p.z < 3000 && p.y > -150 && p.y < 1500) {
            if (p.x > 0 && p.x < 500)
                p.x += 1;
            else if (p.x > -500 && p.x < 0)
                p.x -= 1;
        }
        // The timer is reset inside the loop, so a step sends back at most one asteroid and the
        // next waits over 50 steps, about half a second.
        if (p.z >= limit && sc.asteroid_timer > 50) {
            // Just beyond -50000, where place_asteroids keeps it hidden until it has moved in.
            p.z = -50000 - float(rnd() % 2000);
            p.x = float(rnd() % 3500 - 2500);
            p.y = float(rnd() % 4500 - 2500);
            a.sound_played = 0;
            sc.asteroid_timer = 0;
        }
    }
    for (MenuShip& s : sc.ships) {
        Vector3& p = s.position;
        if (p.z > -3000 && p.z < 3000 && p.y > -150 && p.y < 1500) {
            if (p.x > 0 && p.x < 500) {
                p.x += 1;
                // The ship leans as it is pushed aside. With the 1% decay below, a steady push
                // settles at a bank of about 0.5.
                s.bank -= 0.005f;
            } else if (p.x > -500 && p.x < 0) {
                p.x -= 1;
                s.bank += 0.005f;
            }
        }
        s.bank *= 0.99f;
        // The decay alone would never reach zero, so a tiny rest is dropped.
        if (std::fabs(s.bank) < 0.001f) s.bank = 0;
        s.bank = std::clamp(s.bank, -2.0f, 2.0f);
        // The ship has arrived once it is within 50 of the target's depth. A single step must
        // therefore stay under 100 in z, or it could jump over this window.
        if (std::fabs(s.target.z - p.z) >= 50) {
            p.x += s.velocity.x * F_ship;
            p.y += s.velocity.y * F_ship;
            p.z += s.velocity.z * F_ship;
        } else if (sc.ship_timer > 200) {
            plan_menu_ship(s);
            // Reset at once, so the other waiting ships stay put for another 200 steps, about two
            // seconds.
            sc.ship_timer = 0;
        }
        // From 1 to 0 in 50 steps, half a second; it does not go below 0.
        s.fade = std::max(0.0f, s.fade - 0.02f);
    }
}

// ---- ambient sounds ----

void load_menu_ambient_sounds()
{
    MenuScene& sc = menu_scene;
    // Handles become -1 even with sound switched off, because -1 is what playing and releasing
    // take as no sound.
    std::fill(std::begin(sc.ship_sounds), std::end(sc.ship_sounds), -1);
    std::fill(std::begin(sc.asteroid_sounds), std::end(sc.asteroid_sounds), -1);
    std::fill(std::begin(sc.sound_sources), std::end(sc.sound_sources), -1);
    if (!sound_enabled) return;
    for (int v = 0; v < 6; ++v) {
        char path[64];
        // Numbers 0 to 2 load Asteroid1 to Asteroid3, and 3 to 5 load Shipout1 to Shipout3.
        std::snprintf(path, sizeof path, "sounds/screens/start/%s%d.wav", v < 3 ? "Asteroid" : "Shipout", v % 3 + 1);
        const int r = sound_engine_load(path, 0, sc.sound_sources[v]);
        report_sound_error(r, path);
        // A file that fails is reported and skipped; its copies then stay at -1 and are silent.
        if (r != SE_OK) sc.sound_sources[v] = -1;
    }
    for (int v = 0; v < 3; ++v) {
        // Each ship and each of the first asteroids gets its own copy, so several can sound at
        // once with separate panning.
        for (int j = 0; j < MENU_SHIPS; ++j)
            if (sc.sound_sources[3 + v] != -1)
                sound_engine_duplicate(sc.sound_sources[3 + v], sc.ship_sounds[3 * j + v]);
        for (int k = 0; k < MENU_SOUNDED_ASTEROIDS; ++k)
            if (sc.sound_sources[v] != -1) sound_engine_duplicate(sc.sound_sources[v], sc.asteroid_sounds[3 * k + v]);
    }
}

void release_menu_ambient_sounds()
{
    MenuScene& sc = menu_scene;
    if (!sound_enabled) return;
    // Takes the handle by reference and sets it to -1, so calling the release twice does nothing
    // the second time.
    auto release = [](int& h) {
        if (h == -1) return;
        stop_sound_checked(h);
        sound_engine_release(h);
        h = -1;
    };
    for (int& h : sc.ship_sounds) release(h);
    for (int& h : sc.asteroid_sounds) release(h);
    for (int& h : sc.sound_sources) release(h);
}

// Starts a variant for a ship (kind 0) or an asteroid (kind 1). Only these two kinds may be
// passed, since the index is bounded for them alone.
void play_menu_ambient_sound(int kind, int index, int variant)
{
    if (!sound_enabled || variant < 0 || variant > 2 || index < 0) return;
    // Asteroids beyond the third have no sounds of their own.
    if (kind == 1 && index >= MENU_SOUNDED_ASTEROIDS) return;
    if (kind == 0 && index >= MENU_SHIPS) return;
    const int h =
        kind == 0 ? menu_scene.ship_sounds[3 * index + variant] : menu_scene.asteroid_sounds[3 * index + variant];
    if (h == -1) return;
    int status = 0;
    if (get_sound_status_checked(h, status) != 0) return;
    // A sound still playing is stopped first, so it can be started again for the new pass.
    if (status == 2) stop_sound_checked(h);
    if (status == 1 || status == 2) {
        sound_engine_set_volume(h, volume_to_attenuation(70));
        sound_engine_play(h, 0);
    }
}

void remove_menu_scene_lights()
{
    MenuScene& sc = menu_scene;
    for (LightHandle& l : sc.lights) remove_light(l);
    for (MenuShip& s : sc.ships) remove_light(s.light);
    release_menu_ambient_sounds();
    remove_campaign_object_light();
    // From here on rendering draws the bare scene and stepping just counts its timers, until the
    // scene is loaded again. The boxes themselves are not removed here.
    sc.loaded = false;
}
