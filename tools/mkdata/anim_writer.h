// Our own writer of "WexelAni" palette animations: frames of colour numbers are coded as
// differences against the previous frame (skip, fill and literal runs), optionally packed
// with LZSS. Used by mkdata for the sample animation and by the player's tests.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace animwriter {

using Palette = std::array<uint8_t, 768>;

struct Frame {
    std::vector<uint8_t> pixels; // width x height colour numbers
    bool new_palette = false;    // a palette chunk precedes the frame
    Palette palette{};
};

struct Options {
    bool codes256 = true;    // the 256-code run set, else the 128-code one
    bool lzss = false;       // frames carry LZSS-packed data
    bool store_only = false; // with lzss: write every frame stored (packed length 0xFFFF)
};

inline void put16(std::vector<uint8_t>& out, int v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// Run codes of `now` against `before` (equal pixels are skipped).
inline std::vector<uint8_t> encode_runs(const std::vector<uint8_t>& before, const std::vector<uint8_t>& now,
                                        bool codes256)
{
    std::vector<uint8_t> out;
    size_t n = now.size(), i = 0;
    while (i < n) {
        size_t j = i;
        while (j < n && now[j] == before[j] && j - i < 0xFFFF) ++j;
        if (j > i) {
            size_t run = j - i;
            if (run <= 0x3F)
                out.push_back(static_cast<uint8_t>(0x80 | run));
            else {
                out.push_back(0x80);
                put16(out, static_cast<int>(run));
            }
            i = j;
            continue;
        }
        j = i;
        while (j < n && now[j] == now[i] && j - i < 0xFFFF) ++j;
        size_t same = j - i;
        if (same >= 3 || !codes256) {
            if (!codes256 && same < 2 && now[i] < 0x80) {
                out.push_back(now[i]); // one pixel, the code is the colour
                ++i;
                continue;
            }
            if (same <= 0x3F)
                out.push_back(static_cast<uint8_t>(0xC0 | same));
            else {
                out.push_back(0xC0);
                put16(out, static_cast<int>(same));
            }
            out.push_back(now[i]);
            i = j;
            continue;
        }
        // Literal colours until a repeat of three or an unchanged pixel.
        j = i;
        while (j < n && now[j] != before[j] && !(j + 2 < n && now[j] == now[j + 1] && now[j] == now[j + 2]) &&
               j - i < 0xFFFF)
            ++j;
        size_t count = std::max<size_t>(j - i, 1);
        if (count <= 0x7F)
            out.push_back(static_cast<uint8_t>(count));
        else {
            out.push_back(0x00);
            put16(out, static_cast<int>(count));
        }
        out.insert(out.end(), now.begin() + static_cast<long>(i), now.begin() + static_cast<long>(i + count));
        i += count;
    }
    return out;
}

// LZSS with the player's window (4096 bytes of zeros, writing from 4078). Matches never
// overlap the bytes they write, so the search reads the window as it stands.
inline std::vector<uint8_t> pack_lzss(const std::vector<uint8_t>& in)
{
    std::vector<uint8_t> window(4096, 0), out;
    int w = 4078;
    size_t i = 0;
    while (i < in.size()) {
        size_t flags_at = out.size();
        out.push_back(0);
        for (int bit = 0; bit < 8 && i < in.size(); ++bit) {
            int best_len = 0, best_pos = 0;
            size_t max_len = std::min<size_t>(18, in.size() - i);
            for (int p = 0; p < 4096 && max_len >= 3; ++p) {
                int dist = (w - p) & 4095; // bytes between the source and the write position
                if (dist != 0 && static_cast<size_t>(dist) < max_len) continue;
                if (dist == 0) continue;
                int len = 0;
                while (static_cast<size_t>(len) < max_len && window[(p + len) & 4095] == in[i + len]) ++len;
                if (len > best_len) best_len = len, best_pos = p;
            }
            if (best_len >= 3) {
                out.push_back(static_cast<uint8_t>(best_pos & 0xFF));
                out.push_back(static_cast<uint8_t>(((best_pos >> 4) & 0xF0) | (best_len - 3)));
                for (int k = 0; k < best_len; ++k) {
                    window[w] = in[i + k];
                    w = (w + 1) & 4095;
                }
                i += static_cast<size_t>(best_len);
            } else {
                out[flags_at] |= static_cast<uint8_t>(1 << bit);
                out.push_back(in[i]);
                window[w] = in[i++];
                w = (w + 1) & 4095;
            }
        }
    }
    return out;
}

inline void put_palette(std::vector<uint8_t>& out, const Palette& palette)
{
    out.insert(out.end(), {'P', 'a', 'l', ' '});
    out.insert(out.end(), palette.begin(), palette.end());
}

// The whole file. The first palette is the file's own; frames may bring new ones.
inline std::vector<uint8_t> write_anim(int width, int height, const Palette& palette, const std::vector<Frame>& frames,
                                       const Options& opt)
{
    std::vector<uint8_t> out = {'W', 'e', 'x', 'e', 'l', 'A', 'n', 'i', '2'};
    int flags = (opt.codes256 ? 1 << 2 : 0) | (opt.lzss ? 1 << 5 : 0);
    put16(out, flags);
    put16(out, static_cast<int>(frames.size()));
    put16(out, width);
    put16(out, height);
    put16(out, 0);
    put_palette(out, palette);
    std::vector<uint8_t> before(static_cast<size_t>(width) * height, 0);
    for (size_t f = 0; f < frames.size(); ++f) {
        const Frame& frame = frames[f];
        if (frame.new_palette) put_palette(out, frame.palette);
        // Coded whole: the first frame of every pass (nothing stands before it on a rewind), and
        // a frame with a new palette (skipped pixels keep the old palette's values).
        if (f == 0 || frame.new_palette)
            for (size_t i = 0; i < before.size(); ++i) before[i] = static_cast<uint8_t>(frame.pixels[i] ^ 0xFF);
        std::vector<uint8_t> runs = encode_runs(before, frame.pixels, opt.codes256);
        if (runs.size() > 65528) throw std::length_error("animation frame too large for one chunk");
        out.insert(out.end(), {'D', 'a', 't', 'a'});
        put16(out, static_cast<int>(runs.size()));
        std::vector<uint8_t> packed = opt.lzss && !opt.store_only ? pack_lzss(runs) : std::vector<uint8_t>();
        bool stored = opt.lzss && (opt.store_only || packed.size() >= runs.size());
        if (!opt.lzss) {
            put16(out, 0);
            put16(out, 0);
            out.insert(out.end(), runs.begin(), runs.end());
        } else if (stored) {
            put16(out, 0xFFFF);
            put16(out, 0);
            out.insert(out.end(), runs.begin(), runs.end());
            put16(out, 0);
        } else {
            put16(out, static_cast<int>(packed.size()));
            put16(out, 0);
            put16(out, 0);
            out.insert(out.end(), packed.begin(), packed.end());
        }
        before = frame.pixels;
    }
    return out;
}

} // namespace animwriter
