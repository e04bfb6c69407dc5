// Whether a file Windows has opened lies beneath a folder, told from the
// final paths the system gives both (GetFinalPathNameByHandleW): string work
// that every build can test. The Windows build's OpenInputBeneath uses it.
#pragma once

#include <string_view>

namespace tool {

// Whether `file` names an entry beneath the folder whose final path is
// `folder`: `folder`, then a separator, then at least one more character.
// Both are final paths of the same form (both DOS names, \\?\C:\... or
// \\?\UNC\server\share\..., or both NT names, \Device\...). The system spells
// each entry of a final path one way (its long name, not an 8.3 one; the
// case it has on the disk; the drive a substituted one stands for), so the
// text is compared exactly: a sibling whose name differs only in case is
// another folder where names are case-sensitive, and is not taken for this one.
inline bool FinalPathIsBeneath(std::wstring_view folder, std::wstring_view file) {
    const auto isSeparator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    while (!folder.empty() && isSeparator(folder.back())) folder.remove_suffix(1);  // a root's: \\?\C:\ .
    if (folder.empty() || file.size() < folder.size() + 2 || file.substr(0, folder.size()) != folder) return false;
    return isSeparator(file[folder.size()]) && !isSeparator(file[folder.size() + 1]);
}

}  // namespace tool
