// The demo show as the programs see it: written by the show builder and loaded
// back, so that key lists, MIDI links and presets are those of a loaded file.
#pragma once
#include "show/Show.h"

namespace k7::test {

void LoadDemoShow(Show& show);

} // namespace k7::test
