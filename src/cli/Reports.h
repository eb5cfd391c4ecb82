// The read-only k7rev commands: info, cues, dump, check and recall.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cli/CliSupport.h"

namespace k7::cli {

enum class TableFormat { Text, Csv, Json };

int InfoCommand(const std::filesystem::path& file, bool json, Streams io);
int CuesCommand(const std::filesystem::path& file, TableFormat format, bool decimal, Streams io);
int DumpCommand(const std::filesystem::path& file, Streams io);
int CheckCommand(const std::filesystem::path& file, Streams io);
int RecallCommand(const std::filesystem::path& file, const std::string& cue, bool byIndex, bool json, Streams io);

// A CSV field, quoted when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text);
std::string Join(const std::vector<std::string>& items, const char* separator);

// The lit scope dots of a cue, as the cue list's legend names them ("ctrlrs", "routes", ...).
std::vector<std::string> ScopeSummary(const CueRecord& cue);

}  // namespace k7::cli
