// Sound tests: WAVE files built in the test, and a sound engine on the capture device
// driven by the virtual clock.
#pragma once
#include "test_support.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A WAVE file in the engine's layout (16-byte format chunk, then "data").
std::string make_wave(int channels, int rate, int bits, const std::vector<int16_t>& samples);

// Engine started on the software mixer with its output captured; time moves only through
// `advance`, which polls the engine every 10 ms as the main loop does.
class CapturedEngine {
public:
    CapturedEngine();
    ~CapturedEngine();
    void advance(int ms, int lazy = 0);
    std::vector<int16_t> take();

private:
    ot2test::ScopedEnv clock_;
};
