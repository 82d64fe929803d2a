// Start-up's text loading on the sample game folder that mkdata writes.
#include "base/file.h"
#include "shell/main.h"
#include "base/strtab.h"
#include "base/vocab.h"
#include "test_support.h"

#include <gtest/gtest.h>

TEST(SampleTexts, StartUpLoadsEveryTextFile)
{
    ot2test::TempDir dir;
    ot2test::CatchFatalErrors catcher;
    ot2test::copy_tree(OT2_SAMPLE_DIR, dir.path());
    // The tables are shared by all tests in the process, so they are emptied first. What is
    // checked below must then come from the sample folder and not from an earlier load.
    close_data_archives();
    clear_text_table();
    clear_string_table();
    clear_info_strings();
    int old = LanguageId;
    LanguageId = 1;

    // The archives are opened before the three loads, which read their texts through them.
    open_data_archives();
    load_game_texts();
    load_start_up_string_tables();
    load_info_strings();

    // The sample writes the built-in English texts without their "-" mark.
    for (int l = 0; l < static_text_list_count; ++l) {
        const StaticTextList& list = static_text_lists[l];
        for (int i = 0; i < list.count; ++i) EXPECT_EQ(list.list[i], list.builtin[i] + 1);
    }
    EXPECT_EQ(race_names[1], "Corvanti");
    EXPECT_EQ(screen_titles[13], "OPTIONS");
    EXPECT_EQ(morale_reason_names[10], "Recreational facilities ") << "trailing blank kept by the quotes";
    EXPECT_GE(StrTabMut, 0);
    EXPECT_EQ(info_string_text(100), "Virus");

    // The built-in lists are loaded last, with the language restored, the archives closed and the
    // text table empty, so later tests do not see the sample's texts.
    LanguageId = old;
    close_data_archives();
    clear_text_table();
    clear_string_table();
    clear_info_strings();
    load_static_text_lists();
}
