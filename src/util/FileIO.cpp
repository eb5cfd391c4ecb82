#include "util/FileIO.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace k7 {

namespace fs = std::filesystem;

Bytes ReadWholeFile(const fs::path& path)
{
    std::error_code ec;
    if (!fs::exists(path, ec)) throw FileError("Cannot find " + path.string());
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw FileError("Cannot open " + path.string() + ": " + std::strerror(errno));
    Bytes data;
    uint8_t buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) throw FileError("Cannot read " + path.string());
    return data;
}

void WriteFileAtomic(const fs::path& path, std::span<const uint8_t> bytes)
{
    // A link is followed: the file it points to is replaced and the link stays.
    fs::path target = path;
    std::error_code ec;
    if (fs::is_symlink(path, ec))
        if (fs::path resolved = fs::canonical(path, ec); !ec) target = resolved;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string tmpl = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) throw FileError("Cannot write " + path.string() + ": " + std::strerror(errno));
    auto fail = [&](const char* what) {
        const int err = errno;
        ::close(fd);
        ::unlink(tmpl.c_str());
        throw FileError(std::string(what) + " " + path.string() + ": " + std::strerror(err));
    };
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            fail("Cannot write");
        }
        done += static_cast<size_t>(w);
    }
    // Keep the permissions of the file being replaced.
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
    else
        ::fchmod(fd, 0644);
    if (::fsync(fd) != 0) fail("Cannot write");
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmpl.c_str());
        throw FileError("Cannot write " + path.string() + ": " + std::strerror(err));
    }
    if (::rename(tmpl.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmpl.c_str());
        throw FileError("Cannot write " + path.string() + ": " + std::strerror(err));
    }
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

void WriteFileAtomic(const fs::path& path, std::string_view text)
{
    WriteFileAtomic(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view ending)
{
    return text.size() >= ending.size() && EqualIgnoringCase(text.substr(text.size() - ending.size()), ending);
}

std::optional<fs::path> FindFileIgnoringCase(const fs::path& path)
{
    std::error_code ec;
    if (fs::exists(path, ec)) return path;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string name = path.filename().string();
    std::optional<fs::path> found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (EqualIgnoringCase(candidate, name)) {
            // Several candidates: take the first in name order so the choice is stable.
            if (!found || candidate < found->filename().string()) found = folder / candidate;
        }
    }
    return found;
}

} // namespace k7
