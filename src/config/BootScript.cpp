/*
 * Reads and edits a line-based boot script. ScriptText splits the text into lines and remembers
 * the line-ending style and whether a final newline was present, so Text() rebuilds unedited input
 * byte for byte. The free functions query and edit these lines: the MADI card count, boot words
 * held as an address line followed by a value line, and firmware entries placed after an anchor
 * line. BootScript wraps each edit in a fresh Load, edit and Store cycle. Store skips unchanged
 * text and otherwise replaces the file through a temporary file, fsync and rename.
 */
#include "config/BootScript.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "config/Numbers.h"
#include "util/FileIO.h"
#include "util/UserText.h"

namespace k7 {

namespace fs = std::filesystem;

namespace {

// The prefix test ignores case, and a line shorter than the prefix never matches.
bool StartsWith(std::string_view line, std::string_view head)
{
    return line.size() >= head.size() && EqualIgnoringCase(line.substr(0, head.size()), head);
}

// An empty line, or one made only of spaces and tabs, counts as blank.
bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

std::string WordLine(uint32_t value) { return std::string(WordLinePrefix) + Hex8(value); }

// Returns the first matching line index at or after `from`, or nullopt when none is found.
std::optional<size_t> FindLineStarting(const ScriptText& script, std::string_view head, size_t from = 0)
{
    for (size_t i = from; i < script.Lines.size(); ++i)
        if (StartsWith(script.Lines[i], head)) return i;
    return std::nullopt;
}

} // namespace

ScriptText ScriptText::Parse(std::string_view text)
{
    ScriptText s;
    // "\r\n" is chosen when any CRLF appears, or when the text has no newline at all. For example,
    // "a\nb" gets "\n", while "a" and "" get "\r\n".
    s.Eol = text.find("\r\n") != std::string_view::npos || text.find('\n') == std::string_view::npos ? "\r\n" : "\n";
    s.FinalEol = text.empty() || text.back() == '\n';
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        // Only a CR right before the newline is stripped. Trace for "a\r\nb": the lines are "a"
        // and "b", with CRLF endings and FinalEol false, so Text() gives back "a\r\nb".
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        s.Lines.emplace_back(line);
    }
    return s;
}

std::string ScriptText::Text() const
{
    std::string out;
    for (size_t i = 0; i < Lines.size(); ++i) {
        out += Lines[i];
        // The line ending goes after every line but the last, and after the last one only when the
        // input ended with a newline.
        if (i + 1 < Lines.size() || FinalEol) out += Eol;
    }
    return out;
}

// Uses the first line that mentions "dmadi.bin" and skips the spaces before the file name.
// ApplyBootChanges writes count 18 (hex 12) for one card and 50 (hex 32) for two, so a '3' two
// characters before the name means two cards. With no such line, the result is 0.
int ReadMadiCards(const ScriptText& script)
{
    for (const std::string& line : script.Lines) {
        size_t at = line.find("dmadi.bin");
        if (at == std::string::npos) continue;
        while (at > 0 && line[at - 1] == ' ') --at;
        return at >= 2 && line[at - 2] == '3' ? 2 : 1;
    }
    return 0;
}

// The value line is the next line after the address that starts with the word prefix, not
// necessarily the adjacent one. Its eight characters after the prefix are read as hex. A missing
// address or value line reads as 0.
uint32_t ReadBootWord(const ScriptText& script, uint32_t address)
{
    const auto addressLine = FindLineStarting(script, WordLine(address));
    if (!addressLine) return 0;
    const auto valueLine = FindLineStarting(script, WordLinePrefix, *addressLine + 1);
    if (!valueLine) return 0;
    return HexToNumber(std::string_view(script.Lines[*valueLine]).substr(WordLinePrefix.size(), 8));
}

// Overwrites whatever line follows the address line, or appends one when the address is the last
// line. It returns false, leaving the script untouched, when the address line is absent.
bool WriteBootWord(ScriptText& script, uint32_t address, uint32_t value)
{
    const auto addressLine = FindLineStarting(script, WordLine(address));
    if (!addressLine) return false;
    const size_t next = *addressLine + 1;
    if (next < script.Lines.size())
        script.Lines[next] = WordLine(value);
    else
        script.Lines.push_back(WordLine(value));
    return true;
}

void SetFirmwareEntry(ScriptText& script, std::string_view file, std::string_view prefix, int count,
                      bool alternativeAnchor)
{
    const std::string entry = std::string(prefix) + Hex2(static_cast<uint32_t>(count)) + " " + std::string(file);
    const bool madi = prefix == MadiPrefix;
    auto isAnchor = [&](std::string_view line) {
        return alternativeAnchor ? StartsWith(line, AlternativeAnchor) : StartsWith(line, SlaveAnchor);
    };

    // A MADI entry is rewritten where it stands, wherever that is; without one it is inserted
    // after the anchor, unless the script loads "madi.bin" into no units (then MADI entries are
    // left alone altogether).
    bool madiStop = false;
    // In the MADI pass, the first entry with this prefix and file name is rewritten in place,
    // keeping any text after the file name, and the function ends. Once the line for "madi.bin"
    // with count 00 has been seen, later entries are neither rewritten nor inserted.
    if (madi) {
        const std::string stopLine = std::string(MadiPrefix) + "00 madi.bin";
        for (std::string& line : script.Lines) {
            if (!madiStop && StartsWith(line, prefix) && line.find(file) != std::string::npos) {
                line = entry + line.substr(line.find(file) + file.size());
                return;
            }
            if (StartsWith(line, stopLine)) madiStop = true;
        }
    }

    std::vector<std::string> out;
    out.reserve(script.Lines.size() + 2);
    // For MADI, `matched` starts true, so this pass removes nothing. For other files, the first
    // line that mentions the file is dropped together with a directly following "0 p " load line.
    bool matched = madi, written = false, anchorSeen = false;
    for (size_t i = 0; i < script.Lines.size(); ++i) {
        const std::string& line = script.Lines[i];
        if (!matched && line.find(file) != std::string::npos) {
            // The old entry goes, with the load line that follows it.
            matched = true;
            if (i + 1 < script.Lines.size() && StartsWith(script.Lines[i + 1], "0 p ")) ++i;
            continue;
        }
        // Insertion waits for the anchor line and then for the first blank line after it. That
        // blank line is kept, and the entry and LoadLine follow it. A count of 0 inserts nothing,
        // which turns the call into a removal. Without an anchor, or without a blank line after
        // it, nothing is inserted.
        if (!written && !anchorSeen) {
            anchorSeen = isAnchor(line);
        } else if (!written && anchorSeen && IsBlank(line)) {
            out.push_back(line);
            if (count != 0 && !madiStop) {
                out.push_back(entry);
                out.emplace_back(LoadLine);
            }
            written = true;
            continue;
        }
        out.push_back(line);
    }
    script.Lines = std::move(out);
}

// Bits 0 to 3 hold Connected, bits 4 to 7 hold CopyToMadi, and the Id is stored as two decimal
// digits: tens in bits 12 to 15 and units in bits 8 to 11. A negative Id becomes 0, and only the
// last two digits are kept. For example, Id 42 with Connected[0] and CopyToMadi[1] gives 0x4221.
uint32_t EncodeOpticalWord(const OpticalSettings& optical)
{
    uint32_t word = 0;
    for (int n = 0; n < 4; ++n) {
        if (optical.Connected[static_cast<size_t>(n)]) word |= 1u << n;
        if (optical.CopyToMadi[static_cast<size_t>(n)]) word |= 1u << (n + 4);
    }
    const int id = optical.Id < 0 ? 0 : optical.Id % 100;
    word |= static_cast<uint32_t>((id / 10) * 16 + id % 10) << 8;
    return word;
}

OpticalSettings DecodeOpticalWord(uint32_t word)
{
    OpticalSettings optical;
    for (int n = 0; n < 4; ++n) {
        optical.Connected[static_cast<size_t>(n)] = (word >> n) & 1;
        optical.CopyToMadi[static_cast<size_t>(n)] = (word >> (n + 4)) & 1;
    }
    optical.Id = static_cast<int>((word >> 12) & 15) * 10 + static_cast<int>((word >> 8) & 15);
    return optical;
}

// MADI entries and the optical word are written only for one or two cards. fx.bin gets SlaveCards
// when OnBoardFx is set, otherwise 0, which removes it. For example, with 3 slave cards and
// OnBoardFx, fx.bin gets 3 and matrix.bin gets 3 - 1 + 16 = 18. The result is false only when the
// optical word's address line is missing.
bool ApplyBootChanges(ScriptText& script, const BootScriptChanges& c, bool alternativeAnchor)
{
    bool wordPlaced = true;
    if (c.MadiCards == 1 || c.MadiCards == 2) {
        const int base = c.MadiCards == 1 ? 16 : 48;
        SetFirmwareEntry(script, "dmadi_oc.bit", MadiPrefix, base + 1, alternativeAnchor);
        SetFirmwareEntry(script, "dmadi.bin", MadiPrefix, base + 2, alternativeAnchor);
        wordPlaced = WriteBootWord(script, OpticalAddress, c.OpticalWord);
    }
    SetFirmwareEntry(script, "fx.bin", DspSlavePrefix, c.OnBoardFx ? c.SlaveCards : 0, alternativeAnchor);
    if (c.MatrixOrOutput)
        SetFirmwareEntry(script, "matrix.bin", DspSlavePrefix, c.SlaveCards - (c.OnBoardFx ? 1 : 0) + 16,
                         alternativeAnchor);
    else
        SetFirmwareEntry(script, "matrix.bin", "", 0, alternativeAnchor);
    return wordPlaced;
}

ScriptText BootScript::Load() const
{
    const Bytes data = ReadWholeFile(path_);
    return ScriptText::Parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

void BootScript::Store(const ScriptText& text) const
{
    const std::string bytes = text.Text();
    const Bytes old = ReadWholeFile(path_);
    // Identical text is not rewritten, so the file and its timestamps stay untouched.
    if (std::string_view(reinterpret_cast<const char*>(old.data()), old.size()) == bytes) return;

    // The temporary file sits in the same directory, so the rename replaces the script within one
    // filesystem.
    const fs::path temp = path_.parent_path() / std::string(BootTempName);
    const std::string where = temp.string();
    auto fail = [&](int fd) {
        // errno is saved before close and unlink can change it. The temporary file is then
        // removed, and a FileError names it.
        const int err = errno;
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        throw FileError(FillArguments(UserText("OrvantoConfig", "Cannot write %1: %2"), {where, std::strerror(err)}));
    };
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail(fd);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            // A write interrupted by a signal is retried. A partial write advances `done`, and the
            // loop continues.
            if (errno == EINTR) continue;
            fail(fd);
        }
        done += static_cast<size_t>(w);
    }
    struct stat st {};
    // The old file's permission bits are carried over. When stat fails, the mode from open (0644,
    // subject to the umask) stays.
    if (::stat(path_.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
    // fsync comes before the rename so the new content is on disk before the name points to it.
    if (::fsync(fd) != 0) fail(fd);
    // After close, the descriptor is no longer valid, so -1 keeps the error path from closing it
    // again.
    if (::close(fd) != 0) fail(-1);
    if (::rename(temp.c_str(), path_.c_str()) != 0) fail(-1);
}

bool BootScript::WriteBootWord(uint32_t address, uint32_t value) const
{
    // Each wrapper reads the file afresh, so every call is a separate read, modify and write. Here
    // nothing is stored when the address line is missing.
    ScriptText text = Load();
    if (!k7::WriteBootWord(text, address, value)) return false;
    Store(text);
    return true;
}

void BootScript::SetFirmwareEntry(std::string_view file, std::string_view prefix, int count) const
{
    ScriptText text = Load();
    k7::SetFirmwareEntry(text, file, prefix, count, alternativeAnchor_);
    Store(text);
}

bool BootScript::ApplyChanges(const BootScriptChanges& changes) const
{
    ScriptText text = Load();
    const bool wordPlaced = ApplyBootChanges(text, changes, alternativeAnchor_);
    Store(text);
    return wordPlaced;
}

} // namespace k7
