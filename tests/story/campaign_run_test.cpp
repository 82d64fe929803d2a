// Campaigns run headless through simrun: the campaign start's choices and refusals, and the
// master story's course over game years, the same twice and through a save.
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct CampaignFolder {
    ot2test::TempDir dir;
    std::string data = dir.file("data");
    std::map<std::string, std::string> env = {{"OT2_REGISTRY", dir.file("registry.txt")}};

    // With short delays a few game years show the whole opening; without, the sample as it is.
    explicit CampaignFolder(bool short_delays = true)
    {
        ot2test::copy_tree(OT2_SAMPLE_DIR, data);
        ot2test::write_file(data + "/init/config", "nolog=0\nsinglelog=1\nloglevel=3\n");
        if (!short_delays) return;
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

// Beyond the ids the campaign start asks for, each map carries the planets its elements look
// for: 843's 8044 and 862's 8622 in every campaign; 856's 8560 in campaigns 1 and 3; 832's
// 8320 to 8322, 834's 8340 and 8560 and 839's triangle 8391 to 8393 in campaign 3.
TEST(CampaignStart, EachMapCarriesThePlanetsItsElementsLookFor)
{
    const struct {
        int map;
        std::vector<int> ids;
    } maps[] = {{680, {8044, 8560, 8622}}, {560, {8044, 8560, 8622}}, {590, {8044, 8560, 8622}},
                {530, {8044, 8622}},       {550, {8044, 8622}},       {640, {8044, 8622}},
                {710, {8044, 8320, 8321, 8322, 8340, 8391, 8392, 8393, 8560, 8622}},
                {720, {8044, 8320, 8321, 8322, 8340, 8391, 8392, 8393, 8560, 8622}},
                {730, {8044, 8320, 8321, 8322, 8340, 8391, 8392, 8393, 8560, 8622}}};
    for (const auto& m : maps) {
        const std::string text =
            ot2test::read_file(std::string(OT2_SAMPLE_DIR) + "/scenario/" + std::to_string(m.map) + ".scn");
        ASSERT_FALSE(text.empty()) << m.map;
        for (int id : m.ids)
            EXPECT_EQ(count(text, " pazon " + std::to_string(id) + "\r\n"), 1) << "map " << m.map << ", planet " << id;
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

// Campaign 2's storyline 530 with short delays and the player's part played by the answers
// file (no message reaches a queue in this game, so answers and the spy's mission come only from
// the player): the elements start in their order, the offer of the planet (6300) accepted brings
// 808, the spy's success brings the choice of sides, and the side of empire 5 brings the
// alliance (864) 60 days after 861 ended, with its demand.
// The same run twice and unoptimised gives the same state, story log and draws.
// The offer needs a non-hostile empire nearest to the player when the storyline's first delay
// ends, and the player's one agent succeeds one time in six (it is caught one time in two):
// about one game in sixteen shows both, and which games do moves with every change of the run's draws. The seed
// that showed them last is tried first, then seeds 1 to 100 in turn; the second and unoptimised
// runs take the seed found.
TEST(CampaignRun, CampaignTwosStorylineReachesTheAllianceOnThePlayersAnswers)
{
    struct Run {
        std::string output, story, randoms;
    };
    auto run = [](const char* program, int seed) {
        CampaignFolder f;
        ot2test::write_file(f.data + "/text/values.txt", "1 60\r\n2 60\r\n3 60\r\n4 60\r\n5 60\r\n6 60\r\n5301 5\r\n"
                                                         "5302 5\r\n5303 5\r\n5304 5\r\n5305 5\r\n");
        ot2test::write_file(f.dir.file("answers.txt"), "# the offer of 6300, the spy mission of 861 and the choice of sides\n"
                                                       "spy 8611\nmessage 6300 2\nmessage 8611 2\n"
                                                       "message 8613 3\n"
                                                       "message 8039 3\nmessage 8641 2\n");
        std::vector<std::string> argv = {std::string(OT2_TOOLS_DIR) + "/" + program,
                                         "--data", f.data, "--campaign", "2", "--storyline", "2",
                                         "--seed", std::to_string(seed), "--ticks", "60000",
                                         "--story-answers", f.dir.file("answers.txt")};
        auto r = ot2test::run_process(argv, f.dir.path(), f.env);
        EXPECT_EQ(r.exit_code, 0) << r.output;
        Run out{r.output, f.log("story.!"), ""};
        std::istringstream game(f.log("prglog.!"));
        for (std::string line; std::getline(game, line);)
            if (size_t at = line.find(" R "); at != std::string::npos) out.randoms += line.substr(at + 1) + "\n";
        return out;
    };
    const int last_shown = 14;
    int seed = 0, offered = 0, succeeded = 0;
    Run first;
    for (int n = 0; n <= 100 && !seed; ++n) {
        const int candidate = n == 0 ? last_shown : n;
        if (n == last_shown) continue;
        first = run("simrun", candidate);
        const bool offer = first.story.find("530: Post message 6300") != std::string::npos;
        const bool success = first.story.find("Valasz: (azon:8611) 1") != std::string::npos;
        offered += offer;
        succeeded += success;
        if (offer && success) seed = candidate;
    }
    ASSERT_NE(seed, 0) << "in no game of seeds 1 to 100 did the storyline offer the planet and the agent succeed: "
                       << "offered in " << offered << ", the agent succeeded in " << succeeded;
    if (seed != last_shown)
        std::printf("seed %d no longer shows the offer and the agent's success; seed %d does: try it first\n",
                    last_shown, seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string& story = first.story;
    EXPECT_EQ(count(story, "Starting main storyline: 530 (2/2)"), 1) << story;
    // The elements in the storyline's order, each started once by 530.
    size_t at = 0;
    for (int s : {801, 808, 824, 817, 850, 861, 864}) {
        const std::string start = "530: Story start: " + std::to_string(s) + "\n";
        EXPECT_EQ(count(story, start), 1) << s << story;
        const size_t here = story.find(start);
        EXPECT_TRUE(here != std::string::npos && here > at) << s << " out of order";
        if (here != std::string::npos) at = here;
    }
    // 808 on the answer to the offer that the storyline posted.
    const size_t posted = story.find("530: Post message 6300"), taken = story.find("Message selected: 6300 / 2");
    EXPECT_TRUE(posted < taken && taken < story.find("530: Story start: 808")) << story;
    EXPECT_EQ(count(story, "Story start: 862"), 0) << "the player sided with empire 5";
    EXPECT_EQ(count(story, "Story start: 863"), 0);
    // 861: the spy succeeds, message 8611 is answered, 100 days later the choice (8613).
    const size_t spy = story.find("Valasz: (azon:8611) 1");
    const size_t offer = story.find("Message selected: 8611 / 2");
    const size_t choice = story.find("Message selected: 8613 / 3");
    const size_t ended = story.find("Story signal 861 tipus 1");
    ASSERT_NE(spy, std::string::npos) << "the agent was caught before it succeeded" << story;
    EXPECT_TRUE(spy < offer && offer < choice && choice < ended && ended != std::string::npos) << story;
    EXPECT_NE(story.find("861: Coutner started: 8611 to 100", offer), std::string::npos);
    // 60 days after 861's end, the alliance: its message and its 200 days to the demand.
    EXPECT_NE(story.find("530: Coutner started: 5306 to 60", ended), std::string::npos) << story;
    const size_t alliance = story.find("864: Story 864 started");
    ASSERT_NE(alliance, std::string::npos);
    EXPECT_NE(story.find("864: Post message 8640", alliance), std::string::npos);
    EXPECT_NE(story.find("864: Coutner started: 8640 to 200", alliance), std::string::npos);
    EXPECT_NE(story.find("Message selected: 8641 / 2", story.find("864: Post message 8641")), std::string::npos);
    EXPECT_NE(first.output.find("\nanswers messages 4 spy_missions "), std::string::npos) << first.output;

    const Run second = run("simrun", seed);
    EXPECT_EQ(line_of(second.output, "state "), line_of(first.output, "state "));
    EXPECT_EQ(second.story, first.story);
    EXPECT_EQ(second.randoms, first.randoms);
    const Run unoptimised = run("simrun_O0", seed);
    EXPECT_EQ(line_of(unoptimised.output, "state "), line_of(first.output, "state "));
    EXPECT_EQ(unoptimised.story, first.story);
    EXPECT_EQ(unoptimised.randoms, first.randoms);
}

// A bad answers file is refused naming its line, before any tick; answers need a story game.
TEST(CampaignRun, StoryAnswersAreRefusedWhenTheyCannotBePlayed)
{
    struct Case {
        const char* file;
        bool campaign;
        int exit_code;
        const char* error;
    } cases[] = {
        {"spy 8611\nmessage 8611\n", true, 1, "line 2: expected"},
        {"message 8611 21\n", true, 1, "line 1: expected"},
        {"# only a comment\nanswer 8611 2\n", true, 1, "line 2: expected"},
        {"message 8611 expire\n", false, 2, "usage: "},
    };
    for (const Case& c : cases) {
        CampaignFolder f;
        ot2test::write_file(f.dir.file("answers.txt"), c.file);
        std::vector<std::string> args = {"--seed", "5", "--ticks", "10", "--story-answers", f.dir.file("answers.txt")};
        if (c.campaign) args.insert(args.end(), {"--campaign", "2"});
        else args.insert(args.end(), {"--players", "2", "--planets", "20"});
        auto r = f.run(args);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.file << r.output;
        EXPECT_NE(r.output.find(c.error), std::string::npos) << c.file << r.output;
        EXPECT_EQ(r.output.find("state "), std::string::npos) << c.file;
    }
}

// What the stories of a campaign's first years look up is all there: the story error log names
// no missing design, value or story planet, and no story fleet went without its template (it
// would get the one automatic ship); with nothing missing, the sample's campaigns write no story
// error at all. The runs reach ids that stories compute, which a look at the story sources
// cannot see (the sample ids test checks those it can). A planet found by a story id the map
// should carry fails its lookup as "bSearch(<id>) failed"; a search by owner has a negative id.
TEST(CampaignRun, TheSampleCarriesEveryDesignValueFleetTemplateAndPlanetTheCampaignsAskFor)
{
    struct Run {
        const char* campaign;
        const char* seed;
    } runs[] = {{"1", "5"}, {"1", "11"}, {"2", "5"}, {"2", "11"}, {"3", "5"}, {"3", "11"}};
    const std::regex missing_planet("bSearch\\([0-9]+\\) failed");
    std::string missing, with_errors;
    for (const Run& run : runs) {
        CampaignFolder f(false);
        auto r = f.run({"--campaign", run.campaign, "--seed", run.seed, "--ticks", "54750"});
        ASSERT_EQ(r.exit_code, 0) << r.output;
        const std::string name = std::string("\n  campaign ") + run.campaign + " seed " + run.seed + ": ";
        std::istringstream errors(f.log("storyerr.!"));
        for (std::string line; std::getline(errors, line);) {
            bool lacks = std::regex_search(line, missing_planet);
            for (const char* what : {"Design not found", "Value not found", "Automatic AddShip"})
                lacks |= line.find(what) != std::string::npos;
            if (lacks) missing += name + line;
        }
        const std::string story = line_of(r.output, "story ");
        if (story.find(" errors 0 ") == std::string::npos) with_errors += name + story;
    }
    EXPECT_TRUE(missing.empty()) << "the sample lacks what the stories ask for:" << missing;
    EXPECT_TRUE(with_errors.empty()) << "story errors:" << with_errors;
}
