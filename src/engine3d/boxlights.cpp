// Box lights and box lookup by name.
#include <cctype>
#include <cstring>

#include "engine3d/scene.h"

namespace {

// Adds, changes and removes the lights attached to boxes, and finds boxes by name in a tree of
// containers. Lights are reached through handles holding a container, a box index and a light
// slot, resolved afresh on each call, so the setters ignore a handle that no longer resolves. A
// removed light keeps its slot, with kind -1, until a later add takes it; this leaves the slot
// numbers in other handles valid. Setters store a value and mark the box's model as changed when
// it differs from the old one.
BoxLight* light_of(const LightHandle& h)
{
    BoxType* b = box_of(BoxHandle{h.xvbp, h.mb});
    if (!b || h.light < 0 || h.light >= int(b->lights.size())) return nullptr;
    return &b->lights[size_t(h.light)];
}

void changed(const LightHandle& h)
{
    if (BoxType* b = box_of(BoxHandle{h.xvbp, h.mb})) mark_model_changed(b->model);
}

// The first free slot, or a new last one.
BoxLight* new_light(const BoxHandle& box, LightHandle& out)
{
    // The handle is cleared first, so a failed add leaves the caller with a default one instead of
    // an old light.
    out = LightHandle{};
    BoxType* b = box_of(box);
    if (!b) return nullptr;
    // With kinds 0, -1, 2 the new light takes slot 1; with 0, 2 it is appended as slot 2.
    size_t slot = 0;
    while (slot < b->lights.size() && b->lights[slot].kind != -1) ++slot;
    if (slot == b->lights.size()) b->lights.emplace_back();
    mark_model_changed(b->model);
    // The whole slot is overwritten so that nothing of a removed light survives; the caller then
    // fills in the kind.
    b->lights[slot] = BoxLight{};
    out = LightHandle{box.xvbp, box.mb, int(slot)};
    return &b->lights[slot];
}

// Box names are 16-byte fields; texts longer than that cannot match.
void upper_copy(const char* text, char (&out)[17])
{
    size_t i = 0;
    for (; text && text[i] && i < 16; ++i) out[i] = char(std::toupper(static_cast<unsigned char>(text[i])));
    out[i] = 0;
}

bool name_contains(const BoxType& box, const char* upper_text)
{
    char name[17];
    char raw[17] = {};
    // A 16-character name fills the field without a terminator; the seventeenth zero byte of raw
    // supplies it.
    std::memcpy(raw, box.name, 16);
    upper_copy(raw, name);
    return std::strstr(name, upper_text) != nullptr;
}

bool name_equals(const BoxType& box, const char* text)
{
    // Case matters here, unlike in name_contains, and a text of 16 or more characters is refused.
    return std::strlen(text) < 16 ? std::strncmp(box.name, text, 16) == 0 : false;
}

XVBStruct* container_in(const BoxHandle& h)
{
    BoxType* b = box_of(h);
    // obj 0 marks a node as a container, which is what makes the downcast valid.
    return b && b->model && b->model->obj == 0 ? static_cast<XVBStruct*>(b->model) : nullptr;
}

bool find_handle_in(const char* upper_text, XVBStruct* c, BoxHandle& out, int depth)
{
    // The depth limit ends the recursion even if a container were nested within itself.
    if (depth > 64) return false;
    for (int i = 0; i < c->hanybox(); ++i) {
        if (name_contains(c->boxes[size_t(i)], upper_text)) {
            out = BoxHandle{c, i};
            return true;
        }
        // A box is tested before its contents, and its contents before its next sibling, so the
        // first match in that order wins.
        if (XVBStruct* below = container_in(BoxHandle{c, i}))
            if (find_handle_in(upper_text, below, out, depth + 1)) return true;
    }
    return false;
}

int find_exact_in(const char* text, XVBStruct* c, BoxHandle& out, int depth)
{
    if (depth > 64) return -1;
    for (int i = 0; i < c->hanybox(); ++i) {
        if (name_equals(c->boxes[size_t(i)], text)) {
            out = BoxHandle{c, i};
            return i;
        }
        if (XVBStruct* below = container_in(BoxHandle{c, i})) {
            const int found = find_exact_in(text, below, out, depth + 1);
            if (found >= 0) return found;
        }
    }
    return -1;
}

} // namespace

void add_point_light(uint32_t colour, const BoxHandle& box, LightHandle& out)
{
    if (BoxLight* l = new_light(box, out)) {
        l->kind = 0;
        l->colour = colour & 0xFFFFFFu;
    }
}

void add_directional_light(uint32_t colour, const Vector3& direction, const BoxHandle& box, LightHandle& out)
{
    if (BoxLight* l = new_light(box, out)) {
        l->kind = 1;
        l->colour = colour & 0xFFFFFFu;
        float length = vector_length(direction);
        // A zero direction is divided by 1 and stays zero; (0, 3, 4) has length 5 and becomes (0,
        // 0.6, 0.8).
        if (length == 0) length = 1;
        l->direction[0] = direction.x / length;
        l->direction[1] = direction.y / length;
        l->direction[2] = direction.z / length;
    }
}

void add_range_light(uint32_t colour, const float position[4], float range, const BoxHandle& box, LightHandle& out)
{
    if (BoxLight* l = new_light(box, out)) {
        l->kind = 2;
        l->colour = colour & 0xFFFFFFu;
        std::memcpy(l->position, position, sizeof l->position);
        l->range_factor = range * range / 0.05f / 0.05f;
        l->range = range;
    }
}

void remove_light(const LightHandle& light)
{
    if (BoxLight* l = light_of(light)) {
        l->kind = -1;
        changed(light);
    }
}

void set_light_vector(const LightHandle& light, const float v[4])
{
    BoxLight* l = light_of(light);
    if (!l) return;
    if (l->kind == 2) {
        if (v[0] != l->position[0] || v[1] != l->position[1] || v[2] != l->position[2]) {
            std::memcpy(l->position, v, sizeof l->position);
            changed(light);
        }
        return;
    }
    Vector3 n{v[0], v[1], v[2]};
    // Normalised before the comparison, so (0, 0, 2) and (0, 0, 5) count as the same direction.
    vector_normalize(n);
    if (n.x != l->direction[0] || n.y != l->direction[1] || n.z != l->direction[2]) {
        l->direction[0] = n.x;
        l->direction[1] = n.y;
        l->direction[2] = n.z;
        l->direction[3] = v[3];
        changed(light);
    }
}

void set_light_range(const LightHandle& light, float r)
{
    BoxLight* l = light_of(light);
    if (l && l->kind == 2 && r != l->range) {
        l->range = r;
        changed(light);
    }
}

void set_light_colour(const LightHandle& light, uint32_t c)
{
    BoxLight* l = light_of(light);
    // Masked as in the add functions, otherwise a set top byte would make an equal colour look
    // different.
    c &= 0xFFFFFFu;
    if (l && c != l->colour) {
        l->colour = c;
        changed(light);
    }
}

void set_light_flag(const LightHandle& light, uint8_t b)
{
    BoxLight* l = light_of(light);
    if (l && b != l->flag1) {
        l->flag1 = b;
        changed(light);
    }
}

int find_box_by_name(const char* text, const BoxHandle& box)
{
    XVBStruct* c = container_in(box);
    return c ? find_box_by_name_from(text, c, 0) : -1;
}

// Looks at this container's own boxes without descending. Passing the last result plus one as
// start finds the next match.
int find_box_by_name_from(const char* text, const ModelNode* container, int start)
{
    if (!container || container->obj != 0) return -1;
    const auto* c = static_cast<const XVBStruct*>(container);
    char upper[17];
    upper_copy(text, upper);
    for (int i = std::max(start, 0); i < c->hanybox(); ++i)
        if (name_contains(c->boxes[size_t(i)], upper)) return i;
    return -1;
}

bool find_box_handle(const char* text, const BoxHandle& box, BoxHandle& out)
{
    XVBStruct* c = container_in(box);
    if (!c) return false;
    char upper[17];
    upper_copy(text, upper);
    return find_handle_in(upper, c, out, 0);
}

// The index returned belongs to the container stored in out, which can lie deeper than the given
// box's own.
int find_box_by_exact_name(const char* text, const BoxHandle& box, BoxHandle& out)
{
    XVBStruct* c = container_in(box);
    return c && text ? find_exact_in(text, c, out, 0) : -1;
}

ModelNode* get_next_model_node(const ModelNode* node) { return node ? node->chain_next : nullptr; }
