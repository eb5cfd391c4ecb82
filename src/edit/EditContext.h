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
};

// One message handed to the link, as recorded by RecordingLink.
struct SentMessage {
    enum class Kind {
        CueValue,
        CueText,
        MIDIEntry
    };
    Kind kind = Kind::CueValue;
    int code = 0;  // 253 for cue parameters, 3400 for MIDI entry names
    int param = 0; // cue parameter number, or the MIDI action
    int index = 0; // cue index or MIDI list index
    std::int32_t value = 0;
    std::string text;

    bool operator==(const SentMessage&) const = default;
};

// A link that keeps every message it is given. It stands in for the console
// link until one is connected, and lets the command-line tool and the tests
// see what mirrored consoles would have been sent.
class RecordingLink : public LinkSender {
public:
    bool mirroring = false;
    std::vector<SentMessage> sent;

    bool Mirroring() const override { return mirroring; }
    void SendCueValue(int code, int param, int cue, std::int32_t value) override
    {
        sent.push_back({SentMessage::Kind::CueValue, code, param, cue, value, {}});
    }
    void SendCueText(int code, int param, int index, const std::string& text) override
    {
        sent.push_back({SentMessage::Kind::CueText, code, param, index, 0, text});
    }
    void SendMIDIEntry(int action, int index) override
    {
        sent.push_back({SentMessage::Kind::MIDIEntry, 0, action, index, 0, {}});
    }
};

// Everything an edit operation works on: the show, and the three ways out.
struct EditContext {
    Show& show;
    ViewNotifier& views;
    UserInterface& user;
    LinkSender& link;
};

} // namespace k7
