// The lobby fuzz targets run where a client can build the host's new game: a work folder with
// the texts a new game reads, entered once.
#pragma once
#include "data_fuzz_support.h"

namespace fuzz_support {

inline void enter_new_game_folder()
{
    static const bool entered = [] {
        enter_work_folder();
        write_message_texts();
        write_new_game_texts();
        return true;
    }();
    (void)entered;
}

} // namespace fuzz_support
