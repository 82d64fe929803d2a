// Screen 5, the designer: entering and leaving, the hot zones, what each click and key does,
// and the design commands 51 and 52 it sends.
#include "designscreen/designer.h"

#include "audio/sound.h"
#include "colony/design.h"
#include "display/blend.h"
#include "display/grafika.h"
#include "display/panels.h"
#include "engine3d/screen_layers.h"
#include "gamestate/design_stats.h"
#include "gamestate/commands.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/research.h"
#include "info/tutorial.h"
#include "tutorialguide/tutorial_guide.h"
#include "platform/events.h"
#include "base/file.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/options.h"
#include "base/switches.h"
#include "shell/topbar.h"
#include "base/vocab.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// Turns clicks and keys into changes of the designer's state, and finished work into commands.
// Entering prepares this state before the scene loads; after that, zone updates decide what may be
// clicked and run_designer_screen acts on the clicked zone. Edits touch only ScratchDesign,
// addressed as design -1 in the calls, until finish_design sends it; cancelling sends nothing.
// Popups share one pattern: the press opens them, holding the button moves HoverChoice, and the
// release carries out the choice. The 3D preview shares the state, taking button presses and the
// selected slot from it.
DesignerState designer;

namespace {

DesignerState& st = designer;

// True only in the update where the button goes down; released is its counterpart. Holding the
// button satisfies neither, which is why the popup code tests mouse_button_down or its own open
// flag.
bool pressed() { return mouse_button_down && mouse_buttons_changed; }
bool released() { return !mouse_button_down && mouse_buttons_changed; }

// These screens are visits from which the designer returns as it was: no opening or closing
// animation, and the edit in progress is kept.
bool from_overlay_screen(int screen)
{
    return screen == SCREEN_HELP || screen == SCREEN_MESSAGES || screen == SCREEN_OPTIONS;
}

bool editing() { return st.Mode != DESIGNER_BROWSING; }

bool preview_at_rest()
{
    const DesignerPreview& p = designer_preview;
    return p.Fly == 0 && p.Recede == 0 && p.Flight == 0;
}

// Only records the press. place_screen_model picks it up on its next pass, clears the flag and
// plays the animation for that button index.
void press_button(int n)
{
    st.PressedButton = n;
    st.ButtonPressed = 1;
}

void remove_preview_light() { designer_preview.MarkerLight = 10000; }

void open_name_entry()
{
    // The terminator is set before strlen measures the name. The input then writes straight into
    // ScratchDesign, so no copying back is needed when it closes.
    ScratchDesign.tNev[DESIGN_NAME_LENGTH] = 0;
    text_input_active = 1;
    text_input_purpose = DESIGNER_NAME_OWNER;
    text_input_buffer = ScratchDesign.tNev;
    text_input_max = 16;
    text_input_cursor = static_cast<int>(std::strlen(ScratchDesign.tNev));
    text_input_replace = 0;
    text_input_background = 0;
    text_input_x = 62;
    text_input_y = 375;
    text_input_size = 2;
    text_input_colour = 2;
}

// Checks the purpose first, so a text entry opened by another part of the program stays open.
void close_name_entry()
{
    if (text_input_active && text_input_purpose == DESIGNER_NAME_OWNER) text_input_active = 0;
}

// Enters an editing mode with no slot selected. It does not touch ScratchDesign; the caller fills
// that with a cleared or copied design afterwards.
void start_edit(int mode)
{
    st.PartsEditable = 1;
    remove_preview_light();
    st.SelectedSlot = 0;
    st.Mode = mode;
}

// Cancels the edit: ScratchDesign is left unsent and the list is collected again. Both the cancel
// button and Escape end here.
void end_edit()
{
    update_design_stats(EN, -1, false, true);
    press_button(3);
    st.PartsEditable = 0;
    remove_preview_light();
    st.Mode = DESIGNER_BROWSING;
    st.SelectedSlot = 0;
    collect_local_designs();
    close_name_entry();
}

// Ends the edit and sends the result; later is 1 when the player chose to let units keep the old
// version, otherwise 0. Mode is reset only after it has been read for the comparison and the
// command.
void finish_design(uint8_t later)
{
    update_design_stats(EN, -1, false, true);
    bool fitted = false;
    for (int s = 1; s <= DESIGN_SLOTS; ++s) fitted = fitted || ScratchDesign.tPodTalalmany[s] != 0;
    if (designer_preview.HullRow == 6 && fitted) signal_tutorial_event(12);
    st.PartsEditable = 0;
    remove_preview_light();
    update_design_stats(EN, -1, false, true);
    // A copy whose slots match its source sends no command, so the edit simply ends. The test
    // applies to copies only; new and modified designs are sent regardless.
    const bool unchanged = st.Mode == DESIGNER_COPY && compare_design_slots(EN, SelectedDesign, -1);
    if (!unchanged) {
        clear_unavailable_design_slots(EN, -1);
        // The name always ends within its field, whatever was typed into it.
        ScratchDesign.tNev[DESIGN_NAME_LENGTH] = 0;
        const int32_t mode = st.Mode, design = SelectedDesign;
        Multi_Send(CMD_DESIGN_FINISHED, EN,
                   {cmd_field(mode), cmd_field(design), cmd_field(ScratchDesign), cmd_field(later)});
    }
    st.Mode = DESIGNER_BROWSING;
    close_name_entry();
}

} // namespace

// The question texts: entry 28 and entries 32 to 34 of group 17, section 3.
std::string question_text(int entry)
{
    if (entry == 28) return sell_upgrade_texts[0];
    // Entry 32 is element 0 and entry 34 is element 2; other numbers give an empty text.
    if (entry >= 32 && entry <= 34) return redesign_texts[entry - 32];
    return "";
}

namespace {

// A price of 0 passes without looking at the balance, so a free change works even with no money.
bool modify_affordable(int64_t price) { return price == 0 || available_money(EN, 0) >= static_cast<double>(price); }

// The right and lower edges are excluded, so in a popup of adjoining rows one point belongs to one
// row only.
bool cursor_in(int x, int y, int w, int h) { return mouse_x >= x && mouse_x < x + w && mouse_y >= y && mouse_y < y + h; }

void run_hull_list()
{
    int hulls[25];
    const int n = listed_hulls(hulls);
    if (pressed()) {
        press_button(0);
        st.HullListOpen = 1;
        st.PopupX = mouse_x + 12;
        // The list grows upward from a fixed lower edge at 366: ten hulls start at 236, thirteen
        // per row.
        st.PopupY = 366 - 13 * n;
        keep_zone = 1;
    }
    if (!st.HullListOpen) return;
    // HoverChoice holds the hull number itself and not the row. It is worked out anew on each
    // call, so sliding off the list before release leaves -1 and creates nothing.
    st.HoverChoice = -1;
    for (int k = 0; k < n; ++k)
        if (cursor_in(st.PopupX, st.PopupY + 13 * k, 120, 13)) st.HoverChoice = hulls[k];
    if (!released()) return;
    st.HullListOpen = 0;
    const int hull = st.HoverChoice;
    st.HoverChoice = -1;
    if (hull < 1) return;
    start_edit(DESIGNER_NEW);
    // Clearing comes first, as hull and race are then written into the empty design; the
    // statistics follow once both are known. The proposed name comes from the hull's own
    // invention.
    clear_design(EN, -1);
    ScratchDesign.tAlap = hull;
    ScratchDesign.tEredetiTulaj = PlayerFaj[EN];
    update_design_stats(EN, -1, false, true);
    const int inv = HullClass[hull].unit_type;
    unique_design_name(EN, invention_name(inv).c_str(), ScratchDesign.tNev);
    open_name_entry();
}

// Also called from the keyboard, hence the check here and not only in the zones. The design is
// copied before the name is made, because the new name is built from the copied one.
void run_copy()
{
    if (!selected_design_changeable()) return;
    press_button(3);
    start_edit(DESIGNER_COPY);
    copy_design(EN, SelectedDesign, -1);
    char name[DESIGN_NAME_LENGTH + 1];
    unique_design_name(EN, ScratchDesign.tNev, name);
    std::memcpy(ScratchDesign.tNev, name, sizeof name);
    open_name_entry();
}

// Works like run_copy but proposes a next version name. The mode is what later makes run_finish
// ask about price and existing units instead of sending at once.
void run_modify()
{
    if (!selected_design_changeable()) return;
    st.Mode = DESIGNER_MODIFY;
    copy_design(EN, SelectedDesign, -1);
    st.PartsEditable = 1;
    remove_preview_light();
    st.SelectedSlot = 0;
    press_button(4);
    char name[DESIGN_NAME_LENGTH + 1];
    next_version_name(ScratchDesign.tNev, name);
    std::memcpy(ScratchDesign.tNev, name, sizeof name);
    open_name_entry();
}

// Asks before selling: the press opens a one-row question with the refund, and only a release on
// that row sends the command. A release elsewhere just closes it. Nothing happens while the
// tutorial runs.
void run_sell()
{
    if (tutorial_running()) return;
    if (pressed()) {
        if (!selected_design_changeable()) return;
        press_button(5);
        st.DeleteQuestionOpen = 1;
        st.PopupX = mouse_x + 16;
        st.PopupY = mouse_y - 8;
        keep_zone = 1;
    }
    if (!st.DeleteQuestionOpen) return;
    const std::string row = question_text(28) + std::to_string(designer_sell_refund());
    // The row is six wide per character, so a text of 20 characters answers to a width of 120.
    st.HoverChoice = cursor_in(st.PopupX, st.PopupY, 6 * static_cast<int>(row.size()), 13) ? 1 : -1;
    if (!released()) return;
    if (st.HoverChoice == 1) {
        const int32_t design = SelectedDesign, mode = 2, fleet = 0;
        Multi_Send(CMD_DESIGN_DELETED, EN, {cmd_field(design), cmd_field(mode), cmd_field(fleet)});
    }
    st.DeleteQuestionOpen = 0;
    st.HoverChoice = -1;
    collect_local_designs();
}

void run_finish()
{
    // An open question must still receive its release even if the preview starts moving; a fresh
    // press has to wait for rest.
    if (!preview_at_rest() && !st.ModifyQuestionOpen) return;
    if (st.Mode != DESIGNER_MODIFY) {
        if (pressed()) {
            press_button(0);
            finish_design(0);
        }
        return;
    }
    const bool base = ScratchDesign.tUrbazis != 0;
    const int64_t price = designer_modify_price();
    const bool affordable = modify_affordable(price);
    if (pressed()) {
        press_button(0);
        const std::string later = question_text(32);
        const std::string cost = question_text(affordable ? 33 : 34) + " - $" + std::to_string(price);
        st.PopupChars = static_cast<int>(base ? cost.size() : std::max(later.size(), cost.size()));
        // Keeps the right edge within 628: with 30 characters the question starts no further right
        // than 388.
        st.PopupX = std::min(mouse_x + 12, 628 - 8 * st.PopupChars);
        // One row of 15 or two rows of 15, in both cases ending 4 above the cursor, so the press
        // itself does not already lie on an answer.
        st.PopupY = mouse_y - (base ? 19 : 34);
        st.ModifyQuestionOpen = 1;
        keep_zone = 1;
    }
    if (!st.ModifyQuestionOpen) return;
    // Row 1 keeps the old version for the units (not for a space base), row 2 is the price.
    st.HoverChoice = -1;
    const int rows = base ? 1 : 2;
    for (int r = 0; r < rows; ++r)
        if (cursor_in(st.PopupX, st.PopupY + 15 * r, 8 * st.PopupChars, 15)) st.HoverChoice = base ? 2 : r + 1;
    if (!released()) return;
    const int choice = st.HoverChoice;
    st.ModifyQuestionOpen = 0;
    st.HoverChoice = -1;
    if (choice == 1) finish_design(1);
    // Choosing a price that cannot be paid closes the question and leaves the edit open. Keeping
    // the old version for the units has no such check.
    if (choice == 2 && affordable) finish_design(0);
}

// Selects the row under the cursor for as long as the button is held, so dragging runs through the
// list. ListPos counts from 1, and so does its index into ListDesigns.
void run_design_list()
{
    if (!mouse_button_down) return;
    if (pressed()) {
        play_cue(0);
        play_sound_cue(designer_cues()[2], false);
        keep_zone = 1;
    }
    if (ListCount < 1) return;
    // At height 125 with a scroll of 3 this gives 30 / 15 + 3 + 1 = 6. The clamp keeps a cursor
    // above or below the list on the first or last visible row.
    int pos = (mouse_y - 100 + 5) / 15 + st.ListScroll + 1;
    pos = std::clamp(pos, st.ListScroll + 1, st.ListScroll + DESIGNER_LIST_ROWS);
    ListPos = std::min(pos, ListCount);
    SelectedDesign = ListDesigns[static_cast<size_t>(ListPos)];
}

void run_scroll_bar()
{
    if (!mouse_button_down) return;
    if (pressed()) keep_zone = 1;
    st.ListScroll = list_scroll_at(mouse_y, ListCount);
    if (ListCount < 1) return;
    // The selection is pulled into the visible rows, otherwise scroll_following would move the
    // list back to it. The clamp needs a scroll value below ListCount, or its limits would cross.
    ListPos = std::clamp(ListPos, st.ListScroll + 1, std::min(st.ListScroll + DESIGNER_LIST_ROWS, ListCount));
    SelectedDesign = ListDesigns[static_cast<size_t>(ListPos)];
}

// Returns 0 both without a design and for a design without a hull row, so callers need no separate
// test.
int hull_slots()
{
    const TervTipus* d = shown_design_record();
    return d && design_hull_row(d) ? count_hull_slots(d->tEredetiTulaj, d->tAlap) : 0;
}

void run_slot_panel()
{
    if (!st.ScreenReady || st.Leaving || !preview_at_rest()) return;
    if (pressed()) {
        st.HoverChoice = -1;
        keep_zone = 1;
    }
    const int slots = hull_slots();
    if (mouse_x >= 508 && mouse_x <= 623) {
        // Height 110 gives row 2; row 0 is the strip above the first slot and selects nothing.
        // While browsing, the selection follows a drag, but while editing only the press sets it,
        // so moving over the part menu cannot change its slot.
        const int row = (mouse_y - 80) / 15;
        if (row >= 1 && row <= slots && mouse_y >= 80 && (pressed() || (mouse_button_down && !st.PartsEditable))) {
            st.SelectedSlot = row;
            if (st.PartsEditable && pressed()) st.SlotMenuOpen = 1;
        }
    }
    if (mouse_button_down && st.SlotMenuOpen && st.SelectedSlot >= 1) {
        int choices[194];
        const int n = slot_part_choices(st.SelectedSlot, choices);
        st.HoverChoice = -1;
        for (int k = 0; k < n; ++k)
            if (mouse_x >= 400 && mouse_x <= 510 && mouse_y >= 82 + 15 * st.SelectedSlot + 13 * k &&
                mouse_y < 82 + 15 * st.SelectedSlot + 13 * (k + 1))
                st.HoverChoice = choices[k];
    }
    // The test is against -1 and not 0, because fit_part is also called with 0, to empty a slot.
    if (released() && st.PartsEditable && st.HoverChoice != -1) {
        fit_part(st.SelectedSlot, st.HoverChoice);
        st.HoverChoice = -1;
    }
}

// Steps a part count while a button is held. The caller supplies the counter, so each pair of plus
// and minus buttons keeps its own rhythm; a new press restarts it and count_repeat_fires decides
// which calls count.
void run_count(int slot, int delta, int& repeat)
{
    if (!preview_at_rest() || slot < 1) return;
    if (pressed()) repeat = 0;
    if (!mouse_button_down) return;
    ++repeat;
    if (!count_repeat_fires(repeat)) return;
    step_slot_count(slot, delta);
}

} // namespace

// One shared table, used by the scene as well: 0 plays on the animated entry, 1 when a hull loads,
// 2 on a press in the list, and 3 on the animated exit.
SoundCue* designer_cues()
{
    static SoundCue cues[4] = {
        {"screens/design/screen21.wav", -1, 0, -1, -1, 80, 0},
        {"screens/design/be1.wav", -1, 0, -1, -1, 66, 0},
        {"screens/design/ki1.wav", -1, 0, -1, -1, 66, 0},
        {"screens/design/screen23.wav", -1, 0, -1, -1, 69, 0},
    };
    return cues;
}

// Prepares the state that the scene load depends on. load_designer_scene reads animating to start
// closed or open and keep_rotation to restore the hull, so both must be set before it is called.
void enter_designer_screen()
{
    const bool back_from_overlay = from_overlay_screen(previous_screen);
    const bool animated = !back_from_overlay && screen_transitions_enabled;
    st.ScreenReady = animated ? 0 : 1;
    screen_transition_active = animated ? 1 : 0;
    st.animating = animated ? 1 : 0;
    st.Leaving = 0;
    // Staggers the rows: the first starts at 0, the second at -10, the third at -20.
    for (int i = 0; i < DESIGNER_LIST_ROWS; ++i) st.reveal[i] = -10 * i;
    reset_designer_panels();
    load_screen_cues(designer_cues(), 4);
    if (!back_from_overlay) {
        const DesignerState fresh{};
        st.Mode = fresh.Mode;
        st.SlotMenuOpen = st.HullListOpen = st.DeleteQuestionOpen = st.ModifyQuestionOpen = 0;
        st.HoverChoice = -1;
        st.SelectedSlot = 0;
        st.ListScroll = 0;
        designer_preview.MarkerLight = 10000;
    }
    designer_preview.keep_rotation = back_from_overlay ? 1 : 0;
    collect_local_designs();
    if (ListCount > 0) SelectedDesign = ListDesigns[static_cast<size_t>(ListPos)];
    st.ListScroll = scroll_following(ListPos, st.ListScroll);
    // Marks the selection as already shown, so the first hull flight comes from the missing model
    // and not from a supposed change of design.
    st.shown_design = SelectedDesign;
    load_designer_scene();
    if (animated) {
        play_sound_cue(designer_cues()[0], false);
        open_tutorial_guide(true);
    }
}

// Defines the clickable areas. Zones 1 to 4 and 5 to 8 cover nearly the same four places, one set
// for browsing and one for editing; update_designer_zones enables what applies.
void define_designer_hot_zones()
{
    mouse_zone_count = DESIGNER_ZONES;
    clear_mouse_zones(1, DESIGNER_ZONES);
    load_image(95);
    select_image_target(95);
    mouse_mask_enabled = 1;
    remove_preview_light();
    // On a return in the middle of an edit the flag is kept; while browsing it is always 0.
    st.PartsEditable = st.Mode != DESIGNER_BROWSING ? st.PartsEditable : 0;
    auto tip = [](int entry) { return zone_tooltip_text(5, 1, entry); };
    struct Row {
        int zone, key, x, y, w, h, press, tip;
    };
    static const Row rows[] = {
        {1, 2, 0, 296, 66, 48, 0, 1},    {2, 3, 65, 295, 67, 49, 1, 2},   {3, 4, 0, 343, 66, 49, 1, 3},
        {4, 5, 65, 343, 68, 50, 0, 4},   {5, 2, 0, 296, 66, 48, 0, 5},    {6, 3, 65, 295, 67, 49, 1, 6},
        {7, 4, 0, 343, 66, 49, 1, 7},    {8, 5, 65, 343, 68, 50, 1, 8},   {9, 0, 5, 93, 123, 233, 0, 9},
        {10, 0, 137, 92, 10, 234, 0, 10}, {84, 0, 498, 92, 138, 234, 0, 11}, {85, 0, 498, 92, 138, 234, 0, 0},
        {86, 0, 59, 372, 102, 14, 0, 12},
    };
    for (const Row& r : rows)
        define_mouse_zone(r.zone, r.key, r.x, r.y, r.w, r.h, r.tip ? tip(r.tip).c_str() : "", r.press, 1);
    // The minus and plus zones of a slot's row: slot 3 has zones 57 and 58 at height 126. s is the
    // slot number itself, so s 0 belongs to the strip above the first slot and run_count ignores
    // it.
    for (int s = 0; s < 16; ++s) {
        define_mouse_zone(51 + 2 * s, 0, 593, 81 + 15 * s, 20, 14, tip(13).c_str(), 0, 1);
        define_mouse_zone(52 + 2 * s, 0, 618, 81 + 15 * s, 20, 14, tip(14).c_str(), 0, 1);
    }
    disable_mouse_zones(11, 82);
    disable_mouse_zone(85);
}

void update_designer_zones()
{
    if (designer_preview.Fly != 0 || designer_preview.Recede != 0 || designer_preview.Flight != 0) {
        // Only the part ring's own flight keeps the slot panel's ring list usable.
        disable_mouse_zones(1, DESIGNER_ZONES);
        if (designer_preview.Recede != 0 && designer_preview.Fly == 0) enable_mouse_zone(84);
        return;
    }
    // Indexed by zone number, so element 0 goes unused.
    bool on[11];
    designer_button_states(editing(), on);
    for (int z = 1; z <= 10; ++z) set_mouse_zone_enabled(z, on[z]);
    disable_mouse_zones(31, 50);
    const TervTipus* d = shown_design_record();
    // The large count buttons are defined again only for a selected slot whose part may be fitted
    // more than once; the disabling just above removes them in all other cases.
    if (editing() && st.PartsEditable && st.SelectedSlot >= 1 && d && slot_largest_count(*d, st.SelectedSlot) > 1) {
        define_mouse_zone(31, 6, 0, 0, 32, 9, zone_tooltip_text(5, 1, 14).c_str(), 0, 1);
        define_mouse_zone(32, 1, 0, 0, 32, 9, zone_tooltip_text(5, 1, 13).c_str(), 0, 1);
    }
    if (st.ScreenReady && !st.Leaving) set_mouse_zone_enabled(84, hull_slots() >= 1);
    disable_mouse_zone(12);
    // While the name is being typed its zone is off, so a click there does not reopen the entry.
    set_mouse_zone_enabled(86, editing() && !(text_input_active && text_input_purpose == DESIGNER_NAME_OWNER));
}

// Carries out the clicked zone. The hull list, selling and finishing are called without testing
// for a press here, because they also need the calls in which the button is held and released.
void run_designer_screen()
{
    const int before = SelectedDesign;
    if (pressed()) st.empty_mark = 0;
    switch (clicked_local_zone) {
    case 1:
        if (!editing()) run_hull_list();
        break;
    case 2:
        if (pressed() && !editing()) run_copy();
        break;
    case 3:
        if (pressed() && !editing()) run_modify();
        break;
    case 4:
        if (!editing()) run_sell();
        break;
    case 5:
        if (editing()) run_finish();
        break;
    case 6:
        if (pressed() && editing()) end_edit();
        break;
    case 7:
        if (pressed() && editing()) {
            press_button(4);
            check_design_parts(EN, -1, false);
            update_design_stats(EN, -1, false, true);
        }
        break;
    case 8:
        if (pressed() && editing()) {
            press_button(5);
            // Hull, race and name are saved around the clearing, which therefore removes the
            // fitted parts but keeps the edit and its typed name.
            const int hull = ScratchDesign.tAlap;
            const int16_t race = ScratchDesign.tEredetiTulaj;
            char name[sizeof ScratchDesign.tNev];
            std::memcpy(name, ScratchDesign.tNev, sizeof name);
            clear_design(EN, -1);
            ScratchDesign.tAlap = hull;
            ScratchDesign.tEredetiTulaj = race;
            std::memcpy(ScratchDesign.tNev, name, sizeof name);
            update_design_stats(EN, -1, false, true);
        }
        break;
    case 9:
        if (!editing()) run_design_list();
        break;
    case 10: run_scroll_bar(); break;
    case 31:
        press_button(2);
        run_count(st.SelectedSlot, +1, st.RepeatPlus);
        break;
    case 32:
        press_button(1);
        run_count(st.SelectedSlot, -1, st.RepeatMinus);
        break;
    case 84: run_slot_panel(); break;
    case 86:
        if (pressed() && editing()) open_name_entry();
        break;
    default:
        if (clicked_local_zone >= 51 && clicked_local_zone <= 82 && editing()) {
            // Zones 57 and 58 both give slot 3; the even offset is minus and the odd one plus.
            const int s = (clicked_local_zone - 51) / 2;
            if ((clicked_local_zone - 51) % 2 == 0)
                run_count(s, -1, st.RowRepeatMinus);
            else
                run_count(s, +1, st.RowRepeatPlus);
        }
        break;
    }
    if (clicked_local_zone >= 1 && clicked_local_zone <= 8 && pressed()) play_cue(0);
    st.ListScroll = scroll_following(ListPos, st.ListScroll);
    // A slot number belongs to one design's hull, so it must not carry over to another selection.
    if (SelectedDesign != before) st.SelectedSlot = 0;
}

// Runs the closing animation where one is wanted, then releases everything. It loops by itself, so
// messages, drawing and game updates are all served from inside.
void leave_designer()
{
    const int next = current_screen;
    if (screen_transitions_enabled && !from_overlay_screen(next)) {
        if (demo_mode) {
            tutorial_guide_mode = 2;
            show_tutorial_guide();
        }
        // The designer is made current again so that the loop's frames still draw it; the real
        // target is put back afterwards.
        current_screen = SCREEN_DESIGN;
        st.Leaving = 1;
        st.animating = 1;
        play_sound_cue(designer_cues()[3], false);
        const int force_before = force_draw;
        force_draw = 1;
        int passes_at_zero = 0;
        // Waiting for two passes with Opening at 0 or below lets the fully closed state be drawn.
        // In demo mode the guide's own mode ends the loop instead, and quitting breaks out of
        // either.
        while (demo_mode ? tutorial_guide_mode == 2 : passes_at_zero < 2) {
            if (!pump_messages() || quit_requested) break;
            draw_frame();
            update_game_guarded();
            if (designer_preview.Opening <= 0) ++passes_at_zero;
        }
        force_draw = force_before;
        current_screen = next;
    }
    // 2. The overlay screens show the designer behind them.
    if (from_overlay_screen(next)) {
        // This has to happen before the release below, while there is still a scene to draw.
        draw_designer_screen();
        create_work_surface(2);
    }
    release_designer_scene();
    unload_image(95);
    clear_mouse_mask_map();
    release_screen_cues(designer_cues(), 4);
    resync_game_clock();
    screen_transition_active = 0;
    st.ScreenReady = 0;
    st.Leaving = 0;
    close_name_entry();
}

// Keyboard shortcuts for browsing: arrows move the selection, r copies and Return modifies. During
// name entry they are ignored, so typing an r does not start a copy.
void designer_key_input(int code, int character, bool down)
{
    if (!down || (text_input_active && text_input_purpose == DESIGNER_NAME_OWNER)) return;
    if (code == platform::VK_UP || code == platform::VK_DOWN) {
        // While editing, the selection is the design being changed: the arrows leave it.
        if (ListCount < 1 || editing()) return;
        ListPos = std::clamp(ListPos + (code == platform::VK_UP ? -1 : 1), 1, ListCount);
        SelectedDesign = ListDesigns[static_cast<size_t>(ListPos)];
        st.ListScroll = scroll_following(ListPos, st.ListScroll);
        st.SelectedSlot = 0;
        return;
    }
    if (editing() || !selected_design_changeable()) return;
    if (character == 'r') run_copy();
    if (code == platform::VK_RETURN) run_modify();
}

// Returns true when an edit was open and has been cancelled; false leaves the key to the caller.
bool designer_escape()
{
    if (!editing()) return false;
    designer_preview_step();
    return true;
}

// Stops all preview movement at once and then cancels the edit. The ring boxes are hidden here
// because step_ring hides them only when Recede counts down to 0, and setting it directly skips
// that.
void designer_preview_step()
{
    if (!editing()) return;
    DesignerPreview& p = designer_preview;
    p.Fly = 0;
    p.FlyDir = 0;
    p.Recede = 0;
    p.RecedeDir = 0;
    p.Flight = 0;
    p.ring_timer_running = 0;
    for (int i = 0; i < p.ring_count; ++i)
        if (p.ring[i].box.set()) hide_box(p.ring[i].box);
    play_cue(0);
    end_edit();
    reset_top_bar_state();
}

void finish_design_name_entry() { close_name_entry(); }

// Handles a key for the name entry: Escape cancels the whole edit, while any other code given here
// only closes the entry and editing goes on. Text entries of other owners return false.
bool designer_editor_key(int code)
{
    if (text_input_purpose != DESIGNER_NAME_OWNER) return false;
    if (code == platform::VK_ESCAPE) {
        designer_preview_step();
        return true;
    }
    finish_design_name_entry();
    return true;
}

// Away from this screen only the position is set; the next entry reads the selection from it. On
// the screen the list is collected and the hull loaded at once.
void select_first_design()
{
    ListPos = 1;
    if (current_screen != SCREEN_DESIGN) return;
    collect_local_designs();
    const TervTipus* d = design_record(EN, SelectedDesign);
    load_designer_hull_model(design_hull_row(d));
}

// Reports an open edit or an unanswered question; it is installed as a hook, so other code can ask
// without knowing the designer's state.
bool designer_busy()
{
    return st.Mode != DESIGNER_BROWSING || st.DeleteQuestionOpen || st.ModifyQuestionOpen;
}

// Makes the screen known to the shell. It must run before the designer is first opened, since its
// functions are reached through this table.
void register_designer_screen()
{
    designer_busy_hook = designer_busy;
    register_screen(SCREEN_DESIGN, {.enter_load = enter_designer_screen,
                                    .enter_zones = define_designer_hot_zones,
                                    .enter_update = update_designer_zones,
                                    .run = run_designer_screen,
                                    .leave = leave_designer,
                                    .render = draw_designer_screen,
                                    .key = designer_key_input,
                                    .escape = designer_escape,
                                    .editor_key = designer_editor_key});
}
