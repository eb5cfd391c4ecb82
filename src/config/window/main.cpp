// OrvantoConfig: the console configuration utility.
//
//   OrvantoConfig [--folder DIR] [PROGRAM]
//
// The console's program folder is the utility's own folder unless --folder (or the environment
// variable ORVANTO_FOLDER) names another. PROGRAM, a file in that folder, is started from the
// folder when the utility ends (with the argument "B" when the DSP boot script was changed).
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <filesystem>

#include "config/ConfigUtility.h"
#include "config/window/ConfigWindow.h"
#include "config/window/QtPlatform.h"
#include "translations/Translations.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Orvanto Console Configuration");
    k7::InstallTranslations();

    QString folder = qEnvironmentVariable("ORVANTO_FOLDER");
    QString exitProgram;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--folder" && i + 1 < args.size())
            folder = args[++i];
        else if (a.startsWith("--folder="))
            folder = a.mid(9);
        else if (exitProgram.isEmpty() && !a.startsWith("--"))
            exitProgram = a;
    }
    if (folder.isEmpty()) folder = QApplication::applicationDirPath();
    folder = QDir(folder).absolutePath();
    QDir::setCurrent(folder);

    const auto installation = k7::FindConsoleModel(std::filesystem::path(folder.toStdString()));
    if (!installation) {
        QMessageBox::critical(nullptr, "OrvantoConfig",
                              k7::MessageText(k7::UserText("OrvantoConfig", k7::NoConsoleMessage.data())));
        return 1;
    }
    k7::QtConfigPlatform platform;
    k7::ProcessSurfaceServer surfaceServer(installation->Folder);
    k7::MessageBoxUser user;
    k7::ConfigUtility utility(*installation, exitProgram.toStdString(), platform, surfaceServer, user);
    if (!utility.Start()) return 1;

    k7::ConfigForm form(utility);
    user.SetParent(&form);
    QObject::connect(&form, &k7::ConfigForm::Finished, &app, &QApplication::quit, Qt::QueuedConnection);
    form.show();
    return QApplication::exec();
}
