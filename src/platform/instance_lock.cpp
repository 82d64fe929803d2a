/*
 * Keeps a second copy from running by holding an exclusive flock on a lock file for as long as the
 * process lives. Acquiring opens the file, takes the lock without waiting and writes the process
 * id into it; a copy that is refused can read that id back. The open descriptor in lock_fd is what
 * holds the lock, so it stays open until release.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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
    // Close-on-exec matters: a flock belongs to the open file, so a program started from here that
    // inherited the descriptor would keep the lock held.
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
    // Names the holder for a second copy's message.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != ssize_t(pid.size()))
        std::fprintf(stderr, "instance lock: cannot write %s\n", path.c_str());
    return true;
}

int instance_lock_holder()
{
    int fd = ::open(instance_lock_path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return 0;
    char text[16] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return 0;
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    // Text such as "4321\n" gives 4321; "43x", "-5" or a number past INT32_MAX gives 0.
    return end != text && (*end == '\n' || *end == 0) && pid > 0 && pid <= INT32_MAX ? int(pid) : 0;
}

void release_instance_lock()
{
    if (lock_fd < 0) return;
    ::flock(lock_fd, LOCK_UN);
    ::close(lock_fd);
    lock_fd = -1;
}

} // namespace platform
