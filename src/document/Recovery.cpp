/*
 * Writes, finds and removes crash-recovery copies of open shows in the Recovery folder under the
 * data folder. RecoveryCopyFor names a copy from the show's base name and a process id.
 * WriteRecoveryCopy writes the rewritten session and, when there is one, the rewritten preset
 * file, and then the note through WriteNote; AdoptRecoveryCopy rewrites only the note.
 * FindRecoveryCopies reads every note back, skips or deletes the copies it cannot use, and returns
 * the rest newest first.
 */
#include "document/Recovery.h"
#include "util/FileLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>

#include "session/PresetFile.h"
#include "session/SessionFile.h"
#include "util/FileIO.h"
#include "util/IniFile.h"

namespace k7 {
namespace {

// Every key of a note lives in this section; FindRecoveryCopies reads it back under the same name.
constexpr std::string_view NoteSection = "Recovery";

std::filesystem::path FsPath(const QString& path) { return std::filesystem::path(path.toStdString()); }

// The note keeps the show's full path but only bare file names for the copies, which
// FindRecoveryCopies joins to the recovery folder; an empty Presets value means no preset copy.
void WriteNote(const RecoveryCopy& copy)
{
    IniFile note;
    note.WriteString(NoteSection, "Show", copy.ShowFile.toStdString());
    note.WriteString(NoteSection, "Session", QFileInfo(copy.Session).fileName().toStdString());
    note.WriteString(NoteSection, "Presets",
                     copy.Presets.isEmpty() ? "" : QFileInfo(copy.Presets).fileName().toStdString());
    note.WriteInteger(NoteSection, "Process", static_cast<long long>(copy.Process));
    WriteFileAtomic(FsPath(copy.Note), note.Text());
}

} // namespace

QString RecoveryFolder(const AppPaths& paths) { return QDir(paths.DataFolder).filePath(QStringLiteral("Recovery")); }

RecoveryCopy RecoveryCopyFor(const AppPaths& paths, const QString& showFile, qint64 process)
{
    const QDir folder(RecoveryFolder(paths));
    // completeBaseName drops only the last extension: ACT1.v2.SES from process 4321 gives
    // ACT1.v2-4321.SES and ACT1.v2-4321.txt.
    const QString stem = QFileInfo(showFile).completeBaseName() + QLatin1Char('-') + QString::number(process);
    RecoveryCopy copy;
    copy.ShowFile = showFile;
    copy.Session = folder.filePath(stem + QStringLiteral(".SES"));
    copy.Note = folder.filePath(stem + QStringLiteral(".txt"));
    copy.Process = process;
    return copy;
}

void WriteRecoveryCopy(const Show& show, RecoveryCopy& copy, const QString& sessionFile, const QString& presetFile)
{
    // The folder is made first, since the first autosave may find it missing.
    std::filesystem::create_directories(FsPath(QFileInfo(copy.Session).absolutePath()));
    // The user's session file is only read: its bytes are rewritten with the show and written to
    // the copy.
    WriteFileAtomic(FsPath(copy.Session),
                    RewriteSessionBytes(show, ReadWholeFile(ResolveShowFile(FsPath(sessionFile)))));
    // Cleared so that a show whose preset file has gone since the last autosave does not leave the
    // note naming an old preset copy.
    copy.Presets.clear();
    if (!presetFile.isEmpty() && QFileInfo::exists(presetFile)) {
        // The preset copy shares the session copy's stem, so ACT1-4321.SES goes with
        // ACT1-4321.PRE.
        copy.Presets = QFileInfo(copy.Session).path() + QLatin1Char('/') + QFileInfo(copy.Session).completeBaseName() +
                       QStringLiteral(".PRE");
        WriteFileAtomic(FsPath(copy.Presets), RewritePresetBytes(show, ReadWholeFile(FsPath(presetFile))));
    }
    WriteNote(copy);
    // The copy file's modification time, the same measure FindRecoveryCopies uses when it reads
    // the copy back.
    copy.Saved = QFileInfo(copy.Session).lastModified();
}

void AdoptRecoveryCopy(RecoveryCopy& copy, qint64 process)
{
    // Only the note changes: the copy files keep their names, which carry the old process id.
    copy.Process = process;
    WriteNote(copy);
}

void RemoveRecoveryCopy(const RecoveryCopy& copy)
{
    // The note first: without it the rest is never offered.
    for (const QString& file : {copy.Note, copy.Session, copy.Presets})
        if (!file.isEmpty()) QFile::remove(file);
}

std::vector<RecoveryCopy> FindRecoveryCopies(const AppPaths& paths)
{
    std::vector<RecoveryCopy> found;
    const QDir folder(RecoveryFolder(paths));
    for (const QFileInfo& info : folder.entryInfoList({QStringLiteral("*.txt")}, QDir::Files)) {
        IniFile note;
        // An unreadable note is skipped but left on disk.
        if (!note.Load(FsPath(info.filePath()))) continue;
        RecoveryCopy copy;
        copy.Note = info.filePath();
        copy.ShowFile = QString::fromStdString(note.ReadString(NoteSection, "Show"));
        const QString session = QString::fromStdString(note.ReadString(NoteSection, "Session"));
        const QString presets = QString::fromStdString(note.ReadString(NoteSection, "Presets"));
        // Only names inside the recovery folder are taken from a note.
        if (session.isEmpty() || session.contains(QLatin1Char('/')) || presets.contains(QLatin1Char('/'))) continue;
        copy.Session = folder.filePath(session);
        if (!presets.isEmpty()) copy.Presets = folder.filePath(presets);
        // A note without a Process key reads as process 0.
        copy.Process = note.ReadInteger(NoteSection, "Process", 0);
        // A copy whose writer still runs belongs to that writer, unless that writer is this
        // process.
        if (ProcessRunning(static_cast<long>(copy.Process)) && copy.Process != QCoreApplication::applicationPid())
            continue;
        // A show another running editor has open is that editor's: recovering it
        // here would make two versions of one show.
        if (!copy.ShowFile.isEmpty() && OtherOpener(ResolveShowFile(FsPath(copy.ShowFile)))) continue;
        const QFileInfo copyInfo(copy.Session);
        const QFileInfo showInfo(copy.ShowFile);
        // A missing session copy, a note with no show, a show that is gone, or a show saved later
        // than the copy makes the copy worthless; equal times keep it.
        if (!copyInfo.exists() || copy.ShowFile.isEmpty() || !showInfo.exists() ||
            showInfo.lastModified() > copyInfo.lastModified()) {
            RemoveRecoveryCopy(copy);
            continue;
        }
        copy.Saved = copyInfo.lastModified();
        found.push_back(copy);
    }
    // Sorted by Saved, descending.
    std::sort(found.begin(), found.end(),
              [](const RecoveryCopy& a, const RecoveryCopy& b) { return a.Saved > b.Saved; });
    return found;
}

QString RecoveryQuestion(const RecoveryCopy& copy)
{
    // The show path and the time in the locale's short format fill the translated question.
    return QCoreApplication::translate("k7::Recovery", "Recover unsaved changes to %1 from %2?")
        .arg(copy.ShowFile, QLocale().toString(copy.Saved, QLocale::ShortFormat));
}

} // namespace k7
