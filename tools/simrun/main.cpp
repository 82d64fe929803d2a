// Headless game driver: sets up a custom game from a seed, runs game ticks on the program's
// own code path, and prints a hash of the game state and the time per tick.
//
//   simrun --seed S --players P --planets N --ticks T [--commands FILE] [--save-at T FILE] [--data DIR]
//          [--all-computer]
//   simrun --load FILE --ticks T [--commands FILE] [--save-at T FILE] [--data DIR]
//   simrun --campaign C --seed S --ticks T [--difficulty D] [--storyline P] [--storymap M] [...]
//   simrun --scenario FILE --seed S --ticks T [...]
//
// --campaign sets up campaign C (1 to 3) as the menu does, with master story 400; --storyline
// and --storymap stand for the settings of those names (0: choose), --difficulty for the chosen
// difficulty (default 2). With --storyline 0 the storyline is the other of the one last played
// in that campaign, which the registry ("Tolvane_<C>", file OT2_REGISTRY) remembers and master
// story 400 rewrites when it starts the storyline: runs that share a registry alternate
// storylines; reproducible runs each get a registry file of their own. A refused campaign start prints "simrun: campaign
// refused: ..." and exits 1. --scenario starts the scenario file FILE of the game folder ("scenario/capture.scn")
// as the menu's scenario list does; one that does not load prints "simrun: scenario refused: ..."
// and exits 1. After the other report lines comes "story started <n> ended <n> errors <n> active
// <n>": this run's story starts, ends and story errors, and the stories active at the end.
// --story-answers FILE plays the player's part that a story game asks of someone at the screen:
// no message reaches the player's queue in this game, so a story learns of an answer or an
// expiry only from the player's messages screen. Lines: "message <id> <answer>" answers that
// message at the tick after a story posts it ("message <id> expire": it expires then);
// "spy <mission id>" sends a ready agent of the player on that story spy mission whenever the
// story offers it. After the story line comes "answers messages <n> spy_missions <n>".
//
// --data names the game folder whose texts and auto-build lists the run reads (default: the
// build's sample folder). After the "state" and "ms_per_tick" lines come report lines of
// "key value" pairs: one "empire" line per empire alive at the end.
// --save-at saves the game as a slot file when tick T is reached and goes on (T equal to
// --ticks: after the last tick; T beyond it is a usage error); --load starts
// from such a file instead of a new game. A space battle running at tick T refuses the save
// ("simrun: no save at tick T: ...", exit 1): battles are not saved.
//
// After "state <hex>" and "ms_per_tick <float>" come report lines of "key value" pairs:
// "battles space_started <n> space_finished <n> ships_lost <n>" counts this run's space battles;
// "ground ground_started <n> ground_finished <n> planets_captured <n>" its landings, ground battles
// handed over and planets that changed owner through one, then "ground_realtime <n>": wars handed
// over when the countdown after their decision ran out.
// The local empire's real-time ground wars are viewed from their start to their hand-over (the
// strategic step waits meanwhile), its troops deployed at once near (120, 120) and commanded by
// the computer player; --battle-speed S (1 to 3, default 1) is the speed setting they are
// fought at.
// Each "empire" line ends with "spies <n> missions <n> colonised <n>": hired agents, missions its
// agents started in this run, planets its colony ships founded in this run.
// "computer fleet_orders <n> colony_ships_sent <n> war_declarations <n> wars <n>" sums the
// computer players' move orders, colony ships sent out and wars declared in this run, and counts
// the pairs of empires at war at the end.
// --all-computer hands empire 1 to the computer after the set-up, as when its player leaves a
// network game; with --load the saved controllers stand.
//
// Network play (each machine a process of its own, over TCP):
//   simrun --net-host PLAYERS --ticks T [--planets N] [--unlock-join [--tick-ms MS]] [...]
//   simrun --net-join ADDRESS --ticks T [--slot S] [...]
// The host opens a headless lobby and starts once PLAYERS humans (itself included) are ready;
// a joiner takes a free slot (or moves on to slot S first, as a player picking a computer's
// empire does) and is ready at once, or joins the running game when the host
// lets it in (--unlock-join on the host, which then runs at the game's pace of 50 ms a tick,
// or of --tick-ms MS: tests that must not wait a minute for a join).
// Each sends one lobby chat line. A host's --seed S (0-32766) is its game's, in place of one
// from the clock: the same game on every run. --exit-at-tick T
// ends the process at tick T without a goodbye; --day-hashes FILE writes one
// "day <d> hash <h>" line of the shared state per game day. After the other report lines come
// "net host_changes <n> reconnects <n> players_left <n> joins <n>" and one "lobby <line>" per
// line of the lobby log. --empire-loses E T takes every planet and fleet of empire E away at
// lockstep tick T (before that tick's game step), as a lost war would: every machine of the game
// is given the same option, and the game's own rules then defeat E some days later (the machine
// whose own empire that is leaves the game then, as a defeated player's does). A machine whose
// empire was defeated says "simrun: empire <e> was defeated" before the game's end.
//
// A command file holds one command a line: "<tick> <type> <empire> <field>..." where a field
// is an int ("12"), a float ("3.5" or "f:3"), or a text ("s:hello"); "#" starts a comment.
#include "empire/diplomac.h"
#include "empire/mi.h"
#include "empire/spy.h"
#include "empire/trade.h"
#include "gamestate/calendar.h"
#include "gamestate/commands.h"
#include "info/messages.h"
#include "gamestate/empires.h"
#include "gamestate/buildings.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/save.h"
#include "gamestate/scenario.h"
#include "story/story.h"
#include "story/story_world.h"
#include "gamestate/newgame.h"
#include "base/options.h"
#include "gamestate/simulation.h"
#include "gamestate/units.h"
#include "groundbattle/grwar.h"
#include "net/lobby.h"
#include "net/session.h"
#include "net/start.h"
#include "platform/sock1.h"
#include "platform/fs.h"
#include "shell/main.h"
#include "base/options.h"
#include "base/routines.h"
#include "surface/terrain.h"

#include <filesystem>
#include <poll.h>
#include <unistd.h>
#include "spacebattle/spacewar.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(
        stderr,
        "usage: simrun --seed S --players P --planets N --ticks T [--start-mode M] [--tech-level L] "
        "[--commands FILE] [--save-at T FILE] [--data DIR] [--all-computer]\n       simrun --load FILE --ticks T [--commands FILE] "
        "[--save-at T FILE] [--data DIR]\n       simrun --net-host PLAYERS --ticks T [--planets N] [--unlock-join] "
        "[--tick-ms MS] [--exit-at-tick T] [--empire-loses E T] [--seed S] [--day-hashes FILE] [--data DIR]\n       simrun --net-join ADDRESS --ticks T "
        "[--slot S] [--exit-at-tick T] [--empire-loses E T] [--day-hashes FILE] [--data DIR]\n       simrun --campaign C --seed S --ticks T [--difficulty D] "
        "[--storyline P] [--storymap M] [--story-answers FILE] [--commands FILE] [--save-at T FILE] [--data DIR]\n"
        "       simrun --scenario FILE --seed S --ticks T [--story-answers FILE] [--commands FILE] [--save-at T FILE] "
        "[--data DIR]\n");
    return 2;
}

bool parse_int(const char* text, long lo, long hi, int& out)
{
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!text[0] || *end || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

std::string absolute(const std::string& path) { return path.empty() ? path : std::filesystem::absolute(path).string(); }

// The game folder as start-up opens it: settings, language, archives, texts, lists and the
// terrain catalogue (ground battles place and move their groups on the planets' maps).
bool open_game_folder(const std::string& dir)
{
    if (chdir(dir.c_str()) != 0) return false;
    read_config_file(config_strings, "init/config");
    load_game_folder_data();
    load_terrain_catalogue();
    return true;
}

// Planets founded by colony ships in this run, per empire.
int32_t colonised[19] = {};

struct ColonyVoyage {
    int fleet, owner, planet;
};

std::vector<ColonyVoyage> colony_voyages()
{
    std::vector<ColonyVoyage> v;
    for (int f = 1; f <= FleetCount; ++f) {
        if (!fleet_in_use(f)) continue;
        const FleetRecord& F = Flottak[f];
        int p = static_cast<int>(F.fCelX);
        if ((F.special_flags & fSpecKolonizalo) && F.fMozgasTipus == MOVE_GO && F.fCelTipus == TARGET_PLANET &&
            p >= 1 && p <= HanyBolygo && p < PLANET_TABLE_SIZE && Bolygok[p].pTulaj == 0 && F.fTulaj <= MAX_EMPIRES)
            v.push_back({f, F.fTulaj, p});
    }
    return v;
}

// A voyage ends in a colony when the planet became the fleet owner's and the fleet is gone.
void count_colonies(const std::vector<ColonyVoyage>& before)
{
    for (const ColonyVoyage& c : before)
        if (Bolygok[c.planet].pTulaj == c.owner &&
            (!fleet_in_use(c.fleet) || !(Flottak[c.fleet].special_flags & fSpecKolonizalo)))
            ++colonised[c.owner];
}

void print_empire_lines()
{
    for (int e = 1; e <= MAX_EMPIRES; ++e) {
        if (!BirodalomEl[e]) continue;
        int planets = 0, fleets = 0, ships = 0, buildings = 0;
        long long units = 0, population = 0;
        for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p) {
            if (Bolygok[p].pTulaj != e) continue;
            ++planets;
            population += Bolygok[p].pLakossag;
            for (int i = 1; Buildings[p] && i <= BuildingCount[p]; ++i) buildings += Buildings[p][i].eTipus != 0;
        }
        for (int f = 1; f <= FleetCount; ++f) fleets += fleet_in_use(f) && Flottak[f].fTulaj == e;
        for (int s = 1; s <= ShipCount; ++s) {
            const ShipEntry& entry = ShipList[s];
            if (entry.design == ENTRY_FREE || entry.fleet < 1 || entry.fleet > FleetCount) continue;
            ships += fleet_in_use(entry.fleet) && Flottak[entry.fleet].fTulaj == e;
        }
        for (int u = 1; u <= TankokCount; ++u) {
            const UnitEntry& entry = Tankok[u];
            if (entry.kTerv == ENTRY_FREE) continue;
            int owner = 0;
            if (entry.place > 0 && entry.place <= FleetCount)
                owner = Flottak[entry.place].fTulaj;
            else if (entry.place < 0 && -entry.place <= HanyBolygo)
                owner = Bolygok[-entry.place].pTulaj;
            if (owner == e) units += entry.count;
        }
        int designs = 0, treaties = 0;
        for (int d = 1; d <= DesignCount[e] && Tervek[e]; ++d)
            designs += Tervek[e][d].tTipus == 1 || Tervek[e][d].tTipus == 2;
        for (int k = 1; k <= ProgramPlayers2 && k <= MAX_EMPIRES; ++k)
            treaties += k != e && BirodalomEl[k] && Viszony[e][k].vSzovetsegiAllapot >= STATE_TRUCE &&
                        Viszony[e][k].vSzovetsegiAllapot <= STATE_ALLIANCE;
        std::printf(
            "empire %d computer %d planets %d fleets %d ships %d units %lld buildings %d money %.2f population %lld "
            "designs %d market_bought %lld treaties %d spies %d missions %d colonised %d\n",
            e, PlayerKi[e] != 1 ? 1 : 0, planets, fleets, ships, units, buildings, empire_money[e].money_balance,
            population, designs, static_cast<long long>(market_units_delivered[e]), treaties,
            e <= MAX_PLAYER_EMPIRES ? hired_spy_count[e] : 0, e <= MAX_PLAYER_EMPIRES ? spy_missions_started[e] : 0,
            colonised[e]);
    }
}

void print_computer_line()
{
    long long orders = 0, colony_ships = 0, declarations = 0;
    int wars = 0;
    for (int e = 1; e <= MAX_EMPIRES; ++e) {
        orders += ai_fleet_orders[e];
        colony_ships += ai_colony_ships_sent[e];
        declarations += ai_war_declarations[e];
        for (int k = e + 1; k <= MAX_EMPIRES; ++k)
            wars += BirodalomEl[e] && BirodalomEl[k] && Viszony[e][k].vSzovetsegiAllapot == STATE_WAR;
    }
    std::printf("computer fleet_orders %lld colony_ships_sent %lld war_declarations %lld wars %d\n", orders,
                colony_ships, declarations, wars);
}

// ---- network play ----

struct NetPlan {
    int host_players = 0;    // --net-host: humans the host waits for; 0 not hosting
    std::string join_address; // --net-join
    int slot = 0;             // --slot: the lobby slot a joiner moves to before it is ready; 0 stays
    bool unlock_join = false;
    int tick_ms = 50; // --tick-ms: the pace of a machine that lets players join
    int exit_at_tick = -1;
    std::string day_hashes;
    int planets = 0; // the host's galaxy size; 0 the lobby's default
    int losing_empire = 0, losing_tick = -1; // --empire-loses
    bool active() const { return host_players > 0 || !join_address.empty(); }
};

struct NetCounts {
    int host_changes = 0, players_left = 0, joins = 0;
    int32_t host = 0;
    uint8_t humans[MAX_PLAYER_EMPIRES + 1] = {};
    void start()
    {
        host = ServerBirodalom;
        for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) humans[e] = PlayerKi[e] == 1;
    }
    void after_tick()
    {
        if (ServerBirodalom != host) ++host_changes;
        host = ServerBirodalom;
        for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) {
            bool human = PlayerKi[e] == 1;
            if (humans[e] && !human) ++players_left;
            if (!humans[e] && human) ++joins;
            humans[e] = human;
        }
    }
};

// One pass of the frame's network work, as the program's update does it.
void net_frame(const NetPlan& plan)
{
    poll_sockets();
    if (socket_layer_busy()) return;
    close_all_connections();
    wait_for_all_acks();
    if (plan.unlock_join && JoiningPlayerReady && MultiPlayer_JoinLock && !MultiPlayer_JoinLockUnlocked) {
        multi_log("Unlocking join lock");
        MultiPlayer_JoinLockUnlocked = 1;
    }
}

void idle_briefly() { ::poll(nullptr, 0, 1); }

// --empire-loses: the empire's planets go neutral and its fleets are disbanded, on every machine
// at the same point of the game.
void take_everything_of(int empire)
{
    multi_log("simrun: empire %d loses its planets and fleets at %d", empire, Multi_ido);
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p)
        if (Bolygok[p].pTulaj == empire) BolygoElfoglal(p, 0);
    for (int f = 1; f <= FleetCount; ++f)
        if (fleet_in_use(f) && Flottak[f].fTulaj == empire) remove_fleet_units(f);
}

int humans_in_lobby()
{
    int n = 0;
    for (int i = 1; i <= std::clamp<int>(ProgramPlayers, 0, MAX_PLAYER_EMPIRES); ++i) n += PlayerKi[i] == 1;
    return n;
}

bool others_ready()
{
    for (int i = 1; i <= std::clamp<int>(ProgramPlayers, 0, MAX_PLAYER_EMPIRES); ++i)
        if (PlayerKi[i] == 1 && i != EN && !ready_marks[i]) return false;
    return true;
}

// The headless lobby, up to the start of the game on this machine. False with a message when
// the session could not be opened or ended before the game began.
bool run_net_lobby(const NetPlan& plan, std::string& error)
{
    install_socket_hooks();
    std::snprintf(lobby_player_name, sizeof lobby_player_name, "%s", plan.host_players ? "Host" : "Joiner");
    if (plan.host_players) {
        LogonStartScreen(1, 1);
        if (plan.planets) HanyBolygo = HanyBolygo2 = plan.planets;
        int code = 0;
        if (int result = open_host_socket(code); result != 0) {
            error = "cannot open the host socket: " + std::to_string(result) + "/" + std::to_string(code);
            return false;
        }
    } else {
        int result = 0, code = 0;
        if (!connect_to_host(plan.join_address.c_str(), result, code)) {
            error = "cannot connect to " + plan.join_address + ": " + std::to_string(result) + "/" +
                    std::to_string(code);
            return false;
        }
        LogonStartScreen(0, 1);
    }
    bool chatted = false, slot_asked = false;
    auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!game_running) {
        if (std::chrono::steady_clock::now() > limit) {
            error = "the lobby did not start within 5 minutes";
            return false;
        }
        net_frame(plan);
        if (game_running) break;
        if (disconnect_received || !session_active) {
            error = "the session ended in the lobby, reason " + std::to_string(disconnect_reason);
            return false;
        }
        if (plan.host_players) {
            if (!StartNowStarting && humans_in_lobby() >= plan.host_players && others_ready()) {
                if (!chatted) send_chat_line("hello from the host");
                chatted = true;
                press_start_button();
            }
        } else if (own_name_sent && !YouAreReadyToJoin && EN >= 1 && EN <= MAX_PLAYER_EMPIRES &&
                   std::strncmp(PlayerNames[EN], lobby_player_name, PLAYER_NAME_SIZE) == 0) {
            // Ready once the host's settings carry this player's name, in the slot asked for.
            if (plan.slot && EN != plan.slot) {
                if (!slot_asked) {
                    const int32_t wanted = plan.slot;
                    Newgame_send(LOBBY_SLOT, my_client_id(), 4, &wanted, -1);
                }
                slot_asked = true;
                idle_briefly();
                continue;
            }
            send_chat_line("hello from a joiner");
            press_start_button();
        }
        idle_briefly();
    }
    return true;
}

void print_report(double ms, int ticks)
{
    std::printf("state %016llx\n", static_cast<unsigned long long>(game_state_hash()));
    std::printf("ms_per_tick %f\n", ticks > 0 ? ms / ticks : 0.0);
    print_empire_lines();
    std::printf("battles space_started %d space_finished %d ships_lost %d\n", space_battle_stats.space_started,
                space_battle_stats.space_finished, space_battle_stats.ships_lost);
    std::printf("ground ground_started %d ground_finished %d planets_captured %d ground_realtime %d\n",
                ground_battle_stats.started, ground_battle_stats.finished, ground_battle_stats.captured,
                ground_battle_stats.realtime);
    print_computer_line();
}

// The machine stays until its peers are gone (they may still need what it sent last), at
// most a while.
void linger_for_peers()
{
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto open = [] {
        if (MultiServer && !MultiServer->marked_for_deletion) return false; // a client leaves at once
        for (int k = 0; k < MultiListNum; ++k)
            if (MultiList[k] && MultiList[k]->has_socket() && !MultiList[k]->marked_for_deletion) return true;
        return false;
    };
    while (open() && std::chrono::steady_clock::now() < limit) {
        poll_sockets();
        idle_briefly();
    }
}

int run_network_game(const NetPlan& plan, int ticks, const std::string& data_dir)
{
    std::FILE* days = nullptr;
    if (!plan.day_hashes.empty()) {
        days = std::fopen(absolute(plan.day_hashes).c_str(), "w");
        if (!days) {
            std::fprintf(stderr, "simrun: cannot write %s\n", plan.day_hashes.c_str());
            return 1;
        }
    }
    if (!open_game_folder(data_dir)) {
        std::fprintf(stderr, "simrun: cannot open the game folder %s\n", data_dir.c_str());
        return 1;
    }
    autosave_enabled = 0;
    // A network machine keeps its logs as the program does when its settings ask for them:
    // two machines' "R" and "M" lines can then be compared.
    nolog = std::atoi(get_config_string(config_strings, "nolog", "1").c_str());
    singlelog = std::atoi(get_config_string(config_strings, "singlelog", "0").c_str());
    loglevel = std::atoi(get_config_string(config_strings, "loglevel", "3").c_str());
    open_log_files();
    std::string error;
    if (!run_net_lobby(plan, error)) {
        std::fprintf(stderr, "simrun: %s\n", error.c_str());
        return 1;
    }
    // The host's watch over slow players measures waits against this run's pace.
    if (plan.unlock_join) lockstep_pace_ms = plan.tick_ms;
    NetCounts counts;
    counts.start();
    int32_t day = GameTime / GAME_TIME_PER_DAY;
    // A day's line is written just before the next game tick: by then the lockstep step that
    // follows the day's last tick has dispatched its commands, whether that step ran inside
    // the tick (its data was there) or after a wait. Taken straight after the tick, a machine
    // that waited would hash before those commands and another after them.
    auto write_day = [&] {
        if (!days || GameTime / GAME_TIME_PER_DAY == day) return;
        day = GameTime / GAME_TIME_PER_DAY;
        std::fprintf(days, "day %d hash %016llx\n", day, static_cast<unsigned long long>(shared_state_hash()));
        std::fflush(days); // a watcher (a test) follows the game's days as they pass
    };
    auto begin = std::chrono::steady_clock::now();
    int run = 0;
    bool waiting = false;
    auto waiting_since = std::chrono::steady_clock::now();
    while (run < ticks) {
        if (run == plan.exit_at_tick) {
            std::fflush(nullptr);
            std::_Exit(0);
        }
        net_frame(plan);
        if (!game_running || !multiplayer_game) {
            // A defeated empire's machine leaves the game as its player's program does.
            if (EN >= 1 && EN <= MAX_EMPIRES && !BirodalomEl[EN])
                std::fprintf(stderr, "simrun: empire %d was defeated\n", EN);
            std::fprintf(stderr, "simrun: the network game ended at tick %d\n", run);
            return 1;
        }
        if (socket_layer_busy()) continue;
        if (lockstep_wait) {
            run_lockstep_step();
            if (!lockstep_wait) {
                waiting = false;
                continue;
            }
            // A run that gets no tick data for a minute has lost its game: it says so and ends.
            if (!waiting) waiting_since = std::chrono::steady_clock::now();
            waiting = true;
            if (std::chrono::steady_clock::now() - waiting_since > std::chrono::minutes(1)) {
                std::fprintf(stderr, "simrun: stalled waiting for tick data at tick %d (lockstep %d)\n", run,
                             Multi_ido);
                return 1;
            }
            idle_briefly();
            continue;
        }
        // A host that lets players join runs at the game's own pace (a tick per 50 ms), so that
        // a joiner finds it running.
        auto pace = std::chrono::milliseconds(plan.tick_ms);
        if (plan.unlock_join && std::chrono::steady_clock::now() < begin + pace * run) {
            idle_briefly();
            continue;
        }
        write_day();
        if (Multi_ido == plan.losing_tick && plan.losing_empire) take_everything_of(plan.losing_empire);
        std::vector<ColonyVoyage> voyages = colony_voyages();
        game_tick();
        count_colonies(voyages);
        counts.after_tick();
        ++run;
    }
    auto end = std::chrono::steady_clock::now();
    if (days && run == ticks) {
        // The last tick's lockstep step, if it still waits, completes before its day line.
        auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (lockstep_wait && game_running && multiplayer_game && std::chrono::steady_clock::now() < limit) {
            net_frame(plan);
            if (socket_layer_busy()) continue;
            run_lockstep_step();
            if (lockstep_wait) idle_briefly();
        }
        if (!lockstep_wait) write_day();
    }
    if (days) std::fclose(days);
    if (run == plan.exit_at_tick) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    print_report(std::chrono::duration<double, std::milli>(end - begin).count(), ticks);
    std::printf("net host_changes %d reconnects %d players_left %d joins %d\n", counts.host_changes, reconnect_count,
                counts.players_left, counts.joins);
    for (const LobbyLogLine& line : lobby_log) std::printf("lobby %s\n", line.text.c_str());
    std::fflush(stdout);
    linger_for_peers();
    ExitToMainScreen();
    close_all_connections(); // the frame's clean-up deletes the connections the session retired
    return 0;
}

// A setting of "init/config" as the run's options give it.
void set_config_setting(const char* name, int value)
{
    ConfigStringList& list = config_strings;
    int i = 0;
    while (i < list.count && list.names[i] != name) ++i;
    if (i == list.count) {
        if (list.count >= MAXCONFIGSTR) return;
        ++list.count;
    }
    list.names[i] = name;
    list.values[i] = std::to_string(value);
}

// The menu's campaign start, headless: false when the campaign start was refused.
bool start_campaign_run(int seed, int campaign, int difficulty)
{
    multiplayer_game = 0;
    autosave_enabled = 0;
    for (int e = 1; e <= MAX_EMPIRES; ++e) {
        PlayerKi[e] = 2;
        PlayerFaj[e] = static_cast<uint8_t>((e - 1) % MAX_PLAYER_EMPIRES + 1);
    }
    ProgramPlayers = ProgramPlayers2 = MAX_PLAYER_EMPIRES;
    prepare_new_game(seed, GAME_CAMPAIGN, campaign, difficulty);
    if (!story_data_error.empty()) return false;
    SingleStartGame();
    simulation_tick = 0;
    return true;
}

// The menu's scenario start, headless: false (with the reason) when the file does not load.
bool start_scenario_run(int seed, const std::string& file, std::string& error)
{
    multiplayer_game = 0;
    autosave_enabled = 0;
    SingleStartGame();
    ProgramPlayers = MAX_PLAYER_EMPIRES;
    ProgramPlayers2 = MAX_EMPIRES;
    for (int e = 1; e <= MAX_EMPIRES; ++e) {
        PlayerKi[e] = 2;
        PlayerFaj[e] = static_cast<uint8_t>((e - 1) % MAX_PLAYER_EMPIRES + 1);
    }
    EN = 1;
    PlayerKi[EN] = 1;
    prepare_new_game(seed, GAME_SCENARIO, 0, 0);
    if (!story_data_error.empty()) {
        error = story_data_error;
        return false;
    }
    if (!load_scenario_file(file.c_str(), false)) {
        error = scenario_error_text;
        return false;
    }
    simulation_tick = 0;
    return true;
}

// ---- the player's answers in a headless story game -------------------------------------------

struct StoryAnswers {
    std::vector<std::pair<int, int>> messages; // message id, answer (0: it expires)
    std::vector<int> missions;                 // story spy mission ids
    std::vector<std::pair<int, int>> due;      // posted this tick, answered at the next
    int answered = 0, sent = 0, last_sent_tick = -1000;
};
StoryAnswers story_answers;

bool load_story_answers(const std::string& path, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        char word[16] = {}, answer[16] = {};
        int id = 0;
        const int n = std::sscanf(line.c_str(), "%15s %d %15s", word, &id, answer);
        if (n <= 0) continue;
        const std::string w = word, a = answer;
        int value = 0;
        if (w == "message" && n == 3 && (a == "expire" || (parse_int(answer, 1, 20, value)))) {
            story_answers.messages.emplace_back(id, value);
        } else if (w == "spy" && n == 2) {
            story_answers.missions.push_back(id);
        } else {
            error = path + " line " + std::to_string(number) + ": expected \"message <id> <answer>|expire\" or " +
                    "\"spy <mission id>\"";
            return false;
        }
    }
    return true;
}

void note_posted_message(int id, int)
{
    for (const auto& m : story_answers.messages)
        if (m.first == id) story_answers.due.push_back(m);
}

void put_int_field(ScriptedCommand& c, int32_t v)
{
    std::vector<uint8_t> f(4);
    for (int i = 0; i < 4; ++i) f[static_cast<size_t>(i)] = static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff);
    c.fields.push_back(std::move(f));
}

// Before a tick: the answers to the messages posted since, then an agent sent (through the
// spy command, as the spy screen sends it) on each story mission offered with none of the
// player's agents on it.
void play_story_answers(CommandScript& script)
{
    std::vector<std::pair<int, int>> due;
    due.swap(story_answers.due);
    for (const auto& [id, answer] : due) {
        if (answer)
            message_story_calls.selected(id, answer);
        else
            message_story_calls.expired(id);
        ++story_answers.answered;
    }
    // A command takes a few ticks to come back through the lockstep: one at a time.
    if (simulation_tick < story_answers.last_sent_tick + 50) return;
    for (int id : story_answers.missions) {
        const int type = story_spy_mission_type(id);
        if (!type || !spy_missions[type].mEnabled || EN < 1 || EN > MAX_PLAYER_EMPIRES || !BirodalomEl[EN]) continue;
        int ready = 0;
        bool on_it = false;
        for (int slot = 1; slot <= spy_slot_count[EN] && slot <= SPY_SLOTS; ++slot) {
            const KemTipus& k = spy_table[EN][slot];
            on_it = on_it || (k.sStatusz == SPY_ON_MISSION && k.sKuldetes == type);
            if (!ready && k.sStatusz == SPY_READY && k.sUjonnanJelentkezett == 0) ready = slot;
        }
        if (on_it || !ready) continue;
        ScriptedCommand c;
        c.tick = simulation_tick + 1;
        c.type = CMD_SPY_MISSION;
        c.empire = EN;
        for (int32_t v : {ready, type, 0, 0, 0, 0}) put_int_field(c, v);
        script.commands.insert(script.commands.begin() + static_cast<std::ptrdiff_t>(script.next), std::move(c));
        story_answers.last_sent_tick = simulation_tick;
        ++story_answers.sent;
        return;
    }
}

void print_story_line(int64_t errors_before)
{
    int active = 0;
    for (const StoryKeyList& bucket : ActiveStoryTable) active += bucket.count();
    std::printf("story started %lld ended %lld errors %lld active %d\n",
                static_cast<long long>(StoryRunCounts.started), static_cast<long long>(StoryRunCounts.ended),
                static_cast<long long>(story_error_count - errors_before), active);
}

} // namespace

int main(int argc, char** argv)
{
    SimulationSetup setup;
    int ticks = -1;
    bool seed_given = false, have_seed = false, have_players = false, have_planets = false;
    std::string commands, load_file, save_file, data_dir = SIMRUN_SAMPLE_DIR;
    int save_at = -1;
    bool all_computer = false, custom_choice = false;
    NetPlan net;
    int campaign = 0, difficulty = 2, storyline = 0, storymap = 0;
    int battle_speed = 1;
    std::string scenario, answers_file;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--all-computer") {
            all_computer = true;
            continue;
        }
        if (arg == "--unlock-join") {
            net.unlock_join = true;
            continue;
        }
        if (i + 1 >= argc) return usage();
        const char* value = argv[++i];
        if (arg == "--save-at") {
            if (i + 1 >= argc || !parse_int(value, 0, 100000000, save_at)) return usage();
            save_file = argv[++i];
            continue;
        }
        if (arg == "--load") {
            load_file = value;
            continue;
        }
        if (arg == "--data") {
            data_dir = value;
            continue;
        }
        if (arg == "--net-host") {
            if (!parse_int(value, 1, MAX_PLAYER_EMPIRES, net.host_players)) return usage();
            continue;
        }
        if (arg == "--net-join") {
            net.join_address = value;
            continue;
        }
        if (arg == "--slot") {
            if (!parse_int(value, 1, MAX_PLAYER_EMPIRES, net.slot)) return usage();
            continue;
        }
        if (arg == "--exit-at-tick") {
            if (!parse_int(value, 0, 100000000, net.exit_at_tick)) return usage();
            continue;
        }
        if (arg == "--tick-ms") {
            if (!parse_int(value, 1, 1000, net.tick_ms)) return usage();
            continue;
        }
        if (arg == "--day-hashes") {
            net.day_hashes = value;
            continue;
        }
        if (arg == "--empire-loses") {
            if (i + 1 >= argc || !parse_int(value, 1, MAX_PLAYER_EMPIRES, net.losing_empire) ||
                !parse_int(argv[++i], 0, 100000000, net.losing_tick))
                return usage();
            continue;
        }
        if (arg == "--seed") {
            seed_given = true;
            have_seed = parse_int(value, -2147483647L - 1, 2147483647L, setup.seed);
        }
        else if (arg == "--players")
            have_players = parse_int(value, 2, 8, setup.players);
        else if (arg == "--planets")
            have_planets = parse_int(value, 7, 199, setup.planets);
        else if (arg == "--start-mode" || arg == "--tech-level") {
            // The skirmish set-up's start planets and technology level.
            if (!parse_int(value, 0, 3, arg == "--start-mode" ? setup.start_mode : setup.tech_level)) return usage();
            custom_choice = true;
        } else if (arg == "--ticks") {
            if (!parse_int(value, 0, 100000000, ticks)) return usage();
        } else if (arg == "--commands")
            commands = value;
        else if (arg == "--scenario")
            scenario = value;
        else if (arg == "--campaign") {
            if (!parse_int(value, 1, 3, campaign)) return usage();
        } else if (arg == "--difficulty") {
            if (!parse_int(value, 1, 4, difficulty)) return usage();
        } else if (arg == "--storyline") {
            if (!parse_int(value, -1000, 1000, storyline)) return usage();
        } else if (arg == "--storymap") {
            if (!parse_int(value, -1000, 1000, storymap)) return usage();
        } else if (arg == "--story-answers") {
            answers_file = value;
        } else if (arg == "--battle-speed") {
            if (!parse_int(value, 1, 3, battle_speed)) return usage();
        } else
            return usage();
    }
    if (net.slot && net.join_address.empty()) return usage();
    if (net.active()) {
        // The lobby makes the game: no load, save or script of this machine's own, and a seed
        // only the host's.
        if ((net.host_players && !net.join_address.empty()) || ticks < 0 || !load_file.empty() || save_at >= 0 ||
            (seed_given && (!have_seed || !net.host_players || setup.seed < 0 || setup.seed >= 32767)) ||
            have_players || all_computer || custom_choice)
            return usage();
        // A host's --seed is its START's: the same game on every run.
        if (have_seed) host_start_seed = setup.seed;
        if (have_planets) {
            if (setup.planets % 20 != 0 || setup.planets > 80 || !net.host_players) return usage();
            net.planets = setup.planets;
        }
        if (!commands.empty()) return usage();
        return run_network_game(net, ticks, data_dir);
    }
    const bool story_game = campaign || !scenario.empty();
    bool new_game = have_seed && (story_game ? !have_players && !have_planets : have_players && have_planets);
    if (custom_choice && (story_game || !load_file.empty())) return usage();
    if ((load_file.empty() && !new_game) || ticks < 0) return usage();
    if (story_game && !load_file.empty()) return usage();
    if (campaign && !scenario.empty()) return usage();
    if (!answers_file.empty() && !story_game) return usage();
    // A save at T == ticks is taken after the last tick; one beyond the run would never be.
    if (save_at > ticks) return usage();

    commands = absolute(commands);
    answers_file = absolute(answers_file);
    load_file = absolute(load_file);
    save_file = absolute(save_file);
    if (!open_game_folder(data_dir)) {
        std::fprintf(stderr, "simrun: cannot open the game folder %s\n", data_dir.c_str());
        return 1;
    }

    CommandScript script;
    if (!commands.empty()) {
        std::string error;
        if (!load_command_script(commands.c_str(), script, error)) {
            std::fprintf(stderr, "simrun: %s\n", error.c_str());
            return 1;
        }
    }
    if (!answers_file.empty()) {
        std::string error;
        if (!load_story_answers(answers_file, error)) {
            std::fprintf(stderr, "simrun: %s\n", error.c_str());
            return 1;
        }
        message_posted_hook = note_posted_message;
    }
    const int64_t errors_before = story_error_count;
    // The run writes the logs when the folder's settings ask for them (the sample's do not).
    nolog = std::atoi(get_config_string(config_strings, "nolog", "1").c_str());
    singlelog = std::atoi(get_config_string(config_strings, "singlelog", "0").c_str());
    if (campaign) {
        set_config_setting("storyline", storyline);
        set_config_setting("storymap", storymap);
        if (!start_campaign_run(setup.seed, campaign, difficulty)) {
            std::fprintf(stderr, "simrun: campaign refused: %s\n", story_data_error.c_str());
            return 1;
        }
    } else if (!scenario.empty()) {
        std::string error;
        if (!start_scenario_run(setup.seed, scenario, error)) {
            std::fprintf(stderr, "simrun: scenario refused: %s\n", error.c_str());
            return 1;
        }
    } else {
        start_simulation(setup);
    }
    if (load_file.empty() && !story_data_error.empty()) {
        std::fprintf(stderr, "simrun: story data error: %s\n", story_data_error.c_str());
        return 1;
    }
    if (!load_file.empty()) {
        std::ifstream in(load_file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) bytes.clear();
        if (bytes.empty() || !load_game_from_bytes(bytes.data(), bytes.size())) {
            std::fprintf(stderr, "simrun: cannot load %s: %s\n", load_file.c_str(),
                         bytes.empty() ? "no such file" : save_error_text.c_str());
            return 1;
        }
    }
    if (all_computer && load_file.empty() && PlayerKi[1] == 1) {
        PlayerKi[1] = 2;
        reset_empire_ai(1);
    }
    auto save_now = [&](int tick) {
        // Space battles are never saved: the file would go on without the fight the run goes on with.
        if (any_space_battle_active()) {
            std::fprintf(stderr, "simrun: no save at tick %d: a space battle is being fought, and battles are not saved\n",
                         tick);
            return false;
        }
        std::vector<uint8_t> bytes;
        const char* why = nullptr;
        if (!save_game_to_bytes("simrun", bytes))
            why = save_error_text.c_str();
        else if (!platform::write_file_atomic(save_file, bytes.data(), bytes.size()))
            why = std::strerror(errno);
        else
            return true;
        std::fprintf(stderr, "simrun: cannot save %s: %s\n", save_file.c_str(), why);
        return false;
    };
    install_headless_ground_viewer(battle_speed);
    auto begin = std::chrono::steady_clock::now();
    for (int t = 0; t < ticks; ++t) {
        step_headless_ground_viewer();
        if (t == save_at && !save_now(t)) return 1;
        if (!answers_file.empty()) play_story_answers(script);
        std::vector<ColonyVoyage> voyages = colony_voyages();
        run_simulation_tick(&script);
        count_colonies(voyages);
    }
    if (save_at == ticks && !save_now(ticks)) return 1;
    auto end = std::chrono::steady_clock::now();
    print_report(std::chrono::duration<double, std::milli>(end - begin).count(), ticks);
    print_story_line(errors_before);
    if (!answers_file.empty())
        std::printf("answers messages %d spy_missions %d\n", story_answers.answered, story_answers.sent);
    return 0;
}
