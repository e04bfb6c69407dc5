#include "formats/gltf/gltf_buffer.h"

#include <algorithm>
#include <string>

#include "formats/gltf/gltf_base64.h"
#include "formats/ordered_blocks.h"

namespace tool::gltf {

namespace {

uint64_t Aligned(uint64_t offset) { return (offset + 3) / 4 * 4; }

}  // namespace

// Elements of one view, with the zeros before them that align the view.
struct BufferLayout::Piece {
    const View_ *view = nullptr;
    uint64_t first = 0, count = 0;  // the view's elements
    uint64_t start = 0;             // the buffer's offset of the piece's first byte (its zeros first)
    std::string bytes;              // the zeros, then the elements
    // With base64: the text of the groups of three bytes that begin in the
    // piece and end in it (from the first byte at a multiple of 3), and the
    // bytes before and after them.
    size_t head = 0, body = 0;
    std::string text;
};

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

bool BufferLayout::Pieces(unsigned threads, bool base64, const std::function<bool(const Piece &)> &take) const {
    size_t next = 0;           // the view the next piece is of
    uint64_t element = 0;      // its first element
    uint64_t viewsEnd = 0;     // the end of the views before it
    const auto prepare = [&](Piece &piece) {
        if (next == views_.size()) return false;
        const View_ &view = views_[next];
        piece.view = &view;
        piece.first = element;
        piece.count = std::min(kElementsPerFill, view.count - element);
        piece.start = element == 0 ? viewsEnd : view.offset + element * view.elementSize;
        element += piece.count;
        if (element == view.count) viewsEnd = view.offset + view.count * view.elementSize, element = 0, ++next;
        return true;
    };
    const auto work = [base64](Piece &piece, BlockTurn &) {
        const View_ &view = *piece.view;
        const uint64_t zeros = piece.first == 0 ? view.offset - piece.start : 0;
        piece.bytes.assign(size_t(zeros), '\0');
        piece.bytes.resize(size_t(zeros + piece.count * view.elementSize));
        if (piece.count > 0) view.fill(piece.first, piece.count, piece.bytes.data() + zeros);
        if (!base64) return;
        piece.head = std::min<size_t>(piece.bytes.size(), size_t((3 - piece.start % 3) % 3));
        piece.body = (piece.bytes.size() - piece.head) / 3 * 3;
        piece.text.clear();
        Base64Encoder groups;  // whole groups only: nothing waits
        groups.Put(std::string_view(piece.bytes).substr(piece.head, piece.body), piece.text);
    };
    return RunOrderedBlocks<Piece>(threads, prepare, work, take);
}

bool BufferLayout::Stream(unsigned threads, const std::function<bool(std::string_view bytes)> &out) const {
    return Pieces(threads, false, [&out](const Piece &piece) { return out(piece.bytes); });
}

bool BufferLayout::StreamBase64(unsigned threads, const std::function<bool(std::string_view text)> &out) const {
    // The encoder holds the bytes of the group a piece ends within, which the next piece's head completes.
    Base64Encoder joins;
    std::string text;
    const auto take = [&](const Piece &piece) {
        const std::string_view bytes = piece.bytes;
        text.clear();
        joins.Put(bytes.substr(0, piece.head), text);
        if (!out(text) || !out(piece.text)) return false;
        text.clear();
        joins.Put(bytes.substr(piece.head + piece.body), text);  // fewer than three: they wait
        return true;
    };
    if (!Pieces(threads, true, take)) return false;
    text.clear();
    joins.Finish(text);
    return out(text);
}

}  // namespace tool::gltf
