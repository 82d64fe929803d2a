// The sample folder's terrain catalogue: every surface kind has maps, every map a wide gentle
// region around its default cell, and a new game's starting buildings stand on open ground.
#include "audio/sound.h"
#include "gamestate/buildings.h"
#include "gamestate/planets.h"
#include "gamestate/simulation.h"
#include "groundbattle/grwar.h"
#include "surface/building_view.h"
#include "surface/colony3d.h"
#include "surface/soldier_speech.h"
#include "surface/terrain.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// Loads the catalogue from the sample folder before each test and empties both global lists
// afterwards. The folder is reached through the working directory, so chdir has to succeed before
// the load.
class SampleTerrain : public ::testing::Test {
protected:
    void SetUp() override
    {
        ot2test::TempDir back;
        ASSERT_EQ(chdir(OT2_SAMPLE_DIR), 0);
        load_terrain_catalogue();
    }
    void TearDown() override
    {
        terrain_maps.clear();
        terrain_backgrounds.clear();
    }
};

} // namespace

TEST_F(SampleTerrain, EveryKindHasMapsWithAWideGentleMiddle)
{
    // The bound also keeps every index within the uint8_t that pMap takes below.
    ASSERT_LT(terrain_maps.size(), 61u);
    int per_kind[8] = {};
    for (const TerrainMap& m : terrain_maps) {
        // Has to stop the test, since the kind indexes the eight counters on the next line.
        ASSERT_LT(m.kind, 8);
        ++per_kind[m.kind];
        // One class in common with one background is enough for a map.
        bool shared = false;
        for (const TerrainBackground& b : terrain_backgrounds)
            for (uint8_t c : b.sky_classes)
                for (uint8_t k : m.sky_classes) shared |= c == k;
        EXPECT_TRUE(shared) << "every surface has a sky";
    }
    for (int k = 0; k < 8; ++k) EXPECT_GE(per_kind[k], 2) << "kind " << k;
    // Planet 1 starts zeroed, so between rounds only its pMap changes.
    std::memset(Bolygok, 0, sizeof Bolygok);
    for (size_t j = 0; j < terrain_maps.size(); ++j) {
        Bolygok[1].pMap = static_cast<uint8_t>(j);
        GroundDistanceMap m;
        build_distance_map(m, 0);
        int reachable = 0;
        for (uint16_t c : m.grids[0]) reachable += c == 65000;
        const TerrainMap& t = terrain_maps[j];
        // 7000 cells are 17.5 percent of a 200 by 200 map.
        EXPECT_GE(reachable, 7000) << "map " << j;
        // This grid is indexed by x * 200 + y, so cell (100, 50) is entry 20050; the used table in
        // the next test runs the other way, y * 200 + x.
        EXPECT_EQ(m.grids[0][static_cast<size_t>(t.default_cell_x * 200 + t.default_cell_y)], 65000) << "map " << j;
        EXPECT_FALSE(block_set(t.placement_blocks, t.default_cell_x, t.default_cell_y)) << "map " << j;
        int blocked = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) blocked += block_set(t.placement_blocks, x, y);
        // Without this a map with an empty block table would pass the checks above.
        EXPECT_GT(blocked, 0) << "water and cliffs on map " << j;
    }
}

TEST_F(SampleTerrain, StartingBuildingsStandApartOnOpenGround)
{
    SimulationSetup setup;
    setup.seed = 7;
    ot2test::NewGameTexts texts;
    start_simulation(setup);
    int homes = 0;
    for (int p = 1; p <= HanyBolygo; ++p) {
        // Only owned planets with a building table and a BuildingUsed of at least 3 count as
        // homes.
        if (!Bolygok[p].pTulaj || !Buildings[p] || BuildingUsed[p] < 3) continue;
        ++homes;
        const TerrainMap* t = planet_terrain(p);
        ASSERT_NE(t, nullptr);
        // Fresh for each planet, since buildings only compete for cells with others on the same
        // one.
        std::vector<uint8_t> used(200 * 200, 0);
        // Slots count from 1 to BuildingCount inclusive, and a slot whose eTipus is 0 is skipped.
        for (int i = 1; i <= BuildingCount[p]; ++i) {
            const SurfaceBuilding& b = Buildings[p][i];
            if (!b.eTipus) continue;
            int x = static_cast<int>(b.x), y = static_cast<int>(b.y);
            EXPECT_TRUE(x >= 15 && x <= 184 && y >= 15 && y <= 184) << "planet " << p << " building " << i;
            int w = BuildingViewTable[b.eTipus].width, d = BuildingViewTable[b.eTipus].depth;
            // An odd size puts its extra cell on the low side in y but on the high side in x. At x
            // = y = 40 a 3 by 3 building covers rows 38 to 40 and columns 39 to 41, while a 4 by 4
            // one covers 38 to 41 both ways.
            for (int yy = y - d / 2 - d % 2; yy <= y + d / 2 - 1; ++yy)
                for (int xx = x - w / 2; xx <= x + w / 2 + w % 2 - 1; ++xx) {
                    // Guards the index into used, because the margin check above is an EXPECT and
                    // lets the loop go on.
                    ASSERT_TRUE(xx >= 0 && yy >= 0 && xx < 200 && yy < 200);
                    EXPECT_FALSE(block_set(t->placement_blocks, xx, yy)) << "planet " << p << " building " << i;
                    EXPECT_FALSE(used[static_cast<size_t>(yy * 200 + xx)]) << "planet " << p << " building " << i;
                    used[static_cast<size_t>(yy * 200 + xx)] = 1;
                }
        }
    }
    // Keeps the test from passing when the filter above skips every planet.
    EXPECT_GE(homes, 4);
}

// The ground soldiers' table: 753 files, keys by voice set and speaker, the sample names as
// listed ("17a" keeps its letter, small numbers their zero).
TEST(SoldierSpeech, TheTableRegistersEveryFileUnderItsKey)
{
    const std::vector<SoldierSpeechFile> files = soldier_speech_files();
    EXPECT_EQ(files.size(), 753u);
    // Returns a pointer into files, valid as long as that vector is, or null for an unlisted name.
    // The cast gives both returns the same type, which the lambda's deduced return type needs.
    auto find = [&](const std::string& name) {
        for (const SoldierSpeechFile& f : files)
            if (f.file == name) return &f;
        return static_cast<const SoldierSpeechFile*>(nullptr);
    };
    // Keys run in threes by set: H takes 1 to 3, B 4 to 6 and P 7 to 9, so P_soldier2 has key 6 +
    // 2 = 8.
    const struct {
        const char* file;
        int key, category;
    } cases[] = {{"Sounds/Colony/Speech/Attack/H_soldier1_08.wav", 1, 2},
                 {"Sounds/Colony/Speech/Self-Destruct/B_soldier1_17a.wav", 4, 4},
                 {"Sounds/Colony/Speech/Self-Destruct/B_soldier3_17a.wav", 6, 4},
                 {"Sounds/Colony/Speech/Weapons/P_soldier2_47.wav", 8, 16},
                 {"Sounds/Colony/Speech/Move/H_soldier3_24.wav", 3, 0},
                 {"Sounds/Colony/Speech/Dead/B_soldier2_120.wav", 5, 7}};
    for (const auto& c : cases) {
        const SoldierSpeechFile* f = find(c.file);
        ASSERT_NE(f, nullptr) << c.file;
        EXPECT_EQ(f->key, c.key) << c.file;
        EXPECT_EQ(f->category, c.category) << c.file;
    }
    int per_key[10] = {};
    for (const SoldierSpeechFile& f : files) ++per_key[f.key];
    // The nine counts add up to 3 * (85 + 97 + 69) = 753, the whole table, which leaves no file
    // for key 0.
    for (int speaker = 1; speaker <= 3; ++speaker) {
        EXPECT_EQ(per_key[speaker], 85) << "set H";
        EXPECT_EQ(per_key[3 + speaker], 97) << "set B";
        EXPECT_EQ(per_key[6 + speaker], 69) << "set P";
    }
}

// Filling the bank copies the sound switch into the speech switch (the banks, the tutorial
// voice and the sound files played by name wait on it), then registers every file.
TEST(SoldierSpeech, FillingTheBankTakesTheSpeechSwitchFromTheSound)
{
    const uint8_t saved_sound = sound_enabled, saved_speech = speech_enabled;
    for (uint8_t sound : {1, 0}) {
        // An empty bank each round makes the count below cover one filling only.
        ground_speech = SpeechBank{};
        sound_enabled = sound;
        // Starts as the opposite of the sound switch, so equality afterwards shows that the value
        // was copied.
        speech_enabled = !sound;
        register_soldier_speech();
        EXPECT_EQ(speech_enabled, sound) << int(sound);
        int samples = 0;
        for (const SpeechSpeaker* s = ground_speech.first.get(); s; s = s->next.get())
            for (const SpeechCategory* c = s->categories.get(); c; c = c->next.get()) samples += c->speechnum;
        // The same total is expected with the sound off: the switch does not keep files from being
        // registered.
        EXPECT_EQ(samples, 753);
    }
    ground_speech = SpeechBank{};
    // Both switches are globals, so later tests get back the values they had before.
    sound_enabled = saved_sound, speech_enabled = saved_speech;
}
