// File names that arrive from a peer never become local paths as they stand.
// Consoles name their files with their own paths (often Windows paths such as
// C:\SHOWS\ACT1.SES); the link maps such a name to one of the few files a peer
// may read or write here:
//   - the working files, for a base name of _SESSION.SES or _SESSION.PRE;
//   - a file of the same base name directly inside the shows folder.
// Everything else is refused: names with NUL or control characters, a ".."
// step, absolute local paths outside the shows folder, network and device
// paths (\\server\share, \\?\...), device names (CON, NUL, COM1, ...), names
// that Windows could not store, names longer than a folder here can hold, and
// names that do not end in .ses or .pre.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace k7 {

// A path or name in lower case as the link compares them (ASCII letters only).
std::string LowerCasePath(std::string path);

struct PeerFolders {
    std::string ShowsFolder;    // absolute, without a trailing separator
    std::string WorkingSession; // path of _SESSION.SES
    std::string WorkingPresets; // path of _SESSION.PRE
};

// Whether the name ends in ".ses" or ".pre", in any case.
bool HasSessionEnding(std::string_view name);

// The local file a peer's name stands for, or nothing when the name is refused.
std::optional<std::string> ConfinePeerName(std::string_view name, const PeerFolders& folders);

} // namespace k7
