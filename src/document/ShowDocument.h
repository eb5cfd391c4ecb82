// `ShowDocument`: the open show and what belongs to it rather than to a window:
// its session and preset files (what they were when last loaded or saved, and
// the note beside them that this editor has them open), the modified mark, the
// undo history, the autosave to a recovery copy, and the copies that keep
// unsaved work when a show received from a console takes its place.
//
// It has no widgets. The main window holds one and shows it; the questions
// (save changes? replace the file?) are asked by the window, through the edit
// layer's UserInterface, and the document tells the window what changed
// through DocumentHost.
#pragma once
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "document/AppPaths.h"
#include "document/Recovery.h"
#include "document/ShowCopies.h"
#include "edit/EditContext.h"
#include "edit/History.h"
#include "util/FileIO.h"

namespace k7 {

struct LoadResult;
struct Show;

// What the document needs of the window that shows it.
class DocumentHost {
public:
    virtual ~DocumentHost() = default;
    // An error in the user's words, in a box.
    virtual void ShowError(const QString& text) = 0;
    // Runs work the document starts on its own (a command's undo step, an
    // autosave); an error that escapes it is shown.
    virtual void RunCommand(const std::function<void()>& command) = 0;
    // A show read from `path` (empty: none) is the open show now: the window
    // turns its show commands on or off (off, it calls NoFile).
    virtual void ShowOpened(const QString& path, bool hasCues) = 0;
    // The file names, the show's name or the modified mark changed: the title follows.
    virtual void FilesChanged() = 0;
    // Seconds from a change until the recovery copy is written; 0: never.
    virtual int AutosaveSeconds() const = 0;
};

class ShowDocument : public QObject {
    Q_OBJECT
public:
    // Starts with an empty show and no files. The views, the user and the link
    // are those the edit operations on the show talk to.
    ShowDocument(AppPaths paths, DocumentHost& host, ViewNotifier& views, UserInterface& user, LinkSender& link);
    // Waits until a recovery copy being written is in place.
    ~ShowDocument() override;

    Show& CurrentShow() { return *show_; }
    const Show& CurrentShow() const { return *show_; }
    EditContext& Edit() { return *edit_; }
    EditHistory& History() { return history_; }
    const AppPaths& Paths() const { return paths_; }
    const QString& SessionFilename() const { return sessionFilename_; }
    const QString& PresetFilename() const { return presetFilename_; }
    bool Modified() const { return sessionModified_; }
    // The link the edit operations hand their messages to from now on.
    void SetLink(LinkSender& link);

    // Loading. A file is read into a show of its own first (ReadShow): a file
    // that is missing or is no session (the reason shown) gives none, and the
    // open show stays as it was. Open then makes it the open show: the files'
    // names, their presets, the open note, a new history. False when the show
    // has no file and no preset file to go with it (no windows to reopen).
    std::unique_ptr<Show> ReadShow(const QString& path, LoadResult& result);
    bool Open(std::unique_ptr<Show> show, const QString& path, const LoadResult& result);
    // The open show is no file's any more (`NoSession`): no file name, no show name.
    void NoFile();
    // Loads the show of a recovery copy with the copy's contents (`load` loads
    // the show's file as the window does), modified, and keeps the copy until
    // the show is saved. False when the show was not loaded.
    bool Recover(const RecoveryCopy& copy, const std::function<bool(const QString&)>& load);

    // Saving over the show's own files. A read-only file, or one changed on disk
    // since it was loaded, is asked about: SaveAs when the show is to go to
    // another name instead.
    enum class SaveResult {
        Saved,
        NotSaved,
        SaveAs
    };
    SaveResult Save();
    // Save As `target`: inside `showsFolder` the show moves to the new files,
    // elsewhere (a USB stick) the copy is a backup.
    enum class SaveAsResult {
        NotSaved,
        Backup,
        Moved
    };
    SaveAsResult SaveAs(const QString& target, const QString& showsFolder);
    // The editor closes: no recovery copy, no open note, no more undo steps.
    void Close();

    // The modified mark. Setting it ends the command's undo step at the next
    // pass of the event loop and starts the autosave countdown.
    void SetModified(bool modified);
    // What the commands since the last call changed becomes one undo step.
    void CommitEdits();
    // The same, when an edit since the last step is waiting for it.
    void CommitPending();
    // Undo and redo one step of the show's history.
    void Undo();
    void Redo();

    // Autosave: writes the unsaved show to this editor's recovery copy beside the
    // window (the timer does this `AutosaveSeconds` after a change). False when
    // nothing was due or one is still being written.
    bool Autosave();
    // Waits until a recovery copy being written is in place.
    void WaitForAutosave();
    // A recovery copy is being written.
    bool AutosaveRunning() const { return autosaveRunning_; }
    const std::optional<RecoveryCopy>& Recovery() const { return recovery_; }
    void DropRecoveryCopy();

    // Session transfer: the open show written into a working file before it is
    // sent; the show kept under the names a console gave it.
    void PrepareWorkingFile(bool presets);
    // Before a console's show replaces a modified one: the changes are written
    // to a dated copy in the data folder (see ShowCopies.h).
    void KeepUnsavedWork();
    // Before a received file replaces the working files: changes made to a show
    // open as the working session (one received and kept open) live nowhere else,
    // and are written to a dated copy first, once for each state of them.
    void KeepWorkingSessionWork();
    // A console now holds the open show (Sync To): its saved files are in common with it.
    void ShowInCommonWithConsole();
    SyncedShows Synced() const;
    // Stores the received show (open from its working file) under `session` and
    // `presets`, keeping a copy of what it replaces (of the show's own files too
    // when `keepReplaced`).
    void StoreReceivedShow(const QString& session, const QString& presets, bool keepReplaced);
    // Notice 436: the presets go by `path`.
    void StorePresetsAs(const QString& path);
    // A merge made the open show that of `file` (the show kept under `session`,
    // with presets `presets`), changed and not saved yet; the received show it
    // was is the base of the next merge.
    void MergedInto(const QString& session, const QString& file, const QString& presets);
    // A name for the received show beside `path` that no file has: "NAME (2).SES", ...
    static QString FreeShowName(const QString& path);

private:
    void ReplaceShow(std::unique_ptr<Show> show);
    // What the show's files were when they were loaded or last saved.
    void RememberFileIdentities();
    // Before a save over the show's own files: when one was changed on disk since,
    // asks whether to replace it (No: Save As instead). Yes when nothing changed.
    Answer ReplaceChangedFiles();
    // The open note beside the show: a warning when another editor has it open.
    void TakeOpenNote(const QString& path);
    // The show is in its files now: history saved point, no recovery copy, not modified.
    void ShowSaved();
    void AutosaveFinished(const QString& error);
    // The open show, as it stands, written to a dated "unsaved" copy; the strip names it.
    void KeepUnsavedCopy();
    // Transfers run inside socket events: a failure is told on the message strip,
    // never by a box that would hold up the link.
    void Guarded(const std::function<void()>& work);

    AppPaths paths_;
    DocumentHost& host_;
    ViewNotifier& views_;
    UserInterface& user_;
    LinkSender* link_;
    std::unique_ptr<Show> show_;
    std::optional<EditContext> edit_;

    QString sessionFilename_;
    QString presetFilename_;
    std::optional<FileIdentity> sessionIdentity_, presetIdentity_;
    QString noteFilename_; // the show whose open note is this editor's
    bool sessionModified_ = false;
    bool closed_ = false;

    EditHistory history_;
    bool commitPending_ = false;
    QTimer autosaveTimer_;
    std::thread autosaveThread_;
    bool autosaveRunning_ = false;
    uint64_t changeCount_ = 0;      // SetModified (true) calls
    uint64_t autosavedCount_ = 0;   // changeCount_ when the last copy was taken
    uint64_t workingKeptCount_ = 0; // changeCount_ when the working session's changes were last kept
    std::optional<RecoveryCopy> recovery_;
    // Open reads the show's contents from these files instead (a recovery copy).
    QString loadFrom_, loadPresetsFrom_;
};

} // namespace k7
