#include "report/CueText.h"

#include <algorithm>
#include <cstdio>

#include "util/Text8.h"

namespace k7 {

std::vector<std::string> ScopeSummary(const CueRecord& cue)
{
    bool controllers = false;
    for (int s = 1; s <= 16; ++s)
        if (s != 10 && !cue.ScopeSetEmpty(s)) controllers = true;
    const uint16_t f = cue.Flags;
    const uint8_t mc = cue.Timing.MachineControl;
    const std::pair<bool, const char*> dots[] = {
        {controllers, "ctrlrs"},     {(f & 0xC31E) != 0, "routes"}, {(f & 0x2000) != 0, "FX"},
        {(f & 0x0020) != 0, "CGs"},  {(f & 0x1000) != 0, "banks"},  {(f & 0x0800) != 0, "relays"},
        {(f & 0x0400) != 0, "midi"}, {cue.Crossfade != 0, "xfade"}, {cue.Timing.UseStepTime != 0, "step"},
        {(mc & 3) != 0, "play"},     {(mc & 4) != 0, "locate"},
    };
    std::vector<std::string> lit;
    for (auto [on, name] : dots)
        if (on) lit.emplace_back(name);
    return lit;
}

std::string CueTitle(const CueRecord& cue)
{
    std::string title = "Cue " + CueNumberText(cue.Timing.Number, '.');
    if (!cue.Name.empty()) title += " " + Latin1ToUtf8(cue.Name);
    return title;
}

std::string CrossfadeText(const Show& show, const CueRecord& cue)
{
    return CrossfadeText(cue, show.FramesPerSecond, show.TimecodeDecimal);
}

std::string CrossfadeText(const CueRecord& cue, uint8_t framesPerSecond, bool decimal)
{
    if (cue.Crossfade == 0) return {};
    // Seconds and frames of the crossfade, which is stored in units of four frames.
    const std::string text = TimecodeToText(static_cast<Timecode>(cue.Crossfade) * 4, framesPerSecond, decimal);
    return text.size() >= 11 ? text.substr(6, 5) : text;
}

std::string StepText(const Show& show, const CueRecord& cue)
{
    const bool used = cue.Timing.UseStepTime != 0;
    if (!used && cue.Timing.StepDuration == 0) return {};
    std::string text = TimecodeToText(cue.Timing.StepDuration, show.FramesPerSecond, show.TimecodeDecimal);
    return used ? text : text + " (off)";
}

std::string MachineControlText(const Show& show, const CueRecord& cue)
{
    const auto tc = [&](Timecode t) { return TimecodeToText(t, show.FramesPerSecond, show.TimecodeDecimal); };
    std::vector<std::string> points;
    const CueTiming& t = cue.Timing;
    if (t.MachineControl & McPlayFrom) points.push_back("Play From " + tc(t.PlayFrom));
    if (t.MachineControl & McPlayTo) points.push_back("Play To " + tc(t.PlayTo));
    if (t.MachineControl & McLocateTo) points.push_back("Locate To " + tc(t.LocateTo));
    return Join(points, "; ");
}

std::string RelaysText(const CueRecord& cue)
{
    std::vector<std::string> on;
    for (int r = 1; r <= 32; ++r) {
        const uint32_t bit = 1u << (r - 1);
        if (cue.RelayOn & bit) on.push_back(std::to_string(r) + ((cue.RelayPulse & bit) ? " Pulse" : " ON"));
    }
    return Join(on, ", ");
}

namespace {

std::string HexBytes(std::span<const uint8_t> bytes)
{
    std::string text;
    for (uint8_t b : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%s%02X", text.empty() ? "" : " ", b);
        text += hex;
    }
    return text;
}

// One event as a musician reads it: "port A, ch 5, note on 64 vel 100".
std::string MidiEventWords(const Show& show, std::span<const uint8_t> event)
{
    const bool lettered = event[0] >= 'A' && event[0] <= 'Z';
    std::string text = "port " + std::string(1, lettered ? static_cast<char>(event[0]) : 'T');
    const auto body = event.subspan(lettered ? 1 : 0);
    if (body.empty()) return text + ", no event";
    const uint8_t status = body[0];
    const int kind = status & 0xF0;
    if (status == 0xF0) return text + ", system exclusive " + HexBytes(body);
    // The console sends notes, controllers and program changes; anything else
    // is shown as the bytes it is.
    if (kind != 0x80 && kind != 0x90 && kind != 0xB0 && kind != 0xC0) return text + ", bytes " + HexBytes(body);
    const int index = MidiChannelIndex(event);
    text += ", ch " + std::to_string((status & 0x0F) + 1);
    if (index >= 1 && index <= MidiChannelNameTable::Count && !show.MidiChannelNames.Name(index).empty())
        text += " (" + Latin1ToUtf8(show.MidiChannelNames.Name(index)) + ")";
    const size_t needed = kind == 0xC0 ? 2 : 3;
    if (body.size() < needed) return text + ", incomplete event " + HexBytes(body);
    const int d1 = body[1], d2 = needed > 2 ? body[2] : 0;
    switch (kind) {
    case 0x80: return text + ", note off " + std::to_string(d1) + " vel " + std::to_string(d2);
    case 0x90: return text + ", note on " + std::to_string(d1) + " vel " + std::to_string(d2);
    case 0xB0: return text + ", cc " + std::to_string(d1) + " value " + std::to_string(d2);
    default: {
        // Program numbers as the MIDI windows show them: from the channel's base.
        const bool fromOne =
            index >= 1 && index <= MidiChannelNameTable::Count && show.MidiChannelNames.ProgramBase(index) != 0;
        return text + ", program " + std::to_string(d1 + (fromOne ? 1 : 0));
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
    if (type == 1) return "Input " + std::to_string(number);
    if (type == 8) return "CG" + std::to_string(number);
    return "Type " + std::to_string(type) + " channel " + std::to_string(number);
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
    if (IsFaderKey(key)) return "fader";
    const uint8_t mute = MuteSection(KeyType(key));
    if (mute != 0 && KeySection(key) == mute && KeyItem(key) == 2) return "mute";
    return "parameter " + std::to_string(KeySection(key)) + "." + std::to_string(KeyItem(key));
}

std::string ColourText(uint32_t colour)
{
    if (colour == DefaultBackColour) return "default";
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    return text;
}

std::string Join(const std::vector<std::string>& items, const std::string& separator)
{
    std::string out;
    for (size_t k = 0; k < items.size(); ++k) {
        if (k) out += separator;
        out += items[k];
    }
    return out;
}

} // namespace k7
