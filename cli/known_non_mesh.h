// Files that are known not to be meshes, told by their first bytes (a
// picture, an archive, a document), so that an input given by mistake is
// named for what it is rather than refused by whichever reader took it.
#pragma once

#include <string_view>

namespace tool {

// What `bytes` are ("a PNG image", "a ZIP archive"…) when they open as one
// of the kinds of file that hold no mesh; null for anything else.
const char *KnownNonMesh(std::string_view bytes);

}  // namespace tool
