#include "session/FileAccess.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/FileIO.h"

namespace k7 {

MappedFile::MappedFile(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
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

MappedFile::~MappedFile()
{
    if (map_) ::munmap(map_, mapSize_);
}

std::optional<FileHeader> StartLoad(std::span<const uint8_t> file, const std::string& name, LoadResult& result)
{
    result.Found = true;
    try {
        return ReadHeader(file);
    } catch (const FileDamaged& e) {
        result.Problems.push_back(name + ": " + e.what());
        return std::nullopt;
    }
}

void ReplaceFileContents(const std::filesystem::path& file,
                         const std::function<Bytes(std::span<const uint8_t>)>& rewrite, const std::string& note)
{
    Bytes bytes;
    {
        MappedFile old(file);
        try {
            bytes = rewrite(old.Data());
        } catch (const FileDamaged& e) {
            throw FileError(file.string() + ": " + e.what() + "; " + note);
        } catch (const ReadError& e) {
            throw FileError(file.string() + ": the file is damaged: " + e.what() + "; " + note);
        }
    }
    WriteFileAtomic(file, bytes);
}

} // namespace k7
