// Scenario catalogue and high-score tables on archives, loose files and a registry file
// built in the test.
#include "menu/scenarios.h"
#include "base/file.h"
#include "base/options.h"
#include "base/routines.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using ot2test::read_file;
using ot2test::ScopedEnv;
using ot2test::TempDir;
using ot2test::write_file;

namespace {

// Copies the characters as they stand with no terminating zero, so an archive entry is exactly as
// long as its text.
std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Gives each test its own folder, registry file and logs. The scenario list, the open archives and
// the log switches are global, so they are reset on both sides of a test.
class ScenarioCatalogueTest : public ::testing::Test {
protected:
    TempDir dir;
    // Must stay below dir, because members are initialised in declaration order and this path
    // comes from dir.
    ScopedEnv registry{"OT2_REGISTRY", dir.file("registry.txt").c_str()};
    // These initialisers run before the constructor body, so they keep the values from before the
    // test changed them.
    int old_nolog = nolog, old_singlelog = singlelog;

    ScenarioCatalogueTest()
    {
        close_data_archives();
        free_scenario_list();
        nolog = 0;
        singlelog = 1;
        open_log_files();
    }
    // The body runs before the members are destroyed, so the archives and logs are closed while
    // the folder still exists.
    ~ScenarioCatalogueTest() override
    {
        free_scenario_list();
        close_data_archives();
        close_log_files();
        nolog = old_nolog;
        singlelog = old_singlelog;
    }

    // Writes to the full path under dir but opens by the relative one, so both must lead to the
    // same file. A failed ASSERT leaves only this helper; the calling test runs on.
    void archive(const std::string& path, const std::string& folder, std::vector<DatWriterEntry> entries)
    {
        std::filesystem::create_directories(std::filesystem::path(dir.file(path)).parent_path());
        std::string error;
        ASSERT_TRUE(write_dat_archive(dir.file(path), folder, entries, &error)) << error;
        ASSERT_NE(open_dat_archive(path), nullptr);
    }
    // Closing the logs first puts buffered lines on disk; reopening lets the test go on logging.
    std::string perm_log()
    {
        close_log_files();
        std::string text = read_file(dir.file("permsys.!"));
        open_log_files();
        return text;
    }
    // The extra text is appended as it is, so each of its lines must bring its own line end.
    static std::string dsc(const std::string& title, int difficulty, const std::string& extra = "")
    {
        return "title " + title + "\r\ndifficulty " + std::to_string(difficulty) + "\r\n" + extra;
    }
};

std::vector<std::string> titles()
{
    std::vector<std::string> out;
    for (const auto& e : scenario_list.entries) out.push_back(e->title);
    return out;
}

} // namespace

TEST_F(ScenarioCatalogueTest, TwoArchivesAndLooseFilesSortByDifficultyThenTitleWithDuplicatesOnce)
{
    // The two archives and the loose files hold seven .dsc files. Leaving out one "shared" and one
    // "alpha" gives five entries; beta.scn adds none.
    archive("data/scn1.dat", "scenario",
            {{"alpha.dsc", bytes(dsc("Zeta Rim", 2, "race 3\r\npic pic/alpha.bmp\r\ndesc One\r\ndesc Two\r\n"))},
             {"beta.dsc", bytes(dsc("Beta Gap", 1))},
             {"beta.scn", bytes("not a description")},
             {"shared.dsc", bytes(dsc("From first archive", 2))}});
    archive("data/scn2.dat", "scenario",
            {{"gamma.dsc", bytes(dsc("Able Drift", 2))}, {"SHARED.dsc", bytes(dsc("From second archive", 2))}});
    std::filesystem::create_directories(dir.file("scenario"));
    write_file(dir.file("scenario/delta.dsc"), "; a loose one\ntitle Cold Start\ndifficulty 0\n");
    // Difficulty 0 would put this title near the top if the loose file won; the expected order
    // shows that the archive's alpha is kept.
    write_file(dir.file("scenario/alpha.dsc"), dsc("Loose duplicate of alpha", 0));

    EXPECT_EQ(build_scenario_list(), 5);
    // The archive opened last is read first, so its "SHARED" wins over "shared".
    EXPECT_EQ(titles(),
              (std::vector<std::string>{"Cold Start", "Beta Gap", "Able Drift", "From second archive", "Zeta Rim"}));
    const ScenarioEntry& zeta = *scenario_list.entries[4];
    EXPECT_EQ(zeta.name, "alpha");
    // No alpha.scn exists here: the map path is formed from the description's name, without
    // needing the file.
    EXPECT_EQ(zeta.map_file, "scenario\\alpha.scn");
    EXPECT_EQ(zeta.picture, "..\\scenario\\pic/alpha.bmp");
    EXPECT_EQ(zeta.race, 3);
    // Cold Start has no race line, so this is the default.
    EXPECT_EQ(scenario_list.entries[0]->race, 1);
    EXPECT_EQ(join_scenario_description(zeta), "One Two ");
    // Built once per entry to the menu.
    EXPECT_EQ(build_scenario_list(), 5);
    free_scenario_list();
    EXPECT_FALSE(scenario_list.built);
}

TEST_F(ScenarioCatalogueTest, BadDescriptionsAreSkippedNotFatal)
{
    // Eleven desc lines cause the whole scenario to be left out, not just the surplus text.
    std::string eleven;
    for (int i = 0; i < 11; ++i) eleven += "desc line " + std::to_string(i) + "\r\n";
    archive("data/scn.dat", "scenario",
            {{"long.dsc", bytes(dsc("Too long", 1, eleven))}, {"fine.dsc", bytes(dsc("Fine", 1))}});
    EXPECT_EQ(build_scenario_list(), 1);
    EXPECT_EQ(titles(), std::vector<std::string>{"Fine"});
    EXPECT_FALSE(add_scenario_from_description("scenario\\noextension"));
    EXPECT_EQ(scenario_list.count(), 1);
}

TEST_F(ScenarioCatalogueTest, SkirmishEntryComesFirstOnlyWhenTheRegistrySaysSo)
{
    // A negative difficulty sorts ahead of 0, so a skirmish entry placed merely by a difficulty of
    // 0 would not come first.
    archive("data/scn.dat", "scenario", {{"a.dsc", bytes(dsc("Anything", -5))}});
    for (int value : {0, 1}) {
        write_registry_int("Skirmish", value);
        // Without this the second pass would get the list built for the first value.
        free_scenario_list();
        build_scenario_list();
        ASSERT_EQ(scenario_list.count(), 1 + value) << value;
        EXPECT_EQ(scenario_list.entries[0]->skirmish, value);
    }
}

TEST_F(ScenarioCatalogueTest, HighScoreRanksTiesAfterAndPushesTheTenthOut)
{
    // Scenario names match in any case, and Ann's 10 is read as 500. The lines for another
    // scenario, with no scenario name or with a zero result take no place.
    archive("data/txt.dat", "text",
            {{"tolscr.txt", bytes("rim/Ann:10\r\nRIM/Bob:20\r\nother/Cid:5\r\n/bad:3\r\nrim/Dan:0\r\n")}});
    ScenarioEntry e;
    read_high_scores("rim", e);
    EXPECT_EQ(e.high_score_values[0], 500);
    EXPECT_EQ(e.high_score_names[1], "Bob");
    EXPECT_EQ(e.high_score_values[2], 0);

    // Lower results rank higher, and 0 marks an empty place.
    add_high_score("rim", "Tie", 500); // equal: after Ann
    add_high_score("rim", "First", 100);
    read_high_scores("rim", e);
    EXPECT_EQ(e.high_score_names[0], "First");
    EXPECT_EQ(e.high_score_names[1], "Ann");
    EXPECT_EQ(e.high_score_names[2], "Tie");
    EXPECT_EQ(e.high_score_names[3], "Bob");

    // Four places are taken, so these six fill the table, with 2000 to 2005 at indexes 4 to 9.
    for (int i = 0; i < 6; ++i) add_high_score("rim", ("P" + std::to_string(i)).c_str(), 2000 + i);
    read_high_scores("rim", e);
    EXPECT_EQ(e.high_score_values[9], 2005);
    EXPECT_FALSE(is_high_score("rim", 2005)); // equal to the tenth
    EXPECT_TRUE(is_high_score("rim", 2004));
    add_high_score("rim", "Late", 1500);
    read_high_scores("rim", e);
    EXPECT_EQ(e.high_score_names[4], "Late");
    EXPECT_EQ(e.high_score_values[9], 2004); // 2005 fell out
}

TEST_F(ScenarioCatalogueTest, AnEditedTableFallsBackToTheDefaultsWithALogLine)
{
    archive("data/txt.dat", "text", {{"tolscr.txt", bytes("rim/Ann:10\r\n")}});
    // Each case changes one stored value behind the table's back, leaving the others as written.
    struct Case {
        const char* why;
        const char* value;
        const char* edited;
    } cases[] = {
        {"a result", "rim_point_00", "1"}, {"a name", "rim_name_01", "Mallory"}, {"the check", "rim_crc", "7"}};
    for (const Case& c : cases) {
        add_high_score("rim", "Zed", 50);
        ScenarioEntry e;
        read_high_scores("rim", e);
        // Shows that the stored table is accepted before the edit, so the later fallback comes
        // from the edit alone.
        ASSERT_EQ(e.high_score_names[0], "Zed") << c.why;
        write_registry_string(c.value, c.edited);
        read_high_scores("rim", e);
        EXPECT_EQ(e.high_score_names[0], "Ann") << c.why;
        // Zed's 50 ranked ahead of Ann; an empty second place shows that the whole stored table
        // was dropped, not just the edited row.
        EXPECT_EQ(e.high_score_values[1], 0) << c.why;
        EXPECT_NE(perm_log().find("CRC failed!!! scenario name rim, read"), std::string::npos) << c.why;
        // Start the next case from the defaults again.
        ScenarioEntry defaults;
        read_high_scores("nothing", defaults);
        write_high_scores("rim", defaults);
    }
}

// The registry file is outside input: a name longer than 50 characters comes back as its first
// 50, and the check value is taken over what was read.
TEST_F(ScenarioCatalogueTest, AStoredNameLongerThanFiftyCharactersIsReadAsItsFirstFifty)
{
    archive("data/txt.dat", "text", {{"tolscr.txt", bytes("rim/Ann:10\r\n")}});
    struct Case {
        const char* why;
        size_t stored, read;
    } cases[] = {{"fifty", 50, 50}, {"fifty-one", 51, 50}, {"sixty", 60, 50}, {"two hundred", 200, 50}};
    for (const Case& c : cases) {
        ScenarioEntry table;
        // Gives 100 to 1000 in rising order, so every place is filled and the first differs from
        // Ann's default 500.
        for (int i = 0; i < HIGH_SCORE_PLACES; ++i) table.high_score_values[i] = 100 * (i + 1);
        std::string long_name;
        for (size_t k = 0; k < c.stored; ++k) long_name += char('a' + k % 26);
        // The check is written for the shortened name, then only the name is replaced by the long
        // one. With 51 characters stored, the table passes only if the check is taken after the
        // cut to 50.
        table.high_score_names[0] = long_name.substr(0, c.read);
        write_high_scores("rim", table);
        write_registry_string("rim_name_00", long_name.c_str());
        ScenarioEntry e;
        read_high_scores("rim", e);
        EXPECT_EQ(e.high_score_names[0], long_name.substr(0, c.read)) << c.why;
        EXPECT_EQ(e.high_score_values[0], 100) << c.why << ": the table was taken, not the defaults";
    }
}
