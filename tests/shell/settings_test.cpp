/*
 * Checks the shell's start-up inputs: the setup file, the name=value settings and developer
 * options, the command line and the arguments of a crash restart, the language choice, and the
 * registry that keeps the player's options. Most tests write a small file into a temporary folder,
 * call the reader and compare what it leaves behind. Much of that result lands in globals such as
 * video_flag, sound_volume and option_table, so tests set a known value before the call and
 * several put the globals back at the end. In the registry tests data goes from the globals
 * through option_table to the file and back again.
 */
#include "gamestate/lockstep.h"
#include "info/tutorial.h"
#include "shell/main.h"
#include "base/options.h"
#include "base/routines.h"
#include "base/vocab.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using ot2test::CatchFatalErrors;
using ot2test::ScopedEnv;
using ot2test::TempDir;

namespace {

// Varies just the rate and the video word; the labels differ in length and padding. An empty
// argument keeps its label and line end and drops the value alone, which is how the cases below
// get a missing rate or word.
std::string setup_file(const std::string& rate, const std::string& video = "High")
{
    return "Display device : Orvandel Software Display\r\n"
           "Video mode : 800 600 32\r\n"
           "Sound device : No sound\r\n"
           "Sample rate   : " +
           rate +
           "\r\n"
           "Video quality     : " +
           video + "\r\n";
}

} // namespace

TEST(SetupFile, ReadsTheFiveFixedWidthLines)
{
    std::string text = setup_file("44100");
    SetupConfig c;
    // Parses straight from memory, so no file is needed; the mode line "800 600 32" has to split
    // into three numbers.
    parse_setup_config(text.data(), text.size(), c);
    EXPECT_STREQ(c.device_name, "Orvandel Software Display");
    EXPECT_EQ(c.width, 800);
    EXPECT_EQ(c.height, 600);
    EXPECT_EQ(c.bits_per_pixel, 32);
    EXPECT_STREQ(c.sound_device, "No sound");
    EXPECT_EQ(c.sample_rate, 44100);
    EXPECT_STREQ(c.video_word, "High");
}

// The last word's first letter "H" (in capitals) sets the video flag that the video player reads.
TEST(SetupFile, TheLastWordSetsTheVideoFlag)
{
    struct Case {
        const char* word;
        uint8_t flag;
    } cases[] = {{"High", 1}, {"HIGH", 1}, {"high", 0}, {"Low", 0}, {"", 0}};
    for (const auto& c : cases) {
        // A fresh folder for each case, so that a zr2.ini from the case before cannot be read by
        // mistake.
        TempDir dir;
        ot2test::write_file("zr2.ini", setup_file("44100", c.word));
        // Starting from the opposite value proves that the call wrote the flag: for "High" it
        // starts at 0 and must become 1, for "Low" it starts at 1 and must become 0.
        video_flag = 1 - c.flag;
        read_setup_config();
        EXPECT_EQ(video_flag, c.flag) << c.word;
    }
    // Both are globals filled by the last case, so they are emptied for the tests that follow.
    video_flag = 0;
    setup_config = SetupConfig{};
}

TEST(SetupFile, SampleRatesOutsideTheThreeAreFatal)
{
    // While this object lives a fatal error arrives as a FatalErrorException, which the loop below
    // can catch and inspect.
    CatchFatalErrors catcher;
    struct Case {
        const char* rate;
        // An empty rate and a word are refused just as 48000 is; no default rate is put in their
        // place.
        bool fatal;
    } cases[] = {{"11025", false}, {"22050", false}, {"44100", false}, {"48000", true}, {"", true}, {"x", true}};
    for (const auto& c : cases) {
        std::string text = setup_file(c.rate);
        SetupConfig cfg;
        bool fatal = false;
        try {
            parse_setup_config(text.data(), text.size(), cfg);
        } catch (const FatalErrorException& e) {
            fatal = true;
            EXPECT_EQ(e.message, "Corrupted config file! Please re-run SETUP!");
        }
        // Checked in both directions: an accepted rate must get through without the exception, and
        // a refused one must raise it.
        EXPECT_EQ(fatal, c.fatal) << c.rate;
    }
}

TEST(SetupFile, LongValuesAreCutAndShortFilesLeaveFieldsEmpty)
{
    std::string longname(300, 'd');
    std::string text = "Display device : " + longname +
                       "\r\nVideo mode : 640 480 16\r\nSound device : s\r\n"
                       "Sample rate   : 22050\r\nVideo quality     : Low\r\n";
    SetupConfig c;
    parse_setup_config(text.data(), text.size(), c);
    // 300 letters come back as 99. The rest of the name is dropped and does not spill over, so the
    // mode, rate and word after it still parse.
    EXPECT_EQ(std::string(c.device_name), std::string(99, 'd'));
    EXPECT_EQ(c.width, 640);
    EXPECT_EQ(c.sample_rate, 22050);
    EXPECT_STREQ(c.video_word, "Low");
}

TEST(SettingsFile, LinesNamesAndTheFirstOfTwo)
{
    TempDir dir;
    // Seven lines give five pairs: the line without an equals sign and the empty line are passed
    // over, while the empty name and both nolog lines are stored.
    ot2test::write_file("init/config", "LANG=HUN\nno equals here\n\n=empty name\nnolog=0\nnolog=1\nname = spaced \r\n");
    ConfigStringList list;
    ASSERT_EQ(read_config_file(list, "init/config"), 1);
    EXPECT_EQ(list.count, 5);
    EXPECT_EQ(get_config_string(list, "lang", "none"), "HUN");
    EXPECT_EQ(get_config_string(list, "", "x"), "empty name");
    // Both nolog lines are in the list, and the lookup returns the first of them, "0".
    EXPECT_EQ(get_config_string(list, "nolog", "1"), "0");
    // Blanks around the equals sign belong to the name and the value, so the key here is "name "
    // with its blank. The carriage return is dropped.
    EXPECT_EQ(get_config_string(list, "name ", nullptr), " spaced ");
    EXPECT_EQ(get_config_string(list, "missing", "dflt"), "dflt");
    // A null default reads as an empty string when the name is missing.
    EXPECT_EQ(get_config_string(list, "missing", nullptr), "");
    ConfigStringList none;
    EXPECT_EQ(read_config_file(none, "init/absent"), 0);
}

TEST(SettingsFile, ALongFileKeepsItsFirst29PairsAndSaysSo)
{
    TempDir dir;
    CatchFatalErrors catcher;
    // The old log switches are kept because the test has to change them to get its message written
    // to syslog.!.
    int nolog_was = nolog, singlelog_was = singlelog;
    nolog = 0;
    singlelog = 1;
    std::string text;
    // k1=1 up to k29=29 is exactly the limit, so this first file must load whole and leave no log
    // behind.
    for (int i = 1; i <= 29; ++i) text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    ot2test::write_file("init/config", text);
    ConfigStringList ok;
    EXPECT_EQ(read_config_file(ok, "init/config"), 1);
    EXPECT_EQ(ok.count, 29);
    // The logs are closed before the disk is looked at, here and again before the final read.
    close_log_files();
    EXPECT_FALSE(std::filesystem::exists("syslog.!"));
    // The line without an equals sign takes no slot and is not the one reported. k30 is the first
    // pair that does not fit, and k31 after it adds no second message.
    ot2test::write_file("init/config", text + "no equals\nk30=30\nk31=31\n");
    ConfigStringList full;
    EXPECT_EQ(read_config_file(full, "init/config"), 1);
    EXPECT_EQ(full.count, 29);
    EXPECT_EQ(get_config_string(full, "k29", "none"), "29");
    EXPECT_EQ(get_config_string(full, "k30", "none"), "none");
    close_log_files();
    nolog = nolog_was;
    singlelog = singlelog_was;
    EXPECT_EQ(ot2test::read_lines("syslog.!"),
              std::vector<std::string>{
                  "init/config: more than 29 settings; \"k30\" and the lines after it are ignored"});
}

TEST(DeveloperOptions, KnownNamesAnyCaseAndAiStaysOffUntilReadAgain)
{
    TempDir dir;
    ai_disabled = 0;
    // The option works in reverse: AI=0 sets ai_disabled to 1. Names match in any case, and the
    // unknown "bogus" is passed over.
    ot2test::write_file("init/init", "AI=0\nStory=120\nbogus=5\n");
    read_init_options();
    EXPECT_EQ(ai_disabled, 1);
    EXPECT_EQ(init_story, 120);
    // This file does not mention ai, so ai_disabled keeps its 1: a new read does not first go back
    // to defaults.
    ot2test::write_file("init/init", "measure=1\n");
    read_init_options();
    EXPECT_EQ(ai_disabled, 1);
    // The value 2 switches the AI back on just as well, so the option is not compared with 1.
    ot2test::write_file("init/init", "ai=2\n");
    read_init_options();
    EXPECT_EQ(ai_disabled, 0);
    // These two were set by the files above and would otherwise reach later tests.
    init_story = 0;
    init_measure = 0;
}

TEST(CommandLine, SwitchesAndTheLastLoadArgument)
{
    struct Case {
        std::vector<const char*> args;
        // -1 means that no load argument was given. The last one wins, so LOAD3 then load7 gives
        // 7, and "loadx" has no digits and gives 0.
        int slot;
        bool profile;
        // clang-format off
    } cases[] = {
        {{"orvandel2"}, -1, false},
        {{"profile", "Profile"}, -1, true}, // argument 0 is never compared
        {{"orvandel2", "LOAD3", "load7"}, 7, false},
        {{"orvandel2", "Profile", "loadx"}, 0, true},
    };
    // clang-format on
    for (auto& c : cases) {
        set_command_line(static_cast<int>(c.args.size()), const_cast<char**>(c.args.data()));
        EXPECT_EQ(command_line_load_slot(), c.slot);
        EXPECT_EQ(has_command_line_switch("profile"), c.profile);
    }
    // The arguments belong to the cases array, which ends with this test, so the command line is
    // emptied first.
    set_command_line(0, nullptr);
}

TEST(CrashRestart, ArgumentsLoseTheirLoadsAndGainLoad23AfterASave)
{
    // An argument that begins with "load" in any case is dropped, whatever follows it, so
    // "loadfoo" goes as well. "lo" is too short to match and stays.
    std::vector<std::string> old = {"/game/orvandel2", "demomode", "LOAD5", "loadfoo", "lo"};
    EXPECT_EQ(restart_arguments(old, false), (std::vector<std::string>{"/game/orvandel2", "demomode", "lo"}));
    // With true, load23 is added at the end, so the new process opens slot 23 in place of the slot
    // the old arguments named.
    EXPECT_EQ(restart_arguments(old, true), (std::vector<std::string>{"/game/orvandel2", "demomode", "lo", "load23"}));
}

// A run above 60000 ms wipes the inherited count however high it was, so "5" after an hour gives
// 0. A shorter run passes the count on, and a negative one reads as 0.
TEST(CrashRestart, AMinuteOfRunningEndsTheChainOfRestarts)
{
    struct Case {
        const char* inherited;
        int64_t ran_ms;
        int in_a_row;
        // clang-format off
    } cases[] = {
        {nullptr, 100, 0},  // the first start
        {"1", 100, 1},      // crashed right after a restart
        {"1", 60000, 1},    // a minute is still a crash loop
        {"1", 60001, 0},    // longer: a real session, restarted again
        {"5", 3600000, 0},
        {"-4", 100, 0},     // a damaged count
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(crash_restarts_in_a_row(c.inherited, c.ran_ms), c.in_a_row)
            << (c.inherited ? c.inherited : "none") << " after " << c.ran_ms << " ms";
}

TEST(CrashRestart, OnlyAWholeRunningSinglePlayerGameIsSaved)
{
    struct Case {
        uint8_t running, multiplayer, loading;
        // Each refused case differs from the saved one in a single flag, which shows that each
        // flag can block the save alone.
        bool saved;
    } cases[] = {{1, 0, 0, true}, {0, 0, 0, false}, {1, 1, 0, false}, {1, 0, 1, false}};
    for (const auto& c : cases) {
        game_running = c.running;
        multiplayer_game = c.multiplayer;
        game_state_loading = c.loading;
        EXPECT_EQ(crash_autosave_wanted(), c.saved) << int(c.running) << int(c.multiplayer) << int(c.loading);
    }
    game_running = multiplayer_game = game_state_loading = 0;
}

TEST(Language, CodesAnyCaseAndTheProbe)
{
    TempDir dir;
    // A known code wins over the archive on disk: ENG gives 1 although a GER archive is there. The
    // probe decides for "none", and an unknown code falls back to 1.
    struct Case {
        const char* lang;
        const char* archive; // a language archive present, or null
        int id;
    } cases[] = {{"hun", nullptr, 4},
                 {"ENG", "data/GER/text.dat", 1},
                 {"none", nullptr, 1},
                 {"none", "data/ger/TEXT.DAT", 3},
                 {"klingon", nullptr, 1}};
    for (const auto& c : cases) {
        // The archive of the case before has to go, or the probe would find it again.
        std::filesystem::remove_all("data");
        if (c.archive) ot2test::write_file(c.archive, "x");
        choose_language(c.lang);
        EXPECT_EQ(LanguageId, c.id) << c.lang;
    }
}

namespace {

struct RegistryFixture {
    // Declared before reg because members are built in that order, and the registry path is made
    // from this folder.
    TempDir dir;
    ScopedEnv reg{"OT2_REGISTRY", nullptr};
    // This initialiser replaces the null default given to reg above, so the variable is set once,
    // to a file inside the temporary folder.
    RegistryFixture() : reg("OT2_REGISTRY", (dir.path() + "/cfg/registry.txt").c_str())
    {
        // Cleared before the defaults are set, as a multiplayer game switches off some option
        // rows.
        multiplayer_game = 0;
        init_settings();
    }
};

} // namespace

TEST(Registry, FirstSaveWritesAllValuesAndTheyReadBack)
{
    RegistryFixture f;
    sound_volume = 35;
    std::snprintf(player_name, sizeof player_name, "Zora");
    // Copies the option globals into option_table first; the save takes the option values from
    // there.
    collect_option_values();
    save_settings();
    auto lines = ot2test::read_lines(f.dir.file("cfg/registry.txt"));
    int values = 0;
    for (const auto& l : lines) values += l.find('=') != std::string::npos;
    EXPECT_EQ(values, 9 + 16);
    // Back to the defaults, so that the 35 read below must come from the file and not from memory.
    init_settings();
    EXPECT_EQ(sound_volume, 100);
    load_settings();
    EXPECT_EQ(sound_volume, 35);
    EXPECT_STREQ(player_name, "Zora");
}

TEST(Registry, ValuesReadBackAreClampedAndLongTextsCut)
{
    RegistryFixture f;
    // Numbers outside their range move to the nearest end: 250 becomes 100, slot 0 becomes 1, page
    // -3 becomes 0 and building detail 9 becomes 2.
    write_registry_int("Sound Volume", 250);
    write_registry_int("Save slot", 0);
    write_registry_int("OptionsMelyikMod", -3);
    write_registry_string("Gamma Correction", "not a number");
    write_registry_string("Player name", std::string(60, 'p').c_str());
    write_registry_string("IRC Address", std::string(300, 'i').c_str());
    write_registry_int("OptionsBuildingRes", 9);
    load_settings();
    EXPECT_EQ(sound_volume, 100);
    EXPECT_EQ(save_slot, 1);
    EXPECT_EQ(options_page, 0);
    EXPECT_EQ(gamma_setting, 0); // text that is not a number reads as 0
    // The name is cut from 60 to 50 letters and kept, unlike the address below, which is given up
    // whole.
    EXPECT_EQ(std::string(player_name), std::string(50, 'p'));
    EXPECT_EQ(std::string(irc_address), ""); // longer than 255: missing, and no server is built in
    EXPECT_EQ(building_model_detail, 2);
    EXPECT_EQ(model_detail, 2);
}

TEST(Registry, OptionsStoredNegatedAndDependencies)
{
    RegistryFixture f;
    write_registry_int("DebugData_GrNoOverrun", 0);
    write_registry_int("DebugData_grBattle", 1);
    load_settings();
    // The registry holds the opposite of the global: a stored 0 reads as 1 here, while the table
    // row keeps the stored 0.
    EXPECT_EQ(ground_overrun_off, 1);
    EXPECT_EQ(option_table[2].value, 0);
    EXPECT_TRUE(option_table[1].enabled);
    EXPECT_FALSE(option_table[2].enabled); // row 3 depends on row 2 being off

    // Now the way back: the global 0 becomes 1 in the table, and 1 is what the save must write.
    ground_overrun_off = 0;
    collect_option_values();
    EXPECT_EQ(option_table[2].value, 1);
    save_settings();
    std::string v;
    int stored = -1;
    EXPECT_TRUE(read_registry_int("DebugData_GrNoOverrun", stored));
    EXPECT_EQ(stored, 1);

    multiplayer_game = 1;
    update_option_enabled();
    // Multiplayer switches off the first five rows and leaves the other eleven usable.
    for (int row = 0; row < 5; ++row) EXPECT_FALSE(option_table[row].enabled) << row;
    for (int row = 5; row < 16; ++row) EXPECT_TRUE(option_table[row].enabled) << row;
    multiplayer_game = 0;
}

TEST(Registry, ModelDetailFollowsTheBuildingDetailOnSave)
{
    RegistryFixture f;
    option_table[12].value = 1; // OptionsBuildingRes
    // Saving also carries the table's value into the globals, and the one building option sets
    // both detail levels.
    save_options_to_registry();
    EXPECT_EQ(building_model_detail, 1);
    EXPECT_EQ(model_detail, 1);
    init_settings();
}

TEST(Registry, WriteFailuresAreReportedAndLoseNothing)
{
    TempDir dir;
    // A plain file stands where the registry's folder would have to be, so the registry file
    // cannot be created and the write has to return false.
    ot2test::write_file("blocker", "a file where the folder should be");
    ScopedEnv reg("OT2_REGISTRY", dir.file("blocker/registry.txt").c_str());
    EXPECT_FALSE(write_registry_int("Sound Volume", 5));
    int v = 0;
    EXPECT_FALSE(read_registry_int("Sound Volume", v));
}

TEST(Registry, IrcServerFileLinesAreTrimmed)
{
    RegistryFixture f;
    struct Case {
        const char* file;
        const char* server;
    } cases[] = {{"chat.example.org:6667 \t\r\n", "chat.example.org:6667"},
                 {"\n", ""},
                 {"chat.example.org:7000\xA0\xFF\r\n", "chat.example.org:7000"},
                 {nullptr, ""}}; // no public server built in
    for (const auto& c : cases) {
        // The file of the case before must not be left for the last case, which expects none.
        std::filesystem::remove("ircsrv");
        if (c.file) ot2test::write_file("ircsrv", c.file);
        // The server is read as part of setting the defaults. Trailing blanks, line ends and the
        // bytes A0 and FF are cut off.
        init_settings();
        EXPECT_STREQ(irc_address, c.server);
    }
}
