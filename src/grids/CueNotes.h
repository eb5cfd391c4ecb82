// The cue notes window `CueNotesForm` (class `TCueNotesForm`): the notes of one
// cue at a time, in that cue's colours, following the cue the operator selects
// or fires. It has no grid; one multi-line text field fills it.
//
// Typed notes stay in the text field until they are stored: when the window
// loses activation, when it closes, before another cue is shown, when Escape
// moves on to the next window, and before anything outside the window can act
// on the session (a click elsewhere, a shortcut, closing the main window).
#pragma once
#include <QPlainTextEdit>

#include "grids/GridForm.h"

namespace k7 {

struct CueRecord;
struct Show;

class TCueNotesForm : public tGridForm {
    Q_OBJECT
public:
    TCueNotesForm(EditorHost& host, QAction* action, QWidget* parent = nullptr);
    ~TCueNotesForm() override;

    // `ShowCue`: stores the notes being edited, then shows cue `cue` (an index
    // outside the cue list shows nothing new).
    void ShowCue(int cue) override;
    // `StoreNotes`: writes the text back into the shown cue when the user changed it.
    void StoreNotes();
    // The cue list changed: the window keeps showing its cue as it is now (title,
    // colours, notes not being typed). When its cue was deleted, it shows the cue
    // that took its place (the one before it when it was the last).
    void FollowCue();

    QPlainTextEdit* Notes() const { return notes_; }
    // The cue shown, as its position in the cue list now; -1 when none or deleted.
    int ShownCueIndex() const;

    // Notes as the cue stores them (lines end in CR LF) and as the text field holds them.
    static QString NotesToText(const std::string& notes);
    static std::string TextToNotes(const QString& text);
    // About twelve lines of forty characters of the notes' font.
    QSize DefaultSize() const override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Display(const CueRecord& record, bool loadText);

    QPlainTextEdit* notes_;
    int shownIndex_ = -1;              // where the shown cue stood when last seen
    const CueRecord* shown_ = nullptr; // compared with the cue list, never read unless found there
    const Show* shownShow_ = nullptr;
    QMetaObject::Connection activation_;
};

} // namespace k7
