// Copies that keep work a received show would otherwise replace, in the per-user
// data folder and never over the user's own files:
//   - Replaced/: a show file in the shows folder that a show received from a
//     console replaced, and the unsaved changes of a show that a received one
//     replaced in the window. Each copy is dated ("ACT1 2026-12-14 16.03.SES" and
//     its ".PRE"); the newest MaxReplacedCopies are kept.
//   - Synced/: what each show's files were when they were last in common with a
//     console (received from it, stored on its word, or saved while mirroring).
//     A file that differs from that holds changes made here since.
#pragma once
#include <QDateTime>
#include <QString>

#include "document/AppPaths.h"

namespace k7 {

struct Show;

inline constexpr int MaxReplacedCopies = 50;

QString ReplacedFolder(const AppPaths& paths);

struct KeptCopy {
    QString Session; // the copy of the session file; empty when none was kept
    QString Presets; // the copy of its preset file; empty when none
};

// Copies the files (either may be empty or missing) into the Replaced folder as
// "NAME yyyy-MM-dd hh.mm[ note].SES" and ".PRE", NAME being the session's base
// name; a number follows when that name is taken. Then the oldest copies beyond
// MaxReplacedCopies are removed. Throws FileError; nothing of the user's changes.
KeptCopy KeepReplacedCopy(const AppPaths& paths, const QString& session, const QString& presets, const QDateTime& when,
                          const QString& note = {});
// The same for a show that is not saved: its files rewritten with the show.
KeptCopy KeepShowCopy(const AppPaths& paths, const Show& show, const QString& session, const QString& presets,
                      const QDateTime& when, const QString& note);

// The synced state of the shows in the shows folder.
class SyncedShows {
public:
    explicit SyncedShows(QString dataFolder);
    QString Folder() const;
    // The show's files as they are now are its state in common with a console
    // (`presets` empty or missing: it has none).
    void Record(const QString& session, const QString& presets) const;
    // Whether the show's files hold changes made here since they were last in
    // common with a console: they differ from the recorded state, or none was
    // recorded. False when neither file exists.
    bool ChangedSince(const QString& session, const QString& presets) const;
    // The show's base for a merge: its files as they were when last in common
    // with a console, kept as Synced/NAME.SES and .PRE; names empty when none.
    KeptCopy Base(const QString& session) const;
    // Keeps `fromSession` and `fromPresets` (either may be missing) as the base of `session`.
    void KeepBase(const QString& session, const QString& fromSession, const QString& fromPresets) const;

private:
    QString NoteFor(const QString& session) const;
    QString dataFolder_;
};

} // namespace k7
