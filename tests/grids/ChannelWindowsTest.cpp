// The channel editor, the set editor, the control group editor and its channel
// selector on real windows over the demo show: typing names, aliases and
// titles, clicking set boxes, assigning from the selector, and what each
// window shows afterwards.
#include <QTest>
#include <gtest/gtest.h>

#include "edit/ChannelEdits.h"
#include "edit/ControlGroups.h"
#include "grids/CGTitleGrid.h"
#include "grids/ChannelGrid.h"
#include "grids/GridTestHost.h"
#include "grids/GridTyping.h"
#include "grids/SetGrid.h"

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace k7::test {
namespace {

class ChannelWindowsTest : public ::testing::Test {
protected:
    // As loading a session does: values are found by their keys.
    void SetUp() override { BuildKeyLists(host_.TheShow); }
    template <class Form>
    Form* Open(EditorId id)
    {
        auto* form = new Form(host_, nullptr);
        host_.Open[static_cast<size_t>(id)] = form;
        host_.Mdi->addSubWindow(form);
        form->Loaded();
        form->show();
        return form;
    }
    TCGTitleGridForm* OpenCG() { return Open<TCGTitleGridForm>(EditorId::CGTitleGrid); }
    TChannelGridForm* OpenChannels() { return Open<TChannelGridForm>(EditorId::ChannelGrid); }
    std::string Title(int cue, int g) { return ControlGroupRecord(host_.TheShow, cue, g)->Name(); }
    uint32_t Mask(int cue, int channel)
    {
        return FindCueChannelRecord(GetCue(host_.TheShow, cue)->Channels, 1, static_cast<uint8_t>(channel))
            ->ControlGroups();
    }
    // Opens the selector on a control-group cell as "&Assign" does.
    TChannelSelectForm* Assign(TCGTitleGridForm* cg, int column, int row)
    {
        cg->CGGrid()->SetCurrentCell(column, row);
        cg->AssignItemClick();
        return cg->Selector();
    }

    GridTestHost host_;
};

TEST_F(ChannelWindowsTest, ControlGroupEditorShowsTitlesColouredByTheirOrigin)
{
    TCGTitleGridForm* cg = OpenCG();
    tCTGrid* grid = cg->Grid();
    EXPECT_EQ(cg->windowTitle(), "Control Groups");
    EXPECT_EQ(grid->ColCount(), 26);
    EXPECT_EQ(grid->Model()->HeadingText(2), "CG1");
    EXPECT_EQ(grid->Model()->HeadingText(25), "CG24");
    EXPECT_EQ(grid->RowCount(), host_.TheShow.Snapshots.Count() + 1);
    EXPECT_EQ(grid->Model()->CellText(3, 2), "Ensemble");
    EXPECT_EQ(grid->Model()->CellText(6, 2), ""); // CG5 has no title yet
    // Cue 22 has CG2 edited by hand; cue 23 then differs from it.
    EXPECT_EQ(grid->Model()->CellTextColour(3, 1), QColor(Qt::black));
    EXPECT_EQ(grid->Model()->CellTextColour(3, 2), QColor(0, 128, 0));
    EXPECT_EQ(grid->Model()->CellTextColour(3, 23), QColor(0, 0, 255));
    EXPECT_EQ(grid->Model()->CellTextColour(3, 24), QColor(Qt::black));
}

TEST_F(ChannelWindowsTest, TypedTitleRipplesForwardAndNamesAreCommittedOnLeaving)
{
    TCGTitleGridForm* cg = OpenCG();
    tCTGrid* grid = cg->Grid();
    TypeInto(*grid, 3, 11, QStringLiteral("Chorus"));
    EXPECT_EQ(Title(9, 2), "Ensemble");
    for (int cue = 10; cue <= 21; ++cue) EXPECT_EQ(Title(cue, 2), "Chorus") << cue;
    EXPECT_EQ(Title(22, 2), "Ball chorus");
    EXPECT_EQ(grid->Model()->CellTextColour(3, 11), QColor(0, 0, 255));
    EXPECT_EQ(grid->Model()->CellTextColour(3, 12), QColor(0, 128, 0));
    EXPECT_TRUE(host_.Modified);

    TypeInto(*grid, 1, 3, QStringLiteral("House lights"));
    EXPECT_EQ(GetCue(host_.TheShow, 2)->Name, "House lights");
}

TEST_F(ChannelWindowsTest, ATitleACueCannotHoldIsRefusedWithAMessage)
{
    // Cue 3 lost its record of CG5; the demo's other cues hold every group.
    auto& channels = GetCue(host_.TheShow, 3)->Channels;
    const auto& records = channels.Records();
    for (size_t k = records.size(); k-- > 0;)
        if (records[k].Id() == MakeChannelId(8, 5)) channels.erase(records.begin() + static_cast<std::ptrdiff_t>(k));
    TCGTitleGridForm* cg = OpenCG();
    tCTGrid* grid = cg->Grid();
    TypeInto(*grid, 6, 4, QStringLiteral("Horns"));
    EXPECT_EQ(grid->Model()->CellText(6, 4), "");
    ASSERT_EQ(host_.TheUser.Messages.size(), 1u);
    EXPECT_EQ(host_.TheUser.Messages[0],
              "CG5 cannot be changed in cue 4.00: the cue holds no record of that control group");
    EXPECT_FALSE(host_.Modified);
    // The cue after it takes the title, and so do the cues after that.
    TypeInto(*grid, 6, 5, QStringLiteral("Horns"));
    EXPECT_EQ(grid->Model()->CellText(6, 5), "Horns");
    EXPECT_EQ(Title(39, 5), "Horns");
}

TEST_F(ChannelWindowsTest, SelectorAssignsChannelsBanksSetsAndHighlightsWhatTheGroupHolds)
{
    TCGTitleGridForm* cg = OpenCG();
    TChannelSelectForm* selector = Assign(cg, 2, 5); // CG1 of cue 4
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->windowTitle(), "Select Set, Bank or Channel into CG1 for Cue 4.50 Act 1 top");
    // 48 channels: six banks; the aliases of channels 1 and 2 in one row under the first.
    ASSERT_EQ(selector->Rows().size(), 7u);
    bool lit = false;
    QColor colour;
    EXPECT_EQ(selector->ChanCellText(1, 1, lit, colour), "Eliza gown");
    EXPECT_EQ(selector->ChanCellText(2, 1, lit, colour), "Understudy");
    EXPECT_EQ(selector->ChanCellText(0, 2, lit, colour), "Ensemble");
    EXPECT_EQ(selector->ChanCellText(1, 0, lit, colour), "Eliza");
    EXPECT_TRUE(lit); // Eliza is in CG1 of the demo's cues

    // A plain click on Henry: CG1 holds Henry only, titled by him, to the end of the list.
    selector->ChanSelGrid()->Click(2, 0);
    EXPECT_EQ(Title(4, 1), "Henry");
    EXPECT_EQ(Title(39, 1), "Henry");
    EXPECT_EQ(Title(3, 1), "Leads");
    EXPECT_EQ(Mask(4, 1), 0u);
    EXPECT_EQ(Mask(4, 2), 1u);
    selector->ChanCellText(2, 0, lit, colour);
    EXPECT_TRUE(lit);
    selector->ChanCellText(1, 0, lit, colour);
    EXPECT_FALSE(lit);
    EXPECT_EQ(StoredValue(host_.TheShow, 4, MuteKey(MakeChannelId(1, 1))), 255); // Eliza left her only group

    // Ctrl adds Eliza and marks the cue as edited here.
    selector->ChanSelGrid()->Click(1, 0, Qt::ControlModifier);
    EXPECT_EQ(Mask(4, 1), 1u);
    EXPECT_EQ(Title(4, 1), "Henry");
    EXPECT_EQ(cg->Grid()->Model()->CellTextColour(2, 5), QColor(0, 0, 255));

    // A set: set 1 (Leads) holds channels 1 to 6.
    selector->SetSelGrid()->Click(0, 0);
    EXPECT_EQ(Title(4, 1), "Leads");
    for (int ch = 1; ch <= 6; ++ch) EXPECT_EQ(Mask(4, ch) & 1u, 1u) << ch;
    selector->SetCellText(0, 0, lit);
    EXPECT_TRUE(lit);

    // Clear empties the group, to the end of the ripple.
    selector->ClearButton()->click();
    EXPECT_EQ(Title(4, 1), "");
    EXPECT_EQ(Title(39, 1), "");
    EXPECT_EQ(Mask(4, 1), 0u);

    // The alias "Eliza gown" for channel 1: the alias's name reaches the cue.
    selector->ChanSelGrid()->Click(1, 1);
    EXPECT_TRUE(host_.TheUser.Warnings.empty());
    EXPECT_EQ(FindCueChannelRecord(GetCue(host_.TheShow, 4)->Channels, 1, 1)->Name(), "Eliza gown");
    EXPECT_EQ(Title(4, 1), "Eliza gown");
    selector->ChanCellText(1, 1, lit, colour);
    EXPECT_TRUE(lit);
    selector->ChanCellText(1, 0, lit, colour);
    EXPECT_FALSE(lit);
    // Picking Eliza by her own name switches her back from the alias.
    selector->ChanSelGrid()->Click(1, 0);
    EXPECT_EQ(FindCueChannelRecord(GetCue(host_.TheShow, 4)->Channels, 1, 1)->Name(), "Eliza");
    EXPECT_EQ(Title(4, 1), "Eliza");

    // The selector follows the editor's current cell.
    cg->CGGrid()->SetCurrentCell(4, 5);
    EXPECT_EQ(selector->AimedGroup(), 3);

    // Closing the editor ends the selector with it.
    QPointer<TChannelSelectForm> watch(selector);
    cg->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(watch.isNull() || !watch->isVisible());
}

TEST_F(ChannelWindowsTest, ChannelEditorEditsNamesAliasesAndSets)
{
    TChannelGridForm* form = OpenChannels();
    tChannelGrid* grid = form->ChannelGrid();
    EXPECT_EQ(form->windowTitle(), "Input Channels");
    ASSERT_EQ(grid->ColCount(), 4);
    EXPECT_EQ(grid->Model()->HeadingText(2), "Alias 1");
    EXPECT_EQ(grid->Model()->HeadingText(3), "Sets");
    EXPECT_EQ(grid->RowCount(), 49);
    EXPECT_EQ(grid->Model()->CellText(2, 1), "Eliza gown"); // "Eliza", its current-name alias, is not shown

    // A first alias for channel 7 stands in its first alias column.
    TypeInto(*grid, 2, 7, QStringLiteral("Soprano"));
    EXPECT_EQ(grid->Model()->CellText(2, 7), "Soprano");
    // "&Add Alias" makes room for a second, as wide as "Sets".
    form->AddAliasClick();
    ASSERT_EQ(grid->ColCount(), 5);
    EXPECT_EQ(grid->Model()->HeadingText(3), "Alias 2");
    EXPECT_EQ(grid->ColWidth(3), grid->ColWidth(4));
    TypeInto(*grid, 3, 7, QStringLiteral("Alto"));
    EXPECT_EQ(grid->Model()->CellText(2, 7), "Alto"); // display-name order
    EXPECT_EQ(grid->Model()->CellText(3, 7), "Soprano");
    // Clearing a cell deletes its alias; the others move left.
    TypeInto(*grid, 2, 7, QString());
    EXPECT_EQ(grid->Model()->CellText(2, 7), "Soprano");
    EXPECT_EQ(grid->Model()->CellText(3, 7), "");
    EXPECT_TRUE(host_.TheViews.ChannelSelectorDue);

    // Renaming Eliza renames her current-name alias with her.
    TypeInto(*grid, 1, 1, QStringLiteral("Liza"));
    EXPECT_EQ(InputChannel(host_.TheShow, 1)->Record.Name(), "Liza");
    EXPECT_GE(FindAlias(*PresetLibrary(host_.TheShow, 0), 1, "Liza"), 0);

    // The set strip: clicks at 80 and 81 px toggle set 8, 82 px set 9.
    EXPECT_EQ(tChannelGrid::SetAtOffset(80), 7);
    EXPECT_EQ(tChannelGrid::SetAtOffset(81), 7);
    EXPECT_EQ(tChannelGrid::SetAtOffset(82), 8);
    EXPECT_EQ(tChannelGrid::SetAtOffset(400), -1);
    const QRect strip = grid->visualRect(grid->model()->index(9, 3));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, strip.topLeft() + QPoint(82, 4));
    EXPECT_EQ(InputChannel(host_.TheShow, 10)->Record.Sets(), 2u | (1u << 8));
    EXPECT_EQ(grid->SetTip(10, 45), "5 " + QString::fromStdString(host_.TheShow.ChannelSets.Name(5)));
    grid->ClearSets(10);
    EXPECT_EQ(InputChannel(host_.TheShow, 10)->Record.Sets(), 0u);
}

TEST_F(ChannelWindowsTest, ChannelEditorKeepsSetsWidthLastWhenAliasColumnsChanged)
{
    // Saved with two alias columns; the grid now has one.
    host_.Ini.WriteString(ColWidthsSection, "ChannelGridForm", "1,120,90,80,300");
    TChannelGridForm* form = OpenChannels();
    tCTGrid* grid = form->Grid();
    ASSERT_EQ(grid->ColCount(), 4);
    EXPECT_EQ(grid->ColWidth(1), 120);
    EXPECT_EQ(grid->ColWidth(2), 90);
    EXPECT_EQ(grid->ColWidth(3), 300);
    form->AddAliasClick();
    EXPECT_EQ(grid->ColCount(), 5);
    EXPECT_EQ(grid->ColWidth(3), 300);
}

TEST_F(ChannelWindowsTest, SetEditorCutsTitlesAndRepaintsOnColourChoiceEvenWhenCancelled)
{
    auto* form = Open<TSetGridForm>(EditorId::SetGrid);
    tSetGrid* grid = form->SetGrid();
    EXPECT_EQ(grid->RowCount(), 33);
    EXPECT_EQ(grid->Model()->CellText(1, 3), "Band");
    TypeInto(*grid, 1, 3, QStringLiteral("Twenty characters!!!"));
    EXPECT_EQ(host_.TheShow.ChannelSets.Name(3), "Twenty characte");

    const uint32_t before = host_.TheShow.ChannelSets.Colour(4);
    host_.Modified = false;
    grid->ColourChooser = [](const QColor&) { return QColor(); };
    grid->ChooseColour(4);
    EXPECT_EQ(host_.TheShow.ChannelSets.Colour(4), before);
    EXPECT_TRUE(host_.Modified);
    grid->ColourChooser = [](const QColor&) { return QColor(1, 2, 3); };
    grid->ChooseColour(4);
    EXPECT_EQ(host_.TheShow.ChannelSets.Colour(4), 0x030201u);
}

TEST_F(ChannelWindowsTest, SelectorFollowsChannelNamesAtItsNextRebuild)
{
    TCGTitleGridForm* cg = OpenCG();
    TChannelGridForm* channels = OpenChannels();
    TChannelSelectForm* selector = Assign(cg, 2, 2);
    TypeInto(*channels->Grid(), 1, 2, QStringLiteral("Higgins"));
    EXPECT_TRUE(host_.TheViews.ChannelSelectorDue);
    cg->RefreshSelector(); // the timer's pass
    bool lit = false;
    QColor colour;
    EXPECT_EQ(selector->ChanCellText(2, 0, lit, colour), "Higgins");
}

} // namespace
} // namespace k7::test
