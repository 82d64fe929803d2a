// The archive directory reader and the lookups over it, on an arbitrary archive file.
#include "data_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::enter_work_folder();
    close_data_archives();
    fuzz_support::write_bytes("data/x.dat", data, size);
    fuzz_support::guarded([] {
        open_dat_archive("data\\x.dat"); // the one archive, without searching the data folders
        reset_archive_entry_iterator();
        for (DatArchive* a = dat_archives; a; a = a->next) {
            std::string folder = a->folder_name;
            int listed = 0;
            while (const char* name = next_archive_entry_name(folder)) {
                if (++listed > 64) break;
                DataFile fd;
                fuzz_support::guarded([&] { datafile_open_quiet(fd, folder + "\\" + name); });
            }
        }
    });
    close_data_archives();
    return 0;
}
