// The research screen's handlers: enter and leave, hot zones, the run step, the keys and the
// selection, and the research commands it queues.
#include "researchscreen/research_screen.h"

#include "audio/sound.h"
#include "display/blend.h"
#include "display/grafika.h"
#include "engine3d/screen_layers.h"
#include "gamestate/commands.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/research.h"
#include "info/tutorial.h"
#include "platform/events.h"
#include "base/file.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/options.h"
#include "shell/topbar.h"
#include "tutorialguide/tutorial_guide.h"

#include <cstdio>
#include <cstring>

// Runs the research screen: it turns clicks and keys into a selected category and invention,
// queues commands that start or stop research or toggle double money, and plays the opening and
// closing animations. Mouse and keyboard end in the same select functions, which keep
// ResearchTerulet (category), ResearchMezo (row) and ResearchTalalmany (invention number) in step.
// Five of the twelve categories sit on a turning wheel, so their mask colours change with each
// turn and their zones must be defined again. enter_research_screen loads what
// leave_research_screen later releases, and wheel_front_category carries the wheel's front
// category from one visit to the next.
ResearchScreenState research_screen;
char research_category_names[RESEARCH_CATEGORIES + 1][30] = {};

namespace {

ResearchScreenState& rs = research_screen;

constexpr float QUARTER_PI = 0.7854f;

// Row 0 is a filler so that a category number indexes the table directly. The zones of rows 1 to
// 12 cover 5 to 16 once each and the rings cover 0 to 11 once each. The lookups below and the
// modulo 12 stepping of the Page keys depend on that.
struct CategoryRow {
    int zone, button, marker_x, marker_y, ring, tooltip;
};
// Categories 1..12: the zone that selects it, its button and marker (categories 1 to 5 take
// theirs from the wheel), its place in the Page Up / Page Down ring and its tooltip entry.
constexpr CategoryRow CATEGORIES[RESEARCH_CATEGORIES + 1] = {
    {0, 0, 0, 0, 0, 0},         {12, 0, 322, 353, 3, 5},    {16, 0, 322, 353, 6, 2},
    {9, 0, 322, 353, 2, 1},     {11, 0, 322, 353, 5, 3},    {5, 0, 322, 353, 4, 4},
    {6, 301, 492, 370, 8, 9},   {10, 303, 493, 456, 10, 12}, {8, 302, 536, 414, 11, 11},
    {7, 304, 448, 409, 9, 10},  {14, 1, 150, 370, 0, 14},   {15, 3, 150, 458, 1, 15},
    {13, 106, 320, 411, 7, 13},
};
// Mask colour of each wheel position, front first. The colours belong to the places, not to the
// categories: after a turn a category takes the colour of the place it has moved to.
constexpr int WHEEL_POSITION_COLOURS[RESEARCH_WHEEL_POSITIONS] = {9, 16, 11, 5, 12};
// Category and button at each position before any turn. In this state a category's mask colour
// equals its zone number, for example category 3 at the front has colour 9 and zone 9.
constexpr ResearchWheelPosition WHEEL_START[RESEARCH_WHEEL_POSITIONS] = {
    {3, 100}, {2, 102}, {4, 103}, {5, 104}, {1, 105}};

SoundCue screen_cues[4];

// Rebuilds the cue records from scratch with all handles at -1, so handles from an earlier visit
// are gone before load_screen_cues fills the array again.
void make_cues()
{
    const struct {
        const char* file;
        int volume;
    } cues[4] = {{"screens/research/screen01.wav", 70},
                 {"screens/research/screen17.wav", 100},
                 {"screens/research/scrn17h.wav", 100},
                 {"screens/research/scrn01ki.wav", 70}};
    for (int i = 0; i < 4; ++i) {
        SoundCue& c = screen_cues[i];
        c = SoundCue{};
        std::snprintf(c.file, sizeof c.file, "%s", cues[i].file);
        c.handle = c.duplicate1 = c.duplicate2 = -1;
        c.volume = cues[i].volume;
        c.preload = 1;
    }
}

// True only while the button is down and its state has just changed, so a button that is merely
// held does not count.
bool button_went_down() { return mouse_button_down && mouse_buttons_changed; }

// An entry of 0 gives the zone an empty tooltip; other entries are looked up in the screen's
// tooltip texts.
void define_zone(int n, int key, int x, int y, int w, int h, int entry, int kind, int flags)
{
    std::string tip = entry > 0 ? zone_tooltip_text(4, 1, entry) : std::string();
    define_mouse_zone(n, key, x, y, w, h, tip.c_str(), kind, flags);
}

// Ties the five wheel categories to the mask colours of their current positions. It must run after
// each turn, or a click would select the category that stood there before.
void define_wheel_zones()
{
    for (int c = 1; c <= 5; ++c)
        define_zone(CATEGORIES[c].zone, rs.wheel_colour[c], 10, 377, 55, 23, CATEGORIES[c].tooltip, 1, 1);
}

// Toggles the switch on screen at once and queues the command without waiting for its result. The
// switch gets the new state before double_money_shown is flipped, hence the negation.
void queue_double_money()
{
    play_cue(0);
    set_double_money_switch(!rs.double_money_shown);
    rs.double_money_shown = rs.double_money_shown ? 0 : 1;
    Multi_Send(CMD_RESEARCH_URGENT, EN, {});
}

// Inventions are numbered through all categories, RESEARCH_LIST_ROWS to a category, so row 1 of
// category 2 is number RESEARCH_LIST_ROWS + 1. The row is also remembered for the next visit to
// the category.
void select_position(int position)
{
    category_list_position[ResearchTerulet] = position;
    ResearchMezo = position;
    ResearchTalalmany = (ResearchTerulet - 1) * RESEARCH_LIST_ROWS + position;
    select_research_list_position(position);
}

// Walks from `from` towards `limit`, both included, and selects the first visible row, skipping
// hidden ones. If none is found the selection stays as it was.
void move_in_list(int from, int step, int limit)
{
    // -1 means the category has no selected row, so there is nothing to move from.
    if (ResearchMezo == -1) return;
    for (int p = from; step > 0 ? p <= limit : p >= limit; p += step)
        if (invention_visible((ResearchTerulet - 1) * RESEARCH_LIST_ROWS + p)) {
            select_position(p);
            return;
        }
}

// A remembered position moves forward to the first shown invention at or after it; -1 when
// the category shows none.
void settle_list_positions()
{
    for (int c = 1; c <= RESEARCH_CATEGORIES; ++c) {
        // A category without a remembered row is searched from row 1 again, since inventions may
        // have become visible in the meantime.
        int from = category_list_position[c] == -1 ? 1 : category_list_position[c];
        int found = -1;
        for (int p = from; p <= RESEARCH_LIST_ROWS && found == -1; ++p)
            if (invention_visible((c - 1) * RESEARCH_LIST_ROWS + p)) found = p;
        category_list_position[c] = found;
    }
}

} // namespace

void play_research_cue(int i)
{
    if (i >= 0 && i < 4) play_sound_cue(screen_cues[i], false);
}

// The range test and local_empire_ok come first because the last test indexes by n and EN.
bool invention_visible(int n)
{
    return n >= 1 && n <= INVENTIONS && local_empire_ok() && Talalmanyok[n].rProjectAllapot[EN] >= STATE_PREREQUISITE_SEEN;
}

// Research can start only if the empire develops nothing now, a row is selected, the invention is
// in the available state and the labs allow it. Both the Start button's zone and the command
// itself rely on this test.
bool research_start_allowed()
{
    if (!local_empire_ok() || ResearchAktFejlesztett[EN] != 0 || ResearchMezo == -1) return false;
    int n = ResearchTalalmany;
    if (n < 1 || n > INVENTIONS || Talalmanyok[n].rProjectAllapot[EN] != STATE_AVAILABLE) return false;
    return labs_allow_research(EN, Talalmanyok[n]);
}

// Inverse of research_ring_index. An index outside 0 to 11 gives category 3, whose ring place is
// 2, and that is also the fallback of the other function.
int research_ring_category(int index)
{
    for (int c = 1; c <= RESEARCH_CATEGORIES; ++c)
        if (CATEGORIES[c].ring == index) return c;
    return 3;
}

int research_ring_index(int category)
{
    return category >= 1 && category <= RESEARCH_CATEGORIES ? CATEGORIES[category].ring : 2;
}

int research_category_zone(int category)
{
    return category >= 1 && category <= RESEARCH_CATEGORIES ? CATEGORIES[category].zone : 0;
}

// Returns 0 for a zone that selects no category; select_research_category ignores that value.
int research_zone_category(int zone)
{
    for (int c = 1; c <= RESEARCH_CATEGORIES; ++c)
        if (CATEGORIES[c].zone == zone) return c;
    return 0;
}

// Gives the colour that stands for a zone in the mask image. Wheel categories use the colour of
// their present position, the other categories their own zone number, and zones 1 and 4 the fixed
// colours 17 and 18, the same keys define_research_hot_zones passes. Other zones give 0.
int research_zone_mask_colour(int zone)
{
    int c = research_zone_category(zone);
    if (c == 0) return zone == 1 ? 17 : zone == 4 ? 18 : 0;
    return c <= 5 ? rs.wheel_colour[c] : zone;
}

// Puts positions and colours back together, because wheel_colour is derived from the wheel and the
// two must agree.
void restore_category_wheel()
{
    for (int p = 0; p < RESEARCH_WHEEL_POSITIONS; ++p) {
        rs.wheel[p] = WHEEL_START[p];
        rs.wheel_colour[WHEEL_START[p].category] = WHEEL_POSITION_COLOURS[p];
    }
}

// Each step moves every entry one place on and brings the last to the front: 3 2 4 5 1 becomes 1 3
// 2 4 5. Buttons travel with their categories, while the colours are dealt out again by position
// at the end.
void rotate_category_wheel(int n)
{
    for (int i = 0; i < n; ++i) {
        ResearchWheelPosition last = rs.wheel[4];
        for (int p = 4; p > 0; --p) rs.wheel[p] = rs.wheel[p - 1];
        rs.wheel[0] = last;
    }
    for (int p = 0; p < RESEARCH_WHEEL_POSITIONS; ++p) rs.wheel_colour[rs.wheel[p].category] = WHEEL_POSITION_COLOURS[p];
}

// Brings a category to the front. From position p it takes 5 - p steps: category 5 at position 3
// needs two, and the wheel's target advances by 20 within its cycle of 50.
void select_wheel_category(int category)
{
    // p stays 0 when the category is already in front, and then nothing turns.
    int p = 0;
    for (int i = 4; i >= 1; --i)
        if (rs.wheel[i].category == category) p = i;
    rs.wheel_backwards = p == 1 || p == 2;
    // The button is read before the rotation, as p is only valid for the old arrangement.
    rs.pressed_button = rs.wheel[p].button;
    rs.marker_x = 322, rs.marker_y = 353;
    if (p != 0) {
        rotate_category_wheel(5 - p);
        rs.wheel_target = (rs.wheel_target + (5 - p) * 10) % 50;
    }
    // Other screens can get here through research_screen_select, and their mouse zones must not be
    // overwritten.
    if (current_screen == SCREEN_RESEARCH) define_wheel_zones();
    if (rs.screen_opened) play_cue(0);
}

// Selects a category and returns to the row remembered for it. Without a visible row, ResearchMezo
// is -1 and the invention number becomes 0, which the start and visibility tests reject.
void select_research_category(int category)
{
    if (category < 1 || category > RESEARCH_CATEGORIES) return;
    rs.press_requested = 1;
    ResearchTerulet = category;
    rs.ring_index = research_ring_index(category);
    if (category <= 5) {
        select_wheel_category(category);
    } else {
        rs.pressed_button = CATEGORIES[category].button;
        rs.marker_x = CATEGORIES[category].marker_x, rs.marker_y = CATEGORIES[category].marker_y;
    }
    ResearchMezo = category_list_position[category];
    ResearchTalalmany = ResearchMezo == -1 ? 0 : (category - 1) * RESEARCH_LIST_ROWS + ResearchMezo;
}

// Selects an invention by number and works out its category and row from it. It can also be called
// while another screen is open, to prepare what the research screen will show.
void research_screen_select(int invention)
{
    if (invention < 1 || invention > INVENTIONS) return;
    // Taken before ResearchTerulet changes, so it still holds the category selected until now.
    rs.drawn_category = ResearchTerulet;
    int c = (invention - 1) / RESEARCH_LIST_ROWS + 1;
    rs.press_requested = 1;
    if (c <= 5) {
        select_wheel_category(c);
    } else {
        rs.pressed_button = CATEGORIES[c].button;
        rs.marker_x = CATEGORIES[c].marker_x, rs.marker_y = CATEGORIES[c].marker_y;
    }
    ResearchTalalmany = invention;
    ResearchTerulet = c;
    rs.ring_index = research_ring_index(c);
    ResearchMezo = invention - (c - 1) * RESEARCH_LIST_ROWS;
    category_list_position[c] = ResearchMezo;
    // Away from the research screen no button press should be played, and the front category is
    // stored because enter_research_screen rebuilds the wheel from wheel_front_category.
    if (current_screen != SCREEN_RESEARCH) {
        rs.press_requested = 0;
        wheel_front_category = rs.wheel[0].category;
    }
}

// One button does both jobs: it starts the selected invention if that is allowed, otherwise it
// stops the running one. The two cases cannot overlap, since starting requires that nothing is
// running. The pending flag prevents a second command from being queued while the first is
// outstanding.
void research_start_stop_button()
{
    if (research_command_pending || !local_empire_ok()) return;
    if (research_start_allowed()) {
        // The function also serves the Return key, so this sound is tied to a real mouse press.
        if (button_went_down()) play_cue(0);
        rs.pressed_button = START_STOP_BUTTON;
        rs.press_requested = 1;
        research_command_pending = 1;
        int32_t invention = ResearchTalalmany;
        Multi_Send(CMD_RESEARCH_START, EN, {cmd_field(invention)});
    } else if (ResearchAktFejlesztett[EN] > 0) {
        if (button_went_down()) play_cue(0);
        rs.pressed_button = START_STOP_BUTTON;
        rs.press_requested = 1;
        research_command_pending = 1;
        int32_t invention = ResearchAktFejlesztett[EN];
        Multi_Send(CMD_RESEARCH_STOP, EN, {cmd_field(invention)});
    }
}

void research_screen_tutorial_hook()
{
    if (research_command_pending) return;
    queue_double_money();
}

void load_research_category_names()
{
    for (int k = 1; k <= RESEARCH_CATEGORIES; ++k)
        std::snprintf(research_category_names[k], sizeof research_category_names[k], "%s",
                      get_text(4, 3, k).c_str());
}

// Resets the screen's state, sets the wheel, settles the selection and then loads pictures and
// models. Coming back from help, messages or options skips the opening animation and keeps the
// idle counter and pulse phase.
void enter_research_screen()
{
    keep_zone = 0;
    rs.rendered = false;
    make_cues();
    load_screen_cues(screen_cues, 4);
    for (int i = 0; i < 10; ++i) rs.rays[i] = 100.0f + 5.0f * float(i);
    rs.ray_burst = false;
    reset_panel_set(rs.panels);
    rs.double_money_shown = local_empire_ok() ? KutatasSurgos[EN] : 0;
    bool from_overlay = previous_screen == SCREEN_HELP || previous_screen == SCREEN_MESSAGES ||
                        previous_screen == SCREEN_OPTIONS;
    rs.play_opening = screen_transitions_enabled && !from_overlay;
    if (!from_overlay) rs.idle = 0, rs.pulse_phase = 2.0f;
    for (int j = 1; j <= 3; ++j) rs.fade[j] = rs.fade_target[j] = 1.0f;
    rs.wheel_turning = false;
    // The wheel starts from its basic arrangement with value and target at 0, so that the turn
    // computed by select_wheel_category is counted from a known place.
    restore_category_wheel();
    rs.button_ready = 1;
    rs.wheel_value = rs.wheel_target = 0;
    rs.screen_opened = false; // no cue while the wheel is set up
    select_wheel_category(wheel_front_category >= 1 && wheel_front_category <= 5 ? wheel_front_category : 3);
    // select_wheel_category has just set a pressed button; it is cleared so that the screen does
    // not open with one pressed.
    rs.pressed_button = -1;
    rs.press_requested = 0;
    rs.press_depth = 0;
    // Staggers the rows by their place in a column of eight: rows 1 and 9 start at 0, rows 8 and
    // 16 at -7.
    for (int r = 1; r <= RESEARCH_LIST_ROWS; ++r) rs.row_reveal[r] = -float((r - 1) % 8);
    rs.screen_closing = false;
    rs.model_spread = QUARTER_PI;
    rs.screen_opened = !rs.play_opening;
    current_sprite_table = nullptr;
    rs.console_height = rs.screen_opened ? 3.0f : 29.0f;
    screen_transition_active = rs.screen_opened ? 0 : 1;
    research_command_pending = 0;
    research_completion_press = 0;
    if (ResearchTerulet < 1 || ResearchTerulet > RESEARCH_CATEGORIES) ResearchTerulet = 3;
    // Must come before ResearchMezo is read below, so that the remembered row is one the empire
    // can see.
    settle_list_positions();
    load_research_screen();
    load_invention_models(ResearchTerulet);
    rs.drawn_category = ResearchTerulet;
    rs.model_phase = -1;
    rs.ring_index = research_ring_index(ResearchTerulet);
    ResearchMezo = category_list_position[ResearchTerulet];
    if (ResearchMezo == -1) ResearchTalalmany = 0;
    rs.info_invention = -1;
    if (rs.double_money_shown && current_screen == SCREEN_RESEARCH && !screen_change_pending)
        set_double_money_switch(true);
    if (!rs.screen_opened) play_sound_cue(screen_cues[0], false);
    open_tutorial_guide(false);
}

// Defines the zones anew with image 88 as the mouse mask. The category zones all share one
// rectangle, so only their key colours tell them apart. Zone 2 is an empty entry that keeps the
// numbering unbroken.
void define_research_hot_zones()
{
    clear_mouse_zones(1, MOUSE_SCREEN_ZONES);
    load_image(88);
    select_image_target(88);
    mouse_mask_enabled = 1;
    define_zone(1, 17, 10, 276, 80, 21, 6, 1, 1);
    define_zone(2, 0, 0, 0, 0, 0, 0, 1, 1);
    define_zone(3, 0, 9, 315, 80, 22, 7, 1, 1);
    define_zone(4, 18, 10, 349, 73, 24, 8, 1, 1);
    for (int c = 6; c <= RESEARCH_CATEGORIES; ++c)
        define_zone(CATEGORIES[c].zone, CATEGORIES[c].zone, 10, 377, 55, 23, CATEGORIES[c].tooltip, 1, 1);
    define_wheel_zones();
    define_zone(17, 0, 0, 0, 30, 30, 0, 0, 1);
    define_zone(18, 0, 175, 29, 298, 50, 16, 1, 1);
    for (int j = 0; j < 3; ++j) {
        define_zone(19 + j, 0, 10, 189 + (j == 0 ? 0 : j == 1 ? 56 : 108), 55, 50, 17 + j, 1, 1);
        define_zone(22 + j, 0, 575, 189 + (j == 0 ? 0 : j == 1 ? 56 : 108), 55, 50, 20 + j, 1, 1);
    }
    define_zone(25, 0, 4, 16, 104, 46, 23, 1, 1);
    mouse_zone_count = 25;
}

// Switches off the zones that depend on the research state, then enables those that apply. Zone 1
// serves both start and stop, while zones 3 and 25 need a running project. The six side zones work
// only once their fade has reached exactly 0.
void update_research_buttons()
{
    bool running = local_empire_ok() && ResearchAktFejlesztett[EN] > 0;
    set_mouse_zone_enabled(3, running);
    disable_mouse_zone(17);
    disable_mouse_zone(25);
    disable_mouse_zones(1, 2);
    if (running || research_start_allowed()) {
        set_mouse_zone_text(1, zone_tooltip_text(4, 1, 24).c_str());
        enable_mouse_zone(1);
    }
    if (running) enable_mouse_zone(25);
    set_mouse_zone_enabled(18, rs.screen_opened && !rs.screen_closing);
    for (int j = 1; j <= 3; ++j) {
        set_mouse_zone_enabled(18 + j, rs.fade[j] == 0.0f);
        set_mouse_zone_enabled(21 + j, rs.fade[j] == 0.0f);
    }
}

void run_research_screen()
{
    // Screen zones are numbered from 31 in clicked_zone, so 31 is zone 1 here.
    int zone = clicked_zone - 30;
    if (zone == 1) {
        research_start_stop_button();
    } else if (zone == 4) {
        if (!research_command_pending) queue_double_money();
    } else if (zone >= 5 && zone <= 16) {
        if (!mouse_released) select_research_category(research_zone_category(zone));
    } else if (zone == 18) {
        // A click on the text shows it whole at once by setting each line's reveal count to its
        // length.
        for (int i = 0; i < 4; ++i) rs.info_reveal[i] = float(std::strlen(rs.info[i]));
    } else if (zone == 25) {
        // With nothing running the number is 0, which research_screen_select ignores.
        if (!research_command_pending && local_empire_ok()) research_screen_select(ResearchAktFejlesztett[EN]);
    }
}

void research_screen_key(int key, int, bool down)
{
    // The previous state separates a fresh press from a repeat: Return and D act only on the
    // first, so holding them does not toggle again and again, while the paging and arrow keys do
    // repeat.
    int previous = rs.previous_key_down;
    rs.previous_key_down = down ? 1 : 0;
    if (!down) return;
    switch (key) {
    case platform::VK_RETURN:
        if (previous == 0) research_start_stop_button();
        break;
    case 'D':
        if (previous == 0 && !research_command_pending) queue_double_money();
        break;
    case platform::VK_PRIOR:
        // Adding 11 steps back by one without going negative: index 0 leads to 11.
        if (!research_command_pending) select_research_category(research_ring_category((rs.ring_index + 11) % 12));
        break;
    case platform::VK_NEXT:
        if (!research_command_pending) select_research_category(research_ring_category((rs.ring_index + 1) % 12));
        break;
    case platform::VK_UP:
        move_in_list(ResearchMezo - 1, -1, 1);
        break;
    case platform::VK_DOWN:
        move_in_list(ResearchMezo + 1, 1, RESEARCH_LIST_ROWS);
        break;
    case platform::VK_LEFT:
        // Left and right move between two columns of eight rows, so row 10 leads to row 2. A
        // hidden target leaves the selection alone.
        if (ResearchMezo > 8 && invention_visible(ResearchTalalmany - 8)) select_position(ResearchMezo - 8);
        break;
    case platform::VK_RIGHT:
        if (ResearchMezo >= 1 && ResearchMezo <= 8 && invention_visible(ResearchTalalmany + 8))
            select_position(ResearchMezo + 8);
        break;
    default: break;
    }
}

// On entry current_screen already names the next screen. For the closing animation it is set back
// to the research screen, so that frames still draw this one, and restored afterwards.
void leave_research_screen()
{
    rs.play_opening = screen_transitions_enabled;
    screen_transition_active = 1;
    keep_zone = 0;
    int next = current_screen;
    bool to_overlay = next == SCREEN_HELP || next == SCREEN_MESSAGES || next == SCREEN_OPTIONS;
    close_tutorial_guide(SCREEN_RESEARCH);
    if (rs.play_opening && !to_overlay) {
        rs.next_screen = next;
        current_screen = SCREEN_RESEARCH;
        rs.screen_closing = true;
        BoxHandle child;
        if (get_sub_handle(rs.console, child, 13)) hide_box(child);
        if (get_sub_handle(rs.console, child, 11)) show_box(child);
        if (rs.model_phase == 0) rs.model_phase = 1, rs.model_spread = 0;
        play_sound_cue(screen_cues[3], false);
        // Bounded at 400 passes, so an animation that never reaches its end cannot hold the
        // program here. The end is tested before drawing, which gives the final state one frame of
        // its own.
        for (int pass = 0; pass < 400; ++pass) {
            rs.screen_opened = false;
            bool at_zero = rs.opening_frame <= 0;
            force_draw = 1;
            draw_frame();
            update_game_guarded();
            force_draw = 0;
            if (at_zero) break;
        }
        current_screen = next;
    }
    if (to_overlay) {
        // Help, messages and options skip the animation; one more drawing is made with the
        // snapshot flag set, and the flag is cleared right after.
        top_bar_snapshot = 1;
        draw_research_screen();
        create_work_surface(2);
        top_bar_snapshot = 0;
    }
    wheel_front_category = rs.wheel[0].category;
    for (LightHandle* set : {rs.moving_lights, rs.ball_moving_lights})
        for (int i = 0; i < 2; ++i)
            if (set[i].xvbp) remove_light(set[i]), set[i] = LightHandle{};
    release_screen_cues(screen_cues, 4);
    rs.next_screen = 0;
    rs.rendered = false;
    rs.screen_opened = false;
    screen_transition_active = 0;
    release_screen_layers();
    remove_top_bar();
    for (BoxHandle& b : rs.overlays)
        if (b.set()) remove_box(b);
}

void register_research_screen()
{
    register_screen(SCREEN_RESEARCH, {.enter_load = enter_research_screen,
                                      .enter_zones = define_research_hot_zones,
                                      .enter_update = update_research_buttons,
                                      .run = run_research_screen,
                                      .leave = leave_research_screen,
                                      .render = draw_research_screen,
                                      .key = research_screen_key});
}
