/*
 * Holds the planet records, their counts and the race percentages, and moves the records to and
 * from the saved stream. HanyBolygo is both the limit planet_in_table tests against and the number
 * of records saved. A load fills a copy, checks every planet's surface kind and only then replaces
 * the running table, so a failed load leaves the planets as they were.
 */
#include "gamestate/planets.h"
#include "gamestate/save.h"

#include <algorithm>
#include <vector>

BolygoTipus Bolygok[PLANET_TABLE_SIZE] = {};
int HanyBolygo = 50;
int HanyBolygo2 = 50;

const int32_t RaceClassSuitability[15][9] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 150, 150, 100, 100, 150, 50, 100, 100},
    {0, 100, 100, 150, 100, 100, 150, 50, 50},
    {0, 100, 150, 50, 50, 100, 150, 150, 100},
    {0, 100, 100, 150, 100, 150, 50, 150, 50},
    {0, 50, 100, 150, 150, 50, 100, 100, 150},
    {0, 150, 150, 150, 150, 150, 150, 150, 150},
    {0, 50, 50, 100, 150, 100, 150, 100, 100},
    {0, 180, 130, 80, 130, 180, 130, 80, 180},
    {0, 100, 100, 100, 100, 100, 100, 100, 100},
    {0, 100, 100, 100, 100, 100, 100, 100, 100},
    {0, 75, 75, 75, 75, 75, 75, 75, 75},
    {0, 100, 100, 100, 100, 100, 100, 100, 100},
    {0, 100, 100, 100, 100, 100, 100, 100, 100},
    {0, 100, 100, 100, 100, 100, 100, 100, 100},
};

BolygoGyartasTipus default_production_block()
{
    BolygoGyartasTipus block{};
    for (int line = 0; line < 2; ++line) {
        for (int slot = 0; slot < 4; ++slot) block.azonosito[line][slot] = static_cast<uint8_t>(slot + 1);
        block.reserved_170[line] = 1;
    }
    return block;
}

// The last test keeps the index inside the array even if HanyBolygo were larger than the table.
bool planet_in_table(int planet) { return planet >= 1 && planet <= HanyBolygo && planet < PLANET_TABLE_SIZE; }

// The two planet counts and the records 0 to the first of them.
bool serialise_planets(int mode)
{
    int32_t n = HanyBolygo, n2 = HanyBolygo2;
    if (!serialise_count(n, MAX_PLANETS, sizeof(BolygoTipus), 1, "planet", mode) || !serialise_value(n2, mode))
        return false;
    // Record 0 goes along, hence n + 1 records: 199 planets fill all 200 entries.
    std::vector<BolygoTipus> records(Bolygok, Bolygok + n + 1);
    if (!serialise_block(records.data(), (n + 1) * static_cast<int>(sizeof(BolygoTipus)), mode)) return false;
    if (mode != LOAD_MODE) return true;
    // A planet without a surface kind has no model, terrain or star on the maps.
    for (int p = 1; p <= n; ++p) {
        const int kind = records[static_cast<size_t>(p)].pFelszin;
        if (kind >= 1 && kind <= 8) continue;
        fail_stream("Planet %d (%.20s) has surface kind %d outside 1..8", p, records[static_cast<size_t>(p)].pNev,
                    kind);
        return false;
    }
    HanyBolygo = n;
    HanyBolygo2 = n2; // set to HanyBolygo once the stream is read
    // Records above n keep their old contents, and the new HanyBolygo puts them out of
    // planet_in_table's range.
    std::copy(records.begin(), records.end(), Bolygok);
    return true;
}
