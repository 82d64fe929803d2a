// Shared by the fuzz targets of the data readers: a private working folder, fatal errors
// turned into exceptions, no archive left open between inputs.
#pragma once
#include "gamestate/lockstep.h"
#include "base/file.h"
#include "base/routines.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fuzz_support {

inline void enter_work_folder()
{
    static bool done = false;
    if (done) return;
    done = true;
    // In memory where the machine offers it: every input writes its files anew.
    char shm[] = "/dev/shm/ot2fuzz.XXXXXX", tmp[] = "/tmp/ot2fuzz.XXXXXX";
    char* tmpl = ::mkdtemp(shm) ? shm : tmp;
    if (tmpl == tmp && !::mkdtemp(tmp)) std::abort();
    static std::string folder = tmpl;
    std::filesystem::current_path(folder);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::current_path("/", ec);
        std::filesystem::remove_all(folder, ec);
    });
    set_fatal_error_handler(throw_fatal_error);
}

// Plain system calls: most targets write their input each time, and a stream's buffer would
// be one more allocation per input for the sanitizer.
inline void write_bytes(const std::string& path, const uint8_t* data, size_t size)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        std::filesystem::path p(path);
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (fd < 0) std::abort();
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

// The numbered messages that a game step may show the local player ("uzenet.txt").
inline void write_message_texts()
{
    static const char messages[] = "    5The colonists have left %1\r\n    8%1 revolts\r\n    9Unrest on %1\r\n";
    write_bytes("text/uzenet.txt", reinterpret_cast<const uint8_t*>(messages), sizeof messages - 1);
}

// The two text files every new game reads, in the working folder.
inline void write_new_game_texts()
{
    static const char info[] = "0 NN placeholder\r\n100 II Virus\r\n101 II Virus alert\r\n";
    static const char games[] = "1 Virus outbreak\r\n";
    write_bytes("text/infostr.txt", reinterpret_cast<const uint8_t*>(info), sizeof info - 1);
    write_bytes("text/gameinfo.txt", reinterpret_cast<const uint8_t*>(games), sizeof games - 1);
    for (const char* story : {"text/fleet.txt", "text/designs.txt", "text/building.txt", "text/values.txt"})
        write_bytes(story, nullptr, 0);
}

// Runs f; a fatal error is an accepted outcome for damaged input.
template <typename F>
void guarded(F&& f)
{
    try {
        f();
    } catch (const FatalErrorException&) {}
}

// Runs the bytes as the executing tick's commands through the handlers given.
template <class... Handlers>
inline void run_command_tick(const std::vector<uint8_t>& bytes, int tick, Handlers... handlers)
{
    TickRecord* r = GetFullDataByIdo(tick);
    r->data = bytes;
    r->ready = 1;
    MG_ido = tick;
    decompose_tick_data(r);
    (handlers(), ...);
    empty_tick_ring();
}

// The executing tick's bytes from fuzz input read in pieces of 3 + 4 * max_fields bytes: a type
// selector (into `types`), a field count (0..max_fields), an empire, then the int fields.
inline std::vector<uint8_t> int_field_commands(const std::vector<uint8_t>& bytes, const std::vector<int>& types,
                                               int max_fields)
{
    std::vector<uint8_t> tick;
    auto put16 = [&tick](int v) {
        tick.push_back(static_cast<uint8_t>(v & 0xff));
        tick.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
    };
    const size_t piece = 3 + 4 * static_cast<size_t>(max_fields);
    for (size_t at = 0; at + piece <= bytes.size(); at += piece) {
        put16(types[bytes[at] % types.size()]);
        put16(bytes[at + 2] % 20);
        int fields = bytes[at + 1] % (max_fields + 1);
        for (int f = 0; f < fields; ++f) {
            put16(4);
            for (int b = 0; b < 4; ++b) tick.push_back(bytes[at + 3 + 4 * f + b]);
        }
        put16(0);
    }
    return tick;
}

} // namespace fuzz_support
