/*
 * Reads a folder with readdir, keeps the regular files whose names end in the wanted suffix, and
 * sorts them because readdir promises no order.
 */
#include "platform/dir_list.h"

#include "platform/fs.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>

namespace platform {

std::vector<std::string> list_files(std::string_view folder, std::string_view extension)
{
    std::vector<std::string> names;
    std::string resolved = resolve_path(folder);
    // With an empty path, dir + "/" + name would point into the root folder, hence ".".
    const std::string dir = resolved.empty() ? std::string(".") : std::move(resolved);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name.size() < extension.size()) continue;
        if (!extension.empty() && ::strncasecmp(name.c_str() + name.size() - extension.size(),
                                                std::string(extension).c_str(), extension.size()) != 0)
            continue;
        struct stat st;
        std::string full = dir + "/" + name;
        // stat follows links, so a link to a file counts; "." and ".." drop out as folders.
        if (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        names.push_back(std::move(name));
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace platform
