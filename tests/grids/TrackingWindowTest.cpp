// The tracking window on the demo show: what it shows, moving with the cue
// windows both ways, jumping between changes, and following edits, inserted
// cues, fired cues and a change of parameter.
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "edit/CueEdits.h"
#include "grids/GridTestHost.h"
#include "grids/TrackingGrid.h"

namespace k7::test {
namespace {

class TrackingWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildKeyLists(host_.TheShow);
        cues_ = host_.OpenCueList();
        form_ = new TrackingForm(host_, nullptr);
        host_.Open[static_cast<size_t>(EditorId::Tracking)] = form_;
        host_.Mdi->addSubWindow(form_);
        form_->Loaded();
        form_->show();
        grid_ = form_->Tracking();
        QApplication::processEvents();
    }
    // The grid row of a channel's table row.
    int LineOf(ChannelId id) const
    {
        for (int line = 1; line < grid_->RowCount(); ++line) {
            const int r = grid_->Tracking()->TableRow(line);
            if (r >= 0 && grid_->Tracking()->Table().Row(r).Channel == id) return line;
        }
        return -1;
    }
    void Settle()
    {
        QApplication::processEvents();
        QApplication::processEvents();
    }

    GridTestHost host_;
    TCueGridForm* cues_ = nullptr;
    TrackingForm* form_ = nullptr;
    TrackingGrid* grid_ = nullptr;
};

TEST_F(TrackingWindowTest, ShowsEveryChannelByGroupAndEveryCue)
{
    EXPECT_EQ(form_->windowTitle(), "Tracking");
    ASSERT_EQ(grid_->ColCount(), 41); // 40 cues after the channel column
    const GridModel* m = grid_->Model();
    EXPECT_EQ(m->CellText(0, 1), "Inputs");
    EXPECT_EQ(m->CellText(0, 2), "Input 1 Eliza");
    EXPECT_EQ(m->HeadingText(4), "4.00\nOverture");
    // Five groups with faders (inputs, returns, auxes, matrices, main) under their headings.
    EXPECT_EQ(grid_->RowCount() - 1, 69 + 5);
    const ShowTracking& t = grid_->Tracking()->Table();
    const int eliza = grid_->Tracking()->TableRow(2);
    EXPECT_EQ(m->CellText(12, 2).toStdString(), std::to_string(t.Value(eliza, 11)));

    form_->ParameterBox()->setCurrentIndex(3); // Name
    EXPECT_EQ(grid_->Tracking()->Field(), TrackedField::Name);
    const int line = LineOf(MakeChannelId(1, 1));
    ASSERT_GT(line, 0);
    EXPECT_EQ(m->CellText(1, line), "Eliza");
    EXPECT_EQ(m->CellText(21, line), "Eliza gown"); // the alias from act 2
    EXPECT_EQ(t.Kind(grid_->Tracking()->TableRow(line), 20), CellKind::Changed);
    EXPECT_GT(LineOf(MakeChannelId(8, 1)), 0); // control groups have names
}

TEST_F(TrackingWindowTest, MovesWithTheCueWindowsAndJumpsBetweenChanges)
{
    tCTGrid* list = cues_->Grid();
    grid_->SetCurrentCell(8, 2); // cue 7
    EXPECT_EQ(list->Row(), 8);
    EXPECT_EQ(grid_->CueIndexOfRow(grid_->Row()), 7);
    list->SetCurrentCell(2, 15); // cue 14 in the cue list
    EXPECT_EQ(grid_->Col(), 15);
    EXPECT_EQ(grid_->Row(), 2);

    // Ctrl+Right and Ctrl+Left go from change to change of the row: input 1's
    // fader changes in every cue but the relative cue 13, which keeps it.
    grid_->SetCurrentCell(13, 2);
    grid_->setFocus();
    QTest::keyClick(grid_, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(grid_->Col(), 15);
    EXPECT_EQ(list->Row(), 15);
    QTest::keyClick(grid_, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(grid_->Col(), 13);
    // Eliza's name changes once, to her alias; before it and after it there is no change to go to.
    form_->ParameterBox()->setCurrentIndex(3);
    const int line = LineOf(MakeChannelId(1, 1));
    grid_->SetCurrentCell(2, line);
    QTest::keyClick(grid_, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(grid_->Col(), 21);
    QTest::keyClick(grid_, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(grid_, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(grid_->Col(), 21);
}

TEST_F(TrackingWindowTest, FollowsEditsInsertsAndFiredCues)
{
    const ParameterKey fader = MakeKey(MakeChannelId(1, 2), 3, 1);
    const int line = LineOf(MakeChannelId(1, 2));
    SetCueValue(host_.TheShow, 5, fader, 77);
    host_.TheViews.RefreshOthers(nullptr, 6); // as the edit layer tells the windows
    Settle();
    EXPECT_EQ(grid_->Model()->CellText(6, line), "77");
    EXPECT_EQ(grid_->Tracking()->Table().Kind(grid_->Tracking()->TableRow(line), 5), CellKind::Changed);

    grid_->SetCurrentCell(30, line);
    CueInsert(*host_.Context, 3);
    Settle();
    EXPECT_EQ(grid_->ColCount(), 42);
    EXPECT_EQ(grid_->Model()->CellText(7, line), "77"); // the cue moved one column on
    EXPECT_EQ(grid_->Row(), line);

    CueFire(*host_.Context, 9, false);
    Settle();
    EXPECT_EQ(grid_->Tracking()->CurrentShow()->Snapshots.CurrentCue, 9);
    host_.TheUser.Answers = {Answer::Yes};
    ASSERT_TRUE(CueDelete(*host_.Context, 1));
    Settle();
    EXPECT_EQ(grid_->ColCount(), 41);
    EXPECT_EQ(grid_->Model()->HeadingText(2), "3.00\nHouse out");
}

} // namespace
} // namespace k7::test
