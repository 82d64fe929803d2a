// The MPEG audio decoder against Debian's reference decoders, and its frame handling.
#include "audio/mp2.h"
#include "mp2_fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace ot2test;

namespace {

// Checks the decoder in two ways: whole files are encoded or built, decoded here and by reference
// programs, and the samples are compared; the synthesis step is also checked on its own against a
// plain scalar sum. Comparisons count samples more than one unit apart instead of asking for
// equality, because decoders may round differently. For encoded files the outputs are first lined
// up by whole frames, since a reference may lose its start. The synthesis check and the undamaged
// part of the bad-checksum check are stricter and demand identical samples.
struct Comparison {
    size_t samples = 0;
    size_t beyond_one_lsb = 0;
};

Comparison compare_pcm(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t skip = 0)
{
    // Both buffers are read from the same index, up to the shorter one's end, so callers check the
    // sizes or the sample count themselves. A skip past the end gives zero samples.
    Comparison c;
    size_t n = std::min(a.size(), b.size());
    for (size_t i = skip; i < n; ++i) {
        ++c.samples;
        // Widened to int first: 32767 against -32768 differs by 65535, which 16 bits cannot hold.
        if (std::abs(int(a[i]) - int(b[i])) > 1) ++c.beyond_one_lsb;
    }
    return c;
}

// ffmpeg skips a first frame it takes for junk in some files; line the outputs up by whole
// frames and leave out the frame whose filter history differs.
Comparison compare_with_offset(const std::vector<int16_t>& ours, const std::vector<int16_t>& ref, size_t frame)
{
    Comparison best = compare_pcm(ours, ref);
    for (size_t shift = frame; shift <= 2 * frame && shift < ours.size(); shift += frame) {
        std::vector<int16_t> tail(ours.begin() + long(shift), ours.end());
        Comparison c = compare_pcm(tail, ref, frame);
        // Compares the two error rates by cross-multiplying, which avoids dividing by zero. With
        // 500 of 1000 bad so far and 1 of 900 now, 1 * 1000 < 500 * 900 and the shift wins. An
        // empty comparison gives 0 < 0 and can't win.
        if (c.beyond_one_lsb * best.samples < best.beyond_one_lsb * c.samples) best = c;
    }
    return best;
}

struct EncodeCase {
    const char* name;
    int rate;
    int channels;
    std::vector<std::string> encoder; // after the input arguments; "OUT" is replaced
    bool twolame;
};

class DecoderMatchesReference : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(DecoderMatchesReference, WithinOneLsb)
{
    const EncodeCase& c = GetParam();
    TempDir dir;
    ASSERT_TRUE(make_test_signal(dir.path(), "in.raw", c.rate, c.channels, 2.0));
    std::vector<std::string> argv;
    if (c.twolame)
        argv = {"/usr/bin/twolame", "--quiet", "-r", "-s", std::to_string(c.rate), "-N", std::to_string(c.channels)};
    else
        argv = {"/usr/bin/ffmpeg",          "-v", "error", "-y", "-f", "s16le", "-ar", std::to_string(c.rate), "-ac",
                std::to_string(c.channels), "-i"};
    // The input name must come right here: it completes ffmpeg's "-i", and the encoder's own
    // options follow it, before the output name.
    argv.push_back("in.raw");
    for (const auto& a : c.encoder) argv.push_back(a);
    argv.push_back("t.mp2");
    ProcessResult enc = run_process(argv, dir.path());
    ASSERT_EQ(enc.exit_code, 0) << enc.output;

    std::vector<int16_t> ours;
    int rate = 0, channels = 0;
    ASSERT_TRUE(decode_file(dir.file("t.mp2"), ours, rate, channels));
    EXPECT_EQ(rate, c.rate);
    EXPECT_EQ(channels, c.channels);
    ASSERT_GT(ours.size(), size_t(c.rate));

    std::vector<int16_t> mpg123 = reference_decode_mpg123(dir.path(), "t.mp2");
    std::vector<int16_t> ffmpeg = reference_decode_ffmpeg(dir.path(), "t.mp2", c.channels);
    EXPECT_EQ(mpg123.size(), ours.size());
    for (const auto* ref : {&mpg123, &ffmpeg}) {
        // A Layer II frame holds 1152 samples per channel, and the buffers are interleaved, so a
        // stereo frame is 2304 values.
        Comparison cmp = compare_with_offset(ours, *ref, size_t(1152 * c.channels));
        // Without this floor a nearly empty reference would pass the next check, because zero bad
        // samples of zero is within its limit.
        ASSERT_GT(cmp.samples, ours.size() * 9 / 10);
        // Allows one sample in a thousand to be further off: 176 of 176400 pass, 177 do not.
        EXPECT_LE(cmp.beyond_one_lsb * 1000, cmp.samples)
            << (ref == &mpg123 ? "mpg123" : "ffmpeg") << ": " << cmp.beyond_one_lsb << " of " << cmp.samples;
    }
}

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores. The last field picks the encoder, and the options before it must suit that
// program.
INSTANTIATE_TEST_SUITE_P(
    Layer2, DecoderMatchesReference,
    ::testing::Values(
        EncodeCase{"stereo44k", 44100, 2, {"-m", "s"}, true},
        EncodeCase{"joint44k", 44100, 2, {"-m", "j", "-b", "128"}, true},
        EncodeCase{"mono44k", 44100, 1, {"-m", "m"}, true}, EncodeCase{"stereo48k", 48000, 2, {"-m", "s"}, true},
        EncodeCase{"dual32k", 32000, 2, {"-m", "d"}, true}, EncodeCase{"crc44k", 44100, 2, {"-p", "-m", "j"}, true},
        EncodeCase{"lowrate48kmono", 48000, 1, {"-b", "32"}, true},
        EncodeCase{"lowrate32kstereo", 32000, 2, {"-b", "64"}, true},
        EncodeCase{"high32k", 32000, 2, {"-b", "384"}, true}, EncodeCase{"lsf22k", 22050, 2, {"-m", "j"}, true},
        EncodeCase{"lsf24kmono", 24000, 1, {"-m", "m"}, true},
        EncodeCase{"lsf16kcrc", 16000, 2, {"-p", "-m", "s"}, true},
        EncodeCase{"ffmpeg44k", 44100, 2, {"-c:a", "mp2", "-b:a", "192k", "-f", "mp2"}, false},
        EncodeCase{"ffmpeg32kmono", 32000, 1, {"-c:a", "mp2", "-b:a", "64k", "-f", "mp2"}, false},
        EncodeCase{"ffmpeg22k", 22050, 2, {"-c:a", "mp2", "-b:a", "96k", "-f", "mp2"}, false}),
    [](const ::testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

// Layer I: no Debian encoder writes it, so random but valid frames are built here and the
// reference decoders judge them.
TEST(Layer1, RandomFramesMatchReference)
{
    struct Case {
        int mode;
        int mode_extension;
        bool crc;
        int frequency;
    };
    const Case cases[] = {{0, 0, false, 0}, {1, 1, true, 1}, {3, 0, false, 2}, {2, 0, true, 0}, {1, 3, false, 0}};
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<uint8_t> file;
        // The five cases start from different seeds (12345, 12353, 12366, 12359 and 12355), and a
        // failure can be repeated because they are fixed.
        uint32_t seed = 12345u + unsigned(c.mode * 7 + c.mode_extension);
        for (int f = 0; f < 40; ++f) append_layer1_frame(file, c.mode, c.mode_extension, c.crc, c.frequency, seed);
        write_file(dir.file("l1.mp1"), std::string(file.begin(), file.end()));
        std::vector<int16_t> ours;
        int rate = 0, channels = 0;
        ASSERT_TRUE(decode_file(dir.file("l1.mp1"), ours, rate, channels));
        int expected_channels = c.mode == 3 ? 1 : 2;
        EXPECT_EQ(channels, expected_channels);
        EXPECT_EQ(ours.size(), size_t(40 * 384 * expected_channels));
        std::vector<int16_t> ref = reference_decode_mpg123(dir.path(), "l1.mp1");
        Comparison cmp = compare_pcm(ours, ref);
        EXPECT_EQ(ref.size(), ours.size());
        EXPECT_LE(cmp.beyond_one_lsb * 1000, cmp.samples) << "mode " << c.mode << ": " << cmp.beyond_one_lsb;
    }
}

TEST(Layer2, BadChecksumDropsOnlyItsFrame)
{
    TempDir dir;
    ASSERT_TRUE(make_test_signal(dir.path(), "in.raw", 44100, 2, 1.0));
    ProcessResult enc = run_process(
        {"/usr/bin/twolame", "--quiet", "-p", "-r", "-s", "44100", "-N", "2", "-b", "192", "in.raw", "t.mp2"},
        dir.path());
    ASSERT_EQ(enc.exit_code, 0) << enc.output;
    std::string bytes = read_file(dir.file("t.mp2"));
    std::vector<size_t> frames = frame_offsets(bytes);
    // The tail comparison below starts at the eighth frame of the good output, so the file must
    // reach well past it.
    ASSERT_GT(frames.size(), 10u);
    std::vector<int16_t> good, bad;
    int rate, channels;
    ASSERT_TRUE(decode_file(dir.file("t.mp2"), good, rate, channels));
    // The checksum follows the four header bytes. The header itself stays intact, so the frame is
    // still found and fails only on its checksum.
    bytes[frames[4] + 4] ^= 0x01; // the stored checksum of the fifth frame
    write_file(dir.file("bad.mp2"), bytes);
    ASSERT_TRUE(decode_file(dir.file("bad.mp2"), bad, rate, channels));
    const size_t frame = 1152 * 2;
    // Must stop the test on failure, since the iterators below rely on exactly one frame of 2304
    // values being gone.
    ASSERT_EQ(bad.size() + frame, good.size());
    EXPECT_TRUE(std::equal(bad.begin(), bad.begin() + long(4 * frame), good.begin()));
    // After the dropped frame the filter history differs for one granule window only.
    Comparison tail = compare_pcm(std::vector<int16_t>(bad.begin() + long(6 * frame), bad.end()),
                                  std::vector<int16_t>(good.begin() + long(7 * frame), good.end()));
    // With one frame gone, frame 6 of the bad output is frame 7 of the good one, counted from 0.
    // The two frames straight after the gap are left out.
    EXPECT_EQ(tail.beyond_one_lsb, 0u);
}

// The synthesis output from the filter's history, one product at a time in the order the
// lanes add them; every path must give exactly these samples.
std::vector<int16_t> scalar_synthesis(const Mp2PolyphaseFilter& f)
{
    std::vector<int16_t> pcm(32);
    for (int j = 0; j < 32; ++j) {
        float acc = 0;
        for (int i = 0; i < 8; ++i) {
            // The history is a ring of 16 slots, hence the mask: with newest at 14, step i = 1
            // reads slots 0 and 1. Even steps use a slot's first 32 values, odd steps its last 32.
            const float* a = f.history[(f.newest + 2 * i) & 15];
            const float* b = f.history[(f.newest + 2 * i + 1) & 15] + 32;
            // The two products are added separately because float sums depend on their order. The
            // indices run through all 512 window values, the last being 64 * 7 + 32 + 31 = 511.
            acc = acc + f.window[64 * i + j] * a[j];
            acc = acc + f.window[64 * i + 32 + j] * b[j];
        }
        // Clamped before the conversion, as a float out of int16 range must not be cast. The cast
        // then cuts toward zero: 1.9 becomes 1 and -1.9 becomes -1.
        acc = std::min(acc, 32767.0f);
        acc = std::max(acc, -32768.0f);
        pcm[size_t(j)] = int16_t(int(acc));
    }
    return pcm;
}

TEST(Synthesis, EveryPathGivesTheSameSamples)
{
    // The portable path goes first, so its output is the one the last loop compares the others
    // with.
    std::vector<Mp2SynthesisPath> paths = {Mp2SynthesisPath::portable};
    if (mp2_synthesis_path_available(Mp2SynthesisPath::avx2))
        paths.push_back(Mp2SynthesisPath::avx2);
    else
        std::printf("this processor has no AVX2: only the portable path is checked\n");
    std::vector<std::vector<int16_t>> outputs;
    for (Mp2SynthesisPath path : paths) {
        // A fresh filter and the same seed for each path give them identical input from an
        // identical start.
        Mp2PolyphaseFilter filter(0, 32768.0f);
        Mp2SampleOutput out(1);
        std::vector<int16_t> all;
        uint32_t seed = 99;
        for (int granule = 0; granule < 400; ++granule) {
            // Quiet, loud and clipping granules, so the clip and the truncation are covered.
            float level = granule % 3 == 0 ? 0.01f : granule % 3 == 1 ? 0.7f : 4.0f;
            for (float& s : filter.samples) {
                seed = seed * 1103515245u + 12345u;
                // Maps 16 bits of the seed to -1 up to just below 1, then scales: 0 gives -level,
                // 32768 gives 0.
                s = level * (float(int((seed >> 8) & 0xFFFF)) / 32768.0f - 1.0f);
            }
            out.reset();
            polyphase_run_granule(filter, out, path);
            std::vector<int16_t> got(out.buffer, out.buffer + 32);
            // Compared straight after the run, while the filter's history and newest slot are
            // still those this granule was made from.
            ASSERT_EQ(got, scalar_synthesis(filter)) << "path " << int(path) << ", granule " << granule;
            all.insert(all.end(), got.begin(), got.end());
        }
        outputs.push_back(all);
    }
    for (size_t p = 1; p < outputs.size(); ++p) EXPECT_EQ(outputs[p], outputs[0]);
}

} // namespace
