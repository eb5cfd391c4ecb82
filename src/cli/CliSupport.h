// Shared pieces of the k7rev commands: exit statuses, loading a session for a
// command, finding the cue an argument names, and the edit context the
// command-line tool gives the edit layer.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "edit/EditContext.h"
#include "session/SessionFile.h"
#include "show/Show.h"

namespace k7 {
struct FileHeader;
}

namespace k7::cli {

enum ExitStatus : int {
    ExitOk = 0,
    ExitFileProblem = 1, // the file is missing, damaged, not a session, or could not be saved
    ExitUsage = 2,       // bad arguments, no such cue, or an edit the editor would refuse
};

struct Streams {
    std::ostream& Out;
    std::ostream& Err;
};

// Views of a program without windows: only the modified flag matters.
class QuietViews : public ViewNotifier {
public:
    bool Modified = false;
    void CueChanged(int) override {}
    void RepaintColumnAll(int) override {}
    void RepaintRowAll(int) override {}
    void RefreshOthers(GridHandle, int) override {}
    void CentreRowAll(int) override {}
    void RefreshMIDIGrids(GridHandle, int) override {}
    void RepaintChannelSets() override {}
    void ShowCueInNotes(int) override {}
    void MarkChannelSelectorForRefresh() override {}
    void RedrawChannel(std::uint16_t) override {}
    void RefreshEditorRow(EditorKind, int) override {}
    void RepaintScopeCell(int) override {}
    void LiveUpdateChanged(bool) override {}
    void SetSessionModified(bool on) override { Modified = on; }
};

// Questions are answered Yes only when the user said so on the command line
// (--yes); otherwise they are kept to be printed, and answered No.
class CommandLineUser : public UserInterface {
public:
    explicit CommandLineUser(bool yes) : yes_(yes) {}
    std::vector<std::string> Questions;
    std::vector<std::string> Messages;

    Answer Ask(const std::string& question, bool) override
    {
        Questions.push_back(question);
        return yes_ ? Answer::Yes : Answer::No;
    }
    void ShowUserMessage(const std::string& text) override { Messages.push_back(text); }

private:
    bool yes_;
};

// A text for a plain table: control characters (C0, DEL and C1) written as \t, \r,
// \n or \xNN, so that a name cannot send terminal codes.
std::string EscapeControls(std::string_view text);

// A text as a terminal shows it: "\r\n" becomes a plain line break.
std::string TerminalText(std::string text);

// A directory that names a console or cue list section: the file is a session.
bool IsSessionDirectory(const FileHeader& header);

enum class LoadNeeds {
    Anything,  // read-only reports: show what loaded, report problems
    CleanShow, // edits and re-saving: every section must load, and cues must exist
};

// Loads a session for a command. Problems are written to err. Returns ExitOk,
// or the exit status to end the command with.
int LoadSessionFor(Show& show, const std::filesystem::path& path, LoadNeeds needs, Streams io,
                   LoadResult* result = nullptr);

// The preset file beside a session, or an empty path when there is none.
std::filesystem::path ExistingPresetFile(const std::filesystem::path& sessionPath);

// Loads the preset file beside a session, when there is one. Problems are
// written to err and added to the result.
void LoadCompanionPresets(Show& show, const std::filesystem::path& sessionPath, Streams io, LoadResult& result);

// The show of a read-only command: the session (LoadSessionFor) and the preset
// file beside it. Returns ExitOk, or the exit status to end the command with;
// `result` gets the problems of both files.
int LoadShowFor(Show& show, const std::filesystem::path& path, Streams io, LoadResult& result);

// The cue an argument names: a cue number as shown ("2.50", "12", "3,5") or,
// with byIndex, a 0-based index. Writes a message and returns none when there
// is no such cue (or the number names more than one).
std::optional<int> FindCueArgument(const Show& show, const std::string& arg, bool byIndex, std::ostream& err);
// Cue number text to hundredths; none when it is not a number with at most two decimals.
std::optional<int32_t> ParseCueNumber(const std::string& text);

} // namespace k7::cli
