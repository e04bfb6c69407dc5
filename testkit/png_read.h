// PNG files read back, for the tests that look at a drawn picture. The
// decoder (stb_image) lives here, so the tool links none.
#pragma once

#include <string>

#include "picture/render.h"

namespace tool {

// Reads an 8-bit RGB PNG. False with `error`.
bool ReadPng(const std::string &path, Image &image, std::string &error);

}  // namespace tool
