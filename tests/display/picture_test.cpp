// The BMP codec, image slots with their tiles, sprites and texture sets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/bmp.h"
#include "display/d3dtex.h"
#include "display_support.h"
#include "shell/mouse.h"
#include "base/routines.h"
#include "test_support.h"

using namespace platform;

namespace {

// A BMP file built field by field, so each test can break one field.
struct BmpBuilder {
    // The defaults describe a valid 2 x 2 uncompressed 24-bit file, once rows is filled. A
    // negative off_bits or file_size means that build computes the field.
    int width = 2, height = 2, bits = 24, planes = 1, compression = 0, colours = 0, info_size = 40;
    int32_t off_bits = -1, file_size = -1;
    std::vector<uint32_t> palette;
    std::vector<uint8_t> rows; // exactly the pixel bytes
    std::vector<uint8_t> build() const
    {
        std::vector<uint8_t> v;
        // Values go out low byte first, as BMP stores them: 0x1234 becomes 34 12.
        auto u16 = [&](uint32_t x) { v.push_back(uint8_t(x)), v.push_back(uint8_t(x >> 8)); };
        auto u32 = [&](uint32_t x) { u16(x & 0xFFFF), u16(x >> 16); };
        uint32_t table = uint32_t(palette.size()) * 4;
        // The pixels normally follow the 14-byte file header, the info header and four bytes per
        // palette entry. Three colours give 14 + 40 + 12 = 66.
        uint32_t off = off_bits >= 0 ? uint32_t(off_bits) : 14 + uint32_t(info_size) + table;
        v.push_back('B'), v.push_back('M');
        u32(file_size >= 0 ? uint32_t(file_size) : off + uint32_t(rows.size()));
        // A negative height keeps its two's complement bits in the cast, so the decoder can read
        // it back as a top-down picture.
        u32(0), u32(off), u32(uint32_t(info_size)), u32(uint32_t(width)), u32(uint32_t(height));
        u16(uint32_t(planes)), u16(uint32_t(bits)), u32(uint32_t(compression)), u32(uint32_t(rows.size()));
        u32(2834), u32(2834), u32(uint32_t(colours)), u32(0);
        while (v.size() < 14 + size_t(info_size)) v.push_back(0);
        // A palette value 0x00RRGGBB written low byte first gives blue, green, red, zero, the
        // order of a BMP colour table.
        for (uint32_t c : palette) u32(c);
        while (v.size() < off && v.size() < 4096) v.push_back(0);
        // The padding above stops at 4096 bytes, so an off_bits of 100000 really points past the
        // end. A small one, such as 20, pads nothing and the rows still follow the table.
        v.insert(v.end(), rows.begin(), rows.end());
        return v;
    }
};

BmpBuilder eight_bit_2x2()
{
    BmpBuilder b;
    b.bits = 8;
    b.colours = 3;
    // Index 1 is red and index 2 is green. Each row is two index bytes padded to four.
    b.palette = {0x000000, 0xFF0000, 0x00FF00};
    b.rows = {1, 2, 0, 0, /* bottom row */ 2, 1, 0, 0 /* top row */};
    return b;
}

TEST(Bmp, DecodesEveryDepth)
{
    {
        BmpBuilder b;
        // Pixels are blue, green, red, and the six bytes of a row are padded to eight.
        b.rows = {0, 0, 255, 0, 255, 0, 0, 0, /* bottom: red, green */ 255, 0, 0, 255, 255, 255, 0, 0};
        auto file = b.build();
        BmpImage img;
        std::string err;
        ASSERT_TRUE(bmp_decode(file.data(), file.size(), img, err)) << err;
        // The decoder returns the top row first with full alpha, although the file holds the
        // bottom row first.
        EXPECT_EQ(img.argb, (std::vector<uint32_t>{0xFF0000FF, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00}));
    }
    {
        auto file = eight_bit_2x2().build();
        BmpImage img;
        std::string err;
        ASSERT_TRUE(bmp_decode(file.data(), file.size(), img, err)) << err;
        EXPECT_EQ(img.argb, (std::vector<uint32_t>{0xFF00FF00, 0xFFFF0000, 0xFFFF0000, 0xFF00FF00}));
    }
    {
        BmpBuilder b;
        b.bits = 4, b.width = 3, b.height = 1, b.colours = 3, b.palette = {0, 0xFFFFFF, 0x0000FF};
        // The high half of a byte is the left pixel: 0x12 gives indices 1 and 2, and the next byte
        // gives 0. Two bytes of pixels are padded to four.
        b.rows = {0x12, 0x00, 0, 0};
        auto file = b.build();
        BmpImage img;
        std::string err;
        ASSERT_TRUE(bmp_decode(file.data(), file.size(), img, err)) << err;
        EXPECT_EQ(img.argb, (std::vector<uint32_t>{0xFFFFFFFF, 0xFF0000FF, 0xFF000000}));
    }
    {
        BmpBuilder b;
        // Nine pixels need a second byte, and the height of -1 marks a top-down picture. A colour
        // count of 0 stands for the full table of the depth, here two entries.
        b.bits = 1, b.width = 9, b.height = -1, b.palette = {0, 0xFFFFFF};
        // The highest bit is the leftmost pixel, so the two 0x80 bytes light pixels 0 and 8.
        b.rows = {0x80, 0x80, 0, 0};
        auto file = b.build();
        BmpImage img;
        std::string err;
        ASSERT_TRUE(bmp_decode(file.data(), file.size(), img, err)) << err;
        EXPECT_EQ(img.argb[0], 0xFFFFFFFFu);
        EXPECT_EQ(img.argb[1], 0xFF000000u);
        EXPECT_EQ(img.argb[8], 0xFFFFFFFFu);
    }
}

TEST(Bmp, RefusesBadFiles)
{
    struct Case {
        const char* name;
        BmpBuilder b;
        size_t cut; // bytes removed from the end
    };
    std::vector<Case> cases;
    // Each case changes one thing in a file that decodes well, so the refusal can be put down to
    // that change. The parameter is auto because every lambda has its own type.
    auto add = [&](const char* name, auto change, size_t cut = 0) {
        BmpBuilder b = eight_bit_2x2();
        change(b);
        cases.push_back({name, b, cut});
    };
    // Three of the eight pixel bytes are cut off, so the last row is incomplete.
    add(
        "truncated pixel rows", [](BmpBuilder&) {}, 3);
    add("absurd width", [](BmpBuilder& b) { b.width = 100000; });
    // A negative height alone is accepted, as the 1-bit picture shows; here the file is far too
    // small for 5000 rows.
    add("absurd height", [](BmpBuilder& b) { b.height = -5000; });
    add("zero height", [](BmpBuilder& b) { b.height = 0; });
    add("RLE", [](BmpBuilder& b) { b.compression = 1; });
    // Eight bits can address 256 colours, fewer than the 300 claimed.
    add("colour count above the depth", [](BmpBuilder& b) { b.colours = 300; });
    // 200 entries need 800 bytes, while the whole file has 74.
    add("colour table larger than the file", [](BmpBuilder& b) { b.colours = 200, b.off_bits = 60; });
    // The two headers take 54 bytes, so an offset of 20 would read header fields as pixels.
    add("pixel offset inside the headers", [](BmpBuilder& b) { b.off_bits = 20; });
    add("pixel offset past the end", [](BmpBuilder& b) { b.off_bits = 100000; });
    add("size field beyond the file", [](BmpBuilder& b) { b.file_size = 100000; });
    add("two planes", [](BmpBuilder& b) { b.planes = 2; });
    add("16 bits", [](BmpBuilder& b) { b.bits = 16; });
    add("odd header size", [](BmpBuilder& b) { b.info_size = 12; });
    for (const Case& c : cases) {
        auto file = c.b.build();
        file.resize(file.size() - c.cut);
        BmpImage img;
        std::string err;
        EXPECT_FALSE(bmp_decode(file.data(), file.size(), img, err)) << c.name;
        // A refusal must also leave a message for the caller to show.
        EXPECT_FALSE(err.empty()) << c.name;
    }
    std::vector<uint8_t> junk = {'B', 'X', 0, 0};
    BmpImage img;
    std::string err;
    EXPECT_FALSE(bmp_decode(junk.data(), junk.size(), img, err));
}

TEST(Bmp, EncodesWhatItDecodes)
{
    std::vector<uint32_t> rgb = {0x123456, 0xABCDEF, 0x010203, 0xFFFFFF, 0, 0x808080};
    auto file = bmp_encode_rgb24(3, 2, rgb.data(), 3);
    // Three pixels take 9 bytes, padded to 12 for each of the two rows, after 54 bytes of headers.
    EXPECT_EQ(file.size(), 54u + 2 * 12);
    BmpImage img;
    std::string err;
    ASSERT_TRUE(bmp_decode(file.data(), file.size(), img, err)) << err;
    // The encoder takes rows from the top, so the round trip gives the same order with alpha
    // added.
    for (size_t i = 0; i < rgb.size(); ++i) EXPECT_EQ(img.argb[i], 0xFF000000u | rgb[i]);
    // 640 pixels take 1920 bytes, already a multiple of four: 1920 * 480 + 54 = 921654.
    EXPECT_EQ(bmp_encode_rgb24(640, 480, std::vector<uint32_t>(640 * 480).data(), 640).size(), 921654u);
}

// A picture of w x h whose pixel (x, y) is 0xRRGG00 with R = x % 256, G = y % 256, except
// the listed black pixels.
void write_picture(const std::string& path, int w, int h, bool black_left_half = false)
{
    // Outside the blacked-out half, blue is 0x40, so even pixel (0, 0) differs from black and is
    // not taken for the transparent colour. Red and green repeat after 256 pixels.
    std::vector<uint32_t> rgb(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rgb[size_t(y) * w + x] =
                (black_left_half && x < w / 2) ? 0 : uint32_t(x % 256) << 16 | uint32_t(y % 256) << 8 | 0x40;
    auto file = bmp_encode_rgb24(w, h, rgb.data(), w);
    ot2test::write_file(path, std::string(file.begin(), file.end()));
}

class Slots : public ::testing::Test {
protected:
    // Exact colours: 32-bit textures and texel centres on pixel centres.
    void SetUp() override
    {
        texture_pixel_format = FORMAT_8888;
        half_texel_offset = 1;
    }
    void TearDown() override
    {
        half_texel_offset = 0;
        // Slots are global and a loaded one ignores a new name, so each is emptied before the
        // default names are put back.
        for (int s = 1; s < IMAGE_SLOT_COUNT; ++s) unload_image(s);
        init_image_slots();
        // The edges of clip_rect are inclusive, hence the - 1.
        clip_rect = ClipRect{0, display_width - 1, 0, display_height - 1};
    }
    ot2test::TempDir dir;
    // Members are destroyed after TearDown has run, so the display still exists while the slots
    // are unloaded.
    TestDisplay display{640, 480, 32};
};

TEST_F(Slots, DefaultNamesAndTileGrids)
{
    EXPECT_STREQ(image_slots[84].file_name, "CHARSET.BMP");
    EXPECT_STREQ(image_slots[91].file_name, "MOUSE.BMP");
    EXPECT_EQ(image_slots[31].raw_screen, 1);
    EXPECT_EQ(image_slots[98].from_disk, 1);
    EXPECT_EQ(image_slots[97].from_disk, 0);
    // Tiles are 64 pixels on a side and a partial tile counts as a whole one: 65 needs 2, 480
    // needs 8 and 129 needs 3.
    struct Case {
        int w, h, columns, rows;
    } cases[] = {{64, 64, 1, 1}, {65, 64, 2, 1}, {640, 480, 10, 8}, {1, 129, 1, 3}};
    for (const Case& c : cases) {
        write_picture(dir.file("screen/T.BMP"), c.w, c.h);
        set_image_name(40, "T.BMP");
        // Without this the slot would keep the picture of the previous case and the load would do
        // nothing.
        unload_image(40);
        load_image(40);
        ASSERT_EQ(image_slots[40].loaded, 1);
        EXPECT_EQ(image_slots[40].tile_columns, c.columns);
        EXPECT_EQ(image_slots[40].tile_rows, c.rows);
    }
}

TEST_F(Slots, LoadedSlotIgnoresANewNameUntilUnloaded)
{
    write_picture(dir.file("screen/A.BMP"), 10, 10);
    write_picture(dir.file("screen/B.BMP"), 20, 20);
    set_image_name(41, "A.BMP");
    load_image(41);
    // The new name is stored at once but has no effect on the loaded picture. It is used by the
    // load after the unload, with no second call to set it.
    set_image_name(41, "B.BMP");
    load_image(41);
    EXPECT_EQ(get_image_height(41), 10);
    unload_image(41);
    EXPECT_EQ(get_image_height(41), 0);
    load_image(41);
    EXPECT_EQ(get_image_height(41), 20);
}

TEST_F(Slots, RawScreenSkipsItsHeaderAndShortFilesAreRefused)
{
    // The file has an 800-byte header followed by one byte for each of 640 x 480 pixels.
    std::string raw(800 + 640 * 480, '\0');
    // The last header byte differs from the first pixel, so starting one byte early would read 9
    // instead of 7.
    raw[799] = 9;
    raw[800] = 7; // the top-left pixel
    raw[800 + 640 * 479 + 639] = 5;
    ot2test::write_file(dir.file("screen/STAR_M.RAW"), raw);
    load_image(31);
    ASSERT_EQ(image_slots[31].loaded, 1);
    // Selecting the slot points mouse_mask_map at its pixels. The unload below has to clear that
    // pointer again, or it would be left pointing at released data.
    select_image_target(31);
    ASSERT_NE(mouse_mask_map.pixels, nullptr);
    EXPECT_EQ(mouse_mask_map.pitch, 640);
    EXPECT_EQ(mouse_mask_map.pixels[0], 7);
    EXPECT_EQ(mouse_mask_map.pixels[640 * 480 - 1], 5);
    unload_image(31);
    EXPECT_EQ(mouse_mask_map.pixels, nullptr);
    // 5000 bytes hold the whole header but too few pixels; the load gives up and leaves the slot
    // empty.
    ot2test::write_file(dir.file("screen/STAR_M.RAW"), raw.substr(0, 5000));
    load_image(31);
    EXPECT_EQ(image_slots[31].loaded, 0);
}

TEST_F(Slots, BadPicturesLeaveTheSlotEmpty)
{
    BmpBuilder b = eight_bit_2x2();
    // A compressed picture is one the decoder refuses, and here that ends in an empty slot rather
    // than a fatal error.
    b.compression = 1;
    auto file = b.build();
    ot2test::write_file(dir.file("screen/BAD.BMP"), std::string(file.begin(), file.end()));
    set_image_name(42, "BAD.BMP");
    load_image(42);
    EXPECT_EQ(image_slots[42].loaded, 0);
    // While this object lives, a fatal error arrives as an exception that the test can expect.
    ot2test::CatchFatalErrors fatal;
    set_image_name(42, "MISSING.BMP");
    // On a slot marked from_disk, a missing file is fatal, unlike the undecodable one above.
    image_slots[42].from_disk = 1;
    EXPECT_THROW(load_image(42), FatalErrorException);
}

TEST_F(Slots, WorkingFolderSwitchIsOneShot)
{
    // Two files share a name but not a height, so 8 or 16 tells which folder was read.
    write_picture(dir.file("HERE.BMP"), 8, 8);
    write_picture(dir.file("screen/HERE.BMP"), 16, 16);
    set_image_name(43, "HERE.BMP");
    load_from_working_folder = 1;
    load_image(43);
    EXPECT_EQ(get_image_height(43), 8);
    EXPECT_EQ(load_from_working_folder, 0);
    // A fresh slot is used because slot 43 is loaded and would not read a file again.
    set_image_name(44, "HERE.BMP");
    load_image(44);
    EXPECT_EQ(get_image_height(44), 16);
    // "../" names come from the working folder.
    set_image_name(45, "../HERE.BMP");
    load_image(45);
    EXPECT_EQ(get_image_height(45), 8);
}

TEST_F(Slots, DrawImageRegionsAndColourKey)
{
    // The black half is x 0 to 63, exactly the first of the two tiles.
    write_picture(dir.file("screen/P.BMP"), 128, 64, true);
    set_image_name(46, "P.BMP");
    // No load comes before this, so the draw loads the picture itself. Red equals the source x, so
    // screen x 200 must show 70 and x 219 must show 89.
    draw_image_at(46, 70, 10, 200, 100, 20, 20, 0); // inside tile (1, 0)
    EXPECT_EQ(TestDisplay::px(200, 100) >> 16, 70u);
    EXPECT_EQ((TestDisplay::px(200, 100) >> 8) & 0xFF, 10u);
    EXPECT_EQ(TestDisplay::px(219, 119) >> 16, 89u);
    EXPECT_EQ(TestDisplay::px(220, 100), 0u);
    // Across the tile boundary: pixels of both tiles.
    TestDisplay::clear(0);
    draw_image_at(46, 60, 0, 0, 0, 10, 10, 0);
    // On a blue background, a black pixel that was drawn can be told from one that was left out.
    TestDisplay::clear(0x0000FF);
    draw_image_at(46, 60, 0, 0, 0, 10, 10, 0);
    EXPECT_EQ(TestDisplay::px(3, 0), 0u); // source x 63: black, drawn opaque
    // Screen x 4 shows source x 64, the first column of the second tile, so the two tiles meet
    // without a gap.
    EXPECT_EQ(TestDisplay::px(4, 0) >> 16, 64u);
    EXPECT_EQ(TestDisplay::px(9, 0) >> 16, 69u);
    EXPECT_EQ(TestDisplay::px(10, 0), 0x0000FFu);
    // Keyed: the black left half does not show; unkeyed it does.
    TestDisplay::clear(0x0000FF);
    draw_image_region(46, 0, 0, 0, 0, 128, 64);
    EXPECT_EQ(TestDisplay::px(10, 10), 0x0000FFu);
    EXPECT_EQ(TestDisplay::px(100, 10) >> 16, 100u);
    draw_image_at(46, 0, 0, 0, 0, 128, 64, 0);
    EXPECT_EQ(TestDisplay::px(10, 10), 0u);
}

TEST_F(Slots, FullScreenPictureIsUnscaled)
{
    TestDisplay big(800, 600, 32);
    ASSERT_TRUE(big.ok);
    // The format is set again for the new display, so the exact colour below does not rest on what
    // its set-up chose.
    texture_pixel_format = FORMAT_8888;
    write_picture(dir.file("screen/F.BMP"), 640, 480);
    set_image_name(47, "F.BMP");
    // Unlike draw_image_at, this call does not load a picture on demand.
    draw_image_fullscreen(47, 0xFFFFFFFFu); // not loaded: nothing
    EXPECT_EQ(TestDisplay::px(10, 10), 0u);
    load_image(47);
    draw_image_fullscreen(47, 0xFFFFFFFFu);
    // 639 % 256 is 0x7F and 479 % 256 is 0xDF. Finding the picture's last pixel here shows that it
    // was not stretched to 800 x 600.
    EXPECT_EQ(TestDisplay::px(639, 479), 0x7FDF40u);
    EXPECT_EQ(TestDisplay::px(640, 479), 0u);
    EXPECT_EQ(TestDisplay::px(639, 480), 0u);
}

TEST_F(Slots, SpriteFramesAndClipping)
{
    write_picture(dir.file("screen/S.BMP"), 200, 100);
    // Record 1 starts at source (10, 5) and is drawn at (300, 200), 8 by 6 in size. Frames lie 20
    // apart across and 30 apart down, four to a row.
    SpriteRecord table[2] = {{}, {10, 5, 300, 200, 8, 6, 20, 30, 4, 48, 0, 1, 0, 0}};
    current_sprite_table = table;
    set_image_name(48, "S.BMP");
    // Frames count from 1, so frame 5 is column 0 of row 1: source (10, 5 + 30).
    draw_sprite_frame_keyed(1, 5); // first frame of the second row
    EXPECT_EQ(TestDisplay::px(300, 200) >> 16, 10u);
    EXPECT_EQ((TestDisplay::px(300, 200) >> 8) & 0xFF, 35u);
    TestDisplay::clear(0);
    draw_sprite_frame_keyed(1, 2);
    EXPECT_EQ(TestDisplay::px(300, 200) >> 16, 30u);
    TestDisplay::clear(0);
    clip_rect = ClipRect{103, 639, 0, 479};
    // The cut moves the source along with the edge: screen x 103 shows source x 10 + 3 = 13, and
    // the last column, 107, shows 17.
    draw_sprite_frame_clipped(1, 1, 100, 50); // 3 units over the left edge
    EXPECT_EQ(TestDisplay::px(102, 50), 0u);
    EXPECT_EQ(TestDisplay::px(103, 50) >> 16, 13u);
    EXPECT_EQ(TestDisplay::px(107, 50) >> 16, 17u);
    TestDisplay::clear(0);
    draw_sprite_frame_clipped(1, 1, 10, 50); // wholly outside
    EXPECT_EQ(TestDisplay::px(10, 50), 0u);
    // The table is a local array, so the global pointer must not outlive this test.
    current_sprite_table = nullptr;
}

TEST_F(Slots, BlankImagesAndSurfaceCopies)
{
    create_blank_image(52, 640, 480);
    ASSERT_EQ(image_slots[52].loaded, 1);
    EXPECT_NE(lock_image(52), nullptr);
    EXPECT_EQ(lock_image(0), nullptr);
    TestDisplay::clear(0x112233);
    // A source of -1 takes the screen, so its colour ends up in slot 52.
    blend_image_rect(-1, 0, 0, 52, 0, 0, 640, 480);
    uint32_t v;
    surface_read_argb(image_slots[52].surface, 5, 5, 1, 1, &v, 1);
    // Alpha is masked off because the comparison is about colour.
    EXPECT_EQ(v & 0xFFFFFF, 0x112233u);
    // Clipped copy back onto the screen.
    TestDisplay::clear(0);
    // The clip covers x and y 10 to 19 inclusive, so pixels 9 and 20 beside it must stay black.
    clip_rect = ClipRect{10, 19, 10, 19};
    copy_image_to_screen(52, 0, 0);
    EXPECT_EQ(TestDisplay::px(9, 10), 0u);
    EXPECT_EQ(TestDisplay::px(10, 10), 0x112233u);
    EXPECT_EQ(TestDisplay::px(19, 19), 0x112233u);
    EXPECT_EQ(TestDisplay::px(20, 19), 0u);
}

class Textures : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both settings are globals; they are saved here and put back in TearDown.
        saved_level = max_texture_level;
        saved_format = texture_pixel_format;
        // This format takes two bytes per texel, which the byte count in the mip test relies on.
        texture_pixel_format = FORMAT_1555;
        texture_set_init(&set);
    }
    void TearDown() override
    {
        texture_set_release(&set);
        max_texture_level = saved_level;
        texture_pixel_format = saved_format;
    }
    TextureSet set;
    int saved_level = 0;
    PixelFormat saved_format;
    ot2test::TempDir dir;
};

TEST_F(Textures, MipLevelsAndSharedSlots)
{
    write_picture(dir.file("textures/big.bmp"), 256, 256);
    // Level n is 2 to the power n pixels wide, so the cap of 7 reduces the 256-pixel picture to
    // 128.
    max_texture_level = 7;
    const int before = texture_bytes_in_use;
    ASSERT_EQ(texture_set_load(&set, nullptr, nullptr, "textures/big.bmp", 1, 0, 0, 0), 1);
    EXPECT_EQ(set.top_built_level, 7);
    EXPECT_EQ(set.lowest_built_level, 2);
    EXPECT_EQ(set.levels[7].width, 128);
    EXPECT_EQ(set.levels[2].width, 4);
    // Slots below the lowest built level share its texture and slots above the top one share the
    // top texture, so any level can be used without a check.
    EXPECT_EQ(set.levels[0].texture, set.levels[2].texture);
    EXPECT_EQ(set.levels[15].texture, set.levels[7].texture);
    int bytes = 0;
    // The built levels run from 128 down to 4: 21840 texels in all, or 43680 bytes.
    for (int s = 128; s >= 4; s /= 2) bytes += s * s * 2;
    EXPECT_EQ(texture_bytes_in_use - before, bytes);
    texture_set_release(&set);
    EXPECT_EQ(texture_bytes_in_use, before);

    // With the fifth argument at 0, a single level is built and all the slots share it.
    ASSERT_EQ(texture_set_load(&set, nullptr, nullptr, "textures/big.bmp", 0, 0, 0, 0), 1);
    EXPECT_EQ(set.top_built_level, 7);
    EXPECT_EQ(set.lowest_built_level, 7);
    for (int l = 0; l < TEXTURE_LEVELS; ++l) EXPECT_EQ(set.levels[l].texture, set.levels[7].texture);
    texture_set_release(&set);
    EXPECT_EQ(texture_bytes_in_use, before); // one texture shared by 16 slots is counted once
}

TEST_F(Textures, NonSquareLevels)
{
    write_picture(dir.file("textures/wide.bmp"), 64, 32);
    // The cap of 9 is above the picture's own level, 6, so it does not shrink it.
    max_texture_level = 9;
    ASSERT_EQ(texture_set_load(&set, nullptr, nullptr, "textures/wide.bmp", 1, 0, 0, 0), 1);
    struct Case {
        // The level follows the width, and the height halves along with it down to 4 x 2.
        int level, w, h;
    } cases[] = {{6, 64, 32}, {5, 32, 16}, {4, 16, 8}, {3, 8, 4}, {2, 4, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(set.levels[c.level].width, c.w);
        EXPECT_EQ(set.levels[c.level].height, c.h);
    }
}

TEST_F(Textures, FrameGrid)
{
    write_picture(dir.file("textures/f.bmp"), 16, 16);
    ASSERT_EQ(texture_set_load(&set, nullptr, nullptr, "textures/f.bmp", 0, 16, 0, 0), 1);
    EXPECT_FLOAT_EQ(set.frame_u_step, 0.25f);
    // Origins are stored as u, v pairs, so frame 5 is at indices 10 and 11. In a grid of four
    // columns it is column 1, row 1, hence 0.25 for both.
    EXPECT_FLOAT_EQ(set.frame_origins[10], 0.25f);
    EXPECT_FLOAT_EQ(set.frame_origins[11], 0.25f);
    ASSERT_EQ(texture_set_load(&set, nullptr, nullptr, "textures/f.bmp", 0, 10, 0, 0), 1);
    EXPECT_FLOAT_EQ(set.frame_u_step, 1.0f / 3);
    // With a step of a third there are three columns, so frame 9 is column 0 of row 3 and its v is
    // 3 * 1/3 = 1.
    EXPECT_FLOAT_EQ(set.frame_origins[18], 0.0f);
    EXPECT_FLOAT_EQ(set.frame_origins[19], 1.0f);
    ASSERT_EQ(texture_set_load(&set, nullptr, nullptr, "textures/f.bmp", 0, 0, 0, 0), 1);
    // A picture without frames still gets one origin, so frame 0 can be looked up.
    EXPECT_EQ(set.frame_origins, (std::vector<float>{0, 0}));
}

TEST_F(Textures, KeyedAndOpaqueVariants)
{
    // The file on disk ends in .bmt while the load asks for .bmp. The loader finds this variant
    // and marks the set as keyed; a .bmf file gives an opaque set.
    write_picture(dir.file("textures/kerekit.bmt"), 8, 8, true);
    ASSERT_EQ(texture_set_load(&set, nullptr, nullptr, "textures/kerekit.bmp", 0, 0, 0, 0), 1);
    EXPECT_EQ(set.colour_keyed, 1);
    // The picture is 8 pixels wide, so it sits at level 3. In its first row, texels 0 to 3 are
    // black and 4 to 7 coloured.
    const uint32_t* t = surface_argb_view(set.levels[3].texture);
    EXPECT_EQ(t[0] >> 24, 0u);    // black: transparent
    EXPECT_EQ(t[7] >> 24, 0xFFu); // coloured: opaque
    texture_set_release(&set);
    write_picture(dir.file("textures/other.bmf"), 8, 8, true);
    ASSERT_EQ(texture_set_load(&set, nullptr, nullptr, "textures/other.bmp", 0, 0, 0, 0), 1);
    EXPECT_EQ(set.colour_keyed, 0);
    EXPECT_EQ(surface_argb_view(set.levels[3].texture)[0] >> 24, 0xFFu);
    // With no file under the name in any variant, the load reports 0 instead of raising an error.
    EXPECT_EQ(texture_set_load(&set, nullptr, nullptr, "textures/none.bmp", 0, 0, 0, 0), 0);
}

TEST_F(Textures, Downsampling)
{
    // 4x2 picture, row length 4: the halved 2x1 picture averages each 2x2 block.
    std::vector<uint8_t> p = {0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, 1, 1, 1, 3, 3, 3, 100, 100, 100, 200, 200, 200};
    // The result overwrites the start of the same buffer, so the second pixel begins at byte 3.
    downsample_rgb24(p.data(), 4, 2, 4);
    // The left block is (0 + 4 + 1 + 3) / 4 = 2 and the right one (8 + 12 + 100 + 200) / 4 = 80.
    EXPECT_EQ(p[0], 2);
    EXPECT_EQ(p[3], 80);
}

} // namespace
