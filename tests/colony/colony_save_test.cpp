// The colony tables in the saved game: written, read back whole, and a bad value refused
// without touching the tables in play.
#include "colony_fixture.h"

#include "colony/colony_view.h"
#include "gamestate/save.h"
#include "gamestate/simulation.h"
#include "groundbattle/grwar.h"

#include <limits>

#include <vector>

using namespace colony_test;

namespace {

// The bytes are copied out while the stream is still open; the stream is closed before anyone
// loads from them.
std::vector<uint8_t> saved_planet_tables()
{
    begin_stream_save(false);
    EXPECT_TRUE(serialise_colony_planet_tables(SAVE_MODE, SAVE_VERSION));
    std::vector<uint8_t> bytes = stream_saved_bytes();
    end_stream();
    return bytes;
}

// Returns the loader's verdict instead of asserting it, since one test expects a refusal. The
// stream is closed either way, so a refused load leaves none open for the next test. The version
// chooses which layout is read.
bool load_planet_tables(const std::vector<uint8_t>& bytes, int version)
{
    begin_stream_load(bytes.data(), bytes.size(), false);
    bool ok = serialise_colony_planet_tables(LOAD_MODE, version);
    end_stream();
    return ok;
}

TEST_F(ColonyTest, PlanetTablesGoThroughTheStreamWhole)
{
    // The file holds six tables of planets 0..200, in this order; each value is checked where
    // the file keeps it, so saves of other builds still read (not only this build's own).
    struct Table {
        // Points at the table in play, so writing through it changes the game's own numbers and
        // the load can be checked in the same place.
        int32_t* live;
        int32_t at7, at200;
    } tables[] = {
        {PlanetDefence, 101, 1},   {PlanetGunPower, 774, 2}, {PlanetFortressPower, 303, 3},
        {PlanetRepairRate, 17, 4}, {PlanetUnrest, -4, 5},    {PlanetTargetMoral, 555, 6},
    };
    // Planet 200 is the last entry, which a table written one planet short would lose.
    for (const Table& t : tables) t.live[7] = t.at7, t.live[200] = t.at200;
    std::vector<uint8_t> bytes = saved_planet_tables();
    // 201 planets of 4 bytes make 804 bytes a table, 4824 in all, with no header between them.
    ASSERT_EQ(bytes.size(), 6u * 804);
    // Planet 7 of table 2, for instance, lies at byte 2 * 804 + 7 * 4 = 1636.
    auto in_file = [&](int table, int planet) {
        int32_t v;
        std::memcpy(&v, bytes.data() + table * 804 + planet * 4, 4);
        return v;
    };
    for (int t = 0; t < 6; ++t) {
        EXPECT_EQ(in_file(t, 7), tables[t].at7) << "table " << t;
        EXPECT_EQ(in_file(t, 200), tables[t].at200) << "table " << t;
    }
    reset_colony_statistics();
    // Zeroed by hand as well, so the check after the load does not depend on which tables the
    // reset covers.
    for (const Table& t : tables) t.live[7] = t.live[200] = 0;
    ASSERT_TRUE(load_planet_tables(bytes, SAVE_VERSION));
    for (int t = 0; t < 6; ++t) {
        EXPECT_EQ(tables[t].live[7], tables[t].at7) << "table " << t;
        EXPECT_EQ(tables[t].live[200], tables[t].at200) << "table " << t;
    }

    // A version-88 file has no unrest table: the unrest in play stays.
    std::vector<uint8_t> old(bytes.begin(), bytes.begin() + 4 * 804);
    // Leaves out table 4, bytes 3216 to 4019, and moves the target morale up behind the repair
    // rate.
    old.insert(old.end(), bytes.begin() + 5 * 804, bytes.begin() + 6 * 804);
    // Differs from the -4 saved above, so a load that took unrest from somewhere would show.
    PlanetUnrest[7] = 3;
    ASSERT_TRUE(load_planet_tables(old, 88));
    EXPECT_EQ(PlanetUnrest[7], 3);
}

// The bad value sits in the last table, so the five before it read well before the fault is found.
// A loader that stored each table as it went would already have changed the gun power by then.
TEST_F(ColonyTest, AnOutOfRangeTableIsRefusedAndNothingChanges)
{
    PlanetTargetMoral[7] = 555;
    std::vector<uint8_t> bytes = saved_planet_tables();
    int32_t bad = 5000; // target morale 5000 of planet 7
    std::memcpy(bytes.data() + 5 * 804 + 7 * 4, &bad, 4);
    // Changed after the save: the numbers in play now differ from those in the file, and a partial
    // load could not go unnoticed.
    PlanetGunPower[7] = 1;
    PlanetTargetMoral[7] = 2;
    EXPECT_FALSE(load_planet_tables(bytes, SAVE_VERSION));
    EXPECT_EQ(PlanetGunPower[7], 1);
    EXPECT_EQ(PlanetTargetMoral[7], 2);
}

TEST_F(ColonyTest, ALoadedGameCountsItsTradePorts)
{
    colony(1, OWNER, 10000);
    colony(2, OWNER, 10000);
    put(1, 50);
    put(2, 50);
    unfinished(2, 50);
    // The recount must replace this number, not add to it. An unfinished port counts like a
    // finished one, so the two planets give 1 + 2 = 3.
    EmpireTradePorts[OWNER] = 9; // what the process held before the load
    recount_trade_ports();
    EXPECT_EQ(EmpireTradePorts[OWNER], 3);
}

} // namespace

namespace {

// Both views share one stream, and the loader has to ask for them in this same order.
std::vector<uint8_t> saved_colony_views()
{
    begin_stream_save(false);
    EXPECT_TRUE(serialise_colony_views(SAVE_MODE));
    EXPECT_TRUE(serialise_surface_view(SAVE_MODE));
    std::vector<uint8_t> bytes = stream_saved_bytes();
    end_stream();
    return bytes;
}

bool load_colony_views(const std::vector<uint8_t>& bytes)
{
    begin_stream_load(bytes.data(), bytes.size(), false);
    // After a failed first part the second is not read at all, and the stream is still closed
    // below.
    bool ok = serialise_colony_views(LOAD_MODE) && serialise_surface_view(LOAD_MODE);
    end_stream();
    return ok;
}

} // namespace

TEST_F(ColonyTest, TheColonyCameraAndCursorItemGoThroughTheStream)
{
    // These fractions are exact in binary, so the floats can be compared for equality after the
    // round trip.
    colony_camera = {120.5f, -300.25f, -666.0f, -0.5f, 1.25f};
    PlaceType = 28;
    std::vector<uint8_t> bytes = saved_colony_views();
    // Five camera floats and the chosen item, 4 bytes each.
    EXPECT_EQ(bytes.size(), 6u * 4);
    colony_camera = {};
    PlaceType = 1;
    ASSERT_TRUE(load_colony_views(bytes));
    EXPECT_EQ(colony_camera.x, 120.5f);
    EXPECT_EQ(colony_camera.y, -300.25f);
    EXPECT_EQ(colony_camera.zoom, -666.0f);
    EXPECT_EQ(colony_camera.pitch, -0.5f);
    EXPECT_EQ(colony_camera.heading, 1.25f);
    EXPECT_EQ(PlaceType, 28);
}

// Unlike the planet tables, a bad view does not fail the load: it is only a matter of display, so
// it falls back to a default. Camera and item are judged apart, and a bad one leaves the other as
// the file has it.
TEST_F(ColonyTest, AColonyViewOutOfRangeIsResetNotRefused)
{
    struct Case {
        const char* why;
        float x, y;
        int32_t item;
        bool camera_reset;
        int32_t expected_item;
    };
    // Every ordered comparison with it is false, so a check that only looks for values beyond the
    // limit would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"inside the surface", 4999.0f, -4999.0f, 5, false, 5},
        {"x at the limit", 5000.0f, 0.0f, 5, true, 5},
        {"y beyond it", 0.0f, -7000.0f, 5, true, 5},
        {"not a number", nan, 0.0f, 5, true, 5},
        {"no building kind", 0.0f, 0.0f, 56, false, 0},
        {"a spare kind", 0.0f, 0.0f, 17, false, 0},
        {"an older file's zeros: nothing chosen", 0.0f, 0.0f, 0, false, 0},
    };
    for (const Case& c : cases) {
        colony_camera = {c.x, c.y, -500.0f, -0.3f, 0.5f};
        PlaceType = c.item;
        // Written raw: a damaged or foreign file.
        std::vector<uint8_t> bytes = saved_colony_views();
        // The item follows the 20 bytes of the camera. Patching it there puts the wanted number in
        // the file whatever the save made of it.
        std::memcpy(bytes.data() + 20, &c.item, 4);
        colony_camera = {};
        ASSERT_TRUE(load_colony_views(bytes)) << c.why;
        if (c.camera_reset) {
            EXPECT_EQ(colony_camera.x, DEFAULT_COLONY_CAMERA[0]) << c.why;
            EXPECT_EQ(colony_camera.zoom, DEFAULT_COLONY_CAMERA[2]) << c.why;
        } else {
            EXPECT_EQ(colony_camera.x, c.x) << c.why;
            EXPECT_EQ(colony_camera.zoom, -500.0f) << c.why;
        }
        EXPECT_EQ(PlaceType, c.expected_item) << c.why;
    }
}

// Machines in a network game compare this hash, and each player looks at a different place. A
// camera counted in it would make equal games seem to differ.
TEST_F(ColonyTest, TheColonyViewIsNoPartOfTheSharedState)
{
    reset_ground_wars();
    const uint64_t before = shared_state_hash();
    colony_camera = {100, 200, -300, -0.4f, 2};
    PlaceType = 9;
    ground_wars[4].camera[0] = 1234.0f;
    EXPECT_EQ(shared_state_hash(), before) << "each machine's own view";
    EXPECT_EQ(colony_camera.x, 100) << "and it is put back";
    EXPECT_EQ(PlaceType, 9);
    EXPECT_EQ(ground_wars[4].camera[0], 1234.0f);
    // The counter-check: a hash that never changed would pass everything above.
    Bolygok[3].pLakossag += 1;
    EXPECT_NE(shared_state_hash(), before) << "the hash still sees the game";
    reset_ground_wars();
}
