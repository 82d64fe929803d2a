// A shown ship's model frame: nose along its heading, top up (the height axis grows down),
// turning smoothly after the heading, banking in turns and coming back upright; a space base
// turning about its axis; the frame staying a rotation however long it is turned.
#include "battlescreen/battle_effects.h"
#include "battlescreen/battle_scene.h"
#include "engine3d/3drout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr Vec3 SIDE_FACING{1.57075f, 0, -1.57075f};

Vector3 column(const matrix33& m, int c) { return {m.m[0][c], m.m[1][c], m.m[2][c]}; }
float dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 v3(Vec3 v) { return {v.x, v.y, v.z}; }
float angle_between(const Vector3& a, const Vector3& b) { return std::acos(std::clamp(dot(a, b), -1.0f, 1.0f)); }
const Vector3 UP{-1, 0, 0};

// A destroyer of the first model set, as the battle creates it.
BattleEntity destroyer(Vec3 heading)
{
    BattleEntity e;
    e.active = 1;
    e.side = 1;
    e.model_group = 1, e.model_row = 0;
    e.angles = SIDE_FACING;
    e.heading = heading;
    e.look_dir = heading;
    return e;
}

// How far the ship rolls: the height component of its wings' axis (0 upright).
float roll(const matrix33& m) { return m.m[0][0]; }

// A ship flying after a goal with the battle's own steering, its frame turned every step.
struct Flight {
    BattleEntity e;
    matrix33 frame;
    explicit Flight(Vec3 heading) : e(destroyer(heading)), frame(entity_start_frame(e))
    {
        turn_ship_frame(e, e.spin, true, frame);
    }
    void step()
    {
        steer_entity(e, false);
        e.position = {e.position.x + e.velocity.x, e.position.y + e.velocity.y, e.position.z + e.velocity.z};
        turn_ship_frame(e, e.spin, true, frame);
    }
};

TEST(ShipFrame, TheFirstFrameIsUprightAndNoseFirst)
{
    const Vec3 headings[] = {{0, 0, -1}, {0, 1, 0}, {0, 0.6f, 0.8f}, {0, -0.8f, 0.6f}, {0, -1, 0}};
    for (const Vec3& h : headings) {
        SCOPED_TRACE(testing::Message() << h.y << " " << h.z);
        BattleEntity e = destroyer(h);
        matrix33 m = entity_start_frame(e);
        turn_ship_frame(e, e.spin, true, m);
        // Within the quarter turn's 1.57075 of a right angle.
        EXPECT_NEAR(dot(column(m, 1), v3(h)), 1, 1e-5f) << "the nose (+y) along the heading";
        EXPECT_NEAR(dot(column(m, 2), UP), 1, 1e-5f) << "the top (+z) up";
        EXPECT_NEAR(roll(m), 0, 1e-4f);
    }
    // Created along (0, 0, -1) with its side's angles, a ship is already upright nose-first.
    const matrix33 start = entity_start_frame(destroyer({0, 0, -1}));
    EXPECT_NEAR(column(start, 1).z, -1, 1e-4f);
    EXPECT_NEAR(dot(column(start, 2), UP), 1, 1e-4f);
}

// A ship ordered to a goal off its side turns towards it over many steps, its nose never
// jumping; it banks one way in a left turn and the other way in a right turn, and once it flies
// straight it rolls back upright with its nose on the goal.
TEST(ShipFrame, ATurnIsSmoothBanksByItsSenseAndEndsUpright)
{
    float peak[2] = {};
    for (int sense = 0; sense < 2; ++sense) {
        SCOPED_TRACE(sense ? "right" : "left");
        Flight f({0, 0, -1});
        const Vec3 goal{0, sense ? 150.0f : -150.0f, -60};
        f.e.steer_goal = goal;
        int steps = 0;
        for (; steps < 400; ++steps) {
            const matrix33 before = f.frame;
            f.step();
            for (int c = 0; c < 3; ++c)
                EXPECT_LT(angle_between(column(before, c), column(f.frame, c)), 0.1f) << "step " << steps << " column " << c;
            if (std::fabs(roll(f.frame)) > std::fabs(peak[sense])) peak[sense] = roll(f.frame);
        }
        Vector3 to_goal{goal.x - f.e.position.x, goal.y - f.e.position.y, goal.z - f.e.position.z};
        vector_normalize(to_goal);
        EXPECT_GT(dot(column(f.frame, 1), to_goal), 0.999f) << "the nose on the goal";
        EXPECT_NEAR(roll(f.frame), 0, 0.01f) << "upright again";
        EXPECT_GT(dot(column(f.frame, 2), UP), 0.999f);
    }
    EXPECT_GT(std::fabs(peak[0]), 0.05f) << "a visible bank";
    EXPECT_LT(peak[0] * peak[1], 0) << "left and right bank opposite ways";
    EXPECT_NEAR(peak[0], -peak[1], 0.01f) << "mirror turns bank alike";
}

// A model that cannot turn (a space base's row) keeps the roll it has; one that can rolls back
// by at most 0.05 a step.
TEST(ShipFrame, OnlyAModelThatCanTurnRollsBackUpright)
{
    for (bool can_turn : {true, false}) {
        BattleEntity e = destroyer({0, 1, 0});
        matrix33 m = entity_start_frame(e);
        turn_ship_frame(e, e.spin, true, m);
        // Rolled by 0.5 about the nose.
        matrix33 r;
        matrix_from_axis_angle(Vector3{0, 1, 0}, 0.5f, r);
        matrix_multiply(m, r, m);
        const float before = angle_between(column(m, 2), UP);
        turn_ship_frame(e, e.spin, can_turn, m);
        const float after = angle_between(column(m, 2), UP);
        if (can_turn) {
            EXPECT_NEAR(before - after, 0.05f, 1e-3f);
        } else {
            EXPECT_NEAR(after, before, 1e-4f);
        }
        EXPECT_NEAR(dot(column(m, 1), Vector3{0, 1, 0}), 1, 1e-4f) << "the nose stays on the heading";
    }
}

// A space base stands with its axis (the model's z) up and turns about it by its spin, a whole
// turn and more (it never rolls back, so the quarter turn's 1.57075 tilts it a little, and back).
TEST(ShipFrame, ASpaceBaseTurnsAboutItsUprightAxis)
{
    BattleEntity base = destroyer({0, 0, -1});
    base.model_row = 8;
    matrix33 m = entity_start_frame(base);
    Vector3 last{};
    for (int step = 0; step < 3000; ++step) {
        const float spin = static_cast<float>(step) * space_base_turn_rate(8);
        turn_ship_frame(base, Vec3{0, spin, 0}, false, m);
        EXPECT_GT(dot(column(m, 2), UP), 0.9998f) << "step " << step;
        const Vector3 ring = column(m, 0);
        EXPECT_NEAR(ring.x, 0, 0.02f) << "the ring in the battle plane, step " << step;
        if (step > 0) {
            EXPECT_NEAR(angle_between(last, ring), space_base_turn_rate(8), 1e-3f);
        }
        last = ring;
    }
    const float rates[][2] = {{7, 0}, {8, 0.007f}, {9, 0.005f}, {10, 0.01f}, {11, 0}, {0, 0}};
    for (const auto& r : rates) EXPECT_FLOAT_EQ(space_base_turn_rate(static_cast<int>(r[0])), r[1]) << r[0];
}

// Thousands of steps of weaving between goals leave the frame a rotation.
TEST(ShipFrame, TheFrameStaysARotationOverManySteps)
{
    Flight f({0, 0, -1});
    const Vec3 goals[] = {{0, 60, 60}, {0, -60, 40}, {0, 10, -70}, {5, -50, -50}};
    for (int step = 0; step < 5000; ++step) {
        if (step % 90 == 0) f.e.steer_goal = goals[(step / 90) % 4];
        f.step();
    }
    matrix33 t, p;
    matrix_transpose(f.frame, t);
    matrix_multiply(f.frame, t, p);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(p.m[i][j], i == j ? 1.0f : 0.0f, 1e-4f) << i << j;
    Vector3 x = column(f.frame, 0), y = column(f.frame, 1), c;
    vector_cross(x, y, c);
    EXPECT_NEAR(dot(c, column(f.frame, 2)), 1, 1e-4f) << "right-handed";
}

} // namespace
