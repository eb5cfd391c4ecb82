/*
 * Writes the demo show only on a first start: no settings file yet, a shows folder given, and no
 * DEMO.SES already in the demo folder. Otherwise, or if writing fails, it returns empty.
 */
#include "app/FirstStart.h"

#include <QDir>
#include <QFileInfo>

#include "app/Settings.h"
#include "session/DemoShow.h"

namespace k7 {

QString PlaceDemoShow(const QString& showsFolder, const AppSettings& settings)
{
    if (settings.FileExisted() || showsFolder.isEmpty()) return {};
    const QString folder = QDir(showsFolder).filePath(QStringLiteral("K7RevIdariv Demo"));
    // An existing DEMO.SES means the demo is already there, so nothing is written again.
    if (QFileInfo::exists(QDir(folder).filePath(QStringLiteral("DEMO.SES")))) return {};
    try {
        const DemoFiles files = WriteDemoShow(folder.toStdString());
        return QString::fromStdString(files.Session.string());
    } catch (const std::exception&) {
        return {}; // a shows folder that cannot be written only means no demo
    }
}

} // namespace k7
