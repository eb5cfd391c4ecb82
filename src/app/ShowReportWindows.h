// Seeing and sharing a show from the editor: the GO preview window (View),
// the show comparison (File > "Compare With..."), and the printed cue sheet
// (File > "Print Cue Sheet...", "Export Cue Sheet as PDF...").
#pragma once
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "report/GoPreview.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTreeWidget;

namespace k7 {

class TMainForm;
class TProgressForm;

// What the next GO would change: the selected cue of the cue list (or, with
// "follow", the cue after the current one), grouped by channel. It looks again
// a few times a second and redraws only when the preview changed, so it
// follows the selection, fires, edits and loads without being told.
class GoPreviewForm : public QMdiSubWindow {
    Q_OBJECT
public:
    GoPreviewForm(TMainForm& main, QWidget* parent = nullptr);

    // Works out the preview now and redraws it when it changed.
    void Refresh();
    const GoPreview& Shown() const { return shown_; }
    QTreeWidget* Tree() const { return tree_; }
    QCheckBox* FollowBox() const { return follow_; }

private:
    int CueToPreview();
    void Fill();

    TMainForm& main_;
    QLabel* title_;
    QCheckBox* follow_;
    QTreeWidget* tree_;
    QTimer timer_;
    GoPreview shown_;
    bool filled_ = false;
};

// The four commands and their windows. Dialogs are replaceable so that tests
// can answer them.
class ShowReportCommands : public QObject {
    Q_OBJECT
public:
    ShowReportCommands(TMainForm& main, QMenu* fileMenu, QMenu* viewMenu);

    std::function<QString()> ChooseComparePath;
    std::function<QString()> ChoosePdfPath;
    // Runs on the comparing thread once the other show is read, before it is compared.
    std::function<void()> BeforeComparing;

    void TogglePreview();
    // Reads the show file and compares it with the open show away from the window
    // thread; the window keeps answering meanwhile, and shows how far the
    // comparison is once it takes longer than a moment. Returns with the report shown.
    void CompareWith(const QString& path);
    void PrintCueSheet();
    // Writes the cue sheet as a PDF file; the file is replaced only once it is complete.
    void ExportPdf(const QString& path);

    GoPreviewForm* Preview() const { return preview_; }
    QMdiSubWindow* CompareWindow() const { return compare_; }
    QPlainTextEdit* CompareText() const;
    // The comparison's progress window, once a comparison has shown it.
    TProgressForm* CompareProgress() const;

private:
    TMainForm& main_;
    QAction* previewAction_;
    QPointer<GoPreviewForm> preview_;
    QPointer<QMdiSubWindow> compare_;
    QPointer<TProgressForm> progress_;
    bool comparing_ = false;
};

} // namespace k7
