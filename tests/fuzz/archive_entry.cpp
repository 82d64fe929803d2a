// The entry loader: one entry whose flags, lengths and bytes come from the input, inside a
// directory that is otherwise well formed.
// Input: [compressed byte][int32 declared unpacked length][int32 checksum xor][entry bytes]
#include "data_fuzz_support.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9) return 0;
    fuzz_support::enter_work_folder();
    close_data_archives();
    int32_t unpacked, crc_xor;
    std::memcpy(&unpacked, data + 1, 4);
    std::memcpy(&crc_xor, data + 5, 4);
    std::vector<uint8_t> file(data + 9, data + size);
    auto put = [&](int32_t v) {
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    };
    size_t dir_start = file.size();
    const char name[] = "e.bin";
    file.insert(file.end(), name, name + sizeof name);
    put(0);
    put(data[0] & 1);
    put(static_cast<int32_t>(size - 9));
    put(unpacked);
    put(dat_checksum(data + 9, size - 9) ^ (crc_xor & 1 ? crc_xor : 0));
    const char folder[] = "f";
    file.insert(file.end(), folder, folder + sizeof folder);
    put(1);
    put(static_cast<int32_t>(file.size() - dir_start + 4));
    fuzz_support::write_bytes("data/x.dat", file.data(), file.size());
    fuzz_support::guarded([] {
        open_dat_archive("data\\x.dat"); // the one archive, without searching the data folders
        DataFile fd;
        datafile_open(fd, "f/e.bin");
        char buf[16];
        datafile_seek(fd, -4, 2);
        datafile_read(fd, buf, sizeof buf);
    });
    close_data_archives();
    return 0;
}
