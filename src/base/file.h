// Data archives, whole-file reader, text files and the game text table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// ---- file.cpp: data archives --------------------------------------------------------------

// One opened ".dat" archive; the list runs newest first, so the archive opened last wins.
struct DatArchive {
    std::string folder_name;              // the folder whose files it holds, "\" between levels
    std::string path;                     // search folder + "\" + file name, as messages name it
    DatArchive* next = nullptr;           // the archive opened before this one
    std::vector<uint8_t> directory;       // the directory block as read, plus a zeroed spare byte
    std::vector<const char*> entry_names; // into `directory`, directory order, last one null

    // Not part of the file: what lookups and loads need without another disk access.
    std::string disk_path;                           // `path` resolved on the disk
    std::string folder_key;                          // folder name in lower case with "\" separators
    int64_t file_size = 0;                           // size of the archive file when it was opened
    int64_t data_end = 0;                            // where the directory block starts: entry data must end before it
    std::unordered_map<std::string, int> name_index; // lower-case name -> first entry with it
};

// The five numbers that follow an entry's name in the directory.
struct DatEntryInfo {
    int32_t offset = 0;
    int32_t compressed = 0;
    int32_t stored_length = 0;
    int32_t unpacked_length = 0;
    int32_t checksum = 0;
};

extern DatArchive* dat_archives;      // list head, newest first
extern std::string current_file_name; // the last path asked for, as the caller spelled it

// Language codes by `LanguageId`: "none", "ENG", "FRA", "GER", "HUN", "ITA", "SPA".
extern const char* const language_codes[7];

void open_data_archives();
void open_dat_folder(std::string_view folder);
// Opens one archive file and puts it at the head of the list (nullptr: no such file). A
// damaged directory ends the program with the failed check and the archive's path.
DatArchive* open_dat_archive(std::string_view path);
// Forgets every archive (tests and tools that open archive sets of their own).
void close_data_archives();

int dat_entry_count(const DatArchive& archive);
DatEntryInfo dat_entry_info(const DatArchive& archive, int index);

void reset_archive_entry_iterator();
// Entry names of every archive serving `folder`, newest archive first; nullptr at the end.
const char* next_archive_entry_name(std::string_view folder);

// Checksum of archive entries: exclusive or of the 32-bit little-endian words.
int32_t dat_checksum(const uint8_t* data, size_t size);

// ---- file.cpp: whole-file reader ----------------------------------------------------------

// One file read whole into memory, from an archive or from the disk. Owns its buffer.
struct DataFile {
    int file_in_dat = 0;
    DatArchive* archive = nullptr;
    int seek_pos_in_dat = 0;
    int stored_length = 0;
    int compressed = 0;
    int unpacked_length = 0;
    int checksum = 0;
    int size = 0;
    std::unique_ptr<uint8_t[]> data; // size + 1 bytes; the spare byte is 0
    int read_pos = 0;

    DataFile() = default;
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;
};

void datafile_clear(DataFile& fd);
int datafile_open(DataFile& fd, std::string_view path);
int datafile_open_quiet(DataFile& fd, std::string_view path);
// Copies `count` bytes from the read position; a read beyond the size copies nothing and
// returns 0.
int datafile_read(DataFile& fd, void* destination, int count);
int datafile_seek(DataFile& fd, int offset, int mode);
int datafile_size(const DataFile& fd);
int datafile_close(DataFile& fd);
void datafile_destroy(DataFile& fd);
int open_data_file(std::string_view path, DataFile& fd, int report_missing);
// Loads entry `index` of `archive` (what a lookup found); 0 when the entry cannot be read.
int load_archive_entry(DatArchive& archive, int index, DataFile& fd);

// ---- file.cpp: archive writer (datpack and mkdata) ---------------------------------------

struct DatWriterEntry {
    std::string name;          // file name without folder
    std::vector<uint8_t> data; // the file's bytes
    bool compress = true;      // zlib stream, else stored
};
// Writes an archive serving `folder` (written with "\"). False with `error` on failure.
bool write_dat_archive(const std::string& path, std::string_view folder, const std::vector<DatWriterEntry>& entries,
                       std::string* error);

// ---- file.cpp: text files -----------------------------------------------------------------

struct TextFile {
    int size = 0;
    int read_pos = 0;
    std::unique_ptr<char[]> data;
};

void load_text_file(TextFile& tf, std::string_view name);
// Copies the next line into `buffer` (at most buffer_size - 1 bytes; the rest of a longer
// line is skipped) and ends it with a 0 byte.
void text_file_read_line(TextFile& tf, char* buffer, size_t buffer_size);
std::string text_file_read_line_string(TextFile& tf);
bool text_file_at_end(const TextFile& tf);
void free_text_file(TextFile& tf);

// ---- file.cpp: game text table ------------------------------------------------------------

constexpr int TEXT_GROUPS = 19;
constexpr int TEXT_SECTIONS = 10;
constexpr int TEXT_ENTRIES = 51;
constexpr int TEXT_LINE_BUFFER = 300;

// Indexed [group][section][entry]; group 0 is never filled.
extern std::string TextTable[TEXT_GROUPS + 1][TEXT_SECTIONS + 1][TEXT_ENTRIES + 1];

// Reads "txt01.txt" to "txt20.txt" (no 12) into the text table.
void read_game_text_files();
// Called at every data-file read and picture load so that streamed sound keeps playing
// through long loads; the sound engine installs it.
extern void (*data_read_poll)();
void load_text_table_file(std::string_view name);
std::string parse_text_line(std::string_view line, int& group, int& section, int& entry);
std::string get_text(int group, int section, int entry);
// Empties the table (tests).
void clear_text_table();
