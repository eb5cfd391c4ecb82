#include "app/Application.h"

#include <QMessageBox>

#include "show/Layout.h"
#include "translations/Translations.h"

namespace k7 {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("K7RevIdariv"));
    setApplicationVersion(QString::fromStdString(VersionText()));
    setDesktopFileName(QStringLiteral("k7revidariv"));
    InstallTranslations();
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        QMessageBox::critical(activeWindow(), QStringLiteral("K7 Rev Idariv"), QString::fromStdString(e.what()));
    } catch (...) {
        QMessageBox::critical(activeWindow(), QStringLiteral("K7 Rev Idariv"), tr("Unexpected error"));
    }
    return false;
}

QString CommandLineShowPath(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (!arguments[i].startsWith(QLatin1Char('-'))) return arguments[i];
    return {};
}

} // namespace k7
