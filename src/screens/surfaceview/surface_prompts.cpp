// The colony screen's two small questions over the surface, demolish and repair: a title, for
// repair its price, and the confirm and cancel rows, answered when the left button comes up.
#include "surfaceview/surface_view.h"

#include <string>

#include "audio/sound.h"
#include "colony/colony.h"
#include "colony/colony_view.h"
#include "colonyscreen/colony_screen.h"
#include "display/grafika.h"
#include "gamestate/buildings.h"
#include "gamestate/commands.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "platform/crt_random.h"
#include "base/file.h"
#include "base/screen_state.h"

namespace {

constexpr int CONFIRM_Y = 435, CANCEL_Y = 449;

// The building the prompts act on: the selected one, else the first selected turret's; 0 none.
int prompt_building()
{
    const int P = current_planet;
    const int b = colony_action_building();
    if (!planet_in_table(P) || !Buildings[P] || b < 1 || b > BuildingCount[P] || Buildings[P][b].eTipus == 0) return 0;
    return b;
}

// Title (and second line) at the prompt's corner, then the two answers centred below; returns
// the width in characters, which the colony screen's frame takes.
int draw_prompt(int x, int y, const std::string& title, const std::string& second)
{
    const int n = int(title.size()) + 2;
    draw_text(title.c_str(), x, y + 3, n, 2, 5, 2);
    if (!second.empty()) draw_text(second.c_str(), x, y + 15, n, 2, 5, 2);
    const std::string confirm = get_text(3, 4, 2), cancel = get_text(3, 4, 3);
    draw_text(confirm.c_str(), x + 3 * n, CONFIRM_Y, n, 3, 7, prompt_row_hovered(x, n, CONFIRM_Y) ? 2 : 1);
    draw_text(cancel.c_str(), x + 3 * n, CANCEL_Y, n, 3, 7, prompt_row_hovered(x, n, CANCEL_Y) ? 2 : 1);
    return n;
}

} // namespace

bool prompt_row_hovered(int x, int width, int row_y)
{
    return mouse_x > x && mouse_x < x + 6 * width && mouse_y >= row_y - 1 && mouse_y <= row_y + 11;
}

void draw_demolish_prompt()
{
    colony_screen.demolish_label_length = draw_prompt(239, 420, get_text(3, 4, 1), "");
}

void draw_repair_prompt()
{
    std::string price = get_text(3, 4, 5);
    if (const int b = prompt_building()) price += std::to_string(immediate_repair_cost(EN, current_planet, b));
    colony_screen.repair_label_length = draw_prompt(222, 408, get_text(3, 4, 4), price);
}

void demolish_selected_building()
{
    colony_screen.DemolishBandOpen = false;
    if (!prompt_row_hovered(239, colony_screen.demolish_label_length, CONFIRM_Y)) return;
    const int b = prompt_building();
    if (b == 0) return;
    int32_t planet = current_planet, building = b;
    Multi_Send(CMD_DEMOLISH, EN, {cmd_field(planet), cmd_field(building)});
    colony_screen.last_demolished = b;
    SelectedBuilding = 0;
    play_sound_cue(ground_war_cues[13 + platform::crt_rand() % 4], false);
}
