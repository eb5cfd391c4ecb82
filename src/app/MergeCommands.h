// Merging in the editor: the merge window (what comes from each side, and each
// conflict with "keep here" / "take console", "all here" / "all console") and
// File > "Merge With...", which merges the open show with any other show from
// a chosen base. The merged show becomes the open show, modified; one Undo
// takes the whole merge back.
#pragma once
#include <QDialog>
#include <QObject>
#include <functional>
#include <optional>
#include <vector>

#include "report/ShowMerge.h"

class QComboBox;
class QMenu;
class QTableWidget;

namespace k7 {

class TMainForm;

class MergeWindow : public QDialog {
    Q_OBJECT
public:
    MergeWindow(const MergeResult& result, const QString& consoleName, QWidget* parent = nullptr);

    // The side chosen for each conflict, in the merge's order.
    std::vector<MergeSide> Choices() const;
    void ChooseAll(MergeSide side);
    QTableWidget* ConflictTable() const { return conflicts_; }

private:
    QTableWidget* conflicts_;
    std::vector<QComboBox*> choices_;
};

class MergeCommands : public QObject {
    Q_OBJECT
public:
    MergeCommands(TMainForm& main, QMenu* fileMenu);

    // Dialogs, replaceable so that tests can answer them.
    std::function<QString()> ChooseOtherPath;
    std::function<QString()> ChooseBasePath;
    // The sides chosen in the merge window; none when it was cancelled.
    std::function<std::optional<std::vector<MergeSide>>(const MergeResult&, const QString&)> ChooseSides;

    // Merges the open show with the show in `other` (the console's side), from `base`.
    bool MergeWith(const QString& other, const QString& base);
    // Merges `here` and `console` from `base` into the open show, after the
    // merge window; false when refused or cancelled (the open show unchanged).
    bool Merge(const Show& base, const Show& here, const Show& console, const QString& consoleName);

private:
    TMainForm& main_;
};

} // namespace k7
