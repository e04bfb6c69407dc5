// The vertices one block of polygons asks for, each distinct one held once:
// the glTF writer's workers weld a block's corners among themselves with it,
// so that the welding into the whole mesh, done in order on one thread,
// meets each of the block's vertices once rather than at every corner that
// uses it. A vertex is its point, its kind (what picks its primitive) and
// its floats, compared bit for bit; found through an open-addressing table
// of points, the vertices at one point chained.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tool::gltf {

// What a vertex's primitive is made of, as far as a block knows it: the
// primitive's key and the polygon's tag set (which names its part).
struct VertexKind {
    uint64_t key;
    uint32_t tags;
    bool operator==(const VertexKind &other) const { return key == other.key && tags == other.tags; }
};

class BlockVertices {
public:
    // Forgets every vertex; keeps the room.
    void Clear();
    // The vertex at `point` of `kind` holding `width` floats `values` (the
    // same width for one kind): the one made before, else a new one, numbered
    // from 0 in order of first use. `asPoint`: the floats are what the point
    // gives (the writer's CornerFloats), which one corner of it says for all.
    uint32_t VertexOf(uint32_t point, const VertexKind &kind, const float *values, uint32_t width, bool asPoint);
    uint32_t count() const { return uint32_t(vertices_.size()); }
    uint32_t point(uint32_t vertex) const { return vertices_[vertex].point; }
    bool asPoint(uint32_t vertex) const { return vertices_[vertex].asPoint; }
    const float *values(uint32_t vertex) const { return values_.data() + vertices_[vertex].valuesAt; }

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Vertex {
        uint32_t point;
        VertexKind kind;
        uint32_t valuesAt;  // its first float in values_
        uint32_t next;      // the vertex made before it at its point, or kNone
        bool asPoint;
    };
    bool Holds(const Vertex &vertex, const VertexKind &kind, const float *values, uint32_t width) const {
        if (!(vertex.kind == kind)) return false;
        const float *held = values_.data() + vertex.valuesAt;
        for (uint32_t i = 0; i < width; ++i) {  // bit for bit: a few floats, compared in place
            uint32_t a, b;
            std::memcpy(&a, &held[i], sizeof a), std::memcpy(&b, &values[i], sizeof b);
            if (a != b) return false;
        }
        return true;
    }
    size_t Home(uint32_t point) const { return size_t((uint64_t(point) * 0x9E3779B97F4A7C15ull) >> shift_); }
    // Twice the slots, every point's latest vertex put back.
    void Grow();

    std::vector<uint32_t> heads_ = std::vector<uint32_t>(kFirstSlots, kNone);  // by slot: a point's latest vertex
    static constexpr size_t kFirstSlots = 4096;
    unsigned shift_ = 64 - 12;  // 64 - log2 of the slots
    std::vector<Vertex> vertices_;
    std::vector<float> values_;
    uint32_t points_ = 0;  // the points that have a vertex
};

inline void BlockVertices::Clear() {
    if (vertices_.empty()) return;
    std::fill(heads_.begin(), heads_.end(), kNone);
    vertices_.clear(), values_.clear();
    points_ = 0;
}

inline uint32_t BlockVertices::VertexOf(uint32_t point, const VertexKind &kind, const float *values, uint32_t width,
                                        bool asPoint) {
    if (size_t(points_ + 1) * 2 > heads_.size()) Grow();
    const size_t mask = heads_.size() - 1;
    size_t slot = Home(point);
    while (heads_[slot] != kNone && vertices_[heads_[slot]].point != point) slot = (slot + 1) & mask;
    uint32_t &head = heads_[slot];
    for (uint32_t v = head; v != kNone; v = vertices_[v].next)
        if (Holds(vertices_[v], kind, values, width)) {
            vertices_[v].asPoint = vertices_[v].asPoint || asPoint;
            return v;
        }
    if (head == kNone) ++points_;
    vertices_.push_back({point, kind, uint32_t(values_.size()), head, asPoint});
    values_.insert(values_.end(), values, values + width);
    return head = uint32_t(vertices_.size() - 1);
}

inline void BlockVertices::Grow() {
    std::vector<uint32_t> old(heads_.size() * 2, kNone);
    old.swap(heads_);
    --shift_;
    const size_t mask = heads_.size() - 1;
    for (uint32_t head : old) {
        if (head == kNone) continue;
        size_t slot = Home(vertices_[head].point);
        while (heads_[slot] != kNone) slot = (slot + 1) & mask;
        heads_[slot] = head;
    }
}

}  // namespace tool::gltf
