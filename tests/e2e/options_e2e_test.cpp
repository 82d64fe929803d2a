// The options screen of the real program in a headless single-player game: its own zones
// select slot 5, save the running game there under a typed name, and load it back.
#include "slot_game.h"

#include "gamestate/save.h"

#include <gtest/gtest.h>

namespace {

int count_of(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

} // namespace

TEST(OptionsEndToEnd, SavesIntoSlotFiveThroughTheScreenAndLoadsItBack)
{
    SlotGameRun run("startscreen=2\nnolog=0\nsinglelog=1\n");
    ASSERT_TRUE(run.ready()) << run.error();
    // Slot 5's row is y 179 to 190 of the list; Save sits at (452..529, 62..98), Load at (366..443, 62..98).
    auto r = run.run("1000 key Escape\n"
                     "1500 move 450 183\n"
                     "1550 down left\n"
                     "1600 up left\n"
                     "1700 move 491 80\n"
                     "1750 down left\n"
                     "1800 up left\n"
                     "1900 text Orbit Five\n"
                     "2000 key Return\n"
                     "3000 key Escape\n"
                     "3500 move 405 80\n"
                     "3550 down left\n"
                     "3600 up left\n"
                     "4500 close\n");
    EXPECT_EQ(r.exit_code, 0) << r.output;

    std::string saved = ot2test::read_file(run.game() + "/saves/save5.sav");
    SaveSlotHeader h;
    size_t used = 0;
    ASSERT_TRUE(parse_save_header(reinterpret_cast<const uint8_t*>(saved.data()), saved.size(), h, used))
        << save_error_text;
    EXPECT_STREQ(h.name, "Orbit Five");

    // One load from the command line, then the screen's save, then the screen's load.
    const std::string load_line = "LoadSaveVariables (LoadSaveMode=1) MPSAVE=0";
    const std::string save_line = "LoadSaveVariables (LoadSaveMode=2) MPSAVE=0";
    std::string multilog = ot2test::read_file(run.game() + "/multilog.!");
    EXPECT_EQ(count_of(multilog, load_line), 2) << multilog;
    ASSERT_NE(multilog.find(save_line), std::string::npos) << multilog;
    EXPECT_GT(multilog.rfind(load_line), multilog.find(save_line)) << multilog;
    // Leaving the screen stored the slot the player chose.
    EXPECT_NE(ot2test::read_file(run.file("registry.txt")).find("Save slot=5"), std::string::npos);
}

// The tooltip of the Save button stands right of the cursor, as every tooltip does: a text too
// long for the room left of the screen's edge is pushed back over the button it explains and
// the Load button beside it. The picture left of the cursor is the same before the tooltip
// shows and while it shows.
TEST(OptionsEndToEnd, TheSaveTooltipLeavesTheButtonsLeftOfTheCursorUncovered)
{
    SlotGameRun run("startscreen=2\nnolog=0\nsinglelog=1\n");
    ASSERT_TRUE(run.ready()) << run.error();
    // The screen has opened by 4 s; the tooltip shows once the cursor has rested 400 ms.
    auto r = run.run("1000 key Escape\n1500 move 450 183\n1550 down left\n1600 up left\n4000 move 491 80\n" +
                     screenshot_keys(4020) + screenshot_keys(4600) + "5000 close\n");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string before = run.shot(0), shown = run.shot(1);
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(shown.empty());
    // New bright pixels are the tooltip's letters (the buttons' panels only dim as their hover
    // glow fades): none left of the cursor, a line of them right of it.
    auto bright = [](uint32_t p) { return (p >> 16 & 255) + (p >> 8 & 255) + (p & 255) > 500; };
    int left = 0, right = 0;
    for (int y = 62; y <= 98; ++y)
        for (int x = 366; x <= 639; ++x)
            if (bright(shot_pixel(shown, x, y)) && !bright(shot_pixel(before, x, y))) (x < 491 ? left : right)++;
    EXPECT_GT(right, 50) << "the tooltip shows right of the cursor";
    EXPECT_EQ(left, 0) << "the tooltip covers the Load and Save buttons";
}
