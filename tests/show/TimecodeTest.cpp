/*
 * Checks timecode conversion, where a timecode counts quarter frames: it is shown as frame or
 * decimal text, split into parts and rebuilt, read back from typed text at 30 fps, and cue numbers
 * held in hundredths are shown as text.
 */
#include <gtest/gtest.h>

#include "show/Timecode.h"

namespace k7 {
namespace {

TEST(Timecode, TextInBothForms)
{
    struct Case {
        Timecode T;
        uint8_t Fps;
        const char* Frames;
        const char* Decimal;
    };
    // At 25 fps, 4 * (25 * 3661 + 12) + 2 is 3661 s plus 12.5 frames, so the frame form ends in 12
    // and the decimal form ends in .50.
    const Case cases[] = {
        {0, 30, "00:00:00:00", "00:00:00.00"},
        {4 * (25 * 3661 + 12) + 2, 25, "01:01:01:12", "01:01:01.50"},
        {3, 30, "00:00:00:00", "00:00:00.02"},                  // 2.5 hundredths, half to even
        {9, 30, "00:00:00:02", "00:00:00.08"},                  // 7.5 hundredths
        {4 * 30 * 3600 * 30, 30, "06:00:00:00", "06:00:00.00"}, // 30 hours wrap at 24
        {4 * 24 - 1, 24, "00:00:00:23", "00:00:00.99"},
        {-40, 30, "00:00:00:00", "00:00:00.00"}, // negative reads as 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimecodeToText(c.T, c.Fps, false), c.Frames) << c.T;
        EXPECT_EQ(TimecodeToText(c.T, c.Fps, true), c.Decimal) << c.T;
    }
}

TEST(Timecode, PartsRoundTrip)
{
    // The extra 3 quarters survive the round trip in Quarter and leave the frame count at 4.
    const TimecodeParts p = TimecodeToParts(PartsToTimecode(1, 2, 3, 4, 25) + 3, 25);
    EXPECT_EQ(p.Hours, 1);
    EXPECT_EQ(p.Minutes, 2);
    EXPECT_EQ(p.Seconds, 3);
    EXPECT_EQ(p.Frames, 4);
    EXPECT_EQ(p.Quarter, 3);
}

TEST(Timecode, ReadingTypedFrames)
{
    struct Case {
        const char* Text;
        Timecode Expected;
    };
    // Fields fill from seconds and frames; each trailing colon shifts them up one place, and a
    // fifth field is dropped.
    const Case cases[] = {
        {"12:34", PartsToTimecode(0, 0, 12, 34, 30)},
        {"12:34:", PartsToTimecode(0, 0, 12, 34, 30)},
        {"12:34::", PartsToTimecode(0, 12, 34, 0, 30)},
        {"1 2 3 4", PartsToTimecode(1, 2, 3, 4, 30)},
        {"1:2:3:4:5", PartsToTimecode(1, 2, 3, 4, 30)},
        {"", 0},
        {"abc", 0},
        {"30:00:00:00", PartsToTimecode(30, 0, 0, 0, 30)},
        {"1:300", PartsToTimecode(0, 0, 1, 44, 30)}, // low 8 bits of 300
    };
    for (const Case& c : cases) EXPECT_EQ(TextToTimecode(c.Text, 30, false), c.Expected) << '"' << c.Text << '"';
    // Thirty typed hours are kept as given and wrap only when shown.
    EXPECT_EQ(TimecodeToText(TextToTimecode("30:00:00:00", 30, false), 30, false), "06:00:00:00");
}

TEST(Timecode, ReadingTypedDecimals)
{
    struct Case {
        const char* Text;
        Timecode Expected;
    };
    // At 30 fps a second is 120 quarters, and "1.5" reads as 5 hundredths, not half a second.
    const Case cases[] = {
        {"10.", 10 * 120},
        {"2.50", 2 * 120 + 60},
        {"2", 2 * 120},
        {"1.5", 120 + 5 * 120 / 100},
        {"1:02.99", 62 * 120 + 99 * 120 / 100},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TextToTimecode(c.Text, 30, true), c.Expected) << '"' << c.Text << '"';
}

TEST(Timecode, CueNumberText)
{
    // Numbers are hundredths, so 150 reads as 1.50.
    EXPECT_EQ(CueNumberText(150, '.'), "1.50");
    EXPECT_EQ(CueNumberText(1000, '.'), "10.00");
    EXPECT_EQ(CueNumberText(5, ','), "0,05");
    EXPECT_EQ(CueNumberText(-150, '.'), "-1.50");
    EXPECT_EQ(CueNumberText(150), "1.50"); // the C locale of the test program
}

} // namespace
} // namespace k7
