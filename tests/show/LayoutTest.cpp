/*
 * Checks the console layout helpers against shows built with ShowBuilder: channel lookup, output
 * ownership from width codes, name limits, block moves and exchanges inside a group, key
 * classification and the tables a new Show starts with. Each test builds its own show or group, so
 * nothing carries between tests. The block tests share SixEntries, Ids and ExpectPositionsKept to
 * tell moved ids apart from the bytes that stay with each slot.
 */
#include <gtest/gtest.h>

#include "show/ShowFixture.h"

namespace k7 {
namespace {

using test::ShowBuilder;

// Lookup goes to the group of the id's type first and then to the number inside it, so a missing
// part at either step gives null.
TEST(Layout, FindChannelNeedsTheWholeIdInItsOwnGroup)
{
    ShowBuilder b;
    b.AddChannel(1, 1, "Vox");
    b.AddChannel(3, 2, "Out2");
    const tConsole& c = b.TheShow.Console;
    EXPECT_EQ(FindChannel(c, MakeChannelId(1, 1))->Record.Name(), "Vox");
    EXPECT_EQ(FindChannel(c, MakeChannelId(4, 1)), nullptr); // no group of type 4
    EXPECT_EQ(FindChannel(c, MakeChannelId(1, 2)), nullptr); // type 3 has a number 2, type 1 does not
    EXPECT_EQ(FindGroup(c, 3)->Entries.size(), 1u);
}

TEST(Layout, ChannelWidthAndOutputOwner)
{
    // Width codes 0 and 3 give 1 and 6 outputs. Below, code 2 gives Main four outputs and code 1
    // gives Mtx4 two.
    EXPECT_EQ(ChannelWidth(0), 1);
    EXPECT_EQ(ChannelWidth(3), 6);

    ShowBuilder b;
    b.TheShow.Console.ConsoleRecord[0] = 2; // the first output owns 4 outputs
    b.AddChannel(5, 1, "Main");
    b.AddChannel(3, 4, "Mtx4").Record.SetWidthCode(1); // outputs 4, 5
    b.AddChannel(4, 6, "Aux6");                        // output 6
    const tConsole& c = b.TheShow.Console;
    // Output 3 falls inside Main's four-wide span and outputs 4 and 5 inside Mtx4's. No channel
    // claims output 7, which lies past Aux6.
    EXPECT_EQ(OutputOwner(c, 3)->Record.Name(), "Main");
    EXPECT_EQ(OutputOwner(c, 4)->Record.Name(), "Mtx4");
    EXPECT_EQ(OutputOwner(c, 5)->Record.Name(), "Mtx4");
    EXPECT_EQ(OutputOwner(c, 6)->Record.Name(), "Aux6");
    EXPECT_EQ(OutputOwner(c, 7), nullptr);
    // No channel sits in group 9, yet the key resolves to Mtx4, the owner of output 5 shown above.
    EXPECT_EQ(KeyEntry(b.TheShow.Console, MakeKey(MakeChannelId(9, 5), 15, 1))->Record.Name(), "Mtx4");
}

TEST(Layout, ChannelNameIsCutTo31Characters)
{
    ChannelRecord r;
    r.SetName(std::string(40, 'x'));
    EXPECT_EQ(r.Name(), std::string(31, 'x'));
    // Byte 31 of the name field holds the terminator, so the cut leaves room for it.
    EXPECT_EQ(r.Bytes[ChannelRecord::NameOffset + 31], 0);
}

// A group of six entries whose number byte is 1..6 and whose position byte is 101..106.
tGroup SixEntries()
{
    tGroup g{1, {}};
    for (int k = 0; k < 6; ++k) {
        ChannelEntry e;
        e.Record.SetId(MakeChannelId(1, static_cast<uint8_t>(k + 1)));
        e.Record.SetNumber(static_cast<uint8_t>(k + 1));
        e.Record.SetPositionByte(static_cast<uint8_t>(101 + k));
        g.Entries.push_back(e);
    }
    return g;
}

std::vector<int> Ids(const tGroup& g)
{
    std::vector<int> ids;
    for (const ChannelEntry& e : g.Entries) ids.push_back(ChannelNumber(e.Id()));
    return ids;
}

// Moves carry ids between slots, but each slot keeps its own number and position byte, so these
// must still read 1..6 and 101..106 in order.
void ExpectPositionsKept(const tGroup& g)
{
    for (size_t k = 0; k < g.Entries.size(); ++k) {
        EXPECT_EQ(g.Entries[k].Record.Number(), k + 1) << "position " << k;
        EXPECT_EQ(g.Entries[k].Record.PositionByte(), 101 + k) << "position " << k;
    }
}

TEST(Layout, MoveChannelBlockRenumbersTheTouchedPositions)
{
    // The arguments are first index, last index and target start. Here the one-entry block at 5
    // (id 6) lands at index 2, and ids 3 to 5 shift up by one.
    tGroup g = SixEntries();
    MoveChannelBlock(g, 5, 5, 2);
    EXPECT_EQ(Ids(g), (std::vector<int>{1, 2, 6, 3, 4, 5}));
    ExpectPositionsKept(g);

    tGroup down = SixEntries();
    MoveChannelBlock(down, 0, 1, 3);
    EXPECT_EQ(Ids(down), (std::vector<int>{3, 4, 5, 1, 2, 6}));
    ExpectPositionsKept(down);

    // Invalid requests leave the group unchanged. A two-entry block starting at 5 would need index
    // 6, and a last index of 2 before a first index of 3 is an empty range.
    tGroup bad = SixEntries();
    MoveChannelBlock(bad, 4, 5, 5); // would run past the end
    MoveChannelBlock(bad, 3, 2, 0);
    EXPECT_EQ(Ids(bad), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST(Layout, ExchangeChannelBlocksHandlesOverlap)
{
    // Block 0..2 trades places with the equal-length block starting at 1. Because the blocks
    // overlap, the pairwise swaps rotate id 4 to the front.
    tGroup up = SixEntries();
    ExchangeChannelBlocks(up, 0, 2, 1); // pairs (2,3), (1,2), (0,1)
    EXPECT_EQ(Ids(up), (std::vector<int>{4, 1, 2, 3, 5, 6}));
    ExpectPositionsKept(up);

    tGroup down = SixEntries();
    ExchangeChannelBlocks(down, 2, 4, 1); // pairs (2,1), (3,2), (4,3)
    EXPECT_EQ(Ids(down), (std::vector<int>{1, 3, 4, 5, 2, 6}));

    // The disjoint blocks 0..1 and 4..5 swap whole, and ids 3 and 4 in the middle stay put.
    tGroup apart = SixEntries();
    ExchangeChannelBlocks(apart, 0, 1, 4);
    EXPECT_EQ(Ids(apart), (std::vector<int>{5, 6, 3, 4, 1, 2}));
    ExpectPositionsKept(apart);

    tGroup bad = SixEntries();
    ExchangeChannelBlocks(bad, 0, 2, 4); // second block leaves the group
    EXPECT_EQ(Ids(bad), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST(Layout, RelativeCapableParameters)
{
    struct Case {
        int Section, Item;
        bool Capable;
    };
    // Neighbouring rows such as 63/32 and 63/33, or 199/96 and 199/97, pin the edges of the
    // accepted ranges.
    const Case cases[] = {
        {1, 1, true},     {1, 19, true},     {1, 2, false},   {2, 1, true},    {2, 253, true},   {2, 2, false},
        {3, 13, true},    {3, 2, false},     {4, 83, true},   {4, 99, false},  {4, 4, false},    {5, 6, true},
        {6, 2, true},     {11, 28, true},    {15, 22, true},  {14, 1, false},  {16, 1, true},    {64, 1, true},
        {63, 33, true},   {63, 32, false},   {63, 253, true}, {198, 3, true},  {199, 3, true},   {199, 31, true},
        {199, 33, false}, {199, 34, true},   {199, 41, true}, {199, 96, true}, {199, 97, false}, {199, 110, true},
        {199, 130, true}, {199, 131, false}, {200, 2, true},  {200, 44, true}, {200, 45, false}, {7, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsRelativeCapable(MakeKey(0x0101, static_cast<uint8_t>(c.Section), static_cast<uint8_t>(c.Item))),
                  c.Capable)
            << "section " << c.Section << " item " << c.Item;
}

TEST(Layout, MuteSectionAndMidiChannelIndex)
{
    EXPECT_EQ(MuteSection(2), 3);
    EXPECT_EQ(MuteSection(11), 66);
    EXPECT_EQ(MuteSection(15), 64);
    EXPECT_EQ(MuteSection(8), 0);
    EXPECT_EQ(MuteKey(0x0305), 0x03050B02u);

    // A status byte may follow a port letter. The index is the port's base plus the low nibble
    // plus 1, and no letter counts as port T: 0x90 gives 32+0+1=33, 'B' 0xB5 gives 16+5+1=22 and
    // 'A' 0xC0 gives 1. An unknown letter or empty input gives 0.
    const uint8_t noteOnT[] = {0x90};
    const uint8_t ctrlB[] = {'B', 0xB5};
    const uint8_t progA[] = {'A', 0xC0, 5};
    const uint8_t unknownPort[] = {'Q', 0x90};
    EXPECT_EQ(MidiChannelIndex(noteOnT), 33);
    EXPECT_EQ(MidiChannelIndex(ctrlB), 22);
    EXPECT_EQ(MidiChannelIndex(progA), 1);
    EXPECT_EQ(MidiChannelIndex(unknownPort), 0);
    EXPECT_EQ(MidiChannelIndex({}), 0);
}

TEST(Layout, StartUpTables)
{
    Show show;
    EXPECT_EQ(show.ChannelSets.Name(1), "Set1");
    EXPECT_EQ(show.ChannelSets.Name(32), "Set32");
    EXPECT_EQ(show.ChannelSets.Colour(1), 0x0000FFu);
    EXPECT_EQ(show.ChannelSets.Colour(3), 0xFF0000u);
    EXPECT_EQ(show.ChannelSets.Colour(32), 192u + 256u * 128u + 65536u * 64u);
    EXPECT_EQ(show.MidiChannelNames.Name(1), "A1");
    EXPECT_EQ(show.MidiChannelNames.Name(17), "B1");
    EXPECT_EQ(show.MidiChannelNames.Name(48), "T16");
    // The id packs the port letter above the zero-based channel, so T16 is 'T'*256+15.
    EXPECT_EQ(show.MidiChannelNames.Id(48), 'T' * 256 + 15);
    EXPECT_EQ(show.MidiChannelNames.ProgramBase(20), 1);
    EXPECT_EQ(show.BankNames.Name(0), "");
    EXPECT_EQ(show.FramesPerSecond, 30);
    EXPECT_TRUE(show.FaderExclude.test(64));
    EXPECT_EQ(VersionText(), "1.39.393");
    EXPECT_EQ(show.ChannelSets.Name(33), ""); // out of range reads nothing

    // Bank names keep 8 characters, so the stored text is "Strings " with its trailing space.
    show.BankNames.SetName(2, "Strings and more");
    EXPECT_EQ(show.BankNames.Name(2), "Strings ");
}

TEST(Layout, FrameRateFollowsTheLoadedLayout)
{
    struct Case {
        uint8_t Code, Fps;
    };
    // The code in console byte 26 maps 1 to 24, 2 to 25, and 3 or 6 to 30. Codes 0 and 7 end at
    // 25, the rate set before loading.
    for (Case c : {Case{1, 24}, Case{2, 25}, Case{3, 30}, Case{6, 30}, Case{0, 25}, Case{7, 25}}) {
        Show show;
        show.FramesPerSecond = 25;
        tConsole console;
        console.ConsoleRecord[26] = c.Code;
        show.SetConsole(console);
        EXPECT_EQ(show.FramesPerSecond, c.Fps) << "code " << int(c.Code);
    }
}

} // namespace
} // namespace k7
