// The demonstration's guide: how long a leave step waits for it, and that outside the
// demonstration it changes nothing.
#include "info/tutorial.h"
#include "base/screen_state.h"
#include "base/switches.h"
#include "tutorialguide/tutorial_guide.h"
#include "display/ddutil.h"
#include "engine3d/models.h"
#include "engine3d/scene.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

struct DemoMode {
    DemoMode() { demo_mode = 1; }
    ~DemoMode()
    {
        demo_mode = 0;
        tutorial_guide_mode = 0;
        tutorial.guide_picture[0] = 0;
    }
};

TEST(TutorialGuide, TheLastPicturesAreHeldTenFramesAfterTheClosingOthersThree)
{
    struct Case {
        const char* picture;
        int frames;
    };
    const Case cases[] = {
        {"19_coming_soon.bmp", 10},
        {"18_zr2.bmp", 10},
        {"01_starmap.bmp", 3},
        {"19_COMING_SOON.bmp", 3}, // compared exactly
        {"", 3},
    };
    for (const Case& c : cases) {
        DemoMode demo;
        std::snprintf(tutorial.guide_picture, sizeof tutorial.guide_picture, "%s", c.picture);
        tutorial_guide_mode = 2;
        tutorial_guide_closing = 0.1f; // the closing animation still runs: no frame counts
        step_tutorial_guide_frame();
        tutorial_guide_closing = 0;
        int frames = 0;
        while (tutorial_guide_mode == 2 && frames < 50) {
            step_tutorial_guide_frame();
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << c.picture;
        EXPECT_EQ(tutorial_guide_mode, 3) << c.picture;
    }
}

// The closing model runs its animation forwards: frame 38 minus what remains of the closing,
// from 0 when the closing starts to 38 at its end.
TEST(TutorialGuide, TheClosingAnimationRunsForwards)
{
    ASSERT_EQ(chdir(OT2_SAMPLE_DIR), 0);
    ASSERT_TRUE(set_display_mode(640, 480, 32));
    create_root_scene();
    DemoMode demo;
    previous_screen = SCREEN_STARMAP;
    current_screen = SCREEN_OPTIONS;
    tutorial_guide_mode = 2;
    show_tutorial_guide();
    ASSERT_GT(scene_root->hanybox(), 0);
    const BoxHandle closing{scene_root, scene_root->hanybox() - 1}; // the model just placed
    ASSERT_TRUE(box_of(closing));
    EXPECT_EQ(tutorial_guide_closing, 38.0f);
    const struct {
        float remaining;
        int frame; // 8.8 fixed point
    } steps[] = {{38, 0}, {37.8f, 51}, {30, 8 * 256}, {9.5f, 28 * 256 + 128}, {0, 38 * 256}};
    for (const auto& s : steps) {
        tutorial_guide_closing = s.remaining;
        step_tutorial_guide_frame();
        EXPECT_EQ(box_of(closing)->frame, s.frame) << s.remaining;
    }
    tutorial_guide_closing = 0;
    previous_screen = current_screen = 0;
    reset_root_scene();
    free_model_cache();
}

TEST(TutorialGuide, OutsideTheDemonstrationNothingChanges)
{
    demo_mode = 0;
    mouse_x = 100, mouse_y = 90;
    tutorial_guide_mode = 1;
    tutorial_guide_opening = 7;
    show_tutorial_guide();
    open_tutorial_guide(true);
    EXPECT_EQ(mouse_x, 100);
    EXPECT_EQ(mouse_y, 90);
    EXPECT_EQ(tutorial_guide_opening, 7);
    tutorial_guide_mode = 2;
    tutorial_guide_closing = 0;
    step_tutorial_guide_frame();
    close_tutorial_guide(SCREEN_STARMAP);
    EXPECT_EQ(tutorial_guide_mode, 2) << "no frame counted, no wait";
    tutorial_guide_mode = 0;
}

} // namespace

namespace {

// Leaving the colony, the closing model belongs to the building panel's inset: it shows only
// while the inset is drawn; the opening model shows only outside it, until it has opened.
TEST(TutorialGuide, OnTheColonyScreenTheModelsKeepToTheirPasses)
{
    ASSERT_EQ(chdir(OT2_SAMPLE_DIR), 0);
    ASSERT_TRUE(set_display_mode(640, 480, 32));
    create_root_scene();
    DemoMode demo;
    current_screen = previous_screen = SCREEN_COLONY;
    tutorial_guide_mode = 1;
    show_tutorial_guide();
    ASSERT_GT(scene_root->hanybox(), 0);
    const BoxHandle opening{scene_root, scene_root->hanybox() - 1};
    tutorial_guide_mode = 2;
    show_tutorial_guide();
    const BoxHandle closing{scene_root, scene_root->hanybox() - 1};
    ASSERT_TRUE(box_of(opening) && box_of(closing));
    ASSERT_NE(box_of(opening), box_of(closing));
    struct Pass {
        bool inset;
        int mode;
        bool opening_shown, closing_shown;
    };
    const Pass passes[] = {
        {false, 2, true, false},
        {true, 2, false, true},
        {false, 3, false, false},
        {true, 3, false, true},
    };
    for (const Pass& p : passes) {
        tutorial_guide_mode = p.mode;
        set_tutorial_guide_pass(p.inset);
        EXPECT_EQ(box_of(opening)->hidden == 0, p.opening_shown) << "inset " << p.inset << " mode " << p.mode;
        EXPECT_EQ(box_of(closing)->hidden == 0, p.closing_shown) << "inset " << p.inset << " mode " << p.mode;
    }
    tutorial_guide_closing = 0;
    previous_screen = current_screen = 0;
    reset_root_scene();
    free_model_cache();
}

} // namespace
