// Vocabulary lists shared by the screens, and the localised text copy.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// 0 none, 1 ENG, 2 FRA, 3 GER, 4 HUN, 5 ITA, 6 SPA; chosen at start-up.
extern int LanguageId;

// Indexed by the game's numbers; filled from the text table by `load_static_text_lists`.
extern std::string race_names[15];
extern std::string empire_names[19];
extern std::string level_names[21];
extern std::string spy_mission_names[27];
extern std::string spy_status_names[5];
extern std::string spy_result_names[6];
extern std::string family_member_names[6];
extern std::string planet_event_names[5];
extern std::string sell_upgrade_texts[4];
extern std::string redesign_texts[3];
extern std::string building_category_names[5];
extern std::string production_kind_names[4];
extern std::string morale_reason_names[20];
extern std::string morale_level_names[10];
extern std::string planet_kind_names[9];
extern std::string production_text;
extern std::string pop_grow_text;
extern std::string tax_level_names[8];
extern std::string autobuild_list_names[11];
extern std::string autobuild_priority_names[4];
extern std::string sell_format[2];
extern std::string fleet_word;
extern std::string named_fleet_format;
extern std::string fleet_command_names[19];
extern std::string money_slider_captions[6];
extern std::string money_slider_tooltips[6];
extern std::string fire_spy_question[3];
extern std::string screen_titles[14];

// Where each list takes its texts from, with the built-in English texts ("-" in front).
// The sample data writes the same English texts into its text tables.
struct StaticTextList {
    std::string* list; // first filled entry
    int count;         // filled entries
    int group, section, first_entry;
    const char* const* builtin; // `count` texts
};
extern const StaticTextList static_text_lists[];
extern const int static_text_list_count;

// Overwrites every listed entry with its text-table text (empty when the table has none).
void load_static_text_lists();

// Hungarian: the article placeholders resolved; any other language: a plain copy.
std::string localized_text_copy(std::string_view text);
// Placeholder 149 becomes "z", 176 "Z", before a word that does not start with a consonant.
std::string resolve_article_placeholders(std::string_view text);

// A value for a placeholder of a text that comes from the data (such as `sell_format`).
struct TextArg {
    enum Kind { Int, Real, Text } kind;
    int64_t i = 0;
    double r = 0;
    std::string_view s;
    TextArg(int v) : kind(Int), i(v) {}
    TextArg(long v) : kind(Int), i(v) {}
    TextArg(long long v) : kind(Int), i(v) {}
    TextArg(unsigned v) : kind(Int), i(v) {}
    TextArg(double v) : kind(Real), r(v) {}
    TextArg(const char* v) : kind(Text), s(v ? v : "") {}
    TextArg(const std::string& v) : kind(Text), s(v) {}
    TextArg(std::string_view v) : kind(Text), s(v) {}
};

// Fills the printf-style placeholders of a data text ("%s", "%d", "%5.2f", "%%", ...) with
// the values in order, by our own code: a data text is never handed to printf as a format.
// A placeholder without a value of a fitting kind stays as it is written.
std::string format_game_text(std::string_view pattern, const std::vector<TextArg>& values);
