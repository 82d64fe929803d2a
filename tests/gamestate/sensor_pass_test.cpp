// The sensor pass writes the shared tables alike on every machine of a network game,
// whichever empire the machine's player has.
#include "empire/diplomac.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "gamestate/simulation.h"

#include "galaxy_cleanup.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Seen {
    std::vector<uint8_t> planets; // pFelderites and the notice flag of every planet
    std::vector<uint8_t> fleets;  // fLathato and the notice flag of every fleet
    std::vector<uint8_t> met;     // BirodalomIsmeri
    bool operator==(const Seen&) const = default;
};

Seen seen()
{
    Seen s;
    for (int p = 1; p <= HanyBolygo; ++p) {
        for (int e = 1; e <= MAX_EMPIRES; ++e) s.planets.push_back(Bolygok[p].pFelderites[e] != 0);
        s.planets.push_back(Bolygok[p].pKellSzolniFelfedezeskor);
    }
    for (int f = 1; f <= FleetCount; ++f) {
        s.fleets.insert(s.fleets.end(), Flottak[f].fLathato, Flottak[f].fLathato + EMPIRE_SLOTS);
        s.fleets.push_back(Flottak[f].special_flags & fKellSzolniFelfedezeskor);
    }
    const auto* met = &BirodalomIsmeri[0][0];
    s.met.assign(met, met + sizeof BirodalomIsmeri);
    return s;
}

TEST(SensorPass, EveryMachineWritesTheSameSharedTables)
{
    ot2test::NewGameTexts texts;
    start_simulation({11, 4, 40});
    // A network game of the human players 1 and 2.
    multiplayer_game = 1;
    PlayerKi[2] = 1;
    int home[3] = {};
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj >= 1 && Bolygok[p].pTulaj <= 2 && !home[Bolygok[p].pTulaj]) home[Bolygok[p].pTulaj] = p;
    for (int e = 1; e <= 4; ++e) {
        invention_developed(e, 33);
        if (TervTipus* d = design_record(e, 43)) d->tRadar = 2;
    }
    for (int e : {1, 2}) Bolygok[home[e]].pRadarRange = 3;
    // A used wormhole whose ends lie at the two homes.
    create_wormhole(static_cast<int>(Bolygok[home[1]].px), static_cast<int>(Bolygok[home[1]].py),
                    static_cast<int>(Bolygok[home[2]].px), static_cast<int>(Bolygok[home[2]].py));
    Wormholes[1].ends[0].zero = Wormholes[1].ends[1].zero = 1;
    for (int p = 1; p <= HanyBolygo; ++p) Bolygok[p].pKellSzolniFelfedezeskor = 1;
    for (int f = 1; f <= FleetCount; ++f) Flottak[f].special_flags |= fKellSzolniFelfedezeskor;

    const std::vector<BolygoTipus> planets(Bolygok, Bolygok + HanyBolygo + 1);
    const std::vector<FleetRecord> fleets(Flottak, Flottak + FleetCount + 1);
    uint8_t met[sizeof BirodalomIsmeri];
    std::memcpy(met, BirodalomIsmeri, sizeof met);
    Seen before = seen();
    Seen after[2];
    for (int local : {1, 2}) {
        std::copy(planets.begin(), planets.end(), Bolygok);
        std::copy(fleets.begin(), fleets.end(), Flottak);
        std::memcpy(BirodalomIsmeri, met, sizeof met);
        EN = local;
        update_empire_tech_factors();
        run_sensor_pass();
        after[local - 1] = seen();
    }
    EXPECT_NE(after[0], before) << "the pass saw nothing";
    EXPECT_EQ(after[0].planets, after[1].planets);
    EXPECT_EQ(after[0].fleets, after[1].fleets);
    EXPECT_EQ(after[0].met, after[1].met);
    // Both human players see both ends of the used wormhole.
    for (int end = 0; end < 2; ++end)
        for (int e : {1, 2}) EXPECT_EQ(Flottak[Wormholes[1].ends[end].fleet].fLathato[e], 1) << end << " " << e;

    EN = 1;
    leave_empty_game();
}

} // namespace
