// The game-state stream: every piece of the shared state in one fixed order of blocks.
// Blocks of subsystems that keep no state yet are carried with their sizes (zeros when
// saving, read and checked when loading) so the stream keeps its shape; each subsystem
// takes its blocks over when it is built.
#include "gamestate/save.h"

#include "gamestate/calendar.h"
#include "gamestate/galaxy.h"
#include "gamestate/infos.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/random.h"
#include "gamestate/scenario.h"
#include "shell/main.h"
#include "shell/routines.h"
#include "shell/topbar.h"
#include "story/story.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct StreamAbort {};

int stream_mode = 0;

bool loading() { return stream_mode == LOAD_MODE; }

void block(void* p, int n)
{
    if (!serialise_block(p, n, stream_mode)) throw StreamAbort{};
}

template <class T>
void value(T& v)
{
    block(&v, static_cast<int>(sizeof v));
}

// A block that no built subsystem owns yet: zeros out, checked and dropped in.
void carried(int64_t n)
{
    if (n <= 0) return;
    if (loading() && static_cast<uint64_t>(n) > stream_bytes_left()) {
        fail_stream("block of %lld bytes runs past the end", static_cast<long long>(n));
        throw StreamAbort{};
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(n), 0);
    block(bytes.data(), static_cast<int>(n));
}

// A count read from the stream, checked against its table before anything is sized by it:
// 0..max, and the elements it announces (of `element` bytes each, plus `extra` elements)
// must fit in what is left of the stream.
void checked_count(int32_t& n, int max, int64_t element, int extra, const char* what)
{
    value(n);
    if (!loading()) return;
    if (n < 0 || n > max) {
        fail_stream("%s count %d outside 0..%d", what, n, max);
        throw StreamAbort{};
    }
    if ((static_cast<int64_t>(n) + extra) * element > static_cast<int64_t>(stream_bytes_left())) {
        fail_stream("%s count %d larger than the rest of the stream", what, n);
        throw StreamAbort{};
    }
}

// A counted list that no built subsystem owns yet: count, then (count + extra) elements.
void carried_list(int element, int extra, int max, const char* what)
{
    int32_t n = 0;
    checked_count(n, max, element, extra, what);
    carried(static_cast<int64_t>(n + extra) * element);
}

// A list of {key, value} pairs written as two 4-byte blocks each.
void carried_pairs(int max, const char* what)
{
    int32_t n = 0;
    checked_count(n, max, 8, 0, what);
    for (int i = 0; i < n; ++i) {
        carried(4);
        carried(4);
    }
}

// A text as its length and its bytes.
void carried_text(const char* what)
{
    int32_t n = 0;
    checked_count(n, 65536, 1, 0, what);
    carried(n);
}

// A table of per-owner counts followed by one list per owner 1..owners of (count + extra)
// elements.
void carried_counted_lists(int owners, int count_slots, int element, int extra, int max, const char* what)
{
    std::vector<int32_t> counts(static_cast<size_t>(count_slots), 0);
    block(counts.data(), count_slots * 4);
    int64_t total = 0;
    for (int o = 1; o <= owners; ++o) {
        int32_t n = counts[static_cast<size_t>(o)];
        if (n < 0 || n > max) {
            fail_stream("%s count %d of %d outside 0..%d", what, n, o, max);
            throw StreamAbort{};
        }
        total += static_cast<int64_t>(n + extra) * element;
    }
    if (loading() && total > static_cast<int64_t>(stream_bytes_left())) {
        fail_stream("%s lists larger than the rest of the stream", what);
        throw StreamAbort{};
    }
    for (int o = 1; o <= owners; ++o) carried(static_cast<int64_t>(counts[static_cast<size_t>(o)] + extra) * element);
}

// A text as its length and its bytes.
void text_block(std::string& text, const char* what)
{
    int32_t n = static_cast<int32_t>(text.size());
    checked_count(n, 65536, 1, 0, what);
    if (loading()) text.assign(static_cast<size_t>(n), '\0');
    block(text.data(), n);
}

void game_info_blocks()
{
    int32_t n = GameInfoMut;
    checked_count(n, GameInfoAlloc < GAME_INFO_CAPACITY ? GameInfoAlloc : GAME_INFO_CAPACITY, 12, 0, "game info");
    for (int i = 0; i < n; ++i) {
        ActiveGameInfo& info = active_game_infos[i];
        text_block(info.text, "game info text");
        value(info.definition);
        value(info.value);
        if (loading() && (info.definition < 0 || info.definition >= GAME_INFO_CAPACITY)) {
            fail_stream("game info definition %d outside 0..%d", info.definition, GAME_INFO_CAPACITY - 1);
            throw StreamAbort{};
        }
    }
    if (loading()) {
        for (int i = n; i < GameInfoMut && i < GAME_INFO_CAPACITY; ++i) active_game_infos[i] = ActiveGameInfo{};
        GameInfoMut = n;
    }
}

// The money table is kept per empire; the stream holds it per field over all empires.
void money_blocks()
{
    double balance[19];
    for (int e = 0; e < 19; ++e) balance[e] = empire_money[e].money_balance;
    value(balance);
    if (loading())
        for (int e = 0; e < 19; ++e) empire_money[e].money_balance = balance[e];
    using Row = double[MONEY_AREAS + 1];
    Row EmpireMoney::*tables[] = {&EmpireMoney::money_accounts, &EmpireMoney::money_reserved,
                                  &EmpireMoney::money_sliders, &EmpireMoney::money_shares};
    for (Row EmpireMoney::*t : tables) {
        double all[19][MONEY_AREAS + 1];
        static_assert(sizeof all == 912);
        for (int e = 0; e < 19; ++e) std::memcpy(all[e], empire_money[e].*t, sizeof all[e]);
        value(all);
        if (loading())
            for (int e = 0; e < 19; ++e) std::memcpy(empire_money[e].*t, all[e], sizeof all[e]);
    }
}

void stream_body()
{
    int32_t version = SAVE_VERSION;
    value(version);
    if (loading() && (version > SAVE_VERSION || version < SAVE_VERSION_OLDEST)) {
        fail_stream("Save game version mismatch! %d instead of %d", version, SAVE_VERSION);
        throw StreamAbort{};
    }
    save_stream_version = version;
    const int v = version;

    // 2. calendar and rules
    value(game_year);
    value(game_month);
    value(game_day);
    value(GameTime);
    value(last_day_seen);
    value(Nehezseg);
    carried(4); // date_advance_count
    if (v >= 92) carried(4 + 30); // ScoreStartTime, ScoreScenario

    // 3. snapshot only
    if (MPSAVE) {
        value(Multi_ido);
        value(MultiSpeed);
    }

    // 4. diplomacy module (serialises itself; no state yet)
    // 5. rule flags
    value(diplomacy_allowed);
    value(trade_allowed);
    value(espionage_allowed);
    // 6. information screen and star log (serialise themselves; no state yet)
    // 7. information screen values
    if (v >= 98) carried(72);
    // 8. research screen blocks (serialise themselves; no state yet)

    // 9. messages
    carried(13600);
    if (v >= 99) carried(400);
    else if (v >= 91) carried(4);
    carried(8400);
    static const int message_screen[22] = {4, 4, 4, 4, 1, 4, 4, 4, 4, 4, 4, 1, 4, 4, 4, 4, 4, 4, 4, 80, 4, 4};
    for (int n : message_screen) carried(n);

    // 10. message line queue and log
    {
        int32_t queue = 0, log = 0;
        checked_count(queue, 1000, 64, 1, "message queue");
        checked_count(log, 1000, 64, 1, "message log");
        carried(static_cast<int64_t>(queue + 1) * 64);
        carried(static_cast<int64_t>(log + 1) * 64);
    }

    // 11. story key lists
    carried_pairs(100000, "active story");
    carried_pairs(100000, "finished story");
    if (v >= 93) carried_pairs(100000, "pending story start");
    if (v >= 104) carried_pairs(100000, "viewed message");

    // 12. story state
    carried_list(12, 0, 100000, "story record");
    carried(4);
    carried(296);
    carried(4); // CAMP
    carried(4);
    for (int i = 0; i < 4; ++i) carried_list(8, 1, 100000, "story list");
    carried(4);

    // 13. star map status lines
    for (int i = 0; i < 8; ++i) {
        carried_text("status line");
        carried(4);
    }
    carried(8);

    // 14. active game infos
    game_info_blocks();

    // 15. local empire; a snapshot carries its receiver's
    {
        int32_t empire = MPSAVE && !loading() ? snapshot_receiver : EN;
        value(empire);
        if (loading()) EN = empire;
    }

    // 16. money
    money_blocks();

    // 17. game settings
    carried(4 * 2); // ProgramMode, ProgramDifficulty
    value(ProgramSebesseg);
    value(ProgramPlayers);
    carried(4); // ProgramPlayers2
    value(ProgramMachines);
    carried(4); // ProgramGalaxyShape
    static_assert(sizeof PlayerKi == 19);
    value(PlayerKi);
    carried(19 + 209); // PlayerFaj, player names

    // 18. empire standings
    carried(76 + 76 + 76 + 19 + 76 + 361 + 1444 + 76 + 4 + 4);
    static_assert(sizeof RandomStreams == 84);
    value(RandomStreams);
    carried(6 * 76);

    // 19. spies
    carried_list(48, 1, 100000, "spy");
    carried_counted_lists(8, 9, 76, 1, 100000, "player spy");
    carried(3 * 36 + 7236 + 36 + 36 + 864);

    // 20. fleets
    carried_list(128, 1, 1000000, "fleet");
    carried(76);

    // 21. ships and units
    carried_list(6, 1, 10000000, "ship");
    carried_list(8, 1, 1000, "unit");
    carried(76 + 76);

    // 22. wormholes
    carried_list(0, 0, 6, "wormhole");
    carried(168);

    // 23. waypoints
    {
        int32_t n = 0;
        checked_count(n, 10000000, 12, 1, "waypoint");
        if (n != 0) carried(static_cast<int64_t>(n + 1) * 12);
    }

    // 24. planets
    {
        int32_t planets = 0, planets2 = 0;
        checked_count(planets, 200, 392, 1, "planet");
        value(planets2);
        carried(static_cast<int64_t>(planets + 1) * 392);
        for (int t = 1; t <= 7; ++t) {
            if (t == 5 && v < 89) continue;
            if (t == 7 && v < 94) continue;
            carried(804);
        }
    }

    // 25. star map view
    carried(9 * 4);

    // 26. inventions
    for (int i = 1; i <= 192; ++i) carried(19 + 76 + 19 + 4 * 4);
    carried(81);

    // 27. research
    carried(19 + 76 + 3 * 4 + 304 + 304);

    // 28. designs
    carried(4 + 4);
    carried_counted_lists(18, 19, 132, 1, 100000, "design");

    // 29. trade
    carried_list(132, 0, 100000, "market design");
    carried_counted_lists(18, 19, 152, 0, 100000, "trade offer");
    carried(4);

    // 30. planet buildings
    carried(4);
    carried(804 + 804);
    carried_counted_lists(200, 201, 32, 1, 100000, "building capacity");

    // 31. ground battles (each object serialises itself; no state yet)

    // 32. colony and planet surface views
    carried(5 * 4);

    // 33. computer players and relations
    carried(13718);
    if (v >= 88) carried(324);
    carried(950 + 950 + 1900 + 76 + 76 + 8379 + 1 + 19 + 3 * 76);
    if (v >= 103) carried(76);
    if (v >= 97) carried(7524 + 76 + 76);
}

} // namespace

bool LoadSaveVariables(int mode)
{
    multi_log("LoadSaveVariables (LoadSaveMode=%d) MPSAVE=%d", mode, MPSAVE);
    LoadSaveMode = mode;
    stream_mode = mode;
    save_stream_version = SAVE_VERSION;
    bool ok = true;
    try {
        stream_body();
    } catch (const StreamAbort&) {
        ok = false;
    }
    if (stream_failed()) ok = false;
    return ok;
}

void fill_save_header(SaveSlotHeader& h)
{
    h.year = game_year;
    h.month = game_month;
    h.day = game_day;
    h.game_time = GameTime;
    h.last_day = last_day_seen;
    h.empire = EN;
    h.campaign = 0; // the campaign number belongs to the story engine, not built yet
}

int32_t current_local_empire() { return EN; }

void begin_game_state_transfer()
{
    screen_transition_active = 1; // holds the game tick
    MPSAVE = 0;
}

void end_game_state_transfer()
{
    // The time spent here must not become a burst of ticks.
    resync_game_clock();
    screen_transition_active = 0;
}

void after_game_saved(int slot, const char* name)
{
    if (!init_savescenario) return;
    char path[64];
    std::snprintf(path, sizeof path, "saves/scen%d.txt", slot);
    write_scenario_file(path, name ? name : "");
}

void report_failed_save() { add_log_message("Failed to save game!", 1, 1, 1); }
