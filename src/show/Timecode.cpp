/*
 * Converts timecodes, counted in quarter-frames, to and from hours, minutes, seconds and frames,
 * and to and from text. It also formats cue numbers held in hundredths. A frame rate of 0 counts
 * as 30.
 */
#include "show/Timecode.h"

#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "util/IntHelpers.h"

namespace k7 {

namespace {
int Rate(uint8_t fps) { return fps == 0 ? 30 : fps; }
}

TimecodeParts TimecodeToParts(Timecode t, uint8_t fps)
{
    if (t < 0) t = 0;
    const int rate = Rate(fps);
    TimecodeParts p;
    // Negative times clamp to zero and hours wrap at 24. Example at 25 fps: 1000 quarter-frames is
    // 250 frames, which gives 10 seconds and 0 frames.
    p.Quarter = static_cast<uint8_t>(t % 4);
    int32_t q = t / 4;
    p.Frames = static_cast<uint8_t>(q % rate);
    int32_t s = q / rate;
    p.Seconds = static_cast<uint8_t>(s % 60);
    p.Minutes = static_cast<uint8_t>((s / 60) % 60);
    p.Hours = static_cast<uint8_t>((s / 3600) % 24);
    return p;
}

Timecode PartsToTimecode(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t frames, uint8_t fps)
{
    return ((((hours * 60) + minutes) * 60 + seconds) * Rate(fps) + frames) * 4;
}

std::string TimecodeToText(Timecode t, uint8_t fps, bool decimal)
{
    const TimecodeParts p = TimecodeToParts(t, fps);
    unsigned last = p.Frames;
    char sep = ':';
    if (decimal) {
        // Quarter-frames to hundredths, halves to the even neighbour.
        const unsigned num = (p.Frames * 4u + p.Quarter) * 100u;
        const unsigned den = static_cast<unsigned>(Rate(fps)) * 4u;
        unsigned h = num / den;
        const unsigned twice = 2 * (num % den);
        if (twice > den || (twice == den && (h & 1u))) ++h;
        last = h;
        sep = '.';
    }
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%02u:%02u:%02u%c%02u", static_cast<unsigned>(p.Hours),
                  static_cast<unsigned>(p.Minutes), static_cast<unsigned>(p.Seconds), sep, last % 100u);
    return std::string(text.data());
}

Timecode TextToTimecode(std::string_view text, uint8_t fps, bool decimal)
{
    std::string work(text.substr(0, 255));
    if (decimal && work.find('.') == std::string::npos) work += ".0";
    for (char& c : work)
        if (c < '0' || c > '9') c = ' ';
    if (decimal && !work.empty() && work.back() == ' ') work += '0';

    std::array<int32_t, 5> slots{255, 255, 255, 255, 255};
    ParseNumbers(work, slots, 1, 4);
    // While the last field is unset (255), the fields shift right and a 0 enters as hours, so the
    // last number given lands in the last field.
    while (slots[3] == 255) {
        slots[3] = slots[2];
        slots[2] = slots[1];
        slots[1] = slots[0];
        slots[0] = 0;
    }
    int32_t extra = 0;
    if (decimal) {
        // Hundredths convert back to quarter-frames with truncation; at 25 fps, 50 gives 50.
        extra = slots[3] * 4 * Rate(fps) / 100;
        slots[3] = 0;
    }
    return PartsToTimecode(static_cast<uint8_t>(slots[0]), static_cast<uint8_t>(slots[1]),
                           static_cast<uint8_t>(slots[2]), static_cast<uint8_t>(slots[3]), fps) +
           extra;
}

std::string CueNumberText(int32_t number, char separator)
{
    const int64_t n = number;
    // Working in 64 bits lets the most negative int32 be negated. Example: -1205 prints as -12.05.
    const uint64_t a = static_cast<uint64_t>(n < 0 ? -n : n);
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%s%llu%c%02llu", n < 0 ? "-" : "",
                  static_cast<unsigned long long>(a / 100), separator, static_cast<unsigned long long>(a % 100));
    return std::string(text.data());
}

std::string CueNumberText(int32_t number)
{
    const std::lconv* lc = std::localeconv();
    // Uses the current C locale's decimal point, or a dot.
    char sep = (lc && lc->decimal_point && lc->decimal_point[0]) ? lc->decimal_point[0] : '.';
    return CueNumberText(number, sep);
}

} // namespace k7
