// The help screen driven through its handlers on the sample folder's help: a click on another
// topic in the list opens it at its first line; the keys scroll nothing.
#include "display/ddutil.h"
#include "engine3d/models.h"
#include "engine3d/scene.h"
#include "helpscreen/help_screen.h"
#include "info/help.h"
#include "base/options.h"
#include "base/screen_state.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(HelpScreen, AnotherTopicOpensAtItsFirstLine)
{
    ASSERT_EQ(chdir(OT2_SAMPLE_DIR), 0);
    ASSERT_TRUE(set_display_mode(640, 480, 32));
    create_root_scene();
    register_help_screen();
    const ScreenHandlers* h = screen_handlers(SCREEN_HELP);
    ASSERT_TRUE(h && h->enter_load && h->render && h->leave);
    const uint8_t transitions = screen_transitions_enabled;
    screen_transitions_enabled = 0; // the panel is in at once
    remembered_topic = 0;
    previous_screen = SCREEN_STARMAP;
    current_screen = SCREEN_HELP;
    h->enter_load();
    ASSERT_EQ(current_topic, 0);
    ASSERT_GE(topic_count, 2);
    h->render(); // the first topic shown
    // The page scrolled down, then a click on the second topic: under the first and the first's
    // subtopics in the list.
    help_screen.first_line = 3;
    mouse_x = 40;
    mouse_y = 60 + 15 * (1 + help_topics[0].subtopic_count) + 3;
    mouse_button_down = mouse_left_down = 1;
    mouse_buttons_changed = 1;
    h->render();
    mouse_button_down = mouse_left_down = 0;
    mouse_buttons_changed = 0;
    EXPECT_EQ(current_topic, 1);
    ASSERT_GT(help_lines.size(), 4u) << "the second topic's page is longer than the old scroll line";
    EXPECT_EQ(help_screen.first_line, 0);

    // A right press on another topic opens nothing; a left press on the open topic brings its
    // page back to the top without a chosen subtopic.
    struct Press {
        const char* why;
        int topic_row;
        bool left;
        int topic_after;
    };
    const Press presses[] = {{"right button on topic 0", 0, false, 1}, {"left button on the open topic", 1, true, 1}};
    for (const Press& p : presses) {
        help_screen.first_line = 3;
        help_screen.chosen_subtopic = 0;
        mouse_y = 60 + 15 * p.topic_row + 3;
        mouse_button_down = 1;
        mouse_left_down = p.left;
        mouse_right_down = !p.left;
        mouse_buttons_changed = 1;
        h->render();
        mouse_button_down = mouse_left_down = mouse_right_down = 0;
        mouse_buttons_changed = 0;
        EXPECT_EQ(current_topic, p.topic_after) << p.why;
        EXPECT_EQ(help_screen.first_line, p.left ? 0 : 3) << p.why;
        EXPECT_EQ(help_screen.chosen_subtopic, p.left ? -1 : 0) << p.why;
    }

    // The page scrolls by its arrow zones and its bar only: the arrow keys reach no handler.
    help_screen.first_line = 3;
    help_screen.more_below = 1;
    for (int code : {0x26, 0x28}) {
        dispatch_key_to_screen(code, 0, true);
        dispatch_key_to_screen(code, 0, false);
        EXPECT_EQ(help_screen.first_line, 3) << "key " << code;
    }
    h->leave();
    screen_transitions_enabled = transitions;
    current_screen = previous_screen = 0;
    mouse_x = mouse_y = 0;
    reset_root_scene();
    free_model_cache();
}

} // namespace
