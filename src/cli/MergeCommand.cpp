// merge: the three-way merge of a base show and two shows changed from it.
#include <ostream>

#include "cli/EditCommands.h"
#include "cli/ShowJson.h"
#include "cli/ShowReports.h"
#include "report/ShowMerge.h"
#include "session/PresetFile.h"

namespace k7::cli {

namespace {

nlohmann::json ConflictJson(const MergeConflict& c)
{
    nlohmann::json item = {{"section", c.Section}, {"subject", c.Subject},
                           {"field", c.Field},     {"base", c.Base},
                           {"here", c.Here},       {"console", c.Console},
                           {"text", c.Text()},     {"resolution", MergeSideText(c.Resolution)}};
    // An index key is written only for the sides where the cue exists, that is where its index is
    // not negative.
    if (c.CueBase >= 0) item["indexBase"] = c.CueBase;
    if (c.CueHere >= 0) item["indexHere"] = c.CueHere;
    if (c.CueConsole >= 0) item["indexConsole"] = c.CueConsole;
    return item;
}

// Writes the merged show as `out` (and its preset file beside it when the
// editor's show has one), both or neither: the files the editor's show was read
// from give the sections the editor does not know.
void WriteMerged(const Show& merged, const std::filesystem::path& here, const std::filesystem::path& out, bool presets)
{
    std::vector<PendingFile> files;
    // The session is rebuilt from the bytes of the editor's file, not of the base or console file.
    const Bytes session = RewriteSessionBytes(merged, ReadWholeFile(ResolveShowFile(here)));
    files.emplace_back(out, ByteSpans{session});
    Bytes preset;
    if (presets) {
        preset = RewritePresetBytes(merged, ReadWholeFile(ExistingPresetFile(here)));
        // The preset file takes the companion name of out, not of the editor's preset path.
        files.emplace_back(CompanionPresetPath(out), ByteSpans{preset});
    }
    CommitAll(files);
}

} // namespace

int MergeCommand(const MergeRequest& rq, Streams io)
{
    Show base, here, console;
    const char* notDone = "the shows were not merged";
    // The loads are joined by ||, so the first failure stops the rest.
    if (!LoadWholeShow(base, rq.Base, io, notDone) || !LoadWholeShow(here, rq.Here, io, notDone) ||
        !LoadWholeShow(console, rq.Console, io, notDone))
        return DiffTrouble;
    // Presets are merged only when all three shows have a preset file.
    const bool presets = !ExistingPresetFile(rq.Base).empty() && !ExistingPresetFile(rq.Here).empty() &&
                         !ExistingPresetFile(rq.Console).empty();
    if (!presets)
        io.Err << "k7rev: a preset file is missing beside one of the shows; aliases and presets were not merged\n";
    MergeOptions options;
    // The side used for every conflict is Console when the console side was chosen, and Here
    // otherwise.
    options.All = rq.TakeConsole ? MergeSide::Console : MergeSide::Here;
    const MergeResult result = MergeShows(base, here, console, options, presets);
    if (!result.Refusal.empty()) {
        io.Err << "k7rev: " << result.Refusal << "\n";
        return DiffTrouble;
    }
    const bool resolved = rq.TakeHere || rq.TakeConsole;
    // Writing happens when there are no conflicts or when a side was chosen.
    const bool write = result.Conflicts.empty() || resolved;
    if (write) {
        // Another k7rev changing the show written over waits for the merge, and the other way round.
        std::optional<FileLock> lock;
        // The lock is on the output path, taken just before writing it.
        if (!LockForSaving(rq.Out, lock, io)) return DiffTrouble;
        try {
            WriteMerged(*result.Merged, rq.Here, rq.Out, presets);
        } catch (const std::exception& e) {
            io.Err << "k7rev: the merged show was not written: " << e.what() << "\n";
            return DiffTrouble;
        }
    }
    if (rq.Json) {
        nlohmann::json conflicts = nlohmann::json::array();
        for (const MergeConflict& c : result.Conflicts) conflicts.push_back(ConflictJson(c));
        nlohmann::json changes = nlohmann::json::array();
        for (const MergeChange& c : result.Changes)
            changes.push_back({{"side", c.Both ? "both" : MergeSideText(c.Side)},
                               {"section", c.Section},
                               {"subject", c.Subject},
                               {"field", c.Field}});
        io.Out << JsonDump({{"clean", result.Conflicts.empty()},
                            {"written", write},
                            {"out", rq.Out.string()},
                            {"conflicts", conflicts},
                            {"changes", changes}})
               << "\n";
    } else {
        io.Out << ConflictsText(result.Conflicts);
        if (!write)
            io.Err << "k7rev: " << result.Conflicts.size()
                   << (result.Conflicts.size() == 1 ? " conflict" : " conflicts")
                   << "; nothing was written (choose a side with --ours or --theirs)\n";
    }
    // Conflicts give DiffDifferent even when a chosen side resolved them and the merge was
    // written.
    return result.Conflicts.empty() ? DiffEqual : DiffDifferent;
}

} // namespace k7::cli
