// samplesync FRESH GAMEFOLDER: brings the player's sample game folder up to date with the one the
// build has just written (FRESH), file by file, without undoing what the player did there. A file
// is replaced only while it still holds what an earlier run put there (the list of those runs'
// files and their hashes is GAMEFOLDER/.sample-files); a file the player changed (init/config,
// a saved game in a sample slot) stays as it is and is named on stdout. Missing files are copied
// in; files the build no longer writes, and the player's own files, are left alone. A folder
// without the list (made before it existed) is brought up to date whole, once.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const LIST_NAME = ".sample-files";

std::optional<std::string> read_whole(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    if (!f) return std::nullopt;
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (f.bad()) return std::nullopt;
    return s;
}

uint64_t content_hash(const std::string& bytes)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
    return h;
}

// "HASH PATH" lines; a line that does not read so is skipped (its file then counts as unknown).
std::map<std::string, uint64_t> read_list(const fs::path& p, bool& found)
{
    std::map<std::string, uint64_t> list;
    std::optional<std::string> text = read_whole(p);
    found = text.has_value();
    if (!text) return list;
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        if (space != 16 || space + 1 >= line.size()) continue;
        try {
            list[line.substr(space + 1)] = std::stoull(line.substr(0, space), nullptr, 16);
        } catch (const std::exception&) {
        }
    }
    return list;
}

// Through a temporary file and a rename, so that a build stopped half-way leaves whole files.
// The path is taken as it is: the sample holds folders whose names differ only in case.
bool write_whole(const fs::path& p, const std::string& bytes)
{
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    const fs::path temp = p.string() + ".samplesync";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), std::streamsize(bytes.size()));
        if (!f.flush()) {
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, p, ec);
    if (!ec) return true;
    fs::remove(temp, ec);
    return false;
}

bool write_list(const fs::path& p, const std::map<std::string, uint64_t>& list)
{
    std::string text;
    char hash[17];
    for (const auto& [name, h] : list) {
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(h));
        text += std::string(hash) + " " + name + "\n";
    }
    return write_whole(p, text);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: samplesync FRESH GAMEFOLDER\n");
        return 2;
    }
    const fs::path fresh = argv[1], game = argv[2];
    std::error_code ec;
    if (!fs::is_directory(fresh, ec)) {
        std::fprintf(stderr, "samplesync: %s is no folder\n", fresh.c_str());
        return 1;
    }
    bool had_list = false;
    std::map<std::string, uint64_t> list = read_list(game / LIST_NAME, had_list);
    int copied = 0, failed = 0;
    std::vector<std::string> kept;
    for (fs::recursive_directory_iterator it(fresh, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        const std::string name = fs::relative(it->path(), fresh).generic_string();
        const fs::path target = game / name;
        const std::optional<std::string> bytes = read_whole(it->path());
        if (!bytes) {
            std::fprintf(stderr, "samplesync: cannot read %s\n", it->path().c_str());
            ++failed;
            continue;
        }
        const uint64_t new_hash = content_hash(*bytes);
        const std::optional<std::string> old = fs::exists(target) ? read_whole(target) : std::nullopt;
        if (old) {
            const uint64_t old_hash = content_hash(*old);
            const auto known = list.find(name);
            if (old_hash == new_hash) {
                list[name] = new_hash;
                continue;
            }
            // Written by an earlier run and changed since, or there before any run wrote it:
            // the player's.
            const bool players = known != list.end() ? known->second != old_hash : had_list;
            if (players) {
                kept.push_back(name);
                continue;
            }
        } else if (fs::exists(target, ec)) {
            std::fprintf(stderr, "samplesync: cannot read %s\n", target.c_str());
            ++failed;
            continue;
        }
        if (!write_whole(target, *bytes)) {
            std::fprintf(stderr, "samplesync: cannot write %s\n", target.c_str());
            ++failed;
            continue;
        }
        list[name] = new_hash;
        ++copied;
    }
    if (ec) {
        std::fprintf(stderr, "samplesync: cannot list %s: %s\n", fresh.c_str(), ec.message().c_str());
        ++failed;
    }
    if (!write_list(game / LIST_NAME, list)) {
        std::fprintf(stderr, "samplesync: cannot write %s\n", (game / LIST_NAME).c_str());
        ++failed;
    }
    for (const std::string& name : kept)
        std::printf("samplesync: kept your %s (changed since the build wrote it; remove it to get the new one)\n",
                    name.c_str());
    if (copied > 0) std::printf("samplesync: %d files brought up to date in %s\n", copied, game.c_str());
    return failed == 0 ? 0 : 1;
}
