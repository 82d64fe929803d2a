/*
 * Moves player portraits between lobby messages, files on disk and image slots. SendPic packs a
 * position and the bytes of a BMP file into one message; take_portrait_message passes an arriving
 * one to save_received_portrait, which checks it, keeps the bytes and writes them to a file for
 * the image loader. In the lobby the host then relays it to the other human players. Portraits are
 * stored by position, not by player slot: lobby_portrait_owner and PlayerHanyasKliens join the two
 * through the client id.
 */
#include "net/portraits.h"

#include "display/bmp.h"
#include "display/grafika.h"
#include "net/lobby.h"
#include "base/routines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

ReceivedPortrait received_portraits[MAX_PLAYER_EMPIRES + 1];
uint8_t own_portrait_present = 0;

namespace {

constexpr char OWN_PORTRAIT_FILE[] = "mypic.bmp";

bool read_own_portrait(std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(OWN_PORTRAIT_FILE, "rb");
    if (!f) return false;
    bytes.clear();
    uint8_t block[65536];
    size_t n;
    bool too_big = false;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
        // The 2 bytes held back are for the position that SendPic puts in front. Checking before
        // the insert bounds the memory used, however large the file is.
        if (bytes.size() + n > LOBBY_PORTRAIT_MAX - 2) {
            too_big = true;
            break;
        }
        bytes.insert(bytes.end(), block, block + n);
    }
    std::fclose(f);
    if (too_big) multi_log("Send pic: %s is larger than %d bytes, not sent", OWN_PORTRAIT_FILE, LOBBY_PORTRAIT_MAX - 2);
    return !too_big;
}

int player_count() { return std::clamp<int>(ProgramPlayers, 0, MAX_PLAYER_EMPIRES); }

// Slots count from 1, so 0 can mean that the client sits in none.
int slot_of(int who)
{
    for (int i = 1; i <= player_count(); ++i)
        if (PlayerHanyasKliens[i] == who) return i;
    return 0;
}

// The received portrait's image slot reads the file this machine wrote.
void name_received_image(int position)
{
    // This must go on naming the file that save_received_portrait writes as extpic%d.bmp, or the
    // slot would show something else.
    char name[32];
    std::snprintf(name, sizeof name, "../extpic%d.bmp", position);
    set_image_file(RECEIVED_PORTRAIT_IMAGE + position, name, 0);
}

void reload_image(int position)
{
    const int slot = RECEIVED_PORTRAIT_IMAGE + position;
    if (!image_slots[slot].loaded) return; // the set-up screen loads it when it shows it
    unload_image(slot);
    name_received_image(position);
    load_image(slot);
}

} // namespace

// Finds the position whose owner is the slot's client, or -1. The loop runs to the end, so the
// highest position wins if a client owns several.
int portrait_position_of_slot(int slot)
{
    if (slot < 1 || slot > MAX_PLAYER_EMPIRES) return -1;
    int found = -1;
    for (int p = 1; p <= MAX_PLAYER_EMPIRES; ++p)
        if (lobby_portrait_owner[p] == PlayerHanyasKliens[slot]) found = p;
    return found;
}

void SendPic(int from, int to)
{
    log_print(3, "SendPic: from %d to %d (EN=%d)", from, to, EN);
    multi_log("Send pic %d->%d /%d", from, to, EN);
    // Checked before from and to index any table. Both -1 and 0 are accepted for to and become
    // recipient -1 below.
    if (from < 1 || from > MAX_PLAYER_EMPIRES || to < -1 || to > MAX_PLAYER_EMPIRES) return;
    const int p = portrait_position_of_slot(from);
    std::vector<uint8_t> file;
    // This machine's own picture is read from disk at each send; another player's comes from the
    // bytes kept on receipt, which is how the host relays it.
    if (from == EN) {
        log_print(3, "Sajat");
        multi_log("Send pic: to %d from %d, EN=%d, pic pos %d", to, from, EN, p);
        if (p < 1 || !read_own_portrait(file)) return;
    } else {
        multi_log("Send pic: to %d from %d, EN=%d, pic pos %d", to, from, EN, p);
        if (p < 1 || !received_portraits[p].present) return;
        log_print(3, "Mase");
        file = received_portraits[p].bytes;
    }
    std::vector<uint8_t> body(2 + file.size());
    const int16_t position = static_cast<int16_t>(p);
    std::memcpy(body.data(), &position, 2);
    // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!file.empty()) std::memcpy(body.data() + 2, file.data(), file.size());
    // 0 is the host: a client's sends go there whatever the recipient.
    const int recipient = to < 1 ? -1 : PlayerHanyasKliens[to];
    // The message bears this machine's client id even when it relays another player's picture; the
    // position in the body tells whose it is.
    Newgame_send(LOBBY_PORTRAIT, my_client_id(), static_cast<int>(body.size()), body.data(), recipient);
}

bool save_received_portrait(const uint8_t* body, int length, int sender)
{
    // The shortest acceptable body is the 2-byte position and one byte of picture.
    if (length < 3) {
        multi_log("Portrait refused: %d bytes", length);
        return false;
    }
    int16_t p;
    std::memcpy(&p, body, 2);
    multi_log("Saving pic: picid %d (len=%d)", p, length);
    if (p < 1 || p > MAX_PLAYER_EMPIRES) {
        multi_log("Portrait refused: position %d", p);
        return false;
    }
    // Only the host hands on other players' pictures; a client sends its own.
    if (SuperVisor && lobby_portrait_owner[p] != sender) {
        multi_log("Portrait refused: position %d is not client %d's", p, sender);
        return false;
    }
    BmpImage picture;
    std::string why;
    // Decoding serves only as a check: the pixels are discarded and the bytes are stored as
    // received. Up to here a refusal leaves the position's earlier portrait untouched.
    if (!bmp_decode(body + 2, static_cast<size_t>(length - 2), picture, why)) {
        multi_log("Portrait refused: position %d is no picture (%s)", p, why.c_str());
        return false;
    }
    ReceivedPortrait& r = received_portraits[p];
    // Stays false until the file is completely written, so a failed write leaves the position
    // without a portrait instead of pairing new bytes with a broken file.
    r.present = false;
    r.bytes.assign(body + 2, body + length);
    char name[32];
    std::snprintf(name, sizeof name, "extpic%d.bmp", p);
    FILE* f = std::fopen(name, "wb");
    bool written = f && std::fwrite(r.bytes.data(), 1, r.bytes.size(), f) == r.bytes.size();
    // Buffered bytes may reach the disk only at the close, so a failing fclose counts as a failed
    // write.
    if (f && std::fclose(f) != 0) written = false;
    if (!written) {
        multi_log("Unable to open %s: the portrait is not shown", name);
        return false;
    }
    r.present = true;
    multi_log("Saving pic %d (%d)", p, length);
    reload_image(p);
    return true;
}

void take_portrait_message(int16_t who, const std::vector<uint8_t>& body)
{
    const int from = slot_of(who);
    if (from == 0) {
        multi_log("Portrait from client %d that is in no slot: dropped", who);
        return;
    }
    if (!save_received_portrait(body.data(), static_cast<int>(body.size()), who)) return;
    if (!SuperVisor || game_running) return;
    // Skips the sender, who has the picture, this machine, which has just stored it, and slots
    // without a human player.
    for (int j = 1; j <= player_count(); ++j)
        if (j != from && j != EN && PlayerKi[j] == 1) SendPic(from, j);
}

void forget_received_portraits()
{
    // Only the flags are cleared; the bytes and files stay until a new portrait overwrites them,
    // and readers must test present first.
    for (ReceivedPortrait& r : received_portraits) r.present = false;
    own_portrait_present = 0;
}

void load_setup_pictures()
{
    unload_image(OWN_PORTRAIT_IMAGE);
    // Opened only to learn whether the file exists; the image loader reads it through the slot's
    // path.
    if (FILE* f = std::fopen(OWN_PORTRAIT_FILE, "rb")) {
        std::fclose(f);
        set_image_file(OWN_PORTRAIT_IMAGE, "../mypic.bmp", 0);
        own_portrait_present = 1;
    } else {
        set_image_file(OWN_PORTRAIT_IMAGE, "Defpic.bmp", 1);
    }
    load_image(OWN_PORTRAIT_IMAGE);
    for (int n = 1; n <= MAX_PLAYER_EMPIRES; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "../textures/main/fejek/%da.bmp", n);
        set_image_file(SLOT_SHEET_IMAGE + n, name, 1);
        unload_image(SLOT_SHEET_IMAGE + n);
        load_image(SLOT_SHEET_IMAGE + n);
        std::snprintf(name, sizeof name, "../textures/main/fejek2/%d.bmp", n);
        set_image_file(EMPIRE_HEAD_IMAGE + n, name, 1);
        unload_image(EMPIRE_HEAD_IMAGE + n);
        load_image(EMPIRE_HEAD_IMAGE + n);
    }
}

void release_setup_pictures()
{
    // Relies on the own portrait's slot number lying below the received ones; whatever slots lie
    // between them are unloaded too.
    for (int s = OWN_PORTRAIT_IMAGE; s <= RECEIVED_PORTRAIT_IMAGE + MAX_PLAYER_EMPIRES; ++s) unload_image(s);
    for (int n = 1; n <= MAX_PLAYER_EMPIRES; ++n) {
        unload_image(SLOT_SHEET_IMAGE + n);
        unload_image(EMPIRE_HEAD_IMAGE + n);
    }
}

// Returns the image slot to draw, or 0 when there is no picture to show. Received portraits are
// loaded here on first demand, which is why reload_image may skip a slot that is not loaded. If a
// load fails, the next call tries again.
int portrait_image_of_slot(int slot)
{
    if (slot < 1 || slot > MAX_PLAYER_EMPIRES || PlayerKi[slot] != 1) return 0;
    if (slot == EN) return own_portrait_present && image_slots[OWN_PORTRAIT_IMAGE].loaded ? OWN_PORTRAIT_IMAGE : 0;
    const int p = portrait_position_of_slot(slot);
    if (p < 1 || !received_portraits[p].present) return 0;
    const int image = RECEIVED_PORTRAIT_IMAGE + p;
    if (!image_slots[image].loaded) {
        name_received_image(p);
        load_image(image);
    }
    return image_slots[image].loaded ? image : 0;
}
