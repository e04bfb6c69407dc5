/*
 * Loads a PNG file into memory, checks its format from the header and only then decodes it into
 * the image. The image is written last, so a failed read leaves it as it was.
 */
#include "testkit/png_read.h"

#include "platform/input_file.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

namespace tool {

namespace {

constexpr int kChannels = 3;  // RGB, 8 bits each

}  // namespace

bool ReadPng(const std::string &path, Image &image, std::string &error) {
    std::string bytes;
    if (!ReadInputFile(path, kDefaultMaxInputBytes, bytes, error)) return false;
    const auto *data = reinterpret_cast<const stbi_uc *>(bytes.data());
    const int length = int(bytes.size());
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels))
        return error = path + ": not a readable PNG", false;
    // The decoder would convert other channel counts and 16-bit samples to 8-bit RGB without
    // complaint, so they are refused before it runs.
    if (channels != kChannels || stbi_is_16_bit_from_memory(data, length))
        return error = path + ": not an 8-bit RGB PNG", false;
    stbi_uc *pixels = stbi_load_from_memory(data, length, &width, &height, &channels, kChannels);
    if (!pixels) return error = path + ": not a readable PNG", false;
    image.width = width;
    image.height = height;
    image.rgb.assign(pixels, pixels + size_t(width) * size_t(height) * kChannels);
    // The decoder owns its buffer, which can go once the pixels are copied.
    stbi_image_free(pixels);
    return true;
}

}  // namespace tool
