// Empire border discs: rim points per radius, pruning of covered points and discs, the arc
// test that closes a disc surrounded by equal neighbours, the discs taken from the game
// state, the sprites and the range rings.
#include "starmap/borders.h"

#include "empire/diplomac.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "story/story.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <set>

namespace {

constexpr float PI = 3.14159265f;

int live_points(int disc)
{
    const BorderDisc& d = border_discs[disc];
    int n = 0;
    for (int k = d.first_point; k <= d.last_point; ++k) n += rim_points[k].disc != 0;
    return n;
}

// Discs added as planet discs (source = their number) and pruned.
void prune_planet_discs(std::initializer_list<std::array<float, 3>> discs, const BorderDiscView& view = {})
{
    border_disc_count = rim_point_count = 0;
    int16_t source = 1;
    for (const auto& d : discs) add_border_disc(source++, d[0], d[1], d[2]);
    planet_disc_count = border_disc_count;
    planet_point_count = rim_point_count;
    prune_border_points(view);
}

} // namespace

TEST(BorderDiscs, RimPointsPerRadiusLieEvenlyOnTheCircleOffTheAxes)
{
    const struct {
        float radius;
        int points;
    } cases[] = {{34.9f, 16}, {35, 24}, {69.9f, 24}, {70, 32}, {200, 32}};
    for (const auto& c : cases) {
        border_disc_count = rim_point_count = 0;
        add_border_disc(7, 100, -50, c.radius);
        ASSERT_EQ(border_disc_count, 1);
        const BorderDisc& d = border_discs[1];
        EXPECT_EQ(rim_point_count, c.points) << c.radius;
        EXPECT_EQ(d.first_point, 1);
        EXPECT_EQ(d.last_point, c.points) << c.radius;
        std::set<int> steps;
        const float step = 2 * PI / float(c.points);
        for (int k = 1; k <= rim_point_count; ++k) {
            const RimPoint& p = rim_points[k];
            EXPECT_EQ(p.disc, 1);
            EXPECT_EQ(p.source, 7);
            const float dx = p.x - 100, dy = p.y + 50;
            EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), c.radius, 1e-3f * c.radius);
            float a = std::atan2(dy, dx);
            if (a < 0) a += 2 * PI;
            const float slot = a / step - 0.5f; // half a step off the axes and diagonals
            EXPECT_NEAR(slot, std::round(slot), 1e-3f) << c.radius << " point " << k;
            steps.insert(int(std::lround(slot)) % c.points);
        }
        EXPECT_EQ(int(steps.size()), c.points) << "every slot once";
    }
}

TEST(BorderDiscs, TableLimitsAreSilent)
{
    border_disc_count = rim_point_count = 0;
    for (int i = 0; i < 130; ++i) add_border_disc(1, float(i), 0, 70); // 32 points each
    EXPECT_EQ(border_disc_count, 130);
    EXPECT_EQ(rim_point_count, RIM_POINT_LIMIT);
    EXPECT_EQ(border_discs[125].last_point, RIM_POINT_LIMIT) << "capped so its range stays in the table";
    EXPECT_EQ(border_discs[126].first_point, RIM_POINT_LIMIT + 1) << "no points left: empty range";
    for (int i = 0; i < 300; ++i) add_border_disc(1, 0, 0, 10);
    EXPECT_EQ(border_disc_count, BORDER_DISC_LIMIT);
}

TEST(BorderDiscs, PruningRemovesWhatOtherDiscsCover)
{
    // A disc inside a larger one: covered, all its points gone; the larger keeps its own.
    prune_planet_discs({{{0, 0, 70}}, {{10, 0, 20}}});
    EXPECT_EQ(border_discs[1].covered, 0);
    EXPECT_EQ(border_discs[2].covered, 1);
    EXPECT_EQ(live_points(1), 32);
    EXPECT_EQ(live_points(2), 0);
    // The same with the small disc first.
    prune_planet_discs({{{10, 0, 20}}, {{0, 0, 70}}});
    EXPECT_EQ(border_discs[1].covered, 1);
    EXPECT_EQ(live_points(2), 32);

    // Two equal discs at one centre both keep their points (a point on the circle survives).
    prune_planet_discs({{{5, 5, 40}}, {{5, 5, 40}}});
    EXPECT_EQ(live_points(1), 24);
    EXPECT_EQ(live_points(2), 24);
    EXPECT_EQ(border_discs[1].covered + border_discs[2].covered, 0);

    // Overlapping equal discs: each loses exactly the points inside the other.
    prune_planet_discs({{{0, 0, 40}}, {{40, 0, 40}}});
    for (int k = 1; k <= rim_point_count; ++k) {
        const RimPoint& p = rim_points[k];
        const float ox = p.source == 1 ? 40.0f : 0.0f;
        const float d2 = (p.x - ox) * (p.x - ox) + p.y * p.y;
        EXPECT_EQ(p.disc != 0, d2 > 40 * 40 - 1) << "point " << k;
    }
    EXPECT_LT(live_points(1), 24);
    EXPECT_GT(live_points(1), 0);

    // Discs touching exactly are compared; a point on the other circle stays.
    prune_planet_discs({{{0, 0, 30}}, {{60, 0, 30}}});
    EXPECT_EQ(live_points(1) + live_points(2), 32);
    // Far apart: untouched.
    prune_planet_discs({{{0, 0, 30}}, {{61, 0, 30}}});
    EXPECT_EQ(live_points(1) + live_points(2), 32);
}

TEST(BorderDiscs, EqualNeighboursClosingTheArcsCoverADisc)
{
    const float r = 40, d = 36;
    auto at = [&](float degrees) {
        return std::array<float, 3>{d * std::cos(degrees * PI / 180), d * std::sin(degrees * PI / 180), r};
    };
    // Three neighbours around disc 1: their arcs close its circle.
    prune_planet_discs({{{0, 0, r}}, at(10), at(130), at(250)});
    EXPECT_EQ(border_discs[1].covered, 1);
    EXPECT_EQ(live_points(1), 0);
    for (int i = 2; i <= 4; ++i) EXPECT_EQ(border_discs[i].covered, 0) << i;
    // The surrounded disc last: the same.
    prune_planet_discs({at(10), at(130), at(250), {{0, 0, r}}});
    EXPECT_EQ(border_discs[4].covered, 1);

    // Two neighbours: no arc test.
    prune_planet_discs({{{0, 0, r}}, at(0), at(180)});
    EXPECT_EQ(border_discs[1].covered, 0);
    // Three neighbours leaving a gap.
    prune_planet_discs({{{0, 0, r}}, at(0), at(100), at(200)});
    EXPECT_EQ(border_discs[1].covered, 0);
    // Radii that differ a little make no arcs.
    prune_planet_discs(
        {{{0, 0, r}}, at(10), at(130), {{d * std::cos(250 * PI / 180), d * std::sin(250 * PI / 180), r + 0.01f}}});
    EXPECT_EQ(border_discs[1].covered, 0);
    // Fleet discs make no arcs either.
    border_disc_count = rim_point_count = 0;
    add_border_disc(1, 0, 0, r);
    planet_disc_count = 1;
    for (float a : {10.0f, 130.0f, 250.0f}) add_border_disc(-1, at(a)[0], at(a)[1], r);
    planet_point_count = 24;
    prune_border_points({});
    EXPECT_EQ(border_discs[1].covered, 0);
}

TEST(BorderDiscs, SpritesCarryPositionSizeAndColourOfTheirDisc)
{
    BorderDiscView view;
    view.galaxy_origin = {2, 100, 200};
    view.galaxy_scale = 0.5f;
    view.galaxy_fade = 0.5f;
    border_disc_count = rim_point_count = 0;
    add_border_disc(3, 300, 400, 20);
    planet_disc_count = 1;
    planet_point_count = rim_point_count;
    add_border_disc(-2, 1000, 1000, 20);
    prune_border_points(view);
    ASSERT_EQ(border_sprite_count, 32);
    for (int k = 0; k < 32; ++k) {
        const ParticlePoint& s = border_sprites[k];
        const RimPoint& p = rim_points[k + 1];
        EXPECT_FLOAT_EQ(s.x, -1.0f);
        EXPECT_FLOAT_EQ(s.y, (p.x - 100) * 0.5f);
        EXPECT_FLOAT_EQ(s.z, (p.y - 200) * 0.5f);
        EXPECT_FLOAT_EQ(s.size, 0.65f);
        EXPECT_EQ(s.colour, k < 16 ? 0x7FFF0000u : 0x7F0040C0u) << k;
    }
    // Removed points are skipped; at most 999 sprites.
    prune_planet_discs({{{0, 0, 70}}, {{10, 0, 20}}});
    EXPECT_EQ(border_sprite_count, 32);
    border_disc_count = rim_point_count = planet_disc_count = planet_point_count = 0;
    for (int i = 0; i < 40; ++i) add_border_disc(-1, float(i) * 1000, 0, 70);
    prune_border_points({});
    EXPECT_EQ(border_sprite_count, BORDER_SPRITE_LIMIT);
}

namespace {

// A galaxy of a few planets and fleets for the local empire 1, its ally 3 and a stranger 2.
class BorderGame : public ::testing::Test {
protected:
    XVBStruct* rings_container = nullptr;
    BoxHandle rings[RANGE_RING_LIMIT];
    BorderDiscView view;

    void SetUp() override
    {
        std::memset(Bolygok, 0, sizeof Bolygok);
        std::memset(Viszony, 0, sizeof Viszony);
        for (auto& t : Talalmanyok) std::memset(t.rProjectAllapot, 0, sizeof t.rProjectAllapot);
        EN = 1;
        ProgramPlayers2 = 3;
        StoryAdat.TechLevelBonus = 0;
        story_scout_fleet = 0;
        Talalmanyok[33].rProjectAllapot[1] = STATE_DEVELOPED; // empire 1 radar 30
        Talalmanyok[36].rProjectAllapot[3] = STATE_DEVELOPED; // empire 3 radar 60
        Viszony[1][3].vSzovetsegiAllapot = Viszony[3][1].vSzovetsegiAllapot = 5;
        HanyBolygo = HanyBolygo2 = 6;
        // planet: owner, radar level
        const int setup[7][2] = {{0, 0}, {1, 1}, {3, 1}, {2, 1}, {1, 2}, {0, 3}, {1, 0}};
        for (int i = 1; i <= 6; ++i) {
            Bolygok[i].pTulaj = uint8_t(setup[i][0]);
            Bolygok[i].pRadarRange = uint8_t(setup[i][1]);
            Bolygok[i].px = float(i) * 1000;
            Bolygok[i].py = 50;
        }
        reset_fleet_tables();
        rings_container = new_empty_container();
        for (BoxHandle& h : rings) add_empty_box(rings_container, h);
        view.range_ring_boxes = rings;
        view.show_range_rings = true;
    }
    void TearDown() override
    {
        free_model_tree(rings_container, true);
        reset_fleet_tables();
        HanyBolygo = HanyBolygo2 = 0;
    }
    int fleet(int owner, float radar, float x)
    {
        const int f = create_fleet("f", owner, 0, x, 3000, 1);
        Flottak[f].fRadar = radar;
        return f;
    }
    static std::vector<int> sources()
    {
        std::vector<int> out;
        for (int i = 1; i <= border_disc_count; ++i) out.push_back(border_discs[i].source);
        return out;
    }
};

} // namespace

TEST_F(BorderGame, DiscsComeFromTheAllianceRadarsAndOwnFleets)
{
    const int own = fleet(1, 25, 0);
    const int redirected = fleet(1, 25, 500);
    Flottak[redirected].special_flags |= fSpecAtiranyitott;
    fleet(3, 25, 1000); // allied fleets give no disc
    const int blind = fleet(1, 0, 1500);
    const int scout = fleet(2, 25, 2000);
    story_scout_fleet = scout;
    rebuild_border_discs(view);
    // Planets: member 1 has planet 1 (level 1) and the level-3 planet 5; member 3 has planet 3
    // and planet 5 again; level 2 and the stranger's level 1 give none.
    EXPECT_EQ(sources(), (std::vector<int>{1, 5, 2, 5, -own, -scout}));
    EXPECT_EQ(planet_disc_count, 4);
    EXPECT_EQ(planet_point_count, 16 + 16 + 24 + 16);
    EXPECT_FLOAT_EQ(border_discs[1].radius, 30) << "the owner's radar radius";
    EXPECT_FLOAT_EQ(border_discs[3].radius, 60);
    EXPECT_FLOAT_EQ(border_discs[3].x, 2000);
    EXPECT_FLOAT_EQ(border_discs[5].y, 3000);
    (void)blind;

    Flottak[scout].flags |= fHidden;
    rebuild_border_discs(view);
    EXPECT_EQ(sources(), (std::vector<int>{1, 5, 2, 5, -own}));
}

// In a network game the story's radar fleet sees for the story's player alone, the first
// human empire: the other player's map draws no disc for it.
TEST_F(BorderGame, TheStorysRadarFleetDrawsOnTheStorysPlayersMapAlone)
{
    const int scout = fleet(9, 25, 2000);
    story_scout_fleet = scout;
    uint8_t players[sizeof PlayerKi];
    std::memcpy(players, PlayerKi, sizeof players);
    std::memset(PlayerKi, 2, sizeof PlayerKi);
    PlayerKi[1] = PlayerKi[2] = 1;
    multiplayer_game = 1;
    struct Case {
        int en;
        bool disc;
    } cases[] = {{1, true}, {2, false}};
    for (const Case& c : cases) {
        EN = c.en;
        rebuild_border_discs(view);
        const std::vector<int> s = sources();
        EXPECT_EQ(std::find(s.begin(), s.end(), -scout) != s.end(), c.disc) << "the map of empire " << c.en;
    }
    multiplayer_game = 0;
    std::memcpy(PlayerKi, players, sizeof players);
    EN = 1;
}

TEST_F(BorderGame, RangeRingsFollowTheDiscsAndTheZoom)
{
    Bolygok[2].px = Bolygok[1].px + 5; // planet 1's small disc lies inside ally planet 2's
    const int f1 = fleet(1, 25, 0);
    const int f2 = fleet(1, 40, 9000);
    set_box_transparency(rings[399], 0.25f);
    show_box(rings[399]);
    view.zoom = 585;
    view.galaxy_fade = 1;
    view.galaxy_scale = 2;
    rebuild_border_discs(view);
    EXPECT_EQ(border_discs[1].covered, 1);
    const BoxType* r = rings_container->boxes.data();
    EXPECT_EQ(r[0].hidden, 1) << "covered disc: no ring";
    EXPECT_EQ(r[1].hidden, 0);
    EXPECT_FLOAT_EQ(r[1].transparency, 1 - 0.5f * 0.1f);
    EXPECT_EQ(r[4].hidden, 0);
    EXPECT_EQ(r[2].hidden + r[3].hidden + r[5].hidden, 3);
    // Fleet rings from entry HanyBolygo2 on, in disc order, the rest hidden.
    EXPECT_EQ(r[6].hidden, 0);
    EXPECT_EQ(r[7].hidden, 0);
    EXPECT_EQ(r[8].hidden, 1);
    EXPECT_EQ(r[399].hidden, 1);
    Vector3 at;
    get_box_position(rings[7], at);
    EXPECT_NEAR(at.y * 1024, 9000 * 2, 0.1f) << "stored divided by 1024";
    EXPECT_NEAR(at.z * 1024, 3000 * 2, 0.1f);
    float sx, sy, sz;
    get_box_axis_scales(rings[7], sx, sy, sz);
    EXPECT_NEAR(sx, 40 * 0.05f / 50 * 2, 1e-5f);
    (void)f1, (void)f2;

    view.zoom = 590;
    rebuild_border_discs(view);
    EXPECT_FLOAT_EQ(r[1].transparency, 1) << "zoomed out: fully transparent";
    view.galaxy_fade = 0;
    rebuild_border_discs(view);
    EXPECT_EQ(r[1].hidden, 1);
    EXPECT_EQ(r[6].hidden, 1);
}

TEST_F(BorderGame, FleetRingsStopAtTheLastRingBox)
{
    // More uncovered fleet discs than ring boxes after the planets' own: the rest get no ring,
    // and nothing past the 400 boxes is touched.
    for (int i = 0; i < 420; ++i) fleet(1, 10, float(i) * 100);
    BoxHandle wider[RANGE_RING_LIMIT + 2];
    std::copy(rings, rings + RANGE_RING_LIMIT, wider);
    XVBStruct* beyond = new_empty_container();
    add_empty_box(beyond, wider[RANGE_RING_LIMIT]);
    add_empty_box(beyond, wider[RANGE_RING_LIMIT + 1]);
    hide_box(wider[RANGE_RING_LIMIT]);
    hide_box(wider[RANGE_RING_LIMIT + 1]);
    view.range_ring_boxes = wider;
    rebuild_border_discs(view);
    EXPECT_EQ(border_disc_count, BORDER_DISC_LIMIT);
    EXPECT_EQ(rings_container->boxes[RANGE_RING_LIMIT - 1].hidden, 0);
    EXPECT_EQ(beyond->boxes[0].hidden, 1);
    EXPECT_EQ(beyond->boxes[1].hidden, 1);
    free_model_tree(beyond, true);
}
