// Preset files (*.PRE): the preset maps and the five preset libraries (kinds 0
// aliases, 1, 2, 5, 6), read into a Show and written back into the existing file.
#pragma once
#include <filesystem>
#include <span>

#include "session/SessionFile.h"

namespace k7 {

// Reads the preset maps and libraries. A library that is not read keeps its
// previous contents; problems are returned. Throws FileError when the file
// cannot be read (letter case of the name is ignored when the exact name does not exist).
[[nodiscard]] LoadResult LoadPresets(Show& show, const std::filesystem::path& path);
[[nodiscard]] LoadResult LoadPresetsBytes(Show& show, std::span<const uint8_t> file, const std::string& name);

// Writes the preset maps and libraries into the existing file: each library into
// the section it is read from (the library sections after the maps, in directory
// order, passing over those of another form); libraries that hold presets but have
// no section get new ones after the last library section. Throws FileError
// naming the file when it is missing, cannot be written, or has no preset maps
// section in the known form; the file is then left as it was.
void SavePresets(const Show& show, const std::filesystem::path& path);
// The new bytes of a preset file; throws FileDamaged.
Bytes RewritePresetBytes(const Show& show, std::span<const uint8_t> old);
PendingFile PreparePresetSave(const Show& show, const std::filesystem::path& file);

// Saves a session and its preset file (none when `presets` is empty) all or
// nothing: both new files are written and flushed first and put in place only
// when both are ready; on any failure neither file changes (FileError). Returns
// false after reporting "Cannot find " + session through the show's message hook
// when the session file does not exist.
bool SaveShowFiles(const Show& show, const std::filesystem::path& session, const std::filesystem::path& presets);
// Saves the show into other files, all or nothing as SaveShowFiles: the new
// session is the file `sessionFrom` with the show's sections written in, the new
// preset file (none when `presets` is empty) the file `presetsFrom` with its
// sections. The targets may exist (they are replaced) or not. Throws FileError.
void SaveShowFilesAs(const Show& show, const std::filesystem::path& sessionFrom, const std::filesystem::path& session,
                     const std::filesystem::path& presetsFrom, const std::filesystem::path& presets);

} // namespace k7
