// The tutorial script language: commands between "<" and ">", comments, number and quoted
// arguments, and what each command does.
#include "audio/sound.h"
#include "empire/diplomac.h"
#include "empire/trade.h"
#include "gamestate/calendar.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/notices.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "gamestate/save.h"
#include "gamestate/selection.h"
#include "gamestate/units.h"
#include "info/tutorial.h"
#include "platform/events.h"
#include "base/config.h"
#include "base/options.h"
#include "base/routines.h"
#include "base/screen_state.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Finds the next command of the tutorial script, matches it against a keyword table and carries it
// out. execute_tutorial_command skips plain text and comments up to "<", takes the first keyword
// that fits, reads its numbers or quoted argument, changes game or tutorial state and returns how
// many characters to advance. Commands that wait only note the wait in shared state and return at
// once. The helpers above it read arguments, select fleets and planets, and create fleets. A
// script error goes to tutorial_error and consumes the whole remaining script, while a number
// refused by in_range is only logged and skipped.
struct NumberRead {
    int value = 0;
    int end = 0; // offset just past the number read (or where the scan stopped)
};

// Numbers are counted from 0, and the end is relative to text, so a caller that passes a pointer
// into the script must add its own offset.
NumberRead read_nth_number(const char* text, int length, int n)
{
    NumberRead r;
    r.value = parse_nth_number_in(text, length, n, &r.end);
    return r;
}

// Prefix match that upper-cases only the script side, so table words must be written in capitals.
// It can read as many characters of a as keyword has, so the caller must check that they lie
// inside the script.
int equal_ci(const char* a, const char* keyword)
{
    size_t n = std::strlen(keyword);
    for (size_t k = 0; k < n; ++k)
        if (std::toupper(static_cast<unsigned char>(a[k])) != keyword[k]) return 0;
    return 1;
}

enum class Cmd {
    At,
    End,
    ReturnToMainMenu,
    SeekChapter,
    Quit,
    ClearColonyPrompt,
    Type,
    Time,
    PlayWav,
    Count,
    GiveMoney,
    DisableHajoeladas,
    DisableOverrun,
    DisableStarmap,
    EnableStarmap,
    DoubleGombOn,
    DoubleGombOff,
    DisableColony,
    EnableColony,
    DisableExitGomb,
    EnableExitGomb,
    DisableAi,
    EnableAi,
    DisableRombolas,
    EnableRombolas,
    DisableSplitFleet,
    EnableSplitFleet,
    DisableProduction,
    EnableProduction,
    DisableAllScreens,
    DisableScreen,
    EnableScreen,
    CenterFleet,
    FindFleet,
    FindPlanet,
    ShowPlanet,
    CenterUncolonisedPlanet,
    CenterPlanet,
    EnableInvention,
    DisableInvention,
    EnableAllBuildings,
    DisableAllBuildings,
    EnableBuilding,
    DisableBuilding,
    DisableAutoBuild,
    DisableTraders,
    EnableTraders,
    PlayMouse,
    SetMainBolygonev,
    WaitForMouse,
    WaitForScreen,
    WaitForBattle,
    WaitForText,
    WaitForEvent,
    LoadScenario,
    LoadSaveGame,
    GameSpeed,
    Chapter,
    WaitForAtlepes,
    DiplomacyExploreEmpire,
    ExploreEmpire,
    GiveKillerFleet,
    GiveKolonizaloFleet,
    Pause,
    Unpause,
    IrritateMe,
    SpyMission,
    AddDestroyersToTrade,
    DisableNewSpies,
    DisableTextWindow,
    GotoScreen,
    SendMessage,
    Restart,
    Texture,
};

// word is matched as a prefix, and its length marks where the arguments start. push_history
// appends an argument straight after history, so a separating space has to be part of one of the
// two.
struct Keyword {
    const char* word;
    Cmd cmd;
    const char* history;
};

// Matching order: the first keyword the command text begins with. Where one keyword is a
// prefix of another ("DISABLE SCREEN" of nothing, "CENTERPLANET" after
// "CENTERUNCOLONISEDPLANET", "DISABLE ALL SCREENS" before "DISABLE SCREEN"), the longer
// one comes first so that each command is reachable.
// clang-format off
const Keyword keywords[] = {
    {"AT", Cmd::At, "AT"},
    {"END", Cmd::End, "END"},
    {"RETURNTOMAINMENU", Cmd::ReturnToMainMenu, "RETURN TO MAIN MENU"},
    {"SEEKCHAPTER", Cmd::SeekChapter, "SEEKING FOR THE DEFAULT CHAPTER"},
    {"QUIT", Cmd::Quit, "QUIT FROM GAME"},
    {"CLEARCOLONYPROMPT", Cmd::ClearColonyPrompt, "CLEAR COLONY PROMPT"},
    {"TYPE", Cmd::Type, "TYPE ..."},
    {"TIME", Cmd::Time, "TIME"},
    {"PLAYWAV", Cmd::PlayWav, "PLAY WAV "},
    {"COUNT", Cmd::Count, "WAIT FOR COUNTER "},
    {"GIVE MONEY", Cmd::GiveMoney, "GIVING THE PLAYER SOME MONEY"},
    {"DISABLE HAJOELADAS", Cmd::DisableHajoeladas, "DISABLE HAJOELADAS"},
    {"DISABLE OVERRUN", Cmd::DisableOverrun, "DISABLE OVERRUN"},
    {"DISABLE STARMAP", Cmd::DisableStarmap, "DISABLE STARMAP DOLGAI"},
    {"ENABLE STARMAP", Cmd::EnableStarmap, "ENABLE STARMAP DOLGAI"},
    {"DOUBLEGOMB ON", Cmd::DoubleGombOn, "ENABLE DOUBLE BUTTON"},
    {"DOUBLEGOMB OFF", Cmd::DoubleGombOff, "DISABLE DOUBLE BUTTON"},
    {"DISABLE COLONY", Cmd::DisableColony, "DISABLE COLONY DOLGAI"},
    {"ENABLE COLONY", Cmd::EnableColony, "ENABLE COLONY DOLGAI"},
    {"DISABLE EXITGOMB", Cmd::DisableExitGomb, "DISABLE EXITGOMB"},
    {"ENABLE EXITGOMB", Cmd::EnableExitGomb, "ENABLE EXITGOMB"},
    {"DISABLE AI", Cmd::DisableAi, "DISABLE AI"},
    {"ENABLE AI", Cmd::EnableAi, "ENABLE AI"},
    {"DISABLE ROMBOLAS", Cmd::DisableRombolas, "DISABLE ROMBOLAS"},
    {"ENABLE ROMBOLAS", Cmd::EnableRombolas, "ENABLE ROMBOLAS"},
    {"DISABLE SPLITFLEET", Cmd::DisableSplitFleet, "DISABLE SPLIT"},
    {"ENABLE SPLITFLEET", Cmd::EnableSplitFleet, "ENABLE SPLIT"},
    {"DISABLE PRODUCTION", Cmd::DisableProduction, "DISABLE PRODUCTION"},
    {"ENABLE PRODUCTION", Cmd::EnableProduction, "ENABLE PRODUCTION"},
    {"DISABLE ALL SCREENS", Cmd::DisableAllScreens, "DISABLE ALL SCREENS"},
    {"DISABLE SCREEN", Cmd::DisableScreen, "DISABLE SCREEN "},
    {"ENABLE SCREEN", Cmd::EnableScreen, "ENABLE SCREEN "},
    {"CENTERFLEET", Cmd::CenterFleet, "CENTER SCREEN TO A FLEET"},
    {"FIND FLEET", Cmd::FindFleet, "FIND A FLEET"},
    {"FIND PLANET", Cmd::FindPlanet, "FIND A PLANET"},
    {"SHOW PLANET", Cmd::ShowPlanet, "SHOW PLANET"},
    {"CENTERUNCOLONISEDPLANET", Cmd::CenterUncolonisedPlanet, "CENTER SCREEN TO AN UNCOLONISED PLANET"},
    {"CENTERPLANET", Cmd::CenterPlanet, "CENTER SCREEN TO A PLANET"},
    {"ENABLE INVENTION", Cmd::EnableInvention, "INSTANT RESEARCH OF "},
    {"DISABLE INVENTION", Cmd::DisableInvention, "UNDO RESEARCH OF "},
    {"ENABLE ALL BUILDINGS", Cmd::EnableAllBuildings, "ENABLE ALL BUILDINGS"},
    {"DISABLE ALL BUILDINGS", Cmd::DisableAllBuildings, "DISABLE ALL BUILDINGS"},
    {"ENABLE BUILDING", Cmd::EnableBuilding, "ENABLE BUILDING "},
    {"DISABLE BUILDING", Cmd::DisableBuilding, "DISABLE BUILDING "},
    {"DISABLE AUTOBUILD", Cmd::DisableAutoBuild, "DISABLE AUTOBUILD"},
    {"DISABLE TRADERS", Cmd::DisableTraders, "DISABLE TRADERS"},
    {"ENABLE TRADERS", Cmd::EnableTraders, "ENABLE TRADERS"},
    {"PLAYMOUSE", Cmd::PlayMouse, "PLAY MOUSE: "},
    {"SET MAIN BOLYGONEV", Cmd::SetMainBolygonev, "SETTING MAIN BOLYGO NAME TO: "},
    {"WAITFORMOUSE", Cmd::WaitForMouse, "WAITING FOR MOUSE MOVE TO END"},
    {"WAITFORSCREEN", Cmd::WaitForScreen, "WAITING FOR A SCREEN"},
    {"WAITFORBATTLE", Cmd::WaitForBattle, "WAITING FOR BATTLE TO BEGIN"},
    {"WAITFORTEXT", Cmd::WaitForText, "WAITING FOR TEXT TO BE TYPED OUT"},
    {"WAITFOREVENT", Cmd::WaitForEvent, "WAITING FOR AN EVENT"},
    {"LOADSCENARIO", Cmd::LoadScenario, "LOADING A SCENARIO"},
    {"LOADSAVEGAME", Cmd::LoadSaveGame, "LOADING A SAVED GAME"},
    {"GAMESPEED", Cmd::GameSpeed, "SET GAMESPEED"},
    {"CHAPTER", Cmd::Chapter, "NEW CHAPTER"},
    {"WAITFORATLEPES", Cmd::WaitForAtlepes, "WAITING FOR ATLEPES TO COMPLETE"},
    {"DIPLOMACY EXPLORE EMPIRE", Cmd::DiplomacyExploreEmpire, "EXPLORE EMPIRE IN DIPLOMACY"},
    {"EXPLORE EMPIRE", Cmd::ExploreEmpire, "EXPLORE EMPIRE IN DIPLOMACY"},
    {"GIVE KILLER FLEET", Cmd::GiveKillerFleet, "GIVE A BIG FLEET"},
    {"GIVE KOLONIZALO FLEET", Cmd::GiveKolonizaloFleet, "GIVE A KOLONIZALO FLEET"},
    {"PAUSE", Cmd::Pause, "PAUSE"},
    {"UNPAUSE", Cmd::Unpause, "UNPAUSE"},
    {"IRRITATEME", Cmd::IrritateMe, "MAKE AN EMPIRE IRRITATING ME"},
    {"SPY MISSION", Cmd::SpyMission, "ONLY THIS MISSION WILL BE AVAILABLE"},
    {"ADD DESTROYERS TO TRADE", Cmd::AddDestroyersToTrade, "ADD DESTROYERS TO TRADE"},
    {"DISABLE NEW SPIES", Cmd::DisableNewSpies, "DISABLE NEW SPIES"},
    {"DISABLE TEXTWINDOW", Cmd::DisableTextWindow, "DISABLE SMALL TEXTWINDOW"},
    {"GOTO SCREEN", Cmd::GotoScreen, "GOING TO AN ANOTHER SCREEN"},
    {"SEND MESSAGE", Cmd::SendMessage, "SENDING A MESSAGE"},
    {"RESTART", Cmd::Restart, "RESTARTING..."},
    {"TEXTURE", Cmd::Texture, "TEXTURE CHANGE"},
};
// clang-format on

void push_history(const char* text, const char* argument)
{
    // Entry 0 is the newest. The shift starts at the oldest slot so that each line is copied
    // before it is overwritten, and the oldest line drops out. snprintf cuts a long text to the
    // slot.
    for (int k = TUTORIAL_HISTORY - 1; k > 0; --k)
        std::memcpy(tutorial.history[k], tutorial.history[k - 1], TUTORIAL_HISTORY_SIZE);
    std::snprintf(tutorial.history[0], TUTORIAL_HISTORY_SIZE, "%s%s", text, argument ? argument : "");
}

// A quoted argument from the first quote after `from`; `end` is just past the closing quote.
struct Quoted {
    std::string text;
    int end = 0;
    bool cut = false; // longer than the room it goes to
};

Quoted read_quoted(const char* s, int length, int from, bool type_text, size_t room)
{
    // room limits the returned text, not the scan: the whole argument is consumed, so end stays
    // right even when the text is cut. Without an opening quote the text is empty and end is
    // length.
    Quoted q;
    int i = from;
    while (i < length && s[i] != '"') ++i;
    if (i < length) ++i;
    while (i < length && s[i] != '"') {
        if (s[i] == '\r') {
            // A name stands on one line: what came before the line break is dropped.
            if (type_text) {
                q.text += ' ';
            } else {
                q.text.clear();
            }
            // A line break is taken as the pair CR LF, so both characters are stepped over and
            // typed text gets one space for them. A name broken as old, CR LF, new comes out as
            // new.
            i += 2;
            continue;
        }
        q.text += type_text && s[i] == '\n' ? ' ' : s[i];
        ++i;
    }
    // The two-character step can carry i past length when a CR is the last character, so the end
    // is clamped.
    q.end = i < length ? i + 1 : length;
    if (q.text.size() > room) {
        q.text.resize(room);
        q.cut = true;
    }
    return q;
}

void select_fleet(int f)
{
    // The selection and its mode are set before the hooks run, so the hooks see the new state.
    // Both hooks are optional. f must be a valid index, since the fleet's position is read here.
    AktFleet = f;
    StarmapMode = 2;
    if (tutorial_hooks.select_made) tutorial_hooks.select_made();
    if (tutorial_hooks.center_view) tutorial_hooks.center_view(Flottak[f].fX, Flottak[f].fY);
}

void select_planet(int p)
{
    AktPlanet = p;
    current_planet = p;
    StarmapMode = 1;
    if (tutorial_hooks.select_made) tutorial_hooks.select_made();
    if (tutorial_hooks.center_view) tutorial_hooks.center_view(Bolygok[p].px, Bolygok[p].py);
}

// Guards the arrays indexed by empire: 0 and values from EMPIRE_SLOTS up are refused, so commands
// that write such data through EN test this first.
bool valid_local_empire() { return EN >= 1 && EN < EMPIRE_SLOTS; }

// The highest-numbered planet among 1 to count - 1 that the local empire owns, 0 none.
int last_local_planet()
{
    int found = 0;
    // Later matches overwrite earlier ones: with planets 2 and 7 owned, the result is 7. 0 can
    // stand for none because counting starts at 1.
    for (int p = 1; p < HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == EN) found = p;
    return found;
}

// True also for a fleet without entries, and when the empire has no design table. Entries whose
// design number lies outside 1 to DesignCount are passed over before the table is indexed. EN must
// be a valid empire, which WAITFORBATTLE checks in its loop.
bool fleet_carries_only_fighters(int f)
{
    if (!Tervek[EN]) return true;
    for (int k = 1; k <= TankokCount; ++k) {
        const UnitEntry& u = Tankok[k];
        if (u.place != f || u.kTerv == ENTRY_FREE) continue;
        if (u.kTerv >= 1 && u.kTerv <= DesignCount[EN] && !Tervek[EN][u.kTerv].tVadasz) return false;
    }
    return true;
}

void give_killer_fleet(int n)
{
    // Another empire gets 100 ship entries at a spot that depends only on its number; the local
    // empire gets a smaller fleet beside its own planet. The range check on n also covers EN,
    // because the second path runs only when both are equal.
    if (n < 1 || n >= EMPIRE_SLOTS) {
        sys_log("Tutorial: GIVE KILLER FLEET for empire %d skipped (1 to 18)", n);
        return;
    }
    if (n != EN) {
        // x follows from the empire number: empire 4 gets (6 - 4) * 20 = 40, empire 6 gets 0, and
        // higher numbers go negative.
        int f = create_fleet("Unbeatable", n, 0, float((6 - n) * 20), 300.0f, 0.0f);
        if (f <= 0) return;
        for (int k = 0; k < 100; ++k) add_ship_entry(f, 43);
        return;
    }
    int p = last_local_planet();
    if (!p) {
        sys_log("Tutorial: GIVE KILLER FLEET: the local empire owns no planet");
        return;
    }
    int f = create_fleet("Terminator", EN, 0, Bolygok[p].px + 20, Bolygok[p].py - 20, 0.0f);
    if (f <= 0) return;
    TankNew(f, 2, 25);
    for (int k = 0; k < 3; ++k) add_ship_entry(f, 3);
    add_ship_entry(f, 6);
    select_fleet(f);
    for (int q = 1; q < HanyBolygo; ++q)
        if (Bolygok[q].pTulaj == 6) Bolygok[q].pFelderites[EN] = 1;
}

void give_colonisation_fleet()
{
    int p = last_local_planet();
    if (!p) {
        sys_log("Tutorial: GIVE KOLONIZALO FLEET: the local empire owns no planet");
        return;
    }
    // Placed 20 units off the planet on both axes, like the local empire's fleet in
    // give_killer_fleet. Without an owned planet there is no position to derive, so that case has
    // already returned.
    int f = create_fleet("Colonization", EN, 0, Bolygok[p].px + 20, Bolygok[p].py - 20, 0.0f);
    if (f <= 0) return;
    add_ship_entry(f, 4);
    select_fleet(f);
}

void load_saved_game_slot(int n)
{
    SingleStartGame();
    if (tutorial_hooks.restart_clocks) tutorial_hooks.restart_clocks();
    // The tutorial counter runs on the main loop's 50 ms counter, which the load's new game
    // clears: it is put back, so the tutorial counts on.
    const int ticks = transition_tick_counter;
    // A failed load is logged and the steps below still run, so the counter, options, speed and
    // lockstep wait are set either way.
    if (!save_or_load_game(n, nullptr, 1)) sys_log("Tutorial: saved game %d could not be loaded", n);
    transition_tick_counter = ticks;
    read_init_options();
    set_game_speed(1);
    lockstep_wait = 0;
}

// Where a command that reads no further ends: the first ">" at or after `from`.
int to_closing(const char* s, int length, int from)
{
    while (from < length && s[from] != '>') ++from;
    // Returns the offset of the ">" itself, or length when there is none; the next scan then
    // starts on a character it skips as plain text.
    return from;
}

bool in_range(const char* what, int n, int low, int high)
{
    // Both bounds are included. On false the caller must leave out its array access, yet still
    // step past the number so that the script goes on.
    if (n >= low && n <= high) return true;
    sys_log("Tutorial: %s %d out of range (%d to %d), skipped", what, n, low, high);
    return false;
}

} // namespace

int execute_tutorial_command(int position)
{
    // The result is a distance from position, not an offset: with position 100 and the command's
    // ">" at 115 it is 15. A result of 0 means that the command has not run and must be met again
    // at the same position.
    const char* s = tutorial.script.data();
    const int length = tutorial.script_length;
    int i = position;
    // Each pass either finds a "<" or skips one comment, so a "<" inside a comment is not taken
    // for a command. Other text is stepped over silently.
    for (;;) {
        while (i < length && s[i] != '<' && !(s[i] == '/' && i + 1 < length && s[i + 1] == '*')) ++i;
        if (i >= length) {
            tutorial_error("Incorrectly terminated tutorial file!");
            return length - position;
        }
        if (s[i] == '<') break;
        // Steps over both opening characters first, so the opening star cannot also count as the
        // star of the closing pair.
        i += 2;
        while (i + 1 < length && !(s[i] == '*' && s[i + 1] == '/')) ++i;
        if (i + 1 >= length) {
            tutorial_error("Incorrectly terminated tutorial file!");
            return length - position;
        }
    }
    const int c = i + 1; // the command text
    const Keyword* k = nullptr;
    // The length test comes first: it keeps equal_ci from reading past the script's end when a
    // command is cut short there.
    for (const Keyword& w : keywords)
        if (c + int(std::strlen(w.word)) <= length && equal_ci(s + c, w.word)) {
            k = &w;
            break;
        }
    if (!k) {
        tutorial_error("Unknown tutorial command found!");
        return length - position;
    }
    // Commands without an argument end their scan from here. Argument readers start from c
    // instead; no keyword contains a digit or a quote, so the first one they meet belongs to the
    // arguments.
    const int args = c + int(std::strlen(k->word));
    // Numbers are read from the command text on, with their end as a script offset.
    auto number = [&](int n) {
        NumberRead r = read_nth_number(s + c, length - c, n);
        r.end += c;
        return r;
    };
    auto done = [&](int end) { return to_closing(s, length, end) - position; };
    char digits[40] = {};
    // The history shows the number's characters as the script wrote them.
    auto number_history = [&](int n) {
        NumberRead r = number(n);
        // Walks back from the end of the number over its characters: for "COUNT 250" the end lies
        // after the 0 and start stops at the 2, giving 250. The cap of 29 characters keeps the
        // text inside digits, and start does not go before c.
        int start = r.end;
        while (start > c && is_tutorial_number_char(s[start - 1])) --start;
        std::snprintf(digits, sizeof digits, "%.*s", std::min(r.end - start, 29), s + start);
        return r;
    };

    switch (k->cmd) {
    case Cmd::At: {
        NumberRead x = number(0), y = number(1);
        char text[40];
        std::snprintf(text, sizeof text, "  XPOS: %d  YPOS: %d", x.value, y.value);
        push_history(k->history, text);
        tutorial.target_x = x.value;
        tutorial.target_y = y.value;
        // The distance is split into 40 equal steps: going from x 100 to 300 gives 200 / 40 = 5.0.
        // The steps carry no sign, so the direction has to come from comparing position with
        // target. The distance loses its fraction before the division.
        tutorial.step_x = float(std::abs(int(float(x.value) - tutorial.x))) / 40.0f;
        tutorial.step_y = float(std::abs(int(float(y.value) - tutorial.y))) / 40.0f;
        return done(y.end);
    }
    case Cmd::End:
        push_history(k->history, nullptr);
        end_tutorial(1);
        push_status_line("Tutorial END.", 7);
        sys_log("Tutorial END.");
        // The advance covers only the characters up to and including "<"; the closing ">" is not
        // sought, as the tutorial has just been ended.
        return c - position;
    case Cmd::ReturnToMainMenu:
        push_history(k->history, nullptr);
        end_tutorial(1);
        requested_screen = SCREEN_MAINMENU;
        return c - position;
    case Cmd::SeekChapter: {
        push_history(k->history, nullptr);
        char chapter[32];
        // The search is exact in case, unlike the keyword match, and runs over the raw script from
        // this command on. With part 3 it looks for "Chapter 3" and continues from the next ">"
        // after it. If the text is absent, the rest of the script is skipped without an error.
        std::snprintf(chapter, sizeof chapter, "Chapter %d", tutorial.part);
        const size_t n = std::strlen(chapter);
        int at = c;
        while (at + int(n) <= length && std::memcmp(s + at, chapter, n) != 0) ++at;
        if (at + int(n) > length) return length - position;
        return done(at + int(n));
    }
    case Cmd::Quit:
        push_history(k->history, nullptr);
        end_tutorial(1);
        sys_log("Mouse cursor restored.");
        platform::post_quit(0);
        // The whole rest is consumed, so no later command is left to run while the quit request is
        // pending.
        return length - position;
    case Cmd::ClearColonyPrompt:
        push_history(k->history, nullptr);
        if (tutorial_hooks.clear_colony_prompt) tutorial_hooks.clear_colony_prompt();
        return done(args);
    case Cmd::Type: {
        push_history(k->history, nullptr);
        Quoted q = read_quoted(s, length, c, true, TUTORIAL_QUEUE_SIZE);
        // The pacing fields are set only if the queue accepted the text, so a refused text leaves
        // those of the text before it alone. The text was already limited to the queue's size when
        // it was read.
        if (queue_tutorial_text(q.text.data(), int(q.text.size()))) {
            tutorial.colour = 1;
            tutorial.pulse = 0;
            // Text length over wave_length, times 8000: 120 characters with a 48000-byte sound
            // file give 20.0. PLAYWAV sets wave_length, so it has to come before the TYPE it
            // belongs to; a length of 0 falls back to 15.
            tutorial.speed =
                tutorial.wave_length != 0 ? float(q.text.size()) / float(tutorial.wave_length) * 8000.0f : 15.0f;
            tutorial.accumulator = 0;
        }
        return done(q.end);
    }
    case Cmd::Time: push_history(k->history, nullptr); return done(number(1).end);
    case Cmd::PlayWav: {
        // While a voice still plays, nothing is consumed and 0 is returned. The test stands before
        // push_history, so repeated attempts do not fill the history with the same line.
        if (is_tutorial_voice_playing()) {
            tutorial.voice_busy = 1;
            return 0;
        }
        Quoted q = read_quoted(s, length, c, false, TUTORIAL_NAME_SIZE - 1);
        push_history(k->history, ("'" + q.text + "'").c_str());
        play_tutorial_sound(("data/mfx/tutorial/" + q.text).c_str());
        return done(q.end);
    }
    case Cmd::Count: {
        NumberRead n = number_history(0);
        push_history(k->history, digits);
        tutorial.counter_target = n.value;
        return done(n.end);
    }
    case Cmd::GiveMoney: {
        NumberRead n = number_history(0);
        push_history(k->history, digits);
        if (valid_local_empire()) change_money_logged(EN, 0, n.value, "tutorial", 1326);
        return done(n.end);
    }
    case Cmd::DisableHajoeladas:
        push_history(k->history, nullptr);
        tutorial_locks.ship_sale = 1;
        return done(args);
    case Cmd::DisableOverrun:
        push_history(k->history, nullptr);
        // The old values are saved only while the lock is still off. A second DISABLE OVERRUN
        // would otherwise store the forced 1s over the real ones.
        if (!tutorial_locks.overrun) {
            tutorial.saved_battle[0] = space_battles_resolved;
            tutorial.saved_battle[1] = ground_battles_resolved;
            tutorial.saved_battle[2] = space_overrun_off;
            tutorial.saved_battle[3] = ground_overrun_off;
        }
        tutorial_locks.overrun = 1;
        space_battles_resolved = ground_battles_resolved = space_overrun_off = ground_overrun_off = 1;
        return done(args);
    case Cmd::DisableStarmap:
        push_history(k->history, nullptr);
        tutorial_locks.holds_star_map = 1;
        return done(args);
    case Cmd::EnableStarmap:
        push_history(k->history, nullptr);
        tutorial_locks.holds_star_map = 0;
        return done(args);
    case Cmd::DoubleGombOn:
        push_history(k->history, nullptr);
        if (tutorial_hooks.research_double_button) tutorial_hooks.research_double_button();
        return done(args);
    case Cmd::DoubleGombOff: push_history(k->history, nullptr); return done(args);
    case Cmd::DisableColony:
        push_history(k->history, nullptr);
        tutorial_locks.colony_screen = 1;
        return done(args);
    case Cmd::EnableColony:
        push_history(k->history, nullptr);
        tutorial_locks.colony_screen = 0;
        return done(args);
    case Cmd::DisableExitGomb:
        push_history(k->history, nullptr);
        tutorial_locks.exit_button = 1;
        return done(args);
    case Cmd::EnableExitGomb:
        push_history(k->history, nullptr);
        tutorial_locks.exit_button = 0;
        return done(args);
    case Cmd::DisableAi:
        push_history(k->history, nullptr);
        ai_disabled = 1;
        return done(args);
    case Cmd::EnableAi:
        push_history(k->history, nullptr);
        ai_disabled = 0;
        return done(args);
    case Cmd::DisableRombolas:
        push_history(k->history, nullptr);
        tutorial_locks.demolition = 1;
        return done(args);
    case Cmd::EnableRombolas:
        push_history(k->history, nullptr);
        tutorial_locks.demolition = 0;
        return done(args);
    case Cmd::DisableSplitFleet:
        push_history(k->history, nullptr);
        tutorial_locks.blocks_split = 1;
        return done(args);
    case Cmd::EnableSplitFleet:
        push_history(k->history, nullptr);
        tutorial_locks.blocks_split = 0;
        return done(args);
    case Cmd::DisableProduction:
        push_history(k->history, nullptr);
        tutorial_locks.blocks_production_panel = 1;
        return done(args);
    case Cmd::EnableProduction:
        push_history(k->history, nullptr);
        tutorial_locks.blocks_production_panel = 0;
        return done(args);
    case Cmd::DisableAllScreens:
        push_history(k->history, nullptr);
        // SCREEN_OPTIONS is passed over and keeps whatever flag it had; DISABLE SCREEN makes no
        // such exception.
        for (int n = 0; n < 20; ++n)
            if (n != SCREEN_OPTIONS) screen_disabled[n] = 1;
        return done(args);
    case Cmd::DisableScreen:
    case Cmd::EnableScreen: {
        NumberRead n = number_history(0);
        push_history(k->history, digits);
        if (in_range("screen", n.value, 0, 19)) screen_disabled[n.value] = k->cmd == Cmd::DisableScreen;
        return done(n.end);
    }
    case Cmd::CenterFleet:
        push_history(k->history, nullptr);
        // The lowest-numbered fleet of the local empire wins; with none, the selection stays as it
        // was.
        for (int f = 1; f <= FleetCount; ++f)
            if (fleet_in_use(f) && Flottak[f].fTulaj == EN) {
                select_fleet(f);
                break;
            }
        return done(args);
    case Cmd::FindFleet:
    case Cmd::FindPlanet:
    case Cmd::ShowPlanet: {
        push_history(k->history, nullptr);
        Quoted q = read_quoted(s, length, c, false, TUTORIAL_NAME_SIZE - 1);
        if (k->cmd == Cmd::FindFleet) {
            // Names are compared exactly, case included. strnlen bounds the read to the field, so
            // a name that fills it without a terminating zero still compares correctly.
            for (int f = 1; f <= FleetCount; ++f)
                if (fleet_in_use(f) && Flottak[f].fTulaj == EN &&
                    q.text == std::string(Flottak[f].fNev, strnlen(Flottak[f].fNev, sizeof Flottak[f].fNev))) {
                    select_fleet(f);
                    break;
                }
        } else {
            for (int p = 1; p <= HanyBolygo; ++p) {
                const BolygoTipus& b = Bolygok[p];
                if (q.text != std::string(b.pNev, strnlen(b.pNev, sizeof b.pNev))) continue;
                // SHOW PLANET takes the first planet of that name whoever owns it, and stops there
                // even when the flag cannot be written.
                if (k->cmd == Cmd::ShowPlanet) {
                    if (valid_local_empire()) Bolygok[p].pFelderites[EN] = 1;
                    break;
                }
                // FIND PLANET goes on past a planet of the same name that another empire owns: if
                // 3 and 8 share the name and only 8 is local, 8 is selected.
                if (b.pTulaj == EN) {
                    select_planet(p);
                    break;
                }
            }
        }
        return done(q.end);
    }
    case Cmd::CenterUncolonisedPlanet:
    case Cmd::CenterPlanet:
        push_history(k->history, nullptr);
        // The empire test sits in the loop condition because pFelderites is indexed by EN below;
        // an invalid empire ends the loop before the first planet.
        for (int p = 1; p <= HanyBolygo && valid_local_empire(); ++p) {
            const BolygoTipus& b = Bolygok[p];
            bool fits = k->cmd == Cmd::CenterPlanet ? b.pTulaj == EN : b.pFelderites[EN] == 1 && b.pTulaj == 0;
            if (fits) {
                select_planet(p);
                break;
            }
        }
        return done(args);
    case Cmd::EnableInvention:
    case Cmd::DisableInvention: {
        NumberRead n = number(0);
        // Checked before the name is looked up, since the number indexes Talalmanyok; a refused
        // number is logged, and the history line then has no name.
        if (!in_range("invention", n.value, 1, INVENTIONS)) {
            push_history(k->history, nullptr);
            return done(n.end);
        }
        push_history(k->history, Talalmanyok[n.value].name);
        if (valid_local_empire()) Talalmanyok[n.value].rProjectAllapot[EN] = k->cmd == Cmd::EnableInvention ? 5 : 1;
        return done(n.end);
    }
    case Cmd::EnableAllBuildings:
    case Cmd::DisableAllBuildings:
        push_history(k->history, nullptr);
        // memset fills each byte with the outcome of the comparison, 1 or 0, so a flag holds a
        // plain 1 only as long as it is one byte wide.
        std::memset(building_disabled, k->cmd == Cmd::DisableAllBuildings, sizeof building_disabled);
        return done(args);
    case Cmd::EnableBuilding:
    case Cmd::DisableBuilding: {
        push_history(k->history, nullptr);
        NumberRead n = number(0);
        if (in_range("building", n.value, 0, TUTORIAL_BUILDING_KINDS - 1))
            building_disabled[n.value] = k->cmd == Cmd::DisableBuilding;
        return done(n.end);
    }
    case Cmd::DisableAutoBuild:
        push_history(k->history, nullptr);
        for (int p = 1; p <= HanyBolygo; ++p) Bolygok[p].pAutoBuild = 0;
        return done(args);
    case Cmd::DisableTraders:
    case Cmd::EnableTraders:
        push_history(k->history, nullptr);
        for (int f = 1; f <= FleetCount; ++f) {
            if (!fleet_in_use(f) || Flottak[f].fTulaj != 9) continue;
            if (k->cmd == Cmd::DisableTraders) {
                Flottak[f].flags |= fHidden;
                Flottak[f].fAzonosito = 666;
            } else {
                Flottak[f].flags &= uint8_t(~fHidden);
            }
        }
        return done(args);
    case Cmd::PlayMouse: {
        Quoted q = read_quoted(s, length, c, false, TUTORIAL_NAME_SIZE - 1);
        push_history(k->history, q.text.c_str());
        // load_mouse_recording has already reported the error, so here the rest of the script is
        // only skipped.
        if (!load_mouse_recording(q.text.c_str())) return length - position;
        return done(q.end);
    }
    case Cmd::SetMainBolygonev: {
        Quoted q = read_quoted(s, length, c, false, TUTORIAL_NAME_SIZE - 1);
        if (q.cut) sys_log("Tutorial: main planet name cut to %d characters", TUTORIAL_NAME_SIZE - 1);
        push_history(k->history, q.text.c_str());
        std::snprintf(tutorial.main_planet, sizeof tutorial.main_planet, "%s", q.text.c_str());
        return done(q.end);
    }
    case Cmd::WaitForMouse:
        push_history(k->history, nullptr);
        // WAITFORMOUSE raises a flag and returns at once, so holding back the commands after it is
        // left to whoever calls this function.
        tutorial.wait_mouse = 1;
        return done(args);
    case Cmd::WaitForScreen: {
        push_history(k->history, nullptr);
        NumberRead n = number(0);
        tutorial.wait_screen = 1;
        tutorial.awaited_screen = n.value;
        return done(n.end);
    }
    case Cmd::WaitForBattle:
        push_history(k->history, nullptr);
        tutorial.wait_battle = 1;
        // Fleets that hold only fighters, and those without entries, get a TankNew call once the
        // wait flag is set.
        for (int f = 1; f <= FleetCount && valid_local_empire(); ++f)
            if (fleet_in_use(f) && Flottak[f].fTulaj == EN && fleet_carries_only_fighters(f)) TankNew(f, 9, 2);
        return done(args);
    case Cmd::WaitForText:
        push_history(k->history, nullptr);
        tutorial.wait_text = 1;
        return done(args);
    case Cmd::WaitForEvent: {
        push_history(k->history, nullptr);
        Quoted q = read_quoted(s, length, c, false, TUTORIAL_NAME_SIZE - 1);
        int id = tutorial_event_id(q.text.c_str());
        // 0 means that the name is no known event; it ends as a script error rather than starting
        // a wait with id 0.
        if (!id) {
            tutorial_error("Unkown Event In Tutorial!!");
            return length - position;
        }
        start_tutorial_event_wait(id);
        return done(q.end);
    }
    case Cmd::LoadScenario: {
        push_history(k->history, nullptr);
        return done(read_quoted(s, length, c, false, TUTORIAL_NAME_SIZE - 1).end);
    }
    case Cmd::LoadSaveGame: {
        push_history(k->history, nullptr);
        NumberRead n = number(0);
        // The slot is checked first, because load_saved_game_slot calls SingleStartGame before it
        // knows whether the load will work.
        if (in_range("saved game slot", n.value, 1, 24)) load_saved_game_slot(n.value);
        return done(n.end);
    }
    case Cmd::GameSpeed: {
        push_history(k->history, nullptr);
        NumberRead n = number(0);
        // 0 pauses and leaves the set speed alone; other values set the speed and also end a
        // pause.
        if (n.value == 0) {
            game_paused = 1;
        } else {
            set_game_speed(n.value);
            game_paused = 0;
        }
        return done(n.end);
    }
    case Cmd::Chapter: push_history(k->history, nullptr); return done(args);
    case Cmd::WaitForAtlepes:
        push_history(k->history, nullptr);
        tutorial.wait_transition = 1;
        return done(args);
    case Cmd::DiplomacyExploreEmpire:
    case Cmd::ExploreEmpire: {
        push_history(k->history, nullptr);
        NumberRead n = number(0);
        // Both commands set the BirodalomIsmeri flag; the DIPLOMACY form first calls
        // get_or_add_contact as well. The checks come first because both numbers index the array.
        if (in_range("empire", n.value, 1, 18) && valid_local_empire()) {
            if (k->cmd == Cmd::DiplomacyExploreEmpire) get_or_add_contact(n.value, 1);
            BirodalomIsmeri[EN][n.value] = 1;
        }
        return done(n.end);
    }
    case Cmd::GiveKillerFleet: {
        push_history(k->history, nullptr);
        NumberRead n = number(0);
        give_killer_fleet(n.value);
        return done(n.end);
    }
    case Cmd::GiveKolonizaloFleet:
        push_history(k->history, nullptr);
        give_colonisation_fleet();
        return done(args);
    case Cmd::Pause:
        push_history(k->history, nullptr);
        game_paused = 1;
        return done(args);
    case Cmd::Unpause:
        push_history(k->history, nullptr);
        game_paused = 0;
        return done(args);
    case Cmd::IrritateMe:
        push_history(k->history, nullptr);
        if (valid_local_empire()) send_diplomacy_offer(6, EN, 4, -1);
        return done(args);
    case Cmd::SpyMission: {
        push_history(k->history, nullptr);
        NumberRead n = number(0);
        only_spy_mission = n.value;
        return done(n.end);
    }
    case Cmd::AddDestroyersToTrade:
        push_history(k->history, nullptr);
        for (int n = 0; n < 4; ++n) add_design_to_market();
        return done(args);
    case Cmd::DisableNewSpies:
        push_history(k->history, nullptr);
        tutorial_locks.new_spies = 1;
        return done(args);
    case Cmd::DisableTextWindow:
        push_history(k->history, nullptr);
        tutorial.hidden = 1;
        return done(args);
    case Cmd::GotoScreen: {
        push_history(k->history, nullptr);
        NumberRead n = number(0);
        // The range starts at 1, unlike the 0 to 19 of the screen flags, and the change is only
        // requested, not made here.
        if (in_range("screen", n.value, 1, SCREEN_COUNT - 1)) requested_screen = n.value;
        return done(n.end);
    }
    case Cmd::SendMessage: {
        push_history(k->history, nullptr);
        NumberRead n = number(0);
        post_message(n.value, 0);
        return done(n.end);
    }
    case Cmd::Restart:
        push_history(k->history, nullptr);
        // Only asks for the restart: the function still returns a normal advance, so acting on the
        // request is left to code outside it.
        tutorial.restart = 1;
        return done(args);
    case Cmd::Texture: {
        push_history(k->history, nullptr);
        Quoted q = read_quoted(s, length, c, false, TUTORIAL_NAME_SIZE - 1);
        if (q.cut) sys_log("Tutorial: guide picture name cut to %d characters", TUTORIAL_NAME_SIZE - 1);
        std::snprintf(tutorial.guide_picture, sizeof tutorial.guide_picture, "%s", q.text.c_str());
        return done(q.end);
    }
    }
    return done(args);
}
