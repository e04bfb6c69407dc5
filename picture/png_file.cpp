#include "picture/png_file.h"

#include <cstring>
#include <new>
#include <utility>

#include "platform/input_file.h"
#include "platform/output_file.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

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

bool WritePng(const std::string &path, const Image &image, std::string &error) {
    std::string bytes;
    if (!EncodePng(image, bytes, error)) return error = path + ": " + error, false;
    return WriteFileAtomically(
        path, [&](const ContentSink &sink) { return sink(bytes); }, error);
}

bool ReadPng(const std::string &path, Image &image, std::string &error) {
    std::string bytes;
    if (!ReadInputFile(path, kDefaultMaxInputBytes, bytes, error)) return false;
    const auto *data = reinterpret_cast<const stbi_uc *>(bytes.data());
    const int length = int(bytes.size());
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels))
        return error = path + ": not a readable PNG", false;
    if (channels != kChannels || stbi_is_16_bit_from_memory(data, length))
        return error = path + ": not an 8-bit RGB PNG", false;
    stbi_uc *pixels = stbi_load_from_memory(data, length, &width, &height, &channels, kChannels);
    if (!pixels) return error = path + ": not a readable PNG", false;
    image.width = width;
    image.height = height;
    image.rgb.assign(pixels, pixels + size_t(width) * size_t(height) * kChannels);
    stbi_image_free(pixels);
    return true;
}

}  // namespace tool
