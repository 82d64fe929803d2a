// Sounds of the sample game folder, all generated here: the global cues as WAVE files, music
// tracks and a voice message as MPEG-1/2 Layer II (encoded by twolame), and a short video
// clip (encoded by the ffmpeg program).
#include "mkdata.h"
#include "spacebattle/spacewar.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr double PI = 3.14159265358979323846;

void put16(std::string& s, uint16_t v)
{
    s += char(v & 0xFF);
    s += char(v >> 8);
}
void put32(std::string& s, uint32_t v)
{
    put16(s, uint16_t(v & 0xFFFF));
    put16(s, uint16_t(v >> 16));
}

} // namespace

// A WAVE file as the engine reads it: a 16-byte format chunk, then the data.
std::string mkdata::wave_file(int channels, int rate, const std::vector<int16_t>& samples)
{
    std::string s = "RIFF";
    put32(s, uint32_t(36 + samples.size() * 2));
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 1);
    put16(s, uint16_t(channels));
    put32(s, uint32_t(rate));
    put32(s, uint32_t(rate * channels * 2));
    put16(s, uint16_t(channels * 2));
    put16(s, 16);
    s += "data";
    put32(s, uint32_t(samples.size() * 2));
    for (int16_t v : samples) put16(s, uint16_t(v));
    return s;
}

namespace {

// Small deterministic noise.
struct Noise {
    uint32_t x = 12345;
    double next()
    {
        x = x * 1103515245u + 12345u;
        return double((x >> 8) & 0xFFFF) / 32768.0 - 1.0;
    }
};

} // namespace

int16_t mkdata::clip_sample(double v)
{
    return int16_t(std::lround(std::max(-32767.0, std::min(32767.0, v * 32767.0))));
}

// A tone with a quick attack and exponential decay; `sweep` bends its pitch.
std::vector<int16_t> mkdata::blip(int rate, double seconds, double hz, double sweep, double noise, double level)
{
    Noise n;
    std::vector<int16_t> out;
    int count = int(rate * seconds);
    double phase = 0;
    for (int i = 0; i < count; ++i) {
        double t = double(i) / rate;
        double envelope = std::min(1.0, t * 400) * std::exp(-t * 6.0 / seconds);
        phase += 2 * PI * hz * (1 + sweep * t / seconds) / rate;
        double v = (1 - noise) * std::sin(phase) + noise * n.next();
        out.push_back(clip_sample(level * envelope * v));
    }
    return out;
}

namespace {
using mkdata::blip;
using mkdata::clip_sample;
using mkdata::wave_file;

// Runs a program and waits; the writer fails clearly when the program is missing.
void run_tool(const std::vector<std::string>& args, const std::string& what)
{
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "mkdata: the program %s is needed to write %s (Debian package %s)\n", args[0].c_str(),
                     what.c_str(), args[0].c_str());
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "mkdata: %s failed while writing %s\n", args[0].c_str(), what.c_str());
        std::exit(1);
    }
}

std::string read_all(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

struct TempFolder {
    std::filesystem::path path;
    TempFolder()
    {
        char tmpl[] = "/tmp/mkdata-audio-XXXXXX";
        if (!mkdtemp(tmpl)) {
            std::fprintf(stderr, "mkdata: cannot make a temporary folder\n");
            std::exit(1);
        }
        path = tmpl;
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
};

// Raw 16-bit PCM encoded as MPEG audio Layer II by twolame.
std::string encode_mp2(const std::vector<int16_t>& pcm, int rate, int channels, int kbps, const std::string& what)
{
    TempFolder tmp;
    std::string raw;
    for (int16_t v : pcm) put16(raw, uint16_t(v));
    std::ofstream(tmp.path / "in.raw", std::ios::binary).write(raw.data(), std::streamsize(raw.size()));
    run_tool({"twolame", "--quiet", "-r", "-s", std::to_string(rate), "-N", std::to_string(channels), "-b",
              std::to_string(kbps), "-m", channels == 2 ? "j" : "m", (tmp.path / "in.raw").string(),
              (tmp.path / "out.mp2").string()},
             what);
    return read_all(tmp.path / "out.mp2");
}

// A few bars of chords over a bass line, stereo.
std::vector<int16_t> music(int rate, double seconds, const std::vector<double>& roots, double tempo)
{
    std::vector<int16_t> out;
    int count = int(rate * seconds);
    double beat = 60.0 / tempo;
    for (int i = 0; i < count; ++i) {
        double t = double(i) / rate;
        int bar = int(t / (4 * beat)) % int(roots.size());
        double root = roots[size_t(bar)];
        double in_beat = std::fmod(t, beat) / beat;
        double pad = 0;
        for (double ratio : {1.0, 1.25, 1.5, 2.0}) pad += std::sin(2 * PI * root * ratio * t) * 0.12;
        double bass = std::sin(2 * PI * root / 2 * t) * 0.3 * std::exp(-in_beat * 3);
        double fade = std::min(1.0, std::min(t, seconds - t) * 2);
        out.push_back(clip_sample((pad + bass) * fade));
        out.push_back(clip_sample((pad * 0.8 + bass + std::sin(2 * PI * root * 3 * t) * 0.05) * fade));
    }
    return out;
}

} // namespace

MKDATA_WRITER("sounds", 50)
{
    const int rate = 22050;
    struct Cue {
        const char* file;
        std::vector<int16_t> samples;
    } cues[] = {
        {"sounds/ingame/Click1.wav", blip(rate, 0.06, 1800, 0, 0.2, 0.5)},
        {"sounds/ingame/Click2.wav", blip(rate, 0.05, 2200, 0, 0.1, 0.5)},
        {"sounds/ingame/Click3.wav", blip(rate, 0.07, 1400, -0.3, 0.2, 0.5)},
        {"sounds/ingame/Click4.wav", blip(rate, 0.08, 1000, 0.2, 0.3, 0.5)},
        {"sounds/ingame/Cancel.wav", blip(rate, 0.20, 600, -0.5, 0.1, 0.5)},
        {"sounds/ingame/benyilas1.wav", blip(rate, 0.35, 300, 1.5, 0.4, 0.4)},
        {"sounds/ingame/Error1.wav", blip(rate, 0.30, 180, 0, 0.2, 0.6)},
        {"sounds/ingame/Kiirashang.wav", blip(rate, 0.5, 3000, 0, 0.7, 0.2)},
        {"sounds/ingame/Kiirashang-elotti.wav", blip(rate, 0.15, 3200, 0, 0.6, 0.3)},
        {"sounds/ingame/Kijeloles1.wav", blip(rate, 0.12, 880, 0.5, 0.0, 0.5)},
        {"sounds/ingame/Click5.wav", blip(rate, 0.04, 2600, 0, 0.15, 0.5)},
    };
    for (const Cue& c : cues) {
        std::string bytes = wave_file(1, rate, c.samples);
        out.write_file(c.file, bytes.data(), bytes.size());
    }
    // Each race's greeting at a new game: a rising phrase of three notes, pitched by race.
    for (int race = 1; race <= 8; ++race) {
        std::vector<int16_t> speech;
        for (int k = 0; k < 3; ++k) {
            std::vector<int16_t> note = blip(rate, 0.4, 150 + 30 * race + 40 * k, 0.1, 0.05, 0.4);
            speech.insert(speech.end(), note.begin(), note.end());
        }
        std::string bytes = wave_file(1, rate, speech);
        out.write_file("sounds/start/faj" + std::to_string(race) + "start.wav", bytes.data(), bytes.size());
    }
}

// The space battle's soldier voices: one short tone each, pitched by voice set, speaker and
// sample number, so that every registered file exists.
MKDATA_WRITER("space battle speech", 53)
{
    const int rate = 8000;
    int n = 0;
    for (const SpaceBattleSpeechSample& s : space_battle_speech_samples()) {
        double hz = 180 + 40 * s.key + 15 * s.category + 3 * (n++ % 7);
        std::string bytes = wave_file(1, rate, blip(rate, 0.15, hz, -0.2, 0.05, 0.4));
        // The game folder keeps one "sounds" folder; the program finds names in any case.
        out.write_file("sounds" + s.file.substr(6), bytes.data(), bytes.size());
    }
}

MKDATA_WRITER("music", 51)
{
    struct Track {
        const char* file;
        std::vector<double> roots;
        double tempo;
    } tracks[] = {
        {"data/mfx/gwar1.mfx", {110, 98, 130.8, 123.5}, 132},
        {"data/mfx/brutal1.mfx", {146.8, 130.8, 164.8, 110}, 96},
    };
    for (const Track& t : tracks) {
        std::string mp2 = encode_mp2(music(44100, 12, t.roots, t.tempo), 44100, 2, 128, t.file);
        out.write_file(t.file, mp2.data(), mp2.size());
    }
    // A spoken-line stand-in for the message screen: a voice-like buzz at a low rate.
    std::vector<int16_t> voice;
    for (int i = 0; i < 22050 * 2; ++i) {
        double t = i / 22050.0;
        double pitch = 140 + 30 * std::sin(2 * PI * 1.5 * t);
        double syllable = std::max(0.0, std::sin(2 * PI * 3 * t));
        voice.push_back(
            clip_sample(0.4 * syllable * (std::sin(2 * PI * pitch * t) + 0.3 * std::sin(2 * PI * pitch * 3 * t))));
    }
    std::string mp2 = encode_mp2(voice, 22050, 1, 32, "sounds/messages/0001_01.mp2");
    out.write_file("sounds/messages/0001_01.mp2", mp2.data(), mp2.size());
}

namespace mkdata {

std::string mpeg_audio_file(const std::vector<int16_t>& pcm, int rate, int channels, int kbps, const std::string& what)
{
    return encode_mp2(pcm, rate, channels, kbps, what);
}

std::vector<std::string> encode_video_batch(size_t count, const std::function<VideoClip(size_t)>& clip_at,
                                            const std::string& what)
{
    // No Bink encoder exists among the Debian tools; the player reads any format that
    // libavformat recognises, so a clip is MPEG-4 video with MPEG audio in AVI. One run of the
    // encoder takes every clip: its start costs more than a short clip's encoding.
    TempFolder tmp;
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y"};
    std::vector<std::string> outputs;
    std::vector<int> tones;
    for (size_t k = 0; k < count; ++k) {
        // Each clip goes to its file at once: a batch of them would fill the memory.
        const VideoClip made = clip_at(k);
        const VideoFrames& clip = made.frames;
        tones.push_back(made.tone_hz);
        const std::string pictures = (tmp.path / ("frames" + std::to_string(k) + ".rgb")).string();
        std::string raw;
        raw.reserve(size_t(clip.width) * size_t(clip.height) * 3 * clip.frames.size());
        for (const std::vector<uint32_t>& frame : clip.frames)
            for (uint32_t c : frame) raw.append({char(c >> 16), char(c >> 8), char(c)});
        std::ofstream(pictures, std::ios::binary).write(raw.data(), std::streamsize(raw.size()));
        const std::string size = std::to_string(clip.width) + "x" + std::to_string(clip.height);
        args.insert(args.end(), {"-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", size, "-framerate",
                                 std::to_string(clip.rate), "-i", pictures});
        if (made.tone_hz > 0) {
            const double seconds = double(clip.frames.size()) / clip.rate;
            args.insert(args.end(), {"-f", "lavfi", "-i",
                                     "sine=frequency=" + std::to_string(made.tone_hz) +
                                         ":sample_rate=22050:duration=" + std::to_string(seconds)});
        }
    }
    int input = 0;
    for (size_t k = 0; k < count; ++k) {
        outputs.push_back((tmp.path / ("clip" + std::to_string(k) + ".avi")).string());
        args.insert(args.end(), {"-map", std::to_string(input++) + ":v"});
        if (tones[k] > 0)
            args.insert(args.end(), {"-map", std::to_string(input++) + ":a", "-c:a", "mp2", "-b:a", "64k", "-flags:a",
                                     "+bitexact"});
        args.insert(args.end(), {"-c:v", "mpeg4", "-q:v", "5", "-threads", "1", "-fflags", "+bitexact", "-flags:v",
                                 "+bitexact", "-f", "avi", outputs.back()});
    }
    run_tool(args, what);
    std::vector<std::string> bytes;
    for (const std::string& file : outputs) bytes.push_back(read_all(file));
    return bytes;
}

std::string encode_video_frames(const VideoFrames& clip, int tone_hz, const std::string& what)
{
    return encode_video_batch(
               1,
               [&](size_t) {
                   return VideoClip{clip, tone_hz};
               },
               what)
        .front();
}

} // namespace mkdata

MKDATA_WRITER("videos", 52)
{
    std::string bytes =
        mkdata::encode_video_frames(mkdata::video_scene(mkdata::VideoScene::Opening), 440, "anim/misc/copyright.bik");
    out.write_file("anim/misc/copyright.bik", bytes.data(), bytes.size());
}
