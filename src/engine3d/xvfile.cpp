// Model packages: the directory, the item formats and the reader that turns items into nodes.
// Every count, offset and face index is checked against the package before anything is read;
// a damaged item is refused with a log line and its box stays empty.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "audio/soundenginemain.h"
#include "display/d3dtex.h"
#include "display/ddutil.h"
#include "engine3d/models.h"
#include "engine3d/rotate.h"
#include "base/file.h"
#include "base/routines.h"

ModelNode* background_model = nullptr;
// Runs on from load to load: open_model_package does not zero it, so compare its value before and
// after a load.
int model_load_refusals = 0;
std::string model_load_last_refusal;

namespace {

// A 4-byte offset followed by a 64-byte name.
constexpr size_t ENTRY_BYTES = 68;
// Position 12, w 4, base matrix 36 and name 16 bytes, in that order.
constexpr size_t BOX_RECORD_BYTES = 68;
// Three 16-byte names and a 4-byte transparency.
constexpr size_t MATERIAL_BYTES = 52;
// Item bytes one load may read, per byte of its package and at least: boxes that share
// children make a tree exponential in the package's size, so a crafted package could
// otherwise keep a load busy (and growing) for ever. The models we ship read at most their
// own size (a chain's package adds its own budget), so a small package's 64 KB is plenty.
constexpr int64_t LOAD_BUDGET_PER_BYTE = 16;
constexpr int64_t LOAD_BUDGET_MINIMUM = int64_t(1) << 16;

std::unique_ptr<ModelPackage> open_package; // what open_model_package opened
// Does not own the package. It equals open_package.get() except while load_object_file follows a
// chain, when it points at the chain's package for that call.
ModelPackage* current = nullptr;            // the package items are read from

// The index alone is not enough, since a chain's package numbers its items from 0 again.
struct ReadingItem {
    const ModelPackage* package;
    int index;
};
// Used as a stack: open_item pushes, and the loader that called it pops once on its way out.
std::vector<ReadingItem> reading; // items whose reading has begun and not ended
int64_t bytes_read = 0;
int64_t load_budget = LOAD_BUDGET_MINIMUM;
int items_read = 0; // items opened by this load, every node and material counted
bool item_limit_refused = false;

// Whether this load has read all it may: later boxes are not tried.
bool load_spent() { return bytes_read > load_budget || item_limit_refused; }

// Counts and logs a refusal without stopping anything; the caller still has to return its failure
// value. The text is cut at 255 characters.
void refuse(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ++model_load_refusals;
    model_load_last_refusal = text;
    log_print(5, "%s", text);
}

template <class T>
T read_at(const std::vector<uint8_t>& bytes, size_t at)
{
    // Copied because item offsets need not be aligned for T. The caller must already have checked
    // that the bytes are inside the package.
    T v{};
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

// A fixed name field as a string: up to its NUL or its whole width.
std::string field_text(const uint8_t* p, size_t width)
{
    size_t n = 0;
    while (n < width && p[n]) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Testing `at` first keeps total - at from wrapping. The 128-bit size lets callers pass products
// of file counts that would overflow 64 bits.
bool fits(size_t at, unsigned __int128 size, size_t total) { return at <= total && size <= total - at; }

// Reads the extents that open container and mesh items; the marker is returned.
int read_extents(const std::vector<uint8_t>& b, size_t& at, float extents[3])
{
    const int16_t marker = read_at<int16_t>(b, at);
    at += 2;
    // Markers -1 and -2 announce three floats, 14 bytes in total. Otherwise the marker is itself
    // the first extent, read as unsigned, and the block takes 6 bytes: -3 stands for 65533.
    if (marker == -1 || marker == -2) {
        for (int i = 0; i < 3; ++i) extents[i] = read_at<float>(b, at + size_t(i) * 4);
        at += 12;
    } else {
        extents[0] = float(uint16_t(marker));
        extents[1] = float(read_at<uint16_t>(b, at));
        extents[2] = float(read_at<uint16_t>(b, at + 2));
        at += 4;
    }
    return marker;
}

// Positions are absolute offsets into the package's bytes, and `bytes` is the size of header and
// records together, which open_item charges to the load. Valid only after read_container_header
// returned true.
struct ContainerHeader {
    float extents[3];
    int32_t hanyframe;
    float chain_value;
    std::string chain;
    int hanybox;
    size_t boxes_at, keys_at;
    int64_t bytes;
};

// names_read is how many material names the file holds, while m is the count as stored. They
// differ when m is negative: names_read is then 0. Without marker -2 the file has no count, and
// both are 1.
struct MeshHeader {
    int marker;
    float extents[3];
    int32_t n, k;
    std::string chain;
    int f;
    int32_t m;
    int names_read;
    size_t names_at, vertices_at, faces_at, frames_at, face_bytes_at;
    int64_t bytes;
};

// Fills h only as far as the checks succeed, so a caller must not use it after false. The index
// must be a valid directory index, as nothing here tests it.
bool read_container_header(const ModelPackage& p, int index, ContainerHeader& h, std::string& error)
{
    const auto& b = p.bytes;
    const size_t start = size_t(p.directory[size_t(index)].offset);
    size_t at = start;
    // Longest header: marker, float extents, key count, chain value, chain name, box count.
    if (!fits(at, 2, b.size())) return error = "header runs past the end", false;
    // Peeks at the marker without moving `at`, because the header's length depends on it: 40 bytes
    // with float extents, 32 with 16-bit ones.
    const bool floats = read_at<int16_t>(b, at) < 0 && read_at<int16_t>(b, at) >= -2;
    if (!fits(at, (floats ? 14 : 6) + 4 + 4 + 16 + 2, b.size())) return error = "header runs past the end", false;
    read_extents(b, at, h.extents);
    h.hanyframe = read_at<int32_t>(b, at);
    h.chain_value = read_at<float>(b, at + 4);
    h.chain = field_text(b.data() + at + 8, 16);
    h.hanybox = read_at<uint16_t>(b, at + 24);
    at += 26;
    // Must come before the casts to unsigned below, which would turn -1 into 4294967295.
    if (h.hanyframe < 0) return error = "negative key count " + std::to_string(h.hanyframe), false;
    h.boxes_at = at;
    const unsigned __int128 boxes = (unsigned __int128)BOX_RECORD_BYTES * unsigned(h.hanybox);
    // One key per box and key number, stored after the box records. The cast stands first so the
    // whole product is computed in 128 bits.
    const unsigned __int128 keys = (unsigned __int128)sizeof(XVBFrames) * unsigned(h.hanyframe) * unsigned(h.hanybox);
    if (!fits(at, boxes + keys, b.size()))
        return error =
                   std::to_string(h.hanybox) + " boxes of " + std::to_string(h.hanyframe) + " keys run past the end",
               false;
    h.keys_at = at + size_t(boxes);
    // For example, a float header with two boxes and no keys gives 40 + 2 * 68 = 176 bytes.
    h.bytes = int64_t(at - start) + int64_t(boxes + keys);
    return true;
}

// Works like read_container_header but also checks the face indices, so load_mesh can copy records
// and use vertex numbers without further tests.
bool read_mesh_header(const ModelPackage& p, int index, MeshHeader& h, std::string& error)
{
    const auto& b = p.bytes;
    const size_t start = size_t(p.directory[size_t(index)].offset);
    size_t at = start;
    if (!fits(at, 2, b.size())) return error = "header runs past the end", false;
    const bool floats = read_at<int16_t>(b, at) < 0 && read_at<int16_t>(b, at) >= -2;
    if (!fits(at, (floats ? 14 : 6) + 4 + 4 + 4 + 16 + 2, b.size())) return error = "header runs past the end", false;
    h.marker = read_extents(b, at, h.extents);
    h.n = read_at<int32_t>(b, at);
    h.k = read_at<int32_t>(b, at + 4);
    // The four bytes between the frame count and the chain name are passed over.
    h.chain = field_text(b.data() + at + 12, 16);
    h.f = read_at<uint16_t>(b, at + 28);
    at += 30;
    if (h.n < 0) return error = "negative vertex count " + std::to_string(h.n), false;
    if (h.k < 0) return error = "negative frame count " + std::to_string(h.k), false;
    h.m = 1;
    h.names_read = 1;
    // Only marker -2 is followed by a material count. Zero or a negative count is accepted and
    // means that no names are stored; load_mesh still gives such a mesh one material.
    if (h.marker == -2) {
        if (!fits(at, 4, b.size())) return error = "material count runs past the end", false;
        h.m = read_at<int32_t>(b, at);
        at += 4;
        h.names_read = std::max(h.m, 0);
    }
    const unsigned __int128 n = unsigned(h.n), f = unsigned(h.f), k = unsigned(h.k);
    const unsigned __int128 names = 16 * (unsigned __int128)unsigned(h.names_read);
    // Names take 16 bytes, vertices 32, faces 8, frame records 24 per vertex and frame, plus one
    // closing byte per face. One name, three vertices, one face and two frames give 16 + 96 + 8 +
    // 144 + 1 = 265.
    const unsigned __int128 records = names + 32 * n + 8 * f + 24 * k * n + f;
    if (!fits(at, records, b.size()))
        return error = std::to_string(h.n) + " vertices, " + std::to_string(h.f) + " faces, " + std::to_string(h.k) +
                       " frames and " + std::to_string(h.names_read) + " materials run past the end",
               false;
    // The sections follow one another in this order. Narrowing to size_t loses nothing here, since
    // fits has just shown the total to lie within the file.
    h.names_at = at;
    h.vertices_at = at + size_t(names);
    h.faces_at = h.vertices_at + size_t(32 * n);
    h.frames_at = h.faces_at + size_t(8 * f);
    h.face_bytes_at = h.frames_at + size_t(24 * k * n);
    h.bytes = int64_t(at - start) + int64_t(records);
    // Needs faces_at to be known inside the package, so it runs last. Only the three vertex
    // indices are tested; the fourth value, the material, is clamped in load_mesh. A mesh with
    // faces but no vertices fails at its first face.
    for (int i = 0; i < h.f; ++i)
        for (int c = 0; c < 3; ++c) {
            const uint16_t v = read_at<uint16_t>(b, h.faces_at + size_t(i) * 8 + size_t(c) * 2);
            if (v >= h.n)
                return error = "face " + std::to_string(i) + " names vertex " + std::to_string(v) + " of " +
                               std::to_string(h.n),
                       false;
        }
    return true;
}

bool being_read(const ModelPackage* p, int index)
{
    // Looks only at items still open, so two boxes may share a child: the first reading has been
    // popped before the second begins.
    return std::any_of(reading.begin(), reading.end(),
                       [&](const ReadingItem& r) { return r.package == p && r.index == index; });
}

// Finds an item to read: -1 when it does not exist, is already being read or the budget is spent.
int begin_item(const char* item_name)
{
    // Returns without a log line, as does a missing item: the refusal that spent the load has been
    // logged already.
    if (!current || load_spent()) return -1;
    const int index = find_package_item(*current, item_name);
    if (index < 0) return -1;
    if (items_read >= MODEL_ITEM_LIMIT) {
        // Setting the flag makes load_spent true, so this message appears once and the box loops
        // above stop.
        item_limit_refused = true;
        refuse("Model package %s: item %s refused: the model reads more than %d items", current->base.c_str(),
               item_name, MODEL_ITEM_LIMIT);
        return -1;
    }
    if (being_read(current, index)) {
        refuse("Model package %s: item %s leads back to itself", current->base.c_str(),
               current->directory[size_t(index)].name);
        return -1;
    }
    return index;
}

// Charges an item's bytes to the load; false (refused) once the load has read too much.
bool charge(const char* item, int64_t bytes)
{
    // Added before the test and kept after a refusal, so that load_spent stays true and the later
    // items are turned away by begin_item.
    bytes_read += bytes + 1;
    if (bytes_read <= load_budget) return true;
    refuse("Model package %s: item %s refused: the model reads more than %lld bytes", current->base.c_str(), item,
           (long long)load_budget);
    return false;
}

// Opens an item for reading: finds it, reads its header, charges its bytes and marks it as
// being read. -1 (logged) when any of that fails.
template <class Header>
int open_item(const char* item, Header& h, bool (*read_header)(const ModelPackage&, int, Header&, std::string&))
{
    const int index = begin_item(item);
    if (index < 0) return -1;
    std::string error;
    // A refused header is neither charged nor pushed on `reading`, so the caller has nothing to
    // undo when it gets -1.
    if (!read_header(*current, index, h, error)) {
        refuse("Model package %s: item %s: %s", current->base.c_str(), current->directory[size_t(index)].name,
               error.c_str());
        return -1;
    }
    if (!charge(current->directory[size_t(index)].name, h.bytes)) return -1;
    ++items_read;
    // From here the caller owes one reading.pop_back(). Missing it would make the next use of this
    // item look like a loop.
    reading.push_back({current, index});
    return index;
}

std::unique_ptr<ModelPackage> read_package(const char* model_name, size_t base_limit)
{
    std::string base(model_name ? model_name : "");
    // Drops everything from the first dot: "car.xvb" opens "car.xv" and gives the item prefix
    // "car-".
    base = base.substr(0, base.find('.'));
    if (base.size() > base_limit) {
        log_print(5, "Model package name too long, cut: %s", base.c_str());
        base.resize(base_limit);
    }
    const std::string path = std::string(model_folder) + base + ".xv";
    DataFile fd;
    if (!datafile_open_quiet(fd, path)) {
        // An absent package is only logged, while a damaged one goes through refuse and is
        // counted.
        log_print(5, "Model package not found: %s", path.c_str());
        return nullptr;
    }
    // A negative size becomes an empty buffer, which parse_model_package refuses because it has no
    // room for the entry count.
    std::vector<uint8_t> bytes(size_t(std::max(fd.size, 0)));
    if (!bytes.empty()) datafile_read(fd, bytes.data(), int(bytes.size()));
    datafile_close(fd);
    auto p = std::make_unique<ModelPackage>();
    std::string error;
    if (!parse_model_package(std::move(bytes), *p, error)) {
        refuse("Model package %s: %s", path.c_str(), error.c_str());
        return nullptr;
    }
    p->base = base;
    p->prefix = base + "-";
    return p;
}

bool has_prefix_nocase(const char* text, const char* prefix)
{
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// prefix + name + extension, cut (and logged) at the 63 characters of a directory name.
void item_name(const char* prefix, const std::string& name, const char* extension, char (&out)[64])
{
    // The name and its extension go in first and the prefix is put in front: "car-", "wheel" and
    // ".xvb" give "car-wheel.xvb". When it is too long, the end is lost, extension included.
    std::snprintf(out, sizeof out, "%.*s", int(sizeof out - 1), (name + extension).c_str());
    insert_text(prefix, out, 0, sizeof out);
}

} // namespace

// ---- the package format ----

ItemKind item_kind(const char* name)
{
    // Only what follows the last dot counts, in either case, so "a.xvo.xvm" is a material.
    const char* dot = std::strrchr(name, '.');
    if (!dot) return ItemKind::other;
    if (strcasecmp(dot, ".xvb") == 0) return ItemKind::xvb;
    if (strcasecmp(dot, ".xvo") == 0) return ItemKind::xvo;
    if (strcasecmp(dot, ".xvm") == 0) return ItemKind::xvm;
    return ItemKind::other;
}

// Reads the file from its end: the last 4 bytes are the entry count and the directory lies just
// before them. After false, `out` may hold a half-filled directory and should be thrown away, as
// read_package does.
bool parse_model_package(std::vector<uint8_t> bytes, ModelPackage& out, std::string& error)
{
    out.directory.clear();
    out.by_name.clear();
    const size_t size = bytes.size();
    if (size < 4) return error = "directory: file of " + std::to_string(size) + " bytes has no entry count", false;
    const int32_t n = read_at<int32_t>(bytes, size - 4);
    if (n < 0) return error = "directory: negative entry count " + std::to_string(n), false;
    if (n > MAX_PACKAGE_ENTRIES)
        return error = "directory: entry count " + std::to_string(n) + " above " + std::to_string(MAX_PACKAGE_ENTRIES),
               false;
    if (uint64_t(n) * ENTRY_BYTES > size - 4)
        return error = "directory: " + std::to_string(n) + " entries do not fit in the file", false;
    // With 1000 bytes and 2 entries the directory starts at 1000 - 4 - 136 = 860.
    const size_t dir = size - 4 - size_t(n) * ENTRY_BYTES;
    out.directory.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        PackageEntry& e = out.directory[size_t(i)];
        const uint8_t* rec = bytes.data() + dir + size_t(i) * ENTRY_BYTES;
        std::memcpy(&e.offset, rec, 4);
        // The NUL is required inside the 64 bytes because the names are used as C strings later,
        // in messages and in item_kind.
        if (!std::memchr(rec + 4, 0, 64))
            return error = "directory: entry " + std::to_string(i) + " name has no end", false;
        // Stored in upper case because find_package_item raises its key the same way and then
        // compares exactly.
        for (size_t c = 0; c < 64; ++c) e.name[c] = char(std::toupper(rec[4 + c]));
        if (e.offset < 0 || size_t(e.offset) >= size)
            return error = "directory: item " + std::string(e.name) + " offset " + std::to_string(e.offset) +
                           " outside the file",
                   false;
    }
    // Every child of every container is looked up by name: a sorted index keeps that fast
    // in packages of many items.
    out.by_name.resize(size_t(n));
    for (int i = 0; i < n; ++i) out.by_name[size_t(i)] = i;
    // Stable, so entries with equal names keep their directory order and a lookup finds the first
    // of them.
    std::stable_sort(out.by_name.begin(), out.by_name.end(), [&](int a, int b) {
        return std::strncmp(out.directory[size_t(a)].name, out.directory[size_t(b)].name, 64) < 0;
    });
    // Moved last, since the loop above still reads records from `bytes`.
    out.bytes = std::move(bytes);
    return true;
}

// Returns the bytes a reader would take from the item, 0 for a kind it does not know and -1 with a
// message for a damaged one. Callers must therefore test for below zero, not for zero.
int64_t check_package_item(const ModelPackage& package, int index, std::string& error)
{
    const PackageEntry& e = package.directory[size_t(index)];
    std::string why;
    int64_t bytes = 0;
    switch (item_kind(e.name)) {
    case ItemKind::xvb: {
        ContainerHeader h;
        if (read_container_header(package, index, h, why)) bytes = h.bytes;
        break;
    }
    case ItemKind::xvo: {
        MeshHeader h;
        if (read_mesh_header(package, index, h, why)) bytes = h.bytes;
        break;
    }
    case ItemKind::xvm:
        if (fits(size_t(e.offset), MATERIAL_BYTES, package.bytes.size()))
            bytes = MATERIAL_BYTES;
        else
            why = "material runs past the end";
        break;
    case ItemKind::other: break;
    }
    if (!why.empty()) {
        error = "item " + std::string(e.name) + ": " + why;
        return -1;
    }
    return bytes;
}

int find_package_item(const ModelPackage& package, const char* name)
{
    // Zero-filled and written up to 63 characters, so the key stays terminated. A null name
    // becomes the empty key, and a longer one is matched by its first 63 characters.
    char upper[64] = {};
    for (size_t i = 0; name && name[i] && i < sizeof upper - 1; ++i)
        upper[i] = char(std::toupper(static_cast<unsigned char>(name[i])));
    // Must use the same comparison as the sort in parse_model_package, or the binary search would
    // miss entries. It gives the first name not below the key, so equality is tested afterwards.
    auto first = std::lower_bound(package.by_name.begin(), package.by_name.end(), upper, [&](int i, const char* key) {
        return std::strncmp(package.directory[size_t(i)].name, key, 64) < 0;
    });
    if (first == package.by_name.end() || std::strncmp(package.directory[size_t(*first)].name, upper, 64) != 0)
        return -1;
    return *first;
}

void insert_text(const char* source, char* target, int position, size_t capacity)
{
    const size_t l = std::strlen(target);
    if (position < 0 || size_t(position) > l) assertion_failed("rotate", __LINE__, "ll-i+1>=0");
    // Built in a separate string because the tail of target is read while the result will
    // overwrite it.
    std::string joined = std::string(target, size_t(position)) + source + (target + position);
    // The capacity includes the final NUL: 64 leaves room for 63 characters.
    if (joined.size() >= capacity) {
        log_print(5, "Name too long, cut: %s", joined.c_str());
        joined.resize(capacity - 1);
    }
    std::memcpy(target, joined.c_str(), joined.size() + 1);
}

// ---- the reader ----

bool open_model_package(const char* model_name)
{
    // Drops the earlier package and then resets the counters, so a load begins with nothing read
    // and no item open. Call this before load_object_file, which finds no item while `current` is
    // null.
    close_model_package();
    open_package = read_package(model_name, 63);
    current = open_package.get();
    reading.clear();
    bytes_read = 0;
    items_read = 0;
    item_limit_refused = false;
    // Sixteen times the file, but at least 65536: a 10000-byte package may read 160000 bytes, and
    // one under 4096 bytes gets the minimum.
    if (current)
        load_budget = std::max<int64_t>(LOAD_BUDGET_MINIMUM, int64_t(current->bytes.size()) * LOAD_BUDGET_PER_BYTE);
    return current != nullptr;
}

// Loaded nodes hold copies of their data, so they outlast the package. `current` is cleared too,
// as it would otherwise point at freed memory.
void close_model_package()
{
    open_package.reset();
    current = nullptr;
}

// Builds one container: copies its records, loads a child for each box and then follows the chain.
// Null means the item was missing or refused; a refused child only leaves its own box without a
// model. The prefix is put before box names, not before `item`, which must be a full directory
// name.
XVBStruct* load_object_file(const char* item, const char* prefix, int texture_option, XVBStruct* parent, int parent_box,
                            int texture_mode, int reserved)
{
    ContainerHeader h;
    const int index = open_item(item, h, read_container_header);
    if (index < 0) return nullptr;
    ModelPackage* package = current;
    const auto& b = package->bytes;
    auto* c = new XVBStruct;
    std::memcpy(c->extents, h.extents, sizeof c->extents);
    c->hanyframe = h.hanyframe;
    c->parent = parent;
    c->parent_box = parent_box;
    c->boxes.resize(size_t(h.hanybox));
    for (int i = 0; i < h.hanybox; ++i) {
        BoxType& box = c->boxes[size_t(i)];
        const size_t at = h.boxes_at + size_t(i) * BOX_RECORD_BYTES;
        std::memcpy(box.position, b.data() + at, 12);
        std::memcpy(&box.w, b.data() + at + 12, 4);
        std::memcpy(&box.base, b.data() + at + 16, 36);
        std::memcpy(box.name, b.data() + at + 52, 16);
        box.rotation = matrix_identity();
        // The combined matrix starts as the base matrix, which matches an identity rotation.
        box.combined = box.base;
        box.flags = 15;
        box.mask = 0xFFFAFFFFu;
    }
    c->frames.resize(size_t(h.hanyframe) * size_t(h.hanybox));
    // Skipped when empty, because data() of an empty vector may be null.
    if (!c->frames.empty()) std::memcpy(c->frames.data(), b.data() + h.keys_at, c->frames.size() * sizeof(XVBFrames));
    // Stops as soon as the load is spent, leaving the remaining boxes without a model while the
    // container itself is still returned.
    for (int i = 0; i < h.hanybox && !load_spent(); ++i) {
        const std::string name = field_text(reinterpret_cast<const uint8_t*>(c->boxes[size_t(i)].name), 16);
        char child_name[64];
        item_name(prefix, name, ".xvb", child_name);
        ModelNode* child = nullptr;
        // A container wins over a mesh of the same name. Looking first, instead of trying and
        // falling back, means a refused container leaves the box empty and does not bring in the
        // mesh.
        if (find_package_item(*current, child_name) >= 0) {
            child = load_object_file(child_name, prefix, texture_option, c, i, texture_mode, reserved);
        } else {
            item_name(prefix, name, ".xvo", child_name);
            child = load_mesh(child_name, prefix, texture_option, c, i, texture_mode, reserved);
        }
        c->boxes[size_t(i)].model = child;
    }
    // Done before the chain is followed, so this container is no longer counted as open there.
    reading.pop_back();
    // Each chain link loads its package anew, under another address, so being_read cannot notice
    // packages that chain to each other. This counter ends such a loop; it is not lowered here
    // when a link returns.
    if (!h.chain.empty() && chain_counter < chain_limit) {
        ++chain_counter;
        // The chain lives in a package of its own; the one this item came from stays open for
        // the items its parent reads next.
        std::string chain_base = h.chain.substr(0, h.chain.find('.'));
        const std::string chain_prefix = chain_base + "-";
        std::unique_ptr<ModelPackage> chain_package = read_package(h.chain.c_str(), 16);
        c->chain_value = h.chain_value;
        if (chain_package) {
            // Raises the one budget shared by the whole load, so a chain gets its own allowance on
            // top of what is left.
            load_budget += int64_t(chain_package->bytes.size()) * LOAD_BUDGET_PER_BYTE;
            ModelPackage* saved = current;
            current = chain_package.get();
            // The chained container receives this one's parent and box, so it hangs beside this
            // container and not below it. Its item name is the chain field itself, without the
            // prefix.
            c->chain_next = load_object_file(h.chain.c_str(), chain_prefix.c_str(), texture_option, parent, parent_box,
                                             texture_mode, reserved);
            // Has to be restored before chain_package is destroyed at the end of this block.
            current = saved;
        }
    }
    return c;
}

// Builds one mesh from an item whose counts and vertex indices read_mesh_header has checked.
// Returns null when the item is missing or refused. A missing material does not fail the mesh,
// since load_material_file returns a default one.
XVOStruct* load_mesh(const char* item, const char* prefix, int texture_option, XVBStruct* parent, int parent_box,
                     int texture_mode, int reserved)
{
    MeshHeader h;
    const int index = open_item(item, h, read_mesh_header);
    if (index < 0) return nullptr;
    ModelPackage* package = current;
    const auto& b = package->bytes;
    // At least one, so that face material 0 exists even when the file states no materials.
    const int materials = h.marker == -2 ? std::max(h.m, 1) : 1;
    // The product fits an int: the header check placed 24 * k * n bytes inside a package whose
    // size came from an int.
    XVOStruct* mesh = alloc_mesh(h.n, h.f, int(int64_t(h.k) * h.n), h.n, h.n, materials);
    mesh->hanyframe = h.k;
    mesh->hv = mesh->hp = mesh->hpu = mesh->hpn = h.n;
    mesh->hf = h.f;
    mesh->hm = materials;
    mesh->parent = parent;
    mesh->parent_box = parent_box;
    for (int i = 0; i < h.n; ++i) {
        // Three floats of position, three of normal and two of texture coordinates.
        float r[8];
        std::memcpy(r, b.data() + h.vertices_at + size_t(i) * 32, sizeof r);
        VertType& v = mesh->vertices[i];
        v.x = r[0];
        v.y = r[1];
        v.z = r[2];
        v.fog_limit = 255;
        v.render_stamp = -1;
        Vector3 n{r[3], r[4], r[5]};
        // A normal without length cannot be normalised, so the x axis takes its place.
        if (vector_normalize(n) == 0) n = {1, 0, 0};
        mesh->normals[i] = {n.x, n.y, n.z, 0, 0};
        mesh->uvs[i] = {r[6], r[7]};
    }
    for (int i = 0; i < h.f; ++i) {
        FaceType& face = mesh->faces[i];
        uint16_t r[4];
        std::memcpy(r, b.data() + h.faces_at + size_t(i) * 8, sizeof r);
        // The file keeps position, normal and texture coordinates in one vertex record, so one
        // index serves for the three.
        for (int c = 0; c < 3; ++c) face.vertex[c] = face.normal[c] = face.uv[c] = r[c];
        // The file's material number is not checked by the header reader. With 3 materials, 7
        // becomes 2; without marker -2 the number is ignored.
        face.material = h.marker == -2 && h.m >= 1 ? std::min<int32_t>(r[3], h.m - 1) : 0;
    }
    build_face_normals(mesh);
    if (mesh->hanyframe > 0 && mesh->hv > 0)
        std::memcpy(mesh->frames, b.data() + h.frames_at, size_t(h.k) * size_t(h.n) * sizeof(XVOFrames));
    if (h.f > 0) std::memcpy(mesh->face_bytes, b.data() + h.face_bytes_at, size_t(h.f));
    for (int j = 0; j < materials; ++j) {
        const std::string name =
            j < h.names_read ? field_text(b.data() + h.names_at + size_t(j) * 16, 16) : std::string();
        mesh->materials[j] = load_material_file(name.c_str(), prefix, texture_option, texture_mode);
    }
    std::memcpy(mesh->extents, h.extents, sizeof mesh->extents);
    compute_uv_density(mesh);
    if (h.k <= 2) {
        // Box children arrive as prefix + name, so the prefix is taken off before looking at how
        // the name begins: "car-quadpatch1.xvo" passes false to weld_mesh.
        const char* after = has_prefix_nocase(item, prefix) ? item + std::strlen(prefix) : item;
        weld_mesh(mesh, !has_prefix_nocase(after, "quadpatch"));
    }
    // Unlike a container's chain, this one stays in the same package and is read while this mesh
    // is still on `reading`, so a mesh that chains back to itself is refused.
    if (!h.chain.empty()) {
        mesh->chain_value = 1.0f;
        mesh->chain_next =
            load_mesh(h.chain.c_str(), prefix, texture_option, parent, parent_box, texture_mode, reserved);
    }
    reading.pop_back();
    return mesh;
}

// Returns a new material in every case; when the item is absent or damaged, it keeps its default
// names. It looks the item up directly, without open_item, so nothing goes on `reading` and there
// is nothing to pop.
XVMStruct* load_material_file(const char* name, const char* prefix, int texture_option, int texture_mode)
{
    auto* m = new XVMStruct{};
    m->main_light_table = light_table_main;
    m->highlight_light_table = light_table_highlight;
    m->owned = 1;
    char item[64];
    item_name(prefix, name ? name : "", ".xvm", item);
    const int index = current ? find_package_item(*current, item) : -1;
    if (index < 0) return m;
    std::string error;
    if (check_package_item(*current, index, error) < 0) {
        refuse("Model package %s: %s", current->base.c_str(), error.c_str());
        return m;
    }
    const uint8_t* rec = current->bytes.data() + current->directory[size_t(index)].offset;
    std::memcpy(m->label, rec, 16);
    std::memcpy(m->texture_name, rec + 16, 16);
    std::memcpy(m->second_name, rec + 32, 16);
    std::memcpy(&m->transparency, rec + 48, 4);
    // Names are 16-byte fields that may fill their width: keep them ended.
    m->label[15] = m->texture_name[15] = m->second_name[15] = 0;
    // Runs after the fields have been terminated, as strcmp needs, and before second_name is
    // loaded below, so the replaced name is the one that gets loaded.
    if (std::strcmp(m->second_name, "fenyek_2.bmp") == 0 || std::strcmp(m->second_name, "reflec.bmp") == 0) {
        // The reflection is the background's texture; without a background model it stays as named.
        const XVMStruct* from = nullptr;
        // obj tells the node's type, 0 for a container and 1 for a mesh, and must be tested before
        // each cast. Only the first box's mesh and its first material are considered.
        if (background_model && background_model->obj == 0) {
            auto* bg = static_cast<XVBStruct*>(background_model);
            if (bg->hanybox() > 0 && bg->boxes[0].model && bg->boxes[0].model->obj == 1) {
                auto* mesh = static_cast<XVOStruct*>(bg->boxes[0].model);
                if (mesh->hm > 0) from = mesh->materials[0];
            }
        }
        if (from)
            std::memcpy(m->second_name, from->texture_name, sizeof m->second_name);
        else
            log_print(5, "Model package %s: %s wants the background's reflection, and there is none",
                      current->base.c_str(), item);
    }
    if (m->texture_name[0]) {
        char path[64];
        if (std::snprintf(path, sizeof path, "%s%s", texture_folder, m->texture_name) >= int(sizeof path))
            log_print(5, "Texture path too long, cut: %s", path);
        // Materials that name the same texture share one set through the cache, so a set must not
        // be freed on behalf of a single material.
        const int entry = find_texture_entry(path);
        if (entry >= 0) {
            m->texture = texture_cache[size_t(entry)].texture;
        } else {
            auto* set = new TextureSet;
            texture_set_init(set);
            texture_set_load(set, direct_draw, d3d_device, path, texture_option, 0, texture_mode, 0);
            // Stores the set in the cache's last entry, so nothing may add another entry between
            // texture_set_load and this line.
            texture_cache.back().texture = set;
            m->texture = set;
            poll_sound(1);
        }
    }
    if (m->second_name[0]) m->second_texture = load_texture(m->second_name, 1, 0);
    return m;
}
