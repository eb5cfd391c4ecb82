// k7rev diff and export: comparing two shows and writing cue sheets.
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

int DiffCommand(const std::filesystem::path& first, const std::filesystem::path& second, bool json, Streams io);

enum class SheetFormat {
    Html,
    Csv
};
// Writes the cue sheet to `out`, or to the output stream when `out` is empty.
int ExportCommand(const std::filesystem::path& file, SheetFormat format, const std::filesystem::path& out, Streams io);

} // namespace k7::cli
