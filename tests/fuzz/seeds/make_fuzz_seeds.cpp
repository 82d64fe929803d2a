// Writes the seeds of the saved-game, snapshot and scenario fuzz targets from today's code:
// a small game a few days in, in every form those loaders take. The build runs it, so the
// seeds follow each change of the block layout instead of going stale in the tree.
//   make_fuzz_seeds FOLDER    (writes FOLDER/<target>/<seed>)
#include "small_game_support.h"
#include "gamestate/buildings.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/save.h"
#include "info/messages.h"
#include "info/starlog.h"
#include "story/story.h"
#include "gamestate/scenario.h"
#include "gamestate/simulation.h"
#include "gamestate/planets.h"
#include "groundbattle/grwar.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path out_folder;

void write_seed(const char* target, const char* name, const std::vector<uint8_t>& bytes)
{
    fs::path folder = out_folder / target;
    fs::create_directories(folder);
    std::ofstream f(folder / name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write %s/%s\n", folder.c_str(), name);
        std::exit(1);
    }
}

// A slot file of the given stream version; headers before version 101 end after the last day.
std::vector<uint8_t> saved_game(int version)
{
    save_write_version = version;
    std::vector<uint8_t> bytes;
    bool ok = save_game_to_bytes("fuzz seed", bytes);
    save_write_version = SAVE_VERSION;
    if (!ok) {
        std::fprintf(stderr, "make_fuzz_seeds: saving failed: %s\n", save_error_text.c_str());
        std::exit(1);
    }
    const size_t version_at = 9 + SAVE_NAME_SIZE;
    std::memcpy(bytes.data() + version_at, &version, 4);
    if (version < 101) bytes.erase(bytes.begin() + version_at + 24, bytes.begin() + version_at + 32);
    return bytes;
}

// The bare-block form: a header of format 1, then the blocks in file form.
std::vector<uint8_t> bare_saved_game()
{
    SaveSlotHeader h;
    fill_save_header(h);
    std::vector<uint8_t> bytes = write_save_header(h);
    std::memcpy(bytes.data() + 4, "0001", 4);
    MPSAVE = 0;
    begin_stream_save(false);
    bool ok = LoadSaveVariables(SAVE_MODE);
    const std::vector<uint8_t>& blocks = stream_saved_bytes();
    bytes.insert(bytes.end(), blocks.begin(), blocks.end());
    end_stream();
    if (!ok) std::exit(1);
    return bytes;
}

// What a host sends a joining player, unpacked: the fuzz target packs its input itself.
std::vector<uint8_t> snapshot_stream(int player)
{
    std::vector<uint8_t> block = pack_game_state(player);
    int32_t lengths[2];
    std::memcpy(lengths, block.data(), sizeof lengths);
    std::vector<uint8_t> raw;
    if (!inflate_stream(block.data() + 8, static_cast<size_t>(lengths[0]), lengths[1], raw)) std::exit(1);
    return raw;
}

// Every story table at its capacity, so that the loader's count checks meet their limits.
void fill_story_tables()
{
    for (int i = 1; i <= STORY_COUNTER_CAPACITY; ++i) start_story_counter(100000 + i, i);
    for (int i = 1; i <= STORY_FLAG_CAPACITY; ++i) set_story_flag(200000 + i);
    for (int i = 1; i <= STORY_VALUE_CAPACITY; ++i) set_story_value(300000 + i, i);
    for (int i = 1; i <= PLANET_STORY_ID_CAPACITY; ++i) st_bAddNewAzonosito(1 + i % 20, 400000 + i);
    for (int i = 0; i < OZONVIZ_LIMIT; ++i) add_ozonviz(4, i, 500 + i % 7);
    for (int i = 1; i <= 600; ++i) start_story(i, true);
    for (int i = 1; i <= 50; ++i) {
        story_list_append(FinishedStoryList, 1000 + i, i * 50);
        story_list_append(PendingStoryStartList, 2000 + i, 0);
        story_list_append(ViewedMessageList, 3000 + i, 0);
    }
    StoryAdat.ResearchBonus = 10;
}

// A ground battle caught in the middle: groups of two sides with targets, a mine, a carrier
// on its way down, the fighters of a strike overhead and shells, rockets and heavy shots in
// flight, so that the loader meets every record form of the battle's blocks.
void start_ground_battle_in_flight()
{
    int planet = 1;
    while (planet < HanyBolygo && Bolygok[planet].pTulaj == 0) ++planet;
    GrWar& w = *ground_war(planet);
    const int owner = Bolygok[planet].pTulaj, attacker = owner == 1 ? 2 : 1;
    const int a = add_tank_group(w, SAMPLE_TANK_DESIGN, 3000, owner, -planet, false, 60, 60, 0);
    const int b = add_tank_group(w, SAMPLE_TANK_DESIGN, 3000, attacker, -planet, false, 70, 64, 0);
    const int c = add_tank_group(w, SAMPLE_TANK_DESIGN, 3000, attacker, -planet, false, 90, 90, 0);
    if (a < 0 || b < 0 || c < 0) std::exit(1);
    set_group_target(w, b, a);
    w.group(a)->auto_target = b;
    // What the ground orders block carries: a route half walked, a goal ring, a slot's timer.
    for (int k = 0; k < 3; ++k) add_group_waypoint(planet, c, 100 + 10 * k, 90);
    w.group(c)->waypoint_next = 1;
    w.group(c)->goal_radius = 4;
    w.group(c)->timers[13] = 3.5f;
    w.decided = 1;
    w.present[owner] = w.present[attacker] = 1;
    w.group(c)->landing.state = 0x4;
    w.group(c)->landing.offset_h = -900;
    add_mine(w, 80, 80, owner, 3000, 0x4000);
    start_fighter_flyby(w, 0, 700, 700, 0);
    step_fighters(w, 6);
    spawn_rocket(w, -20, 600, 600, 80, a, 2.0f, 100, b, false);
    spawn_missile(w, -20, 610, 600, 80, a, 150, b);
    spawn_shot(w, -20, 620, 600, 40, a, 30, b);
    spawn_heavy_shot(w, -20, 630, 600, 300, a, 5);
    spawn_shell(w, -300, 640, 600, 0, 700, 700, 60, 900, 0);
    step_ground_projectiles(w, 2);
    w.finished = 0;
    w.handover_countdown = 40;
}

// A colony ship of empire 1 just short of a planet that nobody has built on: loaded, that
// planet holds a building list of room 0, which the colony founded a few ticks on grows.
// False when the small game has no such planet or no fleet of empire 1.
bool send_a_colony_ship()
{
    int planet = 1;
    while (planet <= HanyBolygo && (Bolygok[planet].pTulaj != 0 || BuildingCapacity[planet] != 0)) ++planet;
    int fleet = 1;
    while (fleet <= FleetCount && !(fleet_in_use(fleet) && Flottak[fleet].fTulaj == 1)) ++fleet;
    if (planet > HanyBolygo || fleet > FleetCount) return false;
    FleetRecord& f = Flottak[fleet];
    // A unit short of where a fleet stops at a planet: some fifty ticks at its speed.
    f.fX = Bolygok[planet].px + 1;
    f.fY = Bolygok[planet].py + 2;
    order_fleet_move(fleet, MOVE_GO, TARGET_PLANET, static_cast<float>(planet), 0);
    f.special_flags |= fSpecKolonizalo;
    return true;
}

std::vector<uint8_t> bytes_of(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
        return 2;
    }
    out_folder = fs::absolute(argv[1]);
    for (const char* target : {"save_loader", "snapshot_reader", "scenario_reader"}) fs::remove_all(out_folder / target);
    fuzz_support::start_small_game();
    write_seed("snapshot_reader", "first_tick.bin", snapshot_stream(2));
    write_seed("save_loader", "first_tick.sav", saved_game(SAVE_VERSION));
    // A few game days: fleets under way, colonies grown, research begun.
    run_simulation_ticks(400, nullptr);
    std::vector<uint8_t> current = saved_game(SAVE_VERSION);
    write_seed("save_loader", "current.sav", current);
    current.resize(current.size() / 2);
    write_seed("save_loader", "refused_cut_in_half.sav", current);
    write_seed("save_loader", "version100.sav", saved_game(100));
    write_seed("save_loader", "version107_without_information.sav", saved_game(107));
    // A full message queue with types, answer paths and parameters, and a star log.
    message_count = MESSAGE_QUEUE_SIZE;
    for (int k = 0; k < MESSAGE_QUEUE_SIZE; ++k) {
        MessageRecord& r = message_queue_records[k];
        r.id = 1001 + k % 3;
        r.read = static_cast<uint8_t>(k % 2);
        r.expiry = k % 5 == 0 ? 0 : 1000 * k;
        std::snprintf(r.aliases[1], MESSAGE_ALIAS_SIZE, "Alias %d", k);
        MessageType[k] = k % 15;
        message_answer_paths[k].count = k % (MESSAGE_PATH_SIZE + 1);
        for (int a = 0; a < MESSAGE_PATH_SIZE; ++a) message_answer_paths[k].answers[a] = a + 1;
    }
    message_parameter_count = MESSAGE_PARAMETERS;
    selected_index = shown_message_index = 99;
    add_star_log_entry("A scenario of #1# and #2#", 2, "the fuzzers", "their seeds");
    write_seed("save_loader", "messages_and_information.sav", saved_game(SAVE_VERSION));
    message_count = message_parameter_count = 0;
    selected_index = shown_message_index = -1;
    write_seed("save_loader", "version90.sav", saved_game(90));
    write_seed("save_loader", "bare_form.sav", bare_saved_game());
    fill_story_tables();
    write_seed("save_loader", "full_story_tables.sav", saved_game(SAVE_VERSION));
    start_ground_battle_in_flight();
    write_seed("save_loader", "ground_battle_in_flight.sav", saved_game(SAVE_VERSION));
    write_seed("save_loader", "version108_ground_battle_without_orders.sav", saved_game(GROUND_ORDERS_VERSION - 1));
    // The battle's older forms: turrets in short with the flag word late, and the flag word first.
    write_seed("save_loader", "version84_ground_battle.sav", saved_game(84));
    write_seed("save_loader", "version86_ground_battle.sav", saved_game(86));
    std::vector<uint8_t> snapshot = snapshot_stream(2);
    write_seed("snapshot_reader", "days_in.bin", snapshot);
    snapshot.resize(snapshot.size() / 2);
    write_seed("snapshot_reader", "refused_cut_in_half.bin", snapshot);
    write_seed("scenario_reader", "days_in.scn", bytes_of(scenario_text("Fuzz seed")));
    fuzz_support::start_small_game();
    if (!send_a_colony_ship()) {
        std::fprintf(stderr, "make_fuzz_seeds: the small game has no colony ship to send\n");
        return 1;
    }
    write_seed("save_loader", "colony_ship_arriving.sav", saved_game(SAVE_VERSION));
    return 0;
}
