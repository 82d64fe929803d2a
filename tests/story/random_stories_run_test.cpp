// Twenty random stories started on the first day of a campaign run the same every time, in
// the optimised and in the unoptimised build.
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// This list and MORE_STORIES share no story, so the two tests together cover forty different ones.
const std::vector<int> STORIES = {101, 102, 116, 118, 142, 144, 149, 150, 151, 152,
                                   153, 155, 161, 163, 164, 166, 170, 172, 173, 174};
// The deals, the finds and the special ships.
const std::vector<int> MORE_STORIES = {108, 117, 124, 127, 128, 129, 131, 132, 133, 134,
                                       136, 137, 138, 145, 147, 148, 178, 180, 190, 242};

// A run reduced to texts, so two runs can be compared with plain string equality.
struct CampaignRunResult {
    std::string state, story, randoms, errors;
};

// Works on its own copy of the sample data in a temporary folder, so no run sees the logs or files
// an earlier one left behind.
CampaignRunResult run(const char* program, const std::vector<int>& stories)
{
    ot2test::TempDir dir;
    const std::string data = dir.file("data");
    ot2test::copy_tree(OT2_SAMPLE_DIR, data);
    ot2test::write_file(data + "/init/config", "nolog=0\nsinglelog=1\nloglevel=3\n");
    std::string map = ot2test::read_file(data + "/scenario/680.scn");
    // Appends lines such as "story 101" to the copied scenario. The first one gets a line of its
    // own only if the scenario text ends in a line break.
    for (int s : stories) map += "story " + std::to_string(s) + "\r\n";
    ot2test::write_file(data + "/scenario/680.scn", map);
    // Two game years at step 1.
    std::vector<std::string> argv = {std::string(OT2_TOOLS_DIR) + "/" + program,
                                     "--data",
                                     data,
                                     "--campaign",
                                     "1",
                                     "--storymap",
                                     "1",
                                     "--seed",
                                     "7",
                                     "--ticks",
                                     "36500"};
    auto r = ot2test::run_process(argv, dir.path(), {{"OT2_REGISTRY", dir.file("registry.txt")}});
    // EXPECT and not ASSERT: a function that returns a value cannot use the fatal form.
    EXPECT_EQ(r.exit_code, 0) << r.output;
    CampaignRunResult out;
    std::istringstream lines(r.output);
    // A later line with the same prefix replaces the earlier one, so the last "state " line is
    // kept.
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("state ", 0) == 0) out.state = line;
        if (line.rfind("story ", 0) == 0) out.errors = line;
    }
    // A log that was not written reads as an empty string, which runs_the_same then rejects by its
    // checks of the first run.
    auto read = [&](const char* name) {
        std::string path = data + "/" + name;
        return std::filesystem::exists(path) ? ot2test::read_file(path) : std::string();
    };
    out.story = read("story.!");
    std::istringstream game(read("prglog.!"));
    // Each line begins with the clock; the draw itself follows.
    for (std::string line; std::getline(game, line);)
        if (size_t at = line.find(" R "); at != std::string::npos) out.randoms += line.substr(at + 1) + "\n";
    return out;
}

// The first run must show real activity before anything is compared, since two empty logs would
// also be equal.
void runs_the_same(const std::vector<int>& stories)
{
    CampaignRunResult first = run("simrun", stories);
    ASSERT_FALSE(first.state.empty());
    for (int s : stories)
        EXPECT_NE(first.story.find("Story " + std::to_string(s) + " started"), std::string::npos) << s;
    EXPECT_NE(first.story.find("Post message "), std::string::npos) << "the stories did something";
    EXPECT_FALSE(first.randoms.empty());
    // The same program on a fresh copy with the same seed: a difference here means that something
    // outside the inputs reached the game.
    CampaignRunResult second = run("simrun", stories);
    EXPECT_EQ(second.state, first.state);
    EXPECT_EQ(second.story, first.story);
    EXPECT_EQ(second.randoms, first.randoms);
    // Compared with the first run too, so a difference here but not above points to the build.
    CampaignRunResult unoptimised = run("simrun_O0", stories);
    EXPECT_EQ(unoptimised.state, first.state);
    EXPECT_EQ(unoptimised.story, first.story);
    EXPECT_EQ(unoptimised.randoms, first.randoms);
}

} // namespace

TEST(RandomStoriesRun, TwentyStoriesFromTheFirstDayRunTheSameTwiceAndUnoptimised) { runs_the_same(STORIES); }

TEST(RandomStoriesRun, TwentyMoreStoriesFromTheFirstDayRunTheSameTwiceAndUnoptimised) { runs_the_same(MORE_STORIES); }
