#include "link/PeerFileNames.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace k7 {

std::string LowerCasePath(std::string path)
{
    std::transform(path.begin(), path.end(), path.begin(),
                   [](unsigned char ch) { return static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch); });
    return path;
}

namespace {

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The steps of a path, split at both kinds of separator; empty steps dropped.
std::vector<std::string_view> Steps(std::string_view path)
{
    std::vector<std::string_view> steps;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/' && path[i] != '\\') continue;
        if (i > start) steps.push_back(path.substr(start, i - start));
        start = i + 1;
    }
    return steps;
}

// Device names Windows opens whatever folder or ending they come with.
bool IsDeviceName(std::string_view base)
{
    std::string stem = LowerCasePath(std::string(base.substr(0, base.find('.'))));
    while (!stem.empty() && (stem.back() == ' ')) stem.pop_back();
    static constexpr std::array<std::string_view, 6> Fixed{"con", "prn", "aux", "nul", "conin$", "conout$"};
    if (std::find(Fixed.begin(), Fixed.end(), stem) != Fixed.end()) return true;
    return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '0' && stem[3] <= '9';
}

// The longest file name a folder here holds (bytes); a longer one is refused
// like any other name that cannot be stored.
constexpr size_t MaxBaseName = 255;

bool AcceptableBaseName(std::string_view base)
{
    if (base.size() > MaxBaseName) return false;
    if (!HasSessionEnding(base) || base.size() <= 4 || base.front() == '.' || base.front() == ' ') return false;
    if (base.find_first_of(":<>\"|?*") != std::string_view::npos) return false;
    return !IsDeviceName(base);
}

} // namespace

bool HasSessionEnding(std::string_view name)
{
    const std::string lower = LowerCasePath(std::string(name));
    return EndsWith(lower, ".ses") || EndsWith(lower, ".pre");
}

std::optional<std::string> ConfinePeerName(std::string_view name, const PeerFolders& folders)
{
    if (name.empty()) return std::nullopt;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return std::nullopt;
    // \\server\share and \\?\ or \\.\ device paths lead off this machine or to devices.
    if (name.starts_with("\\\\") || name.starts_with("//") || name.starts_with("\\/") || name.starts_with("/\\"))
        return std::nullopt;
    const std::vector<std::string_view> steps = Steps(name);
    if (steps.empty()) return std::nullopt;
    for (std::string_view step : steps)
        if (step == "..") return std::nullopt;

    // An absolute local path must lie inside the shows folder.
    if (name.front() == '/') {
        const std::vector<std::string_view> folder = Steps(folders.ShowsFolder);
        std::vector<std::string_view> inside;
        for (std::string_view step : steps)
            if (step != ".") inside.push_back(step);
        if (folders.ShowsFolder.empty() || inside.size() <= folder.size() ||
            !std::equal(folder.begin(), folder.end(), inside.begin()))
            return std::nullopt;
    }

    std::string_view base = steps.back();
    // A drive prefix ("C:ACT1.SES") belongs to the console's disk, not to the name.
    if (steps.size() == 1 && base.size() > 2 && base[1] == ':' && std::isalpha(static_cast<unsigned char>(base[0])))
        base.remove_prefix(2);
    if (!AcceptableBaseName(base)) return std::nullopt;

    const std::string lower = LowerCasePath(std::string(base));
    if (lower == "_session.ses") return folders.WorkingSession;
    if (lower == "_session.pre") return folders.WorkingPresets;
    return folders.ShowsFolder + '/' + std::string(base);
}

} // namespace k7
