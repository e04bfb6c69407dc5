// The room the slices' additions take in the foreground, made before any
// slice starts: every copy adds exactly the background's points, polygons
// and corners, with the values the background holds, so each slice's place
// (cli/slice_plan.h) is known beforehand. Made ready, so that the slices
// grow nothing they share while they run: the layer's points and its
// polygons as copies of the background's (Layer::MakeRepeatedRoom: their
// corners are worked out, not stored), the background's polygon types,
// each map's values in the layer with the chunks of its copied points'
// values, and the per-polygon runs of the copied polygons that will hold
// values, with their slots. Each slice's host fills its own room's points
// and values and checks each polygon it adds against the room's
// (sim::LayerSlice); then the room is kept, or taken back whole.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "cli/slice_plan.h"
#include "sim/document/document.h"
#include "sim/document/layer_slice.h"

namespace tool {

class SliceRoom {
public:
    // Makes room in layer `fg` of `document` for the slices of `plan`, each
    // copy one of layer `bg`'s contents, and the slices' views of it. The
    // caller keeps the counts within the layer's (no more than 2^31 points,
    // polygons or corners, nor polygon types). Throws std::bad_alloc, leaving
    // the layer as it was.
    SliceRoom(sim::Document &document, uint32_t fg, uint32_t bg, const std::vector<Slice> &plan);
    SliceRoom(const SliceRoom &) = delete;
    SliceRoom &operator=(const SliceRoom &) = delete;

    size_t size() const { return slices_.size(); }
    sim::LayerSlice &slice(size_t i) { return slices_[i]; }
    // Whether every slice filled its room exactly, as slices that all succeeded do.
    bool Filled() const;
    // Whether a slice added a polygon other than its room's (sim::LayerSlice::mismatched).
    bool Mismatched() const;
    // Keeps what the slices added (the maps' counts brought up to date).
    void Keep();
    // Takes the room back whole: the layer holds what it held before.
    void TakeBack();

private:
    // A map whose values the copies take, and what the layer held of it before.
    struct PreparedMap {
        uint32_t map;
        bool existed;       // the layer had values of it
        size_t poolBefore;  // its per-polygon slots
    };
    void Prepare(uint32_t bg, uint64_t copies);
    // Each slice's room, in plan order, and its view of the layer.
    void MakeSlices(uint32_t bg, const std::vector<Slice> &plan);
    void PrepareMap(uint32_t map, uint32_t bg, uint64_t copies);
    // Brings the maps' counts up to what the slices wrote, once.
    void CountValues();

    sim::Document &document_;
    uint32_t fg_;
    sim::Layer::Mark before_;
    sim::LayerSlice::Room whole_;
    std::vector<PreparedMap> maps_;
    std::deque<sim::LayerSlice> slices_;
    bool counted_ = false;
};

}  // namespace tool
