/*
 * Pins the bytes a saved game depends on: record sizes and offsets, the planet block inside a
 * saved stream, and the defaults of the production block and suitability table. Two of the tests
 * generate a galaxy with start_simulation, read the global planet table and finish with
 * leave_empty_game, because that table outlives the test. The others look at constants, defaults
 * or a local record.
 */
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/planets.h"
#include "gamestate/units.h"
#include "gamestate/save.h"
#include "gamestate/simulation.h"
#include "galaxy_cleanup.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

struct Layout {
    const char* what;
    size_t actual;
    size_t expected;
};

TEST(TablesLayout, RecordSizesAndOffsetsAreTheSavedFormat)
{
    // The expected numbers are literals, so a widened or reordered field fails here instead of
    // silently shifting what follows it in a save. The last row has MAX_WORMHOLES + 1 records
    // because slot 0 belongs to the table.
    const Layout cases[] = {
        {"BolygoTipus", sizeof(BolygoTipus), 392},
        {"production block", sizeof(BolygoGyartasTipus), 64},
        {"pTankCount", offsetof(BolygoTipus, pTankCount), 88},
        {"gyartas", offsetof(BolygoTipus, gyartas), 120},
        {"pFelderites", offsetof(BolygoTipus, pFelderites), 216},
        {"pSpBase", offsetof(BolygoTipus, pSpBase), 254},
        {"pSpecials", offsetof(BolygoTipus, pSpecials), 360},
        {"pStoryMark", offsetof(BolygoTipus, pStoryMark), 390},
        {"FleetRecord", sizeof(FleetRecord), 128},
        {"fCelX", offsetof(FleetRecord, fCelX), 68},
        {"fShips", offsetof(FleetRecord, fShips), 84},
        {"fRadar", offsetof(FleetRecord, fRadar), 124},
        {"UnitEntry", sizeof(UnitEntry), 8},
        {"ShipEntry", sizeof(ShipEntry), 6},
        {"TervTipus", sizeof(TervTipus), 132},
        {"tPodDarab", offsetof(TervTipus, tPodDarab), 93},
        {"tStoryId", offsetof(TervTipus, tStoryId), 128},
        {"WaypointRecord", sizeof(WaypointRecord), 12},
        {"wormhole table", sizeof(WormholeRecord) * (MAX_WORMHOLES + 1), 168},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST(TablesLayout, SavedPlanetBlockOfNinetyPlanetsHoldsTheZeroTemplate)
{
    // A generated galaxy of 90 planets, saved: its planet block is records 0 to 90, record 0
    // all zero whatever the generation did, record 1 as the table holds it.
    {
        ot2test::NewGameTexts texts;
        start_simulation({7, 4, 90});
    }
    ASSERT_EQ(HanyBolygo, 90);
    begin_stream_save(true);
    ASSERT_TRUE(LoadSaveVariables(SAVE_MODE));
    std::vector<uint8_t> stream = stream_saved_bytes();
    end_stream();
    // 91 records of 392 bytes make 35672; the length is the only mark by which the block is found
    // below.
    const size_t block = static_cast<size_t>(HanyBolygo + 1) * sizeof(BolygoTipus);
    ASSERT_EQ(block, 35672u);
    size_t at = 0;
    // The stream is walked as a 4-byte length followed by that many bytes. The length is copied
    // out because it may be unaligned, and the first block of the right length wins. A payload can
    // start at 4 at the earliest, so at == 0 means not found.
    for (size_t i = 0; i + 4 <= stream.size();) {
        int32_t length;
        std::memcpy(&length, &stream[i], 4);
        if (static_cast<size_t>(length) == block) {
            at = i + 4;
            break;
        }
        i += 4 + static_cast<size_t>(length);
    }
    ASSERT_NE(at, 0u) << "no planet block";
    for (size_t i = 0; i < sizeof(BolygoTipus); ++i) ASSERT_EQ(stream[at + i], 0) << "record 0 byte " << i;
    EXPECT_EQ(stream[at + sizeof(BolygoTipus) + 32], Bolygok[1].pTulaj) << "record 1 owner at offset 32";
    EXPECT_EQ(std::memcmp(&stream[at + sizeof(BolygoTipus)], &Bolygok[1], sizeof(BolygoTipus)), 0);
    leave_empty_game();
}

// A loaded file brings its own record 0: the next new galaxy is the same as without it.
TEST(TablesLayout, ANewGalaxyIsTheSameWhateverRecordZeroAnEarlierGameLeft)
{
    // Builds the same galaxy with or without rubbish in record 0. The planets are copied before
    // leave_empty_game, which would otherwise clear what is to be compared.
    auto galaxy = [](bool stale_template) {
        leave_empty_game();
        if (stale_template) {
            std::memset(&Bolygok[0], 0x5a, sizeof Bolygok[0]);
            std::strncpy(Bolygok[0].pNev, "Stale", sizeof Bolygok[0].pNev);
        }
        ot2test::NewGameTexts texts;
        start_simulation({7, 4, 30});
        std::vector<BolygoTipus> planets(Bolygok, Bolygok + HanyBolygo + 1);
        leave_empty_game();
        return planets;
    };
    // Declarators are initialised from left to right, so the clean run comes first and cannot
    // inherit the stale template. The comparison covers record 0 too.
    const std::vector<BolygoTipus> fresh = galaxy(false), after = galaxy(true);
    ASSERT_EQ(fresh.size(), after.size());
    for (size_t p = 0; p < fresh.size(); ++p)
        EXPECT_EQ(std::memcmp(&fresh[p], &after[p], sizeof(BolygoTipus)), 0) << "planet " << p;
}

TEST(TablesLayout, NameOfTwentyThreeCharactersKeepsItsZeroAndLeavesPxAlone)
{
    // strncpy adds a zero only when the text is shorter than the array, so 23 characters are the
    // most that leave index 23 zero.
    BolygoTipus p{};
    p.px = 12.5f;
    std::strncpy(p.pNev, "ABCDEFGHIJKLMNOPQRSTUVW", sizeof p.pNev);
    EXPECT_EQ(p.pNev[23], 0);
    EXPECT_EQ(std::strlen(p.pNev), 23u);
    EXPECT_EQ(p.px, 12.5f);
}

TEST(TablesLayout, DefaultProductionBlock)
{
    BolygoGyartasTipus g = default_production_block();
    const auto* bytes = reinterpret_cast<const unsigned char*>(&g);
    // Offsets are counted in the whole planet record, where this block starts at 120. Bytes 152 to
    // 159 read 1, 2, 3, 4, 1, 2, 3, 4: offset 157 gives 5 % 4 + 1 = 2. Padding is compared as
    // well, so it must be zero.
    for (size_t i = 0; i < sizeof g; ++i) {
        size_t offset = 120 + i;
        int expected = 0;
        if (offset >= 152 && offset < 160) expected = static_cast<int>((offset - 152) % 4 + 1);
        if (offset == 170 || offset == 171) expected = 1;
        EXPECT_EQ(bytes[i], expected) << "record offset " << offset;
    }
}

TEST(TablesLayout, RaceSuitabilityRowsAndColumnZero)
{
    EXPECT_EQ(RaceClassSuitability[1][1], 150);
    EXPECT_EQ(RaceClassSuitability[8][3], 80);
    EXPECT_EQ(RaceClassSuitability[11][8], 75);
    // Races and classes count from 1; row 0 and column 0 must stay zero.
    for (int r = 0; r <= 14; ++r) EXPECT_EQ(RaceClassSuitability[r][0], 0);
    for (int c = 0; c <= 8; ++c) EXPECT_EQ(RaceClassSuitability[0][c], 0);
}

} // namespace
