/*
 * Keeps copies of show files in the per-user data folder: dated copies of files that a received
 * show replaces, under Replaced, and a base copy plus a note per show, under Synced.
 * KeepReplacedCopy and KeepShowCopy take free names from NewCopyNames and FreeStem, write the
 * copies, then Prune the folder down to MaxReplacedCopies pairs. SyncedShows records each file's
 * path, size and hash in an ini note named after the session file, keeps the base files used for a
 * merge, and ChangedSince compares the files as they are now with the note. Letter case in names
 * is resolved through Existing and FindFileIgnoringCase.
 */
#include "document/ShowCopies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <map>

#include "link/Transfer.h"
#include "session/PresetFile.h"
#include "session/SessionFile.h"
#include "util/FileIO.h"
#include "util/IniFile.h"

namespace k7 {
namespace {

// Record writes and ChangedSince reads every key under this section.
constexpr std::string_view NoteSection = "Synced";

std::filesystem::path FsPath(const QString& path) { return std::filesystem::path(path.toStdString()); }

// The file as it is on disk, whatever the letter case of its name; empty when none.
QString Existing(const QString& path)
{
    if (path.isEmpty()) return {};
    const auto found = FindFileIgnoringCase(FsPath(path));
    // A directory found under the name counts as no file.
    return found && std::filesystem::is_regular_file(*found) ? QString::fromStdString(found->string()) : QString();
}

// Whether a copy of that name is there, in either file and any letter case.
bool Exists(const QDir& folder, const QString& stem)
{
    // A stem is taken when either file exists, so a new pair never shares a stem with half of an
    // older pair.
    return !Existing(folder.filePath(stem + QStringLiteral(".SES"))).isEmpty() ||
           !Existing(folder.filePath(stem + QStringLiteral(".PRE"))).isEmpty();
}

// A free name for a pair of copies: "NAME date[ note]", then " (2)", " (3)", ...
QString FreeStem(const QDir& folder, const QString& name)
{
    QString stem = name;
    // The number always follows the plain name: when "NAME" and "NAME (2)" are taken, the result
    // is "NAME (3)".
    for (int n = 2; Exists(folder, stem); ++n) stem = name + QStringLiteral(" (%1)").arg(n);
    return stem;
}

// Removes the oldest pairs of copies beyond MaxReplacedCopies.
void Prune(const QDir& folder)
{
    namespace fs = std::filesystem;
    // Grouped by the name without its extension, with the newest time among the group's files, so
    // ACT1.SES and act1.PRE form separate groups while ACT1.SES and ACT1.pre form one.
    std::map<std::string, std::pair<fs::file_time_type, std::vector<fs::path>>> pairs; // by the name before the ending
    std::error_code ec;
    // An error ends the listing quietly, so a missing folder removes nothing.
    for (fs::directory_iterator it(FsPath(folder.path()), ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& file = it->path();
        const std::string ending = file.extension().string();
        if (!it->is_regular_file(ec) || !(EqualIgnoringCase(ending, ".ses") || EqualIgnoringCase(ending, ".pre")))
            continue;
        auto& [newest, files] = pairs[file.stem().string()];
        // A failed time read gives the clock's minimum, which never raises the group's newest
        // time.
        newest = std::max(newest, fs::last_write_time(file, ec));
        files.push_back(file);
    }
    // Up to MaxReplacedCopies groups, nothing is removed.
    if (pairs.size() <= static_cast<size_t>(MaxReplacedCopies)) return;
    std::vector<std::pair<fs::file_time_type, std::string>> byAge;
    for (const auto& [stem, pair] : pairs) byAge.emplace_back(pair.first, stem);
    // Newest first, with ties ordered by stem; with 53 groups, the 3 oldest lose all their files,
    // and failed removals are ignored.
    std::sort(byAge.begin(), byAge.end(), std::greater<>());
    for (size_t i = MaxReplacedCopies; i < byAge.size(); ++i)
        for (const fs::path& file : pairs[byAge[i].second].second) fs::remove(file, ec);
}

// The names of a new pair of copies; the folder is made when missing.
KeptCopy NewCopyNames(const AppPaths& paths, const QString& session, const QString& presets, const QDateTime& when,
                      const QString& note)
{
    // create_directories without an error code throws when the folder cannot be made.
    std::filesystem::create_directories(FsPath(ReplacedFolder(paths)));
    const QDir folder(ReplacedFolder(paths));
    // The name comes from the session, or from the presets when there is no session, plus the time
    // as yyyy-MM-dd hh.mm in 24-hour form.
    QString name = QFileInfo(session.isEmpty() ? presets : session).completeBaseName() + QLatin1Char(' ') +
                   when.toString(QStringLiteral("yyyy-MM-dd hh.mm"));
    if (!note.isEmpty()) name += QLatin1Char(' ') + note;
    const QString stem = FreeStem(folder, name);
    // A file not given gets an empty name, so callers write only what they have.
    return {session.isEmpty() ? QString() : folder.filePath(stem + QStringLiteral(".SES")),
            presets.isEmpty() ? QString() : folder.filePath(stem + QStringLiteral(".PRE"))};
}

} // namespace

QString ReplacedFolder(const AppPaths& paths) { return QDir(paths.DataFolder).filePath(QStringLiteral("Replaced")); }

KeptCopy KeepReplacedCopy(const AppPaths& paths, const QString& session, const QString& presets, const QDateTime& when,
                          const QString& note)
{
    // Every spelling of each name is a file the new one replaces: each is kept.
    auto spellings = [](const QString& path) {
        QStringList found;
        if (path.isEmpty()) return found;
        for (const auto& file : FilesNamedIgnoringCase(FsPath(path)))
            if (std::filesystem::is_regular_file(file)) found << QString::fromStdString(file.string());
        return found;
    };
    const QStringList sessions = spellings(session), presetFiles = spellings(presets);
    KeptCopy first;
    // The i-th session spelling pairs with the i-th preset spelling, and value(i) is empty past
    // the end: ACT1.SES, act1.ses and one ACT1.PRE give two pairs, the second without presets.
    for (qsizetype i = 0; i < std::max(sessions.size(), presetFiles.size()); ++i) {
        const QString from = sessions.value(i), fromPresets = presetFiles.value(i);
        // With no session at this index, the session name still gives the stem, so copy.Session is
        // named though nothing is written to it.
        const KeptCopy copy = NewCopyNames(paths, from.isEmpty() ? session : from, fromPresets, when, note);
        if (!from.isEmpty()) WriteFileAtomic(FsPath(copy.Session), ReadWholeFile(FsPath(from)));
        if (!fromPresets.isEmpty()) WriteFileAtomic(FsPath(copy.Presets), ReadWholeFile(FsPath(fromPresets)));
        // Only the first pair is returned, its Session emptied when no session file was copied.
        if (i == 0) first = {from.isEmpty() ? QString() : copy.Session, copy.Presets};
    }
    // Pruning happens only when something may have been copied.
    if (!sessions.isEmpty() || !presetFiles.isEmpty()) Prune(QDir(ReplacedFolder(paths)));
    return first;
}

KeptCopy KeepShowCopy(const AppPaths& paths, const Show& show, const QString& session, const QString& presets,
                      const QDateTime& when, const QString& note)
{
    // A preset file that is missing in every letter case gives no preset copy.
    const QString fromPresets = Existing(presets);
    KeptCopy copy = NewCopyNames(paths, session, fromPresets, when, note);
    // The user's files are the sources; the rewritten show goes only into the copies.
    SaveShowFilesAs(show, FsPath(session), FsPath(copy.Session), FsPath(fromPresets),
                    copy.Presets.isEmpty() ? std::filesystem::path() : FsPath(copy.Presets));
    Prune(QDir(ReplacedFolder(paths)));
    return copy;
}

SyncedShows::SyncedShows(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}

QString SyncedShows::Folder() const { return QDir(dataFolder_).filePath(QStringLiteral("Synced")); }

QString SyncedShows::NoteFor(const QString& session) const
{
    // The note of ACT1.SES is Synced/ACT1.SES.txt; a note found there in another letter case is
    // used instead.
    const QString note = QDir(Folder()).filePath(QFileInfo(session).fileName() + QStringLiteral(".txt"));
    const QString found = Existing(note);
    return found.isEmpty() ? note : found;
}

void SyncedShows::Record(const QString& session, const QString& presets) const
{
    IniFile note;
    // When the file is missing or its identity cannot be read, all three values are written empty,
    // which ChangedSince reads as no file.
    auto write = [&](std::string_view key, const QString& path) {
        const QString file = Existing(path);
        const auto id = file.isEmpty() ? std::nullopt : ReadFileIdentity(FsPath(file));
        note.WriteString(NoteSection, key, id ? QFileInfo(file).absoluteFilePath().toStdString() : std::string());
        note.WriteString(NoteSection, std::string(key) + "Size", id ? std::to_string(id->Size) : std::string());
        note.WriteString(NoteSection, std::string(key) + "Hash", id ? std::to_string(id->Hash) : std::string());
    };
    write("Session", session);
    write("Presets", presets);
    std::filesystem::create_directories(FsPath(Folder()));
    // The base becomes the show's own files as they are now, matching the identities just taken.
    KeepBase(session, session, presets);
    const QString path = NoteFor(session);
    // The note takes the show's spelling of the name.
    const QString wanted = QDir(Folder()).filePath(QFileInfo(session).fileName() + QStringLiteral(".txt"));
    WriteFileAtomic(FsPath(wanted), note.Text());
    if (path != wanted) QFile::remove(path);
}

KeptCopy SyncedShows::Base(const QString& session) const
{
    // The base session is the session's file name inside Synced, in any letter case; without it
    // there is no base, even for presets.
    const QString kept = Existing(QDir(Folder()).filePath(QFileInfo(session).fileName()));
    if (kept.isEmpty()) return {};
    return {kept, Existing(QString::fromStdString(PeerPresetPath(kept.toStdString())))};
}

void SyncedShows::KeepBase(const QString& session, const QString& fromSession, const QString& fromPresets) const
{
    std::filesystem::create_directories(FsPath(Folder()));
    // The base takes the show's spelling of the name; an older spelling goes.
    const QString target = QDir(Folder()).filePath(QFileInfo(session).fileName());
    const QString presetTarget = QString::fromStdString(PeerPresetPath(target.toStdString()));
    // The old base is looked up before writing, so its earlier spelling is still known.
    const KeptCopy old = Base(session);
    const QString file = Existing(fromSession), presetFile = Existing(fromPresets);
    // A missing source leaves that base file as it was.
    if (!file.isEmpty()) WriteFileAtomic(FsPath(target), ReadWholeFile(FsPath(file)));
    if (!presetFile.isEmpty()) WriteFileAtomic(FsPath(presetTarget), ReadWholeFile(FsPath(presetFile)));
    // An old spelling goes only when it differs and a new session base was written, so a base
    // session is never left missing.
    if (!old.Session.isEmpty() && old.Session != target && !file.isEmpty()) QFile::remove(old.Session);
    // An old preset base also goes when no preset source exists, so a show without presets keeps
    // no stale preset base.
    if (!old.Presets.isEmpty() && (old.Presets != presetTarget || presetFile.isEmpty())) QFile::remove(old.Presets);
}

bool SyncedShows::ChangedSince(const QString& session, const QString& presets) const
{
    const QString file = Existing(session), presetFile = Existing(presets);
    if (file.isEmpty() && presetFile.isEmpty()) return false;
    IniFile note;
    // No note, meaning never recorded, counts as changed.
    if (!note.Load(FsPath(NoteFor(session)))) return true;
    auto differs = [&](std::string_view key, const QString& now) {
        const std::string recorded = note.ReadString(NoteSection, key);
        // When either side is empty, they differ only if exactly one is.
        if (now.isEmpty() || recorded.empty()) return now.isEmpty() != recorded.empty();
        // Only the folders are compared, so another letter case of the name in the same folder
        // still matches, while a show now in another folder counts as changed.
        if (QFileInfo(QString::fromStdString(recorded)).absolutePath() != QFileInfo(now).absolutePath()) return true;
        const auto id = ReadFileIdentity(FsPath(now));
        // A size mismatch or an unreadable identity counts as changed before any hash is compared.
        if (!id || note.ReadString(NoteSection, std::string(key) + "Size") != std::to_string(id->Size)) return true;
        const std::string hash = note.ReadString(NoteSection, std::string(key) + "Hash");
        if (hash == std::to_string(id->Hash)) return false;
        // A note written by an earlier version holds the byte-by-byte hash.
        const auto fnv = ReadFnvFileHash(FsPath(now));
        return !fnv || hash != std::to_string(*fnv);
    };
    // The presets are checked only when the session matches.
    return differs("Session", file) || differs("Presets", presetFile);
}

} // namespace k7
