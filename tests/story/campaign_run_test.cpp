// Campaigns run headless through simrun: the campaign start's choices and refusals, and the
// master story's course over game years, the same twice and through a save.
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

struct CampaignFolder {
    ot2test::TempDir dir;
    std::string data = dir.file("data");
    std::map<std::string, std::string> env = {{"OT2_REGISTRY", dir.file("registry.txt")}};

    CampaignFolder()
    {
        ot2test::copy_tree(OT2_SAMPLE_DIR, data);
        ot2test::write_file(data + "/init/config", "nolog=0\nsinglelog=1\nloglevel=3\n");
        // Short beginning-story delays, so that a few game years show the whole opening.
        ot2test::write_file(data + "/text/values.txt", "1 60\r\n2 60\r\n3 60\r\n4 60\r\n5 60\r\n6 60\r\n"
                          // the storylines' first delays: beyond these runs
                          "5301 2000\r\n5501 2000\r\n5609 2000\r\n6801 2000\r\n7101 2000\r\n7201 2000\r\n");
    }
    void registry(const std::string& text) { ot2test::write_file(dir.file("registry.txt"), text); }
    ot2test::ProcessResult run(std::vector<std::string> args)
    {
        std::vector<std::string> argv = {std::string(OT2_TOOLS_DIR) + "/simrun", "--data", data};
        argv.insert(argv.end(), args.begin(), args.end());
        return ot2test::run_process(argv, dir.path(), env);
    }
    std::string log(const char* name) const
    {
        std::string path = data + "/" + name;
        return std::filesystem::exists(path) ? ot2test::read_file(path) : "";
    }
    void clear_logs() const
    {
        for (const char* name : {"story.!", "storyerr.!", "prglog.!", "syslog.!"})
            std::filesystem::remove(data + "/" + name);
    }
};

int count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::string line_of(const std::string& output, const std::string& key)
{
    size_t at = output.find("\n" + key);
    if (at == std::string::npos)
        at = output.rfind(key, 0);
    else
        ++at;
    return at == std::string::npos ? "" : output.substr(at, output.find('\n', at) - at);
}

} // namespace

TEST(CampaignStart, TheStorylineComesFromTheSettingOrTheOtherOfTheLastPlayed)
{
    struct Case {
        const char* registry;
        std::vector<std::string> args;
        const char* selected; // "" when random
        bool story_error;
    } cases[] = {
        {"Tolvane_1=1\n", {"--campaign", "1"}, "Selecting story 560 (pos 2) from campaign 1", false},
        {"Tolvane_1=2\n", {"--campaign", "1"}, "Selecting story 680 (pos 1) from campaign 1", false},
        {"", {"--campaign", "1"}, "", false},
        {"Tolvane_3=2\n",
         {"--campaign", "3", "--storyline", "2"},
         "Selecting story 720 (pos 2) from campaign 3",
         false},
        // A stored position the campaign has not: a random one and a story error.
        {"Tolvane_1=3\n", {"--campaign", "1"}, "", true},
        {"", {"--campaign", "2", "--storyline", "7"}, "", true},
    };
    for (const Case& c : cases) {
        CampaignFolder f;
        f.registry(c.registry);
        std::vector<std::string> args = c.args;
        for (const char* a : {"--seed", "5", "--ticks", "0"}) args.push_back(a);
        auto r = f.run(args);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        std::string story = f.log("story.!");
        if (c.selected[0])
            EXPECT_NE(story.find(c.selected), std::string::npos) << c.args[1] << " " << c.registry << story;
        else
            EXPECT_NE(story.find("Selecting story "), std::string::npos) << story;
        EXPECT_EQ(f.log("storyerr.!").find("Storyline position") != std::string::npos, c.story_error)
            << c.registry << f.log("storyerr.!");
        // The map's choices are story values of master story 400, and the player's planets
        // have their first buildings.
        EXPECT_NE(story.find("Story start: 400"), std::string::npos);
    }
}

TEST(CampaignStart, ABrokenMapOrMapSettingIsRefusedNamingFileAndId)
{
    {
        CampaignFolder f;
        std::string map = ot2test::read_file(f.data + "/scenario/680.scn");
        size_t at = map.find(" pazon 8160\r\n");
        ASSERT_NE(at, std::string::npos);
        map.erase(at, std::string(" pazon 8160\r\n").size());
        ot2test::write_file(f.data + "/scenario/680.scn", map);
        auto r = f.run({"--campaign", "1", "--storymap", "1", "--seed", "5", "--ticks", "10"});
        EXPECT_EQ(r.exit_code, 1) << r.output;
        EXPECT_NE(r.output.find("scenario/680.scn"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("8160"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("state "), std::string::npos) << "a refused campaign runs no tick";
    }
    for (const char* setting : {"4", "-1"}) {
        CampaignFolder f;
        auto r = f.run({"--campaign", "1", "--storymap", setting, "--seed", "5", "--ticks", "10"});
        EXPECT_EQ(r.exit_code, 1) << setting << r.output;
        EXPECT_NE(r.output.find("storymap"), std::string::npos) << r.output;
    }
    {
        CampaignFolder f;
        std::filesystem::remove(f.data + "/scenario/560.scn");
        auto r = f.run({"--campaign", "1", "--storymap", "2", "--seed", "5", "--ticks", "10"});
        EXPECT_EQ(r.exit_code, 1) << r.output;
        EXPECT_NE(r.output.find("scenario/560.scn"), std::string::npos) << r.output;
    }
}

TEST(CampaignRun, TheMasterStoryRunsTheOpeningAndTheStorylineTheSameEveryTime)
{
    // Four game years at step 1.
    const std::string ticks = "73000";
    CampaignFolder f;
    f.registry("Tolvane_1=1\n");
    auto first = f.run({"--campaign", "1", "--seed", "11", "--ticks", ticks});
    ASSERT_EQ(first.exit_code, 0) << first.output;
    const std::string story = f.log("story.!");
    EXPECT_EQ(count(story, "0: Story start: 400\n"), 1) << story;
    for (int s : {118, 142, 199, 242, 401})
        EXPECT_EQ(count(story, "400: Story start: " + std::to_string(s) + "\n"), 1) << s << story;
    int picks = 0;
    for (int s : {176, 177, 179, 181, 182}) picks += count(story, "400: Story start: " + std::to_string(s) + "\n");
    EXPECT_EQ(picks, 2) << story;
    EXPECT_EQ(count(story, "Starting beginning story: "), 4) << story;
    EXPECT_EQ(count(story, "Story signal 401 tipus 1"), 1) << "401 ends after its fourth story";
    EXPECT_EQ(count(story, "Starting main storyline: 560 (2/2)"), 1) << story;
    EXPECT_GE(count(story, "RndStory start: "), 1) << story;
    EXPECT_NE(ot2test::read_file(f.dir.file("registry.txt")).find("Tolvane_1=2"), std::string::npos);
    // The story errors the run may write: the engine's report of story 23's escort joining the
    // fleet it escorts (the two story ids cannot both stay), and the checks by which an opening
    // story ends itself when the player (who plays nothing here) has lost what it needs.
    const std::string errors = f.log("storyerr.!");
    int expected = 0;
    for (size_t at = 0, end; at < errors.size(); at = end + 1) {
        end = errors.find('\n', at);
        if (end == std::string::npos) end = errors.size();
        const std::string line = errors.substr(at, end - at);
        if (line.empty()) continue;
        const bool join = line.find("Flotta azonosito elveszik: 231 es 232 osszevonasa") != std::string::npos;
        const bool check = line.find("check failed in file st_begin at line") != std::string::npos ||
                           line.find("check failed in file story at line") != std::string::npos ||
                           line.find(": bSearch(-1) failed in ") != std::string::npos;
        EXPECT_TRUE(join || check) << line;
        ++expected;
    }
    EXPECT_NE(line_of(first.output, "story ").find("errors " + std::to_string(expected) + " "), std::string::npos)
        << first.output << errors;

    // The same run again gives the same story log and state.
    f.clear_logs();
    f.registry("Tolvane_1=1\n");
    auto second = f.run({"--campaign", "1", "--seed", "11", "--ticks", ticks});
    ASSERT_EQ(second.exit_code, 0) << second.output;
    EXPECT_EQ(f.log("story.!"), story);
    EXPECT_EQ(line_of(second.output, "state "), line_of(first.output, "state "));

    // Through a save halfway: up to the save the story log is the unbroken run's; after it the
    // stories go on, but a slot load starts the day clock again, so the days on which counters
    // stop and daily draws fall may move against the unbroken run. Two runs through the same
    // save take the same course.
    auto through_save = [&](std::string& before_load) {
        f.clear_logs();
        f.registry("Tolvane_1=1\n");
        auto half = f.run({"--campaign", "1", "--seed", "11", "--ticks", "36500", "--save-at", "36500", "half.sav"});
        EXPECT_EQ(half.exit_code, 0) << half.output;
        before_load = f.log("story.!");
        auto rest = f.run({"--load", f.dir.file("half.sav"), "--ticks", "36500"});
        EXPECT_EQ(rest.exit_code, 0) << rest.output;
        return rest;
    };
    std::string before_load, before_load_again;
    auto saved = through_save(before_load);
    const std::string saved_story = f.log("story.!");
    EXPECT_EQ(story.substr(0, before_load.size()), before_load) << "up to the save, the unbroken run's stories";
    EXPECT_GT(saved_story.size(), before_load.size()) << "the stories go on after the load";
    auto saved_again = through_save(before_load_again);
    EXPECT_EQ(f.log("story.!"), saved_story);
    EXPECT_EQ(line_of(saved_again.output, "state "), line_of(saved.output, "state "));
}

TEST(CampaignRun, CampaignThreeNeverStartsTheBeginningStories)
{
    CampaignFolder f;
    auto r = f.run({"--campaign", "3", "--seed", "3", "--ticks", "20000"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    std::string story = f.log("story.!");
    EXPECT_NE(story.find("Story start: 400"), std::string::npos) << story;
    EXPECT_EQ(story.find("Story start: 401"), std::string::npos) << story;
    EXPECT_EQ(story.find("Story start: 118"), std::string::npos) << story;
}
