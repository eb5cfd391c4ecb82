// A small show that uses every part of the session and preset files, and
// helpers to compare shows and files in tests.
#pragma once
#include <filesystem>
#include <string>

#include "session/ShowBuilder.h"
#include "show/Show.h"

namespace k7::test {

// Groups of types 1, 8 and 5, three cue map slots (one empty), five cues
// (two relative, one without MIDI link), live values, three MIDI entries
// (one without cue), named banks, sets and MIDI channel names, aliases stored
// out of name order, and presets in libraries 1 and 5.
void MakeSampleShow(Show& show);

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);

// Directory entries (tag, offset) of a file, up to the first free one.
std::vector<std::pair<uint8_t, uint32_t>> Directory(const Bytes& file);

} // namespace k7::test
