/*
 * Holds the rule tables for unit designs and derives a design's figures from them. Before main,
 * compact text is expanded into slot kinds (which parts fit) and hull layouts (which slots a hull
 * has, by race group), and the other functions read those tables. Fitting and statistics are
 * separate steps: check_design_parts writes parts and counts into a design, and
 * update_design_stats must run afterwards to turn them into price, strength and speed. The rest
 * works out planet output and per-empire radar factors, which are stored in shared arrays and stay
 * as they are until recalculated.
 */
#include "gamestate/design_stats.h"

#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/infos.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "empire/diplomac.h"
#include "empire/trade.h"
#include "info/tutorial.h"
#include "story/story.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Marks the one role flag a HullClass row may set, so it stands out among the zeros.
constexpr uint8_t F = 1;
// Builds one HullClass row. Fields without a parameter, satellite among them, stay zero from the
// value initialisation.
HullClassRecord hull(int16_t kind, uint8_t c, uint8_t t, uint8_t fi, uint8_t sb, uint8_t msb, int cls, int type,
                     std::initializer_list<uint8_t> list)
{
    HullClassRecord h{};
    h.unit_kind = kind;
    h.colony = c;
    h.terraformer = t;
    h.fighter = fi;
    h.space_base = sb;
    h.mobile_space_base = msb;
    h.class_number = static_cast<uint8_t>(cls);
    h.unit_type = type;
    h.n = static_cast<int32_t>(list.size());
    // The list is filled from index 1, so list[0] stays 0 and the valid entries are 1 to n.
    int i = 1;
    for (uint8_t v : list) h.list[i++] = v;
    return h;
}

// Parses "a b c-d ..." into the accepted parts of a slot kind.
void parse_parts(const char* text, int32_t* out)
{
    // At most 16 parts are written, and entries after the last one parsed are left as they were.
    // In a zeroed table those entries are 0, which valid_part refuses, so an unused entry never
    // matches a part.
    int n = 0;
    while (*text && n < 16) {
        char* end = nullptr;
        long a = std::strtol(text, &end, 10);
        // strtol leaves end at text when it finds no digits; stopping here prevents an endless
        // loop on malformed text.
        if (end == text) break;
        long b = a;
        // Reading resumes after the dash, otherwise strtol would take it as a minus sign. "57-60"
        // gives a = 57 and b = 60, which adds 57, 58, 59 and 60; a single number is a range of
        // one.
        if (*end == '-') b = std::strtol(end + 1, &end, 10);
        for (long v = a; v <= b && n < 16; ++v) out[n++] = static_cast<int32_t>(v);
        text = end;
        while (*text == ' ') ++text;
    }
}

// One slot kind in text form: parts are single numbers or inclusive ranges separated by spaces.
// Every one of the SLOT_KIND_ROWS rows needs its text, because parse_parts reads through the
// pointer without a null test.
struct SlotKindSource {
    int id;
    const char* parts;
    const char* name;
};
// clang-format off
const SlotKindSource slot_kind_source[SLOT_KIND_ROWS] = {
    {1, "57 58 59", "-yperdrive   "}, {2, "57-60", "-yperdrive   "}, {3, "57-61", "-yperdrive   "},
    {7, "17-21", "-asers       "}, {8, "22 23 26", "-ight gun pod"}, {9, "22 23 24 26", "-edium gun   "},
    {10, "22-28", "-eavy gun pod"}, {11, "22-29", "-eavy gun pod"}, {12, "22 23 24 26 27 28", "-eavy gun pod"},
    {13, "22 23 24 26-29", "-eavy gun pod"}, {20, "65 66 67", "-ockets      "}, {21, "68", "-ombs        "},
    {22, "68 69", "-ombs        "}, {31, "33 34", "-adar        "}, {32, "33-35", "-adar        "},
    {33, "33-36", "-adar        "}, {34, "49", "-hield       "}, {35, "65", "-ockets      "},
    {36, "49 65", "-hield/rocket"}, {37, "49 50 65 66", "-hield/rocket"}, {38, "49 50 51", "-hield       "},
    {39, "49-51 65 66", "-hield/rocket"}, {40, "49-53 65 66 68", "-hld/rck/bomb"},
    {41, "49-54 65-68", "-hld/rck/bomb"}, {42, "49-54 65-69", "-hld/rck/bomb"}, {43, "49-53 68", "-hield/bomb  "},
    {44, "49-54 68", "-hield/bomb  "}, {45, "49-54 68 69", "-hield/bomb  "}, {46, "65 66 68", "-ocket/bomb  "},
    {47, "49-52 65-67", "-hield/rocket"}, {48, "65-68", "-ocket/bomb  "}, {49, "65-69", "-ocket/bomb  "},
    {50, "161 162 163", "-anktower pod"}, {51, "49-53 65-67", "-hield/rocket"}, {52, "49-54 65-67", "-hield/rocket"},
    {53, "49-52 65 66", "-hield/rocket"}, {57, "161 162 163", "-anktower pod"},
    {58, "161 162 163 166 168", "-anktower pod"}, {59, "161-164 166-169 156 157", "-anktower pod"},
    {60, "161-169 156 157", "-anktower pod"}, {73, "40 55 56", "-ombined pod "},
    {75, "40 42 55 56 37 39 30", "-ombined pod "}, {76, "40 42 55 56 37 39 30 31", "-ombined pod "},
    {77, "30 31", "-argo pod    "}, {78, "49", "-hield       "}, {79, "49 50", "-hield       "},
    {90, "170-173", "-ine storage "}, {92, "40 41 42 55 56 37 39 30 31", "-ombined pod "},
    {93, "37 39 30 31", "-ombined pod "}, {94, "40 41 42 55 56", "-ombined pod "},
    {95, "150 153 154 155 158", "-pecial pod  "}, {96, "154 153 152 151 160", "-pecial pod  "},
    {97, "154 152 151 160 159 155", "-pecial pod  "}, {98, "154 155 158 152", "-pecial pod  "},
    {99, "159 153 151 160 150", "-pecial pod  "},
};
// clang-format on

struct LayoutSource {
    // Rows for group 0 must stand before the rows of a single group, since a later row replaces
    // the earlier layout of the same hull completely.
    int group; // 0: every group
    int hull;
    const char* slots; // "kind,most kind,most ..."
};
// Hulls 1 to 4, 12 to 14 and 24 have no row here, so they have no slots. A row for one group
// repeats the whole slot list, not only its difference: group 2, hull 8 is the common list with
// "78,1" added at the end.
const LayoutSource layout_source[] = {
    {0, 5, "1,1 31,1 7,3 35,1"},
    {0, 6, "1,1 31,1 7,5 36,2"},
    {0, 7, "2,1 32,1 7,6 39,3 8,2 73,1"},
    {0, 8, "2,1 32,1 7,7 40,5 9,4 75,1"},
    {0, 9, "3,1 33,1 7,4 7,4 41,6 10,3 10,3 92,1"},
    {0, 10, "3,1 33,1 7,6 7,6 42,7 11,5 11,5 92,1"},
    {0, 11, "3,1 33,1 7,10 7,10 42,10 11,7 11,7 93,1 94,1"},
    {0, 15, "7,8 9,6"},
    {0, 16, "7,18 10,10"},
    {0, 17, "7,40 10,15 20,10"},
    {0, 18, "7,18 9,6 3,1"},
    {0, 19, "50,1"},
    {0, 20, "58,1 96,1"},
    {0, 21, "59,1 97,1"},
    {0, 22, "60,1 57,1 98,1 99,1"},
    {0, 23, "90,1 95,1"},
    {2, 8, "2,1 32,1 7,7 40,5 9,4 75,1 78,1"},
    {2, 9, "3,1 33,1 7,4 7,4 41,6 10,3 10,3 92,1 78,1"},
    {2, 10, "3,1 33,1 7,6 7,6 42,7 11,5 11,5 92,1 79,1"},
    {2, 11, "3,1 33,1 7,10 7,10 42,10 11,7 11,7 93,1 94,1 79,1"},
    {3, 5, "1,1 31,1 7,3"},
    {3, 6, "1,1 31,1 7,5 34,1"},
    {3, 7, "2,1 32,1 7,6 38,1 8,3 73,1"},
    {3, 8, "2,1 32,1 7,7 43,5 9,4 75,1"},
    {3, 9, "3,1 33,1 7,5 7,5 44,6 12,5 12,5 92,1"},
    {3, 10, "3,1 33,1 7,8 7,8 45,7 13,8 13,8 92,1"},
    {3, 11, "3,1 33,1 7,7 7,7 7,7 45,10 13,8 13,8 13,8 93,1 94,1"},
    {4, 5, "1,1 31,1 7,4 35,1"},
    {4, 6, "1,1 31,1 7,6 36,3"},
    {4, 7, "2,1 32,1 7,8 37,4 8,1 73,1"},
    {4, 8, "2,1 32,1 7,12 39,5 46,5 9,2 76,1"},
    {4, 9, "3,1 33,1 7,8 7,8 47,6 48,6 10,1 10,1 92,1"},
    {4, 10, "3,1 33,1 7,11 7,11 51,7 49,7 11,3 11,3 92,1"},
    {4, 11, "3,1 33,1 7,18 7,18 51,10 49,10 11,3 11,3 94,1 93,1"},
    {5, 5, "1,1 31,1 7,4 35,1"},
    {5, 6, "1,1 31,1 7,6 36,3"},
    {5, 7, "2,1 32,1 7,7 37,4 8,2 73,1"},
    {5, 8, "2,1 32,1 7,8 39,5 9,4 46,5 76,1"},
    {5, 9, "3,1 33,1 7,9 47,6 48,6 10,3 10,3 92,1 77,1"},
    {5, 10, "3,1 33,1 7,6 7,6 47,7 49,7 11,5 11,5 92,1 77,1"},
    {5, 11, "3,1 33,1 7,10 7,10 47,10 49,10 11,7 11,7 94,1 93,1 77,1"},
    {6, 5, "1,1 31,1 7,4 35,1"},
    {6, 6, "1,1 31,1 7,6 36,3"},
    {6, 7, "2,1 32,1 7,7 37,4 8,2 73,1"},
    {6, 8, "2,1 32,1 7,8 53,5 9,4 46,5 76,1 78,1"},
    {6, 9, "3,1 33,1 7,9 52,6 48,6 10,3 10,3 92,1 78,1"},
    {6, 10, "3,1 33,1 7,6 7,6 52,7 49,7 11,3 11,3 11,3 92,1 79,1"},
    {6, 11, "3,1 33,1 7,9 7,9 52,10 49,10 11,6 11,6 94,1 93,1 79,1"},
    {7, 5, "1,1 31,1 7,3"},
    {7, 6, "1,1 31,1 7,5 34,1"},
    {7, 7, "2,1 32,1 7,6 38,1 8,3 73,1"},
    {7, 8, "2,1 32,1 7,7 43,5 9,4 75,1"},
    {7, 9, "3,1 33,1 7,10 44,6 10,3 10,3 92,1"},
    {7, 10, "3,1 33,1 7,8 7,8 45,7 11,3 11,3 11,3 92,1"},
    {7, 11, "3,1 33,1 7,10 7,10 45,10 11,8 11,8 93,1 94,1"},
    {8, 8, "2,1 32,1 7,7 40,5 9,4 75,1 21,5"},
    {8, 9, "3,1 33,1 7,4 7,4 41,6 10,3 10,3 92,1 21,6"},
    {8, 10, "3,1 33,1 7,6 7,6 42,7 11,5 11,5 92,1 22,7"},
    {8, 11, "3,1 33,1 7,10 7,10 42,10 11,7 11,7 93,1 94,1 22,10"},
};

// Writes slots from index 1 without gaps, which lets count_hull_slots return a number that is also
// the last used slot. "7,8 9,6" makes slot 1 kind 7 with at most 8 pieces and slot 2 kind 9 with
// at most 6.
void fill_layout(int group, int hull, const char* slots)
{
    HullSlot* row = HullSlotLayout[group][hull];
    // The whole row is cleared first, so a group's shorter list leaves no slots behind from the
    // common one. Hull 5 has four common slots but only three in group 3.
    for (int i = 0; i <= 12; ++i) row[i] = HullSlot{0, 0};
    int slot = 1;
    while (*slots && slot <= 12) {
        char* end = nullptr;
        long kind = std::strtol(slots, &end, 10);
        // Skips the comma, which strtol would not accept as the start of a number.
        long most = std::strtol(end + 1, &end, 10);
        row[slot++] = HullSlot{static_cast<int32_t>(kind), static_cast<int32_t>(most)};
        slots = end;
        while (*slots == ' ') ++slots;
    }
}

// The tables are built from their compact text form once, before main runs.
struct BuildRuleTables {
    BuildRuleTables()
    {
        reset_slot_kind_table();
        for (const auto& l : layout_source) {
            if (l.group == 0)
                for (int g = 1; g <= 8; ++g) fill_layout(g, l.hull, l.slots);
            else
                fill_layout(l.group, l.hull, l.slots);
        }
    }
};

} // namespace

// Indexed by a design's tAlap; row 0 is an empty record. The unit type equals the index only up to
// 14: classes 15 to 18 map to types 77 to 80, 19 to 23 to types 145 to 149, and 24 to type 192.
// Code that needs the invention must therefore go through unit_type.
const HullClassRecord HullClass[HULL_CLASSES + 1] = {
    HullClassRecord{},
    hull(1, 0, 0, F, 0, 0, 1, 1, {}),
    hull(1, 0, 0, F, 0, 0, 2, 2, {}),
    hull(1, 0, 0, F, 0, 0, 3, 3, {}),
    hull(1, 0, 0, F, 0, 0, 4, 4, {}),
    hull(1, 0, 0, 0, 0, 0, 5, 5, {4, 6, 5, 2, 2, 1, 1}),
    hull(1, 0, 0, 0, 0, 0, 6, 6, {4, 6, 5, 2, 2, 1, 1}),
    hull(1, 0, 0, 0, 0, 0, 7, 7, {4, 6, 5, 2, 2, 1, 1}),
    hull(1, 0, 0, 0, 0, 0, 8, 8, {4, 6, 5, 2, 2, 1, 1}),
    hull(1, 0, 0, 0, 0, 0, 9, 9, {4, 6, 5, 2, 2, 1, 1}),
    hull(1, 0, 0, 0, 0, 0, 10, 10, {4, 6, 5, 2, 2, 1, 1}),
    hull(1, 0, 0, 0, 0, 0, 11, 11, {4, 6, 5, 2, 2, 1, 1, 1, 1, 1}),
    hull(1, 0, 0, 0, 0, 0, 12, 12, {4, 6, 5, 2, 2, 1, 1}),
    hull(1, F, 0, 0, 0, 0, 13, 13, {}),
    hull(1, 0, F, 0, 0, 0, 14, 14, {}),
    hull(1, 0, 0, 0, F, 0, 15, 77, {}),
    hull(1, 0, 0, 0, F, 0, 16, 78, {}),
    hull(1, 0, 0, 0, F, 0, 17, 79, {}),
    hull(1, 0, 0, 0, 0, F, 18, 80, {}),
    hull(2, 0, 0, 0, 0, 0, 19, 145, {9, 9, 8}),
    hull(2, 0, 0, 0, 0, 0, 20, 146, {7, 9, 9, 9, 8}),
    hull(2, 0, 0, 0, 0, 0, 21, 147, {7, 9, 9, 9, 8}),
    hull(2, 0, 0, 0, 0, 0, 22, 148, {7, 9, 9, 9, 8}),
    hull(2, 0, 0, 0, 0, 0, 23, 149, {7, 9, 9, 9, 8}),
    hull(0, 0, 0, 0, 0, 0, 24, 192, {7, 9, 9, 9, 8}),
};

// Looked up by searching for the id, not by index: kind 7, for example, is in row 3.
SlotKindRecord SlotKind[SLOT_KIND_ROWS] = {};
// Indexed by race group 1 to 8, hull 0 to 26 and slot 1 to 12. Group 0 and slot 0 stay empty.
HullSlot HullSlotLayout[9][27][13] = {};

// Rewrites ids, names and parsed parts from the constant source, so it can be called again later.
// Hull layouts are not touched.
void reset_slot_kind_table()
{
    for (int i = 0; i < SLOT_KIND_ROWS; ++i) {
        SlotKind[i].id = slot_kind_source[i].id;
        std::snprintf(SlotKind[i].name, sizeof SlotKind[i].name, "%s", slot_kind_source[i].name);
        parse_parts(slot_kind_source[i].parts, SlotKind[i].accepted);
    }
}

// Must stay below the tables it fills, as objects in one file are initialised in order of
// definition. Static initialisers in other files have no such order and must not rely on these
// tables.
static BuildRuleTables build_rule_tables;

// Races 2 to 8 have their own layout group; race 0, race 1 and races 9 to 18 share group 1.
const uint8_t RaceGroup[19] = {1, 1, 2, 3, 4, 5, 6, 7, 8, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

int32_t unit_attack(int type)
{
    // clang-format off
    static const int32_t values[][2] = {
        {1, 10}, {2, 15}, {3, 25}, {4, 40}, {17, 10}, {18, 15}, {19, 25}, {20, 40}, {21, 65}, {22, 20},
        {23, 40}, {24, 80}, {25, 150}, {26, 200}, {27, 500}, {28, 700}, {29, 1200}, {37, 100}, {42, 20},
        {65, 20}, {66, 40}, {67, 60}, {68, 30}, {69, 60}, {70, 90}, {113, 60}, {114, 150}, {115, 300},
        {116, 600}, {117, 3}, {118, 6}, {119, 10}, {120, 15}, {121, 6}, {122, 7}, {123, 8}, {152, 1},
        {154, 3}, {155, 6}, {156, 3}, {157, 6}, {161, 2}, {162, 3}, {163, 4}, {164, 5}, {165, 8},
        {166, 3}, {167, 5}, {168, 3}, {169, 4}, {170, 1}, {171, 2}, {172, 3}, {173, 4}};
    // Types that are not listed, such as the shield parts 49 to 54, have no attack of their own
    // and give 0.
    for (const auto& v : values)
        if (v[0] == type) return v[1];
    return 0;
}

// Indexed by unit type minus 145; update_design_stats divides by 100, so type 147 moves at 0.06.
const float GroundUnitSpeed[5] = {3, 4, 6, 3, 3};
// While nonzero, slot_allows_equipment accepts parts 161 to 169 in any slot, ahead of its research
// and range checks.
uint8_t alltankinv = 0;

// Index 0 of these four arrays mirrors the entry of empire EN; update_empire_tech_factors fills
// them together.
TechFactors EmpireTechFactors[19] = {};
TechFactors EmpireTechFactorsSquared[19] = {};
float RadarFactor[19] = {};
float RadarFactorSquared[19] = {};
// Has one entry for each level from 0 to 5, so the cap in empire_information_level must match its
// length.
const int32_t RadarRangeByLevel[6] = {0, 30, 40, 50, 60, 70};

// Gives the preference that check_design_parts uses for ground hulls when variant is set. The
// columns are races 1 to 8, so part 26 gives 4 for race 1 and 0 for race 2. Parts in the gaps
// between ranges, such as 154, also give 0, which makes them less wanted but not forbidden.
uint8_t alternative_preference(int part, int race)
{
    if (race < 1 || race > 8) return 0;
    struct Row {
        int from, to;
        uint8_t v[8];
    };
    // clang-format on
    // clang-format off
    static const Row rows[] = {
        {17, 25, {2, 2, 2, 2, 2, 2, 2, 2}}, {26, 26, {4, 0, 5, 0, 0, 5, 5, 0}}, {27, 27, {0, 0, 5, 0, 0, 0, 5, 0}},
        {28, 28, {5, 5, 0, 0, 5, 0, 0, 0}}, {29, 29, {0, 0, 0, 5, 5, 0, 0, 5}}, {30, 31, {1, 1, 1, 1, 9, 1, 1, 1}},
        {33, 36, {1, 1, 1, 1, 1, 1, 1, 1}}, {37, 37, {9, 1, 1, 1, 1, 1, 1, 1}}, {39, 39, {1, 1, 1, 9, 1, 1, 1, 1}},
        {40, 40, {2, 8, 2, 2, 2, 2, 2, 8}}, {41, 41, {3, 9, 3, 3, 3, 3, 3, 9}}, {42, 42, {1, 1, 1, 1, 1, 9, 1, 1}},
        {49, 54, {3, 3, 3, 3, 3, 3, 3, 3}}, {55, 55, {0, 0, 9, 0, 0, 0, 0, 0}}, {56, 56, {0, 0, 0, 0, 0, 0, 9, 0}},
        {57, 61, {1, 1, 1, 1, 1, 1, 1, 1}}, {65, 67, {2, 2, 2, 2, 2, 2, 2, 2}}, {68, 69, {1, 1, 1, 1, 1, 1, 1, 1}},
        {150, 150, {1, 9, 1, 1, 1, 1, 1, 1}}, {151, 151, {1, 1, 1, 1, 1, 9, 1, 9}},
        {152, 152, {1, 1, 1, 1, 1, 1, 1, 1}}, {153, 153, {1, 1, 1, 9, 1, 1, 1, 1}},
        {156, 156, {1, 9, 1, 1, 1, 9, 1, 1}}, {157, 157, {9, 1, 1, 1, 1, 1, 1, 9}},
        {158, 158, {9, 1, 9, 1, 9, 1, 9, 1}}, {161, 165, {1, 1, 1, 8, 8, 1, 1, 1}},
        {166, 167, {1, 1, 1, 1, 9, 1, 1, 1}}, {168, 169, {1, 1, 9, 1, 1, 1, 9, 1}},
        {170, 173, {1, 1, 1, 1, 1, 1, 1, 1}},
    };
    // clang-format on
    for (const auto& r : rows)
        if (part >= r.from && part <= r.to) return r.v[race - 1];
    return 0;
}

namespace {

// Part 0 stands for an empty slot and is not valid, although record 0 of Talalmanyok is still read
// as a fallback.
bool valid_part(int p) { return p >= 1 && p <= INVENTIONS; }

// An out-of-range race is treated as race 0, so the result is always a filled group from 1 to 8.
int group_of(int race) { return RaceGroup[race >= 0 && race <= 18 ? race : 0]; }

// The limit is the hull dimension of HullSlotLayout, not HULL_CLASSES; indexing HullClass needs
// its own check.
bool valid_hull(int hull) { return hull >= 0 && hull <= 26; }

// Races allowed a part family in the automatic fit: [family][variant][race 0..8].
bool race_allows(int part, int race, bool variant)
{
    static const bool armour[2][9] = {{0, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 1, 1, 0, 0, 0}};
    static const bool rockets[2][9] = {{0, 0, 0, 0, 1, 1, 1, 0, 0}, {0, 1, 1, 0, 0, 0, 1, 0, 1}};
    static const bool bombs[2][9] = {{0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 1, 1, 0, 1, 0}};
    // Row 0 is the normal fit and row 1 the variant: race 4 may take rockets (65 to 67) only in
    // the normal fit, race 1 only in the variant. A refusal only costs the part 100 points in
    // check_design_parts; it is not a ban.
    int v = variant ? 1 : 0;
    if (race < 0 || race > 8) return true;
    if (part >= 49 && part <= 54) return armour[v][race];
    if (part >= 65 && part <= 67) return rockets[v][race];
    if (part >= 68 && part <= 69) return bombs[v][race];
    return true;
}

// Scales a planet's richness in planet_production_capacity; the flat bonus there is added
// afterwards, unscaled.
float tech_race_factor(int race) { return race == 5 ? 1.25f : 1.0f; }

} // namespace

int count_hull_slots(int race, int hull)
{
    if (!valid_hull(hull)) return 0;
    int n = 0;
    for (int i = 1; i <= 12; ++i)
        if (HullSlotLayout[group_of(race)][hull][i].kind > 0) ++n;
    return n;
}

int hull_slot_max_count(int race, int hull, int slot)
{
    if (!valid_hull(hull) || slot < 1 || slot > 12) return 0;
    return HullSlotLayout[group_of(race)][hull][slot].most;
}

// The layout follows tEredetiTulaj, not the current owner. An invalid hull or slot, or an unused
// slot, gives an empty string, never null.
const char* design_slot_kind(const TervTipus& design, int slot)
{
    if (!valid_hull(design.tAlap) || slot < 1 || slot > 12) return "";
    int kind = HullSlotLayout[group_of(design.tEredetiTulaj)][design.tAlap][slot].kind;
    for (const auto& row : SlotKind)
        if (row.id == kind) return row.name;
    return "";
}

// Tells whether a part may go into a slot: the owner must have it at min_state or beyond, and the
// slot's kind must list it. The layout comes from race, the research state from owner, and the two
// may differ.
bool slot_allows_equipment(int hull, int part, int slot, int min_state, int owner, int race)
{
    if (alltankinv && part >= 161 && part <= 169) return true;
    if (!valid_part(part) || !empire_in_range(owner) || !valid_hull(hull) || slot < 1 || slot > 12) return false;
    if (Talalmanyok[part].rProjectAllapot[owner] < min_state) return false;
    int kind = HullSlotLayout[group_of(race)][hull][slot].kind;
    if (kind <= 0) return false;
    for (const auto& row : SlotKind) {
        if (row.id != kind) continue;
        for (int32_t a : row.accepted)
            if (a == part) return true;
        // Ids are unique in SlotKind, so the first matching row decides.
        return false;
    }
    return false;
}

// The list price with the owner's race discount, fractions dropped. Races 4 and 7 pay 75% for type
// 13, so 101 becomes 75. Race 5 pays about 70%, except for types 13, 14 and 81 to 144. An owner
// out of range pays the list price, and a type out of range costs 0.
int unit_type_cost(int owner, int type)
{
    if (type < 0 || type > INVENTIONS) return 0;
    int cost = Talalmanyok[type].unit_cost;
    int race = empire_in_range(owner) ? PlayerFaj[owner] : 0;
    if ((race == 4 || race == 7) && type == 13) return static_cast<int>(static_cast<float>(cost) * 0.75f);
    if (race == 5 && (type <= 80 || type >= 145) && type != 13 && type != 14)
        return static_cast<int>(static_cast<float>(cost) * 0.7000001f);
    return cost;
}

int unit_type_build_time(int owner, int type)
{
    if (type < 0 || type > INVENTIONS) return 0;
    int time = Talalmanyok[type].unit_build_time;
    int race = empire_in_range(owner) ? PlayerFaj[owner] : 0;
    // Integer division rounds down, so a time of 5 becomes 2.
    if (race == 4 && type == 13) return time / 2;
    return time;
}

// Recalculates the figures in two passes: the first starts from the hull and adds each slot's part
// times its count, the second applies the percentage parts to those sums. Does nothing when the
// design is missing or its hull is outside HullClass.
void update_design_stats(int owner, int design, bool from_market, bool with_cost)
{
    TervTipus* d = from_market ? market_design_record(design) : design_record(owner, design);
    if (!d || d->tAlap < 0 || d->tAlap > HULL_CLASSES) return;
    const HullClassRecord& h = HullClass[d->tAlap];
    int t = h.unit_type;
    d->tTipus = h.unit_kind;
    d->tAlapTalalmany = t;
    d->tHanyPod = count_hull_slots(d->tEredetiTulaj, d->tAlap);
    d->tKolonizalo = h.colony;
    d->tTerraformalo = h.terraformer;
    d->tVadasz = h.fighter;
    d->tUrbazis = h.space_base;
    d->tUrbazisMozgathato = h.mobile_space_base;
    d->tSatellite = h.satellite;
    d->tGyartasIdo = unit_type_build_time(owner, t);
    if (with_cost) d->tAr = unit_type_cost(owner, t);
    // A hull without a valid invention reads record 0, which keeps the index inside the table.
    const InventionRecord& base = Talalmanyok[valid_part(t) ? t : 0];
    d->tEro = unit_attack(t);
    d->tHP = base.hit_points;
    d->tMaxTank = base.ground_units_carried;
    d->tKamuKills = 0;
    d->tSebesseg = h.unit_kind <= 1 ? 0.06f : (t >= 145 && t <= 149 ? GroundUnitSpeed[t - 145] / 100 : 0.0f);
    d->tRadar = 0;
    d->tFleetCloaking = 0;
    // The layout may name more slots than a design can store, so the loops stop at the smaller
    // number.
    int slots = d->tHanyPod < DESIGN_SLOTS ? d->tHanyPod : DESIGN_SLOTS;
    for (int i = 1; i <= slots; ++i) {
        int p = d->tPodTalalmany[i];
        int c = d->tPodDarab[i];
        if (!valid_part(p)) continue;
        d->tGyartasIdo += unit_type_build_time(owner, p) * c;
        d->tAr += unit_type_cost(owner, p) * c;
        d->tMaxTank = static_cast<uint8_t>(d->tMaxTank + Talalmanyok[p].ground_units_carried * c);
        // Part 37 and the shields 49 to 54 work by percentage in the second pass. Part 37 also has
        // a listed attack of 100, which would be added here without this test. Their price, build
        // time and carried units are still counted above.
        if (p != 37 && !(p >= 49 && p <= 54)) {
            d->tEro += unit_attack(p) * c;
            d->tHP += Talalmanyok[p].hit_points * c;
        }
        // Assigned, not added, so with several such parts the last slot wins and the count has no
        // effect. Part 57 gives 0.08 and part 61 gives 0.16.
        if (p >= 57 && p <= 61) d->tSebesseg = 0.06f + 0.02f * static_cast<float>(p - 56);
        if (p >= 33 && p <= 36) d->tRadar = static_cast<uint8_t>(p - 32);
        if (p == 56) d->tFleetCloaking = 1;
    }
    static const float shield[] = {0.15f, 0.3f, 0.45f, 0.6f, 0.8f, 1.0f};
    // The sums are copied before the percentages, so several such slots add up without
    // compounding. With 200 hit points, two slots of part 49 add 30 each and give 260. The bonus
    // counts once per slot, whatever the number of pieces.
    int32_t hp = d->tHP;
    int32_t attack = d->tEro;
    for (int i = 1; i <= slots; ++i) {
        int p = d->tPodTalalmany[i];
        if (p >= 49 && p <= 54) d->tHP += static_cast<int32_t>(static_cast<float>(hp) * shield[p - 49]);
        if (p == 37) d->tEro += static_cast<int32_t>(static_cast<float>(attack) * 0.25f);
    }
    // Must come after the slot loop, where parts 57 to 61 overwrite the speed. Race 2 with part 57
    // ends at 0.10.
    if (empire_in_range(owner) && PlayerFaj[owner] == 2 && h.unit_kind <= 1) d->tSebesseg += 0.02f;
}

// Refits every slot of a design with the best-scoring developed part that fits, replacing what was
// there. It leaves price and statistics alone, so the caller must run update_design_stats
// afterwards.
void check_design_parts(int owner, int design, bool variant)
{
    TervTipus* d = design_record(owner, design);
    if (!d || !empire_in_range(owner) || !valid_hull(d->tAlap)) return;
    // Races above 8 are fitted as race 1, as the preference and permission tables have no columns
    // for them.
    int race = PlayerFaj[owner] > 8 ? 1 : PlayerFaj[owner];
    // valid_hull lets through numbers beyond HULL_CLASSES, so those get type 0 instead of an index
    // past the table.
    int hull_type = d->tAlap <= HULL_CLASSES ? HullClass[d->tAlap].unit_type : 0;
    bool ground_hull = hull_type >= 145 && hull_type <= 149;
    int slots = count_hull_slots(d->tEredetiTulaj, d->tAlap);
    for (int i = 1; i <= slots && i <= DESIGN_SLOTS; ++i) {
        int part = 0;
        int best = -1000;
        for (int j = 1; j <= INVENTIONS; ++j) {
            const InventionRecord& inv = Talalmanyok[j];
            if (inv.rProjectAllapot[owner] != STATE_DEVELOPED) continue;
            // Raised once for each slot fitted, as soon as part 18 is developed, whether or not it
            // is chosen.
            if (owner == EN && j == 18 && hull_type == 5) signal_tutorial_event(11);
            // The 100 points keep a part with preference 0 eligible, while one at -100 or below
            // drops out.
            int score = (ground_hull && variant ? alternative_preference(j, race) : inv.preference[race]) + 100;
            // A penalised part stays as a last resort: with preference 5 it scores 5, loses to an
            // unpenalised part of preference 0 at 100, but still beats an empty slot.
            if (!variant && j >= 26 && j <= 29) score -= 100;
            if (!race_allows(j, race, variant)) score -= 100;
            // Because of >=, equal scores go to the higher part number. The score is tested first,
            // so the slot tables are searched only for parts that could win.
            if (score > 0 && score >= best &&
                slot_allows_equipment(d->tAlap, j, i, STATE_DEVELOPED, owner, d->tEredetiTulaj)) {
                part = j;
                best = score;
            }
        }
        // Part 0 means nothing fitted and the slot is left empty.
        d->tPodTalalmany[i] = static_cast<uint8_t>(part);
        int most = Talalmanyok[part].most_per_slot;
        int slot_most = hull_slot_max_count(d->tEredetiTulaj, d->tAlap, i);
        // The count is the smaller of the part's own limit and the slot's limit.
        d->tPodDarab[i] = static_cast<uint8_t>(most < slot_most ? most : slot_most);
    }
}

// Richness times the race factor plus a flat bonus, fraction dropped: richness 90 with race 5 and
// a bonus of 15 is 112.5 + 15, so 127. A planet without an owner is worked out for empire EN; one
// outside the table gives 0.
int planet_production_capacity(int planet)
{
    if (!planet_in_table(planet)) return 0;
    const BolygoTipus& p = Bolygok[planet];
    int owner = p.pTulaj ? p.pTulaj : EN;
    int race = empire_in_range(owner) ? PlayerFaj[owner] : 0;
    float bonus = 0;
    bool any_info = false;
    // With all five specials empty, the info lookups below are skipped.
    for (int k = 1; k <= 5; ++k)
        if (p.pSpecials[k]) any_info = true;
    if (!multiplayer_game && any_info) {
        // These bonuses replace one another, so the order matters: a planet with both 8001 and
        // 8002 gets 10, and 2331 overrides either with 15. Network games give none.
        if (planet_has_info(planet, 3130) || planet_has_info(planet, 8001)) bonus = 20;
        if (planet_has_info(planet, 8002)) bonus = 10;
        if (planet_has_info(planet, 2331)) bonus = 15;
    }
    return static_cast<int>(static_cast<float>(p.pGazdagsag) * tech_race_factor(race) + bonus);
}

// Creates a ready-fitted design when the invention is a hull. Inventions that match no hull class,
// and a failed new_design, which returns 0, change nothing.
void unlock_invention_designs(int owner, int invention)
{
    int cls = 0;
    for (int c = 1; c <= HULL_CLASSES && cls == 0; ++c)
        if (HullClass[c].unit_type == invention) cls = c;
    if (cls == 0 || !valid_part(invention)) return;
    int d = new_design(owner, 0);
    if (d == 0) return;
    TervTipus& t = Tervek[owner][d];
    t.tAlap = cls;
    std::snprintf(t.tNev, sizeof t.tNev, "%s", Talalmanyok[invention].name);
    update_design_stats(owner, d, false, true);
    check_design_parts(owner, d, false);
    // The parts were chosen after the first calculation, so a second one is needed to count them.
    // With the cost flag set, the price starts again from the hull instead of growing on the
    // earlier sum.
    update_design_stats(owner, d, false, true);
}

int empire_information_level(int e)
{
    if (!empire_in_range(e)) return 0;
    int level = 0;
    // The highest developed part of 33 to 36 sets the level, even if the lower ones are missing:
    // 35 alone gives 3.
    for (int j = 1; j <= 4; ++j)
        if (Talalmanyok[32 + j].rProjectAllapot[e] == STATE_DEVELOPED) level = j;
    if (e == 2) ++level;
    if (e == EN && !multiplayer_game && StoryAdat.TechLevelBonus) ++level;
    // Part 36 with both extra steps would reach 6, beyond the end of RadarRangeByLevel.
    return level > 5 ? 5 : level;
}

// Recalculates the radar arrays for every empire and returns the level of EN, or 0 when EN is not
// among them. Levels, PlayerKi and Viszony are read only here, so a change in them shows in the
// arrays after the next call.
int update_empire_tech_factors()
{
    int local_level = 0;
    for (int e = 1; e <= MAX_EMPIRES; ++e) {
        const int level = empire_information_level(e);
        if (e == EN) local_level = level;
        float range = static_cast<float>(RadarRangeByLevel[level]);
        EmpireTechFactors[e].f[1] = range;
        EmpireTechFactorsSquared[e].f[1] = range * range;
        float factor = 1.0f;
        // An empire whose PlayerKi is not 1 gets 1.5 (2.25 squared), unless its own row in Viszony
        // holds state 5 towards another empire whose PlayerKi is 1; one such partner is enough to
        // bring it back to 1.
        if (PlayerKi[e] != 1) {
            factor = 1.5f;
            for (int h = 1; h <= MAX_EMPIRES; ++h)
                if (h != e && PlayerKi[h] == 1 && Viszony[e][h].vSzovetsegiAllapot == 5) factor = 1.0f;
        }
        RadarFactor[e] = factor;
        RadarFactorSquared[e] = factor * factor;
    }
    // Copied after the loop, when the entry of EN is final. With EN out of range, index 0 keeps
    // its old values.
    if (empire_in_range(EN)) {
        EmpireTechFactors[0] = EmpireTechFactors[EN];
        EmpireTechFactorsSquared[0] = EmpireTechFactorsSquared[EN];
        RadarFactor[0] = RadarFactor[EN];
        RadarFactorSquared[0] = RadarFactorSquared[EN];
    }
    return local_level;
}
