#include "cli/EditCommands.h"

#include <cctype>
#include <ostream>

#include "edit/CueEdits.h"
#include "edit/CueParameters.h"
#include "session/DemoShow.h"
#include "session/PresetFile.h"
#include "util/HexText.h"
#include "util/Text8.h"

namespace k7::cli {

namespace fs = std::filesystem;

namespace {

// Edits from the command line count as made in a grid, so that they are the
// ones mirrored consoles would be told about.
const int commandLineGrid = 0;

// The scope, flag and relay parameters a user may switch (the options of the
// cue store and the MIDI link are not scope).
bool IsScopeParameter(int param)
{
    return IsAppliedCueParameter(param) && param != ParamLiveUpdate && param != ParamFurtherOption1 &&
           param != ParamFurtherOption2 && param != ParamLiveUpdateRelative && param != ParamMidiLink;
}

// Notes keep their line breaks as the notes window writes them ("\r\n"), so
// that a console shows the lines typed on the command line.
std::string NotesFromTerminal(const std::string& text)
{
    std::string out;
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\n' && (k == 0 || text[k - 1] != '\r')) out += '\r';
        out += text[k];
    }
    return out;
}

std::optional<bool> ParseOnOff(const std::string& text)
{
    if (text == "on") return true;
    if (text == "off") return false;
    return std::nullopt;
}

std::optional<int> ParseInt(const std::string& text)
{
    size_t used = 0;
    try {
        const int v = std::stoi(text, &used);
        if (used == text.size()) return v;
    } catch (const std::exception&) {}
    return std::nullopt;
}

void PrintMessages(const RecordingLink& link, std::ostream& out)
{
    for (const SentMessage& m : link.sent) {
        switch (m.kind) {
        case SentMessage::Kind::CueValue:
            out << "message: CueParameter " << m.param << " cue " << m.index << " value " << m.value << "\n";
            break;
        case SentMessage::Kind::CueText:
            out << "message: CueParameter " << m.param << " cue " << m.index << " text \"" << m.text << "\"\n";
            break;
        case SentMessage::Kind::MIDIEntry:
            out << "message: MIDIEntryChange " << m.param << " entry " << m.index << "\n";
            break;
        }
    }
}

struct Outcome {
    int status = ExitOk;
    bool changed = false;
};

Outcome Refused(std::ostream& err, const std::string& text)
{
    err << "k7rev: " << text << "\n";
    return {ExitUsage, false};
}

// Runs the edit on the loaded show.
Outcome RunEdit(const EditRequest& rq, EditContext& ctx, CommandLineUser& user, Streams io)
{
    Show& show = ctx.show;
    const auto& a = rq.args;
    const auto cue = [&](size_t k) { return FindCueArgument(show, a[k], rq.byIndex, io.err); };
    const auto unanswered = [&]() -> Outcome {
        for (const std::string& q : user.questions) io.out << TerminalText(q) << "\n";
        io.err << "k7rev: nothing was changed; answer the question with --yes\n";
        return {ExitUsage, false};
    };
    const std::string& c = rq.command;

    if (c == "rename" || c == "notes") {
        const auto i = cue(0);
        if (!i) return {ExitUsage, false};
        if (c == "rename")
            CueRename(ctx, &commandLineGrid, *i, Utf8ToLatin1(a[1]));
        else
            CueSetNotes(ctx, *i, NotesFromTerminal(Utf8ToLatin1(a[1])));
        return {ExitOk, true};
    }
    if (c == "renumber") {
        const auto first = cue(0), last = cue(1);
        if (!first || !last) return {ExitUsage, false};
        if (*last < *first) return Refused(io.err, "the first cue of the range comes after the last");
        if (!CuesRenumber(ctx, *first, *last, true)) return unanswered();
        io.out << "renumbered " << (*last - *first + 1) << " cues\n";
        return {ExitOk, true};
    }
    if (c == "insert") {
        const auto i = cue(0);
        if (!i) return {ExitUsage, false};
        CueInsert(ctx, *i);
        io.out << "inserted cue " << CueNumberText(GetCue(show, *i + 1)->Timing.Number, '.') << " at index " << *i + 1
               << "\n";
        return {ExitOk, true};
    }
    if (c == "delete") {
        const auto i = cue(0);
        if (!i) return {ExitUsage, false};
        if (CueDelete(ctx, *i)) return {ExitOk, true};
        if (!user.messages.empty()) return Refused(io.err, user.messages.front());
        return unanswered();
    }
    if (c == "move") {
        const auto from = cue(0), to = cue(1);
        if (!from || !to) return {ExitUsage, false};
        if (*from == *to) {
            io.out << "the cue is already at that place; nothing was changed\n";
            return {ExitOk, false};
        }
        CueMove(ctx, &commandLineGrid, *from, *to);
        io.out << "moved to index " << *to << " as cue " << CueNumberText(GetCue(show, *to)->Timing.Number, '.')
               << "\n";
        return {ExitOk, true};
    }
    if (c == "relative") {
        const auto i = cue(0);
        const auto on = ParseOnOff(a[1]);
        if (!on) return Refused(io.err, "'" + a[1] + "' is neither on nor off");
        if (!i) return {ExitUsage, false};
        if (GetCue(show, *i)->Relative() == *on) {
            io.out << "the cue is already " << (*on ? "relative" : "absolute") << "; nothing was changed\n";
            return {ExitOk, false};
        }
        CueSetRelative(ctx, *i, *on);
        return {ExitOk, true};
    }
    if (c == "colour") {
        if (!rq.textColour && !rq.backColour) return Refused(io.err, "give --text or --background (or both)");
        std::optional<uint32_t> text, back;
        if (rq.textColour && !(text = ParseColour(*rq.textColour)))
            return Refused(io.err, "'" + *rq.textColour + "' is not a colour (#RRGGBB)");
        if (rq.backColour && !(back = ParseColour(*rq.backColour)))
            return Refused(io.err, "'" + *rq.backColour + "' is not a colour (#RRGGBB)");
        const auto i = cue(0);
        if (!i) return {ExitUsage, false};
        const CueTiming& t = GetCue(show, *i)->Timing;
        CueSetColours(ctx, *i, text.value_or(t.TextColour), back.value_or(t.BackColour));
        return {ExitOk, true};
    }
    if (c == "scope") {
        const auto param = ParseInt(a[1]);
        if (!param || !IsScopeParameter(*param)) return Refused(io.err, "'" + a[1] + "' is not a scope parameter");
        const auto on = ParseOnOff(a[2]);
        if (!on) return Refused(io.err, "'" + a[2] + "' is neither on nor off");
        const auto i = cue(0);
        if (!i) return {ExitUsage, false};
        CueSetFlag(ctx, *i, *param, *on ? 255 : 0);
        return {ExitOk, true};
    }
    return Refused(io.err, "unknown edit " + c);
}

} // namespace

std::optional<uint32_t> ParseColour(const std::string& text)
{
    if (text == "default") return DefaultBackColour;
    if (text.size() == 7 && text[0] == '#') {
        uint32_t rgb = 0;
        if (!ParseHex(text.substr(1), rgb)) return std::nullopt;
        return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
    }
    uint32_t value = 0;
    if (text.size() > 2 && text.size() <= 10 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return ParseHex(text.substr(2), value) ? std::optional<uint32_t>(value) : std::nullopt;
    if (text.empty() || text.size() > 10) return std::nullopt;
    uint64_t n = 0;
    for (char ch : text) {
        if (!std::isdigit(static_cast<unsigned char>(ch))) return std::nullopt;
        n = n * 10 + static_cast<uint64_t>(ch - '0');
    }
    if (n > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<uint32_t>(n);
}

int EditCommand(const EditRequest& rq, Streams io)
{
    Show show;
    if (int status = LoadSessionFor(show, rq.file, LoadNeeds::CleanShow, io)) return status;
    QuietViews views;
    CommandLineUser user(rq.yes);
    RecordingLink link;
    link.mirroring = rq.messages;
    EditContext ctx{show, views, user, link};
    ConnectShowHooks(ctx);

    const Outcome outcome = RunEdit(rq, ctx, user, io);
    if (rq.messages) PrintMessages(link, io.out);
    if (outcome.status != ExitOk || !outcome.changed) return outcome.status;
    if (rq.dryRun) {
        io.out << "dry run: " << rq.file.string() << " was not changed\n";
        return ExitOk;
    }
    try {
        if (!SaveSession(show, ResolveShowFile(rq.file))) {
            for (const std::string& m : user.messages) io.err << "k7rev: " << TerminalText(m) << "\n";
            return ExitFileProblem;
        }
    } catch (const std::exception& e) {
        io.err << "k7rev: " << e.what() << "\n";
        return ExitFileProblem;
    }
    io.out << "saved " << rq.file.string() << "\n";
    return ExitOk;
}

int ResaveCommand(const fs::path& file, Streams io)
{
    Show show;
    if (int status = LoadSessionFor(show, file, LoadNeeds::CleanShow, io)) return status;
    const fs::path session = ResolveShowFile(file);
    const fs::path presets = ExistingPresetFile(file);
    const bool hasPresets = !presets.empty();
    try {
        if (hasPresets) {
            const LoadResult p = LoadPresets(show, presets);
            if (!p.Problems.empty()) {
                for (const std::string& problem : p.Problems) io.err << "problem: " << problem << "\n";
                io.err << "k7rev: the preset file has damaged sections; nothing was changed\n";
                return ExitFileProblem;
            }
        }
        if (!SaveSession(show, session)) return ExitFileProblem;
        io.out << "saved " << session.lexically_normal().string() << "\n";
        if (hasPresets) {
            SavePresets(show, presets);
            io.out << "saved " << presets.lexically_normal().string() << "\n";
        }
    } catch (const std::exception& e) {
        io.err << "k7rev: " << e.what() << "\n";
        return ExitFileProblem;
    }
    return ExitOk;
}

int DemoCommand(const fs::path& folder, Streams io)
{
    try {
        const DemoFiles files = WriteDemoShow(folder);
        io.out << "wrote " << files.Session.string() << "\nwrote " << files.Presets.string() << "\n";
    } catch (const std::exception& e) {
        io.err << "k7rev: " << e.what() << "\n";
        return ExitFileProblem;
    }
    return ExitOk;
}

} // namespace k7::cli
