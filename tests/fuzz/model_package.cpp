// The model package reader on arbitrary bytes: the directory and every item are checked,
// then the package's first container is loaded as the model cache loads it (children,
// materials, chains, flattening, welding), copied and freed. Nothing may read or write out
// of bounds, loop for ever or take long.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "data_fuzz_support.h"
#include "engine3d/models.h"
#include "engine3d/scene.h"

namespace {

constexpr int CLONE_BOX_LIMIT = 256;

// Boxes of the tree and its chains, counted up to `limit`.
int boxes_in(const ModelNode* node, int limit)
{
    int count = 0;
    for (; node && count < limit; node = node->chain_next) {
        if (node->obj != 0) continue;
        for (const BoxType& b : static_cast<const XVBStruct*>(node)->boxes) {
            if (++count >= limit) break;
            count += boxes_in(b.model, limit - count);
        }
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::enter_work_folder();
    ModelPackage p;
    std::string error;
    std::string base = "fz", top;
    if (parse_model_package(std::vector<uint8_t>(data, data + size), p, error)) {
        for (size_t i = 0; i < p.directory.size(); ++i) {
            if (check_package_item(p, int(i), error) < -1) std::abort();
            if (top.empty() && item_kind(p.directory[i].name) == ItemKind::xvb) top = p.directory[i].name;
        }
    } else if (error.empty()) {
        std::abort();
    }
    // Children are named from the package's base: take it from the top item when it is a
    // plain file name.
    if (!top.empty()) {
        std::string b = top.substr(0, top.find('.'));
        bool plain = !b.empty() && b.size() < 24;
        for (char c : b) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-');
        if (plain) base = b;
    }
    fuzz_support::write_bytes("vector/" + base + ".xv", data, size);
    set_model_folder("vector/");
    chain_limit = 3;
    chain_counter = 0;
    ModelNode* model = load_model_item(base.c_str(), top.empty() ? "fz.xvb" : top.c_str(), 0, nullptr, -1, 1, 0);
    if (model) {
        // The copy makes every box again: a tree the budget let grow large is worked on as
        // loaded, so an input costs one load, not two.
        ModelNode* copy =
            boxes_in(model, CLONE_BOX_LIMIT) < CLONE_BOX_LIMIT ? clone_model(model, nullptr, -1) : nullptr;
        ModelNode* worked = copy ? copy : model;
        add_model_refs(worked);
        mark_model_changed(worked);
        if (worked->obj == 0) update_world_transforms(static_cast<XVBStruct*>(worked), -1, 0);
        if (copy) free_model_tree(copy, true);
        free_model_tree(model, true);
    }
    free_all_textures();
    std::remove(("vector/" + base + ".xv").c_str());
    return 0;
}
