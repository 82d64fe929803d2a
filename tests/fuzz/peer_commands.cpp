// Star map, network-game and research commands from a peer (2-8, 20-29, 1020-1029, 2000,
// 41-43, the colony and design commands whose numbers a peer once used to crash a machine,
// and the ground battle orders 32, 34-37, 301-305) on a small live network game of two human
// players. Each tick of commands runs on both machines, the host and the client, each with its
// own local settings, from the same state; their shared state must come out alike. A divergence
// ends the run as a crash does: the two machines would play on in different games.
#include "small_game_support.h"
#include "gamestate/commands.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/units.h"
#include "groundbattle/grwar.h"
#include "gamestate/save.h"
#include "gamestate/simulation.h"
#include "base/routines.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

const int command_types[] = {2,  3,  4,  5,    6,    7,    8,    20,   21,   22,   23,   24,   25,   26,   27,   28,
                             29, 41, 42, 43,   1020, 1021, 1022, 1023, 1024, 1025, 1026, 1027, 1028, 1029, 2000, 36,
                             52, 53};
// Inputs that begin with "GRND" give ground battle orders instead (the selector picks from this
// list), so that the seeds made before them keep their meaning.
const int ground_command_types[] = {32, 34, 35, 36, 37, 301, 302, 303, 304, 305};
constexpr char GROUND_MAGIC[4] = {'G', 'R', 'N', 'D'};
constexpr int TEXT_FIELD = -1;

// The field sizes of a type's payload as its row in the command table names them; a type
// without a row takes none.
std::vector<int> payload_of(int type)
{
    std::vector<int> sizes;
    const CommandRow* row = find_command_row(type);
    if (!row) return sizes;
    std::string payload = row->payload;
    for (size_t at = 0; at < payload.size();) {
        size_t end = payload.find(", ", at);
        if (end == std::string::npos) end = payload.size();
        std::string field = payload.substr(at, end - at);
        if (field.rfind("int32", 0) == 0 || field.rfind("float", 0) == 0)
            sizes.push_back(4);
        else if (field.rfind("bytes", 0) == 0)
            sizes.push_back(std::atoi(field.c_str() + 5));
        else if (field.rfind("text", 0) == 0)
            sizes.push_back(TEXT_FIELD);
        else
            std::abort(); // a payload word this target does not know: teach it
        at = end + 2;
    }
    return sizes;
}

// The tick's commands from the input, in pieces: a type selector, an empire byte, then the
// type's fields from the bytes (a text field: a length byte, then the text). The empire
// byte's two high bits damage the shape: the last field left out, or one field too many.
template <size_t N>
std::vector<uint8_t> commands_from(const uint8_t* data, size_t size, const int (&types)[N])
{
    static std::vector<std::vector<int>> payloads;
    if (payloads.empty())
        for (int type : types) payloads.push_back(payload_of(type));
    std::vector<uint8_t> tick;
    auto put16 = [&tick](int v) {
        tick.push_back(static_cast<uint8_t>(v & 0xff));
        tick.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
    };
    auto put_field = [&](const uint8_t* bytes, size_t n) {
        put16(static_cast<int>(n));
        tick.insert(tick.end(), bytes, bytes + n);
    };
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t which = data[at] % N;
        const uint8_t empire_byte = data[at + 1];
        at += 2;
        std::vector<int> fields = payloads[which];
        if ((empire_byte & 0x80) && !fields.empty()) fields.pop_back();
        if (empire_byte & 0x40) fields.push_back(4);
        bool whole = true;
        size_t start = tick.size();
        put16(types[which]);
        put16((empire_byte & 0x3f) % (MAX_EMPIRES + 1));
        for (int n : fields) {
            if (n == TEXT_FIELD) {
                if (at >= size) {
                    whole = false;
                    break;
                }
                n = data[at++];
            }
            if (n == 0 || at + static_cast<size_t>(n) > size) {
                whole = false;
                break;
            }
            put_field(data + at, static_cast<size_t>(n));
            at += static_cast<size_t>(n);
        }
        if (!whole) {
            tick.resize(start);
            break;
        }
        put16(0);
    }
    return tick;
}

// The state the lobby leaves on a machine of a two-player network game: the host plays
// empire 1, the client empire 4. Each machine's own settings differ, as two players'
// computers do.
constexpr int HOST_EMPIRE = 1, CLIENT_EMPIRE = 4;

void become_machine(bool host)
{
    multiplayer_game = 1;
    EN = host ? HOST_EMPIRE : CLIENT_EMPIRE;
    SuperVisor = host ? 1 : 0;
    ServerBirodalom = HOST_EMPIRE;
    ProgramMachines = 2;
    for (int e = 0; e <= MAX_PLAYER_EMPIRES; ++e) PlayerHanyasKliens[e] = -2;
    PlayerHanyasKliens[HOST_EMPIRE] = 0;
    PlayerHanyasKliens[CLIENT_EMPIRE] = 1;
    config_strings.count = 1;
    config_strings.names[0] = "Difficulty";
    config_strings.values[0] = host ? "1" : "4";
    init_scenedit = host ? 0 : 1;
    ai_disabled = host ? 0 : 1;
    new_data.osszhossz = 0;
    new_data.data.clear();
}

std::vector<uint8_t> game;
uint64_t game_hash = 0;

uint64_t run_on_machine(bool host, const std::vector<uint8_t>& tick)
{
    restore_game_state(game);
    become_machine(host);
    static const bool check = std::getenv("OT2_FUZZ_CHECK_RESET") != nullptr;
    if (check && shared_state_hash() != game_hash) {
        std::fprintf(stderr, "fuzz: the %s does not start from the game's state\n", host ? "host" : "client");
        std::abort();
    }
    fuzz_support::run_command_tick(tick, Multi_ido, [] {
        for (CommandHandler handler : lockstep_command_handlers)
            if (handler) handler();
        MultiGetFinished();
    });
    run_game_logic_tick();
    return shared_state_hash();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        fuzz_support::start_small_game();
        // A few days in: fleets under way, colonies grown, research begun.
        run_simulation_ticks(200, nullptr);
        PlayerKi[CLIENT_EMPIRE] = 1;
        // Ground units on both players' first planets, for the ground orders to name.
        for (int e : {HOST_EMPIRE, CLIENT_EMPIRE})
            for (int p = 1; p <= HanyBolygo; ++p)
                if (Bolygok[p].pTulaj == e) {
                    TankNew(-p, SAMPLE_TANK_DESIGN, 3);
                    break;
                }
        become_machine(true);
        game = backup_game_state();
        game_hash = shared_state_hash();
        return true;
    }();
    (void)ready;
    if (size > 4000) return 0;
    const bool ground = size >= sizeof GROUND_MAGIC && std::memcmp(data, GROUND_MAGIC, sizeof GROUND_MAGIC) == 0;
    std::vector<uint8_t> tick = ground ? commands_from(data + sizeof GROUND_MAGIC, size - sizeof GROUND_MAGIC,
                                                       ground_command_types)
                                       : commands_from(data, size, command_types);
    if (!validate_command_data(tick.data(), static_cast<int>(tick.size()), 0, Multi_ido)) return 0;
    const uint64_t host = run_on_machine(true, tick);
    const uint64_t client = run_on_machine(false, tick);
    if (host != client) {
        std::fprintf(stderr, "fuzz: the two machines part: host %016" PRIx64 ", client %016" PRIx64 "\n", host, client);
        std::abort();
    }
    return 0;
}
