// Shared pieces of the lockstep tests: command encoding, a handler that records what it
// takes, and logging into a fresh folder.
#pragma once
#include "gamestate/lockstep.h"
#include "base/routines.h"
#include "test_support.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace lstest {

// One command as it lies in a tick's data.
inline std::vector<uint8_t> encode(int type, int empire, const std::vector<std::vector<uint8_t>>& fields)
{
    std::vector<uint8_t> out;
    auto put16 = [&out](int v) {
        int16_t s = static_cast<int16_t>(v);
        out.push_back(static_cast<uint8_t>(s & 0xff));
        out.push_back(static_cast<uint8_t>((s >> 8) & 0xff));
    };
    put16(type);
    put16(empire);
    for (const auto& f : fields) {
        put16(static_cast<int>(f.size()));
        out.insert(out.end(), f.begin(), f.end());
    }
    put16(0);
    return out;
}

inline std::vector<uint8_t> int_field(int32_t v)
{
    std::vector<uint8_t> f(4);
    std::memcpy(f.data(), &v, 4);
    return f;
}

// A command whose fields are all 4-byte integers.
inline std::vector<uint8_t> int_command(int type, int empire, std::initializer_list<int32_t> values)
{
    std::vector<std::vector<uint8_t>> fields;
    for (int32_t v : values) fields.push_back(int_field(v));
    return encode(type, empire, fields);
}

// Makes the data the commands of the executing tick, ready for the handlers.
inline void load_executing_tick(int tick, const std::vector<uint8_t>& data)
{
    TickRecord* r = GetFullDataByIdo(tick);
    r->data = data;
    r->ready = 1;
    MG_ido = tick;
    decompose_tick_data(r);
}

// The commands, one after the other, as the executing tick.
inline void load_executing_tick(int tick, const std::vector<std::vector<uint8_t>>& commands)
{
    std::vector<uint8_t> data;
    for (const auto& c : commands) data.insert(data.end(), c.begin(), c.end());
    load_executing_tick(tick, data);
}

struct Taken {
    int tick, type, empire, value;
    bool operator==(const Taken&) const = default;
};

// Commands that the recording handler took, in the order taken.
inline std::vector<Taken>& taken()
{
    static std::vector<Taken> list;
    return list;
}

// Takes every command of the tick; each carries one int32.
inline void record_all_commands()
{
    int16_t type;
    while ((type = peek_command_type(1, 32767)) > 0) {
        int empire = 0;
        int32_t value = 0;
        if (Multi_Get(type, &empire, {get_field(value)})) taken().push_back({MG_ido, type, empire, value});
    }
}

// A command this machine queued to send, as it lies in new_data.
struct Queued {
    int type, empire;
    std::vector<std::vector<uint8_t>> fields;
    // The first field as an int32 (0 when it is not 4 bytes).
    int32_t first_int() const
    {
        int32_t v = 0;
        if (!fields.empty() && fields[0].size() == 4) std::memcpy(&v, fields[0].data(), 4);
        return v;
    }
};

// The commands queued in new_data, in order; those of one type when `type` is not 0.
inline std::vector<Queued> queued_commands(int type = 0)
{
    std::vector<Queued> out;
    const std::vector<uint8_t>& d = new_data.data;
    const size_t end = std::min(d.size(), static_cast<size_t>(std::max<int16_t>(new_data.osszhossz, 0)));
    size_t p = 0;
    while (p + COMMAND_HEADER_SIZE <= end) {
        int16_t words[2];
        std::memcpy(words, &d[p], sizeof words);
        p += COMMAND_HEADER_SIZE;
        Queued q{words[0], words[1], {}};
        int16_t length;
        while (p + 2 <= end && (std::memcpy(&length, &d[p], 2), length != 0)) {
            if (length < 0 || p + 2 + static_cast<size_t>(length) > end) return out;
            q.fields.emplace_back(d.begin() + static_cast<long>(p) + 2, d.begin() + static_cast<long>(p) + 2 + length);
            p += 2 + static_cast<size_t>(length);
        }
        p += COMMAND_END_SIZE;
        if (type == 0 || q.type == type) out.push_back(std::move(q));
    }
    return out;
}

// Logging on, into a fresh folder; restores the settings afterwards.
class LogToTempDir {
public:
    LogToTempDir() : old_nolog_(nolog), old_single_(singlelog), old_level_(loglevel)
    {
        nolog = 0;
        singlelog = 1;
        loglevel = 10;
        open_log_files();
        // Game events post numbered messages, which read their texts from the message file.
        ot2test::write_file("text/uzenet.txt", "    2Research complete: %1\r\n    3%1 was defeated\r\n");
    }
    ~LogToTempDir()
    {
        close_log_files();
        nolog = old_nolog_;
        singlelog = old_single_;
        loglevel = old_level_;
    }
    std::string file(const char* name)
    {
        close_log_files();
        return ot2test::read_file(dir_.file(name));
    }
    bool contains(const char* name, const std::string& text) { return file(name).find(text) != std::string::npos; }

private:
    ot2test::TempDir dir_;
    int old_nolog_, old_single_, old_level_;
};

} // namespace lstest
