// The sample folder's slot 7, the space battle that the battle screen's end-to-end runs watch:
// it starts exactly 100 ticks after the load, at the computer's planet with its gun, armoured
// gun and space base, and fought headless it does what the screen's effects are drawn from.
#include "../gamestate/galaxy_cleanup.h"
#include "gamestate/buildings.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/save.h"
#include "gamestate/simulation.h"
#include "base/routines.h"
#include "shell/main.h"
#include "spacebattle/spacewar.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

namespace {

class SampleSpaceBattleSlot : public ::testing::Test {
protected:
    ot2test::TempDir dir;

    void TearDown() override
    {
        release_all_battles();
        leave_empty_game();
    }
};

int active_slot()
{
    for (int i = 0; i < BATTLE_SLOTS; ++i)
        if (space_battles[i].active) return i;
    return -1;
}

} // namespace

TEST_F(SampleSpaceBattleSlot, StartsAfterAHundredTicksWithGunsBaseAndLightning)
{
    const std::string bytes = ot2test::read_file(std::string(OT2_SAMPLE_DIR) + "/saves/save7.sav");
    ASSERT_FALSE(bytes.empty()) << "the sample has slot 7";
    // Played in the sample folder (which logs nothing), with its texts and inventions, as
    // mksave wrote the slot; the fixture's folder comes back after.
    ASSERT_EQ(chdir(OT2_SAMPLE_DIR), 0);
    read_config_file(config_strings, "init/config");
    load_game_folder_data();
    start_simulation({7, 2, 30});
    ASSERT_TRUE(load_game_from_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) << save_error_text;
    space_battle_stats = {};
    for (int t = 1; t <= 100; ++t) {
        run_simulation_tick(nullptr);
        ASSERT_EQ(space_battle_stats.space_started, t == 100 ? 1 : 0) << "tick " << t;
    }
    const int slot = active_slot();
    ASSERT_GE(slot, 0);
    const SpaceBattle& b = space_battles[slot];
    ASSERT_GE(b.planet, 1);
    const int defender = Bolygok[b.planet].pTulaj;
    EXPECT_NE(defender, EN);
    EXPECT_EQ(b.planet_side, defender);
    // The firing gun first, the armoured one last: free fire takes the last standing gun.
    ASSERT_EQ(b.guns.size(), 2u);
    EXPECT_GE(b.guns[0].weapon_type, 0);
    EXPECT_EQ(b.guns[0].armour, 1.0f);
    EXPECT_EQ(b.guns[1].weapon_type, -1);
    EXPECT_GT(b.guns[1].armour, 1.0f);
    int own_ships = 0, lightning = 0, defenders = 0, glowing = 0;
    for (int i = 0; i < b.entity_count; ++i) {
        const BattleEntity& e = b.entities[i];
        if (!e.active) continue;
        if (e.side == EN) own_ships += e.stack_count;
        if (e.side == defender) ++defenders;
        for (const EntityWeapon& w : e.weapons) lightning += e.side == EN && w.type == 12;
        // The lightning design glows in the colour the sample's story design file gives it.
        const bool stormcaller = e.side == EN && std::strcmp(Tervek[EN][e.design].tNev, "Stormcaller") == 0;
        if (stormcaller) {
            EXPECT_EQ(e.glow_colour, SAMPLE_GLOW_COLOUR);
            ++glowing;
        } else {
            EXPECT_EQ(e.glow_colour, 0) << "entity " << i;
        }
    }
    EXPECT_GE(own_ships, 6);
    EXPECT_GT(lightning, 0) << "a ship with a chain lightning";
    EXPECT_GT(glowing, 0);
    EXPECT_GT(defenders, 0) << "the space base";

    // Fought on (the local side planned by the computer, as without a screen): the gun reveals
    // itself, the ships then shoot the armoured gun too, and a lightning strikes the base.
    const int armoured = b.guns[1].building;
    bool struck = false, lightning_at_ship = false;
    for (int t = 0; t < 3000 && b.active && !(b.guns[0].revealed && struck && lightning_at_ship); ++t) {
        run_simulation_tick(nullptr);
        struck = struck || Buildings[b.planet][armoured].eDamage > 0;
        for (const BattleShot& s : b.shots[WeaponTypes[12].shot_row])
            lightning_at_ship = lightning_at_ship ||
                                (s.shooter_kind == SHOOTER_ENTITY && s.weapon_type == 12 && s.target_kind == 0);
    }
    EXPECT_TRUE(b.guns[0].revealed);
    EXPECT_TRUE(struck) << "the armoured gun was hit";
    EXPECT_TRUE(lightning_at_ship);
}
