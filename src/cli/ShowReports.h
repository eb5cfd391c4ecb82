// k7rev diff, merge and export: comparing and merging shows, writing cue sheets.
#pragma once

#include <filesystem>

#include "cli/CliSupport.h"

namespace k7::cli {

// Exit statuses of diff, as diff(1) has them.
enum DiffStatus : int {
    DiffEqual = 0,
    DiffDifferent = 1,
    DiffTrouble = 2
};

// Loads a session and the preset file beside it; false (with the reason and
// `notDone` on err) when the show could not be read whole.
bool LoadWholeShow(Show& show, const std::filesystem::path& file, Streams io, const char* notDone);

int DiffCommand(const std::filesystem::path& first, const std::filesystem::path& second, bool json, Streams io);

// Three-way merge: exit 0 when clean, 1 with conflicts, 2 on trouble (the statuses of diff).
struct MergeRequest {
    std::filesystem::path Base, Here, Console, Out;
    bool TakeHere = false;    // --ours: every conflict keeps the editor's side
    bool TakeConsole = false; // --theirs
    bool Json = false;
};
int MergeCommand(const MergeRequest& rq, Streams io);

enum class SheetFormat {
    Html,
    Csv
};
// Writes the cue sheet to `out`, or to the output stream when `out` is empty.
int ExportCommand(const std::filesystem::path& file, SheetFormat format, const std::filesystem::path& out, Streams io);

} // namespace k7::cli
