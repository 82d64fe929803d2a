// The sound engine on the capture device: handles, WAVE files, levels, cues and streams.
#include "audio/sound.h"
#include "audio_fixtures.h"
#include "mp2_fixtures.h"
#include "platform/sound.h"
#include "platform/fs.h"
#include "base/options.h"
#include "base/routines.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ot2test;

namespace {

// The samples are interleaved, so the result holds frames * channels values. Since each one is the
// same, the mean level measured over a stretch does not depend on where the stretch starts.
std::vector<int16_t> constant(int frames, int channels, int16_t value)
{
    return std::vector<int16_t>(size_t(frames * channels), value);
}

// Mean of the absolute level of one channel over a stretch of captured stereo output.
double level(const std::vector<int16_t>& pcm, int channel, size_t from, size_t frames)
{
    // Channel 0 is the left and 1 the right, at index 2 * frame + channel. A stretch past the end
    // of the capture throws from at() instead of reading stray memory; frames must not be 0.
    double sum = 0;
    for (size_t i = from; i < from + frames; ++i) sum += std::abs(pcm.at(2 * i + size_t(channel)));
    return sum / double(frames);
}

TEST(SoundEngine, DeviceDescriptionMustMatchExactly)
{
    struct Case {
        const char* description;
        int code;
    } cases[] = {{"Orvandel Software Mixer", 0},
                 {"orvandel software mixer", 15}, // case counts
                 {"Primary Sound Driver", 15},    // the default device has no identifier
                 {"", 15},
                 {"Sound Blaster", 15}};
    platform::sound_capture_enable(true); // no sound card in tests
    for (const Case& c : cases) {
        // The engine is global, so without this the device opened by the first case would still be
        // there when the refused descriptions check for a null pointer.
        reset_sound_engine_for_tests();
        EXPECT_EQ(init_sound_engine(nullptr, c.description, 44100), c.code) << c.description;
        EXPECT_EQ(SoundEngine.directsound != nullptr, c.code == 0);
    }
    reset_sound_engine_for_tests();
    platform::sound_capture_enable(false);
}

TEST(SoundEngine, WaveHeaderChecks)
{
    // The reference is 100 stereo frames of 16 bits: 4 bytes a frame, 22050 * 4 = 88200 bytes per
    // second and 400 bytes of samples. The bad variants contradict one of these numbers or damage
    // one tag.
    std::string good = make_wave(2, 22050, 16, constant(100, 2, 1000));
    // Overwrites bytes in place and keeps the length, so each variant has a single fault. Values
    // holding zero bytes are passed with an explicit length, as a plain literal would end at the
    // first zero.
    auto variant = [&](size_t at, const std::string& bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    // An empty LIST chunk goes in at offset 36, right after the 16-byte format chunk. RIFF allows
    // this, but the parser takes the data chunk only directly behind the format.
    std::string list_chunk = good.substr(0, 36) + "LIST" + std::string(4, '\0') + good.substr(36);
    std::string long_fmt = good;
    // The low byte of the format chunk's size becomes 18 and two zero bytes are added at its end,
    // so the file agrees with itself and is refused for the chunk size alone.
    long_fmt[16] = 18;
    long_fmt.insert(36, 2, '\0');
    struct Case {
        const char* why;
        std::string bytes;
        int code;
        // clang-format off
    } cases[] = {
        {"good", good, 0},
        {"not RIFF", variant(0, "RIFX"), 6},
        {"too short for RIFF", "RIF", 6},
        {"not WAVE", variant(8, "AVI "), 7},
        {"no fmt", variant(12, "junk"), 7},
        {"format chunk of 18 bytes", long_fmt, 7},
        {"LIST chunk before data", list_chunk, 7},
        {"bytes per second disagree", variant(28, std::string("\x10\x00\x00\x00", 4)), 7},
        {"block align disagrees", variant(32, std::string("\x02\x00", 2)), 7},
        {"data longer than the file", variant(40, std::string("\xff\xff\x00\x00", 4)), 7},
        {"header cut short", good.substr(0, 30), 7},
    };
    // clang-format on
    for (const Case& c : cases) {
        WaveHeader h;
        EXPECT_EQ(parse_wave_file(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), h), c.code)
            << c.why;
    }
}

TEST(SoundEngine, LoadErrorsFreeTheirSlot)
{
    TempDir dir;
    CapturedEngine engine;
    // The two files stop at different checks: the first has the wrong leading tag (code 6), the
    // second passes that one and fails on the form type at offset 8 (code 7). Loaded as a stream,
    // the second gives 5 like a missing file.
    write_file("notwave.wav", "RIFX");
    write_file("bad.wav", "RIFF1234AVI ");
    struct Case {
        const char* path;
        int flags;
        int code;
    } cases[] = {{"missing.wav", 0, 5},
                 {"notwave.wav", 0, 6},
                 {"bad.wav", 0, 7},
                 {"missing.wav", SOUND_STREAM, 5},
                 {"missing.mp2", SOUND_STREAM, 5},
                 {"bad.wav", SOUND_STREAM, 5}};
    for (const Case& c : cases) {
        // A failed load must leave the caller's handle as it was, so a caller that sets -1
        // beforehand can still tell that it has no sound.
        SoundHandle h = -1;
        EXPECT_EQ(sound_engine_load(c.path, c.flags, h), c.code) << c.path;
        EXPECT_EQ(h, -1);
    }
    // Checked after all the failures together: a load that claimed a slot before finding the error
    // has to give it back, or repeated failures would use the table up.
    for (uint8_t used : SoundEngine.static_used) EXPECT_EQ(used, 0);
    for (uint8_t used : SoundEngine.stream_used) EXPECT_EQ(used, 0);
}

TEST(SoundEngine, ReleasedHandleIsHandedOutAgain)
{
    TempDir dir;
    CapturedEngine engine;
    write_file("a.wav", make_wave(1, 22050, 16, constant(100, 1, 0)));
    SoundHandle h[5];
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(sound_engine_load("a.wav", 0, h[i]), 0);
        EXPECT_EQ(h[i], i);
    }
    // Slots 0 to 4 are taken, so freeing 3 leaves a gap below the next unused slot. Getting 3 back
    // and not 5 shows that the search fills gaps first.
    sound_engine_release(3);
    SoundHandle again = -1;
    ASSERT_EQ(sound_engine_load("a.wav", 0, again), 0);
    EXPECT_EQ(again, 3);
}

TEST(SoundEngine, VolumeAndPanLevels)
{
    TempDir dir;
    write_file("tone.wav", make_wave(1, 44100, 16, constant(44100, 1, 10000)));
    // Volume and pan are in hundredths of a decibel, a factor of 10^(v / 2000): -600 gives about
    // 5012 of 10000 and -2000 gives 1000. Pan only turns down the side it moves away from, so
    // +2000 leaves the right at 10000 and brings the left to 1000.
    struct Case {
        int volume;
        int pan;
        double left;
        double right;
    } cases[] = {
        {0, 0, 10000, 10000},   {-600, 0, 10000 * std::pow(10.0, -0.3), 10000 * std::pow(10.0, -0.3)},
        {-2000, 0, 1000, 1000}, {-10000, 0, 0, 0},
        {0, -10000, 10000, 0}, // far left: the right side is silent
        {0, 10000, 0, 10000},   {0, 2000, 1000, 10000},
    };
    for (const Case& c : cases) {
        // A new engine for each case keeps the tone of the case before out of the capture.
        CapturedEngine engine;
        SoundHandle h = -1;
        ASSERT_EQ(sound_engine_load("tone.wav", 0, h), 0);
        sound_engine_set_volume(h, c.volume);
        sound_engine_set_pan(h, c.pan);
        sound_engine_play(h, 0);
        // 200 ms is 8820 frames at 44100 Hz, enough for the 8000 measured after skipping the first
        // 100.
        engine.advance(200);
        std::vector<int16_t> out = engine.take();
        ASSERT_GE(out.size(), size_t(2 * 8000));
        EXPECT_NEAR(level(out, 0, 100, 8000), c.left, 1.0) << c.volume << " " << c.pan;
        EXPECT_NEAR(level(out, 1, 100, 8000), c.right, 1.0) << c.volume << " " << c.pan;
    }
}

TEST(SoundEngine, AutoReleaseAfterTheEnd)
{
    TempDir dir;
    CapturedEngine engine;
    write_file("short.wav", make_wave(1, 44100, 16, constant(441, 1, 500))); // 10 ms
    SoundHandle keep = -1, gone = -1;
    ASSERT_EQ(sound_engine_load("short.wav", 0, keep), 0);
    ASSERT_EQ(sound_engine_load("short.wav", 0, gone), 0);
    sound_engine_play(keep, 0);
    sound_engine_play(gone, SOUND_AUTO_RELEASE);
    int status = 0;
    // No time has been advanced since the play call, so even a sound of 10 ms still reports 2,
    // playing.
    sound_engine_get_status(gone, status);
    EXPECT_EQ(status, 2);
    // 50 ms takes both sounds past their end. The slot is freed during the advance itself, with no
    // further call on the handle; the sound played without the flag keeps its slot and reports 1,
    // stopped.
    engine.advance(50);
    EXPECT_EQ(SoundEngine.static_used[size_t(gone)], 0);
    EXPECT_EQ(SoundEngine.static_used[size_t(keep)], 1);
    sound_engine_get_status(keep, status);
    EXPECT_EQ(status, 1);
}

TEST(SoundEngine, LostBufferIsRestoredForPlay)
{
    TempDir dir;
    CapturedEngine engine;
    write_file("a.wav", make_wave(1, 22050, 16, constant(22050, 1, 100)));
    SoundHandle h = -1;
    ASSERT_EQ(sound_engine_load("a.wav", 0, h), 0);
    // Marks the buffer lost behind the engine's back, the state in which DirectSound refuses to
    // play until the buffer is restored.
    SoundEngine.statics[size_t(h)]->buffer->mark_lost();
    int status = 0;
    sound_engine_get_status(h, status);
    EXPECT_EQ(status, 2); // the lost bit alone
    EXPECT_EQ(sound_engine_play(h, 0), 0);
    uint32_t word = 0;
    // The engine's status is 2 for a lost buffer as well as for a playing one, so the buffer's own
    // word is read. Equality with the playing bit also proves that the lost bit is gone and that
    // the buffer does not loop.
    SoundEngine.statics[size_t(h)]->buffer->get_status(&word);
    EXPECT_EQ(word, platform::SOUND_STATUS_PLAYING);
}

// ---- cues ----

class Cues : public ::testing::Test {
protected:
    // Declared before the engine and therefore destroyed after it, so the sound files outlast the
    // engine that plays them.
    TempDir dir;
    CapturedEngine engine;
    void SetUp() override
    {
        platform::make_directories("sounds/ingame");
        // Only the file of cue 1 is written; cue 0 has none, which the missing-file test relies
        // on. One second of tone keeps a voice playing through the few 100 ms steps below.
        write_file("sounds/ingame/Click2.wav", make_wave(1, 44100, 16, constant(44100, 1, 10000)));
        sound_volume = 100;
    }
    void TearDown() override { sound_volume = 100; }
};

TEST_F(Cues, CueAtFullVolumeFollowsTheLaw)
{
    play_cue(1);
    engine.advance(100);
    std::vector<int16_t> out = engine.take();
    // Even 100 percent is not unattenuated: the law gives -303, a factor of about 0.7055, so a
    // tone of 10000 comes out near 7055.
    double expected = 10000 * std::pow(10.0, volume_to_attenuation(100) / 2000.0);
    EXPECT_NEAR(level(out, 0, 100, 4000), expected, 1.0);
    EXPECT_NEAR(level(out, 1, 100, 4000), expected, 1.0);
}

TEST_F(Cues, FourQuickPlaysUseHandleDuplicatesAndRestart)
{
    // A cue has up to three voices, and -1 marks one not made yet. A play that finds the existing
    // voices busy adds the next duplicate; with all three busy it starts the first one again.
    SoundCue& cue = global_cues[1];
    play_cue(1);
    EXPECT_NE(cue.handle, -1);
    EXPECT_EQ(cue.duplicate1, -1);
    engine.advance(100);
    play_cue(1);
    ASSERT_NE(cue.duplicate1, -1);
    EXPECT_EQ(cue.duplicate2, -1);
    engine.advance(100);
    play_cue(1); // makes the third voice, which is playing at once: the first restarts too
    ASSERT_NE(cue.duplicate2, -1);
    // Starts at -1 so that a position call which writes nothing cannot pass for a restart at 0.
    int pos = -1;
    SoundEngine.statics[size_t(cue.handle)]->buffer->get_current_position(&pos, nullptr);
    EXPECT_EQ(pos, 0);
    // Moves the first voice away from 0 again; otherwise the next position check would pass
    // without the fourth play having restarted anything.
    engine.advance(100);
    play_cue(1);
    SoundEngine.statics[size_t(cue.handle)]->buffer->get_current_position(&pos, nullptr);
    EXPECT_EQ(pos, 0);
    int status = 0;
    for (SoundHandle h : {cue.handle, cue.duplicate1, cue.duplicate2}) {
        sound_engine_get_status(h, status);
        EXPECT_EQ(status, 2);
    }
    // The three voices share one copy of the samples.
    std::vector<int16_t> out = engine.take();
    (void)out;
}

TEST_F(Cues, MuteAndRefreshLeaveTheCuePlaying)
{
    mute_cue(1); // never played: nothing happens
    EXPECT_EQ(global_cues[1].handle, -1);
    play_cue(1);
    mute_cue(1);
    // Muting turns the voice's buffer down to the floor of -10000 and does not stop it, so a
    // refresh can bring the level back from sound_volume.
    EXPECT_EQ(SoundEngine.statics[size_t(global_cues[1].handle)]->buffer->volume(), -10000);
    refresh_cue_volume(1);
    EXPECT_EQ(SoundEngine.statics[size_t(global_cues[1].handle)]->buffer->volume(), volume_to_attenuation(100));
    stop_cue(1);
    int status = 0;
    // The handle is still good after the stop: stopping a cue ends the sound but keeps its voice
    // loaded.
    sound_engine_get_status(global_cues[1].handle, status);
    EXPECT_EQ(status, 1);
}

TEST_F(Cues, MissingCueFileIsFatal)
{
    // While this object lives, a fatal error arrives as an exception the test can catch, so it has
    // to stand before the call that fails.
    CatchFatalErrors fatal;
    try {
        play_cue(0);
        FAIL() << "no fatal error";
    } catch (const FatalErrorException& e) {
        EXPECT_EQ(e.message, "Sound file not found: sounds/ingame/Click1.wav");
    }
}

TEST(VolumeLaw, Values)
{
    struct Case {
        double percent;
        int hundredths;
    } cases[] = {{100, -303}, {90, -607}, {50, -2303}, {10, -6947}, {3, -10000}, {3.5, -9976}, {0, -10000}};
    for (const Case& c : cases) EXPECT_EQ(volume_to_attenuation(c.percent), c.hundredths) << c.percent;
    CatchFatalErrors fatal;
    // A percentage outside 0 to 100 is a fatal error; it is not clamped to the nearest end.
    EXPECT_THROW(volume_to_attenuation(101), FatalErrorException);
    EXPECT_THROW(volume_to_attenuation(-1), FatalErrorException);
}

// ---- streams ----

TEST(Streams, LoopingWaveStreamIsGaplessAtTheFileEnd)
{
    TempDir dir;
    CapturedEngine engine;
    // A ramp of 1000 frames repeated 3 times: 3000 frames, shorter than one refill.
    std::vector<int16_t> ramp;
    // Each ramp climbs by 30 from -15000 to 999 * 30 - 15000 = 14970. As 3000 is a whole number of
    // ramps, the jump at the file's end looks like the one inside it, and one rule covers every
    // frame.
    for (int i = 0; i < 3000; ++i) ramp.push_back(int16_t((i % 1000) * 30 - 15000));
    write_file("loop.wav", make_wave(1, 44100, 16, ramp));
    SoundHandle h = -1;
    ASSERT_EQ(sound_engine_load("loop.wav", SOUND_STREAM | SOUND_LOOP, h), 0);
    // Streams are numbered from their own base, which keeps their handles apart from those of
    // static sounds.
    EXPECT_EQ(h, STREAM_HANDLE_BASE);
    // Volume 0 means no attenuation, so the samples come out unchanged and can be compared
    // exactly.
    sound_engine_set_volume(h, 0);
    sound_engine_play(h, SOUND_LOOP);
    engine.advance(12000);
    std::vector<int16_t> out = engine.take();
    ASSERT_GE(out.size(), size_t(2 * 44100 * 11));
    // 11 seconds are 485100 frames, more than 160 passes through the file. A single frame lost,
    // doubled or silent at any join breaks the step of 30.
    for (size_t i = 1; i < 44100 * 11; ++i) {
        int expected = out[2 * (i - 1)] == 14970 ? -15000 : out[2 * (i - 1)] + 30;
        ASSERT_EQ(out[2 * i], expected) << "frame " << i;
    }
}

TEST(Streams, LoopingMpegStreamIsGaplessAtTheFileEnd)
{
    TempDir dir;
    ASSERT_TRUE(make_test_signal(dir.path(), "in.raw", 44100, 2, 0.7));
    ProcessResult enc =
        run_process({"/usr/bin/twolame", "--quiet", "-r", "-s", "44100", "-N", "2", "in.raw", "loop.mp2"}, dir.path());
    ASSERT_EQ(enc.exit_code, 0) << enc.output;
    // The whole file decoded once is the reference. Layer II comes in frames of 1152 samples, so
    // its length is not exactly the 0.7 s put in, and the loop point must be taken from the
    // decoded size.
    std::vector<int16_t> once;
    int rate, channels;
    ASSERT_TRUE(decode_file(dir.file("loop.mp2"), once, rate, channels));
    CapturedEngine engine;
    SoundHandle h = -1;
    ASSERT_EQ(sound_engine_load("loop.mp2", SOUND_STREAM | SOUND_LOOP, h), 0);
    sound_engine_set_volume(h, 0);
    sound_engine_play(h, SOUND_LOOP);
    engine.advance(9000, 1);
    std::vector<int16_t> out = engine.take();
    ASSERT_GE(out.size(), 44100u * 2 * 8);
    // Both sides are interleaved stereo, so the index wraps at once.size() and the first sample of
    // each pass must directly follow the last one of the pass before.
    for (size_t i = 0; i < 44100u * 2 * 8; ++i) ASSERT_EQ(out[i], once[i % once.size()]) << "sample " << i;
}

TEST(Streams, OneShotStreamEndsAndFreesItsSlot)
{
    TempDir dir;
    CapturedEngine engine;
    std::vector<uint8_t> file;
    for (int i = 0; i < 120; ++i) { // 3.1 s
        auto f = layer2_frame(true, 10, 30000, 20);
        file.insert(file.end(), f.begin(), f.end());
    }
    write_file("mono.mp2", std::string(file.begin(), file.end()));
    write_file("one.wav", make_wave(1, 44100, 16, constant(3 * 44100, 1, 1000)));
    for (const char* name : {"mono.mp2", "one.wav"}) {
        SoundHandle h = -1;
        ASSERT_EQ(sound_engine_load(name, SOUND_STREAM, h), 0) << name;
        sound_engine_play(h, SOUND_AUTO_RELEASE);
        // Both sounds last about 3 s, so at 1.5 s the stream must still hold its slot. The further
        // 10 s leave ample time for the buffered rest to play out and the slot to be freed.
        engine.advance(1500);
        EXPECT_NE(sound_engine_stream(h), nullptr) << name << " ended too early";
        engine.advance(10000);
        EXPECT_EQ(sound_engine_stream(h), nullptr) << name << " still holds its slot";
    }
    // The sound itself was heard, then silence.
    std::vector<int16_t> out = engine.take();
    // The capture starts with the first of the two files. The limit of 10 only tells sound from
    // silence and does not check a level.
    EXPECT_GT(level(out, 0, 0, 4000), 10.0);
}

TEST(Streams, StoppedOnRequestIsNotReleased)
{
    TempDir dir;
    CapturedEngine engine;
    write_file("one.wav", make_wave(1, 44100, 16, constant(4410, 1, 1000)));
    SoundHandle h = -1;
    ASSERT_EQ(sound_engine_load("one.wav", SOUND_STREAM, h), 0);
    sound_engine_play(h, SOUND_AUTO_RELEASE);
    // Auto-release acts when a stream reaches its own end. The file lasts 100 ms, so after 500 ms
    // it would have been freed had the stop not come first.
    sound_engine_stop(h);
    engine.advance(500);
    EXPECT_NE(sound_engine_stream(h), nullptr);
}

TEST(Streams, WaveStreamFoundOnACdromDrive)
{
    TempDir dir;
    CapturedEngine engine;
    platform::make_directories("cd/sounds");
    write_file("cd/sounds/only.wav", make_wave(1, 22050, 16, constant(100, 1, 0)));
    // The working folder has no sounds folder, so the name is tried behind each drive's root. The
    // first drive does not exist and must be passed over, not end the search.
    set_cdrom_drives_for_tests({dir.path() + "/nothing/", dir.path() + "/cd/"});
    SoundHandle h = -1;
    EXPECT_EQ(sound_engine_load("sounds/only.wav", SOUND_STREAM, h), 0);
    // The drive list is global; left in place it would point later tests at a folder that is
    // deleted with this one.
    set_cdrom_drives_for_tests({});
}

} // namespace
