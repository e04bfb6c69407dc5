/*
 * Clears a folder of abandoned temporaries: a search gathers the candidates, and after it is
 * closed each is opened for deletion and closed again, which removes it. A file that cannot be
 * opened so is left alone and not returned.
 */
#include <windows.h>

#include <utility>

#include "platform/leftovers_windows.h"
#include "platform/utf8_path.h"

namespace tool {

std::vector<Leftover> RemoveLeftovers(const std::wstring &folder) {
    std::vector<Leftover> removed;
    WIN32_FIND_DATAW item;
    const HANDLE search = FindFirstFileExW((folder + L".*.quorvane-*").c_str(), FindExInfoBasic, &item,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return removed;
    // The wide name is kept for opening the file, the UTF-8 one for the caller.
    std::vector<std::pair<std::wstring, Leftover>> found;
    do {
        if (item.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        const std::string name = NarrowToUtf8(item.cFileName);
        // The search pattern is only a first sieve; MadeFor decides, and an empty answer means the
        // name is not a temporary's.
        if (std::string madeFor = MadeFor(name); !madeFor.empty())
            found.push_back({item.cFileName, {name, std::move(madeFor)}});
    } while (FindNextFileW(search, &item));
    FindClose(search);
    // Opened to be deleted when closed, sharing neither reading nor writing:
    // a live run's temporary, open for one of them, refuses (a sharing violation).
    for (auto &[wide, leftover] : found) {
        // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, should one have taken the name since
        // the search, and not its target.
        const HANDLE file = CreateFileW((folder + wide).c_str(), DELETE, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file == INVALID_HANDLE_VALUE) continue;
        CloseHandle(file);
        removed.push_back(std::move(leftover));
    }
    return removed;
}

}  // namespace tool
