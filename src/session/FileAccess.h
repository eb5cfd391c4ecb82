// File access shared by the session and preset files: a read-only view of a
// whole file, the start of a load, and the crash-safe replacement of a file by
// its rewritten bytes.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "session/Container.h"
#include "session/SessionFile.h"
#include "util/ByteIO.h"

namespace k7 {

// Mapped into memory where possible, so that a save touches only the pages it
// copies; read into memory otherwise.
class MappedFile {
public:
    // Throws FileError ("Cannot find <path>" when it does not exist).
    explicit MappedFile(const std::filesystem::path& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::span<const uint8_t> Data() const { return data_; }

private:
    void* map_ = nullptr;
    size_t mapSize_ = 0;
    Bytes copy_;
    std::span<const uint8_t> data_;
};

// Marks the result as found and reads the header; a damaged header is reported
// in the result and gives none.
std::optional<FileHeader> StartLoad(std::span<const uint8_t> file, const std::string& name, LoadResult& result);

// Rewrites an existing file: rewrite(old bytes) gives the new bytes, which replace
// the file through a temporary file renamed over it. A damaged file (FileDamaged or
// ReadError from rewrite) throws FileError naming the file, followed by `note`;
// the file is then left as it was.
void ReplaceFileContents(const std::filesystem::path& file,
                         const std::function<Bytes(std::span<const uint8_t>)>& rewrite, const std::string& note);

} // namespace k7
