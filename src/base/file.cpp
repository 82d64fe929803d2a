/*
 * Finds game files by path, first in the loaded archives and then on the disk, and hands them over
 * as whole in-memory buffers; it also packs archives and fills the game text table. Opening an
 * archive parses its directory and links a node into one global list, which lookups walk from the
 * head. A hit goes through load_archive_entry, which checks the directory's numbers against the
 * archive before it reads and inflates. Text files are loaded through the same lookup, then split
 * into lines and parsed into TextTable. Archives must be opened before the lookups that rely on
 * them, and closing them invalidates the archive and name pointers handed out earlier.
 */
#include "base/file.h"

#include "platform/dir_list.h"
#include "platform/fs.h"
#include "base/options.h"
#include "base/routines.h"
#include "base/vocab.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

static_assert(sizeof(int32_t) == 4 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "archives are little-endian");

// Owns its nodes: open_dat_archive allocates them and close_data_archives deletes them.
// DataFile::archive only borrows one.
DatArchive* dat_archives = nullptr;
std::string current_file_name;
// The extra element in each dimension lets the numbers from the text files, which start at 1,
// serve directly as indexes.
std::string TextTable[TEXT_GROUPS + 1][TEXT_SECTIONS + 1][TEXT_ENTRIES + 1];

// Also the names of the language subfolders: index 1 makes open_data_archives look in "data\ENG".
const char* const language_codes[7] = {"none", "ENG", "FRA", "GER", "HUN", "ITA", "SPA"};

namespace {

// unique_ptr does not call its deleter on a null pointer, so a failed fopen can be stored and
// tested without reaching fclose(nullptr).
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

constexpr int ENTRY_NUMBERS = 20; // five int32 behind each name

// Deflate cannot pack better than about 1032:1; a directory that claims more is lying, and
// believing it would make us allocate whatever it asks for.
constexpr int64_t MAX_INFLATE_RATIO = 1032;

// ASCII only and independent of the locale: bytes above 127 stay as they are, so accented letters
// in names must match exactly.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Both sides of a lookup must pass through here, or they will not compare equal: "Data/Text" and
// "data\TEXT" both become "data\text".
std::string lower_key(std::string_view s)
{
    std::string k(s);
    for (char& c : k) c = (c == '/') ? '\\' : lower(c);
    return k;
}

// Put together byte by byte because the numbers follow names of varying length and so may sit at
// unaligned addresses. The unsigned type keeps the shift by 24 clear of signed overflow.
int32_t read_le32(const uint8_t* p)
{
    uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
                 static_cast<uint32_t>(p[3]) << 24;
    return static_cast<int32_t>(v);
}

void put_le32(std::vector<uint8_t>& out, int32_t value)
{
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A damaged directory: the failed check, and which archive it was.
[[noreturn]] void damaged_archive(int line, const char* expression, const std::string& path)
{
    fatal_error("Assertion failed in file %s at line %d (%s). Archive: %s", source_file_name(__FILE__).c_str(), line,
                expression, path.c_str());
}

// Leaves the position at the end of the file, so callers must seek before they read. A negative
// result means the length could not be found.
int64_t file_length(std::FILE* f)
{
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    long n = std::ftell(f);
    return n;
}

// Drops only the contents and the read position. Where the file came from (archive, offset,
// lengths, checksum) stays in place; datafile_clear wipes that too.
void reset_data(DataFile& fd)
{
    fd.data.reset();
    fd.size = 0;
    fd.read_pos = 0;
}

// Both allocations of an entry may be as large as the directory says; fail through the
// assertion rather than an exception that nothing catches.
std::unique_ptr<uint8_t[]> allocate(int64_t bytes, const char* expression)
{
    std::unique_ptr<uint8_t[]> p(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]);
    if (!p) assertion_failed(__FILE__, __LINE__, expression);
    return p;
}

// Opened with "wb", so a new dump replaces the one before. The file name printed is the last path
// given to open_data_file; a direct call of load_archive_entry does not update it.
void write_crc_dump(const DatArchive& archive, const DataFile& fd, int32_t computed, const uint8_t* stored)
{
    FilePtr f(std::fopen("crc.!", "wb"));
    if (!f) return;
    std::fprintf(f.get(),
                 "CRC error in DAT file %s, crc should be %X, not %X\r\nFilename: %s\r\nCompressed: %d\r\n"
                 "Seek pos:%d (%X)\r\nLength: %d (%X)\r\nDumping %d bytes:\r\n",
                 archive.path.c_str(), static_cast<unsigned>(fd.checksum), static_cast<unsigned>(computed),
                 current_file_name.c_str(), fd.compressed, fd.seek_pos_in_dat,
                 static_cast<unsigned>(fd.seek_pos_in_dat), fd.stored_length, static_cast<unsigned>(fd.stored_length),
                 fd.stored_length);
    std::fwrite(stored, 1, static_cast<size_t>(fd.stored_length), f.get());
}

// A null archive means both "not started" and "finished". Once the walk has returned nullptr, the
// next call therefore begins again from the head of the list.
struct IteratorState {
    DatArchive* archive = nullptr;
    int index = 0;
} entry_iterator;

} // namespace

// ---- data archives ------------------------------------------------------------------------

int32_t dat_checksum(const uint8_t* data, size_t size)
{
    uint32_t sum = 0;
    // Whole words only: of 10 bytes the first 8 count, and the 1 to 3 bytes left over do not
    // change the sum. The writer uses this same function, so a change here would make existing
    // archives fail their check.
    for (size_t i = 0; i + 4 <= size; i += 4) sum ^= static_cast<uint32_t>(read_le32(data + i));
    return static_cast<int32_t>(sum);
}

DatArchive* open_dat_archive(std::string_view path)
{
    auto* archive = new DatArchive;
    archive->path = std::string(path);
    archive->next = dat_archives;
    dat_archives = archive;
    archive->disk_path = platform::resolve_path(path);

    FilePtr f(std::fopen(archive->disk_path.c_str(), "rb"));
    if (!f) return archive; // no entries: takes part in no lookup
    const std::string& name = archive->path;

    int64_t size = file_length(f.get());
    if (size < 4 || std::fseek(f.get(), static_cast<long>(size - 4), SEEK_SET) != 0)
        damaged_archive(__LINE__, "lseek(handle, -4, SEEK_END)!=-1", name);
    uint8_t tail[4];
    if (std::fread(tail, 1, 4, f.get()) != 4) damaged_archive(__LINE__, "read(handle, &l, 4)==4", name);
    // The last four bytes give the length of the directory block, counted back from the end of the
    // file and including themselves. With a file of 1000 bytes and l = 100, the block starts at
    // 900, which becomes data_end, and the entry count sits at offset 92 of the block.
    int64_t l = read_le32(tail);
    // The block holds at least the entry count and its own length.
    if (l < 8 || l > size || std::fseek(f.get(), static_cast<long>(size - l), SEEK_SET) != 0)
        damaged_archive(__LINE__, "lseek(handle, -l, SEEK_END)!=-1", name);
    std::vector<uint8_t> dir(static_cast<size_t>(l) + 1);
    if (std::fread(dir.data(), 1, static_cast<size_t>(l), f.get()) != static_cast<size_t>(l))
        damaged_archive(__LINE__, "read(handle, data, l)==l", name);
    dir[static_cast<size_t>(l)] = 0;

    int32_t filecount = read_le32(dir.data() + l - 8);
    if (filecount <= 0) damaged_archive(__LINE__, "filecount>0", name);
    // Entries and the folder name lie before the two counts; each entry takes 21 bytes at least.
    const int64_t limit = l - 8;
    // Checked before the reserves below, so the count cannot ask for more memory than the block
    // justifies. The product is taken in 64 bits. Equality fails too, because the folder name's
    // terminator still needs a byte: with limit 92, four entries (84 bytes) pass and five (105) do
    // not.
    if (static_cast<int64_t>(filecount) * (ENTRY_NUMBERS + 1) >= limit) damaged_archive(__LINE__, "ptr<data+l", name);

    std::vector<const char*> names;
    names.reserve(static_cast<size_t>(filecount) + 1);
    std::unordered_map<std::string, int> index;
    index.reserve(static_cast<size_t>(filecount));
    int64_t pos = 0;
    for (int32_t i = 0; i < filecount; ++i) {
        const uint8_t* start = dir.data() + pos;
        // The search stops at `limit`, so a name without a terminator cannot run into the counts.
        // `pos` is below `limit` at the start of each pass, thanks to the check at the end of the
        // step.
        const void* end = std::memchr(start, 0, static_cast<size_t>(limit - pos));
        if (!end) damaged_archive(__LINE__, "ptr<data+l", name);
        int64_t name_length = static_cast<const uint8_t*>(end) - start;
        // Steps over the name, its zero byte and the five numbers: "a.txt" at 0 puts the next
        // entry at 5 + 1 + 20 = 26.
        pos += name_length + 1 + ENTRY_NUMBERS;
        if (pos >= limit) damaged_archive(__LINE__, "ptr<data+l", name);
        names.push_back(reinterpret_cast<const char*>(start));
        // emplace leaves an existing key alone, so of two entries whose names differ only in case
        // the first is the one found. The later one is still listed in `names`.
        index.emplace(lower_key(std::string_view(reinterpret_cast<const char*>(start), name_length)), i);
    }
    // Null end mark, which dat_entry_count subtracts again.
    names.push_back(nullptr);
    const uint8_t* folder = dir.data() + pos;
    if (!std::memchr(folder, 0, static_cast<size_t>(limit - pos))) damaged_archive(__LINE__, "ptr<data+l", name);

    archive->folder_name = reinterpret_cast<const char*>(folder);
    archive->folder_key = lower_key(archive->folder_name);
    archive->file_size = size;
    archive->data_end = size - l;
    archive->directory = std::move(dir); // the names point into the heap block, which moves along
    archive->entry_names = std::move(names);
    archive->name_index = std::move(index);
    return archive;
}

void open_dat_folder(std::string_view folder)
{
    // Each archive goes to the head of the list, so when two files here serve the same folder, the
    // one list_files returns later wins.
    for (const std::string& file : platform::list_files(folder, ".dat"))
        open_dat_archive(std::string(folder) + "\\" + file);
}

void open_data_archives()
{
    // The opening order is the priority order reversed. A file present in several places comes
    // from "data\patch9" first, then down to "data\patch1", "data\patch", the language folder and
    // last "data". Moving a line here changes which version of a file the game gets.
    open_dat_folder("data");
    // An id outside the table falls back to 0, the folder "data\none".
    int language = (LanguageId >= 0 && LanguageId < 7) ? LanguageId : 0;
    open_dat_folder(std::string("data\\") + language_codes[language]);
    open_dat_folder("data\\patch");
    for (int i = 1; i <= 9; ++i) open_dat_folder("data\\patch" + std::to_string(i));
}

void close_data_archives()
{
    while (dat_archives) {
        DatArchive* next = dat_archives->next;
        delete dat_archives;
        dat_archives = next;
    }
    // The iterator keeps a raw pointer to a node, which the loop above has just deleted.
    reset_archive_entry_iterator();
}

int dat_entry_count(const DatArchive& archive)
{
    // Zero for an archive whose file could not be opened: its name list is empty and lacks even
    // the null end mark.
    return archive.entry_names.empty() ? 0 : static_cast<int>(archive.entry_names.size()) - 1;
}

// `index` must lie in 0 to dat_entry_count - 1, as the slot after that holds the null end mark.
// The reads need no bounds checks here, since open_dat_archive has already made sure that the zero
// byte and 20 bytes after it lie inside the block.
DatEntryInfo dat_entry_info(const DatArchive& archive, int index)
{
    const auto* p = reinterpret_cast<const uint8_t*>(archive.entry_names[static_cast<size_t>(index)]);
    p += std::strlen(reinterpret_cast<const char*>(p)) + 1;
    return {read_le32(p), read_le32(p + 4), read_le32(p + 8), read_le32(p + 12), read_le32(p + 16)};
}

void reset_archive_entry_iterator() { entry_iterator = {}; }

// Keeps its place in entry_iterator between calls, so one walk must use the same folder throughout
// and start after a reset. A name held by two archives comes out twice. The pointers lead into the
// archives' directories and last until close_data_archives.
const char* next_archive_entry_name(std::string_view folder)
{
    std::string key = lower_key(folder);
    if (!entry_iterator.archive) {
        for (DatArchive* a = dat_archives; a; a = a->next)
            if (a->folder_key == key && dat_entry_count(*a) > 0) {
                entry_iterator = {a, 0};
                break;
            }
        if (!entry_iterator.archive) return nullptr;
    }
    while (entry_iterator.archive) {
        DatArchive* a = entry_iterator.archive;
        // When this archive is used up, the walk moves on to the next older one with the same
        // folder key and at least one entry.
        if (entry_iterator.index < dat_entry_count(*a))
            return a->entry_names[static_cast<size_t>(entry_iterator.index++)];
        DatArchive* next = a->next;
        while (next && (next->folder_key != key || dat_entry_count(*next) == 0)) next = next->next;
        entry_iterator = {next, 0};
    }
    return nullptr;
}

// ---- whole-file reader --------------------------------------------------------------------

void datafile_clear(DataFile& fd)
{
    fd.file_in_dat = 0;
    fd.archive = nullptr;
    fd.seek_pos_in_dat = fd.stored_length = fd.compressed = fd.unpacked_length = fd.checksum = 0;
    reset_data(fd);
}

int load_archive_entry(DatArchive& archive, int index, DataFile& fd)
{
    DatEntryInfo e = dat_entry_info(archive, index);
    reset_data(fd);
    // The entry's numbers are copied before any check, so `fd` describes the entry even when 0 is
    // returned, and write_crc_dump can print them.
    fd.file_in_dat = 1;
    fd.archive = &archive;
    fd.seek_pos_in_dat = e.offset;
    fd.compressed = e.compressed != 0;
    fd.stored_length = e.stored_length;
    fd.unpacked_length = e.unpacked_length;
    fd.checksum = e.checksum;

    const char* entry_name = archive.entry_names[static_cast<size_t>(index)];
    // Added in 64 bits, since two large int32 values would overflow. Entry data must end where the
    // directory block begins.
    if (e.offset < 0 || e.stored_length < 0 || static_cast<int64_t>(e.offset) + e.stored_length > archive.data_end) {
        log_print(5, "Entry %s lies outside the archive %s", entry_name, archive.path.c_str());
        return 0;
    }
    // With 100 stored bytes, an unpacked length up to 100 * 1032 + 64 = 103264 is accepted. The
    // test comes before the allocation that relies on this number.
    if (fd.compressed &&
        (e.unpacked_length < 0 ||
         static_cast<int64_t>(e.unpacked_length) > static_cast<int64_t>(e.stored_length) * MAX_INFLATE_RATIO + 64)) {
        log_print(5, "Entry %s of archive %s claims an impossible length", entry_name, archive.path.c_str());
        return 0;
    }

    FilePtr f(std::fopen(archive.disk_path.c_str(), "rb"));
    if (!f) return 0;
    std::setvbuf(f.get(), nullptr, _IONBF, 0); // one read straight into the buffer
    if (std::fseek(f.get(), e.offset, SEEK_SET) != 0 || std::ftell(f.get()) != e.offset)
        assertion_failed(__FILE__, __LINE__, "lseek(handle, fd->seek_pos_in_dat, SEEK_SET)==fd->seek_pos_in_dat");
    const size_t stored = static_cast<size_t>(e.stored_length);

    // A stored entry takes its size from stored_length; unpacked_length is not consulted. A wrong
    // checksum is fatal here.
    if (!fd.compressed) {
        auto data = allocate(static_cast<int64_t>(stored) + 1, "fd->data!=NULL");
        if (std::fread(data.get(), 1, stored, f.get()) != stored) return 0;
        data[stored] = 0;
        if (dat_checksum(data.get(), stored) != e.checksum) fatal_error("CRC error in %s", archive.path.c_str());
        fd.data = std::move(data);
        fd.size = e.stored_length;
        return 1;
    }

    auto packed = allocate(static_cast<int64_t>(stored) + 1, "d!=NULL");
    auto data = allocate(static_cast<int64_t>(e.unpacked_length) + 1, "fd->data!=NULL");
    if (std::fread(packed.get(), 1, stored, f.get()) != stored) return 0;
    int32_t computed = dat_checksum(packed.get(), stored);
    // Unlike the stored case, a mismatch leaves "crc.!" behind and the load goes on; the result of
    // inflating decides whether it fails. The checksum covers the packed bytes, so it can be
    // computed before inflating.
    if (computed != e.checksum) write_crc_dump(archive, fd, computed, packed.get());
    // In and out parameter of uncompress: the room in the buffer goes in, the bytes produced come
    // out. The spare byte is not offered to zlib.
    uLongf length = static_cast<uLongf>(e.unpacked_length);
    int result = uncompress(data.get(), &length, packed.get(), static_cast<uLong>(stored));
    // A stream that inflates to another length than the directory's is as broken as one
    // that does not inflate: the rest of the buffer would be garbage.
    if (result != Z_OK || length != static_cast<uLongf>(e.unpacked_length))
        fatal_error("Decompress error loading from %s", archive.path.c_str());
    data[static_cast<size_t>(e.unpacked_length)] = 0;
    fd.data = std::move(data);
    fd.size = e.unpacked_length;
    return 1;
}

// Returns 1 with the contents in `fd`. For a missing file it returns 0 when report_missing is 0
// and ends in fatal_error otherwise. An archive entry that is found but cannot be loaded is fatal
// in both cases, with no fallback to an older archive or the disk.
int open_data_file(std::string_view path, DataFile& fd, int report_missing)
{
    current_file_name = std::string(path);
    std::string converted(path);
    std::replace(converted.begin(), converted.end(), '/', '\\');
    reset_data(fd);
    fd.file_in_dat = 0;
    fd.archive = nullptr;

    size_t slash = converted.rfind('\\');
    // Archives are looked up by folder, so a path without a separator goes straight to the disk.
    if (slash != std::string::npos) {
        std::string folder_key = lower_key(std::string_view(converted).substr(0, slash));
        std::string name_key = lower_key(std::string_view(converted).substr(slash + 1));
        bool served = false;
        for (DatArchive* a = dat_archives; a; a = a->next) {
            // Archives that failed to open have an empty folder key, which a path such as "\name"
            // would match; the second test keeps them out, so they do not set `served`.
            if (a->folder_key != folder_key || a->entry_names.empty()) continue;
            served = true;
            auto it = a->name_index.find(name_key);
            if (it == a->name_index.end()) continue;
            if (!load_archive_entry(*a, it->second, fd)) fatal_error("Unable to load from DAT:%s", converted.c_str());
            return 1;
        }
        // Once an archive serves the folder, a miss is final for reporting callers and a loose
        // file on the disk is not tried. Quiet callers do fall through to the disk.
        if (served && report_missing)
            fatal_error("File not found: %s\\%s", converted.substr(0, slash).c_str(),
                        converted.substr(slash + 1).c_str());
    }

    std::string disk = platform::resolve_path(converted);
    FilePtr f(platform::file_exists(disk) ? std::fopen(disk.c_str(), "rb") : nullptr);
    if (!f) {
        if (report_missing) fatal_error("Unable to load from file:%s", converted.c_str());
        return 0;
    }
    int64_t size = file_length(f.get());
    // The size must fit the int in DataFile with room for the spare byte, hence >=. This is fatal
    // for quiet callers as well, because the file exists.
    if (size < 0 || size >= INT_MAX || std::fseek(f.get(), 0, SEEK_SET) != 0)
        fatal_error("Error while loading:%s", converted.c_str());
    auto data = allocate(size + 1, "fd->data!=NULL");
    if (std::fread(data.get(), 1, static_cast<size_t>(size), f.get()) != static_cast<size_t>(size))
        fatal_error("Error while loading:%s", converted.c_str());
    data[static_cast<size_t>(size)] = 0;
    fd.data = std::move(data);
    fd.size = static_cast<int>(size);
    return 1;
}

int datafile_open(DataFile& fd, std::string_view path) { return open_data_file(path, fd, 1); }

int datafile_open_quiet(DataFile& fd, std::string_view path) { return open_data_file(path, fd, 0); }

int datafile_read(DataFile& fd, void* destination, int count)
{
    if (data_read_poll) data_read_poll();
    // All or nothing: with size 10 and position 8, asking for 4 bytes returns 0 and the position
    // stays at 8. Comparing with the bytes left, rather than adding `count` to the position,
    // avoids overflow.
    if (count < 0 || fd.read_pos < 0 || fd.read_pos > fd.size || count > fd.size - fd.read_pos) return 0;
    if (count > 0) std::memcpy(destination, fd.data.get() + fd.read_pos, static_cast<size_t>(count));
    fd.read_pos += count;
    return count;
}

// Modes count from the start (0), the current position (1) and the end (2): for a size of 100,
// offset -4 with mode 2 gives 96. The result is not limited to the file; datafile_read refuses to
// copy from a position outside it.
int datafile_seek(DataFile& fd, int offset, int mode)
{
    switch (mode) {
    case 0: fd.read_pos = offset; break;
    case 1: fd.read_pos += offset; break;
    case 2: fd.read_pos = fd.size + offset; break;
    default: OT2_ASSERT(0);
    }
    return fd.read_pos;
}

int datafile_size(const DataFile& fd) { return fd.size; }

// Frees the buffer and always returns 1. The object can be opened again afterwards.
int datafile_close(DataFile& fd)
{
    reset_data(fd);
    return 1;
}

void datafile_destroy(DataFile& fd) { reset_data(fd); }

// ---- archive writer -----------------------------------------------------------------------

bool write_dat_archive(const std::string& path, std::string_view folder, const std::vector<DatWriterEntry>& entries,
                       std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (entries.empty()) return fail("an archive needs at least one entry");
    // The reader takes the folder name up to its first zero byte, so one inside it would cut the
    // name short.
    if (folder.empty() || folder.find('\0') != std::string_view::npos) return fail("bad folder name");
    std::vector<uint8_t> out;
    std::vector<uint8_t> dir;
    for (const DatWriterEntry& e : entries) {
        // The length 3 is spelled out so that the zero byte belongs to the forbidden set. A name
        // with a separator could not be found again, because open_data_file splits the path at the
        // last one.
        if (e.name.empty() || e.name.find_first_of(std::string("\\/\0", 3)) != std::string::npos)
            return fail("bad entry name: " + e.name);
        // Together with the limit on the whole archive below, this keeps offsets and lengths
        // within the int32 fields of the directory.
        if (e.data.size() > static_cast<size_t>(INT32_MAX) / 2) return fail("entry too large: " + e.name);
        std::vector<uint8_t> stored;
        if (e.compress) {
            // compress2 takes the capacity in `bound` and puts the packed length there, which is
            // why `stored` is resized twice.
            uLongf bound = compressBound(static_cast<uLong>(e.data.size()));
            stored.resize(bound);
            if (compress2(stored.data(), &bound, e.data.data(), static_cast<uLong>(e.data.size()),
                          Z_BEST_COMPRESSION) != Z_OK)
                return fail("cannot compress " + e.name);
            stored.resize(bound);
        } else {
            stored = e.data;
        }
        if (out.size() + stored.size() > static_cast<size_t>(INT32_MAX) / 2) return fail("archive too large");
        dir.insert(dir.end(), e.name.begin(), e.name.end());
        dir.push_back(0);
        // The offset is the size of `out` before this entry's bytes are appended, so the append
        // has to stay after this line.
        put_le32(dir, static_cast<int32_t>(out.size()));
        put_le32(dir, e.compress ? 1 : 0);
        put_le32(dir, static_cast<int32_t>(stored.size()));
        put_le32(dir, static_cast<int32_t>(e.data.size()));
        // Taken over the bytes as stored, since load_archive_entry checks them before it inflates.
        put_le32(dir, dat_checksum(stored.data(), stored.size()));
        out.insert(out.end(), stored.begin(), stored.end());
    }
    std::string folder_name(folder);
    std::replace(folder_name.begin(), folder_name.end(), '/', '\\');
    dir.insert(dir.end(), folder_name.begin(), folder_name.end());
    dir.push_back(0);
    put_le32(dir, static_cast<int32_t>(entries.size()));
    // The block length includes its own four bytes, which are not in `dir` yet. One entry "a.txt"
    // (26 bytes) in the folder "text" (5) gives 31, the count makes it 35, and the value written
    // is 39.
    put_le32(dir, static_cast<int32_t>(dir.size() + 4));
    out.insert(out.end(), dir.begin(), dir.end());
    if (!platform::write_file_atomic(path, out.data(), out.size())) return fail("cannot write " + path);
    return true;
}

// ---- text files ---------------------------------------------------------------------------

void load_text_file(TextFile& tf, std::string_view name)
{
    std::string path(name);
    // A bare name is taken from the "text" folder: "txt01.txt" becomes "text\txt01.txt". A name
    // with either separator is used as given.
    if (path.find_first_of("\\/") == std::string::npos) path = "text\\" + path;
    DataFile fd;
    open_data_file(path, fd, 1);
    if (data_read_poll) data_read_poll();
    // The text ends at `size`: the extra byte is not set, so readers must not look for a
    // terminating zero. It also keeps `data` non-null for an empty file.
    tf.data.reset(new char[static_cast<size_t>(fd.size) + 1]);
    if (fd.size > 0) std::memcpy(tf.data.get(), fd.data.get(), static_cast<size_t>(fd.size));
    tf.size = fd.size;
    tf.read_pos = 0;
}

// A line ends at "\r", and a "\n" right after it is skipped too; a "\n" on its own is part of the
// line. From "ab\r\ncd" the first call gives "ab" and leaves the position at 4. With a buffer_size
// of 0 nothing is written, but the line is still passed over.
void text_file_read_line(TextFile& tf, char* buffer, size_t buffer_size)
{
    const char* data = tf.data.get();
    int start = tf.read_pos;
    int end = start;
    while (end < tf.size && data[end] != '\r') ++end;
    size_t length = static_cast<size_t>(end - start);
    if (buffer_size > 0) {
        size_t copied = std::min(length, buffer_size - 1);
        if (copied > 0) std::memcpy(buffer, data + start, copied);
        buffer[copied] = 0;
    }
    tf.read_pos = end;
    if (tf.read_pos < tf.size) ++tf.read_pos;
    if (tf.read_pos < tf.size && data[tf.read_pos] == '\n') ++tf.read_pos;
}

// Splits lines the same way as text_file_read_line, without a length limit. A change to the
// line-end rule has to be made in both.
std::string text_file_read_line_string(TextFile& tf)
{
    const char* data = tf.data.get();
    int start = tf.read_pos;
    int end = start;
    while (end < tf.size && data[end] != '\r') ++end;
    std::string line(data + start, static_cast<size_t>(end - start));
    tf.read_pos = end;
    if (tf.read_pos < tf.size) ++tf.read_pos;
    if (tf.read_pos < tf.size && data[tf.read_pos] == '\n') ++tf.read_pos;
    return line;
}

// A line end that closes the file does not yield one more empty line: after reading "a\r\n" the
// position is already 3, the size.
bool text_file_at_end(const TextFile& tf) { return tf.read_pos >= tf.size; }

void free_text_file(TextFile& tf)
{
    tf.data.reset();
    tf.size = 0;
    tf.read_pos = 0;
}

// ---- game text table ----------------------------------------------------------------------

namespace {

// Bytes up to 32, read as signed, are blanks: control characters, the space and 128-255.
bool is_blank(char c) { return static_cast<signed char>(c) <= 32; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits; a number too long for the table reads as 1,000,000 so it is rejected
// as out of range rather than overflowing.
int read_number(std::string_view s, size_t& i)
{
    int value = 0;
    while (i < s.size() && is_digit(s[i])) {
        // The value is below 1,000,000 before each step, so the largest intermediate result is
        // 9,999,999. Further digits are still consumed, which leaves `i` behind the whole number.
        if (value < 1000000) value = value * 10 + (s[i] - '0');
        if (value >= 1000000) value = 1000000;
        ++i;
    }
    return value;
}

} // namespace

// Turns a line such as 1 2 3 "Hello"; into the ids 1, 2, 3 and the text Hello. Comments and blank
// lines return with all three ids 0, which is how load_text_table_file knows to skip them.
std::string parse_text_line(std::string_view line, int& group, int& section, int& entry)
{
    group = section = entry = 0;
    // A ";" ends the line only when no quote follows it. The one in 1 2 3 "a;b" is therefore kept
    // as text, while the one in 1 2 3 "a;b"; that comes last is cut off.
    size_t last = line.find_last_of(";\"");
    if (last != std::string_view::npos && line[last] == ';') line = line.substr(0, last);
    while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);

    size_t i = 0;
    while (i < line.size() && line[i] == ' ') ++i;
    // Still needed after the cut above: in a comment such as ; say "x" the quote comes last, so
    // nothing was removed.
    if (i < line.size() && line[i] == ';') return {};
    size_t marks = i;
    while (i < line.size() && (line[i] == '!' || line[i] == '#' || line[i] == '*')) ++i;
    if (i > marks) {
        if (i < line.size()) ++i; // the separator after the marks, whatever it is
        while (i < line.size() && is_blank(line[i])) ++i;
    }
    if (i >= line.size()) return {};

    group = read_number(line, i);
    while (i < line.size() && is_blank(line[i])) ++i;
    section = read_number(line, i);
    while (i < line.size() && is_blank(line[i])) ++i;
    entry = read_number(line, i);
    // After a "|" right behind the entry number, leading blanks belong to the text; otherwise they
    // are skipped.
    if (i < line.size() && line[i] == '|') {
        ++i;
    } else {
        while (i < line.size() && is_blank(line[i])) ++i;
    }
    // read_number gives 0 when there are no digits, so a missing number and a written 0 end up in
    // the same assertion.
    if (group == 0) assertion_failed(__FILE__, __LINE__, "id1");
    if (section == 0) assertion_failed(__FILE__, __LINE__, "id2");
    if (entry == 0) assertion_failed(__FILE__, __LINE__, "id3");

    std::string_view text = line.substr(i);
    // Quotes protect blanks at either end of the text from the trimming above. Only the outer pair
    // is removed; quotes inside stay.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    return std::string(text);
}

void load_text_table_file(std::string_view name)
{
    TextFile tf;
    load_text_file(tf, name);
    char buffer[TEXT_LINE_BUFFER];
    while (!text_file_at_end(tf)) {
        text_file_read_line(tf, buffer, sizeof buffer);
        int group, section, entry;
        std::string text = parse_text_line(buffer, group, section, entry);
        if (group <= 0) continue;
        // Only the upper bounds need testing: read_number gives no negative values and
        // parse_text_line asserts on zeros. Numbers capped at 1,000,000 are dropped here with a
        // log line.
        if (group > TEXT_GROUPS || section > TEXT_SECTIONS || entry > TEXT_ENTRIES) {
            log_print(5, "Text %d %d %d of %s lies outside the text table", group, section, entry,
                      std::string(name).c_str());
            continue;
        }
        // A later line with the same three numbers replaces the earlier text.
        TextTable[group][section][entry] = std::move(text);
    }
    free_text_file(tf);
}

// An id outside the table gives an empty string, just like a slot that was never filled, so
// callers cannot tell the two apart.
std::string get_text(int group, int section, int entry)
{
    if (group < 0 || group > TEXT_GROUPS || section < 0 || section > TEXT_SECTIONS || entry < 0 || entry > TEXT_ENTRIES)
        return {};
    return TextTable[group][section][entry];
}

void clear_text_table()
{
    for (auto& g : TextTable)
        for (auto& s : g)
            for (auto& e : s) e.clear();
}

// Null until something installs it, so callers must test it before the call.
void (*data_read_poll)() = nullptr;

void read_game_text_files()
{
    // The number only selects the file. The group comes from each line itself, so a file may fill
    // slots of any group.
    for (int n = 1; n <= TEXT_GROUPS; ++n) {
        if (n == 12) continue;
        char name[16];
        std::snprintf(name, sizeof name, "txt%02d.txt", n);
        load_text_table_file(name);
    }
}
