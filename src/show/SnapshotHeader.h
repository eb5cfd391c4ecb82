// The 11-byte head shared by cues, the live snapshot, presets and MIDI entries.
#pragma once
#include <array>
#include <cstdint>
#include <span>

namespace k7 {

// These are the values stored in byte 4 of the head.
enum CueKind : uint8_t {
    KindAbsolute = 0,
    KindRelative = 2,
    KindMidiEntry = 251,
};

// Stored little-endian: TimeStamp in bytes 0 to 3, Kind in byte 4, then ValueCount, MapId and
// MapCount in two bytes each.
struct SnapshotHeader {
    static constexpr size_t Size = 11;
    uint32_t TimeStamp = 0; // packed file date and time
    uint8_t Kind = KindAbsolute;
    uint16_t ValueCount = 0;
    uint16_t MapId = 0;
    uint16_t MapCount = 0;

    // Compares every field, so two heads read from the same 11 bytes compare equal.
    bool operator==(const SnapshotHeader&) const = default;

    std::array<uint8_t, Size> ToBytes() const
    {
        std::array<uint8_t, Size> b{};
        for (int k = 0; k < 4; ++k) b[k] = static_cast<uint8_t>(TimeStamp >> (8 * k));
        b[4] = Kind;
        b[5] = static_cast<uint8_t>(ValueCount);
        b[6] = static_cast<uint8_t>(ValueCount >> 8);
        b[7] = static_cast<uint8_t>(MapId);
        b[8] = static_cast<uint8_t>(MapId >> 8);
        b[9] = static_cast<uint8_t>(MapCount);
        b[10] = static_cast<uint8_t>(MapCount >> 8);
        return b;
    }
    // Reads the first 11 bytes; missing bytes count as 0.
    static SnapshotHeader FromBytes(std::span<const uint8_t> b)
    {
        auto at = [&](size_t k) -> uint32_t { return k < b.size() ? b[k] : 0; };
        SnapshotHeader h;
        // Each byte is widened to 32 bits before it is shifted, so byte 3 can reach bit 31 without
        // overflowing an int.
        h.TimeStamp = at(0) | at(1) << 8 | at(2) << 16 | at(3) << 24;
        h.Kind = static_cast<uint8_t>(at(4));
        // FromBytes(ToBytes()) gives back the same head, because every field's bytes round-trip
        // exactly.
        h.ValueCount = static_cast<uint16_t>(at(5) | at(6) << 8);
        h.MapId = static_cast<uint16_t>(at(7) | at(8) << 8);
        h.MapCount = static_cast<uint16_t>(at(9) | at(10) << 8);
        return h;
    }
};

} // namespace k7
