// File names: the data writes "\" and any letter case; the disk has "/" and exact case.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// Turns "\" into "/" and finds the existing file or folder whatever the case of each part.
// Parts that do not exist are kept as given (after the first missing one), so the result
// also serves for creating a file.
std::string resolve_path(std::string_view name);

bool file_exists(std::string_view name);      // a regular file, after resolving
bool directory_exists(std::string_view name); // a folder, after resolving

// Creates the folder (and its parents) when missing. False on failure.
bool make_directories(std::string_view name);

// Writes `size` bytes to `path` through a temporary file in the same folder and a rename,
// so a reader never sees half a file and a failure leaves the old file in place. On a failure
// errno says why.
bool write_file_atomic(const std::string& path, const void* data, size_t size);

// Removes the temporary files write_file_atomic left in `folder` when its process died
// mid-write (their writer no longer runs). Returns how many it removed.
int remove_stale_temporary_files(std::string_view folder);

// The program's own executable (for the restart after a crash).
std::string executable_path();

} // namespace platform
