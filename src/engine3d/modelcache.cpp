// The model cache: each model file is loaded once; the first request gets the master, later
// ones private copies. A purge (every scene build) frees the copies, keeps masters used in
// the last five purges and frees the rest. The scene roots are empty containers of the cache.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "audio/soundenginemain.h"
#include "engine3d/models.h"
#include "engine3d/rotate.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "base/switches.h"
#include "base/options.h"
#include "base/routines.h"

// Shared by every function here: `entries` runs newest first, and each entry owns its `instances`
// as raw pointers, with slot 0 the master. An `instance_count` of 0 means nobody holds the model,
// so the master can be handed out again.
ModelCache model_cache;
char model_folder[64] = "vector/";
int chain_limit = 5;
int chain_counter = 0;
int model_detail_level = 5;
int applied_model_detail_level = 5;
uint8_t texture_detail_switch = 0;
// Starts at -1, which the unsigned switch can never equal, so the first purge takes the branch
// that empties the cache and applies the detail settings.
int applied_texture_detail = -1;

XVBStruct* scene_root = nullptr;
XVBStruct* scene_layer = nullptr;
BoxHandle scene_layer_handle;

namespace {

using EntryList = std::vector<std::unique_ptr<ModelCacheEntry>>;

// The count is already 1 on return, so the caller has to push the instance that goes with it. The
// reference survives later insertions because the list moves only the owning pointers.
ModelCacheEntry& push_entry(const char* key)
{
    auto e = std::make_unique<ModelCacheEntry>();
    std::snprintf(e->key, sizeof e->key, "%s", key);
    e->instance_count = 1;
    e->last_use = model_cache.tick;
    model_cache.entries.insert(model_cache.entries.begin(), std::move(e));
    return *model_cache.entries.front();
}

// A failed load leaves a null in slot 0, so a non-empty list alone does not prove there is a
// model.
bool has_master(const ModelCacheEntry& e) { return !e.instances.empty() && e.instances[0]; }

// Frees copies 1 to count - 1 and resets the master for reuse.
void take_back_copies(ModelCacheEntry& e)
{
    for (size_t i = 1; i < e.instances.size(); ++i) free_model_tree(e.instances[i], true);
    e.instances.resize(std::min<size_t>(e.instances.size(), 1));
    if (has_master(e)) reset_model_tree(e.instances[0], true);
    e.instance_count = 0;
}

// The scene roots lived in entries that were just freed: forget them.
void forget_freed_roots()
{
    // Has to run after every free that may have taken a container; otherwise these globals would
    // keep pointing at freed memory.
    if (!container_alive(scene_root)) scene_root = nullptr;
    if (!container_alive(scene_layer)) scene_layer = nullptr;
    if (!container_alive(scene_layer_handle.xvbp)) scene_layer_handle = BoxHandle{};
}

void show_not_found(const char* name)
{
    // The fixed text takes 20 characters, which leaves room for 43 of the name; a longer name is
    // cut.
    char text[64];
    std::snprintf(text, sizeof text, "OBJECT NOT FOUND :  %s", name);
    // A headless run has no one to press OK: the log says it.
    if (platform::headless())
        log_print(5, "%s", text);
    else
        platform::message_box("Orvandel2", text, platform::BoxButtons::Ok);
}

} // namespace

// Empties the entry but leaves it in the list, so callers erase it themselves. An empty key marks
// a container, and containers are freed with the opposite flag to models.
void free_cache_entry(ModelCacheEntry& entry)
{
    const bool container = entry.key[0] == 0;
    for (ModelNode* n : entry.instances) free_model_tree(n, !container);
    entry.instances.clear();
    entry.instance_count = 0;
}

// The instances are raw pointers, so destroying the entries alone would leave the model trees
// allocated.
ModelCache::~ModelCache()
{
    for (auto& e : entries) free_cache_entry(*e);
}

void free_model_cache()
{
    for (auto& e : model_cache.entries) free_cache_entry(*e);
    model_cache.entries.clear();
    forget_freed_roots();
}

// An empty or null name makes a new container in its own entry each time. Other names are looked
// up by folder plus name, case-sensitively: an entry in use yields a clone, an idle one its
// master, and an unknown one is loaded.
ModelNode* find_or_load_model(const char* name, int texture_option)
{
    if (!name || !name[0]) {
        XVBStruct* c = new_empty_container();
        push_entry("").instances.push_back(c);
        return c;
    }
    // With the folder "vector/" (7 characters) a name of up to 56 characters fits beside the
    // terminator.
    char key[64];
    if (std::snprintf(key, sizeof key, "%s%s", model_folder, name) >= int(sizeof key))
        log_print(5, "Model name too long, cut: %s", key);
    for (auto& e : model_cache.entries) {
        if (std::strcmp(e->key, key) != 0) continue;
        e->last_use = model_cache.tick;
        if (e->instance_count != 0) {
            ModelNode* copy = clone_model(e->instances.empty() ? nullptr : e->instances[0], nullptr, -1);
            e->instances.push_back(copy);
            ++e->instance_count;
            return copy;
        }
        // A count of 0 without a master is a load that failed before the last purge: answer null
        // without trying the file again.
        if (!has_master(*e)) return nullptr;
        e->instance_count = 1;
        return e->instances[0];
    }
    ModelNode* loaded = load_model(name, texture_option, nullptr, -1, 1, 0);
    // A null result is stored too, so the failure itself is remembered.
    push_entry(key).instances.push_back(loaded);
    return loaded;
}

ModelNode* load_model_by_name(const char* name, int texture_option)
{
    chain_counter = 0;
    ModelNode* node = find_or_load_model(name, texture_option);
    if (!node) show_not_found(name ? name : "");
    poll_sound(1);
    return node;
}

ModelNode* load_model_by_name_b(const char* name, int texture_option)
{
    return load_model_by_name(name, texture_option);
}

// `chain_limit` follows the detail level for this one load only and is put back afterwards, so
// other loads keep their own limit.
ModelNode* load_model_by_name_lod(const char* name, int texture_option)
{
    const int saved = chain_limit;
    chain_limit = model_detail_level;
    ModelNode* node = load_model_by_name(name, texture_option);
    chain_limit = saved;
    return node;
}

// Finds the entry by pointer, not by name, and clones its master even when `node` is itself a
// copy. If the entry is idle, the master is handed out, which can be `node` itself. A node outside
// the cache gives null.
ModelNode* clone_cached_model(ModelNode* node)
{
    if (!node) return nullptr;
    for (auto& e : model_cache.entries) {
        if (std::find(e->instances.begin(), e->instances.end(), node) == e->instances.end()) continue;
        e->last_use = model_cache.tick;
        if (e->instance_count != 0) {
            ModelNode* copy = clone_model(e->instances[0], nullptr, -1);
            e->instances.push_back(copy);
            ++e->instance_count;
            return copy;
        }
        if (!has_master(*e)) return nullptr;
        e->instance_count = 1;
        return e->instances[0];
    }
    return nullptr;
}

XVBStruct* create_container() { return static_cast<XVBStruct*>(find_or_load_model("", 0)); }

// The last instance of a model is reset and kept as an idle master, while a container is freed at
// once. With several instances the node is freed, and if it was the master the next copy moves
// into slot 0 and takes over that role.
void release_model(ModelNode* node)
{
    if (!node) return;
    for (auto& e : model_cache.entries) {
        auto it = std::find(e->instances.begin(), e->instances.end(), node);
        if (it == e->instances.end()) continue;
        const bool container = e->key[0] == 0;
        if (e->instances.size() == 1) {
            if (container) {
                free_model_tree(node, false);
                e->instances.clear();
            } else {
                reset_model_tree(node, true);
            }
            e->instance_count = 0;
        } else {
            free_model_tree(node, !container);
            e->instances.erase(it);
            e->instance_count = std::max(e->instance_count - 1, 0);
        }
        forget_freed_roots();
        return;
    }
}

// Expects the full key, folder included, and ignores case, unlike the lookup when loading. Only
// the first match is handled, so an empty or null key releases just the newest container.
void release_model_by_name(const char* key)
{
    auto& list = model_cache.entries;
    for (auto it = list.begin(); it != list.end(); ++it) {
        ModelCacheEntry& e = **it;
        if (strcasecmp(e.key, key ? key : "") != 0) continue;
        // Nothing is held here but perhaps a null from a failed load, so the entry can go without
        // freeing a tree.
        if (!has_master(e) && e.instances.size() <= 1) {
            list.erase(it);
        } else if (e.key[0] == 0) {
            free_cache_entry(e);
            list.erase(it);
        } else if (e.instance_count != 0) {
            take_back_copies(e);
        }
        forget_freed_roots();
        return;
    }
}

void purge_model_cache()
{
    // The graphics options decide the detail of the scene about to be built.
    model_detail_level = model_detail;
    texture_detail_switch = low_res_textures;
    const bool memory_low = low_memory != 0;
    auto& list = model_cache.entries;
    std::erase_if(list, [&](std::unique_ptr<ModelCacheEntry>& p) {
        ModelCacheEntry& e = *p;
        // An entry last used at tick 3 passes the purges at ticks 3 to 7 and is freed by the one
        // at tick 8, where the difference is 5. Low memory frees everything regardless of age.
        if (model_cache.tick - e.last_use <= 4 && !memory_low) {
            // A model its package lacks keeps its entry (count 0, no master) for one purge more:
            // asked for again meanwhile it gives null at once.
            if (e.key[0] == 0 || (e.instance_count == 0 && !has_master(e))) {
                free_cache_entry(e);
                return true;
            }
            if (e.instance_count != 0) take_back_copies(e);
            return false;
        }
        free_cache_entry(e);
        return true;
    });
    ++model_cache.tick;
    free_discarded_textures();
    current_2d_texture = nullptr;
    default_2d_texture = nullptr;
    // Cached models were loaded under the old detail settings, so a change drops them all along
    // with the textures. Restarting the tick at 0 is harmless because no entry is left to compare
    // with it.
    if (int(texture_detail_switch) != applied_texture_detail || model_detail_level != applied_model_detail_level) {
        for (auto& e : list) free_cache_entry(*e);
        list.clear();
        model_cache.tick = 0;
        applied_texture_detail = texture_detail_switch;
        applied_model_detail_level = model_detail_level;
        free_all_textures();
        max_texture_level = texture_detail_switch ? 7 : 9;
    }
    chain_limit = 10;
    chain_counter = 0;
    // The software device keeps no managed textures to evict.
    forget_freed_roots();
}

// The old folder is copied before the buffer is overwritten, so a caller can pass the result back
// to restore it. Null sets an empty folder.
std::string set_model_folder(const char* folder)
{
    std::string old = model_folder;
    if (std::snprintf(model_folder, sizeof model_folder, "%s", folder ? folder : "") >= int(sizeof model_folder))
        log_print(5, "Model folder too long, cut: %s", model_folder);
    return old;
}

// A purge frees all containers, the roots among them, so this has to run again before the scene is
// used. It puts the layer in a box of the root and remembers that box by container and index.
void reset_root_scene()
{
    scene_root = create_container();
    scene_layer = create_container();
    const int i = add_box(matrix_identity(), scene_root, scene_layer);
    scene_root->boxes[size_t(i)].flags |= 0x10000;
    scene_layer_handle = BoxHandle{scene_root, i};
}

void create_root_scene()
{
    init_3d_engine();
    // The engine's self tests empty the texture cache: no cached model may keep pointing into it.
    free_model_cache();
    reset_root_scene();
}
