// The real program on the sample's slot 6 at speed 3: a computer fleet meets the player's few
// ships, too few for the formations, and the battle waits paused for its start. Its last button
// must say so: "Start battle", in word and picture, not the retreat button's.
#include "slot_game.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

int count_pixels(const std::string& frame, int x0, int y0, int x1, int y1, bool (*wanted)(uint32_t))
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += wanted(shot_pixel(frame, x, y));
    return n;
}

bool light_text(uint32_t p) { return (p >> 16 & 255) > 200 && (p >> 8 & 255) > 200 && (p & 255) > 200; }
// The tooltip's box: (0, 10, 30) nearly opaque; the battle view around it is lighter and greyer.
bool tooltip_box(uint32_t p)
{
    const int r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
    return r <= 8 && g >= 4 && g <= 20 && b >= 24 && b <= 40;
}
// The formation picture's brown and gold; the weapon-group icons are blue and grey.
bool gold(uint32_t p)
{
    const int r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
    return r > b + 40 && g > b + 30;
}

// Speed 3 from the start; about 100 s later the battle has flown in and waits. The pointer rests
// on the last button (its tooltip then stands left of it), a picture, and a click there.
TEST(BattleStartEndToEnd, ABattleWithoutFormationsOffersStartBattleOnItsLastButton)
{
    const SlotGameRun run("nolog=0\nsinglelog=1\n", SampleSlot{6});
    ASSERT_TRUE(run.ready()) << run.error();
    const auto r = run.run("1500 key 3\n100000 move 620 443\n" + screenshot_keys(100500, 40) +
                           "101000 down left\n101040 up left\n101500 move 300 200\n" + screenshot_keys(110000, 40) +
                           "111000 close\n",
                           40);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string syslog = ot2test::read_file(run.game() + "/syslog.!");
    ASSERT_NE(syslog.find("spacewar belep"), std::string::npos) << "no battle flew in\n" << syslog;
    if (const char* keep = std::getenv("OT2_KEEP_FRAMES"))
        for (int i = 0; i < 2; ++i) ot2test::write_file(std::string(keep) + "/start" + std::to_string(i) + ".bmp", run.shot(i));
    const std::string waiting = run.shot(0), running = run.shot(1);
    ASSERT_EQ(waiting.size(), 921656u);
    // "Start battle" is five letters longer than "Retreat": its tooltip begins some 30 pixels
    // further left, where "Retreat" leaves the view dark.
    EXPECT_GT(count_pixels(waiting, 560, 444, 594, 457, light_text), 20) << "the tooltip is not \"Start battle\"";
    // It stands on its box, as on every screen, not on the battle view alone.
    EXPECT_GT(count_pixels(waiting, 560, 443, 598, 456, tooltip_box), 150) << "the tooltip has no box";
    // The button wears the formation picture's start face (brown and gold), not the retreat icon.
    EXPECT_GT(count_pixels(waiting, 600, 423, 640, 463, gold), 40) << "the button shows the retreat icon";
    // The click started the battle: the last button is the retreat button again, in its own icon.
    ASSERT_EQ(running.size(), 921656u);
    EXPECT_LT(count_pixels(running, 600, 423, 640, 463, gold), 40) << "still the start face after the start";
}

} // namespace
