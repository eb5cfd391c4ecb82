// The sectioned container shared by session and preset files: a 256-byte header
// with a directory of 31 sections (tag in the top byte, file offset in the low 24
// bits), the three primitives sections are built from (texts, sized fields, list
// headers), and the rewrite that replaces the editor's own sections and keeps
// every other byte of the file.
//
// Rewriting works on the file's bytes in memory: the replaced ranges are put
// together with the untouched bytes in one pass into a new buffer, and the
// directory is fixed up as if each section had been rewritten in place, one after
// the other, with the bytes behind it moved.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "util/ByteIO.h"

namespace k7 {

inline constexpr size_t FileHeaderSize = 256;
inline constexpr size_t BuildOffset = 34;
inline constexpr size_t ConsoleRecordOffset = 36;
inline constexpr size_t DirectoryOffset = 128;
inline constexpr int DirectoryEntries = 31;
// Section offsets are 24-bit.
inline constexpr size_t MaxSectionOffset = 0xFFFFFF;

enum SectionTag : uint8_t {
    TagConsole = 201,
    TagCueList = 210,
    TagLiveSnapshot = 218,
    TagMidiList = 223,
    TagBankNames = 243,
    TagChannelSets = 249,
    TagMidiChannelNames = 250,
    TagPresetMaps = 214,
    TagPresetLibrary = 215,
};

// Readable name of a section for messages ("cue list (210)").
std::string SectionName(uint8_t tag);
// The section as a person names it, in their language, without its code ("cue list section").
std::string SectionTitle(uint8_t tag);

// A file whose header, directory or a section does not hold what it says.
class FileDamaged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FileHeader {
    std::array<uint8_t, FileHeaderSize> Bytes{};

    uint16_t Build() const;
    void SetBuild(uint16_t build);
    uint32_t Entry(int i) const;
    uint8_t Tag(int i) const { return static_cast<uint8_t>(Entry(i) >> 24); }
    uint32_t Offset(int i) const { return Entry(i) & MaxSectionOffset; }
    void SetEntry(int i, uint8_t tag, uint32_t offset);
    // Index of the first free entry: the number of used entries (31 when all are used).
    int UsedEntries() const;
};

// Throws FileDamaged when the file is shorter than its header.
FileHeader ReadHeader(std::span<const uint8_t> file);
// First used entry at or after `from` with this tag. Entries after the first free
// one are not part of the directory and are not looked at.
std::optional<int> FindSection(const FileHeader& header, uint8_t tag, int from = 0);

// End of the section at entry k: the nearest section offset after its own, or the
// end of the file. Readers never read a section past it: a section that runs
// into the next one is damaged.
size_t SectionEnd(const FileHeader& header, int k, size_t fileSize);
// Where the bytes after the header (first block, session name) end: the first
// section's offset, or the end of the file.
size_t LeadEnd(const FileHeader& header, size_t fileSize);
// A reader positioned at the section of entry k that stops at its end.
ByteReader SectionReader(std::span<const uint8_t> file, const FileHeader& header, int k);

// Primitives. Readers throw ReadError when a field runs past the end of the data.
struct ListHeader {
    uint16_t Tag = 0;
    uint16_t Count = 0;
    uint16_t Capacity = 0;
    uint16_t Code = 0;
};
inline constexpr size_t ListHeaderSize = 8;
ListHeader ReadListHeader(ByteReader& r);
void WriteListHeader(ByteWriter& w, const ListHeader& h);

// Sized field of expected size dest.size(): a stored length L, then L bytes. A
// shorter field leaves the rest of dest zero, a longer one has its extra bytes skipped.
void ReadSized(ByteReader& r, std::span<uint8_t> dest);
void WriteSized(ByteWriter& w, std::span<const uint8_t> src);
// Skips a sized field (or any 16-bit length-prefixed block) and returns its bytes.
std::span<const uint8_t> ReadBlock(ByteReader& r);
// Length-prefixed text. At most `keep` characters are kept; the rest is skipped.
std::string ReadText(ByteReader& r, size_t keep = SIZE_MAX);
// Texts longer than the 16-bit length allows are cut.
void WriteText(ByteWriter& w, std::string_view text);

// The output side of one replaced range: new bytes go to Out; Mark records that a
// section with this tag begins at the current position (it gets a directory entry).
class SectionOutput {
public:
    SectionOutput(ByteWriter& out, std::vector<std::pair<uint8_t, size_t>>& marks) : Out(out), marks_(marks) {}
    ByteWriter& Out;
    void Mark(uint8_t tag) { marks_.emplace_back(tag, Out.size()); }

private:
    std::vector<std::pair<uint8_t, size_t>>& marks_;
};
using RangeWriter = std::function<void(SectionOutput&)>;

// A rewritten file as a gather list: the rewritten pieces and the unchanged spans
// of the old file between them. The spans stay valid while this object and the
// old file's bytes live.
struct RewrittenFile {
    std::unique_ptr<Bytes> Buffer = std::make_unique<Bytes>(); // the rewritten pieces
    std::vector<std::span<const uint8_t>> Spans;
    Bytes Joined() const;
};

// Collects replaced ranges of a file and puts the new file together.
class FileRewrite {
public:
    // Throws FileDamaged when the file is shorter than its header.
    explicit FileRewrite(std::span<const uint8_t> old);

    const FileHeader& Header() const { return header_; }
    std::span<const uint8_t> Old() const { return old_; }
    // Byte range of the section at entry k: from its offset to the offset of entry
    // k + n (the entry after the n entries starting at k), or to the end of the file.
    // Throws FileDamaged when the directory does not allow that.
    std::pair<size_t, size_t> SectionRange(int k, int n = 1) const;

    // Replaces [begin, end) with what `write` produces. The replacement takes the
    // place of directory entries anchor .. anchor + owned - 1: their entries are
    // dropped and the sections the writer marks get entries at that place instead
    // (when it owns entries, the first one is marked at its start with its old tag).
    // Entries after it move with the bytes behind the range.
    void Replace(int anchor, int owned, size_t begin, size_t end, RangeWriter write);
    // Replaces the section at entry k (and the owned - 1 entries after it) as a whole.
    void ReplaceSection(int k, int owned, RangeWriter write);
    // Adds a section at the end of the file with a new directory entry after the
    // last used one. Returns false (and adds nothing) when the directory is full.
    bool AppendSection(uint8_t tag, RangeWriter write);

    // The new file: header bytes as read except the directory and the build number
    // (set to `build`). Throws FileDamaged when the replaced ranges do not fit the
    // file (overlapping or out of order) or an offset would pass 24 bits.
    Bytes Finish(uint16_t build);
    // The same bytes, as a gather list when `gather`: ranges written with
    // ByteWriter::view (the unchanged ones among them) are then referred to, not copied.
    RewrittenFile FinishFile(uint16_t build, bool gather);

private:
    struct Range {
        int Anchor;
        int Owned;
        size_t Begin;
        size_t End;
        RangeWriter Write;
    };
    std::span<const uint8_t> old_;
    FileHeader header_;
    int used_;
    int appended_ = 0;
    std::vector<Range> ranges_;
};

} // namespace k7
