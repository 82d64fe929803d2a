// The template invention table: names, unit figures, prerequisites, laboratory requirements,
// research price and the starting state of every invention per race.
#include "gamestate/invention_table.h"

#include "colony/colony.h"
#include "gamestate/design_stats.h"
#include "gamestate/empires.h"
#include "base/file.h"

#include <cstdio>
#include <cstring>
#include <string>

InventionRecord TemplateInventions[INVENTIONS + 1] = {};

namespace {

// clang-format off
const char* const builtin_names[INVENTIONS + 1] = {
    "NONE",
    // 1..16 fighters, warships, colony and terraformer ships, satellites
    "-Fighter", "Advanced Fighter", "-Interceptor", "-Heavy Fighter", "-Destroyer", "-Frigate", "-Corvette",
    "-Light Cruiser", "-Cruiser", "-Heavy Cruiser", "-Battleship", "-Transporter", "-Colony ship", "-Terraformer",
    "-Satellite", "-Spy Satellite",
    // 17..32 lasers, guns, cargo
    "-Laser", "-Pulse Laser", "-Twin Laser", "-Plasma Laser", "-Phase Laser", "-Light Gun", "-Rail Gun",
    "-Mass Driver", "-Ion Cannon", "-Gauss Cannon", "-Flux Cannon", "-Nova Cannon", "-Singularity Gun",
    "-Cargo Pod", "-Large Cargo Pod", "-Cargo Packing",
    // 33..48 radar, combined pods, hull sciences
    "-Radar array", "-Long Radar", "-Deep Radar", "-Quantum Radar", "-Targeting Unit", "-Ballistics",
    "-Repair Drones", "-Tractor Beam", "-Boarding Pod", "-Jammer Pod", "-Metallurgy", "-Alloy Forging",
    "-Nano Hulls", "-Field Theory", "-Gravitics", "-Warp Theory",
    // 49..64 shields, special pods, drives, power
    "-Deflector", "-Ion Shield", "-Flux Shield", "-Prism Shield", "-Phase Shield", "-Aegis Shield",
    "-Spore Pod", "-Cloaking Device", "-Hyperdrive", "-Ion Drive", "-Warp Drive", "-Fold Drive", "-Jump Drive",
    "-Fusion Power", "-Antimatter", "-Zero-Point Power",
    // 65..80 rockets, bombs, wormholes, automation, space bases
    "-Rockets", "-Homing Rockets", "-Swarm Rockets", "-Bombs", "-Heavy Bombs", "-Novabomb",
    "-Wormhole Theory", "-Wormhole Device", "-Automation", "-Robotics", "-Cybernetics", "-Orbital Works",
    "-Space Base", "-Star Fortress", "-Citadel", "-Mobile Base",
    // 81..144 colony buildings and sciences
    "-Colony Hub", "-Small house", "-Large house", "-Food factory", "-Auto food plant", "-Hospital",
    "-Police Station", "-Fire brigade", "-Water plant", "-Park", "-Bar", "-Recreation Ctr", "-Stadium",
    "-Biology Lab", "-Research Net", "-Think Tank", "-Ship research", "-Tank research", "-Colony research",
    "-Ship factory", "-Adv ship factory", "-Tank factory", "-Adv tank factory", "-Production boost",
    "-Spy centre", "-Listening Post", "-Genetics", "-Cloning", "-Longevity", "-Academy", "-Military HQ",
    "-Stock Exchange", "-Planetary Gun 1", "-Planetary Gun 2", "-Planetary Gun 3", "-Planetary Gun 4",
    "-Rocket Fortress", "-MG Fortress", "-Laser Fortress", "-Heavy Fortress", "-Planet Shield",
    "-Adv Planet Shld", "-Distortion Shld", "-Bunker", "-Hangar", "-Self-destruct", "-Weather Control",
    "-Terraforming", "-Trade centre", "-Bank", "-Trade port", "-Fusion plant", "-Solar plant", "-Magma plant",
    "-Mezon plant", "-Recycling", "-Waste Refinery", "-Matter Press", "-Replicators", "-Education",
    "-University", "-Archives", "-Great Library", "-Capital Palace",
    // 145..160 ground hulls and special ground pods
    "-Wheeled tank", "-Tracked tank", "-All-Terrain Tank", "-Hover tank", "-Mine-layer", "-Sapper Kit",
    "-Stealth Kit", "-Medic Kit", "-Scanner Kit", "-Armour Plates", "-Reactive Armour", "-Flamer",
    "-Sonic Gun", "-Shield Kit", "-Psi Amplifier", "-Smoke Launcher",
    // 161..176 tank towers, mines, empire sciences
    "-Cannon Tower", "-Heavy Tower", "-Plasma Tower", "-Rail Tower", "-Ion Tower", "-Missile Tower",
    "-Swarm Tower", "-Laser Tower", "-Beam Tower", "-Mine", "-Heavy Mine", "-Smart Mine", "-Nova Mine",
    "-Xenology", "-Diplomacy", "-Espionage",
    // 177..192
    "-Counter-spying", "-Hyperspace Maps", "-Time Dilation", "-Neural Net", "-AI Cores", "-Dark Matter",
    "-Star Lifting", "-Gate Network", "-Ascension", "-Planet Cracker", "-Deep Space Nets", "-Unity",
    "-Transcendence", "-", "-", "-",
};
// clang-format on

// A run of inventions that share their figures; each needs the one before it, the first
// needs `root`. Costs and times grow with the depth in the prerequisite graph.
struct Run {
    int from, to, root;
    int lab;           // laboratory kind 1 physics, 2 ground warfare, 3 colony sciences
    int cost, build;   // unit cost and build time per depth step (0: not a unit)
    int hp;            // hit points per depth step
    int most, carried; // most per slot, ground units carried
    bool hull, part;
};

const Run runs[] = {
    {1, 4, 0, 1, 2000, 20000, 1, 0, 0, true, false},       {5, 11, 0, 1, 20000, 400000, 4, 0, 0, true, false},
    {12, 12, 7, 1, 15000, 200000, 8, 0, 20, true, false},  {13, 13, 0, 1, 30000, 60000, 5, 0, 0, true, false},
    {14, 14, 0, 1, 40000, 500000, 5, 0, 0, true, false},   {15, 16, 6, 1, 0, 0, 0, 0, 0, false, false},
    {17, 21, 0, 1, 500, 10000, 0, 10, 0, false, true},     {22, 25, 0, 1, 600, 12000, 0, 10, 0, false, true},
    {26, 29, 25, 1, 2000, 30000, 0, 6, 0, false, true},    {30, 31, 12, 1, 1000, 10000, 0, 1, 5, false, true},
    {32, 32, 31, 1, 0, 0, 0, 0, 0, false, false},          {33, 36, 0, 1, 1000, 0, 0, 1, 0, false, true},
    {37, 37, 36, 1, 5000, 40000, 0, 1, 0, false, true},    {38, 42, 17, 1, 3000, 30000, 0, 1, 0, false, true},
    {43, 48, 0, 1, 0, 0, 0, 0, 0, false, false},           {49, 54, 46, 1, 800, 15000, 0, 10, 0, false, true},
    {55, 56, 54, 1, 8000, 60000, 0, 1, 0, false, true},    {57, 61, 0, 1, 2000, 20000, 0, 1, 0, false, true},
    {62, 64, 0, 1, 0, 0, 0, 0, 0, false, false},           {65, 67, 0, 1, 400, 8000, 0, 10, 0, false, true},
    {68, 70, 65, 1, 600, 10000, 0, 10, 0, false, true},    {71, 76, 48, 1, 0, 0, 0, 0, 0, false, false},
    {77, 79, 0, 1, 50000, 600000, 100, 0, 0, true, false}, {80, 80, 79, 1, 40000, 500000, 60, 0, 0, true, false},
    {81, 144, 0, 3, 4000, 0, 0, 0, 0, false, false},       {145, 148, 0, 2, 2000, 100000, 10, 0, 0, true, false},
    {149, 149, 146, 2, 0, 0, 0, 0, 0, true, false},        {150, 160, 146, 2, 1500, 20000, 1, 1, 0, false, true},
    {161, 169, 0, 2, 1000, 20000, 2, 1, 0, false, true},   {170, 170, 0, 2, 0, 0, 0, 10, 0, false, true},
    {171, 173, 170, 2, 2000, 0, 0, 10, 0, false, true},    {174, 189, 0, 3, 0, 0, 0, 0, 0, false, false},
};

// Known to every race from the first day: what the starting designs are built from, and the
// buildings of a new home colony with the three research centres.
const int starting_developed[] = {1,  5,  13, 14, 17, 22, 33,  57,  65,  77,  81,  82,
                                  84, 86, 90, 97, 98, 99, 100, 102, 132, 145, 161, 170};

// The colony rows: each needs one before it and a number of building research centres that
// one colony can house, so every race reaches every building kind.
struct ColonyRow {
    int n, prerequisite, centres;
};
// clang-format off
const ColonyRow colony_rows[] = {
    {81, 0, 0},    {82, 0, 0},    {83, 82, 1},   {84, 0, 0},    {85, 84, 1},   {86, 0, 0},    {87, 86, 1},
    {88, 86, 1},   {89, 88, 1},    {90, 0, 0},    {91, 90, 1},   {92, 91, 1},   {93, 92, 2},   {94, 99, 2},
    {95, 94, 3},   {96, 95, 4},   {97, 0, 0},    {98, 0, 0},    {99, 0, 0},    {100, 0, 0},   {101, 100, 2},
    {102, 0, 0},   {103, 102, 2}, {104, 101, 2}, {105, 97, 1},  {106, 105, 3}, {107, 105, 2}, {108, 107, 3},
    {109, 108, 4}, {110, 109, 5}, {111, 110, 6}, {112, 111, 6}, {113, 100, 1}, {114, 113, 2}, {115, 114, 3},
    {116, 115, 4}, {117, 102, 1}, {118, 117, 2}, {119, 118, 3}, {120, 119, 4}, {121, 113, 2}, {122, 121, 3},
    {123, 122, 4}, {124, 117, 2}, {125, 102, 2}, {126, 118, 2}, {127, 126, 3}, {128, 127, 4}, {129, 100, 1},
    {130, 129, 2}, {131, 129, 2}, {132, 0, 0},   {133, 132, 1}, {134, 133, 2}, {135, 134, 3}, {136, 135, 4},
    {137, 136, 4}, {138, 137, 5}, {139, 138, 5}, {140, 139, 6}, {141, 140, 6}, {142, 141, 6}, {143, 142, 6},
    {144, 143, 6},
};
// clang-format on

// Taken out of the game at set-up, so nothing may need them.
bool taken_out(int n) { return n == 89 || n == 124 || n == 159; }

int prerequisite_of(const Run& r, int n)
{
    if (r.from == 81) {
        for (const ColonyRow& c : colony_rows)
            if (c.n == n) return c.prerequisite;
        return 0;
    }
    if (r.from == 174) return n == 174 ? 105 : n - 1;
    if (n == r.from) return r.root;
    return taken_out(n - 1) ? n - 2 : n - 1;
}

void set_state(InventionRecord& rec, int race, int state)
{
    if (race >= 0 && race <= 18) rec.rProjectAllapot[race] = static_cast<uint8_t>(state);
}

void set_name(InventionRecord& rec, const char* name)
{
    std::memset(rec.name, 0, sizeof rec.name);
    std::snprintf(rec.name, sizeof rec.name, "%s", name);
}

// The rows that are fixed as given.
struct Fixed {
    int n, cost, build, hp, p1, p3, lab_kind, lab_level, money, time;
};
const Fixed fixed_rows[] = {
    {1, 6000, 300000, 1, 0, 0, 1, 1, 10000, 6000},   {2, 8000, 320000, 2, 1, 0, 1, 3, 10000, 10000},
    {5, 20000, 400000, 10, 0, 0, 1, 1, 10000, 5000}, {11, 200000, 3000000, 200, 10, 0, 1, 16, 300000, 80000},
    {33, 1000, 0, 0, 0, 0, 1, 1, 5000, 4000},        {149, 5000, 200000, 20, 146, 0, 2, 4, 20000, 10000},
    {170, 1500, 0, 0, 0, 149, 2, 4, 50000, 16000},
};

struct BuildTemplate {
    BuildTemplate()
    {
        for (int n = 0; n <= INVENTIONS; ++n) set_name(TemplateInventions[n], builtin_names[n]);
        int depth[INVENTIONS + 1] = {};
        for (const Run& r : runs)
            for (int n = r.from; n <= r.to; ++n) {
                InventionRecord& rec = TemplateInventions[n];
                int p = prerequisite_of(r, n);
                rec.prerequisites[1] = static_cast<uint8_t>(p);
                // Prerequisites always have lower numbers, so their depth is known.
                depth[n] = (p ? depth[p] : 0) + 1;
                int d = depth[n];
                int level = 2 * d - 1 > 20 ? 20 : 2 * d - 1;
                if (r.from == 81) {
                    for (const ColonyRow& c : colony_rows)
                        if (c.n == n) level = c.centres;
                    d = level + 1;
                    depth[n] = d;
                }
                rec.lab_levels[r.lab] = static_cast<uint8_t>(level);
                rec.money_cost = 5000 * d * d + 5000;
                rec.research_time = 3000 * d + 1000 * d * d;
                rec.unit_cost = r.cost * d;
                rec.unit_build_time = r.build * d;
                int hp = r.hp * d * d;
                rec.hit_points = static_cast<uint8_t>(hp > 255 ? 255 : hp);
                rec.most_per_slot = static_cast<uint8_t>(r.most);
                rec.ground_units_carried = static_cast<uint8_t>(r.carried);
                rec.design_flag = r.hull ? 1 : 0;
                int pref = r.part ? (n - r.from + 1) : 0;
                for (int race = 1; race <= 8; ++race) rec.preference[race] = static_cast<uint8_t>(pref);
                for (int race = 0; race <= 18; ++race) set_state(rec, race, STATE_UNAVAILABLE);
            }
        for (const Fixed& f : fixed_rows) {
            InventionRecord& rec = TemplateInventions[f.n];
            rec.unit_cost = f.cost;
            rec.unit_build_time = f.build;
            rec.hit_points = static_cast<uint8_t>(f.hp);
            rec.prerequisites[1] = static_cast<uint8_t>(f.p1);
            rec.prerequisites[3] = static_cast<uint8_t>(f.p3);
            for (int k = 1; k <= 3; ++k) rec.lab_levels[k] = 0;
            rec.lab_levels[f.lab_kind] = static_cast<uint8_t>(f.lab_level);
            rec.money_cost = f.money;
            rec.research_time = f.time;
        }
        for (int n : starting_developed)
            for (int race = 0; race <= 18; ++race) set_state(TemplateInventions[n], race, STATE_DEVELOPED);
        // Race 5 never lays mines.
        for (int n : {149, 170, 171, 172, 173}) set_state(TemplateInventions[n], 5, 0);
        // A building invention names the building kind whose model shows it.
        for (int t = 1; t <= BUILDING_KINDS; ++t) {
            const int row = BuildingType[t].bTypeRow;
            if (row >= 81 && row <= 144 && !TemplateInventions[row].building_type)
                TemplateInventions[row].building_type = static_cast<uint8_t>(t);
        }
    }
} build_template;

} // namespace

const char* template_invention_builtin_name(int n) { return n >= 0 && n <= INVENTIONS ? builtin_names[n] : ""; }

int template_invention_state(int n, int empire)
{
    if (n < 0 || n > INVENTIONS || empire < 0 || empire > 18) return 0;
    int race = PlayerFaj[empire] <= 18 ? PlayerFaj[empire] : 0;
    return TemplateInventions[n].rProjectAllapot[race];
}

void copy_template_inventions()
{
    std::memcpy(static_cast<void*>(Talalmanyok), TemplateInventions, sizeof Talalmanyok);
    for (int e = 1; e <= ProgramPlayers2 && e <= 18; ++e)
        for (int n = 0; n <= INVENTIONS; ++n)
            Talalmanyok[n].rProjectAllapot[e] = static_cast<uint8_t>(template_invention_state(n, e));
}

void load_invention_names()
{
    for (int n = 1; n <= INVENTIONS; ++n) {
        std::string text = get_text(17, invention_name_section(n), invention_name_entry(n));
        // The table's sections end before the last inventions' place, and another language may
        // lack an entry: those take the built-in name without the "-" that marks it as built-in
        // (the name reaches the player, in market offers for one).
        if (text.empty()) {
            const char* builtin = builtin_names[n];
            text = builtin[0] == '-' && builtin[1] ? builtin + 1 : builtin;
        }
        char name[17] = {};
        std::snprintf(name, sizeof name, "%s", text.c_str());
        set_name(TemplateInventions[n], name);
        set_name(Talalmanyok[n], name);
    }
}
