/*
 * Reads and writes window records and number lists in an IniFile as comma-separated integers, and
 * splits and builds column-width lists; placements always go to the Windows section, number lists
 * to any section given.
 */
#include "util/WindowPlacement.h"

#include <array>
#include <charconv>

#include "util/IntHelpers.h"

namespace k7 {

std::optional<WindowPlacement> ReadWindowPlacement(const IniFile& ini, std::string_view key)
{
    const std::string text = ini.ReadString(WindowsSection, key);
    if (text.empty()) return std::nullopt;
    std::array<int32_t, 6> v{};
    ParseNumbers(text, v, 4, 5);
    // Any nonzero sixth number is kept as 1, so the maximised mark is always 0 or 1.
    return WindowPlacement{v[0], v[1], v[2], v[3], v[4], v[5] != 0 ? 1 : 0};
}

std::string PlacementText(const WindowPlacement& p)
{
    // The sixth number is written only when maximised: {10, 20, 640, 480, 1, 1} gives
    // "10,20,640,480,1,1", and without the mark "10,20,640,480,1".
    return std::to_string(p.Left) + "," + std::to_string(p.Top) + "," + std::to_string(p.Width) + "," +
           std::to_string(p.Height) + "," + std::to_string(p.Open) + (p.Maximised ? ",1" : "");
}

void WriteWindowPlacement(IniFile& ini, std::string_view key, const WindowPlacement& p)
{
    ini.WriteString(WindowsSection, key, PlacementText(p));
}

std::optional<std::vector<int32_t>> ReadNumberList(const IniFile& ini, std::string_view section, std::string_view key,
                                                   int count)
{
    const std::string text = ini.ReadString(section, key);
    if (text.empty() || count <= 0) return std::nullopt;
    std::vector<int32_t> slots(static_cast<size_t>(count), 0);
    const int n = ParseNumbers(text, slots, 4, count - 1);
    // The list is cut to the count ParseNumbers returns.
    slots.resize(static_cast<size_t>(n));
    return slots;
}

ColumnWidthList ParseColumnWidths(std::string_view text)
{
    ColumnWidthList out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ',' || text[i] == ' ')) ++i;
        if (i >= text.size()) break;
        size_t end = i;
        while (end < text.size() && text[end] != ',' && text[end] != ' ') ++end;
        const std::string_view token = text.substr(i, end - i);
        int32_t value = 0;
        auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
        // The whole token must be an integer within int32 range; "2, 40,x,50" keeps {2, 40} and
        // clears Complete.
        if (ec != std::errc() || ptr != token.data() + token.size()) {
            out.Complete = false;
            break;
        }
        out.Items.push_back(value);
        i = end;
    }
    return out;
}

std::string ColumnWidthsText(int32_t fixedCount, std::span<const int32_t> widthsFromColumn1)
{
    // (1, {80, 120}) gives "1,80,120"; with no widths only the fixed count is written.
    std::string text = std::to_string(fixedCount);
    for (int32_t w : widthsFromColumn1) text += "," + std::to_string(w);
    return text;
}

} // namespace k7
