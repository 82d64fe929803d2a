// mkdata OUTDIR: writes the complete sample game folder (placeholder content of our own).
#include "mkdata.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <tuple>

namespace mkdata {
namespace {

// Runs the registered writer functions one after another to fill the output folder. Each Registrar
// adds an entry to one shared list. main sorts a copy of it by order, then name, and hands each
// function the same Output, whose methods resolve paths under root.
struct Entry {
    std::string name;
    int order;
    WriterFunction fn;
};

std::vector<Entry>& writers()
{
    // Built on the first call, so a Registrar constructed before main finds the list ready
    // whichever source file is initialised first.
    static std::vector<Entry> list;
    return list;
}

} // namespace

Registrar::Registrar(const char* name, int order, WriterFunction fn) { writers().push_back({name, order, fn}); }

std::string Output::path(std::string_view relative) const { return root + "/" + std::string(relative); }

void Output::make_folder(std::string_view relative) const { std::filesystem::create_directories(path(relative)); }

void Output::write_file(std::string_view relative, const void* data, size_t size) const
{
    std::filesystem::path p(path(relative));
    std::filesystem::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // One check covers opening and writing: a stream that failed to open stays failed through the
    // write.
    if (!f) {
        std::fprintf(stderr, "mkdata: cannot write %s\n", p.c_str());
        std::exit(1);
    }
}

void Output::write_text(std::string_view relative, std::string_view text) const
{
    write_file(relative, text.data(), text.size());
}

} // namespace mkdata

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkdata OUTDIR\n");
        return 2;
    }
    mkdata::Output out{argv[1]};
    std::filesystem::create_directories(out.root);
    auto list = mkdata::writers();
    // Order 50 runs before 51 whatever the registration sequence; equal orders fall back to the
    // name.
    std::sort(list.begin(), list.end(),
              [](const auto& a, const auto& b) { return std::tie(a.order, a.name) < std::tie(b.order, b.name); });
    for (const auto& w : list) w.fn(out);
    std::printf("mkdata: wrote %zu parts into %s\n", list.size(), out.root.c_str());
    return 0;
}
