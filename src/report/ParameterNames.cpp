#include "report/ParameterNames.h"

#include "report/CueText.h"
#include "util/Text8.h"

namespace k7 {

namespace {

bool IsMuteKey(ParameterKey key)
{
    const uint8_t mute = MuteSection(KeyType(key));
    return mute != 0 && KeySection(key) == mute && KeyItem(key) == 2;
}

// Scope sets of the sections whose items 1 and 2 are a channel's fader and mute.
bool FaderSection(int section) { return section == 3 || section == 11 || section == 12 || section == 13; }

std::string ListText(const std::vector<uint16_t>& list)
{
    std::vector<std::string> parts;
    for (uint16_t v : list) parts.push_back(std::to_string(v));
    return "[" + Join(parts, ", ") + "]";
}

} // namespace

ParameterName NameParameter(const Show& show, ParameterKey key)
{
    ParameterName name{ChannelLabel(show, KeyChannel(key)), ParameterText(key)};
    return name;
}

std::string ParameterValueText(ParameterKey key, int value)
{
    if (IsMuteKey(key)) return value != 0 ? "muted" : "on";
    return std::to_string(value);
}

std::string StoredValueText(ParameterKey key, int stored, bool relative, bool negative)
{
    if (!relative || !IsRelativeCapable(key)) return ParameterValueText(key, stored);
    if (stored == 0) return "0";
    return (negative ? "-" : "+") + std::to_string(stored);
}

const std::pair<uint16_t, const char*> CueFlagNames[16] = {
    {0x0001, "console flag 0"},
    {CueFlagInputNames, "input names"},
    {CueFlagInput249, "input attribute 249"},
    {CueFlagAttr246, "attribute 246"},
    {CueFlagAttr251, "attribute 251"},
    {CueFlagControlGroups, "control groups"},
    {CueFlagConsole6, "console flag 6"},
    {CueFlagInput254, "input attribute 254"},
    {CueFlagInputList, "input list"},
    {CueFlagOutputList, "output list"},
    {CueFlagMidi, "MIDI"},
    {CueFlagRelays, "relays"},
    {CueFlagConsole12, "banks"},
    {CueFlagType12, "FX"},
    {CueFlagKinds13And14, "kinds 13 and 14"},
    {CueFlagKind15, "kind 15"},
};

std::string ControlGroupName(int group) { return "CG" + std::to_string(group); }

std::string ControlGroupsText(uint32_t mask)
{
    std::vector<std::string> groups;
    for (int g = 1; g <= 32; ++g)
        if (mask & (1u << (g - 1))) groups.push_back(ControlGroupName(g));
    return groups.empty() ? "none" : Join(groups, ", ");
}

std::string ScopeItemsText(const CueRecord& cue, int section)
{
    std::vector<std::string> parts;
    std::vector<int> plain;
    const auto flush = [&] {
        for (size_t k = 0; k < plain.size();) {
            size_t end = k;
            while (end + 1 < plain.size() && plain[end + 1] == plain[end] + 1) ++end;
            const std::string first = std::to_string(section) + "." + std::to_string(plain[k]);
            parts.push_back(end == k ? "parameter " + first
                                     : "parameters " + first + "-" + std::to_string(section) + "." +
                                           std::to_string(plain[end]));
            k = end + 1;
        }
        plain.clear();
    };
    for (int item = 0; item < ScopeSetSize * 8; ++item) {
        if (!cue.ScopeItem(section, item)) continue;
        if (FaderSection(section) && (item == 1 || item == 2)) {
            flush();
            parts.emplace_back(item == 1 ? "fader" : "mute");
        } else {
            plain.push_back(item);
        }
    }
    flush();
    return parts.empty() ? "none" : Join(parts, ", ");
}

std::vector<ChannelField> RecallFields(const ChannelEntry& entry)
{
    const ChannelRecord& r = entry.Record;
    const auto number = [](const char* key, const char* label, int64_t v) {
        return ChannelField{key, label, std::to_string(v), v};
    };
    // A control group's name is its title.
    const char* name = ChannelType(entry.Id()) == 8 ? "title" : "name";
    return {{"name", name, "\"" + Latin1ToUtf8(r.Name()) + "\"", Latin1ToUtf8(r.Name())},
            number("attr16", "attribute 16", r.Attribute(AttrFirst)),
            number("attr249", "attribute 249", r.Attribute(AttrSecond)),
            number("attr246", "attribute 246", r.Attribute(AttrThird)),
            number("attr251", "attribute 251", r.Attribute(AttrFourth)),
            number("attr254", "attribute 254", r.Attr254()),
            {"controlGroups", "control groups", ControlGroupsText(r.ControlGroups()),
             static_cast<int64_t>(r.ControlGroups())},
            {"list", "attribute-248 list", ListText(entry.Values), entry.Values}};
}

} // namespace k7
