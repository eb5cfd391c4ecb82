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
    QString error;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        error = QString::fromStdString(e.what());
    } catch (...) {
        error = tr("Unexpected error");
    }
    // The box opens once the event is over: the object that was handling it
    // (a socket, a window being closed) may go in the event loop the box runs.
    QMetaObject::invokeMethod(
        this, [this, error] { QMessageBox::critical(activeWindow(), QStringLiteral("K7 Rev Idariv"), error); },
        Qt::QueuedConnection);
    return false;
}

QString CommandLineShowPath(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (!arguments[i].startsWith(QLatin1Char('-'))) return arguments[i];
    return {};
}

} // namespace k7
