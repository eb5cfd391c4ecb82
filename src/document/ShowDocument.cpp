// The open show's lifecycle: load, save, save as, the modified mark and the
// undo steps, the autosave to a recovery copy, and the part of a session
// transfer that writes the show's files.
#include "document/ShowDocument.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "edit/CueEdits.h"
#include "link/Transfer.h"
#include "session/PresetFile.h"
#include "session/SessionFile.h"
#include "show/Show.h"
#include "show/ShowCopy.h"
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
        throw FileError(ShowDocument::tr("%1 was not saved: the system has no file handles left")
                            .arg(QFileInfo(session).fileName())
                            .toStdString());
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
    return text + ShowDocument::tr("\nThe rest of the file was read.");
}

bool SetsAreBlank(const ChannelSetTable& sets)
{
    for (int set = 1; set <= 31; ++set)
        if (!sets.Name(set).empty() || sets.Colour(set) != 0) return false;
    return true;
}

bool MidiNamesAreBlank(const MIDIChannelNameTable& names)
{
    for (int entry = 1; entry <= 47; ++entry)
        if (!names.Name(entry).empty() || names.ProgramBase(entry) == 0) return false;
    return true;
}

void CopyFile(const QString& source, const QString& target)
{
    WriteFileAtomic(FsPath(target), ReadWholeFile(FsPath(source)));
}

} // namespace

ShowDocument::ShowDocument(AppPaths paths, DocumentHost& host, ViewNotifier& views, UserInterface& user,
                           LinkSender& link)
    : paths_(std::move(paths)), host_(host), views_(views), user_(user), link_(&link)
{
    ReplaceShow(std::make_unique<Show>());
    autosaveTimer_.setSingleShot(true);
    connect(&autosaveTimer_, &QTimer::timeout, this, [this] { host_.RunCommand([this] { Autosave(); }); });
}

ShowDocument::~ShowDocument() { WaitForAutosave(); }

void ShowDocument::SetLink(LinkSender& link)
{
    link_ = &link;
    edit_.emplace(EditContext{*show_, views_, user_, *link_});
}

void ShowDocument::ReplaceShow(std::unique_ptr<Show> show)
{
    show_ = std::move(show);
    edit_.emplace(EditContext{*show_, views_, user_, *link_});
    ConnectShowHooks(*edit_);
    history_.Reset(*show_);
    commitPending_ = false;
}

// ---------------------------------------------------------------- loading

std::unique_ptr<Show> ShowDocument::ReadShow(const QString& path, LoadResult& result)
{
    auto show = std::make_unique<Show>();
    show->Hooks.UserMessage = [user = &user_](const std::string& text) { user->ShowUserMessage(text); };
    if (!path.isEmpty()) {
        result = LoadSession(*show, FsPath(loadFrom_.isEmpty() ? path : loadFrom_));
        if (!result.Found) return nullptr; // "Cannot find" was shown
        if (!ReadAsSession(*show, result)) {
            host_.ShowError(tr("%1 is not a show file (session)").arg(QFileInfo(path).fileName()));
            return nullptr;
        }
    }
    return show;
}

bool ShowDocument::Open(std::unique_ptr<Show> show, const QString& path, const LoadResult& result)
{
    DropRecoveryCopy(); // the show it belonged to was saved or given up
    ReplaceShow(std::move(show));
    // A readable session with damaged sections opens with what could be read.
    if (!result.Problems.empty()) host_.ShowError(LoadProblemsText(result));
    TakeOpenNote(path);

    if (!path.isEmpty()) {
        sessionFilename_ = path;
        if (SetsAreBlank(show_->ChannelSets)) show_->ChannelSets.SetDefaults();
        if (MidiNamesAreBlank(show_->MidiChannelNames)) show_->MidiChannelNames.SetDefaults();
    }
    host_.ShowOpened(path, show_->Snapshots.Count() > 0);
    sessionModified_ = false;
    host_.FilesChanged();

    // The preset file beside it, whatever the letter case of its name on disk.
    const QString companion = PresetPathFor(path);
    if (companion.isEmpty()) {
        RememberFileIdentities();
        history_.Reset(*show_);
        return false;
    }
    if (auto found = FindFileIgnoringCase(FsPath(companion))) {
        presetFilename_ = QString::fromStdString(found->string());
        const LoadResult presets = LoadPresets(*show_, loadPresetsFrom_.isEmpty() ? *found : FsPath(loadPresetsFrom_));
        if (!presets.Problems.empty()) host_.ShowError(LoadProblemsText(presets));
    } else {
        presetFilename_ = companion;
    }
    RememberFileIdentities();
    // Recovered contents differ from the files: not the saved state.
    history_.Reset(*show_, loadFrom_.isEmpty());
    if (!loadFrom_.isEmpty()) sessionModified_ = true;
    return !sessionFilename_.isEmpty();
}

void ShowDocument::NoFile()
{
    sessionFilename_.clear();
    show_->SessionName.clear();
}

bool ShowDocument::Recover(const RecoveryCopy& copy, const std::function<bool(const QString&)>& load)
{
    loadFrom_ = copy.Session;
    loadPresetsFrom_ = copy.Presets;
    bool loaded = false;
    try {
        loaded = load(copy.ShowFile);
    } catch (...) {
        loadFrom_.clear();
        loadPresetsFrom_.clear();
        throw;
    }
    loadFrom_.clear();
    loadPresetsFrom_.clear();
    if (!loaded) return false;
    // This editor keeps the copy from now on, until the show is saved or closed.
    RecoveryCopy kept = copy;
    AdoptRecoveryCopy(kept, QCoreApplication::applicationPid());
    recovery_ = kept;
    autosavedCount_ = changeCount_;
    host_.FilesChanged();
    return true;
}

void ShowDocument::RememberFileIdentities()
{
    sessionIdentity_.reset();
    presetIdentity_.reset();
    if (!sessionFilename_.isEmpty()) sessionIdentity_ = ReadFileIdentity(ResolveShowFile(FsPath(sessionFilename_)));
    if (!presetFilename_.isEmpty()) presetIdentity_ = ReadFileIdentity(ResolveShowFile(FsPath(presetFilename_)));
}

Answer ShowDocument::ReplaceChangedFiles()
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
    return user_.Ask(
        tr("%1 was changed by another program since it was opened. Replace it with this show?").arg(file).toStdString(),
        true);
}

void ShowDocument::TakeOpenNote(const QString& path)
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
        user_.ShowWarning(
            tr("%1 is already open in another K7RevIdariv window. Changes saved in one replace the other's.")
                .arg(QFileInfo(path).fileName())
                .toStdString());
    }
}

// ----------------------------------------------------------------- saving

ShowDocument::SaveResult ShowDocument::Save()
{
    const std::filesystem::path session = FsPath(sessionFilename_);
    const bool hasPresets = !presetFilename_.isEmpty() && QFileInfo::exists(presetFilename_);
    // A read-only file is not replaced: the show can go to another name instead.
    for (const QString& file : {sessionFilename_, hasPresets ? presetFilename_ : QString()}) {
        if (file.isEmpty() || !FileIsReadOnly(ResolveShowFile(FsPath(file)))) continue;
        if (user_.Ask(tr("%1 is read-only.\r\nSave the show under another name?").arg(file).toStdString(), false) ==
            Answer::Yes)
            return SaveResult::SaveAs;
        return SaveResult::NotSaved;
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
    if (!saved) return SaveResult::NotSaved;
    if (replace == Answer::No) return SaveResult::SaveAs; // with the lock given back: it may save over the same file
    if (replace != Answer::Yes) return SaveResult::NotSaved;
    RememberFileIdentities();
    ShowSaved();
    return SaveResult::Saved;
}

ShowDocument::SaveAsResult ShowDocument::SaveAs(const QString& target, const QString& showsFolder)
{
    QString presetTarget = PresetPathFor(target);
    // A session saved under a ".pre" name would be its own preset file and be
    // overwritten by the presets (or overwrite the show's preset file).
    if (presetTarget.compare(target, Qt::CaseInsensitive) == 0) {
        host_.ShowError(tr("A session cannot be saved as a preset file: %1").arg(target));
        return SaveAsResult::NotSaved;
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
    if (!saved) return SaveAsResult::NotSaved;
    // Inside the shows folder the session moves to the new files; elsewhere
    // (a USB stick) the copy is a backup and the session stays where it was.
    const bool switches = PathIsInsideFolder(target, showsFolder);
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
    host_.FilesChanged();
    return switches ? SaveAsResult::Moved : SaveAsResult::Backup;
}

void ShowDocument::Close()
{
    TakeOpenNote(QString());
    closed_ = true;
}

// ------------------------------------------------- modified mark and history

void ShowDocument::SetModified(bool modified)
{
    sessionModified_ = modified;
    if (!modified) return;
    ++changeCount_;
    // Everything one command changes becomes one step: the step is taken once
    // the command's event has been handled.
    if (!commitPending_) {
        commitPending_ = true;
        QTimer::singleShot(0, this, [this] { host_.RunCommand([this] { CommitEdits(); }); });
    }
    if (host_.AutosaveSeconds() > 0 && !autosaveTimer_.isActive()) autosaveTimer_.start(host_.AutosaveSeconds() * 1000);
}

void ShowDocument::CommitEdits()
{
    commitPending_ = false;
    // Typing put back as it was (Escape) leaves the show as saved: not modified.
    if (!closed_ && history_.Commit(*show_) && !history_.Modified()) sessionModified_ = false;
}

void ShowDocument::CommitPending()
{
    if (commitPending_) CommitEdits();
}

void ShowDocument::Undo() { history_.Undo(*edit_); }

void ShowDocument::Redo() { history_.Redo(*edit_); }

void ShowDocument::ShowSaved()
{
    CommitPending();
    history_.MarkSaved();
    sessionModified_ = false;
    DropRecoveryCopy();
}

// ------------------------------------------------------------------ autosave

bool ShowDocument::Autosave()
{
    if (!sessionModified_ || sessionFilename_.isEmpty() || autosaveRunning_ || changeCount_ == autosavedCount_)
        return false;
    CommitPending();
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

void ShowDocument::WaitForAutosave()
{
    if (autosaveThread_.joinable()) autosaveThread_.join();
}

void ShowDocument::AutosaveFinished(const QString& error)
{
    WaitForAutosave();
    autosaveRunning_ = false;
    if (!error.isEmpty()) {
        // Tried again with the next change.
        autosavedCount_ = 0;
        user_.ShowUserMessage(tr("Unsaved changes could not be kept for recovery: %1").arg(error).toStdString());
        return;
    }
    // Changes made while the copy was written are due in their turn.
    if (sessionModified_ && changeCount_ != autosavedCount_ && host_.AutosaveSeconds() > 0 &&
        !autosaveTimer_.isActive())
        autosaveTimer_.start(host_.AutosaveSeconds() * 1000);
}

void ShowDocument::DropRecoveryCopy()
{
    autosaveTimer_.stop();
    WaitForAutosave();
    if (recovery_) RemoveRecoveryCopy(*recovery_);
    recovery_.reset();
    autosavedCount_ = changeCount_;
}

// ---------------------------------------------------------- session transfer

void ShowDocument::Guarded(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        user_.ShowUserMessage(e.what());
    }
}

void ShowDocument::PrepareWorkingFile(bool presets)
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

void ShowDocument::KeepUnsavedCopy()
{
    Guarded([&] {
        const KeptCopy kept = KeepShowCopy(paths_, *show_, sessionFilename_, presetFilename_,
                                           QDateTime::currentDateTime(), QStringLiteral("unsaved"));
        user_.ShowUserMessage(tr("Unsaved changes kept in %1").arg(kept.Session).toStdString());
    });
}

void ShowDocument::KeepUnsavedWork()
{
    // The working files may already hold the show that replaces this one.
    if (!sessionModified_ || sessionFilename_.isEmpty() || sessionFilename_ == paths_.WorkingSessionPath()) return;
    KeepUnsavedCopy();
}

void ShowDocument::KeepWorkingSessionWork()
{
    if (!sessionModified_ || sessionFilename_ != paths_.WorkingSessionPath() || workingKeptCount_ == changeCount_)
        return;
    workingKeptCount_ = changeCount_;
    KeepUnsavedCopy();
}

SyncedShows ShowDocument::Synced() const { return SyncedShows(paths_.DataFolder); }

void ShowDocument::ShowInCommonWithConsole()
{
    if (sessionModified_ || sessionFilename_.isEmpty() || sessionFilename_ == paths_.WorkingSessionPath()) return;
    Guarded([&] { Synced().Record(sessionFilename_, presetFilename_); });
}

void ShowDocument::MergedInto(const QString& session, const QString& file, const QString& presets)
{
    // The console holds the received show: it is the base of the next merge.
    const QString received = sessionFilename_, receivedPresets = presetFilename_;
    Guarded([&] { Synced().KeepBase(session, received, receivedPresets); });
    // The merged show is the file's show, changed and not saved yet.
    sessionFilename_ = file;
    if (!presetFilename_.isEmpty() || FindFileIgnoringCase(FsPath(presets))) presetFilename_ = presets;
    RememberFileIdentities();
    host_.FilesChanged();
}

QString ShowDocument::FreeShowName(const QString& path)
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

void ShowDocument::StoreReceivedShow(const QString& session, const QString& presets, bool keepReplaced)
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
            user_.ShowUserMessage(QFileInfo(session).fileName().toStdString() +
                                  " replaced by the received show; the former one is kept in " +
                                  (kept.Session.isEmpty() ? kept.Presets : kept.Session).toStdString());
    });
    host_.FilesChanged();
}

void ShowDocument::StorePresetsAs(const QString& path)
{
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
                user_.ShowUserMessage(QFileInfo(path).fileName().toStdString() +
                                      " replaced by the received presets; the former one is kept in " +
                                      kept.Presets.toStdString());
        }
        presetFilename_ = path;
        RememberFileIdentities();
    });
}

} // namespace k7
