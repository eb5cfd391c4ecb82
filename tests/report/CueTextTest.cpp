// How a cue's crossfade, step duration and notes read in the windows and reports.
#include <gtest/gtest.h>

#include "report/CueText.h"

using namespace k7;

namespace {

TEST(CueText, CrossfadesReadAsSecondsAndFramesOrAsAWholeTimecode)
{
    struct Case {
        uint16_t Frames;
        uint8_t Fps;
        bool Decimal;
        const char* Short; // the cue list's form
        const char* Whole; // the comparison's form
    };
    const Case cases[] = {
        {0, 30, false, "", "00:00:00:00"},
        {75, 30, false, "02:15", "00:00:02:15"},
        {75, 30, true, "02.50", "00:00:02:15"},
        {77, 25, false, "03:02", "00:00:03:02"},
        // A console may store a minute or more: the cue list shows its seconds
        // and frames only, the comparison all of it.
        {60 * 30 + 75, 30, false, "02:15", "00:01:02:15"},
    };
    for (const Case& c : cases) {
        CueRecord cue;
        cue.Crossfade = c.Frames;
        EXPECT_EQ(CrossfadeText(cue, c.Fps, c.Decimal), c.Short) << c.Frames;
        EXPECT_EQ(CrossfadeTimecodeText(c.Frames, c.Fps), c.Whole) << c.Frames;
    }
}

TEST(CueText, StepDurationsAreEmptyOnlyWhenNeitherUsedNorSet)
{
    Show show;
    show.FramesPerSecond = 25;
    CueRecord cue;
    EXPECT_EQ(StepDurationText(cue, 25, false), "");
    EXPECT_EQ(StepText(show, cue), "");
    cue.Timing.UseStepTime = 1;
    EXPECT_EQ(StepDurationText(cue, 25, false), "00:00:00:00");
    cue.Timing.StepDuration = 4 * 25 * 8;
    EXPECT_EQ(StepDurationText(cue, 25, true), "00:00:08.00");
    EXPECT_EQ(StepText(show, cue), "00:00:08:00");
    cue.Timing.UseStepTime = 0;
    EXPECT_EQ(StepDurationText(cue, 25, false), "00:00:08:00");
    EXPECT_EQ(StepText(show, cue), "00:00:08:00 (off)");
}

TEST(CueText, NotesKeepTheirLinesWhicheverBreakTheyHave)
{
    struct Case {
        const char* Stored;
        const char* Lines;
        const char* First;
    };
    const Case cases[] = {
        {"Stand by", "Stand by", "Stand by"},
        {"a\r\nb\rc\nd", "a\nb\nc\nd", "a"},
        {"\r\nsecond", "\nsecond", ""},
        {"Caf\xE9\r\nl\xE0", "Caf\xC3\xA9\nl\xC3\xA0", "Caf\xC3\xA9"}, // 8-bit notes read as UTF-8
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NotesText(c.Stored), c.Lines) << c.Stored;
        EXPECT_EQ(NotesFirstLine(c.Stored), c.First) << c.Stored;
    }
    // Typed lines are stored with the console's break, never doubled.
    EXPECT_EQ(StoredNotes("a\nb\r\nc\n"), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(StoredNotes("\n"), "\r\n");
}

} // namespace
