// Timecodes (quarter-frame counts) and their two text forms: frames
// (hh:mm:ss:ff) and decimal seconds (hh:mm:ss.cc); cue number text.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace k7 {

using Timecode = int32_t;

struct TimecodeParts {
    uint8_t Hours = 0, Minutes = 0, Seconds = 0, Frames = 0, Quarter = 0;
};

// fps 0 is taken as 30. Negative timecodes are taken as 0.
TimecodeParts TimecodeToParts(Timecode t, uint8_t fps);
Timecode PartsToTimecode(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t frames, uint8_t fps);
// Exactly 11 characters.
std::string TimecodeToText(Timecode t, uint8_t fps, bool decimal);
// Tolerant reading of a typed time: numbers fill the fields from the right.
Timecode TextToTimecode(std::string_view text, uint8_t fps, bool decimal);

// Cue number (hundredths) with two decimals: 150 -> "1.50". The separator is
// the decimal point of the current C locale unless given.
std::string CueNumberText(int32_t number);
std::string CueNumberText(int32_t number, char separator);

} // namespace k7
