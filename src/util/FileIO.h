// Whole-file reading, crash-safe writing and name lookups that ignore letter case
// (consoles write names such as ACT1.SES; the editor asks for act1.ses or .pre).
#pragma once
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "util/ByteIO.h"

namespace k7 {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws FileError ("Cannot find <path>" when it does not exist).
Bytes ReadWholeFile(const std::filesystem::path& path);
// Writes the bytes to a temporary file in the same folder, flushes it to disk and
// renames it over path. On any failure the old file is untouched and FileError is thrown.
void WriteFileAtomic(const std::filesystem::path& path, std::span<const uint8_t> bytes);
void WriteFileAtomic(const std::filesystem::path& path, std::string_view text);

// The path as given when it exists; otherwise a file in the same folder whose name
// differs only in letter case; otherwise none.
std::optional<std::filesystem::path> FindFileIgnoringCase(const std::filesystem::path& path);
bool EndsWithIgnoringCase(std::string_view text, std::string_view ending);
bool EqualIgnoringCase(std::string_view a, std::string_view b);

} // namespace k7
