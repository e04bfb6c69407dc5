#include "cli/known_non_mesh.h"

namespace tool {

namespace {

struct Magic {
    std::string_view opening;
    const char *kind;
};

// Each opening holds a byte no mesh text starts with (a NUL, a byte past
// ASCII, a control character), or "%PDF-", which no OBJ statement is.
constexpr Magic kMagics[] = {
    {std::string_view("\x89PNG\r\n\x1a\n", 8), "a PNG image"},
    {std::string_view("\xff\xd8\xff", 3), "a JPEG image"},
    {std::string_view("PK\x03\x04", 4), "a ZIP archive"},
    {std::string_view("PK\x05\x06", 4), "a ZIP archive"},  // an empty one
    {std::string_view("%PDF-", 5), "a PDF document"},
};

}  // namespace

const char *KnownNonMesh(std::string_view bytes) {
    for (const Magic &magic : kMagics)
        if (bytes.substr(0, magic.opening.size()) == magic.opening) return magic.kind;
    return nullptr;
}

}  // namespace tool
