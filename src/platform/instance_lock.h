// One running copy per user: a second start finds the lock held and ends.
// The lock file lives in OT2_RUNTIME_DIR, else $XDG_RUNTIME_DIR, else /tmp.
#pragma once
#include <string>

namespace platform {

// True when this process now holds the lock (the file then names this process); false when
// another process holds it. A lock file that cannot be made at all does not stop the program
// (true, with a note).
bool acquire_instance_lock();
// The process id the lock file names (the copy that holds it), 0 when it names none.
int instance_lock_holder();
// Lets go of the lock (before a restart starts the next copy).
void release_instance_lock();

std::string instance_lock_path();

} // namespace platform
