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

std::vector<int> SetsOf(uint32_t mask)
{
    std::vector<int> sets;
    for (int s = 1; s <= ChannelSetTable::Count; ++s)
        if (mask & (1u << (s - 1))) sets.push_back(s);
    return sets;
}

// One member of a control group in a cue.
struct Member {
    ChannelId id;
    std::string name; // its name in the cue
    std::string Label() const
    {
        const std::string number = ChannelType(id) == InputChannelType
                                       ? std::to_string(ChannelNumber(id))
                                       : std::to_string(ChannelType(id)) + "." + std::to_string(ChannelNumber(id));
        return name.empty() ? number : number + " " + Latin1ToUtf8(name);
    }
};

struct GroupLine {
    int cue = 0, group = 0;
    std::string title, state;
    std::vector<Member> members;
    std::vector<std::string> banks, sets;
};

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
    for (int i = 0; i < show.Snapshots.Count(); ++i) {
        const CueRecord& cue = *GetCue(show, i);
        for (int g = 1; g <= ControlGroupColumns; ++g) {
            const CueChannelRecord* record = ControlGroupRecord(show, i, g);
            if (!record) continue;
            GroupLine l;
            l.cue = i;
            l.group = g;
            l.title = record->Name();
            l.state = StateName(show, i, g);
            const uint32_t bit = 1u << (g - 1);
            for (const CueChannelRecord& r : cue.Channels)
                if (r.ControlGroups() & bit) l.members.push_back({r.Id(), r.Name()});
            auto member = [&](ChannelId id) {
                for (const Member& m : l.members)
                    if (m.id == id) return true;
                return false;
            };
            for (size_t b = 0; b + 8 <= inputs.size(); b += 8) {
                bool all = true;
                for (size_t k = b; k < b + 8; ++k) all = all && member(inputs[k]->Id());
                if (all) l.banks.push_back(Latin1ToUtf8(show.BankNames.Name(static_cast<int>(b / 8))));
            }
            for (int s = 1; s <= ChannelSetTable::Count; ++s)
                if (show.ChannelSets.Name(s) == l.title && !l.title.empty())
                    l.sets.push_back(std::to_string(s) + " " + Latin1ToUtf8(l.title));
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
    if (int status = LoadSessionFor(show, file, LoadNeeds::Anything, io, &result)) return status;
    LoadCompanionPresets(show, file, io, result);
    const std::vector<const ChannelEntry*> inputs = InputChannels(std::as_const(show));
    const tPresets* aliases = PresetLibrary(show, AliasLibrary);
    json out = json::array();
    for (size_t k = 0; k < inputs.size(); ++k) {
        const ChannelEntry& e = *inputs[k];
        const int number = static_cast<int>(k) + 1;
        const std::string name = e.Record.Name();
        json aliasList = json::array();
        bool currentNameAlias = false;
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
        io.out << JsonDump(out) << "\n";
    } else {
        io.out << " Ch  Name                             Bank      Sets      Aliases\n";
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
            io.out << text << "\n";
        }
    }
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
        for (const Member& m : l.members) out.push_back(m.Label());
        return out;
    };
    if (format == TableFormat::Json) {
        json out = json::array();
        int cue = -1;
        for (const GroupLine& l : lines) {
            if (l.cue != cue) {
                cue = l.cue;
                out.push_back({{"index", cue},
                               {"number", number(cue)},
                               {"name", JsonText(GetCue(show, cue)->Name)},
                               {"groups", json::array()}});
            }
            json members = json::array();
            for (const Member& m : l.members)
                members.push_back(
                    {{"type", ChannelType(m.id)}, {"number", ChannelNumber(m.id)}, {"name", JsonText(m.name)}});
            out.back()["groups"].push_back({{"group", l.group},
                                            {"title", JsonText(l.title)},
                                            {"state", l.state},
                                            {"channels", members},
                                            {"banks", l.banks},
                                            {"sets", l.sets}});
        }
        io.out << JsonDump(out) << "\n";
    } else if (format == TableFormat::Csv) {
        io.out << "index,number,cue,group,title,state,channels,banks,sets\n";
        for (const GroupLine& l : lines)
            io.out << l.cue << "," << number(l.cue) << "," << CsvField(Latin1ToUtf8(GetCue(show, l.cue)->Name)) << ","
                   << l.group << "," << CsvField(Latin1ToUtf8(l.title)) << "," << l.state << ","
                   << CsvField(Join(labels(l), "; ")) << "," << CsvField(Join(l.banks, "; ")) << ","
                   << CsvField(Join(l.sets, "; ")) << "\n";
    } else {
        // Groups with neither title nor members are left out of the text.
        io.out << "     Cue  CG    Title            State    Channels\n";
        for (const GroupLine& l : lines) {
            if (l.title.empty() && l.members.empty()) continue;
            std::ostringstream line;
            line << std::right << std::setw(8) << number(l.cue) << "  " << std::left << std::setw(5)
                 << ("CG" + std::to_string(l.group)) << " " << std::setw(16) << Latin1ToUtf8(l.title) << " "
                 << std::setw(8) << l.state << " " << Join(labels(l), ", ");
            if (!l.banks.empty()) line << "  banks: " << Join(l.banks, ", ");
            if (!l.sets.empty()) line << "  sets: " << Join(l.sets, ", ");
            std::string text = line.str();
            while (!text.empty() && text.back() == ' ') text.pop_back();
            io.out << text << "\n";
        }
    }
    return result.Problems.empty() ? ExitOk : ExitFileProblem;
}

void ChannelCommands::Register(CLI::App& app)
{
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
