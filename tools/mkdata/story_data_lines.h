// Lines that the story files' writers add to the story data files the "story data" writer made.
#pragma once
#include "mkdata.h"

#include <fstream>
#include <iterator>
#include <string>

namespace mkdata {

// A story design of the pirates' make (original owner 10): id, name, hull, ", invention/count ...".
inline std::string story_design_line(int id, const char* name, const char* hull, const char* equipment)
{
    return std::to_string(id) + " \"" + name + "\", NN, 10, " + hull + equipment + "\r\n";
}

// Appends lines to a file already written into the sample folder.
inline void append_to_sample_file(const Output& out, const char* relative, const std::string& lines)
{
    std::ifstream in(out.path(relative), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    out.write_text(relative, text + lines);
}

} // namespace mkdata
