// A few planets with hand-placed buildings, the template inventions and no galaxy around
// them: enough for the colony step, its needs and the auto-build.
#pragma once
#include "colony/colony.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/invention_table.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "gamestate/units.h"
#include "planet_fixture.h"
#include "story/story.h"

#include <gtest/gtest.h>

#include <cstring>

namespace colony_test {

constexpr int OWNER = 2; // a computer empire: no messages, switches cleared by the step

class ColonyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ot2test::set_up_ten_planets();
        for (int p = 1; p <= 10; ++p) Bolygok[p].pGazdagsag = 100;
        for (int e = 0; e <= MAX_EMPIRES; ++e) empire_money[e] = EmpireMoney{};
        reset_colony_statistics();
        for (AutoBuildProposal& a : AutoBuildProposals) a = {};
        game_year = 2328;
        game_month = 5;
        game_day = 7;
        IdoSpeed = 1;
        reseed_random_streams(3);
    }
    void TearDown() override
    {
        reset_building_tables();
        std::memset(Bolygok, 0, sizeof Bolygok);
    }
    // An owned planet with its people.
    static void colony(int planet, int owner, int people)
    {
        Bolygok[planet].pTulaj = static_cast<uint8_t>(owner);
        Bolygok[planet].pLakossag = people;
        Bolygok[planet].pAdo = 3;
        Bolygok[planet].pHangulat = 500;
    }
    // A finished building at a place of its own; returns its number.
    static int put(int planet, int kind, int damage_percent = 0)
    {
        int n = BuildingCount[planet] + 1;
        return build_on_planet(planet, kind, true, static_cast<float>(20 + 12 * (n % 12)),
                               static_cast<float>(20 + 12 * (n / 12)), damage_percent);
    }
    static int unfinished(int planet, int kind)
    {
        int n = BuildingCount[planet] + 1;
        return build_on_planet(planet, kind, false, static_cast<float>(20 + 12 * (n % 12)),
                               static_cast<float>(20 + 12 * (n / 12)), 0);
    }
    static const SurfaceBuilding& at(int planet, int index) { return Buildings[planet][index]; }
    static bool works(int planet, int index) { return (Buildings[planet][index].flags & eAktiv) != 0; }
    static ColonyCapacities evaluate(int planet)
    {
        ColonyCapacities c;
        evaluate_colony_buildings(planet, c);
        return c;
    }
    static void develop(int empire, int kind)
    {
        Talalmanyok[BuildingType[kind].bTypeRow].rProjectAllapot[empire] = STATE_DEVELOPED;
    }
};

} // namespace colony_test
