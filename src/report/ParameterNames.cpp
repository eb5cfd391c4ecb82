/*
 * Turns parameter keys, values, recall-scope items and layout entries into the text that every
 * report shows, so the GO preview, the show comparison and the cue sheet name things alike. A mute
 * is recognised as item 2 of its channel type's mute section, and its values read "muted" or "on";
 * other values stay numbers. ScopeItemsText gives the fader and mute items of fader sections their
 * names and folds runs of the other items into ranges. RecallFields builds a fixed list of a
 * layout entry's fields with text and raw value, and callers pair two such lists by position.
 */
#include "report/ParameterNames.h"

#include "report/CueText.h"
#include "util/Text8.h"
#include "util/UserText.h"

namespace k7 {

namespace {

bool IsMuteKey(ParameterKey key)
{
    // MuteSection returns 0 for a channel type without a mute section, so no key of that type
    // counts as a mute.
    const uint8_t mute = MuteSection(KeyType(key));
    return mute != 0 && KeySection(key) == mute && KeyItem(key) == 2;
}

// Scope sets of the sections whose items 1 and 2 are a channel's fader and mute.
bool FaderSection(int section) { return section == 3 || section == 11 || section == 12 || section == 13; }

std::string ListText(const std::vector<uint16_t>& list)
{
    std::vector<std::string> parts;
    // Formats a list such as 1, 2 as "[1, 2]", and an empty list as "[]".
    for (uint16_t v : list) parts.push_back(std::to_string(v));
    return "[" + Join(parts, ", ") + "]";
}

} // namespace

ParameterName NameParameter(const Show& show, ParameterKey key)
{
    // The channel part comes from the show's current layout, so a renamed channel reads with its
    // new name.
    ParameterName name{ChannelLabel(show, KeyChannel(key)), ParameterText(key)};
    return name;
}

std::string ParameterValueText(ParameterKey key, int value)
{
    // Any non-zero mute value reads "muted", and zero reads "on". Every other parameter prints its
    // plain number.
    if (IsMuteKey(key)) return value != 0 ? UserText("k7::Reports", "muted") : UserText("k7::Reports", "on");
    return std::to_string(value);
}

std::string StoredValueText(ParameterKey key, int stored, bool relative, bool negative)
{
    // Absolute cues and parameters that never store offsets read like live values. Zero prints as
    // "0" with no sign. Otherwise the sign comes from the separate negative flag, so stored 13
    // with negative set reads "-13".
    if (!relative || !IsRelativeCapable(key)) return ParameterValueText(key, stored);
    if (stored == 0) return "0";
    return (negative ? "-" : "+") + std::to_string(stored);
}

// One entry per bit, in bit order, with the first written as a bare 0x0001. The names are only
// marked for translation here; ShowDiff's FlagLabel translates them when it shows them.
const std::pair<uint16_t, const char*> CueFlagNames[16] = {
    {0x0001, K7_TEXT_NOOP("k7::Reports", "console flag 0")},
    {CueFlagInputNames, K7_TEXT_NOOP("k7::Reports", "input names")},
    {CueFlagInput249, K7_TEXT_NOOP("k7::Reports", "input attribute 249")},
    {CueFlagAttr246, K7_TEXT_NOOP("k7::Reports", "attribute 246")},
    {CueFlagAttr251, K7_TEXT_NOOP("k7::Reports", "attribute 251")},
    {CueFlagControlGroups, K7_TEXT_NOOP("k7::Reports", "control groups")},
    {CueFlagConsole6, K7_TEXT_NOOP("k7::Reports", "console flag 6")},
    {CueFlagInput254, K7_TEXT_NOOP("k7::Reports", "input attribute 254")},
    {CueFlagInputList, K7_TEXT_NOOP("k7::Reports", "input list")},
    {CueFlagOutputList, K7_TEXT_NOOP("k7::Reports", "output list")},
    {CueFlagMidi, K7_TEXT_NOOP("k7::Reports", "MIDI")},
    {CueFlagRelays, K7_TEXT_NOOP("k7::Reports", "relays")},
    {CueFlagConsole12, K7_TEXT_NOOP("k7::Reports", "banks")},
    {CueFlagType12, K7_TEXT_NOOP("k7::Reports", "FX")},
    {CueFlagKinds13And14, K7_TEXT_NOOP("k7::Reports", "kinds 13 and 14")},
    {CueFlagKind15, K7_TEXT_NOOP("k7::Reports", "kind 15")},
};

std::string ControlGroupName(int group) { return "CG" + std::to_string(group); }

std::string ControlGroupsText(uint32_t mask)
{
    std::vector<std::string> groups;
    // Group g is bit g-1, so mask 0b101 reads "CG1, CG3" and mask 0 reads "none".
    for (int g = 1; g <= 32; ++g)
        if (mask & (1u << (g - 1))) groups.push_back(ControlGroupName(g));
    return groups.empty() ? UserText("k7::Reports", "none") : Join(groups, ", ");
}

std::string ScopeItemsText(const CueRecord& cue, int section)
{
    std::vector<std::string> parts;
    std::vector<int> plain;
    // Collapses runs of consecutive plain items. In section 3, items 6, 7, 8, 9 and 10 become
    // "parameters 3.6-3.10", while a lone item 4 becomes "parameter 3.4". The collected items are
    // cleared afterwards.
    const auto flush = [&] {
        for (size_t k = 0; k < plain.size();) {
            size_t end = k;
            while (end + 1 < plain.size() && plain[end + 1] == plain[end] + 1) ++end;
            const std::string first = std::to_string(section) + "." + std::to_string(plain[k]);
            parts.push_back(end == k
                                ? FillArguments(UserText("k7::Reports", "parameter %1"), {first})
                                : FillArguments(UserText("k7::Reports", "parameters %1-%2"),
                                                {first, std::to_string(section) + "." + std::to_string(plain[end])}));
            k = end + 1;
        }
        plain.clear();
    };
    // Each item is one bit of the scope set, so a set of ScopeSetSize bytes holds ScopeSetSize*8
    // items, starting at item 0.
    for (int item = 0; item < ScopeSetSize * 8; ++item) {
        if (!cue.ScopeItem(section, item)) continue;
        // The collected run is flushed before a named fader or mute is added, so the text keeps
        // item order, as in "parameter 3.0, fader, mute, parameters 3.3-3.5".
        if (FaderSection(section) && (item == 1 || item == 2)) {
            flush();
            parts.push_back(item == 1 ? UserText("k7::Reports", "fader") : UserText("k7::Reports", "mute"));
        } else {
            plain.push_back(item);
        }
    }
    flush();
    return parts.empty() ? UserText("k7::Reports", "none") : Join(parts, ", ");
}

std::vector<ChannelField> RecallFields(const ChannelEntry& entry)
{
    const ChannelRecord& r = entry.Record;
    // Makes a numeric field whose text is the number and whose raw value is the same number.
    const auto number = [](const char* key, std::string label, int64_t v) {
        return ChannelField{key, std::move(label), std::to_string(v), v};
    };
    // A control group's name is its title.
    const std::string name =
        ChannelType(entry.Id()) == 8 ? UserText("k7::Reports", "title") : UserText("k7::Reports", "name");
    // The name's text is quoted and its raw value is not. The list keeps the entry's Values vector
    // as its raw value. PreviewGo pairs old and new fields by index, so the order and count of
    // this list must stay the same.
    return {{"name", name, "\"" + Latin1ToUtf8(r.Name()) + "\"", Latin1ToUtf8(r.Name())},
            number("attr16", UserText("k7::Reports", "attribute 16"), r.Attribute(AttrFirst)),
            number("attr249", UserText("k7::Reports", "attribute 249"), r.Attribute(AttrSecond)),
            number("attr246", UserText("k7::Reports", "attribute 246"), r.Attribute(AttrThird)),
            number("attr251", UserText("k7::Reports", "attribute 251"), r.Attribute(AttrFourth)),
            number("attr254", UserText("k7::Reports", "attribute 254"), r.Attr254()),
            {"controlGroups", UserText("k7::Reports", "control groups"), ControlGroupsText(r.ControlGroups()),
             static_cast<int64_t>(r.ControlGroups())},
            {"list", UserText("k7::Reports", "attribute-248 list"), ListText(entry.Values), entry.Values}};
}

} // namespace k7
