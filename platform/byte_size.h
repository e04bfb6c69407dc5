// Sizes in bytes as users write them: 4096, 512K, 512M, 8G, 1T (powers of
// 1024; an optional trailing B or iB, as in 8GiB), and back for messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tool {

// False when `text` is no such size or does not fit 64 bits.
bool ParseByteSize(std::string_view text, uint64_t &bytes);
// "4 GiB", "512 MiB", "1536 bytes": the largest unit that divides the size.
std::string DescribeByteSize(uint64_t bytes);
// "110 bytes", "12.3 KB", "520.7 MB", "2.6 GB": a size at a glance, in
// decimal units, for progress and summaries (not for limits, which are exact).
std::string ShortByteSize(uint64_t bytes);

}  // namespace tool
