// The colony tables in the saved game: written, read back whole, and a bad value refused
// without touching the tables in play.
#include "colony_fixture.h"

#include "gamestate/save.h"

#include <vector>

using namespace colony_test;

namespace {

std::vector<uint8_t> saved_planet_tables()
{
    begin_stream_save(false);
    EXPECT_TRUE(serialise_colony_planet_tables(SAVE_MODE, SAVE_VERSION));
    std::vector<uint8_t> bytes = stream_saved_bytes();
    end_stream();
    return bytes;
}

bool load_planet_tables(const std::vector<uint8_t>& bytes, int version)
{
    begin_stream_load(bytes.data(), bytes.size(), false);
    bool ok = serialise_colony_planet_tables(LOAD_MODE, version);
    end_stream();
    return ok;
}

TEST_F(ColonyTest, PlanetTablesGoThroughTheStreamWhole)
{
    PlanetGunPower[7] = 774;
    PlanetRepairRate[7] = 17;
    PlanetUnrest[7] = -4;
    PlanetTargetMoral[7] = 555;
    std::vector<uint8_t> bytes = saved_planet_tables();
    EXPECT_EQ(bytes.size(), 6u * 804);
    reset_colony_statistics();
    ASSERT_TRUE(load_planet_tables(bytes, SAVE_VERSION));
    EXPECT_EQ(PlanetGunPower[7], 774);
    EXPECT_EQ(PlanetRepairRate[7], 17);
    EXPECT_EQ(PlanetUnrest[7], -4);
    EXPECT_EQ(PlanetTargetMoral[7], 555);

    // A version-88 file has no unrest table: the unrest in play stays.
    std::vector<uint8_t> old(bytes.begin(), bytes.begin() + 4 * 804);
    old.insert(old.end(), bytes.begin() + 5 * 804, bytes.begin() + 6 * 804);
    PlanetUnrest[7] = 3;
    ASSERT_TRUE(load_planet_tables(old, 88));
    EXPECT_EQ(PlanetUnrest[7], 3);
}

TEST_F(ColonyTest, AnOutOfRangeTableIsRefusedAndNothingChanges)
{
    PlanetTargetMoral[7] = 555;
    std::vector<uint8_t> bytes = saved_planet_tables();
    int32_t bad = 5000; // target morale 5000 of planet 7
    std::memcpy(bytes.data() + 5 * 804 + 7 * 4, &bad, 4);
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
    EmpireTradePorts[OWNER] = 9; // what the process held before the load
    recount_trade_ports();
    EXPECT_EQ(EmpireTradePorts[OWNER], 3);
}

} // namespace
