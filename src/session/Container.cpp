/*
 * Reads and rewrites the show file container: a fixed header holding a build number and a
 * directory of 32-bit entries, each an 8-bit tag above a section offset, ending at the first zero
 * entry. Readers find a section by tag and bound it by the next higher offset in the directory.
 * FileRewrite collects writers for byte ranges anchored to directory entries; FinishFile sorts
 * them, copies the old bytes between them, lets each writer mark the new directory entries it
 * starts, shifts the offsets of kept entries by the size change so far, and then writes the new
 * header over the copied one.
 */
#include "session/Container.h"

#include <algorithm>
#include <cstring>

#include "util/Check.h"
#include "util/UserText.h"

namespace k7 {

// Untranslated name with the tag number, used in FileDamaged messages.
std::string SectionName(uint8_t tag)
{
    const char* name = nullptr;
    switch (tag) {
    case TagConsole: name = "console layout"; break;
    case TagCueList: name = "cue list"; break;
    case TagLiveSnapshot: name = "live values"; break;
    case TagMidiList: name = "MIDI list"; break;
    case TagBankNames: name = "bank names"; break;
    case TagChannelSets: name = "channel sets"; break;
    case TagMidiChannelNames: name = "MIDI channel names"; break;
    case TagPresetMaps: name = "preset maps"; break;
    case TagPresetLibrary: name = "preset library"; break;
    default: return "section " + std::to_string(tag);
    }
    return std::string(name) + " (" + std::to_string(tag) + ")";
}

std::string SectionTitle(uint8_t tag)
{
    switch (tag) {
    case TagConsole: return UserText("k7::ShowFiles", "console layout section");
    case TagCueList: return UserText("k7::ShowFiles", "cue list section");
    case TagLiveSnapshot: return UserText("k7::ShowFiles", "live values section");
    case TagMidiList: return UserText("k7::ShowFiles", "MIDI list section");
    case TagBankNames: return UserText("k7::ShowFiles", "bank names section");
    case TagChannelSets: return UserText("k7::ShowFiles", "channel sets section");
    case TagMidiChannelNames: return UserText("k7::ShowFiles", "MIDI channel names section");
    case TagPresetMaps: return UserText("k7::ShowFiles", "preset maps section");
    case TagPresetLibrary: return UserText("k7::ShowFiles", "preset library section");
    default: return FillArguments(UserText("k7::ShowFiles", "section %1"), {std::to_string(tag)});
    }
}

uint16_t FileHeader::Build() const { return GetU16(Bytes.data() + BuildOffset); }

void FileHeader::SetBuild(uint16_t build) { PutU16(Bytes.data() + BuildOffset, build); }

// An index outside the directory reads as 0, the same as the end marker.
uint32_t FileHeader::Entry(int i) const
{
    if (i < 0 || i >= DirectoryEntries) return 0;
    return GetU32(Bytes.data() + DirectoryOffset + 4 * static_cast<size_t>(i));
}

// The offset is masked into the low bits under the tag byte; FinishFile rejects offsets above
// MaxSectionOffset before calling this.
void FileHeader::SetEntry(int i, uint8_t tag, uint32_t offset)
{
    if (!K7_CHECK(i >= 0 && i < DirectoryEntries)) return;
    PutU32(Bytes.data() + DirectoryOffset + 4 * static_cast<size_t>(i),
           static_cast<uint32_t>(tag) << 24 | (offset & MaxSectionOffset));
}

// The first zero entry ends the directory; entries after it are never counted.
int FileHeader::UsedEntries() const
{
    int i = 0;
    while (i < DirectoryEntries && Entry(i) != 0) ++i;
    return i;
}

// Copies only the header bytes; a file shorter than the header throws.
FileHeader ReadHeader(std::span<const uint8_t> file)
{
    if (file.size() < FileHeaderSize)
        throw FileDamaged(FillArguments(UserText("k7::ShowFiles", "the file is shorter than its header (%1 bytes)"),
                                        {std::to_string(file.size())}));
    FileHeader h;
    std::memcpy(h.Bytes.data(), file.data(), FileHeaderSize);
    return h;
}

// `from` lets a caller continue past an earlier match of the same tag; a negative `from` starts at
// 0.
std::optional<int> FindSection(const FileHeader& header, uint8_t tag, int from)
{
    const int used = header.UsedEntries();
    for (int i = std::max(from, 0); i < used; ++i)
        if (header.Tag(i) == tag) return i;
    return std::nullopt;
}

// The end is the smallest offset greater than the section's own, whatever the directory order;
// with offsets 64, 200 and 120 in a 300-byte file, the section at 120 ends at 200. Equal offsets
// do not bound it, and the max keeps the end from falling before an offset past the file end.
size_t SectionEnd(const FileHeader& header, int k, size_t fileSize)
{
    const size_t own = header.Offset(k);
    size_t end = fileSize;
    for (int i = 0; i < header.UsedEntries(); ++i)
        if (header.Offset(i) > own) end = std::min<size_t>(end, header.Offset(i));
    return std::max(end, own);
}

// Offsets inside the header are ignored; the result is where the first section begins after the
// header, or the file size when none does.
size_t LeadEnd(const FileHeader& header, size_t fileSize)
{
    size_t end = fileSize;
    for (int i = 0; i < header.UsedEntries(); ++i)
        if (header.Offset(i) >= FileHeaderSize) end = std::min<size_t>(end, header.Offset(i));
    return end;
}

ByteReader SectionReader(std::span<const uint8_t> file, const FileHeader& header, int k)
{
    const size_t offset = header.Offset(k);
    if (offset > file.size())
        throw ReadError("its offset " + std::to_string(offset) + " is past the end of the file (" +
                            std::to_string(file.size()) + " bytes)",
                        offset);
    // The span given to the reader is cut at the section's end, so it never covers the bytes of
    // the following section.
    return ByteReader(file.first(std::min(SectionEnd(header, k, file.size()), file.size())), offset);
}

ListHeader ReadListHeader(ByteReader& r)
{
    ListHeader h;
    h.Tag = r.U16();
    h.Count = r.U16();
    h.Capacity = r.U16();
    h.Code = r.U16();
    return h;
}

void WriteListHeader(ByteWriter& w, const ListHeader& h)
{
    w.U16(h.Tag);
    w.U16(h.Count);
    w.U16(h.Capacity);
    w.U16(h.Code);
}

// The whole stored block is consumed even when `dest` is shorter: with 10 stored bytes and an
// 8-byte `dest`, 8 are copied and 2 skipped; a shorter block leaves the rest of `dest` zeroed.
void ReadSized(ByteReader& r, std::span<uint8_t> dest)
{
    const size_t stored = r.U16();
    auto bytes = r.Block(stored);
    const size_t n = std::min(stored, dest.size());
    if (n) std::memcpy(dest.data(), bytes.data(), n);
    if (n < dest.size()) std::memset(dest.data() + n, 0, dest.size() - n);
}

void WriteSized(ByteWriter& w, std::span<const uint8_t> src)
{
    w.U16(static_cast<uint16_t>(src.size()));
    w.Block(src);
}

std::span<const uint8_t> ReadBlock(ByteReader& r)
{
    const size_t n = r.U16();
    return r.Block(n);
}

// `keep` shortens only the returned string; the whole block is still consumed.
std::string ReadText(ByteReader& r, size_t keep)
{
    auto bytes = ReadBlock(r);
    return std::string(reinterpret_cast<const char*>(bytes.data()), std::min(bytes.size(), keep));
}

void WriteText(ByteWriter& w, std::string_view text)
{
    // Clamped so the length fits the 16-bit prefix.
    text = text.substr(0, 0xFFFF);
    w.U16(static_cast<uint16_t>(text.size()));
    w.Block(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

FileRewrite::FileRewrite(std::span<const uint8_t> old)
    : old_(old), header_(ReadHeader(old)), used_(header_.UsedEntries())
{}

// Covers `n` consecutive entries and ends at the offset of the entry after them, or at the file
// end; with k = 1, n = 2 and 4 entries, it runs from entry 1's offset to entry 3's.
std::pair<size_t, size_t> FileRewrite::SectionRange(int k, int n) const
{
    if (k < 0 || k >= used_ || n < 1) throw FileDamaged("no such section entry");
    const size_t begin = header_.Offset(k);
    const size_t end = k + n < used_ ? header_.Offset(k + n) : old_.size();
    if (begin < FileHeaderSize || begin > old_.size() || end < begin || end > old_.size())
        throw FileDamaged(SectionName(header_.Tag(k)) + ": the section directory does not match the file (offset " +
                          std::to_string(begin) + ")");
    return {begin, end};
}

void FileRewrite::Replace(int anchor, int owned, size_t begin, size_t end, RangeWriter write)
{
    if (owned > 0) {
        // An owning range loses the entries it replaces, so its writer first marks the anchor's
        // tag to give the section a new entry at its new start; a range owning no entries must
        // mark any entries itself.
        write = [tag = header_.Tag(anchor), write = std::move(write)](SectionOutput& out) {
            out.Mark(tag);
            write(out);
        };
    }
    ranges_.push_back({anchor, owned, begin, end, std::move(write)}); // same anchor: kept in call order
}

void FileRewrite::ReplaceSection(int k, int owned, RangeWriter write)
{
    auto [begin, end] = SectionRange(k, owned);
    Replace(k, owned, begin, end, std::move(write));
}

bool FileRewrite::AppendSection(uint8_t tag, RangeWriter write)
{
    // Earlier appends count against the directory's room too.
    if (used_ + appended_ >= DirectoryEntries) return false;
    ++appended_;
    // Anchored past the last entry with an empty range at the old file end, so the section is
    // written after all old bytes.
    Replace(used_, 0, old_.size(), old_.size(), [tag, write = std::move(write)](SectionOutput& out) {
        out.Mark(tag);
        write(out);
    });
    return true;
}

Bytes RewrittenFile::Joined() const
{
    Bytes out;
    size_t size = 0;
    for (const auto& s : Spans) size += s.size();
    out.reserve(size);
    for (const auto& s : Spans) out.insert(out.end(), s.begin(), s.end());
    return out;
}

Bytes FileRewrite::Finish(uint16_t build) { return std::move(*FinishFile(build, false).Buffer); }

RewrittenFile FileRewrite::FinishFile(uint16_t build, bool gather)
{
    // Stable, so ranges on one anchor keep the order Replace received them.
    std::stable_sort(ranges_.begin(), ranges_.end(),
                     [](const Range& a, const Range& b) { return a.Anchor < b.Anchor; });
    auto damaged = [](const std::string& what) { throw FileDamaged("the section directory is damaged: " + what); };

    RewrittenFile result;
    Bytes& out = *result.Buffer;
    // Reserved, not touched: only the pages written are ever mapped.
    out.reserve(old_.size() + old_.size() / 8 + 4096);
    // The old header is a placeholder here; it is overwritten once the new offsets are known.
    out.assign(old_.begin(), old_.begin() + FileHeaderSize);
    ByteWriter w(out);
    if (gather) w.Gather();

    std::vector<std::pair<uint8_t, size_t>> entries; // new directory: tag, new offset
    size_t pos = FileHeaderSize;                     // old bytes up to here are done
    // Bytes written minus old bytes replaced so far; every kept entry after this point moves by
    // it.
    int64_t delta = 0;
    size_t next = 0;
    // Old bytes already replaced or passed by a kept entry; copying or keeping anything that
    // starts before it means the directory is out of order.
    size_t floor = pos; // nothing may start before a section that comes earlier in the directory
    auto copyTo = [&](size_t to) {
        if (to < floor || to > old_.size()) damaged("sections overlap or are out of order");
        w.View(old_.subspan(pos, to - pos));
        pos = to;
    };
    // Runs one step past the last entry so that appended ranges, anchored at `used_`, are written
    // too.
    for (int i = 0; i <= used_; ++i) {
        int skipUntil = i;
        while (next < ranges_.size() && ranges_[next].Anchor == i) {
            Range& r = ranges_[next++];
            if (r.End < r.Begin) damaged("a section ends before it begins");
            copyTo(r.Begin);
            const size_t start = w.size();
            std::vector<std::pair<uint8_t, size_t>> marks;
            SectionOutput so(w, marks);
            r.Write(so);
            for (auto& m : marks) entries.push_back(m);
            pos = floor = r.End;
            // An old range of 100..150 rewritten as 80 bytes adds 30, so a kept entry at old
            // offset 150 lands at 180.
            delta += static_cast<int64_t>(w.size() - start) - static_cast<int64_t>(r.End - r.Begin);
            skipUntil = std::max(skipUntil, i + r.Owned);
        }
        // A later range anchored on an entry that an earlier range owns would rewrite the same
        // bytes twice.
        if (next < ranges_.size() && ranges_[next].Anchor < skipUntil) damaged("rewritten sections overlap");
        if (i < used_ && i >= skipUntil) {
            const size_t offset = header_.Offset(i);
            if (offset < floor || offset > old_.size())
                damaged(SectionName(header_.Tag(i)) + " is out of order or past the end of the file");
            floor = offset;
            // Kept entries keep their tag and only move by the size change before them.
            entries.emplace_back(header_.Tag(i), static_cast<size_t>(static_cast<int64_t>(offset) + delta));
        }
        if (skipUntil > i + 1) i = skipUntil - 1; // the entries a range owns are replaced by its marks
    }
    // A range left over was anchored beyond the directory.
    if (next != ranges_.size()) damaged("a rewritten section has no directory entry");
    copyTo(old_.size());

    if (entries.size() > static_cast<size_t>(DirectoryEntries))
        throw FileDamaged("there is no room for another section in the section directory");
    FileHeader h = header_;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].second > MaxSectionOffset)
            throw FileDamaged("the file grows too large for its section directory (offset " +
                              std::to_string(entries[i].second) + ")");
        h.SetEntry(static_cast<int>(i), entries[i].first, static_cast<uint32_t>(entries[i].second));
    }
    // Terminates the shortened directory; a full directory needs no zero entry.
    if (entries.size() < static_cast<size_t>(DirectoryEntries))
        PutU32(h.Bytes.data() + DirectoryOffset + 4 * entries.size(), 0);
    h.SetBuild(build);
    // The header goes in last, with the new directory and build, over the placeholder copied at
    // the start.
    std::memcpy(out.data(), h.Bytes.data(), FileHeaderSize);
    result.Spans = w.Pieces();
    return result;
}

} // namespace k7
