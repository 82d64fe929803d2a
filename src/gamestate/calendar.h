// Calendar and game speed.
#pragma once
#include <cstdint>

// Date counter: 50 units a day, 30 days a month, 12 months a year.
extern int32_t GameTime;
