/*
 * Works out where the editor keeps its settings, working session files and shows, and derives and
 * compares file paths. FromEnvironment fills the three folders, either all from the one K7_HOME
 * folder or from the platform's writable per-user locations, and the path getters join fixed file
 * names onto them. PathIsInsideFolder resolves both paths through ResolvedPath before a prefix
 * test, and PresetPathFor swaps a session's extension for the preset one.
 */
#include "document/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace k7 {

AppPaths AppPaths::FromEnvironment()
{
    AppPaths p;
    const QString home = qEnvironmentVariable("K7_HOME");
    // A relative K7_HOME is made absolute against the current working folder, and all three
    // folders become that same folder.
    if (!home.isEmpty()) {
        const QString folder = QDir(home).absolutePath();
        p.ConfigFolder = p.DataFolder = p.DefaultShowsFolder = folder;
        return p;
    }
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    p.ConfigFolder = QDir(config).filePath(QStringLiteral("K7RevIdariv"));
    p.DataFolder = QDir(data).filePath(QStringLiteral("K7RevIdariv"));
    p.DefaultShowsFolder = QDir::homePath();
    return p;
}

QString AppPaths::SettingsPath() const { return QDir(ConfigFolder).filePath(QStringLiteral("K7RevIdariv.ini")); }

QString AppPaths::WorkingSessionPath() const { return QDir(DataFolder).filePath(QStringLiteral("_SESSION.SES")); }

QString AppPaths::WorkingPresetPath() const { return QDir(DataFolder).filePath(QStringLiteral("_SESSION.PRE")); }

// canonicalFilePath gives nothing for a path that does not exist yet, such as a Save As target, so
// the walk goes up to the first existing ancestor: for /home/u/link/new/ACT1.SES with only link
// existing, tail becomes [new, ACT1.SES] and is appended to link's canonical target.
static QString ResolvedPath(const QString& path)
{
    // Resolve the longest existing ancestor (links included), then append the rest.
    QFileInfo info(QDir::cleanPath(QDir(path).absolutePath()));
    QStringList tail;
    while (!info.exists() && !info.isRoot()) {
        tail.prepend(info.fileName());
        const QString parent = info.absolutePath();
        // A parent equal to the path itself means no further step up, which ends the loop.
        if (parent == info.absoluteFilePath()) break;
        info = QFileInfo(parent);
    }
    QString base = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    for (const QString& part : tail) base = QDir(base).filePath(part);
    return QDir::cleanPath(base);
}

bool PathIsInsideFolder(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty()) return false;
    const QString p = ResolvedPath(path);
    QString f = ResolvedPath(folder);
    // A folder is not inside itself.
    if (p == f) return false;
    // The trailing slash stops /shows2/ACT1.SES from matching /shows; the test is case-sensitive.
    if (!f.endsWith(QLatin1Char('/'))) f += QLatin1Char('/');
    return p.startsWith(f);
}

QString PresetPathFor(const QString& sessionPath)
{
    const QString suffix = QFileInfo(sessionPath).suffix();
    if (suffix.isEmpty()) return {};
    // In the letter case of the session's extension: ACT1.SES goes with ACT1.PRE.
    const bool upper = suffix == suffix.toUpper() && suffix != suffix.toLower();
    // chopped keeps the dot, so "ACT1.SES" becomes "ACT1.PRE".
    return sessionPath.chopped(suffix.size()) + (upper ? QStringLiteral("PRE") : QStringLiteral("pre"));
}

} // namespace k7
