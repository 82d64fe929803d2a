// CD-ROM drives: the mount points of iso9660 and udf file systems.
#pragma once
#include <string>
#include <vector>

namespace platform {

// Mount points, each ending in "/", in the order the system lists them.
std::vector<std::string> cdrom_drive_roots();

} // namespace platform
