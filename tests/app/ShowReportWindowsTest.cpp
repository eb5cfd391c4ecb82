// The GO preview, "Compare With..." and the PDF cue sheet in the editor, on the
// demo show, with K7_HOME pointing at a fresh folder.
#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>

#include "../cli/K7RevRun.h"
#include "app/CueSheetPrint.h"
#include "app/Main.h"
#include "app/MergeCommands.h"
#include "app/ProgressMessage.h"
#include "app/ShowReportWindows.h"
#include "edit/CueEdits.h"
#include "grids/CueGrid.h"
#include "report/CueText.h"
#include "session/DemoShow.h"
#include "session/SessionFile.h"
#include "session/ShowBuilder.h"
#include "support/QtDialogs.h"

namespace k7::test {
namespace {

using nlohmann::json;
// One line of the preview: channel, what, before, after.
using Line = std::tuple<std::string, std::string, std::string, std::string>;

// Drives the main window on a demo show written into a fresh K7_HOME folder: SetUp opens the cue
// grid and finds the report commands object, and each test fires a named action (GO preview,
// Compare With, Merge With, PDF export). File dialogs are bypassed by setting the Choose...
// callbacks to fixed paths, and MessageBoxAnswerer collects the message texts instead of showing
// them. The GO preview is checked against `k7rev recall --json` by turning both into sets of
// channel/what/before/after lines. The cue sheet test lays out and prints pages straight to a
// QPdfWriter, with no window.
class ShowReportWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        // K7_HOME must be set before AppPaths::FromEnvironment below, so the demo show and the
        // settings land in the temporary folder.
        qputenv("K7_HOME", home_.path().toUtf8());
        demo_ = QString::fromStdString(WriteDemoShow(home_.path().toStdString()).Session.string());
        window_ = std::make_unique<TMainForm>(AppPaths::FromEnvironment());
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        window_->Start(demo_);
        // OpenEditor gives null while the cue grid is closed; toggling opens it, so the second
        // OpenEditor call finds it.
        if (!window_->OpenEditor(EditorId::CueGrid)) window_->ToggleEditor(EditorId::CueGrid);
        cues_ = static_cast<TCueGridForm*>(window_->OpenEditor(EditorId::CueGrid));
        reports_ = window_->findChild<ShowReportCommands*>();
        // A failed ASSERT in SetUp skips the test body, so the tests never run with null pointers.
        ASSERT_TRUE(cues_ && reports_);
    }
    void TearDown() override
    {
        window_->Settings().SessionFilename.clear();
        window_.reset();
        qunsetenv("K7_HOME");
    }
    // Rows are one past the cue index in column 1, so Select(0) picks row 1.
    void Select(int cue) { cues_->CueGrid()->SetCurrentCell(1, cue + 1); }

    QTemporaryDir home_;
    QString demo_;
    std::unique_ptr<TMainForm> window_;
    TCueGridForm* cues_ = nullptr;
    ShowReportCommands* reports_ = nullptr;
};

// Top-level items name the channel and their children hold what, before and after in columns 0 to
// 2; a set makes order and duplicates irrelevant.
std::set<Line> TreeLines(QTreeWidget* tree)
{
    std::set<Line> lines;
    for (int t = 0; t < tree->topLevelItemCount(); ++t) {
        QTreeWidgetItem* top = tree->topLevelItem(t);
        for (int c = 0; c < top->childCount(); ++c) {
            QTreeWidgetItem* it = top->child(c);
            lines.emplace(top->text(0).toStdString(), it->text(0).toStdString(), it->text(1).toStdString(),
                          it->text(2).toStdString());
        }
    }
    return lines;
}

// What `k7rev recall --json` says, as the lines the preview should show.
std::set<Line> RecallLines(const json& recall)
{
    std::set<Line> lines;
    // Live values and per-channel field changes both become lines, keyed the same way as the
    // tree's.
    for (const json& v : recall["liveValues"])
        lines.emplace(v["channel"].get<std::string>(), v["parameter"].get<std::string>(),
                      v["oldText"].get<std::string>(), v["newText"].get<std::string>());
    for (const json& ch : recall["channels"])
        for (const json& f : ch["changes"])
            lines.emplace(ch["channel"].get<std::string>(), f["label"].get<std::string>(),
                          f["oldText"].get<std::string>(), f["newText"].get<std::string>());
    // Each timing key maps to the label the preview uses; timing lines have an empty "before".
    const std::pair<const char*, const char*> timing[] = {{"playFrom", "Play From"},
                                                          {"playTo", "Play To"},
                                                          {"locateTo", "Locate To"},
                                                          {"shownTimecode", "shown timecode"},
                                                          {"transport", "transport"}};
    for (auto [key, label] : timing)
        if (recall["timing"].contains(key))
            lines.emplace("Timing", label, "", recall["timing"][key].get<std::string>());
    // stepFollow is an object, and only its "after" text is compared.
    if (recall["timing"].contains("stepFollow"))
        lines.emplace("Timing", "step follow", "", recall["timing"]["stepFollow"]["after"].get<std::string>());
    return lines;
}

TEST_F(ShowReportWindowsTest, GoPreviewShowsWhatK7RevRecallSaysAndChangesNothing)
{
    // The action is checkable: this first trigger opens the preview, and the one further down
    // closes it.
    window_->ActionNamed("GoPreviewItem")->trigger();
    GoPreviewForm* preview = reports_->Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(window_->ActionNamed("GoPreviewItem")->isChecked());
    Show& show = window_->CurrentShowRef();
    // Kept to prove that previewing cues never fires one.
    const int current = show.Snapshots.CurrentCue;

    // Cue 20 switches input 1 to its alias; cue 3 starts the transport; cue 1 starts a step.
    for (int cue : {20, 3, 1}) {
        SCOPED_TRACE(cue);
        Select(cue);
        preview->Refresh();
        // --index makes recall take the same cue index that Select was given.
        const RunResult recall = K7({"recall", demo_.toStdString(), std::to_string(cue), "--index", "--json"});
        ASSERT_EQ(recall.Status, 0) << recall.Err;
        std::set<Line> shown = TreeLines(preview->Tree());
        // "MIDI sent" lines have no counterpart in RecallLines, so they are left out of the
        // comparison.
        std::erase_if(shown, [](const Line& l) { return std::get<0>(l) == "MIDI sent"; });
        EXPECT_EQ(shown, RecallLines(json::parse(recall.Out)));
        EXPECT_EQ(preview->Shown().Cue, cue);
    }
    EXPECT_EQ(show.Snapshots.CurrentCue, current);
    EXPECT_FALSE(window_->SessionModified());

    // It follows the selection by itself, and with "follow" the cue after the current one.
    Select(7);
    // No Refresh here: the wait gives the preview time to follow the selection by itself.
    QTest::qWait(600);
    EXPECT_EQ(preview->Shown().Cue, 7);
    preview->FollowBox()->setChecked(true);
    // Checking "follow" moves the preview to the cue after the current one at once, without a
    // wait.
    EXPECT_EQ(preview->Shown().Cue, current + 1);
    window_->ActionNamed("FireNextItem")->trigger();
    QTest::qWait(600);
    // Firing the next cue advances the current cue by one, so the preview moves on to current + 2.
    EXPECT_EQ(preview->Shown().Cue, current + 2);

    window_->ActionNamed("GoPreviewItem")->trigger();
    QTest::qWait(50);
    EXPECT_EQ(reports_->Preview(), nullptr);
    EXPECT_FALSE(window_->ActionNamed("GoPreviewItem")->isChecked());
}

TEST_F(ShowReportWindowsTest, CompareWithShowsTheChangedCues)
{
    const QString morning = QDir(home_.path()).filePath("MORNING.SES");
    ASSERT_TRUE(QFile::copy(demo_, morning));
    // Renaming cue 2.00 in the copy makes a single difference, the line the report must end with.
    ASSERT_EQ(K7({"rename", morning.toStdString(), "2.00", "House at half"}).Status, 0);
    reports_->ChooseComparePath = [&] { return morning; };
    window_->ActionNamed("CompareWithItem")->trigger();
    ASSERT_NE(reports_->CompareText(), nullptr);
    EXPECT_EQ(reports_->CompareWindow()->windowTitle(), "Compare With MORNING.SES");
    EXPECT_TRUE(reports_->CompareText()->toPlainText().endsWith(
        "Cue 2.00 House half: name: \"House at half\" -> \"House half\"\n"));

    // Not a show: a message, and the report stays as it was.
    const QString text = QDir(home_.path()).filePath("NOTES.SES");
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("running order");
    notes.close();
    // A file named .SES that holds plain text, not a show.
    reports_->ChooseComparePath = [&] { return text; };
    MessageBoxAnswerer answers;
    window_->ActionNamed("CompareWithItem")->trigger();
    ASSERT_EQ(answers.Texts.size(), 1u);
    EXPECT_TRUE(answers.Texts[0].startsWith("NOTES.SES is not a show file"));
    // The title still names MORNING.SES, so the earlier report was kept.
    EXPECT_EQ(reports_->CompareWindow()->windowTitle(), "Compare With MORNING.SES");
}

// A comparison that takes a while runs away from the window thread: the window
// goes on answering, shows how far it is, and the report comes when it is done.
// The comparison is held until the window thread has looked.
TEST_F(ShowReportWindowsTest, CompareWithKeepsTheWindowAnswering)
{
    const QString morning = QDir(home_.path()).filePath("MORNING.SES");
    ASSERT_TRUE(QFile::copy(demo_, morning));
    ASSERT_EQ(K7({"rename", morning.toStdString(), "2.00", "House at half"}).Status, 0);
    reports_->ChooseComparePath = [&] { return morning; };
    std::atomic<bool> looked{false};
    // Runs where the comparison runs and spins until the timer below has looked; if the comparison
    // held the window thread, the timer could never fire and this loop would never end.
    reports_->BeforeComparing = [&] {
        while (!looked) QThread::msleep(5);
    };
    bool progressShown = false;
    // Fires only if the window's event loop keeps running during the comparison, and records
    // whether the progress display was visible then.
    QTimer::singleShot(300, [&] {
        progressShown = reports_->CompareProgress() && reports_->CompareProgress()->isVisible();
        looked = true;
    });
    window_->ActionNamed("CompareWithItem")->trigger();
    // The action returns only once the comparison is done, by which time the timer has run.
    EXPECT_TRUE(looked);
    EXPECT_TRUE(progressShown);
    EXPECT_FALSE(reports_->CompareProgress()->isVisible());
    ASSERT_NE(reports_->CompareText(), nullptr);
    EXPECT_TRUE(reports_->CompareText()->toPlainText().endsWith(
        "Cue 2.00 House half: name: \"House at half\" -> \"House half\"\n"));
}

TEST_F(ShowReportWindowsTest, MergeWithTakesBothSidesAndOneUndoTakesItBack)
{
    // Copies both the session and its .PRE presets, so each side is a whole show.
    const auto copy = [&](const QString& name) {
        const QString path = QDir(home_.path()).filePath(name + ".SES");
        EXPECT_TRUE(QFile::copy(demo_, path));
        EXPECT_TRUE(QFile::copy(QDir(home_.path()).filePath("DEMO.PRE"), QDir(home_.path()).filePath(name + ".PRE")));
        return path;
    };
    // Base and console start out equal. The console then renames 2.00 and sets notes on 3.00,
    // while here cue index 1 (2.00) is renamed "Storm", so only the name conflicts.
    const QString base = copy("BASE"), console = copy("CONSOLE");
    ASSERT_EQ(K7({"rename", console.toStdString(), "2.00", "Storm 2"}).Status, 0);
    ASSERT_EQ(K7({"notes", console.toStdString(), "3.00", "Thunder"}).Status, 0);
    Show& show = *window_->CurrentShow();
    CueRename(*window_->Edit(), nullptr, 1, "Storm");
    // Committing makes the local rename a step of its own, so the single undo later removes only
    // the merge and the name returns to "Storm".
    window_->Document().CommitEdits();

    auto* merge = window_->findChild<MergeCommands*>();
    ASSERT_NE(merge, nullptr);
    merge->ChooseOtherPath = [&] { return console; };
    merge->ChooseBasePath = [&] { return base; };
    std::vector<std::string> listed;
    // Stands in for the modal dialog: it builds the real MergeWindow without showing it, clicks
    // "all console" and returns that window's choices.
    merge->ChooseSides = [&](const MergeResult& r, const QString&) -> std::optional<std::vector<MergeSide>> {
        // The merge window itself lists the conflict and answers "all console".
        MergeWindow w(r, "CONSOLE.SES");
        EXPECT_EQ(w.ConflictTable()->rowCount(), 1);
        w.findChild<QPushButton*>("AllConsoleButton")->click();
        for (const MergeConflict& c : r.Conflicts) listed.push_back(c.Text());
        return w.Choices();
    };
    window_->ActionNamed("MergeWithItem")->trigger();
    ASSERT_EQ(listed, std::vector<std::string>{"Cue 2.00 name: here \"Storm\", console \"Storm 2\""});
    EXPECT_EQ(GetCue(show, 1)->Name, "Storm 2");
    EXPECT_EQ(GetCue(show, 2)->Notes, "Thunder");
    EXPECT_TRUE(window_->History().Modified());
    // Committing closes the merge as one history step before its undo text is read.
    window_->History().Commit(show);
    EXPECT_EQ(window_->History().UndoText(), "Merge With CONSOLE.SES");

    window_->UndoCommand();
    EXPECT_EQ(GetCue(show, 1)->Name, "Storm");
    EXPECT_EQ(GetCue(show, 2)->Notes, "");

    // Another console structure: refused with the reason, the show unchanged.
    ASSERT_EQ(K7({"rename", console.toStdString(), "2.00", "Storm 3"}).Status, 0);
    // The console show, loaded and given an extra channel, so its structure no longer matches the
    // show here.
    Show other;
    ASSERT_TRUE(LoadSession(other, console.toStdString()).Problems.empty());
    AddChannel(other, 1, 49, "Extra", 1);
    Show baseShow;
    ASSERT_TRUE(LoadSession(baseShow, base.toStdString()).Problems.empty());
    MessageBoxAnswerer answers;
    // Merge is called directly; it returns false, shows one message and leaves the show as it was.
    EXPECT_FALSE(merge->Merge(baseShow, show, other, "CONSOLE.SES"));
    ASSERT_EQ(answers.Texts.size(), 1u);
    EXPECT_TRUE(answers.Texts[0].endsWith("the consoles' structure differs: Sync Session required"));
    EXPECT_EQ(GetCue(show, 1)->Name, "Storm");
}

TEST_F(ShowReportWindowsTest, ExportCueSheetAsPdfWritesAWholeFile)
{
    const QString pdf = QDir(home_.path()).filePath("sheet.pdf");
    reports_->ChoosePdfPath = [&] { return pdf; };
    window_->ActionNamed("ExportCueSheetPdfItem")->trigger();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // trimmed() allows trailing whitespace after the %%EOF marker.
    EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
    // No sheet.pdf.* file is left next to the PDF after writing.
    EXPECT_TRUE(QDir(home_.path()).entryList({"sheet.pdf.*"}, QDir::Files).isEmpty());

    // Never over the show itself.
    QFile show(demo_);
    ASSERT_TRUE(show.open(QIODevice::ReadOnly));
    const QByteArray before = show.readAll();
    show.close();
    // Choosing the show's own file as the PDF target must be refused.
    reports_->ChoosePdfPath = [&] { return demo_; };
    MessageBoxAnswerer answers;
    window_->ActionNamed("ExportCueSheetPdfItem")->trigger();
    ASSERT_EQ(answers.Texts.size(), 1u);
    EXPECT_TRUE(answers.Texts[0].contains("is the show itself"));
    ASSERT_TRUE(show.open(QIODevice::ReadOnly));
    // The show's bytes are the same as before the refused export.
    EXPECT_EQ(show.readAll(), before);
}

// A printer that does not keep table rows whole left the end of a long cue
// row at the top of the next page without its cue number.
TEST(CueSheetPrint, EveryPageHoldsWholeRowsUnderItsHeadings)
{
    Show show;
    MakeDemoShow(show);
    // Notes of different lengths, so that rows end all over the pages; cue 20's
    // are longer than a page.
    for (int i = 0; i < show.Snapshots.Count(); ++i) {
        std::string notes;
        // i % 9 gives each cue 0 to 8 note lines; cue index 20 gets 200, more than a page holds.
        for (int line = 0; line < (i == 20 ? 200 : i % 9); ++line)
            notes += "Stand by line " + std::to_string(line) + "\r\n";
        GetCue(show, i)->Notes = notes;
    }
    const CueSheet sheet = BuildCueSheet(show);
    QTemporaryDir dir;
    QPdfWriter writer(dir.filePath("sheet.pdf"));
    // 1200 dpi landscape with 10 mm margins; page is the writer's printable size in device units.
    writer.setResolution(1200);
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    const QSizeF page(writer.width(), writer.height());

    // Laid out as one document, rows cross page breaks.
    QTextDocument plain;
    // Layout uses the PDF writer's metrics, so row positions match what the printed pages get.
    plain.documentLayout()->setPaintDevice(&writer);
    plain.setHtml(QString::fromStdString(CueSheetHtml(sheet)));
    plain.setPageSize(page);
    const std::vector<CueSheetRowSpan> plainRows = CueSheetRowSpans(plain, 0);
    ASSERT_EQ(plainRows.size(), sheet.Cues.size());
    // Shows that the fault exists without LayOutCueSheet: floor(y / page height) is the page a y
    // falls on, so with a height of 100 a row from 95 to 105 starts on page 0 and ends on page 1.
    EXPECT_TRUE(std::any_of(plainRows.begin(), plainRows.end(), [&](const CueSheetRowSpan& r) {
        return r.Cue != 20 && std::floor(r.Top / page.height()) != std::floor(r.Bottom / page.height());
    }));

    const PrintedSheet printed = LayOutCueSheet(sheet, writer, page);
    // next[0] follows cue rows and next[1] control-group rows; each page's part must start where
    // the last part of its kind ended.
    size_t next[2] = {0, 0};
    for (const PrintedPage& p : printed.Pages) {
        const bool groups = p.Part.ControlGroups;
        SCOPED_TRACE((groups ? "control groups from " : "cues from ") + std::to_string(p.Part.First));
        EXPECT_EQ(p.Part.First, next[groups]) << "every cue once, in order";
        EXPECT_GT(p.Part.End, p.Part.First);
        next[groups] = p.Part.End;
        // Only the first page carries the title, and only the first control-groups page carries
        // that heading.
        EXPECT_EQ(p.Part.Title, &p == &printed.Pages.front());
        EXPECT_EQ(p.Part.GroupsHeading, groups && p.Part.First == 0);
        EXPECT_EQ(CueSheetRowSpans(*p.Doc, p.Part.First).size(), p.Part.End - p.Part.First);
        // A page's rows fit on it; only the cue longer than a page is alone and goes on.
        if (!groups && p.Part.First == 20) {
            EXPECT_EQ(p.Part.End, 21u);
            EXPECT_GT(DocumentHeight(*p.Doc), printed.Body);
            EXPECT_EQ(p.Continued, "Cue 19.50, continued"); // heads the pages it goes on over
        } else
            EXPECT_LE(DocumentHeight(*p.Doc), printed.Body);
    }
    EXPECT_EQ(next[0], sheet.Cues.size());
    EXPECT_EQ(next[1], sheet.ControlGroups.size());
    // The pages are filled: hardly more of them than one long document takes.
    EXPECT_LT(printed.Pages.size(), plain.pageCount() + 3u);
    // Prints the laid-out pages into the PDF writer.
    PrintCueSheetPages(printed, writer);
}

} // namespace
} // namespace k7::test
