/*
 * Formats single fields of a cue, and a few related show values, as readable text for the cue
 * sheet and other reports. Each function reads only the cue or show passed in and returns a string
 * or list, empty when the field is unset. Wording goes through UserText and FillArguments.
 * NotesText and StoredNotes convert between stored CR line ends and LF.
 */
#include "report/CueText.h"

#include <algorithm>
#include <cstdio>

#include "util/Text8.h"
#include "util/UserText.h"

namespace k7 {

std::vector<std::string> ScopeSummary(const CueRecord& cue)
{
    bool controllers = false;
    // Scope set 10 is skipped; any other non-empty set from 1 to 16 lights the controllers item.
    for (int s = 1; s <= 16; ++s)
        if (s != 10 && !cue.ScopeSetEmpty(s)) controllers = true;
    const uint16_t f = cue.Flags;
    const uint8_t mc = cue.Timing.MachineControl;
    // The array order is the order of the returned items; each name is only marked for translation
    // here and is translated by UserText when lit.
    const std::pair<bool, const char*> dots[] = {
        {controllers, K7_TEXT_NOOP("k7::Reports", "ctrlrs")},
        {(f & 0xC31E) != 0, K7_TEXT_NOOP("k7::Reports", "routes")},
        {(f & 0x2000) != 0, K7_TEXT_NOOP("k7::Reports", "FX")},
        {(f & 0x0020) != 0, K7_TEXT_NOOP("k7::Reports", "CGs")},
        {(f & 0x1000) != 0, K7_TEXT_NOOP("k7::Reports", "banks")},
        {(f & 0x0800) != 0, K7_TEXT_NOOP("k7::Reports", "relays")},
        {(f & 0x0400) != 0, K7_TEXT_NOOP("k7::Reports", "midi")},
        {cue.Crossfade != 0, K7_TEXT_NOOP("k7::Reports", "xfade")},
        {cue.Timing.UseStepTime != 0, K7_TEXT_NOOP("k7::Reports", "step")},
        {(mc & 3) != 0, K7_TEXT_NOOP("k7::Reports", "play")},
        {(mc & 4) != 0, K7_TEXT_NOOP("k7::Reports", "locate")},
    };
    std::vector<std::string> lit;
    for (auto [on, name] : dots)
        if (on) lit.push_back(UserText("k7::Reports", name));
    return lit;
}

std::string CueTitle(const CueRecord& cue)
{
    std::string title = FillArguments(UserText("k7::Reports", "Cue %1"), {CueNumberText(cue.Timing.Number, '.')});
    if (!cue.Name.empty()) title += " " + Latin1ToUtf8(cue.Name);
    return title;
}

std::string CrossfadeText(const Show& show, const CueRecord& cue)
{
    return CrossfadeText(cue, show.FramesPerSecond, show.TimecodeDecimal);
}

namespace {

// A crossfade is stored in frames; times are quarter frames.
Timecode CrossfadeTime(uint16_t frames) { return static_cast<Timecode>(frames) * 4; }

} // namespace

std::string CrossfadeText(const CueRecord& cue, uint8_t framesPerSecond, bool decimal)
{
    if (cue.Crossfade == 0) return {};
    // Seconds and frames of the crossfade (characters 7 to 11 of the timecode).
    const std::string text = TimecodeToText(CrossfadeTime(cue.Crossfade), framesPerSecond, decimal);
    // The crossfade is turned into quarter frames first (25 frames become 100); a timecode text
    // shorter than 11 characters is returned whole.
    return text.size() >= 11 ? text.substr(6, 5) : text;
}

std::string CrossfadeTimecodeText(uint16_t frames, uint8_t framesPerSecond)
{
    return TimecodeToText(CrossfadeTime(frames), framesPerSecond, false);
}

std::string StepDurationText(const CueRecord& cue, uint8_t framesPerSecond, bool decimal)
{
    // Empty only when step time is off and the duration is zero.
    if (!cue.Timing.UseStepTime && cue.Timing.StepDuration == 0) return {};
    return TimecodeToText(cue.Timing.StepDuration, framesPerSecond, decimal);
}

std::string StepText(const Show& show, const CueRecord& cue)
{
    std::string text = StepDurationText(cue, show.FramesPerSecond, show.TimecodeDecimal);
    // A duration kept while step time is off is marked "(off)" rather than hidden.
    if (text.empty() || cue.Timing.UseStepTime) return text;
    return FillArguments(UserText("k7::Reports", "%1 (off)"), {text});
}

std::string NotesText(std::string_view notes)
{
    std::string out;
    for (size_t k = 0; k < notes.size(); ++k) {
        // CR and CRLF both become LF, and a lone LF is kept: "a\r\nb\rc" gives the three lines a,
        // b, c.
        if (notes[k] == '\r') {
            out += '\n';
            if (k + 1 < notes.size() && notes[k + 1] == '\n') ++k;
        } else {
            out += notes[k];
        }
    }
    return Latin1ToUtf8(out);
}

std::string NotesFirstLine(std::string_view notes)
{
    // With no line break, find_first_of returns npos and substr takes the whole text.
    return Latin1ToUtf8(notes.substr(0, notes.find_first_of("\r\n")));
}

std::string StoredNotes(std::string_view lines)
{
    std::string out;
    for (size_t k = 0; k < lines.size(); ++k) {
        // Turns each LF not already preceded by CR into CRLF, so "a\nb" becomes "a\r\nb" while
        // "a\r\nb" stays as it is.
        if (lines[k] == '\n' && (k == 0 || lines[k - 1] != '\r')) out += '\r';
        out += lines[k];
    }
    return out;
}

std::string MachineControlText(const Show& show, const CueRecord& cue)
{
    const auto tc = [&](Timecode t) { return TimecodeToText(t, show.FramesPerSecond, show.TimecodeDecimal); };
    std::vector<std::string> points;
    const CueTiming& t = cue.Timing;
    // Points are listed in a fixed order (play from, play to, locate to), whatever the order of
    // the bits.
    if (t.MachineControl & McPlayFrom)
        points.push_back(FillArguments(UserText("k7::Reports", "Play From %1"), {tc(t.PlayFrom)}));
    if (t.MachineControl & McPlayTo)
        points.push_back(FillArguments(UserText("k7::Reports", "Play To %1"), {tc(t.PlayTo)}));
    if (t.MachineControl & McLocateTo)
        points.push_back(FillArguments(UserText("k7::Reports", "Locate To %1"), {tc(t.LocateTo)}));
    return Join(points, "; ");
}

std::string RelaysText(const CueRecord& cue)
{
    std::vector<std::string> on;
    // Relay r is bit r-1 of RelayOn, and the pulse bit counts only for relays that are on.
    // Example: RelayOn 0b101 with RelayPulse 0b100 gives "1 ON, 3 Pulse".
    for (int r = 1; r <= 32; ++r) {
        const uint32_t bit = 1u << (r - 1);
        if (cue.RelayOn & bit)
            on.push_back(FillArguments((cue.RelayPulse & bit) ? UserText("k7::Reports", "%1 Pulse")
                                                              : UserText("k7::Reports", "%1 ON"),
                                       {std::to_string(r)}));
    }
    return Join(on, ", ");
}

namespace {

std::string HexBytes(std::span<const uint8_t> bytes)
{
    std::string text;
    for (uint8_t b : bytes) {
        // Four characters hold a space, two hex digits and the terminator.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%s%02X", text.empty() ? "" : " ", b);
        text += hex;
    }
    return text;
}

// One event as a musician reads it: "port A, ch 5, note on 64 vel 100".
std::string MidiEventWords(const Show& show, std::span<const uint8_t> event)
{
    // Needs a non-empty event. A leading capital letter is the port and is dropped from the body;
    // otherwise the port reads T and every byte belongs to the body.
    const bool lettered = event[0] >= 'A' && event[0] <= 'Z';
    std::string text = FillArguments(UserText("k7::Reports", "port %1"),
                                     {std::string(1, lettered ? static_cast<char>(event[0]) : 'T')});
    const auto body = event.subspan(lettered ? 1 : 0);
    if (body.empty()) return FillArguments(UserText("k7::Reports", "%1, no event"), {text});
    const uint8_t status = body[0];
    // The high nibble of the status byte is the message kind; the low nibble is the channel, shown
    // counting from 1.
    const int kind = status & 0xF0;
    if (status == 0xF0)
        return FillArguments(UserText("k7::Reports", "%1, system exclusive %2"), {text, HexBytes(body)});
    // The console sends notes, controllers and program changes; anything else
    // is shown as the bytes it is.
    if (kind != 0x80 && kind != 0x90 && kind != 0xB0 && kind != 0xC0)
        return FillArguments(UserText("k7::Reports", "%1, bytes %2"), {text, HexBytes(body)});
    const int index = MidiChannelIndex(event);
    text = FillArguments(UserText("k7::Reports", "%1, ch %2"), {text, std::to_string((status & 0x0F) + 1)});
    if (index >= 1 && index <= MIDIChannelNameTable::Count && !show.MidiChannelNames.Name(index).empty())
        text += " (" + Latin1ToUtf8(show.MidiChannelNames.Name(index)) + ")";
    // Program changes carry one data byte and the other kinds two; a shorter body is shown as
    // bytes rather than read past its end.
    const size_t needed = kind == 0xC0 ? 2 : 3;
    if (body.size() < needed)
        return FillArguments(UserText("k7::Reports", "%1, incomplete event %2"), {text, HexBytes(body)});
    const int d1 = body[1], d2 = needed > 2 ? body[2] : 0;
    switch (kind) {
    case 0x80:
        return FillArguments(UserText("k7::Reports", "%1, note off %2 vel %3"),
                             {text, std::to_string(d1), std::to_string(d2)});
    case 0x90:
        return FillArguments(UserText("k7::Reports", "%1, note on %2 vel %3"),
                             {text, std::to_string(d1), std::to_string(d2)});
    case 0xB0:
        return FillArguments(UserText("k7::Reports", "%1, cc %2 value %3"),
                             {text, std::to_string(d1), std::to_string(d2)});
    default: {
        // Program numbers as the MIDI windows show them: from the channel's base.
        const bool fromOne =
            index >= 1 && index <= MIDIChannelNameTable::Count && show.MidiChannelNames.ProgramBase(index) != 0;
        return FillArguments(UserText("k7::Reports", "%1, program %2"), {text, std::to_string(d1 + (fromOne ? 1 : 0))});
    }
    }
}

} // namespace

std::vector<std::string> MidiEventTexts(const Show& show, const CueRecord& cue)
{
    std::vector<std::string> events;
    if (!cue.Midi) return events;
    const Bytes& data = cue.Midi->Data;
    size_t at = 0;
    while (at < data.size()) {
        const std::span<const uint8_t> rest(data.data() + at, data.size() - at);
        // At least one byte is taken per step, so a length of zero or less cannot stall the loop;
        // the event is also cut to the bytes that remain.
        const int length = std::max(1, MidiEventLength(rest));
        const auto event = rest.first(std::min(rest.size(), static_cast<size_t>(length)));
        events.push_back(MidiEventWords(show, event));
        at += event.size();
    }
    return events;
}

std::string ChannelIdText(ChannelId id)
{
    const int type = ChannelType(id), number = ChannelNumber(id);
    if (type == 1) return FillArguments(UserText("k7::Reports", "Input %1"), {std::to_string(number)});
    if (type == 8) return "CG" + std::to_string(number);
    return FillArguments(UserText("k7::Reports", "Type %1 channel %2"), {std::to_string(type), std::to_string(number)});
}

std::string ChannelLabel(const Show& show, ChannelId id)
{
    std::string label = ChannelIdText(id);
    if (const ChannelEntry* e = FindChannel(show.Console, id)) {
        const std::string name = e->Record.Name();
        // A name that only repeats the channel ("CG 2" for CG2) is left out.
        std::string bare = name;
        std::erase(bare, ' ');
        if (!name.empty() && name != label && bare != label) label += " " + Latin1ToUtf8(name);
    }
    return label;
}

std::string ParameterText(ParameterKey key)
{
    if (IsFaderKey(key)) return UserText("k7::Reports", "fader");
    const uint8_t mute = MuteSection(KeyType(key));
    // A key type whose mute section is 0 has no mute; otherwise item 2 of that section is named
    // mute.
    if (mute != 0 && KeySection(key) == mute && KeyItem(key) == 2) return UserText("k7::Reports", "mute");
    return FillArguments(UserText("k7::Reports", "parameter %1.%2"),
                         {std::to_string(KeySection(key)), std::to_string(KeyItem(key))});
}

std::string ColourText(uint32_t colour)
{
    if (colour == DefaultBackColour) return UserText("k7::Reports", "default");
    char text[8];
    // The colour's low byte is written first, so 0x00332211 gives "#112233"; eight characters hold
    // the hash, six digits and the terminator.
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    return text;
}

std::string Join(const std::vector<std::string>& items, const std::string& separator)
{
    std::string out;
    for (size_t k = 0; k < items.size(); ++k) {
        // The separator goes only between items, so an empty list gives an empty string and a
        // single item gives just that item.
        if (k) out += separator;
        out += items[k];
    }
    return out;
}

} // namespace k7
