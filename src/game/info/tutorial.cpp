// The tutorial driver: starting and ending a script, the per-step command loop and its waits,
// the events the script waits for, and the text window's typing.
#include "info/tutorial.h"

#include "audio/sound.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "gamestate/units.h"
#include "groundbattle/grwar.h"
#include "platform/msgbox.h"
#include "base/config.h"
#include "base/file.h"
#include "base/options.h"
#include "base/routines.h"
#include "base/screen_state.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

// Runs a tutorial script step by step, pausing it for waits and player actions, and types its text
// into a scrolling window. step_tutorial is the engine: it executes commands until one of them
// waits, then lets at most one queued character through. The two running flags form a small state
// machine: waiting for an event switches from script to guided, and resume_tutorial switches back
// once signal_tutorial_event, poll_tutorial_waits or the event timer reports success. The starting
// functions end an active tutorial before they fill the shared `tutorial` state, because
// end_tutorial still needs the old locks and saved settings.
uint8_t tutorial_script_running = 0;
uint8_t tutorial_guided_running = 0;
int tutorial_waited_event = 0;
uint8_t tutorial_split_flag = 0;
TutorialLocks tutorial_locks{};
uint8_t screen_disabled[20] = {};
uint8_t building_disabled[TUTORIAL_BUILDING_KINDS] = {};
int only_spy_mission = -1;
TutorialState tutorial;
TutorialHooks tutorial_hooks;
int tutorial_guide_mode = 0;
float tutorial_guide_opening = 0, tutorial_guide_closing = 0;

namespace {

// clang-format off
const char* const event_names[44] = {
    "", "exploreaplanet", "colonizeaplanet", "renameplanet", "renamefleet", "splitfleet", "producedestroyer",
    "gotocolony", "click on tank turret 1.0", "research laser 2.0", "research heavy destroyer", "equip laser 2.0",
    "designdestroyer", "make friends in diplomacy", "disable empire 6 in diplomacy", "send a spy for information",
    "send a spy for counter intell", "attack Vorlek empire", "press i in spacewar", "build a small house",
    "build a fusion plant", "movefleet", "exitfromplanetinfo", "build a spaceship factory", "build a tank factory",
    "build 3 tanks", "gotostarmap", "press pageupordown", "gotonomaincolony", "build a police", "transfer tanks",
    "attack any empire", "win in spacebattle", "win in groundbattle", "15masodperc", "build a ship research",
    "changetax", "changeautobuild", "buildtradeport", "buydestroyer", "changetodiplomacy", "buildfoodfactory",
    "exchangedipl", "sendsattoplanet",
};
// clang-format on

bool local_empire_valid() { return EN >= 1 && EN < EMPIRE_SLOTS; }

// Planets are indexed from 1. Without a valid local empire the loop never runs and the result is
// 0, which keeps EN from indexing out of range.
int planets_explored()
{
    int n = 0;
    for (int p = 1; p <= HanyBolygo && local_empire_valid(); ++p) n += Bolygok[p].pFelderites[EN] == 1;
    return n;
}

int planets_owned()
{
    int n = 0;
    for (int p = 1; p <= HanyBolygo; ++p) n += local_empire_valid() && Bolygok[p].pTulaj == EN;
    return n;
}

// The design table pointer and the number range are checked before the lookup, so an empire
// without designs or an out-of-range number simply counts as not a fighter.
bool is_fighter_design(int design)
{
    return local_empire_valid() && Tervek[EN] && design >= 1 && design <= DesignCount[EN] &&
           Tervek[EN][design].tVadasz != 0;
}

// Units that are not fighters on the local fleets named "Assault fleet".
int assault_fleet_units()
{
    int sum = 0;
    for (int k = 1; k <= TankokCount; ++k) {
        const UnitEntry& u = Tankok[k];
        if (u.kTerv == ENTRY_FREE || u.place <= 0 || !fleet_in_use(u.place)) continue;
        const FleetRecord& f = Flottak[u.place];
        // The comparison ignores case and is bounded by the size of the name field, so it cannot
        // read past that field.
        if (f.fTulaj != EN || strncasecmp(f.fNev, "Assault fleet", sizeof f.fNev) != 0) continue;
        if (!is_fighter_design(u.kTerv)) sum += u.count;
    }
    return sum;
}

void clear_shift_and_keys()
{
    if (tutorial_hooks.clear_input) tutorial_hooks.clear_input();
}

// Callers clear tutorial_waited_event themselves before calling this. Input held during the guided
// phase is dropped first, so that it does not leak into the playback that takes over the mouse.
void resume_tutorial()
{
    if (tutorial_hooks.reset_interfaces) tutorial_hooks.reset_interfaces();
    clear_shift_and_keys();
    tutorial_guided_running = 0;
    tutorial_script_running = 1;
    mouse_playback_active = 1;
}

// Typing happens on the bottom row only: the rows move up by one, the top one is lost, and the new
// bottom row is filled with blanks in colour 1.
void new_text_line()
{
    tutorial.cursor = 0;
    std::memmove(tutorial.grid[0], tutorial.grid[1], sizeof tutorial.grid[0] * (TUTORIAL_ROWS - 1));
    for (TutorialCell& c : tutorial.grid[TUTORIAL_ROWS - 1]) c = {' ', 1};
}

void drop_queue_head(int n = 1)
{
    // Clamping lets callers ask for more than is queued; the queue then just becomes empty.
    if (n > tutorial.queue_length) n = tutorial.queue_length;
    std::memmove(tutorial.queue, tutorial.queue + n, size_t(tutorial.queue_length - n));
    tutorial.queue_length -= n;
}

// Width of the word at the head: up to and including the first blank or CR, "#" codes not counted.
int head_word_width()
{
    const char* q = tutorial.queue;
    const int n = tutorial.queue_length;
    // A blank at the head reports 0, so it never forces a line break by itself.
    if (n == 0 || q[0] == ' ') return 0;
    int width = 0;
    bool in_code = false;
    for (int i = 0; i < n; ++i) {
        if (q[i] == '#') {
            in_code = !in_code;
            continue;
        }
        if (!in_code) ++width;
        // The closing blank counts too: a five-letter word and its blank give 6, so at cursor 35,
        // with 5 columns left, the word moves to the next line. At cursor 34 it stays, and it goes
        // on fitting as it is typed, since the remaining width and the free columns shrink
        // together.
        if (q[i] == ' ' || q[i] == '\r') break;
    }
    return width;
}

// Removes up to and including the next "#" (the code's end); a code never closed takes the rest.
void drop_through_hash()
{
    int i = 0;
    while (i < tutorial.queue_length && tutorial.queue[i] != '#') ++i;
    // Without a closing "#", i equals the queue length, and drop_queue_head clamps the extra one.
    drop_queue_head(i + 1);
}

} // namespace

int tutorial_counter()
{
    int now = tutorial_hooks.tick_counter ? tutorial_hooks.tick_counter() : 0;
    return now - tutorial.counter_base;
}

void clear_tutorial_text_grid()
{
    for (auto& row : tutorial.grid)
        for (TutorialCell& c : row) c = {' ', 1};
    tutorial.cursor = 0;
}

bool queue_tutorial_text(const char* text, int length)
{
    // The 2 covers the carriage returns added below. With 100 characters queued, a text of 2898
    // exactly fills the 3000 and 2899 is refused, leaving the queue untouched.
    if (tutorial.queue_length + 2 + length > TUTORIAL_QUEUE_SIZE) {
        sys_log("Tutorial: a text of %d characters does not fit the %d free of the text queue; skipped", length,
                TUTORIAL_QUEUE_SIZE - tutorial.queue_length - 2);
        return false;
    }
    tutorial.queue[tutorial.queue_length++] = '\r';
    tutorial.queue[tutorial.queue_length++] = '\r';
    std::memcpy(tutorial.queue + tutorial.queue_length, text, size_t(length));
    tutorial.queue_length += length;
    return true;
}

// Puts at most one visible character into the grid per call. Carriage returns, leading blanks and
// "#" codes are consumed on the way and cost no typing time of their own.
void type_tutorial_character()
{
    while (tutorial.queue_length > 0 && tutorial.queue[0] == '\r') {
        drop_queue_head();
        new_text_line();
    }
    if (tutorial.queue_length > 0) {
        // This runs before the codes are removed, which works because head_word_width skips them
        // when measuring.
        if (head_word_width() > TUTORIAL_COLUMNS - tutorial.cursor) new_text_line();
        // Blanks at the start of a line are dropped, so wrapped text stays flush left.
        if (tutorial.cursor == 0)
            while (tutorial.queue_length > 0 && tutorial.queue[0] == ' ') drop_queue_head();
        while (tutorial.queue_length > 0 && tutorial.queue[0] == '#') {
            drop_queue_head();
            char kind =
                tutorial.queue_length > 0 ? char(std::toupper(static_cast<unsigned char>(tutorial.queue[0]))) : 0;
            if (kind == 'C') {
                char number[32] = {};
                int n = 0;
                int i = 0;
                // Skips the code letter and anything else before the number, but stops at the
                // closing "#" so that a code without a number cannot pick up digits from the text
                // behind it.
                while (i < tutorial.queue_length && !is_tutorial_number_char(tutorial.queue[i]) &&
                       tutorial.queue[i] != '#')
                    ++i;
                // The limit of 30 leaves zero bytes at the end of the array, so the number stays
                // terminated.
                while (i < tutorial.queue_length && is_tutorial_number_char(tutorial.queue[i]) && n < 30)
                    number[n++] = tutorial.queue[i++];
                tutorial.colour = parse_nth_number(number, 0);
            } else if (kind == 'V') {
                tutorial.pulse = 1;
            }
            // Any other code is dropped like these, so the typing never stalls on it.
            drop_through_hash();
        }
        if (tutorial.queue_length > 0) {
            // The low six bits hold the colour and 64 marks pulsing: colour 5 with pulse gives 69.
            int attribute = (tutorial.colour & 63) + 64 * tutorial.pulse;
            tutorial.grid[TUTORIAL_ROWS - 1][tutorial.cursor] = {uint8_t(tutorial.queue[0]), uint8_t(attribute)};
            drop_queue_head();
            ++tutorial.cursor;
        }
    }
    // Wrapping as soon as the cursor reaches 40 keeps the column index of the next write inside
    // the row.
    if (tutorial.cursor >= TUTORIAL_COLUMNS) new_text_line();
}

void tutorial_error(const char* text)
{
    char detail[300];
    std::snprintf(detail, sizeof detail, "%s\n(script %.100s, offset %d)", text, tutorial.script_name.c_str(),
                  tutorial.position);
    sys_log("Tutorial error: %s", detail);
    end_tutorial(1);
    platform::message_box("Tutorial", detail, platform::BoxButtons::Ok, platform::BoxIcon::Error);
    requested_screen = SCREEN_MAINMENU;
}

void start_tutorial(const char* name, int part)
{
    end_tutorial(1);
    std::vector<uint8_t> bytes;
    char path[300];
    std::snprintf(path, sizeof path, "tutorial/main/script/%.100s.tut", name);
    tutorial.part = part;
    // Name and offset are set before the file is read, because tutorial_error prints them when the
    // file is missing.
    tutorial.script_name = std::string(name) + "/";
    tutorial.position = 0;
    if (!read_tutorial_file(path, bytes)) {
        char text[400];
        std::snprintf(text, sizeof text, "Tutorial script missing: %s", path);
        tutorial_error(text);
        return;
    }
    start_tutorial_from_text(name, part, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void start_tutorial_from_text(const char* name, int part, std::string_view text)
{
    end_tutorial(1);
    tutorial.part = part;
    tutorial.script_name = std::string(name) + "/";
    tutorial.position = 0;
    tutorial.script.assign(text.begin(), text.end());
    // script_length leaves out the 100 zero bytes, so the step loop stops at the end of the text
    // while a read slightly beyond it still lands inside the buffer.
    tutorial.script.resize(text.size() + 100, 0);
    tutorial.script_length = static_cast<int>(text.size());
    sys_log("Tutorial started: %.100s part %d", name, part);
    tutorial_script_running = 1;
    mouse_playback_active = 1;

    tutorial.hidden = 0;
    tutorial.counter_target = 0;
    tutorial.debug_overlay = 0;
    tutorial.queue_length = 0;
    tutorial.cursor = 0;
    tutorial.step_x = tutorial.step_y = 0;
    tutorial.accumulator = 0;
    tutorial.threshold = 100;
    tutorial.speed = 15;
    tutorial.wait_mouse = tutorial.wait_transition = tutorial.wait_screen = tutorial.wait_text = 0;
    tutorial.wait_battle = tutorial.voice_busy = tutorial.restart = 0;
    tutorial_waited_event = 0;
    tutorial.event_timer = 0;
    tutorial.wave_length = 0;
    tutorial_locks = TutorialLocks{};
    tutorial_split_flag = 0;

    tutorial.visible = 1;
    tutorial.pulse_rising = 1;
    tutorial.x = tutorial.target_x = 398;
    tutorial.y = tutorial.target_y = 220;
    // Has to come after the reset of tutorial_locks above, which would clear it again.
    tutorial_locks.ship_sale = 1;
    // Back in the main menu, the player finds the tutorial's parts again.
    if (tutorial_hooks.return_to_tutorial_ring) tutorial_hooks.return_to_tutorial_ring();
    recording_index = -1;
    recording_last_step = -1;
    // With the base set to the current tick, the counter starts at 0 and meets the target of 0, so
    // the first command is not delayed.
    tutorial.counter_base = tutorial_hooks.tick_counter ? tutorial_hooks.tick_counter() : 0;
    mouse_button_down = mouse_left_down = mouse_right_down = 0;
    mouse_pressed = mouse_released = mouse_buttons_changed = 0;
    mouse_left_pressed = mouse_left_released = mouse_right_pressed = mouse_right_released = 0;

    clear_tutorial_text_grid();
    std::memset(building_disabled + 1, 0, sizeof building_disabled - 1);
    // Music drops to 40 percent of its volume during the tutorial: a volume of 50 gives a target
    // of 20.
    music_duck_target = music_volume * 40 / 100;
}

void start_tutorial_script(const char* name, int part) { start_tutorial(name, part); }

void end_tutorial(int restore)
{
    // With nothing active the call changes nothing, so the starting functions and tutorial_error
    // can call it unconditionally.
    if (!tutorial_script_running && !tutorial_guided_running) return;
    tutorial.script.clear();
    tutorial.script.shrink_to_fit();
    tutorial.script_length = 0;
    free_mouse_recording();
    tutorial_script_running = 0;
    mouse_playback_active = 0;
    release_extra_sounds();
    std::memset(building_disabled, 0, sizeof building_disabled);
    tutorial.wait_battle = 0;
    tutorial.main_planet[0] = 0;
    // The overrun lock tells whether saved_battle holds settings to put back, so this must run
    // before the locks are reset below.
    if (tutorial_locks.overrun) {
        space_battles_resolved = tutorial.saved_battle[0];
        ground_battles_resolved = tutorial.saved_battle[1];
        space_overrun_off = tutorial.saved_battle[2];
        ground_overrun_off = tutorial.saved_battle[3];
    }
    tutorial_locks = TutorialLocks{};
    only_spy_mission = -1;
    tutorial_guided_running = 0;
    demo_mode = 0;
    // With restore 0 the music stays lowered.
    if (restore) music_duck_target = 0;
}

int tutorial_event_id(const char* name)
{
    // The position in event_names is the event's id, and other code compares against fixed ids
    // such as 2, 25, 30 and 34, so the table must keep its order. Id 0 is skipped because it means
    // no event.
    for (int id = 1; id <= 43; ++id)
        if (strcasecmp(name, event_names[id]) == 0) return id;
    return 0;
}

void start_tutorial_event_wait(int id)
{
    sys_log("Tutorial waits for event %d", id);
    tutorial_waited_event = id;
    if (id == 9 && local_empire_valid()) Talalmanyok[18].rProjectAllapot[EN] = 3;
    // Event 34 is a plain delay: step_tutorial counts these 1600 steps down and resumes the script
    // itself.
    if (id == 34) tutorial.event_timer = 1600;
    for (int p = 1; p <= HanyBolygo && local_empire_valid(); ++p)
        if (Bolygok[p].pTulaj == EN) Bolygok[p].pStoryMark[0] = 1;
    tutorial.visible = 1;
    // Suspends the script: playback stops and the player gets the mouse, with leftover input
    // cleared. If the guided phase is already on, only the awaited event and the snapshots change.
    if (tutorial_script_running) {
        tutorial_script_running = 0;
        mouse_playback_active = 0;
        tutorial_guided_running = 1;
        clear_shift_and_keys();
    }
    // Progress is measured against these values, so planets and units the player had before the
    // wait do not satisfy it.
    tutorial.snapshot_explored = planets_explored();
    tutorial.snapshot_owned = planets_owned();
    tutorial.snapshot_units = count_fleet_units();
}

void signal_tutorial_event(int event)
{
    // Event 0 is rejected explicitly, since it would otherwise match the 0 that stands for no
    // wait.
    if (event == 0 || event != tutorial_waited_event) return;
    sys_log("Tutorial event %d", event);
    tutorial_waited_event = 0;
    if (tutorial_guided_running) resume_tutorial();
}

// Each used entry in a local fleet adds one, whatever its count, while a ground battle group adds
// its whole number.
int count_fleet_units()
{
    int n = 0;
    for (int k = 1; k <= TankokCount; ++k) {
        const UnitEntry& u = Tankok[k];
        if (u.kTerv == ENTRY_FREE || u.place <= 0 || !fleet_in_use(u.place)) continue;
        if (Flottak[u.place].fTulaj == EN) ++n;
    }
    // Units standing in the planets' ground battles, mines, turrets and companions aside.
    constexpr uint32_t not_units = TG_TURRET | TG_MINE | TG_COMPANION;
    // Pins the combined mask, so changing one of these flag values stops the build instead of
    // silently altering the count.
    static_assert(not_units == 0x4028000);
    for (const GrWar& w : ground_wars)
        for (int slot = 0; slot < w.hanytank(); ++slot)
            if (const TankGroup* g = w.group(slot); g && (g->flags & not_units) == 0) n += g->mennyi;
    return n;
}

// Covers the waits that are recognised by comparing game state: events 2, 25 and 30.
void poll_tutorial_waits()
{
    if (!tutorial_guided_running) return;
    if (tutorial_waited_event == 2 && planets_owned() > tutorial.snapshot_owned) {
        tutorial_waited_event = 0;
        resume_tutorial();
        return;
    }
    int assault = assault_fleet_units();
    // Needs three more than at the start of the wait: a snapshot of 4 is satisfied at 7. Event 30
    // below instead uses an absolute total of 4, so units already in place count.
    if (tutorial_waited_event == 25 && count_fleet_units() >= tutorial.snapshot_units + 3) {
        tutorial_waited_event = 0;
        resume_tutorial();
        return;
    }
    if (assault >= 4 && tutorial_waited_event == 30) {
        tutorial_waited_event = 0;
        resume_tutorial();
    }
}

namespace {

// Tests the waits in turn and clears each flag once its condition holds, so several can be pending
// together. The battle and voice flags are only read here; step_tutorial clears the voice flag at
// the start of its script phase.
bool waits_pass()
{
    if (tutorial.wait_mouse) {
        // An index of -1 means no recording is playing, which also satisfies the wait.
        if (recording_index != -1 && recording_index < input_recording_length) return false;
        tutorial.wait_mouse = 0;
    }
    if (tutorial.wait_transition) {
        if (screen_change_pending || screen_transition_active) return false;
        tutorial.wait_transition = 0;
    }
    if (tutorial.wait_screen) {
        if (current_screen != tutorial.awaited_screen) return false;
        tutorial.wait_screen = 0;
    }
    if (tutorial.wait_text) {
        if (tutorial.queue_length != 0) return false;
        tutorial.wait_text = 0;
    }
    return !tutorial.wait_battle && !tutorial.voice_busy;
}

void step_guide()
{
    if (tutorial_guide_mode == 1) {
        // At 0.08 per step, opening from 0 to 20 takes about 250 steps; mode 3 then stops the
        // movement.
        tutorial_guide_opening += 0.08f;
        if (tutorial_guide_opening >= 20) {
            tutorial_guide_opening = 20;
            tutorial_guide_mode = 3;
        }
    } else if (tutorial_guide_mode == 2) {
        tutorial_guide_closing -= 0.2f;
        if (tutorial_guide_closing < 0) tutorial_guide_closing = 0;
    }
}

} // namespace

void step_tutorial()
{
    // The options screen freezes a played tutorial completely, including the event timer, while a
    // demonstration carries on.
    if (current_screen == SCREEN_OPTIONS && !demo_mode) return;
    // The level swings between 30 and 100, one unit per step, even when no tutorial is active.
    if (tutorial.pulse_rising) {
        if (++tutorial.pulse_level >= 100) tutorial.pulse_rising = 0;
    } else if (--tutorial.pulse_level <= 30) {
        tutorial.pulse_rising = 1;
    }
    // Handled before the running checks below, so a script resumed here already executes commands
    // in this same step.
    if (tutorial.event_timer > 0 && --tutorial.event_timer == 0 && tutorial_waited_event == 34) {
        tutorial_waited_event = 0;
        if (tutorial_guided_running) resume_tutorial();
    }
    if (!tutorial_script_running && !tutorial_guided_running) return;
    // The window moves on every sixth step, and the clamping in glide stops it exactly on the
    // target instead of overshooting.
    if (++tutorial.glide_counter > 5) {
        tutorial.glide_counter = 0;
        auto glide = [](float& now, int target, float step) {
            if (now < float(target))
                now = std::min(now + step, float(target));
            else if (now > float(target))
                now = std::max(now - step, float(target));
        };
        glide(tutorial.x, tutorial.target_x, tutorial.step_x);
        glide(tutorial.y, tutorial.target_y, tutorial.step_y);
    }
    // While an event is awaited, neither commands nor typing advance; queued text continues after
    // the script resumes.
    if (!tutorial_script_running) {
        poll_tutorial_waits();
        return;
    }
    if (demo_mode) step_guide();
    // Cleared once per step, so a voice flag set by a command holds back further commands only
    // until the next step.
    tutorial.voice_busy = 0;
    bool restarted = false;
    // Conditions are tested again before each command, because any command may end the tutorial,
    // start a wait or move the counter target. Reaching the end of the script leaves the tutorial
    // running, so remaining text is still typed.
    while (tutorial_script_running && tutorial.position < tutorial.script_length &&
           tutorial_counter() >= tutorial.counter_target && waits_pass()) {
        tutorial.position += execute_tutorial_command(tutorial.position);
        if (tutorial.restart) {
            tutorial.restart = 0;
            tutorial.position = 0;
            // A script that restarts before any wait would run for ever within one step: its
            // second restart waits for the next step.
            if (restarted) break;
            restarted = true;
        }
    }
    // A command may just have ended or suspended the tutorial, in which case nothing more is
    // typed.
    if (!tutorial_script_running) return;
    // With speed 15 and threshold 100, the seventh step reaches 105, types one character and keeps
    // 5. Carrying the remainder over keeps the average rate exact.
    tutorial.accumulator += tutorial.speed;
    if (tutorial.accumulator > tutorial.threshold) {
        tutorial.accumulator -= tutorial.threshold;
        type_tutorial_character();
    }
}

void toggle_tutorial_debug_overlay() { tutorial.debug_overlay = !tutorial.debug_overlay; }
void toggle_tutorial_text_window() { tutorial.visible = !tutorial.visible; }

// Returns the live buffer, not a copy; end_tutorial empties it.
const char* tutorial_target_text() { return tutorial.main_planet; }
