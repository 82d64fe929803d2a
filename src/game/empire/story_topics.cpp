// Diplomacy specials: story topics read once per run from "diplomac\special.eng", granted and
// withdrawn by the story for one empire at a time.
#include "empire/diplomac.h"

#include "platform/fs.h"
#include "base/routines.h"

#include <cstring>
#include <fstream>
#include <sstream>

// Parses the topic text into diplomacy_specials and keeps a small table of the topics currently
// granted. load_diplomacy_specials clears the grants and makes sure the text has been read;
// Diplomacy_AddSpecial and Diplomacy_RemoveSpecial then edit the grants. Each grant stores the
// position of its topic in diplomacy_specials, so that table has to be filled before a grant is
// made and must keep its order while grants exist. check_granted_specials tests a grant table
// against it.
std::vector<DiplomacySpecial> diplomacy_specials;
// An azon of 0 marks a free entry. granted_special_count is the end of the used range, not the
// number of grants, since free entries may lie below it.
GrantedSpecial granted_specials[MAX_GRANTED_SPECIALS] = {};
int32_t granted_special_count = 0;

namespace {

bool specials_read = false;

// A line of at most 199 characters, its trailing control bytes (and bytes of 128 and above) cut.
std::string trimmed(std::string line)
{
    // The cut to 199 comes first, so the trimming works on the shortened end. It also removes the
    // carriage return that a file opened in binary mode leaves before each line feed.
    if (line.size() > 199) line.resize(199);
    while (!line.empty() &&
           (static_cast<unsigned char>(line.back()) < 32 || static_cast<unsigned char>(line.back()) >= 128))
        line.pop_back();
    return line;
}

// "#<id>/<n>" with n 1..5.
bool parse_header(const std::string& line, int& id, int& options)
{
    if (line.size() < 4 || line[0] != '#') return false;
    size_t slash = line.find('/');
    // A slash at position 1 would leave the id empty. "#12/3" has it at 3 and yields id 12 with 3
    // options.
    if (slash == std::string::npos || slash < 2) return false;
    char* end = nullptr;
    std::string id_text = line.substr(1, slash - 1);
    long v = std::strtol(id_text.c_str(), &end, 10);
    if (*end != '\0' || v < -2147483647L || v > 2147483647L) return false;
    std::string n_text = line.substr(slash + 1);
    long n = std::strtol(n_text.c_str(), &end, 10);
    // The empty test is needed because strtol on an empty text also stops at the closing zero.
    if (n_text.empty() || *end != '\0' || n < 1 || n > 5) return false;
    id = static_cast<int>(v);
    options = static_cast<int>(n);
    return true;
}

} // namespace

int read_diplomacy_specials(const std::string& text)
{
    diplomacy_specials.clear();
    std::istringstream in(text);
    std::string raw;
    // The state tells which line comes next: 0 header, 1 name, 2 first text, 3 second text, 4
    // option, 5 its answer. States 4 and 5 repeat for each option, so "#12/2" needs 3 + 4 = 7
    // lines starting with a dash before the topic is stored.
    int state = 0, option = 0;
    DiplomacySpecial current;
    while (std::getline(in, raw)) {
        std::string line = trimmed(raw);
        if (line.empty() || line[0] == ';') continue;
        bool fits = false;
        if (state == 0) {
            int id = 0, n = 0;
            if (parse_header(line, id, n)) {
                current = DiplomacySpecial{};
                current.azon = id;
                current.options.assign(static_cast<size_t>(n), std::string());
                current.answers.assign(static_cast<size_t>(n), std::string());
                option = 0;
                state = 1;
                fits = true;
            }
        } else if (line.size() >= 2 && line[0] == '-') {
            std::string body = line.size() > 2 ? line.substr(2) : std::string();
            fits = true;
            switch (state) {
            case 1:
                std::snprintf(current.name, sizeof current.name, "%s", body.c_str());
                state = 2;
                break;
            case 2:
                current.first_text = body;
                state = 3;
                break;
            case 3:
                current.second_text = body;
                state = 4;
                break;
            case 4:
                current.options[static_cast<size_t>(option)] = body;
                state = 5;
                break;
            default:
                current.answers[static_cast<size_t>(option)] = body;
                if (++option < static_cast<int>(current.options.size())) {
                    state = 4;
                } else {
                    if (diplomacy_specials.size() < MAX_SPECIALS) diplomacy_specials.push_back(current);
                    state = 0;
                }
                break;
            }
        }
        // A line that does not fit is logged and skipped with the state unchanged, so a topic
        // still waiting for lines goes on waiting. A topic cut off by the end of the text is not
        // stored.
        if (!fits) log_print(5, "Error in special file, %s in state %d", line.c_str(), state);
    }
    return static_cast<int>(diplomacy_specials.size());
}

void load_diplomacy_specials()
{
    for (GrantedSpecial& g : granted_specials) g = GrantedSpecial{};
    granted_special_count = 0;
    read_diplomacy_specials_once();
}

void read_diplomacy_specials_once()
{
    if (specials_read) return;
    // Set before the file is opened, so a missing file is not tried again.
    specials_read = true;
    std::ifstream in(platform::resolve_path("diplomac\\special.eng"), std::ios::binary);
    if (!in) return;
    std::ostringstream text;
    text << in.rdbuf();
    read_diplomacy_specials(text.str());
}

int find_special(int azon)
{
    for (size_t i = 0; i < diplomacy_specials.size(); ++i)
        if (diplomacy_specials[i].azon == azon) return static_cast<int>(i);
    return -1;
}

void Diplomacy_AddSpecial(int azon, int bir)
{
    int index = find_special(azon);
    if (index < 0) {
        log_print(5, "Unknown special in diplomacy: %d", azon);
        return;
    }
    // The first free entry is reused before the range grows, so a full table can still take a
    // grant after a removal.
    int slot = -1;
    for (int i = 0; i < granted_special_count && slot < 0; ++i)
        if (granted_specials[i].azon == 0) slot = i;
    if (slot < 0) {
        if (granted_special_count >= MAX_GRANTED_SPECIALS) return;
        slot = granted_special_count++;
    }
    granted_specials[slot] = {azon, bir, index};
    game_log("Diplomacy_AddSpecial(int azon=%d, int bir=%d, pointer=%d)", azon, bir, index);
}

void Diplomacy_RemoveSpecial(int azon, int bir)
{
    // Clears the first match, then pulls the count back over free entries at the end. With three
    // grants, removing the second leaves the count at 3; removing the third then drops it to 1.
    bool found = false;
    for (int i = 0; i < granted_special_count && !found; ++i)
        if (granted_specials[i].azon == azon) {
            granted_specials[i] = GrantedSpecial{};
            found = true;
        }
    while (granted_special_count > 0 && granted_specials[granted_special_count - 1].azon == 0) --granted_special_count;
    if (!found) log_print(5, "Cannot remove special in diplomacy: %d", azon);
    game_log("Diplomacy_RemoveSpecial(int azon=%d, int bir=%d)", azon, bir);
}

bool check_granted_specials(const GrantedSpecial* table, int count)
{
    // The count is checked before any entry is read.
    if (count < 0 || count > MAX_GRANTED_SPECIALS) return false;
    for (int i = 0; i < count; ++i) {
        const GrantedSpecial& g = table[i];
        if (g.azon == 0) continue;
        // The index must still name the special of that id in this run's table.
        if (g.pointer < 0 || g.pointer >= static_cast<int>(diplomacy_specials.size()) ||
            diplomacy_specials[static_cast<size_t>(g.pointer)].azon != g.azon || g.bir < 0 || g.bir > 18)
            return false;
    }
    return true;
}
