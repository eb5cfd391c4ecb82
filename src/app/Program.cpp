// K7RevIdariv: the show editor. One optional argument: a show file to open
// in place of the one the settings name.
#include "app/AppPaths.h"
#include "app/Application.h"
#include "app/FirstStart.h"
#include "app/Main.h"

int main(int argc, char** argv)
{
    k7::tApplication app(argc, argv);
    const k7::AppPaths paths = k7::AppPaths::FromEnvironment();
    k7::TMainForm window(paths);
    k7::PlaceDemoShow(window.ShowsFolder(), window.Settings());
    window.show();
    window.Start(k7::CommandLineShowPath(app.arguments()));
    return app.exec();
}
