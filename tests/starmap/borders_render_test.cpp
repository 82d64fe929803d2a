// The border sprites of a small empire drawn through the engine's particle list, as the star
// map's border list draws them: only the outline of the union of the discs is lit.
#include "starmap/borders.h"

#include "display/bmp.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "engine3d/models.h"
#include "engine3d/texcache.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Writes a grey spot that fades outwards, into the current folder, so the test's temporary folder
// has to exist first.
void write_radar_texture()
{
    std::filesystem::create_directories("textures");
    std::vector<uint32_t> px(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const float dx = float(x) - 7.5f, dy = float(y) - 7.5f;
            // Brightness falls with the squared distance from the centre at 7.5, 7.5. Pixel (7, 7)
            // has 0.5 and gets 255 - 2 = 253, pixel (0, 7) has 56.5 and gets 29, and a corner has
            // 112.5, which would be negative and is held at 0.
            const int v = std::max(0, 255 - int((dx * dx + dy * dy) * 4));
            // The multiplication copies the value into all three colour bytes, 253 becoming
            // 0xFDFDFD, so the texture brings no tint of its own.
            px[size_t(y * 16 + x)] = uint32_t(v) * 0x010101u;
        }
    const std::vector<uint8_t> bmp = bmp_encode_rgb24(16, 16, px.data(), 16);
    std::ofstream("textures/radar.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
}

// The back buffer row by row without padding, pixel (x, y) at y * display_width + x. The top byte
// is cleared so that comparing with 0 looks at colour alone.
std::vector<uint32_t> frame_pixels()
{
    std::vector<uint32_t> px(size_t(display_width) * size_t(display_height));
    platform::surface_read_argb(back_buffer, 0, 0, display_width, display_height, px.data(), display_width);
    for (uint32_t& p : px) p &= 0x00FFFFFFu;
    return px;
}

} // namespace

TEST(BorderRender, OnlyTheOutlineOfTheUnionIsDrawn)
{
    ot2test::TempDir dir;
    write_radar_texture();
    ASSERT_TRUE(set_display_mode(640, 480, 32));
    // The clip edges are inclusive, hence 639 and 479 for a 640 by 480 screen.
    clip_rect = ClipRect{0, 639, 0, 479};
    apply_clip_viewport();
    create_root_scene();
    set_texture_folder("textures/");

    // Three overlapping planet discs, one swallowed by another, and a fleet disc apart.
    border_disc_count = rim_point_count = 0;
    add_border_disc(1, -60, 0, 70);
    add_border_disc(2, 40, 20, 70);
    // Lies wholly inside the disc before it: the centres are about 14 apart, and 14 + 30 is less
    // than 70.
    add_border_disc(3, 30, 10, 30);
    add_border_disc(4, -10, 80, 40);
    // Marks where the planets' discs and points end. It must be taken after the last planet and
    // before the fleet disc is added.
    planet_disc_count = border_disc_count;
    planet_point_count = rim_point_count;
    // About 127 from the centre of the disc at (40, 20), more than 70 + 34, so the two outlines do
    // not meet.
    add_border_disc(-1, 125, -75, 34);
    BorderDiscView view;
    view.galaxy_scale = 1.6f;
    prune_border_points(view);
    ASSERT_EQ(border_discs[3].covered, 1);

    // Built after the pruning, as it takes the sprite count as it stands at this point.
    ParticleList list{border_sprites, load_texture_flags("radar.bmp", 0), nullptr, 0, border_sprite_count, 0};
    XVBStruct* map = create_container();
    BoxHandle box{scene_layer, add_box(matrix_identity(), scene_layer, map)};
    matrix33 turn; // scene (height, x, y) to view (x, y, height)
    // Each row picks one scene axis: (0, 40, 20), height first, becomes (40, 20, 0).
    turn.m[0][1] = 1, turn.m[1][2] = 1, turn.m[2][0] = 1;
    set_box_rotation_matrix(box, turn);
    // The box is given the address of the local list, which has to live until the frame is drawn.
    attach_box_particles(box, &list, 1);
    near_distance = 25;
    camera_focus[0] = camera_focus[1] = camera_focus[2] = 0;
    camera_eye[0] = camera_eye[1] = 0, camera_eye[2] = 500;
    camera_angles[0] = camera_angles[1] = camera_angles[2] = 0;
    fill_rect_wrapper(0, 0, 640, 480, 0, 1);
    render_3d_scene(0, nullptr, nullptr, nullptr, 0);
    // Optional picture for a person to look at. It only reads the frame, so the checks below see
    // the same pixels with or without it.
    if (const char* folder = std::getenv("OT2_RENDER_BMP")) {
        const std::vector<uint32_t> px = frame_pixels();
        const std::vector<uint8_t> bmp = bmp_encode_rgb24(display_width, display_height, px.data(), display_width);
        std::ofstream(std::string(folder) + "/borders.bmp", std::ios::binary)
            .write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
    }
    const std::vector<uint32_t> px = frame_pixels();
    int red = 0, blue = 0;
    for (uint32_t p : px) {
        // A pixel counts as red with its red byte above 100 and its blue byte below 40, and as
        // blue the other way round. Grey or white pixels count as neither, and green is not looked
        // at.
        red += (p >> 16) > 100 && (p & 255) < 40;
        blue += (p & 255) > 100 && (p >> 16) < 40;
    }
    EXPECT_GT(red, 40) << "planet outline";
    EXPECT_GT(blue, 10) << "fleet outline";
    // Inside the union (around the swallowed disc's centre) nothing is drawn.
    for (int y = 230; y < 250; ++y)
        for (int x = 300; x < 340; ++x) EXPECT_EQ(px[size_t(y) * 640 + size_t(x)], 0u) << x << "," << y;

    // The picture checks are EXPECTs, which do not leave the test, so this clean-up runs even when
    // the picture is wrong.
    end_scene();
    free_model_cache();
    release_display_objects(1);
}
