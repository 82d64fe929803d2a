// The English texts that start-up needs: the vocabulary lists, from the game's own table of
// built-in texts (without the "-" that marks them as built-in).
#include "archives.h"
#include "mkdata.h"

#include "shell/vocab.h"

MKDATA_WRITER("texts", 100)
{
    for (int l = 0; l < static_text_list_count; ++l) {
        const StaticTextList& list = static_text_lists[l];
        for (int i = 0; i < list.count; ++i) {
            const char* text = list.builtin[i];
            mkdata::add_game_text(list.group, list.section, list.first_entry + i, text[0] == '-' ? text + 1 : text);
        }
    }
    mkdata::add_info_string(100, "II", "Virus");
    mkdata::add_info_string(101, "II", "Virus alert");
}
