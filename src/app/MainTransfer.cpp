// The main window's part in a session transfer: keeping the show under the
// names a console gives it after a sync, with the question when that would
// replace a file holding changes made here, and the merge it offers. The files
// are written by the document (ShowDocument).
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "app/Main.h"
#include "app/MergeCommands.h"
#include "link/Transfer.h"
#include "session/PresetFile.h"
#include "session/SessionFile.h"
#include "show/Show.h"
#include "util/FileIO.h"

namespace k7 {

namespace {

std::filesystem::path FsPath(const QString& path) { return std::filesystem::path(path.toStdString()); }

} // namespace

void TMainForm::StoreSessionAs(const QString& path, const QString& from)
{
    if (pendingStore_) {
        // The question about the last name is still open: this name is the one to answer for.
        pendingStore_->Session = path;
        return;
    }
    const QString presets =
        PresetFilename().isEmpty() ? QString() : QString::fromStdString(PeerPresetPath(path.toStdString()));
    // The open show's own files, under the console's spelling of their name: a save.
    if (path.compare(SessionFilename(), Qt::CaseInsensitive) == 0) {
        document_.StoreReceivedShow(path, presets, false);
        return;
    }
    if (document_.Synced().ChangedSince(path, presets)) {
        // Asked once the socket event that brought the notice is over: a
        // question must not hold up the link, and the presets notice that
        // follows is kept for the answer.
        pendingStore_ = PendingStore{path, {}, from};
        QMetaObject::invokeMethod(
            this, [this] { RunCommand([this] { AnswerPendingStore(); }); }, Qt::QueuedConnection);
        return;
    }
    document_.StoreReceivedShow(path, presets, false);
}

QString TMainForm::ReplaceQuestion(const QString& path, const QString& from) const
{
    const QString name = QFileInfo(path).fileName();
    return name +
           QStringLiteral(" in the shows folder holds changes made here since it was last in common with a "
                          "console.\r\nReplace it with the show received") +
           (from.isEmpty() ? QString() : QStringLiteral(" from ") + from) +
           QStringLiteral(", merge the two, keep both (the received show as ") +
           QFileInfo(ShowDocument::FreeShowName(path)).fileName() +
           QStringLiteral("), or cancel (the received show stays open as the working session)?");
}

void TMainForm::AnswerPendingStore()
{
    if (!pendingStore_) return;
    const QString question = ReplaceQuestion(pendingStore_->Session, pendingStore_->From);
    ReceivedShowAnswer answer = ReceivedShowAnswer::Cancel;
    if (AskReplaceReceived) {
        answer = AskReplaceReceived(question);
    } else {
        QMessageBox box(QMessageBox::Question, QStringLiteral("K7 Rev Idariv"), question, QMessageBox::NoButton, this);
        box.setObjectName(QStringLiteral("ReplaceReceivedBox"));
        QPushButton* replace = box.addButton(QStringLiteral("Replace"), QMessageBox::DestructiveRole);
        QPushButton* merge = box.addButton(QStringLiteral("Merge"), QMessageBox::AcceptRole);
        QPushButton* both = box.addButton(QStringLiteral("Keep Both"), QMessageBox::AcceptRole);
        QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box.setDefaultButton(both);
        box.setEscapeButton(cancel);
        box.exec();
        answer = box.clickedButton() == replace ? ReceivedShowAnswer::Replace
                 : box.clickedButton() == merge ? ReceivedShowAnswer::Merge
                 : box.clickedButton() == both  ? ReceivedShowAnswer::KeepBoth
                                                : ReceivedShowAnswer::Cancel;
    }
    const PendingStore pending = *pendingStore_;
    pendingStore_.reset();
    if (answer == ReceivedShowAnswer::Merge && MergeReceived(pending.Session, pending.From)) return;
    if (answer == ReceivedShowAnswer::Cancel || answer == ReceivedShowAnswer::Merge) {
        ShowUserMessage(QFileInfo(pending.Session).fileName().toStdString() +
                        " was not replaced; the received show is open as the working session");
        return;
    }
    const QString session =
        answer == ReceivedShowAnswer::KeepBoth ? ShowDocument::FreeShowName(pending.Session) : pending.Session;
    const QString presets =
        PresetFilename().isEmpty() ? QString() : QString::fromStdString(PeerPresetPath(session.toStdString()));
    document_.StoreReceivedShow(session, presets, answer == ReceivedShowAnswer::Replace);
    if (session == pending.Session) return;
    link_->PeerShowStoredAs(session.toStdString());
    // A store that failed has shown its error instead.
    if (SessionFilename() == session)
        ShowUserMessage(QFileInfo(pending.Session).fileName().toStdString() +
                        " was not replaced; the received show is open as " +
                        QFileInfo(session).fileName().toStdString());
}

bool TMainForm::MergeReceived(const QString& session, const QString& from)
{
    const QString name = QFileInfo(session).fileName();
    const KeptCopy base = document_.Synced().Base(session);
    if (base.Session.isEmpty()) {
        ShowError(name + QStringLiteral(" has no state in common with a console to merge from; nothing was merged."));
        return false;
    }
    const QString file = QString::fromStdString(ResolveShowFile(FsPath(session)).string());
    const QString presets = QString::fromStdString(PeerPresetPath(file.toStdString()));
    const auto load = [](Show& show, const QString& s, const QString& p) {
        if (!LoadSession(show, FsPath(s)).Clean()) return false;
        return p.isEmpty() || !FindFileIgnoringCase(FsPath(p)) || LoadPresets(show, FsPath(p)).Problems.empty();
    };
    Show baseShow, here;
    if (!load(baseShow, base.Session, base.Presets) || !load(here, file, presets)) {
        ShowError(name + QStringLiteral(" or the state it last had in common with a console could not be read "
                                        "whole; nothing was merged."));
        return false;
    }
    auto* merges = findChild<MergeCommands*>();
    if (!merges ||
        !merges->Merge(baseShow, here, CurrentShowRef(), from.isEmpty() ? QStringLiteral("the console") : from))
        return false;
    document_.MergedInto(session, file, presets);
    return true;
}

void TMainForm::StorePresetsAs(const QString& path)
{
    if (pendingStore_) {
        pendingStore_->Presets = path;
        return;
    }
    document_.StorePresetsAs(path);
}

} // namespace k7
