// Windows only: UTF-8 names, as the tool holds them, to the UTF-16 names the
// wide-character file functions take, and back.
#pragma once

#include <string>

namespace tool {

// False when `text` is not UTF-8 (errno is then EILSEQ).
bool WidenUtf8(const std::string &text, std::wstring &wide);
// A name from a file's contents (an OBJ's mtllib line) as UTF-16: UTF-8,
// or, when its bytes are not UTF-8, read in the system's ANSI code page, as
// the Windows program that wrote them meant them (caf\xe9.mtl in code page
// 1252 is café.mtl). Never fails.
std::wstring WidenName(const std::string &text);
std::string NarrowToUtf8(const std::wstring &wide);

}  // namespace tool
