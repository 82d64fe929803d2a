// The saved blocks of the ground battles.
#include "ground_fixture.h"

#include "gamestate/save.h"

#include <cmath>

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

TEST_F(GroundSaveTest, SavingChangesNothing)
{
    battle();
    war().weather = 3;
    war().group(4)->turn_rate = 0.9f;
    war().decided = 1;
    save_blocks();
    EXPECT_EQ(war().group(4)->turn_rate, 0.9f);
    EXPECT_EQ(war().decided, 1);
    EXPECT_EQ(war().weather, 3) << "weather stays this machine's";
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
