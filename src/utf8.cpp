/*
 * Checks UTF-8 by lead byte: each sets the sequence length and the allowed range of the second
 * byte, ruling out overlong forms, surrogates and code points above U+10FFFF.
 */
#include "utf8.h"

namespace varnel {

bool valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length;
        unsigned low = 0x80, high = 0xBF;  // range of the second byte
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // E0 needs A0 or more to avoid overlong three-byte forms; ED stops at 9F, which
            // excludes surrogates.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is invalid.
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            const unsigned lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
            if (byte < lo || byte > hi) return false;
        }
        i += length;
    }
    return true;
}

}  // namespace varnel
