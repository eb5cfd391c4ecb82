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
#include "util/FileIO.h"

namespace k7 {

// Mapped into memory where possible, so that a save touches only the pages it
// copies; read into memory otherwise.
class MappedFile {
public:
    // Throws FileError (see CheckReadableFile: a missing file, one that is not a
    // regular file, one over the size limit). The mapping is read-only and private:
    // nothing ever writes through it to the file.
    explicit MappedFile(const std::filesystem::path& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::span<const uint8_t> Data() const { return data_; }
    // The bytes before `offset` have been read and copied: their pages leave this
    // process's memory (a later read maps them in again from the file).
    void Release(size_t offset);

private:
    size_t released_ = 0;
    void* map_ = nullptr;
    size_t mapSize_ = 0;
    Bytes copy_;
    std::span<const uint8_t> data_;
};

// LoadSessionBytes on a mapped file, giving back the pages of the cues it has read.
LoadResult LoadSessionMapped(Show& show, MappedFile& file, const std::string& name);

// Marks the result as found and reads the header; a damaged header is reported
// in the result and gives none.
std::optional<FileHeader> StartLoad(std::span<const uint8_t> file, const std::string& name, LoadResult& result);

// Prepares the rewrite of an existing file: rewrite(old bytes) gives the new file,
// which is written to a temporary file beside it, ready to be put in place with
// Commit(). A damaged file (FileDamaged or ReadError from rewrite) throws FileError
// naming the file, followed by `note`; so does a file that cannot be replaced
// (read-only, not a regular file). The file is then left as it was.
PendingFile PrepareRewrite(const std::filesystem::path& file,
                           const std::function<RewrittenFile(std::span<const uint8_t>)>& rewrite,
                           const std::string& note);

} // namespace k7
