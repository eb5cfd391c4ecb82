// Session files (*.SES): loading them into a Show and writing the editor's
// sections (session name, console layout, channel sets, cue list, live values,
// MIDI list, MIDI channel names) back into the existing file.
//
// Loading reads each section on its own: a damaged or unknown section leaves
// the show data it would have replaced as it was, and is reported in the
// result; the other sections load normally. Saving rewrites the file's bytes
// in memory and replaces the file in one step (temporary file, flushed, renamed
// over it), so a failed save leaves the old file as it was.
#pragma once
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "show/Show.h"
#include "util/ByteIO.h"
#include "util/FileIO.h"
#include "util/UserText.h"

namespace k7 {

inline constexpr const char* NoCuesMessage = K7_TEXT_NOOP(
    "k7::ShowFiles", "This session file does not contain any Cues.\r\nThe Rev Idariv requires at least one Cue\r\n"
                     "to be inserted in the Cue List on the K7S console.");

struct LoadResult {
    bool Found = false;                // false: the file was missing ("Cannot find " was shown)
    std::vector<std::string> Problems; // one line per damaged section, naming the file and section
    // The same problems as a person reads them, in their language: which part of which file is
    // damaged, without the offsets and section codes (those are for `k7rev check` and the log).
    std::vector<std::string> Shown;
    bool Clean() const { return Found && Problems.empty(); }
    std::string Text() const; // the problems, one per line
    void Add(std::string problem, std::string shown);
};

// Reads the session file into the show. A missing file is reported through the
// show's user message hook ("Cannot find " + path) and nothing changes; so is a
// file without cues (NoCuesMessage). Letter case of the file name is ignored
// when the exact name does not exist. Problems are returned for the caller to show.
[[nodiscard]] LoadResult LoadSession(Show& show, const std::filesystem::path& path);
// The same on bytes in memory; `name` is used in the problem texts.
[[nodiscard]] LoadResult LoadSessionBytes(Show& show, std::span<const uint8_t> file, const std::string& name);

// Rewrites the editor's sections of the existing session file. Returns false
// after reporting "Cannot find " + path through the show's message hook when the
// file does not exist. Throws FileError naming the file when it cannot be read or
// written, or when it is damaged so that the sections cannot be placed; the file
// is then left as it was.
bool SaveSession(const Show& show, const std::filesystem::path& path);
// The new bytes of a session file; throws FileDamaged.
Bytes RewriteSessionBytes(const Show& show, std::span<const uint8_t> old);
// The rewritten session file, written beside the existing one and not yet in place
// (see PendingFile); throws FileError as SaveSession does.
PendingFile PrepareSessionSave(const Show& show, const std::filesystem::path& file);

// The existing file for a path whose name may differ in letter case on disk, or
// the path itself when there is none.
std::filesystem::path ResolveShowFile(const std::filesystem::path& path);
// The preset file that belongs to a session: the session path with its extension
// replaced by ".pre", found whatever the letter case on disk; when none exists,
// the name that would be used (extension in the case of the session's own).
// Empty when the session path has no extension.
std::filesystem::path CompanionPresetPath(const std::filesystem::path& sessionPath);

} // namespace k7
