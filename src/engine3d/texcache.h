// The texture cache: every texture of the engine and the 3D screens is loaded once per
// path (texture folder + name, compared without case) and shared. Entries go only as a whole
// (`free_all_textures`) or when their set is marked for discarding.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TextureSet;

struct TextureCacheEntry {
    char path[64];
    int32_t uses;
    TextureSet* texture;
};
// Lives to the end of the program (never destroyed), like the texture sets it holds.
extern std::vector<TextureCacheEntry>& texture_cache;
extern char texture_folder[64];

// A missing file still leaves an entry with an empty set, which later requests get.
TextureSet* load_texture(const char* name, int option_a, int option_b);
TextureSet* load_texture_flags(const char* name, int option);
// Index of the cached path (one more use), or -1 with a new last entry whose set the caller
// fills.
int find_texture_entry(const char* path);
void free_discarded_textures();
// Empties the cache, then loads the beam effects' textures again.
void free_all_textures();
void load_beam_textures();
// Sets the texture folder; returns the previous one so callers can put it back.
std::string set_texture_folder(const char* folder);
