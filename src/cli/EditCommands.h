// The k7rev commands that change files: cue edits through the edit layer,
// re-saving a session with its presets, and writing the demo show.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliSupport.h"
#include "util/FileLock.h"

namespace k7::cli {

struct EditRequest {
    std::string Command; // rename, renumber, insert, delete, move, relative, notes, colour, scope, crossfade,
                         // step, play-from, play-to, locate-to
    std::filesystem::path File;
    std::vector<std::string> Args; // the command's own arguments, in order
    std::optional<std::string> TextColour;
    std::optional<std::string> BackColour;
    bool ByIndex = false;  // cue arguments are 0-based indexes
    bool DryRun = false;   // change nothing on disk
    bool Yes = false;      // answer the editor's questions with Yes
    bool Messages = false; // print what mirrored consoles would be sent
};

int EditCommand(const EditRequest& request, Streams io);

// Takes the lock of a show that a command changes, held until the command ends.
// A show that is not there needs none (loading it reports that). False after an error.
bool LockForSaving(const std::filesystem::path& file, std::optional<FileLock>& lock, Streams io);
int ResaveCommand(const std::filesystem::path& file, Streams io);
int DemoCommand(const std::filesystem::path& folder, Streams io);

// "#RRGGBB", a number (the stored 0x00BBGGRR value, decimal or 0x...), or
// "default" (the window background). None when it is none of these.
std::optional<uint32_t> ParseColour(const std::string& text);

} // namespace k7::cli
