// The game's registry settings (HKEY_LOCAL_MACHINE\Software\...) kept as a text file of
// "name=value" lines. Path: OT2_REGISTRY, else $XDG_CONFIG_HOME/orvandel2/registry.txt
// (XDG_CONFIG_HOME defaults to ~/.config). Every write rewrites the file atomically.
#pragma once
#include <string>

namespace platform {

std::string registry_path();

// False when the value is missing (or the store cannot be read).
bool registry_read(const std::string& name, std::string& value);
// False when the store cannot be written; the old file then stays as it was.
bool registry_write(const std::string& name, const std::string& value);

} // namespace platform
