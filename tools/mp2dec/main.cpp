// mp2dec IN OUT: decodes an MPEG-1/2 Layer I or II file with the game's decoder into raw
// 16-bit little-endian interleaved PCM and prints "rate <hz> channels <n> frames <count>".
#include "audio/mp2.h"

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mp2dec IN OUT\n");
        return 2;
    }
    Mp2StreamDecoder decoder;
    if (!create_mp2_source(decoder, argv[1])) {
        std::fprintf(stderr, "mp2dec: no MPEG audio frame in %s\n", argv[1]);
        close_mp2_stream(decoder);
        return 1;
    }
    open_mp2_stream(decoder);
    const int rate = mp2_sampling_rate(*decoder.header);
    const int channels = mp2_channels(*decoder.header);
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::fprintf(stderr, "mp2dec: cannot write %s\n", argv[2]);
        close_mp2_stream(decoder);
        return 1;
    }
    std::vector<char> buffer(1 << 16);
    long long bytes = 0;
    bool ok = true;
    // A short read can also mean three silent frames in a row; only the end of the file stops.
    for (;;) {
        int n = read_decoded_chunks(decoder, buffer.data(), int(buffer.size()));
        if (n > 0 && std::fwrite(buffer.data(), 1, size_t(n), out) != size_t(n)) ok = false;
        bytes += n;
        if (n == 0 && decoder.end_of_stream && decoder.chunks.empty()) break;
    }
    close_mp2_stream(decoder);
    if (std::fclose(out) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "mp2dec: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("rate %d channels %d frames %lld\n", rate, channels, bytes / (2 * channels));
    return 0;
}
