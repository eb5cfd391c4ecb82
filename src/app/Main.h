// `TMainForm`: the main window of K7RevIdariv. It owns the show, the settings,
// the editor windows (as MDI children), the message strip and the progress
// window; it carries the menus and the toolbar, the idle handler and the 40 ms
// timer, and the session lifecycle (load, modified, save, save as, close).
#pragma once
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "app/AppPaths.h"
#include "app/LinkPort.h"
#include "app/Recovery.h"
#include "app/Settings.h"
#include "app/ShowCopies.h"
#include "edit/EditContext.h"
#include "edit/History.h"
#include "grids/EditorRegistry.h"
#include "grids/GridForm.h"
#include "grids/GridViews.h"
#include "grids/MachineControlGrid.h"
#include "link/TimecodeSource.h"
#include "util/FileIO.h"

class QAction;
class QMdiArea;
class QMenu;
class QToolBar;
class QWidget;

namespace k7 {

struct Show;
class TMessageForm;
class TProgressForm;

class TMainForm : public QMainWindow, public EditorHost, public UserInterface {
    Q_OBJECT
public:
    // Reads the settings and places the window. Nothing is loaded yet.
    explicit TMainForm(AppPaths paths, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Start-up steps after the window exists: loads `commandLinePath` when given,
    // else the session named in the settings when it exists, else no session.
    void Start(const QString& commandLinePath = {});

    // Session lifecycle.
    // Opens a session; false (with the reason shown) leaves the open show as it was.
    bool LoadFile(const QString& path);
    void NoSession(bool flag);
    void ChangeCaption();
    // The caption as it is to read now: the session's title, and the maximised child window's.
    QString CaptionText() const;
    bool FileSaved();
    void FileOpen();
    void FileSave(bool fromCommand);
    void FileSaveAs();
    // Loads a file after the save question, as "&Open..." does (dropped files).
    void OpenDroppedFile(const QString& path);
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
    // Notices 421/424: the open show (received from the console `from`, or
    // mirrored with it) is stored in the shows folder under `path`. A file it
    // replaces is kept in the data folder first; when that file holds changes
    // made here since it was last in common with a console, the user is asked
    // (Replace, Keep Both, Cancel) once the link's event is over.
    void StoreSessionAs(const QString& path, const QString& from = {});
    // Notice 436: the presets go by `path`.
    void StorePresetsAs(const QString& path);
    // A console now holds the open show (Sync To): its saved files are in common with it.
    void ShowInCommonWithConsole();
    SyncedShows Synced() const;
    enum class ReceivedShowAnswer {
        Replace,
        KeepBoth,
        Merge, // merge the received show with the file's, from the show's base
        Cancel
    };
    // The question about replacing a file with changes, replaceable so that tests can answer it.
    std::function<ReceivedShowAnswer(const QString&)> AskReplaceReceived;
    // A name for the received show beside `path` that no file has: "NAME (2).SES", ...
    static QString FreeShowName(const QString& path);

    // Commands of the main window.
    void ToggleEditor(EditorId id);
    // Whether this build has the editor window.
    static bool EditorAvailable(EditorId id);
    void FireSelected();
    // The cue grid whose current row "Fire Selected" fires: the active window's
    // when it is a cue grid, else the cue list's; none when neither is open.
    tCTGrid* SelectedCueGrid() const;
    void FirePrevious();
    void FireNext();
    void ChooseCurrentCueColour();
    // The idle pass: command states, title, link-driven enable states.
    void Idle();
    // One 40 ms timer tick.
    void TimerTick();

    // State.
    const QString& SessionFilename() const { return sessionFilename_; }
    const QString& PresetFilename() const { return presetFilename_; }
    bool SessionModified() const { return sessionModified_; }
    bool SessionCommandsEnabled() const;
    Show& CurrentShowRef() { return *show_; }
    AppSettings& Settings() { return settings_; }
    const AppPaths& Paths() const { return paths_; }
    QString ShowsFolder() const;
    TMessageForm* MessageStrip() const { return strip_; }
    TProgressForm* Progress() const { return progress_; }
    QMdiArea* MdiArea() const { return mdi_; }
    QAction* EditorAction(EditorId id) const { return editorActions_[static_cast<size_t>(id)]; }
    // Menu items and buttons by their object names ("FileSaveItem", ...), for tests.
    QAction* ActionNamed(const QString& name) const;
    LinkPort& Link() { return *link_; }
    // The cue clock and the windows it redraws (the console link steps it too).
    CueClock& Clock() { return clock_; }
    ClockViews& ClockWindowViews() { return clockViews_; }
    void SetLink(std::unique_ptr<LinkPort> link);
    // Starts the console link with the [Link] settings (K7_LINK_* over them);
    // returns why it cannot run, or an empty text.
    QString StartLink();

    // Dialogs, replaceable so that tests can answer them.
    std::function<QString()> ChooseOpenPath;
    std::function<QString()> ChooseSavePath;
    std::function<std::optional<uint32_t>(uint32_t)> ChooseColour;

    // EditorHost
    Show* CurrentShow() override;
    EditContext* Edit() override;
    GridViews& Views() override { return views_; }
    UserInterface& User() override { return *this; }
    uint32_t CurrentCueColour() const override { return settings_.CurrentCueColour; }
    std::optional<WindowPlacement> Placement(std::string_view key) const override;
    void SetPlacement(std::string_view key, const WindowPlacement& p) override;
    QString ColumnWidths(std::string_view key) const override;
    void SetColumnWidths(std::string_view key, const QString& text) override;
    // Also ends the command's undo step (at the next pass of the event loop) and
    // starts the autosave countdown.
    void SetSessionModified(bool modified) override;
    void LiveUpdateChanged(bool on) override;
    tGridForm* OpenEditor(EditorId id) const override;
    tGridForm* ShowEditor(EditorId id) override;
    void EditorClosed(tGridForm* form) override;
    void ShowError(const QString& text) override;
    QRect EditorArea() const override;

    // UserInterface
    Answer Ask(const std::string& question, bool withCancel) override;
    void ShowUserMessage(const std::string& text) override;
    void ShowWarning(const std::string& text) override;
    // While the link handles an event: `box` is opened after it; true then.
    bool BoxLater(const std::function<void()>& box);

    // Runs a command; an error that escapes it is shown in a message box.
    void RunCommand(const std::function<void()>& command);

    // Undo and redo: "&Undo"/"&Redo" act on an active text field that can,
    // otherwise on the show's history.
    void UndoCommand();
    void RedoCommand();
    // What the commands since the last call changed becomes one undo step.
    void CommitEdits();
    EditHistory& History() { return history_; }

    // Autosave: writes the unsaved show to this editor's recovery copy beside the
    // window (the timer does this `AutosaveSeconds` after a change). False when
    // nothing was due or one is still being written.
    bool Autosave();
    // Waits until a recovery copy being written is in place.
    void WaitForAutosave();
    // A recovery copy is being written.
    bool AutosaveRunning() const { return autosaveRunning_; }
    const std::optional<RecoveryCopy>& Recovery() const { return recovery_; }
    // At start: offers the recovery copies of editors that ended without saving.
    // True when one was recovered (and is now the open, modified show).
    bool OfferRecovery();
    enum class RecoveryAnswer {
        Recover,
        Discard,
        Later
    };
    // The recovery question, replaceable so that tests can answer it.
    std::function<RecoveryAnswer(const QString&)> AskRecovery;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // A session file dragged over any part of the window (a text field too) is for the window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The open show, as it stands, written to a dated "unsaved" copy; the strip names it.
    void KeepUnsavedCopy();
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    QAction* MakeAction(const QString& name, const QString& text, const QString& statusTip = {},
                        const QString& toolTip = {});
    tGridForm* CreateEditor(EditorId id);
    // Opens an editor; the notes window shows the current cue.
    void OpenAtCurrentCue(EditorId id);
    void ReplaceShow(std::unique_ptr<Show> show);
    // What the show's files were when they were loaded or last saved.
    void RememberFileIdentities();
    // Before a save over the show's own files: when one was changed on disk since,
    // asks whether to replace it (No: Save As instead). Yes when nothing changed.
    Answer ReplaceChangedFiles();
    // The open note beside the show: a warning when another editor has it open.
    void TakeOpenNote(const QString& path);
    void ApplySettingsToShow(Show& show) const;
    void SaveSettingsAtExit();
    void UpdateWindowMenu();
    void ShowCaption();
    void ArrangeIcons();
    // "&Tile": the windows side by side in rows, all of them inside the area.
    void TileWindows();
    QWidget* ActiveTextEditor() const;
    void EditCommand(int which);
    void MirroringCommand(bool wanted);
    void LiveUpdateCommand();
    void FireCue(int index);
    void UpdateUndoItems(QWidget* editor, bool editorCanUndo);
    // The show is in its files now: history saved point, no recovery copy, not modified.
    void ShowSaved();
    void DropRecoveryCopy();
    void AutosaveFinished(const QString& error);
    // Stores the received show (open from `sessionFilename_`) under `session` and
    // `presets`, keeping a copy of what it replaces (of the show's own files too
    // when `keepReplaced`).
    void StoreReceivedShow(const QString& session, const QString& presets, bool keepReplaced);
    void AnswerPendingStore();
    // Merges the received show (open) with the file `session` from its base;
    // the result becomes that file's show, modified. False when not merged.
    bool MergeReceived(const QString& session, const QString& from);
    QString ReplaceQuestion(const QString& path, const QString& from) const;

    AppPaths paths_;
    AppSettings settings_;
    std::unique_ptr<Show> show_;
    std::unique_ptr<LinkPort> link_;
    GridViews views_;
    std::optional<EditContext> edit_;
    ClockWindows clockViews_{*this};
    CueClock clock_;

    QString sessionFilename_;
    QString presetFilename_;
    std::optional<FileIdentity> sessionIdentity_, presetIdentity_;
    QString noteFilename_; // the show whose open note is this editor's
    bool sessionModified_ = false;
    bool captionModified_ = false;
    QString caption_ = QStringLiteral("K7 Rev Idariv");
    bool showingCaption_ = false; // a caption check is queued
    bool settingsExisted_ = false;
    int tickCounter_ = 0;
    bool shutDown_ = false;

    QMdiArea* mdi_ = nullptr;
    TMessageForm* strip_ = nullptr;
    TProgressForm* progress_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QMenu* editMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QMenu* controlMenu_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    QAction *syncFrom_ = nullptr, *open_ = nullptr, *save_ = nullptr, *saveAs_ = nullptr, *syncTo_ = nullptr,
            *exit_ = nullptr;
    QAction *undo_ = nullptr, *cut_ = nullptr, *copy_ = nullptr, *paste_ = nullptr;
    QAction* cueColour_ = nullptr;
    QAction *fireSelected_ = nullptr, *firePrevious_ = nullptr, *fireNext_ = nullptr;
    QAction *online_ = nullptr, *liveUpdate_ = nullptr, *autoScope_ = nullptr;
    QAction *tile_ = nullptr, *cascade_ = nullptr, *arrange_ = nullptr;
    std::array<QAction*, EditorCount> editorActions_{};
    std::array<QPointer<tGridForm>, EditorCount> editors_{};
    QTimer timer_;

    QAction* redo_ = nullptr;
    EditHistory history_;
    bool commitPending_ = false;
    QTimer autosaveTimer_;
    std::thread autosaveThread_;
    bool autosaveRunning_ = false;
    uint64_t changeCount_ = 0;      // SetSessionModified (true) calls
    uint64_t autosavedCount_ = 0;   // changeCount_ when the last copy was taken
    uint64_t workingKeptCount_ = 0; // changeCount_ when the working session's changes were last kept
    std::optional<RecoveryCopy> recovery_;
    // A received show waiting for the answer whether it replaces the file of its name.
    struct PendingStore {
        QString Session; // the name the console gave it
        QString Presets; // the presets' name, when that notice came meanwhile
        QString From;    // the console
    };
    std::optional<PendingStore> pendingStore_;
    // LoadFile reads the show's contents from these files instead (a recovery copy).
    QString loadFrom_, loadPresetsFrom_;
};

} // namespace k7
