/*
 * Stores settings as name and value pairs in a text file and goes back to disk for each call, with
 * nothing cached in memory. A read parses the whole file into a map and looks up one name; a write
 * parses it, changes one entry and replaces the whole file. Escaping keeps each pair on one line,
 * so the writing and reading halves have to change together.
 */
#include "platform/registry.h"

#include "platform/fs.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace platform {
namespace {

// Values are kept as written; "\" escapes a line end, a "\" and a "=" in names.
std::string escape(const std::string& s, bool is_name)
{
    std::string out;
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (is_name && c == '=')
            out += "\\e";
        else
            out.push_back(c);
    }
    return out;
}

// An unknown escape gives its second character, and a lone backslash at the end is kept as it
// stands.
std::string unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out.push_back(s[i]);
            continue;
        }
        char n = s[++i];
        out.push_back(n == 'n' ? '\n' : n == 'r' ? '\r' : n == 'e' ? '=' : n);
    }
    return out;
}

// The name ends at the first "=" that is not escaped.
size_t name_end(const std::string& line)
{
    // Skips the character after each backslash; for "a\eb=1" the result is 4.
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\')
            ++i;
        else if (line[i] == '=')
            return i;
    }
    return std::string::npos;
}

bool load(std::map<std::string, std::string>& values)
{
    std::ifstream f(registry_path(), std::ios::binary);
    if (!f) return false;
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t eq = name_end(line);
        if (eq == std::string::npos) continue;
        // When a name occurs twice in the file, the later line wins.
        values[unescape(line.substr(0, eq))] = unescape(line.substr(eq + 1));
    }
    return true;
}

} // namespace

std::string registry_path()
{
    const char* p = std::getenv("OT2_REGISTRY");
    // An empty variable counts as unset, here and below.
    if (p && *p) return p;
    std::string base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.config";
    }
    return base + "/orvandel2/registry.txt";
}

bool registry_read(const std::string& name, std::string& value)
{
    std::map<std::string, std::string> values;
    if (!load(values)) return false;
    auto it = values.find(name);
    if (it == values.end()) return false;
    value = it->second;
    return true;
}

bool registry_write(const std::string& name, const std::string& value)
{
    std::map<std::string, std::string> values;
    // With no file yet the map stays empty, and this first write creates it.
    load(values);
    values[name] = value;
    std::ostringstream out;
    out << "# Software\\Moonquarry\\Orvandel Tessaryne 2 Demo\n";
    for (const auto& [k, v] : values) out << escape(k, true) << '=' << escape(v, false) << '\n';
    std::string path = registry_path();
    // A bare file name, or one directly under the root, needs no directory made.
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !make_directories(path.substr(0, slash))) return false;
    std::string text = out.str();
    return write_file_atomic(path, text.data(), text.size());
}

} // namespace platform
