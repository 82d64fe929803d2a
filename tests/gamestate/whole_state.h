// The whole game state as the saved stream holds it, and where two such states part: what a
// "nothing changed" check compares, so that a table added later cannot be left out of it.
#pragma once
#include "gamestate/save.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace state_test {

// As a snapshot holds it (the session's values included); a save that fails is a failure
// here, never a short stream that compares equal.
inline std::vector<uint8_t> whole_state()
{
    uint8_t kept = MPSAVE;
    int32_t receiver = snapshot_receiver;
    MPSAVE = 1;
    snapshot_receiver = current_local_empire();
    begin_stream_save(true);
    bool ok = LoadSaveVariables(SAVE_MODE);
    std::vector<uint8_t> bytes = stream_saved_bytes();
    end_stream();
    MPSAVE = kept;
    snapshot_receiver = receiver;
    EXPECT_TRUE(ok) << save_error_text;
    return bytes;
}

// Empty when the two memory-form streams are equal; otherwise the first block that differs
// and the byte within it.
inline std::string stream_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    size_t at = 0;
    for (int block = 0;; ++block) {
        if (at >= a.size() || at >= b.size())
            return a.size() == b.size() ? "" : "stream lengths " + std::to_string(a.size()) + " and " +
                                                   std::to_string(b.size());
        int32_t la = 0, lb = 0;
        if (at + 4 <= a.size()) std::memcpy(&la, a.data() + at, 4);
        if (at + 4 <= b.size()) std::memcpy(&lb, b.data() + at, 4);
        if (la != lb) return "block " + std::to_string(block) + " lengths " + std::to_string(la) + " and " +
                             std::to_string(lb);
        size_t end = at + 4 + static_cast<size_t>(la);
        if (la < 0 || end > a.size() || end > b.size()) return "block " + std::to_string(block) + " runs past the end";
        for (size_t i = at + 4; i < end; ++i)
            if (a[i] != b[i])
                return "block " + std::to_string(block) + " (" + std::to_string(la) + " bytes) at byte " +
                       std::to_string(i - at - 4);
        at = end;
    }
}

} // namespace state_test
