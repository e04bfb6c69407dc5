// Prints the tool's picture colours in 8 bits a channel, as fully lit polygons show them, for the page's
// palette test (palette_test.mjs): "background R G B", "foreground R G B", then for each line of standard
// input, a surface's name, "R G B" of its copies.
#include <iostream>
#include <string>

#include "picture/palette.h"

namespace {

void PrintBytes(const uint8_t *bytes) {
    std::cout << int(bytes[0]) << ' ' << int(bytes[1]) << ' ' << int(bytes[2]) << '\n';
}

}  // namespace

int main() {
    std::cout << "background ";
    PrintBytes(tool::kBackground);
    std::cout << "foreground ";
    PrintBytes(tool::ColourBytes(tool::kForegroundGrey).data());
    for (std::string name; std::getline(std::cin, name);) PrintBytes(tool::ColourBytes(tool::SurfaceColour(name)).data());
    return 0;
}
