// PNG files of rendered pictures, encoded with stb_image_write (Debian's
// libstb-dev, header only): the same encoder, zlib included, on every
// platform the tool is built for, so that a picture's bytes do not depend on
// where it was drawn.
#pragma once

#include <string>

#include "picture/render.h"

namespace tool {

// The image as the bytes of an 8-bit RGB PNG. False with `error`.
bool EncodePng(const Image &image, std::string &bytes, std::string &error);

}  // namespace tool
