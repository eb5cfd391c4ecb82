/*
 * Adds the report commands to the main window: a GO preview subwindow that polls the open show,
 * and a comparison with another show file. The comparison runs on a worker thread while a nested
 * event loop keeps the window answering. Printing and PDF export of the cue sheet are here too.
 * ShowReportCommands builds the menu items and routes each through the main window's RunCommand.
 * It holds one preview, one comparison window and one progress window in members. The file
 * choosers and a hook run before comparing are replaceable members.
 */
#include "app/ShowReportWindows.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/CueSheetPrint.h"
#include "app/Main.h"
#include "app/ProgressMessage.h"
#include "grids/CTGrid.h"
#include "grids/GridForm.h"
#include "report/CueSheet.h"
#include "report/CueText.h"
#include "report/ShowDiff.h"
#include "session/PresetFile.h"
#include "session/SessionFile.h"
#include "show/ShowCopy.h"

namespace k7 {

namespace {

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

// How often the preview looks for a new selection or a changed show.
constexpr int PreviewPollMs = 250;

} // namespace

// ------------------------------------------------------------------ preview

GoPreviewForm::GoPreviewForm(TMainForm& main, QWidget* parent) : QMdiSubWindow(parent), main_(main)
{
    setObjectName(QStringLiteral("GoPreviewForm"));
    setWindowTitle(tr("GO Preview"));
    setWindowIcon(main.windowIcon());
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* top = new QHBoxLayout;
    title_ = new QLabel(body);
    title_->setObjectName(QStringLiteral("GoPreviewTitle"));
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    follow_ = new QCheckBox(tr("follow"), body);
    follow_->setObjectName(QStringLiteral("GoPreviewFollow"));
    follow_->setToolTip(tr("Preview the cue the next GO fires instead of the selected cue"));
    top->addWidget(title_, 1);
    top->addWidget(follow_);
    layout->addLayout(top);
    tree_ = new QTreeWidget(body);
    tree_->setObjectName(QStringLiteral("GoPreviewTree"));
    tree_->setColumnCount(3);
    tree_->setHeaderLabels({tr("Channel"), tr("Now"), tr("After GO")});
    tree_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree_->setUniformRowHeights(true);
    layout->addWidget(tree_, 1);
    setWidget(body);
    resize(460, 520);

    // Toggling follow refreshes at once instead of waiting for the next poll.
    connect(follow_, &QCheckBox::toggled, this, &GoPreviewForm::Refresh);
    timer_.setInterval(PreviewPollMs);
    // Polls while visible; Refresh itself skips the redraw when nothing changed.
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (isVisible()) Refresh();
    });
    timer_.start();
    // The first fill happens here, so the window is not empty before the first tick.
    Refresh();
}

// Returns -1 when there is no open show or no selected cue grid. With follow checked it gives the
// cue the next GO fires, otherwise the cue on the selected grid's current row.
int GoPreviewForm::CueToPreview()
{
    Show* show = main_.CurrentShow();
    if (!show) return -1;
    if (follow_->isChecked()) return NextGoCue(*show);
    tCTGrid* grid = main_.SelectedCueGrid();
    return grid ? grid->CueIndexOfRow(grid->Row()) : -1;
}

void GoPreviewForm::Refresh()
{
    Show* show = main_.CurrentShow();
    GoPreview preview = show ? PreviewGo(*show, CueToPreview()) : GoPreview{};
    // filled_ forces the very first fill. After that, an unchanged preview leaves the tree and its
    // expansion as they are, because Fill clears and rebuilds the tree.
    if (filled_ && preview == shown_) return;
    shown_ = std::move(preview);
    filled_ = true;
    Fill();
}

void GoPreviewForm::Fill()
{
    tree_->clear();
    // A negative cue index shows only the title and an empty tree.
    if (shown_.Cue < 0) {
        title_->setText(tr("No cue selected"));
        return;
    }
    title_->setText(tr("GO: %1").arg(Utf8(shown_.Title)));
    const auto item = [](QTreeWidgetItem* parent, const std::string& a, const std::string& b, const std::string& c) {
        auto* it = new QTreeWidgetItem(parent, {Utf8(a), Utf8(b), Utf8(c)});
        return it;
    };
    for (const PreviewChannel& ch : shown_.Channels) {
        auto* top = new QTreeWidgetItem(tree_, {Utf8(ch.Label)});
        for (const PreviewField& f : ch.Fields) item(top, f.Label, f.Old, f.New);
        for (const PreviewValue& v : ch.Values) item(top, v.Parameter, v.OldText, v.NewText);
    }
    // The relay text goes in the After GO column.
    if (!shown_.Relays.empty()) new QTreeWidgetItem(tree_, {tr("Relays"), {}, Utf8(shown_.Relays)});
    if (!shown_.Midi.empty()) {
        auto* midi = new QTreeWidgetItem(tree_, {tr("MIDI sent")});
        for (const std::string& e : shown_.Midi) item(midi, e, {}, {});
    }
    if (!shown_.Timing.empty()) {
        auto* timing = new QTreeWidgetItem(tree_, {tr("Timing")});
        for (const auto& [label, value] : shown_.Timing) item(timing, label, {}, value);
    }
    // A GO with no channels, relays, MIDI or timing still gets one row saying it changes nothing.
    if (tree_->topLevelItemCount() == 0) new QTreeWidgetItem(tree_, {tr("This GO changes nothing")});
    tree_->expandAll();
    // Only the value columns are fitted to content; column 0 stretches.
    tree_->resizeColumnToContents(1);
    tree_->resizeColumnToContents(2);
}

// ------------------------------------------------------------------ commands

ShowReportCommands::ShowReportCommands(TMainForm& main, QMenu* fileMenu, QMenu* viewMenu) : QObject(&main), main_(main)
{
    setObjectName(QStringLiteral("ShowReportCommands"));
    const auto action = [this](const char* name, const QString& text) {
        auto* a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    previewAction_ = action("GoPreviewItem", tr("GO Preview"));
    previewAction_->setCheckable(true);
    QAction* compare = action("CompareWithItem", tr("Compare With..."));
    QAction* print = action("PrintCueSheetItem", tr("Print Cue Sheet..."));
    QAction* pdf = action("ExportCueSheetPdfItem", tr("Export Cue Sheet as PDF..."));

    // File: after the session commands, before the separator that precedes Exit.
    const QList<QAction*> fileItems = fileMenu->actions();
    // Same rule as the merge item: with Save, separator, Exit at the end, the result is Save, new
    // separator, the three items, separator, Exit.
    QAction* before = fileItems.size() >= 2 ? fileItems[fileItems.size() - 2] : nullptr;
    fileMenu->insertSeparator(before);
    fileMenu->insertActions(before, {compare, print, pdf});
    viewMenu->addSeparator();
    viewMenu->addAction(previewAction_);

    ChooseComparePath = [this] {
        return QFileDialog::getOpenFileName(&main_, tr("Compare With"), main_.ShowsFolder(),
                                            tr("Session files (*.ses *.SES);;All files (*)"));
    };
    ChoosePdfPath = [this] {
        return QFileDialog::getSaveFileName(&main_, tr("Export Cue Sheet as PDF"), main_.ShowsFolder(),
                                            tr("PDF files (*.pdf)"));
    };
    // Every action runs through the main window's RunCommand.
    const auto run = [this](QAction* a, std::function<void()> fn) {
        connect(a, &QAction::triggered, this, [this, fn] { main_.RunCommand(fn); });
    };
    run(previewAction_, [this] { TogglePreview(); });
    run(compare, [this] {
        const QString path = ChooseComparePath();
        if (!path.isEmpty()) CompareWith(path);
    });
    run(print, [this] { PrintCueSheet(); });
    run(pdf, [this] {
        const QString path = ChoosePdfPath();
        if (!path.isEmpty()) ExportPdf(path);
    });
    // Print and compare need a show with cues.
    connect(fileMenu, &QMenu::aboutToShow, this, [this, compare, print, pdf] {
        const bool on = main_.SessionCommandsEnabled();
        for (QAction* a : {compare, print, pdf}) a->setEnabled(on);
    });
}

void ShowReportCommands::TogglePreview()
{
    // With a preview open, the command closes it. Close deletes the window, and its destroyed
    // signal unchecks the item.
    if (preview_) {
        preview_->close();
        return;
    }
    preview_ = new GoPreviewForm(main_);
    preview_->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the preview, whether by this command or by its own close button, unchecks the menu
    // item.
    connect(preview_, &QObject::destroyed, this, [this] { previewAction_->setChecked(false); });
    main_.MdiArea()->addSubWindow(preview_);
    preview_->show();
    previewAction_->setChecked(true);
}

TProgressForm* ShowReportCommands::CompareProgress() const { return progress_; }

QPlainTextEdit* ShowReportCommands::CompareText() const
{
    return compare_ ? qobject_cast<QPlainTextEdit*>(compare_->widget()) : nullptr;
}

namespace {

// A comparison with a show file, worked out away from the window thread on a
// copy of the open show. Done and Total follow the cues compared.
struct CompareJob {
    // A copy of the open show, so the worker never reads the show the window thread may be
    // editing.
    std::unique_ptr<Show> Current;
    std::filesystem::path File;
    QString Path, Name;
    // Atomic because the worker writes them while the window thread's progress timer reads them.
    std::atomic<int> Done{0}, Total{0};
    // The outcome: an error to show, or the report.
    QString Error, Text;

    // Runs on the worker thread; Error and Text are read only after the thread is joined.
    void Run(const std::function<void()>& beforeComparing)
    {
        Show other;
        const LoadResult loaded = LoadSession(other, File);
        if (!loaded.Found) {
            Error = ShowReportCommands::tr("Cannot find %1").arg(Path);
            return;
        }
        if (!loaded.Problems.empty() || other.Snapshots.Count() == 0) {
            Error = ShowReportCommands::tr("%1 is not a show file, or it is damaged; nothing was compared.").arg(Name);
            return;
        }
        const std::filesystem::path presets = CompanionPresetPath(File);
        std::error_code ec;
        CompareOptions options;
        // Presets are compared only when a regular companion file loads without problems;
        // otherwise the report says aliases and presets were left out.
        options.Presets = !presets.empty() && std::filesystem::is_regular_file(presets, ec) &&
                          LoadPresets(other, presets).Problems.empty();
        // Called on the worker; it only stores the counts for the progress timer to pick up.
        options.Progress = [this](int done, int total) {
            Total = total;
            Done = done;
        };
        // The hook runs on the worker after loading and just before the comparison.
        if (beforeComparing) beforeComparing();
        // The file is compared as the first show and the open show as the second, matching the
        // report's header lines.
        const ShowDiff diff = CompareShows(other, *Current, options);
        Text = ShowReportCommands::tr("First: %1\nSecond: the open show\n").arg(Path);
        if (!options.Presets)
            Text +=
                ShowReportCommands::tr("(no readable preset file beside it: aliases and presets are not compared)\n");
        Text += QStringLiteral("\n");
        Text += diff.Equal() ? ShowReportCommands::tr("The shows are equal.\n") : Utf8(DiffText(diff));
    }
};

// Past this the comparison shows how far it is.
constexpr int CompareProgressMs = 100;

} // namespace

void ShowReportCommands::CompareWith(const QString& path)
{
    const Show* current = main_.CurrentShow();
    // The nested event loop below lets the menu run again, so a second comparison started while
    // one runs is ignored here.
    if (!current || comparing_) return;
    // Shared so that both the thread and the timer lambda keep the job alive.
    auto job = std::make_shared<CompareJob>();
    job->Current = CopyShow(*current);
    job->File = path.toStdString();
    job->Path = path;
    job->Name = QFileInfo(path).fileName();

    // The window keeps answering while the other show is read and compared.
    comparing_ = true;
    QEventLoop wait;
    QTimer progress;
    progress.setInterval(CompareProgressMs);
    // The progress window appears only at the first tick, so a comparison under 100 ms never shows
    // it; once made, it is reused for later comparisons.
    connect(&progress, &QTimer::timeout, this, [this, job] {
        if (!progress_) progress_ = new TProgressForm(&main_);
        if (!progress_->isVisible()) progress_->ShowProgress(tr("Comparing with %1").arg(job->Name), 0);
        const int total = job->Total;
        // The maximum follows Total on each tick. It stays 0 until the first progress call, so the
        // bar shows busy until then.
        progress_->Bar()->setMaximum(total);
        progress_->SetProgress(job->Done);
    });
    progress.start();
    // The hook is copied into the thread, so the worker never reads the member while the window
    // thread runs.
    std::thread worker([job, &wait, before = BeforeComparing] {
        try {
            job->Run(before);
        } catch (const std::exception& e) {
            job->Error = QString::fromStdString(e.what());
        }
        // The quit is queued to the loop's own thread. Even if posted before exec starts, it is
        // delivered once the loop runs.
        QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
    });
    wait.exec();
    // Joined after the loop quits, so the job is complete before its results are read.
    worker.join();
    progress.stop();
    if (progress_) progress_->HideProgress();
    comparing_ = false;

    if (!job->Error.isEmpty()) {
        main_.ShowError(job->Error);
        return;
    }
    const QString name = job->Name;
    const QString text = job->Text;

    // The comparison window is made on first use and reused after that; WA_DeleteOnClose destroys
    // it when it is closed.
    if (!compare_) {
        compare_ = new QMdiSubWindow;
        compare_->setObjectName(QStringLiteral("CompareForm"));
        compare_->setWindowIcon(main_.windowIcon());
        compare_->setAttribute(Qt::WA_DeleteOnClose);
        auto* view = new QPlainTextEdit(compare_);
        view->setObjectName(QStringLiteral("CompareText"));
        view->setReadOnly(true);
        view->setLineWrapMode(QPlainTextEdit::NoWrap);
        view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        compare_->setWidget(view);
        compare_->resize(640, 420);
        main_.MdiArea()->addSubWindow(compare_);
    }
    compare_->setWindowTitle(tr("Compare With %1").arg(name));
    // The view is found again through compare_->widget(), so a reused window keeps its one text
    // view.
    CompareText()->setPlainText(text);
    PresentSubWindow(compare_);
}

namespace {

// Print and PDF share landscape pages with 10 mm margins.
void SetUpSheetPrinter(QPrinter& printer)
{
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}

void PrintSheet(const Show& show, QPrinter& printer)
{
    // The sheet is laid out in the printer's device units, so the layout follows the resolution
    // set on the printer.
    PrintCueSheetPages(LayOutCueSheet(BuildCueSheet(show), printer, QSizeF(printer.width(), printer.height())),
                       printer);
}

} // namespace

void ShowReportCommands::PrintCueSheet()
{
    const Show* show = main_.CurrentShow();
    if (!show) return;
    QPrinter printer(QPrinter::HighResolution);
    SetUpSheetPrinter(printer);
    QPrintDialog dialog(&printer, &main_);
    dialog.setWindowTitle(tr("Print Cue Sheet"));
    // A cancelled print dialog prints nothing.
    if (dialog.exec() != QDialog::Accepted) return;
    PrintSheet(*show, printer);
}

void ShowReportCommands::ExportPdf(const QString& path)
{
    const Show* show = main_.CurrentShow();
    if (!show) return;
    const QFileInfo target(path);
    // Paths are compared in canonical form, which exists only for existing files, so the check
    // applies only when the target exists. An empty own name is skipped.
    for (const QString& own : {main_.SessionFilename(), main_.PresetFilename()}) {
        if (!own.isEmpty() && target.exists() && target.canonicalFilePath() == QFileInfo(own).canonicalFilePath()) {
            main_.ShowError(tr("%1 is the show itself; the cue sheet was not written.").arg(target.fileName()));
            return;
        }
    }
    // The sheet is written beside the target and renamed over it when complete.
    QTemporaryFile part(path + QStringLiteral(".XXXXXX"));
    if (!part.open()) {
        main_.ShowError(tr("The cue sheet could not be written to %1: %2").arg(path, part.errorString()));
        return;
    }
    // Closed so the printer can open it by name; the file stays on disk.
    part.close();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(part.fileName());
    SetUpSheetPrinter(printer);
    PrintSheet(*show, printer);
    // A temporary file is private to its owner; the sheet is an ordinary document.
    part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    std::error_code ec;
    // A zero-size file means nothing was printed, and that is reported as an I/O error instead of
    // replacing the target.
    if (QFileInfo(part.fileName()).size() > 0)
        std::filesystem::rename(part.fileName().toStdString(), path.toStdString(), ec);
    else
        ec = std::make_error_code(std::errc::io_error);
    if (ec) {
        main_.ShowError(
            tr("The cue sheet could not be written to %1: %2").arg(path, QString::fromStdString(ec.message())));
        return;
    }
    // On every failure above, auto-remove is still on, so the partial file is deleted with part.
    part.setAutoRemove(false); // it is the PDF now
}

} // namespace k7
