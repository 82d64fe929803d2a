// Seven tables of 1000 cosmetic random values the particle emitters draw from instead of
// calling the C library generator for every flame. Never part of the game state.
#pragma once

enum EffectTable {
    EFFECT_SCATTER,      // 0..19, whole numbers
    EFFECT_RISE,         // 0..0.9 in tenths
    EFFECT_CROSS_SPEED,  // 0..1.9 in tenths
    EFFECT_RED_LOSS,     // 0..99
    EFFECT_BLUE,         // 0..49
    EFFECT_SIZE,         // 0..4.5 in halves
    EFFECT_GREEN_LOSS,   // 0..129
    EFFECT_TABLES
};
constexpr int EFFECT_TABLE_SIZE = 1000;

extern float effect_tables[EFFECT_TABLES][EFFECT_TABLE_SIZE];
// The next value of a table: its cursor moves on by one, by two for the scatter and
// cross-speed tables, and wraps to 0 past the last entry.
float next_effect_value(EffectTable table);
