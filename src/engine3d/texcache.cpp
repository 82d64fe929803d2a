// The texture cache.
#include "engine3d/texcache.h"

#include <cstdio>
#include <strings.h>

#include "audio/soundenginemain.h"
#include "display/d3dtex.h"
#include "display/ddutil.h"
#include "engine3d/rotate.h"
#include "base/routines.h"

// Finds or loads texture sets by path and counts the requests for each. The two load functions put
// the folder before the name, while find_texture_entry takes its path as given. Entries own their
// sets, and the two freeing functions also clear the global texture pointers that could still
// refer to them.
std::vector<TextureCacheEntry>& texture_cache = *new std::vector<TextureCacheEntry>;
// Joined to the name with nothing in between, so it needs its own closing slash.
char texture_folder[64] = "textures/";

namespace {

// Folder + name, cut (and logged) at the 63 characters the path field holds.
void make_key(const char* name, char (&key)[64])
{
    // snprintf returns the length it wanted to write, so 64 or more means the key was cut.
    const int n = std::snprintf(key, sizeof key, "%s%s", texture_folder, name ? name : "");
    if (n >= int(sizeof key)) log_print(5, "Texture path too long, cut: %s", key);
}

// A hit also counts as a use, so this is not a plain lookup.
int find_path(const char* key)
{
    for (size_t i = 0; i < texture_cache.size(); ++i)
        if (strcasecmp(texture_cache[i].path, key) == 0) {
            ++texture_cache[i].uses;
            return int(i);
        }
    return -1;
}

TextureSet* load_new(const char* key, int mip, int frames, int keep, int stage)
{
    TextureCacheEntry e{};
    std::snprintf(e.path, sizeof e.path, "%s", key);
    e.uses = 1;
    e.texture = new TextureSet;
    texture_set_init(e.texture);
    texture_set_load(e.texture, direct_draw, d3d_device, key, mip, frames, keep, stage);
    poll_sound(1);
    texture_cache.push_back(e);
    return e.texture;
}

} // namespace

TextureSet* load_texture(const char* name, int option_a, int option_b)
{
    char key[64];
    make_key(name, key);
    const int i = find_path(key);
    // On a hit the options are ignored: the set stays as the first request loaded it.
    if (i >= 0) return texture_cache[size_t(i)].texture;
    return load_new(key, option_a, 0, 1, option_b);
}

TextureSet* load_texture_flags(const char* name, int option)
{
    char key[64];
    make_key(name, key);
    const int i = find_path(key);
    if (i >= 0) return texture_cache[size_t(i)].texture;
    return load_new(key, 0, option, 0, 0);
}

// Until the caller fills the new entry its texture is null, and both freeing functions skip such
// entries.
int find_texture_entry(const char* path)
{
    const int i = find_path(path);
    if (i >= 0) return i;
    TextureCacheEntry e{};
    std::snprintf(e.path, sizeof e.path, "%s", path);
    e.uses = 1;
    texture_cache.push_back(e);
    return -1;
}

void free_discarded_textures()
{
    std::erase_if(texture_cache, [](TextureCacheEntry& e) {
        if (!e.texture || !e.texture->discard) return false;
        // Cleared before the set is deleted, so later drawing cannot pick up a dangling pointer.
        if (current_2d_texture == e.texture) current_2d_texture = nullptr;
        if (default_2d_texture == e.texture) default_2d_texture = nullptr;
        texture_set_release(e.texture);
        delete e.texture;
        return true;
    });
}

void free_all_textures()
{
    for (auto it = texture_cache.rbegin(); it != texture_cache.rend(); ++it) {
        if (!it->texture) continue;
        texture_set_release(it->texture);
        delete it->texture;
    }
    texture_cache.clear();
    default_2d_texture = nullptr;
    current_2d_texture = nullptr;
    // Must follow the clearing, or the lookups would find the deleted sets.
    load_beam_textures();
}

std::string set_texture_folder(const char* folder)
{
    std::string old = texture_folder;
    if (std::snprintf(texture_folder, sizeof texture_folder, "%s", folder ? folder : "") >= int(sizeof texture_folder))
        log_print(5, "Texture folder too long, cut: %s", texture_folder);
    return old;
}
