/*
 * Small integer helpers, and ParseNumbers, which turns commas into spaces, cuts the text into
 * tokens and stores each one through TokenValue (low 32 bits) and Narrow (slot width).
 */
#include "util/IntHelpers.h"

#include <charconv>

namespace k7 {

int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }

int32_t Clamp(int32_t v, int32_t low, int32_t high)
{
    v = Min(v, high);
    return Max(v, low);
}

int32_t Wrap(int32_t v, int32_t low, int32_t high)
{
    if (v < low) return high;
    if (v > high) return low;
    return v;
}

bool InRange(int32_t v, int32_t low, int32_t high) { return low <= v && v <= high; }

int32_t AddWrapping(int32_t a, int32_t b)
{
    // Adding as unsigned wraps modulo 2^32, so INT32_MAX + 1 gives INT32_MIN.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

std::string IntToShortText(int32_t n) { return std::to_string(n); }

void ToggleBit(BitSet256& set, int n)
{
    if (n < 0 || n > 255) return;
    // Bit n lives at bit n%8 of byte n/8, so n = 10 flips bit 2 of byte 1. Numbers outside 0..255
    // are ignored.
    set[static_cast<size_t>(n) >> 3] ^= static_cast<uint8_t>(1u << (n & 7));
}

bool TestBit(const BitSet256& set, int n)
{
    if (n < 0 || n > 255) return false;
    return (set[static_cast<size_t>(n) >> 3] >> (n & 7)) & 1u;
}

namespace {

int32_t TokenValue(std::string_view token)
{
    int64_t value = 0;
    const char* first = token.data();
    const char* last = token.data() + token.size();
    if (first != last && *first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec == std::errc::result_out_of_range) {
        // Keep the low 32 bits of an oversized number, as a 32-bit conversion would.
        // Unsigned arithmetic wraps, so the low 32 bits come out right for either sign.
        const bool negative = *first == '-';
        // The digits are summed again as unsigned: "4294967297" gives 1, and "-4294967295" gives 0
        // - u, whose low 32 bits are 1.
        uint64_t u = 0;
        for (const char* p = first + (negative ? 1 : 0); p != last && *p >= '0' && *p <= '9'; ++p)
            u = u * 10 + static_cast<uint64_t>(*p - '0');
        return static_cast<int32_t>(static_cast<uint32_t>(negative ? 0 - u : u));
    } else if (ec != std::errc() || ptr != last) {
        // Any other character makes the whole token 0, so "12x" gives 0.
        return 0;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

int32_t Narrow(int32_t v, int slotWidth)
{
    switch (slotWidth) {
    // Width 1 keeps the low byte unsigned (-1 gives 255), and width 2 keeps the low two bytes
    // signed (70000 gives 4464).
    case 1: return static_cast<uint8_t>(v);
    case 2: return static_cast<int16_t>(v);
    default: return v;
    }
}

} // namespace

int ParseNumbers(std::string_view text, std::span<int32_t> slots, int slotWidth, int lastIndex)
{
    std::string work(text);
    for (char& c : work)
        if (c == ',') c = ' ';
    std::string_view rest(work);
    if (rest.empty()) {
        if (!slots.empty()) slots[0] = 0;
        return 0;
    }
    int index = 0;
    // An empty span or a negative lastIndex makes the limit negative, so nothing is written and 0
    // is returned.
    const int limit = Min(lastIndex, static_cast<int32_t>(slots.size()) - 1);
    while (index <= limit && !rest.empty()) {
        // Runs of separators between numbers collapse, but trailing ones can write one more 0: "1,
        // " fills 1 and 0 and returns 2.
        size_t start = rest.find_first_not_of(' ');
        rest = start == std::string_view::npos ? std::string_view() : rest.substr(start);
        std::string_view token;
        size_t space = rest.find(' ');
        if (space != std::string_view::npos) {
            token = rest.substr(0, space);
            rest = rest.substr(space + 1);
        } else {
            token = rest;
            rest = std::string_view();
        }
        slots[static_cast<size_t>(index)] = 0;
        if (!token.empty()) slots[static_cast<size_t>(index)] = Narrow(TokenValue(token), slotWidth);
        ++index;
    }
    return index;
}

} // namespace k7
