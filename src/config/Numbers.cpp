/*
 * Converts between numbers and fixed-width upper-case hexadecimal text for the boot script.
 */
#include "config/Numbers.h"

#include "util/HexText.h"

namespace k7 {

std::string Hex8(uint32_t value) { return HexText(value, 8); }
std::string Hex4(uint32_t value) { return HexText(value, 4); }
// Four digits with the first two dropped: 0x1AB -> 0xAB -> "00AB" -> "AB".
std::string Hex2(uint32_t value) { return HexText(value & 0xFF, 4).substr(2); }

uint32_t HexToNumber(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    text = text.substr(i, 30);
    uint32_t v = 0;
    for (char c : text) {
        uint32_t d = 0;
        if (c >= '0' && c <= '9')
            d = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<uint32_t>(c - 'A' + 10);
        // Each character shifts in four bits, so only the last eight digits survive.
        v = (v << 4) | d;
    }
    return v;
}

} // namespace k7
