/*
 * Converts between 32-bit values and upper-case hexadecimal text.
 */
#include "util/HexText.h"

namespace k7 {

std::string HexText(uint32_t value, int digits)
{
    static const char* hex = "0123456789ABCDEF";
    std::string s(8, '0');
    // Fills eight digits from the right, one nibble a step: 0x1A2B gives "00001A2B", and 4 digits
    // keep "1A2B", dropping any higher digits.
    for (int i = 7; i >= 0; --i, value >>= 4) s[static_cast<size_t>(i)] = hex[value & 15];
    if (digits <= 4) return s.substr(4);
    return s;
}

bool ParseHex(const std::string& text, uint32_t& value)
{
    // Eight digits at most, so nothing overflows; value is left untouched on false.
    if (text.empty() || text.size() > 8) return false;
    uint32_t v = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    value = v;
    return true;
}

} // namespace k7
