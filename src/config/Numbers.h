// Numbers as the configuration utility writes and reads them in the boot script.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace k7 {

// Upper-case hexadecimal with leading zeros.
std::string Hex8(uint32_t value);
std::string Hex4(uint32_t value);
std::string Hex2(uint32_t value);

// Hexadecimal text to number: leading spaces skipped, at most 30 characters read, letters a-f in
// either case; any other character counts as the digit 0. The value keeps its low 32 bits.
uint32_t HexToNumber(std::string_view text);

} // namespace k7
