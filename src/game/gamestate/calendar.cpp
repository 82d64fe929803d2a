#include "gamestate/calendar.h"

#include "gamestate/lockstep.h"
#include "gamestate/save.h"
#include "info/tutorial.h"
#include "base/options.h"
#include "base/routines.h"
#include "story/story.h"

#include <climits>
#include <cstdio>

int32_t GameTime = 0;

namespace {
// The shell base's logs and option table read the game time, the story and the session
// through these (it lies below game state and cannot name them).
const bool running_game_pointed = [] {
    running_game = {&GameTime, &current_story_number, &multiplayer_game};
    return true;
}();
} // namespace
int date_advance_count = 0;
int32_t game_year = 0;
int32_t game_month = 1;
int32_t game_day = 1;
int32_t last_day_seen = 0;
int32_t game_speed_setting = 1;
int32_t IdoSpeed = 1;
int32_t battle_speed_factor = 1;
int32_t game_speed_locked = 0;
int32_t ProgramSebesseg = 1;

int32_t game_date(int year, int month, int day, int part)
{
    return year * GAME_TIME_PER_YEAR + month * GAME_TIME_PER_MONTH + day * GAME_TIME_PER_DAY + part - 1550;
}

int32_t date_year(int32_t date) { return date / GAME_TIME_PER_YEAR; }
int32_t date_month(int32_t date) { return (date / GAME_TIME_PER_MONTH) % 12 + 1; }
int32_t date_day(int32_t date) { return (date / GAME_TIME_PER_DAY) % 30 + 1; }

void refresh_game_date()
{
    game_year = date_year(GameTime);
    game_month = date_month(GameTime);
    game_day = date_day(GameTime);
}

void advance_game_date()
{
    GameTime += IdoSpeed;
    date_advance_count++;
    if (lockstep_wait) log_print(3, "Datum frissites %d, socketblock: %d", GameTime, lockstep_wait);
    refresh_game_date();
}

int game_day_of_month() { return date_day(GameTime); }

void set_game_speed(int setting)
{
    if (game_speed_locked) return;
    if (multiplayer_game) {
        // Every machine runs at the speed chosen in the start lobby.
        game_speed_setting = ProgramSebesseg == 1 ? 2 : 3;
        IdoSpeed = ProgramSebesseg == 1 ? 8 : 16;
        battle_speed_factor = 1;
        return;
    }
    game_speed_setting = setting;
    switch (setting) {
    case 1:
        IdoSpeed = 1;
        battle_speed_factor = 1;
        break;
    case 2:
        IdoSpeed = 4;
        battle_speed_factor = 2;
        break;
    case 3:
        IdoSpeed = 16;
        battle_speed_factor = 4;
        break;
    default: break;
    }
}

void reset_game_speed() { set_game_speed(1); }

bool autosave_on_new_day()
{
    if (game_day == last_day_seen) return false;
    last_day_seen = game_day;
    if (game_day == 1 && game_month % 6 == 1 && !tutorial_script_running && !tutorial_guided_running &&
        !multiplayer_game && autosave_enabled) {
        char name[64];
        std::snprintf(name, sizeof name, "Autosave %d %d %d", game_year, game_month, game_day);
        save_or_load_game(AUTOSAVE_SLOT, name, 2);
    }
    return true;
}

// The date, the difficulty and the count of date advances of the game-state stream. Older
// files hold a 0 in the count's place: the count the game had before the load stays.
bool serialise_calendar(int mode)
{
    // A difficulty out of 1..4 becomes 2 after the load.
    int32_t advances = date_advance_count;
    if (!serialise_values(mode, game_year, game_month, game_day, GameTime, last_day_seen, Nehezseg) ||
        !serialise_value(advances, mode))
        return false;
    if (mode != LOAD_MODE || save_stream_version < SAVE_VERSION_STORY_RECORD) return true;
    if (advances < 0) return refuse_stream_value("date advance count", advances, 0, INT32_MAX);
    date_advance_count = advances;
    return true;
}
