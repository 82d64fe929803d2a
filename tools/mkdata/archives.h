// The sample data archives. Any mkdata writer can put files into them:
//
//   #include "archives.h"
//   MKDATA_WRITER("my area", 100) {
//       mkdata::add_archive_text("data/ENG/text.dat", "text", "res_info.txt", "...");
//       mkdata::add_game_text(4, 3, 1, "Hull research");       // a line of text\txt04.txt
//       mkdata::add_string("s_story.txt", 12345, "A story text"); // a string-table line
//   }
//
// Nothing is written at once: the "archives" writer (order ARCHIVE_WRITER_ORDER) writes
// every archive after all ordinary writers, with the game's own archive writer, so register
// writers that add entries with an order below it. One archive serves one folder; the text
// archive "data/ENG/text.dat" serves "text" and always holds every text table file
// ("txt01.txt" to "txt19.txt" but 12), the five string tables and "infostr.txt".
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mkdata {

constexpr int ARCHIVE_WRITER_ORDER = 900;
constexpr const char* TEXT_ARCHIVE = "data/ENG/text.dat";

// Adds a file to `archive` (a path below the game folder, "/" between folders), which serves
// `folder` (the game's folder name, "\" between levels). A name added twice: the later wins.
void add_archive_file(std::string_view archive, std::string_view folder, std::string_view name,
                      std::vector<uint8_t> data, bool compress = true);
void add_archive_text(std::string_view archive, std::string_view folder, std::string_view name, std::string_view text,
                      bool compress = true);

// One text of the game text table (group 1 to 19 but 12, section 1 to 10, entry 1 to 51).
void add_game_text(int group, int section, int entry, std::string_view text);
// One line of a string table ("s_story.txt", "s_anims.txt", "s_races.txt", "s_stname.txt",
// "s_design.txt"); lines are sorted by entry when written.
void add_string(std::string_view file, int entry, std::string_view text);
// The lines of a string table added so far, by entry (for writers that follow what it names).
const std::map<int, std::string>& string_table(std::string_view file);
// One info string of "infostr.txt" (kind "II" or "NN"), after the placeholder first line.
void add_info_string(int number, std::string_view kind, std::string_view text);

} // namespace mkdata
