/*
 * Checks how a tick count splits into year, month and day, how the speed setting becomes tick
 * rates in single-player and network games, and when the daily autosave test reports a new day.
 * The tests write the game's globals directly, so each one first sets those it depends on.
 */
#include "gamestate/calendar.h"
#include "gamestate/lockstep.h"
#include "info/tutorial.h"
#include "base/options.h"

#include "platform/fs.h"
#include "test_support.h"

#include <gtest/gtest.h>

TEST(Calendar, DateParts)
{
    // A day is 50 ticks and a month 30 days, so 1500 ticks; twelve months make 18000, the tick on
    // which year 1 begins. Thus 18049 is still day 1 and 18050 is day 2.
    EXPECT_EQ(game_date(1, 1, 1, 0), 18000);
    struct Case {
        int32_t time;
        int year, month, day;
    } cases[] = {
        {18000, 1, 1, 1},  {18049, 1, 1, 1}, {18050, 1, 1, 2},
        {19499, 1, 1, 30}, {19500, 1, 2, 1}, {game_date(1203, 12, 30, 49), 1203, 12, 30},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(date_year(c.time), c.year) << c.time;
        EXPECT_EQ(date_month(c.time), c.month) << c.time;
        EXPECT_EQ(date_day(c.time), c.day) << c.time;
    }
}

TEST(Calendar, SpeedSettings)
{
    multiplayer_game = 0;
    game_speed_locked = 0;
    struct Case {
        int setting, ido, battle;
    } cases[] = {{1, 1, 1}, {2, 4, 2}, {3, 16, 4}};
    for (const Case& c : cases) {
        set_game_speed(c.setting);
        EXPECT_EQ(IdoSpeed, c.ido);
        EXPECT_EQ(battle_speed_factor, c.battle);
        EXPECT_EQ(game_speed_setting, c.setting);
    }
    set_game_speed(7);
    EXPECT_EQ(game_speed_setting, 7);
    EXPECT_EQ(IdoSpeed, 16) << "another setting changes nothing else";

    // While the lock is on, setting 1 must leave the 16 of setting 3 in place.
    game_speed_locked = 1;
    set_game_speed(1);
    EXPECT_EQ(IdoSpeed, 16);
    game_speed_locked = 0;
    reset_game_speed();
    EXPECT_EQ(IdoSpeed, 1);
}

TEST(Calendar, NetworkGameFollowsTheLobbySpeed)
{
    multiplayer_game = 1;
    for (int lobby : {1, 2}) {
        ProgramSebesseg = lobby;
        set_game_speed(1);
        // Setting 1 would give 1 in a single-player game; here the lobby speed decides.
        EXPECT_EQ(IdoSpeed, lobby == 1 ? 8 : 16);
        EXPECT_EQ(battle_speed_factor, 1);
    }
    multiplayer_game = 0;
    ProgramSebesseg = 1;
    reset_game_speed();
}

TEST(Calendar, NewDayTest)
{
    ot2test::TempDir dir; // the autosave writes its slot file here
    multiplayer_game = 0;
    autosave_enabled = 1;
    GameTime = game_date(3, 4, 1, 0);
    refresh_game_date();
    last_day_seen = game_day;
    EXPECT_FALSE(autosave_on_new_day()) << "same day as the loaded one";
    GameTime += 50;
    refresh_game_date();
    EXPECT_TRUE(autosave_on_new_day());
    // The first call stored the day it saw, so a second call on the same day finds nothing new.
    EXPECT_FALSE(autosave_on_new_day());
    EXPECT_EQ(last_day_seen, 2);
    // Day 1 of January asks for the autosave; the call still reports the new day when the
    // save cannot be made.
    GameTime = game_date(4, 1, 1, 0);
    refresh_game_date();
    EXPECT_TRUE(autosave_on_new_day());
    EXPECT_TRUE(platform::file_exists("saves/save24.sav"));
    GameTime = 0;
}
