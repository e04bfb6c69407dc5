// An RGB picture in memory, 8 bits a channel, as the renderer draws it and
// the PNG encoder takes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tool {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // row by row, top row first

    const uint8_t *Pixel(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
    uint8_t *Pixel(int x, int y) { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // Sets the pixel at (x, y) to `colour`; nothing where it is outside the picture.
    void Paint(int x, int y, const uint8_t colour[3]) {
        if (!Contains(x, y)) return;
        uint8_t *pixel = Pixel(x, y);
        pixel[0] = colour[0], pixel[1] = colour[1], pixel[2] = colour[2];
    }
};

}  // namespace tool
