// New-game set-up. Every machine of a network game runs it from the common seed, so every
// draw comes from the synchronised streams in a fixed order.
#include "gamestate/newgame.h"
#include "empire/mi.h"
#include "empire/spy.h"
#include "info/info.h"
#include "info/messages.h"
#include "info/starlog.h"
#include "spacebattle/spacewar.h"

#include "colony/colony.h"
#include "colony/research_screen.h"
#include "colony/design.h"
#include "empire/diplomac.h"
#include "empire/trade.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/endgame.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/infos.h"
#include "gamestate/invention_table.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/notices.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "gamestate/units.h"
#include "groundbattle/grwar.h"
#include "base/file.h"
#include "base/screen_state.h"
#include "base/strtab.h"
#include "base/routines.h"
#include "base/vocab.h"
#include "gamestate/selection.h"
#include "story/story.h"
#include "story/story_world.h"
#include "surface/name_list.h"
#include "surface/surface_particles.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

// These defaults are repeated in prepare_new_game, which puts them back when a campaign start
// names no campaign and becomes a custom game.
int32_t HanyGepiJatekos = 7;
// Picks the row of populations and the number of planets per empire in place_starting_planets; a
// value outside 0 to 3 counts as 0 there.
int32_t StartMode = 0;
// 0 grants nothing, 1 the first list in grant_starting_inventions, 2 the first two lists, and 3
// all of them.
int32_t StartTechLevel = 0;
int32_t PlanetCountSetting = 80;
int32_t StartMoneySetting = 50000;
int32_t GameType = GAME_CUSTOM;

const char* const TraderNev[8] = {"Ushar Caravan", "Velm Traders",   "Orrin Convoy",    "Keth Merchants",
                                  "Sable Argosy",  "Dunmar Haulers", "Ilex Consortium", "Tarn Freight"};

namespace {

constexpr int SETUP_STREAM = 1;
constexpr int HOME_SEARCH_STREAM_MODE = 2;

struct TemplateDesign {
    const char* name; // built in; the text table may rename it at start-up
    int hull;
    bool visible;
};

// Records 1 to 40 are hidden special designs, 41 to 46 the visible starting designs; the
// story's own designs (14 to 40) carry their names from the story data.
TemplateDesign template_design(int k)
{
    static const TemplateDesign fixed[] = {
        {"-NONE-", 0, false},
        {"-Standard Tank", 19, false},
        {"-Standard Fighter", 1, false},
        {"-Standard Destroyer", 5, false},
        {"-Colonization", 13, false},
        {"-Standard Corvette", 7, false},
        {"Standard Cruiser", 9, false},
        {"Battleship", 11, false},
        {"Standard Transporter", 12, false},
        {"Tracked Tank", 20, false},
        {"All-Terrain Tank", 21, false},
        {"Advanced Fighter", 2, false},
        {"Interceptor", 3, false},
        {"Heavy Fighter", 4, false},
    };
    static const TemplateDesign starting[] = {
        {"-Wheeled tank", 19, true}, {"-Fighter", 1, true},           {"-Destroyer", 5, true},
        {"-Colonization", 13, true}, {"-Terraformer ship", 14, true}, {"-Space Base", 15, true},
    };
    // The numbers outside the two tables, apart from 28, get a placeholder: the name "-" and hull
    // 9 for odd or 7 for even records.
    if (k >= 0 && k <= 13) return fixed[k];
    if (k == 28) return {"Wormhole Deployer", 9, false};
    if (k >= 41 && k <= 46) return starting[k - 41];
    return {"-", k % 2 ? 9 : 7, false};
}

// Each call moves the shared set-up stream on by a step. Adding, dropping or reordering a draw
// changes everything drawn after it, and machines that differ in this would build different games.
int draw(int lo, int hi) { return RANDOM_RANGE_LOGGED(SETUP_STREAM, lo, hi); }

bool human(int e) { return e >= 1 && e <= MAX_EMPIRES && PlayerKi[e] == 1; }

void fit_design(int e, int k)
{
    check_design_parts(e, k, true);
    update_design_stats(e, k, false, true);
}

// Records 1 to 40 are copied and fitted here, but the starting designs from 41 on are only copied.
// prepare_new_game fits those after the starting inventions have been granted.
void set_up_designs()
{
    // The tables of a game before (a load sets up a new game first) are freed, not dropped.
    reset_design_tables();
    for (int e = 1; e <= MAX_EMPIRES; ++e) {
        // Capacity 0 with a count already set describes tables that still have to be allocated, so
        // both are written before grow_design_arrays runs.
        DesignCapacity[e] = 0;
        DesignCount[e] = STARTING_DESIGN_COUNT;
    }
    WaypointUsed = 0;
    grow_design_arrays();
    for (int e = 1; e <= MAX_EMPIRES; ++e) {
        for (int k = 1; k <= 40; ++k) {
            copy_template_design(e, k);
            fit_design(e, k);
        }
        for (int k = 41; k <= DesignCount[e]; ++k) copy_template_design(e, k);
    }
}

void create_starting_fleets()
{
    for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) {
        if (!BirodalomEl[e]) continue;
        // An empire in play but without a home planet gets no fleet.
        int home = st_bSearch(-e, HOME_SEARCH_STREAM_MODE);
        if (home < 1) continue;
        const char* name = human(e) ? "Conqueror" : fleet_word.c_str();
        int f = create_fleet(name, e, 0, Bolygok[home].px, Bolygok[home].py - 15.0f, 0);
        AktFleet = f;
        add_ship_entry(f, 43);
        add_ship_entry(f, 43);
        // Three ships of design 43, the starting destroyer, are the norm; empire 5 has two in a
        // network game. A single human player has four at difficulty 1 or 2, plus a colonization
        // ship (44), and at difficulty 1 also a terraformer (45).
        if (!(multiplayer_game && e == 5)) add_ship_entry(f, 43);
        if (!multiplayer_game && human(e)) {
            if (Nehezseg == 1) add_ship_entry(f, 43), add_ship_entry(f, 44), add_ship_entry(f, 45);
            if (Nehezseg == 2) add_ship_entry(f, 43), add_ship_entry(f, 44);
        }
        TankNew(f, 42, 8);
        TankNew(f, 41, 2);
        // The local player's selection moves to the home planet, replacing the one
        // prepare_new_game chose earlier by planet number.
        if (e == EN) AktPlanet = current_planet = home;
    }
    for (int i = 1; i <= 8; ++i) {
        OT2_ASSERT(TraderNev[i - 1]);
        // y is drawn before x. Swapping the two lines would exchange the coordinates that a given
        // seed produces.
        int y = draw(-250, 250);
        int x = draw(-250, 250);
        int f = create_fleet(TraderNev[i - 1], EMPIRE_TRADERS, 10000 + i, static_cast<float>(x), static_cast<float>(y),
                             5.0f);
        Flottak[f].display_flags &= static_cast<uint8_t>(~fNeveLatszik);
        add_ship_entry(f, 8);
        AktFleet = f;
    }
}

} // namespace

const char* template_design_builtin_name(int k) { return template_design(k).name; }

namespace {
struct DesignNames {
    char names[TEMPLATE_DESIGNS][21];
    // Filling the table with the built-in names on construction means copy_template_design finds a
    // valid name even if load_design_names has not run yet.
    DesignNames()
    {
        for (int k = 0; k < TEMPLATE_DESIGNS; ++k)
            std::snprintf(names[k], sizeof names[k], "%s", template_design_builtin_name(k));
    }
};
DesignNames& design_names()
{
    // Built on first use, so the order in which global objects are initialised does not matter.
    static DesignNames table;
    return table;
}
} // namespace

char empty_design_name[17] = "-NONE-";

void load_design_names()
{
    // Each load starts from the built-in names, so a table without an entry (another
    // language) never keeps the name an earlier table gave.
    for (int k = 0; k < TEMPLATE_DESIGNS; ++k) {
        // The text entries count from 1 and the designs from 0, so design 41 reads entry 42.
        std::string text = get_text(17, 7, k + 1);
        const char* name = text.empty() ? template_design_builtin_name(k) : text.c_str();
        std::snprintf(design_names().names[k], sizeof design_names().names[k], "%s", name);
        if (k == 0) std::snprintf(empty_design_name, sizeof empty_design_name, "%s", name);
    }
}

// Overwrites the whole record: it is zeroed first, so whatever the slot held before is gone and
// fields not set here are 0. A missing record or k below 1 leaves everything untouched.
void copy_template_design(int e, int k)
{
    TervTipus* d = design_record(e, k);
    if (!d || k < 1) return;
    TemplateDesign t = template_design(k);
    std::memset(static_cast<void*>(d), 0, sizeof *d);
    std::snprintf(d->tNev, sizeof d->tNev, "%s", k < TEMPLATE_DESIGNS ? design_names().names[k] : "-");
    d->tAlap = t.hull;
    d->tLathato = t.visible;
    d->tEredetiTulaj = static_cast<int16_t>(e <= MAX_EMPIRES ? PlayerFaj[e] : 0);
    update_design_stats(e, k, false, true);
}

// Expects the invention states to be filled in already, since the custom game reads them to decide
// what may be granted. A network game gets no grants here and goes straight to the loop over pairs
// of empires at the end.
void grant_starting_inventions(int type)
{
    static const int level1[] = {2,  6,  7,  8,  16,  18,  19,  22,  30,  34,  49,  50,  57,  58,  65,
                                 78, 80, 83, 91, 114, 118, 121, 129, 131, 133, 146, 151, 154, 160, 162};
    static const int level2[] = {3,   9,   10,  20,  23,  24,  26,  31,  35,  37,  39,  40,  51,  52,
                                 55,  59,  60,  66,  68,  79,  85,  92,  93,  101, 103, 115, 119, 122,
                                 130, 134, 147, 149, 153, 155, 156, 158, 163, 164, 166, 168, 171};
    static const int level3[] = {4,   11,  21,  25,  27,  28,  29,  36,  41,  42,  53,  54,  56,  61,  67,  69, 70,
                                 104, 116, 120, 123, 126, 135, 148, 150, 152, 157, 165, 167, 169, 172, 173, 177};
    // Gives the list an invention stands in, 1 to 3, or 0 for one in none of them, which the
    // custom game then leaves alone.
    auto grant_level = [&](int invention) {
        for (int i : level1)
            if (i == invention) return 1;
        for (int i : level2)
            if (i == invention) return 2;
        for (int i : level3)
            if (i == invention) return 3;
        return 0;
    };
    if (type == GAME_CAMPAIGN) {
        for (int e = 1; e <= ProgramPlayers2 && e <= MAX_EMPIRES; ++e) {
            if (human(e)) continue;
            // The conditions add up: at difficulty 3 a computer player gets 6, 18, 22 and 153, and
            // at 4 also 146 and 162. Difficulty 1 grants nothing.
            if (Nehezseg >= 3) invention_developed(e, 6), invention_developed(e, 18), invention_developed(e, 22);
            if (Nehezseg >= 2) invention_developed(e, 153);
            if (Nehezseg >= 4) invention_developed(e, 146), invention_developed(e, 162);
        }
    } else if (type == GAME_CUSTOM) {
        for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) {
            if (!BirodalomEl[e]) continue;
            // At difficulty 4 the empires with control value 2 start one level ahead: with
            // StartTechLevel 1 they get lists 1 and 2 while the human gets list 1.
            int level = StartTechLevel + (PlayerKi[e] == 2 && Nehezseg >= 4 ? 1 : 0);
            for (int i = 1; i <= INVENTIONS; ++i) {
                int state = Talalmanyok[i].rProjectAllapot[e];
                int g = grant_level(i);
                // State 0 is skipped, so an invention closed to an empire stays closed, and one
                // already developed is not developed a second time.
                if (state != 0 && state != STATE_DEVELOPED && g >= 1 && g <= level) invention_developed(e, i);
            }
        }
        update_invention_availability();
    }
    for (int i = 1; i <= INVENTIONS; ++i)
        for (int a = 1; a <= MAX_PLAYER_EMPIRES; ++a)
            for (int b = 1; b <= MAX_PLAYER_EMPIRES; ++b)
                if (Talalmanyok[i].rProjectAllapot[a] == STATE_DEVELOPED &&
                    Talalmanyok[i].rProjectAllapot[b] == STATE_DEVELOPED) {
                    // The table has rows of nine because slot 0 exists: empires 2 and 3 use
                    // elements 21 and 29. An empire is also paired with itself, which marks its
                    // own inventions. This has to follow the grants, as it looks at developed
                    // states only.
                    Talalmanyok[i].rKemkedeshezIsmeri[a * 9 + b] = 1;
                    Talalmanyok[i].rKemkedeshezIsmeri[b * 9 + a] = 1;
                }
}

namespace {

// A starting planet gets the buildings its population needs, defences included, and the
// power plants that carry them.
void build_starting_colony(int planet)
{
    build_colony_by_population(planet);
    balance_story_planet_buildings(planet);
}

} // namespace

// Runs after the galaxy exists and the inventions are granted. Empires take their extra planets in
// numeric order, each one all of its own before the next, so a lower number has first choice where
// two homes lie close together.
void place_starting_planets()
{
    static const int home_population[4] = {12000, 12000, 24000, 51000};
    static const int extra_population[4] = {8500, 8500, 21000, 21000};
    static const int further_population[3] = {15000, 23000, 18000};
    int mode = StartMode < 0 || StartMode > 3 ? 0 : StartMode;
    int n = 1;
    // n counts the home planet too. With 80 planets and 7 computer players, mode 1 gives 3, mode 2
    // gives 5 and mode 3 gives 8. A result of 0 from the divisions still leaves the home, since
    // the loop over extra planets starts at 1.
    if (mode == 1) n = HanyBolygo > 60 ? 3 : HanyBolygo > 30 ? 2 : 1;
    if (mode == 2) n = HanyBolygo / 15;
    if (mode == 3) n = HanyBolygo / (HanyGepiJatekos + 3);
    auto cap = [](int e, int population) {
        // Without invention 93 a population above 32000 is replaced by one between 31700 and
        // 32300. The extra draw happens only in that case, so the length of the random sequence
        // depends on the invention states.
        if (Talalmanyok[93].rProjectAllapot[e] != STATE_DEVELOPED && population > 32000) return 31700 + draw(0, 600);
        return population;
    };
    for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) {
        if (!BirodalomEl[e]) continue;
        int home = st_bSearch(-e, HOME_SEARCH_STREAM_MODE);
        OT2_ASSERT(home >= 1); // "pl"
        Bolygok[home].pLakossag = cap(e, home_population[mode] - 300 + draw(0, 600));
        build_starting_colony(home);
        for (int k = 1; k < n; ++k) {
            int planet = st_bGetNearest(static_cast<int>(Bolygok[home].px), static_cast<int>(Bolygok[home].py), 0);
            if (planet < 1) break; // every planet is taken
            found_colony_with_buildings(planet, e, e, true, false, 0, 0);
            // With two planets in all, the second takes the fixed size of the mode. From three on
            // the sizes rotate through the table beginning at its second entry: planet k = 1 gets
            // 80 to 120 percent of 23000, so 18400 to 27600.
            int population = n < 3 ? extra_population[mode] - 300 + draw(0, 600)
                                   : static_cast<int>(draw(80, 120) * further_population[k % 3] / 100);
            Bolygok[planet].pLakossag = cap(e, population);
            build_starting_colony(planet);
        }
    }
}

// Called late in the set-up, so that nothing granted or started before it can leave these three
// inventions open to an empire.
void reset_withheld_inventions()
{
    for (int invention : {89, 124, 159})
        for (int e = 1; e <= ProgramPlayers2 && e <= MAX_EMPIRES; ++e) {
            Talalmanyok[invention].rProjectAllapot[e] = 0;
            if (e <= MAX_PLAYER_EMPIRES)
                for (int k = 1; k <= MAX_PLAYER_EMPIRES; ++k) Talalmanyok[invention].rKemkedeshezIsmeri[k * 9 + e] = 0;
        }
    // Invention 147's state byte of slot 0, which is no empire's: no rule reads it, the saved
    // state carries it as the set-up leaves it.
    Talalmanyok[147].rProjectAllapot[0] = 7;
}

// Builds a complete game state in dependency order: old state cleared, random streams seeded,
// money and empires, galaxy, inventions, designs, colonies, fleets, story. Many steps read what an
// earlier one left in the globals, so they cannot be moved freely. A campaign or difficulty of 0
// is looked up in the configuration.
void prepare_new_game(int seed, int type, int campaign, int difficulty)
{
    ScoreStartTime = 0;
    ScoreScenario[0] = 0;
    clear_star_log();
    reset_info_statistics();
    // Space battles are never saved: every game starts with ten free battle slots.
    release_all_battles();
    // A new game's star map makes its background stars and clouds again.
    if (star_map_hooks.new_game) star_map_hooks.new_game();
    // The planets start their orbits again: the orbit clock is part of the saved state.
    StarmapPlanetKering = 0;
    date_advance_count = 0;
    clear_message_line();
    run_new_game_started();
    diplomacy_allowed = trade_allowed = espionage_allowed = 1;
    if (type == GAME_CAMPAIGN && campaign == 0)
        campaign = std::atoi(get_config_string(config_strings, "campaign", "0").c_str());
    if (type == GAME_CAMPAIGN && campaign == 0) {
        type = GAME_CUSTOM;
        HanyGepiJatekos = 7;
        StartMode = 0;
        StartTechLevel = 0;
        PlanetCountSetting = 80;
        StartMoneySetting = 50000;
    }
    // A campaign number outside 1 to 3 becomes 1, which keeps the later lookup in the table of
    // other empires within its rows.
    CampaignNumber = type == GAME_CAMPAIGN ? (campaign >= 1 && campaign <= 3 ? campaign : 1) : 0;
    GameType = type;
    if (difficulty > 0)
        Nehezseg = difficulty;
    else if (int setting = std::atoi(get_config_string(config_strings, "Difficulty", "2").c_str()); setting > 0)
        Nehezseg = setting;
    // Anything outside 1 to 4 becomes 2, because the difficulty indexes tables such as the war
    // delays below.
    if (Nehezseg < 1 || Nehezseg > 4) Nehezseg = 2;
    NewHighScore = 0;
    ProgramDifficulty = 0; // a scenario file may name one
    if (type == GAME_CAMPAIGN) {
        // Campaigns 1, 2 and 3 are played as empires 1, 3 and 5. Empire 1 is first handed to the
        // computer and the player's empire set afterwards; in campaign 1 both are the same, so the
        // second assignment has to win.
        EN = CampaignNumber * 2 - 1;
        PlayerKi[1] = 2;
        PlayerKi[EN] = 1;
    }
    // The message index is the local empire's.
    reset_messages_for_new_game();
    // Must come before the first draw of the set-up, or the same seed would not give the same
    // game.
    reseed_random_streams(seed);
    reset_fleet_tables();
    reset_unit_tables();
    reset_building_tables();
    reset_ground_wars();
    // The surface's sparks and smoke of the game before (a load comes this way too).
    clear_all_surface_particles();
    reset_colony_statistics();
    reset_story_planet_ids();
    reset_story_state(); // a data file error is left in story_data_error for the caller

    for (int e = 1; e <= MAX_EMPIRES; ++e) {
        EmpireMoney& m = empire_money[e];
        // Only the balance is filled in here. The accounts stay 0 until reset_money_shares divides
        // it further down.
        m = EmpireMoney{};
        m.money_balance = 50000.0;
        if (type == GAME_CUSTOM)
            m.money_balance = StartMoneySetting;
        else if (PlayerKi[e] == 1 && Nehezseg == 2)
            m.money_balance = 80000.0;
        else if (PlayerKi[e] == 1 && Nehezseg == 1)
            m.money_balance = 125000.0;
        if (multiplayer_game) {
            // In a network game the entries of the other empires stay as they were on entry;
            // outside one they are set anew from ProgramPlayers2.
            if (PlayerKi[e] == 1) BirodalomEl[e] = 1;
        } else {
            BirodalomEl[e] = e <= ProgramPlayers2 ? 1 : 0;
            if (type == GAME_CUSTOM && e > MAX_PLAYER_EMPIRES && PlayerKi[e] != 1) BirodalomEl[e] = 0;
        }
        for (int k = 1; k <= MAX_EMPIRES; ++k) BirodalomIsmeri[e][k] = 0;
        BirodalomIsmeri[e][e] = 1;
        BirodalomIsmeri[e][EMPIRE_REBELS] = 1;
        for (int k = 1; k <= MAX_EMPIRES; ++k) {
            static const int delay[5] = {0, 1800, 1800, 300, 0};
            // At difficulty 4 the delay towards a human is 0 and towards the others 600, so the
            // last table entry is not read. The lower difficulties use one value for every pair.
            WarDelay[e][k] = Nehezseg == 4 ? (human(k) ? 0 : 600) : delay[Nehezseg];
        }
    }
    if (type == GAME_CUSTOM) {
        OT2_ASSERT(HanyGepiJatekos <= MAX_PLAYER_EMPIRES - 1); // "HanyGepiJatekos<=MAXHANYBIRODALOM-1"
        OT2_ASSERT(HanyGepiJatekos > 0);
        int removable = 0;
        for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) removable += BirodalomEl[e] && !human(e);
        // Only as many as can be removed: the draw would never end otherwise.
        int remove = 7 - HanyGepiJatekos < removable ? 7 - HanyGepiJatekos : removable;
        for (int i = 0; i < remove; ++i) {
            int e;
            do e = draw(1, 8);
            while (!BirodalomEl[e] || human(e));
            BirodalomEl[e] = 0;
        }
    }
    if (type == GAME_MULTIPLAYER || type == GAME_CUSTOM) {
        // A custom game takes its planet count from the setting; a network game keeps the count
        // already in HanyBolygo. Either way it has to be in place before generate_galaxy.
        if (type == GAME_CUSTOM) HanyBolygo = PlanetCountSetting;
        HanyBolygo2 = HanyBolygo;
        generate_galaxy();
        if (BirodalomEl[3])
            for (int p = 1; p <= HanyBolygo; ++p)
                if (Bolygok[p].pTulaj == 3)
                    for (int kind : {48, 50, 52}) build_on_planet_checked(p, kind, true, 0);
    } else {
        HanyBolygo = HanyBolygo2 = 0;
    }
    // Set after the loops above, which can switch these two off.
    BirodalomEl[EMPIRE_TRADERS] = BirodalomEl[EMPIRE_REBELS] = 1;
    // Turns the starting balances into accounts: 50000 becomes 20000, 20000 and 10000, with 5000
    // more in each of accounts 4 and 5.
    reset_money_shares(true, 0);

    game_year = 2327;
    game_month = 3;
    game_day = 12;
    last_day_seen = 12;
    // The same moment as the year, month and day above; change them together.
    GameTime = game_date(2327, 3, 12, 0);
    MultiSpeed = 1;
    GameTickCount = 0;
    transition_tick_counter = 0;
    input_step_counter = 0;
    last_synch_request_time = INT_MAX;
    desync_detected = 0;
    set_up_spies_for_new_game();

    copy_template_inventions();
    compute_type_row_strengths();
    set_up_designs();
    grant_starting_inventions(type);
    // Follows the grants because the population limit asks whether invention 93 is developed.
    if (type == GAME_CUSTOM) place_starting_planets();
    for (int e = 1; e <= MAX_EMPIRES; ++e)
        for (int k = 41; k <= DesignCount[e]; ++k) fit_design(e, k);
    for (int e = 1; e <= MAX_EMPIRES; ++e) FleetsPerEmpire[e] = FreeTerraformers[e] = FreeColonyShips[e] = 0;
    // Nothing of the game played before: no research under way or urgent, and no laboratory
    // counted until the colony pass counts this game's.
    std::memset(ResearchAktFejlesztett, 0, sizeof ResearchAktFejlesztett);
    std::memset(KutatasSurgos, 0, sizeof KutatasSurgos);
    std::memset(LaborSzint, 0, sizeof LaborSzint);

    for (int p = 1; p <= HanyBolygo2; ++p) {
        BolygoTipus& b = Bolygok[p];
        for (int e = 1; e <= MAX_EMPIRES; ++e) b.pMuholdak[e] = 0, b.pFelderites[e] = 0;
        b.pSpBaseHany = 0;
        for (int& problem : b.pProblemak) problem = 0;
        b.pMoralCSokkentoBarkacs = b.pMoralCSokkentoBarkacsSebesseg = 0;
        int red = draw(128, 255), green = draw(128, 255), blue = draw(128, 255);
        // Packs the colour as red, green, blue from the high byte down. Each part is at least 128,
        // so planets do not come out dark: 128, 255, 200 gives 8454088.
        b.szin = red * 65536 + green * 256 + blue;
        b.bolygomeret = static_cast<uint8_t>(draw(0, 99));
        b.csillagmeret = static_cast<uint8_t>(draw(5, 9));
        b.SpinSpeed = static_cast<uint8_t>(draw(8, 15));
        b.Yaw = static_cast<uint8_t>(draw(0, 99));
        b.Dist = static_cast<uint8_t>(draw(20, 99));
        b.Speed = static_cast<uint8_t>(draw(50, 99));
        PlanetProductionFleet[p] = 0;
    }

    // No research runs yet: a game before this one may have left its choices.
    for (int e = 1; e <= MAX_EMPIRES; ++e) ResearchAktFejlesztett[e] = 0;
    reset_research_selection();
    AktFleet = 1;
    current_planet = 1;
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == EN) current_planet = p;
    // The star map opens on the same planet: a planet of the last game, or another empire's
    // planet 1, would stand in its information box.
    AktPlanet = current_planet;
    WormholeCount = 0;
    wormholes_replaced();
    for (int e = 0; e <= MAX_EMPIRES; ++e) {
        static const float start_factors[8] = {0, 0, 0, 30, 40, 50, 60, 70};
        for (int k = 0; k < 8; ++k) {
            EmpireTechFactors[e].f[k] = start_factors[k];
            float whole = std::trunc(start_factors[k]);
            // The squares are stored beside the factors, so 30 goes with 900 and 70 with 4900.
            // Both tables are filled from slot 0 on, which is no empire's.
            EmpireTechFactorsSquared[e].f[k] = whole * whole;
        }
        RadarFactor[e] = RadarFactorSquared[e] = 1.0f;
    }
    load_slot_kind_names();
    load_name_list();
    reset_diplomacy();
    // What each empire may research from the first day: the custom game's grants made theirs
    // available already, a network game's starting inventions make theirs available here.
    update_invention_availability();
    reset_trade_state();
    load_info_strings();
    reset_story_events();
    start_campaign(type);
    load_game_info();
    free_game_info();
    // Needs the home planets, the fitted designs and the cleared fleet counters from above. A
    // scenario gets no starting fleets here.
    if (type == GAME_CAMPAIGN || type == GAME_MULTIPLAYER || type == GAME_CUSTOM) create_starting_fleets();
    init_computer_players();
    // The campaign's master story, or the developer's story in its place, waits for the first
    // dispatch of the game. A broken story data file refuses the game: nothing is queued.
    if (type == GAME_CAMPAIGN && story_data_error.empty()) start_story(init_story != 0 ? init_story : 400, false);

    if (Nehezseg == 1 && type != GAME_SCENARIO && type != GAME_MULTIPLAYER) {
        int first = 0;
        // The player's lowest-numbered planet is looked up before a second one is given, so the
        // search cannot return the new planet. If either is missing, the whole bonus is left out.
        for (int p = 1; p <= HanyBolygo && !first; ++p)
            if (Bolygok[p].pTulaj == EN) first = p;
        int second = give_player_start_planet(EN);
        if (first && second) {
            Bolygok[first].pGazdagsag = 150;
            Bolygok[second].pGazdagsag = 125;
            for (int kind : {14, 7, 52, 4, 6}) build_on_planet_checked(first, kind, true, 0);
            for (int kind : {21, 15, 16, 4, 6, 7, 3, 52, 52, 52, 10}) build_on_planet_checked(second, kind, true, 0);
            // Fixed populations, written after the buildings and replacing whatever the planets
            // had.
            Bolygok[first].pLakossag = 15916;
            Bolygok[second].pLakossag = 15140;
        }
    }
    if (type == GAME_CAMPAIGN) {
        // The two empires out of 1, 3 and 5 that the player does not lead, by campaign number; row
        // 0 only fills the place of campaign 0.
        static const int others[4][2] = {{0, 0}, {3, 5}, {1, 5}, {1, 3}};
        for (int e : others[CampaignNumber]) give_player_start_planet(e);
    }
    reset_view_for_new_game();
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj) {
            Bolygok[p].pAutoBuild = 1;
            Bolygok[p].pPrioritas = 2;
            Bolygok[p].pAdo = 3;
        }
    reset_withheld_inventions();
    if (!multiplayer_game && Nehezseg == 1) invention_developed(EN, 83);
    // Between 8000 and 12000, in steps of 50.
    story_offer_countdown = 50 * draw(160, 240);
    set_game_speed(1);
    // A game left paused (pause, then Esc and Exit) must not hand its pause to the next one.
    game_paused = 0;
    if (!multiplayer_game && type != GAME_LOADED) {
        int humans = 0;
        for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) humans += PlayerKi[e] == 1;
        OT2_ASSERT(humans == 1); // "NumberOfPlayers==1"
    }
    // Stays at the end, when planets, fleets and inventions have their starting values.
    update_empire_strengths();
}
