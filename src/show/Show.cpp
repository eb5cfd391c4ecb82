/*
 * Sets a show's start-up defaults and updates it from a loaded console and from settings values.
 */
#include "show/Show.h"

namespace k7 {

Show::Show()
{
    ChannelSets.SetDefaults();
    MidiChannelNames.SetDefaults();
    for (size_t k = 0; k < Presets.size(); ++k) {
        Presets[k].Kind = PresetLibraryKinds[k];
        // Kind 0 libraries hold 32 presets and every other kind holds 8.
        Presets[k].Capacity = PresetLibraryKinds[k] == 0 ? 32 : 8;
    }
    ResetCueStore(Snapshots);
    FaderExclude.set(64);
}

void Show::SetConsole(tConsole console)
{
    Console = std::move(console);
    // Only a nonzero rate replaces FramesPerSecond.
    if (uint8_t fps = FramesForRateCode(Console.FrameRateCode())) FramesPerSecond = fps;
}

void Show::SetFaderExclude(std::span<const int32_t> sections)
{
    // Earlier exclusions are dropped.
    FaderExclude.reset();
    for (int32_t s : sections)
        if (s >= 1 && s <= 64) FaderExclude.set(static_cast<size_t>(s));
}

} // namespace k7
