// Growing the heap tables of the game state through grow_array, with every new element zeroed
// so that no uninitialised byte reaches the saved state.
#pragma once
#include "gamestate/infos.h"

#include <cstdint>

#include <cstring>

template <class T>
void grow_table(T*& table, int& capacity, int new_capacity)
{
    int old = capacity;
    void* block = table;
    grow_array(&block, static_cast<int>(sizeof(T)), &capacity, new_capacity);
    table = static_cast<T*>(block);
    int first = old > 0 ? old + 1 : 0;
    if (first < new_capacity + 2)
        std::memset(static_cast<void*>(table + first), 0, sizeof(T) * (new_capacity + 2 - first));
}

// Adds delta to a per-empire counter; owners outside 0..18 have none.
inline void bump_empire_counter(int32_t* counter, int owner, int delta)
{
    if (owner >= 0 && owner <= 18) counter[owner] += delta;
}
