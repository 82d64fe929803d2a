// The reconnect secret: what proves, after a change of host, that a reconnecting machine is the
// player whose client id it names, where several players share an address.
//
// The host gives each client a secret of its own in its first hello. Every machine keeps only a
// check of each player's secret (the first bytes of its SHA-256), in the player's address field
// after the dotted address, where the lobby settings, the address list and the join notice
// carry it to everyone. A reconnecting machine sends its secret with its hello; the new host
// takes the id only when the secret's check is the one it holds for that player. Knowing the
// check tells nobody the secret, and the secret itself never leaves the two machines.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

constexpr int RECONNECT_SECRET_SIZE = 16;
constexpr int RECONNECT_CHECK_SIZE = 16;
// Where the check lies in a player's 50-byte address field: after the longest dotted IPv4
// address and its NUL.
constexpr int RECONNECT_CHECK_OFFSET = 16;

using ReconnectSecret = std::array<uint8_t, RECONNECT_SECRET_SIZE>;
using ReconnectCheck = std::array<uint8_t, RECONNECT_CHECK_SIZE>;

void sha256(const uint8_t* data, size_t length, uint8_t digest[32]);

// A fresh secret from the system's random source (never the game's: it is no shared state).
ReconnectSecret new_reconnect_secret();
ReconnectCheck reconnect_check_of(const ReconnectSecret& secret);
// Puts the check into a player's address field, after its text.
void put_reconnect_check(char (&address_field)[50], const ReconnectCheck& check);
// Whether the secret is the one whose check the player's address field holds.
bool reconnect_secret_matches(const char (&address_field)[50], const ReconnectSecret& secret);

// This machine's own secret, as its host gave it (zero before).
extern ReconnectSecret own_reconnect_secret;
