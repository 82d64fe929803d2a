// MPEG audio subband decoding (Layers I and II) and the polyphase synthesis filter.
// The hot loops of the decoder gain from the fuller optimisation (no change to the arithmetic).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif
#include "audio/mp2.h"
#include "platform/compiler.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// First half of the synthesis window D in units of 2^-16; the rest mirrors it and every
// block of 64 alternates in sign.
const int window_base[257] = {
    0,     -1,    -1,    -1,    -1,    -1,    -1,    -2,    -2,    -2,    -2,    -3,    -3,    -4,    -4,    -5,
    -5,    -6,    -7,    -7,    -8,    -9,    -10,   -11,   -13,   -14,   -16,   -17,   -19,   -21,   -24,   -26,
    -29,   -31,   -35,   -38,   -41,   -45,   -49,   -53,   -58,   -63,   -68,   -73,   -79,   -85,   -91,   -97,
    -104,  -111,  -117,  -125,  -132,  -139,  -147,  -154,  -161,  -169,  -176,  -183,  -190,  -196,  -202,  -208,
    -213,  -218,  -222,  -225,  -227,  -228,  -228,  -227,  -224,  -221,  -215,  -208,  -200,  -189,  -177,  -163,
    -146,  -127,  -106,  -83,   -57,   -29,   2,     36,    72,    111,   153,   197,   244,   294,   347,   401,
    459,   519,   581,   645,   711,   779,   848,   919,   991,   1064,  1137,  1210,  1283,  1356,  1428,  1498,
    1567,  1634,  1698,  1759,  1817,  1870,  1919,  1962,  2001,  2032,  2057,  2075,  2085,  2087,  2080,  2063,
    2037,  2000,  1952,  1893,  1822,  1739,  1644,  1535,  1414,  1280,  1131,  970,   794,   605,   402,   185,
    -45,   -288,  -545,  -814,  -1095, -1388, -1692, -2006, -2330, -2663, -3004, -3351, -3705, -4063, -4425, -4788,
    -5153, -5517, -5879, -6237, -6589, -6935, -7271, -7597, -7910, -8209, -8491, -8755, -8998, -9219, -9416, -9585,
    -9727, -9838, -9916, -9959, -9966, -9935, -9863, -9750, -9592, -9389, -9139, -8840, -8492, -8092, -7640, -7134,
    -6574, -5959, -5288, -4561, -3776, -2935, -2037, -1082, -70,   998,   2122,  3300,  4533,  5818,  7154,  8540,
    9975,  11455, 12980, 14548, 16155, 17799, 19478, 21189, 22929, 24694, 26482, 28289, 30112, 31947, 33791, 35640,
    37489, 39336, 41176, 43006, 44821, 46617, 48390, 50137, 51853, 53534, 55178, 56778, 58333, 59838, 61289, 62684,
    64019, 65290, 66494, 67629, 68692, 69679, 70590, 71420, 72169, 72835, 73415, 73908, 74313, 74630, 74856, 74992,
    75038};

// Lookup tables shared by the decoders and the filter. A filter copies the window in its
// constructor, so filters have to be built after these tables are filled.
struct Constants {
    float dct[32];         // 1/(2 cos(k pi/64)), k = 1..31
    float scalefactor[64]; // 2^(1 - i/3); index 63 silences
    float window[512];     // D
    Constants()
    {
        // One table serves every size of the transform: size N needs angles (2k + 1) pi / (2N),
        // which are entries (2k + 1)(32 / N) here. Size 32 reads the odd entries 1 to 31 and size
        // 2 reads entry 16. Entry 0 is not read, because the index is at least 1.
        for (int k = 1; k < 32; ++k) dct[k] = float(1.0 / (2.0 * std::cos(k * M_PI / 64.0)));
        dct[0] = 0;
        // Three steps halve the factor: index 0 gives 2.0, index 3 gives 1.0 and index 6 gives
        // 0.5.
        for (int i = 0; i < 63; ++i) scalefactor[i] = float(std::exp2(1.0 - i / 3.0));
        scalefactor[63] = 0;
        for (int i = 0; i < 512; ++i) {
            // Indices above 256 fold back into the stored half: i = 300 reads entry 212, and 300 /
            // 64 = 4 is even, so its sign stays.
            int base = window_base[i <= 256 ? i : 512 - i];
            double d = base / 65536.0;
            window[i] = float((i / 64) % 2 ? -d : d);
        }
    }
};
// Computed once at program start.
const Constants g_constants;
inline const Constants& constants() { return g_constants; }

// Lee's fast DCT-II: out[m] = sum_k in[k] cos(m (2k + 1) pi / (2N)).
template <int N>
OT2_ALWAYS_INLINE void fast_dct(const float* in, float* out, const float* c)
{
    // Sums of mirrored inputs go to a half-size transform that yields the even outputs; weighted
    // differences go to another that yields the odd ones. N has to be a power of two no larger
    // than 32, or the table index 32 / N breaks. For N = 2 and inputs 3 and 1, a is 4 and b is 2 x
    // 0.7071 = 1.414, which are the two outputs.
    float a[N / 2], b[N / 2], A[N / 2], B[N / 2];
    for (int k = 0; k < N / 2; ++k) {
        a[k] = in[k] + in[N - 1 - k];
        b[k] = (in[k] - in[N - 1 - k]) * c[(2 * k + 1) * (32 / N)];
    }
    fast_dct<N / 2>(a, A, c);
    fast_dct<N / 2>(b, B, c);
    for (int m = 0; m < N / 2; ++m) out[2 * m] = A[m];
    // An odd output is the sum of two neighbouring half-size results. The last one has no upper
    // neighbour, since that term would be a cosine of odd multiples of pi / 2, which is zero; it
    // is therefore copied alone below.
    for (int m = 0; m < N / 2 - 1; ++m) out[2 * m + 1] = B[m] + B[m + 1];
    out[N - 1] = B[N / 2 - 1];
}
// Ends the recursion: a transform of one value is the value itself.
template <>
OT2_ALWAYS_INLINE void fast_dct<1>(const float* in, float* out, const float*)
{
    out[0] = in[0];
}

// ---- quantisation classes ----

struct QuantClass {
    int steps;    // 0: no samples
    int bits;     // bits of one code (of a group for the grouped classes)
    bool grouped; // 3, 5 and 9 steps: one code carries three values
};

// Builds the class for a number of quantisation steps. A grouped code packs three values in base
// `steps`, so its width must hold steps cubed: 27 fits in 5 bits, 125 in 7 and 729 in 10.
QuantClass quant_class(int steps)
{
    switch (steps) {
    case 0: return {0, 0, false};
    case 3: return {3, 5, true};
    case 5: return {5, 7, true};
    case 9: return {9, 10, true};
    default: {
        // The narrowest field whose largest value reaches `steps`: 7 steps take 3 bits and 65535
        // steps take 16.
        int bits = 0;
        while ((1 << bits) - 1 < steps) ++bits;
        return {steps, bits, false};
    }
    }
}

// Requantised value of one code (or one degrouped value) of a class: (2c - steps + 1) / steps.
inline float requantise(int steps, int code) { return float((2.0 * code - steps + 1) / steps); }

// Requantised triples indexed by group code. The size fits the widest code, 10 bits; the tables
// for 3 and 5 steps fill just their first 32 and 128 rows.
struct Degroup {
    float values[1024][3];
};
struct DegroupTables {
    Degroup t3, t5, t9;
    DegroupTables()
    {
        fill(t3, 3, 32);
        fill(t5, 5, 128);
        fill(t9, 9, 1024);
    }
    static void fill(Degroup& d, int steps, int codes)
    {
        // Every code that fits the field gets a row, including those beyond steps cubed, so a
        // damaged stream still indexes a filled row. The lowest digit is the first sample: code 14
        // with 3 steps splits into digits 2, 1, 1 and gives 2/3, 0, 0.
        for (int c = 0; c < codes; ++c) {
            int v = c;
            for (int s = 0; s < 3; ++s) {
                d.values[c][s] = requantise(steps, v % steps);
                v /= steps;
            }
        }
    }
    // Anything but 3 or 5 selects the 9-step table, so the caller must check `grouped` first.
    const Degroup& of(int steps) const { return steps == 3 ? t3 : steps == 5 ? t5 : t9; }
};
const DegroupTables g_degroup;
inline const DegroupTables& degroup_tables() { return g_degroup; }

// Layer II allocation tables: per subband the field width and the class of each value.
struct AllocationRow {
    // The bitstream field of `nbal` bits indexes `classes` directly, so a row needs 2^nbal entries
    // in stream order. Each list starts with 0, which makes an allocation of 0 mean that the
    // subband carries nothing.
    int nbal;
    QuantClass classes[16];
    AllocationRow(int n, std::initializer_list<int> steps) : nbal(n)
    {
        int i = 0;
        for (int st : steps) classes[i++] = quant_class(st);
        for (; i < 16; ++i) classes[i] = quant_class(0);
    }
};
// The same field value means different classes in different rows: value 4 is 31 steps in 5-bit
// codes here, but 9 steps in 10-bit groups in `row_a1`.
const AllocationRow row_a0(4, {0, 3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767, 65535});
const AllocationRow row_a1(4, {0, 3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 65535});
const AllocationRow row_a2(3, {0, 3, 5, 7, 9, 15, 31, 65535});
const AllocationRow row_a3(2, {0, 3, 5, 65535});
const AllocationRow row_c0(4, {0, 3, 5, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767});
const AllocationRow row_c1(3, {0, 3, 5, 9, 15, 31, 63, 127});
const AllocationRow row_l0(4, {0, 3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383});
const AllocationRow row_l1(3, {0, 3, 5, 9, 15, 31, 63, 127});
const AllocationRow row_l2(2, {0, 3, 5, 9});

// Chooses the row for a subband. Higher subbands get narrower fields, so picking a wrong row
// misplaces all reads that follow. Version 0 is tested first and uses its own rows whatever the
// subband count.
const AllocationRow& allocation_row(const Mp2FrameHeader& h, int sb)
{
    if (h.version == 0) return sb < 4 ? row_l0 : sb < 11 ? row_l1 : row_l2;
    if (h.subbands <= 12) return sb < 2 ? row_c0 : row_c1;
    return sb < 3 ? row_a0 : sb < 11 ? row_a1 : sb < 23 ? row_a2 : row_a3;
}

struct Layer2Side {
    // The struct is not initialised when a frame starts. For a subband whose class has 0 steps,
    // the scfsi, mul, add and values entries stay unset, so each use of them has to test `steps`
    // first.
    QuantClass q[2][32];
    int scfsi[2][32];
    // A sample is raw x mul + add: raw is the code, or the degrouped value of the grouped
    // classes; mul and add fold the requantisation and the scale factor of the third.
    float mul[2][3][32];
    float add[2][3][32];
    float values[2][3][32];
};

// Reads a field and feeds it to the checksum when the frame has one. Checksummed fields must go
// through here, in stream order, because the register depends on the order of the bits.
inline unsigned read_fed(Mp2BitReader& r, int bits, Mp2Crc* crc)
{
    unsigned v = get_bits(r, bits);
    if (crc) crc16_update(*crc, v, bits);
    return v;
}

// The checksum of a protected frame; false (and the register reset) on a mismatch.
bool checksum_matches(Mp2StreamDecoder& d)
{
    if (!d.crc_to_check) return true;
    bool ok = d.crc_to_check->reg == d.header->checksum;
    // The register returns to its start value on either result, so the next frame begins with a
    // fresh checksum.
    d.crc_to_check->reg = 0xFFFF;
    return ok;
}

void run_filters(Mp2StreamDecoder& d)
{
    // Turns the subband samples waiting in the filters into 32 output samples per channel. Both
    // channels have to be filled before the call, since each filter clears its input afterwards.
    // The second filter is skipped when one channel is selected or when it does not exist.
    polyphase_run_granule(*d.filter0, *d.output);
    if (d.which_channels == 0 && d.filter1) polyphase_run_granule(*d.filter1, *d.output);
}

} // namespace

// ---- synthesis ----

Mp2PolyphaseFilter::Mp2PolyphaseFilter(int channel_, float scale_) : channel(channel_), scale(scale_)
{
    // With an empty history the first blocks build up from silence instead of from stale memory.
    std::memset(history, 0, sizeof history);
    const Constants& c = constants();
    // The scale is folded into this private copy of the window, so the synthesis loop needs no
    // extra multiplication; changing `scale` later has no effect on it.
    for (int i = 0; i < 512; ++i) window[i] = c.window[i] * scale;
}

namespace {

// The window sums run in eight lanes; each lane adds its products in the same order on
// every path, so every machine gets the same samples.
OT2_ALWAYS_INLINE void run_granule(Mp2PolyphaseFilter& f, Mp2SampleOutput& out)
{
    float x[32];
    fast_dct<32>(f.samples, x, constants().dct);
    // The ring of 16 blocks is filled backwards, so slot + n is the block from n calls ago. The
    // mask wraps both ways: from slot 0 the next one is -1 & 15 = 15.
    int slot = (f.newest - 1) & 15;
    f.newest = slot;
    float* v = f.history[slot];
    // The 64 values of the synthesis matrix follow from 32 cosine sums by symmetry. Value i needs
    // the sum for frequency 16 + i: frequency 32 is always zero, and those above it mirror with a
    // changed sign, so v[20] is -x[28].
    for (int i = 0; i < 16; ++i) v[i] = x[i + 16];
    v[16] = 0;
    for (int i = 17; i < 48; ++i) v[i] = -x[48 - i];
    for (int i = 48; i < 64; ++i) v[i] = -x[i - 48];

    // Sixteen products per output sample, summed in the standard's order.
    typedef float lanes OT2_VECTOR_SIZE(32);
    const float* va[8];
    const float* vb[8];
    for (int i = 0; i < 8; ++i) {
        // Blocks of even age supply their first 32 values and blocks of odd age their last 32,
        // matching the alternating halves of each 64 window entries.
        va[i] = f.history[(slot + 2 * i) & 15];
        vb[i] = f.history[(slot + 2 * i + 1) & 15] + 32;
    }
    lanes sum[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        // One pass computes outputs 8k to 8k + 7, with a lane for each output.
        lanes acc = {};
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            const float* da = f.window + 64 * i + 8 * k;
            lanes d0, v0, d1, v1;
            // Copying through memcpy makes the loads valid for any alignment; dereferencing a
            // vector pointer would demand 32-byte alignment.
            std::memcpy(&d0, da, sizeof d0);
            std::memcpy(&v0, va[i] + 8 * k, sizeof v0);
            std::memcpy(&d1, da + 32, sizeof d1);
            std::memcpy(&v1, vb[i] + 8 * k, sizeof v1);
            // The two additions stay separate and in this order. Regrouping them would change the
            // float rounding and so the samples.
            acc = acc + d0 * v0;
            acc = acc + d1 * v1;
        }
        sum[k] = acc;
    }
    // Clip, then truncate toward zero.
    typedef int ilanes OT2_VECTOR_SIZE(32);
    // Clipping has to come before the conversion, as an out-of-range float has no defined integer
    // value and a narrowed integer would wrap. A sum of 40000 becomes 32767, and -3.9 becomes -3.
    const lanes top = lanes{} + 32767.0f;
    const lanes bottom = lanes{} - 32768.0f;
    int pcm[32];
    for (int k = 0; k < 4; ++k) {
        lanes v = sum[k];
        v = v > top ? top : v;
        v = v < bottom ? bottom : v;
        ilanes n = __builtin_convertvector(v, ilanes);
        std::memcpy(pcm + 8 * k, &n, sizeof n);
    }
    // Channels are interleaved: each has its own write pointer and steps over the others by
    // `channels`. The buffer needs room for 32 more samples per channel, as nothing here checks
    // its end.
    int16_t* dst = out.write[f.channel];
    int stride = out.channels;
    for (int j = 0; j < 32; ++j) dst[j * stride] = int16_t(pcm[j]);
    out.write[f.channel] = dst + 32 * stride;
    // The decoders write just the subbands that carry data, so the others depend on being zero
    // here.
    std::memset(f.samples, 0, sizeof f.samples);
}

// The shared body is inlined and compiled for AVX2 in this wrapper. The target leaves out fma on
// purpose of equal results: fused operations round once instead of twice and would give other
// samples than the portable path.
OT2_TARGET("avx2") void run_granule_avx2(Mp2PolyphaseFilter& f, Mp2SampleOutput& out) { run_granule(f, out); }

void run_granule_portable(Mp2PolyphaseFilter& f, Mp2SampleOutput& out) { run_granule(f, out); }

bool processor_has_avx2()
{
    // The processor is asked once and the answer kept, since this runs for each block of samples.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

} // namespace

bool mp2_synthesis_path_available(Mp2SynthesisPath path)
{
    return path == Mp2SynthesisPath::portable || processor_has_avx2();
}

void polyphase_run_granule(Mp2PolyphaseFilter& f, Mp2SampleOutput& out, Mp2SynthesisPath path)
{
    // Asking for AVX2 on a processor without it falls back to the portable path instead of hitting
    // an illegal instruction.
    if (path == Mp2SynthesisPath::avx2 && processor_has_avx2())
        run_granule_avx2(f, out);
    else
        run_granule_portable(f, out);
}

void polyphase_run_granule(Mp2PolyphaseFilter& f, Mp2SampleOutput& out)
{
    polyphase_run_granule(f, out, processor_has_avx2() ? Mp2SynthesisPath::avx2 : Mp2SynthesisPath::portable);
}

// ---- Layer I ----

bool decode_layer1_frame(Mp2StreamDecoder& d)
{
    Mp2BitReader& r = *d.reader;
    const Mp2FrameHeader& h = *d.header;
    // Mode 3 is a single channel. In mode 1 the subbands from the bound upwards share one set of
    // codes between both channels.
    const int channels = h.mode == 3 ? 1 : 2;
    const int bound = h.mode == 1 ? h.intensity_bound : 32;
    // Zeroing matters for mono: channel 1 is never read, yet the checks below look at both
    // channels.
    int alloc[2][32] = {};
    bool bad = false;
    for (int sb = 0; sb < 32; ++sb) {
        if (sb < bound) {
            for (int ch = 0; ch < channels; ++ch) alloc[ch][sb] = int(read_fed(r, 4, d.crc_to_check));
        } else {
            alloc[0][sb] = alloc[1][sb] = int(read_fed(r, 4, d.crc_to_check));
        }
        // 15 is a forbidden allocation. The loop carries on after finding it so that the checksum
        // still covers the whole allocation part.
        if (alloc[0][sb] == 15 || alloc[1][sb] == 15) bad = true;
    }
    // The checksum call stands first so that its register is reset even when the allocation is
    // bad. A rejected frame returns before any filter or output is touched.
    if (!checksum_matches(d) || bad) return false;

    const Constants& c = constants();
    float mul[2][32], add[2][32];
    for (int sb = 0; sb < 32; ++sb) {
        for (int ch = 0; ch < channels; ++ch) {
            if (!alloc[ch][sb]) continue;
            // Shared subbands still have a scale factor per channel, which keeps their stereo
            // balance.
            float sf = c.scalefactor[get_bits(r, 6)];
            // Allocation 3 means 4-bit codes and 15 steps. The factors become 2/15 and -14/15
            // times the scale, so code 7 gives exactly the middle, zero.
            int steps = (1 << (alloc[ch][sb] + 1)) - 1;
            mul[ch][sb] = float(2.0 / steps) * sf;
            add[ch][sb] = float(double(1 - steps) / steps) * sf;
        }
    }
    Mp2PolyphaseFilter* filters[2] = {d.filter0.get(), d.filter1.get()};
    // With one channel selected, channel 0 alone is decoded, into filter0. With both, filter1 must
    // exist for a two-channel frame because the loops write through it.
    const int decoded = d.which_channels == 0 ? channels : 1;
    // Twelve blocks of 32 samples make 384 samples per channel.
    for (int s = 0; s < 12; ++s) {
        for (int sb = 0; sb < 32; ++sb) {
            if (sb < bound) {
                for (int ch = 0; ch < channels; ++ch) {
                    if (!alloc[ch][sb]) continue;
                    // The code is read even for a channel that is not decoded, or the following
                    // reads would start at the wrong bit.
                    unsigned code = get_bits(r, alloc[ch][sb] + 1);
                    if (ch < decoded) filters[ch]->samples[sb] = float(int(code)) * mul[ch][sb] + add[ch][sb];
                }
            } else if (alloc[0][sb]) {
                unsigned code = get_bits(r, alloc[0][sb] + 1);
                for (int ch = 0; ch < decoded; ++ch)
                    filters[ch]->samples[sb] = float(int(code)) * mul[ch][sb] + add[ch][sb];
            }
        }
        run_filters(d);
    }
    return true;
}

// ---- Layer II ----

namespace {

// Three raw values of one read: degrouped values, or three codes.
inline void read_triple(Mp2BitReader& r, const QuantClass& q, float out[3])
{
    if (q.grouped) {
        // A group holds three values that are already requantised, so one read replaces three.
        const float* v = degroup_tables().of(q.steps).values[get_bits(r, q.bits)];
        out[0] = v[0];
        out[1] = v[1];
        out[2] = v[2];
    } else {
        for (int s = 0; s < 3; ++s) out[s] = float(int(get_bits(r, q.bits)));
    }
}

} // namespace

bool decode_layer2_frame(Mp2StreamDecoder& d)
{
    Mp2BitReader& r = *d.reader;
    const Mp2FrameHeader& h = *d.header;
    const int channels = h.mode == 3 ? 1 : 2;
    const int limit = h.subbands;
    const int bound = h.mode == 1 ? h.intensity_bound : limit;
    // Filled in stream order: allocations, then scale factor selections, then scale factors. The
    // samples come last.
    Layer2Side side;
    for (int sb = 0; sb < limit; ++sb) {
        const AllocationRow& row = allocation_row(h, sb);
        if (sb < bound) {
            for (int ch = 0; ch < channels; ++ch) side.q[ch][sb] = (row.classes[read_fed(r, row.nbal, d.crc_to_check)]);
        } else {
            side.q[0][sb] = side.q[1][sb] = (row.classes[read_fed(r, row.nbal, d.crc_to_check)]);
        }
    }
    // Selections follow all the allocations in the stream, and just the subbands with samples have
    // one. They are the last fields under the checksum; scale factors are read without it.
    for (int sb = 0; sb < limit; ++sb)
        for (int ch = 0; ch < channels; ++ch)
            if (side.q[ch][sb].steps) side.scfsi[ch][sb] = int(read_fed(r, 2, d.crc_to_check));
    if (!checksum_matches(d)) return false;

    const Constants& c = constants();
    for (int sb = 0; sb < limit; ++sb) {
        for (int ch = 0; ch < channels; ++ch) {
            if (!side.q[ch][sb].steps) continue;
            float third[3];
            // The selection says how the three thirds of the frame share scale factors: 0 sends
            // three, 1 shares the first between thirds 0 and 1, 2 sends one for all, and 3 shares
            // the second between thirds 1 and 2. Separate statements keep the reads in stream
            // order.
            switch (side.scfsi[ch][sb]) {
            case 0:
                third[0] = c.scalefactor[get_bits(r, 6)];
                third[1] = c.scalefactor[get_bits(r, 6)];
                third[2] = c.scalefactor[get_bits(r, 6)];
                break;
            case 1:
                third[0] = third[1] = c.scalefactor[get_bits(r, 6)];
                third[2] = c.scalefactor[get_bits(r, 6)];
                break;
            case 2: third[0] = third[1] = third[2] = c.scalefactor[get_bits(r, 6)]; break;
            default:
                third[0] = c.scalefactor[get_bits(r, 6)];
                third[1] = third[2] = c.scalefactor[get_bits(r, 6)];
                break;
            }
            const QuantClass& q = side.q[ch][sb];
            for (int t = 0; t < 3; ++t) {
                // Grouped values were requantised by the table and need just the scale factor.
                // Plain codes need both steps: with 7 steps, code 6 gives 12/7 - 6/7 = 6/7 of the
                // scale factor.
                if (q.grouped) {
                    side.mul[ch][t][sb] = third[t];
                    side.add[ch][t][sb] = 0.0f;
                } else {
                    side.mul[ch][t][sb] = float(2.0 * third[t] / q.steps);
                    side.add[ch][t][sb] = float(third[t] * (1.0 - q.steps) / q.steps);
                }
            }
        }
    }

    Mp2PolyphaseFilter* filters[2] = {d.filter0.get(), d.filter1.get()};
    const int decoded = d.which_channels == 0 ? channels : 1;
    // Twelve rounds of three samples per subband, 1152 samples per channel in total. Rounds 0 to 3
    // use the first third's scale factors, 4 to 7 the second's, 8 to 11 the last's.
    for (int gr = 0; gr < 12; ++gr) {
        const int t = gr / 4;
        for (int sb = 0; sb < limit; ++sb) {
            float v[3];
            if (sb < bound) {
                for (int ch = 0; ch < channels; ++ch) {
                    if (!side.q[ch][sb].steps) continue;
                    read_triple(r, side.q[ch][sb], v);
                    // The skip comes after the read, so the unused channel's bits are still
                    // consumed.
                    if (ch >= decoded) continue;
                    const float m = side.mul[ch][t][sb], a = side.add[ch][t][sb];
                    for (int s = 0; s < 3; ++s) side.values[ch][s][sb] = v[s] * m + a;
                }
            } else if (side.q[0][sb].steps) {
                // One triple serves both channels above the bound, each scaled by its own factors.
                read_triple(r, side.q[0][sb], v);
                for (int ch = 0; ch < decoded; ++ch) {
                    const float m = side.mul[ch][t][sb], a = side.add[ch][t][sb];
                    for (int s = 0; s < 3; ++s) side.values[ch][s][sb] = v[s] * m + a;
                }
            }
        }
        // The stream stores three successive samples per subband, while the filter wants one
        // sample from all subbands. So the triples are parked in `values` and handed over one time
        // step at a time.
        for (int s = 0; s < 3; ++s) {
            for (int ch = 0; ch < decoded; ++ch) {
                float* dst = filters[ch]->samples;
                for (int sb = 0; sb < limit; ++sb)
                    if (side.q[ch][sb].steps) dst[sb] = side.values[ch][s][sb];
            }
            run_filters(d);
        }
    }
    return true;
}
