/*
 * Turns a short random secret into an Ed25519 key pair, and signs or checks reconnect challenges
 * with it through libsodium. The public half is stored in a player's address field; later the
 * secret's holder signs a challenge, and the checker verifies it using only those stored bytes.
 * Both sides build the signed message with the same helper, so they must pass the same challenge,
 * empire and client id.
 */
#include "net/secret.h"

#include <sodium.h>

#include <cstdlib>
#include <cstring>

ReconnectSecret own_reconnect_secret = {};

namespace {

// Runs ahead of the other libsodium calls here; sodium_init returns 1 when already initialised, so
// repeating it does no harm.
void start_sodium()
{
    // Ready once; only a system without a random source fails, and then no secret is safe.
    if (sodium_init() < 0) std::abort();
}

// The signing key pair whose seed is the SHA-256 of the secret.
void key_pair_of(const ReconnectSecret& secret, unsigned char public_key[crypto_sign_PUBLICKEYBYTES],
                 unsigned char secret_key[crypto_sign_SECRETKEYBYTES])
{
    // Hashing stretches the 16-byte secret to exactly the 32 bytes a signing seed needs.
    static_assert(crypto_hash_sha256_BYTES == crypto_sign_SEEDBYTES);
    static_assert(crypto_sign_PUBLICKEYBYTES == RECONNECT_KEY_SIZE && crypto_sign_BYTES == RECONNECT_ANSWER_SIZE);
    start_sodium();
    unsigned char seed[crypto_sign_SEEDBYTES];
    crypto_hash_sha256(seed, secret.data(), secret.size());
    crypto_sign_seed_keypair(public_key, secret_key, seed);
    // The seed alone can recreate the private key, so it is wiped from the stack.
    sodium_memzero(seed, sizeof seed);
}

// What an answer signs: a text of its own (no other signature of the key can pass for one),
// the challenge, the new host's empire and the named client id.
constexpr char ANSWER_CONTEXT[] = "ZR2v1.2 reconnect";
// The -1 drops the text's closing NUL: 17 + 32 + 8 = 57 bytes.
constexpr size_t SIGNED_SIZE = sizeof ANSWER_CONTEXT - 1 + RECONNECT_CHALLENGE_SIZE + 8;

void signed_bytes(unsigned char (&out)[SIGNED_SIZE], const ReconnectChallenge& challenge, int new_host_empire,
                  int client_id)
{
    unsigned char* p = out;
    std::memcpy(p, ANSWER_CONTEXT, sizeof ANSWER_CONTEXT - 1);
    p += sizeof ANSWER_CONTEXT - 1;
    std::memcpy(p, challenge.data(), challenge.size());
    p += challenge.size();
    // Copied in native byte order at offset 49, the empire first; changing the order or width
    // makes answers between differing builds fail.
    const int32_t fields[2] = {new_host_empire, client_id};
    std::memcpy(p, fields, sizeof fields);
}

} // namespace

ReconnectSecret new_reconnect_secret()
{
    start_sodium();
    ReconnectSecret s;
    randombytes_buf(s.data(), s.size());
    return s;
}

ReconnectKey reconnect_key_of(const ReconnectSecret& secret)
{
    ReconnectKey key;
    unsigned char secret_key[crypto_sign_SECRETKEYBYTES];
    key_pair_of(secret, key.data(), secret_key);
    sodium_memzero(secret_key, sizeof secret_key);
    return key;
}

void put_reconnect_key(char (&address_field)[50], const ReconnectKey& key)
{
    // Fills bytes 16 to 47 and leaves the text before them alone, so the address and its NUL must
    // fit in 16 bytes.
    std::memcpy(address_field + RECONNECT_KEY_OFFSET, key.data(), key.size());
}

bool reconnect_secret_matches(const char (&address_field)[50], const ReconnectSecret& secret)
{
    const ReconnectKey key = reconnect_key_of(secret);
    return std::memcmp(address_field + RECONNECT_KEY_OFFSET, key.data(), key.size()) == 0;
}

ReconnectChallenge new_reconnect_challenge()
{
    start_sodium();
    ReconnectChallenge c;
    randombytes_buf(c.data(), c.size());
    return c;
}

ReconnectAnswer answer_reconnect_challenge(const ReconnectSecret& secret, const ReconnectChallenge& challenge,
                                           int new_host_empire, int client_id)
{
    unsigned char public_key[crypto_sign_PUBLICKEYBYTES], secret_key[crypto_sign_SECRETKEYBYTES];
    key_pair_of(secret, public_key, secret_key);
    unsigned char message[SIGNED_SIZE];
    signed_bytes(message, challenge, new_host_empire, client_id);
    ReconnectAnswer answer;
    // The length output is null because a detached signature has a fixed 64 bytes.
    crypto_sign_detached(answer.data(), nullptr, message, sizeof message, secret_key);
    sodium_memzero(secret_key, sizeof secret_key);
    return answer;
}

bool reconnect_answer_matches(const char (&address_field)[50], const ReconnectChallenge& challenge,
                              int new_host_empire, int client_id, const ReconnectAnswer& answer)
{
    start_sodium();
    unsigned char key[RECONNECT_KEY_SIZE];
    std::memcpy(key, address_field + RECONNECT_KEY_OFFSET, sizeof key);
    unsigned char message[SIGNED_SIZE];
    signed_bytes(message, challenge, new_host_empire, client_id);
    // Verification returns 0 only for a valid signature; a different challenge, empire or id
    // changes the message and gives false.
    return crypto_sign_verify_detached(answer.data(), message, sizeof message, key) == 0;
}
