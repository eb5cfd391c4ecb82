/*
 * Loads and saves the preset file: a maps section followed, in directory order, by one library
 * section per kind in PresetLibraryKinds. Loading reads the maps, then gives each kind the next
 * library section after the previous one, passing over sections of another form. Saving picks the
 * same sections, replaces them through FileRewrite and keeps every other byte; libraries that have
 * no section get new ones. The save functions prepare every file before CommitAll, so a missing or
 * damaged file stops them before any file is replaced.
 */
#include "session/PresetFile.h"

#include "session/Container.h"
#include "session/FileAccess.h"
#include "session/SectionCodec.h"
#include "util/FileIO.h"
#include "util/UserText.h"

namespace k7 {

namespace fs = std::filesystem;

namespace {

constexpr int LibraryCount = static_cast<int>(PresetLibraryKinds.size());

std::string Problem(const std::string& file, const std::string& what) { return file + ": " + what; }

} // namespace

LoadResult LoadPresetsBytes(Show& show, std::span<const uint8_t> file, const std::string& name)
{
    LoadResult result;
    const auto header = StartLoad(file, name, result);
    // A damaged header has already been reported in the result by StartLoad.
    if (!header) return result;
    const FileHeader& h = *header;
    const auto k = FindSection(h, TagPresetMaps);
    if (!k) return result; // no maps section: no libraries either

    // A damaged maps section ends the reading of the file: the libraries name its maps.
    try {
        ByteReader r = SectionReader(file, h, *k);
        const ListHeader list = ReadListHeader(r);
        // A maps list of another form is left unread: PresetMaps keeps what it held, and the
        // libraries are still read.
        if (list.Tag == ListTag) {
            tSnapshotMaps maps;
            if (!ReadMapSlots(r, maps, list.Count)) throw FileDamaged("a map slot has an unknown tag");
            show.PresetMaps = std::move(maps);
        }
    } catch (const std::exception& e) {
        result.Add(
            Problem(name, "the " + SectionName(TagPresetMaps) + " section is damaged: " + e.what() +
                              "; no preset library was read"),
            FillArguments(UserText("k7::ShowFiles", "%1: the %2 is damaged"), {name, SectionTitle(TagPresetMaps)}));
        return result;
    }

    int from = *k;
    for (uint8_t kind : PresetLibraryKinds) {
        tPresets* library = PresetLibrary(show, kind);
        // The loop stops at the first library section of the known form. With maps at entry 2 and
        // libraries at 3 (another form), 5 and 6, kind 0 reads 5, kind 1 reads 6 and kind 2 reads
        // nothing.
        while (auto j = FindSection(h, TagPresetLibrary, from + 1)) {
            from = *j;
            try {
                ByteReader r = SectionReader(file, h, *j);
                const ListHeader list = ReadListHeader(r);
                if (list.Tag != ListTag) continue; // the next library section is read as this kind
                std::vector<std::unique_ptr<Preset>> items;
                // The reservation is capped by the bytes left, so a damaged count cannot reserve
                // far more than the section could hold.
                items.reserve(std::min<size_t>(list.Count, r.Remaining() / 2));
                ReadElements(r, list.Count, PresetTag, [&] { items.push_back(ReadPreset(r)); });
                // A kind without a library in the show is read and then dropped. On a throw the
                // library keeps its previous items.
                if (library) library->Items = std::move(items);
            } catch (const std::exception& e) {
                const std::string number = std::to_string(kind);
                result.Add(
                    Problem(name, "the preset library section of kind " + number + " is damaged: " + e.what()),
                    FillArguments(UserText("k7::ShowFiles", "%1: the preset library section of kind %2 is damaged"),
                                  {name, number}));
            }
            // A damaged section still uses up its kind; the next kind starts after it.
            break;
        }
    }
    if (tPresets* aliases = PresetLibrary(show, 0)) SortPresets(*aliases);
    return result;
}

LoadResult LoadPresets(Show& show, const fs::path& path)
{
    const fs::path file = ResolveShowFile(path);
    MappedFile mapped(file);
    return LoadPresetsBytes(show, mapped.Data(), file.string());
}

namespace {

RewrittenFile RewritePresets(const Show& show, std::span<const uint8_t> old, bool gather)
{
    FileRewrite fr(old);
    const FileHeader& h = fr.Header();
    const auto k = FindSection(h, TagPresetMaps);
    if (!k) throw FileDamaged("there is no preset maps section, so the presets cannot be placed");
    // Gives the first 16-bit word of an entry's section, or 0 when the section starts too near the
    // end of the file to hold one.
    auto listTagAt = [&](int entry) {
        const size_t at = h.Offset(entry);
        return at + 2 <= old.size() ? GetU16(old.data() + at) : 0;
    };
    if (listTagAt(*k) != ListTag)
        throw FileDamaged("the " + SectionName(TagPresetMaps) + " section is not in a known form");

    // Each library goes back to the section loading reads it from: the library
    // sections after the maps in directory order, passing over those of another form.
    std::vector<int> sections;
    // This mirrors the loader's choice, so each library is written back to the section it was read
    // from.
    for (int from = *k; static_cast<int>(sections.size()) < LibraryCount;) {
        const auto j = FindSection(h, TagPresetLibrary, from + 1);
        if (!j) break;
        from = *j;
        if (listTagAt(*j) == ListTag) sections.push_back(*j);
    }
    // Libraries that hold presets but have no section get new ones after the last.
    int count = static_cast<int>(sections.size());
    for (int i = 0; i < LibraryCount; ++i) {
        const tPresets* library = PresetLibrary(show, PresetLibraryKinds[static_cast<size_t>(i)]);
        if (library && library->Count() > 0) count = std::max(count, i + 1);
    }
    static const WriteStyle Plain;
    // markFirst is false when the range replaces an existing library section, because Replace
    // already marks the owned entry with its old tag.
    auto writeLibraries = [&show](SectionOutput& o, int first, int last, bool markFirst) {
        static const tPresets None;
        StyledWriter w(o.Out, Plain);
        for (int i = first; i < last; ++i) {
            if (i > first || markFirst) o.Mark(TagPresetLibrary);
            const tPresets* library = PresetLibrary(show, PresetLibraryKinds[static_cast<size_t>(i)]);
            WritePresetLibrary(w, library ? *library : None);
        }
    };
    const int found = static_cast<int>(sections.size());
    fr.ReplaceSection(*k, 1, [&, found, count](SectionOutput& o) {
        StyledWriter w(o.Out, Plain);
        WriteMapSlots(w, show.PresetMaps);
        // When no library section exists, the libraries follow the maps as new sections inside the
        // maps' replacement.
        if (found == 0) writeLibraries(o, 0, count, true);
    });
    for (int i = 0; i < found; ++i) {
        // The last found section also takes the libraries that have no section: with count 3 and
        // one section, it writes library 0 in place and marks 1 and 2 as new sections behind it.
        const int last = i + 1 == found ? count : i + 1;
        fr.ReplaceSection(sections[static_cast<size_t>(i)], 1,
                          [&, i, last](SectionOutput& o) { writeLibraries(o, i, last, false); });
    }
    return fr.FinishFile(SoftwareBuild, gather);
}

} // namespace

Bytes RewritePresetBytes(const Show& show, std::span<const uint8_t> old)
{
    // Without gather, the buffer holds the whole new file.
    return std::move(*RewritePresets(show, old, false).Buffer);
}

PendingFile PreparePresetSave(const Show& show, const fs::path& file)
{
    return PrepareRewrite(
        file, [&](std::span<const uint8_t> old) { return RewritePresets(show, old, true); },
        UserText("k7::Files", "the presets were not saved"));
}

bool SaveShowFiles(const Show& show, const fs::path& session, const fs::path& presets)
{
    auto found = FindFileIgnoringCase(session);
    if (!found) {
        // A missing session file is reported as a message and returns false. A missing presets
        // file, by contrast, throws.
        show.Message(FillArguments(UserText("k7::Files", "Cannot find %1"), {session.string()}));
        return false;
    }
    std::vector<PendingFile> files;
    files.push_back(PrepareSessionSave(show, *found));
    if (!presets.empty()) {
        auto preset = FindFileIgnoringCase(presets);
        if (!preset)
            throw FileError(
                FillArguments(UserText("k7::Files", "Cannot find %1; the files were not changed"), {presets.string()}));
        files.push_back(PreparePresetSave(show, *preset));
    }
    // CommitAll runs only after both files have been prepared, so a failure in either preparation
    // replaces neither file.
    CommitAll(files); // one flush of the folder for both
    return true;
}

void SaveShowFilesAs(const Show& show, const fs::path& sessionFrom, const fs::path& session,
                     const fs::path& presetsFrom, const fs::path& presets)
{
    // A source that cannot be rewritten is named; nothing is written then.
    auto rewrite = [](const fs::path& from, const auto& rewriteBytes) {
        const fs::path file = ResolveShowFile(from);
        const Bytes old = ReadWholeFile(file);
        try {
            // FileError passes through unchanged. Other exceptions, such as FileDamaged or
            // ReadError, are reported as a damaged file.
            return rewriteBytes(old);
        } catch (const FileError&) {
            throw;
        } catch (const std::exception&) {
            // Where it is damaged (offsets, section codes) is for `k7rev check`.
            throw FileError(FillArguments(UserText("k7::ShowFiles", "%1: the file is damaged; %2"),
                                          {file.string(), UserText("k7::Files", "nothing was written")}));
        }
    };
    // Both sources are rewritten in memory before anything is written, so a damaged presets source
    // leaves the new session file unwritten too.
    const Bytes sessionBytes = rewrite(sessionFrom, [&](const Bytes& old) { return RewriteSessionBytes(show, old); });
    Bytes presetBytes;
    if (!presets.empty())
        presetBytes = rewrite(presetsFrom, [&](const Bytes& old) { return RewritePresetBytes(show, old); });
    std::vector<PendingFile> files;
    files.emplace_back(session, ByteSpans{sessionBytes});
    if (!presets.empty()) files.emplace_back(presets, ByteSpans{presetBytes});
    CommitAll(files);
}

void SavePresets(const Show& show, const fs::path& path)
{
    auto found = FindFileIgnoringCase(path);
    if (!found) throw FileError(FillArguments(UserText("k7::Files", "Cannot find %1"), {path.string()}));
    // The file is found ignoring case, then prepared and committed on its own.
    PreparePresetSave(show, *found).Commit();
}

} // namespace k7
