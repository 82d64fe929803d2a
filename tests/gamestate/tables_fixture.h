// A small galaxy built in each test: empty tables, a few planets and hand-made designs.
#pragma once
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/planets.h"
#include "gamestate/units.h"
#include "shell/main.h"
#include "shell/messageline.h"
#include "shell/topbar.h"
#include "base/vocab.h"
#include "starmap/starmap.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tables_test {

// Omitted fields keep these defaults, so a test names just the values it depends on. Designated
// initialisers must follow the order of the fields here.
struct DesignSpec {
    int16_t tipus = 1; // 1 ship, 2 ground unit
    int32_t ero = 0;
    int32_t hp = 0;
    uint8_t max_tank = 0;
    uint8_t colony = 0;
    uint8_t terraform = 0;
    uint8_t fighter = 0;
    int32_t ar = 0;
};

// Takes a slot from new_design, with 0 for the original owner, and fills it in. The reference is
// taken after that call because growing the table may move its records.
inline int make_design(int owner, const DesignSpec& s)
{
    int d = new_design(owner, 0);
    TervTipus& t = Tervek[owner][d];
    t.tTipus = s.tipus;
    t.tEro = s.ero;
    t.tHP = s.hp;
    t.tMaxTank = s.max_tank;
    t.tKolonizalo = s.colony;
    t.tTerraformalo = s.terraform;
    t.tVadasz = s.fighter;
    t.tAr = s.ar;
    return d;
}

inline void reset_galaxy(int planets = 10)
{
    reset_fleet_tables();
    reset_unit_tables();
    reset_design_tables();
    std::memset(Bolygok, 0, sizeof Bolygok);
    HanyBolygo = HanyBolygo2 = planets;
    // Planets lie on the x axis 10 apart, planet p at x = 10 * p, so distances in the tests follow
    // from the numbers.
    for (int p = 1; p <= planets; ++p) {
        Bolygok[p].px = static_cast<float>(p * 10);
        Bolygok[p].py = 0;
        Bolygok[p].pFelszin = 1;
    }
    EN = 1;
    ProgramPlayers = 8;
    CampaignNumber = 0;
    std::memset(PlayerKi, 0, sizeof PlayerKi);
    std::memset(PlayerFaj, 0, sizeof PlayerFaj);
    // No empire is alive after the reset; tests that depend on it set BirodalomEl themselves.
    std::memset(BirodalomEl, 0, sizeof BirodalomEl);
    PlayerKi[1] = 1;
    for (int e = 1; e <= 18; ++e) PlayerFaj[e] = static_cast<uint8_t>(e <= 8 ? e : 1);
    star_map_panels = StarMapPanels{};
    install_star_map_fleet_hooks();
    fleet_word = "-Fleet";
    AktFleet = 0;
    current_planet = 0;
    current_screen = 0;
    requested_screen = 0;
}

class TablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_galaxy();
        clear_message_line();
        // Posted messages read their texts from the message file.
        ot2test::write_file("text/uzenet.txt", "    2Research complete: %1\r\n    3%1 was defeated\r\n");
    }
    // Being a member, the folder exists before SetUp writes the message file and lasts until the
    // test is over.
    ot2test::TempDir dir;
};

} // namespace tables_test
