#include "platform/sock1.h"

bool socket_send_failed = false;
