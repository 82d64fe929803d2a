// Calendar and game speed.
#pragma once
#include <cstdint>

// Date counter: 50 units a day, 30 days a month, 12 months a year.
extern int32_t GameTime;
extern int32_t game_year;
extern int32_t game_month; // 1..12
extern int32_t game_day;   // 1..30
extern int32_t last_day_seen;
extern int32_t game_speed_setting;  // 1..3
extern int32_t IdoSpeed;            // GameTime units per game tick
extern int32_t battle_speed_factor; // battle steps per frame: 1, 2 or 4
extern int32_t game_speed_locked;   // a single-player space battle holds the speed
extern int32_t ProgramSebesseg;     // the network game's speed option of the start lobby

constexpr int32_t GAME_TIME_PER_DAY = 50;
constexpr int32_t GAME_TIME_PER_MONTH = 1500;
constexpr int32_t GAME_TIME_PER_YEAR = 18000;
constexpr int AUTOSAVE_SLOT = 24;

int32_t game_date(int year, int month, int day, int part);
int32_t date_year(int32_t date);
int32_t date_month(int32_t date);
int32_t date_day(int32_t date);
// Recomputes game_year, game_month and game_day from GameTime.
void refresh_game_date();
// Adds IdoSpeed to GameTime, counts the advance and recomputes the date.
void advance_game_date();
extern int date_advance_count;
// Day of the month of GameTime (1..30).
int game_day_of_month();

void set_game_speed(int setting);
void reset_game_speed();
// The new-day test with the twice-yearly autosave; true when a new game day has begun.
bool autosave_on_new_day();

// ---- calendar.cpp: saved block ---------------------------------------------------------

// The date fields, the difficulty and the (unsaved) count of date advances.
bool serialise_calendar(int mode);
