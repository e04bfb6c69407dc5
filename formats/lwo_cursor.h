// Big-endian reads from one chunk of a LightWave object (LWO2 or LWOB), for
// the readers: each read fails, reading nothing, past the chunk's end.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "numbers/number_text.h"
#include "platform/progress_hook.h"

namespace tool {

// Reads values from bytes [begin, end) of `bytes`.
class ChunkCursor {
public:
    ChunkCursor(const std::string &bytes, size_t begin, size_t end)
        : bytes_(bytes), at_(begin), end_(end), reports_(bytes.size()) {}
    // Each element's loop asks: where the progress line hears how far the reader is.
    bool More() const {
        reports_.At(at_);
        return at_ < end_;
    }
    size_t at() const { return at_; }
    bool U2(uint32_t &value) {
        if (end_ - at_ < 2) return false;
        value = uint32_t(Byte(0)) << 8 | Byte(1);
        at_ += 2;
        return true;
    }
    bool U4(uint32_t &value) {
        if (end_ - at_ < 4) return false;
        value = uint32_t(Byte(0)) << 24 | uint32_t(Byte(1)) << 16 | uint32_t(Byte(2)) << 8 | Byte(3);
        at_ += 4;
        return true;
    }
    bool F4(float &value) {
        uint32_t bits = 0;
        if (!U4(bits)) return false;
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }
    // A variable-length index: two bytes below 0xFF00, else four with the top byte 0xFF.
    bool VX(uint32_t &value) {
        if (at_ < end_ && Byte(0) == 0xFF) {
            if (!U4(value)) return false;
            value &= 0x00FFFFFF;
            return true;
        }
        return U2(value);
    }
    // A zero-terminated string padded to even length.
    bool S0(std::string &value) {
        const void *zero = std::memchr(bytes_.data() + at_, 0, end_ - at_);
        if (!zero) return false;
        size_t length = size_t(static_cast<const char *>(zero) - (bytes_.data() + at_));
        value.assign(bytes_, at_, length);
        at_ += (length + 2) & ~size_t(1);
        if (at_ > end_) at_ = end_;
        return true;
    }

private:
    uint8_t Byte(size_t k) const { return uint8_t(bytes_[at_ + k]); }
    const std::string &bytes_;
    size_t at_, end_;
    mutable ProgressReports reports_;
};

// A value read, for a message: "nan", "inf", "-inf" or its shortest form.
inline std::string FloatText(float value) {
    char text[32];
    return std::string(text, numbers::ToChars(text, text + sizeof text, value).ptr);
}

}  // namespace tool
