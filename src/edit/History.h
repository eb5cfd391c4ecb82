// The undo history of the editor: every change the user makes to the show
// becomes one step that can be undone and redone.
//
// The history keeps a copy of the show as it stood after the last step (cue by
// cue, the MIDI list, the input channels, the aliases, the channel sets and the
// MIDI channel names). When a command has run, Commit compares the show with
// that copy and records what differs, before and after, as one step; so every
// edit operation, and any editor that changes the show, is reversible without
// saying how. Steps keep only the parts that changed, and versions of a cue
// share their value and channel lists while those stay the same, so a long
// history of a 1,000-cue show stays small.
//
// Undo and Redo put the recorded state back through the edit layer's
// context: the windows are refreshed, and while mirroring the consoles receive
// the changes that bring them to the same state, in the messages the edit
// operations use (a name as parameter 86, a cue inserted as 81 followed by the
// whole cue, a MIDI entry as 201/202/205, ...).
//
// Edits that arrive from a console are never undone here. Whoever applies a
// received change calls ConsoleEdited afterwards (one call per message, or one
// after a batch); see there for the rule.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "edit/EditContext.h"

namespace k7 {

class EditHistory {
public:
    static constexpr size_t MinSteps = 200;            // kept whatever they cost
    static constexpr size_t MaxSteps = 1000;           // never more
    static constexpr size_t MemoryBudget = 256u << 20; // steps beyond MinSteps are dropped above this

    EditHistory();
    ~EditHistory();
    EditHistory(const EditHistory&) = delete;
    EditHistory& operator=(const EditHistory&) = delete;

    // A show was loaded (or replaced): no steps, and this state is the saved one
    // (unless `saved` is false: a show recovered from a copy differs from its files).
    // The history's copy shares the cues' values with the show (the show's
    // cues keep their bytes; see HistoryCopies.h), hence a show that can change.
    void Reset(Show& show, bool saved = true);

    // A user command has ended: what it changed becomes one step, named after
    // what changed ("Rename Cue 2.50"). Consecutive changes of only the name
    // (or only the notes) of one cue merge into the step before, so typing a
    // name is one step. Returns true when the show had changed. Clears the redo list.
    bool Commit(Show& show);

    // Takes the show as it is now as the base of the next step without recording
    // anything: changes that are not edits (a recall renames channels).
    void Absorb(Show& show);

    // A console changed the show (the received message has been applied). Call it
    // after every received change that goes into the show; it costs one
    // comparison of the show with the history's copy.
    // The rule: the received change is not recorded and cannot be undone here.
    // The redo list is cleared. Every undo step that touched what the console
    // changed (the same cue, the same input channels, aliases, sets or MIDI
    // channel names), and every step older than such a step, is dropped, since
    // undoing it would overwrite the console's change. A change of the cue order
    // (insert, delete, move) drops the steps that changed the order; a change of
    // the MIDI list drops them all. Steps on other cues stay undoable.
    void ConsoleEdited(Show& show);

    // A new step never merges with the one before (a name editor closed).
    void BreakMerge();
    // The next step is one of its own, named `name` ("Merge With ACT1.SES")
    // whatever it changed: a command that changes many parts at once.
    void NameNextStep(std::string name);

    bool CanUndo() const;
    bool CanRedo() const;
    // What the next Undo or Redo changes back ("Delete Cue 2.50"); empty when none.
    std::string UndoText() const;
    std::string RedoText() const;
    // Undo or redo one step. Uncommitted changes are committed first. Returns
    // false when there was nothing to do. Ends with views.SetSessionModified (Modified()).
    bool Undo(EditContext& ctx);
    bool Redo(EditContext& ctx);

    // The show was saved: this state is the saved one.
    void MarkSaved();
    // Whether the show differs from the saved state: the history is not at the
    // saved step, or a change that is not undoable (Absorb, ConsoleEdited) came since.
    bool Modified() const;

    // The cue list as of the last step, for a copy of the show made beside the
    // window: the function puts the cues into a show copied without its cues
    // (with the same MIDI list). It may run on another thread: it reads only
    // copies the history never changes. Taking it costs one pointer per cue.
    std::function<void(Show&)> CommittedCues() const;

    size_t UndoCount() const;
    size_t RedoCount() const;
    // Bytes the steps hold (shared parts counted once per step that holds them).
    size_t MemoryUse() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace k7
