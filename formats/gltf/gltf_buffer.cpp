#include "formats/gltf/gltf_buffer.h"

#include <algorithm>
#include <string>

namespace tool::gltf {

namespace {

constexpr uint64_t kBlockBytes = 64 * 1024;

uint64_t Aligned(uint64_t offset) { return (offset + 3) / 4 * 4; }

}  // namespace

size_t BufferLayout::View(uint64_t count, uint64_t elementSize, int target, ElementFill fill) {
    const uint64_t offset = Aligned(size_);
    nlohmann::ordered_json view;
    view["buffer"] = 0;
    view["byteOffset"] = offset;
    view["byteLength"] = count * elementSize;
    if (target != 0) view["target"] = target;
    root_["bufferViews"].push_back(view);
    views_.push_back({offset, count, elementSize, std::move(fill)});
    size_ = offset + count * elementSize;
    return root_["bufferViews"].size() - 1;
}

bool BufferLayout::Stream(const std::function<bool(std::string_view bytes)> &out) const {
    std::string block;
    uint64_t at = 0;
    for (const View_ &view : views_) {
        if (view.offset > at && !out(std::string_view("\0\0\0", size_t(view.offset - at)))) return false;
        // Whole elements per block; an element larger than a block is a block of its own.
        const uint64_t perBlock = std::max<uint64_t>(1, kBlockBytes / std::max<uint64_t>(1, view.elementSize));
        for (uint64_t first = 0; first < view.count; first += perBlock) {
            const uint64_t count = std::min(perBlock, view.count - first);
            block.resize(size_t(count * view.elementSize));
            view.fill(first, count, block.data());
            if (!out(block)) return false;
        }
        at = view.offset + view.count * view.elementSize;
    }
    return true;
}

}  // namespace tool::gltf
