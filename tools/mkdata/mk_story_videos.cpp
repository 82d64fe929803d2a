// The videos the story and the message screen play, beside the opening and the ending videos:
// the campaigns' intros, every video the story's string table names, the speakers of the
// message index, the senders' videos and the closing videos of the message screen. They are
// painted and encoded side by side: each is a program run of its own.
#include "archives.h"
#include "mkdata.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

struct VideoJob {
    std::string file; // below anim/
    std::function<mkdata::VideoFrames()> paint;
    int tone_hz; // 0: no sound track
};

// "misc/planet_destroyed.bik" -> "PLANET DESTROYED"
std::string caption_of(const std::string& file)
{
    std::string name = file.substr(file.rfind('/') == std::string::npos ? 0 : file.rfind('/') + 1);
    name = name.substr(0, name.rfind('.'));
    for (char& c : name) c = c == '_' ? ' ' : char(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

std::string upper(std::string text)
{
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A colour of its own for each name, bright enough to light a world.
uint32_t colour_of(const std::string& name)
{
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ uint8_t(c)) * 16777619u;
    const double hue = (h % 360) / 60.0, x = 1 - std::abs(std::fmod(hue, 2.0) - 1);
    const double rgb[6][3] = {{1, x, 0}, {x, 1, 0}, {0, 1, x}, {0, x, 1}, {x, 0, 1}, {1, 0, x}};
    const double* c = rgb[int(hue) % 6];
    return mkdata::rgb(70 + 170 * c[0], 70 + 170 * c[1], 70 + 170 * c[2]);
}

const uint32_t RACE_COLOURS[9] = {0x808890, 0x4A8CE0, 0x3CC070, 0xE05040, 0xD0B040,
                                  0xA060E0, 0x40C8C8, 0xE08CC0, 0x90A050};

// The race's name as the set-up screen shows it, else "RACE n".
std::string race_name(int race)
{
    const auto& races = mkdata::string_table("s_races.txt");
    const auto it = races.find(race * 10);
    return upper(it != races.end() ? it->second : "Race " + std::to_string(race));
}

void story_videos(std::vector<VideoJob>& jobs)
{
    // Story 19's sabotage.
    mkdata::add_string("s_anims.txt", 191, "misc/sabotage.bik");
    const struct {
        const char* file;
        int race;
    } intros[] = {{"intro_human.bik", 1}, {"intro_politikus.bik", 3}, {"intro_brutal.bik", 5}};
    for (const auto& intro : intros) {
        const std::string caption = race_name(intro.race);
        const uint32_t colour = RACE_COLOURS[intro.race];
        jobs.push_back({intro.file, [caption, colour] { return mkdata::story_video_scene(caption, colour); }, 330});
    }
    std::vector<std::string> named;
    for (const auto& [entry, file] : mkdata::string_table("s_anims.txt"))
        if (std::find(named.begin(), named.end(), file) == named.end()) named.push_back(file);
    for (const std::string& file : named) {
        const std::string caption = caption_of(file);
        const uint32_t colour = colour_of(file);
        jobs.push_back({file, [caption, colour] { return mkdata::story_video_scene(caption, colour); },
                        int(300 + colour_of(caption) % 300)});
    }
}

void message_screen_videos(std::vector<VideoJob>& jobs)
{
    auto speaker = [&jobs](const std::string& stem, const std::string& name, uint32_t colour, const char* talk,
                           const char* wait) {
        jobs.push_back(
            {stem + talk + ".bik", [name, colour] { return mkdata::speaker_video_scene(name, colour, true); }, 0});
        jobs.push_back(
            {stem + wait + ".bik", [name, colour] { return mkdata::speaker_video_scene(name, colour, false); }, 0});
    };
    // The speakers the message index names (anim/messages/).
    const struct {
        const char* who;
        uint32_t colour;
    } speakers[] = {{"advisor", 0x5A90D0}, {"officer", 0x70A060}, {"pirate", 0xC05040}, {"trader", 0xD0A040},
                    {"envoy", 0x9070C0},   {"spy", 0x708080},     {"harbour", 0x4AA0A0}};
    for (const auto& s : speakers) speaker(std::string("messages/") + s.who, upper(s.who), s.colour, "_talk", "_wait");
    // The senders by message type, and the closing video of the player's race.
    for (int race = 1; race <= 8; ++race) {
        const std::string stem = "misc/race_0" + std::to_string(race);
        speaker(stem, race_name(race), RACE_COLOURS[race], "_loop", "_wait");
    }
    speaker("misc/harrowan", "HARROWAN", 0xB040B0, "_loop", "_wait");
    speaker("misc/b5", "B5", 0x60D0A0, "_loop", "_wait");
    for (int race : {1, 3, 5}) {
        const uint32_t colour = RACE_COLOURS[race];
        jobs.push_back(
            {"misc/end_" + std::to_string(race) + ".bik", [colour] { return mkdata::closing_video_scene(colour); }, 0});
    }
    jobs.push_back({"misc/end_x.bik", [] { return mkdata::closing_video_scene(RACE_COLOURS[0]); }, 0});
}

} // namespace

// After every writer that names a video in the string tables, before the archives are written.
MKDATA_WRITER("story and message videos", 300)
{
    std::vector<VideoJob> jobs;
    story_videos(jobs);
    message_screen_videos(jobs);
    for (const char* folder : {"anim/misc", "anim/messages"}) out.make_folder(folder);
    // Six runs of the encoder side by side, each with its share of the clips.
    const size_t runs = std::min<size_t>(6, jobs.size());
    std::vector<std::thread> workers;
    for (size_t run = 0; run < runs; ++run)
        workers.emplace_back([&jobs, &out, run, runs] {
            std::vector<const VideoJob*> mine;
            for (size_t k = run; k < jobs.size(); k += runs) mine.push_back(&jobs[k]);
            const std::vector<std::string> files = mkdata::encode_video_batch(
                mine.size(),
                [&mine](size_t k) {
                    return mkdata::VideoClip{mine[k]->paint(), mine[k]->tone_hz};
                },
                "anim/" + mine.front()->file + " and the videos beside it");
            for (size_t k = 0; k < mine.size(); ++k)
                out.write_file("anim/" + mine[k]->file, files[k].data(), files[k].size());
        });
    for (std::thread& t : workers) t.join();
}
