// Draws the README screenshots: the editor on the demo show, with the cue list
// open and a cue fired whose step is running. Usage: k7_screenshots <output
// folder>. K7_HOME should name an empty folder, so that the user's own settings
// are not touched.
#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <cstdio>

#include "app/Main.h"
#include "app/ShowReportWindows.h"
#include "document/AppPaths.h"
#include "edit/CueEdits.h"
#include "grids/CueGrid.h"
#include "grids/TrackingGrid.h"
#include "session/DemoShow.h"
#include "show/Show.h"

namespace {

void Settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool Save(QWidget* w, const QString& path)
{
    const bool ok = w->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("K7RevIdariv"));
    if (argc < 2 || qEnvironmentVariableIsEmpty("K7_HOME")) {
        std::fprintf(stderr, "usage: K7_HOME=<empty folder> k7_screenshots <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    const k7::AppPaths paths = k7::AppPaths::FromEnvironment();
    const k7::DemoFiles demo = k7::WriteDemoShow(QDir(paths.DefaultShowsFolder).filePath("Demo").toStdString());

    k7::TMainForm window(paths);
    window.resize(1180, 720);
    window.show();
    window.Start(QString::fromStdString(demo.Session.string()));
    // A cue with a step time fired some seconds ago: its step bar shows how much of the step is left.
    k7::CueFire(*window.Edit(), 1, false);
    for (int tick = 0; tick < 100; ++tick) window.TimerTick();
    window.SetSessionModified(true);

    auto* cues = static_cast<k7::TCueGridForm*>(window.ShowEditor(k7::EditorId::CueGrid));
    if (!cues) return 1;
    cues->setGeometry(0, 0, 708, 570);
    if (QMdiSubWindow* notes = window.ShowEditor(k7::EditorId::CueNotes)) notes->setGeometry(710, 0, 470, 200);
    cues->CueGrid()->SetCurrentCell(4, 20); // a cue with notes: selecting them shows them in the notes window
    if (QMdiSubWindow* machine = window.ShowEditor(k7::EditorId::MachineControlGrid))
        machine->setGeometry(710, 204, 470, 366);
    cues->CueGrid()->setFocus();
    Settle(300);
    window.Idle();
    Settle(100);

    bool ok = Save(&window, QDir(out).filePath("main-window.png"));
    ok = Save(cues, QDir(out).filePath("cue-list.png")) && ok;

    // The GO preview of the first cue of act 2 (an alias, faders, control groups), and the
    // cue sheet as printed: a PDF that make.sh turns into a picture.
    if (auto* reports = window.findChild<k7::ShowReportCommands*>()) {
        cues->CueGrid()->SetCurrentCell(1, 21);
        reports->TogglePreview();
        if (k7::GoPreviewForm* preview = reports->Preview()) {
            preview->setGeometry(704, 0, 470, 570);
            preview->Refresh();
            Settle(300);
            ok = Save(preview, QDir(out).filePath("go-preview.png")) && ok;
        }
        reports->ExportPdf(QDir(out).filePath("cue-sheet.pdf"));
    }
    // The tracking window: the inputs' faders through the show, the current cue marked.
    if (auto* tracking = static_cast<k7::TrackingForm*>(window.ShowEditor(k7::EditorId::Tracking))) {
        tracking->setGeometry(0, 0, 1176, 570);
        tracking->Tracking()->SetCurrentCell(15, 4);
        Settle(300);
        ok = Save(tracking, QDir(out).filePath("tracking.png")) && ok;
    }
    window.SetSessionModified(false); // nothing to ask on the way out
    window.close();
    return ok ? 0 : 1;
}
