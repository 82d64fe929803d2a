// The set-up file reader on arbitrary bytes: a bad file is a fatal error, never a crash.
#include "base/routines.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    set_fatal_error_handler(throw_fatal_error);
    SetupConfig config;
    try {
        parse_setup_config(reinterpret_cast<const char*>(data), size, config);
    } catch (const FatalErrorException&) {}
    return 0;
}
