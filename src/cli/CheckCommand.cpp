// check: validates the container of a session or preset file and every section
// in it, and reports each problem with its section and file offset.
#include <algorithm>
#include <optional>
#include <ostream>

#include "cli/Reports.h"
#include "session/Container.h"
#include "session/FileAccess.h"
#include "session/PresetFile.h"
#include "show/Show.h"
#include "util/ByteIO.h"
#include "util/FileIO.h"

namespace k7::cli {

namespace {

// Produces text such as "directory entry 2, <section name> section at offset 4096".
std::string Where(const FileHeader& h, int k)
{
    return "directory entry " + std::to_string(k) + ", " + SectionName(h.Tag(k)) + " section at offset " +
           std::to_string(h.Offset(k));
}

// The directory itself: offsets inside the file and in file order, nothing used
// after the first free entry, the live snapshot right after the cue list.
void CheckDirectory(const FileHeader& h, size_t fileSize, std::vector<std::string>& problems)
{
    const int used = h.UsedEntries();
    for (int k = 0; k < used; ++k) {
        // An offset equal to the file size passes this check: the section would start exactly at
        // the end. Equal neighbouring offsets also pass the order check, since only a decrease is
        // reported.
        if (h.Offset(k) < FileHeaderSize) problems.push_back(Where(h, k) + ": the section lies inside the file header");
        if (h.Offset(k) > fileSize)
            problems.push_back(Where(h, k) + ": the offset is past the end of the file (" + std::to_string(fileSize) +
                               " bytes)");
        if (k > 0 && h.Offset(k) < h.Offset(k - 1))
            problems.push_back(Where(h, k) + ": it comes before the section of the previous entry (offset " +
                               std::to_string(h.Offset(k - 1)) + ")");
    }
    // The loop starts at used + 1 and so skips the entry at index used. Its offset in the file is
    // DirectoryOffset plus 4 bytes per entry.
    for (int k = used + 1; k < DirectoryEntries; ++k)
        if (h.Entry(k) != 0)
            problems.push_back("directory entry " + std::to_string(k) + " (offset " +
                               std::to_string(DirectoryOffset + 4 * static_cast<size_t>(k)) +
                               ") is used after a free entry and is ignored");
}

// A section whose first 16-bit value must be its tag.
void CheckLeadingTag(std::span<const uint8_t> file, const FileHeader& h, uint8_t tag,
                     std::vector<std::string>& problems)
{
    const auto k = FindSection(h, tag);
    // A missing section or an offset past the end is reported elsewhere, so it is skipped here. An
    // offset right at the end still passes this guard, and a failed read lands in the catch as a
    // problem.
    if (!k || h.Offset(*k) > file.size()) return;
    try {
        ByteReader r(file);
        r.Seek(h.Offset(*k));
        const uint16_t found = r.U16();
        if (found != tag)
            problems.push_back(Where(h, *k) + ": it begins with tag " + std::to_string(found) + " instead of " +
                               std::to_string(tag));
    } catch (const ReadError& e) {
        problems.push_back(Where(h, *k) + ": " + e.what());
    }
}

// "Input 7-48", "CG 5-24", "type 3 channel 2": runs of channel numbers of one type.
std::string ChannelRuns(const std::vector<ChannelId>& ids)
{
    std::string out;
    // The ids must be sorted. Ids that rise by one merge into a run, and the run takes its type
    // from its first id: Input 7, 8, 9 and CG 5 give "Input 7-9, CG 5".
    for (size_t k = 0; k < ids.size();) {
        size_t end = k;
        while (end + 1 < ids.size() && ids[end + 1] == ids[end] + 1) ++end;
        const int type = ChannelType(ids[k]);
        std::string text = type == 1 ? "Input " : type == 8 ? "CG " : "type " + std::to_string(type) + " channel ";
        text += std::to_string(ChannelNumber(ids[k]));
        if (end > k) text += "-" + std::to_string(ChannelNumber(ids[end]));
        out += (out.empty() ? "" : ", ") + text;
        k = end + 1;
    }
    return out;
}

// A console writes a channel record for every channel and control group of its
// layout into every cue; the editor refuses edits that need a missing one. Runs
// of cues that lack the same records make one note.
void NoteMissingRecords(const Show& show, std::vector<std::string>& notes)
{
    std::vector<ChannelId> layout;
    for (const tGroup& group : show.Console.Groups)
        for (const ChannelEntry& entry : group.Entries) layout.push_back(entry.Id());
    // Sorting the layout lets ChannelRuns find the runs and keeps each cue's missing list in the
    // same order, so equal lists compare equal.
    std::sort(layout.begin(), layout.end());
    std::vector<ChannelId> previous;
    int first = -1;
    const auto flush = [&](int last) {
        // Nothing is written before the first cue, or for a run of cues that lack no records.
        if (first < 0 || previous.empty()) return;
        const auto& cues = show.Snapshots.Cues;
        std::string where = first == last ? "cue " + CueNumberText(cues[static_cast<size_t>(first)]->Timing.Number)
                                          : "cues " + CueNumberText(cues[static_cast<size_t>(first)]->Timing.Number) +
                                                " to " + CueNumberText(cues[static_cast<size_t>(last)]->Timing.Number);
        notes.push_back(where + (first == last ? " holds" : " hold") + " no channel record for " +
                        ChannelRuns(previous) + ": the editor refuses edits of those there");
    };
    for (int i = 0; i < show.Snapshots.Count(); ++i) {
        const CueRecord& cue = *show.Snapshots.Cues[static_cast<size_t>(i)];
        std::vector<ChannelId> missing;
        for (ChannelId id : layout)
            if (!FindCueChannelRecord(cue.Channels, ChannelType(id), ChannelNumber(id))) missing.push_back(id);
        // A cue whose missing list equals the previous cue's extends the run. If cues 0 to 3 lack
        // Input 7-9 and cue 4 lacks nothing, then at i = 4 flush(3) writes one note for cues 0 to
        // 3 by their cue numbers.
        if (i > 0 && missing == previous) continue;
        flush(i - 1);
        previous = std::move(missing);
        first = i;
    }
    // This closes the last run; with no cues, first stays -1 and nothing is written.
    flush(show.Snapshots.Count() - 1);
}

void CheckSession(std::span<const uint8_t> file, const FileHeader& h, const std::string& name,
                  std::vector<std::string>& problems, std::vector<std::string>& notes)
{
    for (uint8_t tag : {TagConsole, TagCueList, TagLiveSnapshot, TagMidiList})
        if (!FindSection(h, tag)) problems.push_back("the " + SectionName(tag) + " section is missing");
    // The live snapshot entry must come right after the cue list entry. This is reported also when
    // the cue list is the last directory entry.
    if (auto k = FindSection(h, TagCueList); k && (*k + 1 >= DirectoryEntries || h.Tag(*k + 1) != TagLiveSnapshot))
        problems.push_back(Where(h, *k) + ": the next directory entry is not the " + SectionName(TagLiveSnapshot) +
                           " section, so the cue list cannot be saved");
    for (uint8_t tag : {TagConsole, TagCueList, TagLiveSnapshot, TagMidiList}) CheckLeadingTag(file, h, tag, problems);

    Show show;
    std::vector<std::string> notices;
    // Messages the load would show the user are collected in a local list instead.
    show.Hooks.UserMessage = [&notices](const std::string& text) { notices.push_back(text); };
    const LoadResult result = LoadSessionBytes(show, file, name);
    problems.insert(problems.end(), result.Problems.begin(), result.Problems.end());
    if (show.Snapshots.Count() == 0) problems.push_back("the cue list holds no cues");
    // The editor can only save what it can place again.
    if (result.Problems.empty() && show.Snapshots.Count() > 0) {
        try {
            (void)RewriteSessionBytes(show, file);
        } catch (const std::exception& e) {
            problems.push_back("the file cannot be saved: " + std::string(e.what()));
        }
    }
    // Missing-record notes are made only for a show that loaded without problems.
    if (result.Problems.empty()) NoteMissingRecords(show, notes);
}

void CheckPresets(std::span<const uint8_t> file, const FileHeader& h, const std::string& name,
                  std::vector<std::string>& problems)
{
    const auto maps = FindSection(h, TagPresetMaps);
    int libraries = 0;
    // Counting starts at the entry after the preset maps and stops at the first entry of another
    // tag. Only fewer than 5 libraries is reported; more are not.
    for (int k = maps.value_or(DirectoryEntries) + 1; k < h.UsedEntries() && h.Tag(k) == TagPresetLibrary; ++k)
        ++libraries;
    if (libraries < 5)
        problems.push_back("the preset maps section is followed by " + std::to_string(libraries) +
                           " preset library sections instead of 5");
    Show show;
    const LoadResult result = LoadPresetsBytes(show, file, name);
    problems.insert(problems.end(), result.Problems.begin(), result.Problems.end());
}

} // namespace

int CheckCommand(const std::filesystem::path& path, Streams io)
{
    // The mapping is built inside the try, so it is held in an optional. A file that cannot be
    // resolved or mapped is reported on the error stream.
    std::optional<MappedFile> mapped;
    try {
        mapped.emplace(ResolveShowFile(path));
    } catch (const std::exception& e) {
        io.Err << "k7rev: " << e.what() << "\n";
        return ExitFileProblem;
    }
    const std::span<const uint8_t> file = mapped->Data();
    std::vector<std::string> problems, notes;
    FileHeader h;
    try {
        // Any failure to read the header is reported as a file that is too short.
        h = ReadHeader(file);
    } catch (const std::exception&) {
        io.Out << path.string() << ": the file is shorter than its 256-byte header (" << file.size() << " bytes)\n";
        return ExitFileProblem;
    }
    CheckDirectory(h, file.size(), problems);
    const std::string name = path.string();
    const bool session = IsSessionDirectory(h);
    const bool presets = FindSection(h, TagPresetMaps).has_value();
    // When the directory qualifies as a session, it is checked only as a session, even if it also
    // names preset maps.
    if (session)
        CheckSession(file, h, name, problems, notes);
    else if (presets)
        CheckPresets(file, h, name, problems);
    else
        problems.push_back("the directory names no session or preset sections: this is not a session or preset file");

    const char* kind = session ? "session file" : presets ? "preset file" : "file";
    // Notes are printed first, whether or not problems follow.
    for (const std::string& n : notes) io.Out << name << ": note: " << n << "\n";
    if (problems.empty()) {
        io.Out << name << ": " << kind << " written by build " << h.Build() << ", no problems found\n";
        return ExitOk;
    }
    // Problems that already begin with the file name are not prefixed a second time.
    for (const std::string& p : problems) io.Out << (p.starts_with(name + ": ") ? p : name + ": " + p) << "\n";
    io.Out << problems.size() << (problems.size() == 1 ? " problem" : " problems") << " found\n";
    return ExitFileProblem;
}

} // namespace k7::cli
