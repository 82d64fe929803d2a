// The English texts that start-up needs: the vocabulary lists, from the game's own table of
// built-in texts (without the "-" that marks them as built-in).
#include "archives.h"
#include "mkdata.h"

#include "gamestate/invention_table.h"
#include "gamestate/newgame.h"

#include <string>
#include "base/file.h"
#include "base/vocab.h"

MKDATA_WRITER("texts", 100)
{
    for (int l = 0; l < static_text_list_count; ++l) {
        const StaticTextList& list = static_text_lists[l];
        for (int i = 0; i < list.count; ++i) {
            const char* text = list.builtin[i];
            mkdata::add_game_text(list.group, list.section, list.first_entry + i, text[0] == '-' ? text + 1 : text);
        }
    }
    // The table has no section for the last inventions; those keep their built-in names.
    for (int n = 1; n <= INVENTIONS && invention_name_section(n) <= TEXT_SECTIONS; ++n) {
        const char* name = template_invention_builtin_name(n);
        mkdata::add_game_text(17, invention_name_section(n), invention_name_entry(n),
                              name[0] == '-' && name[1] ? name + 1 : name);
    }
    // Design names the sample knows; the story's designs (14 to 40 but 28) have none here.
    for (int k = 0; k < TEMPLATE_DESIGNS; ++k) {
        const char* name = template_design_builtin_name(k);
        if (std::string(name) == "-") continue;
        mkdata::add_game_text(17, 7, k + 1, name[0] == '-' && name[1] ? name + 1 : name);
    }
    mkdata::add_info_string(100, "II", "Virus");
    mkdata::add_info_string(101, "II", "Virus alert");
}
