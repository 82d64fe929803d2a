#include "battlescreen/battle_scene.h"

#include "platform/crt_random.h"

#include <cmath>

std::vector<BattleStar> make_battle_star_field()
{
    using platform::crt_rand;
    platform::crt_srand(102);
    std::vector<BattleStar> stars(BATTLE_STARS);
    for (BattleStar& s : stars) {
        uint32_t g = static_cast<uint32_t>(crt_rand() % 255) / 2;
        float x = static_cast<float>(crt_rand() % 100 - 50);
        float y = static_cast<float>(crt_rand() % 100 - 50);
        float z = static_cast<float>(crt_rand() % 100 - 50);
        float l = std::sqrt(x * x + y * y + z * z);
        if (l > 0) x /= l, y /= l, z /= l;
        s.position = {x * 700, y * 700, z * 700};
        s.colour = g | g << 8 | g << 16;
        s.size = static_cast<float>(crt_rand() % 100) / 20 + 1;
    }
    return stars;
}
