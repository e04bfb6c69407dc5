/*
 * Each conversion calls the system twice: once without a buffer to learn the length, then again to
 * fill a string of that size.
 */
#include <windows.h>

#include <cerrno>

#include "platform/utf8_path.h"

namespace tool {

bool WidenUtf8(const std::string &text, std::wstring &wide) {
    wide.clear();
    // The system call treats a length of zero as an error, so empty text is answered here as a
    // success.
    if (text.empty()) return true;
    // Without MB_ERR_INVALID_CHARS bad bytes would be replaced silently, and WidenName would never
    // reach its ANSI fallback.
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
    if (length <= 0) return errno = EILSEQ, false;
    wide.resize(size_t(length));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), wide.data(), length);
    return true;
}

std::wstring WidenName(const std::string &text) {
    std::wstring wide;
    if (WidenUtf8(text, wide)) return wide;
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
    wide.resize(size_t(length > 0 ? length : 0));
    MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

std::string NarrowToUtf8(const std::wstring &wide) {
    if (wide.empty()) return {};
    // With no flags set, an unpaired surrogate becomes U+FFFD, so such a name does not convert
    // back to itself.
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(size_t(length > 0 ? length : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), text.data(), length, nullptr, nullptr);
    return text;
}

}  // namespace tool
