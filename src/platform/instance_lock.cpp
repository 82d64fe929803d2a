#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {
int lock_fd = -1;
}

std::string instance_lock_path()
{
    const char* dir = std::getenv("OT2_RUNTIME_DIR");
    if (!dir || !*dir) dir = std::getenv("XDG_RUNTIME_DIR");
    if (!dir || !*dir) dir = "/tmp";
    std::string name = "orvandel2.lock";
    // /tmp is shared by every user: one lock per user there.
    if (std::string(dir) == "/tmp") name = "orvandel2-" + std::to_string(::getuid()) + ".lock";
    return std::string(dir) + "/" + name;
}

bool acquire_instance_lock()
{
    if (lock_fd >= 0) return true;
    std::string path = instance_lock_path();
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "instance lock: cannot open %s; not checking for a second copy\n", path.c_str());
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    lock_fd = fd;
    return true;
}

void release_instance_lock()
{
    if (lock_fd < 0) return;
    ::flock(lock_fd, LOCK_UN);
    ::close(lock_fd);
    lock_fd = -1;
}

} // namespace platform
