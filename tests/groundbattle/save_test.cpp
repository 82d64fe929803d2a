// The saved blocks of the ground battles.
#include "ground_fixture.h"

#include "gamestate/save.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace ground_test;

namespace {

std::vector<uint8_t> save_blocks()
{
    begin_stream_save(true);
    EXPECT_TRUE(serialise_ground_wars(SAVE_MODE, SAVE_VERSION));
    std::vector<uint8_t> bytes = stream_saved_bytes();
    end_stream();
    return bytes;
}

bool load_blocks(const std::vector<uint8_t>& bytes)
{
    begin_stream_load(bytes.data(), bytes.size(), true);
    bool ok = serialise_ground_wars(LOAD_MODE, SAVE_VERSION) && !stream_failed();
    end_stream();
    return ok;
}

// Offset of the first byte of block n (memory form: a 4-byte length before each block).
size_t block_offset(const std::vector<uint8_t>& bytes, int n)
{
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
        int32_t len;
        std::memcpy(&len, bytes.data() + at, 4);
        at += 4 + static_cast<size_t>(len);
    }
    return at + 4;
}

} // namespace

class GroundSaveTest : public GroundTest {
protected:
    void battle()
    {
        building(34, 100, 100); // four turrets
        int plain = group(DEFENDER, design(DEFENDER, 22, {166, 164, 152}), 3, 60, 60);
        int carrier = group(ATTACKER, design(ATTACKER, 21, {159, 163}), 2, 120, 120, 7);
        int companion = add_tank_group(war(), war().group(carrier)->design, 0x8000, ATTACKER, -1, true, 121, 120, 0);
        war().group(carrier)->companion = companion;
        war().group(companion)->carrier = carrier;
        int mine = group(DEFENDER, design(DEFENDER, 23), 1, 70, 70);
        war().group(mine)->flags |= TG_MINE;
        war().group(mine)->targetable = 0;
        set_group_target(war(), plain, carrier);
        war().group(carrier)->flags |= TG_CONVERTED;
        war().group(carrier)->conversion_countdown = 2;
        war().group(plain)->timers[0] = 17.5f;
        war().group(plain)->hp[1] = 1234;
        war().group(plain)->last_attacker = 54321; // a slot gone with the trimmed table
        war().rockets.assign(3, {});
        war().rockets[1].assign(56, 7);
        war().shots.assign(1, std::vector<uint8_t>(68, 9));
        war().outcome = OUTCOME_RUNNING;
        war().destruction_countdown = 199;
        ground_war(7)->landing_fleet = 12;
        // A mine as the mine layers lay it: its turn rate is 0, unlike any unit kind's.
        add_mine(war(), 80, 80, ATTACKER, 3000, 0x4000);
    }
};

TEST_F(GroundSaveTest, EveryGroupSurvivesTheRoundTripByteForByte)
{
    battle();
    war().handover_countdown = 37;
    int slots = war().hanytank();
    std::vector<uint8_t> first = save_blocks();
    // Into fresh ground wars: a value the load leaves alone must not survive by staying.
    reset_ground_wars();
    ASSERT_TRUE(load_blocks(first)) << save_error_text;
    std::vector<uint8_t> second = save_blocks();
    EXPECT_EQ(first, second);
    ASSERT_EQ(war().hanytank(), slots);
    int turrets = 0;
    for (int s = 0; s < slots; ++s)
        if (const TankGroup* g = war().group(s)) {
            EXPECT_EQ(g->slot, s);
            turrets += (g->flags & TG_TURRET) != 0;
        }
    EXPECT_EQ(turrets, 4);
    const TankGroup* plain = war().group(4);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->hp[1], 1234);
    EXPECT_EQ(plain->timers[0], 17.5f);
    EXPECT_EQ(plain->attack_target, 5);
    EXPECT_EQ(plain->last_attacker, 54321);
    EXPECT_EQ(plain->weapon_range, 14.0f);
    EXPECT_EQ(war().group(5)->companion, 6);
    EXPECT_TRUE(war().group(5)->flags & TG_CONVERTED);
    EXPECT_EQ(war().group(6)->hp[0], 1);
    EXPECT_EQ(war().rockets.size(), 3u);
    EXPECT_TRUE(war().rockets[0].empty());
    EXPECT_EQ(war().rockets[1][20], 7);
    EXPECT_EQ(war().rockets[1][0], 0) << "bytes outside 8..52 are not saved";
    EXPECT_EQ(war().destruction_countdown, 199);
    EXPECT_EQ(war().handover_countdown, 37);
    EXPECT_EQ(ground_war(7)->landing_fleet, 12);
}

// Every value a unit group saves, given a value of its own before the save, is the same value
// after a load into fresh wars: compared with the values set, not with a second save, which
// would agree with the first about a field neither writes nor reads.
TEST_F(GroundSaveTest, EachSavedFieldOfAGroupComesBackWithItsValue)
{
    battle();
    const int slot = 4; // the plain unit group: the full form
    TankGroup& g = *war().group(slot);
    ASSERT_FALSE(g.flags & TG_TURRET);
    const struct {
        const char* name;
        int32_t TankGroup::*field;
        int32_t value;
    } ints[] = {
        {"repath_countdown", &TankGroup::repath_countdown, 11}, {"maxweapons", &TankGroup::maxweapons, 2},
        {"mines_left", &TankGroup::mines_left, 13},             {"path_counter", &TankGroup::path_counter, 14},
        {"regeneration", &TankGroup::regeneration, 15},         {"carrier", &TankGroup::carrier, 16},
        {"stun_countdown", &TankGroup::stun_countdown, 17},     {"conversion_countdown", &TankGroup::conversion_countdown, 18},
        {"charges", &TankGroup::charges, 19},                   {"reserved_a", &TankGroup::reserved_a, 20},
        {"behaviour", &TankGroup::behaviour, 21},               {"squad_goal", &TankGroup::squad_goal, 22},
        {"mine_cell_x", &TankGroup::mine_cell_x, 23},           {"mine_cell_y", &TankGroup::mine_cell_y, 24},
        {"hit_marker", &TankGroup::hit_marker, 25},             {"building", &TankGroup::building, 26},
        {"reserved_b", &TankGroup::reserved_b, 27},             {"formation", &TankGroup::formation, 28},
        {"marker_word", &TankGroup::marker_word, 29},           {"melyikalap", &TankGroup::melyikalap, 3},
        {"cell_x", &TankGroup::cell_x, 31},                     {"cell_y", &TankGroup::cell_y, 57},
        {"next_x", &TankGroup::next_x, 32},                     {"next_y", &TankGroup::next_y, 58},
        {"move_x", &TankGroup::move_x, 33},                     {"move_y", &TankGroup::move_y, 59},
    };
    const struct {
        const char* name;
        float TankGroup::*field;
        float value;
    } floats[] = {
        {"speed", &TankGroup::speed, 1.5f},          {"factor_a", &TankGroup::factor_a, 2.5f},
        {"factor_b", &TankGroup::factor_b, 3.5f},    {"factor_c", &TankGroup::factor_c, 4.5f},
        {"path_x", &TankGroup::path_x, 5.5f},        {"path_y", &TankGroup::path_y, 6.5f},
        {"path_h", &TankGroup::path_h, 7.5f},        {"desired_heading", &TankGroup::desired_heading, 0.25f},
        {"aim_angle", &TankGroup::aim_angle, 0.75f}, {"top_speed", &TankGroup::top_speed, 8.5f},
        {"weapon_range", &TankGroup::weapon_range, 9.5f}, {"snap_limit", &TankGroup::snap_limit, 0.375f},
        {"heading", &TankGroup::heading, 1.25f},
        {"turret_angle", &TankGroup::turret_angle, 1.75f}, {"elevation", &TankGroup::elevation, 10.5f},
        {"world_x", &TankGroup::world_x, 11.5f},     {"world_y", &TankGroup::world_y, 12.5f},
        {"world_h", &TankGroup::world_h, 13.5f},
    };
    for (const auto& f : ints) g.*f.field = f.value;
    for (const auto& f : floats) g.*f.field = f.value;
    g.turning_in_place = 1;
    g.mine_switch = 1;
    g.armed = 1;
    std::vector<uint8_t> bytes = save_blocks();
    reset_ground_wars();
    ASSERT_TRUE(load_blocks(bytes)) << save_error_text;
    const TankGroup* loaded = war().group(slot);
    ASSERT_NE(loaded, nullptr);
    for (const auto& f : ints) EXPECT_EQ(loaded->*f.field, f.value) << f.name;
    for (const auto& f : floats) EXPECT_EQ(loaded->*f.field, f.value) << f.name;
    EXPECT_EQ(loaded->turning_in_place, 1);
    EXPECT_EQ(loaded->mine_switch, 1);
    EXPECT_EQ(loaded->armed, 1);
}

// Every value a war saves beside its groups, each set to a value of its own, comes back with that
// value after a load into fresh wars (a second save would agree with the first about a value
// neither writes nor reads).
TEST_F(GroundSaveTest, EachSavedValueOfAWarComesBackWithItsValue)
{
    battle();
    GrWar& w = war();
    auto pattern = [](size_t n, int step, int start) {
        std::vector<uint8_t> out(n);
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(start + step * static_cast<int>(i));
        return out;
    };
    const std::vector<uint8_t> fighters = pattern(sizeof w.fighters, 7, 1), ai = pattern(sizeof w.ai_state, 13, 5),
                               rocket = pattern(56, 3, 2), heavy = pattern(56, 5, 3), shot = pattern(68, 11, 4);
    w.outcome = OUTCOME_RUNNING;
    w.groupmaxsize = 41;
    w.handover_countdown = 43;
    w.finished = 0;
    std::memcpy(w.fighters, fighters.data(), fighters.size());
    w.flyby_active = 1;
    w.camera_unset = 0;
    const float camera[5] = {1.5f, -2.5f, 3.25f, -0.125f, 5.75f};
    std::memcpy(w.camera, camera, sizeof camera);
    w.destruction_countdown = 47;
    w.landing_fleet = 53;
    std::memcpy(w.ai_state, ai.data(), ai.size());
    for (int e = 1; e <= GROUND_EMPIRES; ++e) {
        w.charge_a[e] = 100 + e;
        w.charge_b[e] = 300 - e;
        w.not_watching[e] = static_cast<uint8_t>(e % 2);
        w.retreat[e] = static_cast<uint8_t>(e % 3 == 0);
    }
    w.rockets = {{}, rocket};
    w.heavy_shots = {heavy, {}, heavy};
    w.shots = {{}, shot};
    std::vector<uint8_t> bytes = save_blocks();
    reset_ground_wars();
    ASSERT_TRUE(load_blocks(bytes)) << save_error_text;
    const GrWar& got = war();
    EXPECT_EQ(got.outcome, OUTCOME_RUNNING);
    EXPECT_EQ(got.groupmaxsize, 41);
    EXPECT_EQ(got.handover_countdown, 43);
    EXPECT_EQ(got.finished, 0);
    EXPECT_EQ(std::vector<uint8_t>(got.fighters, got.fighters + sizeof got.fighters), fighters);
    EXPECT_EQ(got.flyby_active, 1);
    EXPECT_EQ(got.camera_unset, 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(got.camera[i], camera[i]) << "camera " << i;
    EXPECT_EQ(got.destruction_countdown, 47);
    EXPECT_EQ(got.landing_fleet, 53);
    EXPECT_EQ(std::vector<uint8_t>(got.ai_state, got.ai_state + sizeof got.ai_state), ai);
    for (int e = 1; e <= GROUND_EMPIRES; ++e) {
        EXPECT_EQ(got.charge_a[e], 100 + e) << e;
        EXPECT_EQ(got.charge_b[e], 300 - e) << e;
        EXPECT_EQ(got.not_watching[e], e % 2) << e;
        EXPECT_EQ(got.retreat[e], e % 3 == 0) << e;
    }
    // A rocket keeps bytes 8..52; the other lists whole records.
    ASSERT_EQ(got.rockets.size(), 2u);
    EXPECT_TRUE(got.rockets[0].empty());
    ASSERT_EQ(got.rockets[1].size(), rocket.size());
    EXPECT_TRUE(std::equal(rocket.begin() + 8, rocket.begin() + 53, got.rockets[1].begin() + 8));
    EXPECT_EQ(got.heavy_shots, (std::vector<std::vector<uint8_t>>{heavy, {}, heavy}));
    EXPECT_EQ(got.shots, (std::vector<std::vector<uint8_t>>{{}, shot}));
    EXPECT_EQ(got.planet, PLANET);
}

// Saving changes nothing but every group's turn rate, which it sets to the rate a load gives
// (the unit kinds' own rates are lost either way), before it is written.
TEST_F(GroundSaveTest, SavingChangesNothingButTheTurnRates)
{
    battle();
    war().weather = 3;
    war().group(4)->turn_rate = 0.9f;
    war().decided = 1;
    const std::vector<uint8_t> bytes = save_blocks();
    for (int s = 0; s < war().hanytank(); ++s)
        if (const TankGroup* g = war().group(s)) {
            EXPECT_EQ(g->turn_rate, 0.65f) << s;
        }
    EXPECT_EQ(war().decided, 1);
    EXPECT_EQ(war().weather, 3) << "weather stays this machine's";
    // The rate written is the one the game goes on with: a second save writes the same bytes.
    EXPECT_EQ(save_blocks(), bytes);
}

// Only a save into a file and the load of one set the turn rates: a hash or a backup only looks
// at the game, and the snapshot a host packs for a joiner hands on the running game as it stands
// (the machines that do not pack it go on with their rates), which the joiner's load keeps.
TEST_F(GroundSaveTest, OnlyAFilesSaveAndLoadSetTheTurnRates)
{
    const struct {
        const char* stream;
        bool snapshot, look;
        float after_save, after_load; // the rate after the load; 0: a stream nobody loads
    } cases[] = {
        {"a file", false, false, 0.65f, 0.65f},
        {"a snapshot", true, false, 0.9f, 0.9f},
        {"a hash", false, true, 0.9f, 0},
        {"a backup put back", true, true, 0.9f, 0.9f},
    };
    for (const auto& c : cases) {
        SetUp();
        battle();
        war().group(4)->turn_rate = 0.9f;
        MPSAVE = c.snapshot ? 1 : 0;
        if (c.look)
            begin_stream_look_into(true, {});
        else
            begin_stream_save(true);
        EXPECT_TRUE(serialise_ground_wars(SAVE_MODE, SAVE_VERSION)) << c.stream;
        const std::vector<uint8_t> bytes = stream_saved_bytes();
        end_stream();
        EXPECT_EQ(war().group(4)->turn_rate, c.after_save) << c.stream << ": after the save";
        if (c.after_load != 0) {
            reset_ground_wars();
            EXPECT_TRUE(load_blocks(bytes)) << c.stream << ": " << save_error_text;
            EXPECT_EQ(war().group(4)->turn_rate, c.after_load) << c.stream << ": after the load";
        }
        MPSAVE = 0;
        TearDown();
    }
}

// A loaded group turns at 0.65 whatever rate its file holds.
TEST_F(GroundSaveTest, ALoadedGroupTurnsAtTheRateGroupsAreMadeWith)
{
    battle();
    war().group(4)->snap_limit = 0.375f; // the field after the turn rate, found by its value
    std::vector<uint8_t> bytes = save_blocks();
    int found = 0;
    for (size_t i = 8; i + 4 <= bytes.size(); ++i) {
        float f;
        std::memcpy(&f, bytes.data() + i, 4);
        if (f != 0.375f) continue;
        const float rate = 0.125f; // in the block before: its 4-byte length, then the rate
        std::memcpy(bytes.data() + i - 8, &rate, 4);
        ++found;
    }
    ASSERT_EQ(found, 1);
    reset_ground_wars();
    ASSERT_TRUE(load_blocks(bytes)) << save_error_text;
    EXPECT_EQ(war().group(4)->turn_rate, 0.65f);
    EXPECT_EQ(war().group(4)->snap_limit, 0.375f);
}

// What a player has selected is his machine's own: a selection never reaches the saved game (nor
// the state the machines compare), and a loaded game starts with nothing selected.
TEST_F(GroundSaveTest, TheSelectionIsEachMachinesOwn)
{
    battle();
    const std::vector<uint8_t> plain = save_blocks();
    TankGroup& g = *war().group(4);
    g.flags |= TG_SELECTED;
    g.remembered_selection = 1;
    std::fill(std::begin(g.selection_memory), std::end(g.selection_memory), 1);
    EXPECT_EQ(save_blocks(), plain) << "the selection is not saved";
    EXPECT_TRUE(war().group(4)->flags & TG_SELECTED) << "saving keeps the live selection";
    ASSERT_TRUE(load_blocks(plain)) << save_error_text;
    const TankGroup& loaded = *war().group(4);
    EXPECT_FALSE(loaded.flags & TG_SELECTED);
    EXPECT_EQ(loaded.remembered_selection, 0);
    EXPECT_EQ(std::count(std::begin(loaded.selection_memory), std::end(loaded.selection_memory), 0), 10);
    // A file that holds a selection (an older save's, or a forged one) loads with none: the
    // group's flag word, made unique by a bit of its own, carries the selection bit.
    war().group(4)->flags |= 0x10000000;
    std::vector<uint8_t> forged = save_blocks();
    const uint32_t word = war().group(4)->flags;
    int found = 0;
    for (size_t i = 0; i + 4 <= forged.size(); ++i) {
        uint32_t v;
        std::memcpy(&v, forged.data() + i, 4);
        if (v != word) continue;
        v |= TG_SELECTED;
        std::memcpy(forged.data() + i, &v, 4);
        ++found;
    }
    ASSERT_EQ(found, 1);
    ASSERT_TRUE(load_blocks(forged)) << save_error_text;
    EXPECT_FALSE(war().group(4)->flags & TG_SELECTED);
    EXPECT_TRUE(war().group(4)->flags & 0x10000000) << "the rest of the word stands";
}

TEST_F(GroundSaveTest, BadBlocksFailTheLoadAndKeepTheLiveState)
{
    battle();
    std::vector<uint8_t> good = save_blocks();
    int before = war().hanytank();
    struct Case {
        const char* why;
        int block;
        int32_t value;
    } cases[] = {
        {"slot count too large", 4, 100000},
        {"negative slot count", 4, -1},
        {"groupmaxsize", 2, 100000},
        {"rocket count", 5, 200000},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        std::memcpy(bad.data() + block_offset(bad, c.block), &c.value, 4);
        EXPECT_FALSE(load_blocks(bad)) << c.why;
        EXPECT_EQ(war().hanytank(), before) << c.why;
    }
    // A group whose cell, position or target is out of range: find its fields by value.
    auto patch_float = [&](float from, float to) {
        std::vector<uint8_t> bad = good;
        for (size_t i = 0; i + 4 <= bad.size(); ++i) {
            float f;
            std::memcpy(&f, bad.data() + i, 4);
            if (f == from) {
                std::memcpy(bad.data() + i, &to, 4);
                return bad;
            }
        }
        ADD_FAILURE() << "value not found";
        return bad;
    };
    EXPECT_FALSE(load_blocks(patch_float(17.5f, NAN))) << "a timer that is no number";
    std::vector<uint8_t> far_target = good;
    for (size_t i = 0; i + 4 <= far_target.size(); ++i) {
        int32_t v;
        std::memcpy(&v, far_target.data() + i, 4);
        if (v == 54321) {
            v = 2000000000;
            std::memcpy(far_target.data() + i, &v, 4);
            break;
        }
    }
    EXPECT_FALSE(load_blocks(far_target)) << "a slot reference beyond any table";
    EXPECT_FALSE(load_blocks(std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2))) << "cut short";
    EXPECT_EQ(war().hanytank(), before);
    EXPECT_EQ(war().group(4)->hp[1], 1234);
}

// A finite carrier offset beyond any integer (found by fuzzing) is refused with its value.
TEST_F(GroundSaveTest, ACarrierOffsetBeyondAnyIntegerIsRefusedWithItsValue)
{
    battle();
    war().group(4)->landing.offset_x = 333.25f;
    std::vector<uint8_t> bad = save_blocks();
    int found = 0;
    for (size_t i = 0; i + 4 <= bad.size() && !found; ++i) {
        float f;
        std::memcpy(&f, bad.data() + i, 4);
        if (f != 333.25f) continue;
        const float huge = -9.45e34f;
        std::memcpy(bad.data() + i, &huge, 4);
        ++found;
    }
    ASSERT_EQ(found, 1);
    EXPECT_FALSE(load_blocks(bad));
    EXPECT_NE(save_error_text.find("carrier offset -9.45e+34 out of range"), std::string::npos) << save_error_text;
}

// What the groups steer by beyond their records: their own block after the wars' blocks.
namespace {

std::vector<uint8_t> save_orders()
{
    begin_stream_save(true);
    EXPECT_TRUE(serialise_ground_orders(SAVE_MODE, SAVE_VERSION));
    std::vector<uint8_t> bytes = stream_saved_bytes();
    end_stream();
    return bytes;
}

bool load_orders(const std::vector<uint8_t>& bytes, int version = SAVE_VERSION)
{
    begin_stream_load(bytes.data(), bytes.size(), true);
    bool ok = serialise_ground_orders(LOAD_MODE, version) && !stream_failed() && stream_bytes_left() == 0;
    end_stream();
    return ok;
}

struct Steering {
    int auto_target, goal_radius, waypoint_next;
    std::vector<int32_t> waypoints;
    float range_to_target;
    int retarget, targetable;
    bool operator==(const Steering&) const = default;
};

std::vector<Steering> steering(const GrWar& w)
{
    std::vector<Steering> out;
    for (int s = 0; s < w.hanytank(); ++s)
        if (const TankGroup* g = w.group(s))
            out.push_back({g->auto_target, g->goal_radius, g->waypoint_next, g->waypoints, g->range_to_target,
                           g->retarget, g->targetable});
    return out;
}

} // namespace

class GroundOrdersSaveTest : public GroundSaveTest {
protected:
    // The battle above under way: a group walking its waypoints with a goal radius, one that
    // picked its own target, one attacking a building, a hidden mine, a war that counted who
    // is present.
    void under_way()
    {
        battle();
        ground_tick_counter = 4321;
        TankGroup& plain = *war().group(4);
        plain.waypoints = {60, 70, 80, 90, 100, 110};
        plain.waypoint_next = 2;
        plain.goal_radius = 7;
        plain.auto_target = 5;
        plain.retarget = 1;
        plain.timers[13] = 7.25f; // a slot it carries no weapon in
        war().group(0)->reload[5] = 41.0f;
        war().group(5)->range_to_target = 19.5f;
        war().group(5)->auto_target = -1;
        war().decided = 1;
        war().present[DEFENDER] = war().present[ATTACKER] = 1;
        war().sensor[ATTACKER] = 1;
        ground_war(9)->decided = 1; // a war of no groups that was decided
    }
};

TEST_F(GroundOrdersSaveTest, TheGroupsOrdersAndTheWarsCountsSurviveTheRoundTrip)
{
    under_way();
    const std::vector<Steering> before = steering(war());
    std::vector<uint8_t> wars = save_blocks(), orders = save_orders();
    reset_ground_wars();
    ground_tick_counter = 0;
    ASSERT_TRUE(load_blocks(wars)) << save_error_text;
    ASSERT_TRUE(load_orders(orders)) << save_error_text;
    EXPECT_TRUE(steering(war()) == before);
    EXPECT_EQ(war().group(4)->waypoints.size(), 6u);
    EXPECT_EQ(war().group(7)->targetable, 0) << "the mine stays hidden";
    EXPECT_EQ(war().group(4)->timers[13], 7.25f) << "every slot's timer";
    EXPECT_EQ(war().group(0)->reload[5], 41.0f);
    EXPECT_EQ(ground_tick_counter, 4321);
    EXPECT_EQ(war().decided, 1);
    EXPECT_EQ(war().present[DEFENDER] + war().present[ATTACKER] + war().sensor[ATTACKER], 3);
    EXPECT_EQ(war().sensor[DEFENDER], 0);
    EXPECT_EQ(ground_war(9)->decided, 1);
    EXPECT_EQ(save_orders(), orders) << "saved again byte for byte";

    // A file from before the block: the groups start without orders, the counts clean.
    under_way();
    ASSERT_TRUE(load_orders({}, GROUND_ORDERS_VERSION - 1)) << save_error_text;
    EXPECT_EQ(war().decided, 0);
    EXPECT_EQ(war().present[DEFENDER], 0);
    EXPECT_EQ(war().sensor[ATTACKER], 0);
}

TEST_F(GroundOrdersSaveTest, BadOrderBlocksAreRefusedAndChangeNothing)
{
    under_way();
    const std::vector<uint8_t> good = save_orders();
    const std::vector<Steering> live = steering(war());
    // Blocks: 0 tick counter and war count; then per war its counts and per group its record
    // and its waypoints. The planet's war comes first (planet 4), then planet 9's.
    struct Field {
        const char* why;
        int block;
        size_t at;
        int32_t value;
        const char* error;
    } cases[] = {
        {"more wars than planets", 0, 4, GROUND_WARS + 1, "war count"},
        {"negative war count", 0, 4, -1, "war count"},
        {"war count beyond the blocks", 0, 4, 3, "past the end"},
        {"planet 0", 1, 0, 0, "planet"},
        {"planet beyond the table", 1, 0, GROUND_WARS + 1, "planet"},
        {"decided mark", 1, 4, 2, "decided mark"},
        {"more groups than slots", 1, 42, 10000, "group count"},
        {"negative group count", 1, 42, -1, "group count"},
        {"slot not in use", 2, 0, 3000, "group slot"},
        {"negative slot", 2, 0, -5, "group slot"},
        {"automatic target beyond any table", 2, 4, 2000000000, "automatic target"},
        {"goal radius", 2, 8, 1001, "goal radius"},
        {"goal radius below none", 2, 8, -2, "goal radius"},
        {"next waypoint", 2, 12, 1, "next waypoint"},
        {"huge waypoint count", 2, 16, 1 << 30, "waypoint count"},
        {"negative waypoint count", 2, 16, -1, "waypoint count"},
        {"retarget mark", 2, 24, 7, "mark"},
    };
    for (const Field& c : cases) {
        std::vector<uint8_t> bad = good;
        size_t at = block_offset(bad, c.block) + c.at;
        ASSERT_LE(at + 4, bad.size()) << c.why;
        std::memcpy(bad.data() + at, &c.value, 4);
        EXPECT_FALSE(load_orders(bad)) << c.why;
        EXPECT_NE(save_error_text.find(c.error), std::string::npos) << c.why << ": " << save_error_text;
        EXPECT_TRUE(steering(war()) == live) << c.why;
        EXPECT_EQ(ground_tick_counter, 4321) << c.why;
    }
    // A second war of the same planet: the war headers are the blocks of their size.
    std::vector<size_t> war_headers;
    for (int k = 0; block_offset(good, k) < good.size(); ++k) {
        int32_t length;
        std::memcpy(&length, good.data() + block_offset(good, k) - 4, 4);
        if (length == 46) war_headers.push_back(block_offset(good, k));
    }
    ASSERT_EQ(war_headers.size(), 2u);
    std::vector<uint8_t> twice = good;
    int32_t planet = PLANET;
    std::memcpy(twice.data() + war_headers[1], &planet, 4);
    EXPECT_FALSE(load_orders(twice));
    EXPECT_NE(save_error_text.find("planet 4"), std::string::npos) << save_error_text;
    EXPECT_TRUE(steering(war()) == live);
    // The walking group's record (slot 4) and its waypoints: cells off the grid, a range that
    // is no number.
    const int walker_block = 2 + 4; // after the war and the four turrets' records
    std::vector<uint8_t> bad = good;
    int32_t off_grid = GRID_SIZE;
    std::memcpy(bad.data() + block_offset(bad, walker_block + 1) + 12, &off_grid, 4);
    EXPECT_FALSE(load_orders(bad));
    EXPECT_NE(save_error_text.find("waypoint cell"), std::string::npos) << save_error_text;
    bad = good;
    float nan = NAN;
    std::memcpy(bad.data() + block_offset(bad, walker_block) + 20, &nan, 4);
    EXPECT_FALSE(load_orders(bad));
    EXPECT_NE(save_error_text.find("range to target"), std::string::npos) << save_error_text;
    EXPECT_FALSE(load_orders(std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2))) << "cut short";
    EXPECT_TRUE(steering(war()) == live);
}

TEST_F(GroundOrdersSaveTest, AGroupsWaypointListStopsAtItsLongest)
{
    battle();
    for (int i = 0; i < GROUP_WAYPOINTS_MAX + 10; ++i) add_group_waypoint(PLANET, 4, i % GRID_SIZE, 50);
    EXPECT_EQ(war().group(4)->waypoints.size(), 2u * GROUP_WAYPOINTS_MAX);
    std::vector<uint8_t> orders = save_orders();
    ASSERT_TRUE(load_orders(orders)) << save_error_text;
    EXPECT_EQ(war().group(4)->waypoints.size(), 2u * GROUP_WAYPOINTS_MAX);
}
