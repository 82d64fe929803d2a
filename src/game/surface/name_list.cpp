/*
 * Turns a text into a list of names, one per line, and picks the label for a surface building.
 * load_name_list fills mafia_names through parse_name_list, with empty text when the file cannot
 * be read. building_label later reads that shared list.
 */
#include "surface/name_list.h"

#include "colony/colony.h"
#include "gamestate/buildings.h"
#include "gamestate/planets.h"
#include "base/file.h"
#include "base/routines.h"
#include "gamestate/research.h"
#include "story/story.h"

std::array<std::string, MAFIA_NAMES> mafia_names;

void parse_name_list(std::string_view text)
{
    // Cleared first, because the loop below stops at the end of a short text and leaves the
    // remaining entries as they are.
    for (std::string& n : mafia_names) n.clear();
    size_t at = 0;
    for (int i = 0; i < MAFIA_NAMES && at < text.size(); ++i) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        mafia_names[size_t(i)] = std::string(line.substr(0, line.find('"')));
    }
}

void load_name_list()
{
    DataFile fd;
    if (open_data_file("text\\maffia.txt", fd, 0) && fd.data)
        parse_name_list(std::string_view(reinterpret_cast<const char*>(fd.data.get()), size_t(fd.size)));
    else {
        parse_name_list({});
        sys_log("Name list: text\\maffia.txt not found; mafia buildings show their type names");
    }
    clear_story_earthquake();
}

std::string building_label(int planet, int index)
{
    if (!planet_in_table(planet) || !Buildings[planet] || index < 1 || index > BuildingCount[planet]) return {};
    const SurfaceBuilding& b = Buildings[planet][index];
    if (b.eTipus < 1 || b.eTipus > BUILDING_KINDS) return {};
    const int row = BuildingType[b.eTipus].bTypeRow;
    // Row 82 picks entry 1, the text's second line, and row 144 picks entry 63; other rows fall
    // through to the type name.
    if ((b.flags & eMaffia) && row - 81 > 0 && row - 81 < MAFIA_NAMES) return mafia_names[size_t(row - 81)];
    return row >= 0 && row <= INVENTIONS ? Talalmanyok[row].name : "";
}
