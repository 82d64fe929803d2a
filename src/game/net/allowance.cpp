/*
 * Grants or refuses events from a budget that starts at the burst and regains one per whole
 * interval; the unused part of an interval stays counted.
 */
#include "net/allowance.h"

#include <algorithm>

bool Allowance::take(uint32_t now)
{
    if (!started) {
        started = true;
        left = burst;
        since = now;
    }
    const uint32_t earned = interval_ms ? (now - since) / interval_ms : burst;
    if (earned > 0) {
        left = std::min(burst, left + earned);
        since += earned * interval_ms;
    }
    if (left == 0) return false;
    --left;
    return true;
}
