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
        ModelNode* copy = clone_model(model, nullptr, -1);
        add_model_refs(copy);
        mark_model_changed(copy);
        if (copy->obj == 0) update_world_transforms(static_cast<XVBStruct*>(copy), -1, 0);
        free_model_tree(copy, true);
        free_model_tree(model, true);
    }
    free_all_textures();
    std::remove(("vector/" + base + ".xv").c_str());
    return 0;
}
