// The relay, MIDI controller, MIDI program change and MIDI channel names
// windows on the demo show: clicks and typing as the user does them, the rows
// of the MIDI controllers translated to cue rows for the other grids, and what
// mirrored consoles are sent.
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "edit/MIDIEdits.h"
#include "grids/GridTyping.h"
#include "session/DemoShow.h"
#include "session/SessionFile.h"
#include "support/EditorWindowsHost.h"

namespace k7::test {
namespace {

// Grid coordinates sit one above the view's model indices: cell (3, 2) is model row 1, column 2.
QPoint CellCentre(tCTGrid& grid, int column, int row)
{
    return grid.visualRect(grid.model()->index(row - 1, column - 1)).center();
}

// Presses and releases at the centre of the cell on the viewport, with no modifier keys.
void Click(tCTGrid& grid, int column, int row, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(grid.viewport(), button, {}, CellCentre(grid, column, row));
}

// Expected MIDI entry message, in which only the action and the entry index vary.
SentMessage Entry(int action, int index) { return {SentMessage::Kind::MIDIEntry, 0, action, index, 0, {}}; }
SentMessage CueValue(int param, int cue, int32_t value)
{
    return {SentMessage::Kind::CueValue, 253, param, cue, value, {}};
}

class MIDIWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window is made large enough for the widest grids and must be on screen before clicks
        // can land on cells.
        host_.Window.resize(1400, 900);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host_.Window));
    }
    template <class Form>
    Form* Open(EditorId id)
    {
        // static_cast does no check, so the id must name a window of type Form; the resize and
        // processed events lay the grid out so cell rectangles are ready for clicks.
        auto* form = static_cast<Form*>(host_.ShowEditor(id));
        form->resize(1300, 800);
        QApplication::processEvents();
        return form;
    }
    CueRecord& Cue(int index) { return *GetCue(host_.TheShow, index); }
    // Gives empty Bytes for a cue without an entry, so tests can compare either case the same way.
    Bytes Data(int index) { return Cue(index).Midi ? Cue(index).Midi->Data : Bytes{}; }

    EditorWindowsHost host_;
};

// ------------------------------------------------------------------- relays

TEST_F(MIDIWindowsTest, RelayClicksStepTheStatesAndNeverOpenTheMenu)
{
    auto* form = Open<TRelayGridForm>(EditorId::RelayGrid);
    tRelayGrid& grid = *form->RelayGrid();
    EXPECT_EQ(form->windowTitle(), "Relays");
    // Column 1 is the name and column 33 is headed relay 32, so relay r sits in column r + 1 and
    // cue i in row i + 1.
    EXPECT_EQ(grid.ColCount(), 34);
    EXPECT_EQ(grid.Model()->HeadingText(33), "32");
    // The first three cues start with every relay off, so the click sequences begin from a known
    // state.
    for (int i = 0; i < 3; ++i) Cue(i).RelayOn = Cue(i).RelayPulse = 0;
    host_.TheShow.AutoScope = false;
    host_.Link.MirroringOn = true;

    QStringList shown;
    for (int k = 0; k < 3; ++k) {
        Click(grid, 3, 2); // relay 2 of cue 1
        shown << grid.Model()->CellText(3, 2);
    }
    // Left clicks step off, ON, Pulse and back to off; right clicks step the other way.
    EXPECT_EQ(shown.join(","), "ON,Pulse,off");
    shown.clear();
    for (int k = 0; k < 3; ++k) {
        Click(grid, 3, 2, Qt::RightButton);
        shown << grid.Model()->CellText(3, 2);
        EXPECT_FALSE(form->GridMenu()->isVisible());
    }
    EXPECT_EQ(shown.join(","), "Pulse,ON,off");
    // Each of the six clicks sends one message; the first carries value 1 for cue 1.
    EXPECT_EQ(host_.Link.Sent.front(), CueValue(121, 1, 1));
    EXPECT_EQ(host_.Link.Sent.size(), 6u);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.Col(), 1); // only the name column becomes current
}

TEST_F(MIDIWindowsTest, RelayTextsOfUnchangedCuesAreSilver)
{
    auto* form = Open<TRelayGridForm>(EditorId::RelayGrid);
    const GridModel& model = *form->Grid()->Model();
    Cue(0).RelayOn = Cue(1).RelayOn = 0b1;
    Cue(0).RelayPulse = 0b10; // a pulse of the cue before does not carry over
    Cue(1).RelayPulse = 0;
    const QColor silver(192, 192, 192), maroon(128, 0, 0);
    // Cues 0 and 1 have the same relays on, so cue 1's ON is drawn silver; cue 0's pulse does not
    // count as a difference.
    EXPECT_EQ(model.CellText(2, 2), "ON");
    EXPECT_EQ(model.CellTextColour(2, 2), silver);
    EXPECT_EQ(ReadableOn(silver, Qt::white), silver); // and drawn so
    // A pulse on relay 3 makes cue 1 differ from cue 0, so its ON turns maroon, while relay 2,
    // which is off, stays black.
    Cue(1).RelayPulse = 0b100;
    EXPECT_EQ(model.CellTextColour(2, 2), maroon);
    EXPECT_EQ(model.CellTextColour(3, 2), QColor(Qt::black));
    EXPECT_EQ(model.CellText(4, 2), "Pulse");
    EXPECT_EQ(model.CellTextColour(2, 1), maroon); // the first cue is never unchanged
}

// --------------------------------------------------------- MIDI controllers

class MIDIControllersTest : public MIDIWindowsTest {
protected:
    void SetUp() override
    {
        MIDIWindowsTest::SetUp();
        form_ = Open<TMIDIlistGridForm>(EditorId::MIDIlistGrid);
        grid_ = form_->MidiGrid();
    }
    QString Cell(int column, int row) const { return grid_->Model()->CellText(column, row); }
    // Grid row where a cue's block of events begins; a cue with several events takes that many
    // rows.
    int FirstRow(int cue) const { return grid_->MidiModel()->FirstRowOf(cue); }

    TMIDIlistGridForm* form_ = nullptr;
    tMIDIlistGrid* grid_ = nullptr;
};

TEST_F(MIDIControllersTest, SeveralEventsOfACueShowAsOneBlock)
{
    EXPECT_EQ(form_->windowTitle(), "MIDI Controllers");
    const int row = FirstRow(4); // 'A' C0 02, 'B' 90 3C 7F
    ASSERT_EQ(grid_->MidiModel()->RowsOf(4), 2);
    EXPECT_EQ(Cell(0, row).toStdString(), CueNumberText(Cue(4).Timing.Number));
    EXPECT_EQ(Cell(1, row).toStdString(), Cue(4).Name);
    const QStringList first = {Cell(2, row), Cell(3, row), Cell(4, row), Cell(5, row), Cell(6, row), Cell(7, row)};
    // Columns 2 to 7 are channel name, port, channel, kind and two data values; a program change
    // has no second value, and QLab's base of 0 shows program 2 as 2.
    EXPECT_EQ(first.join("|"), "QLab|A|1|Program Change|2|");
    const QStringList second = {Cell(0, row + 1), Cell(1, row + 1), Cell(2, row + 1), Cell(3, row + 1),
                                Cell(5, row + 1), Cell(6, row + 1), Cell(7, row + 1)};
    EXPECT_EQ(second.join("|"), "||Lights|B|Note on|60|127");
    // A follow-on row leaves the cue number and name blank yet still maps back to cue 4.
    EXPECT_EQ(grid_->CueIndexOfRow(row + 1), 4);
    // Row 0 is the heading row; each cue has one row, plus one for each extra event.
    EXPECT_EQ(grid_->RowCount() - 1, host_.TheShow.Snapshots.Count() + 3); // cues 4, 18 and 30 have two rows each
    // Program numbers of a channel with base 1 show from 1.
    const int interval = FirstRow(18);
    EXPECT_EQ(Cell(6, interval + 1), "6"); // 'T' C2 05, T3 counts from 1
}

TEST_F(MIDIControllersTest, RowsTranslateToCueRowsForTheOtherGrids)
{
    TCueGridForm* cues = host_.OpenCueList();
    grid_->SetCurrentCell(3, FirstRow(4) + 1);
    // The second event row of cue 4 puts the cue list on row 5, which is cue 4's row there.
    EXPECT_EQ(cues->CueGrid()->Row(), 5);
    cues->CueGrid()->SetCurrentCell(1, 19);
    // The other way round, a cue row selects the first row of that cue's block.
    EXPECT_EQ(grid_->Row(), FirstRow(18));
    cues->CueGrid()->SetCurrentCell(1, 31);
    EXPECT_EQ(grid_->Row(), FirstRow(30));
}

TEST_F(MIDIControllersTest, InsertAndDeleteEvents)
{
    host_.Link.MirroringOn = true;
    grid_->SetCurrentCell(3, FirstRow(4));
    // With the first event current, the new controller change with zero data goes right after it,
    // on the same port.
    grid_->InsertMidi(); // between the two events
    EXPECT_EQ(Data(4), (Bytes{'A', 0xC0, 2, 'A', 0xB0, 0, 0, 'B', 0x90, 0x3C, 0x7F}));
    EXPECT_EQ(grid_->MidiModel()->RowsOf(4), 3);
    EXPECT_EQ(Cell(5, FirstRow(4) + 1), "Controller Change");
    EXPECT_EQ(host_.Link.Sent, std::vector<SentMessage>{Entry(202, 1)});

    host_.Link.Sent.clear();
    grid_->SetCurrentCell(3, FirstRow(14));
    const int entry = EntryIndex(host_.TheShow, Cue(14).Midi);
    grid_->DeleteMidi(); // the only event: the entry goes
    EXPECT_EQ(Cue(14).Midi, nullptr);
    // Deleting the last event removes the whole entry and sets the cue's value to 0; creating one
    // below sets it to the entry index plus one.
    EXPECT_EQ(host_.Link.Sent, (std::vector<SentMessage>{Entry(205, entry), CueValue(243, 14, 0)}));

    host_.Link.Sent.clear();
    grid_->SetCurrentCell(3, FirstRow(14));
    grid_->InsertMidi(); // a cue without entry gets one
    ASSERT_NE(Cue(14).Midi, nullptr);
    const int created = EntryIndex(host_.TheShow, Cue(14).Midi);
    EXPECT_EQ(host_.Link.Sent, (std::vector<SentMessage>{Entry(201, created), CueValue(243, 14, created + 1)}));
}

TEST_F(MIDIControllersTest, ClicksOnTheCurrentCellStepAndRepeat)
{
    const int row = FirstRow(14); // 'T' B0 07 64
    grid_->SetCurrentCell(5, row);
    // A click on the current cell steps the kind: controller change becomes program change, which
    // has no second data value.
    Click(*grid_, 5, row);
    EXPECT_EQ(Cell(5, row), "Program Change");
    EXPECT_EQ(Cell(7, row), "");
    Click(*grid_, 5, row);
    EXPECT_EQ(Cell(5, row), "Note off");
    // Changing the kind keeps the port and channel but resets the data to zero.
    EXPECT_EQ(Data(14), (Bytes{'T', 0x80, 0, 0}));
    Click(*grid_, 5, row, Qt::RightButton); // down: back to program change, no menu
    EXPECT_EQ(Cell(5, row), "Program Change");
    EXPECT_FALSE(form_->GridMenu()->isVisible());

    grid_->SetCurrentCell(6, row);
    QTest::mousePress(grid_->viewport(), Qt::LeftButton, {}, CellCentre(*grid_, 6, row));
    // Holding the button starts the repeat timer; its timeouts are fired by hand instead of waited
    // for.
    EXPECT_TRUE(grid_->RepeatTimer()->isActive());
    for (int tick = 0; tick < 8; ++tick) QMetaObject::invokeMethod(grid_->RepeatTimer(), "timeout");
    // Eight timeouts give the first repeat, after the step made by the press itself; each later
    // repeat needs four.
    EXPECT_EQ(Data(14)[2], 2); // the press and the first repeat, 400 ms later
    for (int tick = 0; tick < 4; ++tick) QMetaObject::invokeMethod(grid_->RepeatTimer(), "timeout");
    EXPECT_EQ(Data(14)[2], 3);
    QTest::mouseRelease(grid_->viewport(), Qt::LeftButton, {}, CellCentre(*grid_, 6, row));
    EXPECT_FALSE(grid_->RepeatTimer()->isActive());
}

TEST_F(MIDIControllersTest, StepUpOnACueWithoutEventsAddsOne)
{
    const int row = FirstRow(0);
    ASSERT_EQ(Cue(0).Midi, nullptr);
    grid_->SetCurrentCell(4, row);
    Click(*grid_, 4, row, Qt::RightButton); // down on an empty row does nothing
    EXPECT_EQ(Cue(0).Midi, nullptr);
    Click(*grid_, 4, row);
    // Stepping up the channel of an empty row creates a controller change on port A, channel 2,
    // with zero data, and the current column stays where it was.
    EXPECT_EQ(Data(0), (Bytes{'A', 0xB1, 0, 0}));
    EXPECT_EQ(grid_->Col(), 4);
}

TEST_F(MIDIControllersTest, TypedValues)
{
    const int row = FirstRow(3); // 'A' C0 01, QLab counts from 0
    TypeInto(*grid_, 5, row, "Note On");
    // A new kind resets the data: program 1 becomes a note on with 0, 0.
    EXPECT_EQ(Data(3), (Bytes{'A', 0x90, 0, 0}));
    TypeInto(*grid_, 5, row, "c");
    TypeInto(*grid_, 4, row, "129");
    // Neither 'c' typed as the kind nor channel 129 changes the bytes, and neither shows a
    // message.
    EXPECT_EQ(Data(3), (Bytes{'A', 0x90, 0, 0}));
    EXPECT_TRUE(host_.TheUser.Messages.empty());
    TypeInto(*grid_, 4, row, "x");
    EXPECT_EQ(host_.TheUser.Messages.back(), "'x' is not a valid integer value");
    TypeInto(*grid_, 7, row, "200");
    EXPECT_EQ(host_.TheUser.Messages.back(), "200 is not a valid MIDI data value: MIDI data runs from 0 to 127");
    EXPECT_EQ(Data(3), (Bytes{'A', 0x90, 0, 0}));
    TypeInto(*grid_, 4, row, "16");
    TypeInto(*grid_, 3, row, "b");
    TypeInto(*grid_, 6, row, "60");
    TypeInto(*grid_, 7, row, "100");
    // Channel 16 goes in as the low nibble F, port B replaces the leading letter, and the data
    // values go in as typed.
    EXPECT_EQ(Data(3), (Bytes{'B', 0x9F, 60, 100}));
    TypeInto(*grid_, 5, row, "Controller 7"); // the first ten letters count
    EXPECT_EQ(Data(3)[1], 0xBF);

    const int interval = FirstRow(18) + 1; // 'T' C2 05 with base 1
    TypeInto(*grid_, 6, interval, "128");
    // On a channel with base 1, a typed 128 is stored as 127.
    EXPECT_EQ(Data(18).back(), 127);
    TypeInto(*grid_, 6, interval, "0");
    EXPECT_EQ(host_.TheUser.Messages.back(), "0 is not a valid program number: program numbers run from 1 to 128");
    // 0 is below base 1, so it is rejected and the data stay as they were.
    EXPECT_EQ(Data(18).back(), 127);
}

TEST_F(MIDIControllersTest, EventsWithoutPortLetterAreOnPortT)
{
    Cue(14).Midi->Data = {0xB1, 7, 64};
    // The bytes were changed behind the grid, so it is refreshed before it is read.
    grid_->RefreshRow(0);
    const int row = FirstRow(14);
    EXPECT_EQ(Cell(3, row), "T");
    EXPECT_EQ(Cell(2, row), "T2");
    TypeInto(*grid_, 3, row, "T");
    // Typing T on an event without a letter leaves the bytes as they are.
    EXPECT_EQ(Data(14), (Bytes{0xB1, 7, 64}));
    TypeInto(*grid_, 3, row, "a"); // the status stays: a letter goes in front of it
    EXPECT_EQ(Data(14), (Bytes{'A', 0xB1, 7, 64}));
    EXPECT_EQ(Cell(2, row), "A2");
}

// ---------------------------------------------------- MIDI program changes

class ProgramChangesTest : public MIDIWindowsTest {
protected:
    void SetUp() override
    {
        MIDIWindowsTest::SetUp();
        form_ = Open<TMIDIprogramGridForm>(EditorId::MIDIprogramGrid);
        grid_ = form_->ProgramGrid();
    }
    QString Cell(int column, int row) const { return grid_->Model()->CellText(column, row); }

    TMIDIprogramGridForm* form_ = nullptr;
    tMIDIprogramGrid* grid_ = nullptr;
};

TEST_F(ProgramChangesTest, ColumnsAreTheChannelsOfThePorts)
{
    EXPECT_EQ(form_->windowTitle(), "MIDI Program Changes");
    // Two cue columns plus 16 channels for each of ports A, B and T: port p (0 to 2), channel c is
    // column 2 + 16p + c - 1, so T3 is column 36.
    EXPECT_EQ(grid_->ColCount(), 50);
    EXPECT_EQ(grid_->Model()->HeadingText(2), "QLab");
    EXPECT_EQ(grid_->Model()->HeadingText(18), "Lights");
    EXPECT_EQ(grid_->Model()->HeadingText(49), "T16");
    // Rows are cue index plus one, and each cell shows the stored program with the channel's base
    // added.
    EXPECT_EQ(Cell(2, 4), "1");   // cue 3: 'A' C0 01, QLab from 0
    EXPECT_EQ(Cell(2, 19), "10"); // cue 18: 'A' C0 0A
    EXPECT_EQ(Cell(36, 19), "6"); // and 'T' C2 05, T3 from 1
    EXPECT_EQ(Cell(3, 19), "");
}

TEST_F(ProgramChangesTest, TypingAddsChangesAndClearsProgramChanges)
{
    auto* controllers = Open<TMIDIlistGridForm>(EditorId::MIDIlistGrid);
    host_.Link.MirroringOn = true;
    ASSERT_EQ(Cue(1).Midi, nullptr);
    TypeInto(*grid_, 3, 2, "1"); // A2 counts from 1
    // Typing into a cue without an entry creates one holding just this program change, stored as
    // the typed number minus the base.
    EXPECT_EQ(Data(1), (Bytes{'A', 0xC1, 0}));
    EXPECT_EQ(Cell(3, 2), "1");
    const int entry = EntryIndex(host_.TheShow, Cue(1).Midi);
    EXPECT_EQ(host_.Link.Sent, (std::vector<SentMessage>{Entry(201, entry), CueValue(243, 1, entry + 1)}));
    const int row = controllers->MidiGrid()->MidiModel()->FirstRowOf(1);
    EXPECT_EQ(controllers->Grid()->Model()->CellText(5, row), "Program Change"); // the cue's first event

    TypeInto(*grid_, 3, 2, "129");
    // This window quotes the rejected text in its message.
    EXPECT_EQ(host_.TheUser.Messages.back(), "'129' is not a valid program number: program numbers run from 1 to 128");
    EXPECT_EQ(Data(1), (Bytes{'A', 0xC1, 0}));
    TypeInto(*grid_, 3, 2, "128");
    EXPECT_EQ(Data(1), (Bytes{'A', 0xC1, 127}));
    TypeInto(*grid_, 2, 2, "0"); // QLab counts from 0; the new one comes first
    // The new change for channel A1 is put in front of the existing A2 change.
    EXPECT_EQ(Data(1), (Bytes{'A', 0xC0, 0, 'A', 0xC1, 127}));

    // The MIDI controllers show it on the cue's first row.
    EXPECT_EQ(controllers->Grid()->Model()->CellText(2, row), "QLab");

    host_.Link.Sent.clear();
    grid_->SetCurrentCell(2, 2);
    // Clears every program change of the cue; with nothing left, the entry is removed and the
    // cue's value set to 0.
    grid_->ClearProgramChanges();
    EXPECT_EQ(Cue(1).Midi, nullptr);
    EXPECT_EQ(host_.Link.Sent.back(), CueValue(243, 1, 0));
    EXPECT_EQ(controllers->MidiGrid()->MidiModel()->RowsOf(1), 1);
    EXPECT_EQ(controllers->Grid()->Model()->CellText(5, row), "");
}

TEST_F(ProgramChangesTest, ClicksStepFromTheBase)
{
    host_.Link.MirroringOn = true;
    grid_->SetCurrentCell(4, 3);
    Click(*grid_, 4, 3, Qt::RightButton); // nothing there to step down
    EXPECT_EQ(Cue(2).Midi, nullptr);
    Click(*grid_, 4, 3);
    EXPECT_EQ(Cell(4, 3), "1"); // A3 counts from 1: base + 0
    Click(*grid_, 4, 3);
    EXPECT_EQ(Cell(4, 3), "2");
    Click(*grid_, 4, 3, Qt::RightButton);
    Click(*grid_, 4, 3, Qt::RightButton);
    // Stepping down from 1 wraps round to 128.
    EXPECT_EQ(Cell(4, 3), "128");
    EXPECT_EQ(host_.Link.Sent.size(), 2u + 3u); // created (201, 243), then each step (202)
    EXPECT_FALSE(form_->CueMenu()->isVisible());
}

// ---------------------------------------------------------- channel names

TEST_F(MIDIWindowsTest, ChannelNamesAndBases)
{
    auto* names = Open<TMIDIChannelsGridForm>(EditorId::MIDIChannelsGrid);
    auto* programs = Open<TMIDIprogramGridForm>(EditorId::MIDIprogramGrid);
    auto* controllers = Open<TMIDIlistGridForm>(EditorId::MIDIlistGrid);
    tCTGrid& grid = *names->Grid();
    EXPECT_EQ(names->windowTitle(), "MIDI Channels");
    // A heading row and 48 channels, A1 to T16, so row 17 is B1.
    EXPECT_EQ(grid.RowCount(), 49);
    EXPECT_EQ(grid.Model()->CellText(0, 17), "B1");
    EXPECT_EQ(grid.Model()->CellText(0, 48), "T16");
    EXPECT_EQ(grid.Model()->CellText(2, 1), "0");
    host_.Link.MirroringOn = true;

    // Puts cue 14's event on channel T16 so the controllers window shows that channel's name.
    Cue(14).Midi->Data = {'T', 0xBF, 7, 64};
    controllers->Grid()->RefreshRow(0);
    TypeInto(grid, 1, 48, "Projector 16 and more");
    // Names are cut to 15 characters wherever they show.
    EXPECT_EQ(programs->Grid()->Model()->HeadingText(49), "Projector 16 an");
    const int row = controllers->MidiGrid()->MidiModel()->FirstRowOf(14);
    EXPECT_EQ(controllers->Grid()->Model()->CellText(2, row), "Projector 16 an");

    TypeInto(grid, 2, 1, "2");
    // Bases are only 0 or 1; typing 2 leaves A1's base as it was.
    EXPECT_EQ(grid.Model()->CellText(2, 1), "0");
    TypeInto(grid, 2, 1, "1");
    // With A1 counting from 1, cue 3's stored program 1 now shows as 2.
    EXPECT_EQ(programs->Grid()->Model()->CellText(2, 4), "2"); // cue 3's program 1 now counts from 1
    TypeInto(grid, 2, 1, "one");
    EXPECT_EQ(host_.TheUser.Messages.back(), "'one' is not a valid integer value");

    host_.Link.Sent.clear();
    grid.SetCurrentCell(2, 5);
    // Clicks on the current base cell switch it between 0 and 1 and send one channel message each.
    Click(grid, 2, 5);
    EXPECT_EQ(grid.Model()->CellText(2, 5), "0");
    Click(grid, 2, 5);
    EXPECT_EQ(grid.Model()->CellText(2, 5), "1");
    const SentMessage channel5{SentMessage::Kind::MIDIChannelName, 3402, 0, 5, 0, {}};
    EXPECT_EQ(host_.Link.Sent, (std::vector<SentMessage>{channel5, channel5}));

    // Renamed from the MIDI controllers, the names window follows.
    TypeInto(*controllers->Grid(), 2, row, "Screen");
    EXPECT_EQ(grid.Model()->CellText(1, 48), "Screen");
}

TEST_F(MIDIWindowsTest, EditsLoadBackFromTheSavedSession)
{
    auto* relays = Open<TRelayGridForm>(EditorId::RelayGrid);
    auto* controllers = Open<TMIDIlistGridForm>(EditorId::MIDIlistGrid);
    auto* programs = Open<TMIDIprogramGridForm>(EditorId::MIDIprogramGrid);
    auto* names = Open<TMIDIChannelsGridForm>(EditorId::MIDIChannelsGrid);
    // Each of the four windows is edited before saving, so every kind of change is checked after
    // loading.
    Click(*relays->Grid(), 5, 3); // relay 4 of cue 2
    controllers->Grid()->SetCurrentCell(3, 1);
    // Cue 0 has no events, so this creates its entry with a zero controller change on port A,
    // channel 1.
    controllers->MidiGrid()->InsertMidi();
    TypeInto(*controllers->Grid(), 7, 1, "99");
    // Column 20 is B3, whose base of 1 stores a typed 7 as 6 for cue 2.
    TypeInto(*programs->Grid(), 20, 3, "7");
    TypeInto(*names->Grid(), 1, 20, "Fog");

    QTemporaryDir folder;
    // The demo files go into a temporary folder; the session is saved among them and loaded into a
    // fresh show.
    const DemoFiles files = WriteDemoShow(folder.path().toStdString());
    ASSERT_TRUE(SaveSession(host_.TheShow, files.Session));
    Show loaded;
    ASSERT_TRUE(LoadSession(loaded, files.Session).Clean());
    EXPECT_EQ(GetCue(loaded, 1)->RelayOn, Cue(1).RelayOn);
    EXPECT_EQ(GetCue(loaded, 0)->Midi->Data, (Bytes{'A', 0xB0, 0, 99}));
    EXPECT_EQ(GetCue(loaded, 2)->Midi->Data, (Bytes{'B', 0xC2, 6}));
    // Entries must match in count, in bytes and in the cue each one belongs to.
    ASSERT_EQ(loaded.MIDIList.Count(), host_.TheShow.MIDIList.Count());
    for (int k = 0; k < loaded.MIDIList.Count(); ++k) {
        EXPECT_EQ(GetEntry(loaded, k)->Data, GetEntry(host_.TheShow, k)->Data);
        EXPECT_EQ(EntryCueIndex(loaded, k), EntryCueIndex(host_.TheShow, k));
    }
    EXPECT_EQ(loaded.MidiChannelNames.Name(20), "Fog");
}

} // namespace
} // namespace k7::test
