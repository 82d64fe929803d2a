/*
 * Maps names written with backslashes or in another letter case onto a case-sensitive file system,
 * and builds file checks, folder creation and whole-file writes on that mapping. A write fills a
 * temporary file beside its target and renames it into place; the temporary's name carries the
 * process number, by which the clean-up recognises leftovers of processes that have ended. Nothing
 * is cached between calls, so each one looks at the disk again.
 */
#include "platform/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

namespace platform {
namespace {

bool exists(const std::string& p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `part` ignoring ASCII case; empty when none.
std::string find_case_insensitive(const std::string& dir, const std::string& part)
{
    // A folder that cannot be opened reads as having no match. If several entries differ only in
    // case, the first one the system lists wins.
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string found;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, part.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

} // namespace

// An exact match is returned at once; otherwise the path is rebuilt part by part with the spelling
// found on disk. With a folder "Maps" present, "maps\New.dat" becomes "Maps/New.dat" even if that
// file does not exist yet, so the result also serves for creating files.
std::string resolve_path(std::string_view name)
{
    std::string path(name);
    for (char& c : path)
        if (c == '\\') c = '/';
    if (path.empty() || exists(path)) return path;

    std::string result;
    size_t pos = 0;
    if (path[0] == '/') {
        result = "/";
        pos = 1;
    }
    bool missing = false;
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(pos, slash - pos);
        pos = slash + 1;
        // Doubled and trailing slashes give empty parts, which are dropped.
        if (part.empty()) continue;
        std::string candidate = result.empty() ? part : (result.back() == '/' ? result + part : result + "/" + part);
        // After the first part without a match nothing below it can exist, so the remaining parts
        // are kept as written without searching.
        if (!missing && !exists(candidate) && part != "." && part != "..") {
            std::string dir = result.empty() ? "." : result;
            std::string match = find_case_insensitive(dir, part);
            if (!match.empty())
                candidate = result.empty() ? match : (result.back() == '/' ? result + match : result + "/" + match);
            else
                missing = true;
        }
        result = candidate;
    }
    return result;
}

bool file_exists(std::string_view name)
{
    struct stat st;
    return ::stat(resolve_path(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool directory_exists(std::string_view name)
{
    struct stat st;
    return ::stat(resolve_path(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates each prefix in turn: "a/b/c" tries "a", "a/b" and "a/b/c". Starting at 1 keeps the
// leading slash of an absolute path from giving an empty prefix.
bool make_directories(std::string_view name)
{
    std::string path = resolve_path(name);
    if (path.empty()) return false;
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    // EEXIST is also reported when a plain file has the name, so the final check decides.
    return directory_exists(path);
}

namespace {

const char TEMPORARY_MARK[] = ".tmp";

// The temporary stays in the target's folder because rename cannot cross file systems.
std::string temporary_name(const std::string& target) { return target + TEMPORARY_MARK + std::to_string(::getpid()); }

// The writer's process number of a temporary file name, or 0 when the name is no temporary.
long temporary_writer(std::string_view name)
{
    size_t mark = name.rfind(TEMPORARY_MARK);
    if (mark == std::string_view::npos || mark == 0) return 0;
    std::string_view digits = name.substr(mark + sizeof TEMPORARY_MARK - 1);
    // Nine digits at most keep the number within a 32-bit process id.
    if (digits.empty() || digits.size() > 9) return 0;
    long pid = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

// Signal 0 delivers nothing and only tests for the process; EPERM means it exists but may not be
// signalled.
bool process_runs(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

} // namespace

// Paths are collected first and deleted after the folder is closed, so it does not change while
// being read. The caller's own temporaries are left alone, and only successful deletions are
// counted.
int remove_stale_temporary_files(std::string_view folder)
{
    std::string dir = resolve_path(folder);
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return 0;
    std::vector<std::string> stale;
    while (dirent* e = ::readdir(d)) {
        long pid = temporary_writer(e->d_name);
        if (pid > 0 && pid != ::getpid() && !process_runs(pid)) stale.push_back(dir + "/" + e->d_name);
    }
    ::closedir(d);
    int removed = 0;
    for (const std::string& path : stale)
        if (::unlink(path.c_str()) == 0) ++removed;
    return removed;
}

// Until the final rename the target keeps its old content, so a failed write does not damage it.
bool write_file_atomic(const std::string& path, const void* data, size_t size)
{
    std::string target = resolve_path(path);
    std::string temp = temporary_name(target);
    // The clean-up after a failure keeps the failing call's errno for the caller's message.
    auto fail = [&temp](int fd) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        errno = error;
        return false;
    };
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0) {
        // A write may take fewer bytes than asked, so the loop advances by what was taken.
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(fd);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete content.
    if (::fsync(fd) != 0) return fail(fd);
    // Passes -1 because the descriptor must not be closed a second time.
    if (::close(fd) != 0) return fail(-1);
    if (::rename(temp.c_str(), target.c_str()) != 0) return fail(-1);
    return true;
}

std::string executable_path()
{
    std::vector<char> buf(PATH_MAX + 1);
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), PATH_MAX);
    if (n <= 0) return {};
    // readlink adds no terminating zero, so the length comes from its result.
    return std::string(buf.data(), static_cast<size_t>(n));
}

} // namespace platform
