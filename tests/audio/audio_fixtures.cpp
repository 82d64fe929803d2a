/*
 * Builds little-endian WAVE files in memory and runs the sound engine with its output captured.
 * Constructing a CapturedEngine resets the clock and front end before it enables capture and
 * starts the engine; advance then moves time and polls, and take collects the samples. Those
 * resets and the capture switch take no instance, so lifetimes must not overlap.
 */
#include "audio_fixtures.h"

#include "audio/sound.h"
#include "platform/clock.h"
#include "platform/sound.h"

#include <gtest/gtest.h>

static void put16(std::string& s, uint16_t v)
{
    s += char(v & 0xFF);
    s += char(v >> 8);
}
static void put32(std::string& s, uint32_t v)
{
    put16(s, uint16_t(v & 0xFFFF));
    put16(s, uint16_t(v >> 16));
}

std::string make_wave(int channels, int rate, int bits, const std::vector<int16_t>& samples)
{
    std::string data;
    for (int16_t v : samples) {
        // 8-bit WAVE samples are unsigned with silence at 128: the high byte is kept, so -32768
        // becomes 0 and 32767 becomes 255.
        if (bits == 8)
            data += char(uint8_t((v >> 8) + 128));
        else
            put16(data, uint16_t(v));
    }
    std::string s = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes less 8 is 36.
    put32(s, uint32_t(36 + data.size()));
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 1);
    put16(s, uint16_t(channels));
    put32(s, uint32_t(rate));
    put32(s, uint32_t(rate * channels * bits / 8));
    put16(s, uint16_t(channels * bits / 8));
    put16(s, uint16_t(bits));
    s += "data";
    put32(s, uint32_t(data.size()));
    return s + data;
}

CapturedEngine::CapturedEngine() : clock_("OT2_CLOCK_STEP_MS", "10")
{
    platform::reset_clock_for_tests();
    reset_sound_front_end_for_tests();
    platform::sound_capture_enable(true);
    EXPECT_EQ(init_sound_engine(nullptr, platform::SOFTWARE_MIXER_DESCRIPTION, 44100), 0);
    sound_engine_poll(0); // the mixer's time starts here
}

CapturedEngine::~CapturedEngine()
{
    reset_sound_front_end_for_tests();
    platform::sound_capture_enable(false);
    platform::reset_clock_for_tests();
}

void CapturedEngine::advance(int ms, int lazy)
{
    // Whole 10 ms steps only, rounded up: 25 ms advances 30.
    for (int t = 0; t < ms; t += 10) {
        platform::sleep_ms(10);
        sound_engine_poll(lazy);
    }
}

std::vector<int16_t> CapturedEngine::take() { return platform::sound_capture_take(); }
