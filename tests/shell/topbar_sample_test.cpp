// The top bar on the sample game folder: its texts are there and fit their places, and the
// pictures of the colony and designer screens load.
#include "display/grafika.h"
#include "base/file.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/screen_state.h"
#include "base/strtab.h"
#include "shell/topbar.h"
#include "base/vocab.h"
#include "story/story.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

TEST(TopBarSample, TextsAndScreenPictures)
{
    ot2test::TempDir dir;
    ot2test::CatchFatalErrors catcher;
    ot2test::copy_tree(OT2_SAMPLE_DIR, dir.path());
    close_data_archives();
    clear_text_table();
    int old = LanguageId;
    LanguageId = 1;
    open_data_archives();
    load_game_texts();

    struct Entry {
        int section, entry;
        size_t room; // characters the strip has for it
    } entries[] = {
        {1, 1, 99}, {1, 2, 99}, {1, 3, 99}, {1, 4, 99}, {1, 5, 99}, {1, 6, 99}, {1, 7, 99},
        {2, 1, 54}, {2, 2, 48}, {2, 3, 40}, {3, 1, 30}, {3, 2, 8},  {3, 3, 30}, {3, 4, 30},
    };
    for (const Entry& e : entries) {
        std::string text = get_text(18, e.section, e.entry);
        EXPECT_FALSE(text.empty()) << e.section << " " << e.entry;
        EXPECT_LE(text.size(), e.room) << text;
    }
    EXPECT_NE(get_text(18, 2, 2).find("%d"), std::string::npos) << "the countdown's place";
    EXPECT_LT((get_text(18, 1, 8) + get_text(18, 1, 9)).size(), size_t(MOUSESZOVEGHOSSZ))
        << "the message line's tooltip";

    // A rebellion's banner replaces the strip's line on the colony screen only.
    load_start_up_string_tables();
    std::string banner = get_string_by_id(5, 8541);
    EXPECT_FALSE(banner.empty()) << "the rebellion banner's text";
    int old_screen = current_screen;
    int32_t old_banner = StoryAdat.RebellionBanner;
    StoryAdat.RebellionBanner = 1;
    current_screen = SCREEN_COLONY;
    EXPECT_EQ(new_message_text(), banner);
    current_screen = SCREEN_STARMAP;
    EXPECT_NE(new_message_text(), banner);
    StoryAdat.RebellionBanner = 0;
    current_screen = SCREEN_COLONY;
    EXPECT_NE(new_message_text(), banner);
    StoryAdat.RebellionBanner = old_banner;
    current_screen = old_screen;

    // Both pictures exist as their screens need them; no display is needed to read them.
    for (int screen : {3, 5}) {
        int slot = screen_pictures[screen][1];
        load_top_bar_pictures(screen);
        EXPECT_EQ(image_slots[slot].loaded, 1) << image_slots[slot].file_name;
        free_top_bar_pictures(screen);
        EXPECT_EQ(image_slots[slot].loaded, 0);
    }

    LanguageId = old;
    close_data_archives();
    clear_text_table();
    clear_string_table();
    load_static_text_lists();
}
