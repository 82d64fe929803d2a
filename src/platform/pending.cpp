// Window services not built yet: presenting shows nothing, as in a headless run.
#include "platform/window.h"

namespace platform {

void window_present(const uint32_t*, int, int, int) {}

} // namespace platform
