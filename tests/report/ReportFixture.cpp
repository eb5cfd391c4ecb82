/*
 * Loads the demo show as it would come from real files. The builder's show is written to session
 * and preset bytes in the demo console style, then read back into the caller's show.
 */
#include "ReportFixture.h"

#include <gtest/gtest.h>

#include "session/DemoShow.h"
#include "session/PresetFile.h"
#include "session/SessionFile.h"

namespace k7::test {

void LoadDemoShow(Show& show)
{
    Show demo;
    MakeDemoShow(demo);
    const ConsoleStyle style = DemoConsoleStyle();
    const Bytes session = BuildSessionFile(demo, style);
    const Bytes presets = BuildPresetFile(demo, style);
    // An ASSERT inside a void helper returns only from this helper. The failure is still recorded,
    // but the caller's test goes on with whatever was loaded.
    ASSERT_TRUE(LoadSessionBytes(show, session, "DEMO.SES").Problems.empty());
    ASSERT_TRUE(LoadPresetsBytes(show, presets, "DEMO.PRE").Problems.empty());
}

} // namespace k7::test
