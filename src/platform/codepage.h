// Text inside the game is code-page bytes (cp1252); what comes from outside as UTF-8 is turned
// into those bytes here, at the edge.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// Typed text (SDL's text input, event scripts): UTF-8 sequences that cp1252 cannot hold are
// dropped.
std::string utf8_to_cp1252(std::string_view utf8);

// A line from a chat server: when it is UTF-8 with a character outside ASCII, as cp1252 bytes,
// each character cp1252 cannot hold a "?"; any other line (an old client's 8-bit bytes) as it
// came.
std::string network_text_to_cp1252(std::string_view text);

} // namespace platform
