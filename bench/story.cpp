// The story engine at its sizes: a dispatch pass over 210 blocks with 60 stories active, the
// counter tick with 300 counters running, reading the sample's story data files, and the
// story blocks saved and loaded with every table at its capacity; a story fleet made and filled
// from its templates, the nearest and distance picks over 199 planets and 2,000 fleets, and a
// campaign's new game (map load, mirror, clusters and the rest of the set-up), a campaign game
// day with and without 30 stories running; the random-story file's pass with 15 of its stories
// active, and the meteor striking a planet of 100 buildings; the storyline and element files'
// pass with 10 of their stories active, story 815's daily triangle test over 2,000 fleets, and
// story 854's uprising on a planet of 200 unit groups.
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "groundbattle/grwar.h"
#include "gamestate/lockstep.h"
#include "gamestate/newgame.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/units.h"
#include "story/story_random.h"
#include "story/story_script.h"
#include "story/story_world.h"
#include "surface/terrain.h"
#include "gamestate/save.h"
#include "base/file.h"
#include "shell/main.h"
#include "base/routines.h"
#include "base/screen_state.h"
#include "story/story.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

int visits = 0;

// No story script, active story, value, counter or planet id left from the last benchmark.
void clear_story_state()
{
    for (auto& t : story_scripts) t.clear();
    clear_story_lists();
    StoryValueTable.count = StoryCounterTable.count = PlanetStoryIdTable.count = 0;
}

void load_element_blocks()
{
    int elements = 0;
    const StoryBlock* blocks = element_story_blocks(&elements);
    story_scripts[SCRIPT_ELEMENT].assign(blocks, blocks + elements);
}

void release_story_state()
{
    for (auto& t : story_scripts) t.clear();
    clear_story_lists();
    reset_fleet_tables();
}

// The sample folder is $OT2_SAMPLE_DIR or build/sample-pristine (the build's own copy).
bool enter_sample_folder()
{
    namespace fs = std::filesystem;
    fs::path folder = std::getenv("OT2_SAMPLE_DIR")
                          ? fs::path(std::getenv("OT2_SAMPLE_DIR"))
                          : fs::path(__FILE__).parent_path().parent_path() / "build" / "sample-pristine";
    std::error_code ec;
    fs::current_path(folder, ec);
    return !ec;
}

void fill_blocks()
{
    for (auto& t : story_scripts) t.clear();
    clear_story_lists();
    // 210 blocks over the seven files; two of every seven in the first 210 stories: 60 active.
    for (int i = 0; i < 210; ++i) {
        int32_t story = 100 + i * 3;
        story_scripts[i % 7].push_back({story, [](bool) { ++visits; }});
        if (i % 7 < 2 && i / 7 < 30) start_story(story, true);
    }
}

void BM_DispatchPass(benchmark::State& state)
{
    fill_blocks();
    for (auto _ : state) {
        StoryEventFlags.flags[EV_NEW_DAY] = 1;
        run_story_dispatcher(true);
    }
    benchmark::DoNotOptimize(visits);
    for (auto& t : story_scripts) t.clear();
    clear_story_lists();
}
BENCHMARK(BM_DispatchPass);

void BM_CounterTick(benchmark::State& state)
{
    for (auto& t : story_scripts) t.clear();
    StoryCounterTable.count = 0;
    for (int i = 1; i <= STORY_COUNTER_CAPACITY; ++i) start_story_counter(i, 1000000);
    IdoSpeed = 1;
    GameTime = LastDayTime = 0;
    for (auto _ : state) {
        LastDayTime = GameTime;
        tick_story_counters();
    }
    StoryCounterTable.count = 0;
}
BENCHMARK(BM_CounterTick);

void BM_ReadSampleDataFiles(benchmark::State& state)
{
    if (!enter_sample_folder()) {
        state.SkipWithError("no sample folder");
        return;
    }
    for (auto _ : state) {
        clear_story_data();
        if (!load_story_fleets() || !load_story_values() || !load_story_buildings() || !load_story_designs())
            state.SkipWithError(story_data_error.c_str());
    }
}
BENCHMARK(BM_ReadSampleDataFiles)->Unit(benchmark::kMicrosecond);

void BM_SaveAndLoadFullTables(benchmark::State& state)
{
    clear_story_lists();
    StoryCounterTable.count = StoryFlagTable.count = StoryValueTable.count = PlanetStoryIdTable.count = 0;
    for (int i = 1; i <= STORY_COUNTER_CAPACITY; ++i) start_story_counter(i, 5);
    for (int i = 1; i <= STORY_FLAG_CAPACITY; ++i) set_story_flag(i);
    for (int i = 1; i <= STORY_VALUE_CAPACITY; ++i) set_story_value(i, i);
    for (int i = 1; i <= PLANET_STORY_ID_CAPACITY; ++i) st_bAddNewAzonosito(1 + i % 200, i);
    OzonvizCount = 0;
    for (int i = 0; i < OZONVIZ_LIMIT; ++i) add_ozonviz(4, i, 7);
    for (int i = 1; i <= 300; ++i) start_story(i, true);
    for (auto _ : state) {
        begin_stream_save(true);
        for (StoryListKind k :
             {StoryListKind::active, StoryListKind::finished, StoryListKind::pending, StoryListKind::viewed})
            serialise_story_key_list(SAVE_MODE, k);
        serialise_story_state(SAVE_MODE);
        std::vector<uint8_t> bytes = stream_saved_bytes();
        end_stream();
        begin_stream_load(bytes.data(), bytes.size(), true);
        save_stream_version = SAVE_VERSION;
        for (StoryListKind k :
             {StoryListKind::active, StoryListKind::finished, StoryListKind::pending, StoryListKind::viewed})
            serialise_story_key_list(LOAD_MODE, k);
        if (!serialise_story_state(LOAD_MODE)) state.SkipWithError("the load was refused");
        end_stream();
    }
}
BENCHMARK(BM_SaveAndLoadFullTables)->Unit(benchmark::kMicrosecond);

// The real goal, game-mode and opening blocks on a new day with 20 of them active (their set-up
// done): what every pass of a scenario or network game pays for them.
void BM_GoalAndModePass(benchmark::State& state)
{
    clear_story_state();
    // Inputs that keep every goal undecided: pass after pass is the same work.
    reset_fleet_tables();
    create_fleet("Patrol", 2, 3631, 10, 10, 1);
    BirodalomEl[3] = 1;
    for (int32_t id : {3611, 3741}) set_story_value(id, 3);
    for (int32_t id : {3671, 3681, 3691}) set_story_value(id, 1000000000);
    set_story_value(3731, 2);
    set_story_value(3732, 7);
    start_story_counter(3711, 1000);
    start_story_counter(3661, 1000);
    const int active[] = {360, 361, 362, 363, 364, 365, 366, 367, 368, 369,
                          371, 372, 373, 374, 1001, 1002, 1003, 1005, 1006, 22};
    for (int s : active) story_list_append(ActiveStoryTable[s & 0xff], s, 0);
    for (auto _ : state) {
        StoryEventFlags.flags[EV_NEW_DAY] = 1;
        run_story_dispatcher(true);
    }
    clear_story_lists();
    reset_fleet_tables();
}
BENCHMARK(BM_GoalAndModePass);

// Story 1003's daily radar for a buyer owning the three planets, 200 foreign fleets about.
void BM_RadarPass(benchmark::State& state)
{
    clear_story_state();
    HanyBolygo = 3;
    for (int p = 1; p <= 3; ++p) {
        Bolygok[p].pTulaj = 1;
        Bolygok[p].px = Bolygok[p].py = static_cast<float>(100 * p);
        st_bAddNewAzonosito(p, 10030 + p);
    }
    reset_fleet_tables();
    for (int f = 0; f < 200; ++f)
        create_fleet("Foreign", 2 + f % 7, 0, static_cast<float>(f * 2), static_cast<float>(f * 3 % 400), 1);
    set_story_value(10035, 1);
    story_list_append(ActiveStoryTable[1003 & 0xff], 1003, 0);
    for (auto _ : state) {
        StoryEventFlags.flags[EV_COUNTER_STOPPED] = 1;
        StoryEventFlags.StoppedCounter = 10033;
        run_story_dispatcher(true);
    }
    clear_story_lists();
    reset_fleet_tables();
    HanyBolygo = 0;
}
BENCHMARK(BM_RadarPass);

// 199 planets on a spiral, a fifth of them the player's and all known; ship designs 1-4 for
// empire 10; `fleets` fleets of empires 1-8 spread over the map.
void fill_galaxy(int fleets)
{
    reset_fleet_tables();
    reset_unit_tables();
    reset_design_tables();
    HanyBolygo = MAX_PLANETS;
    for (int p = 1; p <= HanyBolygo; ++p) {
        Bolygok[p] = Bolygok[0];
        Bolygok[p].px = static_cast<float>((p * 37) % 500 - 250);
        Bolygok[p].py = static_cast<float>((p * 91) % 500 - 250);
        Bolygok[p].pTulaj = p % 5 == 0 ? 1 : static_cast<uint8_t>(p % 9);
        for (auto& k : Bolygok[p].pFelderites) k = 0;
    }
    EN = 1;
    Nehezseg = 2;
    while (DesignCount[10] < 4) {
        int d = new_design(10, 0);
        Tervek[10][d].tTipus = 1;
    }
    for (int f = 0; f < fleets; ++f)
        create_fleet("F", 1 + f % 8, 0, static_cast<float>(f % 500 - 250), static_cast<float>(f / 4 % 500 - 250), 1);
    reseed_random_streams(5);
}

void BM_CreateStoryFleetWithTemplates(benchmark::State& state)
{
    fill_galaxy(0);
    clear_story_data();
    // Three template rows of key 1011: ten ships in all at difficulty 2.
    for (int i = 0; i < 3; ++i) {
        StoryFlottaData[i] = {0, 1011, -(2 + i), {}};
        for (auto& row : StoryFlottaData[i].db)
            for (auto& n : row) n = static_cast<int16_t>(3 + (i == 0));
    }
    StoryFlottaDataMut = 3;
    for (auto _ : state) {
        int f = create_story_fleet("Pirates", 10, 1011, 0, -7, 40);
        state.PauseTiming();
        remove_fleet_units(f);
        if (FleetCount > 1000) fill_galaxy(0);
        state.ResumeTiming();
    }
    PendingAutoAddShip = 0;
    clear_story_data();
}
BENCHMARK(BM_CreateStoryFleetWithTemplates)->Unit(benchmark::kMicrosecond);

void BM_NearestAndDistancePicks(benchmark::State& state)
{
    fill_galaxy(2000);
    int x = 0;
    for (auto _ : state) {
        x = (x + 17) % 400 - 200;
        benchmark::DoNotOptimize(st_fGetNearest(x, -x, 0));
        benchmark::DoNotOptimize(st_bGetNearest(x, x, -1));
        benchmark::DoNotOptimize(st_GetNearestBir(-x, x));
        benchmark::DoNotOptimize(distance_to_empire_planets(1 + (x + 200) % MAX_PLANETS, 1));
        benchmark::DoNotOptimize(fleet_distance_to_empire_planets(1 + (x + 200) % 2000, 1));
    }
    reset_fleet_tables();
}
BENCHMARK(BM_NearestAndDistancePicks)->Unit(benchmark::kMicrosecond);

// The random-story file's 61 blocks on a new day, 15 of its stories active with their set-up
// done and nothing to react to: what every single-player pass pays for the file.
void BM_RandomStoriesPass(benchmark::State& state)
{
    fill_galaxy(200);
    clear_story_state();
    int count = 0;
    const StoryBlock* blocks = random_story_blocks(&count);
    story_scripts[SCRIPT_RANDOM].assign(blocks, blocks + count);
    const int active[] = {101, 102, 108, 118, 124, 127, 129, 131, 136, 145, 147, 148, 178, 190, 242};
    for (int s : active) story_list_append(ActiveStoryTable[s & 0xff], s, 0);
    for (auto _ : state) {
        StoryEventFlags.flags[EV_NEW_DAY] = 1;
        run_story_dispatcher(true);
    }
    state.counters["blocks"] = count;
    release_story_state();
}
BENCHMARK(BM_RandomStoriesPass);

// The storyline and element files' blocks on an event none of them waits for, 10 of their
// stories active: what every single-player pass pays for the two files.
void BM_StorylineAndElementPass(benchmark::State& state)
{
    fill_galaxy(200);
    clear_story_state();
    int lines = 0, elements = 0;
    const StoryBlock* line_blocks = storyline_story_blocks(&lines);
    const StoryBlock* element_blocks = element_story_blocks(&elements);
    story_scripts[SCRIPT_STORYLINE].assign(line_blocks, line_blocks + lines);
    story_scripts[SCRIPT_ELEMENT].assign(element_blocks, element_blocks + elements);
    for (int s : {501, 502, 530, 801, 808, 817, 824, 850, 861, 865}) story_list_append(ActiveStoryTable[s & 0xff], s, 0);
    for (auto _ : state) {
        StoryEventFlags.flags[EV_COUNTER_STOPPED] = 1;
        StoryEventFlags.StoppedCounter = 1;
        run_story_dispatcher(true);
    }
    state.counters["blocks"] = lines + elements;
    release_story_state();
}
BENCHMARK(BM_StorylineAndElementPass);

// Story 815's new day with its triangle on: 2,000 fleets of the player tested against a
// triangle that none of them has entered, so every day tests them all and removes none.
void BM_TriangleDailyTest(benchmark::State& state)
{
    fill_galaxy(2000);
    for (int f = 1; f <= FleetCount; ++f) Flottak[f].fTulaj = static_cast<uint8_t>(EN);
    clear_story_state();
    load_element_blocks();
    story_list_append(ActiveStoryTable[815 & 0xff], 815, 0);
    set_story_value(8158, 1);
    const StoryAdatRecord kept = StoryAdat;
    StoryAdat.TriangleOn = 1;
    const float corners[3][2] = {{300, 300}, {420, 310}, {350, 420}};
    for (int k = 0; k < 3; ++k) StoryAdat.TriangleX[k] = corners[k][0], StoryAdat.TriangleY[k] = corners[k][1];
    int fleets = 0;
    for (auto _ : state) {
        StoryEventFlags.flags[EV_NEW_DAY] = 1;
        run_story_dispatcher(true);
    }
    for (int f = 1; f <= FleetCount; ++f) fleets += fleet_in_use(f) && Flottak[f].fTulaj == EN;
    if (fleets != 2000) state.SkipWithError("a fleet was lost outside the triangle");
    state.counters["fleets"] = fleets;
    StoryAdat = kept;
    for (auto& t : story_scripts) t.clear();
    clear_story_lists();
    StoryValueTable.count = 0;
    reset_fleet_tables();
}
BENCHMARK(BM_TriangleDailyTest)->Unit(benchmark::kMicrosecond);

// Story 854's uprising on a crowded planet of the player with 200 one-unit groups and no
// hospital or police station: the planet picked, two groups taken over and their design copied.
void BM_RebellionUprising(benchmark::State& state)
{
    constexpr int HOME = 5; // the player's (every fifth planet is)
    auto prepare = [] {
        fill_galaxy(0);
        clear_story_state();
        load_element_blocks();
        story_list_append(ActiveStoryTable[854 & 0xff], 854, 0);
        set_story_value(8540, 0);
        set_story_value(8548, 1); // the first uprising's video was shown
        Bolygok[HOME].pLakossag = 20000;
        Bolygok[HOME].pFelderites[EN] = 1;
        int designs[3];
        for (int& d : designs) {
            d = new_design(EN, 0);
            design_record(EN, d)->tTipus = 2;
        }
        reset_ground_wars();
        GrWar& w = *ground_war(HOME);
        for (int i = 0; i < 200; ++i) add_tank_group(w, designs[i % 3], 10, EN, 0, false, 10 + i % 20, 10 + i / 20, 0);
        Bolygok[HOME].pTankCount = 200;
    };
    int risen = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        StoryEventFlags.flags[EV_COUNTER_STOPPED] = 1;
        StoryEventFlags.StoppedCounter = 8540;
        run_story_dispatcher(true);
        state.PauseTiming();
        risen += st_vGet(8540);
        state.ResumeTiming();
    }
    if (risen != static_cast<int>(state.iterations())) state.SkipWithError("the planet did not rise");
    StoryAdat = {};
    game_paused = 0;
    clear_story_state();
    reset_ground_wars();
    reset_fleet_tables();
}
BENCHMARK(BM_RebellionUprising)->Unit(benchmark::kMicrosecond);

// The meteor striking a colony of 100 finished buildings (housing, factories and a few
// defences) with a strength well above its defence.
void BM_MeteorImpact(benchmark::State& state)
{
    nolog = 1;
    reset_building_tables();
    std::memset(Bolygok, 0, sizeof Bolygok);
    HanyBolygo = HanyBolygo2 = 1;
    EN = 1;
    auto colony = [] {
        reset_building_tables();
        BolygoTipus& b = Bolygok[1];
        b.pTulaj = 1;
        b.pFaj = 1;
        b.pFelszin = 1;
        b.pLakossag = 60000;
        for (int i = 0; i < 100; ++i) {
            const int kind = i % 10 == 9 ? 28 : 1 + i % 4;
            build_on_planet(1, kind, true, static_cast<float>(16 + 12 * (i % 14)),
                            static_cast<float>(16 + 12 * (i / 14)), 0);
        }
    };
    int damaged = 0;
    for (auto _ : state) {
        state.PauseTiming();
        colony();
        state.ResumeTiming();
        damaged += meteor_strike_planet(1, 300).damaged;
    }
    benchmark::DoNotOptimize(damaged);
    reset_building_tables();
    HanyBolygo = HanyBolygo2 = 0;
}
BENCHMARK(BM_MeteorImpact)->Unit(benchmark::kMicrosecond);

// The sample folder made current and its data read (once: the benchmarks run their functions
// more than once); false, with the benchmark skipped, when there is no sample folder.
bool load_sample_folder(benchmark::State& state)
{
    if (!enter_sample_folder()) {
        state.SkipWithError("no sample folder");
        return false;
    }
    static bool loaded = false;
    if (!loaded) {
        read_config_file(config_strings, "init/config");
        load_game_folder_data();
        load_terrain_catalogue();
        loaded = true;
    }
    return true;
}

// Campaign 1 from the sample folder as the menu starts it: the new game with the campaign's map.
void BM_StartCampaignNewGame(benchmark::State& state)
{
    if (!load_sample_folder(state)) return;
    multiplayer_game = 0;
    for (int e = 1; e <= MAX_EMPIRES; ++e) PlayerKi[e] = 2;
    int seed = 0;
    for (auto _ : state) {
        prepare_new_game(++seed, GAME_CAMPAIGN, 1, 2);
        if (!story_data_error.empty()) state.SkipWithError(story_data_error.c_str());
    }
}
BENCHMARK(BM_StartCampaignNewGame)->Unit(benchmark::kMillisecond);

int active_story_count()
{
    int n = 0;
    for (const StoryKeyList& bucket : ActiveStoryTable) n += bucket.count();
    return n;
}

// A campaign game day (its ticks, galaxy step and all) with 30 stories running: the openings
// and the Tolvane series started beside the master stories. The day's cost over the same
// day without the stories is what the stories take.
void BM_CampaignGameDay(benchmark::State& state)
{
    if (!load_sample_folder(state)) return;
    multiplayer_game = 0;
    for (int e = 1; e <= MAX_EMPIRES; ++e) {
        PlayerKi[e] = 2;
        PlayerFaj[e] = static_cast<uint8_t>((e - 1) % MAX_PLAYER_EMPIRES + 1);
    }
    ProgramPlayers = ProgramPlayers2 = MAX_PLAYER_EMPIRES;
    prepare_new_game(4711, GAME_CAMPAIGN, 1, 2);
    if (!story_data_error.empty()) {
        state.SkipWithError(story_data_error.c_str());
        return;
    }
    SingleStartGame();
    if (state.range(0))
        for (int story : {4, 5, 6, 7, 8, 9, 10, 11, 12, 19, 20, 21, 22, 23, 24, 301, 302, 303, 304, 305, 307, 308, 309,
                          310, 312, 313, 314, 315, 316, 51})
            if (active_story_count() < 30) start_story(story, false);
    for (auto _ : state) {
        const int32_t day = GameTime / GAME_TIME_PER_DAY;
        while (GameTime / GAME_TIME_PER_DAY == day && game_running) game_tick();
        if (!game_running) {
            state.SkipWithError("the game ended");
            break;
        }
    }
    state.counters["active"] = active_story_count();
}
BENCHMARK(BM_CampaignGameDay)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
