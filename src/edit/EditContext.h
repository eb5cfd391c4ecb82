// The edit layer's view of the rest of the program: the windows it must keep up
// to date, the user it may ask or tell, and the link it hands changes to.
//
// Edit operations change the show, then tell the views, then (while mirroring)
// tell the consoles, always in that order. The Qt windows implement the
// interfaces below; the command-line tool and the tests implement them with
// plain recorders. None of these interfaces owns show data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "edit/ProtocolNumbers.h"
#include "show/CueChannels.h"
#include "show/Layout.h"

namespace k7 {

struct Show;

// Identifies the grid that started an edit, so that it is not refreshed twice.
// Editors pass their own grid object's address; nullptr means "no grid".
using GridHandle = const void*;

// Editor windows that the edit layer may address one row of.
enum class EditorKind {
    CueList,
    MachineControl
};

// Stands for the shared grid lists `CueGrids` and `MIDIGrids`, `RepaintList`,
// and the few single windows that follow cue edits. Rows are grid rows: row r
// shows cue r - 1, and row 0 is the header.
//
// The edit layer sets the session's modified flag itself (SetSessionModified)
// wherever one of these grid-list operations would; implementations only redraw.
class ViewNotifier {
public:
    virtual ~ViewNotifier() = default;

    // `CueGrids`
    // Redraw every grid; when `cue` is the current cue, an open notes window shows it.
    virtual void CueChanged(int cue) = 0;
    // Redraw one column in every cue-row grid (column 0: cue numbers and the "R" marker).
    virtual void RepaintColumnAll(int column) = 0;
    // Redraw one row in every cue-row grid.
    virtual void RepaintRowAll(int row) = 0;
    // Refill `row` in every cue-row grid except `except`; row 0 rebuilds them all,
    // keeping each grid's current cell and scroll position (clamped).
    virtual void RefreshOthers(GridHandle except, int row) = 0;
    // Scroll every cue-row grid so that `row` is in the middle.
    virtual void CentreRowAll(int row) = 0;

    // `MIDIGrids`: as RefreshOthers, over the grids that show MIDI data per cue.
    virtual void RefreshMIDIGrids(GridHandle except, int row) = 0;

    // `RepaintList`: redraw the channel grid and the channel selector's set grid.
    virtual void RepaintChannelSets() = 0;

    // Single windows.
    // An open cue notes window shows cue `cue` (after a fire or a selection).
    virtual void ShowCueInNotes(int cue) = 0;
    // The channel selector, when open, is rebuilt at the next timer pass.
    virtual void MarkChannelSelectorForRefresh() = 0;
    // The channel editor redraws the row of one channel (a name changed).
    virtual void RedrawChannel(std::uint16_t channelId) = 0;
    // One row of one editor window, when that window is open.
    virtual void RefreshEditorRow(EditorKind editor, int row) = 0;
    // The cue list's scope cell (its last column) of one row, when the window is open.
    virtual void RepaintScopeCell(int row) = 0;
    // `LiveUpdate` changed: the menu item's check mark and the tool button follow.
    virtual void LiveUpdateChanged(bool on) = 0;

    // `SessionModified`.
    virtual void SetSessionModified(bool modified) = 0;

    // An undo or redo put parts of the show back as they were: every open window
    // refills from the show. The windows implement more than these defaults
    // (the channel, set and MIDI channel editors, the notes window).
    virtual void ShowRestored()
    {
        RefreshOthers(nullptr, 0);
        RefreshMIDIGrids(nullptr, 0);
        RepaintChannelSets();
        MarkChannelSelectorForRefresh();
    }
};

// Answers to a modal question.
enum class Answer {
    Yes,
    No,
    Cancel
};

// Questions and notices to the user.
class UserInterface {
public:
    virtual ~UserInterface() = default;
    // A modal question with the buttons Yes and No (and Cancel when `withCancel`).
    // The text is given exactly as it is to be shown (line breaks as "\r\n").
    virtual Answer Ask(const std::string& question, bool withCancel) = 0;
    // `ShowUserMessage`: a notice that needs no answer.
    virtual void ShowUserMessage(const std::string& text) = 0;
    // A warning in a modal box that the user closes before work goes on. Where
    // no box can be shown it becomes a notice.
    virtual void ShowWarning(const std::string& text) { ShowUserMessage(text); }
};

// What the edit layer hands to the console link. Every Send goes to the
// mirrored connections only; callers check Mirroring() first, as the link
// would drop them otherwise anyway.
class LinkSender {
public:
    virtual ~LinkSender() = default;
    // `Mirroring`: at least one connection is mirrored.
    virtual bool Mirroring() const = 0;
    // `SendCueValue` (code, param, cue, value): a `CueParameter` with a 32-bit value.
    virtual void SendCueValue(int code, int param, int cue, std::int32_t value) = 0;
    // `SendCueText` (code, param, index, text): a `CueParameter` with a text.
    virtual void SendCueText(int code, int param, int index, const std::string& text) = 0;
    // `SendMIDIEntry` (action, index): insert 201, replace 202, rename 203, delete 205.
    virtual void SendMIDIEntry(int action, int index) = 0;
    // `SendMIDIChannelName` (n): entry n (1..48) of the MIDI channel names.
    virtual void SendMIDIChannelName(int /*n*/) {}

    // Channel and alias changes, and the channel records of cues. A link that
    // does not carry them leaves them out.
    // `SendPresetChange` (action, library, index, channel): 200 added, 203 deleted.
    virtual void SendPresetChange(int /*action*/, int /*library*/, int /*index*/, ChannelId /*channel*/) {}
    // `SendChannelName` (entry): the channel's current name.
    virtual void SendChannelName(const ChannelEntry& /*entry*/) {}
    // `SendCueChannelFlag` (cue, key, value): one value of a cue set by a channel edit.
    virtual void SendCueChannelFlag(int /*cue*/, ParameterKey /*key*/, int /*value*/) {}
    // `SendCueChannelEntry` (cue, record): a cue's whole channel record.
    virtual void SendCueChannelEntry(int /*cue*/, const CueChannelRecord& /*record*/) {}

    // The answer to a console's request for a cue (cue parameters 160, 161, 165):
    // a `CueChannelData` message of id 1 naming the cue, to that console only.
    virtual void SendCueRequestAnswer(int /*connection*/, int /*cue*/) {}
    // A line for the link's diagnostic log (a received message that was ignored).
    virtual void LogLine(const std::string& /*line*/) {}
    // `CueChannelData` id 0: the whole of cue `cue` as the show holds it now (an
    // undo brings back a deleted cue, or changes more of a cue than a parameter says).
    virtual void SendWholeCue(int /*cue*/) {}
};

// One message handed to the link, as recorded by RecordingLink.
struct SentMessage {
    enum class Kind {
        CueValue,
        CueText,
        MIDIEntry,
        MIDIChannelName,
        PresetChange,
        ChannelName,
        CueChannelFlag,
        CueChannelEntry,
        CueRequestAnswer,
        WholeCue
    };
    Kind Kind = Kind::CueValue;
    int Code = 0;           // 253 for cue parameters, 3400 for MIDI entry names; the preset library;
                            // CueRequestAnswer: the connection
    int Param = 0;          // cue parameter number, the MIDI or preset action; CueChannelFlag: the key
    int Index = 0;          // cue index, MIDI list or preset index
    std::int32_t Value = 0; // ChannelName, PresetChange, CueChannelEntry: the ChannelId
    std::string Text;       // a record's bytes for CueChannelEntry

    bool operator==(const SentMessage&) const = default;
};

// A link that keeps every message it is given. It stands in for the console
// link until one is connected, and lets the command-line tool and the tests
// see what mirrored consoles would have been sent.
class RecordingLink : public LinkSender {
public:
    bool MirroringOn = false;
    std::vector<SentMessage> Sent;
    std::vector<std::string> Logged;

    bool Mirroring() const override { return MirroringOn; }
    void SendCueValue(int code, int param, int cue, std::int32_t value) override
    {
        Sent.push_back({SentMessage::Kind::CueValue, code, param, cue, value, {}});
    }
    void SendCueText(int code, int param, int index, const std::string& text) override
    {
        Sent.push_back({SentMessage::Kind::CueText, code, param, index, 0, text});
    }
    void SendMIDIEntry(int action, int index) override
    {
        Sent.push_back({SentMessage::Kind::MIDIEntry, 0, action, index, 0, {}});
    }
    void SendMIDIChannelName(int n) override
    {
        Sent.push_back({SentMessage::Kind::MIDIChannelName, MidiChannelNameCode, 0, n, 0, {}});
    }
    void SendPresetChange(int action, int library, int index, ChannelId channel) override
    {
        Sent.push_back({SentMessage::Kind::PresetChange, library, action, index, channel, {}});
    }
    void SendChannelName(const ChannelEntry& entry) override
    {
        Sent.push_back({SentMessage::Kind::ChannelName, 0, 0, 0, entry.Id(), entry.Record.Name()});
    }
    void SendCueChannelFlag(int cue, ParameterKey key, int value) override
    {
        Sent.push_back({SentMessage::Kind::CueChannelFlag, 0, static_cast<int>(key), cue, value, {}});
    }
    void SendCueChannelEntry(int cue, const CueChannelRecord& record) override
    {
        Sent.push_back({SentMessage::Kind::CueChannelEntry, 0, 0, cue, record.Id(),
                        std::string(record.Data.begin(), record.Data.end())});
    }
    void SendCueRequestAnswer(int connection, int cue) override
    {
        Sent.push_back({SentMessage::Kind::CueRequestAnswer, connection, 0, cue, 0, {}});
    }
    void LogLine(const std::string& line) override { Logged.push_back(line); }
    void SendWholeCue(int cue) override { Sent.push_back({SentMessage::Kind::WholeCue, 0, 0, cue, 0, {}}); }
};

// Everything an edit operation works on: the show, and the three ways out.
struct EditContext {
    Show& TheShow;
    ViewNotifier& Views;
    UserInterface& User;
    LinkSender& Link;
};

} // namespace k7
