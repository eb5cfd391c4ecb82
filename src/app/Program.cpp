// K7RevIdariv: the show editor. One optional argument: a show file to open
// in place of the one the settings name. At the first start (no settings file
// yet) the demo show is put into the shows folder and opened, and the cue
// list of the show opened at the first start is shown.
#include "app/Application.h"
#include "app/FirstStart.h"
#include "app/Main.h"
#include "document/AppPaths.h"

int main(int argc, char** argv)
{
    k7::Application app(argc, argv);
    const k7::AppPaths paths = k7::AppPaths::FromEnvironment();
    k7::TMainForm window(paths);
    window.StartLink();
    const QString demo = k7::PlaceDemoShow(window.ShowsFolder(), window.Settings());
    const QString given = k7::CommandLineShowPath(app.arguments());
    window.show();
    window.Start(given.isEmpty() ? demo : given);
    if (!window.Settings().FileExisted() && window.SessionCommandsEnabled())
        window.RunCommand([&window] { window.ShowEditor(k7::EditorId::CueGrid); });
    return app.exec();
}
