// The terrain catalogue, its map files, the picks and the terrain height.
#include "gamestate/planets.h"
#include "surface/terrain.h"
#include "base/routines.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds one surface section in CRLF text. The tests read the fields back by position: the kind,
// the sky class list, four quoted names of which the last is the ground texture, a number, the
// title, and after one more string the default cell as "90 110". An empty `sky` leaves its line in
// place but blank.
std::string felszin(int kind, const char* sky = "1 2")
{
    return "[felszin]\r\n" + std::to_string(kind) + "\r\n" + sky +
           "\r\n\"t.xvb\"\r\n\"a\"\r\n\"b\"\r\n\"g.bmp\"\r\n100\r\n\"Title\"\r\n\"x\"\r\n90 110\r\n\"y\"\r\n";
}
// One sky section: the model name, the fog colour with blue as its third number, then the sky
// classes 1 and 7.
const std::string HATTER = "[hatter]\r\n\"sky.xvb\"\r\n10 20 30\r\n1 7\r\n\r\n";

// Drops the parser's message, so tests that check the error text call parse_terrain_catalogue
// themselves.
bool parse(const std::string& text, std::vector<TerrainBackground>& b, std::vector<TerrainMap>& m)
{
    std::string error;
    return parse_terrain_catalogue(text.data(), static_cast<int>(text.size()), b, m, error);
}

// Lays out a map file of 8808 + 4n bytes: 2500 two-byte samples at 3800 to 8799, the count n at
// 8800, n four-byte values left at zero, and the height `v` in the last four bytes. With n = 3 the
// height sits at 8816 and the file is 8820 bytes long.
std::vector<uint8_t> map_bytes(int n, float v, int16_t sample = 0)
{
    std::vector<uint8_t> d(static_cast<size_t>(8808 + 4 * n), 0);
    std::memcpy(d.data() + 8800, &n, 4);
    std::memcpy(d.data() + 8804 + 4 * n, &v, 4);
    for (int i = 0; i < 2500; ++i) std::memcpy(d.data() + 3800 + 2 * i, &sample, 2);
    return d;
}

class TerrainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(Bolygok, 0, sizeof Bolygok);
        terrain_maps.clear();
    }
    // The pick cursors outlive a test, and SetUp does not reset them, so they must be zeroed here
    // or the next test's first pick would start midway.
    void TearDown() override
    {
        terrain_maps.clear();
        std::memset(terrain_map_cursors, 0, sizeof terrain_map_cursors);
    }
};

} // namespace

TEST_F(TerrainTest, SectionsOfBothKindsInAnyOrder)
{
    std::vector<TerrainBackground> b1, b2;
    std::vector<TerrainMap> m1, m2;
    ASSERT_TRUE(parse(HATTER + felszin(3) + felszin(5), b1, m1));
    ASSERT_TRUE(parse(felszin(3) + felszin(5) + HATTER, b2, m2));
    ASSERT_EQ(b1.size(), 1u);
    ASSERT_EQ(b2.size(), 1u);
    ASSERT_EQ(m1.size(), 2u);
    ASSERT_EQ(m2.size(), 2u);
    EXPECT_EQ(b1[0].model_name, "sky.xvb");
    EXPECT_EQ(b1[0].fog_blue, 30);
    EXPECT_EQ(b1[0].sky_classes, (std::vector<uint8_t>{1, 7}));
    EXPECT_EQ(b2[0].sky_classes, b1[0].sky_classes);
    EXPECT_EQ(m1[1].kind, 5);
    EXPECT_EQ(m2[1].kind, 5);
    EXPECT_EQ(m1[0].default_cell_x, 90);
    EXPECT_EQ(m1[0].default_cell_y, 110);
    EXPECT_EQ(m1[0].title, "Title");
    EXPECT_EQ(m1[0].ground_texture_name, "g.bmp");
}

// -3 is stored as 256 - 3 = 253, and 3.9 loses its fraction to become 3. A blank class line gives
// an empty list, not an error.
TEST_F(TerrainTest, NumbersKeepTheirIntegerPartAndLowByte)
{
    std::vector<TerrainBackground> b;
    std::vector<TerrainMap> m;
    ASSERT_TRUE(parse(felszin(-3, "3.9 2") + felszin(2, ""), b, m));
    EXPECT_EQ(m[0].kind, 253) << "a negative kind keeps its low 8 bits";
    EXPECT_EQ(m[0].sky_classes, (std::vector<uint8_t>{3, 2}));
    EXPECT_TRUE(m[1].sky_classes.empty());
    // Forty characters end just after the opening quote and the g of the ground texture name, so
    // the section breaks off inside a string.
    std::string cut = felszin(1).substr(0, 40);
    std::string error;
    EXPECT_FALSE(parse_terrain_catalogue(cut.data(), static_cast<int>(cut.size()), b, m, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(TerrainTest, ACatalogueHoldsAtMost255Entries)
{
    std::vector<TerrainBackground> b;
    std::vector<TerrainMap> m;
    std::string text;
    for (int i = 0; i < 255; ++i) text += felszin(i % 8);
    ASSERT_TRUE(parse(text, b, m));
    EXPECT_EQ(m.size(), 255u);
    EXPECT_EQ(m[254].kind, 254 % 8);
    text += felszin(1);
    std::string error;
    EXPECT_FALSE(parse_terrain_catalogue(text.data(), static_cast<int>(text.size()), b, m, error));
    EXPECT_NE(error.find("255"), std::string::npos) << error;
}

// A stored height of 90 comes out as an offset of 110, so the parser converts the value instead of
// copying it. The 257-value file has the right length for its count, which leaves the limit of 256
// as the reason to refuse it.
TEST_F(TerrainTest, MapFilesOutsideTheirLayoutAreRefused)
{
    TerrainMap m;
    std::string error;
    auto ok = map_bytes(0, 90.0f);
    EXPECT_EQ(ok.size(), 8808u);
    ASSERT_TRUE(parse_terrain_map_file(ok.data(), ok.size(), m, error));
    EXPECT_EQ(m.height_offset, 110.0f);
    auto three = map_bytes(3, 50.0f);
    ASSERT_TRUE(parse_terrain_map_file(three.data(), three.size(), m, error));
    EXPECT_EQ(m.aux_values.size(), 3u);
    struct Case {
        const char* why;
        std::vector<uint8_t> bytes;
    } bad[] = {
        {"shorter than the fixed part", std::vector<uint8_t>(ok.begin(), ok.end() - 1)},
        {"shorter than its values", std::vector<uint8_t>(three.begin(), three.end() - 4)},
        {"more than 256 values", map_bytes(257, 1.0f)},
        {"negative count",
         [] {
             // The count is patched in afterwards because map_bytes(-1) would make a file of 8804
             // bytes and write the height over the count.
             auto d = map_bytes(0, 1.0f);
             int32_t n = -1;
             std::memcpy(d.data() + 8800, &n, 4);
             return d;
         }()},
        {"height no number", map_bytes(0, NAN)},
    };
    for (const Case& c : bad) {
        // Cleared for each case, so a message left by the previous refusal cannot satisfy the
        // check below.
        error.clear();
        EXPECT_FALSE(parse_terrain_map_file(c.bytes.data(), c.bytes.size(), m, error)) << c.why;
        EXPECT_FALSE(error.empty()) << c.why;
    }
}

TEST_F(TerrainTest, PicksCycleThroughTheEntriesOfAKind)
{
    terrain_maps.assign(12, TerrainMap{});
    for (auto& m : terrain_maps) m.kind = 7;
    for (int i : {4, 9, 11}) terrain_maps[static_cast<size_t>(i)].kind = 2;
    int picks[4];
    for (int& p : picks) p = pick_terrain_map(2);
    EXPECT_EQ(picks[0], 4);
    EXPECT_EQ(picks[1], 9);
    EXPECT_EQ(picks[2], 11);
    EXPECT_EQ(picks[3], 4);

    // Entry 60 is handed out as 63 only when 63 exists.
    terrain_maps.assign(61, TerrainMap{});
    for (auto& m : terrain_maps) m.kind = 7;
    terrain_maps[60].kind = 1;
    // The catalogue was replaced in mid-test, so the cursors go back to zero to make the search
    // begin at the first entry.
    std::memset(terrain_map_cursors, 0, sizeof terrain_map_cursors);
    EXPECT_EQ(pick_terrain_map(1), 60);
    terrain_maps.assign(64, TerrainMap{});
    for (auto& m : terrain_maps) m.kind = 7;
    terrain_maps[60].kind = 1;
    terrain_maps[20].kind = 1;
    std::memset(terrain_map_cursors, 0, sizeof terrain_map_cursors);
    EXPECT_EQ(pick_terrain_map(1), 20);
    // Entry 63 is of kind 7, yet it is returned for kind 1: the swap from 60 looks only at whether
    // 63 exists, not at its kind.
    EXPECT_EQ(pick_terrain_map(1), 63);
    EXPECT_EQ(pick_terrain_map(1), 20) << "the cursor moved on from 60";
}

// A pick of a kind the catalogue lacks, and a game folder without the catalogue, stop the
// program through the assertion path with the expressions a bug report quotes.
TEST_F(TerrainTest, AMissingKindOrCatalogueIsItsAssertion)
{
    ot2test::CatchFatalErrors fatal;
    terrain_maps.assign(3, TerrainMap{});
    for (auto& m : terrain_maps) m.kind = 7;
    // Returns the fatal error's text, or a fallback that contains neither expected expression, so
    // a call that returns normally fails the checks too.
    auto message = [](auto f) {
        try {
            f();
        } catch (const FatalErrorException& e) {
            return e.message;
        }
        return std::string("no fatal error");
    };
    const std::string pick = message([] { pick_terrain_map(2); });
    EXPECT_NE(pick.find("(i<hanyterep)"), std::string::npos) << pick;
    ot2test::TempDir empty_folder;
    const std::string load = message([] { load_terrain_catalogue(); });
    EXPECT_NE(load.find("(b)"), std::string::npos) << load;
}

// The samples form a plane, stored as sixteenths with a base of 700, so both triangles of a cell
// must give 10u + 3v plus the offset 5. At (7.25, 9.5) that is 72.5 + 28.5 + 5 = 106. The points
// (7.25, 9.5) and (7.75, 9.1) lie on opposite sides of their cell's u = v diagonal.
TEST_F(TerrainTest, HeightOverTheTwoTrianglesAndBeyondTheBorder)
{
    terrain_maps.assign(1, TerrainMap{});
    TerrainMap& m = terrain_maps[0];
    m.height_offset = 5;
    for (int j = 0; j < 50; ++j)
        for (int i = 0; i < 50; ++i) m.heights[j * 50 + i] = static_cast<int16_t>((700 + 10 * i + 3 * j) * 16);
    Bolygok[1].pMap = 0;
    auto expect = [](float u, float v) { return 10 * u + 3 * v + 5; };
    struct Case {
        float u, v;
    } cases[] = {{0, 0}, {7, 9}, {7.5f, 9.5f}, {7.25f, 9.5f}, {7.75f, 9.1f}, {48, 48}};
    for (const Case& c : cases) EXPECT_NEAR(terrain_height(c.u, c.v, 0), expect(c.u, c.v), 1e-3) << c.u << "," << c.v;
    // Points beyond the last full cell take the border samples: no read outside the field.
    EXPECT_NEAR(terrain_height(49.5f, 60, 0), expect(48.999f, 48.999f), 1e-2);
    // A negative coordinate and one that is not a number both count as 0, which leaves just the
    // offset, 5.
    EXPECT_NEAR(terrain_height(-4, NAN, 0), expect(0, 0), 1e-3);
    // Without a catalogue the ground is flat.
    terrain_maps.clear();
    EXPECT_EQ(terrain_height(10, 10, 0), 0.0f);
}

// Each block takes two bits, four blocks to a byte and 13 bytes to a row. Cell (196, 8) is block
// 196 / 4 = 49 in row 8 / 4 = 2, so byte 2 * 13 + 12 and bits 2 and 3, the mask 0x0c. Cell 195
// falls in block 48, whose bits 0 and 1 are clear.
TEST_F(TerrainTest, BlockMapsCoverFourByFourCells)
{
    uint8_t blocks[BLOCK_MAP_BYTES] = {};
    blocks[2 * 13 + 12] = 0x0c; // row 2, block 49
    blocks[0] = 0x30;           // row 0, block 2
    EXPECT_TRUE(block_set(blocks, 196, 8));
    EXPECT_TRUE(block_set(blocks, 199, 11));
    EXPECT_FALSE(block_set(blocks, 195, 8));
    EXPECT_TRUE(block_set(blocks, 8, 0));
    EXPECT_FALSE(block_set(blocks, 12, 0));
    EXPECT_TRUE(block_set(blocks, -1, 0)) << "off the grid counts as blocked";
}
