// File access shared by the session and preset files: a read-only view of a
// whole file, the start of a load, and the crash-safe replacement of a file by
// its rewritten bytes.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <sys/stat.h>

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
    // Whether this is a mapping of the file as it is now described (same file, size and time).
    bool Maps(const struct stat& now) const;
    // Maps in all pages at once (file pages already cached are not read again), for
    // a reader that is about to go through the whole file.
    void MapAllPages() const;
    // The bytes before `offset` have been read and copied: their pages leave this
    // process's memory (a later read maps them in again from the file).
    void Release(size_t offset);

private:
    uint64_t device_ = 0, inode_ = 0, size_ = 0;
    int64_t modifiedNs_ = 0;
    size_t released_ = 0;
    void* map_ = nullptr;
    size_t mapSize_ = 0;
    Bytes copy_;
    std::span<const uint8_t> data_;
};

// The mapping of a file, shared by all who ask for the same unchanged file while
// one of them keeps it: a show loaded with views of it and the save that follows
// use one mapping, so the file's pages are mapped in once. Throws as MappedFile does.
std::shared_ptr<const MappedFile> MapShared(const std::filesystem::path& path);

// LoadSessionBytes on a mapped file, giving back the pages of the cues it has read.
LoadResult LoadSessionMapped(Show& show, MappedFile& file, const std::string& name);
// LoadSessionBytes on a shared mapping: the cues' values and channel records stay
// views of it (keeping it alive) until an edit changes them. For short-lived
// processes that hold the show's lock: a file changed in place by another program
// while they run would change those views.
LoadResult LoadSessionShared(Show& show, const std::shared_ptr<const MappedFile>& file, const std::string& name);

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
