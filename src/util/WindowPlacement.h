// Window placement records and column-width lists as the editor keeps them in
// its settings file: section [Windows] holds "Left,Top,Width,Height,Open" per
// window name (with a sixth number 1 when the window was maximised: the four
// numbers before are then its size and place when not maximised), section [ColWidths] holds "fixed columns,width 1,width 2,...".
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/IniFile.h"

namespace k7 {

struct WindowPlacement {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Open = 0;
    int32_t Maximised = 0;
};

inline constexpr std::string_view WindowsSection = "Windows";
inline constexpr std::string_view ColWidthsSection = "ColWidths";

// Reads the record under key in [Windows]; an empty or missing value gives none.
// Missing numbers are 0; a sixth number other than 0 is the maximised mark,
// later numbers are ignored.
std::optional<WindowPlacement> ReadWindowPlacement(const IniFile& ini, std::string_view key);
void WriteWindowPlacement(IniFile& ini, std::string_view key, const WindowPlacement& p);
std::string PlacementText(const WindowPlacement& p);

// Up to `count` integers stored under key in `section` (LiveUpdateFaderExclude in
// [Windows]); none when the key is absent or empty.
std::optional<std::vector<int32_t>> ReadNumberList(const IniFile& ini, std::string_view section, std::string_view key,
                                                   int count);

// Column widths: the fixed column count, then the widths of columns 1 to N.
struct ColumnWidthList {
    std::vector<int32_t> Items; // items[0] = fixed count, items[k] = width of column k
    bool Complete = true;       // false when reading stopped at an item that is no integer
};
// Splits at commas and spaces; stops at the first item that is not an integer.
ColumnWidthList ParseColumnWidths(std::string_view text);
// "fixed,w1,w2,...": widths are those of columns 1 to N (column 0 is not stored).
std::string ColumnWidthsText(int32_t fixedCount, std::span<const int32_t> widthsFromColumn1);

} // namespace k7
