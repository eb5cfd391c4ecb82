// Small integer helpers used everywhere, and the number-list parser that reads
// window placements and typed timecodes.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace k7 {

int32_t Min(int32_t a, int32_t b);
int32_t Max(int32_t a, int32_t b);
// v := min(v, high), then max(v, low): when low > high the result is low.
int32_t Clamp(int32_t v, int32_t low, int32_t high);
// Below low gives high, above high gives low, otherwise v.
int32_t Wrap(int32_t v, int32_t low, int32_t high);
bool InRange(int32_t v, int32_t low, int32_t high);
// a + b, wrapping around instead of overflowing (counters that run for months,
// times read from files and messages).
int32_t AddWrapping(int32_t a, int32_t b);
std::string IntToShortText(int32_t n);

using BitSet256 = std::array<uint8_t, 32>;
void ToggleBit(BitSet256& set, int n);
bool TestBit(const BitSet256& set, int n);

// Reads whitespace- or comma-separated decimal numbers into slots[0..lastIndex].
// slotWidth 1, 2 or 4 keeps the low 1, 2 or 4 bytes of each number (width 1 as
// unsigned 0..255, width 2 as signed 16-bit, width 4 as signed 32-bit).
// An empty text clears slot 0. A token that is no number counts as 0.
// Returns the index reached (the number of slots written).
int ParseNumbers(std::string_view text, std::span<int32_t> slots, int slotWidth, int lastIndex);

} // namespace k7
