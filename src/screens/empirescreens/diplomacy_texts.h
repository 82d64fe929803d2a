// The texts of the diplomacy screen: the fixed texts of text group 6, hostage names, the lines
// of a deal, the money amount of an offer and the lookup of a message text by key in the
// diplomacy text files held in memory.
#pragma once
#include <string>
#include <string_view>

// Group 6 texts copied at each load of the text table: [section][entry], sections 2 to 6.
extern std::string diplomacy_texts[7][14];
void load_diplomacy_texts();
// The text (6, section, entry) as copied, empty outside the table.
const std::string& diplomacy_text(int section, int entry);

extern std::string diplomacy_name_text, deal_given_text, deal_asked_text, money_amount_text;
// The hostage name of empire E's family member in form 1..5; other forms change nothing.
void format_diplomacy_name(int empire, int form);
// The two lines of what a message of `kind` gives and asks; `empire` is the other side.
void describe_deal(int empire, int kind, int kind1, int value1, int kind2, int value2);
// The amount of entry 0..5 of a money list (10000 .. 400000) with its text; 0 for any other
// entry, which leaves the text as it was.
int set_money_amount_text(int chosen);

constexpr int DIPLOMACY_PANEL_LINES = 5;
constexpr int DIPLOMACY_LINE_SIZE = 100;
constexpr int DIPLOMACY_WORK_TEXT = 500;
constexpr int DIPLOMACY_WRAP = 70;
struct DiplomacyTextPanel {
    char lines[DIPLOMACY_PANEL_LINES][DIPLOMACY_LINE_SIZE] = {};
    int count = 0;
};
// Fills the panel with the text under the key (a, b, c, d) of `file` (c, d -1: left out):
// a variant by `selector` (0..9999, or -1 at random), markers "#1#" to "#3#" replaced by the
// non-empty texts, the fallback keys when allowed, and a three-line failure text when nothing
// is found.
void build_diplomacy_text(std::string_view file, DiplomacyTextPanel& panel, int a, int b, int c, int d,
                          std::string_view text1, std::string_view text2, std::string_view text3, bool fallback,
                          int selector);
