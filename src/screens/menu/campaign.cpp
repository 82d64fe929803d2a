// Campaign selection: the opening object, the three campaign items, the difficulty ring and
// the typed description of the hovered empire.
#include "menu/menu_scene.h"
#include "menu/menu_state.h"
#include "net/lan.h"

#include <cstring>

// Runs the campaign choice as a series of timed moves over one shared state. The opening frame
// climbs to 90, then campaign_zoom rises to 100; choosing a campaign lowers it to 0, and choosing
// a difficulty raises it to 100 again, where start_campaign_game takes over. The choose, open and
// back functions just set flags and targets, while step_campaign_tick moves the values and
// finishes a stage when its target is reached. update_campaign_object places the model from the
// same fields.
CampaignState campaign;

int campaign_difficulty_level(int index)
{
    // The ring's order is not the order of the levels: index 1 gives 4 and index 2 gives 2. An
    // index outside 0 to 2 falls back to 2.
    static const int levels[3] = {1, 4, 2}; // easy, hard, normal
    return index >= 0 && index < 3 ? levels[index] : 2;
}

namespace {

void clear_grid(Typewriter& t)
{
    std::memset(t.cells, ' ', sizeof t.cells);
    for (auto& row : t.brightness)
        for (float& b : row) b = 0;
}

// Moves the rows up by one, losing the top one, and leaves the bottom row blank with the column at
// 0. Typing happens on the bottom row alone.
void scroll(Typewriter& t)
{
    std::memmove(t.cells[0], t.cells[1], sizeof t.cells[0] * (TYPEWRITER_ROWS - 1));
    std::memmove(t.brightness[0], t.brightness[1], sizeof t.brightness[0] * (TYPEWRITER_ROWS - 1));
    std::memset(t.cells[TYPEWRITER_ROWS - 1], ' ', TYPEWRITER_COLUMNS);
    for (float& b : t.brightness[TYPEWRITER_ROWS - 1]) b = 0;
    t.column = 0;
}

void drop_first(Typewriter& t)
{
    // remaining mirrors the length of source, so both must change together.
    t.source.erase(0, 1);
    t.remaining = static_cast<int>(t.source.size());
}

// Length of the word at the head of the source; '#' marks and a character between two
// of them take no cell.
int next_word_length(const std::string& s)
{
    int n = 0;
    // A source that is empty or begins with a space or carriage return gives 0, which never forces
    // a new row.
    for (size_t i = 0; i < s.size() && s[i] != ' ' && s[i] != '\r'; ++i) {
        if (s[i] == '#') continue;
        if (i > 0 && s[i - 1] == '#' && i + 1 < s.size() && s[i + 1] == '#') continue;
        ++n;
    }
    return n;
}

} // namespace

// What the selection starts from whenever it opens or the scene is loaded again.
void reset_selection_state()
{
    // With -1 here, start_campaign_description accepts the first hovered item even if it was the
    // last one described before.
    campaign.described_campaign = -1;
    campaign.campaign_open_frame = 0;
    campaign.campaign_opened = 0;
    // Zoom 0 with target 100 makes the items spread by themselves, but only once campaign_opened
    // is set, since the tick leaves the zoom alone until then.
    campaign.campaign_zoom = 0;
    campaign.campaign_zoom_target = 100;
    campaign.campaign_spin = 2.5f;
    campaign.selected_campaign = -1;
    campaign.difficulty_ring_shown = campaign.difficulty_ring_leaving = 0;
    campaign.campaign_start_requested = 0;
    campaign.campaign_difficulty_index = 0;
}

void reset_typewriter(Typewriter& t, const std::string& text)
{
    clear_grid(t);
    t.column = 0;
    t.source = text.substr(0, 999);
    t.remaining = static_cast<int>(t.source.size());
}

void step_campaign_text(Typewriter& t, bool closing)
{
    // While closing, the counter stands still, so typing stops but the letters already shown go on
    // fading. Otherwise every second call types one character.
    if (!closing) ++t.step_counter;
    // A new letter starts at 1.0 and loses 0.05 a call until it settles near 0.5, about ten calls
    // later.
    for (int r = 0; r < TYPEWRITER_ROWS; ++r)
        for (int c = 0; c < TYPEWRITER_COLUMNS; ++c)
            if (t.cells[r][c] != ' ' && t.brightness[r][c] > 0.5f) t.brightness[r][c] -= 0.05f;
    if (t.step_counter <= 1) return;
    t.step_counter = 0;
    while (t.remaining > 0 && t.source[0] == '\r') {
        drop_first(t);
        // A carriage return that ends the text does not scroll, so the last row stays where it is.
        if (t.remaining == 0) return;
        scroll(t);
    }
    // A word that does not fit the rest of the row starts a new one. One longer than a
    // whole row is typed where it stands and broken at the row's end, not put on a row
    // of its own character by character.
    int word = next_word_length(t.source);
    // Only the start of a word is measured. Without this test the shrinking tail of an overlong
    // word would at some point count as a word that fits a row and be moved to a new one.
    bool word_start = t.column == 0 || t.cells[TYPEWRITER_ROWS - 1][t.column - 1] == ' ';
    if (word_start && word > TYPEWRITER_COLUMNS - t.column && word <= TYPEWRITER_COLUMNS) scroll(t);
    // Spaces at the start of a row are dropped, so a wrapped row begins with its word.
    if (t.column == 0)
        while (t.remaining > 0 && t.source[0] == ' ') drop_first(t);
    if (t.remaining > 0) {
        t.cells[TYPEWRITER_ROWS - 1][t.column] = t.source[0];
        t.brightness[TYPEWRITER_ROWS - 1][t.column] = 1.0f;
        drop_first(t);
        ++t.column;
    }
    // Scrolling as soon as the row is full keeps column below TYPEWRITER_COLUMNS, which the cell
    // write above relies on in the next step.
    if (t.column >= TYPEWRITER_COLUMNS) scroll(t);
}

void start_campaign_description(int item)
{
    // Hovering the same item again must not restart its text.
    if (item == campaign.described_campaign || item < 0 || item > 2) return;
    campaign.described_campaign = item;
    reset_typewriter(campaign.typewriter, menu.race_descriptions[item]);
}

void open_campaign_selection()
{
    menu.menu_motion_target = MOTION_LEAVING;
    campaign.campaign_mode = 1;
    campaign.campaign_closing = 0;
    reset_selection_state();
    show_campaign_object();
    campaign.campaign_light_added = 0;
    menu.join_dialog_open = 0;
    close_info_socket(1);
}

void choose_campaign(int item)
{
    campaign.selected_campaign = item;
    campaign.difficulty_ring_shown = 1;
    campaign.campaign_zoom_target = 0;
    menu.ring_item_count = 3;
    menu.menu_motion_target = 1.3f;
}

void choose_campaign_difficulty(int item)
{
    campaign.campaign_start_requested = 1;
    campaign.campaign_difficulty_index = item;
    campaign.difficulty_ring_shown = 0;
    menu.menu_motion_target = MOTION_RING_CHANGE;
    campaign.campaign_zoom_target = 100;
}

bool campaign_back_step()
{
    CampaignState& c = campaign;
    // A step back is accepted only when the zoom rests on its target, so a move under way is never
    // reversed halfway.
    if (c.campaign_closing || c.difficulty_ring_leaving || !c.campaign_opened || c.campaign_start_requested ||
        c.campaign_zoom != c.campaign_zoom_target)
        return false;
    if (c.difficulty_ring_shown) {
        // From the difficulty ring, one step returns to the campaign circle;
        // difficulty_ring_leaving holds the ring's placement formula until the zoom is back at
        // 100.
        c.difficulty_ring_shown = 0;
        c.difficulty_ring_leaving = 1;
        menu.menu_motion_target = MOTION_LEAVING;
        c.campaign_zoom_target = 100;
    } else {
        c.campaign_zoom_target = 0;
        menu.menu_motion_target = MOTION_RING_CHANGE;
        c.campaign_closing = 1;
    }
    return true;
}

void step_campaign_tick()
{
    CampaignState& c = campaign;
    float offset_target = c.described_campaign != -1 && !c.difficulty_ring_shown ? -50.0f : 0.0f;
    if (c.campaign_text_offset < offset_target) {
        c.campaign_text_offset += 0.3f;
        // Clamping stops the offset from swinging around its target in steps of 0.3.
        if (c.campaign_text_offset > offset_target) c.campaign_text_offset = offset_target;
    } else if (c.campaign_text_offset > offset_target) {
        c.campaign_text_offset -= 0.3f;
        if (c.campaign_text_offset < offset_target) c.campaign_text_offset = offset_target;
    }
    if (c.described_campaign != -1) step_campaign_text(c.typewriter, c.campaign_closing);

    if (c.campaign_opened) {
        c.campaign_spin += 0.001f;
        if (c.campaign_zoom > c.campaign_zoom_target) {
            c.campaign_zoom -= 0.6f;
            if (c.campaign_zoom <= c.campaign_zoom_target) {
                // The exact target is stored because campaign_back_step and start_campaign_game
                // compare the zoom for equality. A fall from 100 to 0 takes about 167 ticks at
                // 0.6, a rise 100 ticks at 1.0.
                c.campaign_zoom = c.campaign_zoom_target;
                if (c.campaign_closing) {
                    c.campaign_mode = 0;
                    c.campaign_closing = 0;
                    reset_campaign_pieces();
                    menu.ring_item_count = 3;
                    menu.menu_motion_target = MOTION_USABLE;
                }
            }
        } else if (c.campaign_zoom < c.campaign_zoom_target) {
            c.campaign_zoom += 1.0f;
            if (c.campaign_zoom >= c.campaign_zoom_target) {
                c.campaign_zoom = c.campaign_zoom_target;
                if (c.difficulty_ring_leaving) {
                    c.difficulty_ring_leaving = 0;
                    menu.ring_item_count = 3;
                }
                // Back on the circle nothing is selected, but a requested start keeps the choice
                // because start_campaign_game derives the campaign number from it.
                if (!c.campaign_start_requested) c.selected_campaign = -1;
            }
        }
    }
    // Opening takes about 300 ticks at 0.3 each. As this follows the zoom block, the zoom first
    // moves on the tick after opening ends.
    if (c.campaign_open_frame < 90) {
        c.campaign_open_frame += 0.3f;
        if (c.campaign_open_frame >= 90) {
            c.campaign_open_frame = 90;
            c.campaign_opened = 1;
        }
    }
}
