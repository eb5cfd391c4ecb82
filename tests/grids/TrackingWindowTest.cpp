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
        BuildKeyLists(Host.TheShow);
        Cues = Host.OpenCueList();
        Form = new TrackingForm(Host, nullptr);
        Host.Open[static_cast<size_t>(EditorId::Tracking)] = Form;
        Host.Mdi->addSubWindow(Form);
        Form->Loaded();
        Form->show();
        Grid = Form->Tracking();
        QApplication::processEvents();
    }
    // The grid row of a channel's table row.
    int LineOf(ChannelId id) const
    {
        for (int line = 1; line < Grid->RowCount(); ++line) {
            const int r = Grid->Tracking()->TableRow(line);
            if (r >= 0 && Grid->Tracking()->Table().Row(r).Channel == id) return line;
        }
        return -1;
    }
    void Settle()
    {
        QApplication::processEvents();
        QApplication::processEvents();
    }

    GridTestHost Host;
    TCueGridForm* Cues = nullptr;
    TrackingForm* Form = nullptr;
    TrackingGrid* Grid = nullptr;
};

TEST_F(TrackingWindowTest, ShowsEveryChannelByGroupAndEveryCue)
{
    EXPECT_EQ(Form->windowTitle(), "Tracking");
    ASSERT_EQ(Grid->ColCount(), 41); // 40 cues after the channel column
    const GridModel* m = Grid->Model();
    EXPECT_EQ(m->CellText(0, 1), "Inputs");
    EXPECT_EQ(m->CellText(0, 2), "Input 1 Eliza");
    EXPECT_EQ(m->HeadingText(4), "4.00\nOverture");
    // Five groups with faders (inputs, returns, auxes, matrices, main) under their headings.
    EXPECT_EQ(Grid->RowCount() - 1, 69 + 5);
    const ShowTracking& t = Grid->Tracking()->Table();
    const int eliza = Grid->Tracking()->TableRow(2);
    EXPECT_EQ(m->CellText(12, 2).toStdString(), std::to_string(t.Value(eliza, 11)));

    Form->ParameterBox()->setCurrentIndex(3); // Name
    EXPECT_EQ(Grid->Tracking()->Field(), TrackedField::Name);
    const int line = LineOf(MakeChannelId(1, 1));
    ASSERT_GT(line, 0);
    EXPECT_EQ(m->CellText(1, line), "Eliza");
    EXPECT_EQ(m->CellText(21, line), "Eliza gown"); // the alias from act 2
    EXPECT_EQ(t.Kind(Grid->Tracking()->TableRow(line), 20), CellKind::Changed);
    EXPECT_GT(LineOf(MakeChannelId(8, 1)), 0); // control groups have names
}

TEST_F(TrackingWindowTest, MovesWithTheCueWindowsAndJumpsBetweenChanges)
{
    tCTGrid* list = Cues->Grid();
    Grid->SetCurrentCell(8, 2); // cue 7
    EXPECT_EQ(list->Row(), 8);
    EXPECT_EQ(Grid->CueIndexOfRow(Grid->Row()), 7);
    list->SetCurrentCell(2, 15); // cue 14 in the cue list
    EXPECT_EQ(Grid->Col(), 15);
    EXPECT_EQ(Grid->Row(), 2);

    // Ctrl+Right and Ctrl+Left go from change to change of the row: input 1's
    // fader changes in every cue but the relative cue 13, which keeps it.
    Grid->SetCurrentCell(13, 2);
    Grid->setFocus();
    QTest::keyClick(Grid, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Grid->Col(), 15);
    EXPECT_EQ(list->Row(), 15);
    QTest::keyClick(Grid, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Grid->Col(), 13);
    // Eliza's name changes once, to her alias; before it and after it there is no change to go to.
    Form->ParameterBox()->setCurrentIndex(3);
    const int line = LineOf(MakeChannelId(1, 1));
    Grid->SetCurrentCell(2, line);
    QTest::keyClick(Grid, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Grid->Col(), 21);
    QTest::keyClick(Grid, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(Grid, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Grid->Col(), 21);
}

TEST_F(TrackingWindowTest, FollowsEditsInsertsAndFiredCues)
{
    const ParameterKey fader = MakeKey(MakeChannelId(1, 2), 3, 1);
    const int line = LineOf(MakeChannelId(1, 2));
    SetCueValue(Host.TheShow, 5, fader, 77);
    Host.TheViews.RefreshOthers(nullptr, 6); // as the edit layer tells the windows
    Settle();
    EXPECT_EQ(Grid->Model()->CellText(6, line), "77");
    EXPECT_EQ(Grid->Tracking()->Table().Kind(Grid->Tracking()->TableRow(line), 5), CellKind::Changed);

    Grid->SetCurrentCell(30, line);
    CueInsert(*Host.Context, 3);
    Settle();
    EXPECT_EQ(Grid->ColCount(), 42);
    EXPECT_EQ(Grid->Model()->CellText(7, line), "77"); // the cue moved one column on
    EXPECT_EQ(Grid->Row(), line);

    CueFire(*Host.Context, 9, false);
    Settle();
    EXPECT_EQ(Grid->Tracking()->CurrentShow()->Snapshots.CurrentCue, 9);
    Host.TheUser.Answers = {Answer::Yes};
    ASSERT_TRUE(CueDelete(*Host.Context, 1));
    Settle();
    EXPECT_EQ(Grid->ColCount(), 41);
    EXPECT_EQ(Grid->Model()->HeadingText(2), "3.00\nHouse out");
}

} // namespace
} // namespace k7::test
