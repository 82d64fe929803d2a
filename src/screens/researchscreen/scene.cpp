// The research console's scene: the console model with its buttons, wheel and indicators,
// the ball, lights and overlays; the press, wheel, switch, indicator and opening animations;
// the render step and the 10 ms input step.
#include "researchscreen/research_screen.h"

#include "audio/sound.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "display/render_state.h"
#include "engine3d/models.h"
#include "engine3d/screen_layers.h"
#include "engine3d/texcache.h"
#include "gamestate/empires.h"
#include "gamestate/research.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "shell/topbar.h"
#include "starmap/scene.h"

#include <algorithm>
#include <cmath>

namespace {

// Builds the scene in load_research_screen and then runs it from two sides that share
// research_screen. animate_research_screen advances timers such as opening_frame, fades, spins and
// model_spread, while draw_research_screen turns them into box positions, frames and
// transparencies and renders. Drawing poses the console first, renders, and only then handles
// picking, dragging and the ball's rotation, which show in the next frame. Loading must come
// first, since drawing returns at once without a console box. The overlays are attached on the
// first draw and again after each model load.
ResearchScreenState& rs = research_screen;

constexpr float QUARTER_PI = 0.7854f;

// An unset handle means the console model has no such part; most callers here test set() before
// using it.
BoxHandle console_child(int i)
{
    BoxHandle out;
    if (!get_sub_handle(rs.console, out, i)) return BoxHandle{};
    return out;
}

BoxHandle grandchild(int i, int j)
{
    BoxHandle out;
    BoxHandle c = console_child(i);
    if (!c.set() || !get_sub_handle(c, out, j)) return BoxHandle{};
    return out;
}

// Changes depth only and ignores an unset box, so press_research_button can pass part lookups
// straight in.
void set_z(const BoxHandle& b, float z)
{
    if (!b.set()) return;
    Vector3 p;
    get_box_position(b, p);
    set_box_position(b, p.x, p.y, z);
}

float box_z(const BoxHandle& b)
{
    Vector3 p;
    if (b.set()) get_box_position(b, p);
    return p.z;
}

// Bounds a transparency and snaps near-end values to exactly 0 or 1; 1.35, the front part's value
// at frame 0, becomes 1.
float clamp_alpha(float a) { return a < 0.0001f ? 0.0f : a > 0.99f ? 1.0f : a; }

// The start/stop button's picture: stop while a research runs, start when one may start.
void show_start_stop_texture()
{
    BoxHandle part = grandchild(15, 4);
    BoxHandle tex;
    if (!part.set() || !get_sub_handle(part, tex, 0)) return;
    bool running = local_empire_ok() && ResearchAktFejlesztett[EN] > 0;
    // The index follows the load order of rs.textures. A running research is tested first, so
    // research_start_allowed is asked only when nothing runs.
    int t = running ? 1 : research_start_allowed() ? 0 : 2;
    if (rs.textures[t]) set_box_model_texture(tex, rs.textures[t]);
}

// Lab kinds 1 to 3 each drive two console children: 5 and 0, 6 and 1, 7 and 2. A needed lab fades
// towards 0, which is opaque, and the others towards 1.
void show_indicators()
{
    const int first[4] = {0, 5, 6, 7};
    for (int j = 1; j <= 3; ++j) {
        int n = ResearchTalalmany;
        bool needed = ResearchMezo != -1 && n >= 1 && n <= INVENTIONS && Talalmanyok[n].lab_levels[j] != 0;
        rs.fade_target[j] = needed ? 0.0f : 1.0f;
        for (int child : {first[j], j - 1}) {
            BoxHandle b = console_child(child);
            if (!b.set()) continue;
            set_box_transparency(b, clamp_alpha(rs.fade[j]));
            set_box_frame(b, rs.opening_frame);
            if (needed) {
                set_box_flags(b, 4);
                if (rs.fade[j] != 0.0f) show_box(b);
            } else {
                clear_box_flags(b, 4);
                // Hidden only when the fade has fully ended. The exact comparison works because
                // animate_research_screen clamps the fade to its target.
                if (rs.fade[j] == 1.0f) hide_box(b);
            }
        }
    }
}

void step_opening()
{
    BoxHandle front = console_child(14);
    if (!rs.screen_opened && !rs.screen_closing && rs.opening_frame >= 60) {
        rs.screen_opened = true;
        screen_transition_active = 0;
        // Records the wheel buttons' resting depths when the screen opens; press_research_button
        // offsets from them later.
        for (int i = 0; i < 7; ++i) rs.wheel_depths[i] = box_z(grandchild(13, i));
        hide_box(console_child(11));
        show_box(console_child(13));
    }
    if (!rs.screen_opened) {
        if (rs.opening_frame < 30) {
            hide_box(rs.ball);
            if (front.set()) set_box_transparency(front, clamp_alpha(1.35f - 2 * rs.opening_frame / 60));
        } else {
            show_box(rs.ball);
            // The ball circles in as p falls from 6000 at frame 30 to 0 at frame 60. Its z goes
            // from -1550 to -950 and the sideways swing shrinks with w from 3 to 0, ending at the
            // resting place (0, -35, -950).
            float p = (60 - rs.opening_frame) * 200, w = p / 2000;
            set_box_position(rs.ball, std::sin(p / 1000) * 200 * w, std::cos(p / 1000) * 150 * w - 35, -950 - p / 10);
            set_box_rotation(rs.ball, std::sin(p / 1000), 0, 0);
            if (front.set()) set_box_transparency(front, 0);
        }
    }
    if (front.set()) set_box_frame(front, rs.idle + rs.opening_frame);
    // Once fully open, the front part loops through frames 60 to 69.75, 40 draws a round.
    if (rs.opening_frame == 60) {
        rs.idle += 0.25f;
        if (rs.idle >= 10) rs.idle = 0;
    }
}

void slide_console()
{
    if (!rs.play_opening) return;
    // u is 1 at frame 0 and 0 at frame 60, where both parts reach their resting pose. Closing runs
    // opening_frame backwards, so the same formulas take them out again.
    float u = 1 - rs.opening_frame / 60;
    BoxHandle panel = console_child(15), front = console_child(14);
    if (panel.set()) {
        set_box_position(panel, 0.0362f, -233.77f + 700 * u, -8.66f + 1400 * u);
        set_box_rotation(panel, 2 * std::sin(2 * u), 0, 0);
    }
    if (front.set()) {
        set_box_position(front, 0, 200 * u, -1000 * u);
        set_box_rotation(front, 3 * std::sin(2 * u), 2 * std::sin(2 * u), 0);
    }
}

void show_cover()
{
    BoxHandle cover = console_child(16);
    if (!cover.set()) return;
    // Part 16 covers the console while it opens or closes; the tests that follow can only take it
    // away.
    bool shown = rs.screen_closing || !rs.screen_opened;
    if ((rs.opening_frame > 20 || rs.screen_closing) && rs.next_screen == SCREEN_INFO) shown = false;
    if (!rs.screen_opened && !rs.screen_closing && previous_screen == SCREEN_INFO) shown = false;
    if (rs.opening_frame == 20 && rs.play_opening && !rs.screen_closing) shown = false;
    if (shown)
        show_box(cover);
    else
        hide_box(cover);
}

// A fresh right press within 160 virtual units of the ball's centre starts the drag. Storing the
// mouse position makes the first movement zero.
void ball_drag_start()
{
    if (!(mouse_button_down && mouse_buttons_changed && mouse_right_down) || rs.ball_drag) return;
    Vector3 screen;
    research_box_on_screen(rs.ball, screen);
    float dx = float(pixel_to_virtual_x(int(screen.x))) - float(mouse_x);
    float dy = float(pixel_to_virtual_y(int(screen.y))) - float(mouse_y);
    if (dx * dx + dy * dy < 160 * 160) rs.ball_drag = true, rs.drag_x = mouse_x, rs.drag_y = mouse_y;
}

} // namespace

void research_box_on_screen(const BoxHandle& box, Vector3& out)
{
    // The console, the ball and the models are placed absolutely, in the view's own space (as
    // the last frame drew them): their projection needs no camera.
    float v[4] = {0, 0, -1, 0};
    get_box_view_position(box, v);
    // Keeps the depth negative, so that a box at or behind the eye still projects to finite
    // numbers.
    if (v[2] > -0.0001f) v[2] = -0.0001f;
    project_to_screen(Vector3{v[0], v[1], v[2]}, out);
}

// Our engine lights a box's own subtree and its root has no lights: the console, the ball and
// every invention model carry the set that lights the whole scene, so that no side of a
// turning model is left black.
void add_research_scene_lights(const BoxHandle& box, LightHandle moving[2])
{
    // The two fixed lights need no later access, so their handles are dropped. The moving two go
    // back to the caller, which turns them every frame.
    LightHandle l;
    add_point_light(0x202020, box, l);
    add_directional_light(0x808080, Vector3{0, 0, -10}, box, l);
    add_directional_light(0xffba00, Vector3{200, 0, -300}, box, moving[0]);
    add_directional_light(0x009cff, Vector3{200, 0, -300}, box, moving[1]);
}

// Model and texture folders are global, so each load depends on the last folder set before it. The
// general folders are put back at the end.
void load_research_screen()
{
    purge_model_cache();
    reset_root_scene();
    set_model_folder("vector/research/screen/");
    set_texture_folder("textures/research/screen/");
    release_screen_layers();
    remove_top_bar();
    // Frame 60 is the fully open pose, used directly when no opening is to be played.
    rs.opening_frame = rs.play_opening ? 0.0f : 60.0f;
    set_texture_folder("textures/design/screen/");
    default_2d_texture = load_texture("dt.bmp", 0, 0);
    set_model_folder("vector/colony/");
    set_texture_folder("textures/colony/");
    load_model_by_name("hatter1.xvb", 0);
    set_model_folder("vector/research/screen/");
    set_texture_folder("textures/research/screen/");
    rs.console = BoxHandle{};
    if (ModelNode* m = load_model_by_name("resbck.xvb", 0)) add_model_sized(m, scene_root, 0.95f, rs.console);
    // An empty box stands in for a model that fails to load, so the screen still runs and
    // draw_research_screen does not return early.
    if (!rs.console.set()) add_empty_box(scene_root, rs.console);
    set_box_relative(rs.console, 0);
    set_box_position(rs.console, 0, rs.console_height, -650);
    set_box_rotation(rs.console, 0, 0, 0);
    // Part 13 is the wheel; part 11 is shown in its place until the screen has opened.
    for (int i : {3, 4, 8, 9, 13}) hide_box(console_child(i));
    show_box(console_child(11));
    rs.ball = BoxHandle{};
    if (ModelNode* m = load_model_by_name("focilabda.xvb", 0)) add_model_sized(m, scene_root, 0.22f, rs.ball);
    if (!rs.ball.set()) add_empty_box(scene_root, rs.ball);
    set_box_relative(rs.ball, 0);
    set_box_flags(rs.ball, 0x20 | 0x40 | 4);
    add_research_scene_lights(rs.ball, rs.ball_moving_lights);
    set_box_position(rs.ball, 0, -35, -950);
    set_box_rotation(rs.ball, 0, 0, 0);
    rs.ball_matrix = matrix_identity();
    // The order is fixed by use: 0 start, 1 stop, 2 neither, 3 double on, 4 double off.
    const char* names[5] = {"fejl_start.bmp", "fejl_stop.bmp", "fejl_emp.bmp", "fejl_double_a.bmp", "fejl_double.bmp"};
    for (int i = 0; i < 5; ++i) rs.textures[i] = load_texture(names[i], 0, 0);
    BoxHandle front = console_child(14);
    if (front.set()) set_box_flags(front, 0x40);
    add_research_scene_lights(rs.console, rs.moving_lights);
    set_2d_screen_camera();
    near_distance = 0.1f;
    clip_rect = ClipRect{0, display_width - 1, 0, display_height - 1};
    apply_clip_viewport();
    // The category marker's rays are drawn with the star map's arrow bitmaps.
    set_texture_folder("textures/starmap/");
    load_arrow_bitmaps();
    set_model_folder("vector/");
    set_texture_folder("textures/");
    rs.ball_vx = rs.ball_vy = 0;
    rs.ball_drag = false;
    // Unset overlays make the next draw call attach_research_overlays.
    for (BoxHandle& b : rs.overlays) b = BoxHandle{};
    // Repeats what step_opening does on opening, because that step is skipped when screen_opened
    // is already true.
    if (rs.screen_opened) {
        for (int i = 0; i < 7; ++i) rs.wheel_depths[i] = box_z(grandchild(13, i));
        hide_box(console_child(11));
        show_box(console_child(13));
        set_box_frame(rs.console, 60);
    }
}

// Three overlay boxes (back, middle, front) between the shared layers and the top bar; they
// go again and again after every model load so that they stay last.
void attach_research_overlays()
{
    release_screen_layers();
    remove_top_bar();
    for (BoxHandle& b : rs.overlays)
        if (b.set()) remove_box(b);
    // After the console and the ball in the scene's drawing order, so that what the layers
    // draw lies over them.
    screen_layer_parent = scene_root;
    install_top_bar_buttons();
    // The call order is the drawing order: back overlay, background layer, lists, middle layer, an
    // overlay that draws nothing, top bar, front layer.
    add_empty_box(scene_root, rs.overlays[0]);
    set_box_draw_callback(rs.overlays[0], draw_research_back_overlay, 0);
    create_background_layer();
    add_empty_box(scene_root, rs.overlays[1]);
    set_box_draw_callback(rs.overlays[1], draw_research_lists, 0);
    create_middle_layer();
    add_empty_box(scene_root, rs.overlays[2]);
    set_box_draw_callback(rs.overlays[2], [](int) {}, 0);
    install_top_bar_display();
    create_front_layer();
    screen_layer_parent = nullptr;
}

// The hundreds of the id choose the console part and the rest its child: 204 is child 4 of part
// 15. Depth runs from 0 to 10 and is applied from a fixed resting value, so presses do not add up
// and depth 0 restores the button.
void press_research_button(int id, int depth)
{
    if (id >= 1 && id <= 99) {
        BoxHandle b = grandchild(10, id);
        // Button 2 rests at -5300 and goes to -5600 at depth 10.
        set_z(b, -30.0f * float(depth) - (id == 1 ? 6000.0f : 5300.0f));
    } else if (id >= 100 && id <= 199) {
        int i = id - 100;
        if (i < 7) set_z(grandchild(13, i), rs.wheel_depths[i] - 30.0f * float(depth));
    } else if (id >= 200 && id <= 299) {
        BoxHandle b = grandchild(15, id - 200);
        // These parts are pressed by animation frame instead of position: 60 is up, 70 fully down.
        if (b.set()) set_box_frame(b, float(60 + depth));
    } else if (id >= 300 && id <= 399) {
        const float base[5] = {0, 3250, 3060, 2950, 3260};
        int i = id - 300;
        if (i >= 1 && i <= 4) set_z(grandchild(12, i), -30.0f * float(depth) - base[i]);
    }
}

// Sets the pose at once, without the stepped press: frame 70 for on, 60 for off, plus the matching
// picture. It does nothing unless this screen is current and no change is pending.
void set_double_money_switch(bool on)
{
    if (current_screen != SCREEN_RESEARCH || screen_change_pending) return;
    press_research_button(DOUBLE_MONEY_SWITCH, on ? 10 : 0);
    BoxHandle part = grandchild(15, 1);
    BoxHandle tex;
    if (part.set() && get_sub_handle(part, tex, 0) && rs.textures[on ? 3 : 4])
        set_box_model_texture(tex, rs.textures[on ? 3 : 4]);
}

// A press takes four calls, with depths 7, 10, 3 and 0. Reaching 0 sets button_ready, which lets
// the wheel turn and the category zones come back.
int step_research_press()
{
    if (rs.press_requested) rs.press_requested = 0, rs.press_in = true;
    if (rs.pressed_button == -1) return rs.press_depth;
    if (rs.press_in) {
        rs.press_depth = std::min(rs.press_depth + 7, 10);
        press_research_button(rs.pressed_button, rs.press_depth);
        if (rs.press_depth == 10) rs.press_in = false;
    } else if (rs.press_depth != 0) {
        rs.press_depth -= 7;
        if (rs.press_depth < 1) rs.press_depth = 0, rs.button_ready = 1;
        press_research_button(rs.pressed_button, rs.press_depth);
    }
    return rs.press_depth;
}

void step_research_wheel()
{
    rs.wheel_turning = false;
    // The wheel waits until the button is back up and the old models have finished spreading out.
    if (rs.wheel_value == rs.wheel_target || rs.press_depth != 0 || !rs.button_ready || rs.model_phase == 1) return;
    if (rs.wheel_backwards) {
        rs.wheel_value -= 2;
        // Values go round in steps of 2 from 0 to 48. From an even value only even ones are
        // visited, so an odd target would never be met.
        if (rs.wheel_value < 0) rs.wheel_value = 48;
    } else {
        rs.wheel_value += 2;
        if (rs.wheel_value >= 50) rs.wheel_value = 0;
    }
    rs.wheel_turning = true;
    BoxHandle wheel = console_child(13);
    if (wheel.set()) set_box_frame(wheel, float(rs.wheel_value + 70));
}

void draw_research_screen()
{
    if (!rs.console.set()) return;
    if (!rs.overlays[0].set()) attach_research_overlays();
    // Damps the ball's speed each frame, so it coasts to a stop after the drag ends.
    rs.ball_vx *= 0.8f, rs.ball_vy *= 0.8f;
    if (mouse_released) rs.model_drag = false;
    set_box_frame(rs.console, rs.opening_frame);
    rs.rendered = true;
    step_category_transition();
    step_opening();
    screen_center_x = float(virtual_to_pixel_x(320));
    screen_center_y = float(virtual_to_pixel_y(250));
    camera_angles[0] = camera_angles[1] = camera_angles[2] = 0;
    camera_focus[0] = camera_focus[1] = camera_focus[2] = 0;
    camera_eye[0] = camera_eye[1] = 0, camera_eye[2] = 600;
    // A one-shot request from outside: cleared here and played as a press of the start/stop
    // button.
    if (research_completion_press) {
        research_completion_press = 0;
        rs.pressed_button = START_STOP_BUTTON;
        rs.press_requested = 1;
    }
    // Must come before the wheel step: the request is consumed only later in the frame, and the
    // wheel has to hold still already.
    if (rs.press_requested) rs.button_ready = 0;
    if (rs.screen_opened) step_research_wheel();
    // Category zones work only when the models are at rest, the wheel is still and no press is
    // under way; the double-money switch, 201, does not lock them.
    bool zones = rs.model_phase == 0 && !rs.wheel_turning && (rs.button_ready || rs.pressed_button == 201) &&
                 rs.screen_opened && !rs.screen_closing;
    for (int z = 5; z <= 16; ++z) set_mouse_zone_enabled(z, zones);
    if (rs.opening_frame >= 60) step_research_press();
    // The console sinks from height 29 at frame 0 to 3 at frame 60.
    rs.console_height = 3 + 26 * (1 - rs.opening_frame / 60);
    set_box_position(rs.console, 0, rs.console_height, -650);
    BoxHandle pulse = grandchild(15, 0), pulse_part;
    if (pulse.set() && get_sub_handle(pulse, pulse_part, 0)) set_box_transparency(pulse_part, rs.pulse_alpha);
    ball_drag_start();
    if (rs.opening_frame > 30) draw_research_panels();
    slide_console();
    if (rs.opening_frame == 0) {
        if (rs.screen_closing)
            hide_box(console_child(14));
        else
            show_box(console_child(14));
    }
    // Two lights run round an ellipse a quarter turn apart. light_angle grows by 0.0006 a step,
    // times 20 is 0.012 radians, so a round takes about 524 steps.
    float a = rs.light_angle;
    float d1[4] = {300 * std::sin(20 * a), 200 * std::cos(20 * a), -950, 0};
    float d2[4] = {300 * std::sin(20 * a + 1.57075f), 200 * std::cos(20 * a + 1.57075f), -950, 0};
    auto turn = [&](LightHandle moving[2]) {
        if (moving[0].xvbp) set_light_vector(moving[0], d1);
        if (moving[1].xvbp) set_light_vector(moving[1], d2);
    };
    turn(rs.moving_lights);
    turn(rs.ball_moving_lights);
    for (InventionModelSlot& s : rs.slots)
        if (s.loaded) turn(s.moving);
    show_start_stop_texture();
    show_indicators();
    show_cover();
    // Tints the background picture: 255 at frame 0, down to 127 when fully open.
    int grey = 255 - int(rs.opening_frame / 60 * 128);
    // Entered without a picture of the screen before (a game loaded onto this screen): the
    // scene draws without a background fill, so the last frames must not show through.
    if (image_slots[52].loaded)
        draw_image_fullscreen(52, uint32_t(grey) << 16 | uint32_t(grey) << 8 | uint32_t(grey));
    else
        fill_rect_argb(0, 0, 640, 480, 0xff000000u, 0, 0);
    render_3d_scene(-1, nullptr, nullptr, nullptr, 0);
    draw_status_line();
    bool picked = false;
    if (rs.screen_opened) {
        picked = pick_invention_models();
        if (!picked) step_model_zoom();
    }
    if (!mouse_right_down) rs.ball_drag = false;
    if (rs.ball_drag && !rs.model_drag) {
        // Smooths the drag: a mouse movement of 30 units adds 0.1 to the speed. Dragging a model
        // takes precedence over the ball.
        rs.ball_vx = 0.9f * rs.ball_vx + float(rs.drag_x - mouse_x) / 30 * 0.1f;
        rs.ball_vy = 0.9f * rs.ball_vy + float(rs.drag_y - mouse_y) / 30 * 0.1f;
        rs.drag_x = mouse_x, rs.drag_y = mouse_y;
    }
    if (rs.screen_opened) {
        // The rotation accumulates in ball_matrix, with a slow drift of 0.002 a frame while the
        // ball is not held.
        matrix_rotate_by_offset(rs.ball_matrix, rs.ball_matrix, rs.ball_vx, rs.ball_vy);
        if (!rs.ball_drag) matrix_rotate_by_offset(rs.ball_matrix, rs.ball_matrix, 0.002f, 0);
        set_box_rotation_matrix(rs.ball, rs.ball_matrix);
        set_box_position(rs.ball, 0, -35, -950);
    }
    // Has to follow the ball's new rotation, which it reads, so ball and models move together in
    // the next frame.
    if (rs.screen_opened || rs.screen_closing) place_invention_models();
    draw_research_panel_frames();
}

void animate_research_screen()
{
    if (current_screen != SCREEN_RESEARCH) return;
    for (float& r : rs.rays) r = std::max(r - 0.5f, 0.0f);
    // Restarts the rays every 500 steps. At 0.5 a step the first, from 100, reaches 0 after 200
    // steps and the last, from 145, after 290.
    if (++rs.ray_counter >= 500) {
        rs.ray_counter = 0;
        rs.ray_burst = false;
        for (int i = 0; i < 10; ++i) rs.rays[i] = 100.0f + 5.0f * float(i);
    }
    for (int k = 1; k <= RESEARCH_LIST_ROWS; ++k) {
        InventionModelSlot& s = rs.slots[k];
        if (!(rs.model_drag && ResearchMezo == k)) s.spin += 0.02f;
    }
    step_panel_set(rs.panels);
    if (rs.screen_opened && rs.rendered)
        for (int k = 1; k <= RESEARCH_LIST_ROWS; ++k) {
            InventionModelSlot& s = rs.slots[k];
            if (!s.loaded) continue;
            // Sets the whole rotation afresh before tilting, so the 1.3 tilt about x does not
            // build up from step to step.
            set_box_rotation(s.box, 0, 0, s.spin);
            rotate_box_axis(s.box, Vector3{1, 0, 0}, 1.3f);
        }
    rs.pulse_phase += 0.02f;
    rs.pulse_alpha = 0.85f + 0.04f * std::sin(rs.pulse_phase);
    rs.light_angle += 0.0006f;
    // Waits for the first drawn frame. Opening takes 150 steps at 0.4, closing 84 at 0.72.
    if (rs.play_opening && rs.rendered) {
        if (rs.screen_closing)
            rs.opening_frame = std::max(rs.opening_frame - 0.72f, 0.0f);
        else
            rs.opening_frame = std::min(rs.opening_frame + 0.4f, 60.0f);
    }
    // A full fade takes 50 steps, and clamping makes it end exactly on its target.
    for (int j = 1; j <= 3; ++j) {
        if (rs.fade[j] < rs.fade_target[j]) rs.fade[j] = std::min(rs.fade[j] + 0.02f, rs.fade_target[j]);
        if (rs.fade[j] > rs.fade_target[j]) rs.fade[j] = std::max(rs.fade[j] - 0.02f, rs.fade_target[j]);
    }
    if (rs.model_phase == 1) {
        // With <= the spread can pass QUARTER_PI, which step_category_transition waits for before
        // swapping models. On closing, < keeps it from growing again once it has been set back to
        // QUARTER_PI.
        if (rs.screen_closing ? rs.model_spread < QUARTER_PI : rs.model_spread <= QUARTER_PI)
            rs.model_spread += rs.screen_closing ? 0.02f : 0.01f;
    }
}
