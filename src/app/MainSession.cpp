// The session lifecycle of the main window: start-up, load, save, save as,
// the save question, the title, and shut-down.
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QSignalBlocker>

#include "app/Main.h"
#include "app/UserMessages.h"
#include "edit/CueEdits.h"
#include "grids/CTGrid.h"
#include "grids/ShowText.h"
#include "session/PresetFile.h"
#include "session/SessionFile.h"
#include "show/Show.h"
#include "util/FileIO.h"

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
    return settings_.showsFolder.isEmpty() ? paths_.defaultShowsFolder : settings_.showsFolder;
}

bool TMainForm::SessionCommandsEnabled() const { return viewMenu_->menuAction()->isEnabled(); }

void TMainForm::ApplySettingsToShow(Show& show) const
{
    show.TimecodeDecimal = settings_.timecodeDecimal;
    show.LiveUpdateFadersOption = settings_.liveUpdateFadersOption;
    show.AutoScope = settings_.autoScope;
    show.FaderExclude.reset();
    for (int section : settings_.faderExclude) show.FaderExclude.set(static_cast<size_t>(section));
}

void TMainForm::ReplaceShow(std::unique_ptr<Show> show)
{
    show_ = std::move(show);
    ApplySettingsToShow(*show_);
    edit_.emplace(EditContext{*show_, views_, *this, *link_});
    ConnectShowHooks(*edit_);
}

void TMainForm::Start(const QString& commandLinePath)
{
    if (!commandLinePath.isEmpty()) {
        LoadFile(QFileInfo(commandLinePath).absoluteFilePath());
    } else if (!settings_.sessionFilename.isEmpty() && QFileInfo::exists(settings_.sessionFilename)) {
        LoadFile(settings_.sessionFilename);
    } else {
        NoSession(true);
    }
}

void TMainForm::NoSession(bool flag)
{
    const bool on = !flag;
    for (QAction* a : {save_, saveAs_, syncTo_, online_, liveUpdate_}) a->setEnabled(on);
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
    QString title = QStringLiteral("K7 Rev Idariv v ") + QString::fromStdString(VersionText()) + QStringLiteral(" ");
    if (!sessionFilename_.isEmpty())
        title += QStringLiteral("[") + sessionFilename_ + QStringLiteral("] - ") + ShowText(show_->SessionName);
    else
        title += QStringLiteral("[no file]");
    if (sessionModified_) title += QStringLiteral(" (modified)");
    setWindowTitle(title);
    captionModified_ = sessionModified_;
}

void TMainForm::LoadFile(const QString& path)
{
    for (EditorId id : CloseOrder)
        if (tGridForm* form = OpenEditor(id)) form->CloseForReload();

    auto show = std::make_unique<Show>();
    show->Hooks.UserMessage = [](const std::string& text) { k7::ShowUserMessage(text); };
    LoadResult result;
    if (!path.isEmpty()) result = LoadSession(*show, FsPath(path));
    ReplaceShow(std::move(show));
    if (!result.Problems.empty()) ShowError(QString::fromStdString(result.Text()));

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
    if (companion.isEmpty()) return;
    if (auto found = FindFileIgnoringCase(FsPath(companion))) {
        presetFilename_ = QString::fromStdString(found->string());
        const LoadResult presets = LoadPresets(*show_, *found);
        if (!presets.Problems.empty()) ShowError(QString::fromStdString(presets.Text()));
    } else {
        presetFilename_ = companion;
    }
    if (sessionFilename_.isEmpty()) return;

    for (EditorId id : ReopenOrder) {
        const auto placement = settings_.placement(Editor(id).windowName);
        if (placement && placement->open != 0 && !OpenEditor(id) && EditorAvailable(id)) OpenAtCurrentCue(id);
    }
    link_->SendSessionName(show_->SessionName);
}

bool TMainForm::FileSaved()
{
    if (!sessionModified_) return true;
    std::string question = "Save changes to " + sessionFilename_.toStdString();
    if (!presetFilename_.isEmpty()) question += "\r\nand " + presetFilename_.toStdString();
    question += "?";
    switch (Ask(question, true)) {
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
    const QString path = ChooseOpenPath ? ChooseOpenPath()
                                        : QFileDialog::getOpenFileName(this, QStringLiteral("Open"), ShowsFolder(),
                                                                       QStringLiteral("Session (*.SES *.ses)"));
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

void TMainForm::FileSave(bool fromCommand)
{
    if (sessionFilename_.isEmpty()) {
        FileSaveAs();
        return;
    }
    // A missing session file is reported by SaveSession; the session stays modified.
    if (!SaveSession(*show_, FsPath(sessionFilename_))) return;
    // The editor never creates a preset file: one that is not there is not written.
    if (!presetFilename_.isEmpty() && QFileInfo::exists(presetFilename_)) SavePresets(*show_, FsPath(presetFilename_));
    sessionModified_ = false;
    if (link_->Mirroring() && fromCommand) link_->SendFileNotice(2, 424, sessionFilename_.toStdString());
}

void TMainForm::FileSaveAs()
{
    QString chosen = ChooseSavePath ? ChooseSavePath()
                                    : QFileDialog::getSaveFileName(this, QStringLiteral("Save As"), ShowsFolder(),
                                                                   QStringLiteral("Session (*.SES *.ses)"));
    if (chosen.isEmpty()) return;
    if (QFileInfo(chosen).suffix().isEmpty()) chosen += QStringLiteral(".SES");
    const QString target = QFileInfo(chosen).absoluteFilePath();
    QString presetTarget = PresetPathFor(target);
    // A session saved under a ".pre" name would be its own preset file and be
    // overwritten by the presets (or overwrite the show's preset file).
    if (presetTarget.compare(target, Qt::CaseInsensitive) == 0) {
        ShowError(QStringLiteral("A session cannot be saved as a preset file: ") + target);
        return;
    }
    const bool newFiles = target != sessionFilename_;
    if (newFiles) {
        CopySessionFile(sessionFilename_, target);
        if (!presetFilename_.isEmpty() && QFileInfo::exists(presetFilename_))
            CopySessionFile(presetFilename_, presetTarget);
        else
            presetTarget.clear();
    } else {
        presetTarget = QFileInfo::exists(presetFilename_) ? presetFilename_ : QString();
    }
    if (!SaveSession(*show_, FsPath(target))) return;
    // Inside the shows folder the session moves to the new files; elsewhere
    // (a USB stick) the copy is a backup and the session stays where it was.
    const bool switches = PathIsInsideFolder(target, ShowsFolder());
    if (switches) sessionFilename_ = target;
    if (!presetTarget.isEmpty()) SavePresets(*show_, FsPath(presetTarget));
    // The new session's companion name, as a load of it would give, even
    // when no preset file was written: never the old show's preset file.
    if (switches && newFiles) presetFilename_ = PresetPathFor(target);
    // A backup does not bring the session's own files up to date.
    if (switches || target == sessionFilename_) sessionModified_ = false;
    ChangeCaption();
    if (link_->Mirroring() && switches) link_->SendFileNotice(2, 421, sessionFilename_.toStdString());
}

void TMainForm::SaveSettingsAtExit()
{
    settings_.sessionFilename = sessionFilename_;
    settings_.timecodeDecimal = show_->TimecodeDecimal;
    settings_.autoScope = show_->AutoScope;
    // Position of the frame on the screen and the window's size, as they are applied at start-up.
    const bool normal = !isMaximized() && !isMinimized();
    const QPoint at = normal ? pos() : normalGeometry().topLeft();
    const QSize size = normal ? this->size() : normalGeometry().size();
    settings_.setPlacement("MainForm", WindowPlacement{at.x(), at.y(), size.width(), size.height(), 0});
    for (EditorId id : CloseOrder)
        if (tGridForm* form = OpenEditor(id)) form->SaveWindowLayout(true, form->Grid());
    settings_.saveAll();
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
    try {
        SaveSettingsAtExit();
    } catch (const std::exception& e) {
        ShowError(QString::fromStdString(e.what())); // settings that cannot be written do not keep the program open
    }
    shutDown_ = true;
    timer_.stop();
    event->accept();
}

} // namespace k7
