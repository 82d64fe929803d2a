// The caret boxes of the menu: the dialog fields' caret after the centred text, and the caret
// that follows the typed campaign description.
#include "display/grafika.h"
#include "menu/menu_state.h"
#include "net/lan.h"
#include "platform/events.h"
#include "shell/keys.h"
#include "shell/main.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct CaretFixture : ::testing::Test {
    CaretFixture()
    {
        lan_endpoints = LanEndpoints{0, "127.0.0.1", 9}; // the join dialog's search stays off port 5202
        menu = MainMenuState{};
        campaign = CampaignState{};
        current_screen = SCREEN_MAINMENU;
        screen_change_pending = screen_entering = 0;
        requested_screen = 0;
        clear_key_queue();
        blink_200 = 1;
    }
    ~CaretFixture() override
    {
        close_info_socket(0);
        lan_endpoints = LanEndpoints{};
        text_input_active = 0;
        text_input_buffer = nullptr;
        blink_200 = 0;
        clear_key_queue();
    }
    static void key(int code)
    {
        put_key_event(code, KEY_DOWN);
        process_key_events();
    }
    static void type(const std::string& text)
    {
        for (char c : text) put_key_event(static_cast<unsigned char>(c), KEY_CHAR);
        process_key_events();
    }
};

// Types the whole description, stepping past the last character.
void type_all(Typewriter& t)
{
    for (int i = 0; i < 20000 && t.remaining > 0; ++i) step_campaign_text(t, false);
}

} // namespace

TEST_F(CaretFixture, FieldCaretBlinksAfterTheCentredTextAndFollowsTheEditing)
{
    const int adv = font_sizes[3].advance, height = font_sizes[3].height;
    std::snprintf(menu.join_address, sizeof menu.join_address, "%s", "");
    clicked_local_zone = 6; // the join dialog: field 151, 40 wide at (160, 220), size 3
    handle_main_menu_click();
    ASSERT_TRUE(text_input_active);
    ASSERT_EQ(text_input_purpose, 151);

    CaretBox box{};
    ASSERT_TRUE(menu_field_caret(box));
    // Empty: the caret stands in the middle of the field, on the text's line 9 above the field.
    EXPECT_EQ(box.x, 160 + 20 * adv);
    EXPECT_EQ(box.y, 211);
    EXPECT_EQ(box.w, adv);
    EXPECT_EQ(box.h, height);
    blink_200 = 0;
    EXPECT_FALSE(menu_field_caret(box));
    blink_200 = 1;

    // "10.0.0.7" centred in 40: its left edge is 16 cells in; the caret sits after it.
    type("10.0.0.7");
    ASSERT_STREQ(menu.join_address, "10.0.0.7");
    ASSERT_TRUE(menu_field_caret(box));
    const int left = 160 + (32 * adv) / 2;
    EXPECT_EQ(box.x, left + 8 * adv);

    struct Step {
        int key;
        int cursor; // characters before the caret
        int length;
    } steps[] = {{platform::VK_LEFT, 7, 8}, {platform::VK_HOME, 0, 8}, {platform::VK_DELETE, 0, 7},
                 {platform::VK_END, 7, 7},  {platform::VK_BACK, 6, 6}, {platform::VK_RIGHT, 6, 6}};
    for (const Step& s : steps) {
        key(s.key);
        ASSERT_EQ(static_cast<int>(std::strlen(menu.join_address)), s.length) << s.key;
        ASSERT_TRUE(menu_field_caret(box));
        const int text_left = 160 + ((40 - s.length) * adv) / 2;
        EXPECT_EQ(box.x, text_left + s.cursor * adv) << s.key;
    }

    // The high-score name field (153) stands on its own line; another screen's field has no menu caret.
    text_input_purpose = 153;
    text_input_y = 223;
    ASSERT_TRUE(menu_field_caret(box));
    EXPECT_EQ(box.y, 223);
    text_input_purpose = 131;
    EXPECT_FALSE(menu_field_caret(box));
    text_input_purpose = 151;
    text_input_active = 0;
    EXPECT_FALSE(menu_field_caret(box));
}

TEST_F(CaretFixture, DescriptionCaretRidesTheLettersThenBlinksWhenTheTextIsDone)
{
    campaign.campaign_mode = 1;
    campaign.described_campaign = 0;
    Typewriter& t = campaign.typewriter;
    reset_typewriter(t, "ab cd");
    const int w = font_sizes[4].advance, h = font_sizes[4].height;

    CaretBox box{};
    // Nothing typed yet: the cell before the cursor is blank (the row above).
    EXPECT_FALSE(campaign_text_caret(box));
    step_campaign_text(t, false);
    step_campaign_text(t, false); // "a"
    ASSERT_EQ(t.column, 1);
    ASSERT_TRUE(campaign_text_caret(box));
    // The row "a" is centred: offset (49 - 0) * w / 2; the caret stands in column 1, half a cell wide.
    const int x0 = (640 - 50 * w) / 2;
    EXPECT_EQ(box.x, x0 + (49 * w) / 2 + w);
    EXPECT_EQ(box.y, static_cast<int>(410 - (1.0f / 50) * (h + 2)) + 4 * (h + 2));
    EXPECT_EQ(box.w, w / 2);
    EXPECT_EQ(box.h, h);

    // While typing, the blink does not matter; after a blank the caret waits for the next word.
    blink_200 = 0;
    for (int i = 0; i < 4; ++i) step_campaign_text(t, false); // "b", " "
    ASSERT_EQ(t.column, 3);
    EXPECT_FALSE(campaign_text_caret(box));
    step_campaign_text(t, false);
    step_campaign_text(t, false); // "c"
    ASSERT_TRUE(campaign_text_caret(box));
    EXPECT_EQ(box.x, x0 + ((49 - 3) * w) / 2 + 4 * w);

    // Done: it blinks at the end of the text.
    type_all(t);
    ASSERT_EQ(t.remaining, 0);
    EXPECT_FALSE(campaign_text_caret(box));
    blink_200 = 1;
    ASSERT_TRUE(campaign_text_caret(box));
    EXPECT_EQ(box.x, x0 + ((49 - 4) * w) / 2 + 5 * w);

    // Hidden while the difficulty ring is shown, the items close, or a start is requested.
    for (uint8_t CampaignState::*flag : {&CampaignState::difficulty_ring_shown, &CampaignState::campaign_closing,
                                         &CampaignState::campaign_start_requested}) {
        campaign.*flag = 1;
        EXPECT_FALSE(campaign_text_caret(box));
        campaign.*flag = 0;
    }
}

TEST_F(CaretFixture, DescriptionCaretAfterAFullRowLooksAtTheRowAbove)
{
    campaign.campaign_mode = 1;
    campaign.described_campaign = 1;
    Typewriter& t = campaign.typewriter;
    // Fifty letters fill the row; the scroll leaves the cursor at column 0 of an empty last row.
    reset_typewriter(t, std::string(50, 'x') + "yz");
    for (int i = 0; i < 100; ++i) step_campaign_text(t, false);
    ASSERT_EQ(t.column, 0);
    ASSERT_GT(t.remaining, 0);
    blink_200 = 0;
    CaretBox box{};
    EXPECT_TRUE(campaign_text_caret(box));
    // After a blank that ended a row, it waits.
    reset_typewriter(t, std::string(49, 'x') + " yz");
    for (int i = 0; i < 100; ++i) step_campaign_text(t, false);
    ASSERT_EQ(t.column, 0);
    ASSERT_EQ(t.cells[TYPEWRITER_ROWS - 2][TYPEWRITER_COLUMNS - 1], ' ');
    EXPECT_FALSE(campaign_text_caret(box));
}
