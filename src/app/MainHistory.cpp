// The main window's undo and redo, the autosave to a recovery copy and the
// recovery offer at start.
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/Main.h"
#include "show/Show.h"
#include "show/ShowCopy.h"

namespace k7 {

void TMainForm::SetSessionModified(bool modified)
{
    sessionModified_ = modified;
    if (!modified) return;
    ++changeCount_;
    // Everything one command changes becomes one step: the step is taken once
    // the command's event has been handled.
    if (!commitPending_) {
        commitPending_ = true;
        QTimer::singleShot(0, this, [this] { RunCommand([this] { CommitEdits(); }); });
    }
    if (settings_.AutosaveSeconds > 0 && !autosaveTimer_.isActive()) {
        autosaveTimer_.setSingleShot(true);
        autosaveTimer_.start(settings_.AutosaveSeconds * 1000);
        if (!autosaveTimer_.property("connected").toBool()) {
            autosaveTimer_.setProperty("connected", true);
            connect(&autosaveTimer_, &QTimer::timeout, this, [this] { RunCommand([this] { Autosave(); }); });
        }
    }
}

void TMainForm::CommitEdits()
{
    commitPending_ = false;
    // Typing put back as it was (Escape) leaves the show as saved: not modified.
    if (!shutDown_ && history_.Commit(*show_) && !history_.Modified()) sessionModified_ = false;
}

void TMainForm::UndoCommand()
{
    QWidget* editor = ActiveTextEditor();
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && line->isUndoAvailable()) return line->undo();
    if (auto* text = qobject_cast<QPlainTextEdit*>(editor); text && text->document()->isUndoAvailable())
        return text->undo();
    if (edit_ && SessionCommandsEnabled()) history_.Undo(*edit_);
}

void TMainForm::RedoCommand()
{
    QWidget* editor = ActiveTextEditor();
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && line->isRedoAvailable()) return line->redo();
    if (auto* text = qobject_cast<QPlainTextEdit*>(editor); text && text->document()->isRedoAvailable())
        return text->redo();
    if (edit_ && SessionCommandsEnabled()) history_.Redo(*edit_);
}

void TMainForm::UpdateUndoItems(QWidget* editor, bool editorCanUndo)
{
    // Typing still in a text field is undone there first; then the show's steps.
    if (commitPending_ && !editor) CommitEdits();
    bool editorCanRedo = false;
    if (auto* line = qobject_cast<QLineEdit*>(editor)) editorCanRedo = line->isRedoAvailable();
    if (auto* text = qobject_cast<QPlainTextEdit*>(editor)) editorCanRedo = text->document()->isRedoAvailable();
    const bool session = SessionCommandsEnabled();
    const bool canUndo = editorCanUndo || (session && history_.CanUndo());
    const bool canRedo = editorCanRedo || (session && history_.CanRedo());
    const QString undoText = !editorCanUndo && session && history_.CanUndo()
                                 ? QStringLiteral("&Undo ") + QString::fromStdString(history_.UndoText())
                                 : QStringLiteral("&Undo");
    const QString redoText = !editorCanRedo && session && history_.CanRedo()
                                 ? QStringLiteral("&Redo ") + QString::fromStdString(history_.RedoText())
                                 : QStringLiteral("&Redo");
    if (undo_->isEnabled() != canUndo) undo_->setEnabled(canUndo);
    if (redo_->isEnabled() != canRedo) redo_->setEnabled(canRedo);
    if (undo_->text() != undoText) undo_->setText(undoText);
    if (redo_->text() != redoText) redo_->setText(redoText);
}

void TMainForm::ShowSaved()
{
    if (commitPending_) CommitEdits();
    history_.MarkSaved();
    sessionModified_ = false;
    DropRecoveryCopy();
}

// ------------------------------------------------------------------ autosave

bool TMainForm::Autosave()
{
    if (!sessionModified_ || sessionFilename_.isEmpty() || autosaveRunning_ || changeCount_ == autosavedCount_)
        return false;
    if (commitPending_) CommitEdits();
    WaitForAutosave();
    if (!recovery_) recovery_ = RecoveryCopyFor(paths_, sessionFilename_, QCoreApplication::applicationPid());
    // The window thread copies the show without its cues and takes the history's
    // copies of the cues; the cue list is put together, rewritten and written
    // beside it.
    std::shared_ptr<Show> copy(CopyShow(*show_, false));
    std::function<void(Show&)> cues = history_.CommittedCues();
    autosavedCount_ = changeCount_;
    autosaveRunning_ = true;
    RecoveryCopy target = *recovery_;
    const QString session = sessionFilename_, presets = presetFilename_;
    autosaveThread_ = std::thread([this, copy, cues, target, session, presets]() mutable {
        QString error;
        try {
            cues(*copy);
            WriteRecoveryCopy(*copy, target, session, presets);
        } catch (const std::exception& e) {
            error = QString::fromStdString(e.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, target, error] {
                if (recovery_ && recovery_->Note == target.Note) recovery_ = target;
                AutosaveFinished(error);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void TMainForm::WaitForAutosave()
{
    if (autosaveThread_.joinable()) autosaveThread_.join();
}

void TMainForm::AutosaveFinished(const QString& error)
{
    WaitForAutosave();
    autosaveRunning_ = false;
    if (!error.isEmpty()) {
        // Tried again with the next change.
        autosavedCount_ = 0;
        ShowUserMessage("Unsaved changes could not be kept for recovery: " + error.toStdString());
        return;
    }
    // Changes made while the copy was written are due in their turn.
    if (sessionModified_ && changeCount_ != autosavedCount_ && settings_.AutosaveSeconds > 0 &&
        !autosaveTimer_.isActive())
        autosaveTimer_.start(settings_.AutosaveSeconds * 1000);
}

void TMainForm::DropRecoveryCopy()
{
    autosaveTimer_.stop();
    WaitForAutosave();
    if (recovery_) RemoveRecoveryCopy(*recovery_);
    recovery_.reset();
    autosavedCount_ = changeCount_;
}

bool TMainForm::OfferRecovery()
{
    for (RecoveryCopy& copy : FindRecoveryCopies(paths_)) {
        const QString question = RecoveryQuestion(copy);
        RecoveryAnswer answer = RecoveryAnswer::Later;
        if (AskRecovery) {
            answer = AskRecovery(question);
        } else {
            QMessageBox box(QMessageBox::Question, QStringLiteral("K7 Rev Idariv"), question, QMessageBox::NoButton,
                            this);
            box.setObjectName(QStringLiteral("RecoveryBox"));
            QPushButton* recover = box.addButton(QStringLiteral("Recover"), QMessageBox::AcceptRole);
            QPushButton* discard = box.addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
            QPushButton* later = box.addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
            box.setDefaultButton(recover);
            box.setEscapeButton(later);
            box.exec();
            answer = box.clickedButton() == recover   ? RecoveryAnswer::Recover
                     : box.clickedButton() == discard ? RecoveryAnswer::Discard
                                                      : RecoveryAnswer::Later;
        }
        if (answer == RecoveryAnswer::Discard) RemoveRecoveryCopy(copy);
        if (answer != RecoveryAnswer::Recover) continue;
        loadFrom_ = copy.Session;
        loadPresetsFrom_ = copy.Presets;
        bool loaded = false;
        try {
            loaded = LoadFile(copy.ShowFile);
        } catch (...) {
            loadFrom_.clear();
            loadPresetsFrom_.clear();
            throw;
        }
        loadFrom_.clear();
        loadPresetsFrom_.clear();
        if (!loaded) continue;
        // This editor keeps the copy from now on, until the show is saved or closed.
        AdoptRecoveryCopy(copy, QCoreApplication::applicationPid());
        recovery_ = copy;
        autosavedCount_ = changeCount_;
        ChangeCaption();
        return true;
    }
    return false;
}

} // namespace k7
