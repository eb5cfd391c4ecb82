/*
 * Implements the k7rev commands that change show files. EditCommand locks the show, loads it, and
 * builds an EditContext from quiet views, a CommandLineUser and a RecordingLink. RunEdit then
 * parses the arguments and calls one edit function. Its Outcome says whether to save at all.
 * Questions from the edit layer go to the CommandLineUser: without --yes they stay unanswered and
 * the edit changes nothing. ResaveCommand rewrites a session together with its preset file.
 * DemoCommand writes the demo show. LockForSaving is also used by the merge command, so every
 * writer of a show waits for the others.
 */
#include "cli/EditCommands.h"

#include <cctype>
#include <ostream>

#include "edit/CueEdits.h"
#include "edit/CueParameters.h"
#include "edit/TimingEdits.h"
#include "report/CueText.h"
#include "session/DemoShow.h"
#include "session/PresetFile.h"
#include "util/FileLock.h"
#include "util/HexText.h"
#include "util/Text8.h"

namespace k7::cli {

namespace fs = std::filesystem;

namespace {

// Edits from the command line count as made in a grid, so that they are the
// ones mirrored consoles would be told about.
const int CommandLineGrid = 0;

// The scope, flag and relay parameters a user may switch (the options of the
// cue store and the MIDI link are not scope).
bool IsScopeParameter(int param)
{
    // Any parameter the cue layer applies counts here, except the cue store options and the MIDI
    // link. The scope command accepts only these numbers.
    return IsAppliedCueParameter(param) && !IsCueStoreOption(param) && param != ParamMidiLink;
}

// Only the exact lowercase words match, so "On" or "1" give none. The step and machine-point
// commands use this to tell a switch from a time.
std::optional<bool> ParseOnOff(const std::string& text)
{
    if (text == "on") return true;
    if (text == "off") return false;
    return std::nullopt;
}

// Also true for the empty string, because find_first_not_of then finds nothing.
bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

// std::stoi skips leading whitespace and counts it as used, so " 12" gives 12. Text left over
// after the number, as in "12 " or "12x", gives none. Empty or out-of-range text makes stoi throw,
// and that also gives none.
std::optional<int> ParseInt(const std::string& text)
{
    size_t used = 0;
    try {
        const int v = std::stoi(text, &used);
        if (used == text.size()) return v;
    } catch (const std::exception&) {}
    return std::nullopt;
}

// Prints what the recording link captured, in the order it was sent. Kinds with no case here print
// nothing.
void PrintMessages(const RecordingLink& link, std::ostream& out)
{
    for (const SentMessage& m : link.Sent) {
        switch (m.Kind) {
        case SentMessage::Kind::CueValue:
            out << "message: CueParameter " << m.Param << " cue " << m.Index << " value " << m.Value << "\n";
            break;
        case SentMessage::Kind::CueText:
            out << "message: CueParameter " << m.Param << " cue " << m.Index << " text \"" << m.Text << "\"\n";
            break;
        case SentMessage::Kind::MIDIEntry:
            out << "message: MIDIEntryChange " << m.Param << " entry " << m.Index << "\n";
            break;
        case SentMessage::Kind::MIDIChannelName: out << "message: MIDIChannelName " << m.Index << "\n"; break;
        default: // channel and alias messages: no edit command makes them
            break;
        }
    }
}

// The exit status and whether the show was changed. EditCommand saves only when Status is ExitOk
// and Changed is true, so an edit that is a no-op leaves the file untouched.
struct Outcome {
    int Status = ExitOk;
    bool Changed = false;
};

// Writes the reason to the error stream and returns a usage failure with nothing changed.
Outcome Refused(std::ostream& err, const std::string& text)
{
    err << "k7rev: " << text << "\n";
    return {ExitUsage, false};
}

// Runs the edit on the loaded show.
Outcome RunEdit(const EditRequest& rq, EditContext& ctx, CommandLineUser& user, Streams io)
{
    Show& show = ctx.TheShow;
    const auto& a = rq.Args;
    // Resolves argument k as a cue number, or as an index with ByIndex, and gives none when it
    // fails. FindCueArgument is handed the error stream, so the callers below return ExitUsage
    // without printing anything more.
    const auto cue = [&](size_t k) { return FindCueArgument(show, a[k], rq.ByIndex, io.Err); };
    // Used when an edit function returns false because a question needed an answer. It prints each
    // question the user object collected, then tells the user to repeat the command with --yes.
    const auto unanswered = [&]() -> Outcome {
        for (const std::string& q : user.Questions) io.Out << TerminalText(q) << "\n";
        io.Err << "k7rev: nothing was changed; answer the question with --yes\n";
        return {ExitUsage, false};
    };
    const std::string& c = rq.Command;

    if (c == "rename" || c == "notes") {
        const auto i = cue(0);
        if (!i) return {ExitUsage, false};
        // The stored text is Latin-1, so the length check below counts bytes after conversion.
        // Notes also pass through StoredNotes first.
        std::string text = c == "rename" ? Utf8ToLatin1(a[1]) : StoredNotes(Utf8ToLatin1(a[1]));
        // Over-long text is cut to MaxTextBytes with a warning, not refused, so the edit still
        // happens.
        if (text.size() > MaxTextBytes) {
            io.Err << "k7rev: warning: the " << (c == "rename" ? "name" : "notes") << " of " << text.size()
                   << " bytes do not fit the cue's field of " << MaxTextBytes << " bytes; the rest was cut\n";
            text.resize(MaxTextBytes);
        }
        // Only the rename passes CommandLineGrid. Per the note at its declaration, that makes the
        // rename one that mirrored consoles are told about.
        if (c == "rename")
            CueRename(ctx, &CommandLineGrid, *i, text);
        else
            CueSetNotes(ctx, *i, text);
        return {ExitOk, true};
    }
    if (c == "renumber") {
        const auto first = cue(0), last = cue(1);
        if (!first || !last) return {ExitUsage, false};
        // Both ends must resolve before their order is checked. The count printed is inclusive:
        // first 3 and last 7 report 5 cues.
        if (*last < *first) return Refused(io.Err, "the first cue of the range comes after the last");
        // CuesRenumber returns false when its question was not answered.
        if (!CuesRenumber(ctx, *first, *last, true)) return unanswered();
        io.Out << "renumbered " << (*last - *first + 1) << " cues\n";
        return {ExitOk, true};
    }
    if (c == "insert") {
        const auto i = cue(0);
        if (!i) return {ExitUsage, false};
        CueInsert(ctx, *i);
        // The report reads the cue at index i + 1, where CueInsert is expected to have placed the
        // new cue.
        io.Out << "inserted cue " << CueNumberText(GetCue(show, *i + 1)->Timing.Number, '.') << " at index " << *i + 1
               << "\n";
        return {ExitOk, true};
    }
    if (c == "delete") {
        const auto i = cue(0);
        if (!i) return {ExitUsage, false};
        // A false result has two causes. If the user object holds a message, the delete was
        // refused and the first message is shown. Otherwise a question went unanswered.
        if (CueDelete(ctx, *i)) return {ExitOk, true};
        if (!user.Messages.empty()) return Refused(io.Err, user.Messages.front());
        return unanswered();
    }
    if (c == "move") {
        const auto from = cue(0), to = cue(1);
        if (!from || !to) return {ExitUsage, false};
        // Returns ExitOk with Changed false, so nothing is saved.
        if (*from == *to) {
            io.Out << "the cue is already at that place; nothing was changed\n";
            return {ExitOk, false};
        }
        CueMove(ctx, &CommandLineGrid, *from, *to);
        // The number is read after the move, from the cue now at the target index.
        io.Out << "moved to index " << *to << " as cue " << CueNumberText(GetCue(show, *to)->Timing.Number, '.')
               << "\n";
        return {ExitOk, true};
    }
    if (c == "relative") {
        const auto i = cue(0);
        // On/off is checked before the cue, so a bad switch is reported even when the cue argument
        // is also wrong.
        const auto on = ParseOnOff(a[1]);
        if (!on) return Refused(io.Err, "'" + a[1] + "' is neither on nor off");
        if (!i) return {ExitUsage, false};
        // Asking for the state the cue already has returns Changed false, so the file is not
        // rewritten.
        if (GetCue(show, *i)->Relative() == *on) {
            io.Out << "the cue is already " << (*on ? "relative" : "absolute") << "; nothing was changed\n";
            return {ExitOk, false};
        }
        CueSetRelative(ctx, *i, *on);
        return {ExitOk, true};
    }
    if (c == "colour") {
        if (!rq.TextColour && !rq.BackColour) return Refused(io.Err, "give --text or --background (or both)");
        std::optional<uint32_t> text, back;
        // Both colours are parsed before the cue is looked up. A bad colour is refused without
        // touching the show.
        if (rq.TextColour && !(text = ParseColour(*rq.TextColour)))
            return Refused(io.Err, "'" + *rq.TextColour + "' is not a colour (#RRGGBB)");
        if (rq.BackColour && !(back = ParseColour(*rq.BackColour)))
            return Refused(io.Err, "'" + *rq.BackColour + "' is not a colour (#RRGGBB)");
        const auto i = cue(0);
        if (!i) return {ExitUsage, false};
        const CueTiming& t = GetCue(show, *i)->Timing;
        // A colour that was not given keeps the cue's current value. For example, --text alone
        // leaves BackColour as stored.
        CueSetColours(ctx, *i, text.value_or(t.TextColour), back.value_or(t.BackColour));
        return {ExitOk, true};
    }
    if (c == "scope") {
        const auto param = ParseInt(a[1]);
        // The parameter must be a whole decimal number that IsScopeParameter accepts.
        if (!param || !IsScopeParameter(*param)) return Refused(io.Err, "'" + a[1] + "' is not a scope parameter");
        const auto on = ParseOnOff(a[2]);
        if (!on) return Refused(io.Err, "'" + a[2] + "' is neither on nor off");
        const auto i = cue(0);
        if (!i) return {ExitUsage, false};
        // The flag is stored as 255 for on and 0 for off.
        CueSetFlag(ctx, *i, *param, *on ? 255 : 0);
        return {ExitOk, true};
    }
    if (c == "crossfade" || c == "step") {
        const auto i = cue(0);
        if (!i) return {ExitUsage, false};
        // Only step accepts on/off, which switches the use of step time. Crossfade always reads
        // its argument as a time.
        const auto on = c == "step" ? ParseOnOff(a[1]) : std::nullopt;
        if (on) {
            CueSetStepTime(ctx, *i, *on);
            return {ExitOk, true};
        }
        const Timecode time = c == "crossfade" ? ReadTypedCrossfade(a[1], show) : ReadTypedTime(a[1], show);
        // The time readers signal invalid text with a negative Timecode.
        if (time < 0) return Refused(io.Err, c == "crossfade" ? InvalidCrossfadeText : InvalidStepDurationText);
        if (c == "crossfade")
            CueSetCrossfade(ctx, *i, time);
        else
            CueSetStepDuration(ctx, *i, time);
        return {ExitOk, true};
    }
    if (c == "play-from" || c == "play-to" || c == "locate-to") {
        // The three commands select entries 0, 1 and 2 of MachinePoints. Each entry carries its
        // own error text.
        const MachinePoint& point = MachinePoints[c == "play-from" ? 0 : c == "play-to" ? 1 : 2];
        const auto i = cue(0);
        if (!i) return {ExitUsage, false};
        // On/off only switches whether the point is used. Any other text is read as the point's
        // time.
        if (const auto on = ParseOnOff(a[1])) {
            CueSetMachinePointUsed(ctx, *i, point, *on);
            return {ExitOk, true};
        }
        const Timecode time = ReadTypedTime(a[1], show);
        if (time < 0) return Refused(io.Err, point.InvalidMessage);
        // Blank text is passed on as a flag, next to the time that was read from it.
        CueSetMachinePoint(ctx, *i, point, time, IsBlank(a[1]));
        return {ExitOk, true};
    }
    return Refused(io.Err, "unknown edit " + c);
}

} // namespace

// The stored value is 0x00BBGGRR, so "#RRGGBB" has its red and blue bytes swapped. For example,
// "#102030" becomes 0x302010. A "0x" number is taken as the stored value, unswapped, with at most
// 8 hex digits. A plain number may have up to 10 decimal digits and is summed in 64 bits, so
// "4294967296" is refused rather than wrapped. Text that is 7 characters long and starts with "#"
// but is not valid hex gives none; it is not tried as a number.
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

bool LockForSaving(const fs::path& file, std::optional<FileLock>& lock, Streams io)
{
    std::error_code ec;
    const fs::path show = ResolveShowFile(file);
    // A failure of fs::exists also lands here, so no lock is taken and loading reports the
    // problem.
    if (!fs::exists(show, ec)) return true;
    try {
        // The lock is built into the caller's optional, so it lasts until the caller returns.
        // FileLock is given LockWait() and reports a failure by throwing.
        lock.emplace(show, LockWait());
    } catch (const std::exception& e) {
        io.Err << "k7rev: " << e.what() << "\n";
        return false;
    }
    return true;
}

int EditCommand(const EditRequest& rq, Streams io)
{
    // Parallel edits of one show run one after the other: each loads what the last saved.
    std::optional<FileLock> lock;
    // A dry run writes nothing, so it takes no lock.
    if (!rq.DryRun && !LockForSaving(rq.File, lock, io)) return ExitFileProblem;
    Show show;
    if (int status = LoadSessionFor(show, rq.File, LoadNeeds::CleanShow, io)) return status;
    QuietViews views;
    CommandLineUser user(rq.Yes);
    RecordingLink link;
    // Mirrored messages are recorded only when --messages asks to print them.
    link.MirroringOn = rq.Messages;
    EditContext ctx{show, views, user, link};
    // The show hooks are connected before RunEdit, so the edit runs with them in place.
    ConnectShowHooks(ctx);

    const Outcome outcome = RunEdit(rq, ctx, user, io);
    // Printed even when the edit failed or changed nothing, so whatever was sent before that point
    // is shown.
    if (rq.Messages) PrintMessages(link, io.Out);
    if (outcome.Status != ExitOk || !outcome.Changed) return outcome.Status;
    if (rq.DryRun) {
        io.Out << "dry run: " << rq.File.string() << " was not changed\n";
        return ExitOk;
    }
    try {
        // When SaveSession returns false, the messages the user object collected are the
        // explanation printed.
        if (!SaveSession(show, ResolveShowFile(rq.File))) {
            for (const std::string& m : user.Messages) io.Err << "k7rev: " << TerminalText(m) << "\n";
            return ExitFileProblem;
        }
    } catch (const std::exception& e) {
        io.Err << "k7rev: " << e.what() << "\n";
        return ExitFileProblem;
    }
    io.Out << "saved " << rq.File.string() << "\n";
    return ExitOk;
}

int ResaveCommand(const fs::path& file, Streams io)
{
    std::optional<FileLock> lock;
    // The lock is taken before loading, so a command waiting on the lock reads what the holder
    // saved.
    if (!LockForSaving(file, lock, io)) return ExitFileProblem;
    Show show;
    if (int status = LoadSessionFor(show, file, LoadNeeds::CleanShow, io)) return status;
    const fs::path session = ResolveShowFile(file);
    const fs::path presets = ExistingPresetFile(file);
    const bool hasPresets = !presets.empty();
    try {
        if (hasPresets) {
            // Presets are loaded into the same show, so the save below writes both from one state.
            const LoadResult p = LoadPresets(show, presets);
            // Damaged preset sections stop the command before anything is written. Rewriting would
            // otherwise replace them.
            if (!p.Problems.empty()) {
                for (const std::string& problem : p.Problems) io.Err << "problem: " << problem << "\n";
                io.Err << "k7rev: the preset file has damaged sections; nothing was changed\n";
                return ExitFileProblem;
            }
        }
        // Both files or neither.
        if (!SaveShowFiles(show, session, presets)) return ExitFileProblem;
        io.Out << "saved " << session.lexically_normal().string() << "\n";
        if (hasPresets) io.Out << "saved " << presets.lexically_normal().string() << "\n";
    } catch (const std::exception& e) {
        io.Err << "k7rev: " << e.what() << "\n";
        return ExitFileProblem;
    }
    return ExitOk;
}

int DemoCommand(const fs::path& folder, Streams io)
{
    try {
        // No lock is taken; the demo files are new files in the folder.
        const DemoFiles files = WriteDemoShow(folder);
        io.Out << "wrote " << files.Session.string() << "\nwrote " << files.Presets.string() << "\n";
    } catch (const std::exception& e) {
        io.Err << "k7rev: " << e.what() << "\n";
        return ExitFileProblem;
    }
    return ExitOk;
}

} // namespace k7::cli
