// The per-frame entry: camera, view volume, background and depth reset, the traversal of
// the scene from its root, the global world lines, the pick probe and the frame rate.
#include <cmath>
#include <algorithm>
#include <cstdio>

#include "display/ddutil.h"
#include "display/grafika.h"
#include "engine3d/beams.h"
#include "engine3d/rotate.h"
#include "engine3d/scene.h"
#include "platform/clock.h"
#include "base/screen_state.h"
#include "base/switches.h"
#include "engine3d/texcache.h"

using namespace platform;

// Renders one frame of the scene and keeps the camera and view volume it needs. render_3d_scene
// wraps render_3d_frame with the pick request, statistics and frame rate. Within a frame the
// projection is set up first, then background and depth are reset, the camera is placed, and the
// root container is traversed, followed by world lines and beams. The globals set here are shared
// with projection and clipping, so the order of these steps matters.
float camera_focus[4] = {0, 0, 0, 0};
// In mode 0 this is an offset in view space, applied after rotation; in look-at mode it is the
// eye's world position.
float camera_eye[4] = {0, 0, 0, 0};
float camera_angles[3] = {0, 0, 0};
float frustum_slope_left = 1, frustum_slope_right = 1, frustum_slope_top = 1, frustum_slope_bottom = 1;
float frustum_norm_left = 1, frustum_norm_right = 1, frustum_norm_top = 1, frustum_norm_bottom = 1;
float frustum_slope_x = 1, frustum_slope_y = 1, frustum_half_width = 1, frustum_half_height = 1;
float frustum_inv_slope_x = 1, frustum_inv_slope_y = 1, frustum_aspect = 1;
// The corners are symmetric about the origin, so their transformed average is the origin in view
// space.
const float world_cube_corners[8][4] = {{-1024, -1024, 1024, 0}, {1024, -1024, 1024, 0},   {1024, 1024, 1024, 0},
                                        {-1024, 1024, 1024, 0},  {-1024, -1024, -1024, 0}, {1024, -1024, -1024, 0},
                                        {1024, 1024, -1024, 0},  {-1024, 1024, -1024, 0}};
float view_cube_corners[8][4];
Vector3 world_origin_view;
uint32_t primitive_draw_flags = 0x1C, primitive_draw_flags_noclip = 0x1C;
uint8_t inset_view_active = 0;
float frames_per_second = 0;
int frame_counter = 0;
PickProbe pick_probe;
void (*frame_overlay_hook)() = nullptr;

namespace {
// The caller's array is kept by pointer, not copied, so it must outlive the frames that draw it.
const WorldLine* global_line_list = nullptr;
int global_line_count = 0;
uint32_t last_measure_ms = 0;
int frames_at_measure = 0;
// A copy of the finished frame's counters, because frame_stats is cleared before the next one is
// drawn.
FrameStats shown_stats{};

void transform_corners(const Vector3& origin, const float (*src)[4], float (*dst)[4])
{
    for (int i = 0; i < 8; ++i) {
        Vector3 d{src[i][0] - origin.x, src[i][1] - origin.y, src[i][2] - origin.z}, r;
        matrix_transform_vector(d, r, view_matrix);
        dst[i][0] = r.x - view_offset.x;
        dst[i][1] = r.y - view_offset.y;
        dst[i][2] = r.z - view_offset.z;
        // The fourth component is passed through untouched.
        dst[i][3] = src[i][3];
    }
}

void draw_statistics_panel()
{
    char line[15][96];
    const FrameStats& s = shown_stats;
    // The divisor is at least 1, so an empty display does not divide by zero.
    const float area_share = s.quad_area / float(std::max(display_width * display_height, 1));
    std::snprintf(line[0], sizeof line[0], "fps:            %f", frames_per_second);
    std::snprintf(line[1], sizeof line[1], "1000/fps:       %f", 1000.0f / frames_per_second);
    std::snprintf(line[2], sizeof line[2], "faces:          %d", s.faces_submitted);
    std::snprintf(line[3], sizeof line[3], "vertices:       %d", s.vertices_submitted);
    std::snprintf(line[4], sizeof line[4], "boxes:          %d", s.boxes_visited);
    std::snprintf(line[5], sizeof line[5], "visible boxes:  %d", s.boxes_drawn);
    std::snprintf(line[6], sizeof line[6], "texture mem:    %d", texture_bytes_in_use);
    std::snprintf(line[7], sizeof line[7], "used textures:  %d", int(texture_cache.size()));
    std::snprintf(line[8], sizeof line[8], "barmi:          %d", s.debug_counter);
    std::snprintf(line[9], sizeof line[9], "polygonterulet: %.1f/%f", double(s.quad_area), double(area_share));
    std::snprintf(line[10], sizeof line[10], "hanykirajzolt:  %d", s.meshes_drawn);
    std::snprintf(line[11], sizeof line[11], "hanykulonbozo:  %d", s.unused_a);
    std::snprintf(line[12], sizeof line[12], "hanyegyebface:  %d", s.other_faces);
    std::snprintf(line[13], sizeof line[13], "mennyi textura: %d", s.unused_b);
    std::snprintf(line[14], sizeof line[14], "hanytextura:    %d", s.unused_c);
    for (int i = 0; i < 15; ++i) KiirStr(line[i], 454, 24 + 11 * i, i == 0 ? 23 : 30, 2, 0, 37);
}
} // namespace

void set_camera(const float* focus, const float* eye_offset, float a, float b, float c, const float (*src)[4],
                float (*dst)[4])
{
    camera_position = {focus[0], focus[1], focus[2]};
    view_offset = {eye_offset[0], eye_offset[1], eye_offset[2]};
    matrix_from_euler(a, b, c, view_matrix);
    transform_corners(camera_position, src, dst);
}

// Builds the view axes from the line of sight and the world x axis. Eye and target must differ,
// and the line between them must not run along x, or the cross product has no direction. The
// integer argument is unused.
void set_camera_look_at(const float* eye, const float* target, int, const float (*src)[4], float (*dst)[4])
{
    camera_position = {eye[0], eye[1], eye[2]};
    view_offset = {0, 0, 0};
    Vector3 d{target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    vector_normalize(d);
    const Vector3 x_axis{1, 0, 0};
    Vector3 r0, r1;
    vector_cross(d, x_axis, r0);
    vector_normalize(r0);
    vector_cross(d, r0, r1);
    vector_normalize(r1);
    r1 = {-r1.x, -r1.y, -r1.z};
    view_matrix.m[0][0] = r0.x, view_matrix.m[0][1] = r0.y, view_matrix.m[0][2] = r0.z;
    view_matrix.m[1][0] = r1.x, view_matrix.m[1][1] = r1.y, view_matrix.m[1][2] = r1.z;
    // The third row is the reversed line of sight, so points ahead get the negative z that
    // projection expects.
    view_matrix.m[2][0] = -d.x, view_matrix.m[2][1] = -d.y, view_matrix.m[2][2] = -d.z;
    transform_corners(camera_position, src, dst);
}

void apply_camera()
{
    set_camera(camera_focus, camera_eye, camera_angles[0], camera_angles[1], camera_angles[2], world_cube_corners,
               view_cube_corners);
}

void set_view_volume()
{
    // Zoom 2 gives a focal length of 1200.
    focal_length = projection_zoom * 600.0f;
    // Focal length over the distance from centre to edge: 1200 over 320 gives 3.75. A point is
    // outside when its sideways distance times the slope exceeds its depth. The centre must lie
    // strictly inside the clip rectangle.
    frustum_slope_left = focal_length / (screen_center_x - float(clip_rect.left));
    // The rectangle includes its last column and row, hence the added 1 here and at the bottom.
    frustum_slope_right = focal_length / (float(clip_rect.right + 1) - screen_center_x);
    frustum_slope_top = focal_length / (screen_center_y - float(clip_rect.top));
    frustum_slope_bottom = focal_length / (float(clip_rect.bottom + 1) - screen_center_y);
    // The length of the vector (1, k), which is normal to a plane of slope k.
    auto norm = [](float k) { return std::sqrt(1.0f + k * k); };
    frustum_norm_left = norm(frustum_slope_left);
    frustum_norm_right = norm(frustum_slope_right);
    frustum_norm_top = norm(frustum_slope_top);
    frustum_norm_bottom = norm(frustum_slope_bottom);
    // The smaller slope belongs to the wider side, so a symmetric volume built from it covers both
    // sides of an off-centre view.
    frustum_slope_x = std::min(frustum_slope_left, frustum_slope_right);
    frustum_slope_y = std::min(frustum_slope_top, frustum_slope_bottom);
    frustum_half_width = focal_length / frustum_slope_x;
    frustum_half_height = focal_length / frustum_slope_y;
    frustum_inv_slope_x = 1.0f / frustum_slope_x;
    frustum_inv_slope_y = 1.0f / frustum_slope_y;
    frustum_aspect = frustum_half_height / frustum_half_width;
}

void set_global_line_list(const WorldLine* lines, int count)
{
    global_line_list = lines;
    global_line_count = lines ? count : 0;
}

void render_3d_frame(intptr_t background, Surface* target, int mode)
{
    apply_gamma_ramp();
    // Kept because the centre is shifted for this frame and must be put back at the end, or the
    // offset would add up frame after frame.
    const float centre_x = screen_center_x, centre_y = screen_center_y;
    const int clip_w = clip_rect.right - clip_rect.left + 1, clip_h = clip_rect.bottom - clip_rect.top + 1;
    // The fuller flag set is used when the centre is exactly the halved size of the clip
    // rectangle, in whole pixels.
    primitive_draw_flags = centre_x == float(clip_w / 2) && centre_y == float(clip_h / 2) ? 0x1C : 0x18;
    primitive_draw_flags_noclip = 0x1C;
    // The clip plane lies five percent beyond near_distance: 100 becomes 105. Its negative is kept
    // in step for tests on view z.
    near_clip_distance = near_distance * 1.05f;
    near_clip_z = -near_clip_distance;
    // Runs before the centre is shifted, so the slopes describe the unshifted view and the offset
    // moves the projected picture alone.
    set_view_volume();
    screen_center_x += screen_center_offset_x;
    screen_center_y += screen_center_offset_y;

    // 0 fills the area with black, -1 leaves the picture as it is, and other values are taken as a
    // pointer to a surface to copy.
    if (background == 0) {
        if (device_is_savage4 && d3d_device)
            d3d_device->clear(D3DCLEAR_TARGET, nullptr, 0, 0xFF000000u, 1.0f);
        else
            fill_rect_wrapper(clip_rect.left, clip_rect.top, clip_w, clip_h, 0, 1);
    } else if (background != -1) {
        blit_surface_region(reinterpret_cast<Surface*>(background), 0, 0, target, clip_rect.left, clip_rect.top, clip_w,
                            clip_h, 1);
    }
    // An inset view skips this reset and draws with the depths already there.
    if (!inset_view_active && d3d_device) {
        if (device_is_savage4) {
            // One is added because this rectangle excludes its right and bottom edges, while
            // clip_rect includes them.
            const Rect r{clip_rect.left, clip_rect.top, clip_rect.right + 1, clip_rect.bottom + 1};
            check_dd_result(d3d_device->clear(D3DCLEAR_ZBUFFER, &r, 1, 0, 1.0f), "rotate", 3160);
        } else {
            // Depth is reset by drawing a rectangle just short of the farthest value, 1.
            draw_textured_rect(float(clip_rect.left), float(clip_rect.top), float(clip_w), float(clip_h),
                               1.0f - 1.0f / 65536.0f, 1);
        }
    }
    begin_scene_once();

    if (mode == 0)
        set_camera(camera_focus, camera_eye, camera_angles[0], camera_angles[1], camera_angles[2], world_cube_corners,
                   view_cube_corners);
    else
        set_camera_look_at(camera_eye, camera_focus, 0, world_cube_corners, view_cube_corners);
    Vector3 sum{0, 0, 0};
    for (const auto& c : view_cube_corners) sum.x += c[0], sum.y += c[1], sum.z += c[2];
    world_origin_view = {sum.x / 8.0f, sum.y / 8.0f, sum.z / 8.0f};

    NodeRenderContext root{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) root.model_to_view.m[i][j] = view_matrix.m[i][j] * 1024.0f;
    root.rotation_to_view = view_matrix;
    root.view_translation[0] = world_origin_view.x;
    root.view_translation[1] = world_origin_view.y;
    root.view_translation[2] = world_origin_view.z;
    // Checked before use, so a scene without a living root still gets its background, lines and
    // beams.
    root.model = container_alive(scene_root) ? scene_root : nullptr;
    root.flags = 0x1000F;
    // The root's bounds are the whole world: its boxes get the sphere test and the planes.
    root.clip_test = 1;
    root.frame = -1;
    root.projected_size = 1774.0f * 1774.0f;
    // Needed before the traversal, as floor clipping turns view positions back with it; it must
    // follow the camera set-up.
    matrix_transpose(view_matrix, inverse_view_matrix);
    frame_lights_pending = 1;
    frame_light_count = 0;
    begin_box_deferral();
    if (root.model) render_model_node(root);

    draw_world_lines(global_line_list, global_line_count);
    // Beams age with each call, so inset views skip them; otherwise a beam's life would run faster
    // while an inset is shown.
    if (!inset_view_active) update_and_draw_global_beams();
    end_scene();
    screen_center_x = centre_x;
    screen_center_y = centre_y;
}

void render_3d_scene(intptr_t background, Surface* target, const float* pick_point, PickResult* result, int mode)
{
    const bool statistics = cheat_mode && !inset_view_active;
    if (statistics) {
        // Taken before the reset, so the panel shows the counters gathered since the previous
        // statistics frame began.
        shown_stats = frame_stats;
        frame_stats = FrameStats{};
    }
    if (pick_point) {
        // Converts from 640 by 480 coordinates to display pixels, as screen_to_world_plane does.
        pick_probe.x = float(display_width - 1) * pick_point[0] / 639.0f;
        pick_probe.y = float(display_height - 1) * pick_point[1] / 479.0f;
        pick_probe.z = pick_point[2];
        // The starting hit lies immensely far ahead, so any real one is nearer; PICK_NOTHING
        // remains if none is found.
        pick_probe.best = {0, 0, -1e13f};
        pick_probe.world = {PICK_NOTHING, 0, 0};
        pick_probe.mesh = nullptr;
        pick_probe.triangle = 0;
    }
    render_3d_frame(background, target ? target : back_buffer, mode);
    // Without a pick point the probe is not reset, and the result repeats what it last held.
    if (result) {
        result->world[0] = pick_probe.world.x;
        result->world[1] = pick_probe.world.y;
        result->world[2] = pick_probe.world.z;
        result->camera[0] = pick_probe.best.x;
        result->camera[1] = pick_probe.best.y;
        result->camera[2] = pick_probe.best.z;
        result->mesh = pick_probe.mesh;
        result->triangle = pick_probe.triangle;
    }
    ++frame_counter;
    const uint32_t now = tick_count();
    // Unsigned subtraction stays right when the tick counter wraps around.
    const uint32_t elapsed = now - last_measure_ms;
    if (elapsed > 1000) {
        // 60 frames in 1200 ms give 50 per second. The figure is refreshed after more than a
        // second and otherwise stays.
        frames_per_second = float(frame_counter - frames_at_measure) / float(elapsed) * 1000.0f;
        if (current_screen == 3) frames_per_second *= 0.5f;
        last_measure_ms += elapsed;
        frames_at_measure = frame_counter;
    }
    // Drawn after the frame so that it lies on top; the overlay hook follows and can cover it.
    if (statistics) draw_statistics_panel();
    if (frame_overlay_hook) frame_overlay_hook();
}
