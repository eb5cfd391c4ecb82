// diff: what differs between two shows, with the exit statuses of diff(1).
#include <ostream>

#include "cli/ShowJson.h"
#include "cli/ShowReports.h"
#include "report/ShowDiff.h"

namespace k7::cli {

// Returns false either when the session failed to load, in which case the message has already been
// written, or when the session or its preset file reported any problem. In the second case notDone
// tells the user what was skipped.
bool LoadWholeShow(Show& show, const std::filesystem::path& file, Streams io, const char* notDone)
{
    LoadResult result;
    if (LoadShowFor(show, file, io, result) != ExitOk) return false;
    if (result.Problems.empty()) return true;
    io.Err << "k7rev: " << file.string() << " could not be read whole; " << notDone << "\n";
    return false;
}

int DiffCommand(const std::filesystem::path& first, const std::filesystem::path& second, bool asJson, Streams io)
{
    Show a, b;
    const char* notDone = "the shows were not compared";
    // If the first show fails, the second is not loaded, so only the first show's messages appear.
    if (!LoadWholeShow(a, first, io, notDone) || !LoadWholeShow(b, second, io, notDone)) return DiffTrouble;
    CompareOptions options;
    // Aliases and presets are compared only when both shows have a preset file beside them.
    // Comparing against a missing one would report every preset as a difference.
    options.Presets = !ExistingPresetFile(first).empty() && !ExistingPresetFile(second).empty();
    if (!options.Presets)
        io.Err << "k7rev: a preset file is missing beside one of the shows; aliases and presets were not compared\n";
    const ShowDiff diff = CompareShows(a, b, options);
    if (asJson) {
        nlohmann::json items = nlohmann::json::array();
        for (const DiffItem& d : diff.Items) {
            nlohmann::json item = {{"section", d.Section}, {"subject", d.Subject}, {"change", DiffKindText(d.Kind)}};
            if (!d.Field.empty()) item["field"] = d.Field;
            // Old and new values are emitted only for kinds that carry both. A move reports its
            // New value under "after" instead.
            if (d.Kind == DiffKind::Changed || d.Kind == DiffKind::Renumbered || d.Kind == DiffKind::Bytes) {
                item["old"] = d.Old;
                item["new"] = d.New;
            }
            if (d.Kind == DiffKind::Bytes) item["offsets"] = d.Offsets;
            // Key 0 and cue indexes below zero mean the item has none, so these fields are left
            // out of the JSON.
            if (d.Key != 0) item["key"] = KeyText(d.Key);
            if (d.Kind == DiffKind::Moved) item["after"] = d.New;
            if (d.CueA >= 0) item["indexA"] = d.CueA;
            if (d.CueB >= 0) item["indexB"] = d.CueB;
            items.push_back(std::move(item));
        }
        io.Out << JsonDump({{"equal", diff.Equal()}, {"differences", items}}) << "\n";
    } else {
        io.Out << DiffText(diff);
    }
    return diff.Equal() ? DiffEqual : DiffDifferent;
}

} // namespace k7::cli
