// Bytes handed on in pieces: what every writer writes into and every output
// receives. One type for text and binary alike.
#pragma once

#include <functional>
#include <string_view>

namespace tool {

// Receives the contents in pieces, in order, on the thread that started the
// write; false when they cannot be taken (the write then stops).
using ContentSink = std::function<bool(std::string_view piece)>;
// Produces the contents into the sink; false when the sink or the producer failed.
using ContentWriter = std::function<bool(const ContentSink &sink)>;

}  // namespace tool
