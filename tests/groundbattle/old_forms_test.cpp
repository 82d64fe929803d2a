// The ground battles of saved games in the form of each older version: files the game's own
// writer made of one battle (data/ground_vNN.sav) load back field by field, and a field newer
// than a file takes its stated value, or a turret's left-out field the value a group is made with.
// Rewrite the files (OT2_WRITE_GROUND_FIXTURES=1) only for a change of these forms made on purpose.
#include "../gamestate/galaxy_cleanup.h"
#include "gamestate/planets.h"
#include "gamestate/buildings.h"
#include "gamestate/save.h"
#include "gamestate/simulation.h"
#include "gamestate/units.h"
#include "groundbattle/grwar.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One file per form: each version from which the blocks changed, and the last older one.
constexpr int FORMS[] = {82, 83, 84, 85, 86, 87, 95, 100, 102, 104};
constexpr int PLANET = 1;
constexpr int UNITS = 0, TURRET = 1; // the battle's group slots

// The writing branch and the reading loop both get their path here, so a rewritten file is the one
// read back. Version 82 gives OT2_SOURCE_DIR plus /tests/groundbattle/data/ground_v82.sav.
std::string fixture_path(int version)
{
    return std::string(OT2_SOURCE_DIR) + "/tests/groundbattle/data/ground_v" + std::to_string(version) + ".sav";
}

// Byte i is start + step * i cut to its low eight bits, so neighbouring bytes differ and a record
// read back one byte off fails the comparison. With step 11 and start 4, byte 22 is 246 and byte
// 23 wraps from 257 to 1.
std::vector<uint8_t> pattern(size_t n, int step, int start)
{
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(start + step * static_cast<int>(i));
    return out;
}

// A group's fields, each with a value of its own; a field of a newer version than the file, or
// one a turret of 84 on leaves out, reads as `absent` (its stated value) or as made.
template <class T>
struct Field {
    const char* name;
    // A pointer to member lets one table row both fill the field in set_up_battle and check it in
    // expect_group, so the two can't drift apart.
    T TankGroup::*field;
    T units, turret; // the values the two groups are saved with
    // The first version whose files hold the field; 0 means that every form here has it.
    int since = 0;
    // Set for a field that the short turret form leaves out; unit groups still carry it.
    bool full_only = false;
    // Needed beside `absent` because zero can itself be a stated value, as for charges, so it
    // can't stand for "none given".
    bool has_absent = false;
    T absent{};
};

// Unit groups are whole in every form; turrets are whole only in 82 and 83.
bool full_form(int v, bool turret) { return !turret || v < 84; }

// A field that is both too new and left out takes its stated value, because the version is tested
// before the made default. For mines_left (since 86, stated value 3), a unit group reads 3 from
// file 85 and 21 from file 86. A turret reads 3 from file 85, but from file 86 it reads whatever a
// new TankGroup starts with.
template <class T>
T expected(const Field<T>& f, int v, bool turret)
{
    if (v >= f.since && (!f.full_only || full_form(v, turret))) return turret ? f.turret : f.units;
    if (v < f.since && f.has_absent) return f.absent;
    // The default comes from a freshly made group, not from a number written here, so it follows
    // the class when its initial values change.
    return TankGroup{}.*f.field;
}

// Each row gives name, member, unit value, turret value, then since, full_only, has_absent and
// absent; a row that stops early holds its field in every form and for both groups. maxweapons,
// since 102, reads 1 for both groups from file 100, then 2 and 0 from file 102. The values for
// slot, owner and cell repeat those set_up_battle passes to add_tank_group, and a new integer
// field of the group needs a row here to be covered.
const std::vector<Field<int32_t>>& int_fields()
{
    static const std::vector<Field<int32_t>> fields = {
        {"move_x", &TankGroup::move_x, 61, 81},
        {"move_y", &TankGroup::move_y, 62, 82},
        {"marker_word", &TankGroup::marker_word, 63, 83},
        {"maxhp", &TankGroup::maxhp, 9000, 1500},
        {"design", &TankGroup::design, 41, 42},
        {"owner", &TankGroup::owner, 2, 2},
        {"side", &TankGroup::side, 3, 2},
        {"repath_countdown", &TankGroup::repath_countdown, 11, 12, 87, true, true, 0},
        {"cell_x", &TankGroup::cell_x, 60, 80},
        {"cell_y", &TankGroup::cell_y, 70, 90},
        {"next_x", &TankGroup::next_x, 64, 84, 0, true},
        {"next_y", &TankGroup::next_y, 65, 85, 0, true},
        {"path_counter", &TankGroup::path_counter, 14, 24, 0, true},
        {"regeneration", &TankGroup::regeneration, 15, 25, 0, true},
        {"carrier", &TankGroup::carrier, 16, 26, 0, true},
        {"companion", &TankGroup::companion, 17, 27, 0, true},
        {"stun_countdown", &TankGroup::stun_countdown, 18, 28, 0, true},
        {"conversion_countdown", &TankGroup::conversion_countdown, 19, 29, 0, true},
        {"maxweapons", &TankGroup::maxweapons, 2, 0, 102, false, true, 1},
        {"charges", &TankGroup::charges, 20, 30, 95, true, true, 0},
        {"mines_left", &TankGroup::mines_left, 21, 31, 86, true, true, 3},
        {"reserved_a", &TankGroup::reserved_a, 22, 32},
        {"slot", &TankGroup::slot, UNITS, TURRET},
        {"behaviour", &TankGroup::behaviour, 23, 33},
        {"formation", &TankGroup::formation, 24, 34, 0, true},
        {"reserved_b", &TankGroup::reserved_b, 25, 35, 0, true},
        {"squad_goal", &TankGroup::squad_goal, 26, 36},
        {"mine_cell_x", &TankGroup::mine_cell_x, 27, 37, 0, true},
        {"mine_cell_y", &TankGroup::mine_cell_y, 28, 38, 0, true},
        {"hit_marker", &TankGroup::hit_marker, 29, 39},
        {"last_attacker", &TankGroup::last_attacker, TURRET, UNITS},
        {"building", &TankGroup::building, 0, 1},
        {"melyikalap", &TankGroup::melyikalap, 3, -1},
    };
    return fields;
}

// The saved values are sums of powers of two, which a float holds exactly, so the checks can
// compare with plain equality. Keep to such values in a new row. From file 86 factor_a reads 2.5,
// from file 87 a unit group reads 2.75.
const std::vector<Field<float>>& float_fields()
{
    static const std::vector<Field<float>> fields = {
        {"speed", &TankGroup::speed, 1.5f, 0.5f},
        {"path_h", &TankGroup::path_h, 2.5f, 3.5f},
        {"factor_a", &TankGroup::factor_a, 2.75f, 3.75f, 87, true, true, 2.5f},
        {"factor_b", &TankGroup::factor_b, 0.5f, 0.625f, 87, true, true, 0.15f},
        {"factor_c", &TankGroup::factor_c, 0.75f, 0.875f, 87, true, true, 0.3f},
        {"path_x", &TankGroup::path_x, 4.5f, 5.5f},
        {"path_y", &TankGroup::path_y, 6.5f, 7.5f},
        {"desired_heading", &TankGroup::desired_heading, 0.25f, 0.375f, 0, true},
        {"aim_angle", &TankGroup::aim_angle, 0.75f, 1.75f},
        {"top_speed", &TankGroup::top_speed, 4.25f, 5.25f, 0, true},
        {"weapon_range", &TankGroup::weapon_range, 9.5f, 4.5f},
        {"snap_limit", &TankGroup::snap_limit, 1.5f, 1.25f},
        {"heading", &TankGroup::heading, 1.125f, 2.25f, 0, true},
        {"turret_angle", &TankGroup::turret_angle, 0.625f, 2.625f},
        {"elevation", &TankGroup::elevation, 0.125f, 0.0625f},
        {"world_x", &TankGroup::world_x, 11.5f, 21.5f},
        {"world_y", &TankGroup::world_y, 12.5f, 22.5f},
        {"world_h", &TankGroup::world_h, 13.5f, 23.5f},
    };
    return fields;
}

// Weapon bits of the groups: 0x1 and 0x400 (slots 0 and 6), and 0x2 (slot 8).
constexpr uint32_t UNIT_WEAPONS = 0x401, TURRET_WEAPONS = 0x2;
// Slot number and group both enter the value, so a timer that lands in the wrong slot or group
// shows. Slot 6 of the units has timer 106 and reload 306; slot 8 of the turret has 208 and 408.
float timer_of(int slot, bool turret) { return (turret ? 200.0f : 100.0f) + static_cast<float>(slot); }
float reload_of(int slot, bool turret) { return (turret ? 400.0f : 300.0f) + static_cast<float>(slot); }

const std::vector<uint8_t> ROCKET = pattern(56, 3, 2), HEAVY = pattern(56, 5, 3), SHOT = pattern(68, 11, 4);

// The battle the files hold, on planet 1 of a small game.
void set_up_battle()
{
    GrWar& w = *ground_war(PLANET);
    // The writer test builds the battle again for each form, so the earlier groups must go first,
    // or the new ones would not get slots 0 and 1.
    free_ground_war(w);
    ASSERT_EQ(add_tank_group(w, 41, 3000, 2, -1, false, 60, 70, 0), UNITS);
    ASSERT_EQ(add_tank_group(w, 42, 1500, 2, -1, false, 80, 90, 0), TURRET);
    for (int slot : {UNITS, TURRET}) {
        const bool turret = slot == TURRET;
        TankGroup& g = *w.group(slot);
        // The tables overwrite what add_tank_group filled in, so every listed field leaves its
        // made value wherever the row's value differs from it.
        for (const auto& f : int_fields()) g.*f.field = turret ? f.turret : f.units;
        for (const auto& f : float_fields()) g.*f.field = turret ? f.turret : f.units;
        g.flags = TG_RECORD | (turret ? TG_TURRET : 0u);
        g.flags2 = turret ? 0x30u : 0x20u;
        g.weapons = turret ? TURRET_WEAPONS : UNIT_WEAPONS;
        g.turning_in_place = 1;
        g.mine_switch = 1;
        g.armed = 1;
        g.heading_vec[0] = 0.5f, g.heading_vec[1] = 0.75f;
        g.landing = {1.5f, 2.5f, 3.5f, {4, 5}, 0x1a};
        // Every slot is filled, not only those of the carried weapons, so that expect_group can
        // see which slots a form dropped.
        for (int s = 0; s < WEAPON_SLOTS; ++s) g.timers[s] = timer_of(s, turret), g.reload[s] = reload_of(s, turret);
        // The units have three members with 1000, 1001 and 1002 hit points, the turret one with
        // 1500. mennyi and fleets are then sized from hp, so the three must change together.
        g.hp.assign(turret ? 1 : 3, 0);
        for (size_t k = 0; k < g.hp.size(); ++k) g.hp[k] = 1000 + static_cast<int>(k) + (turret ? 500 : 0);
        g.mennyi = static_cast<int32_t>(g.hp.size());
        g.fleets.assign(g.hp.size(), turret ? -1 : 7);
    }
    w.outcome = OUTCOME_RUNNING;
    w.groupmaxsize = 3;
    // Differs from the -1 that forms before 100 are expected to read, so a value that was kept can
    // be told from one that was filled in.
    w.handover_countdown = 37;
    w.finished = 0;
    w.destruction_countdown = 199;
    w.landing_fleet = 12;
    // Empires count from 1, so entry 0 is left alone. Empire 1 gets 101 and 299, and the opposite
    // directions reveal charges that were swapped.
    for (int e = 1; e <= GROUND_EMPIRES; ++e) w.charge_a[e] = 100 + e, w.charge_b[e] = 300 - e;
    std::vector<uint8_t> rocket = ROCKET;
    // Neither the pattern's own byte (2 + 3 * 52 = 158) nor the 1 that files before 87 give, so
    // the check of byte 52 can tell the cases apart.
    rocket[52] = 9;
    // The empty first entry must survive the save, or the rocket would move from index 1 to 0. The
    // shots below test the same.
    w.rockets = {{}, rocket};
    w.heavy_shots = {HEAVY};
    w.shots = {{}, SHOT};
}

// Each test starts in a fresh small game. The write version and the ground wars are global, so
// TearDown puts them back for whatever test runs next.
class OldForms : public ::testing::Test {
protected:
    ot2test::NewGameTexts texts_;
    void SetUp() override { start_simulation({5, 3, 10}); }
    void TearDown() override
    {
        // A failed ASSERT in the middle of a save leaves the older version set, and this line is
        // what restores it then.
        save_write_version = SAVE_VERSION;
        reset_ground_wars();
        leave_empty_game();
    }
};

// The running game saved in the form of version v and loaded back.
void save_and_load_in_form(int v)
{
    // The version is set only around the write. The ground is cleared before the load, so a battle
    // found afterwards came from the bytes and not from memory.
    save_write_version = v;
    std::vector<uint8_t> file;
    ASSERT_TRUE(save_game_to_bytes("older form", file)) << save_error_text;
    save_write_version = SAVE_VERSION;
    reset_ground_wars();
    ASSERT_TRUE(load_game_from_bytes(file.data(), file.size())) << save_error_text;
}

constexpr int GROUND_DESIGN = 41; // the starting ground unit design
constexpr int GUN_KIND = 28;      // a defensive building with one turret

// units adds up the members of the groups that are not turrets, while groups and turrets count
// group slots. active_turrets is the part of turrets without TG2_INACTIVE.
struct Ground {
    int units = 0, groups = 0, turrets = 0, active_turrets = 0;
};

// Besides counting, this checks the owner of every group it meets, so each call is also a test; a
// mismatch is reported and the count goes on.
Ground ground_of(int planet, int owner)
{
    Ground g;
    const GrWar& w = *ground_war(planet);
    for (int s = 0; s < w.hanytank(); ++s) {
        const TankGroup* t = w.group(s);
        // hanytank() bounds the slot numbers, and a slot below it may hold no group.
        if (!t) continue;
        EXPECT_EQ(t->owner, owner);
        if (t->flags & TG_TURRET) {
            ++g.turrets;
            g.active_turrets += !(t->flags2 & TG2_INACTIVE);
        } else {
            ++g.groups;
            g.units += t->mennyi;
        }
    }
    return g;
}

// Checks one loaded group against what form v should give. The tables cover the plain numbers;
// flags, weapons, vectors, the landing record and the per-member lists follow by hand, since their
// rules or types don't fit a row.
void expect_group(const TankGroup& g, int v, bool turret)
{
    const TankGroup made;
    const bool full = full_form(v, turret);
    for (const auto& f : int_fields()) EXPECT_EQ(g.*f.field, expected(f, v, turret)) << f.name;
    for (const auto& f : float_fields()) EXPECT_EQ(g.*f.field, expected(f, v, turret)) << f.name;
    EXPECT_EQ(g.flags, TG_RECORD | (turret ? TG_TURRET : 0u));
    EXPECT_EQ(g.flags2, turret ? 0x30u : 0x20u);
    EXPECT_EQ(g.weapons, turret ? TURRET_WEAPONS : UNIT_WEAPONS);
    // This field leaves the turret's form at 85, one version after those that full_form governs,
    // so a turret in file 84 still reads 1.
    EXPECT_EQ(g.turning_in_place, v < 85 || !turret ? 1 : made.turning_in_place);
    EXPECT_EQ(g.mine_switch, full ? 1 : made.mine_switch);
    EXPECT_EQ(g.armed, 1);
    EXPECT_EQ(g.heading_vec[1], full ? 0.75f : made.heading_vec[1]);
    EXPECT_EQ(g.landing.offset_h, full ? 3.5f : made.landing.offset_h);
    EXPECT_EQ(g.landing.box[1], full ? 5 : made.landing.box[1]);
    EXPECT_EQ(g.landing.state, full ? 0x1au : made.landing.state);
    // Before 85 every slot's timer and reload interval; then those of the weapons carried.
    for (int s = 0; s < WEAPON_SLOTS; ++s) {
        // From 85 on only carried slots come back. The units' slot 6 reads timer 106, while their
        // slot 1, whose weapon they lack, keeps the made value.
        const bool carried = (g.weapons & WeaponSlotBit[s]) != 0;
        EXPECT_EQ(g.timers[s], v < 85 || carried ? timer_of(s, turret) : made.timers[s]) << "timer " << s;
        EXPECT_EQ(g.reload[s], v < 85 || carried ? reload_of(s, turret) : made.reload[s]) << "reload " << s;
    }
    EXPECT_EQ(g.hp.size(), turret ? 1u : 3u);
    // The last member shows that the whole list came back: 1000 + 2 for the units, 1000 + 500 for
    // the turret.
    EXPECT_EQ(g.hp.back(), turret ? 1500 : 1002);
    EXPECT_EQ(g.fleets.front(), turret ? -1 : 7);
    EXPECT_EQ(g.turn_rate, 0.65f) << "every loaded group turns at 0.65";
    EXPECT_EQ(g.planet, PLANET);
}

} // namespace

TEST_F(OldForms, EachFormsFileLoadsBackFieldByField)
{
    // Any value of the variable, even an empty one, turns writing on. The test then goes on to
    // read the new files, so a rewrite is checked in the same run.
    if (std::getenv("OT2_WRITE_GROUND_FIXTURES")) {
        set_up_battle();
        for (int v : FORMS) {
            save_write_version = v;
            std::vector<uint8_t> file;
            ASSERT_TRUE(save_game_to_bytes("ground battle", file)) << save_error_text;
            // Built from the iterator range, the string keeps zero bytes that a C string would end
            // at.
            ot2test::write_file(fixture_path(v), std::string(file.begin(), file.end()));
        }
        save_write_version = SAVE_VERSION;
    }
    for (int v : FORMS) {
        SCOPED_TRACE("version " + std::to_string(v));
        const std::string file = ot2test::read_file(fixture_path(v));
        ASSERT_FALSE(file.empty()) << fixture_path(v);
        // Clears the battle of the previous form, or of the writing branch, so that nothing left
        // over can pass as loaded.
        reset_ground_wars();
        ASSERT_TRUE(load_game_from_bytes(reinterpret_cast<const uint8_t*>(file.data()), file.size()))
            << save_error_text;
        EXPECT_EQ(save_stream_version, v);
        const GrWar& w = *ground_war(PLANET);
        // Files before 83 don't bring the outcome back, so it reads as in a new GrWar.
        EXPECT_EQ(w.outcome, v >= 83 ? OUTCOME_RUNNING : GrWar{}.outcome);
        EXPECT_EQ(w.decided, 0);
        EXPECT_EQ(w.groupmaxsize, 3);
        EXPECT_EQ(w.handover_countdown, v >= 100 ? 37 : -1);
        EXPECT_EQ(w.finished, 0);
        EXPECT_EQ(w.destruction_countdown, 199);
        EXPECT_EQ(w.landing_fleet, 12);
        for (int e = 1; e <= GROUND_EMPIRES; ++e) {
            EXPECT_EQ(w.charge_a[e], 100 + e) << e;
            EXPECT_EQ(w.charge_b[e], 300 - e) << e;
        }
        // A rocket keeps bytes 8 to 52; byte 52 is 1 in files before 87.
        ASSERT_EQ(w.rockets.size(), 2u);
        EXPECT_TRUE(w.rockets[0].empty());
        ASSERT_EQ(w.rockets[1].size(), 56u);
        // Compares bytes 8 to 51, since the end of the range is not included; byte 52 has its own
        // check below.
        EXPECT_TRUE(std::equal(ROCKET.begin() + 8, ROCKET.begin() + 52, w.rockets[1].begin() + 8));
        EXPECT_EQ(w.rockets[1][52], v >= 87 ? 9 : 1);
        // The pattern starts with 2, so a 0 here shows that the first bytes were not kept.
        EXPECT_EQ(w.rockets[1][0], 0);
        EXPECT_EQ(w.heavy_shots, (std::vector<std::vector<uint8_t>>{HEAVY}));
        EXPECT_EQ(w.shots, (std::vector<std::vector<uint8_t>>{{}, SHOT}));
        ASSERT_EQ(w.hanytank(), 2);
        ASSERT_NE(w.group(UNITS), nullptr);
        ASSERT_NE(w.group(TURRET), nullptr);
        {
            SCOPED_TRACE("the unit group");
            expect_group(*w.group(UNITS), v, false);
        }
        {
            SCOPED_TRACE("the turret");
            expect_group(*w.group(TURRET), v, true);
        }
        // Groups read into the wrong planet's ground would show here.
        for (int p = 2; p <= GROUND_WARS; ++p) EXPECT_EQ(ground_war(p)->hanytank(), 0) << p;
    }
}

// A game saved in each form now loads back as it was saved: what the form holds comes back, the
// rest as above (the files' own test in code, for a battle changed after they were written).
TEST_F(OldForms, TheWriterAndTheReaderAgreeInEveryForm)
{
    for (int v : FORMS) {
        SCOPED_TRACE("version " + std::to_string(v));
        // Built anew for each form, because the load at the end of the last pass replaced the
        // battle with one lacking whatever that form leaves out.
        set_up_battle();
        // A failed ASSERT in the helper returns only from the helper; the wrapper ends this test
        // too.
        ASSERT_NO_FATAL_FAILURE(save_and_load_in_form(v));
        const GrWar& w = *ground_war(PLANET);
        ASSERT_EQ(w.hanytank(), 2);
        expect_group(*w.group(UNITS), v, false);
        expect_group(*w.group(TURRET), v, true);
        EXPECT_EQ(w.handover_countdown, v >= 100 ? 37 : -1);
    }
}

// Games saved in the forms of older versions: their planets' garrisons and defensive buildings
// stand on the ground again when the game is loaded.
TEST_F(OldForms, GarrisonsAndTurretsStandAgainAfterTheLoad)
{
    // Replaces the game that SetUp started with one of other settings.
    start_simulation({5, 3, 30});
    int home = 0, other = 0;
    // The first owned planet becomes home and the second other, and then the loop stops. With
    // planets 3 and 7 owned, home is 3 and other is 7.
    for (int p = 1; p <= HanyBolygo && !other; ++p)
        if (Bolygok[p].pTulaj != 0) (home ? other : home) = p;
    ASSERT_GT(home, 0);
    ASSERT_GT(other, 0);
    const int owner = Bolygok[home].pTulaj;
    // The garrison's planet is passed as a negative number.
    TankNew(-home, GROUND_DESIGN, 30);
    TankNew(-other, GROUND_DESIGN, 1);
    int gun = build_on_planet_checked(home, GUN_KIND, true, 0, -1, -1);
    // Differs from the gun above only in the third argument. Both raise a turret, but only one of
    // the two is active, and the load must keep that difference.
    int unfinished = build_on_planet_checked(home, GUN_KIND, false, 0, -1, -1);
    ASSERT_GT(gun, 0);
    ASSERT_GT(unfinished, 0);
    const Ground before = ground_of(home, owner);
    ASSERT_EQ(before.units, 30);
    ASSERT_EQ(before.turrets, 2);
    ASSERT_EQ(before.active_turrets, 1);
    // With a single group, the later comparison of group counts would say little about how the
    // units are divided.
    ASSERT_GT(before.groups, 1) << "thirty units stand in several groups";

    // The second pass saves the game that the first pass loaded, so the counts must survive both
    // trips in a row.
    for (int version : {82, 103}) {
        SCOPED_TRACE(version);
        ASSERT_NO_FATAL_FAILURE(save_and_load_in_form(version));
        const Ground after = ground_of(home, owner);
        EXPECT_EQ(after.units, before.units);
        EXPECT_EQ(after.groups, before.groups);
        EXPECT_EQ(after.turrets, before.turrets);
        EXPECT_EQ(after.active_turrets, before.active_turrets);
        EXPECT_EQ(ground_of(other, Bolygok[other].pTulaj).units, 1);
        // A planet with neither units nor buildings has an empty ground.
        for (int p = 1; p <= HanyBolygo; ++p) {
            // The list pointer may be null, so it is tested before the count. Planets with
            // buildings are skipped, since those may put turrets on the ground.
            if (Bolygok[p].pTulaj == 0 && (!Buildings[p] || BuildingUsed[p] == 0)) {
                EXPECT_EQ(ground_war(p)->hanytank(), 0) << p;
            }
        }
    }
}
