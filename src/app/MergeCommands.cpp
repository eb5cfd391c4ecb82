/*
 * Provides the merge window and the File menu command that merges the open show with another show
 * file, measured from a chosen base. The menu item asks for the other file and then the base
 * through the replaceable ChooseOtherPath and ChooseBasePath. MergeWith loads both files whole.
 * Merge runs MergeShows, lets ChooseSides pick a side for each conflict, merges again with those
 * choices and hands the result to the open show under a named history step. A refusal, a cancel,
 * an unreadable file or a missing show or edit context returns false before the open show is
 * touched.
 */
#include "app/MergeCommands.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/Main.h"
#include "session/PresetFile.h"
#include "session/SessionFile.h"

namespace k7 {

namespace {

// Decodes with the explicit byte length, so text holding zero bytes is read whole rather than cut
// at the first one.
QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString ChangeText(const MergeChange& c)
{
    // One list row per change: subject and field joined by a space, with the both-sides note added
    // when Both is set.
    return Utf8(c.Subject + " " + c.Field) + (c.Both ? MergeWindow::tr(" (on both sides)") : QString());
}

// A session and its preset file; an error text when it could not be read whole.
QString LoadWhole(Show& show, const QString& path, bool& presets)
{
    const std::filesystem::path file = path.toStdString();
    const QString name = QFileInfo(path).fileName();
    const LoadResult loaded = LoadSession(show, file);
    // A missing file gets a message naming its full path; the refusal below names only the file
    // name.
    if (!loaded.Found) return QCoreApplication::translate("k7::Files", "Cannot find %1").arg(path);
    // A file that reads with problems, or reads cleanly but holds no snapshots, is refused as not
    // a show.
    if (!loaded.Problems.empty() || show.Snapshots.Count() == 0)
        return MergeCommands::tr("%1 is not a show file, or it is damaged; nothing was merged.").arg(name);
    const std::filesystem::path presetPath = CompanionPresetPath(file);
    std::error_code ec;
    // The flag is in and out: presets load only while it is still true, because && stops early.
    // After one show without a readable preset file, later shows in the same loop load none.
    // is_regular_file takes an error_code, so a failed check counts as no preset file instead of
    // throwing.
    presets = presets && !presetPath.empty() && std::filesystem::is_regular_file(presetPath, ec) &&
              LoadPresets(show, presetPath).Problems.empty();
    return {};
}

} // namespace

// Builds two read-only lists of one-sided changes and a table with one row per conflict, each row
// holding a chooser.
MergeWindow::MergeWindow(const MergeResult& result, const QString& consoleName, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MergeForm"));
    setWindowTitle(tr("Merge With %1").arg(consoleName));
    auto* layout = new QVBoxLayout(this);
    // Adds a titled list holding only the changes whose Side matches; it is called once for Here
    // and once for Console.
    const auto list = [&](const QString& title, MergeSide side) {
        layout->addWidget(new QLabel(title, this));
        auto* items = new QListWidget(this);
        items->setObjectName(side == MergeSide::Here ? QStringLiteral("FromHereList")
                                                     : QStringLiteral("FromConsoleList"));
        for (const MergeChange& c : result.Changes)
            if (c.Side == side) items->addItem(ChangeText(c));
        layout->addWidget(items);
    };
    list(tr("From here:"), MergeSide::Here);
    list(tr("From %1:").arg(consoleName), MergeSide::Console);

    layout->addWidget(
        new QLabel(result.Conflicts.empty() ? tr("No conflicts.") : tr("Conflicts (choose a side for each):"), this));
    // Four columns: the conflict, the value on each side, and the chooser, placed as a cell widget
    // in the last column.
    conflicts_ = new QTableWidget(static_cast<int>(result.Conflicts.size()), 4, this);
    conflicts_->setObjectName(QStringLiteral("ConflictTable"));
    conflicts_->setHorizontalHeaderLabels({tr("Conflict"), tr("Here"), tr("Console"), tr("Take")});
    conflicts_->horizontalHeader()->setStretchLastSection(true);
    // Cells are for display only; the choice is made in the combo box.
    conflicts_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (size_t k = 0; k < result.Conflicts.size(); ++k) {
        const MergeConflict& c = result.Conflicts[k];
        const int row = static_cast<int>(k);
        conflicts_->setItem(row, 0, new QTableWidgetItem(Utf8(c.Subject + " " + c.Field)));
        conflicts_->setItem(row, 1, new QTableWidgetItem(Utf8(c.Here)));
        conflicts_->setItem(row, 2, new QTableWidgetItem(Utf8(c.Console)));
        auto* choice = new QComboBox(conflicts_);
        // Index 0 is keep here and 1 is take console. Choices and ChooseAll both rely on this
        // order.
        choice->addItems({tr("keep here"), tr("take console")});
        // The chooser starts on the merge's own resolution; any value other than Console starts on
        // keep here.
        choice->setCurrentIndex(c.Resolution == MergeSide::Console ? 1 : 0);
        conflicts_->setCellWidget(row, 3, choice);
        // choices_ follows row order, which is the order of result.Conflicts, so Choices returns
        // one side per conflict in that order.
        choices_.push_back(choice);
    }
    conflicts_->resizeColumnsToContents();
    layout->addWidget(conflicts_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* allHere = buttons->addButton(tr("all here"), QDialogButtonBox::ActionRole);
    QPushButton* allConsole = buttons->addButton(tr("all console"), QDialogButtonBox::ActionRole);
    allHere->setObjectName(QStringLiteral("AllHereButton"));
    allConsole->setObjectName(QStringLiteral("AllConsoleButton"));
    // With no conflicts both all buttons are disabled, but Merge still accepts the window.
    allHere->setEnabled(!choices_.empty());
    allConsole->setEnabled(!choices_.empty());
    buttons->addButton(tr("Merge"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(allHere, &QPushButton::clicked, this, [this] { ChooseAll(MergeSide::Here); });
    connect(allConsole, &QPushButton::clicked, this, [this] { ChooseAll(MergeSide::Console); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(760, 560);
}

std::vector<MergeSide> MergeWindow::Choices() const
{
    std::vector<MergeSide> out;
    // Index 1 maps to Console; any other index maps to Here.
    for (const QComboBox* c : choices_) out.push_back(c->currentIndex() == 1 ? MergeSide::Console : MergeSide::Here);
    return out;
}

void MergeWindow::ChooseAll(MergeSide side)
{
    for (QComboBox* c : choices_) c->setCurrentIndex(side == MergeSide::Console ? 1 : 0);
}

// Parented to the main window, so it lives as long as that window and can be found there with
// findChild.
MergeCommands::MergeCommands(TMainForm& main, QMenu* fileMenu) : QObject(&main), main_(main)
{
    setObjectName(QStringLiteral("MergeCommands"));
    auto* mergeWith = new QAction(tr("Merge With..."), this);
    mergeWith->setObjectName(QStringLiteral("MergeWithItem"));
    // After the comparison, before the separator that precedes Exit.
    const QList<QAction*> fileItems = fileMenu->actions();
    // Example: with items Open, Save, separator, Exit, the item goes before the separator. With
    // fewer than two items, before is null and the item is appended.
    QAction* before = fileItems.size() >= 2 ? fileItems[fileItems.size() - 2] : nullptr;
    fileMenu->insertAction(before, mergeWith);

    // Shared open-file dialog starting in the shows folder; it returns an empty string when
    // cancelled.
    const auto choose = [this](const QString& title) {
        return QFileDialog::getOpenFileName(&main_, title, main_.ShowsFolder(),
                                            tr("Session files (*.ses *.SES);;All files (*)"));
    };
    ChooseOtherPath = [choose] { return choose(tr("Merge With")); };
    ChooseBasePath = [choose] { return choose(tr("Merge With: the base both shows started from")); };
    // Runs the merge window modally and returns no choices when it is not accepted.
    ChooseSides = [this](const MergeResult& result, const QString& name) -> std::optional<std::vector<MergeSide>> {
        MergeWindow window(result, name, &main_);
        if (window.exec() != QDialog::Accepted) return std::nullopt;
        return window.Choices();
    };
    // The base is asked only after an other file was chosen; cancelling either dialog ends the
    // command without a merge.
    connect(mergeWith, &QAction::triggered, this, [this] {
        main_.RunCommand([this] {
            const QString other = ChooseOtherPath();
            if (other.isEmpty()) return;
            const QString base = ChooseBasePath();
            if (!base.isEmpty()) MergeWith(other, base);
        });
    });
    // The enabled state is worked out again each time the File menu opens.
    connect(fileMenu, &QMenu::aboutToShow, this,
            [this, mergeWith] { mergeWith->setEnabled(main_.SessionCommandsEnabled()); });
}

bool MergeCommands::MergeWith(const QString& other, const QString& base)
{
    const Show* current = main_.CurrentShow();
    // With no open show it returns false without any message.
    if (!current) return false;
    Show baseShow, otherShow;
    bool presets = true;
    // The base loads first, and the first file that fails stops the loop with its error, so the
    // other file is then never read.
    for (auto [show, path] : {std::pair{&baseShow, base}, std::pair{&otherShow, other}})
        if (const QString error = LoadWhole(*show, path, presets); !error.isEmpty()) {
            main_.ShowError(error);
            return false;
        }
    // The other file's name stands as the console name in the window title and the history step.
    return Merge(baseShow, *current, otherShow, QFileInfo(other).fileName());
}

bool MergeCommands::Merge(const Show& base, const Show& here, const Show& console, const QString& consoleName)
{
    // A first merge with no options gives the changes, the conflicts with their default
    // resolutions, and any refusal.
    MergeResult result = MergeShows(base, here, console);
    if (!result.Refusal.empty()) {
        main_.ShowError(tr("The shows were not merged: %1").arg(Utf8(result.Refusal)));
        return false;
    }
    const auto sides = ChooseSides(result, consoleName);
    if (!sides) return false;
    // Only conflicts need a second run. The chosen sides are applied by merging again with
    // options, one per conflict by position. Without conflicts the first result is used as it is.
    if (!result.Conflicts.empty()) {
        MergeOptions options;
        options.Choices = *sides;
        result = MergeShows(base, here, console, options);
    }
    // The open show and its edit context are fetched again after the modal window, and both must
    // still exist, as must the merged show.
    Show* show = main_.CurrentShow();
    EditContext* edit = main_.Edit();
    if (!show || !edit || !result.Merged) return false;
    // The step is named before the show is taken over, so the name is in place when the
    // replacement is made.
    main_.History().NameNextStep(tr("Merge With %1").arg(consoleName).toStdString());
    TakeMergedShow(*show, std::move(*result.Merged));
    edit->Views.ShowRestored();
    // One step of the history: one Undo takes the whole merge back.
    main_.SetSessionModified(true);
    return true;
}

} // namespace k7
