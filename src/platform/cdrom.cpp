/*
 * Finds mounted discs by reading /proc/mounts and keeping the lines whose file system type is
 * iso9660 or udf. When that file cannot be opened, the loop reads nothing and the list is empty.
 */
#include "platform/cdrom.h"

#include <fstream>
#include <sstream>

namespace platform {

std::vector<std::string> cdrom_drive_roots()
{
    std::vector<std::string> roots;
    std::ifstream mounts("/proc/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, mount_point, type;
        if (!(fields >> device >> mount_point >> type)) continue;
        if (type != "iso9660" && type != "udf") continue;
        // Spaces in mount points are written as \040.
        std::string decoded;
        for (size_t i = 0; i < mount_point.size(); ++i) {
            if (mount_point[i] == '\\' && i + 3 < mount_point.size()) {
                // Three octal digits follow the backslash: 040 gives 32, a space. The loop's own
                // ++i then passes the backslash.
                decoded += char(std::stoi(mount_point.substr(i + 1, 3), nullptr, 8));
                i += 3;
            } else {
                decoded += mount_point[i];
            }
        }
        if (decoded.empty() || decoded.back() != '/') decoded += '/';
        roots.push_back(decoded);
    }
    return roots;
}

} // namespace platform
