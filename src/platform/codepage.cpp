#include "platform/codepage.h"

#include <cstdint>

namespace platform {
namespace {

// The cp1252 bytes 0x80..0x9F and the code points they stand for (0 = unused byte).
constexpr uint16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The cp1252 byte of a code point, or -1 when cp1252 has none.
int cp1252_byte(uint32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
    for (int k = 0; k < 32; ++k)
        if (kCp1252High[k] != 0 && kCp1252High[k] == cp) return 0x80 + k;
    return -1;
}

// The next UTF-8 sequence at `i`: its code point and length, or false when the bytes there are no
// well-formed sequence (a stray continuation byte, a cut or overlong sequence, a surrogate).
bool next_code_point(std::string_view s, size_t i, uint32_t& cp, size_t& len)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t least;
    if (c < 0x80) {
        cp = c, len = 1;
        return true;
    } else if ((c & 0xE0) == 0xC0) {
        cp = c & 0x1F, len = 2, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        cp = c & 0x0F, len = 3, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        cp = c & 0x07, len = 4, least = 0x10000;
    } else {
        return false;
    }
    if (i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (cc & 0x3F);
    }
    return cp >= least && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

} // namespace

std::string utf8_to_cp1252(std::string_view utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp;
        size_t len;
        if (!next_code_point(utf8, i, cp, len)) {
            // A sequence cut at the end of the text ends it; any other bad byte is skipped.
            const unsigned char c = static_cast<unsigned char>(utf8[i]);
            const size_t want = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
            if (want > 1 && i + want > utf8.size()) break;
            ++i;
            continue;
        }
        i += len;
        const int b = cp1252_byte(cp);
        if (b >= 0) out.push_back(static_cast<char>(b));
    }
    return out;
}

std::string network_text_to_cp1252(std::string_view text)
{
    bool wide = false;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp;
        size_t len;
        if (!next_code_point(text, i, cp, len)) return std::string(text);
        wide = wide || len > 1;
        i += len;
    }
    if (!wide) return std::string(text);
    std::string out;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp;
        size_t len;
        next_code_point(text, i, cp, len);
        i += len;
        const int b = cp1252_byte(cp);
        out.push_back(b >= 0 ? static_cast<char>(b) : '?');
    }
    return out;
}

} // namespace platform
