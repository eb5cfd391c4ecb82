// `TMainForm`: the main window of K7RevIdariv. It holds the open show's
// document (ShowDocument: the show, its files, its history and autosave) and
// shows it; it owns the settings, the console link, the editor windows (as MDI
// children), the message strip and the progress window; it carries the menus
// and the toolbar, the idle handler and the 40 ms timer, and the commands and
// questions of the session lifecycle (open, save, save as, close).
#pragma once
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "app/LinkPort.h"
#include "app/Settings.h"
#include "document/ShowDocument.h"
#include "edit/EditContext.h"
#include "edit/History.h"
#include "grids/EditorRegistry.h"
#include "grids/GridForm.h"
#include "grids/GridViews.h"
#include "grids/MachineControlGrid.h"
#include "link/TimecodeSource.h"

class QAction;
class QMdiArea;
class QMenu;
class QToolBar;
class QWidget;

namespace k7 {

struct Show;
class TMessageForm;
class TProgressForm;

class TMainForm : public QMainWindow, public EditorHost, public UserInterface, public DocumentHost {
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
    // Session transfer (see ShowDocument): the open show written into a working
    // file before it is sent; unsaved work kept before a received show replaces it.
    void PrepareWorkingFile(bool presets) { document_.PrepareWorkingFile(presets); }
    void KeepUnsavedWork() { document_.KeepUnsavedWork(); }
    void KeepWorkingSessionWork() { document_.KeepWorkingSessionWork(); }
    // Notices 421/424: the open show (received from the console `from`, or
    // mirrored with it) is stored in the shows folder under `path`. A file it
    // replaces is kept in the data folder first; when that file holds changes
    // made here since it was last in common with a console, the user is asked
    // (Replace, Keep Both, Cancel) once the link's event is over.
    void StoreSessionAs(const QString& path, const QString& from = {});
    // Notice 436: the presets go by `path`.
    void StorePresetsAs(const QString& path);
    // A console now holds the open show (Sync To): its saved files are in common with it.
    void ShowInCommonWithConsole() { document_.ShowInCommonWithConsole(); }
    enum class ReceivedShowAnswer {
        Replace,
        KeepBoth,
        Merge, // merge the received show with the file's, from the show's base
        Cancel
    };
    // The question about replacing a file with changes, replaceable so that tests can answer it.
    std::function<ReceivedShowAnswer(const QString&)> AskReplaceReceived;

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
    ShowDocument& Document() { return document_; }
    const QString& SessionFilename() const { return document_.SessionFilename(); }
    const QString& PresetFilename() const { return document_.PresetFilename(); }
    bool SessionModified() const { return document_.Modified(); }
    bool SessionCommandsEnabled() const;
    Show& CurrentShowRef() { return document_.CurrentShow(); }
    AppSettings& Settings() { return settings_; }
    const AppPaths& Paths() const { return document_.Paths(); }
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
    void SetSessionModified(bool modified) override { document_.SetModified(modified); }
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

    // DocumentHost
    // Runs a command; an error that escapes it is shown in a message box.
    void RunCommand(const std::function<void()>& command) override;
    void ShowOpened(const QString& path, bool hasCues) override;
    void FilesChanged() override { ChangeCaption(); }
    int AutosaveSeconds() const override { return settings_.AutosaveSeconds; }

    // Undo and redo: "&Undo"/"&Redo" act on an active text field that can,
    // otherwise on the show's history.
    void UndoCommand();
    void RedoCommand();
    EditHistory& History() { return document_.History(); }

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
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    QAction* MakeAction(const QString& name, const QString& text, const QString& statusTip = {},
                        const QString& toolTip = {});
    tGridForm* CreateEditor(EditorId id);
    // Opens an editor; the notes window shows the current cue.
    void OpenAtCurrentCue(EditorId id);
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
    void AnswerPendingStore();
    // Merges the received show (open) with the file `session` from its base;
    // the result becomes that file's show, modified. False when not merged.
    bool MergeReceived(const QString& session, const QString& from);
    QString ReplaceQuestion(const QString& path, const QString& from) const;

    AppSettings settings_;
    std::unique_ptr<LinkPort> link_;
    GridViews views_;
    ShowDocument document_;
    ClockWindows clockViews_{*this};
    CueClock clock_;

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
    // A received show waiting for the answer whether it replaces the file of its name.
    struct PendingStore {
        QString Session; // the name the console gave it
        QString Presets; // the presets' name, when that notice came meanwhile
        QString From;    // the console
    };
    std::optional<PendingStore> pendingStore_;
};

} // namespace k7
