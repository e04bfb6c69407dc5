/*
 * Converts between an Image and 8-bit RGB PNG data with libpng. Encoding collects the whole PNG in
 * memory, and WritePng passes those bytes to the atomic writer, so a failed encode never touches
 * the disk. Reading goes straight from a file into the image's rows. In both directions a libpng
 * error jumps back to the setjmp branch, which frees the structures and reports failure.
 */
#include "tools/picture/png_file.h"

#include <png.h>

#include <cstdio>
#include <new>
#include <utility>

#include "tools/output_file.h"

namespace tool {

namespace {

// Reached from the callback through libpng's io pointer; the flag lets EncodePng tell a failed
// allocation from other errors after the jump.
struct Buffer {
    std::string bytes;
    bool outOfMemory = false;
};

// No exception may unwind through libpng: a failed allocation becomes its error.
void Append(png_structp png, png_bytep data, png_size_t length) {
    Buffer &buffer = *static_cast<Buffer *>(png_get_io_ptr(png));
    try {
        buffer.bytes.append(reinterpret_cast<const char *>(data), length);
    } catch (const std::bad_alloc &) {
        // Set before png_error, which does not return.
        buffer.outOfMemory = true;
        png_error(png, "out of memory");
    }
}
// Does nothing, as the bytes are already in memory, but must be passed: given null, libpng would
// use its stdio flush on the Buffer pointer.
void Flush(png_structp) {}

}  // namespace

bool EncodePng(const Image &image, std::string &bytes, std::string &error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    Buffer buffer;
    // The null tests come first because png_jmpbuf needs a valid struct. setjmp returns 0 when
    // called directly and nonzero when libpng reports an error in any later call.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = buffer.outOfMemory ? "out of memory while encoding the picture" : "the picture cannot be encoded";
        return false;
    }
    png_set_write_fn(png, &buffer, Append, Flush);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, const_cast<png_bytep>(image.Pixel(0, y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The caller's string is assigned only here, so a failed encode leaves it unchanged.
    bytes = std::move(buffer.bytes);
    return true;
}

bool WritePng(const std::string &path, const Image &image, std::string &error) {
    std::string bytes;
    if (!EncodePng(image, bytes, error)) return error = path + ": " + error, false;
    return WriteFileAtomically(path, [&](const ContentSink &sink) { return sink(bytes); }, error);
}

// The image is filled as decoding proceeds, so after a false return it may hold new dimensions and
// only some rows.
bool ReadPng(const std::string &path, Image &image, std::string &error) {
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) return error = path + ": cannot be opened", false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return error = path + ": not a readable PNG", false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // The buffer below has three bytes per pixel; a row with alpha or 16-bit samples would overrun
    // its share.
    if (png_get_bit_depth(png, info) != 8 || png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return error = path + ": not an 8-bit RGB PNG", false;
    }
    image.width = int(png_get_image_width(png, info));
    image.height = int(png_get_image_height(png, info));
    // The casts keep the product out of int: 30000 by 30000 pixels need 2,700,000,000 bytes, more
    // than a 32-bit int holds.
    image.rgb.resize(size_t(image.width) * size_t(image.height) * 3);
    for (int y = 0; y < image.height; ++y) png_read_row(png, &image.rgb[size_t(y) * size_t(image.width) * 3], nullptr);
    // Reads the chunks after the pixels too, so a file cut off before its end chunk is refused.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

}  // namespace tool
