// The main window's part in a session transfer: writing the open show into the
// working files before they are sent, and keeping the show under the names a
// console gives it after a sync.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "app/Main.h"
#include "app/MergeCommands.h"
#include "app/ShowCopies.h"
#include "app/UserMessages.h"
#include "link/Transfer.h"
#include "session/PresetFile.h"
#include "session/SessionFile.h"
#include "show/Show.h"
#include "util/FileIO.h"
#include "util/FileLock.h"

namespace k7 {

namespace {

std::filesystem::path FsPath(const QString& path) { return std::filesystem::path(path.toStdString()); }

// Transfers run inside socket events: a failure is told on the message strip,
// never by a box that would hold up the link.
void Guarded(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        ShowUserMessage(e.what());
    }
}

void CopyFile(const QString& source, const QString& target)
{
    WriteFileAtomic(FsPath(target), ReadWholeFile(FsPath(source)));
}

} // namespace

void TMainForm::PrepareWorkingFile(bool presets)
{
    const QString working = presets ? paths_.WorkingPresetPath() : paths_.WorkingSessionPath();
    const QString source = presets ? presetFilename_ : sessionFilename_;
    Guarded([&] {
        if (!source.isEmpty() && source != working && QFileInfo::exists(source)) CopyFile(source, working);
        if (presets)
            SavePresets(*show_, FsPath(working));
        else
            SaveSession(*show_, FsPath(working));
    });
}

void TMainForm::KeepUnsavedCopy()
{
    Guarded([&] {
        const KeptCopy kept = KeepShowCopy(paths_, *show_, sessionFilename_, presetFilename_,
                                           QDateTime::currentDateTime(), QStringLiteral("unsaved"));
        ShowUserMessage(tr("Unsaved changes kept in %1").arg(kept.Session).toStdString());
    });
}

void TMainForm::KeepUnsavedWork()
{
    // The working files may already hold the show that replaces this one.
    if (!sessionModified_ || sessionFilename_.isEmpty() || sessionFilename_ == paths_.WorkingSessionPath()) return;
    KeepUnsavedCopy();
}

void TMainForm::KeepWorkingSessionWork()
{
    if (!sessionModified_ || sessionFilename_ != paths_.WorkingSessionPath() || workingKeptCount_ == changeCount_)
        return;
    workingKeptCount_ = changeCount_;
    KeepUnsavedCopy();
}

SyncedShows TMainForm::Synced() const { return SyncedShows(paths_.DataFolder); }

void TMainForm::ShowInCommonWithConsole()
{
    if (sessionModified_ || sessionFilename_.isEmpty() || sessionFilename_ == paths_.WorkingSessionPath()) return;
    Guarded([&] { Synced().Record(sessionFilename_, presetFilename_); });
}

void TMainForm::StoreSessionAs(const QString& path, const QString& from)
{
    if (pendingStore_) {
        // The question about the last name is still open: this name is the one to answer for.
        pendingStore_->Session = path;
        return;
    }
    const QString presets =
        presetFilename_.isEmpty() ? QString() : QString::fromStdString(PeerPresetPath(path.toStdString()));
    // The open show's own files, under the console's spelling of their name: a save.
    if (path.compare(sessionFilename_, Qt::CaseInsensitive) == 0) {
        StoreReceivedShow(path, presets, false);
        return;
    }
    if (Synced().ChangedSince(path, presets)) {
        // Asked once the socket event that brought the notice is over: a
        // question must not hold up the link, and the presets notice that
        // follows is kept for the answer.
        pendingStore_ = PendingStore{path, {}, from};
        QMetaObject::invokeMethod(
            this, [this] { RunCommand([this] { AnswerPendingStore(); }); }, Qt::QueuedConnection);
        return;
    }
    StoreReceivedShow(path, presets, false);
}

QString TMainForm::ReplaceQuestion(const QString& path, const QString& from) const
{
    const QString name = QFileInfo(path).fileName();
    return name +
           QStringLiteral(" in the shows folder holds changes made here since it was last in common with a "
                          "console.\r\nReplace it with the show received") +
           (from.isEmpty() ? QString() : QStringLiteral(" from ") + from) +
           QStringLiteral(", merge the two, keep both (the received show as ") +
           QFileInfo(FreeShowName(path)).fileName() +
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
    const QString session = answer == ReceivedShowAnswer::KeepBoth ? FreeShowName(pending.Session) : pending.Session;
    const QString presets =
        presetFilename_.isEmpty() ? QString() : QString::fromStdString(PeerPresetPath(session.toStdString()));
    StoreReceivedShow(session, presets, answer == ReceivedShowAnswer::Replace);
    if (session != pending.Session) link_->PeerShowStoredAs(session.toStdString());
}

bool TMainForm::MergeReceived(const QString& session, const QString& from)
{
    const QString name = QFileInfo(session).fileName();
    const KeptCopy base = Synced().Base(session);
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
    const QString received = sessionFilename_, receivedPresets = presetFilename_;
    if (!merges || !merges->Merge(baseShow, here, *show_, from.isEmpty() ? QStringLiteral("the console") : from))
        return false;
    // The console holds the received show: it is the base of the next merge.
    Guarded([&] { Synced().KeepBase(session, received, receivedPresets); });
    // The merged show is the file's show, changed and not saved yet.
    sessionFilename_ = file;
    if (!presetFilename_.isEmpty() || FindFileIgnoringCase(FsPath(presets))) presetFilename_ = presets;
    RememberFileIdentities();
    ChangeCaption();
    return true;
}

QString TMainForm::FreeShowName(const QString& path)
{
    const QFileInfo info(path);
    const QString ending = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString name = path;
    for (int n = 2; FindFileIgnoringCase(FsPath(name)) ||
                    FindFileIgnoringCase(FsPath(QString::fromStdString(PeerPresetPath(name.toStdString()))));
         ++n)
        name = info.dir().filePath(info.completeBaseName() + QStringLiteral(" (%1)").arg(n) + ending);
    return name;
}

void TMainForm::StoreReceivedShow(const QString& session, const QString& presets, bool keepReplaced)
{
    const bool ownFiles = session.compare(sessionFilename_, Qt::CaseInsensitive) == 0;
    const QString presetSource = QFileInfo::exists(presetFilename_) ? presetFilename_ : QString();
    const QString presetTarget = presetSource.isEmpty() ? QString() : presets;
    Guarded([&] {
        // What the received show replaces is kept first: the files of that name in any letter case.
        KeptCopy kept;
        if (!ownFiles || keepReplaced)
            kept = KeepReplacedCopy(paths_, session, presetTarget, QDateTime::currentDateTime());
        {
            FileLock lock(ResolveShowFile(FsPath(session)), LockWait());
            SaveShowFilesAs(*show_, FsPath(sessionFilename_), FsPath(session), FsPath(presetSource),
                            presetTarget.isEmpty() ? std::filesystem::path() : FsPath(presetTarget));
        }
        RemoveOtherSpellings(FsPath(session));
        if (!presetTarget.isEmpty()) RemoveOtherSpellings(FsPath(presetTarget));
        const bool newFiles = session != sessionFilename_;
        sessionFilename_ = session;
        if (!presetFilename_.isEmpty()) presetFilename_ = presets;
        RememberFileIdentities();
        if (newFiles) TakeOpenNote(sessionFilename_);
        ShowSaved();
        Synced().Record(sessionFilename_, presetFilename_);
        if (!kept.Session.isEmpty() || !kept.Presets.isEmpty())
            ShowUserMessage(QFileInfo(session).fileName().toStdString() +
                            " replaced by the received show; the former one is kept in " +
                            (kept.Session.isEmpty() ? kept.Presets : kept.Session).toStdString());
    });
    ChangeCaption();
}

void TMainForm::StorePresetsAs(const QString& path)
{
    if (pendingStore_) {
        pendingStore_->Presets = path;
        return;
    }
    // The presets go by the name of their session (see PeerPresetPath): that
    // name in another letter case is the file just stored.
    const QString own =
        sessionFilename_.isEmpty() ? QString() : QString::fromStdString(PeerPresetPath(sessionFilename_.toStdString()));
    if (!own.isEmpty() && QFileInfo(own).dir() == QFileInfo(path).dir() &&
        QFileInfo(own).fileName().compare(QFileInfo(path).fileName(), Qt::CaseInsensitive) == 0)
        return;
    Guarded([&] {
        if (path != presetFilename_ && QFileInfo::exists(presetFilename_)) {
            const KeptCopy kept = KeepReplacedCopy(paths_, {}, path, QDateTime::currentDateTime());
            WriteFileAtomic(FsPath(path), RewritePresetBytes(*show_, ReadWholeFile(FsPath(presetFilename_))));
            RemoveOtherSpellings(FsPath(path));
            if (!kept.Presets.isEmpty())
                ShowUserMessage(QFileInfo(path).fileName().toStdString() +
                                " replaced by the received presets; the former one is kept in " +
                                kept.Presets.toStdString());
        }
        presetFilename_ = path;
        RememberFileIdentities();
    });
}

} // namespace k7
