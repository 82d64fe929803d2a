// Model packages and the model cache. A package (".xv") holds item data, a directory of
// 68-byte entries {int32 offset, char[64] name} and a trailing int32 entry count; its items are
// ".xvb" containers, ".xvo" meshes and ".xvm" materials, found by name without case. Packages
// are untrusted: every count, offset and face index is checked before it is used, and an item
// that fails is refused with a log line.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine3d/scene.h"

constexpr int MAX_PACKAGE_ENTRIES = 1399;

struct PackageEntry {
    int32_t offset = 0;
    char name[64] = {}; // upper case
};

struct ModelPackage {
    std::string base;   // the model name up to its first "."
    std::string prefix; // base + "-"
    std::vector<uint8_t> bytes;
    std::vector<PackageEntry> directory;
    std::vector<int> by_name; // directory indices in name order, equal names in directory order
};

enum class ItemKind { other, xvb, xvo, xvm };

// ---- xvfile.cpp: the package format ----
ItemKind item_kind(const char* name);
// Reads the directory of a whole package file; false with `error` naming what is damaged.
bool parse_model_package(std::vector<uint8_t> bytes, ModelPackage& out, std::string& error);
// The bytes an item's fields take by its own counts; -1 with `error` when a count is negative,
// the records run past the end of the package or a face index is not below the vertex count.
int64_t check_package_item(const ModelPackage& package, int index, std::string& error);
// Index of the entry of that name (compared without case), or -1.
int find_package_item(const ModelPackage& package, const char* name);

// ---- xvfile.cpp: the reader ----
extern ModelNode* background_model;
// Refusals of the reader since the counter was last cleared (damaged items, loops, a missing
// or damaged package); the last one's text.
extern int model_load_refusals;
// Items (nodes and materials) one model load reads at most: boxes that share children make
// even a small package's tree exponential in its size.
constexpr int MODEL_ITEM_LIMIT = 2048;
extern std::string model_load_last_refusal;

bool open_model_package(const char* model_name);
void close_model_package();
XVBStruct* load_object_file(const char* item_name, const char* prefix, int texture_option, XVBStruct* parent,
                            int parent_box, int texture_mode, int reserved);
XVOStruct* load_mesh(const char* item_name, const char* prefix, int texture_option, XVBStruct* parent, int parent_box,
                     int texture_mode, int reserved);
XVMStruct* load_material_file(const char* name, const char* prefix, int texture_option, int texture_mode);
// Inserts source into target (a buffer of `capacity` bytes) before the character at
// `position`; what does not fit is cut and logged.
void insert_text(const char* source, char* target, int position, size_t capacity);

// ---- modelload.cpp: flattening, normalising and welding ----
ModelNode* load_model(const char* name, int texture_option, XVBStruct* parent, int parent_box, int texture_mode,
                      int reserved);
// As load_model, with the top item named apart from the package (the package is the base of
// `package_name`).
ModelNode* load_model_item(const char* package_name, const char* item, int texture_option, XVBStruct* parent,
                           int parent_box, int texture_mode, int reserved);
// Load-time bounds: per axis minimum, maximum and pivot.
struct ModelBounds {
    float min[3], max[3], pivot[3];
};
void transform_model_tree(ModelNode* node, const Vector3& position, const matrix33& matrix);
void normalise_model_tree(ModelNode* node, const ModelBounds& bounds);
void build_face_normals(XVOStruct* mesh);
void compute_uv_density(XVOStruct* mesh);
void weld_mesh(XVOStruct* mesh, bool weld_normals);

// ---- modelcache.cpp: the model cache and the scene roots ----
struct ModelCacheEntry {
    char key[64] = {}; // model folder + name; empty for a new empty container
    int32_t instance_count = 0;
    std::vector<ModelNode*> instances; // [0] the master
    int32_t last_use = 0;
};
struct ModelCache {
    int32_t tick = 0;
    std::vector<std::unique_ptr<ModelCacheEntry>> entries; // newest first
    ~ModelCache();                                         // frees every entry at exit
};
extern ModelCache model_cache;
extern char model_folder[64];
extern int chain_limit;
extern int chain_counter;
extern int model_detail_level;
extern int applied_model_detail_level;
extern uint8_t texture_detail_switch;
extern int applied_texture_detail;

ModelNode* find_or_load_model(const char* name, int texture_option);
ModelNode* load_model_by_name(const char* name, int texture_option);
ModelNode* load_model_by_name_b(const char* name, int texture_option);
ModelNode* load_model_by_name_lod(const char* name, int texture_option);
ModelNode* clone_cached_model(ModelNode* node);
void release_model(ModelNode* node);
void release_model_by_name(const char* key);
void free_cache_entry(ModelCacheEntry& entry);
// Frees every entry (program exit, tests).
void free_model_cache();
// Sets the model folder; returns the previous one so callers can put it back.
std::string set_model_folder(const char* folder);
