// Folder listings: which files a folder holds.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Names of the regular files in `folder` (resolved like every data path: "\" and any case)
// whose extension equals `extension` ignoring case (".dat"; empty: every file). Sorted by
// name, so every machine sees the same order. A missing folder gives an empty list.
std::vector<std::string> list_files(std::string_view folder, std::string_view extension);

} // namespace platform
