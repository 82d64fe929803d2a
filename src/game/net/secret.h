// The reconnect secret: what proves, after a change of host, that a reconnecting machine is the
// player whose client id it names, where several players share an address.
//
// The host gives each client a secret of its own in its first hello. The secret is the seed of
// a signing key (Ed25519); every machine keeps only the public key of each player's, in the
// player's address field after the dotted address, where the lobby settings, the address list
// and the join notice carry it to everyone. A reconnecting machine never shows its secret: the
// new host sends it a fresh challenge, and it answers with its signature of the challenge, the
// new host's empire and its own client id. The new host takes the id only when the answer is
// that player's key's signature of what it asked. An answer is good for that one challenge of
// that one new host: a would-be host that collected answers can claim nobody with them later.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

constexpr int RECONNECT_SECRET_SIZE = 16;
constexpr int RECONNECT_KEY_SIZE = 32;
constexpr int RECONNECT_CHALLENGE_SIZE = 32;
constexpr int RECONNECT_ANSWER_SIZE = 64;
// Where the public key lies in a player's 50-byte address field: after the longest dotted IPv4
// address and its NUL (and before the field's last byte, which stays 0).
constexpr int RECONNECT_KEY_OFFSET = 16;
static_assert(RECONNECT_KEY_OFFSET + RECONNECT_KEY_SIZE < 50);

using ReconnectSecret = std::array<uint8_t, RECONNECT_SECRET_SIZE>;
using ReconnectKey = std::array<uint8_t, RECONNECT_KEY_SIZE>;
using ReconnectChallenge = std::array<uint8_t, RECONNECT_CHALLENGE_SIZE>;
using ReconnectAnswer = std::array<uint8_t, RECONNECT_ANSWER_SIZE>;

// A fresh secret from the system's random source (never the game's: it is no shared state).
ReconnectSecret new_reconnect_secret();
// The public key of the secret's signing key.
ReconnectKey reconnect_key_of(const ReconnectSecret& secret);
// Puts the key into a player's address field, after its text.
void put_reconnect_key(char (&address_field)[50], const ReconnectKey& key);
// Whether the address field holds the key of this secret.
bool reconnect_secret_matches(const char (&address_field)[50], const ReconnectSecret& secret);

// A new host's challenge to one reconnecting connection (system random source).
ReconnectChallenge new_reconnect_challenge();
// A reconnecting machine's answer: its signature of the challenge, the empire of the new host
// it answers and the client id it names.
ReconnectAnswer answer_reconnect_challenge(const ReconnectSecret& secret, const ReconnectChallenge& challenge,
                                           int new_host_empire, int client_id);
// The new host's check of an answer against the key in the player's address field.
bool reconnect_answer_matches(const char (&address_field)[50], const ReconnectChallenge& challenge,
                              int new_host_empire, int client_id, const ReconnectAnswer& answer);

// This machine's own secret, as its host gave it (zero before).
extern ReconnectSecret own_reconnect_secret;
