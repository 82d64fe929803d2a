// An invasion of a garrisoned planet in the headless game that simrun runs, on the sample
// folder's terrain: a game saved before the landing and loaded again ends where the game that
// never stopped ends, and the build without optimisation ends there too.
#include "../gamestate/galaxy_cleanup.h"
#include "colonyscreen/colony_screen.h"
#include "display/ddutil.h"
#include "engine3d/models.h"
#include "engine3d/scene.h"
#include "shell/mouse.h"
#include "base/screen_state.h"
#include "surfaceview/surface_view.h"
#include "gamestate/calendar.h"
#include "gamestate/commands.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/save.h"
#include "gamestate/simulation.h"
#include "gamestate/units.h"
#include "groundbattle/grwar.h"
#include "base/file.h"
#include "shell/main.h"
#include "base/strtab.h"
#include "surface/terrain.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int TANK_DESIGN = SAMPLE_TANK_DESIGN;
constexpr int GARRISON = 2;
constexpr int ORDER_TICK = 30, SAVE_TICK = 20, MID_TICK = 300, TICKS = 1500;

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// The report lines of a run without the timing line.
std::string report(const std::string& output)
{
    std::istringstream in(output);
    std::string line, kept;
    while (std::getline(in, line))
        if (line.rfind("ms_per_tick ", 0) != 0) kept += line + "\n";
    return kept;
}

std::string first_line(const std::string& output) { return output.substr(0, output.find('\n')); }

std::string ground_line(const std::string& output)
{
    size_t at = output.find("ground ground_started");
    return at == std::string::npos ? "" : output.substr(at, output.find('\n', at) - at);
}

class SimrunInvasion : public ::testing::Test {
protected:
    ot2test::TempDir dir;
    int fleet = 0, target = 0, defender = 0;

    std::string old_dir;

    void SetUp() override
    {
        char buffer[4096];
        if (getcwd(buffer, sizeof buffer)) old_dir = buffer;
        // The planets' maps and group cells as the game sees them.
        ASSERT_EQ(chdir(OT2_SAMPLE_DIR), 0);
        load_terrain_catalogue();
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        ot2test::write_new_game_texts(dir.path());
    }
    void TearDown() override
    {
        tick_view_hook = nullptr;
        ground_ai_plays_local = 0;
        for (int p = 1; p <= GROUND_WARS; ++p) release_surface_grid(p);
        for (SurfaceGridRecord& r : surface_grids) r.proximity.clear(), r.proximity_built = 0;
        reset_ground_wars();
        terrain_maps.clear();
        terrain_backgrounds.clear();
        leave_empty_game();
        // The archives opened in the sample folder name their files relative to it: the next
        // case's folder would not find them; the next load of the texts starts clean.
        close_data_archives();
        clear_string_table();
        if (!old_dir.empty()) {
            EXPECT_EQ(chdir(old_dir.c_str()), 0);
        }
    }

    ot2test::ProcessResult simrun(const std::string& program, std::vector<std::string> args)
    {
        args.insert(args.begin(), std::string(OT2_TOOLS_DIR) + "/" + program);
        return ot2test::run_process(args, dir.path());
    }

    // A new game from simrun, in which the human's starting fleet (ships and ten ground
    // units) waits beside a computer empire's home planet, garrisoned with `garrison` tanks.
    void write_start_file(int garrison = GARRISON, float distance = 1.5f)
    {
        auto made = simrun("simrun", {"--seed", "4711", "--players", "3", "--planets", "30", "--ticks", "0",
                                      "--save-at", "0", "new.sav"});
        ASSERT_EQ(made.exit_code, 0) << made.output;
        std::vector<uint8_t> bytes = bytes_of(ot2test::read_file("new.sav"));
        start_simulation({1, 3, 30});
        ASSERT_TRUE(load_game_from_bytes(bytes.data(), bytes.size())) << save_error_text;
        // simrun read the catalogue: the planets got maps from all over it (without it, the
        // first six).
        int highest = 0;
        for (int p = 1; p <= HanyBolygo; ++p) {
            ASSERT_NE(planet_terrain(p), nullptr) << p;
            highest = std::max<int>(highest, Bolygok[p].pMap);
        }
        EXPECT_GT(highest, 6);
        SampleInvasion s;
        ASSERT_TRUE(set_up_sample_invasion(s, garrison, distance));
        fleet = s.fleet, target = s.target, defender = s.defender;
        ASSERT_GT(Flottak[fleet].fGroundUnits, 0);
        ASSERT_EQ(units_at_place(-target, TANK_DESIGN), garrison);
        ASSERT_GT(live_groups(defender), 0) << "the garrison stands on the planet";
        std::vector<uint8_t> start;
        ASSERT_TRUE(save_game_to_bytes("invasion", start)) << save_error_text;
        ot2test::write_file("start.sav", std::string(start.begin(), start.end()));
        ot2test::write_file("all.txt", sample_invasion_order(s, ORDER_TICK));
        ot2test::write_file("rest.txt", sample_invasion_order(s, ORDER_TICK - SAVE_TICK));
    }

    int live_groups(int owner) const
    {
        int n = 0;
        const GrWar& w = *ground_war(target);
        for (int s = 0; s < w.hanytank(); ++s)
            if (const TankGroup* g = w.group(s); g && g->owner == owner && !(g->flags & TG_TURRET)) ++n;
        return n;
    }
};

} // namespace

// The landing is fought in real time on the viewed planet, at the normal speed and at the
// fastest: a run gives the same report twice, from a save before the landing, and in the build
// without optimisation; a save in the middle of the battle loads and saves again unchanged and
// ends in the same state.
TEST_F(SimrunInvasion, SavedBeforeOrDuringTheBattleEndsAtTheSameHashAndO0Agrees)
{
    write_start_file();
    if (HasFatalFailure()) return;
    const std::string ticks = std::to_string(TICKS), at = std::to_string(SAVE_TICK),
                      rest = std::to_string(TICKS - SAVE_TICK), mid_at = std::to_string(MID_TICK);
    for (const char* speed : {"1", "3"}) {
        SCOPED_TRACE(speed);
        auto straight = simrun("simrun", {"--load", "start.sav", "--commands", "all.txt", "--ticks", ticks,
                                          "--battle-speed", speed, "--save-at", at, "before.sav"});
        ASSERT_EQ(straight.exit_code, 0) << straight.output;
        // The landing was fought out in real time and handed over.
        const std::string line = ground_line(straight.output);
        EXPECT_EQ(line.rfind("ground ground_started 1 ground_finished 1 planets_captured ", 0), 0u) << line;
        EXPECT_EQ(line.substr(line.size() - 18), " ground_realtime 1") << line;

        // The first file was saved before the landing: the garrison alone holds the planet.
        std::vector<uint8_t> before = bytes_of(ot2test::read_file("before.sav"));
        start_simulation({1, 3, 30});
        ASSERT_TRUE(load_game_from_bytes(before.data(), before.size())) << save_error_text;
        EXPECT_EQ(Bolygok[target].pTulaj, defender);
        EXPECT_GT(live_groups(defender), 0);
        EXPECT_EQ(live_groups(EN), 0);
        auto resumed = simrun("simrun", {"--load", "before.sav", "--commands", "rest.txt", "--ticks", rest,
                                         "--battle-speed", speed});
        ASSERT_EQ(resumed.exit_code, 0) << resumed.output;
        EXPECT_EQ(report(resumed.output), report(straight.output));

        // The second run saves in the middle of the battle; the loaded battle saves again byte
        // for byte (carriers' offsets included).
        auto again = simrun("simrun", {"--load", "start.sav", "--commands", "all.txt", "--ticks", ticks,
                                       "--battle-speed", speed, "--save-at", mid_at, "mid.sav"});
        ASSERT_EQ(again.exit_code, 0) << again.output;
        EXPECT_EQ(report(again.output), report(straight.output));
        std::vector<uint8_t> mid = bytes_of(ot2test::read_file("mid.sav"));
        start_simulation({1, 3, 30});
        ASSERT_TRUE(load_game_from_bytes(mid.data(), mid.size())) << save_error_text;
        EXPECT_EQ(ground_war(target)->finished, 0);
        EXPECT_GT(live_groups(EN), 0);
        EXPECT_GT(live_groups(defender), 0);
        std::vector<uint8_t> resaved;
        ASSERT_TRUE(save_game_to_bytes("simrun", resaved)) << save_error_text;
        EXPECT_TRUE(resaved == mid) << "a loaded battle saves again byte for byte";
        // Run on from there, it ends in the same state (the report's counters are the run's own).
        auto from_mid = simrun("simrun", {"--load", "mid.sav", "--ticks", std::to_string(TICKS - MID_TICK),
                                          "--battle-speed", speed});
        ASSERT_EQ(from_mid.exit_code, 0) << from_mid.output;
        EXPECT_EQ(first_line(from_mid.output), first_line(straight.output));

        auto unoptimised = simrun("simrun_O0", {"--load", "start.sav", "--commands", "all.txt", "--ticks", ticks,
                                                "--battle-speed", speed});
        ASSERT_EQ(unoptimised.exit_code, 0) << unoptimised.output;
        EXPECT_EQ(report(unoptimised.output), report(straight.output));
    }
}

// The headless viewer of the program's own code path: the landing is fought in real time on
// the viewed planet while the rest of the galaxy waits, and the planet is handed over 81 ticks
// after the decision, at the normal speed and at the fastest.
TEST_F(SimrunInvasion, ALandingIsViewedInRealTimeUntilItsHandOver)
{
    write_start_file();
    if (HasFatalFailure()) return;
    const std::string start = ot2test::read_file("start.sav");
    CommandScript script;
    std::string error;
    ASSERT_TRUE(load_command_script("all.txt", script, error)) << error;
    // The messages of the battle's end come from the sample's texts, as simrun's do.
    ASSERT_EQ(chdir(OT2_SAMPLE_DIR), 0);
    load_game_folder_data();
    for (int speed : {1, 3}) {
        SCOPED_TRACE(speed);
        start_simulation({1, 3, 30});
        ASSERT_TRUE(load_game_from_bytes(reinterpret_cast<const uint8_t*>(start.data()), start.size()));
        script.next = 0;
        simulation_tick = 0;
        ground_battle_stats = {};
        install_headless_ground_viewer(speed);
        const GrWar& w = *ground_war(target);
        int landed = -1, decided = -1, handed = -1;
        bool date_moved = false, steps_right = true;
        int viewed_ticks = 0;
        for (int t = 1; t <= 4000 && handed < 0; ++t) {
            step_headless_ground_viewer();
            const bool viewed = headless_ground_viewer.planet == target;
            viewed_ticks += viewed;
            if (viewed) steps_right &= battle_steps_per_tick() == (speed == 3 ? 4 : 1);
            const int32_t date = GameTime;
            run_simulation_tick(&script);
            date_moved |= viewed && GameTime != date;
            if (landed < 0 && ground_battle_stats.started) landed = t;
            if (decided < 0 && w.handover_countdown != -1) decided = t;
            if (decided >= 0 && w.finished) handed = t;
        }
        ASSERT_GT(landed, 0);
        ASSERT_GT(decided, landed) << "fought in real time, not decided at the landing";
        // The countdown of 80 already runs down in the deciding tick: the hand-over comes in the
        // 81st tick counting that one.
        EXPECT_EQ(handed - decided, 80);
        EXPECT_EQ(viewed_ticks, handed - landed) << "viewed from the tick after the landing to the hand-over";
        EXPECT_FALSE(date_moved) << "the strategic step waits while the battle is viewed";
        EXPECT_TRUE(steps_right);
        EXPECT_EQ(ground_battle_stats.realtime, 1);
        step_headless_ground_viewer();
        EXPECT_EQ(headless_ground_viewer.planet, 0) << "the view is left after the hand-over";
    }
}

// The view never changes the game: the landing fought with the battle drawn between the ticks
// at random frame rates (none, one, or several frames, with the camera and the pointer moving
// and the frame selection dragged) gives the state of the battle nobody draws, tick by tick.
TEST_F(SimrunInvasion, TheBattleDrawnAtRandomFrameRatesIsTheBattleNotDrawn)
{
    write_start_file();
    if (HasFatalFailure()) return;
    const std::string start = ot2test::read_file("start.sav");
    CommandScript script;
    std::string error;
    ASSERT_TRUE(load_command_script("all.txt", script, error)) << error;
    ASSERT_EQ(chdir(OT2_SAMPLE_DIR), 0);
    load_game_folder_data();
    ASSERT_TRUE(set_display_mode(640, 480, 32));
    constexpr int RUN_TICKS = 700;
    std::vector<uint64_t> hashes[2];
    int drawn = 0;
    for (int shown = 0; shown < 2; ++shown) {
        start_simulation({1, 3, 30});
        ASSERT_TRUE(load_game_from_bytes(reinterpret_cast<const uint8_t*>(start.data()), start.size()));
        script.next = 0;
        simulation_tick = 0;
        ground_battle_stats = {};
        install_headless_ground_viewer(3);
        std::mt19937 rng(11);
        bool view_open = false;
        for (int t = 1; t <= RUN_TICKS; ++t) {
            step_headless_ground_viewer();
            run_simulation_tick(&script);
            hashes[shown].push_back(shared_state_hash());
            if (!shown || headless_ground_viewer.planet != target) continue;
            if (!view_open) {
                current_planet = target;
                create_root_scene();
                purge_model_cache();
                reset_root_scene();
                init_colony_view();
                current_screen = SCREEN_COLONY;
                view_open = true;
            }
            for (int f = static_cast<int>(rng() % 4); f > 0; --f) {
                colony_camera.pitch = -0.05f - static_cast<float>(rng() % 140) / 100;
                colony_camera.heading = static_cast<float>(rng() % 628) / 100;
                colony_screen.frame_counter += 1;
                mouse_x = static_cast<int>(rng() % 640), mouse_y = static_cast<int>(rng() % 480);
                mouse_button_down = mouse_left_down = rng() % 2;
                surface_view.drag_selecting = mouse_left_down;
                draw_surface_view();
                ++drawn;
            }
        }
        current_screen = 0;
        mouse_button_down = mouse_left_down = 0;
        surface_view.drag_selecting = false;
        EXPECT_EQ(ground_battle_stats.started, 1);
    }
    EXPECT_GT(drawn, 100) << "the battle was drawn";
    ASSERT_EQ(hashes[0].size(), hashes[1].size());
    for (size_t t = 0; t < hashes[0].size(); ++t)
        if (hashes[0][t] != hashes[1][t]) {
            ADD_FAILURE() << "the drawn battle parts at tick " << t + 1;
            break;
        }
    free_model_cache();
}

// The sample folder's slot 8 is the invasion 100 ticks before the troops land.
TEST_F(SimrunInvasion, SampleSlotEightLandsItsTroopsAfterAHundredTicks)
{
    const std::string slot = std::string(OT2_SAMPLE_DIR) + "/" + save_slot_path(8);
    for (int ticks : {99, 100}) {
        auto run = simrun("simrun", {"--load", slot, "--ticks", std::to_string(ticks)});
        ASSERT_EQ(run.exit_code, 0) << run.output;
        EXPECT_EQ(ground_line(run.output).rfind(ticks == 100 ? "ground ground_started 1 " : "ground ground_started 0 ", 0),
                  0u)
            << ticks << "\n"
            << run.output;
    }
}

// A two-player game in which the human's first fleet attacks the other empire's home planet at
// once: the planet is taken and stays taken (a won war that never handed its planet over left the
// count of captured planets at 1 and the empire at one planet).
TEST_F(SimrunInvasion, AnInvadedHomePlanetStaysTaken)
{
    ot2test::write_file("attack.txt", "1 21 1 1 2 1 f:9 f:0\n");
    auto run = simrun("simrun", {"--seed", "7", "--players", "2", "--planets", "30", "--commands", "attack.txt",
                                 "--ticks", "20000"});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(ground_line(run.output).rfind("ground ground_started 1 ground_finished 1 planets_captured 1 ", 0), 0u)
        << run.output;
    EXPECT_NE(run.output.find("\nempire 1 computer 0 planets 2 "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("\nempire 6 "), std::string::npos) << "the other empire lost its only planet\n"
                                                                   << run.output;
}

// Looking at the game changes nothing of it: the sample's landing (slot 8), fought in real time
// with groups that turn at their kinds' own rates and handed over at tick 2385, ends its 2500
// ticks in one state whether nobody looks or the state is hashed as the machines compare it (the
// plain hash with it) or backed up after every tick.
TEST_F(SimrunInvasion, AGameLookedAtEveryTickEndsAsTheGameNobodyLooksAt)
{
    const std::string slot = ot2test::read_file(std::string(OT2_SAMPLE_DIR) + "/" + save_slot_path(8));
    ASSERT_EQ(chdir(OT2_SAMPLE_DIR), 0);
    load_game_folder_data();
    const struct {
        const char* look;
        void (*after_tick)();
    } looks[] = {
        {"nothing", [] {}},
        {"the shared state hash", [] { shared_state_hash(); }},
        {"a backup", [] { backup_game_state(); }},
    };
    std::vector<uint64_t> ends;
    for (const auto& l : looks) {
        start_simulation({1, 3, 30});
        ASSERT_TRUE(load_game_from_bytes(reinterpret_cast<const uint8_t*>(slot.data()), slot.size())) << save_error_text;
        simulation_tick = 0;
        ground_battle_stats = {};
        install_headless_ground_viewer(1);
        int own_rates = 0; // ticks with a group of the viewed battle turning at another rate than a loaded one
        for (int t = 0; t < 2500; ++t) {
            step_headless_ground_viewer();
            run_simulation_tick(nullptr);
            l.after_tick();
            if (const GrWar* w = headless_ground_viewer.planet ? ground_war(headless_ground_viewer.planet) : nullptr)
                for (int s = 0; s < w->hanytank(); ++s)
                    if (const TankGroup* g = w->group(s); g && !(g->flags & TG_DEAD) && g->turn_rate != 0.65f) {
                        ++own_rates;
                        break;
                    }
        }
        EXPECT_EQ(ground_battle_stats.realtime, 1) << l.look << ": the landing was not fought in real time";
        EXPECT_GT(own_rates, 100) << l.look << ": the battle's groups turn at the loaded rate";
        ends.push_back(game_state_hash());
    }
    for (size_t k = 1; k < ends.size(); ++k) EXPECT_EQ(ends[k], ends[0]) << looks[k].look;
}

// The sample's armed landing (slot 8) saved in the middle of its battle, with rockets and bombs
// in flight, a mine laid by the player's order and carriers on their way down or up: the file
// loads and saves again byte for byte, and the battle run on from it is the battle that went on
// after the save, from the first tick on. The planet's built-up defence holds off this landing, which
// takes it past 2000 ticks to decide: 3000 leave room for the end.
TEST_F(SimrunInvasion, ABattleSavedWithProjectilesMinesAndCarriersInFlightEndsAlike)
{
    const std::string slot = std::string(OT2_SAMPLE_DIR) + "/" + save_slot_path(8);
    constexpr int PLANET = 7, END = 3000;
    struct Case {
        const char* speed;
        int mine_at, mid; // the mine layer (slot 3 of planet 7's battle) lays its mine; the save
    };
    for (const Case c : {Case{"1", 150, 200}, Case{"3", 110, 125}}) {
        SCOPED_TRACE(c.speed);
        ot2test::write_file("mines.txt", std::to_string(c.mine_at) + " 302 1 7 3 1\n");
        auto straight = simrun("simrun", {"--load", slot, "--commands", "mines.txt", "--ticks", std::to_string(END),
                                          "--battle-speed", c.speed, "--save-at", std::to_string(c.mid), "mid.sav"});
        ASSERT_EQ(straight.exit_code, 0) << straight.output;
        EXPECT_EQ(ground_line(straight.output).rfind("ground ground_started 1 ground_finished 1 ", 0), 0u)
            << straight.output;
        // Saving sets every group's turn rate as the load does: the game that saved at the tick
        // goes on as its file does.
        auto next = simrun("simrun", {"--load", slot, "--commands", "mines.txt", "--ticks", std::to_string(c.mid + 1),
                                      "--battle-speed", c.speed, "--save-at", std::to_string(c.mid), "next.sav"});
        ASSERT_EQ(next.exit_code, 0) << next.output;
        std::vector<uint8_t> mid = bytes_of(ot2test::read_file("mid.sav"));
        start_simulation({1, 3, 30});
        ASSERT_TRUE(load_game_from_bytes(mid.data(), mid.size())) << save_error_text;
        const GrWar& w = *ground_war(PLANET);
        int flying = 0, carriers = 0, mines = 0;
        for (const auto* list : {&w.rockets, &w.shots, &w.heavy_shots})
            for (const auto& r : *list) flying += !r.empty();
        for (int s = 0; s < w.hanytank(); ++s)
            if (const TankGroup* g = w.group(s)) {
                carriers += !(g->flags & TG_DEAD) && !(g->landing.state & 0x1);
                mines += (g->flags & TG_MINE) != 0;
            }
        EXPECT_EQ(w.finished, 0);
        EXPECT_GT(flying, 0) << "projectiles in flight";
        EXPECT_GT(carriers, 0) << "carriers in flight";
        EXPECT_EQ(mines, 1) << "the mine laid";
        std::vector<uint8_t> resaved;
        ASSERT_TRUE(save_game_to_bytes("simrun", resaved)) << save_error_text;
        EXPECT_TRUE(resaved == mid) << "a loaded battle saves again byte for byte";
        auto from_mid = simrun("simrun", {"--load", "mid.sav", "--ticks", "1", "--battle-speed", c.speed});
        ASSERT_EQ(from_mid.exit_code, 0) << from_mid.output;
        EXPECT_EQ(first_line(from_mid.output), first_line(next.output)) << "the tick after the load";
        from_mid = simrun("simrun", {"--load", "mid.sav", "--ticks", std::to_string(END - c.mid), "--battle-speed", c.speed});
        ASSERT_EQ(from_mid.exit_code, 0) << from_mid.output;
        EXPECT_EQ(first_line(from_mid.output), first_line(straight.output));
    }
}
