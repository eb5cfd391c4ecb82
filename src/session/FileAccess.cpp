#include "session/FileAccess.h"

#include <algorithm>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/FileIO.h"
#include "util/UserText.h"

namespace k7 {

MappedFile::MappedFile(const std::filesystem::path& path)
{
    CheckReadableFile(path);
    // Not blocking: a FIFO put in place of the file since the check does not hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw FileError(FillArguments(UserText("k7::Files", "%1 is not a file"), {path.string()}));
    }
    if (fd >= 0) {
        device_ = static_cast<uint64_t>(st.st_dev);
        inode_ = static_cast<uint64_t>(st.st_ino);
        size_ = static_cast<uint64_t>(st.st_size);
        modifiedNs_ = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    if (fd >= 0 && st.st_size > 0 && static_cast<uint64_t>(st.st_size) <= MaxFileSize) {
        void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
            map_ = p;
            mapSize_ = static_cast<size_t>(st.st_size);
            data_ = std::span<const uint8_t>(static_cast<const uint8_t*>(p), mapSize_);
            ::close(fd);
            return;
        }
    }
    if (fd >= 0) ::close(fd);
    copy_ = ReadWholeFile(path); // reports a missing or unreadable file
    data_ = copy_;
}

void MappedFile::Release(size_t offset)
{
    constexpr size_t Step = size_t(1) << 20; // one call a megabyte
    if (!map_ || offset < released_ + Step) return;
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t upTo = std::min(offset, mapSize_) / page * page;
    if (upTo <= released_) return;
    ::madvise(static_cast<uint8_t*>(map_) + released_, upTo - released_, MADV_DONTNEED);
    released_ = upTo;
}

void MappedFile::MapAllPages() const
{
#ifndef MADV_POPULATE_READ
    constexpr int MADV_POPULATE_READ = 22; // Linux 5.14; older kernels refuse it and pages are mapped as read
#endif
    if (map_) ::madvise(map_, mapSize_, MADV_POPULATE_READ);
}

MappedFile::~MappedFile()
{
    if (map_) ::munmap(map_, mapSize_);
}

bool MappedFile::Maps(const struct stat& now) const
{
    return map_ && static_cast<uint64_t>(now.st_dev) == device_ && static_cast<uint64_t>(now.st_ino) == inode_ &&
           static_cast<uint64_t>(now.st_size) == size_ &&
           static_cast<int64_t>(now.st_mtim.tv_sec) * 1000000000 + now.st_mtim.tv_nsec == modifiedNs_;
}

std::shared_ptr<const MappedFile> MapShared(const std::filesystem::path& path)
{
    static std::mutex mutex;
    static std::vector<std::weak_ptr<const MappedFile>> live;
    struct stat now {};
    const bool known = ::stat(path.c_str(), &now) == 0;
    std::lock_guard<std::mutex> lock(mutex);
    std::erase_if(live, [](const auto& w) { return w.expired(); });
    if (known)
        for (const auto& w : live)
            if (auto m = w.lock(); m && m->Maps(now)) return m;
    auto m = std::make_shared<const MappedFile>(path);
    live.push_back(m);
    return m;
}

std::optional<FileHeader> StartLoad(std::span<const uint8_t> file, const std::string& name, LoadResult& result)
{
    result.Found = true;
    try {
        FileHeader h = ReadHeader(file);
        // Nothing past the header is read of a file whose directory does not fit it.
        // (a single section that lies outside is reported with the section).
        const int used = h.UsedEntries();
        bool fits = false;
        for (int k = 0; k < used; ++k)
            if (h.Offset(k) >= FileHeaderSize && h.Offset(k) <= file.size()) fits = true;
        if (!fits && used > 0)
            throw FileDamaged(
                UserText("k7::ShowFiles", "its section directory does not fit the file, so it is not a show file"));
        return h;
    } catch (const FileDamaged& e) {
        result.Add(name + ": " + e.what(), name + ": " + e.what());
        return std::nullopt;
    }
}

PendingFile PrepareRewrite(const std::filesystem::path& file,
                           const std::function<RewrittenFile(std::span<const uint8_t>)>& rewrite,
                           const std::string& note)
{
    // The mapping a loaded show still views, when the file is unchanged since.
    const std::shared_ptr<const MappedFile> old = MapShared(file);
    RewrittenFile bytes;
    try {
        bytes = rewrite(old->Data());
    } catch (const FileDamaged& e) {
        throw FileError(file.string() + ": " + e.what() + "; " + note);
    } catch (const ReadError&) {
        // Where it is damaged (offsets, section codes) is for `k7rev check`.
        throw FileError(FillArguments(UserText("k7::ShowFiles", "%1: the file is damaged; %2"), {file.string(), note}));
    }
    try {
        return PendingFile(file, bytes.Spans); // the unchanged spans are written from the mapping
    } catch (const FileError& e) {
        throw FileError(std::string(e.what()) + "; " + note);
    }
}

} // namespace k7
