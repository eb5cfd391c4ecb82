#include "session/PresetFile.h"

#include "session/Container.h"
#include "session/FileAccess.h"
#include "session/SectionCodec.h"
#include "util/FileIO.h"

namespace k7 {

namespace fs = std::filesystem;

namespace {

constexpr uint16_t kPresetElementTag = 215;
constexpr int kLibraryCount = static_cast<int>(PresetLibraryKinds.size());

std::string Problem(const std::string& file, const std::string& what) { return file + ": " + what; }

} // namespace

LoadResult LoadPresetsBytes(Show& show, std::span<const uint8_t> file, const std::string& name)
{
    LoadResult result;
    const auto header = StartLoad(file, name, result);
    if (!header) return result;
    const FileHeader& h = *header;
    const auto k = FindSection(h, TagPresetMaps);
    if (!k) return result; // no maps section: no libraries either

    // A damaged maps section ends the reading of the file: the libraries name its maps.
    try {
        ByteReader r(file);
        r.seek(h.Offset(*k));
        const ListHeader list = ReadListHeader(r);
        if (list.Tag == kListTag) {
            tSnapshotMaps maps;
            if (!ReadMapSlots(r, maps, list.Count)) throw FileDamaged("a map slot has an unknown tag");
            show.PresetMaps = std::move(maps);
        }
    } catch (const std::exception& e) {
        result.Problems.push_back(Problem(name, "the " + SectionName(TagPresetMaps) + " section is damaged: " + e.what() +
                                                    "; no preset library was read"));
        return result;
    }

    int from = *k;
    for (uint8_t kind : PresetLibraryKinds) {
        tPresets* library = PresetLibrary(show, kind);
        while (auto j = FindSection(h, TagPresetLibrary, from + 1)) {
            from = *j;
            try {
                ByteReader r(file);
                r.seek(h.Offset(*j));
                const ListHeader list = ReadListHeader(r);
                if (list.Tag != kListTag) continue; // the next library section is read as this kind
                std::vector<std::unique_ptr<Preset>> items;
                items.reserve(std::min<size_t>(list.Count, r.remaining() / 2));
                ReadElements(r, list.Count, kPresetElementTag, [&] { items.push_back(ReadPreset(r)); });
                if (library) library->Items = std::move(items);
            } catch (const std::exception& e) {
                result.Problems.push_back(Problem(name, "the preset library section of kind " + std::to_string(kind) +
                                                            " is damaged: " + e.what()));
            }
            break;
        }
    }
    if (tPresets* aliases = PresetLibrary(show, 0)) SortPresets(*aliases);
    return result;
}

LoadResult LoadPresets(Show& show, const fs::path& path)
{
    auto found = FindFileIgnoringCase(path);
    MappedFile file(found ? *found : path);
    return LoadPresetsBytes(show, file.Data(), (found ? *found : path).string());
}

Bytes RewritePresetBytes(const Show& show, std::span<const uint8_t> old)
{
    FileRewrite fr(old);
    const FileHeader& h = fr.Header();
    const auto k = FindSection(h, TagPresetMaps);
    if (!k) throw FileDamaged("there is no preset maps section, so the presets cannot be placed");
    const int used = h.UsedEntries();
    int run = 0;
    while (run < kLibraryCount && *k + 1 + run < used && h.Tag(*k + 1 + run) == TagPresetLibrary) ++run;
    auto [begin, end] = fr.SectionRange(*k, 1 + run);
    if (end - begin < 2 || GetU16(old.data() + begin) != kListTag)
        throw FileDamaged("the " + SectionName(TagPresetMaps) + " section is not in a known form");

    // Libraries go to the library sections after the maps, in kind order. A file
    // with fewer such sections gets new ones for libraries that hold presets.
    int count = run;
    for (int i = 0; i < kLibraryCount; ++i) {
        const tPresets* library = PresetLibrary(show, PresetLibraryKinds[static_cast<size_t>(i)]);
        if (library && library->Count() > 0) count = std::max(count, i + 1);
    }
    fr.Replace(*k, 1 + run, begin, end, [&show, count](SectionOutput& o) {
        static const WriteStyle plain;
        static const tPresets none;
        StyledWriter w(o.Out, plain);
        WriteMapSlots(w, show.PresetMaps);
        for (int i = 0; i < count; ++i) {
            o.Mark(TagPresetLibrary);
            const tPresets* library = PresetLibrary(show, PresetLibraryKinds[static_cast<size_t>(i)]);
            WritePresetLibrary(w, library ? *library : none);
        }
    });
    return fr.Finish(SoftwareBuild);
}

void SavePresets(const Show& show, const fs::path& path)
{
    auto found = FindFileIgnoringCase(path);
    if (!found) throw FileError("Cannot find " + path.string());
    ReplaceFileContents(*found, [&](std::span<const uint8_t> old) { return RewritePresetBytes(show, old); },
                        "the presets were not saved");
}

} // namespace k7
