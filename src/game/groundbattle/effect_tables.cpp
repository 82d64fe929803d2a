/*
 * Fills the tables from crt_rand and then replays them through one cursor each, so drawing a value
 * costs no generator call. Filling also rewinds the cursors; before it, each value handed out is
 * 0.
 */
#include "groundbattle/effect_tables.h"

#include "groundbattle/grwar.h"
#include "platform/crt_random.h"

float effect_tables[EFFECT_TABLES][EFFECT_TABLE_SIZE];

namespace {
int cursors[EFFECT_TABLES];
}

void init_effect_random_tables()
{
    using platform::crt_rand;
    // Entry i of every table before entry i + 1: the generator's order is part of the look.
    for (int i = 0; i < EFFECT_TABLE_SIZE; ++i) {
        effect_tables[EFFECT_SCATTER][i] = float(crt_rand() % 20);
        effect_tables[EFFECT_RISE][i] = float(crt_rand() % 10) / 10.0f;
        effect_tables[EFFECT_CROSS_SPEED][i] = float(crt_rand() % 20) / 10.0f;
        effect_tables[EFFECT_RED_LOSS][i] = float(crt_rand() % 100);
        effect_tables[EFFECT_BLUE][i] = float(crt_rand() % 50);
        effect_tables[EFFECT_SIZE][i] = float(crt_rand() % 10) / 2.0f;
        effect_tables[EFFECT_GREEN_LOSS][i] = float(crt_rand() % 130);
    }
    for (int& c : cursors) c = 0;
}

float next_effect_value(EffectTable table)
{
    if (table < 0 || table >= EFFECT_TABLES) return 0;
    int& c = cursors[table];
    const float v = effect_tables[table][c];
    // A step of two visits 0, 2, up to 998 and wraps to 0, so those two tables repeat after 500
    // draws.
    c += (table == EFFECT_SCATTER || table == EFFECT_CROSS_SPEED) ? 2 : 1;
    if (c >= EFFECT_TABLE_SIZE) c = 0;
    return v;
}
