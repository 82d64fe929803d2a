// The custom game's settings in the sample's wording and font: every value and label stays
// inside its box, whatever the arrows set.
#include "../display/sample_font_display.h"

#include "menu/mainmenu.h"
#include "menu/menu_state.h"
#include "menu/scenarios.h"
#include "shell/main.h"
#include "base/file.h"
#include "base/routines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A box of the panel and the top rows of the texts it holds (five rows each, font size 1).
struct Box {
    const char* what;
    int x, y, w, h;
    int text_rows[2];
};
constexpr Box BOXES[] = {
    {"computer players", 39, 427, 70, 15, {433, -1}},
    {"difficulty", 114, 410, 70, 32, {417, 433}},
    {"planets", 189, 410, 70, 32, {417, 433}},
    {"technology", 264, 410, 70, 32, {417, 433}},
    {"money", 339, 410, 70, 32, {417, 433}},
    {"starting planets", 114, 345, 70, 40, {352, 368}},
};

// A lit pixel of a text's rows on the box's right border or in the gap to the next box.
int text_past_the_border(const Box& b)
{
    int n = 0;
    for (int top : b.text_rows)
        for (int y = top; top >= 0 && y < top + 5; ++y)
            for (int x = b.x + b.w - 1; x < b.x + b.w + 5; ++x) n += TestDisplay::px(x, y) != 0;
    return n;
}

void press(int zone)
{
    clicked_local_zone = zone;
    mouse_pressed = 1;
    handle_main_menu_click();
    mouse_pressed = 0;
}

} // namespace

TEST(CustomSettingsText, EveryValueAndLabelStaysInItsBox)
{
    SampleFontDisplay sample;
    ASSERT_TRUE(sample.display.ok);
    read_game_text_files();
    load_menu_texts();
    scenario_list.entries.clear();
    scenario_list.entries.push_back(std::make_unique<ScenarioEntry>());
    scenario_list.entries[0]->skirmish = 1;
    menu = MainMenuState{};
    menu.scenario_panel_open = 1;
    menu.scenario_panel_fade = 100;
    current_screen = SCREEN_MAINMENU;
    // Each setting from its lowest value up by its arrow, the others as the panel presets them.
    for (const CustomSettingRow& r : custom_setting_rows) {
        scenario_panel = ScenarioPanelState{};
        scenario_panel.picture_fade = 100;
        scenario_panel.*r.value = r.low;
        for (int v = r.low; v <= r.high; ++v) {
            TestDisplay::clear(0);
            draw_menu_texts(0);
            for (const Box& b : BOXES)
                EXPECT_EQ(text_past_the_border(b), 0) << b.what << " with value " << v << " of zone " << r.down_zone;
            press(r.down_zone + 1);
        }
    }
    scenario_panel = ScenarioPanelState{};
    menu = MainMenuState{};
    scenario_list.entries.clear();
    clicked_local_zone = 0;
    clear_text_table();
}
