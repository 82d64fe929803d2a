/*
 * Loads numbered texts from a data file into a definition table and keeps a packed list of those
 * now active. Adding looks up the number, refuses a second copy of the same definition and stores
 * the finished text; removing closes the gap, so the order of adding is kept. Active entries point
 * to definitions by index, so the definitions must be loaded before an info is added. A separate
 * helper reallocates raw C arrays.
 */
#include "gamestate/infos.h"

#include "shell/file.h"
#include "shell/routines.h"
#include "shell/vocab.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

GameInfo game_info_defs[GAME_INFO_CAPACITY];
int32_t game_info_def_count = 0;
ActiveGameInfo active_game_infos[GAME_INFO_CAPACITY];
int32_t GameInfoMut = 0;
int32_t GameInfoAlloc = GAME_INFO_CAPACITY;

namespace {

int find_definition(int azon)
{
    for (int k = 0; k < game_info_def_count; ++k)
        if (game_info_defs[k].azon == azon) return k;
    return -1;
}

} // namespace

void load_game_info()
{
    game_info_def_count = 0;
    TextFile tf;
    load_text_file(tf, "gameinfo.txt");
    while (!text_file_at_end(tf)) {
        std::string line = text_file_read_line_string(tf);
        size_t blank = line.find(' ');
        // The first blank separates number and text: "12 Hello world" gives 12 and "Hello world".
        // A line without a blank is skipped.
        if (blank == std::string::npos) continue;
        if (game_info_def_count >= GAME_INFO_CAPACITY) {
            log_print(5, "gameinfo.txt holds more than %d definitions; the rest is ignored", GAME_INFO_CAPACITY);
            break;
        }
        GameInfo& def = game_info_defs[game_info_def_count++];
        def.azon = std::atoi(line.substr(0, blank).c_str());
        def.text = line.substr(blank + 1);
    }
    free_text_file(tf);
}

void free_game_info()
{
    for (ActiveGameInfo& info : active_game_infos) info = ActiveGameInfo{};
    GameInfoMut = 0;
    GameInfoAlloc = GAME_INFO_CAPACITY;
}

std::string format_game_info_text(const std::string& format, int a1, int a2, int a3)
{
    const int args[3] = {a1, a2, a3};
    int used = 0;
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // %[flags][width] then one integer conversion; anything else stays literal text.
        size_t j = i + 1;
        while (j < format.size() && std::strchr("-+ 0#", format[j])) ++j;
        while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])) && j - i < 8) ++j;
        // Only the '%' is written and i stays on it, so the characters after it are copied by the
        // next passes. A fourth conversion also ends here, as there are three arguments.
        if (j >= format.size() || !std::strchr("diuxX", format[j]) || used >= 3) {
            out += '%';
            continue;
        }
        // Each conversion is cut out and formatted alone with one int: "%d of %d, %s" with 5 and 7
        // gives "5 of 7, %s".
        std::string spec = format.substr(i, j - i + 1);
        char piece[64];
        // A very wide field is cut to the 63 characters that fit.
        std::snprintf(piece, sizeof piece, spec.c_str(), args[used++]);
        out += piece;
        i = j;
    }
    return out;
}

int add_game_info(int azon, int a1, int a2, int a3, int value)
{
    int def = find_definition(azon);
    if (def < 0) {
        log_print(5, "GameInfo azon not found: %d", azon);
        return GameInfoMut;
    }
    for (int k = 0; k < GameInfoMut; ++k)
        if (active_game_infos[k].definition == def) {
            game_log("Multiple GameInfo azon: %d", azon);
            return GameInfoMut;
        }
    if (GameInfoMut >= GameInfoAlloc) {
        // Definitions are at most the capacity and each is active once, so this cannot
        // happen with one definition table; a story must not end the game over it.
        log_print(5, "GameInfoMut>=GameInfoAlloc");
        return GameInfoMut;
    }
    const std::string& text = game_info_defs[def].text;
    ActiveGameInfo& info = active_game_infos[GameInfoMut++];
    info.definition = def;
    info.value = value == 0 ? 1 : value;
    // With a1 = 0 the text is not formatted at all, even if a2 or a3 is set, so "%%" stays as two
    // characters.
    info.text = localized_text_copy(a1 != 0 ? format_game_info_text(text, a1, a2, a3) : text);
    return GameInfoMut;
}

int remove_game_info(int azon)
{
    for (int k = 0; k < GameInfoMut; ++k) {
        int def = active_game_infos[k].definition;
        // The range check comes before the lookup because a loaded game checks this index against
        // the table's capacity, not against the definitions read.
        if (def < 0 || def >= game_info_def_count || game_info_defs[def].azon != azon) continue;
        // With three active and k = 0, entries 1 and 2 move to 0 and 1, then slot 2 is cleared.
        std::move(active_game_infos + k + 1, active_game_infos + GameInfoMut, active_game_infos + k);
        active_game_infos[--GameInfoMut] = ActiveGameInfo{};
        return GameInfoMut;
    }
    log_print(5, "GameInfo azon not found on remove: %d", azon);
    return GameInfoMut;
}

// Elements are moved as raw bytes, so they must be plain data without constructors or owned
// members.
void grow_array(void** array, int element_size, int* count, int new_count)
{
    OT2_ASSERT(array && count && element_size > 0 && new_count >= 0);
    size_t bytes = static_cast<size_t>(element_size) * (static_cast<size_t>(new_count) + 2);
    // Zeroed, so that no uninitialised byte reaches the game state or a saved game.
    void* block = std::calloc(1, bytes);
    if (!block) fatal_error("Out of memory growing a table to %d entries", new_count);
    int old_count = *count;
    if (old_count > 0 && new_count > 0 && *array)
        std::memcpy(block, *array, static_cast<size_t>(element_size) * (std::min(old_count, new_count) + 1));
    // A block held under an old count of 0 is neither copied nor freed here; its owner must free
    // it before the call.
    if (old_count > 0) std::free(*array);
    *array = block;
    *count = new_count;
}
