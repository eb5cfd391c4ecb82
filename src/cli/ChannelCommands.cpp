// channels and cg: what the channel and control group editors show, as text,
// CSV or JSON.
#include "cli/ChannelCommands.h"

#include <CLI/CLI.hpp>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <utility>

#include "cli/Reports.h"
#include "cli/ShowJson.h"
#include "edit/ChannelEdits.h"
#include "edit/ControlGroups.h"
#include "report/CueSheet.h"
#include "report/CueText.h"
#include "util/Text8.h"

namespace k7::cli {

using nlohmann::json;

namespace {

// Bit s-1 of the mask stands for set s, so the result lists set numbers in ascending order; a mask
// of 0b101 gives {1, 3}.
std::vector<int> SetsOf(uint32_t mask)
{
    std::vector<int> sets;
    for (int s = 1; s <= ChannelSetTable::Count; ++s)
        if (mask & (1u << (s - 1))) sets.push_back(s);
    return sets;
}

// One member of a control group in a cue.
struct Member {
    ChannelId Id;
    std::string Name; // its name in the cue
    // An input channel is labelled by its number alone, and any other type as "type.number". The
    // cue's name for the channel follows after a space, converted from Latin-1, or is left out
    // when empty.
    std::string Label() const
    {
        const std::string number = ChannelType(Id) == InputChannelType
                                       ? std::to_string(ChannelNumber(Id))
                                       : std::to_string(ChannelType(Id)) + "." + std::to_string(ChannelNumber(Id));
        return Name.empty() ? number : number + " " + Latin1ToUtf8(Name);
    }
};

// One control group of one cue; Banks and Sets already hold display text, and Members are the
// cue's records that carry the group's bit.
struct GroupLine {
    int Cue = 0, Group = 0;
    std::string Title, State;
    std::vector<Member> Members;
    std::vector<std::string> Banks, Sets;
};

// Only the states 1 and 2 have their own word; every other value ControlGroupState returns is
// shown as "new".
const char* StateName(const Show& show, int cue, int g)
{
    switch (ControlGroupState(show, cue, g)) {
    case 1: return "carried";
    case 2: return "edited";
    default: return "new";
    }
}

// The groups of every cue, as the control group editor and its selector show
// them: banks whose eight channels are all members, sets whose title is the group's.
std::vector<GroupLine> DescribeGroups(const Show& show)
{
    std::vector<GroupLine> lines;
    const std::vector<const ChannelEntry*> inputs = InputChannels(show);
    // Lines come out ordered by cue, then by group, and groups without a record are skipped.
    // ControlGroupsCommand's JSON output relies on this order to gather each cue's groups under
    // one entry.
    for (int i = 0; i < show.Snapshots.Count(); ++i) {
        const CueRecord& cue = *GetCue(show, i);
        for (int g = 1; g <= ControlGroupColumns; ++g) {
            const CueChannelRecord* record = ControlGroupRecord(show, i, g);
            if (!record) continue;
            GroupLine l;
            l.Cue = i;
            l.Group = g;
            l.Title = record->Name();
            l.State = StateName(show, i, g);
            // Group g is bit g-1 of a record's control group mask, so group 3 tests 0x4.
            const uint32_t bit = 1u << (g - 1);
            for (const CueChannelRecord& r : cue.Channels)
                if (r.ControlGroups() & bit) l.Members.push_back({r.Id(), r.Name()});
            auto member = [&](ChannelId id) {
                for (const Member& m : l.Members)
                    if (m.Id == id) return true;
                return false;
            };
            // A bank is each run of eight consecutive input channels in InputChannels order. A
            // trailing partial bank is never tested: with 20 inputs only positions 0 and 8 start a
            // bank, and the last four channels can belong to none.
            for (size_t b = 0; b + 8 <= inputs.size(); b += 8) {
                bool all = true;
                for (size_t k = b; k < b + 8; ++k) all = all && member(inputs[k]->Id());
                if (all) l.Banks.push_back(Latin1ToUtf8(show.BankNames.Name(static_cast<int>(b / 8))));
            }
            // A set matches on its title alone. An untitled group matches no set, not even
            // untitled ones. Each entry reads "set-number title".
            for (int s = 1; s <= ChannelSetTable::Count; ++s)
                if (show.ChannelSets.Name(s) == l.Title && !l.Title.empty())
                    l.Sets.push_back(std::to_string(s) + " " + Latin1ToUtf8(l.Title));
            lines.push_back(std::move(l));
        }
    }
    return lines;
}

} // namespace

int ChannelsCommand(const std::filesystem::path& file, bool asJson, Streams io)
{
    Show show;
    LoadResult result;
    // A non-zero load status ends the command at once. Problems that still let the show load are
    // kept in result and only change the exit status.
    if (int status = LoadShowFor(show, file, io, result)) return status;
    const std::vector<const ChannelEntry*> inputs = InputChannels(std::as_const(show));
    const tPresets* aliases = PresetLibrary(show, AliasLibrary);
    json out = json::array();
    for (size_t k = 0; k < inputs.size(); ++k) {
        const ChannelEntry& e = *inputs[k];
        // The number shown is the 1-based position in the InputChannels list, not the number
        // inside the channel's id.
        const int number = static_cast<int>(k) + 1;
        const std::string name = e.Record.Name();
        json aliasList = json::array();
        bool currentNameAlias = false;
        // Aliases are the alias-library presets stored for this channel number; a missing library
        // means no aliases. An alias equal to the channel's current name is not listed but sets
        // currentNameAlias.
        for (int a = 0; aliases && a < aliases->Count(); ++a) {
            if (PresetChannelNumber(*aliases, a) != number) continue;
            const std::string alias = GetPreset(*aliases, a)->Record.Name();
            if (alias == name)
                currentNameAlias = true;
            else
                aliasList.push_back(JsonText(alias));
        }
        json sets = json::array();
        for (int s : SetsOf(e.Record.Sets()))
            sets.push_back({{"set", s}, {"title", JsonText(show.ChannelSets.Name(s))}});
        // Only channels below the largest multiple of eight belong to a bank: with 20 inputs,
        // channels 17 to 20 get null. The bank number is 1-based, while BankNames is indexed from
        // 0.
        const bool inBank = k < inputs.size() / 8 * 8;
        out.push_back(
            {{"number", number},
             {"channelId", e.Id()},
             {"name", JsonText(name)},
             {"aliases", aliasList},
             {"currentNameAlias", currentNameAlias},
             {"sets", sets},
             {"bank", inBank ? json(k / 8 + 1) : json(nullptr)},
             {"bankName", inBank ? json(JsonText(show.BankNames.Name(static_cast<int>(k / 8)))) : json(nullptr)}});
    }
    if (asJson) {
        io.Out << JsonDump(out) << "\n";
    } else {
        // The text table is built from the same JSON values. Names longer than 32 characters push
        // the later columns to the right instead of being cut.
        io.Out << " Ch  Name                             Bank      Sets      Aliases\n";
        for (const json& c : out) {
            std::vector<std::string> sets, names;
            for (const json& s : c["sets"]) sets.push_back(std::to_string(s["set"].get<int>()));
            for (const json& a : c["aliases"]) names.push_back(a.get<std::string>());
            std::ostringstream line;
            line << std::setw(3) << c["number"].get<int>() << "  " << std::left << std::setw(32)
                 << c["name"].get<std::string>() << " " << std::setw(9)
                 << (c["bankName"].is_null() ? std::string("-") : c["bankName"].get<std::string>()) << " "
                 << std::setw(9) << (sets.empty() ? std::string("-") : Join(sets, ",")) << " " << Join(names, ", ");
            std::string text = line.str();
            while (!text.empty() && text.back() == ' ') text.pop_back();
            io.Out << text << "\n";
        }
    }
    // The output is written even when the load reported problems; those only turn the exit status
    // into ExitFileProblem.
    return result.Problems.empty() ? ExitOk : ExitFileProblem;
}

int ControlGroupsCommand(const std::filesystem::path& file, TableFormat format, Streams io)
{
    Show show;
    LoadResult result;
    if (int status = LoadSessionFor(show, file, LoadNeeds::Anything, io, &result)) return status;
    const std::vector<GroupLine> lines = DescribeGroups(show);
    auto number = [&](int cue) { return CueNumberText(GetCue(show, cue)->Timing.Number, '.'); };
    auto labels = [](const GroupLine& l) {
        std::vector<std::string> out;
        for (const Member& m : l.Members) out.push_back(m.Label());
        return out;
    };
    if (format == TableFormat::Json) {
        json out = json::array();
        // -1 is never a cue index, so the first line always opens a cue entry, which makes
        // out.back() below valid. Cues without any group record do not appear.
        int cue = -1;
        for (const GroupLine& l : lines) {
            if (l.Cue != cue) {
                cue = l.Cue;
                out.push_back({{"index", cue},
                               {"number", number(cue)},
                               {"name", JsonText(GetCue(show, cue)->Name)},
                               {"groups", json::array()}});
            }
            json members = json::array();
            for (const Member& m : l.Members)
                members.push_back(
                    {{"type", ChannelType(m.Id)}, {"number", ChannelNumber(m.Id)}, {"name", JsonText(m.Name)}});
            out.back()["groups"].push_back({{"group", l.Group},
                                            {"title", JsonText(l.Title)},
                                            {"state", l.State},
                                            {"channels", members},
                                            {"banks", l.Banks},
                                            {"sets", l.Sets}});
        }
        io.Out << JsonDump(out) << "\n";
    } else if (format == TableFormat::Csv) {
        // Unlike the text form, CSV has one row for every group record, empty ones included. Text
        // fields go through CsvField, and lists are joined with "; ".
        io.Out << "index,number,cue,group,title,state,channels,banks,sets\n";
        for (const GroupLine& l : lines)
            io.Out << l.Cue << "," << number(l.Cue) << "," << CsvField(Latin1ToUtf8(GetCue(show, l.Cue)->Name)) << ","
                   << l.Group << "," << CsvField(Latin1ToUtf8(l.Title)) << "," << l.State << ","
                   << CsvField(Join(labels(l), "; ")) << "," << CsvField(Join(l.Banks, "; ")) << ","
                   << CsvField(Join(l.Sets, "; ")) << "\n";
    } else {
        // Groups with neither title nor members are left out of the text.
        io.Out << "     Cue  CG    Title            State    Channels\n";
        for (const GroupLine& l : lines) {
            // A group that has members but no title is still printed, and so is a titled group
            // without members.
            if (l.Title.empty() && l.Members.empty()) continue;
            std::ostringstream line;
            line << std::right << std::setw(8) << number(l.Cue) << "  " << std::left << std::setw(5)
                 << ("CG" + std::to_string(l.Group)) << " " << std::setw(16) << Latin1ToUtf8(l.Title) << " "
                 << std::setw(8) << l.State << " " << Join(labels(l), ", ");
            if (!l.Banks.empty()) line << "  banks: " << Join(l.Banks, ", ");
            if (!l.Sets.empty()) line << "  sets: " << Join(l.Sets, ", ");
            std::string text = line.str();
            while (!text.empty() && text.back() == ' ') text.pop_back();
            io.Out << text << "\n";
        }
    }
    return result.Problems.empty() ? ExitOk : ExitFileProblem;
}

void ChannelCommands::Register(CLI::App& app)
{
    // Both subcommands write into the same file_ and json_ fields. Only cg has --csv, and on cg
    // --csv and --json exclude each other.
    channels_ = app.add_subcommand("channels", "the input channels: names, aliases, sets and banks");
    channels_->add_option("FILE", file_, "session file")->required();
    channels_->add_flag("--json", json_, "JSON output");
    cg_ = app.add_subcommand("cg", "the control groups of every cue: titles, channels, banks and sets");
    cg_->add_option("FILE", file_, "session file")->required();
    CLI::Option* csv = cg_->add_flag("--csv", csv_, "comma-separated output (every group of every cue)");
    cg_->add_flag("--json", json_, "JSON output (every group of every cue)")->excludes(csv);
}

bool ChannelCommands::Run(Streams io, int& status) const
{
    if (channels_ && channels_->parsed()) {
        status = ChannelsCommand(file_, json_, io);
        return true;
    }
    if (cg_ && cg_->parsed()) {
        // --json takes precedence over --csv; with neither flag the text table is written.
        status = ControlGroupsCommand(file_,
                                      json_  ? TableFormat::Json
                                      : csv_ ? TableFormat::Csv
                                             : TableFormat::Text,
                                      io);
        return true;
    }
    return false;
}

} // namespace k7::cli
