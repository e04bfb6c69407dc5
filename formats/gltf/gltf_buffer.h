// The binary buffer of a glTF output, laid out before any of its bytes are
// made: each view's place and length are fixed (and written to the JSON's
// bufferViews) as it is added, and its bytes are made only when the buffer
// is streamed, view after view, with the zeros that align each to 4 bytes.
// So the JSON, which needs every offset, goes out first and the bytes after,
// without the buffer ever being held whole. The bytes (and their base64, for
// a data: URI) are made in pieces on several threads and passed on in order,
// the same whatever the thread count.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tool::gltf {

// Makes elements [first, first + count) of a view, each of the view's
// element size, into `out`. Stream asks for each element once, in ranges
// that start at a multiple of BufferLayout::kElementsPerFill, on several
// threads at once and in any order: a fill reads only its source.
using ElementFill = std::function<void(uint64_t first, uint64_t count, char *out)>;

class BufferLayout {
public:
    static constexpr uint64_t kElementsPerFill = 16384;

    explicit BufferLayout(nlohmann::ordered_json &root) : root_(root) {}

    // Adds a view of `count` elements of `elementSize` bytes, made by `fill`
    // when streamed, to root's bufferViews (with `target` unless it is 0);
    // its index there. `fill` must stay valid until Stream.
    size_t View(uint64_t count, uint64_t elementSize, int target, ElementFill fill);
    // The buffer's length as laid out so far (its last view's end).
    uint64_t size() const { return size_; }
    // Passes every view's bytes to `out` in order, in pieces of at most a
    // few hundred KiB, made on up to `threads` threads; false as soon as
    // `out` is.
    bool Stream(unsigned threads, const std::function<bool(std::string_view bytes)> &out) const;
    // The same bytes as base64 text (padded at the end), passed on in pieces.
    bool StreamBase64(unsigned threads, const std::function<bool(std::string_view text)> &out) const;

private:
    struct Piece;
    // Runs `take` on every piece in order (its bytes made, and with `base64`
    // its text of whole groups), made on up to `threads` threads.
    bool Pieces(unsigned threads, bool base64, const std::function<bool(const Piece &)> &take) const;

    struct View_ {
        uint64_t offset, count, elementSize;
        ElementFill fill;
    };
    nlohmann::ordered_json &root_;
    std::vector<View_> views_;
    uint64_t size_ = 0;
};

}  // namespace tool::gltf
