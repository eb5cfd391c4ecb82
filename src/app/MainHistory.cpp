// The main window's undo and redo, and the recovery offer at start.
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/Main.h"

namespace k7 {

// A text field's own undo goes first, and only when it has something to undo; otherwise the step
// comes from the show's history.
void TMainForm::UndoCommand()
{
    QWidget* editor = ActiveTextEditor();
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && line->isUndoAvailable()) return line->undo();
    if (auto* text = qobject_cast<QPlainTextEdit*>(editor); text && text->document()->isUndoAvailable())
        return text->undo();
    // With session commands disabled (no session, the View menu off) nothing is undone.
    if (SessionCommandsEnabled()) document_.Undo();
}

void TMainForm::RedoCommand()
{
    QWidget* editor = ActiveTextEditor();
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && line->isRedoAvailable()) return line->redo();
    if (auto* text = qobject_cast<QPlainTextEdit*>(editor); text && text->document()->isRedoAvailable())
        return text->redo();
    if (SessionCommandsEnabled()) document_.Redo();
}

// The caller passes whether the active text field can undo; whether it can redo is read here from
// the same field.
void TMainForm::UpdateUndoItems(QWidget* editor, bool editorCanUndo)
{
    // Typing still in a text field is undone there first; then the show's steps.
    if (!editor) document_.CommitPending();
    const EditHistory& history = document_.History();
    bool editorCanRedo = false;
    if (auto* line = qobject_cast<QLineEdit*>(editor)) editorCanRedo = line->isRedoAvailable();
    if (auto* text = qobject_cast<QPlainTextEdit*>(editor)) editorCanRedo = text->document()->isRedoAvailable();
    const bool session = SessionCommandsEnabled();
    const bool canUndo = editorCanUndo || (session && history.CanUndo());
    const bool canRedo = editorCanRedo || (session && history.CanRedo());
    // The label names the history's step only when the step would come from the history; a text
    // field with its own undo shows plain "&Undo".
    const QString undoText = !editorCanUndo && session && history.CanUndo()
                                 ? tr("&Undo %1").arg(QString::fromStdString(history.UndoText()))
                                 : tr("&Undo");
    const QString redoText = !editorCanRedo && session && history.CanRedo()
                                 ? tr("&Redo %1").arg(QString::fromStdString(history.RedoText()))
                                 : tr("&Redo");
    // Each property is compared first, so an unchanged action is not set again on every call.
    if (undo_->isEnabled() != canUndo) undo_->setEnabled(canUndo);
    if (redo_->isEnabled() != canRedo) redo_->setEnabled(canRedo);
    if (undo_->text() != undoText) undo_->setText(undoText);
    if (redo_->text() != redoText) redo_->setText(redoText);
}

// ------------------------------------------------------------------ recovery

bool TMainForm::OfferRecovery()
{
    // Copies are asked in turn; the first one recovered returns true at once, and the copies after
    // it are not asked.
    for (RecoveryCopy& copy : FindRecoveryCopies(Paths())) {
        const QString question = RecoveryQuestion(copy);
        // Later is the default, so a box closed with Escape (the escape button) or without a click
        // keeps the copy.
        RecoveryAnswer answer = RecoveryAnswer::Later;
        if (AskRecovery) {
            answer = AskRecovery(question);
        } else {
            QMessageBox box(QMessageBox::Question, QStringLiteral("K7 Rev Idariv"), question, QMessageBox::NoButton,
                            this);
            box.setObjectName(QStringLiteral("RecoveryBox"));
            QPushButton* recover = box.addButton(tr("Recover"), QMessageBox::AcceptRole);
            QPushButton* discard = box.addButton(tr("Discard"), QMessageBox::DestructiveRole);
            QPushButton* later = box.addButton(tr("Later"), QMessageBox::RejectRole);
            box.setDefaultButton(recover);
            box.setEscapeButton(later);
            box.exec();
            answer = box.clickedButton() == recover   ? RecoveryAnswer::Recover
                     : box.clickedButton() == discard ? RecoveryAnswer::Discard
                                                      : RecoveryAnswer::Later;
        }
        // Only Discard removes the copy; Later leaves it on disk.
        if (answer == RecoveryAnswer::Discard) RemoveRecoveryCopy(copy);
        if (answer != RecoveryAnswer::Recover) continue;
        // A recovery that fails goes on to the next copy instead of returning.
        if (document_.Recover(copy, [this](const QString& path) { return LoadFile(path); })) return true;
    }
    return false;
}

} // namespace k7
