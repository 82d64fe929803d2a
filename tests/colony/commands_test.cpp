// The colony commands: what a player may do to his colonies, and that nothing else happens.
#include "colony_fixture.h"

#include "../gamestate/lockstep_fixture.h"
#include "../gamestate/whole_state.h"
#include "colony/colony_view.h"
#include "gamestate/designs.h"
#include "groundbattle/grwar.h"
#include "base/screen_state.h"

#include <cstring>
#include <vector>

using namespace colony_test;

namespace {

// Planet 1 belongs to OWNER and planet 2 to empire 3, both with the same three buildings, so a
// test can tell a refusal for ownership from a refusal for a bad value.
class ColonyCommands : public ColonyTest {
protected:
    void SetUp() override
    {
        ColonyTest::SetUp();
        colony(1, OWNER, 100000);
        colony(2, 3, 100000);
        // The order of the puts fixes the building numbers the commands use: 1 is kind 1, 2 is
        // kind 52 and 3 is kind 2, the only damaged one.
        for (int p : {1, 2}) {
            put(p, 1);
            put(p, 52);
            damage_planet_object(p, put(p, 2), 3000, true, 0);
        }
        // The shares are reset after the balance is written, because the tests read and compare
        // money through available_money and not through the balance.
        for (int e : {OWNER, 3}) {
            empire_money[e].money_balance = 100000;
            reset_money_shares(true, e);
        }
        // Only kind 28 is developed here for the build tests; kind 29 stays undeveloped and serves
        // as a refused order.
        develop(OWNER, 28);
        PlayerKi[OWNER] = 1; // no income bonus of computer empires on refunds
    }
    void TearDown() override
    {
        empty_tick_ring();
        reset_ground_wars();
        reset_design_tables();
        ColonyTest::TearDown();
    }
    // Runs one tick holding the commands through the colony handler.
    void run(const std::vector<std::vector<uint8_t>>& commands)
    {
        // Loading the tick, handling it, checking that nothing is left and emptying the ring
        // belong together: a command left behind would otherwise reach the next run.
        lstest::load_executing_tick(40, commands);
        handle_colony_commands();
        EXPECT_EQ(peek_command_type(1, 32767), -1) << "every command taken";
        empty_tick_ring();
    }
    static std::vector<uint8_t> cmd(int type, int empire, std::initializer_list<int32_t> values)
    {
        return lstest::int_command(type, empire, values);
    }
    // Everything a colony command may change.
    static std::vector<uint8_t> state()
    {
        // The bytes are copied raw, so a change in any field shows, even one that no test names.
        std::vector<uint8_t> out(reinterpret_cast<const uint8_t*>(Bolygok),
                                 reinterpret_cast<const uint8_t*>(Bolygok) + sizeof Bolygok);
        for (int p = 1; p <= 2; ++p) {
            const uint8_t* b = reinterpret_cast<const uint8_t*>(Buildings[p]);
            // Building numbers start at 1, so count + 1 records are needed to include the last
            // one. An added building also makes the vector longer, which alone makes the
            // comparison fail.
            out.insert(out.end(), b, b + (BuildingCount[p] + 1) * sizeof(SurfaceBuilding));
        }
        for (int e = 0; e <= MAX_EMPIRES; ++e) {
            const uint8_t* m = reinterpret_cast<const uint8_t*>(&empire_money[e]);
            out.insert(out.end(), m, m + sizeof(EmpireMoney));
        }
        const uint8_t* v = reinterpret_cast<const uint8_t*>(ColonyViewPlanet);
        out.insert(out.end(), v, v + sizeof ColonyViewPlanet);
        return out;
    }
};

TEST_F(ColonyCommands, HostileAndMalformedCommandsChangeNothing)
{
    // Empire 3 invades planet 1: its groups hold slots 0 and 1 of the battle there.
    reset_ground_wars();
    reset_design_tables();
    int tank = new_design(3, 3);
    design_record(3, tank)->tTipus = 2;
    design_record(3, tank)->tAlap = 19;
    // Two groups are added so that the orders can name both slot 0 and slot 1; slot 2 then stands
    // for a group that does not exist.
    for (int x : {60, 80})
        ASSERT_GE(add_tank_group(*ground_war(1), tank, unit_hit_points(3, tank), 3, -1, false, x, 60, 0), 0);
    ASSERT_EQ(ground_group_owner(1, 1), 3);
    // Both snapshots are taken after the battle is set up, so the invader's groups are part of the
    // expected state. The first covers the colony data, the second reports where the whole state
    // differs.
    std::vector<uint8_t> before = state();
    std::vector<uint8_t> whole = state_test::whole_state();
    // Empire 2 owns planet 1 (buildings 1 to 3); planet 2 is empire 3's.
    std::vector<std::vector<uint8_t>> hostile = {
        cmd(31, OWNER, {2, 28, -1, -1}), // a foreign planet
        cmd(31, OWNER, {1, 0, -1, -1}),  // no building kind
        cmd(31, OWNER, {1, 56, -1, -1}),
        cmd(31, OWNER, {1, 17, -1, -1}), // a spare kind
        cmd(31, OWNER, {1, 29, -1, -1}), // not developed by the sender
        cmd(31, OWNER, {1, 28, -1}),     // short
        cmd(31, 0, {1, 28, -1, -1}),     // no empire
        cmd(31, 19, {1, 28, -1, -1}),
        cmd(32, OWNER, {2, 1}),
        cmd(32, OWNER, {1, 0}),
        cmd(32, OWNER, {1, 9}),
        cmd(32, OWNER, {1}),
        cmd(33, 3, {1, 2}),
        cmd(33, OWNER, {1, -4}),
        cmd(306, 3, {1, 2}),
        cmd(307, 3, {1, 3}),
        cmd(307, OWNER, {1, 70000}),
        cmd(34, OWNER, {1, 0, 50, 50}), // the invader's group
        cmd(35, OWNER, {1, 1, 50, 50}),
        cmd(36, OWNER, {1, 1, 0}),
        cmd(34, OWNER, {1, 2, 50, 50}), // no such group
        cmd(35, OWNER, {2, 3, 50, 50}),
        cmd(36, OWNER, {1, 1, -1}),
        cmd(37, OWNER, {1, 1}),
        cmd(37, OWNER, {300, 1}),
        cmd(38, OWNER, {-2}),
        cmd(38, OWNER, {500}),
        cmd(38, OWNER, {}),
        cmd(39, OWNER, {2}),
        cmd(300, OWNER, {-1}),
        cmd(301, OWNER, {1, 5}),
        cmd(302, OWNER, {0}),
        cmd(303, OWNER, {201}),
        cmd(304, OWNER, {1, 500, 5, 0}),
        cmd(305, OWNER, {1, 5, 5, 2}),
        cmd(308, OWNER, {1}),       // no such colony command
        cmd(34, OWNER, {2, 0, 50}), // short group orders
        cmd(36, OWNER, {1, 1}),
        cmd(304, OWNER, {1, 5, 5}),
        cmd(399, OWNER, {}),
    };
    // Each command runs in a tick of its own so the index names the culprit. The snapshot is never
    // taken again, so a change made by one command also fails the later ones: the first index
    // reported is the one to look at.
    for (size_t i = 0; i < hostile.size(); ++i) {
        run({hostile[i]});
        EXPECT_TRUE(state() == before) << "command " << i;
        EXPECT_EQ(state_test::stream_difference(whole, state_test::whole_state()), "") << "command " << i;
    }
    // The same list in a single tick shows whether one refused command disturbs the reading of the
    // next.
    run(hostile);
    EXPECT_TRUE(state() == before) << "all in one tick";
    EXPECT_EQ(state_test::stream_difference(whole, state_test::whole_state()), "") << "all in one tick";
}

TEST_F(ColonyCommands, BuildPaysOnlyForWhatItPlaces)
{
    int cost = Talalmanyok[BuildingType[28].bTypeRow].unit_cost;
    double money = available_money(OWNER, 0);
    // x and y differ, so a place sent or taken the wrong way round shows.
    run({cmd(31, OWNER, {1, 28, 40, 88})});
    // The set-up placed buildings 1 to 3, so the ordered one must be number 4.
    ASSERT_EQ(BuildingUsed[1], 4);
    const SurfaceBuilding& gun = Buildings[1][4];
    EXPECT_EQ(gun.eTipus, 28);
    EXPECT_EQ(gun.x, 40);
    EXPECT_EQ(gun.y, 88);
    EXPECT_EQ(gun.eEpIdo, 300 * 50) << "an ordered building starts with its 300 days of work";
    EXPECT_DOUBLE_EQ(available_money(OWNER, 0), money - cost);

    // A surface without room: nothing placed, nothing paid.
    for (int i = 0; i < 15; ++i)
        for (int j = 0; j < 15; ++j)
            build_on_planet(1, 1, true, static_cast<float>(16 + 12 * i), static_cast<float>(16 + 12 * j), 0);
    // The count and the money are read again after the filling loop, so the comparison covers the
    // command alone.
    int used = BuildingUsed[1];
    money = available_money(OWNER, 0);
    run({cmd(31, OWNER, {1, 28, -1, -1})});
    EXPECT_EQ(BuildingUsed[1], used);
    EXPECT_DOUBLE_EQ(available_money(OWNER, 0), money);

    // Short of money: the second of two builds in a tick is refused.
    reset_building_tables();
    put(1, 1);
    // The whole record is cleared first, so only the balance set below can pay for a gun.
    empire_money[OWNER] = EmpireMoney{};
    // One and a half times the cost pays for one gun only: at a cost of 1000 the balance is 1500,
    // the first build leaves 500 and the second is refused.
    empire_money[OWNER].money_balance = cost + cost / 2;
    reset_money_shares(true, OWNER);
    run({cmd(31, OWNER, {1, 28, -1, -1}), cmd(31, OWNER, {1, 28, -1, -1})});
    EXPECT_EQ(count_planet_objects(1, 28, false) + 0, 0) << "unfinished guns are not counted";
    // Building 1 was put back after the reset and one gun was placed, which makes 2; a second gun
    // would make it 3.
    EXPECT_EQ(BuildingUsed[1], 2);
}

TEST_F(ColonyCommands, DemolishRepairSwitchAndWatch)
{
    int cost = Talalmanyok[BuildingType[2].bTypeRow].unit_cost;
    double money = available_money(OWNER, 0);
    // These four commands touch different buildings and empires, so they can share a tick. The
    // repair switch goes to building 3, flag 0x20 to building 2, and -1 as a watched planet is
    // accepted although -2 is not.
    run({cmd(33, OWNER, {1, 3}), cmd(306, OWNER, {1, 2}), cmd(38, OWNER, {2}), cmd(38, 3, {-1})});
    EXPECT_TRUE(Buildings[1][3].flags & eRepair);
    EXPECT_TRUE(Buildings[1][2].flags & 0x20);
    EXPECT_EQ(ColonyViewPlanet[OWNER], 2) << "any planet may be watched";
    EXPECT_EQ(ColonyViewPlanet[3], -1);
    int damage = Buildings[1][3].eDamage;
    ASSERT_EQ(damage, 3000);
    // Damage counts in ten-thousandths of the cost, and the fraction is cut off: 3000 damage at a
    // cost of 505 gives 151.5, so 151 is paid.
    int price = static_cast<int>(static_cast<float>(damage) * static_cast<float>(cost) / 10000.0f);
    run({cmd(307, OWNER, {1, 3}), cmd(307, OWNER, {1, 1})});
    EXPECT_EQ(Buildings[1][3].eDamage, 0);
    EXPECT_DOUBLE_EQ(available_money(OWNER, 0), money - price) << "an undamaged building costs nothing";
    money = available_money(OWNER, 0);
    run({cmd(32, OWNER, {1, 3})});
    EXPECT_EQ(Buildings[1][3].eTipus, 0);
    // The refund is half the cost in integer division, so 505 gives back 252. The building was
    // repaired in the tick before, so no damage enters into it.
    EXPECT_DOUBLE_EQ(available_money(OWNER, 0), money + cost / 2);
}

} // namespace

namespace {

// The default sends 16 bytes, so "Nova" travels with twelve zero bytes behind it. A name of 16
// letters has its end mark in the 17th byte, which is not sent.
std::vector<uint8_t> rename_cmd(int empire, int32_t planet, const char (&name)[17], int length = 16)
{
    std::vector<uint8_t> bytes(name, name + length);
    return lstest::encode(308, empire, {lstest::int_field(planet), bytes});
}

// It stands at namespace scope so that the hook's lambda can add to it without a capture.
int builds_seen = 0;

} // namespace

TEST_F(ColonyCommands, RenameTakesOnlyAPlainNameFromItsOwner)
{
    std::strcpy(Bolygok[1].pNev, "Old");
    std::strcpy(Bolygok[2].pNev, "Other");
    struct Case {
        const char* why;
        int empire, planet;
        char name[17];
        int length;
        bool multiplayer;
        const char* expected; // planet 1's or 2's name afterwards
    };
    const Case cases[] = {
        {"the owner names its planet", OWNER, 1, "Nova", 16, true, "Nova"},
        {"fifteen characters fit", OWNER, 1, "ABCDEFGHIJKLMNO", 16, true, "ABCDEFGHIJKLMNO"},
        {"sixteen have no end", OWNER, 1, "ABCDEFGHIJKLMNOP", 16, true, "Old"},
        {"a control byte", OWNER, 1, "No\x07va", 16, true, "Old"},
        {"a short field", OWNER, 1, "Nova", 8, true, "Old"},
        {"a foreign planet in a network game", 3, 1, "Mine", 16, true, "Old"},
        {"any planet in a single-player game", 3, 1, "Mine", 16, false, "Mine"},
        {"no such planet", OWNER, 11, "Nova", 16, false, "Old"},
        {"no empire", 0, 1, "Nova", 16, false, "Old"},
    };
    // Planet 1 gets its old name back before every case, since an accepted rename would otherwise
    // carry over. Planet 2 is checked each time to show that no name lands on the wrong planet.
    for (const Case& c : cases) {
        std::strcpy(Bolygok[1].pNev, "Old");
        // The same order from empire 3 for planet 1 is refused with this set and taken without it,
        // so the ownership rule holds in network games only.
        multiplayer_game = c.multiplayer ? 1 : 0;
        run({rename_cmd(c.empire, c.planet, c.name, c.length)});
        EXPECT_STREQ(Bolygok[1].pNev, c.expected) << c.why;
        EXPECT_STREQ(Bolygok[2].pNev, "Other") << c.why;
    }
    multiplayer_game = 0;
}

TEST_F(ColonyCommands, EveryBuildOfTheLocalEmpireReachesTheScreenTakenOrDropped)
{
    const ColonyScreenHooks kept = colony_screen_hooks;
    // The hook adds up the numbers it is given, so the test does not care whether the builds are
    // reported in one call or in several.
    colony_screen_hooks.local_builds_arrived = [](int n) { builds_seen += n; };
    builds_seen = 0;
    EN = OWNER;
    // One build carried out, one for a foreign planet (the table's rule drops it), one malformed,
    // one of another empire.
    run({cmd(31, OWNER, {1, 28, -1, -1}), cmd(31, OWNER, {2, 28, -1, -1}), cmd(31, OWNER, {1, 28}),
         cmd(31, 3, {2, 28, -1, -1})});
    colony_screen_hooks = kept;
    EN = 1;
    // The build carried out, the dropped one and the malformed one count; the one of empire 3 does
    // not, as OWNER is the local empire here.
    EXPECT_EQ(builds_seen, 3);
}

namespace {

struct Spoken {
    int speaker, category;
    bool operator==(const Spoken&) const = default;
};
std::vector<Spoken> retreat_lines;

// A retreat frees the planet's cached paths, is called out on the planet's shown surface (the
// local empire's voice, another's) and turns the empire's retreat on and off.
TEST_F(ColonyCommands, RetreatFreesTheCachedPathsSpeaksAndToggles)
{
    ground_view_hooks.speech = [](int speaker, int category) { retreat_lines.push_back({speaker, category}); };
    struct Case {
        const char* what;
        int local, screen, shown_planet;
        std::vector<Spoken> lines;
        bool retreating;
    };
    // The order of the rows matters: the battle is shared by all of them and each command flips
    // the retreat, so the last column must alternate from true to false.
    const Case cases[] = {
        {"the local empire's, shown", OWNER, SCREEN_COLONY, 1, {{1, 3}}, true},
        {"another empire's, shown", 3, SCREEN_COLONY, 1, {{1, 10}}, false},
        {"another planet shown", OWNER, SCREEN_COLONY, 2, {}, true},
        {"the star map", OWNER, 0, 1, {}, false},
    };
    const int saved_local = EN;
    ground_war(1)->planet = 1; // a battle goes on on planet 1
    for (const Case& c : cases) {
        retreat_lines.clear();
        // The cached map is filled again for every case, because the command before has freed it;
        // otherwise the checks below would pass without anything being freed.
        GroundDistanceMap& m = ground_distance_maps[0];
        m.grids[0].assign(200 * 200, 65000);
        m.built = 1;
        EN = c.local;
        current_screen = c.screen;
        current_planet = c.shown_planet;
        // The sender is OWNER in every case. Only the local empire, the screen and the shown
        // planet vary, and they decide the spoken line but not the retreat itself.
        run({cmd(303, OWNER, {1})});
        EXPECT_EQ(m.built, 0) << c.what;
        EXPECT_TRUE(m.grids[0].empty()) << c.what;
        EXPECT_EQ(retreat_lines, c.lines) << c.what;
        EXPECT_EQ(ground_war(1)->retreat[OWNER] != 0, c.retreating) << c.what;
    }
    EN = saved_local;
    current_screen = 0;
    current_planet = 0;
    ground_view_hooks.speech = nullptr;
}

} // namespace
