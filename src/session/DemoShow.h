// A realistic theatre show for trying the programs out: 48 input channels in
// six named banks, returns, auxes, matrices, the main output, 24 control groups,
// about 40 cues with numbers, names, notes, colours, crossfades, step times, a
// few relative cues, channel records with control-group titles, relays, MIDI on
// ports A, B and T and machine-control points; aliases and other presets; named
// sets and MIDI channel names; and one section the editor does not know.
#pragma once
#include <filesystem>

#include "session/ShowBuilder.h"
#include "show/Show.h"

namespace k7 {

// The show as a console would hold it.
void MakeDemoShow(Show& show);
// The style the demo console writes its files in.
ConsoleStyle DemoConsoleStyle();

struct DemoFiles {
    std::filesystem::path Session; // DEMO.SES
    std::filesystem::path Presets; // DEMO.PRE
};
// Writes DEMO.SES and DEMO.PRE into the folder (created when missing), replacing
// files of those names. Throws FileError when they cannot be written.
DemoFiles WriteDemoShow(const std::filesystem::path& folder);

} // namespace k7
