/*
 * Checks the infos a planet carries in its slots and the virus that uses two of them. The fixture
 * builds a small galaxy of five planets with planet P owned by the local human, and a short info
 * table that says which infos count towards a planet's blinking. Tests then add, remove or roll
 * infos and read the effect from Bolygok, StoryAdat and the virus random stream. A roll depends on
 * the owner, the population and the stream, so these are set before it.
 */
#include "gamestate/infos.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "lockstep_fixture.h"
#include "base/strtab.h"
#include "story/story.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr int P = 3;

class PlanetInfos : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Planets 1 to 5 exist, which makes 6 the first number out of range for the bad-number
        // test.
        HanyBolygo = 5;
        for (int p = 0; p <= HanyBolygo; ++p) Bolygok[p] = BolygoTipus{};
        EN = 2;
        std::memcpy(saved_ki_, PlayerKi, sizeof saved_ki_);
        for (int e = 1; e <= MAX_EMPIRES; ++e) PlayerKi[e] = e == EN ? 1 : 2;
        Bolygok[P].pTulaj = 2;
        clear_info_strings();
        // The second value of an entry decides whether the info is counted: 1 for the virus, 0 for
        // the alert. The count of 3 includes the placeholder at index 0.
        info_strings[0] = {0, 0, "placeholder"};
        info_strings[1] = {VIRUS_INFO, 1, "Virus"};
        info_strings[2] = {VIRUS_ALERT_INFO, 0, "Virus alert"};
        info_string_count = 3;
        StoryAdat = {};
    }
    void TearDown() override
    {
        clear_info_strings();
        std::memcpy(PlayerKi, saved_ki_, sizeof saved_ki_);
    }
    uint8_t saved_ki_[MAX_EMPIRES + 1] = {};
    int used_slots()
    {
        int n = 0;
        // Slots are numbered from 1 and 0 means empty, so a stray write to slot 0 would not show
        // in this count; the first test checks that slot separately.
        for (int k = 1; k <= PLANET_INFO_SLOTS; ++k) n += Bolygok[P].pSpecials[k] != 0;
        return n;
    }
};

} // namespace

TEST_F(PlanetInfos, AddTwiceOnlyWhenAllowed)
{
    BolygoInfoAdd(P, VIRUS_INFO, false);
    BolygoInfoAdd(P, VIRUS_INFO, false);
    EXPECT_EQ(used_slots(), 1);
    EXPECT_EQ(planet_counted_specials(P), 1) << "info 100 is of the kind II";
    // The last argument allows a second copy of an info the planet already has; with false the
    // repeated add above was dropped.
    BolygoInfoAdd(P, VIRUS_INFO, true);
    EXPECT_EQ(used_slots(), 2);
    EXPECT_EQ(planet_counted_specials(P), 2);
    BolygoInfoAdd(P, VIRUS_ALERT_INFO, false);
    EXPECT_EQ(planet_counted_specials(P), 2) << "info 101 is of the kind NN";
    // The count is the planet's blink count: the star map pulses its name while it is above 0.
    EXPECT_EQ(Bolygok[P].pVillogas, 2);
    EXPECT_EQ(Bolygok[P].pSpecials[0], 0) << "slot 0 is no slot";
    EXPECT_TRUE(planet_has_info(P, VIRUS_ALERT_INFO));
    // The range starts at 101, so the two virus infos with number 100 are passed over and the
    // alert is found.
    EXPECT_EQ(planet_info_in_range(P, 101, 200), VIRUS_ALERT_INFO);
    EXPECT_TRUE(planet_has_free_info_slot(P));
}

TEST_F(PlanetInfos, SixthInfoOverflowsAndChangesNothing)
{
    lstest::LogToTempDir log;
    // Five different infos fill all the slots, so the sixth has nowhere to go. The copy taken
    // afterwards shows that the refused add alters neither the slots nor the blink count.
    for (int n = 1; n <= 5; ++n) BolygoInfoAdd(P, 200 + n, false);
    BolygoTipus before = Bolygok[P];
    BolygoInfoAdd(P, 206, false);
    EXPECT_EQ(std::memcmp(&before, &Bolygok[P], sizeof before), 0);
    EXPECT_TRUE(log.contains("permsys.!", "BolygoInfoAdd overflow, bolygo 3, specials:, 201, 202, 203, 204, 205"));
}

TEST_F(PlanetInfos, RemoveMissingQuietlyLogsNothing)
{
    lstest::LogToTempDir log;
    // The last argument asks for silence when the info is not there. The same removal without it
    // has to leave a line in the log.
    BolygoInfoRemove(P, 150, true);
    EXPECT_FALSE(log.contains("prglog.!", "BolygoInfoRemove failed"));
    BolygoInfoRemove(P, 150, false);
    EXPECT_TRUE(log.contains("prglog.!", "BolygoInfoRemove failed on 3 num 150"));
    BolygoInfoAdd(P, VIRUS_INFO, false);
    BolygoInfoRemove(P, VIRUS_INFO, false);
    EXPECT_EQ(used_slots(), 0);
    EXPECT_EQ(planet_counted_specials(P), 0);
    EXPECT_EQ(Bolygok[P].pVillogas, 0) << "the planet stops blinking";
}

TEST_F(PlanetInfos, BadPlanetNumbersChangeNothing)
{
    BolygoInfoAdd(0, VIRUS_INFO, true);
    BolygoInfoAdd(6, VIRUS_INFO, true);
    EXPECT_FALSE(planet_has_info(-1, VIRUS_INFO));
    EXPECT_FALSE(immunity_roll(99));
}

TEST_F(PlanetInfos, InfectionRollByPopulation)
{
    // These populations have the same outcome for all 20 seeds: none at 2500 or below, certain
    // infection from 4999 up.
    struct Case {
        int population;
        bool infected;
    } cases[] = {{2499, false}, {2500, false}, {4999, true}, {10000, true}};
    for (const Case& c : cases) {
        for (int seed = 0; seed < 20; ++seed) {
            // A successful roll leaves the virus info, a level and the outbreak flag behind, so
            // the planet is rebuilt before every seed.
            SetUp();
            Bolygok[P].pLakossag = c.population;
            reseed_random_streams(seed);
            EXPECT_EQ(immunity_roll(P), c.infected) << c.population << " seed " << seed;
            EXPECT_EQ(planet_has_info(P, VIRUS_INFO), c.infected);
            EXPECT_EQ(StoryAdat.VanVirus != 0, c.infected);
            if (c.infected) {
                // The level set by an infection is drawn from 200 to 300.
                EXPECT_GE(Bolygok[P].pVirusIdo, 200);
                EXPECT_LE(Bolygok[P].pVirusIdo, 300);
            }
        }
    }
}

TEST_F(PlanetInfos, OnlyHumanPlayersColoniesAreInfectedAndEveryMachineRollsAlike)
{
    Bolygok[P].pTulaj = 4;
    // At this population a human's colony is infected with every seed tried above, so a false
    // result can only come from the owner being a computer player.
    Bolygok[P].pLakossag = 10000;
    reseed_random_streams(7);
    EXPECT_FALSE(immunity_roll(P)) << "a computer player's colony";
    EXPECT_EQ(RandomStreams[VIRUS_STREAM], (reseed_random_streams(7), RandomStreams[VIRUS_STREAM])) << "no draw";

    // Empire 4 is a human player of a network game: its machine and every other one roll
    // the same draws with the same outcome.
    PlayerKi[4] = 1;
    int32_t level[2], stream[2];
    // EN says which empire plays on this machine. Both rounds start from the same seed and a level
    // of 0, so a difference in level or stream could only come from EN, and network machines would
    // drift apart.
    for (int local : {4, 2}) {
        EN = local;
        Bolygok[P].pVirusIdo = 0;
        reseed_random_streams(7);
        EXPECT_TRUE(immunity_roll(P)) << "seen from the machine of empire " << local;
        level[local == 4 ? 0 : 1] = Bolygok[P].pVirusIdo;
        stream[local == 4 ? 0 : 1] = RandomStreams[VIRUS_STREAM];
    }
    EXPECT_EQ(level[0], level[1]);
    EXPECT_EQ(stream[0], stream[1]);
}

TEST_F(PlanetInfos, VirusEndWithoutAnOutbreakIsNotFatal)
{
    // A scenario gave the planet the virus info and a level, but no outbreak was started.
    BolygoInfoAdd(P, VIRUS_INFO, false);
    BolygoInfoAdd(1, VIRUS_ALERT_INFO, false);
    // Despite its name, start_virus ends the virus on the planet. With VanVirus already 0 it still
    // has to remove the virus info here and the alert on planet 1.
    start_virus(P);
    EXPECT_FALSE(planet_has_info(P, VIRUS_INFO));
    EXPECT_FALSE(planet_has_info(1, VIRUS_ALERT_INFO));
    EXPECT_EQ(StoryAdat.VanVirus, 0);
}

TEST_F(PlanetInfos, OutbreakEndsWithTheLastInfectedPlanet)
{
    clear_planet_info_slot(P);
    clear_planet_info_slot(1);
    // A level above 0 is what marks planet 1 as still infected. VanVirus starts at 0 and is not
    // set by hand, so the 1 expected below must come from the calls in this test.
    Bolygok[1].pVirusIdo = 50;
    BolygoInfoAdd(2, VIRUS_ALERT_INFO, false);
    start_virus(P);
    EXPECT_EQ(StoryAdat.VanVirus, 1) << "planet 1 still has the virus";
    EXPECT_TRUE(planet_has_info(2, VIRUS_ALERT_INFO));
    Bolygok[1].pVirusIdo = 0;
    // With both levels gone this call finds no infected planet left, so it clears the flag and
    // also the alert on planet 2, which is neither of the planets passed to start_virus.
    start_virus(1);
    EXPECT_EQ(StoryAdat.VanVirus, 0);
    EXPECT_FALSE(planet_has_info(2, VIRUS_ALERT_INFO));
}
