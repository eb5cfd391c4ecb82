// Parameters, values and channel fields as the console's operator knows them:
// "Input 1 Eliza fader", "muted", "CG1, CG3". Every report a person reads (the
// GO preview, `k7rev recall`, the show comparison, the cue sheet) names them
// through these, so that they all say the same.
#pragma once
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "show/Show.h"

namespace k7 {

// One parameter of one channel.
struct ParameterName {
    std::string Channel;   // the channel as the layout names it: "Input 1 Eliza"
    std::string Parameter; // "fader", "mute", or "parameter 4.3" where it has no name
    std::string Text() const { return Channel + " " + Parameter; }
};
ParameterName NameParameter(const Show& show, ParameterKey key);

// A value of a parameter: "muted" / "on" for a mute, the number otherwise.
std::string ParameterValueText(ParameterKey key, int value);
// A value as a relative cue stores it: the signed offset ("+13", "-5") for a
// parameter it stores as an offset, else as ParameterValueText.
std::string StoredValueText(ParameterKey key, int stored, bool relative, bool negative);

// The flags of a cue record with their names, in bit order (marked for translation: looked up with
// UserText("k7::Reports", name) where they are shown).
extern const std::pair<uint16_t, const char*> CueFlagNames[16];

// "CG2".
std::string ControlGroupName(int group);
// A control-group membership: "CG1, CG3"; "none".
std::string ControlGroupsText(uint32_t mask);
// The items of one recall-scope set: "fader, mute, parameters 3.6-3.10"; "none".
std::string ScopeItemsText(const CueRecord& cue, int section);

// One channel field that recall can change, named and as text, with its raw value.
struct ChannelField {
    using Raw = std::variant<std::string, int64_t, std::vector<uint16_t>>;
    std::string
        Key; // for programs: "name", "attr16", "attr249", "attr246", "attr251", "attr254", "controlGroups", "list"
    std::string Label; // for people: "name" ("title" of a control group), "attribute 16", ..., "control groups",
                       // "attribute-248 list"
    std::string Text;  // "\"Vox\"", "-3", "CG1, CG3", "[1, 2]"
    Raw Value;         // the name as stored, the number, the mask, the list
    bool operator==(const ChannelField&) const = default;
};
// The fields of a layout entry that recall copies, in a fixed order.
std::vector<ChannelField> RecallFields(const ChannelEntry& entry);

} // namespace k7
