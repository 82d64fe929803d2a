// Where the menu's dialogs put their texts on the screen: the edited address centred in its
// field and the error box's OK centred on its button.
#include "../display/display_support.h"

#include "menu/menu_state.h"
#include "net/lan.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "base/routines.h"
#include "base/vocab.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class DialogText : public ::testing::Test {
protected:
    void SetUp() override
    {
        write_font_picture(dir.file("screen/CHARSET.BMP"), [](int) { return 0xF8F8F8u; });
        ASSERT_TRUE(display.ok);
        LanguageId = 0;
        glyph_map_built = false;
        clip_rect = ClipRect{0, 639, 0, 479};
        menu = MainMenuState{};
        current_screen = SCREEN_MAINMENU;
        blink_200 = 0;
        lan_endpoints = LanEndpoints{0, "127.0.0.1", 9}; // the join dialog's search stays off port 5202
        TestDisplay::clear(0);
    }
    void TearDown() override
    {
        unload_image(84);
        release_image_tile(&font_tile);
        glyph_map_built = false;
        text_input_active = 0;
        text_input_buffer = nullptr;
        menu = MainMenuState{};
        close_info_socket(0);
        lan_endpoints = LanEndpoints{};
    }
    // The first and last lit columns of a pixel row; -1 when nothing is lit.
    static std::pair<int, int> lit_span(int y)
    {
        int first = -1, last = -1;
        for (int x = 0; x < 640; ++x)
            if (TestDisplay::px(x, y) != 0) {
                if (first < 0) first = x;
                last = x;
            }
        return {first, last};
    }

    ot2test::TempDir dir;
    TestDisplay display{640, 480, 32};
};

} // namespace

TEST_F(DialogText, EditedAddressStandsCentredInItsField)
{
    const int adv = font_sizes[3].advance;
    std::snprintf(menu.join_address, sizeof menu.join_address, "10.0.0.7");
    clicked_local_zone = 6; // field 151: 40 characters from x 160, the text 9 above y 220
    handle_main_menu_click();
    ASSERT_TRUE(text_input_active);
    draw_menu_texts(0);
    const auto span = lit_span(213);
    EXPECT_EQ(span.first, 160 + (32 * adv) / 2);
    EXPECT_EQ(span.second, 160 + (32 * adv) / 2 + 8 * adv - 1);
}

TEST_F(DialogText, ErrorBoxOkStandsCentredOnItsButton)
{
    menu.error_box_open = 1;
    draw_menu_error_box(0);
    const auto span = lit_span(231);
    const int adv = font_sizes[3].advance;
    EXPECT_EQ(span.first, 320 - adv);
    EXPECT_EQ(span.second, 320 + adv - 1);
}
