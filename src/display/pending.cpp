// Display services of the shared screen layers that are not built yet.
#include "display/grafika.h"

// The cross-fades and sparks of the shared screen layers do not exist yet: nothing to step.
void update_fades() {}
