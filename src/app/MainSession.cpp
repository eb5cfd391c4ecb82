// The session lifecycle of the main window: start-up, load, save, save as,
// the save question, the title, and shut-down.
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMdiArea>
#include <QMenu>
#include <QSignalBlocker>
#include <QTreeView>

#include "app/Main.h"
#include "app/UserMessages.h"
#include "edit/CueEdits.h"
#include "grids/CTGrid.h"
#include "grids/ShowText.h"
#include "session/PresetFile.h"
#include "session/SessionFile.h"
#include "show/Show.h"
#include "util/FileIO.h"
#include "util/FileLock.h"

namespace k7 {

namespace {

std::filesystem::path FsPath(const QString& path) { return std::filesystem::path(path.toStdString()); }

// A session file and its preset file are copied whole before Save As rewrites
// the copy; the copy is written crash-safely and a failure ends the command.
void CopySessionFile(const QString& source, const QString& target)
{
    const Bytes bytes = ReadWholeFile(FsPath(source));
    WriteFileAtomic(FsPath(target), bytes);
}

// A save that failed because no file handles were left says so in the user's
// words and names the show; any other failure keeps its own message.
template <class Save>
void SavingShow(const QString& session, Save&& save)
{
    bool noHandles = false;
    try {
        save();
    } catch (const FileError& e) {
        if (!e.NoFileHandles()) throw;
        noHandles = true;
    } catch (const std::system_error& e) {
        if (e.code() != std::errc::too_many_files_open && e.code() != std::errc::too_many_files_open_in_system) throw;
        noHandles = true;
    }
    if (noHandles)
        throw FileError(TMainForm::tr("%1 was not saved: the system has no file handles left")
                            .arg(QFileInfo(session).fileName())
                            .toStdString());
}

// The session file dialog, wide enough for the name, size and date columns.
QString RunFileDialog(QWidget* parent, QFileDialog::AcceptMode mode, const QString& title, const QString& folder,
                      const QString& file)
{
    QFileDialog dialog(parent, title, folder, TMainForm::tr("Session (*.SES *.ses)"));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setViewMode(QFileDialog::Detail);
    if (!file.isEmpty()) dialog.selectFile(file);
    dialog.resize(860, 520);
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) list->header()->resizeSection(0, 360);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                   : QString();
}

// A file that gave no channel layout and no cues while its sections failed is
// no session at all (a text file, a picture): nothing of it is worth opening.
bool ReadAsSession(const Show& show, const LoadResult& result)
{
    if (result.Problems.empty()) return true;
    return !show.Console.Groups.empty() || show.Snapshots.Count() > 0;
}

// Which parts of a file were damaged, in the reader's words; where and how
// (offsets, sizes, section codes) goes to the diagnostic output and `k7rev check`.
QString LoadProblemsText(const LoadResult& result)
{
    for (const std::string& problem : result.Problems) qWarning("%s", problem.c_str());
    QString text;
    for (const std::string& shown : result.Shown) {
        if (!text.isEmpty()) text += QLatin1Char('\n');
        text += QString::fromStdString(shown);
    }
    return text + TMainForm::tr("\nThe rest of the file was read.");
}

bool SetsAreBlank(const ChannelSetTable& sets)
{
    for (int set = 1; set <= 31; ++set)
        if (!sets.Name(set).empty() || sets.Colour(set) != 0) return false;
    return true;
}

bool MidiNamesAreBlank(const MidiChannelNameTable& names)
{
    for (int entry = 1; entry <= 47; ++entry)
        if (!names.Name(entry).empty() || names.ProgramBase(entry) == 0) return false;
    return true;
}

} // namespace

QString TMainForm::ShowsFolder() const
{
    return settings_.ShowsFolder.isEmpty() ? paths_.DefaultShowsFolder : settings_.ShowsFolder;
}

bool TMainForm::SessionCommandsEnabled() const { return viewMenu_->menuAction()->isEnabled(); }

void TMainForm::ApplySettingsToShow(Show& show) const
{
    show.TimecodeDecimal = settings_.TimecodeDecimal;
    show.LiveUpdateFadersOption = settings_.LiveUpdateFadersOption;
    show.AutoScope = settings_.AutoScope;
    show.FaderExclude.reset();
    for (int section : settings_.FaderExclude) show.FaderExclude.set(static_cast<size_t>(section));
}

void TMainForm::ReplaceShow(std::unique_ptr<Show> show)
{
    show_ = std::move(show);
    ApplySettingsToShow(*show_);
    edit_.emplace(EditContext{*show_, views_, *this, *link_});
    ConnectShowHooks(*edit_);
    history_.Reset(*show_);
    commitPending_ = false;
}

void TMainForm::Start(const QString& commandLinePath)
{
    // Work a crashed editor left behind comes before the show the settings name.
    bool loaded = false;
    RunCommand([&] { loaded = OfferRecovery(); });
    if (loaded) return;
    if (!commandLinePath.isEmpty())
        loaded = LoadFile(QFileInfo(commandLinePath).absoluteFilePath());
    else if (!settings_.SessionFilename.isEmpty() && QFileInfo::exists(settings_.SessionFilename))
        loaded = LoadFile(settings_.SessionFilename);
    if (!loaded) NoSession(true);
}

void TMainForm::NoSession(bool flag)
{
    const bool on = !flag;
    for (QAction* a : {save_, saveAs_}) a->setEnabled(on);
    // The link's commands follow the link: the idle pass turns them on again.
    if (flag)
        for (QAction* a : {syncTo_, online_, liveUpdate_}) a->setEnabled(false);
    for (QAction* a : editorActions_) a->setEnabled(on);
    viewMenu_->menuAction()->setEnabled(on);
    controlMenu_->menuAction()->setEnabled(on);
    if (flag) {
        sessionFilename_.clear();
        show_->SessionName.clear();
    }
}

void TMainForm::ChangeCaption()
{
    QString title = tr("K7 Rev Idariv v %1").arg(QString::fromStdString(VersionText())) + QLatin1Char(' ');
    if (!sessionFilename_.isEmpty()) {
        title += QStringLiteral("[") + sessionFilename_ + QStringLiteral("]");
        if (!show_->SessionName.empty()) title += QStringLiteral(" - ") + ShowText(show_->SessionName);
    } else
        title += tr("[no file]");
    if (sessionModified_) title += tr(" (modified)");
    caption_ = title;
    captionModified_ = sessionModified_;
    ShowCaption();
}

QString TMainForm::CaptionText() const
{
    // A maximised child window is named after the caption while it is maximised, and only then.
    const QMdiSubWindow* active = mdi_ ? mdi_->activeSubWindow() : nullptr;
    if (active && active->isMaximized() && !active->windowTitle().isEmpty())
        return caption_ + QStringLiteral(" - [") + active->windowTitle() + QStringLiteral("]");
    return caption_;
}

void TMainForm::ShowCaption()
{
    const QString text = CaptionText();
    if (windowTitle() != text) setWindowTitle(text);
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The child windows write their own title into the caption when they are
    // maximised and put back an old one when they are not: the caption is ours.
    if (event->type() == QEvent::WindowTitleChange && !showingCaption_ && !shutDown_) {
        showingCaption_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                showingCaption_ = false;
                ShowCaption();
            },
            Qt::QueuedConnection);
    }
}

bool TMainForm::LoadFile(const QString& path)
{
    // The file is read into a show of its own first: a file that is missing or
    // is no session leaves the open show, its windows and its title as they are.
    auto show = std::make_unique<Show>();
    show->Hooks.UserMessage = [](const std::string& text) { k7::ShowUserMessage(text); };
    LoadResult result;
    if (!path.isEmpty()) {
        result = LoadSession(*show, FsPath(loadFrom_.isEmpty() ? path : loadFrom_));
        if (!result.Found) return false; // "Cannot find" was shown
        if (!ReadAsSession(*show, result)) {
            ShowError(tr("%1 is not a show file (session)").arg(QFileInfo(path).fileName()));
            return false;
        }
    }

    for (EditorId id : CloseOrder)
        if (tGridForm* form = OpenEditor(id)) form->CloseForReload();
    DropRecoveryCopy(); // the show it belonged to was saved or given up
    ReplaceShow(std::move(show));
    // A readable session with damaged sections opens with what could be read.
    if (!result.Problems.empty()) ShowError(LoadProblemsText(result));
    TakeOpenNote(path);

    if (!path.isEmpty()) {
        sessionFilename_ = path;
        if (SetsAreBlank(show_->ChannelSets)) show_->ChannelSets.SetDefaults();
        if (MidiNamesAreBlank(show_->MidiChannelNames)) show_->MidiChannelNames.SetDefaults();
        const bool hasCues = show_->Snapshots.Count() > 0;
        if (hasCues && !SessionCommandsEnabled()) NoSession(false);
        if (!hasCues && SessionCommandsEnabled()) NoSession(true);
    } else {
        NoSession(true);
    }
    sessionModified_ = false;
    ChangeCaption();

    // The preset file beside it, whatever the letter case of its name on disk.
    const QString companion = PresetPathFor(path);
    if (companion.isEmpty()) {
        RememberFileIdentities();
        history_.Reset(*show_);
        return true;
    }
    if (auto found = FindFileIgnoringCase(FsPath(companion))) {
        presetFilename_ = QString::fromStdString(found->string());
        const LoadResult presets = LoadPresets(*show_, loadPresetsFrom_.isEmpty() ? *found : FsPath(loadPresetsFrom_));
        if (!presets.Problems.empty()) ShowError(LoadProblemsText(presets));
    } else {
        presetFilename_ = companion;
    }
    RememberFileIdentities();
    // Recovered contents differ from the files: not the saved state.
    history_.Reset(*show_, loadFrom_.isEmpty());
    if (!loadFrom_.isEmpty()) sessionModified_ = true;
    if (sessionFilename_.isEmpty()) return true;

    for (EditorId id : ReopenOrder) {
        const auto placement = settings_.Placement(Editor(id).WindowName);
        if (placement && placement->Open != 0 && !OpenEditor(id) && EditorAvailable(id)) OpenAtCurrentCue(id);
    }
    link_->SendSessionName(show_->SessionName);
    return true;
}

bool TMainForm::FileSaved()
{
    if (!sessionModified_) return true;
    const QString question = presetFilename_.isEmpty()
                                 ? tr("Save changes to %1?").arg(sessionFilename_)
                                 : tr("Save changes to %1\r\nand %2?").arg(sessionFilename_, presetFilename_);
    switch (Ask(question.toStdString(), true)) {
    case Answer::Yes:
        // A save that fails (it throws, or reports a missing file) keeps the session.
        FileSave(false);
        return !sessionModified_;
    case Answer::No: return true;
    default: return false;
    }
}

void TMainForm::FileOpen()
{
    if (!FileSaved()) return;
    const QString path =
        ChooseOpenPath ? ChooseOpenPath() : RunFileDialog(this, QFileDialog::AcceptOpen, tr("Open"), ShowsFolder(), {});
    if (path.isEmpty()) return;
    if (link_->Mirroring()) link_->MirroringOff();
    LoadFile(path);
}

void TMainForm::OpenDroppedFile(const QString& path)
{
    if (!FileSaved()) return;
    if (link_->Mirroring()) link_->MirroringOff();
    LoadFile(path);
}

void TMainForm::RememberFileIdentities()
{
    sessionIdentity_.reset();
    presetIdentity_.reset();
    if (!sessionFilename_.isEmpty()) sessionIdentity_ = ReadFileIdentity(ResolveShowFile(FsPath(sessionFilename_)));
    if (!presetFilename_.isEmpty()) presetIdentity_ = ReadFileIdentity(ResolveShowFile(FsPath(presetFilename_)));
}

Answer TMainForm::ReplaceChangedFiles()
{
    auto changed = [](const QString& file, const std::optional<FileIdentity>& known) {
        return !file.isEmpty() && known && ReadFileIdentity(ResolveShowFile(FsPath(file))) != known;
    };
    QString file;
    if (changed(sessionFilename_, sessionIdentity_))
        file = sessionFilename_;
    else if (changed(presetFilename_, presetIdentity_))
        file = presetFilename_;
    if (file.isEmpty()) return Answer::Yes;
    return Ask(
        tr("%1 was changed by another program since it was opened. Replace it with this show?").arg(file).toStdString(),
        true);
}

void TMainForm::TakeOpenNote(const QString& path)
{
    if (!noteFilename_.isEmpty()) ClearOpenNote(ResolveShowFile(FsPath(noteFilename_)));
    noteFilename_ = path;
    if (path.isEmpty()) return;
    const auto file = ResolveShowFile(FsPath(path));
    const auto other = OtherOpener(file);
    WriteOpenNote(file);
    // The process id goes to the diagnostic output, not to the person.
    if (other) {
        qWarning("%s is also open in process %ld", qPrintable(path), *other);
        ShowWarning(tr("%1 is already open in another K7RevIdariv window. Changes saved in one replace the other's.")
                        .arg(QFileInfo(path).fileName())
                        .toStdString());
    }
}

void TMainForm::FileSave(bool fromCommand)
{
    if (sessionFilename_.isEmpty()) {
        FileSaveAs();
        return;
    }
    const std::filesystem::path session = FsPath(sessionFilename_);
    const bool hasPresets = !presetFilename_.isEmpty() && QFileInfo::exists(presetFilename_);
    // A read-only file is not replaced: the show can go to another name instead.
    for (const QString& file : {sessionFilename_, hasPresets ? presetFilename_ : QString()}) {
        if (file.isEmpty() || !FileIsReadOnly(ResolveShowFile(FsPath(file)))) continue;
        if (Ask(tr("%1 is read-only.\r\nSave the show under another name?").arg(file).toStdString(), false) ==
            Answer::Yes)
            FileSaveAs();
        return;
    }
    Answer replace = Answer::Cancel;
    bool saved = true;
    SavingShow(sessionFilename_, [&] {
        // Writers of this show (k7rev, other editors) wait for the lock; what they
        // saved before is found by the identity check.
        FileLock lock(ResolveShowFile(session), LockWait());
        replace = ReplaceChangedFiles();
        // Both files or neither; a missing session file is reported by the save and
        // the session stays modified. The editor never creates a preset file.
        if (replace == Answer::Yes)
            saved = SaveShowFiles(*show_, session, hasPresets ? FsPath(presetFilename_) : std::filesystem::path());
    });
    if (!saved) return;
    if (replace == Answer::No) FileSaveAs(); // with the lock given back: it may save over the same file
    if (replace != Answer::Yes) return;
    RememberFileIdentities();
    ShowSaved();
    if (link_->Mirroring() && fromCommand) {
        // The mirrored consoles store the same show: these files are in common with them.
        link_->SendFileNotice(2, 424, sessionFilename_.toStdString());
        ShowInCommonWithConsole();
    }
}

void TMainForm::FileSaveAs()
{
    // The dialog starts on the session's own name.
    QString chosen = ChooseSavePath
                         ? ChooseSavePath()
                         : RunFileDialog(this, QFileDialog::AcceptSave, tr("Save As"), ShowsFolder(), sessionFilename_);
    if (chosen.isEmpty()) return;
    if (QFileInfo(chosen).suffix().isEmpty()) chosen += QStringLiteral(".SES");
    const QString target = QFileInfo(chosen).absoluteFilePath();
    QString presetTarget = PresetPathFor(target);
    // A session saved under a ".pre" name would be its own preset file and be
    // overwritten by the presets (or overwrite the show's preset file).
    if (presetTarget.compare(target, Qt::CaseInsensitive) == 0) {
        ShowError(tr("A session cannot be saved as a preset file: %1").arg(target));
        return;
    }
    const bool newFiles = target != sessionFilename_;
    bool saved = true;
    SavingShow(target, [&] {
        FileLock lock(ResolveShowFile(FsPath(target)), LockWait());
        if (newFiles) {
            CopySessionFile(sessionFilename_, target);
            if (!presetFilename_.isEmpty() && QFileInfo::exists(presetFilename_))
                CopySessionFile(presetFilename_, presetTarget);
            else
                presetTarget.clear();
        } else {
            presetTarget = QFileInfo::exists(presetFilename_) ? presetFilename_ : QString();
        }
        saved = SaveShowFiles(*show_, FsPath(target),
                              presetTarget.isEmpty() ? std::filesystem::path() : FsPath(presetTarget));
    });
    if (!saved) return;
    // Inside the shows folder the session moves to the new files; elsewhere
    // (a USB stick) the copy is a backup and the session stays where it was.
    const bool switches = PathIsInsideFolder(target, ShowsFolder());
    if (switches) sessionFilename_ = target;
    // The new session's companion name, as a load of it would give, even
    // when no preset file was written: never the old show's preset file.
    if (switches && newFiles) presetFilename_ = PresetPathFor(target);
    // A backup does not bring the session's own files up to date.
    if (switches || target == sessionFilename_) ShowSaved();
    if (switches) {
        RememberFileIdentities();
        if (newFiles) TakeOpenNote(sessionFilename_);
    }
    ChangeCaption();
    if (link_->Mirroring() && switches) link_->SendFileNotice(2, 421, sessionFilename_.toStdString());
}

void TMainForm::SaveSettingsAtExit()
{
    settings_.SessionFilename = sessionFilename_;
    settings_.TimecodeDecimal = show_->TimecodeDecimal;
    settings_.AutoScope = show_->AutoScope;
    // Position of the frame on the screen and the window's size, as they are applied at start-up.
    // A maximised window keeps the size and place it comes back to, and the mark.
    const bool normal = !isMaximized() && !isMinimized();
    const QPoint frameOffset = geometry().topLeft() - pos();
    const QPoint at = normal ? pos() : normalGeometry().topLeft() - frameOffset;
    const QSize size = normal ? this->size() : normalGeometry().size();
    settings_.SetPlacement("MainForm",
                           WindowPlacement{at.x(), at.y(), size.width(), size.height(), 0, isMaximized() ? 1 : 0});
    for (EditorId id : CloseOrder)
        if (tGridForm* form = OpenEditor(id)) form->SaveWindowLayout(true, form->Grid());
    settings_.SaveAll();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (shutDown_) {
        event->accept();
        return;
    }
    try {
        const bool connected = link_->LinkConnected();
        if (!(connected && link_->Closing())) {
            if (!FileSaved()) {
                event->ignore();
                return;
            }
            if (connected) {
                link_->Leave(); // the timer closes the window once the queues are empty
                event->ignore();
                return;
            }
        }
    } catch (const std::exception& e) {
        ShowError(QString::fromStdString(e.what()));
        event->ignore();
        return;
    }
    DropRecoveryCopy(); // saved, or given up by the answer No
    try {
        SaveSettingsAtExit();
    } catch (const std::exception& e) {
        ShowError(QString::fromStdString(e.what())); // settings that cannot be written do not keep the program open
    }
    TakeOpenNote(QString());
    shutDown_ = true;
    timer_.stop();
    event->accept();
}

} // namespace k7
