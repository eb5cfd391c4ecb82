// The machine control window on real windows: its columns, times typed in both
// timecode forms through the in-place editor with their flag rules and
// messages, the three "Use" items, the timecode form kept in step with the cue
// list, and the display following the clock once per frame.
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include "edit/CueEdits.h"
#include "grids/GridTyping.h"
#include "link/CueParameterReceiver.h"
#include "support/EditorWindowsHost.h"

namespace k7::test {
namespace {

class MachineControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Thirty frames per second makes the worked times below easy to check: Frames(45) is one
        // second and 15 frames, shown as 00:00:01:15.
        host_.TheShow.FramesPerSecond = 30;
        // Every cue starts with all three flags off, step time off and all three times at 0, so a
        // cell shows empty until a test sets it.
        for (const auto& cue : host_.TheShow.Snapshots.Cues) {
            cue->Timing.MachineControl = 0;
            cue->Timing.UseStepTime = 0;
            cue->Timing.PlayFrom = cue->Timing.PlayTo = cue->Timing.LocateTo = 0;
        }
        cues_ = host_.OpenCueList();
        machine_ = host_.OpenMachineControl();
        grid_ = machine_->MachineGrid();
        // The grids only lay out and take typed text once the host window is on screen; ASSERT
        // stops the test if it never shows.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host_.Window));
    }
    // Grid rows count from 1 because row 0 holds the headings, so grid row r is cue index r - 1.
    CueTiming& Timing(int row) { return GetCue(host_.TheShow, row - 1)->Timing; }
    QString Cell(int column, int row) const { return grid_->Model()->CellText(column, row); }
    QColor Colour(int column, int row) const { return grid_->Model()->CellTextColour(column, row); }
    // Goes through the grid's in-place editor as a user would, so the form's parse, flag and
    // message rules all run.
    void TypeInto(int column, int row, const QString& text) { test::TypeInto(*grid_, column, row, text); }
    QRadioButton* Button(tGridForm* form, const char* name)
    {
        // Finds the button by its object name, which the machine control window and the cue list
        // window share.
        return form->findChild<QRadioButton*>(QString::fromLatin1(name));
    }

    EditorWindowsHost host_;
    TCueGridForm* cues_ = nullptr;
    TMachineControlGridForm* machine_ = nullptr;
    tMachineControlGrid* grid_ = nullptr;
};

TEST_F(MachineControlTest, ColumnsShowTheThreePointsByTheirFlags)
{
    EXPECT_EQ(machine_->windowTitle(), "Machine Control (port T only)");
    EXPECT_EQ(grid_->ColCount(), 5);
    const char* headings[] = {"Cue", "Name", "Play From", "Play To", "Locate To"};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(grid_->Model()->HeadingText(c), headings[c]);
    // One more row than there are cues: the heading row.
    EXPECT_EQ(grid_->RowCount(), host_.TheShow.Snapshots.Count() + 1);

    // Only the Play To flag is set, so Play To shows its 0 in black while Play From, off and 0,
    // stays empty.
    Timing(2).MachineControl = McPlayTo; // Play To 0, switched on
    Timing(2).LocateTo = Frames(45);     // a time that is switched off
    grid_->RefreshRow(2);
    EXPECT_EQ(Cell(1, 2).toStdString(), GetCue(host_.TheShow, 1)->Name);
    EXPECT_EQ(Cell(2, 2), "");
    EXPECT_EQ(Cell(3, 2), "00:00:00:00");
    EXPECT_EQ(Colour(3, 2), QColor(Qt::black));
    EXPECT_EQ(Cell(4, 2), "00:00:01:15");
    // A time that is switched off is still shown, in grey, so its value is not lost from view.
    EXPECT_EQ(Colour(4, 2), QColor(192, 192, 192));
    EXPECT_TRUE(grid_->Model()->CellBold(1, 2));
    // The cue column is read-only; the three time columns take typing.
    EXPECT_FALSE(grid_->Model()->CellEditable(0, 2));
    EXPECT_TRUE(grid_->Model()->CellEditable(4, 2));
}

TEST_F(MachineControlTest, TypedTimesInBothForms)
{
    struct Case {
        const char* Text;
        bool Decimal;
        Timecode Stored;
        const char* Shown;
    };
    // Frame-form text is read from the right: "1:02:15" is 15 frames, 2 s and 1 min, so 62 * 30 +
    // 15 frames. In the decimal form, "2.5" is 2 s and 5 hundredths; 0.05 s at 30 fps is 1.5
    // frames, which is the 6 quarter-frames added to Frames(60).
    const Case cases[] = {
        {"00:00:02:15", false, Frames(75), "00:00:02:15"},
        {"2:15", false, Frames(75), "00:00:02:15"},
        {"1:02:15", false, Frames(62 * 30 + 15), "00:01:02:15"},
        {"12", false, Frames(12), "00:00:00:12"},
        {"01:00:00:00", false, Frames(3600 * 30), "01:00:00:00"},
        {"00:00:02.50", true, Frames(75), "00:00:02.50"},
        {"2.5", true, Frames(60) + 6, "00:00:02.05"}, // 5 hundredths, not a half
        {"2", true, Frames(60), "00:00:02.00"},
        {"12", true, Frames(360), "00:00:12.00"}, // a lone number is seconds here
    };
    for (const Case& c : cases) {
        // The form is switched per case, and Play To and its flag are reset so every case types
        // into an empty, switched-off cell.
        host_.TheShow.TimecodeDecimal = c.Decimal;
        Timing(3).PlayTo = 0;
        Timing(3).MachineControl = 0;
        TypeInto(3, 3, QString::fromLatin1(c.Text));
        EXPECT_EQ(Timing(3).PlayTo, c.Stored) << c.Text;
        EXPECT_EQ(Cell(3, 3), c.Shown) << c.Text;
        EXPECT_EQ(Timing(3).MachineControl, McPlayTo) << c.Text; // typed into an empty cell: switched on
    }
    // None of these texts is refused, so the user was never shown a message.
    EXPECT_TRUE(host_.TheUser.Messages.empty());
}

TEST_F(MachineControlTest, FlagRulesAndMessagesOfATypedTime)
{
    // With mirroring on, the parameters the form sends to a console are recorded in Link.Sent.
    host_.Link.MirroringOn = true;
    // A time typed into an empty cell switches it on and lights the cue list's "play" dot.
    TypeInto(2, 4, QStringLiteral("01:00:00:00"));
    EXPECT_EQ(Timing(4).PlayFrom, Frames(3600 * 30));
    EXPECT_EQ(Timing(4).MachineControl, McPlayFrom);
    EXPECT_EQ(Colour(2, 4), QColor(Qt::black));
    EXPECT_TRUE(host_.Modified);
    // The time goes first (parameter 174, the one the receiver test stores as Play From), then the
    // flag (173, value 255 for on), both for cue index 3 of grid row 4; 3600 * 30 = 108000 frames
    // is one hour.
    EXPECT_EQ(host_.Link.Sent, (std::vector<SentMessage>{{SentMessage::Kind::CueValue, 253, 174, 3, Frames(108000), {}},
                                                         {SentMessage::Kind::CueValue, 253, 173, 3, 255, {}}}));

    // Clearing the cell stores 0 and switches the time off.
    host_.Link.Sent.clear();
    // Text of only spaces counts as clearing the cell.
    TypeInto(2, 4, QStringLiteral("  "));
    EXPECT_EQ(Timing(4).PlayFrom, 0);
    EXPECT_EQ(Timing(4).MachineControl, 0);
    EXPECT_EQ(Cell(2, 4), "");
    EXPECT_EQ(host_.Link.Sent, (std::vector<SentMessage>{{SentMessage::Kind::CueValue, 253, 174, 3, 0, {}},
                                                         {SentMessage::Kind::CueValue, 253, 173, 3, 0, {}}}));

    // Editing a time that is switched off keeps it off.
    Timing(4).LocateTo = Frames(10);
    grid_->RefreshRow(4);
    // A lone number in the frames form is frames, so "20" stores Frames(20).
    TypeInto(4, 4, QStringLiteral("20"));
    EXPECT_EQ(Timing(4).LocateTo, Frames(20));
    EXPECT_EQ(Timing(4).MachineControl, 0);
    EXPECT_EQ(Colour(4, 4), QColor(192, 192, 192));

    // A text that is no time: the message, and the cue keeps its value.
    const char* columns[] = {"Play From", "Play To", "Locate To"};
    for (int column = 2; column <= 4; ++column) {
        host_.TheUser.Messages.clear();
        host_.Link.Sent.clear();
        host_.Modified = false;
        // Only Locate To holds a value at this point; Play From and Play To were cleared or never
        // set.
        const Timecode before = column == 4 ? Frames(20) : 0;
        TypeInto(column, 4, QStringLiteral("soon"));
        ASSERT_EQ(host_.TheUser.Messages.size(), 1u);
        EXPECT_EQ(host_.TheUser.Messages[0], std::string("Invalid ") + columns[column - 2] + " timecode entered");
        EXPECT_EQ(column == 2 ? Timing(4).PlayFrom : column == 3 ? Timing(4).PlayTo : Timing(4).LocateTo, before);
        // The refused text leaves the old display: Locate To still shows its switched-off time,
        // and the two empty cells stay empty.
        EXPECT_EQ(Cell(column, 4), column == 4 ? "00:00:00:20" : "");
        EXPECT_TRUE(host_.Link.Sent.empty());
        // A refused entry neither sends anything nor marks the show as changed.
        EXPECT_FALSE(host_.Modified);
    }
}

TEST_F(MachineControlTest, UseItemsToggleTheFlags)
{
    host_.Link.MirroringOn = true;
    // Row 5 is cue index 4, the index every message below carries.
    grid_->SetCurrentCell(1, 5);
    // The texts carry their "&" mnemonics, so they must match exactly.
    auto item = [](TMachineControlGridForm* form, const char* text) {
        for (QAction* a : form->MachineMenu()->actions())
            if (a->text() == QString::fromLatin1(text)) return a;
        return static_cast<QAction*>(nullptr);
    };
    QAction* from = item(machine_, "Use Play &From");
    QAction* to = item(machine_, "Use &Play To");
    QAction* locate = item(machine_, "Use &Locate To");
    ASSERT_TRUE(from && to && locate);

    // The sequence is Play From on, Locate To on, Play To on, then Play From off again, which
    // gives the four flag messages listed below in that order.
    from->trigger();
    EXPECT_EQ(Timing(5).MachineControl, McPlayFrom);
    // A switched-on time shows even when it is 0; once switched off again, the same 0 shows as
    // empty.
    EXPECT_EQ(Cell(2, 5), "00:00:00:00"); // a 0 that is switched on is shown
    locate->trigger();
    to->trigger();
    from->trigger();
    EXPECT_EQ(Timing(5).MachineControl, McPlayTo | McLocateTo);
    EXPECT_EQ(Cell(2, 5), "");
    EXPECT_TRUE(host_.Modified);
    const std::vector<std::pair<int, int>> expected{{173, 255}, {167, 255}, {176, 255}, {173, 0}};
    ASSERT_EQ(host_.Link.Sent.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(host_.Link.Sent[i].Param, expected[i].first);
        EXPECT_EQ(host_.Link.Sent[i].Value, expected[i].second);
        EXPECT_EQ(host_.Link.Sent[i].Index, 4);
    }
    // The menu shows the current row's flags when it opens.
    emit machine_->MachineMenu()->aboutToShow();
    EXPECT_FALSE(from->isChecked());
    EXPECT_TRUE(to->isChecked());
    EXPECT_TRUE(locate->isChecked());
}

TEST_F(MachineControlTest, TimecodeFormFollowsEitherWindow)
{
    // 45 frames at 30 fps is 1.5 s: "01.50" in the decimal form and "01:15" in the frames form.
    GetCue(host_.TheShow, 0)->Crossfade = 45; // 1.5 s
    host_.TheShow.ShownTimecode = 2;          // within the first frame: the form still shows
    // The form is one setting of the show; clicking in either window updates the other window's
    // buttons and redraws both grids and the display.
    Button(machine_, "DecimalButton")->click();
    EXPECT_TRUE(host_.TheShow.TimecodeDecimal);
    EXPECT_TRUE(Button(cues_, "DecimalButton")->isChecked());
    EXPECT_EQ(cues_->CueGrid()->Model()->CellText(2, 1), "01.50");
    EXPECT_EQ(machine_->TimecodeDisplay()->text(), "00:00:00.02");

    Button(cues_, "FramesButton")->click();
    EXPECT_FALSE(host_.TheShow.TimecodeDecimal);
    EXPECT_TRUE(Button(machine_, "FramesButton")->isChecked());
    EXPECT_EQ(machine_->TimecodeDisplay()->text(), "00:00:00:00");
    EXPECT_EQ(cues_->CueGrid()->Model()->CellText(2, 1), "01:15");
}

TEST_F(MachineControlTest, DisplayFollowsTheClockOncePerFrame)
{
    // Quarter-frame steps from a console's timecode.
    QStringList shown;
    for (Timecode t = 1; t <= 16; ++t) {
        // Each call moves the clock by one quarter-frame from console connection 2; Frames(30) +
        // 16 is frame 34, which is the last value shown, 00:00:01:04.
        AdvanceTimecode(*host_.Context, host_.ClockViews, host_.Clock, 2, Frames(30) + t);
        // Only text changes are recorded, so one entry per frame means the display skipped the
        // three quarter-frame steps in between.
        if (shown.isEmpty() || shown.back() != machine_->TimecodeDisplay()->text())
            shown.push_back(machine_->TimecodeDisplay()->text());
    }
    EXPECT_EQ(shown, (QStringList{"00:00:01:00", "00:00:01:01", "00:00:01:02", "00:00:01:03", "00:00:01:04"}));
    // Clearing the two low bits drops the quarter within a frame, so the window's own value may
    // lag the clock only inside the current frame.
    EXPECT_EQ(machine_->ShownTimecode() & ~3, (Frames(30) + 16) & ~3);
}

TEST_F(MachineControlTest, FiredCueRunsTheTransportOnTheDisplay)
{
    // Grid row 3 is cue index 2, the cue fired below.
    CueTiming& t = Timing(3);
    t.MachineControl = McPlayFrom | McPlayTo | McLocateTo;
    t.PlayFrom = Frames(10 * 30);
    t.PlayTo = Frames(12 * 30);
    t.LocateTo = Frames(5 * 30);
    CueFire(*host_.Context, 2, false);
    // The local transport moves one frame per tick, so one tick after the fire the display is one
    // frame past Play From.
    host_.Ticks(1);
    EXPECT_EQ(machine_->TimecodeDisplay()->text(), "00:00:10:01");
    host_.Ticks(58);
    EXPECT_EQ(machine_->TimecodeDisplay()->text(), "00:00:11:29");
    // The 60th tick reaches Play To at 12 s; the transport stops and jumps to Locate To at once.
    host_.Ticks(1);
    EXPECT_EQ(machine_->TimecodeDisplay()->text(), "00:00:05:00");
    host_.Ticks(10);
    EXPECT_EQ(machine_->TimecodeDisplay()->text(), "00:00:05:00");
    // After the locate the transport stands, so the display no longer moves.
    EXPECT_EQ(host_.TheShow.TransportRate, 0);
}

TEST_F(MachineControlTest, StepFollowingStopsAtTheLastCue)
{
    const int last = host_.TheShow.Snapshots.Count() - 1;
    for (int i = last - 2; i <= last; ++i) {
        GetCue(host_.TheShow, i)->Timing.UseStepTime = 1;
        // Frames(2) lasts two ticks of the local transport.
        GetCue(host_.TheShow, i)->Timing.StepDuration = Frames(2); // two ticks
    }
    CueFire(*host_.Context, last - 2, false);
    // The first two ticks run out the fired cue's step and fire the next cue; the third tick
    // already belongs to that cue's own step.
    host_.Ticks(3);
    EXPECT_EQ(host_.TheShow.Snapshots.CurrentCue, last - 1);
    host_.Ticks(2);
    EXPECT_EQ(host_.TheShow.Snapshots.CurrentCue, last);
    host_.Ticks(10);
    EXPECT_EQ(host_.TheShow.Snapshots.CurrentCue, last);
    // The last cue has no next cue to fire, so its step ends without firing and nothing stays due.
    EXPECT_EQ(host_.TheShow.Snapshots.FollowDue, -1);
    // The current cue's row is highlighted in both grids.
    EXPECT_EQ(grid_->CurrentCueRow(), last + 1);
    EXPECT_EQ(cues_->CueGrid()->CurrentCueRow(), last + 1);
    // The step bar redraw tolerates rows that are not there.
    host_.ClockViews.StepBarChanged(0);
    // last + 5 lies past the last grid row, which is last + 1.
    host_.ClockViews.StepBarChanged(last + 5);
}

TEST_F(MachineControlTest, ConsoleTimecodeAtAnotherFrameRateRedrawsTimesAndDisplay)
{
    // One second at 25 frames per second: 00:00:00:25 while the show runs at 30.
    host_.TheShow.Console.SetFrameRateCode(3);
    Timing(2).MachineControl = McPlayFrom;
    Timing(2).PlayFrom = Frames(25);
    grid_->RefreshRow(2);
    EXPECT_EQ(Cell(2, 2), "00:00:00:25");
    host_.Link.MirroringOn = true;
    // A timecode payload is five bytes: the time as a 32-bit value, then the frame-rate code in
    // byte 4.
    NetMessage m = MakeMessage(TypeTimecode, 5);
    m.SetId(128);
    PutMessageU32(m, 8, static_cast<uint32_t>(Frames(25 * 3)));
    // At the new rate of 25 fps, Frames(25) is one whole second and Frames(75) is three seconds,
    // so both the time cell and the display are redrawn.
    m.Payload()[4] = 2; // 25 frames per second
    ReceiveTimecode(*host_.Context, host_.ClockViews, host_.Clock, 2, m);
    EXPECT_EQ(Cell(2, 2), "00:00:01:00");
    EXPECT_EQ(machine_->TimecodeDisplay()->text(), "00:00:03:00");
}

} // namespace
} // namespace k7::test
