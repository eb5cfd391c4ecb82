#include "edit/ControlGroups.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "edit/ChannelEdits.h"
#include "edit/CueEdits.h"
#include "show/Show.h"
#include "util/UserText.h"

namespace k7 {
namespace {

constexpr size_t MessageLimit = 255;
// How many cues ahead a ripple asks for the channel lists it will read.
constexpr int PrefetchDistance = 2;

bool ValidGroup(int g) { return g >= 1 && g <= MaxControlGroup; }
uint32_t GroupBit(int g) { return 1u << (g - 1); }

void SendRecord(EditContext& ctx, int cue, const CueChannelRecord& record)
{
    if (ctx.Link.Mirroring()) ctx.Link.SendCueChannelEntry(cue, record);
}

void SetFlags(CueChannelRecord& record, uint8_t bits, bool on)
{
    record.SetFlags(static_cast<uint8_t>(on ? record.Flags() | bits : record.Flags() & ~bits));
}

// Runs `step` (cue index, group record) on the cues from `first` on that carry
// group g under `title`; a step that returns false ends the ripple there.
// Returns the last cue it ran on, or -1.
template <class Step>
int RippleFrom(Show& show, int first, int g, const std::string& title, Step step)
{
    int last = -1;
    for (int i = std::max(first, 0); i < show.Snapshots.Count(); ++i) {
        CueChannelRecord* record = ControlGroupRecord(show, i, g);
        if (!record || !RecordNameMatches(*record, title)) break;
        last = i;
        if (!step(i, *record)) break;
    }
    return last;
}

// The cues an assignment to group g started in `cue` reaches (the cue itself
// and the following cues that carry the group's title of `cue`), each with the positions in its channel list of the group's record and of
// each member's record (Missing where the cue holds none). One round of
// lookups serves both the check that every cue can take the assignment and
// the change itself.
struct AssignmentPlan {
    static constexpr size_t Missing = tSnapChannelList::NotFound;
    size_t Width = 1; // positions a cue: the group's, then one per member
    std::vector<int> Cues;
    std::vector<size_t> Positions;

    size_t Group(size_t n) const { return Positions[n * Width]; }
    size_t Member(size_t n, size_t k) const { return Positions[n * Width + 1 + k]; }
};

AssignmentPlan PlanAssignment(const Show& show, int cue, int g, const std::vector<ChannelId>& members)
{
    AssignmentPlan plan;
    plan.Width = 1 + members.size();
    const CueChannelRecord* start = ValidGroup(g) ? ControlGroupRecord(show, cue, g) : nullptr;
    if (!start) return plan;
    const std::string title = start->Name();
    const ChannelId groupId = MakeChannelId(ControlGroupType, static_cast<uint8_t>(g));
    for (int i = cue; i < show.Snapshots.Count(); ++i) {
        if (const CueRecord* ahead = GetCue(show, i + PrefetchDistance)) ahead->Channels.Prefetch();
        const tSnapChannelList& list = GetCue(show, i)->Channels;
        const size_t group = list.PositionOf(groupId);
        if (group == AssignmentPlan::Missing || !RecordNameMatches(list[group], title)) break;
        plan.Cues.push_back(i);
        plan.Positions.push_back(group);
        for (ChannelId id : members) plan.Positions.push_back(list.PositionOf(id));
    }
    return plan;
}

// "cue 5.50", "cues 5.50, 6.00 and 7.00", "cues 5.50, 6.00, 7.00 and 12 more".
std::string CueListText(const Show& show, const std::vector<int>& cues)
{
    constexpr size_t Named = 3;
    std::string numbers;
    for (size_t k = 0; k < cues.size() && k < Named; ++k) {
        if (k > 0) numbers += k + 1 == cues.size() ? UserText("k7::Edits", " and ") : ", ";
        numbers += CueNumberText(GetCue(show, cues[k])->Timing.Number);
    }
    if (cues.size() > Named)
        numbers =
            FillArguments(UserText("k7::Edits", "%1 and %2 more"), {numbers, std::to_string(cues.size() - Named)});
    return FillArguments(cues.size() == 1 ? UserText("k7::Edits", "cue %1") : UserText("k7::Edits", "cues %1"),
                         {numbers});
}

// A group that the cue holds no record of cannot be titled or filled there:
// the user is told, and nothing changes.
bool RefuseWithoutGroup(EditContext& ctx, int cue, int g)
{
    if (!ValidGroup(g) || !InCueList(ctx.TheShow, cue) || ControlGroupRecord(ctx.TheShow, cue, g)) return false;
    ctx.User.ShowUserMessage(FillArguments(
        UserText("k7::Edits", "CG%1 cannot be changed in cue %2: the cue holds no record of that control group"),
        {std::to_string(g), CueNumberText(GetCue(ctx.TheShow, cue)->Timing.Number)}));
    return true;
}

// An assignment is made in every cue of its ripple or in none: when a cue of
// the ripple holds no record of one of the members, the user is told which,
// and nothing changes.
bool RefuseWithoutMembers(EditContext& ctx, int g, const std::vector<ChannelId>& members, const AssignmentPlan& plan)
{
    const Show& show = ctx.TheShow;
    std::vector<ChannelId> missing;
    std::vector<int> cues;
    for (size_t n = 0; n < plan.Cues.size(); ++n) {
        bool lacking = false;
        for (size_t k = 0; k < members.size(); ++k) {
            if (plan.Member(n, k) != AssignmentPlan::Missing) continue;
            lacking = true;
            if (std::find(missing.begin(), missing.end(), members[k]) == missing.end()) missing.push_back(members[k]);
        }
        if (lacking) cues.push_back(plan.Cues[n]);
    }
    if (missing.empty()) return false;
    std::sort(missing.begin(), missing.end());
    std::string channels;
    for (size_t k = 0; k < missing.size() && k < 3; ++k) {
        const ChannelEntry* entry = FindChannel(show.Console, missing[k]);
        channels += (k ? ", " : "") + std::to_string(ChannelNumber(missing[k])) +
                    (entry && !entry->Record.Name().empty() ? " - " + entry->Record.Name() : "");
    }
    if (missing.size() > 3)
        channels =
            FillArguments(UserText("k7::Edits", "%1 and %2 more"), {channels, std::to_string(missing.size() - 3)});
    const bool oneChannel = missing.size() == 1;
    const bool oneCue = cues.size() == 1;
    const char* sentence =
        oneChannel ? (oneCue ? K7_TEXT_NOOP("k7::Edits", "Channel %1 cannot be assigned to CG%2: %3 holds no record "
                                                         "of that channel. Nothing was changed.")
                             : K7_TEXT_NOOP("k7::Edits", "Channel %1 cannot be assigned to CG%2: %3 hold no record "
                                                         "of that channel. Nothing was changed."))
                   : (oneCue ? K7_TEXT_NOOP("k7::Edits", "Channels %1 cannot be assigned to CG%2: %3 holds no record "
                                                         "of them. Nothing was changed.")
                             : K7_TEXT_NOOP("k7::Edits", "Channels %1 cannot be assigned to CG%2: %3 hold no record "
                                                         "of them. Nothing was changed."));
    std::string text =
        FillArguments(UserText("k7::Edits", sentence), {channels, std::to_string(g), CueListText(show, cues)});
    if (text.size() > MessageLimit) text.resize(MessageLimit);
    ctx.User.ShowUserMessage(text);
    return true;
}

// After a rippling change: the scope flag of the first cue and of the cue
// after the ripple (its group may now match or no longer match), and the
// modified flag.
void Finish(EditContext& ctx, int cue, int last)
{
    if (last < 0) return;
    RefreshCGScope(ctx, cue);
    if (InCueList(ctx.TheShow, last + 1)) RefreshCGScope(ctx, last + 1);
    ctx.Views.SetSessionModified(true);
}

// The warning for a channel that joins a group while it is a member of others.
// An assignment notes it as it goes and tells it when it ends. The message
// strip shows one text at a time, each replacing the one before, so of the
// warnings of a ripple only the last is ever seen: only that one is made into
// a text.
class AssignedWarning {
public:
    void Note(int cue, const CueChannelRecord& record)
    {
        cue_ = cue;
        id_ = record.Id();
        name_ = record.Name();
        groups_ = record.ControlGroups();
    }
    void Tell(EditContext& ctx)
    {
        if (cue_ < 0) return;
        std::string text =
            FillArguments(UserText("k7::Edits", "Warning: Channel %1 - %2 is already assigned to CG %3 in cue %4"),
                          {std::to_string(ChannelNumber(id_)), name_, GroupList(groups_),
                           CueNumberText(GetCue(ctx.TheShow, cue_)->Timing.Number)});
        if (text.size() > MessageLimit) text.resize(MessageLimit);
        ctx.User.ShowUserMessage(text);
        cue_ = -1;
    }

private:
    int cue_ = -1; // none noted
    ChannelId id_ = 0;
    std::string name_;
    uint32_t groups_ = 0;
};

std::string RipplingStoppedWarning(const Show& show, int cue, ChannelId id)
{
    const ChannelEntry* entry = FindChannel(show.Console, id);
    return FillArguments(UserText("k7::Edits", "Warning: Rippling stopped because channel %1 - %2 is already assigned "
                                               "to a Control Group with a different alias in cue %3"),
                         {std::to_string(ChannelNumber(id)), entry ? entry->Record.Name() : std::string(),
                          CueNumberText(GetCue(show, cue)->Timing.Number)});
}

// A toggled assignment marks the cue it was made in. The record is sent, so
// that mirrored consoles show the same hand-edited group.
void MarkToggled(EditContext& ctx, int cue, CueChannelRecord& group)
{
    SetFlags(group, CGEditedHere | CGToggled, true);
    SendRecord(ctx, cue, group);
}

// Record k of a cue's channel list joins group g, or with `toggle` leaves it
// when it is a member (see AssignChannelToGroup); a warning is noted in `warning`.
void JoinGroup(EditContext& ctx, int cue, tSnapChannelList& list, size_t k, int g, bool toggle,
               AssignedWarning& warning)
{
    // The record itself is read only for a warning or to be sent.
    const CueChannelRecord& record = std::as_const(list)[k];
    const ChannelId id = list.IdAt(k);
    const uint32_t bit = GroupBit(g);
    const uint32_t mask = list.GroupsAt(k);
    if (toggle && (mask & bit)) {
        list.SetControlGroupsAt(k, mask & ~bit);
        if ((mask & ~bit) == 0 && ctx.TheShow.AutoMuting) SetAutoMute(ctx, cue, id, true);
    } else {
        if (mask != 0) warning.Note(cue, record);
        list.SetControlGroupsAt(k, mask | bit);
        if ((mask | bit) == bit && ctx.TheShow.AutoMuting) SetAutoMute(ctx, cue, id, false);
    }
    SendRecord(ctx, cue, record);
}

// Cue n of a bank or set assignment's plan. With a title (a plain click) the
// group loses its members and takes the title first; without one (a toggle)
// each member is added or, when it is one, taken out.
void AssignMembers(EditContext& ctx, const AssignmentPlan& plan, size_t n, int g, const std::string* title,
                   AssignedWarning& warning)
{
    const int cue = plan.Cues[n];
    tSnapChannelList& list = GetCue(ctx.TheShow, cue)->Channels;
    if (title) {
        EmptyControlGroup(ctx, cue, g);
        CueChannelRecord& group = list[plan.Group(n)];
        group.SetName(*title);
        SendRecord(ctx, cue, group);
    }
    for (size_t k = 0; k + 1 < plan.Width; ++k)
        JoinGroup(ctx, cue, list, plan.Member(n, k), g, title == nullptr, warning);
}

// A bank or set assignment through its plan; returns the last cue it changed.
int AssignPlanned(EditContext& ctx, int cue, int g, const AssignmentPlan& plan, const std::string* title, bool toggle)
{
    AssignedWarning warning;
    for (size_t n = 0; n < plan.Cues.size(); ++n) {
        if (n + PrefetchDistance < plan.Cues.size())
            GetCue(std::as_const(ctx.TheShow), plan.Cues[n + PrefetchDistance])->Channels.Prefetch();
        if (plan.Cues[n] == cue && toggle) MarkToggled(ctx, cue, GetCue(ctx.TheShow, cue)->Channels[plan.Group(n)]);
        AssignMembers(ctx, plan, n, g, title, warning);
    }
    warning.Tell(ctx);
    return plan.Cues.empty() ? -1 : plan.Cues.back();
}

} // namespace

const CueChannelRecord* ControlGroupRecord(const Show& show, int i, int g)
{
    const CueRecord* c = GetCue(show, i);
    if (!c || g < 1 || g > 255) return nullptr;
    return FindCueChannelRecord(c->Channels, ControlGroupType, static_cast<uint8_t>(g));
}

CueChannelRecord* ControlGroupRecord(Show& show, int i, int g)
{
    CueRecord* c = GetCue(show, i);
    if (!c || g < 1 || g > 255) return nullptr;
    return FindCueChannelRecord(c->Channels, ControlGroupType, static_cast<uint8_t>(g));
}

std::string GroupList(uint32_t mask)
{
    std::string out;
    for (int g = 1; g <= MaxControlGroup; ++g) {
        if (!(mask & GroupBit(g))) continue;
        if (!out.empty()) out += ", ";
        out += std::to_string(g);
    }
    return out;
}

int SetControlGroupTitle(EditContext& ctx, int cue, int g, std::string_view title)
{
    Show& show = ctx.TheShow;
    CueChannelRecord* record = ValidGroup(g) ? ControlGroupRecord(show, cue, g) : nullptr;
    if (!record) {
        if (!title.empty()) RefuseWithoutGroup(ctx, cue, g);
        return -1;
    }
    // Compared as it would be stored: a longer text that starts with the title is the same title.
    const std::string text(title.substr(0, CueChannelRecord::NameField - 1));
    const std::string before = record->Name();
    if (before == text) return -1;
    SetFlags(*record, CGEditedHere, true);
    int last = RippleFrom(show, cue + 1, g, before, [&](int i, CueChannelRecord& following) {
        following.SetName(text);
        SetFlags(following, CGEditedHere, false);
        SendRecord(ctx, i, following);
        return true;
    });
    record->SetName(text);
    SendRecord(ctx, cue, *record);
    last = std::max(last, cue);
    Finish(ctx, cue, last);
    return last;
}

int ClearControlGroup(EditContext& ctx, int cue, int g)
{
    Show& show = ctx.TheShow;
    CueChannelRecord* record = ValidGroup(g) ? ControlGroupRecord(show, cue, g) : nullptr;
    if (!record) return -1;
    SetFlags(*record, CGEditedHere | CGToggled, false);
    int last = RippleFrom(show, cue + 1, g, record->Name(), [&](int i, CueChannelRecord& following) {
        following.SetName("");
        EmptyControlGroup(ctx, i, g);
        SendRecord(ctx, i, following);
        return true;
    });
    record->SetName("");
    EmptyControlGroup(ctx, cue, g);
    SendRecord(ctx, cue, *record);
    last = std::max(last, cue);
    Finish(ctx, cue, last);
    return last;
}

void EmptyControlGroup(EditContext& ctx, int cue, int g)
{
    CueRecord* c = GetCue(ctx.TheShow, cue);
    if (!c || !ValidGroup(g)) return;
    const uint32_t bit = GroupBit(g);
    tSnapChannelList& list = c->Channels;
    // Members are found and changed by position; a record is read only to be sent.
    std::as_const(list).ForEachMember(bit, [&](size_t k) {
        const uint32_t mask = list.GroupsAt(k);
        if (mask == bit && ctx.TheShow.AutoMuting) SetAutoMute(ctx, cue, list.IdAt(k), true);
        list.SetControlGroupsAt(k, mask & ~bit);
        SendRecord(ctx, cue, std::as_const(list)[k]);
    });
}

void AssignChannelToGroup(EditContext& ctx, int cue, ChannelId id, int g, bool toggle)
{
    CueRecord* c = ValidGroup(g) ? GetCue(ctx.TheShow, cue) : nullptr;
    const size_t k = c ? c->Channels.PositionOf(id) : tSnapChannelList::NotFound;
    if (k == tSnapChannelList::NotFound) return;
    AssignedWarning warning;
    JoinGroup(ctx, cue, c->Channels, k, g, toggle, warning);
    warning.Tell(ctx);
}

void SetAutoMute(EditContext& ctx, int cue, ChannelId id, bool muted)
{
    if (!InCueList(ctx.TheShow, cue) || MuteSection(ChannelType(id)) == 0) return;
    const ParameterKey key = MuteKey(id);
    const int value = muted ? 255 : 0;
    SetCueValue(ctx.TheShow, cue, key, value);
    if (ctx.Link.Mirroring()) ctx.Link.SendCueChannelFlag(cue, key, value);
}

void ApplyAlias(EditContext& ctx, int cue, CueChannelRecord& record, int alias)
{
    const tPresets* library = PresetLibrary(ctx.TheShow, AliasLibrary);
    const Preset* preset = library ? GetPreset(*library, alias) : nullptr;
    if (!preset) return;
    for (uint8_t code : {AttrFirst, AttrSecond, AttrThird, AttrFourth})
        record.SetAttribute(code, preset->Record.Attribute(code));
    record.SetAttr254(preset->Record.Attr254());
    record.SetName(preset->Record.Name());
    const ParameterKey channel = static_cast<ParameterKey>(record.Id()) << 16;
    for (int k = 0; k < static_cast<int>(preset->Values.size()); ++k) {
        const PresetValueResult v = PresetValue(ctx.TheShow, *library, alias, k);
        if (v.Key == 0) continue;
        const ParameterKey key = channel | (v.Key & 0xFFFFu);
        SetCueValue(ctx.TheShow, cue, key, v.Value);
        if (ctx.Link.Mirroring()) ctx.Link.SendCueChannelFlag(cue, key, v.Value);
    }
}

int AssignChannel(EditContext& ctx, int cue, int g, uint8_t type, bool toggle, int alias, uint8_t number)
{
    Show& show = ctx.TheShow;
    const ChannelId id = MakeChannelId(type, number);
    const tPresets* library = PresetLibrary(show, AliasLibrary);
    const Preset* preset = library && alias != NoAlias ? GetPreset(*library, alias) : nullptr;
    if (alias != NoAlias && !preset) return -1; // an alias that no longer exists
    const std::string aliasName = preset ? preset->Record.Name().substr(0, CueChannelRecord::NameField - 1) : "";
    if (RefuseWithoutGroup(ctx, cue, g)) return -1;
    const AssignmentPlan plan = PlanAssignment(show, cue, g, {id});
    if (RefuseWithoutMembers(ctx, g, {id}, plan)) return -1;
    // The title the plain click gives: the channel's name in the first cue of
    // the ripple that has the channel (normally the cue clicked).
    std::optional<std::string> title;
    AssignedWarning warning;
    int last = -1;
    for (size_t n = 0; n < plan.Cues.size(); ++n) {
        const int i = plan.Cues[n];
        tSnapChannelList& list = GetCue(show, i)->Channels;
        CueChannelRecord& group = list[plan.Group(n)];
        last = i;
        if (i == cue && toggle) MarkToggled(ctx, i, group);
        if (!toggle) EmptyControlGroup(ctx, i, g);
        const size_t k = plan.Member(n, 0);
        CueChannelRecord& record = list[k];
        const uint32_t mask = record.ControlGroups();
        if (preset && record.Name() != aliasName && mask != 0 && mask != GroupBit(g)) {
            warning.Tell(ctx);
            ctx.User.ShowWarning(RipplingStoppedWarning(show, i, id));
            break;
        }
        if (preset) ApplyAlias(ctx, i, record, alias);
        if (!toggle) {
            if (!title) title = record.Name();
            group.SetName(*title);
            SendRecord(ctx, i, group);
        }
        JoinGroup(ctx, i, list, k, g, toggle, warning);
    }
    warning.Tell(ctx);
    Finish(ctx, cue, last);
    return last;
}

int AssignBank(EditContext& ctx, int cue, int g, int bank, bool toggle)
{
    Show& show = ctx.TheShow;
    const std::vector<const ChannelEntry*> inputs = InputChannels(std::as_const(show));
    if (bank < 1 || bank > BankNameTable::Count) return -1;
    std::vector<ChannelId> members;
    for (size_t k = static_cast<size_t>(bank - 1) * 8; k < static_cast<size_t>(bank) * 8 && k < inputs.size(); ++k)
        members.push_back(inputs[k]->Id());
    const std::string name = show.BankNames.Name(bank - 1);
    if (RefuseWithoutGroup(ctx, cue, g)) return -1;
    const AssignmentPlan plan = PlanAssignment(show, cue, g, members);
    if (RefuseWithoutMembers(ctx, g, members, plan)) return -1;
    const int last = AssignPlanned(ctx, cue, g, plan, toggle ? nullptr : &name, toggle);
    Finish(ctx, cue, last);
    return last;
}

int AssignSet(EditContext& ctx, int cue, int g, uint8_t type, int set)
{
    Show& show = ctx.TheShow;
    const tGroup* channels = FindGroup(show.Console, type);
    if (!channels || set < 0 || set >= ChannelSetTable::Count) return -1;
    std::vector<ChannelId> members;
    for (const ChannelEntry& e : channels->Entries)
        if (e.Record.Sets() & (1u << set)) members.push_back(e.Id());
    std::sort(members.begin(), members.end());
    const std::string title = show.ChannelSets.Name(set + 1);
    if (RefuseWithoutGroup(ctx, cue, g)) return -1;
    const AssignmentPlan plan = PlanAssignment(show, cue, g, members);
    if (RefuseWithoutMembers(ctx, g, members, plan)) return -1;
    const int last = AssignPlanned(ctx, cue, g, plan, &title, false);
    Finish(ctx, cue, last);
    return last;
}

bool NeedsControlGroupScope(const Show& show, int cue)
{
    for (int g = 1; g <= ControlGroupColumns; ++g) {
        // A group the cue does not carry is not one of its control groups.
        if (!ControlGroupRecord(show, cue, g)) continue;
        // 0: no previous cue, another title or none there; 2: edited here.
        if (ControlGroupState(show, cue, g) != 1) return true;
    }
    return false;
}

void RefreshCGScope(EditContext& ctx, int cue)
{
    if (!ctx.TheShow.AutoScope || !InCueList(ctx.TheShow, cue)) return;
    const bool needed = NeedsControlGroupScope(ctx.TheShow, cue);
    const bool has = (GetCue(ctx.TheShow, cue)->Flags & CueFlagControlGroups) != 0;
    if (needed != has) CueSetFlag(ctx, cue, ParamControlGroupScope, needed ? 255 : 0);
}

} // namespace k7
