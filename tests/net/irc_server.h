// A real IRC server (ngircd) on 127.0.0.1 for the tests, programs talked to line by line,
// and a raw IRC client. Every wait is bounded; nothing here times anything.
#pragma once
#include "test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace irctest {

// Generous: a loaded machine under the sanitizers is slow.
constexpr int WAIT_LIMIT_MS = 60000;

inline bool wait_until(const std::function<bool()>& done, int limit_ms = WAIT_LIMIT_MS)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

inline int free_port()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(s);
        return 0;
    }
    close(s);
    return ntohs(a.sin_port);
}

inline int connect_local(int port)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

inline std::string find_ngircd()
{
    for (const char* p : {"/usr/sbin/ngircd", "/usr/bin/ngircd", "/usr/local/sbin/ngircd"})
        if (access(p, X_OK) == 0) return p;
    return "";
}

// Written by scripts/setup.sh when the package could not be installed on this machine.
inline std::string ngircd_unavailable_note()
{
    std::ifstream f(std::string(OT2_SOURCE_DIR) + "/.ngircd-unavailable");
    std::string note;
    std::getline(f, note);
    return f ? note : "";
}

class NgircdServer {
public:
    // Empty when started; else why not. With `names` the server shows each client by the
    // name its address has (127.0.0.1: "localhost"); with a `cloak` ("games-%x.cloak.invalid",
    // %x a hash of the client's host) by that name instead.
    std::string start(bool names = false, const std::string& cloak = "")
    {
        const std::string binary = find_ngircd();
        if (binary.empty()) return "ngircd not found: install the Debian package ngircd (scripts/setup.sh does)";
        chmod(dir_.path().c_str(), 0777); // the server writes its pid file after dropping to nobody
        port_ = free_port();
        const std::string config = dir_.file("ngircd.conf");
        std::string text = "[Global]\nName = irc.test.local\nInfo = test server\nListen = 127.0.0.1\nPorts = " +
                           std::to_string(port_) + "\nMotdPhrase = \"test server\"\nPidFile = " +
                           dir_.file("ngircd.pid") + "\n";
        if (geteuid() == 0) text += "ServerUID = nobody\n";
        text += "[Limits]\nMaxNickLength = 30\nMaxPenaltyTime = 0\nMaxConnectionsIP = 0\n"
                // A test's raw client reads (and answers PINGs) only while it waits for a line: on
                // a loaded machine a program run outlasts the default ping times and the server would
                // drop it.
                "PingTimeout = 3600\nPongTimeout = 3600\n"
                "[Options]\nIdent = no\nPAM = no\nDNS = " +
                std::string(names ? "yes" : "no") + "\n";
        if (!cloak.empty()) text += "CloakHost = " + cloak + "\n";
        ot2test::write_file(config, text);
        pid_ = fork();
        if (pid_ == 0) {
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            execl(binary.c_str(), binary.c_str(), "--nodaemon", "--config", config.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid_ < 0) return "fork failed";
        const bool up = wait_until([this] {
            int s = connect_local(port_);
            if (s >= 0) close(s);
            return s >= 0;
        });
        return up ? "" : "ngircd did not accept connections on port " + std::to_string(port_);
    }
    ~NgircdServer()
    {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    ot2test::TempDir dir_{false};
    pid_t pid_ = -1;
    int port_ = 0;
};

// Lines in and out of a file descriptor pair.
class LineChannel {
public:
    // The next line, or false when none came in time.
    bool read_line(std::string& line, int limit_ms = WAIT_LIMIT_MS)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
        for (;;) {
            const size_t nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                line = buffer_.substr(0, nl);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                buffer_.erase(0, nl + 1);
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{in_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char chunk[4096];
            const ssize_t n = read(in_, chunk, sizeof chunk);
            if (n <= 0) return false;
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }
    void write_line(const std::string& line)
    {
        const std::string text = line + eol_;
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = write(out_, text.data() + done, text.size() - done);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }

protected:
    int in_ = -1, out_ = -1;
    std::string eol_ = "\n";
    std::string buffer_;
};

// A program run with its standard input and output as lines.
class LineProcess : public LineChannel {
public:
    LineProcess(const std::string& path, const std::vector<std::pair<std::string, std::string>>& env = {})
    {
        int to_child[2], from_child[2];
        if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(to_child[0], 0);
            dup2(from_child[1], 1);
            close(to_child[1]);
            close(from_child[0]);
            for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
            execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(to_child[0]);
        close(from_child[1]);
        out_ = to_child[1];
        in_ = from_child[0];
        signal(SIGPIPE, SIG_IGN);
    }
    ~LineProcess()
    {
        if (out_ >= 0) close(out_);
        if (pid_ > 0) {
            int status = 0;
            // Ends by itself at the end of its input; a stuck one is stopped.
            if (!wait_until([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, 10000)) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
            }
        }
        if (in_ >= 0) close(in_);
    }
    LineProcess(const LineProcess&) = delete;
    LineProcess& operator=(const LineProcess&) = delete;
    // Sends a command and returns the first answer line starting with `answer`.
    std::string ask(const std::string& command, const std::string& answer)
    {
        write_line(command);
        std::string line;
        while (read_line(line))
            if (line.rfind(answer, 0) == 0) return line;
        return "";
    }

private:
    pid_t pid_ = -1;
};

// A plain IRC client on a socket.
class RawClient : public LineChannel {
public:
    explicit RawClient(int port)
    {
        in_ = out_ = connect_local(port);
        eol_ = "\r\n";
    }
    ~RawClient()
    {
        if (in_ >= 0) close(in_);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;
    bool ok() const { return in_ >= 0; }
    // Registers as "watcher" and joins the lobby's chat channel; false when that fails.
    bool join_chat()
    {
        if (!ok()) return false;
        write_line("NICK watcher");
        write_line("USER w 0 * :watcher");
        if (!wait_for(" 001 ")) return false;
        write_line("JOIN #zr2");
        return wait_for(" 366 ");
    }
    // Reads lines until one contains `text` (answering PINGs); false when none came.
    bool wait_for(const std::string& text, std::string* found = nullptr, int limit_ms = WAIT_LIMIT_MS)
    {
        std::string line;
        while (read_line(line, limit_ms)) {
            if (line.rfind("PING ", 0) == 0) write_line("PONG " + line.substr(5));
            if (line.find(text) != std::string::npos) {
                if (found) *found = line;
                return true;
            }
        }
        return false;
    }
};

} // namespace irctest
