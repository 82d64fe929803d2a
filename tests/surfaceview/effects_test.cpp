// The surface's effects and particles: how long each lives, what a collapse leaves, and which
// particles a system takes.
#include "built_view.h"

#include "surface/colony3d.h"
#include "surface/surface_particles.h"
#include "surfaceview/surface_effects.h"

#include <gtest/gtest.h>

namespace {

// Steps of the main system until the particle is gone.
int steps_alive(int kind, int fade)
{
    SurfaceParticleSystem s;
    EXPECT_TRUE(add_screen_particle(s, 0, 0, 0, 0, 0, 0, 200, 100, 50, fade, 5, kind, 0));
    int n = 0;
    while (s.count() > 0 && n < 1000) {
        step_main_particles(s, n);
        ++n;
    }
    return n;
}

TEST(SurfaceParticles, EachKindLivesItsSteps)
{
    const int old_screen = current_screen;
    current_screen = 3;
    const struct {
        int kind, fade, steps;
    } cases[] = {
        {0, 0, 51},  // +5 until past 250
        {1, 0, 17},  // +15 until past 240
        {2, 0, 25},  // +10 until past 245
        {3, 0, 25},  // +15 to 195, then +4 until past 240
        {3, 200, 11}, // +4 only
        {4, 0, 25},  // a flash: frame 25
        {6, 0, 256}, // +1 until past 255
        {7, 0, 13},  // +20 until past 245
        {10, 128, 41},
    };
    for (const auto& c : cases) EXPECT_EQ(steps_alive(c.kind, c.fade), c.steps) << "kind " << c.kind << " from " << c.fade;
    current_screen = old_screen;
}

TEST(SurfaceParticles, AFlameRisesSlowingAndGreysLate)
{
    const int old_screen = current_screen;
    current_screen = 3;
    SurfaceParticleSystem s;
    SurfaceParticle* p = add_screen_particle(s, 100, 0, 0, -5, 1, 1, 255, 100, 0, 0, 5, 3, 0);
    ASSERT_TRUE(p);
    step_main_particles(s, 0);
    EXPECT_FLOAT_EQ(p->h(), 95);
    EXPECT_FLOAT_EQ(p->vh, -5 * 0.97f);
    EXPECT_FLOAT_EQ(p->size, 5.5f);
    EXPECT_EQ(p->r, 255) << "no greying before 190";
    p->fade() = 190;
    step_main_particles(s, 1);
    EXPECT_EQ(p->fade(), 194);
    EXPECT_EQ(p->r, 227) << "a fifth of the way to grey (118), whole part";
    current_screen = old_screen;
}

class SurfaceParticleTest : public BuiltViewTest {};

TEST_F(SurfaceParticleTest, OnlyASurfaceInViewTakesParticles)
{
    PlanetParticles* pp = planet_particles(1);
    ASSERT_TRUE(pp);
    struct Case {
        const char* what;
        int screen, owner, satellites;
        bool main, flash;
    } cases[] = {
        {"own planet on the colony screen", 3, 1, 0, true, true},
        {"own planet on the research screen", 5, 1, 0, false, false},
        {"a foreign planet nobody watches", 3, 2, 0, false, true},
        {"a foreign planet under a satellite", 3, 2, 1, true, true},
    };
    for (const Case& c : cases) {
        clear_particles(pp->main);
        clear_particles(pp->flash);
        current_screen = c.screen;
        Bolygok[1].pTulaj = uint8_t(c.owner);
        Bolygok[1].pMuholdak[1] = uint8_t(c.satellites);
        EXPECT_EQ(add_particle(pp->main, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 5, 0) != nullptr, c.main) << c.what;
        EXPECT_EQ(add_particle(pp->flash, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 5, 12) != nullptr, c.flash) << c.what;
    }
    EXPECT_EQ(planet_particles(0), nullptr);
    EXPECT_NE(planet_particles(200), nullptr);
    EXPECT_EQ(planet_particles(201), nullptr);
    clear_all_surface_particles();
}

TEST_F(SurfaceParticleTest, ScorchMarksEndExactlyOnTheUpdateThatReaches255)
{
    ScorchMark m(0, 0, 0, 80, 80, nullptr);
    int updates = 0;
    bool ended = false;
    while (!ended && updates < 100000) {
        const int before = m.fade;
        ended = m.update();
        ++updates;
        EXPECT_TRUE(m.fade == before || m.fade == before + 1);
        if (!ended) {
            EXPECT_LT(m.fade, 255);
        }
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(m.fade, 255);
    EXPECT_GE(updates, 255);
}

TEST_F(SurfaceParticleTest, ACollapseFadesTheBuildingThenTheRubbleAndFlashesTwice)
{
    install_surface_view_hooks();
    const int n = build_on_planet(1, 3, true, 100, 100, 0);
    ASSERT_GT(n, 0);
    ASSERT_GE(surface_scene.buildings.size(), size_t(n));
    const BoxType* body = box_of(surface_scene.buildings[size_t(n - 1)].body);
    ASSERT_TRUE(body);
    remove_planet_object(1, n);
    EXPECT_FALSE(box_of(surface_scene.buildings[size_t(n - 1)].body)) << "the collapse took the model";
    // Newest first: the rubble, then the blue and the white light; one scorch mark.
    auto* rubble = dynamic_cast<RubbleEffect*>(surface_rubble_list);
    ASSERT_TRUE(rubble);
    ASSERT_TRUE(rubble->next && rubble->next->next);
    auto* blue = dynamic_cast<FlashLight*>(rubble->next);
    ASSERT_TRUE(blue);
    EXPECT_EQ(blue->kind, 1);
    ASSERT_TRUE(surface_scorch_list);
    auto* scorch = dynamic_cast<ScorchMark*>(surface_scorch_list);
    ASSERT_TRUE(scorch);
    EXPECT_FLOAT_EQ(scorch->width, 6 * 40.0f);
    EXPECT_EQ(surface_scorch_list->next, nullptr);
    // The lights last 31 steps.
    int flash_steps = 0;
    while (blue->update() == false) ++flash_steps;
    EXPECT_EQ(flash_steps + 1, 31);
    // The lights are done with.
    SurfaceEffect* white = blue->next;
    rubble->next = white->next;
    delete blue;
    delete white;
    // The building fades out over 67 steps; the rubble is in after 34 (at 0.01 after 33, not
    // yet below it) and gone 33 after the collapse.
    int steps = 0, rubble_in = 0, collapse = 0;
    bool ended = false;
    while (!ended && steps < 1000) {
        ended = rubble->update();
        ++steps;
        if (!rubble_in && !rubble->rubble_fading_in) rubble_in = steps;
        if (!collapse && !rubble->collapsing) collapse = steps;
    }
    EXPECT_EQ(collapse, 67);
    EXPECT_EQ(rubble_in, 34);
    EXPECT_EQ(steps - collapse, 33);
    delete rubble;
    surface_rubble_list = nullptr;
    clear_surface_effects(false);
    EXPECT_EQ(surface_scorch_list, nullptr);
    surface_view_hooks = SurfaceViewHooks{};
}


// A collapse on the surface shown flashes and throws 24 pieces up from where the building
// stood; while a screen change waits it only leaves its scorch mark and its lights.
TEST_F(SurfaceParticleTest, ACollapseOnTheShownSurfaceFlashesAndThrowsUpPieces)
{
    install_surface_view_hooks();
    PlanetParticles* pp = planet_particles(1);
    ASSERT_TRUE(pp);
    for (int change : {0, 1}) {
        SCOPED_TRACE(change);
        const int n = build_on_planet(1, 3, true, 100, 100, 0);
        ASSERT_GT(n, 0);
        release_battle_models();
        clear_particles(pp->main);
        screen_change_pending = uint8_t(change);
        remove_planet_object(1, n);
        screen_change_pending = 0;
        int flashes = 0;
        for (int i = 0; i < pp->main.count(); ++i) flashes += pp->main.at(i).kind == 4;
        EXPECT_EQ(flashes, change ? 0 : 1);
        EXPECT_EQ(debris_count(), change ? 0 : 24);
        clear_surface_effects(false);
    }
    release_battle_models();
    clear_particles(pp->main);
    surface_view_hooks = SurfaceViewHooks{};
}

} // namespace
