// The session lifecycle of the main window: start-up, load, save, save as,
// the save question, the title, and shut-down. The files are the document's
// (ShowDocument); the window asks, shows and opens the editor windows.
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
#include "grids/CTGrid.h"
#include "grids/ShowText.h"
#include "link/Transfer.h"
#include "session/SessionFile.h"
#include "show/Show.h"

namespace k7 {

namespace {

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

} // namespace

QString TMainForm::ShowsFolder() const
{
    return settings_.ShowsFolder.isEmpty() ? Paths().DefaultShowsFolder : settings_.ShowsFolder;
}

bool TMainForm::SessionCommandsEnabled() const { return viewMenu_->menuAction()->isEnabled(); }

void TMainForm::ShowOpened(const QString& path, bool hasCues)
{
    if (!path.isEmpty()) {
        if (hasCues && !SessionCommandsEnabled()) NoSession(false);
        if (!hasCues && SessionCommandsEnabled()) NoSession(true);
    } else {
        NoSession(true);
    }
}

void TMainForm::ApplySettingsToShow(Show& show) const
{
    show.TimecodeDecimal = settings_.TimecodeDecimal;
    show.LiveUpdateFadersOption = settings_.LiveUpdateFadersOption;
    show.AutoScope = settings_.AutoScope;
    show.FaderExclude.reset();
    for (int section : settings_.FaderExclude) show.FaderExclude.set(static_cast<size_t>(section));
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
    if (flag) document_.NoFile();
}

void TMainForm::ChangeCaption()
{
    QString title = tr("K7 Rev Idariv v %1").arg(QString::fromStdString(VersionText())) + QLatin1Char(' ');
    const Show& show = document_.CurrentShow();
    if (!SessionFilename().isEmpty()) {
        title += QStringLiteral("[") + SessionFilename() + QStringLiteral("]");
        if (!show.SessionName.empty()) title += QStringLiteral(" - ") + ShowText(show.SessionName);
    } else
        title += tr("[no file]");
    if (SessionModified()) title += tr(" (modified)");
    caption_ = title;
    captionModified_ = SessionModified();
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
    LoadResult result;
    std::unique_ptr<Show> show = document_.ReadShow(path, result);
    if (!show) return false;

    for (EditorId id : CloseOrder)
        if (tGridForm* form = OpenEditor(id)) form->CloseForReload();
    ApplySettingsToShow(*show);
    if (!document_.Open(std::move(show), path, result)) return true;

    for (EditorId id : ReopenOrder) {
        const auto placement = settings_.Placement(Editor(id).WindowName);
        if (placement && placement->Open != 0 && !OpenEditor(id) && EditorAvailable(id)) OpenAtCurrentCue(id);
    }
    link_->SendSessionName(CurrentShowRef().SessionName);
    return true;
}

bool TMainForm::FileSaved()
{
    if (!SessionModified()) return true;
    const QString question = PresetFilename().isEmpty()
                                 ? tr("Save changes to %1?").arg(SessionFilename())
                                 : tr("Save changes to %1\r\nand %2?").arg(SessionFilename(), PresetFilename());
    switch (Ask(question.toStdString(), true)) {
    case Answer::Yes:
        // A save that fails (it throws, or reports a missing file) keeps the session.
        FileSave(false);
        return !SessionModified();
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

void TMainForm::FileSave(bool fromCommand)
{
    if (SessionFilename().isEmpty()) {
        FileSaveAs();
        return;
    }
    const ShowDocument::SaveResult saved = document_.Save();
    if (saved == ShowDocument::SaveResult::SaveAs) FileSaveAs();
    if (saved != ShowDocument::SaveResult::Saved) return;
    if (link_->Mirroring() && fromCommand) {
        // The mirrored consoles store the same show: these files are in common with them.
        link_->SendFileNotice(KindSessionName, CodeStored, SessionFilename().toStdString());
        ShowInCommonWithConsole();
    }
}

void TMainForm::FileSaveAs()
{
    // The dialog starts on the session's own name.
    QString chosen =
        ChooseSavePath ? ChooseSavePath()
                       : RunFileDialog(this, QFileDialog::AcceptSave, tr("Save As"), ShowsFolder(), SessionFilename());
    if (chosen.isEmpty()) return;
    if (QFileInfo(chosen).suffix().isEmpty()) chosen += QStringLiteral(".SES");
    const QString target = QFileInfo(chosen).absoluteFilePath();
    if (document_.SaveAs(target, ShowsFolder()) == ShowDocument::SaveAsResult::Moved && link_->Mirroring())
        link_->SendFileNotice(KindSessionName, CodeStoredAs, SessionFilename().toStdString());
}

void TMainForm::SaveSettingsAtExit()
{
    settings_.SessionFilename = SessionFilename();
    settings_.TimecodeDecimal = CurrentShowRef().TimecodeDecimal;
    settings_.AutoScope = CurrentShowRef().AutoScope;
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
    document_.DropRecoveryCopy(); // saved, or given up by the answer No
    try {
        SaveSettingsAtExit();
    } catch (const std::exception& e) {
        ShowError(QString::fromStdString(e.what())); // settings that cannot be written do not keep the program open
    }
    document_.Close();
    shutDown_ = true;
    timer_.stop();
    event->accept();
}

} // namespace k7
