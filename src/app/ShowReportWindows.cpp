#include "app/ShowReportWindows.h"

#include <QCheckBox>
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
#include <filesystem>

#include "app/CueSheetPrint.h"
#include "app/Main.h"
#include "grids/CTGrid.h"
#include "grids/GridForm.h"
#include "report/CueSheet.h"
#include "report/CueText.h"
#include "report/ShowDiff.h"
#include "session/PresetFile.h"
#include "session/SessionFile.h"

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
    setWindowTitle(QStringLiteral("GO Preview"));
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
    follow_ = new QCheckBox(QStringLiteral("follow"), body);
    follow_->setObjectName(QStringLiteral("GoPreviewFollow"));
    follow_->setToolTip(QStringLiteral("Preview the cue the next GO fires instead of the selected cue"));
    top->addWidget(title_, 1);
    top->addWidget(follow_);
    layout->addLayout(top);
    tree_ = new QTreeWidget(body);
    tree_->setObjectName(QStringLiteral("GoPreviewTree"));
    tree_->setColumnCount(3);
    tree_->setHeaderLabels({QStringLiteral("Channel"), QStringLiteral("Now"), QStringLiteral("After GO")});
    tree_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree_->setUniformRowHeights(true);
    layout->addWidget(tree_, 1);
    setWidget(body);
    resize(460, 520);

    connect(follow_, &QCheckBox::toggled, this, &GoPreviewForm::Refresh);
    timer_.setInterval(PreviewPollMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (isVisible()) Refresh();
    });
    timer_.start();
    Refresh();
}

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
    if (filled_ && preview == shown_) return;
    shown_ = std::move(preview);
    filled_ = true;
    Fill();
}

void GoPreviewForm::Fill()
{
    tree_->clear();
    if (shown_.Cue < 0) {
        title_->setText(QStringLiteral("No cue selected"));
        return;
    }
    title_->setText(QStringLiteral("GO: ") + Utf8(shown_.Title));
    const auto item = [](QTreeWidgetItem* parent, const std::string& a, const std::string& b, const std::string& c) {
        auto* it = new QTreeWidgetItem(parent, {Utf8(a), Utf8(b), Utf8(c)});
        return it;
    };
    for (const PreviewChannel& ch : shown_.Channels) {
        auto* top = new QTreeWidgetItem(tree_, {Utf8(ch.Label)});
        for (const PreviewField& f : ch.Fields) item(top, f.Label, f.Old, f.New);
        for (const PreviewValue& v : ch.Values) item(top, v.Parameter, v.OldText, v.NewText);
    }
    if (!shown_.Relays.empty()) new QTreeWidgetItem(tree_, {QStringLiteral("Relays"), {}, Utf8(shown_.Relays)});
    if (!shown_.Midi.empty()) {
        auto* midi = new QTreeWidgetItem(tree_, {QStringLiteral("MIDI sent")});
        for (const std::string& e : shown_.Midi) item(midi, e, {}, {});
    }
    if (!shown_.Timing.empty()) {
        auto* timing = new QTreeWidgetItem(tree_, {QStringLiteral("Timing")});
        for (const auto& [label, value] : shown_.Timing) item(timing, label, {}, value);
    }
    if (tree_->topLevelItemCount() == 0) new QTreeWidgetItem(tree_, {QStringLiteral("This GO changes nothing")});
    tree_->expandAll();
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
    previewAction_ = action("GoPreviewItem", QStringLiteral("GO Preview"));
    previewAction_->setCheckable(true);
    QAction* compare = action("CompareWithItem", QStringLiteral("Compare With..."));
    QAction* print = action("PrintCueSheetItem", QStringLiteral("Print Cue Sheet..."));
    QAction* pdf = action("ExportCueSheetPdfItem", QStringLiteral("Export Cue Sheet as PDF..."));

    // File: after the session commands, before the separator that precedes Exit.
    const QList<QAction*> fileItems = fileMenu->actions();
    QAction* before = fileItems.size() >= 2 ? fileItems[fileItems.size() - 2] : nullptr;
    fileMenu->insertSeparator(before);
    fileMenu->insertActions(before, {compare, print, pdf});
    viewMenu->addSeparator();
    viewMenu->addAction(previewAction_);

    ChooseComparePath = [this] {
        return QFileDialog::getOpenFileName(&main_, QStringLiteral("Compare With"), main_.ShowsFolder(),
                                            QStringLiteral("Session files (*.ses *.SES);;All files (*)"));
    };
    ChoosePdfPath = [this] {
        return QFileDialog::getSaveFileName(&main_, QStringLiteral("Export Cue Sheet as PDF"), main_.ShowsFolder(),
                                            QStringLiteral("PDF files (*.pdf)"));
    };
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
    if (preview_) {
        preview_->close();
        return;
    }
    preview_ = new GoPreviewForm(main_);
    preview_->setAttribute(Qt::WA_DeleteOnClose);
    connect(preview_, &QObject::destroyed, this, [this] { previewAction_->setChecked(false); });
    main_.MdiArea()->addSubWindow(preview_);
    preview_->show();
    previewAction_->setChecked(true);
}

QPlainTextEdit* ShowReportCommands::CompareText() const
{
    return compare_ ? qobject_cast<QPlainTextEdit*>(compare_->widget()) : nullptr;
}

void ShowReportCommands::CompareWith(const QString& path)
{
    const Show* current = main_.CurrentShow();
    if (!current) return;
    const std::filesystem::path file = path.toStdString();
    const QString name = QFileInfo(path).fileName();
    Show other;
    const LoadResult loaded = LoadSession(other, file);
    if (!loaded.Found) {
        main_.ShowError(QStringLiteral("Cannot find ") + path);
        return;
    }
    if (!loaded.Problems.empty() || other.Snapshots.Count() == 0) {
        main_.ShowError(name + QStringLiteral(" is not a show file, or it is damaged; nothing was compared."));
        return;
    }
    const std::filesystem::path presets = CompanionPresetPath(file);
    std::error_code ec;
    CompareOptions options;
    options.Presets = !presets.empty() && std::filesystem::is_regular_file(presets, ec) &&
                      LoadPresets(other, presets).Problems.empty();

    const ShowDiff diff = CompareShows(other, *current, options);
    QString text = QStringLiteral("First: %1\nSecond: the open show\n").arg(path);
    if (!options.Presets)
        text += QStringLiteral("(no readable preset file beside it: aliases and presets are not compared)\n");
    text += QStringLiteral("\n");
    text += diff.Equal() ? QStringLiteral("The shows are equal.\n") : Utf8(DiffText(diff));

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
    compare_->setWindowTitle(QStringLiteral("Compare With ") + name);
    CompareText()->setPlainText(text);
    PresentSubWindow(compare_);
}

namespace {

void SetUpSheetPrinter(QPrinter& printer)
{
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}

void PrintSheet(const Show& show, QPrinter& printer)
{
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
    dialog.setWindowTitle(QStringLiteral("Print Cue Sheet"));
    if (dialog.exec() != QDialog::Accepted) return;
    PrintSheet(*show, printer);
}

void ShowReportCommands::ExportPdf(const QString& path)
{
    const Show* show = main_.CurrentShow();
    if (!show) return;
    const QFileInfo target(path);
    for (const QString& own : {main_.SessionFilename(), main_.PresetFilename()}) {
        if (!own.isEmpty() && target.exists() && target.canonicalFilePath() == QFileInfo(own).canonicalFilePath()) {
            main_.ShowError(target.fileName() + QStringLiteral(" is the show itself; the cue sheet was not written."));
            return;
        }
    }
    // The sheet is written beside the target and renamed over it when complete.
    QTemporaryFile part(path + QStringLiteral(".XXXXXX"));
    if (!part.open()) {
        main_.ShowError(QStringLiteral("The cue sheet could not be written to ") + path + ": " + part.errorString());
        return;
    }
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
    if (QFileInfo(part.fileName()).size() > 0)
        std::filesystem::rename(part.fileName().toStdString(), path.toStdString(), ec);
    else
        ec = std::make_error_code(std::errc::io_error);
    if (ec) {
        main_.ShowError(QStringLiteral("The cue sheet could not be written to ") + path + ": " +
                        QString::fromStdString(ec.message()));
        return;
    }
    part.setAutoRemove(false); // it is the PDF now
}

} // namespace k7
