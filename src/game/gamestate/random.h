// Synchronised random numbers: 21 generator streams that every machine draws from in the
// same order. Game logic draws only through these; cosmetic choices use the C library's.
#pragma once
#include <cstdint>
#include <string>

constexpr int RANDOM_STREAM_COUNT = 21;
extern int32_t RandomStreams[RANDOM_STREAM_COUNT];
extern int32_t weighted_pick_total;

// Seeds the C library generator with the seed, then gives streams 0 to 20 its next values.
void reseed_random_streams(int seed);
// A number in [lo, hi]; lo when lo > hi. The stream advances in every case.
int random_range(int stream, int lo, int hi);
// The same number, with an "R" line on the game log (streams 0 and 12 are never logged).
int random_range_logged(int stream, int lo, int hi, const char* source_file, int line);
#define RANDOM_RANGE_LOGGED(stream, lo, hi) random_range_logged((stream), (lo), (hi), __FILE__, __LINE__)

// One-pass weighted choice: reset, then offer each candidate in a fixed order and keep the
// last one that answers true.
void reset_weighted_pick();
bool weighted_pick_roll(int stream, int weight);

// The name of a source file in the "R" and "M" lines: no folders, cut at the first ".".
std::string log_source_name(const char* path);

// ---- random.cpp: saved block ------------------------------------------------------------

bool serialise_random_streams(int mode);
