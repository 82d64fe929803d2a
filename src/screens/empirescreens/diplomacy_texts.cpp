/*
 * Copies the short fixed texts into a table, builds hostage names, deal lines and money amounts
 * from them, and turns a keyed passage of a text file into wrapped panel lines.
 * load_diplomacy_texts has to run first, because the other builders read the table through
 * diplomacy_text and get empty strings before that. Names, deals and amounts are left in shared
 * global strings, so a later call overwrites what an earlier one produced. A message text passes
 * from key search through line joining and marker replacement to wrapping, with a failure notice
 * when no key matches.
 */
#include "empirescreens/diplomacy_texts.h"

#include "empire/diplomac.h"
#include "gamestate/empires.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "platform/crt_random.h"
#include "base/file.h"
#include "base/vocab.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

std::string diplomacy_texts[7][14];
std::string diplomacy_name_text, deal_given_text, deal_asked_text, money_amount_text;

namespace {

// The buffer size counts a terminator, so a text keeps at most buffer - 1 characters: 34 in
// section 2, 19 in section 6.
struct Section {
    int number, entries, buffer;
};
constexpr Section SECTIONS[] = {{2, 5, 35}, {3, 5, 35}, {4, 13, 65}, {5, 6, 25}, {6, 6, 20}};

const char* const FIRST_NAMES[10] = {"Bramble", "Totsu", "Fenwip", "Brunt",   "Drubbel",
                                     "Tamsel",  "Nubbin", "Wobble", "Snorkin", "Quessa"};
const char* const SECOND_NAMES[10] = {"Pim Q", "Hobnob", "Zandle", "Pottlewick", "Mumple",
                                      "Quonk", "Bixie",  "Tarrow", "Lumbertuft", "Wendlow"};
// Indexed by the entry chosen in a money list, so the order must match AMOUNT_TEXTS in
// offer_menus.cpp, which shows the same six sums.
constexpr int AMOUNTS[6] = {10000, 20000, 50000, 100000, 200000, 400000};

const char* const STORM[3] = {"Radio engineers report: - Sir! We are terribly sorry, but due to a",
                              "                          deep space storm, we can't send messages into",
                              "                          the hyperspace for a few days! (press CANCEL)"};
const char* const SABOTAGE[3] = {"Radio engineers report: - Sir! A sabotage at the interstellar telecom company:",
                                 "all the deep space intercommunical messages are redirected to",
                                 "/dev/null... Try sending your messages in the next month... (press CANCEL)"};

std::string race_name_of(int e) { return e >= 0 && e <= 14 ? race_names[e] : ""; }

// Text of one deal item. Money and hostage items also overwrite money_amount_text and
// diplomacy_name_text, so a caller that still needs the old contents must copy them first. An
// unknown kind gives an empty text.
std::string item_text(int kind, int value, int hostage_owner)
{
    switch (kind) {
    case ITEM_MONEY: return money_amount_text = std::to_string(value) + diplomacy_text(4, 6);
    case ITEM_MAPS: return diplomacy_text(4, 12) + race_name_of(value);
    case ITEM_PLANET:
        // A planet number outside the table yields just the leading words, without reading a
        // record.
        if (value < 1 || value > HanyBolygo || value >= PLANET_TABLE_SIZE) return diplomacy_text(4, 4);
        return diplomacy_text(4, 4) + std::string(Bolygok[value].pNev, strnlen(Bolygok[value].pNev, sizeof Bolygok[value].pNev));
    case ITEM_INVENTION:
        if (value < 1 || value > INVENTIONS) return diplomacy_text(4, 5);
        return diplomacy_text(4, 5) + std::string(Talalmanyok[value].name, strnlen(Talalmanyok[value].name, 20));
    case ITEM_HOSTAGE:
        format_diplomacy_name(hostage_owner, value);
        return diplomacy_text(4, 3) + diplomacy_name_text;
    case ITEM_WAR: return diplomacy_text(4, 1) + race_name_of(value);
    case ITEM_PEACE: return diplomacy_text(4, 2) + race_name_of(value);
    default: return "";
    }
}

// Three characters of a key: 7 becomes "007", while 1234 is cut to "123".
std::string key_part(int v)
{
    char s[16];
    std::snprintf(s, sizeof s, "%03d", v);
    return std::string(s).substr(0, 3);
}

// Positions of every occurrence of the key in the text.
std::vector<size_t> occurrences(std::string_view text, std::string_view key)
{
    std::vector<size_t> found;
    if (key.empty()) return found;
    for (size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) found.push_back(at);
    return found;
}

void fill_failure(DiplomacyTextPanel& panel)
{
    // Draws one random number to pick between the two notices, so a failed lookup advances the
    // shared random sequence.
    const char* const* lines = platform::crt_rand() % 2 == 0 ? STORM : SABOTAGE;
    for (int i = 0; i < 3; ++i) std::snprintf(panel.lines[i], DIPLOMACY_LINE_SIZE, "%s", lines[i]);
    panel.count = 3;
}

// The run of "- " lines after position `at`, joined by single spaces.
std::string lines_after(std::string_view text, size_t at)
{
    std::string out;
    // Starts at the first dash after the key, which skips the rest of the key's own line. Without
    // a dash the position is past the end and the result stays empty.
    size_t line = text.find('-', at);
    while (line < text.size() && text[line] == '-') {
        size_t end = text.find('\r', line);
        if (end == std::string_view::npos) end = text.size();
        if (line + 2 < end) out.append(text.substr(line + 2, end - line - 2));
        out += ' ';
        if (out.size() > DIPLOMACY_WORK_TEXT) break;
        // Steps over the carriage return and the line feed. The next line must begin with a dash
        // to be joined; anything else, such as the next key, ends the passage.
        line = end + 2;
    }
    return out;
}

// A marker whose text is empty stays in the output as written. Inserted text is not scanned again,
// so a marker inside it is not replaced.
std::string replace_markers(const std::string& text, std::string_view t1, std::string_view t2, std::string_view t3)
{
    const std::string_view with[3] = {t1, t2, t3};
    std::string out;
    for (size_t i = 0; i < text.size() && out.size() < DIPLOMACY_WORK_TEXT;) {
        if (text.compare(i, 1, "#") == 0 && i + 2 < text.size() && text[i + 2] == '#' && text[i + 1] >= '1' &&
            text[i + 1] <= '3' && !with[text[i + 1] - '1'].empty()) {
            out.append(with[text[i + 1] - '1']);
            i += 3;
        } else {
            out += text[i++];
        }
    }
    if (out.size() > DIPLOMACY_WORK_TEXT) out.resize(DIPLOMACY_WORK_TEXT);
    return out;
}

// Breaks the text at spaces and appends from panel.count on, so the panel must be reset
// beforehand. Each word keeps its trailing space, which counts towards the 69 characters a line
// can hold. Once five lines are filled the rest is dropped.
void wrap(const std::string& text, DiplomacyTextPanel& panel)
{
    std::string line;
    auto put = [&] {
        if (panel.count < DIPLOMACY_PANEL_LINES)
            std::snprintf(panel.lines[panel.count++], DIPLOMACY_LINE_SIZE, "%s", line.c_str());
        line.clear();
    };
    size_t i = 0;
    while (i < text.size() && panel.count < DIPLOMACY_PANEL_LINES) {
        size_t end = text.find(' ', i);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string word = text.substr(i, end - i);
        i = end;
        // A word too long for any line is cut to what a line holds.
        if (word.size() >= DIPLOMACY_WRAP) word.resize(DIPLOMACY_WRAP - 1);
        if (!line.empty() && line.size() + word.size() >= DIPLOMACY_WRAP) put();
        line += word;
    }
    if (!line.empty()) put();
}

} // namespace

void load_diplomacy_texts()
{
    for (const Section& s : SECTIONS)
        for (int e = 1; e <= s.entries; ++e) {
            std::string t = get_text(6, s.number, e);
            if (t.size() >= size_t(s.buffer)) t.resize(size_t(s.buffer) - 1);
            diplomacy_texts[s.number][e] = t;
        }
}

const std::string& diplomacy_text(int section, int entry)
{
    // Must be static, since the function returns a reference that outlives the call.
    static const std::string none;
    if (section < 0 || section > 6 || entry < 0 || entry > 13) return none;
    return diplomacy_texts[section][entry];
}

// Forms 1 to 3 are made from the race name alone; forms 4 and 5 put a personal name in front, so
// empire 12 in form 4 starts with "Fenwip". The result is cut to 99 characters.
void format_diplomacy_name(int e, int form)
{
    const std::string n = race_name_of(e);
    const int name = e >= 0 ? e % 10 : 0; // empires 10 to 18 borrow the names of 0 to 8
    switch (form) {
    case 1:
    case 2:
    case 3: diplomacy_name_text = format_game_text(diplomacy_text(2, form), {n}); break;
    case 4: diplomacy_name_text = FIRST_NAMES[name] + format_game_text(diplomacy_text(2, 4), {n}); break;
    case 5: diplomacy_name_text = SECOND_NAMES[name] + format_game_text(diplomacy_text(2, 5), {n}); break;
    default: return;
    }
    if (diplomacy_name_text.size() >= 100) diplomacy_name_text.resize(99);
}

void describe_deal(int e, int kind, int kind1, int value1, int kind2, int value2)
{
    // Both lines are cleared first, so a kind without items leaves them empty instead of showing
    // the previous deal.
    deal_given_text.clear();
    deal_asked_text.clear();
    switch (kind) {
    case MSG_RELATION:
        if (kind1 == ACT_JOINT_WAR) deal_given_text = race_name_of(value1);
        break;
    case MSG_PROVOCATION:
        if (kind1 == 6) deal_given_text = race_name_of(value1);
        break;
    case MSG_EXCHANGE:
    case MSG_DEMAND:
    case MSG_OFFER:
        // A gift of a hostage names the receiver's family member.
        deal_given_text = item_text(kind1, value1, kind == MSG_OFFER && kind1 == ITEM_HOSTAGE ? e : EN);
        if (kind == MSG_EXCHANGE) deal_asked_text = item_text(kind2, value2, e);
        break;
    default: break;
    }
}

int set_money_amount_text(int chosen)
{
    if (chosen < 0 || chosen > 5) return 0;
    money_amount_text = std::to_string(AMOUNTS[chosen]) + diplomacy_text(4, 6);
    return AMOUNTS[chosen];
}

// Several passages may share one key and count as its variants. With c or d left out the key is
// shorter and also matches longer keys that begin with it.
void build_diplomacy_text(std::string_view file, DiplomacyTextPanel& panel, int a, int b, int c, int d,
                          std::string_view text1, std::string_view text2, std::string_view text3, bool fallback,
                          int selector)
{
    panel = DiplomacyTextPanel{};
    std::string key = "#" + key_part(a) + "/" + key_part(b);
    if (c != -1) key += "/" + key_part(c);
    if (d != -1) key += "/" + key_part(d);
    const std::vector<size_t> found = occurrences(file, key);
    size_t at = std::string_view::npos;
    if (!found.empty()) {
        const size_t n = found.size();
        // Spreads the selector over the variants: with three of them, 5000 gives 1.4998 and picks
        // index 1, and 9999 picks index 2. The min below keeps a larger selector inside the list.
        size_t k = selector < 0 ? size_t(platform::crt_rand()) % n
                                : size_t(float(n) * float(selector) / 10001.0f);
        at = found[std::min(k, n - 1)];
    } else if (fallback) {
        // Sixteen characters means all four parts are present. The last digit is then replaced by
        // 2, so "#001/002/003/004" is retried as "#001/002/003/002".
        if (key.size() == 16) {
            std::string second = key;
            second[15] = '2';
            at = file.find(second);
        }
        if (at == std::string_view::npos) {
            // The last resort drops a and b and looks for c and d alone, as in "A003/004".
            const std::string general = "A" + key_part(c) + "/" + key_part(d);
            const size_t g = file.find(general);
            if (g != std::string_view::npos && g + 1 < file.size()) at = g;
        }
    }
    if (at == std::string_view::npos) return fill_failure(panel);
    wrap(replace_markers(lines_after(file, at), text1, text2, text3), panel);
}
