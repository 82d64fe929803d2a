// Screen 10's scene: the frame model, its lights, and the overlay over the speaker's video.
#include "messagescreen/message_screen.h"

#include "display/ddutil.h"
#include "display/render_state.h"
#include "engine3d/models.h"
#include "engine3d/screen_layers.h"
#include "engine3d/texcache.h"
#include "empirescreens/screen_common.h"

#include <algorithm>

namespace {

// Builds the 3D frame of screen 10, poses it, and lays a faint texture over the speaker's video.
// setup_message_scene has to run first, as it fills the frame handle and overlay texture in
// message_screen that the other two use. place_message_scene then applies frame_value and the
// scroll box offset, reaching parts through frame_part, which follows child indices down from the
// frame and gives an unset handle when a step fails.
BoxHandle frame_part(std::initializer_list<int> path)
{
    BoxHandle h = message_screen.frame;
    for (int i : path) {
        BoxHandle next;
        if (!h.set() || !get_sub_handle(h, next, i)) return BoxHandle{};
        h = next;
    }
    return h;
}

} // namespace

// Box 0 moves from about -34.2 to -31.2 as value goes from 0 to 10; the other formula, used for
// box 3, goes from about -310.7 to -290.7.
float message_scroll_box_z(int box, float value) { return box == 0 ? value * 0.3f - 34.16871f : value * 2 - 310.71292f; }

void setup_message_scene()
{
    MessageScreenState& s = message_screen;
    start_screen_scene();
    set_model_folder("vector/messages/");
    set_texture_folder("textures/messages/");
    s.frame = BoxHandle{};
    if (ModelNode* m = load_model_by_name("messbck.xvb", 0)) add_model_sized(m, scene_layer, 0.9f, s.frame);
    // If the model did not load, an empty box takes its place, so the lights and position calls
    // below still have a parent.
    if (!s.frame.set()) add_empty_box(scene_layer, s.frame);
    set_box_relative(s.frame, 0);
    set_box_position(s.frame, 33, 10, -650);
    set_box_frame(s.frame, s.frame_value);
    add_point_light(0x303030, s.frame, s.lights[0]);
    add_directional_light(0x8a8a8a, Vector3{0, 0, -10}, s.frame, s.lights[1]);
    add_directional_light(0x004a70, Vector3{300, -200, -650}, s.frame, s.lights[2]);
    add_directional_light(0x604000, Vector3{-300, 200, -650}, s.frame, s.lights[3]);
    s.overlay_texture = load_texture("finalinter.bmp", 0, 0);
    build_screen_layers(s.layer_boxes, nullptr, nullptr);
    // The folders are shared settings; put back here, they do not send later loads to the message
    // folders.
    set_model_folder("vector/");
    set_texture_folder("textures/");
}

void place_message_scene(bool shown)
{
    MessageScreenState& s = message_screen;
    if (shown)
        show_box(s.frame);
    else
        hide_box(s.frame);
    set_box_frame(s.frame, s.frame_value);
    for (int b : {0, 3}) {
        BoxHandle box = frame_part({b});
        if (!box.set()) continue;
        Vector3 p;
        get_box_position(box, p);
        // Only the box named by scroll_box is offset; the other is set to its rest position.
        set_box_position(box, p.x, p.y, message_scroll_box_z(b, s.scroll_box == b ? s.scroll_box_value : 0));
    }
    for (BoxHandle glass : {frame_part({1, 6}), frame_part({2, 7}), frame_part({4, 0})})
        set_box_transparency(glass, 0.4f);
}

void draw_message_video_overlay()
{
    const MessageScreenState& s = message_screen;
    if (!s.overlay_texture || !d3d_device) return;
    // The rectangle is laid out for 640 x 480 and scaled: at 1280 wide, the left edge 201 becomes
    // 402.
    const float sx = float(display_width) / 640, sy = float(display_height) / 480;
    const float l = 201 * sx, r = 533 * sx, t = 204 * sy, b = 392 * sy;
    const float depth = 1.0f / 65536, rhw = 1 - depth;
    // Alpha 25 of 255 is about a tenth, so the video shows through.
    const uint32_t colour = 25u << 24 | 0xFFFFFFu;
    // Despite their names, the two fields are not separate axes: overlay_u is the near end of the
    // texture range and overlay_v the far end, for both directions.
    const float u0 = s.overlay_u, u1 = s.overlay_v;
    TLVertex v[6] = {{l, t, depth, rhw, colour, 0, u0, u0}, {r, t, depth, rhw, colour, 0, u1, u0},
                     {l, b, depth, rhw, colour, 0, u0, u1}, {r, t, depth, rhw, colour, 0, u1, u0},
                     {l, b, depth, rhw, colour, 0, u0, u1}, {r, b, depth, rhw, colour, 0, u1, u1}};
    current_2d_texture = s.overlay_texture;
    set_texture_cached(current_2d_texture);
    draw_blended_triangles(v, 2, 0);
}
