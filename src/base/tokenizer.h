// Reader of small sectioned text data files: "[name]" headers, lines of numbers and quoted
// strings, ";" comments.
#pragma once
#include <memory>
#include <string>
#include <string_view>

struct TextTokenizer {
    bool open = false;
    std::unique_ptr<char[]> data; // the file's bytes, no terminator
    int position = 0;             // first byte of the current line
    int length = 0;
    int line = 0; // current line, 0 for the first
};

bool tokenizer_open(TextTokenizer& t, std::string_view path);
// The same, over bytes already in memory (the fuzz target and tests).
bool tokenizer_open_bytes(TextTokenizer& t, const char* bytes, int length);
// Number n (0 for the first) of the current line; a fraction is dropped.
bool tokenizer_next_int(TextTokenizer& t, int n, int& out);
bool tokenizer_next_float(TextTokenizer& t, int n, float& out);
// The first quoted string of the current line; `out` is left alone when there is none or it
// is not closed on the line.
bool tokenizer_next_string(TextTokenizer& t, std::string& out);
bool tokenizer_skip_line(TextTokenizer& t);
bool tokenizer_seek_line(TextTokenizer& t, int line);
bool tokenizer_at_section(TextTokenizer& t, std::string_view name);
bool tokenizer_find_section(TextTokenizer& t, std::string_view name);
bool tokenizer_close(TextTokenizer& t);
