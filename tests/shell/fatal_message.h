// The message of a fatal error that a call must end in (CatchFatalErrors active).
#pragma once
#include "base/routines.h"

#include <string>

template <typename F>
std::string fatal_message(F&& f)
{
    try {
        f();
    } catch (const FatalErrorException& e) {
        return e.message;
    }
    return "<no fatal error>";
}
