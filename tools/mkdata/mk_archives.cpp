// Collects the files of the sample archives and writes every archive last.
#include "archives.h"
#include "mkdata.h"

#include "base/file.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

namespace mkdata {
namespace {

// Gathers named files in memory, grouped by archive, and writes the archives in one last step.
// Game texts, string tables and info strings are kept in their own containers first; the archives
// writer turns those into text files, adds them through add_archive_text, and then packs every
// pending archive. Content added after that writer has run reaches no archive. Invalid input ends
// the program through die.
struct PendingArchive {
    std::string folder;
    std::map<std::string, DatWriterEntry> entries; // sorted by name: the same bytes every build
};

std::map<std::string, PendingArchive>& archives()
{
    static std::map<std::string, PendingArchive> all;
    return all;
}

std::map<int, std::string>& game_text_lines(int group)
{
    // The index is not checked here: add_game_text tests the group before calling, and the
    // archives writer loops from 1 to TEXT_GROUPS.
    static std::map<int, std::string> groups[20];
    return groups[group];
}

std::map<std::string, std::map<int, std::string>>& string_tables()
{
    static std::map<std::string, std::map<int, std::string>> tables = {
        {"s_story.txt", {}}, {"s_anims.txt", {}}, {"s_races.txt", {}}, {"s_stname.txt", {}}, {"s_design.txt", {}}};
    return tables;
}

std::vector<std::string>& info_lines()
{
    static std::vector<std::string> lines;
    return lines;
}

[[noreturn]] void die(const std::string& why)
{
    std::fprintf(stderr, "mkdata: %s\n", why.c_str());
    std::exit(1);
}

// Text lines are quoted, so leading and trailing blanks, ";" and bytes 128-255 survive.
void check_text(std::string_view text)
{
    // The explicit length 3 keeps the zero byte in the search set; a view made from the bare
    // literal would end before it.
    if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        die("a text may not hold line ends: " + std::string(text));
}

} // namespace

void add_archive_file(std::string_view archive, std::string_view folder, std::string_view name,
                      std::vector<uint8_t> data, bool compress)
{
    PendingArchive& a = archives()[std::string(archive)];
    // The first file added fixes the archive's folder; later ones must name the same folder.
    if (a.folder.empty()) a.folder = std::string(folder);
    if (a.folder != folder)
        die("archive " + std::string(archive) + " serves " + a.folder + ", not " + std::string(folder));
    // A second file of the same name replaces the first.
    a.entries[std::string(name)] = DatWriterEntry{std::string(name), std::move(data), compress};
}

void add_archive_text(std::string_view archive, std::string_view folder, std::string_view name, std::string_view text,
                      bool compress)
{
    add_archive_file(archive, folder, name, std::vector<uint8_t>(text.begin(), text.end()), compress);
}

void add_game_text(int group, int section, int entry, std::string_view text)
{
    if (group < 1 || group > TEXT_GROUPS || group == 12 || section < 1 || section > TEXT_SECTIONS || entry < 1 ||
        entry > TEXT_ENTRIES)
        die("text position out of range: " + std::to_string(group) + " " + std::to_string(section) + " " +
            std::to_string(entry));
    check_text(text);
    std::string line = std::to_string(group) + " " + std::to_string(section) + " " + std::to_string(entry) + "|\"" +
                       std::string(text) + "\"";
    if (line.size() >= TEXT_LINE_BUFFER) die("text line too long: " + line);
    // Sorts lines by section, then entry: section 2, entry 8 gives key 208, and adding the same
    // position again overwrites it. Entry 101 of section 1 would collide with entry 1 of section 2
    // at 201, so entries must not exceed 100.
    game_text_lines(group)[section * 100 + entry] = line;
}

void add_string(std::string_view file, int entry, std::string_view text)
{
    auto it = string_tables().find(std::string(file));
    if (it == string_tables().end()) die("no such string table: " + std::string(file));
    if (entry < 1) die("string-table entries start at 1");
    check_text(text);
    it->second[entry] = std::string(text);
}

const std::map<int, std::string>& string_table(std::string_view file)
{
    auto it = string_tables().find(std::string(file));
    if (it == string_tables().end()) die("no such string table: " + std::string(file));
    return it->second;
}

void add_info_string(int number, std::string_view kind, std::string_view text)
{
    if (kind != "II" && kind != "NN") die("info string kind must be II or NN");
    check_text(text);
    std::string line = std::to_string(number) + " " + std::string(kind) + " " + std::string(text);
    if (line.size() >= 256 || text.empty()) die("bad info string: " + line);
    // Appended, not keyed: repeated numbers all stay, in call order.
    info_lines().push_back(line);
}

} // namespace mkdata

// Runs after every writer that adds entries.
MKDATA_WRITER("archives", mkdata::ARCHIVE_WRITER_ORDER)
{
    using namespace mkdata;
    for (int group = 1; group <= TEXT_GROUPS; ++group) {
        // add_game_text refuses group 12, so no file is made for it; the other groups get one even
        // without texts.
        if (group == 12) continue;
        std::string text = "; Sample texts of group " + std::to_string(group) + "\r\n";
        for (const auto& [key, line] : game_text_lines(group)) text += line + "\r\n";
        char name[16];
        std::snprintf(name, sizeof name, "txt%02d.txt", group);
        add_archive_text(TEXT_ARCHIVE, "text", name, text);
    }
    for (const auto& [file, lines] : string_tables()) {
        std::string text = "; Sample string table\r\n";
        for (const auto& [entry, s] : lines) text += std::to_string(entry) + "|\"" + s + "\"\r\n";
        add_archive_text(TEXT_ARCHIVE, "text", file, text);
    }
    // The first info string is never found by number: a placeholder.
    std::string info = "; Info strings\r\n0 NN placeholder\r\n";
    for (const std::string& line : info_lines()) info += line + "\r\n";
    add_archive_text(TEXT_ARCHIVE, "text", "infostr.txt", info);

    // Must follow the text files above, which themselves go into TEXT_ARCHIVE.
    for (auto& [path, a] : archives()) {
        std::vector<DatWriterEntry> entries;
        // Takes the data out of the pending entries, so a second pass would find them without
        // content.
        for (auto& [name, e] : a.entries) entries.push_back(std::move(e));
        std::string error;
        // The part before the last slash becomes the folder; an archive name without a slash would
        // itself be created as a folder.
        out.make_folder(path.substr(0, path.rfind('/')));
        if (!write_dat_archive(out.path(path), a.folder, entries, &error)) die(error);
    }
}
