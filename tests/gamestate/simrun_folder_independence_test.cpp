// A game's course is a matter of its seed, its settings and the folder's contents: never of
// where the folder lies, how long its path is, from where the program runs, or whether the logs
// are written. Machines of a network game are installed in different places and log as each
// player likes; a difference would part them.
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

struct Placement {
    const char* name;
    std::string folder;   // below the test's temporary folder
    std::string cwd;      // the same, or another folder from which simrun runs
    const char* config;   // "init/config"
};

std::string line_of(const std::string& output, const std::string& key)
{
    size_t at = output.rfind("\n" + key);
    at = at == std::string::npos ? output.rfind(key, 0) : at + 1;
    return at == std::string::npos ? "" : output.substr(at, output.find('\n', at) - at);
}

TEST(FolderIndependence, ACampaignAndACustomGameEndAlikeWhereverTheFolderLiesAndHoweverTheyLog)
{
    ot2test::TempDir tmp;
    const std::string deep = "a-folder-with-a-long-name-to-move-every-path/" + std::string(60, 'x') + "/" +
                             std::string(70, 'y') + "/game folder with blanks";
    const char* logs_on = "nolog=0\nsinglelog=1\nloglevel=9\n";
    const char* logs_off = "nolog=1\nsinglelog=0\nloglevel=0\n";
    const Placement placements[] = {
        {"short path, logs off", "g", "", logs_off},
        {"long path, logs on", deep, "", logs_on},
        {"short path, logs on, run from elsewhere", "h", "elsewhere/below", logs_on},
        {"long path, logs off", deep + "2", "", logs_off},
    };
    const struct {
        const char* name;
        std::vector<std::string> args;
    } games[] = {
        // Past the master story's start of the storyline (about tick 30,000).
        {"campaign 3", {"--campaign", "3", "--seed", "11", "--ticks", "31000"}},
        {"custom game", {"--seed", "23", "--players", "5", "--planets", "40", "--ticks", "12000"}},
    };
    for (const auto& game : games) {
        std::map<std::string, std::string> outcome; // line key -> first placement's line
        for (const Placement& p : placements) {
            const std::string folder = tmp.file(p.folder);
            if (!std::filesystem::exists(folder)) ot2test::copy_tree(OT2_SAMPLE_DIR, folder);
            ot2test::write_file(folder + "/init/config", p.config);
            for (const char* log : {"story.!", "storyerr.!", "prglog.!", "syslog.!", "multilog.!"})
                std::filesystem::remove(folder + "/" + log);
            const std::string cwd = p.cwd.empty() ? folder : tmp.file(p.cwd);
            std::filesystem::create_directories(cwd);
            // The registry remembers the storyline last played, which the next campaign start
            // takes into account: every run starts from an empty one.
            const std::string registry = tmp.file(std::string("registry-") + std::to_string(&p - placements) + "-" +
                                                  game.name + ".txt");
            std::filesystem::remove(registry);
            std::vector<std::string> argv = {std::string(OT2_TOOLS_DIR) + "/simrun", "--data", folder};
            argv.insert(argv.end(), game.args.begin(), game.args.end());
            auto r = ot2test::run_process(argv, cwd, {{"OT2_REGISTRY", registry}});
            ASSERT_EQ(r.exit_code, 0) << game.name << ", " << p.name << "\n" << r.output;
            const bool logged = std::filesystem::exists(folder + "/prglog.!") &&
                                std::filesystem::file_size(folder + "/prglog.!") > 0;
            EXPECT_EQ(logged, p.config == logs_on) << game.name << ", " << p.name;
            for (const char* key : {"state ", "story ", "battles ", "ground ", "computer "}) {
                const std::string line = line_of(r.output, key);
                if (std::string(key) == "state ") {
                    ASSERT_FALSE(line.empty()) << r.output;
                }
                auto [it, first] = outcome.emplace(key, line);
                if (!first) {
                    EXPECT_EQ(line, it->second) << game.name << ", " << p.name << " against " << placements[0].name;
                }
            }
        }
    }
}

} // namespace
