#pragma once
#include <cstdint>
#include <string>

namespace k7 {
// Upper-case hexadecimal with leading zeros: 8 digits, or the last 4 digits when digits is 4.
std::string HexText(uint32_t value, int digits);
// Parses hexadecimal text (no prefix); returns false when it is not hexadecimal.
bool ParseHex(const std::string& text, uint32_t& value);
} // namespace k7
