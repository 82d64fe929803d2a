// samplesync as the build runs it: the player's sample folder follows a freshly written one
// without losing what the player changed there.
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

using ot2test::read_file;
using ot2test::run_process;
using ot2test::TempDir;
using ot2test::write_file;

namespace {

const std::string samplesync = std::string(OT2_TOOLS_DIR) + "/samplesync";

using Files = std::map<std::string, std::string>;

void write_files(const std::string& folder, const Files& files)
{
    for (const auto& [name, bytes] : files) write_file(folder + "/" + name, bytes);
}

ot2test::ProcessResult sync(const TempDir& dir)
{
    return run_process({samplesync, dir.file("fresh"), dir.file("game")}, dir.path());
}

} // namespace

// A first build, a player's session, then a build whose sample changed in every file.
TEST(SampleSync, ANewSampleReplacesOnlyWhatThePlayerLeftAlone)
{
    TempDir dir;
    write_files(dir.file("fresh"), {{"init/config", "debugmode=0\n"},
                                    {"saves/save6.sav", "slot 6 of the first build"},
                                    {"saves/save7.sav", "slot 7 of the first build"},
                                    {"data/texts.dat", "texts of the first build"}});
    auto r = sync(dir);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(read_file(dir.file("game/init/config")), "debugmode=0\n");

    // The player: the developer switches, a game saved over slot 6, one in a slot of their own,
    // a file the next sample brings too.
    write_files(dir.file("game"), {{"init/config", "debugmode=1\n"},
                                   {"saves/save6.sav", "the player's game"},
                                   {"saves/save2.sav", "the player's other game"},
                                   {"saves/save5.sav", "the player's slot 5"}});
    std::filesystem::remove(dir.file("game/data/texts.dat"));

    write_files(dir.file("fresh"), {{"init/config", "debugmode=0\nnewsetting=1\n"},
                                    {"saves/save6.sav", "slot 6 of the second build"},
                                    {"saves/save7.sav", "slot 7 of the second build"},
                                    {"saves/save5.sav", "slot 5 of the second build"},
                                    {"data/texts.dat", "texts of the second build"}});
    r = sync(dir);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const struct {
        const char* file;
        const char* expected;
        const char* why;
    } cases[] = {
        {"init/config", "debugmode=1\n", "the player changed it"},
        {"saves/save6.sav", "the player's game", "the player saved over the sample's slot"},
        {"saves/save2.sav", "the player's other game", "the build writes no such file"},
        {"saves/save5.sav", "the player's slot 5", "there before the build first wrote one"},
        {"saves/save7.sav", "slot 7 of the second build", "untouched since the first build"},
        {"data/texts.dat", "texts of the second build", "missing: copied in again"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_file(dir.file(std::string("game/") + c.file)), c.expected) << c.why;
    for (const char* named : {"init/config", "saves/save6.sav", "saves/save5.sav"})
        EXPECT_NE(r.output.find(std::string("kept your ") + named), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("kept your saves/save7.sav"), std::string::npos) << r.output;

    // The player puts the first build's config back: from then on the sample's comes in again.
    write_file(dir.file("game/init/config"), "debugmode=0\n");
    r = sync(dir);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(read_file(dir.file("game/init/config")), "debugmode=0\nnewsetting=1\n");
    EXPECT_EQ(read_file(dir.file("game/saves/save6.sav")), "the player's game");
}

// A folder that an older build wrote (without the list of its files) is brought up to date whole.
TEST(SampleSync, AFolderWithoutItsListIsReplacedOnce)
{
    TempDir dir;
    write_files(dir.file("game"), {{"init/config", "old build\n"}, {"saves/save1.sav", "the player's"}});
    write_files(dir.file("fresh"), {{"init/config", "new build\n"}});
    auto r = sync(dir);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(read_file(dir.file("game/init/config")), "new build\n");
    EXPECT_EQ(read_file(dir.file("game/saves/save1.sav")), "the player's");
    EXPECT_TRUE(std::filesystem::exists(dir.file("game/.sample-files")));
}

// The sample holds folders whose names differ only in case; each file goes where the build put
// it, so that the next run finds every one of them in place and has nothing to do.
TEST(SampleSync, FoldersThatDifferOnlyInCaseStayApart)
{
    TempDir dir;
    write_files(dir.file("fresh"), {{"sounds/Colony/Speech/a.wav", "a"}, {"sounds/colony/b.wav", "b"}});
    auto r = sync(dir);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(read_file(dir.file("game/sounds/Colony/Speech/a.wav")), "a");
    EXPECT_EQ(read_file(dir.file("game/sounds/colony/b.wav")), "b");
    r = sync(dir);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(r.output, "") << "a second run over an unchanged folder copied files";
}
