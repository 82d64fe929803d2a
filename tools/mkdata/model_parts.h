// Small builders of model package items shared by the model writers.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine3d/xvwrite.h"

namespace mkdata {

inline xvwrite::Matrix diagonal(float x, float y, float z) { return {x, 0, 0, 0, y, 0, 0, 0, z}; }

inline xvwrite::Box box(const std::string& name, std::array<float, 3> position = {0, 0, 0},
                        xvwrite::Matrix base = xvwrite::IDENTITY)
{
    xvwrite::Box b;
    b.name = name;
    b.position = position;
    b.base = base;
    return b;
}

inline xvwrite::Container container(std::vector<xvwrite::Box> boxes, std::array<float, 3> extents = {1, 1, 1})
{
    xvwrite::Container c;
    c.extents = extents;
    c.boxes = std::move(boxes);
    return c;
}

} // namespace mkdata
