// xvdump PACKAGE [ITEM]: prints what a model package holds, one record per line (other
// programs parse it): every directory entry, then the model of the top item BASE.xvb (or
// ITEM) as the model cache loads it, depth first. A damaged package exits with 1 and one
// line on stderr naming the directory or the item.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine3d/models.h"
#include "base/routines.h"

namespace {

// A null or empty string prints as a dash, so the record keeps its number of fields for programs
// that split the line.
const char* or_dash(const char* s) { return s && s[0] ? s : "-"; }

// A name may fill all 16 bytes with no terminator, so the length is capped rather than read with
// strlen.
std::string name16(const char* field) { return std::string(field, strnlen(field, 16)); }

void print_node(const ModelNode* node, int depth, const char* word);

// Calls print_node for each box that has a model, and print_node calls back here, so the two walk
// the tree depth first.
void print_subtree(const ModelNode* node, int depth)
{
    // obj picks the type for the unchecked static_cast: 0 is read as XVBStruct, anything else as
    // XVOStruct.
    if (node->obj == 0) {
        const auto* c = static_cast<const XVBStruct*>(node);
        for (int i = 0; i < c->hanybox(); ++i) {
            const BoxType& b = c->boxes[size_t(i)];
            // The temporary string from name16 lives until the end of the whole printf statement,
            // so the pointer or_dash passes on stays valid.
            std::printf("box %d %d %s\n", depth + 1, i, or_dash(name16(b.name).c_str()));
            if (b.model) print_node(b.model, depth + 1, "node");
        }
    } else {
        const auto* m = static_cast<const XVOStruct*>(node);
        for (int j = 0; j < m->hm; ++j) {
            const XVMStruct* mat = m->materials[j];
            int faces = 0;
            // Each match adds 1: faces with materials 0, 0 and 1 give counts of 2 and 1. A face
            // whose index is outside 0 to hm-1 is counted under no material.
            for (int f = 0; f < m->hf; ++f) faces += m->faces[f].material == j;
            // A null material still gets its line, with two dashes and 0, so the indexes stay
            // consecutive.
            std::printf(
                "material %d %d %s %s %.9g %d\n", depth + 1, j, or_dash(mat ? name16(mat->texture_name).c_str() : ""),
                or_dash(mat ? name16(mat->second_name).c_str() : ""), mat ? double(mat->transparency) : 0.0, faces);
        }
    }
}

void print_node(const ModelNode* node, int depth, const char* word)
{
    if (node->obj == 0) {
        const auto* c = static_cast<const XVBStruct*>(node);
        std::printf("%s %d xvb %d %d %.9g\n", word, depth, c->hanyframe, c->hanybox(), double(c->chain_value));
    } else {
        const auto* m = static_cast<const XVOStruct*>(node);
        std::printf("%s %d xvo %d %d %d %d %d %d %d %.9g\n", word, depth, m->hanyframe, m->hv, m->hp, m->hf, m->hpn,
                    m->hpu, m->hm, double(m->chain_value));
    }
    print_subtree(node, depth);
    // A chained node comes after this node's whole subtree and at the same depth; only the word
    // "chain" tells it from a sibling.
    if (node->chain_next) print_node(node->chain_next, depth, "chain");
}

int fail(const std::string& path, const std::string& why)
{
    std::fprintf(stderr, "xvdump: %s: %s\n", path.c_str(), why.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: xvdump PACKAGE [ITEM]\n");
        return 2;
    }
    // Texture sets live in the engine's cache until it is emptied.
    struct EmptyTextureCache {
        // Runs on every return from main, and after package is destroyed, because this object is
        // declared first.
        ~EmptyTextureCache() { free_all_textures(); }
    } empty_texture_cache;
    const std::string path = argv[1];
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(path, "cannot read");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    ModelPackage package;
    std::string error;
    if (!parse_model_package(bytes, package, error)) return fail(path, error);
    // Runs parallel to package.directory. Sizes are kept rather than printed at once, so a bad
    // item fails before anything reaches stdout.
    std::vector<int64_t> sizes;
    for (size_t i = 0; i < package.directory.size(); ++i) {
        const int64_t size = check_package_item(package, int(i), error);
        if (size < 0) return fail(path, error);
        sizes.push_back(size);
    }

    // Chained packages are opened from the package's own folder.
    const std::filesystem::path file(path);
    const std::string file_name = file.filename().string();
    // Cuts at the first dot: "a.b.c" gives "a", and a name without a dot is kept whole.
    const std::string base = file_name.substr(0, file_name.find('.'));
    std::error_code ec;
    // A relative path would resolve differently after this, so the package has already been read
    // by now.
    if (file.has_parent_path()) std::filesystem::current_path(file.parent_path(), ec);
    if (ec) return fail(path, "cannot enter its folder");
    set_model_folder("");
    set_fatal_error_handler(throw_fatal_error);

    const std::string top = argc == 3 ? std::string(argv[2]) : base + ".xvb";
    ModelNode* model = nullptr;
    // If the top item is not an xvb or is not in the directory, model stays null and the run ends
    // with "model -" and exit code 0.
    if (item_kind(top.c_str()) == ItemKind::xvb && find_package_item(package, top.c_str()) >= 0) {
        model_load_refusals = 0;
        try {
            model = load_model_item(base.c_str(), top.c_str(), 0, nullptr, -1, 1, 0);
        } catch (const FatalErrorException& e) {
            return fail(path, e.message);
        }
        // A load can return normally and still have counted refusals, so the tree is freed and
        // reported as a failure instead of printed incomplete.
        if (model_load_refusals) {
            free_model_tree(model, true);
            return fail(path, model_load_last_refusal);
        }
    }

    for (size_t i = 0; i < package.directory.size(); ++i) {
        const PackageEntry& e = package.directory[i];
        switch (item_kind(e.name)) {
        case ItemKind::xvb: std::printf("item %s xvb %lld\n", e.name, (long long)sizes[i]); break;
        case ItemKind::xvo: std::printf("item %s xvo %lld\n", e.name, (long long)sizes[i]); break;
        case ItemKind::xvm: std::printf("item %s xvm %lld\n", e.name, (long long)sizes[i]); break;
        case ItemKind::other: std::printf("item %s - -\n", e.name); break;
        }
    }
    if (!model) {
        std::printf("model -\n");
        return 0;
    }
    // The cast relies on the ItemKind::xvb test made before loading.
    const auto* root = static_cast<const XVBStruct*>(model);
    std::printf("model %.9g %.9g %.9g %.9g\n", double(root->extents[0]), double(root->extents[1]),
                double(root->extents[2]), double(root->scale));
    print_node(model, 0, "node");
    free_model_tree(model, true);
    return 0;
}
