// The main window's part in a session transfer: writing the open show into the
// working files before they are sent, and keeping the show under the names a
// console gives it after a sync.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/Main.h"
#include "app/UserMessages.h"
#include "link/Transfer.h"
#include "session/PresetFile.h"
#include "session/SessionFile.h"
#include "show/Show.h"
#include "util/FileIO.h"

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

void TMainForm::KeepUnsavedWork()
{
    // The working files may already hold the show that replaces this one.
    if (!sessionModified_ || sessionFilename_.isEmpty() || sessionFilename_ == paths_.WorkingSessionPath()) return;
    const QString target = QDir(paths_.DataFolder).filePath(QStringLiteral("_UNSAVED.SES"));
    Guarded([&] {
        CopyFile(sessionFilename_, target);
        SaveSession(*show_, FsPath(target));
        if (!presetFilename_.isEmpty() && QFileInfo::exists(presetFilename_)) {
            const QString presets = QDir(paths_.DataFolder).filePath(QStringLiteral("_UNSAVED.PRE"));
            CopyFile(presetFilename_, presets);
            SavePresets(*show_, FsPath(presets));
        }
        ShowUserMessage("Unsaved changes kept in " + target.toStdString());
    });
}

void TMainForm::StoreSessionAs(const QString& path)
{
    Guarded([&] {
        if (path != sessionFilename_) {
            if (!sessionFilename_.isEmpty()) CopyFile(sessionFilename_, path);
            if (!presetFilename_.isEmpty()) {
                const QString presetPath = QString::fromStdString(PeerPresetPath(path.toStdString()));
                if (QFileInfo::exists(presetFilename_)) CopyFile(presetFilename_, presetPath);
                presetFilename_ = presetPath;
            }
        }
        sessionFilename_ = path;
        if (!SaveSession(*show_, FsPath(sessionFilename_))) return;
        if (!presetFilename_.isEmpty() && QFileInfo::exists(presetFilename_))
            SavePresets(*show_, FsPath(presetFilename_));
        ShowSaved();
    });
    ChangeCaption();
}

void TMainForm::StorePresetsAs(const QString& path)
{
    Guarded([&] {
        if (path != presetFilename_ && QFileInfo::exists(presetFilename_)) {
            // A name that differs only in letter case is the same file on a console's disk.
            if (QFileInfo(path).dir() == QFileInfo(presetFilename_).dir() &&
                path.compare(presetFilename_, Qt::CaseInsensitive) == 0)
                QFile::rename(presetFilename_, path);
            else
                CopyFile(presetFilename_, path);
        }
        presetFilename_ = path;
    });
}

} // namespace k7
