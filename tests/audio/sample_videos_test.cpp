// Every video the program can open is in the sample folder, and opens. The names are read from
// the sources (the videos named in the code, the story's video strings it asks for by number),
// from the message screen's own choice of sender and closing videos, and from the message index
// of each campaign race, so a video added to the code later is checked without a run reaching it.
#include "../gamestate/sample_folder.h"
#include "base/strtab.h"
#include "gamestate/lockstep.h"
#include "info/message_files.h"
#include "messagescreen/message_screen.h"
#include "platform/video.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// name -> where it was found
using Asked = std::map<std::string, std::set<std::string>>;

struct VideoNames {
    Asked full_width;                                     // played in the waiting loop across the screen
    Asked boxed;                                          // played in the message screen's video area
    std::map<int, std::set<std::string>> missing_strings; // story video ids with no string
};

// The names in quotes that end in ".bik" (a format with "%" is left to its own caller).
std::vector<std::string> quoted_video_names(const std::string& source)
{
    std::vector<std::string> names;
    for (size_t end = source.find(".bik\""); end != std::string::npos; end = source.find(".bik\"", end + 1)) {
        const size_t open = source.find_last_of("\"\n", end);
        if (open == std::string::npos || source[open] != '"') continue;
        const std::string name = source.substr(open + 1, end + 4 - open - 1);
        if (name.size() > 4 && name.find('%') == std::string::npos) names.push_back(name);
    }
    return names;
}

// The quoted names ending in ".bik" and the story's video string ids of every source file.
void scan_sources(VideoNames& names)
{
    const std::regex id_call("\\b(?:video\\(|get_string_by_id\\(\\s*6\\s*,)\\s*(\\d+)\\s*\\)");
    const std::filesystem::path src = std::filesystem::path(OT2_SOURCE_DIR) / "src";
    std::map<int, std::set<std::string>> ids;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
        const std::string source = ot2test::read_file(entry.path().string());
        const std::string file = entry.path().filename().string();
        for (const std::string& name : quoted_video_names(source)) names.full_width[name].insert(file);
        for (auto it = std::sregex_iterator(source.begin(), source.end(), id_call); it != std::sregex_iterator(); ++it)
            ids[std::stoi((*it)[1].str())].insert(file);
    }
    for (const auto& [id, files] : ids) {
        const std::string name = get_string_by_id(6, id);
        if (name.empty())
            names.missing_strings[id] = files;
        else
            for (const std::string& f : files)
                names.full_width[name].insert(f + " (string " + std::to_string(id) + ")");
    }
}

// The sender videos of every message type, the closing video of every race, and every speaker
// and wait video of the message index of each campaign race.
void message_screen_videos(VideoNames& names)
{
    for (int type = 1; type <= 14; ++type)
        for (int stage = 0; stage <= 1; ++stage)
            if (const char* name = message_stage_video(stage, type, 1); name[0])
                names.boxed[name].insert("sender type " + std::to_string(type));
    for (int race = 1; race <= 18; ++race)
        names.boxed[message_stage_video(2, 0, race)].insert("closing of race " + std::to_string(race));
    for (int race : {1, 3, 5}) {
        EN = race;
        load_message_animation_index();
        for (int message = 0; message <= MESSAGE_FILE_LIMIT; ++message) {
            if (find_message_line(message) < 0) continue;
            for (int part = 1; part <= 99; ++part) {
                MessagePartFiles f;
                find_message_part_files(message, part, f);
                const std::string where = "message " + std::to_string(message) + " part " + std::to_string(part);
                for (const std::string& v : {f.speaker_video, f.wait_video})
                    if (v.find(".bik") != std::string::npos) names.boxed[v].insert(where);
            }
        }
    }
    EN = 1;
    forget_message_files();
}

std::string listed(const Asked& asked)
{
    std::ostringstream out;
    for (const auto& [name, where] : asked) {
        out << "\n  " << name << " (";
        int shown = 0;
        for (const std::string& w : where)
            if (shown++ < 3) out << " " << w;
        if (where.size() > 3) out << " and " << where.size() - 3 << " more";
        out << " )";
    }
    return out.str();
}

VideoNames every_video_name()
{
    VideoNames names;
    InSampleFolder sample;
    load_start_up_string_tables();
    scan_sources(names);
    message_screen_videos(names);
    // The message screen names its closing videos in its own source too.
    for (const auto& [name, where] : names.boxed) names.full_width.erase(name);
    clear_string_table();
    return names;
}

} // namespace

TEST(SampleVideos, EveryVideoTheCodeCanOpenIsInTheSampleFolderAndPlays)
{
    const VideoNames names = every_video_name();
    ASSERT_TRUE(names.full_width.count("misc/copyright.bik")) << "the scan found the videos named in the code";
    ASSERT_GE(names.full_width.size(), 20u) << "the scan found the story's videos";
    ASSERT_GE(names.boxed.size(), 20u) << "the message screen's videos";
    for (const auto& [id, files] : names.missing_strings)
        ADD_FAILURE() << "story video string " << id << " is missing (" << *files.begin() << ")";
    Asked missing, broken;
    for (const Asked* set : {&names.full_width, &names.boxed})
        for (const auto& [name, where] : *set) {
            const std::string path = std::string(OT2_SAMPLE_DIR) + "/anim/" + name;
            if (!std::filesystem::is_regular_file(path)) {
                missing[name] = where;
                continue;
            }
            std::string error;
            platform::Video* v = platform::video_open(path, nullptr, error);
            if (!v || platform::video_frame_count(v) < 2) broken[name] = where;
            if (v) platform::video_close(v);
        }
    EXPECT_TRUE(missing.empty()) << "videos missing from the sample's anim folder:" << listed(missing);
    EXPECT_TRUE(broken.empty()) << "videos that do not play:" << listed(broken);
}

// A full-width video spans the screen from row 40 of 480 to the bottom: the opening video, which
// the sample's set-up file has copied directly, is 640 x 440; every other one has its rows
// doubled and is 640 x 220. The message screen copies its videos 1:1 into its video area of
// 332 x 188 at (201, 204).
TEST(SampleVideos, EachVideoIsTheSizeItsPathFills)
{
    const VideoNames names = every_video_name();
    ASSERT_FALSE(names.full_width.empty());
    ASSERT_FALSE(names.boxed.empty());
    std::string setup = ot2test::read_file(std::string(OT2_SAMPLE_DIR) + "/zr2.ini");
    ASSERT_NE(setup.rfind(": H"), std::string::npos) << "the set-up file's last line asks for the direct copy";
    const struct {
        const Asked* set;
        bool full_width;
    } sets[] = {{&names.full_width, true}, {&names.boxed, false}};
    for (const auto& s : sets)
        for (const auto& [name, where] : *s.set) {
            std::string error;
            platform::Video* v = platform::video_open(std::string(OT2_SAMPLE_DIR) + "/anim/" + name, nullptr, error);
            if (!v) continue; // told by the test above
            const int w = platform::video_width(v), h = platform::video_height(v);
            platform::video_close(v);
            const bool opening = name == "misc/copyright.bik";
            const int want_w = s.full_width ? 640 : 332, want_h = !s.full_width ? 188 : opening ? 440 : 220;
            EXPECT_EQ(w, want_w) << name << " (" << *where.begin() << ")";
            EXPECT_EQ(h, want_h) << name << " (" << *where.begin() << ")";
        }
}
