/*
 * Holds the game's fixed word lists and builds texts at run time. One table, static_text_lists,
 * ties each list to its built-in texts and to the group, section and first entry of its localized
 * texts, and both fillings walk that table. The built-in texts are copied in during static
 * initialization; load_static_text_lists later overwrites the same slots through get_text. The
 * remaining functions work on single texts: one settles article marks for language 4, the other
 * expands printf-like patterns from a list of typed values.
 */
#include "base/vocab.h"

#include "base/file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

int LanguageId = 0;

// The lists bound below with first index 1 leave slot 0 empty and so need one slot more than they
// have texts: 14 races take race_names[1] to [14]. Those bound with first index 0 use every slot.
std::string race_names[15];
std::string empire_names[19];
std::string level_names[21];
std::string spy_mission_names[27];
std::string spy_status_names[5];
std::string spy_result_names[6];
std::string family_member_names[6];
std::string planet_event_names[5];
std::string sell_upgrade_texts[4];
std::string redesign_texts[3];
std::string building_category_names[5];
std::string production_kind_names[4];
std::string morale_reason_names[20];
std::string morale_level_names[10];
std::string planet_kind_names[9];
std::string production_text;
std::string pop_grow_text;
std::string tax_level_names[8];
std::string autobuild_list_names[11];
std::string autobuild_priority_names[4];
// The format sits at index 1 and takes a text, then a number.
std::string sell_format[2];
std::string fleet_word;
std::string named_fleet_format;
std::string fleet_command_names[19];
std::string money_slider_captions[6];
std::string money_slider_tooltips[6];
std::string fire_spy_question[3];
// Positions agree with the ScreenId values: 3 is the colony and 13 the options. Position 12 has a
// title although ScreenId skips that number, and the ids from 14 up have none.
std::string screen_titles[14];

namespace {

// The order of the texts in these arrays is binding, since position decides both the slot and the
// localized entry. The leading hyphen is part of each text and is copied along with it.
const char* const race_texts[] = {"-Corvanti", "-Mossek",   "-Dulcane",  "-Pellock",      "-Vus'tor",
                                  "-Tirrel",   "-Quassen",  "-Ardwyn",   "-Trader",       "-Pirate",
                                  "-Fenk",     "-Lossomer", "-Ul'breth", "-Shape changer"};
// clang-format off
const char* const empire_texts[] = {
    "-Corvanti Federation", "-Mossekan Empire", "-Dulcane Republic", "-Pellock Empire",   "-Vus'tor Empire",
    "-Tirrel Kingdom",      "-Quassen Clans",   "-Ardwyn Empire",    "-Traders",          "-United Pirates",
    "-Drim Hunters",        "-Lossomer Empire", "-Ul'breth Empire",  "-Shape changers",   "-Welsper Kingdom",
    "-Allied Fenkians",     "-The Brassjaw Tribe", "-Independent"};
const char* const level_texts[] = {"-Level 1",  "-Level 2",  "-Level 3",  "-Level 4",  "-Level 5",
                                   "-Level 6",  "-Level 7",  "-Level 8",  "-Level 9",  "-Level 10",
                                   "-Level 11", "-Level 12", "-Level 13", "-Level 14", "-Level 15",
                                   "-Level 16", "-Level 17", "-Level 18", "-Level 19", "-Level 20"};
const char* const spy_mission_texts[] = {"-Training",
                                         "-Acquire empire info",
                                         "-Acquire planet info",
                                         "-Acquire invention info",
                                         "-Steal credits",
                                         "-Sabotage: building",
                                         "-Sabotage: ship",
                                         "-Steal invention",
                                         "-Incite revolt",
                                         "-Hunt for enemy spies",
                                         "-Kidnap",
                                         "-Assasinate Leader",
                                         "-Counter intelligence",
                                         "-Tolvane 1",
                                         "-Locate Prof. Dorrimund",
                                         "-Meet unknown agent",
                                         "-Find Grey Lantern sect",
                                         "-Exterminate terrorists",
                                         "-Search for crystal",
                                         "-Snoop around",
                                         "-Find assassin",
                                         "-Acquire hostages info.",
                                         "-Sabotage: radar",
                                         "-Sabotage: self-destruct",
                                         "-Snoop around",
                                         "-Tolvane 13"};
const char* const spy_status_texts[] = {"-Ready", "-Wounded", "-xx on mission", "-MIA"};
const char* const spy_result_texts[] = {"-Died !!!", "-Kidnapped !!!", "-Wounded !!!", "-Mission successful!",
                                        "-The mission was a failure"};
const char* const family_texts[] = {"-wife", "-relative", "-mother in law", "-cat", "-parrot"};
const char* const planet_event_texts[] = {"-Planet joined your empire", "-Planet became independent",
                                          "-Planet joined someone else", "-Morale has got worse!"};
const char* const sell_upgrade_texts_en[] = {
    "-Sell units. Price: - $", "-Upgrade. Cost: - $",
    "-You haven't got enough money to rebuild your units. Credits needed: - $",
    "-You cannot sell this ship(s) because you haven't got enough room for tanks"};
const char* const redesign_texts_en[] = {"-I want to modify the design but rebuild my ships/tanks later",
                                         "-I want to rebuild all of the ships/tanks. The price:",
                                         "-Not enough money for the modification. It would cost:"};
const char* const building_category_texts[] = {"-CIVILIAN", "-INDUSTRIAL", "-MILITARY", "-COMMERCIAL"};
const char* const production_kind_texts[] = {"-SPACESHIPS", "-BUILDINGS", "-TANKS"};
// The first text is the heading word and lands in slot 0; the reasons follow from slot 1.
const char* const morale_reason_texts[] = {"-MORALE",
                                           "-Electricity",
                                           "-Food",
                                           "-Living space",
                                           "-Hospital needed",
                                           "--unkanelkuliseg",
                                           "-Family member captured",
                                           "--resh water needed",
                                           "--ekeharcos mozgalom",
                                           "--ul alacsony kereskedelem",
                                           "-Recreational facilities ",
                                           "-Fear of self-destruct bld",
                                           "-Colony hub needed",
                                           "-Stadium needed",
                                           "--ear from enemy",
                                           "--ear from meteors",
                                           "-Criminals",
                                           "--ire protection",
                                           "-Environment contamination",
                                           "-High taxes"};
const char* const morale_level_texts[] = {"-Rebellion", "-Rebelling", "-Very low", "-Low",       "-Neutral",
                                          "-Normal",    "-Good",      "-High",     "-Very high", "-Super!"};
const char* const planet_kind_texts[] = {"-Forests", "-Rocky",     "-Desert", "-Volcanic",
                                         "-Grass",   "-Mars like", "-Icy",    "-Barren"};
const char* const production_texts[] = {"-production"};
const char* const pop_grow_texts[] = {"-pop grow"};
// This list and the two autobuild lists begin with their none or zero choice, which therefore has
// index 0.
const char* const tax_level_texts[] = {"-None", "-Very low", "-Low",       "-Moderate",
                                       "-High", "-Very high", "-Demanding", "-Oppressive"};
const char* const autobuild_list_texts[] = {"-None",        "-Civilian",        "-Production",      "-Technological",
                                            "-Military",    "-Ship production", "-Tank production", "-Spy centres",
                                            "-Trade",       "-Military 2",      "-Military 3"};
const char* const autobuild_priority_texts[] = {"-Zero", "-Low", "-Normal", "-High"};
const char* const sell_format_texts[] = {"-Sell %s. Credits: $%d"};
const char* const fleet_word_texts[] = {"-Fleet"};
const char* const named_fleet_texts[] = {"-%s fleet"};
// The eighth text, about colonizing, lands in fleet_command_names[8] and is replaced by entry 8 of
// section 6. Inserting a text in the middle would shift all that follow, in both places.
const char* const fleet_command_texts[] = {"-Transfer tanks",
                                           "-Production",
                                           "-Redirect to other planet (or right click on the target planet)",
                                           "-Planet surface",
                                           "-Deploy satellite ($3000)",
                                           "-Deploy spy satellite ($6000)",
                                           "-Terraform planet",
                                           "-Colonize planet",
                                           "-Tank info",
                                           "--ove",
                                           "--ttack",
                                           "--top",
                                           "-Split fleet",
                                           "-Join fleets",
                                           "-See more information",
                                           "-Alert captain to virus",
                                           "-Deploy wormhole",
                                           "-Use novabomb on planet"};
// Runs in step with slider_tooltip_texts: index 3 is research in both.
const char* const slider_caption_texts[] = {"-Lower limit", "-Production", "-Auto build",
                                            "-Research",    "-::Spying",   "-::Upgrade"};
const char* const slider_tooltip_texts[] = {"-Set lowest limit of automatically spendable money",
                                            "-Set production money",
                                            "-Set auto build money",
                                            "-Set research money",
                                            "-:: Set spying money",
                                            "-:: Set upgrade money"};
// The question comes first, then the two answers.
const char* const fire_spy_texts[] = {"-Are you sure to fire your spy?", "-Yes", "-No"};
const char* const screen_title_texts[] = {"-HELP",        "-STARMAP", "-COLONY",      "-RESEARCH",      "-DESIGN",
                                          "-DIPLOMACY",   "-SPYING",  "-TRADE",       "-INFORMATION",   "-MESSAGE",
                                          "-SPACE BATTLE", "-GROUND BATTLE", "-OPTIONS"};

// Takes the array by reference so that its length is deduced; a plain pointer does not compile
// here, which keeps a wrong count out of the table.
template <size_t N>
constexpr int count_of(const char* const (&)[N])
{
    return static_cast<int>(N);
}
// clang-format on

#define OT2_LIST(list, first_index, group, section, entry, texts)                                                      \
    StaticTextList { &(list)[first_index], count_of(texts), group, section, entry, texts }
// A single string is treated as a list of one, its address serving as the start of the list, so
// the filling loops need no special case.
#define OT2_ONE(str, group, section, entry, texts)                                                                     \
    StaticTextList { &(str), 1, group, section, entry, texts }

} // namespace

// The count of a row comes from its built-in texts, so the target array must have room for first
// index plus count. Neighbouring rows share a section without gaps in many places:
// spy_status_names takes entries 1 to 4 of section 3 and spy_result_names starts at 5. A text
// added to the first would read an entry that belongs to the second.
const StaticTextList static_text_lists[] = {
    OT2_LIST(race_names, 1, 17, 1, 6, race_texts),
    OT2_LIST(empire_names, 1, 17, 1, 34, empire_texts),
    OT2_LIST(level_names, 1, 17, 2, 1, level_texts),
    OT2_LIST(spy_mission_names, 1, 17, 2, 21, spy_mission_texts),
    OT2_LIST(spy_status_names, 1, 17, 3, 1, spy_status_texts),
    OT2_LIST(spy_result_names, 1, 17, 3, 5, spy_result_texts),
    OT2_LIST(family_member_names, 1, 17, 3, 10, family_texts),
    OT2_LIST(planet_event_names, 1, 17, 3, 15, planet_event_texts),
    OT2_LIST(sell_upgrade_texts, 0, 17, 3, 28, sell_upgrade_texts_en),
    OT2_LIST(redesign_texts, 0, 17, 3, 32, redesign_texts_en),
    OT2_LIST(building_category_names, 1, 17, 3, 35, building_category_texts),
    OT2_LIST(production_kind_names, 1, 17, 3, 39, production_kind_texts),
    OT2_LIST(morale_reason_names, 0, 17, 4, 21, morale_reason_texts),
    OT2_LIST(morale_level_names, 0, 17, 4, 41, morale_level_texts),
    OT2_LIST(planet_kind_names, 1, 17, 5, 1, planet_kind_texts),
    OT2_ONE(production_text, 17, 5, 20, production_texts),
    OT2_ONE(pop_grow_text, 17, 5, 21, pop_grow_texts),
    OT2_LIST(tax_level_names, 0, 17, 5, 22, tax_level_texts),
    OT2_LIST(autobuild_list_names, 0, 17, 5, 30, autobuild_list_texts),
    OT2_LIST(autobuild_priority_names, 0, 17, 5, 41, autobuild_priority_texts),
    OT2_LIST(sell_format, 1, 17, 5, 45, sell_format_texts),
    OT2_ONE(fleet_word, 17, 5, 46, fleet_word_texts),
    OT2_ONE(named_fleet_format, 17, 5, 47, named_fleet_texts),
    OT2_LIST(fleet_command_names, 1, 17, 6, 1, fleet_command_texts),
    OT2_LIST(money_slider_captions, 0, 17, 6, 31, slider_caption_texts),
    OT2_LIST(money_slider_tooltips, 0, 17, 6, 37, slider_tooltip_texts),
    OT2_LIST(fire_spy_question, 0, 17, 6, 43, fire_spy_texts),
    OT2_LIST(screen_titles, 1, 18, 6, 1, screen_title_texts),
};
const int static_text_list_count = static_cast<int>(sizeof static_text_lists / sizeof static_text_lists[0]);

#undef OT2_LIST
#undef OT2_ONE

namespace {

// The lists hold their built-in texts from before start-up on.
struct BuiltinTexts {
    // Runs as a static constructor. Objects in one source file are constructed in the order of
    // their definitions, so builtin_texts has to stay below the string arrays; placed above them
    // it would assign to strings that do not exist yet. Static objects in other source files
    // cannot count on the texts being there.
    BuiltinTexts()
    {
        for (const StaticTextList& l : static_text_lists)
            for (int i = 0; i < l.count; ++i) l.list[i] = l.builtin[i];
    }
} builtin_texts;

} // namespace

// Entries count from the first bound slot, not from slot 0: race_names[1] reads entry 6, and
// tax_level_names[3] reads group 17, section 5, entry 25 (22 + 3). The built-in text in a slot is
// gone afterwards.
void load_static_text_lists()
{
    for (const StaticTextList& l : static_text_lists)
        for (int i = 0; i < l.count; ++i) l.list[i] = get_text(l.group, l.section, l.first_entry + i);
}

// Replaces each article mark by a z, or by nothing, depending on the letter that follows. With #
// standing for byte 149, "a# Ardwyn" becomes "az Ardwyn" and "a# Mossek" becomes "a Mossek". Byte
// 176 does the same with a capital Z.
std::string resolve_article_placeholders(std::string_view text)
{
    // The casts matter where plain char is signed: there the byte is negative in the text, and
    // comparing it with the int 149 would never succeed.
    constexpr char lower_mark = static_cast<char>(149);
    constexpr char upper_mark = static_cast<char>(176);
    static const char consonants[] = "BCDFGHJKLMNPQRSTVWXYZbcdfghjklmnpqrstvwxyz";
    std::string s(text);
    // Each pass takes out one mark and puts in at most one letter that is no mark itself, so the
    // loop ends. Lower marks are all settled before the first upper one.
    for (;;) {
        size_t at = s.find(lower_mark);
        if (at == std::string::npos) at = s.find(upper_mark);
        if (at == std::string::npos) return s;
        char mark = s[at];
        size_t i = at + 1;
        // Looks past blanks and formatting codes for the character that decides. They are only
        // skipped in the search and stay in the text.
        while (i < s.size()) {
            if (s[i] == ' ')
                ++i;
            else if (s[i] == '~')
                i += 2; // a formatting code and its character
            else
                break;
        }
        std::string result = s.substr(0, at);
        // A code at the very end can carry i beyond the text, hence the size test first; a mark
        // with nothing after it just disappears. Whatever is not in the consonant list gets the
        // letter, digits and accented bytes included.
        if (i < s.size() && !std::strchr(consonants, s[i])) result += mark == lower_mark ? 'z' : 'Z';
        result.append(s, at + 1, std::string::npos);
        s = std::move(result);
    }
}

std::string localized_text_copy(std::string_view text)
{
    // For every other language the bytes 149 and 176 are left in the text as they are.
    if (LanguageId == 4) return resolve_article_placeholders(text);
    return std::string(text);
}

// Copies plain characters and rebuilds each directive from checked pieces before handing it to
// snprintf, so the pattern itself is never used as a format. Values are taken in order. A
// directive that has no value left, or whose value is of the wrong kind, appears in the result as
// written and uses nothing up: "%s: %d" with only the text Fenk gives "Fenk: %d", and "%d %s" with
// the same single text gives "%d Fenk".
std::string format_game_text(std::string_view pattern, const std::vector<TextArg>& values)
{
    std::string out;
    auto next = values.begin();
    size_t i = 0;
    while (i < pattern.size()) {
        char c = pattern[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        // %[flags][width][.precision][length]conversion; only these pieces reach snprintf.
        size_t start = i++;
        std::string directive = "%";
        while (i < pattern.size() && std::strchr("-+ 0#", pattern[i]) && pattern[i]) directive += pattern[i++];
        // Precision -1 means none was given, while a point without digits means 0, as in C. Both
        // numbers are capped after each digit, so a long row of digits cannot overflow the int.
        int width = 0, precision = -1;
        while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9')
            width = std::min(width * 10 + (pattern[i++] - '0'), 1000);
        if (i < pattern.size() && pattern[i] == '.') {
            precision = 0;
            ++i;
            while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9')
                precision = std::min(precision * 10 + (pattern[i++] - '0'), 1000);
        }
        while (i < pattern.size() && std::strchr("hlLqjzt", pattern[i]) && pattern[i]) ++i;
        // The pattern ended inside a directive, so the rest is copied as it stands: "100%" keeps
        // its percent sign.
        if (i >= pattern.size()) {
            out.append(pattern.substr(start));
            break;
        }
        char conversion = pattern[i++];
        // A NUL is no conversion (strchr would find every set's terminator).
        auto conversion_in = [conversion](const char* set) { return conversion != 0 && std::strchr(set, conversion); };
        // Takes no value; flags and width in front of the second sign are dropped, so "%5%" gives
        // a single percent sign.
        if (conversion == '%') {
            out += '%';
            continue;
        }
        // Bounded so that a hostile text cannot ask for megabytes of padding.
        width = std::min(width, 256);
        // With at most 64 decimals even the largest double, 309 digits before the point, fits the
        // buffer.
        precision = std::min(precision, 64);
        // Width 0 stands for no width, so it is left out of the directive.
        if (width) directive += std::to_string(width);
        if (precision >= 0) directive += "." + std::to_string(precision);
        bool has_value = next != values.end();
        char buffer[512];
        // Stays negative when none of the branches below accepts the value, which sends the
        // directive to the copy step.
        int n = -1;
        // The pattern's own length letters were skipped above, because the argument is passed as a
        // long long whatever they said: "%5ld" is rebuilt as "%5lld". A character is the exception
        // and goes as an int.
        if (has_value && conversion_in("dixXuoc") && next->kind == TextArg::Int) {
            if (conversion == 'c')
                n = std::snprintf(buffer, sizeof buffer, (directive + "c").c_str(), static_cast<int>(next->i));
            else
                n = std::snprintf(buffer, sizeof buffer, (directive + "ll" + conversion).c_str(),
                                  static_cast<long long>(next->i));
        } else if (has_value && conversion_in("feEgG") && (next->kind == TextArg::Real || next->kind == TextArg::Int)) {
            // An integer may fill a real conversion, but not the other way round: a real value
            // does not satisfy %d.
            double v = next->kind == TextArg::Real ? next->r : static_cast<double>(next->i);
            n = std::snprintf(buffer, sizeof buffer, (directive + conversion).c_str(), v);
        } else if (has_value && conversion == 's' && next->kind == TextArg::Text) {
            std::string text(next->s);
            n = std::snprintf(buffer, sizeof buffer, (directive + "s").c_str(), text.c_str());
            if (n >= static_cast<int>(sizeof buffer)) { // a long text: no padding to add, keep it whole
                // The width is at most 256, less than the buffer, so a text that overflows the
                // buffer is longer than any padding could make it.
                out += precision >= 0 ? text.substr(0, static_cast<size_t>(precision)) : text;
                ++next;
                continue;
            }
        }
        // The value is not stepped over, so the next directive can still use it. An unsupported
        // form such as "%*d" ends up here as well: "%*" is copied and the d follows as plain text.
        if (n < 0) {
            out.append(pattern.substr(start, i - start));
            continue;
        }
        // snprintf returns the length it wanted to write, which can exceed what the buffer holds,
        // so the copy is limited to the 511 characters in front of the terminator.
        out.append(buffer, static_cast<size_t>(std::min(n, static_cast<int>(sizeof buffer) - 1)));
        ++next;
    }
    return out;
}
