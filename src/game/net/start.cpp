/*
 * Takes a network game from the lobby's start button into play, for the host, a client and a
 * machine joining a running game. The host announces the start, waits until every human empire has
 * acknowledged it, then sends a seed from which each machine builds the galaxy itself. A joiner
 * builds from the seed too, then lays the host's packed state over the result. On the host
 * StartNowStarting spans announcement to start, so a second press cannot begin another one.
 */
#include "net/start.h"

#include "empire/diplomac.h"
#include "gamestate/calendar.h"
#include "gamestate/commands.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/newgame.h"
#include "gamestate/notices.h"
#include "gamestate/planets.h"
#include "gamestate/save.h"
#include "gamestate/selection.h"
#include "info/messages.h"
#include "net/lobby.h"
#include "net/session.h"
#include "platform/crt_random.h"
#include "platform/sock1.h"
#include "base/routines.h"
#include "base/screen_state.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

uint8_t YouAreReadyToJoin = 0;
int32_t not_ready_flash = 0;
int32_t lobby_story = 0;
// Zero or more fixes the seed of the next hosted game; a negative value lets host_start_step draw
// one.
int32_t host_start_seed = -1;
// May stay null; otherwise it is called after the screen has switched, with true for a join and
// false for a common start.
void (*net_game_started_hook)(bool joined) = nullptr;

namespace {

// Clamped because the loops use it as the last index into per-empire tables.
int player_count() { return std::clamp<int>(ProgramPlayers, 0, MAX_PLAYER_EMPIRES); }

void switch_to_start_screen()
{
    // Without a configured value screen 2 is entered; text that is no number gives 0.
    int screen = std::atoi(get_config_string(config_strings, "startscreen", "2").c_str());
    switch_screen_now(screen);
}

// Every machine builds the same galaxy from the seed, at difficulty 1 whatever the lobby said.
void prepare_network_game(int32_t seed)
{
    ProgramPlayers2 = ProgramPlayers;
    prepare_new_game(seed, GAME_MULTIPLAYER, 0, 1);
}

void game_started(bool joined)
{
    if (net_game_started_hook) net_game_started_hook(joined);
}

} // namespace

void press_start_button()
{
    multi_log("Pressed the start game, SuperVisor %d, StartRejoinMode %d, StartNowStarting %d, YouAreReadyToJoin %d",
              SuperVisor, StartRejoinMode, StartNowStarting, YouAreReadyToJoin);
    // A client's press only reports that it is ready, and only once while YouAreReadyToJoin stays
    // set.
    if (!SuperVisor) {
        if (YouAreReadyToJoin) return;
        YouAreReadyToJoin = 1;
        multi_log("I'm ready to join! %d", StartRejoinMode);
        int32_t zero = 0;
        Newgame_send(StartRejoinMode ? LOBBY_JOIN_ACCEPTED : LOBBY_JOIN_READY, my_client_id(), 4, &zero, -1);
        return;
    }
    if (StartRejoinMode) return;
    if (StartNowStarting) {
        multi_log("Can't start game, StartNowStarting set");
        return;
    }
    // The host's press is its own ready mark; without it the host's empire would hold all_ready
    // false.
    if (EN >= 1 && EN <= MAX_PLAYER_EMPIRES) ready_marks[EN] = 1;
    bool all_ready = true;
    int participants = 0;
    for (int i = 1; i <= MAX_PLAYER_EMPIRES; ++i) {
        if (PlayerKi[i] == 1 && !ready_marks[i]) all_ready = false;
        // Empires that merely exist count as well: one human and one BirodalomEl empire make 2,
        // enough to start.
        if (PlayerKi[i] == 1 || BirodalomEl[i]) ++participants;
    }
    if (participants <= 1) {
        multi_log("Server cannot start the game alone");
        return;
    }
    if (!all_ready) {
        multi_log("START failed");
        for (int i = 1; i <= MAX_PLAYER_EMPIRES; ++i)
            multi_log("PlayerKi[%d]=%d, ready %d", i, PlayerKi[i], ready_marks[i]);
        // Runs down by one with each count_down_ack_wait call, so it lasts 100 calls.
        not_ready_flash = 100;
        return;
    }
    game_log("start ikon");
    game_log("   %d", EN);
    multi_log("START!!! by %d", EN);
    StartNowStarting = 1;
    send_lobby_settings();
    const uint8_t nothing[2] = {};
    Newgame_send(LOBBY_START_COMING, 0, sizeof nothing, nothing, -1);
    std::fill(std::begin(start_acks), std::end(start_acks), 0);
    // The host marks itself, since host_start_step waits for every human empire, its own included.
    if (EN >= 1 && EN <= MAX_PLAYER_EMPIRES) start_acks[EN] = 1;
}

void count_down_ack_wait()
{
    if (not_ready_flash > 0) --not_ready_flash;
}

// Meant to be called again and again: it returns at once until all marks are in, then starts the
// game in a single pass. An empire whose PlayerKi is no longer 1 is not waited for.
void host_start_step()
{
    if (!multiplayer_game || !SuperVisor || !StartNowStarting) return;
    bool answered = true;
    for (int i = 1; i <= player_count(); ++i)
        if (PlayerKi[i] == 1 && !start_acks[i]) answered = false;
    game_log("visszajelzesre varas");
    game_log("   %d", EN);
    if (!answered) return;
    game_log("mindenki visszajelzett");
    game_log("   %d", EN);
    platform::crt_srand(static_cast<uint32_t>(std::time(nullptr)));
    // The remainder keeps a drawn seed within 0 to 32766; a draw of 32767 becomes 0.
    lobby_start_seed = host_start_seed >= 0 ? host_start_seed : platform::crt_rand() % 32767;
    send_lobby_settings();
    Newgame_send(LOBBY_START, 0, 4, &lobby_start_seed, -1);
    MultiStartGame(false);
    set_game_speed(3);
    prepare_network_game(lobby_start_seed);
    if (lobby_story != 0) {
        int32_t story = lobby_story;
        Multi_Send(CMD_STORY_START, EN, {cmd_field(story)});
    }
    switch_to_start_screen();
    game_started(false);
    game_log("mindenki visszajelzett 2");
    game_log("   %d", EN);
    // From here on further calls stop at the first test, so the game starts once.
    StartNowStarting = 0;
}

// The answer carries the empire number because the host keeps its marks by empire, not by client.
void answer_start_coming()
{
    game_log("start lesz");
    game_log("   %d", EN);
    StartNowStarting = 1;
    int32_t empire = EN;
    Newgame_send(LOBBY_START_ACK, my_client_id(), 4, &empire, -1);
}

// The client's side of host_start_step: only the seed arrives, so both must pass the same value to
// prepare_network_game.
void start_from_seed(int32_t seed)
{
    lobby_start_seed = seed;
    lobby_start_received = 1;
    game_log("START!");
    game_log("   %d", EN);
    prepare_network_game(seed);
    switch_to_start_screen();
    MultiStartGame(false);
    set_game_speed(3);
    game_started(false);
    game_log("START 2!");
    game_log("   %d", EN);
}

void send_game_state_to_joining_client()
{
    int slot = MultiPlayer_ClientJoinNo;
    // A join released meanwhile (its player gone or dropped) leaves nothing to send: logged,
    // never fatal, so the game goes on without it.
    if (!SuperVisor || slot < 1 || slot > MAX_PLAYER_EMPIRES) {
        multi_log("send_game_state_to_joining_client: no join under way (%d)", slot);
        MultiPlayer_ClientJoinNo = 0;
        return;
    }
    // The snapshot is taken at the join tick, before its commands run: it holds the join.
    take_in_joining_player(slot);
    game_log("Player ready to join game: %d", slot);
    std::vector<uint8_t> block = pack_game_state(slot);
    // The state goes to the joiner's client alone, unlike the start messages, which name no single
    // receiver.
    int who = PlayerHanyasKliens[slot];
    Newgame_send(LOBBY_GAME_STATE, 0, static_cast<int>(block.size()), block.data(), who);
    multi_log(" ******************** MultiStartGame - ready to join client ************************* ");
    clear_can_send_newgame(slot);
    // Zero means no join is under way, so a repeated call ends in the check above.
    MultiPlayer_ClientJoinNo = 0;
}

bool take_join_snapshot(const std::vector<uint8_t>& body)
{
    game_log("START! (join to game)");
    game_log("   %d", EN);
    int32_t zero = 0;
    Newgame_send(LOBBY_JOIN_REQUEST, my_client_id(), 4, &zero, -1);
    // The game state is replaced: the rest of this frame's update must not run on the old one.
    socket_frame_skip = true;
    // The unpacked state goes on top of a freshly built game, so lobby_start_seed must be set
    // before this runs.
    prepare_network_game(lobby_start_seed);
    if (!unpack_game_state(body.data(), body.size())) {
        multi_log("Joining failed: the host's game state was refused");
        // The previous game is already overwritten here, so a refused state cannot be undone: the
        // session is left, with the reason recorded first.
        disconnect_received = 1;
        disconnect_reason = DISCONNECT_INVALID_FROM_HOST;
        game_running = 0;
        leave_lobby_session();
        return false;
    }
    // The snapshot holds the host's own view (its message queue, its diplomacy contacts): the
    // joiner starts its own. The shared diplomacy tables the snapshot carried stay.
    clear_message_line();
    reset_messages_for_new_game();
    reset_local_diplomacy();
    // Contacts are rebuilt from the shared table after the reset: if empire 2 knows 1 and 4, it
    // gets those two. The check on EN keeps the row index in range.
    for (int k = 1; k <= player_count(); ++k)
        if (k != EN && EN >= 1 && EN <= MAX_EMPIRES && BirodalomIsmeri[EN][k]) get_or_add_contact(k, 0);
    // The last owned planet wins: with 3 and 17 owned, 17 is selected. With none owned AktPlanet
    // keeps its value.
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p)
        if (Bolygok[p].pTulaj == EN) AktPlanet = p;
    current_planet = AktPlanet;
    multi_log("Joined at %d", Multi_ido);
    switch_to_start_screen();
    MultiStartGame(true);
    set_game_speed(3);
    game_started(true);
    run_lockstep_step();
    Multi_Send(CMD_START_OF_PLAY, EN, {});
    game_log("START 2! (join)");
    game_log("   %d", EN);
    return true;
}
