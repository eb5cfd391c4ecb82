// The read-only k7rev commands: info, cues, dump, check and recall.
#pragma once

#include <filesystem>
#include <string>

#include "cli/CliSupport.h"

namespace k7::cli {

enum class TableFormat {
    Text,
    Csv,
    Json
};

int InfoCommand(const std::filesystem::path& file, bool json, Streams io);
int CuesCommand(const std::filesystem::path& file, TableFormat format, bool decimal, Streams io);
int DumpCommand(const std::filesystem::path& file, Streams io);
int CheckCommand(const std::filesystem::path& file, Streams io);
int RecallCommand(const std::filesystem::path& file, const std::string& cue, bool byIndex, bool json, Streams io);

// The lit scope dots of a cue, as the cue list's legend names them ("ctrlrs", "routes", ...).
std::vector<std::string> ScopeSummary(const CueRecord& cue);

} // namespace k7::cli
