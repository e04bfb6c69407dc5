#include "picture/png_file.h"

#include <cstring>
#include <new>
#include <utility>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace tool {

namespace {

constexpr int kChannels = 3;  // RGB, 8 bits each
constexpr int kCompressionLevel = 6;

struct Buffer {
    std::string bytes;
    bool outOfMemory = false;
};

// No exception may unwind through the encoder: a failed allocation is noted.
void Append(void *context, void *data, int length) {
    Buffer &buffer = *static_cast<Buffer *>(context);
    if (buffer.outOfMemory) return;
    try {
        buffer.bytes.append(static_cast<const char *>(data), size_t(length));
    } catch (const std::bad_alloc &) {
        buffer.outOfMemory = true;
    }
}

}  // namespace

bool EncodePng(const Image &image, std::string &bytes, std::string &error) {
    // The encoder's settings are globals; these are the tool's, set each time.
    stbi_write_png_compression_level = kCompressionLevel;
    stbi_write_force_png_filter = -1;  // each row's best filter, chosen by its bytes alone
    Buffer buffer;
    const int stride = image.width * kChannels;
    const bool encoded =
        stbi_write_png_to_func(Append, &buffer, image.width, image.height, kChannels, image.rgb.data(), stride) != 0;
    if (buffer.outOfMemory) return error = "out of memory while encoding the picture", false;
    if (!encoded) return error = "the picture cannot be encoded", false;
    bytes = std::move(buffer.bytes);
    return true;
}

}  // namespace tool
