#include "session/SessionFile.h"

#include <algorithm>
#include <cstring>

#include "session/Container.h"
#include "session/FileAccess.h"
#include "session/SectionCodec.h"
#include "util/FileIO.h"
#include "util/UserText.h"

namespace k7 {

namespace fs = std::filesystem;

namespace {

// Where the bytes being read live: a mapping whose pages are given back as the
// cues are copied out of it, or a shared mapping that the cues keep views of.
struct FileSource {
    MappedFile* Copied = nullptr;
    std::shared_ptr<const MappedFile> Owner;
};

// A part of the file, as the diagnostics name it ("cue list (210) section") and as a person reads it.
struct SectionLabel {
    std::string Name;
    std::string Title;
};

SectionLabel Label(uint8_t tag) { return {SectionName(tag) + " section", SectionTitle(tag)}; }
SectionLabel NameLabel() { return {"session name", UserText("k7::ShowFiles", "session name")}; }

// Runs one section reader; a damaged section is reported and changes nothing.
template <class Fn>
void ReadSection(LoadResult& result, const std::string& file, const SectionLabel& label, Fn fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        result.Add(file + ": the " + label.Name + " is damaged: " + e.what(),
                   FillArguments(UserText("k7::ShowFiles", "%1: the %2 is damaged"), {file, label.Title}));
    }
}

// A reader at the section of entry k after checking its leading 16-bit tag.
ByteReader TaggedSection(std::span<const uint8_t> file, const FileHeader& h, int k, uint16_t leading)
{
    ByteReader r = SectionReader(file, h, k);
    const uint16_t tag = r.U16();
    if (tag != leading)
        throw FileDamaged("it begins with tag " + std::to_string(tag) + " instead of " + std::to_string(leading));
    r.Seek(h.Offset(k));
    return r;
}

template <size_t N>
void ReadTable(std::span<const uint8_t> file, const FileHeader& h, uint8_t tag, std::array<uint8_t, N>& table,
               LoadResult& result, const std::string& name)
{
    auto k = FindSection(h, tag);
    if (!k) return;
    ReadSection(result, name, Label(tag), [&] {
        ByteReader r = SectionReader(file, h, *k);
        std::array<uint8_t, N> read{};
        ReadSized(r, read);
        table = read;
    });
}

void ReadConsole(Show& show, std::span<const uint8_t> file, const FileHeader& h, LoadResult& result,
                 const std::string& name)
{
    ReadSection(result, name, NameLabel(), [&] {
        ByteReader r(file.first(LeadEnd(h, file.size())), FileHeaderSize);
        ReadBlock(r);
        show.SessionName = ReadText(r, 256);
    });
    if (auto k = FindSection(h, TagConsole)) {
        ReadSection(result, name, Label(TagConsole), [&] {
            ByteReader r = TaggedSection(file, h, *k, TagConsole);
            const ListHeader groups = ReadListHeader(r);
            tConsole console;
            std::memcpy(console.ConsoleRecord.data(), h.Bytes.data() + ConsoleRecordOffset, tConsole::RecordSize);
            ReadGroups(r, console, groups.Count);
            show.SetConsole(std::move(console));
        });
    }
    ReadTable(file, h, TagBankNames, show.BankNames.Bytes, result, name);
    ReadTable(file, h, TagChannelSets, show.ChannelSets.Bytes, result, name);
}

// Returns whether the cues were replaced by this file's.
bool ReadCues(Show& show, std::span<const uint8_t> file, const FileHeader& h, LoadResult& result,
              const std::string& name, const FileSource& source)
{
    bool read = false;
    auto k = FindSection(h, TagCueList);
    if (k) {
        // The maps, the cues and the live values are taken together or not at all,
        // so that cues never refer to maps of another file.
        ReadSection(result, name, Label(TagCueList), [&] {
            ByteReader r = TaggedSection(file, h, *k, TagCueList);
            r.Skip(2);
            ReadBlock(r);
            std::array<uint8_t, 8> field{};
            ReadSized(r, field);
            const ListHeader mapList = ReadListHeader(r);
            if (mapList.Tag != ListTag) throw FileDamaged("its map list has tag " + std::to_string(mapList.Tag));
            tSnapshotMaps maps;
            if (!ReadMapSlots(r, maps, mapList.Count)) throw FileDamaged("a map slot has an unknown tag");
            const ListHeader cueList = ReadListHeader(r);
            if (cueList.Tag != ListTag) throw FileDamaged("its cue list has tag " + std::to_string(cueList.Tag));
            tSnapshots store;
            ResetCueStore(store);
            store.TopCue = static_cast<int16_t>(GetU16(field.data() + 4));
            store.CurrentCue = static_cast<int16_t>(GetU16(field.data() + 6));
            store.Cues.reserve(std::min<size_t>(cueList.Count, r.Remaining() / 2));
            ReadElements(r, cueList.Count, CueTag, [&] {
                store.Cues.push_back(ReadCue(r, source.Owner));
                if (source.Copied) source.Copied->Release(r.Pos()); // the cues read so far are copied
            });

            if (auto j = FindSection(h, TagLiveSnapshot, *k)) {
                ReadSection(result, name, Label(TagLiveSnapshot), [&] {
                    ByteReader lr = TaggedSection(file, h, *j, TagLiveSnapshot);
                    lr.Skip(2);
                    store.LiveSnapshot = ReadLiveSnapshot(lr, source.Owner);
                });
            }
            show.CueMaps = std::move(maps);
            show.Snapshots = std::move(store);
            read = true;
        });
    }
    if (show.Snapshots.Count() == 0)
        show.Message(UserText("k7::ShowFiles", NoCuesMessage));
    else
        BuildKeyLists(show);
    return read;
}

void ReadMidi(Show& show, std::span<const uint8_t> file, const FileHeader& h, LoadResult& result,
              const std::string& name, bool cuesRead)
{
    if (auto k = FindSection(h, TagMidiList)) {
        ReadSection(result, name, Label(TagMidiList), [&] {
            ByteReader r = TaggedSection(file, h, *k, TagMidiList);
            r.Skip(2);
            ReadBlock(r);
            const ListHeader list = ReadListHeader(r);
            if (list.Tag != ListTag) throw FileDamaged("its entry list has tag " + std::to_string(list.Tag));
            tMIDIList midi;
            ReadElements(r, list.Count, MidiEntryTag, [&] { midi.Entries.push_back(ReadMidiEntry(r, h.Build())); });
            if (!cuesRead) {
                // Cues that were not read from this file keep the entries they link, by number.
                const auto numbers = CueMidiNumbers(show);
                for (size_t i = 0; i < numbers.size(); ++i) show.Snapshots.Cues[i]->StoredMidiNumber = numbers[i];
            }
            show.MIDIList = std::move(midi);
        });
    }
    ReadTable(file, h, TagMidiChannelNames, show.MidiChannelNames.Bytes, result, name);
    LinkMidiEntries(show);
}

// Turns a read error while placing a section into FileDamaged naming the section.
template <class Fn>
void PlaceSection(const SectionLabel& label, Fn fn)
{
    try {
        fn();
    } catch (const ReadError& e) {
        throw FileDamaged("the " + label.Name + " is damaged: " + e.what());
    } catch (const FileDamaged& e) {
        throw FileDamaged("the " + label.Name + ": " + e.what());
    }
}

// A sized block section (channel sets, MIDI channel names): rewritten where it
// is, at its expected size, or added at the end of the file when absent.
void PlaceSizedBlock(FileRewrite& fr, uint8_t tag, std::span<const uint8_t> block)
{
    auto write = [block](SectionOutput& o) { WriteSized(o.Out, block); };
    auto k = FindSection(fr.Header(), tag);
    if (!k) {
        fr.AppendSection(tag, write); // a full directory takes no more sections
        return;
    }
    PlaceSection(Label(tag), [&] {
        auto [begin, end] = fr.SectionRange(*k);
        ByteReader r(fr.Old().first(end), begin);
        ReadBlock(r);
        fr.Replace(*k, 1, begin, r.Pos(), write);
    });
}

} // namespace

std::string LoadResult::Text() const
{
    std::string text;
    for (const auto& p : Problems) text += (text.empty() ? "" : "\n") + p;
    return text;
}

void LoadResult::Add(std::string problem, std::string shown)
{
    Problems.push_back(std::move(problem));
    Shown.push_back(std::move(shown));
}

namespace {

LoadResult LoadFrom(Show& show, std::span<const uint8_t> file, const std::string& name, const FileSource& source)
{
    LoadResult result;
    const auto header = StartLoad(file, name, result);
    if (!header) return result;
    // The directory fits the file: every section is read, its pages are mapped in one go.
    if (source.Owner) source.Owner->MapAllPages();
    const FileHeader& h = *header;
    ReadConsole(show, file, h, result, name);
    const bool cuesRead = ReadCues(show, file, h, result, name, source);
    ReadMidi(show, file, h, result, name, cuesRead);
    return result;
}

} // namespace

LoadResult LoadSessionBytes(Show& show, std::span<const uint8_t> file, const std::string& name)
{
    return LoadFrom(show, file, name, {});
}

LoadResult LoadSessionMapped(Show& show, MappedFile& file, const std::string& name)
{
    return LoadFrom(show, file.Data(), name, {&file, nullptr});
}

LoadResult LoadSessionShared(Show& show, const std::shared_ptr<const MappedFile>& file, const std::string& name)
{
    return LoadFrom(show, file->Data(), name, {nullptr, file});
}

LoadResult LoadSession(Show& show, const fs::path& path)
{
    auto found = FindFileIgnoringCase(path);
    if (!found) {
        show.Message(FillArguments(UserText("k7::Files", "Cannot find %1"), {path.string()}));
        return {};
    }
    try {
        MappedFile file(*found);
        return LoadSessionMapped(show, file, found->string());
    } catch (const FileError& e) {
        // Not a regular file, or too large: said as plainly as a missing one.
        show.Message(e.what());
        return {};
    }
}

namespace {

RewrittenFile RewriteSession(const Show& show, std::span<const uint8_t> old, bool gather)
{
    FileRewrite fr(old);
    const FileHeader& h = fr.Header();
    static const WriteStyle Plain;

    // 1. The session name, right after the first block.
    PlaceSection(NameLabel(), [&] {
        ByteReader r(old.first(LeadEnd(h, old.size())), FileHeaderSize);
        ReadBlock(r);
        const size_t begin = r.Pos();
        ReadBlock(r);
        fr.Replace(0, 0, begin, r.Pos(), [&](SectionOutput& o) { WriteText(o.Out, show.SessionName); });
    });

    // 2. Console layout and channel sets. The list header is kept but for its count.
    // A layout with another number of groups than the file's is not this file's
    // and is not written.
    if (auto k = FindSection(h, TagConsole)) {
        PlaceSection(Label(TagConsole), [&] {
            auto [begin, end] = fr.SectionRange(*k);
            ByteReader r(old.first(end), begin);
            ListHeader groups = ReadListHeader(r);
            if (groups.Tag != TagConsole) return;
            tConsole stored;
            ReadGroups(r, stored, groups.Count);
            if (stored.Groups.size() != show.Console.Groups.size()) return;
            groups.Count = static_cast<uint16_t>(stored.Groups.size());
            fr.ReplaceSection(*k, 1, [&, groups](SectionOutput& o) {
                WriteListHeader(o.Out, groups);
                StyledWriter w(o.Out, Plain);
                for (size_t i = 0; i < show.Console.Groups.size(); ++i) WriteGroup(w, show.Console.Groups[i], i);
            });
        });
    }
    PlaceSizedBlock(fr, TagChannelSets, show.ChannelSets.Bytes);

    // 3. Cue list (its block, the maps and the first reserved bytes kept), then the live values.
    if (auto k = FindSection(h, TagCueList)) {
        PlaceSection(Label(TagCueList), [&] {
            auto [begin, end] = fr.SectionRange(*k);
            ByteReader r(old.first(end), begin);
            if (r.U16() != TagCueList) return;
            ReadBlock(r);
            const size_t fieldAt = r.Pos();
            const auto field = ReadBlock(r);
            const size_t mapsAt = r.Pos();
            const ListHeader mapList = ReadListHeader(r);
            tSnapshotMaps passed;
            if (mapList.Tag != ListTag || !ReadMapSlots(r, passed, mapList.Count)) return;
            const size_t cuesAt = r.Pos();
            if (ReadListHeader(r).Tag != ListTag) return;
            fr.ReplaceSection(*k, 1, [&, begin = begin, field, fieldAt, mapsAt, cuesAt](SectionOutput& o) {
                o.Out.View(old.subspan(begin, fieldAt - begin));
                WriteSized(o.Out, CueListField(field, show.Snapshots));
                o.Out.View(old.subspan(mapsAt, cuesAt - mapsAt));
                StyledWriter w(o.Out, Plain);
                w.List(ListTag, show.Snapshots.Cues.size());
                const auto midi = CueMidiNumbers(show);
                for (size_t i = 0; i < show.Snapshots.Cues.size(); ++i)
                    WriteCue(w, *show.Snapshots.Cues[i], midi[i], i);
            });
            const CueRecord* live = show.Snapshots.LiveSnapshot.get();
            auto j = FindSection(h, TagLiveSnapshot, *k);
            if (!live || !j) return;
            auto [liveBegin, liveEnd] = fr.SectionRange(*j);
            if (liveEnd - liveBegin < 2 || GetU16(old.data() + liveBegin) != TagLiveSnapshot) return;
            fr.ReplaceSection(*j, 1, [live](SectionOutput& o) {
                StyledWriter w(o.Out, Plain);
                WriteLiveSnapshot(w, *live);
            });
        });
    }

    // 4. MIDI list (its block kept) and MIDI channel names.
    if (auto k = FindSection(h, TagMidiList)) {
        PlaceSection(Label(TagMidiList), [&] {
            auto [begin, end] = fr.SectionRange(*k);
            ByteReader r(old.first(end), begin);
            if (r.U16() != TagMidiList) return;
            ReadBlock(r);
            const size_t listAt = r.Pos();
            if (ReadListHeader(r).Tag != ListTag) return;
            fr.ReplaceSection(*k, 1, [&, begin = begin, listAt](SectionOutput& o) {
                o.Out.View(old.subspan(begin, listAt - begin));
                StyledWriter w(o.Out, Plain);
                w.List(ListTag, show.MIDIList.Entries.size());
                for (size_t i = 0; i < show.MIDIList.Entries.size(); ++i)
                    WriteMidiEntry(w, *show.MIDIList.Entries[i], i);
            });
        });
    }
    PlaceSizedBlock(fr, TagMidiChannelNames, show.MidiChannelNames.Bytes);

    return fr.FinishFile(SoftwareBuild, gather);
}

} // namespace

Bytes RewriteSessionBytes(const Show& show, std::span<const uint8_t> old)
{
    return std::move(*RewriteSession(show, old, false).Buffer);
}

PendingFile PrepareSessionSave(const Show& show, const fs::path& file)
{
    return PrepareRewrite(
        file, [&](std::span<const uint8_t> old) { return RewriteSession(show, old, true); },
        UserText("k7::Files", "the file was not changed"));
}

bool SaveSession(const Show& show, const fs::path& path)
{
    auto found = FindFileIgnoringCase(path);
    if (!found) {
        show.Message(FillArguments(UserText("k7::Files", "Cannot find %1"), {path.string()}));
        return false;
    }
    PrepareSessionSave(show, *found).Commit();
    return true;
}

fs::path ResolveShowFile(const fs::path& path)
{
    auto found = FindFileIgnoringCase(path);
    return found ? *found : path;
}

fs::path CompanionPresetPath(const fs::path& sessionPath)
{
    if (!sessionPath.has_extension()) return {};
    fs::path candidate = sessionPath;
    candidate.replace_extension(".pre");
    if (auto found = FindFileIgnoringCase(candidate)) return *found;
    const std::string ext = sessionPath.extension().string();
    const bool upper =
        ext.size() > 1 && std::all_of(ext.begin() + 1, ext.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    candidate.replace_extension(upper ? ".PRE" : ".pre");
    return candidate;
}

} // namespace k7
