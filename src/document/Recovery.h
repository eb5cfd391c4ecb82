// Recovery copies: unsaved changes of an open show, written now and then into
// the per-user data folder (folder "Recovery") so that a crash or a power cut
// costs at most the last minute of work. A copy is never written over the
// user's own files; a save or a normal close removes it.
//
// Each editor process writes its own copy: NAME-PID.SES (and .PRE when the
// show has a preset file) and a note NAME-PID.txt naming the show and the
// process. The note is written last, so a copy without its note is incomplete
// and never offered.
#pragma once
#include <QDateTime>
#include <QString>
#include <vector>

#include "document/AppPaths.h"

namespace k7 {

struct Show;

struct RecoveryCopy {
    QString ShowFile; // the user's session file the copy belongs to
    QString Session;  // the copy of the session
    QString Presets;  // the copy of its preset file; empty when the show has none
    QString Note;
    QDateTime Saved; // when the copy was written
    qint64 Process = 0;
};

QString RecoveryFolder(const AppPaths& paths);
// Where this process keeps the copy of a show.
RecoveryCopy RecoveryCopyFor(const AppPaths& paths, const QString& showFile, qint64 process);

// Writes the show (a copy of it: this runs beside the window) into the recovery
// files: the user's session and preset files rewritten with the show's
// sections, each written crash-safely, then the note. Throws FileError.
void WriteRecoveryCopy(const Show& show, RecoveryCopy& copy, const QString& sessionFile, const QString& presetFile);
// Points an existing copy at another process (a recovered copy is kept by the editor that recovered it).
void AdoptRecoveryCopy(RecoveryCopy& copy, qint64 process);
void RemoveRecoveryCopy(const RecoveryCopy& copy);

// The copies worth offering, newest first: complete, written by a process that
// has ended, newer than their show file. Copies older than their show (saved
// since by other means) and copies of shows that are gone are removed.
std::vector<RecoveryCopy> FindRecoveryCopies(const AppPaths& paths);

// "Recover unsaved changes to <show> from <time>?"
QString RecoveryQuestion(const RecoveryCopy& copy);

} // namespace k7
