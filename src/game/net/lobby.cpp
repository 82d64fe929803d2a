/*
 * Runs the lobby of a multiplayer game, on the host (SuperVisor set) and on clients alike.
 * Newgame_send puts a header before a body and sends it; handle_lobby_message takes the queued
 * messages type by type and applies them to the slot arrays. Clients ask for a slot, race or name;
 * the host changes its arrays and broadcasts the whole settings record, which clients check and
 * copy over their own. PlayerHanyasKliens ties a connection's client id to a slot and must stay in
 * step with PlayerKi, the names and the addresses. Connecting, joining a running game and leaving
 * edit the same arrays and broadcast again.
 */
#include "net/lobby.h"

#include "gamestate/calendar.h"
#include "gamestate/empires.h"
#include "gamestate/newgame.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "net/irccon.h"
#include "net/peers.h"
#include "net/portraits.h"
#include "net/session.h"
#include "net/start.h"
#include "base/file.h"
#include "base/routines.h"
#include "base/screen_state.h"
#include "platform/clock.h"
#include "story/story.h"

#include <algorithm>
#include <cstring>

int32_t ProgramMode = 0;
int32_t ProgramGalaxyShape = 0;
// Indexed by player slot, like start_acks; element 0 is unused, as slot 0 means "none" throughout.
int16_t ready_marks[MAX_PLAYER_EMPIRES + 1] = {};
uint8_t start_acks[MAX_PLAYER_EMPIRES + 1] = {};
int32_t StartRejoinMode = 0;
uint8_t StartNowStarting = 0;
int32_t lobby_start_seed = 0;
uint8_t lobby_start_received = 0;
int32_t JoiningPlayerReady = 0;
// Set once the name and portrait went out after the first settings record; reset_lobby_state
// clears it for the next session.
uint8_t own_name_sent = 0;
char lobby_player_name[PLAYER_NAME_SIZE] = "Player";
std::vector<LobbyLogLine> lobby_log;

namespace {

// lobby_body_size_ok accepts unlisted types from 1 byte up to this; it is lobby_message_refused
// that turns them away by type.
constexpr int UNKNOWN_BODY_MAX = 4096;

bool host_to_client_type(int tipus)
{
    return tipus == LOBBY_SETTINGS || tipus == LOBBY_START || tipus == LOBBY_START_COMING || tipus == LOBBY_LEAVE ||
           tipus == LOBBY_GAME_STATE || tipus == LOBBY_ADDRESSES;
}

bool client_to_host_type(int tipus)
{
    return tipus == LOBBY_RACE || tipus == LOBBY_START_ACK || tipus == LOBBY_SLOT || tipus == LOBBY_NAME ||
           tipus == LOBBY_JOIN_REQUEST || tipus == LOBBY_JOIN_ACCEPTED || tipus == LOBBY_JOIN_READY;
}

bool known_type(int tipus)
{
    // Chat and portraits are the two types that travel in both directions, so they stand in
    // neither list.
    return tipus == LOBBY_CHAT || tipus == LOBBY_PORTRAIT || host_to_client_type(tipus) || client_to_host_type(tipus);
}

bool has_nul(const void* text, size_t size) { return std::memchr(text, 0, size) != nullptr; }

// The player slot of a client id among 1..ProgramPlayers; 0 when none.
int slot_of_client(int who)
{
    // The clamp keeps the scan inside the arrays whatever ProgramPlayers holds, and starting at 1
    // leaves 0 free as the answer for "no slot".
    for (int i = 1; i <= std::clamp<int>(ProgramPlayers, 0, MAX_PLAYER_EMPIRES); ++i)
        if (PlayerHanyasKliens[i] == who) return i;
    return 0;
}

bool inside_receive() { return receive_lock; }

// Lobby settings record offsets.
constexpr int SET_PLAYER_KI = 36;
// Each offset is the one before plus its field: nine 4-byte integers end at 36, nine PlayerKi
// bytes at 45. The empire flags then run up to 64, the nine races up to 73.
constexpr int SET_BIRODALOM_EL = 45;
constexpr int SET_PLAYER_FAJ = 64;
constexpr int SET_NAMES = 73;
constexpr int SET_CLIENTS = 172;
constexpr int SET_PORTRAITS = 190;
constexpr int SET_ADDRESSES = 208;
constexpr int SET_RESERVED = 658;
// Index 0 travels with the record too, so that whole arrays can be copied. That makes nine
// entries: the addresses take 9 * 50 = 450 bytes, from 208 to 658.
constexpr int SETTINGS_SLOTS = MAX_PLAYER_EMPIRES + 1;
static_assert(SET_ADDRESSES + SETTINGS_SLOTS * 50 == SET_RESERVED && SET_RESERVED + 2 == LOBBY_SETTINGS_SIZE);
// The arrays are copied to and from the record as flat blocks, so a changed field size would shift
// every later slot.
static_assert(sizeof player_addresses[0] == 50 && sizeof PlayerNames[0] == PLAYER_NAME_SIZE);

} // namespace

void swap_lobby_slots(int a, int b)
{
    // PlayerFaj is not swapped below: the race stays with the slot, and a player who moves takes
    // over the race of the new one. Portrait owners are stored by client id, so a move leaves them
    // valid.
    if (a < 1 || a > MAX_PLAYER_EMPIRES || b < 1 || b > MAX_PLAYER_EMPIRES) return;
    std::swap(PlayerKi[a], PlayerKi[b]);
    std::swap(BirodalomEl[a], BirodalomEl[b]);
    std::swap(PlayerNames[a], PlayerNames[b]);
    std::swap(PlayerHanyasKliens[a], PlayerHanyasKliens[b]);
    std::swap(player_addresses[a], player_addresses[b]);
    std::swap(start_acks[a], start_acks[b]);
    std::swap(ready_marks[a], ready_marks[b]);
}

namespace {

// In a running game the empires are shared state: only a joiner's claim moves, to another
// computer empire in play, and only until its join is unlocked.
void move_joiner(int from, int to)
{
    // change_slot has already turned away a target held by a human. PlayerKi is not touched here,
    // because the joiner's slot still counts as a computer's in the host's own arrays.
    if (from != MultiPlayer_ClientJoinNo || MultiPlayer_JoinLockUnlocked || to > ProgramPlayers || !BirodalomEl[to]) {
        multi_log("Slot change %d -> %d refused: the game runs", from, to);
        return;
    }
    multi_log("Joining player moves: %d -> %d", from, to);
    PlayerHanyasKliens[to] = PlayerHanyasKliens[from];
    // -2 marks a slot without a client.
    PlayerHanyasKliens[from] = -2;
    // The whole 50-byte field moves, not just its text, because the reconnect key lies behind the
    // address.
    std::memcpy(player_addresses[to], player_addresses[from], sizeof player_addresses[to]);
    player_addresses[from][0] = 0;
    MultiPlayer_ClientJoinNo = to;
    send_lobby_settings();
}

void change_slot(int who, int wanted)
{
    // The slot is looked up from the connection's id, so a client can move only itself.
    int c = slot_of_client(who);
    if (c == 0) return;
    int p = wanted;
    // A human's slot is never given away. In the lobby this also ends a request for the slot the
    // client already has.
    if (PlayerKi[p] == 1) return;
    if (game_running) return move_joiner(c, p);
    if (PlayerKi[c] != 1) {
        multi_log("Player race choose: %d -> %d FAILED!", c, p);
        return;
    }
    multi_log("Changing %d and %d", p, c);
    dump_multiplayer_info();
    swap_lobby_slots(p, c);
    dump_multiplayer_info();
    send_lobby_settings();
    multi_log("Player race choose: %d -> %d", c, p);
}

void apply_lobby_settings(const uint8_t* r)
{
    // Nothing is checked while copying, so lobby_settings_valid must have accepted the record
    // before.
    ProgramMode = read_wire_i32(r);
    Nehezseg = read_wire_i32(r + 4);
    ProgramSebesseg = read_wire_i32(r + 8);
    ProgramPlayers = read_wire_i32(r + 12);
    ProgramGalaxyShape = read_wire_i32(r + 16);
    ServerBirodalom = read_wire_i32(r + 20);
    HanyGepiJatekos = read_wire_i32(r + 24);
    HanyBolygo = HanyBolygo2 = read_wire_i32(r + 28);
    // The ninth integer is the host's game_running. A non-zero value tells this client that it
    // enters a game already under way, and lobby_message_refused lets a game state in only then.
    StartRejoinMode = read_wire_i32(r + 32);
    std::memcpy(PlayerKi, r + SET_PLAYER_KI, SETTINGS_SLOTS);
    std::memcpy(BirodalomEl, r + SET_BIRODALOM_EL, MAX_EMPIRES + 1);
    std::memcpy(PlayerFaj, r + SET_PLAYER_FAJ, SETTINGS_SLOTS);
    std::memcpy(PlayerNames, r + SET_NAMES, SETTINGS_SLOTS * PLAYER_NAME_SIZE);
    std::memcpy(PlayerHanyasKliens, r + SET_CLIENTS, SETTINGS_SLOTS * 2);
    std::memcpy(lobby_portrait_owner, r + SET_PORTRAITS, SETTINGS_SLOTS * 2);
    std::memcpy(player_addresses, r + SET_ADDRESSES, SETTINGS_SLOTS * 50);
}

void take_settings_record(const uint8_t* record)
{
    if (!lobby_settings_valid(record)) return;
    apply_lobby_settings(record);
    // The host may have moved this machine to another slot, so its empire number is looked up anew
    // from every record.
    int own = slot_of_client(my_client_id());
    if (own == 0) {
        multi_log("No room for new player");
        disconnect_received = 1;
        disconnect_reason = DISCONNECT_NO_ROOM;
        // While a receive is under way only the closing flag is set; otherwise the session is left
        // at once.
        if (inside_receive())
            KellMultiplayerBezaras = 1;
        else
            leave_lobby_session();
        return;
    }
    EN = own;
    // The name and portrait wait for the first record because only that tells this client its
    // slot; SendPic needs it in EN.
    if (!own_name_sent) {
        char name[PLAYER_NAME_SIZE] = {};
        // One byte less than the buffer is copied, so the zero from the initialisation always ends
        // the name.
        std::memcpy(name, lobby_player_name, sizeof name - 1);
        Newgame_send(LOBBY_NAME, my_client_id(), PLAYER_NAME_SIZE, name, -1);
        multi_log("First send my name");
        SendPic(EN, 0);
        own_name_sent = 1;
    }
}

void show_chat(int16_t who, const uint8_t* body, int length)
{
    // One byte longer than the largest body and filled with zeros, so the copied text always has
    // an end.
    char text[LOBBY_CHAT_MAX + 1] = {};
    std::memcpy(text, body, static_cast<size_t>(std::clamp(length, 0, LOBBY_CHAT_MAX)));
    // The name shown comes from the slot of the sending client id, not from anything in the
    // message.
    int slot = slot_of_client(who);
    const char* name = "!Unknown!";
    if (slot == 0) {
        multi_log("Chat from client %d that is in no PlayerHanyasKliens slot", who);
        dump_multiplayer_info();
    } else {
        name = PlayerNames[slot];
    }
    // strnlen stops at the field's size, so a name that fills its field entirely is not read
    // beyond it.
    add_lobby_log_line(std::string(name, strnlen(name, PLAYER_NAME_SIZE)) + ": " + text, 3);
}

// Takes one message of the type and runs the action; true when one was taken.
template <class Action>
bool take_one(int tipus, Action action)
{
    // Large enough for a settings record of 660 bytes. Portraits and game states are fetched into
    // a vector by newgame_get_buffer instead.
    uint8_t body[LOBBY_SETTINGS_SIZE];
    int16_t who = 0;
    int length = 0;
    if (!newgame_get(tipus, who, body, sizeof body, &length)) return false;
    action(who, body, length);
    return true;
}

template <class Action>
bool take_all(int tipus, Action action)
{
    bool any = false;
    while (take_one(tipus, action)) any = true;
    return any;
}

} // namespace

// ---- what a peer may send ----

bool lobby_body_size_ok(int tipus, int32_t hossz)
{
    // The handlers read fixed offsets and mostly ignore the length they are given, so a new type
    // with a fixed layout needs its exact size here.
    switch (tipus) {
    // At least one character and its zero.
    case LOBBY_CHAT: return hossz >= 2 && hossz <= LOBBY_CHAT_MAX;
    case LOBBY_SETTINGS: return hossz == LOBBY_SETTINGS_SIZE;
    case LOBBY_START:
    case LOBBY_LEAVE:
    case LOBBY_RACE:
    case LOBBY_START_ACK:
    case LOBBY_SLOT:
    case LOBBY_JOIN_REQUEST:
    case LOBBY_JOIN_ACCEPTED:
    case LOBBY_JOIN_READY: return hossz == 4;
    case LOBBY_START_COMING: return hossz == 2;
    case LOBBY_NAME: return hossz == PLAYER_NAME_SIZE;
    case LOBBY_ADDRESSES: return hossz == LOBBY_ADDRESSES_SIZE;
    case LOBBY_PORTRAIT: return hossz > 2 && hossz <= LOBBY_PORTRAIT_MAX;
    case LOBBY_GAME_STATE: return hossz > 8 && hossz <= LOBBY_GAME_STATE_MAX;
    default: return hossz >= 1 && hossz <= UNKNOWN_BODY_MAX;
    }
}

const char* lobby_message_refused(const LobbyMessage& m, bool host)
{
    if (!known_type(m.tipus)) return "unknown type";
    // back() needs a body that is not empty; the minimum chat size of 2 in lobby_body_size_ok
    // provides for that.
    if (m.tipus == LOBBY_CHAT && m.data.back() != 0) return "chat text without its end";
    if (host) {
        if (host_to_client_type(m.tipus)) return "the host's own type sent by a client";
        return nullptr;
    }
    if (client_to_host_type(m.tipus)) return "meant for the host";
    // Client id 0 is the host, so its own types are accepted from that sender alone.
    if (host_to_client_type(m.tipus) && m.who != 0) return "the host's type from another sender";
    // A game state is welcome only after a settings record announced a running game and before
    // this machine runs it.
    if (m.tipus == LOBBY_GAME_STATE && !(StartRejoinMode && !game_running)) return "game state while not joining";
    return nullptr;
}

// ---- transport ----

int16_t my_client_id()
{
    // The host has id 0. A client without a connection also gets 0 here.
    if (SuperVisor) return 0;
    return MultiServer ? MultiServer->my_id : 0;
}

void Newgame_send(int tipus, int who, int hossz, const void* data, int recipient)
{
    multi_log("Newgame send: %d from %d (length %d), rcpt:%d", tipus, who, hossz, recipient);
    if (!multiplayer_game) return;
    if (game_running)
        multi_log("Newgame_send call after game-starting, tipus=%d, who=%d, hossz=%d", tipus, who, hossz);
    OT2_ASSERT(hossz >= 0);
    // The header holds the type in bytes 0 to 1, the body length in 2 to 5 and the sender in 6 to
    // 7. The length lies at an unaligned offset, which is why the fields are copied with memcpy
    // instead of being written through a typed pointer.
    std::vector<uint8_t> wire(LOBBY_HEADER_SIZE + static_cast<size_t>(hossz));
    int16_t t = static_cast<int16_t>(tipus), w = static_cast<int16_t>(who);
    int32_t h = hossz;
    std::memcpy(wire.data(), &t, 2);
    std::memcpy(wire.data() + 2, &h, 4);
    std::memcpy(wire.data() + 6, &w, 2);
    if (hossz > 0) std::memcpy(wire.data() + LOBBY_HEADER_SIZE, data, static_cast<size_t>(hossz));
    int size = static_cast<int>(wire.size());
    if (SuperVisor) {
        for (int k = 0; k < MultiListNum; ++k) {
            MultiPlayer* c = MultiList[k];
            // Recipient -1 means every client; any other value is compared with the client id, not
            // with the position in MultiList.
            if (!c || !c->has_socket() || (recipient != -1 && c->my_id != recipient)) continue;
            // A connection that has not said hello has no slot yet: settings without its own
            // slot would send it away as if the lobby were full.
            if (recipient == -1 && c->awaits_hello()) continue;
            if (c->can_send_newgame)
                c->send_bytes(size, wire.data());
            else
                multi_log("Newgame send not permitted to %d (at %d, id %d)", recipient, k, c->my_id);
        }
    } else if (MultiServer && MultiServer->has_socket() && MultiServer->can_send_newgame) {
        // A client has one connection, the host, so the recipient plays no part here.
        MultiServer->send_bytes(size, wire.data());
    }
}

bool newgame_get(int tipus, int16_t& who, void* buffer, int capacity, int* length)
{
    if (!multiplayer_game) return false;
    if (SuperVisor) {
        for (int k = 0; k < MultiListNum; ++k) {
            MultiPlayer* c = MultiList[k];
            if (!c) continue;
            // Messages carrying the host's own id 0 are taken out and dropped, and the loop goes
            // on to the next one of the same connection.
            while (c->take_newgame_message(tipus, who, buffer, capacity, length))
                if (who != 0) return true;
        }
        return false;
    }
    if (!MultiServer) return false;
    while (MultiServer->take_newgame_message(tipus, who, buffer, capacity, length))
        if (who != MultiServer->my_id) return true; // its own message, echoed by the host
    return false;
}

bool newgame_get_buffer(int tipus, int16_t& who, std::vector<uint8_t>& data)
{
    // Follows the same filter as newgame_get, but the body lands in a vector, which suits types
    // whose size varies widely.
    if (!multiplayer_game) return false;
    if (SuperVisor) {
        for (int k = 0; k < MultiListNum; ++k) {
            MultiPlayer* c = MultiList[k];
            if (!c) continue;
            while (c->take_lobby_message_buffer(tipus, who, data))
                if (who != 0) return true;
        }
        return false;
    }
    if (!MultiServer) return false;
    while (MultiServer->take_lobby_message_buffer(tipus, who, data))
        if (who != MultiServer->my_id) return true;
    return false;
}

int newgame_pending_count()
{
    // Meant to be compared with zero. On the host it describes just the first connection with
    // something waiting: a buffer size of 3 at list position 1 gives 20003.
    if (SuperVisor) {
        for (int k = 0; k < MultiListNum; ++k)
            if (MultiList[k] && !MultiList[k]->newgame_buf.empty())
                return static_cast<int>(MultiList[k]->newgame_buf.size()) + 10000 * (k + 1);
        return 0;
    }
    return MultiServer ? static_cast<int>(MultiServer->newgame_buf.size()) : 0;
}

void send_chat_line(const char* text)
{
    // Chat closes as soon as the start is under way.
    if (game_running || StartNowStarting || !text || !*text) return;
    // Cut one short of the limit to leave room for the zero, which the length + 1 below sends
    // along. Without it the receiver refuses the text.
    size_t length = strnlen(text, LOBBY_CHAT_MAX - 1);
    std::string line(text, length);
    Newgame_send(LOBBY_CHAT, my_client_id(), static_cast<int>(length + 1), line.c_str(), -1);
    // The sender's own line comes back from the host's relay and is dropped there: show it here.
    int slot = slot_of_client(my_client_id());
    // Before the first settings record this machine may have no slot yet; then the name typed for
    // the lobby stands in.
    std::string name = slot ? std::string(PlayerNames[slot], strnlen(PlayerNames[slot], PLAYER_NAME_SIZE))
                            : std::string(lobby_player_name, strnlen(lobby_player_name, PLAYER_NAME_SIZE));
    add_lobby_log_line(name + ": " + line, 6);
}

int clear_can_send_newgame(int empire)
{
    int cleared = 0;
    for (int k = 0; k < MultiListNum; ++k) {
        MultiPlayer* c = MultiList[k];
        if (!c || !c->has_socket() || !c->can_send_newgame) continue;
        // -1 clears every connection. Otherwise only the client of that slot is cleared, and an
        // empire outside the player slots clears none, so the result is 0.
        if (empire != -1 &&
            (empire < 1 || empire > MAX_PLAYER_EMPIRES || c->my_id != PlayerHanyasKliens[empire]))
            continue;
        multi_log("Clearing can_send_newgame for %d pos %d id %d", empire, k, c->my_id);
        c->can_send_newgame = 0;
        ++cleared;
    }
    return cleared;
}

// ---- lobby state ----

void add_lobby_log_line(const std::string& text, int colour)
{
    std::string line = text.substr(0, LOBBY_LOG_LINE_CHARS);
    // The line feed must go before the carriage return: "hi\r\n" loses both and becomes "hi".
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The oldest line makes room, so the log never grows beyond LOBBY_LOG_LINES.
    if (static_cast<int>(lobby_log.size()) >= LOBBY_LOG_LINES) lobby_log.erase(lobby_log.begin());
    lobby_log.push_back({line, colour});
}

void reset_lobby_state()
{
    std::memset(ready_marks, 0, sizeof ready_marks);
    std::memset(start_acks, 0, sizeof start_acks);
    StartRejoinMode = 0;
    StartNowStarting = 0;
    lobby_start_received = 0;
    lobby_start_seed = 0;
    JoiningPlayerReady = 0;
    own_name_sent = 0;
    YouAreReadyToJoin = 0;
    not_ready_flash = 0;
    lobby_log.clear();
}

// ---- settings ----

std::vector<uint8_t> pack_lobby_settings()
{
    std::vector<uint8_t> r(LOBBY_SETTINGS_SIZE, 0);
    // The order must match the reads in apply_lobby_settings. Nine integers fill bytes 0 to 35,
    // right up to SET_PLAYER_KI.
    int32_t ints[9] = {ProgramMode,     Nehezseg,   ProgramSebesseg, ProgramPlayers, ProgramGalaxyShape,
                       ServerBirodalom, HanyGepiJatekos, HanyBolygo,  static_cast<int32_t>(game_running)};
    std::memcpy(r.data(), ints, sizeof ints);
    std::memcpy(r.data() + SET_PLAYER_KI, PlayerKi, SETTINGS_SLOTS);
    std::memcpy(r.data() + SET_BIRODALOM_EL, BirodalomEl, MAX_EMPIRES + 1);
    std::memcpy(r.data() + SET_PLAYER_FAJ, PlayerFaj, SETTINGS_SLOTS);
    std::memcpy(r.data() + SET_NAMES, PlayerNames, SETTINGS_SLOTS * PLAYER_NAME_SIZE);
    // Only the packed copy is altered; PlayerKi and PlayerNames on the host keep the computer's
    // values. Until the joiner's name has arrived, the record carries the slot's old name.
    if (const int joining = MultiPlayer_ClientJoinNo; game_running && joining >= 1 && joining <= MAX_PLAYER_EMPIRES) {
        // The joining player counts as human for everybody, with its name, before its join tick.
        r[SET_PLAYER_KI + joining] = 1;
        if (joining_player_name[0])
            std::memcpy(r.data() + SET_NAMES + joining * PLAYER_NAME_SIZE, joining_player_name, PLAYER_NAME_SIZE);
    }
    std::memcpy(r.data() + SET_CLIENTS, PlayerHanyasKliens, SETTINGS_SLOTS * 2);
    std::memcpy(r.data() + SET_PORTRAITS, lobby_portrait_owner, SETTINGS_SLOTS * 2);
    std::memcpy(r.data() + SET_ADDRESSES, player_addresses, SETTINGS_SLOTS * 50);
    return r;
}

bool lobby_settings_valid(const uint8_t* r)
{
    const char* bad = nullptr;
    // These values later serve as loop bounds and indexes, so one bad value refuses the whole
    // record before any of it is applied.
    int32_t players = read_wire_i32(r + 12), host_empire = read_wire_i32(r + 20), computers = read_wire_i32(r + 24);
    int32_t planets = read_wire_i32(r + 28), difficulty = read_wire_i32(r + 4), speed = read_wire_i32(r + 8);
    if (players < 1 || players > MAX_PLAYER_EMPIRES) bad = "ProgramPlayers";
    else if (host_empire < 0 || host_empire > MAX_PLAYER_EMPIRES) bad = "ServerBirodalom";
    else if (computers < 0 || computers > MAX_PLAYER_EMPIRES) bad = "HanyGepiJatekos";
    else if (planets < 0 || planets > MAX_PLANETS) bad = "HanyBolygo";
    else if (difficulty < 0 || difficulty > 4) bad = "Nehezseg";
    else if (speed < 0 || speed > 2) bad = "ProgramSebesseg";
    // Slot 0 is checked as well, because it is copied with the rest. The loop stops at the first
    // fault, which is the one the log names.
    for (int i = 0; i < SETTINGS_SLOTS && !bad; ++i) {
        int16_t client, portrait;
        std::memcpy(&client, r + SET_CLIENTS + 2 * i, 2);
        std::memcpy(&portrait, r + SET_PORTRAITS + 2 * i, 2);
        // Names and addresses are fixed fields used as C strings, so each needs a zero within its
        // own bytes.
        if (!has_nul(r + SET_NAMES + PLAYER_NAME_SIZE * i, PLAYER_NAME_SIZE)) bad = "player name without its end";
        else if (!has_nul(r + SET_ADDRESSES + 50 * i, 50)) bad = "address without its end";
        else if (client < -2) bad = "client id";
        else if (portrait < -2) bad = "portrait owner";
        else if (r[SET_PLAYER_FAJ + i] > 9) bad = "race";
    }
    if (bad) multi_log("Lobby settings refused: %s out of range", bad);
    return bad == nullptr;
}

void send_lobby_settings()
{
    if (!multiplayer_game) return;
    // Counted afresh before each broadcast, as the number of slots in play that no human holds, so
    // it follows every move, arrival and departure.
    int computers = 0;
    for (int i = 1; i <= std::clamp<int>(ProgramPlayers, 0, MAX_PLAYER_EMPIRES); ++i)
        if (PlayerKi[i] != 1 && BirodalomEl[i]) ++computers;
    HanyGepiJatekos = computers;
    if (SuperVisor) ServerBirodalom = EN;
    std::vector<uint8_t> record = pack_lobby_settings();
    Newgame_send(LOBBY_SETTINGS, 0, LOBBY_SETTINGS_SIZE, record.data(), -1);
}

// ---- the dispatcher ----

void handle_lobby_message()
{
    // A call from inside one of the actions below returns at once, so no message is handled while
    // another is half done. The flag is released only at the end, so no path may return from the
    // loop early.
    static bool running = false;
    if (!multiplayer_game || running) return;
    running = true;
    bool host = SuperVisor != 0;
    // A pass that takes nothing ends the loop, whatever still waits.
    for (bool took = true; took && newgame_pending_count() != 0;) {
        took = false;
        // The order of the types matters within a pass: settings are applied before a start or a
        // portrait is taken, so those already see the current slots. All waiting settings are
        // taken, and the newest wins.
        took |= take_all(LOBBY_CHAT, [](int16_t who, const uint8_t* b, int n) { show_chat(who, b, n); });
        took |= take_all(LOBBY_SETTINGS, [host](int16_t, const uint8_t* b, int) {
            if (!host) take_settings_record(b);
        });
        // One start per pass; a start that arrives when the game already runs is taken from the
        // queue and ignored.
        took |= take_one(LOBBY_START, [host](int16_t, const uint8_t* b, int) {
            if (host || game_running) return;
            start_from_seed(read_wire_i32(b));
        });
        int16_t state_who = 0;
        std::vector<uint8_t> state;
        if (newgame_get_buffer(LOBBY_GAME_STATE, state_who, state)) {
            took = true;
            take_join_snapshot(state);
        }
        took |= take_one(LOBBY_JOIN_REQUEST,
                         [](int16_t who, const uint8_t*, int) { multi_log("game started, join rq from %d", who); });
        took |= take_one(LOBBY_JOIN_ACCEPTED, [host](int16_t who, const uint8_t*, int) {
            const int slot = MultiPlayer_ClientJoinNo;
            if (!host || !game_running || slot < 1 || slot > MAX_PLAYER_EMPIRES || PlayerHanyasKliens[slot] != who ||
                JoiningPlayerReady) {
                multi_log("Settings accepted by %d dropped: no join of it waits for that", who);
                return;
            }
            // Set before lock_join, and tested above, so that a repeated acceptance cannot lock
            // the same join a second time with later ticks.
            JoiningPlayerReady = 1;
            multi_log("Joining player accepted settings %d", who);
            lock_join(slot);
        });
        took |= take_one(LOBBY_JOIN_READY, [](int16_t who, const uint8_t*, int) {
            int slot = slot_of_client(who);
            if (slot == 0) return;
            char line[64];
            std::snprintf(line, sizeof line, "Player %s ready.", PlayerNames[slot]);
            add_lobby_log_line(line, 7);
            // Marks the slot found from the connection's id, so a client can report only itself as
            // ready.
            ready_marks[slot] = 1;
        });
        took |= take_one(LOBBY_START_COMING, [host](int16_t, const uint8_t*, int) {
            if (!host) answer_start_coming();
        });
        took |= take_one(LOBBY_LEAVE, [host](int16_t, const uint8_t* b, int) {
            // The body names the empire that has to go; every other client ignores the message.
            if (host || read_wire_i32(b) != EN) return;
            // Back where the session was found: the set-up screen's leave step then goes on
            // through ExitToIrc, keeping the IRC connection.
            if (via_irc_lobby)
                switch_screen_now(SCREEN_IRC);
            else
                leave_lobby_session();
        });
        took |= take_all(LOBBY_RACE, [](int16_t who, const uint8_t* b, int) {
            // The slot sits above the low 16 bits and the race in the lowest byte. Slot 3 with
            // race 5 arrives as 196613: divided by 65536 it gives 3, and the low byte is 5.
            int32_t v = read_wire_i32(b);
            int slot = v / 65536, race = v & 0xff;
            if (v < 0 || slot < 1 || slot > MAX_PLAYER_EMPIRES || race < 1 || race > 9) return;
            // A client picks its own race, and only before the races are in play.
            if (game_running || slot_of_client(who) != slot) {
                multi_log("Race of slot %d from client %d dropped", slot, who);
                return;
            }
            PlayerFaj[slot] = static_cast<uint8_t>(race);
            send_lobby_settings();
        });
        took |= take_all(LOBBY_START_ACK, [](int16_t who, const uint8_t* b, int) {
            // The value is an empire number, checked against the slot range before it becomes an
            // index into start_acks.
            int32_t v = read_wire_i32(b);
            // A machine answers for its own empire only: the slot comes from the connection.
            if (v < 1 || v > MAX_PLAYER_EMPIRES || slot_of_client(who) != v) {
                multi_log("Start answer for empire %d from client %d dropped", v, who);
                return;
            }
            start_acks[v] = 1;
            game_log("ready to game arrived");
            game_log("   %d", v);
        });
        took |= take_all(LOBBY_SLOT, [](int16_t who, const uint8_t* b, int) {
            int32_t wanted = read_wire_i32(b);
            // change_slot uses this number as an index without a check of its own.
            if (wanted < 1 || wanted > MAX_PLAYER_EMPIRES) return;
            change_slot(who, wanted);
        });
        took |= take_all(LOBBY_NAME, [](int16_t who, const uint8_t* b, int) {
            int slot = slot_of_client(who);
            if (slot == 0) return;
            char* name = PlayerNames[slot];
            if (game_running) {
                // A joiner's name is shared state: it enters the game at the join tick, on
                // every machine alike.
                if (slot != MultiPlayer_ClientJoinNo) {
                    multi_log("Name of client %d dropped: no join of it under way", who);
                    return;
                }
                // pack_lobby_settings puts this name into the joiner's slot of the record, so the
                // others see it before PlayerNames changes.
                name = joining_player_name;
            }
            // The size check guarantees a full name field but not an end within it, hence the zero
            // forced into the last byte.
            std::memcpy(name, b, PLAYER_NAME_SIZE);
            name[PLAYER_NAME_SIZE - 1] = 0;
            send_lobby_settings();
        });
        while (newgame_get_buffer(LOBBY_PORTRAIT, state_who, state)) {
            took = true;
            take_portrait_message(state_who, state);
        }
        took |= take_all(LOBBY_ADDRESSES, [host](int16_t, const uint8_t* b, int) {
            if (host) return;
            for (int i = 0; i < MAX_PLAYER_EMPIRES; ++i) {
                std::memcpy(player_addresses[i], b + 50 * i, 50);
                player_addresses[i][49] = 0;
            }
        });
    }
    running = false;
}

// ---- clients coming and going ----

namespace {

int free_portrait_position()
{
    // A negative owner means a free position; 0 is the host and counts as taken.
    for (int i = 1; i <= MAX_PLAYER_EMPIRES; ++i)
        if (lobby_portrait_owner[i] < 0) return i;
    return 0;
}

// The player's address text and the public key of its reconnect secret after it (none: zeros).
void set_player_address(int slot, const char* address, const ReconnectKey* key)
{
    char(&field)[50] = player_addresses[slot];
    // Cleared first, so that no reconnect key of an earlier player stays behind when the new one
    // brings none.
    std::memset(field, 0, sizeof field);
    // The limit is the key's offset: a long address is cut so that it and its zero end before the
    // key begins.
    std::snprintf(field, RECONNECT_KEY_OFFSET, "%s", address ? address : "");
    if (key) put_reconnect_key(field, *key);
}

// A player who comes in gets the portrait of every other human slot.
void send_portraits_to(int slot)
{
    // The player's own slot is left out, as are computers.
    for (int k = 1; k <= std::clamp<int>(ProgramPlayers, 0, MAX_PLAYER_EMPIRES); ++k)
        if (k != slot && PlayerKi[k] == 1) SendPic(k, slot);
}

void send_addresses()
{
    uint8_t body[LOBBY_ADDRESSES_SIZE];
    std::memcpy(body, player_addresses, sizeof body);
    Newgame_send(LOBBY_ADDRESSES, 0, LOBBY_ADDRESSES_SIZE, body, -1);
}

} // namespace

void on_client_connecting(int who, const char* address, const ReconnectKey* key)
{
    if (!multiplayer_game) return;
    // Once the start is under way the set of players is fixed, so newcomers are turned away.
    if (StartNowStarting) {
        MultiKickClient(who, 4);
        return;
    }
    int players = std::clamp<int>(ProgramPlayers, 0, MAX_PLAYER_EMPIRES);
    int slot = 0;
    // Empty slots go first, and only when there is none does the second loop take a computer's.
    // With a human in 1, a computer in play in 2 and nobody in 3, the newcomer gets 3.
    for (int i = 1; i <= players && !slot; ++i)
        if (PlayerKi[i] != 1 && !BirodalomEl[i]) slot = i;
    for (int i = 1; i <= players && !slot; ++i)
        if (PlayerKi[i] != 1) slot = i;
    int position = free_portrait_position();
    multi_log("Client connecting: bir %d / pic %d / who %d", slot, position, who);
    // Both are needed: a slot without a portrait position would leave the player half entered, so
    // nothing is written until both are found.
    if (!slot || !position) {
        MultiKickClient(who, DISCONNECT_NO_ROOM);
    } else {
        PlayerHanyasKliens[slot] = static_cast<int16_t>(who);
        lobby_portrait_owner[position] = static_cast<int16_t>(who);
        PlayerKi[slot] = 1;
        // The mark may still be set from an earlier player in this slot.
        ready_marks[slot] = 0;
        set_player_address(slot, address, key);
        send_addresses();
    }
    send_lobby_settings();
    // The portraits go last, after the record that tells the newcomer who sits in which slot.
    if (slot && position) send_portraits_to(slot);
}

void on_client_joining(int who, const char* address, const ReconnectKey* key, bool waited)
{
    // One join at a time: there is a single MultiPlayer_ClientJoinNo, and a second joiner would
    // overwrite the claim of the first.
    if (MultiPlayer_ClientJoinNo != 0) {
        MultiKickClient(who, 6);
        return;
    }
    const uint32_t now = platform::tick_count();
    // A caller passes waited to skip the check; otherwise the record kept for the address decides,
    // at the same clock reading it was fetched with.
    if (!waited && joins_barred(*peer_record(address ? address : "", now), now)) {
        multi_log("Join of %d from %s refused: joins from there wait", who, address ? address : "");
        MultiKickClient(who, DISCONNECT_JOINS_WAIT);
        return;
    }
    int slot = 0;
    // Unlike in the lobby, the empire must already be in play and computer-led: a running game
    // gets no new empires.
    for (int i = 1; i <= std::clamp<int>(ProgramPlayers, 0, MAX_PLAYER_EMPIRES) && !slot; ++i)
        if (PlayerKi[i] != 1 && BirodalomEl[i]) slot = i;
    int position = free_portrait_position();
    multi_log("Client joining: bir %d pic %d who %d", slot, position, who);
    if (!slot || !position) {
        MultiKickClient(who, 7);
        return;
    }
    PlayerHanyasKliens[slot] = static_cast<int16_t>(who);
    MultiPlayer_ClientJoinNo = slot;
    set_player_address(slot, address, key);
    // An acceptance left from an earlier join must not count for this one, or its own would be
    // dropped as a repeat.
    JoiningPlayerReady = 0;
    MultiPlayer_JoinLockUnlocked = 0;
    send_addresses();
    send_lobby_settings();
    send_portraits_to(slot);
}

void lock_join(int slot)
{
    // The game stops at the join only once the joining player has accepted the settings: one
    // that never does holds nobody's game.
    MultiPlayer_JoinLockUnlocked = 0;
    // The lock lies one tick before the join, both ahead of the present. At tick 500 the game
    // locks at 510, and the command sent to the machines names 511.
    MultiPlayer_JoinLock = Multi_ido + 10;
    int32_t join_slot = slot, join_tick = Multi_ido + 11;
    Multi_Send(2, EN, {cmd_field(join_slot), cmd_field(join_tick)});
}

void on_player_left_lobby(int who)
{
    if (!multiplayer_game) return;
    if (SuperVisor) {
        // The portrait position is found by client id, so it is freed even if the client held no
        // slot.
        for (int i = 1; i <= MAX_PLAYER_EMPIRES; ++i)
            if (lobby_portrait_owner[i] == who) lobby_portrait_owner[i] = -1;
        int slot = slot_of_client(who);
        if (slot) {
            PlayerHanyasKliens[slot] = -2;
            // The slot falls back to the computer. BirodalomEl is left alone, so an empire in play
            // stays in play.
            PlayerKi[slot] = 2;
            std::snprintf(PlayerNames[slot], sizeof PlayerNames[slot], "computer");
        }
        send_lobby_settings();
        return;
    }
    add_lobby_log_line(get_text(14, 5, 3), 1);
    multi_log("Kapcsolat megszakadt");
    // An earlier reason is kept: a player refused for lack of room is not told that the connection
    // was lost.
    if (!disconnect_received) {
        disconnect_received = 1;
        disconnect_reason = DISCONNECT_LOBBY_LOST;
    }
    leave_lobby_session();
}

void pick_computer_player_slots()
{
    int free = 0;
    for (int i = 1; i <= MAX_PLAYER_EMPIRES; ++i) {
        // Human slots keep their place in play; all others are taken out and then drawn afresh.
        if (PlayerKi[i] == 1) continue;
        ++free;
        BirodalomEl[i] = 0;
    }
    // The draw below repeats until it hits a free slot, so it ends only if there are never more
    // computers than free slots. With one human among eight slots at most 7 are drawn.
    HanyGepiJatekos = std::clamp(HanyGepiJatekos, 0, free);
    for (int n = 0; n < HanyGepiJatekos; ++n) {
        int slot;
        do slot = RANDOM_RANGE_LOGGED(1, 1, MAX_PLAYER_EMPIRES);
        while (PlayerKi[slot] == 1 || BirodalomEl[slot]);
        BirodalomEl[slot] = 1;
    }
}

void reset_game_setup_defaults()
{
    reset_lobby_state();
    Nehezseg = 1;
    ProgramSebesseg = 2;
    ProgramPlayers = 8;
    HanyGepiJatekos = 2;
    ProgramGalaxyShape = 1;
    HanyBolygo = HanyBolygo2 = 40;
    for (int e = 1; e <= MAX_EMPIRES; ++e) {
        PlayerKi[e] = 2;
        // Empires up to 14 take their own number as race; 16 gets 3, and 15, 17 and 18 get 1.
        PlayerFaj[e] = static_cast<uint8_t>(e == 16 ? 3 : (e == 15 || e == 17 || e == 18) ? 1 : e);
    }
    for (int i = 1; i <= MAX_PLAYER_EMPIRES; ++i) {
        ready_marks[i] = 0;
        PlayerHanyasKliens[i] = -2;
        lobby_portrait_owner[i] = -1;
        PlayerFaj[i] = static_cast<uint8_t>(i);
        std::snprintf(PlayerNames[i], sizeof PlayerNames[i], "computer");
        player_addresses[i][0] = 0;
    }
    // Slot 1 must be human before the computers are drawn, or the draw could give it to one of
    // them.
    PlayerKi[1] = 1;
    pick_computer_player_slots();
    forget_received_portraits();
    // On the host slot 1 is its own, under client id 0. A client leaves these as they are, since
    // the first settings record replaces them.
    if (SuperVisor) {
        lobby_portrait_owner[1] = 0;
        PlayerHanyasKliens[1] = 0;
        ServerBirodalom = 1;
        std::memcpy(PlayerNames[1], lobby_player_name, PLAYER_NAME_SIZE);
        PlayerNames[1][PLAYER_NAME_SIZE - 1] = 0;
    }
}

void wait_for_all_acks()
{
    // Waiting answers are applied first, so the start step already sees the latest start_acks.
    handle_lobby_message();
    host_start_step();
}

// ---- leaving ----

void leave_lobby_session()
{
    multi_log("Leaving the session (reason %d)", disconnect_reason);
    // A session found in the IRC lobby goes back there, the IRC connection kept. It is left
    // here and now: a lost host or a refusal can come before the set-up screen was entered,
    // and its leave step would not run.
    if (via_irc_lobby) {
        ExitToIrc();
        switch_screen_now(SCREEN_IRC);
        return;
    }
    // Without the IRC lobby behind it, the session ends in the main menu.
    ExitToMainScreen();
    switch_screen_now(SCREEN_MAINMENU);
}
