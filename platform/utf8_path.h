// Windows only: UTF-8 names, as the tool holds them, to the UTF-16 names the
// wide-character file functions take, and back.
#pragma once

#include <string>

namespace tool {

// False when `text` is not UTF-8 (errno is then EILSEQ).
bool WidenUtf8(const std::string &text, std::wstring &wide);
std::string NarrowToUtf8(const std::wstring &wide);

}  // namespace tool
