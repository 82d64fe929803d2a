/*
 * Runs the game without its screens and measures the result. A script text is parsed into commands
 * in tick order; start_simulation sets up a new game in the program's global state, and each
 * simulation tick then queues its scripted commands, runs the shared game logic and ends with the
 * lockstep step. The two hash functions reduce that global state to one number, the shared one
 * after setting aside what belongs to this machine. Since everything lives in globals, a process
 * holds one game at a time, and start_simulation must come before the ticks.
 */
#include "gamestate/simulation.h"

#include "colony/colony_view.h"
#include "empire/spy.h"
#include "spacebattle/spacewar.h"

#include "gamestate/calendar.h"
#include "gamestate/commands.h"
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
#include "gamestate/units.h"
#include "groundbattle/grwar.h"
#include "colony/colony.h"
#include "colony/research_screen.h"
#include "empire/diplomac.h"
#include "empire/mi.h"
#include "empire/trade.h"
#include "info/tutorial.h"
#include "gamestate/research.h"
#include "gamestate/notices.h"
#include "base/routines.h"
#include "base/options.h"
#include "gamestate/selection.h"
#include "story/story.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// Raised at the start of a tick, before commands are looked up, so the first tick is 1. That is
// also the lowest tick a script may name.
int simulation_tick = 0;

namespace {

// A field's bytes from its token; the reason when the token is none.
std::vector<uint8_t> field_from_token(const std::string& token, std::string& why)
{
    std::vector<uint8_t> out;
    // The text is stored with a closing zero byte, so "s:ab" gives three bytes and a bare "s:"
    // gives one. The script is split at blanks, so such a text cannot contain a space.
    if (token.rfind("s:", 0) == 0) {
        out.assign(token.begin() + 2, token.end());
        out.push_back(0);
        return out;
    }
    if (token.rfind("x:", 0) == 0) {
        // Raw bytes in hex, for the payloads that are records (a diplomacy message).
        const std::string hex = token.substr(2);
        // The check comes before the conversion because std::stoi throws on anything that is not a
        // number. "x:0aff" gives the two bytes 0a and ff.
        if (hex.empty() || hex.size() % 2 != 0 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            why = "'" + token + "' is not an even run of hex digits";
        else
            for (size_t i = 0; i < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        return out;
    }
    // A number is a float if it has a dot or the f: prefix: "5" is stored as an int, "5.0" and
    // "f:5" as floats. Both take four bytes in the machine's own byte order.
    bool is_float = token.rfind("f:", 0) == 0 || token.find('.') != std::string::npos;
    std::string number = token.rfind("f:", 0) == 0 ? token.substr(2) : token;
    char* end = nullptr;
    out.resize(4);
    if (is_float) {
        float v = std::strtof(number.c_str(), &end);
        // strtof also accepts "inf" and "nan" and turns an overflow into infinity, so the finite
        // test is needed besides the check that the whole token was read.
        if (number.empty() || *end != 0 || !std::isfinite(v)) why = "'" + token + "' is not a finite float";
        std::memcpy(out.data(), &v, 4);
    } else {
        long v = std::strtol(number.c_str(), &end, 10);
        if (number.empty() || *end != 0 || v < INT32_MIN || v > INT32_MAX) why = "'" + token + "' is not a 32-bit int";
        int32_t i = static_cast<int32_t>(v);
        std::memcpy(out.data(), &i, 4);
    }
    return out;
}

// The fields a command row's payload names ("int32 fleet, float x"), in order.
std::vector<std::string> payload_fields(const char* payload)
{
    std::vector<std::string> out;
    std::string text = payload ? payload : "";
    // Each round takes the text up to the next comma or the end and strips leading blanks. Items
    // that are blank are dropped, and a null payload gives an empty list, meaning that no field is
    // required.
    for (size_t start = 0; start < text.size();) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        std::string item = text.substr(start, comma - start);
        size_t first = item.find_first_not_of(' ');
        if (first != std::string::npos) out.push_back(item.substr(first));
        start = comma + 1;
    }
    return out;
}

// A header number of a command line; the reason when it is none or out of its range.
bool header_number(const std::string& token, const char* what, long lo, long hi, long& value, std::string& why)
{
    char* end = nullptr;
    value = std::strtol(token.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so the end pointer must stand at the end
    // of the token; "12x" is refused rather than read as 12.
    if (token.empty() || *end != 0) {
        why = std::string(what) + " '" + token + "' is not a number";
        return false;
    }
    if (value < lo || value > hi) {
        why = std::string(what) + " " + token + " is outside " + std::to_string(lo) + ".." + std::to_string(hi);
        return false;
    }
    return true;
}

// Why a command line is refused, "" when it is sound; fills `c`.
std::string parse_command_line(const std::vector<std::string>& tokens, const CommandScript& script, ScriptedCommand& c)
{
    if (tokens.size() < 3) return "missing field: a command is <tick> <type> <empire> <field>...";
    long tick = 0, type = 0, empire = 0;
    std::string why;
    if (!header_number(tokens[0], "tick", 1, 100000000, tick, why) ||
        !header_number(tokens[1], "type", 1, 32767, type, why) ||
        !header_number(tokens[2], "empire", 0, MAX_EMPIRES, empire, why))
        return why;
    // The comparison is with the last command already in the script, so equal ticks are fine and
    // text parsed into a filled script must continue from there. run_simulation_tick relies on
    // this order, as it walks the list with a single index.
    if (!script.commands.empty() && tick < script.commands.back().tick)
        return "tick " + std::to_string(tick) + " is before tick " + std::to_string(script.commands.back().tick);
    const CommandRow* row = find_command_row(static_cast<int>(type));
    if (!row) return "unknown command type " + std::to_string(type);
    c.tick = static_cast<int>(tick);
    c.type = static_cast<int>(type);
    c.empire = static_cast<int>(empire);
    for (size_t i = 3; i < tokens.size(); ++i) {
        c.fields.push_back(field_from_token(tokens[i], why));
        // Fields are counted from 1 after the three header tokens, so token 3 is reported as field
        // 1.
        const std::string field = "field " + std::to_string(i - 2);
        if (!why.empty()) return field + ": " + why;
        if (c.fields.back().size() > 1000) return field + " is longer than 1000 bytes";
    }
    const std::vector<std::string> wanted = payload_fields(row->payload);
    // Only the number of fields is compared with the command table. Extra fields pass, and a
    // field's type is not checked against the one the payload names.
    if (c.fields.size() < wanted.size())
        return "missing field " + std::to_string(c.fields.size() + 1) + " (" + wanted[c.fields.size()] + ") of " +
               row->name + " (type " + std::to_string(type) + ")";
    return {};
}

template <class T>
void mix(uint64_t& h, const T* data, size_t count)
{
    // Hashes the raw bytes of the elements, padding included, so equal values hash alike only if
    // their memory is laid out and filled alike. `count` is in elements, not bytes.
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    for (size_t i = 0; i < sizeof(T) * count; ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
}

} // namespace

bool parse_command_script(const std::string& text, CommandScript& script, std::string& error)
{
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        size_t hash = line.find('#');
        // Everything from the first # is dropped, even inside a text field. A line left without
        // words is skipped but still counted, so error messages give the line as an editor shows
        // it.
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string token;
        std::vector<std::string> tokens;
        while (words >> token) tokens.push_back(token);
        if (tokens.empty()) continue;
        ScriptedCommand c;
        if (std::string why = parse_command_line(tokens, script, c); !why.empty()) {
            // Parsing stops here, and the commands of the earlier lines stay in the script. A
            // caller that wants all or nothing must discard it.
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        script.commands.push_back(std::move(c));
    }
    return true;
}

bool load_command_script(const char* path, CommandScript& script, std::string& error)
{
    // Binary mode leaves carriage returns in the text; the split into words treats them as blanks,
    // so both kinds of line ending work.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::string("cannot read ") + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return parse_command_script(text.str(), script, error);
}

void start_simulation(const SimulationSetup& setup)
{
    multiplayer_game = 0;
    EN = 1;
    ProgramPlayers = MAX_PLAYER_EMPIRES;
    ProgramPlayers2 = MAX_PLAYER_EMPIRES;
    for (int e = 1; e <= MAX_EMPIRES; ++e) {
        // Empire 1 is the local one and gets 1, all others 2. PlayerFaj repeats in a cycle: the
        // first empire after MAX_PLAYER_EMPIRES starts again at 1.
        PlayerKi[e] = e == EN ? 1 : 2;
        PlayerFaj[e] = static_cast<uint8_t>((e - 1) % MAX_PLAYER_EMPIRES + 1);
    }
    // The human is counted in `players`, so the default of 4 leaves 3 computer players.
    HanyGepiJatekos = setup.players - 1;
    StartMode = setup.start_mode;
    StartTechLevel = setup.tech_level;
    PlanetCountSetting = setup.planets;
    StartMoneySetting = 50000;
    autosave_enabled = 0; // a headless run writes no save slots
    prepare_new_game(setup.seed, GAME_CUSTOM, 0, 2);
    SingleStartGame();
    simulation_tick = 0;
}

TickView (*tick_view_hook)() = nullptr;
uint8_t game_just_loaded = 0;

bool computer_players_run() { return !ai_disabled || multiplayer_game; }

void run_game_logic_tick()
{
    // Without a hook the default view shows no screen, so only the headless battle viewer can make
    // a tick count as watching a battle.
    TickView view = tick_view_hook ? tick_view_hook() : TickView{};
    // Battles without the battle screen are watched as if it were shown.
    bool battle_view = view.battle_screen || (battle_viewer_headless && any_space_battle_active()) ||
                       (view.colony_screen && is_ground_battle_running(view.colony_planet) == 1);
    // A network game never takes this branch: what one player looks at must not stop the world
    // that all machines share.
    if (battle_view && !multiplayer_game) {
        // The world stands still except the battle.
        if (view.colony_screen) simulate_all_colonies();
        update_colony_battle_flags();
    } else {
        advance_game_date();
        // The steps inside run only when this call reports a new day; those after the block run on
        // every tick that is not held by a battle.
        if (autosave_on_new_day()) {
            // True on days 1, 7, 13, 19, 25 and 31 of the month.
            if (game_day_of_month() % 6 == 1) simulate_colony(1, 0);
            update_empire_strengths();
            if (computer_players_run()) run_ai_players();
            process_spies();
            computer_diplomacy_tick();
        }
        update_trade_market();
        update_info_per_tick();
        update_research();
        tick_story_counters();
        update_messages_per_tick();
        cancel_invalid_offers();
        designer_frame_noop();
        simulate_all_colonies();
        step_galaxy_tick();
        check_victory();
    }
    // Ground battles and colony caches rest only while a single player watches a space battle away
    // from the colony screen. On the colony screen they must go on, since the ground battle
    // watched there is stepped here.
    if (!(battle_view && !view.colony_screen && !multiplayer_game)) {
        tick_ground_battles();
        tick_colony_caches();
    }
    step_space_battles();
    // Cleared last, so every step of the first tick after loading can still see the flag.
    game_just_loaded = 0;
}

void run_simulation_tick(CommandScript* script)
{
    ++simulation_tick;
    if (script)
        for (; script->next < script->commands.size() && script->commands[script->next].tick <= simulation_tick;
             ++script->next) {
            const ScriptedCommand& c = script->commands[script->next];
            // Commands of ticks already past are stepped over without being run, as happens when a
            // script is first handed over in mid-game. With commands at ticks 3, 3 and 10, tick 3
            // takes two and the index then rests on the third until tick 10.
            if (c.tick < simulation_tick) continue;
            // Encoded as a command of this machine's buffer under the empire the script names.
            std::vector<uint8_t> bytes;
            // Writes the low byte first: 300 becomes 2c 01.
            auto put16 = [&bytes](int v) {
                bytes.push_back(static_cast<uint8_t>(v & 0xff));
                bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
            };
            // The record is type, empire, each field with its length in front, and a zero length
            // as the end mark. A command with one int field takes 2 + 2 + 2 + 4 + 2 = 12 bytes.
            // The parser yields no empty field, so the end mark cannot be mistaken for one.
            put16(c.type);
            put16(c.empire);
            for (const auto& f : c.fields) {
                put16(static_cast<int>(f.size()));
                bytes.insert(bytes.end(), f.begin(), f.end());
            }
            put16(0);
            // A command that would push the tick's buffer past MAX_TICK_DATA is left out without
            // an error, and the script moves on to the next one.
            if (new_data.osszhossz + static_cast<int>(bytes.size()) <= MAX_TICK_DATA)
                append_to_send_buffer(static_cast<int>(bytes.size()), bytes.data());
        }
    run_game_logic_tick();
    send_synch_request();
    run_lockstep_step();
}

void run_simulation_ticks(int ticks, CommandScript* script)
{
    for (int i = 0; i < ticks; ++i) run_simulation_tick(script);
}

uint64_t game_state_hash()
{
    uint64_t h = 1469598103934665603ull;
    // One buffer for every hash, as for the backup: a stream grown anew each time costs more
    // than hashing it (the fuzzers hash after every input).
    static std::vector<uint8_t> stream;
    // The buffer is lent to the stream and taken back before end_stream(), so its memory is used
    // again by the next hash. Being static, it allows only one hash at a time.
    begin_stream_look_into(true, std::move(stream));
    bool saved = LoadSaveVariables(2);
    stream = take_stream_saved_bytes();
    end_stream();
    // If saving fails, the stream is left out and the hash covers the tables below alone.
    if (saved) mix(h, stream.data(), stream.size());
    // The tables the stream does not carry yet.
    mix(h, &HanyBolygo, 1);
    mix(h, Bolygok, static_cast<size_t>(HanyBolygo) + 1);
    mix(h, &FleetCount, 1);
    // Fleets, ships and units count from 1, so slot 0 is skipped; the planet table above is hashed
    // with its slot 0.
    if (FleetCount > 0) mix(h, Flottak + 1, static_cast<size_t>(FleetCount));
    mix(h, &ShipCount, 1);
    if (ShipCount > 0) mix(h, ShipList + 1, static_cast<size_t>(ShipCount));
    mix(h, &TankokCount, 1);
    mix(h, Tankok + 1, static_cast<size_t>(TankokCount));
    for (int e = 1; e <= MAX_EMPIRES; ++e) mix(h, &empire_money[e].money_balance, 1);
    mix(h, &GameTime, 1);
    mix(h, RandomStreams, RANDOM_STREAM_COUNT);
    return h;
}

namespace {
// The saved values of the screens that are this machine's own view (the colony camera and
// cursor item): set aside around the hash, put back after it.
void set_aside_local_screen_state(bool aside)
{
    if (aside) {
        stash_local_colony_state();
        stash_local_research_selection();
    } else {
        // Put back in the reverse order of setting aside.
        restore_local_research_selection();
        restore_local_colony_state();
    }
}
} // namespace

uint64_t shared_state_hash()
{
    // The stream carries what is this machine's own: the local empire, and the messages, log
    // and status lines shown to its player, its spy reports, the story's messages and the
    // information screen's view. Set them aside.
    int32_t local = EN, queue = message_queue_count, log = message_log_count, reports = KemHanyBeszolas;
    char status_lines[sizeof StatusLines];
    int status_colours[sizeof StatusLineColours / sizeof StatusLineColours[0]];
    std::memcpy(status_lines, StatusLines, sizeof status_lines);
    std::memcpy(status_colours, StatusLineColours, sizeof status_colours);
    std::memset(StatusLines, 0, sizeof StatusLines);
    std::memset(StatusLineColours, 0, sizeof StatusLineColours);
    // From here until the restore below the globals do not describe a playable game, so nothing
    // but the hash may run in between.
    EN = 0;
    message_queue_count = 0;
    message_log_count = 0;
    KemHanyBeszolas = 0;
    set_aside_local_diplomacy(true);
    set_aside_local_messages(true);
    set_aside_local_info_view(true);
    stash_local_star_map_state();
    set_aside_local_screen_state(true);
    uint64_t h = game_state_hash();
    // Each group is restored in the opposite order to the one it was set aside in, with this
    // machine's own values back in place before the function returns.
    set_aside_local_screen_state(false);
    restore_local_star_map_state();
    set_aside_local_info_view(false);
    set_aside_local_messages(false);
    set_aside_local_diplomacy(false);
    EN = local;
    message_queue_count = queue;
    message_log_count = log;
    KemHanyBeszolas = reports;
    std::memcpy(StatusLines, status_lines, sizeof status_lines);
    std::memcpy(StatusLineColours, status_colours, sizeof status_colours);
    // These are added to the hash by hand because the galaxy step depends on them. Sizes are
    // worked out from the whole arrays, so unused entries count too and must be equal on all
    // machines.
    mix(h, &GameTickCount, 1);
    mix(h, &IdoSpeed, 1);
    mix(h, &Nehezseg, 1);
    mix(h, PlanetProductionFleet, sizeof PlanetProductionFleet / sizeof PlanetProductionFleet[0]);
    mix(h, &WarDelay[0][0], sizeof WarDelay / sizeof WarDelay[0][0]);
    mix(h, &WormholeCount, 1);
    mix(h, Wormholes, sizeof Wormholes / sizeof Wormholes[0]);
    return h;
}
