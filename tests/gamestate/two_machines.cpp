/*
 * Plays one network game as several forked processes, one per machine, with the game's globals
 * separate in each, and then compares what they computed. The parent copies the sample folder for
 * each machine, joins machine 1 (the host) to each client by a socket pair, forks, and waits. Each
 * child starts the same game, feeds in its planned commands, ticks, and appends a hash of the
 * shared state to its `.days` file whenever the day changes. On the way out it writes its counters
 * and any failure to an `.end` file. The parent reads those files back into MachineRun records,
 * where the comparison functions look for the first day on which a machine departs from machine 1.
 */
#include "two_machines.h"

#include "empire/trade.h"
#include "empire/spy.h"

#include "gamestate/calendar.h"
#include "gamestate/empires.h"
#include "gamestate/endgame.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/newgame.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/save.h"
#include "gamestate/simulation.h"
#include "gamestate/units.h"
#include "groundbattle/grwar.h"
#include "net/lobby.h"
#include "net/multipl.h"
#include "net/start.h"
#include "platform/sock1.h"
#include "platform/fs.h"
#include "base/file.h"
#include "shell/main.h"
#include "base/options.h"
#include "base/vocab.h"
#include "base/routines.h"
#include "base/vocab.h"
#include "spacebattle/spacewar.h"
#include "test_support.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace twomachines {

namespace {

// Bounds the waits for another machine, so that a machine whose partner died or hangs comes to an
// end and the parent's waitpid returns.
constexpr auto STALL_LIMIT = std::chrono::seconds(120);

// A GameSocket over one end of a Unix socket pair: the byte stream between two processes.
class PairSocket : public GameSocket {
public:
    // Takes ownership of the descriptor, which Close() releases. The descriptor is blocking, so
    // the large send buffer matters: two machines that both send before they read would otherwise
    // stop in send() and wait for each other.
    explicit PairSocket(int fd) : fd_(fd)
    {
        int size = 1 << 20;
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }
    ~PairSocket() override { Close(); }
    int SendData(int count, const void* bytes) override
    {
        // Cleared on entry, so the flags describe the latest send and not an earlier one.
        send_failed = socket_send_failed = false;
        const auto* p = static_cast<const uint8_t*>(bytes);
        while (fd_ >= 0 && count > 0) {
            // MSG_NOSIGNAL turns a write to a closed peer into an error return; a SIGPIPE would
            // kill the process before it could write its report. send() may take fewer bytes than
            // asked, so the loop moves on by what was accepted.
            ssize_t n = ::send(fd_, p, static_cast<size_t>(count), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                send_failed = socket_send_failed = true;
                return errno;
            }
            p += n;
            count -= static_cast<int>(n);
        }
        return 0;
    }
    bool is_connected() const override { return fd_ >= 0 && !peer_closed_; }
    int fd() const { return fd_; }
    void Close() override
    {
        // Setting the descriptor to -1 makes a second call harmless, which the destructor relies
        // on after an explicit Close().
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // Hands everything that arrived to the listener, waiting up to `wait_ms` for the first byte.
    void deliver(int wait_ms)
    {
        if (fd_ < 0 || peer_closed_) return;
        pollfd pfd{fd_, POLLIN, 0};
        if (::poll(&pfd, 1, wait_ms) <= 0) return;
        // One block serves all sockets of the process, and the next recv overwrites it.
        static uint8_t block[1 << 16];
        for (;;) {
            // The poll above did the waiting, so this drains without blocking: an empty queue
            // returns -1 and ends the loop. End of stream returns 0 only after the last byte was
            // read, so the listener hears of the closing after it has had all the data.
            ssize_t n = ::recv(fd_, block, sizeof block, MSG_DONTWAIT);
            if (n > 0) {
                if (listener) listener->on_data_received(static_cast<int>(n), block);
                continue;
            }
            if (n == 0) {
                peer_closed_ = true;
                if (listener) listener->on_connection_closed();
            }
            return;
        }
    }

private:
    int fd_;
    bool peer_closed_ = false;
};

// Ends a machine's run. The message travels through the `.end` file into MachineRun::failure.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Folds the raw bytes in order, by xor and then multiply, with the product wrapping at 64 bits.
// Padding and unused fields count too, so two machines agree only if their records are identical
// byte for byte.
template <class T>
uint64_t hash_of(const T* data, size_t count)
{
    uint64_t h = 1469598103934665603ull;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    for (size_t i = 0; i < sizeof(T) * count; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

// Scenario days count from this date: a moment within it is day 0, and one GAME_TIME_PER_DAY later
// is day 1.
const int32_t FIRST_DAY = game_date(2327, 3, 12, 0) / GAME_TIME_PER_DAY;
int scenario_day() { return GameTime / GAME_TIME_PER_DAY - FIRST_DAY; }

// One machine: everything here runs in the machine's own process.
class Machine {
public:
    // The host holds one socket per client, a client the one to the host.
    Machine(const RunSpec& plan, int number, std::vector<int> fds)
        : plan_(plan), number_(number), fds_(std::move(fds)),
          random_player_(static_cast<uint32_t>(plan.seed * 2 + number))
    {}

    // Sets the machine up and then loops over ticks. `queued` is the last day whose commands were
    // given, `recorded` the last day noted. `queued` starts one day behind so that the first pass
    // already gives the starting day's commands, while the first record waits for the first change
    // of day.
    void run()
    {
        // Each machine in a copy of the game folder of its own: its logs and files stay apart.
        std::string own = machine_folder(plan_, number_);
        // The plan's folder has to be an absolute path: the day file, the shared saves and the
        // report are all built from it again after this change of directory.
        if (::chdir(own.c_str()) != 0) throw Failure("cannot enter " + own);
        if (std::getenv("OT2_TWO_MACHINES_LOGS") || plan_.logs) {
            nolog = 0;
            singlelog = 1;
            loglevel = 10;
            open_log_files();
        }
        LanguageId = 1; // the sample folder's texts are English
        open_data_archives();
        local_settings();
        if (plan_.lobby_start) {
            // The connections must exist before the start step, which resets the receive state of
            // each one and then reads the host's settings through them.
            lobby_state();
            HanyBolygo = HanyBolygo2 = 60;
            connect();
            start_as_the_lobby_does();
            if (plan_.set_up) plan_.set_up();
            if (plan_.after_set_up) plan_.after_set_up();
        } else {
            new_network_game();
            connect();
            MultiStartGame(false);
        }
        note_start();
        int queued = scenario_day() - 1;
        int recorded = scenario_day();
        bool desynced = false, defeated = false;
        while (true) {
            // Runs once a day, before that day's first tick.
            if (scenario_day() != queued) {
                queued = scenario_day();
                if (queued == plan_.real_time_battle_day) start_real_time_battles();
                if (plan_.commands)
                    plan_.commands(EN, queued);
                else
                    queue_scenario_commands(EN, queued);
                queue_extra_commands(queued);
                // The battle commands get the number of days since the battle began: with a battle
                // on day 5, day 6 passes 1.
                if (plan_.real_time_battle_day >= 0 && queued > plan_.real_time_battle_day)
                    queue_battle_commands(EN, queued - plan_.real_time_battle_day);
            }
            // Spoils one random stream on machine 2 alone, so that the shared states part. The
            // flag keeps it to one time, since the loop passes here on many ticks of the same day.
            if (number_ == 2 && !desynced && scenario_day() == plan_.desync_day) {
                RandomStreams[8] += 1;
                desynced = true;
            }
            // Each machine does this itself on the same day, so the defeat is no difference
            // between them. The tick is kept for comparison with left_tick.
            if (!defeated && scenario_day() == plan_.defeat_day) {
                defeated = true;
                activity_.defeated_tick = Multi_ido;
                empire_defeated(2);
            }
            // Machine 2 falling silent and a game that stopped running leave the same way: the
            // connection stays open without sending, and then the loop ends.
            if (!game_running || (number_ == 2 && scenario_day() == plan_.silent_day)) {
                stay_connected();
                break;
            }
            // Takes in what has already arrived, without waiting, so the tick can use it. Only
            // when the tick could not advance does the machine wait for more.
            deliver(0);
            if (game_tick())
                ++activity_.ticks;
            else
                wait_for_data();
            note_tick();
            if (scenario_day() == recorded) continue;
            recorded = scenario_day();
            note_day(recorded);
            if (plan_.day_end) plan_.day_end(recorded);
            // Checked after the day was noted and before the events, so the last day is recorded
            // but no save or rejoin happens on it. From a start on day 0, `days` = 3 leaves
            // records for days 1, 2 and 3.
            if (recorded >= plan_.days) break;
            // The day's hash is already written, so an error brought in by loading shows in the
            // following day's record.
            if (comes_today(plan_.save_and_load_day, recorded)) save_and_load(recorded);
            if (comes_today(plan_.rejoin_day, recorded)) rejoin(recorded);
        }
        finish();
    }

private:
    // Held by reference: the plan must outlive the machine.
    const RunSpec& plan_;
    int number_;
    std::vector<int> fds_;
    // Borrowed pointers. The sockets belong to the MultiPlayer objects in connections_ and stay
    // valid as long as those do.
    std::vector<PairSocket*> sockets_;
    std::vector<std::unique_ptr<MultiPlayer>> connections_;
    std::FILE* days_ = nullptr;
    Activity activity_;
    int ships_at_start_ = 0, discovered_at_start_ = 0, delivered_at_start_ = 0;
    std::vector<std::pair<float, float>> positions_;

    // Seeded with seed * 2 + number, so machines of one run differ and a rerun repeats them: seed
    // 7 gives 15 on machine 1 and 16 on machine 2.
    std::mt19937 random_player_;

    std::string file(const std::string& name) const { return plan_.folder + "/" + name; }

    // A negative `first` means never. With first 4 and events_every 3 the event comes on days 4, 7
    // and 10; with events_every 0 it comes on day 4 only.
    bool comes_today(int first, int day) const
    {
        if (first < 0 || day < first) return false;
        return day == first || (plan_.events_every > 0 && (day - first) % plan_.events_every == 0);
    }

    // The forged commands of this machine for the day, then its random player's.
    void queue_extra_commands(int day)
    {
        for (const ForgedCommand& c : plan_.forged)
            if (c.machine == number_ && c.day == day) send_forged(c.type, c.empire, c.fields());
        // The generator carries on from day to day, so a day's commands depend on how many were
        // drawn before.
        if (plan_.random_commands_from >= 0 && day >= plan_.random_commands_from)
            activity_.random_commands += queue_random_commands(EN, 4, random_player_);
    }

    // What each player's own computer brings: its config's difficulty and developer options.
    void local_settings()
    {
        config_strings = ConfigStringList{};
        // Only machine 2 gets the odd values. If one of them leaked into the shared simulation,
        // the day hashes of the two machines would part.
        bool odd = plan_.local_settings_differ && number_ == 2;
        config_strings.names[0] = "Difficulty";
        config_strings.values[0] = odd ? "4" : "1";
        config_strings.count = 1;
        init_scenedit = odd ? 1 : 0;
        ai_disabled = odd ? 1 : 0;
        autosave_enabled = 0;
    }

    // Everything that arrived on any connection, waiting up to `wait_ms` for the first byte.
    void deliver(int wait_ms)
    {
        // Polls all open sockets together, so data on any of them ends the wait; each socket is
        // then drained without waiting. With a wait of 0 the common poll is skipped, as each
        // socket's own poll does that check.
        std::vector<pollfd> open;
        for (PairSocket* s : sockets_)
            if (s->is_connected()) open.push_back({s->fd(), POLLIN, 0});
        if (open.empty()) return;
        if (wait_ms > 0 && ::poll(open.data(), open.size(), wait_ms) <= 0) return;
        for (PairSocket* s : sockets_) s->deliver(0);
    }
    bool connected() const
    {
        for (PairSocket* s : sockets_)
            if (s->is_connected()) return true;
        return false;
    }

    // The state the start lobby leaves: a human player per machine, machine n's on empire n,
    // and computer players; machine 1 hosts.
    void lobby_state()
    {
        multiplayer_game = 1;
        EN = number_;
        SuperVisor = number_ == 1;
        ServerBirodalom = 1;
        ProgramPlayers = ProgramPlayers2 = MAX_PLAYER_EMPIRES;
        ProgramSebesseg = 1;
        for (int e = 1; e <= MAX_EMPIRES; ++e) {
            // With two machines, empires 1 and 2 get 1 (human) and those from 3 on get 2
            // (computer).
            PlayerKi[e] = e <= plan_.machines ? 1 : 2;
            PlayerFaj[e] = static_cast<uint8_t>((e - 1) % MAX_PLAYER_EMPIRES + 1);
            BirodalomEl[e] = e <= MAX_PLAYER_EMPIRES;
        }
        static const char* const names[] = {"", "Ada", "Bo", "Cy", "Di", "Ed", "Flo", "Gus", "Hal"};
        // All slots are cleared first, since the process inherits whatever the test program left
        // in these globals. Then empire e gets client id e - 1: the host is 0 and machine 2 is
        // client 1, the same numbering connect() uses.
        for (int e = 0; e <= MAX_PLAYER_EMPIRES; ++e) PlayerHanyasKliens[e] = -2;
        for (int e = 1; e <= plan_.machines; ++e) {
            PlayerHanyasKliens[e] = static_cast<int16_t>(e - 1);
            std::snprintf(PlayerNames[e], sizeof PlayerNames[e], "%s", names[e]);
        }
    }

    // The host's start step once every player answered its start request, and each client's
    // lobby taking the settings and the seed that follow: the start path of the lobby.
    void start_as_the_lobby_does()
    {
        // The lobby went before: hellos said, names sent, the start request answered, and no
        // game runs yet (whatever the test process ran before the fork).
        session_active = 1;
        own_name_sent = 1;
        game_running = lockstep_active = 0;
        StartRejoinMode = 0;
        disconnect_received = 0;
        // The state and the expected length belong together: the next bytes on each connection are
        // taken as a lobby header.
        for (auto& c : connections_) {
            c->receive_state = RECEIVE_LOBBY_HEADER;
            c->next_chunck_length = LOBBY_HEADER_SIZE;
        }
        // Marks the start request as answered by all machines, so the host's first
        // wait_for_all_acks() can start the game.
        if (number_ == 1) {
            StartNowStarting = 1;
            for (int e = 1; e <= plan_.machines; ++e) start_acks[e] = 1;
        }
        auto start = std::chrono::steady_clock::now();
        while (!game_running) {
            // The host has nothing to wait for, while a client gives the settings up to 20 ms to
            // arrive in each round.
            deliver(number_ == 1 ? 0 : 20);
            wait_for_all_acks();
            // The host must be running after its first pass. A client may go round again, but
            // fails once its session has ended.
            if (!game_running && (number_ == 1 || !session_active)) throw Failure("the lobby did not start the game");
            if (std::chrono::steady_clock::now() - start > STALL_LIMIT) throw Failure("no start from the host");
        }
        // The lobby data can set EN, and the commands and checks of this run assume that machine n
        // plays empire n.
        if (EN != number_) throw Failure("the lobby gave this machine empire " + std::to_string(EN));
    }

    void new_network_game()
    {
        lobby_state();
        HanyGepiJatekos = 3;
        StartMode = 0;
        StartTechLevel = 0;
        PlanetCountSetting = 60;
        StartMoneySetting = 50000;
        // The same seed and settings on each machine have to give the same galaxy, as no state is
        // sent over before play begins on this path.
        prepare_new_game(plan_.seed, GAME_CUSTOM, 0, 2);
        // `set_up` replaces the standard scenario; `after_set_up` adds to whichever was used.
        if (plan_.set_up)
            plan_.set_up();
        else
            set_up_scenario();
        if (plan_.after_set_up) plan_.after_set_up();
    }

    void connect()
    {
        // Each raw pointer is taken before the socket moves into its MultiPlayer, which owns it
        // from then on. With three machines the host's sockets 0 and 1 get ids 1 and 2, and
        // machine 3 knows itself as 2.
        for (size_t k = 0; k < fds_.size(); ++k) {
            auto socket = std::make_unique<PairSocket>(fds_[k]);
            sockets_.push_back(socket.get());
            connections_.push_back(std::make_unique<MultiPlayer>(std::move(socket)));
            MultiPlayer& c = *connections_.back();
            // The client id of the machine on the far end (the host's), or this client's own.
            c.my_id = static_cast<int16_t>(number_ == 1 ? k + 1 : number_ - 1);
            if (number_ == 1) {
                MultiList[k] = &c;
                c.list_index = static_cast<int16_t>(k);
                MultiListNum = static_cast<int>(k) + 1;
            } else {
                MultiServer = &c;
            }
        }
    }

    // As the update does while the lockstep waits: poll, step, until the data is there.
    void wait_for_data()
    {
        // The clock starts anew for each wait, so the limit applies to one stalled tick and not to
        // the whole run.
        auto start = std::chrono::steady_clock::now();
        while (lockstep_wait) {
            deliver(20);
            run_lockstep_step();
            if (std::chrono::steady_clock::now() - start > STALL_LIMIT)
                throw Failure("stalled waiting for tick data at " + std::to_string(Multi_ido));
        }
    }

    // The other machine's file of this moment, once it is complete.
    std::vector<uint8_t> await_file(const std::string& path)
    {
        // A readable file is a complete one, because publish() puts it in place atomically.
        // Delivering meanwhile keeps the sockets drained, so that a sender does not block on a
        // full buffer.
        auto start = std::chrono::steady_clock::now();
        while (::access(path.c_str(), R_OK) != 0) {
            deliver(20);
            if (std::chrono::steady_clock::now() - start > STALL_LIMIT) throw Failure("no file " + path);
        }
        std::string bytes = ot2test::read_file(path);
        return {bytes.begin(), bytes.end()};
    }

    void publish(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        if (!platform::write_file_atomic(path, bytes.data(), bytes.size())) throw Failure("cannot write " + path);
    }

    // The host saves and then loads its own file like the others, so all machines go on from the
    // same bytes. The day in the name keeps a later event from picking up an earlier file.
    void save_and_load(int day)
    {
        std::string path = file("shared." + std::to_string(day) + ".sav");
        if (number_ == 1) {
            std::vector<uint8_t> bytes;
            if (!save_game_to_bytes("two machines", bytes)) throw Failure("save failed: " + save_error_text);
            publish(path, bytes);
        }
        std::vector<uint8_t> bytes = await_file(path);
        if (!load_game_from_bytes(bytes.data(), bytes.size())) throw Failure("load failed: " + save_error_text);
        // A network game's load keeps each machine's own player.
        EN = number_;
        note_start();
    }

    // Machine 1 publishes a snapshot and plays on, machine 2 replaces its state with it, and
    // further machines do nothing.
    void rejoin(int day)
    {
        std::string path = file("joiner." + std::to_string(day) + ".snapshot");
        if (number_ == 1) {
            publish(path, pack_game_state(2));
            return;
        }
        if (number_ != 2) return;
        // The joining computer ran another game at another speed before.
        prepare_new_game(plan_.seed + 99, GAME_CUSTOM, 0, 0);
        multiplayer_game = 0;
        if (plan_.local_settings_differ) set_game_speed(3);
        multiplayer_game = 1;
        if (plan_.local_settings_differ) ProgramSebesseg = 2;
        std::vector<uint8_t> block = await_file(path);
        if (!unpack_game_state(block.data(), block.size())) throw Failure("snapshot refused: " + save_error_text);
        note_start();
    }

    // Counts occupied slots, so the difference from the start is a net figure: three ships built
    // and one lost give 2.
    int ships_in_use() const
    {
        int n = 0;
        for (int s = 1; s <= ShipCount; ++s) n += ShipList[s].design != ENTRY_FREE;
        return n;
    }
    static int delivered() { return static_cast<int>(market_units_delivered[1] + market_units_delivered[2]); }
    // Counted per empire: a planet that both empire 1 and empire 2 have discovered adds 2.
    int discoveries() const
    {
        int n = 0;
        for (int p = 1; p <= HanyBolygo; ++p) n += (Bolygok[p].pFelderites[1] != 0) + (Bolygok[p].pFelderites[2] != 0);
        return n;
    }

    // Sets the baselines so that counting continues across a load. With 12 ships in use and 5
    // already counted as built the baseline is 7, and 14 ships later give 7 built. Positions are
    // taken afresh, so a change caused by the load is not counted as movement.
    void note_start()
    {
        ships_at_start_ = ships_in_use() - activity_.ships_built;
        discovered_at_start_ = discoveries() - activity_.planets_discovered;
        delivered_at_start_ = delivered() - activity_.market_deliveries;
        positions_.assign(static_cast<size_t>(FleetCount) + 1, {0.0f, 0.0f});
        for (int f = 1; f <= FleetCount; ++f) positions_[f] = {Flottak[f].fX, Flottak[f].fY};
    }

    void note_day(int day)
    {
        // Opened on the first recorded day, next to the machine's folder and not inside it.
        if (!days_) days_ = std::fopen((machine_folder(plan_, number_) + ".days").c_str(), "wb");
        DayHash d{day, shared_state_hash(), {}};
        // The partial hashes tell which piece of the state differs; their order must match
        // part_names. The extra element is there because the records are numbered from 1.
        d.parts[0] = hash_of(Bolygok, static_cast<size_t>(HanyBolygo) + 1);
        d.parts[1] = hash_of(Flottak, static_cast<size_t>(FleetCount) + 1);
        d.parts[2] = hash_of(ShipList, static_cast<size_t>(ShipCount) + 1);
        d.parts[3] = hash_of(empire_money, MAX_EMPIRES + 1);
        d.parts[4] = hash_of(RandomStreams, RANDOM_STREAM_COUNT);
        d.parts[5] = hash_of(&GameTickCount, 1);
        // Written as raw DayHash records, which read_run() reads back with the same layout. The
        // flush saves the day even if the process dies later.
        std::fwrite(&d, sizeof d, 1, days_);
        std::fflush(days_);

        if (positions_.size() < static_cast<size_t>(FleetCount) + 1) positions_.resize(FleetCount + 1, {0.0f, 0.0f});
        int virus = 0;
        for (int f = 1; f <= FleetCount; ++f) {
            if (!fleet_in_use(f)) continue;
            const FleetRecord& F = Flottak[f];
            // Counts fleet-days for empires 1 and 2: one fleet under way on three recorded days
            // adds 3.
            if ((F.fTulaj == 1 || F.fTulaj == 2) && (F.fX != positions_[f].first || F.fY != positions_[f].second))
                ++activity_.fleets_moved;
            positions_[f] = {F.fX, F.fY};
            virus += (F.special_flags & fSpecVirus) != 0;
        }
        if (virus > activity_.virus_fleets) activity_.virus_fleets = virus;
        // Adds at most 1 a day, however many wormholes are marked.
        for (int w = 1; w <= WormholeCount && w <= MAX_WORMHOLES; ++w)
            if (Wormholes[w].ends[0].zero) {
                ++activity_.wormhole_jumps;
                break;
            }
        activity_.ships_built = ships_in_use() - ships_at_start_;
        activity_.planets_discovered = discoveries() - discovered_at_start_;
        activity_.market_deliveries = delivered() - delivered_at_start_;
        activity_.market_offers = trade_market.count;
        int started = 0;
        for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) started += spy_missions_started[e];
        // The highest value seen is kept, so a counter that drops again does not lower the result.
        activity_.spy_missions = std::max(activity_.spy_missions, started);
        activity_.synch_failures += desync_detected != 0;
        int waits = 0;
        for (const GrWar& w : ground_wars) waits += w.handover_countdown != -1;
        activity_.handover_waits = std::max(activity_.handover_waits, waits);
    }

    // Looked at on every tick, because a battle can begin and end between two day records.
    // left_tick keeps the first tick at which empire 2 is no longer a human player; 0 means that
    // has not been seen.
    void note_tick()
    {
        if (!activity_.left_tick && PlayerKi[2] != 1) activity_.left_tick = Multi_ido;
        for (const SpaceBattle& b : space_battles)
            if (b.active) activity_.battle_steps = std::max(activity_.battle_steps, b.step_count);
    }

    // A machine that stopped playing keeps its connection, sending nothing, until the host
    // closes it.
    void stay_connected()
    {
        auto start = std::chrono::steady_clock::now();
        while (connected() && std::chrono::steady_clock::now() - start < STALL_LIMIT) deliver(20);
    }

    // The host stays until the clients have taken their last data; a client that left gets no more.
    void finish()
    {
        if (days_) std::fclose(days_);
        // Socket k of the host leads to empire k + 2. A client closes its one socket at once; the
        // host closes those of players who left and waits for the rest to close theirs.
        for (size_t k = 0; k < sockets_.size(); ++k)
            if (number_ != 1 || PlayerKi[k + 2] != 1) sockets_[k]->Close();
        auto start = std::chrono::steady_clock::now();
        while (connected() && std::chrono::steady_clock::now() - start < STALL_LIMIT) deliver(20);
    }

public:
    const Activity& activity() const { return activity_; }
};

// One line of counters, then the failure text, which may run over several lines. The order of the
// counters must match read_run().
void write_end(const std::string& path, const Activity& a, const std::string& failure)
{
    std::ofstream out(path, std::ios::binary);
    out << a.fleets_moved << ' ' << a.ships_built << ' ' << a.virus_fleets << ' ' << a.wormhole_jumps << ' '
        << a.planets_discovered << ' ' << a.market_deliveries << ' ' << a.market_offers << ' ' << a.spy_missions << ' '
        << a.synch_failures << ' ' << a.random_commands << ' ' << a.ticks << ' '
        << a.defeated_tick << ' ' << a.left_tick << ' ' << a.battle_steps << ' ' << a.handover_waits << '\n'
        << failure;
}

MachineRun read_run(const RunSpec& plan, int number, int status)
{
    MachineRun run;
    const std::string own = machine_folder(plan, number);
    std::string days = ot2test::read_file(own + ".days");
    // The division drops a record that was cut short: two and a half records give 2.
    run.days.resize(days.size() / sizeof(DayHash));
    if (!run.days.empty()) std::memcpy(run.days.data(), days.data(), run.days.size() * sizeof(DayHash));
    std::istringstream end(ot2test::read_file(own + ".end"));
    Activity& a = run.activity;
    // A missing or incomplete report fails here. The stream then stays failed, the reads below
    // yield nothing, and this message stands.
    if (!(end >> a.fleets_moved >> a.ships_built >> a.virus_fleets >> a.wormhole_jumps >> a.planets_discovered >>
          a.market_deliveries >> a.market_offers >> a.spy_missions >> a.synch_failures >> a.random_commands >> a.ticks >>
          a.defeated_tick >> a.left_tick >> a.battle_steps >> a.handover_waits))
        run.failure = "ended without a report";
    std::string rest;
    // The first getline takes the remainder of the counter line; the second reads up to a zero
    // byte, so a failure of several lines arrives whole.
    std::getline(end, rest);
    std::getline(end, rest, '\0');
    if (!rest.empty()) run.failure = rest;
    // A machine that caught its own failure still exits with 0, so any other status means the
    // process died or was never forked.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        run.failure += " (process status " + std::to_string(status) + ")";
    return run;
}

} // namespace

RunSpec logged_plan(const std::string& folder, int days)
{
    RunSpec plan;
    plan.folder = folder;
    plan.days = days;
    plan.logs = true;
    return plan;
}

std::string machine_folder(const RunSpec& plan, int machine)
{
    return plan.folder + "/machine" + std::to_string(machine);
}

// An empty result means that all machines ran to the end. A machine with a failure is listed by
// that alone, as its missing days follow from it.
std::string unfinished_machines(const std::vector<MachineRun>& runs, const RunSpec& plan)
{
    std::string out;
    if (runs.size() != static_cast<size_t>(plan.machines))
        out += std::to_string(runs.size()) + " machines of " + std::to_string(plan.machines) + "\n";
    for (size_t k = 0; k < runs.size(); ++k) {
        const std::string machine = "machine " + std::to_string(k + 1);
        if (!runs[k].failure.empty()) out += machine + ": " + runs[k].failure + "\n";
        else if (runs[k].days.size() != static_cast<size_t>(plan.days))
            out += machine + " ran " + std::to_string(runs[k].days.size()) + " days\n";
    }
    return out;
}

// Picks the unowned planet whose nearest owned planet or active fleet is farthest away: with
// nearest distances of 30 and 50, the second wins. Ties keep the lower number, and 0 means there
// is no unowned planet.
int loneliest_free_planet()
{
    auto gap = [](float x, float y, const BolygoTipus& p) { return std::hypot(double(x) - p.px, double(y) - p.py); };
    int found = 0;
    double best = -1;
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (Bolygok[p].pTulaj != 0) continue;
        double nearest = 1e9;
        for (int q = 1; q <= HanyBolygo; ++q)
            if (Bolygok[q].pTulaj) nearest = std::min(nearest, gap(Bolygok[q].px, Bolygok[q].py, Bolygok[p]));
        for (int f = 1; f <= FleetCount; ++f)
            if (fleet_in_use(f)) nearest = std::min(nearest, gap(Flottak[f].fX, Flottak[f].fY, Bolygok[p]));
        if (nearest > best) best = nearest, found = p;
    }
    return found;
}

// Returns the word after the key: for "ships 12 money 500" and "ships" that is "12". The last
// value has no space after it, and the huge length that results makes substr run to the end. The
// first match counts, even at the tail of a longer word, so keys must be distinct.
std::string field(const std::string& report, const std::string& key)
{
    size_t at = report.find(key + " ");
    if (at == std::string::npos) return "";
    at += key.size() + 1;
    return report.substr(at, report.find(' ', at) - at);
}

std::vector<MachineRun> run_machines(const RunSpec& plan)
{
    const int n = plan.machines;
    if (n < 2 || n > MAX_PLAYER_EMPIRES)
        throw std::runtime_error("a network game of " + std::to_string(n) + " machines");
    // The machines read the game's texts from the sample game folder.
    for (int k = 1; k <= n; ++k) ot2test::copy_tree(OT2_SAMPLE_DIR, machine_folder(plan, k));
    // pairs[k]: the host's end [0] and client k + 2's end [1].
    std::vector<std::array<int, 2>> pairs(static_cast<size_t>(n - 1));
    for (auto& p : pairs)
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, p.data()) != 0) throw std::runtime_error("socketpair failed");
    // Empties the stdio buffers before forking, or each child would inherit unwritten output and
    // could print it again.
    std::fflush(nullptr);
    std::vector<pid_t> pids(static_cast<size_t>(n), -1);
    for (int k = 1; k <= n; ++k) {
        pids[static_cast<size_t>(k - 1)] = ::fork();
        // The parent goes on to the next machine, also after a failed fork, which shows later as
        // status -1. Below this line runs the child, which ends in _exit.
        if (pids[static_cast<size_t>(k - 1)] != 0) continue;
        // This machine keeps its own ends and closes every other.
        std::vector<int> own;
        for (size_t c = 0; c < pairs.size(); ++c) {
            // The host keeps end [0] of every pair, client k end [1] of pair k - 2: machine 3
            // keeps pairs[1][1]. A leftover copy of an end would keep its peer from ever seeing
            // the stream close.
            const bool mine = k == 1 || static_cast<int>(c) == k - 2;
            const int keep = k == 1 ? pairs[c][0] : pairs[c][1];
            for (int fd : pairs[c])
                if (!mine || fd != keep) ::close(fd);
            if (mine) own.push_back(keep);
        }
        std::string failure;
        Activity activity;
        try {
            // Declared before the machine, so it is still in place while the machine is destroyed.
            ot2test::CatchFatalErrors fatal;
            Machine m(plan, k, own);
            try {
                m.run();
            } catch (...) {
                // The machine is gone once the exception leaves this block, so its counters are
                // copied out first.
                activity = m.activity();
                throw;
            }
            activity = m.activity();
        } catch (const FatalErrorException& e) {
            failure = "fatal error: " + e.message;
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "unknown exception";
        }
        // _exit does not flush stdio, so the logs have to be closed here.
        close_log_files();
        const std::string folder = machine_folder(plan, k);
        // The report is made in the child, because the finished game's state exists only in this
        // process.
        if (plan.report && failure.empty()) std::ofstream(folder + ".report", std::ios::binary) << plan.report();
        write_end(folder + ".end", activity, failure);
        ::_exit(0);
    }
    // The parent's copies must go too, or neither side would see the other close and the closing
    // waits would run to their limit.
    for (auto& p : pairs)
        for (int fd : p) ::close(fd);
    std::vector<MachineRun> runs(static_cast<size_t>(n));
    for (int k = 1; k <= n; ++k) {
        int status = -1;
        // The children run side by side, so waiting for them in order costs nothing. The files are
        // read only after the process has ended.
        if (pids[static_cast<size_t>(k - 1)] > 0) ::waitpid(pids[static_cast<size_t>(k - 1)], &status, 0);
        MachineRun& run = runs[static_cast<size_t>(k - 1)];
        run = read_run(plan, k, status);
        if (plan.report) run.report = ot2test::read_file(machine_folder(plan, k) + ".report");
    }
    // To compare the machines' logs after a failure: OT2_TWO_MACHINES_LOGS=folder.
    if (const char* logs = std::getenv("OT2_TWO_MACHINES_LOGS"))
        for (int k = 1; k <= n; ++k) {
            const std::string own = "/machine" + std::to_string(k);
            std::filesystem::create_directories(std::string(logs) + own);
            for (const char* name : {"/prglog.!", "/multilog.!", "/syslog.!"})
                std::filesystem::copy_file(plan.folder + own + name, std::string(logs) + own + name,
                                           std::filesystem::copy_options::overwrite_existing);
        }
    return runs;
}

std::array<MachineRun, 2> run_two_machines(const RunSpec& plan)
{
    if (plan.machines != 2) throw std::runtime_error("run_two_machines runs two machines: use run_machines");
    std::vector<MachineRun> runs = run_machines(plan);
    return {std::move(runs[0]), std::move(runs[1])};
}

// In the order in which note_day() fills DayHash::parts.
const char* const part_names[STATE_PARTS] = {"planets", "fleets", "ships", "money", "random streams", "tick count"};

// Gives, for example, "day 7: machine 2: fleets money", each machine being compared with machine
// 1. The list stays empty after the day if the full hash differs but no part does, or if one
// machine merely has fewer days.
std::string describe_difference(const std::vector<MachineRun>& runs)
{
    int day = first_difference(runs);
    if (day < 0) return "";
    std::string out = "day " + std::to_string(day) + ":";
    for (size_t m = 1; m < runs.size(); ++m)
        for (size_t i = 0; i < runs[0].days.size() && i < runs[m].days.size(); ++i) {
            const DayHash& a = runs[0].days[i];
            const DayHash& b = runs[m].days[i];
            if (a.day != day) continue;
            bool apart = false;
            for (int k = 0; k < STATE_PARTS; ++k) apart = apart || a.parts[k] != b.parts[k];
            if (!apart) continue;
            out += " machine " + std::to_string(m + 1) + ":";
            for (int k = 0; k < STATE_PARTS; ++k)
                if (a.parts[k] != b.parts[k]) out += std::string(" ") + part_names[k];
        }
    return out;
}

// Compares each machine with machine 1 and keeps the earliest day: if machine 2 parts on day 9 and
// machine 3 on day 6, the result is 6. It is -1 when all agree; `runs` must not be empty.
int first_difference(const std::vector<MachineRun>& runs)
{
    int first = -1;
    const auto& a = runs[0].days;
    for (size_t m = 1; m < runs.size(); ++m) {
        const auto& b = runs[m].days;
        int day = -1;
        for (size_t i = 0; i < a.size() && i < b.size() && day < 0; ++i)
            if (a[i].day != b[i].day || a[i].hash != b[i].hash) day = a[i].day;
        // Records that agree as far as both go still differ if one list is longer. With 5 and 3
        // records the day is that of the longer list's element 3, the first without a partner.
        if (day < 0 && a.size() != b.size()) day = (a.size() < b.size() ? b : a)[std::min(a.size(), b.size())].day;
        if (day >= 0 && (first < 0 || day < first)) first = day;
    }
    return first;
}

std::string describe_difference(const std::array<MachineRun, 2>& runs)
{
    return describe_difference(std::vector<MachineRun>(runs.begin(), runs.end()));
}

int first_difference(const std::array<MachineRun, 2>& runs)
{
    return first_difference(std::vector<MachineRun>(runs.begin(), runs.end()));
}

} // namespace twomachines
