/*
 * Reads numbers, quoted strings and section headers from a text held whole in memory. The
 * tokenizer remembers only where the current line starts; the item reads scan from there with a
 * cursor of their own, so they consume nothing and can be repeated in any order. Skipping a line,
 * seeking a line and finding a section are what move it. A carriage return or a semicolon ends the
 * search for an item.
 */
#include "base/tokenizer.h"

#include "base/file.h"

#include <climits>
#include <cstring>

namespace {

constexpr int NUMBER_BUFFER = 32;

// Points and minus signs count anywhere in a run, and run_to_int decides how much of it is used:
// 3.7 gives 3, 1-2 gives 1, and a lone hyphen between words is a number of value 0.
bool is_number_char(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; }
bool ends_line(char c) { return c == '\r' || c == ';'; }

// Like the C library's atoi on a collected run: optional sign, then digits; stops at the
// first other character. Saturates instead of overflowing.
int run_to_int(const char* s)
{
    bool negative = false;
    if (*s == '-') {
        negative = true;
        ++s;
    }
    long long value = 0;
    while (*s >= '0' && *s <= '9') {
        // Digits are no longer added once the value has passed INT_MAX, so the long long cannot
        // overflow; the clamps below do the rest.
        if (value <= INT_MAX) value = value * 10 + (*s - '0');
        ++s;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// Finds number n of the current line and converts it.
bool read_number(const TextTokenizer& t, int n, int& out)
{
    if (!t.open) return false;
    const char* d = t.data.get();
    int p = t.position;
    auto skip_separators = [&] {
        while (p < t.length && !is_number_char(d[p]) && !ends_line(d[p])) ++p;
        return p < t.length && !ends_line(d[p]);
    };
    if (!skip_separators()) return false;
    // Each round steps over one whole number: with n = 2 on "10, 20, 30" the cursor ends on 30.
    for (int k = 0; k < n; ++k) {
        while (p < t.length && is_number_char(d[p])) ++p;
        if (!skip_separators()) return false;
    }
    char run[NUMBER_BUFFER];
    int used = 0;
    while (p < t.length && is_number_char(d[p])) {
        if (used < NUMBER_BUFFER - 1) run[used++] = d[p]; // an overlong number keeps its first 31 characters
        ++p;
    }
    run[used] = 0;
    out = run_to_int(run);
    return true;
}

} // namespace

bool tokenizer_open_bytes(TextTokenizer& t, const char* bytes, int length)
{
    // At least one byte is allocated, so data is not null while the tokenizer is open, even for an
    // empty file.
    t.data.reset(new char[length > 0 ? static_cast<size_t>(length) : 1]);
    if (length > 0) std::memcpy(t.data.get(), bytes, static_cast<size_t>(length));
    t.length = length > 0 ? length : 0;
    t.position = 0;
    t.line = 0;
    t.open = true;
    return true;
}

bool tokenizer_open(TextTokenizer& t, std::string_view path)
{
    DataFile fd;
    datafile_open(fd, path);
    // The bytes are copied, so the tokenizer does not depend on fd once this returns.
    return tokenizer_open_bytes(t, reinterpret_cast<const char*>(fd.data.get()), fd.size);
}

bool tokenizer_next_int(TextTokenizer& t, int n, int& out) { return read_number(t, n, out); }

// The value passes through an int, so 2.75 comes out as 2.0.
bool tokenizer_next_float(TextTokenizer& t, int n, float& out)
{
    int value;
    if (!read_number(t, n, value)) return false;
    out = static_cast<float>(value);
    return true;
}

// A semicolon before the opening quote ends the search, but inside the quotes it is ordinary text.
bool tokenizer_next_string(TextTokenizer& t, std::string& out)
{
    if (!t.open) return false;
    const char* d = t.data.get();
    int p = t.position;
    while (p < t.length && d[p] != '"' && !ends_line(d[p])) ++p;
    if (p >= t.length || d[p] != '"') return false;
    int start = ++p;
    while (p < t.length && d[p] != '"' && d[p] != '\r') ++p;
    if (p >= t.length || d[p] != '"') return false;
    out.assign(d + start, static_cast<size_t>(p - start));
    return true;
}

bool tokenizer_skip_line(TextTokenizer& t)
{
    if (!t.open) return false;
    const char* d = t.data.get();
    int p = t.position;
    while (p < t.length && d[p] != '\r') ++p;
    // A last line without a carriage return cannot be skipped; position and line then stay as they
    // were.
    if (p >= t.length) return false;
    // The byte after the carriage return is taken as the line feed, whatever it is; past
    // the end the tokenizer simply has an empty last line.
    t.position = p + 2 <= t.length ? p + 2 : t.length;
    ++t.line;
    return true;
}

bool tokenizer_seek_line(TextTokenizer& t, int line)
{
    if (!t.open) return false;
    if (line == t.line) return true;
    // Line starts are not recorded, so going back means counting again from the top.
    if (line < t.line) {
        t.position = 0;
        t.line = 0;
    }
    while (t.line < line)
        if (!tokenizer_skip_line(t)) return false;
    return true;
}

bool tokenizer_at_section(TextTokenizer& t, std::string_view name)
{
    if (!t.open) return false;
    const char* d = t.data.get();
    int p = t.position;
    while (p < t.length && d[p] != '[' && !ends_line(d[p])) ++p;
    if (p >= t.length) return true; // a last line with nothing on it passes, as before
    if (d[p] != '[') return false;
    ++p;
    for (size_t k = 0;; ++k, ++p) {
        if (p >= t.length) return false; // the data ends inside the brackets
        if (d[p] == ']' || d[p] == '\r') return true;
        if (k >= name.size() || d[p] != name[k]) return false;
    }
}

// Searches from the current line onward and stops on the line after the header. An earlier section
// is found only after going back with tokenizer_seek_line.
bool tokenizer_find_section(TextTokenizer& t, std::string_view name)
{
    if (!t.open) return false;
    while (!tokenizer_at_section(t, name))
        if (!tokenizer_skip_line(t)) return false;
    return tokenizer_skip_line(t);
}

bool tokenizer_close(TextTokenizer& t)
{
    if (!t.open) return false;
    t.data.reset();
    t.open = false;
    t.length = t.position = t.line = 0;
    return true;
}
