// Records written out byte by byte from the file format, independently of the
// section writers: each is read with the section readers (field by field) and
// written again with the section writers (byte for byte). The round-trip tests
// elsewhere build their files with the same writer the editor saves with, so a
// mistake made the same way in reader and writer only shows up here.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string_view>

#include "session/Container.h"
#include "session/SectionCodec.h"

namespace k7 {
namespace {

// Little-endian pieces, put together by hand (no ByteWriter).
struct Hand {
    Bytes B;
    Hand& U8(std::initializer_list<uint8_t> v)
    {
        B.insert(B.end(), v);
        return *this;
    }
    Hand& U16(uint16_t v) { return U8({static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}); }
    Hand& U32(uint32_t v) { return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16)); }
    Hand& Fill(size_t n, uint8_t v)
    {
        B.insert(B.end(), n, v);
        return *this;
    }
    Hand& Chars(std::string_view s)
    {
        B.insert(B.end(), s.begin(), s.end());
        return *this;
    }
    Hand& Text(std::string_view s) { return U16(static_cast<uint16_t>(s.size())).Chars(s); }
};

Bytes WrittenBy(const std::function<void(StyledWriter&)>& write, const WriteStyle& style = {})
{
    Bytes out;
    ByteWriter w(out);
    StyledWriter sw(w, style);
    write(sw);
    return out;
}

// One relative cue with every stored field set to something recognisable.
Hand CueBytes()
{
    Hand h;
    h.U16(211).Text("Act");
    // SnapshotHeader: time stamp, kind 2 (relative), 2 values, map 1, 1 map.
    h.U16(11).U32(0x12345678).U8({2}).U16(2).U16(1).U16(1);
    h.U8({5, 10});                         // values
    h.U16(368).U8({0x08}).Fill(367, 0);    // scope: set 1 item 3
    h.U16(213).U16(1).U16(1).U16(8);       // channel list: one record
    h.U16(37).U16(0x0103).U8({0});         // T = 35 + one list value, input 3
    h.U16(0xFFFF).U16(2).U16(3).U16(4);    // attributes 16, 249, 246, 251
    h.U8({1}).Chars("Vox").Fill(13, 0);    // flags, name field of 16
    h.U8({7}).U32(0x80000001).U16(0x0248); // attribute 254, control groups, list
    h.U8({0});                             // after the channel list
    h.U16(32).U8({0x01}).Fill(31, 0);      // InputScope: input 1
    h.U16(2).U16(0x0102);                  // CueFlags
    h.U32(3);                              // MIDI entry number
    h.U16(8).U32(5).U32(4);                // relays ON, Pulse
    h.U16(130).Fill(130, 0x11);
    h.U16(1).U8({1}); // invert flag
    h.U16(2).U16(50); // crossfade
    h.U16(16).Fill(16, 0x22);
    h.U16(300).Fill(300, 0x33);
    h.U16(32).U8({1, 5, 0, 20});            // timing: step time, Play From + Locate To, row height 20
    h.U32(100).U32(200).U32(300).U32(250);  // step, Play From, Play To, number 2.50
    h.U32(0x0000FF).U32(0x00FF00).U32(400); // text and background colours, Locate To
    h.U8({0x02});                           // SignBits: value 1 is negative
    h.Text("Intro");
    return h;
}

TEST(FormatBytes, CueRecord)
{
    const Bytes file = CueBytes().B;
    ByteReader r(file);
    ASSERT_EQ(r.U16(), 211);
    const auto cue = ReadCue(r);
    EXPECT_TRUE(r.AtEnd());

    EXPECT_EQ(cue->Name, "Act");
    EXPECT_EQ(cue->Header.TimeStamp, 0x12345678u);
    EXPECT_TRUE(cue->Relative());
    EXPECT_EQ(cue->Header.ValueCount, 2);
    EXPECT_EQ(cue->Header.MapId, 1);
    EXPECT_EQ(cue->Header.MapCount, 1);
    EXPECT_EQ(cue->Values, (Bytes{5, 10}));
    EXPECT_EQ(cue->Scope[0], 0x08);
    ASSERT_EQ(cue->Channels.size(), 1u);
    const CueChannelRecord& ch = cue->Channels[0];
    EXPECT_EQ(ch.Length(), 37u);
    EXPECT_EQ(ch.Id(), 0x0103);
    EXPECT_EQ(ch.Attribute(16), -1);
    EXPECT_EQ(ch.Attribute(249), 2);
    EXPECT_EQ(ch.Attribute(246), 3);
    EXPECT_EQ(ch.Attribute(251), 4);
    EXPECT_EQ(ch.Flags(), 1);
    EXPECT_EQ(ch.Name(), "Vox");
    EXPECT_EQ(ch.Attr254(), 7);
    EXPECT_EQ(ch.ControlGroups(), 0x80000001u);
    EXPECT_EQ(ch.List(), std::vector<uint16_t>{0x0248});
    EXPECT_EQ(cue->InputScope[0], 0x01);
    EXPECT_EQ(cue->Flags, 0x0102);
    EXPECT_EQ(cue->StoredMidiNumber, 3u);
    EXPECT_EQ(cue->RelayOn, 5u);
    EXPECT_EQ(cue->RelayPulse, 4u);
    EXPECT_EQ(cue->Reserved130[129], 0x11);
    EXPECT_EQ(cue->InvertInputScope, 1);
    EXPECT_EQ(cue->Crossfade, 50);
    EXPECT_EQ(cue->Reserved16[15], 0x22);
    EXPECT_EQ(cue->Reserved300[299], 0x33);
    EXPECT_EQ(cue->Timing.UseStepTime, 1);
    EXPECT_EQ(cue->Timing.MachineControl, McPlayFrom | McLocateTo);
    EXPECT_EQ(cue->Timing.RowHeight, 20);
    EXPECT_EQ(cue->Timing.StepDuration, 100);
    EXPECT_EQ(cue->Timing.PlayFrom, 200);
    EXPECT_EQ(cue->Timing.PlayTo, 300);
    EXPECT_EQ(cue->Timing.Number, 250);
    EXPECT_EQ(cue->Timing.TextColour, 0x0000FFu);
    EXPECT_EQ(cue->Timing.BackColour, 0x00FF00u);
    EXPECT_EQ(cue->Timing.LocateTo, 400);
    EXPECT_EQ(cue->SignBits, Bytes{0x02});
    EXPECT_EQ(cue->Notes, "Intro");

    EXPECT_EQ(WrittenBy([&](StyledWriter& w) { WriteCue(w, *cue, 3, 0); }), file);
}

TEST(FormatBytes, MIDIEntry)
{
    // Element tag, name, header (kind 251, 4 values, the link bytes FF FF 00 00),
    // one event on port A, and the second text of files built at 330 or later.
    const Bytes file = Hand()
                           .U16(222)
                           .Text("Act")
                           .U16(11)
                           .U32(0x01020304)
                           .U8({251})
                           .U16(4)
                           .U8({0xFF, 0xFF, 0, 0})
                           .Chars("A")
                           .U8({0x90, 0x3C, 0x7F})
                           .Text("x")
                           .B;
    ByteReader r(file);
    ASSERT_EQ(r.U16(), 222);
    const auto entry = ReadMidiEntry(r, 393);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(entry->Name, "Act");
    EXPECT_EQ(entry->Header.TimeStamp, 0x01020304u);
    EXPECT_EQ(entry->Header.Kind, KindMidiEntry);
    EXPECT_EQ(entry->Header.ValueCount, 4);
    EXPECT_EQ(entry->Data, (Bytes{'A', 0x90, 0x3C, 0x7F}));
    EXPECT_EQ(entry->SecondText, "x");

    EXPECT_EQ(WrittenBy([&](StyledWriter& w) { WriteMidiEntry(w, *entry, 0); }), file);
}

// A group of type 1 with one channel entry: its 80-byte record, extra text, one
// attribute-248 value and the two blocks after it.
Hand GroupBytes(std::initializer_list<uint8_t> entryBlock)
{
    Hand record;
    record.U16(0x0101).U8({1, 0, 4}).U16(0).U8({7, 2});
    record.U16(0xFFFE).U16(10).U16(20).U16(30); // attributes 16, 249, 246, 251
    record.U8({1}).U32(0).U32(0x00000005);      // held, reserved, sets 1 and 3
    record.Chars("Lead").Fill(28, 0).U8({9}).Fill(17, 0).U32(0x00000002);
    EXPECT_EQ(record.B.size(), ChannelRecord::Size);

    Hand h;
    h.U16(202).U16(1).U8({1}); // group: element tag, sized channel type
    h.U16(1).U16(1).U16(2);    // count, capacity, element code
    h.U16(203).U16(80).Chars(std::string_view(reinterpret_cast<const char*>(record.B.data()), record.B.size()));
    h.Text("ex");
    h.U16(109).U16(1).U16(2).U16(2).U32(0x1234); // value list: capacity rounded up to even
    for (int b = 0; b < 2; ++b) h.U16(static_cast<uint16_t>(entryBlock.size())).U8(entryBlock);
    return h;
}

TEST(FormatBytes, ChannelEntry)
{
    const Bytes file = GroupBytes({}).B;
    tConsole console;
    ByteReader r(file);
    ReadGroups(r, console, 1);
    EXPECT_TRUE(r.AtEnd());
    ASSERT_EQ(console.Groups.size(), 1u);
    const tGroup& group = console.Groups[0];
    EXPECT_EQ(group.Type, 1);
    ASSERT_EQ(group.Entries.size(), 1u);
    const ChannelEntry& e = group.Entries[0];
    EXPECT_EQ(e.Record.Id(), 0x0101);
    EXPECT_EQ(e.Record.Number(), 1);
    EXPECT_EQ(e.Record.PositionByte(), 4);
    EXPECT_EQ(e.Record.Kind(), 7);
    EXPECT_EQ(e.Record.WidthCode(), 2);
    EXPECT_EQ(e.Record.Attribute(16), -2);
    EXPECT_EQ(e.Record.Attribute(249), 10);
    EXPECT_EQ(e.Record.Attribute(246), 20);
    EXPECT_EQ(e.Record.Attribute(251), 30);
    EXPECT_TRUE(e.Record.Held());
    EXPECT_EQ(e.Record.Sets(), 5u);
    EXPECT_EQ(e.Record.Name(), "Lead");
    EXPECT_EQ(e.Record.Attr254(), 9);
    EXPECT_EQ(e.Record.ControlGroups(), 2u);
    EXPECT_EQ(e.ExtraText, "ex");
    EXPECT_EQ(e.Values, std::vector<uint16_t>{0x1234});

    EXPECT_EQ(WrittenBy([&](StyledWriter& w) { WriteGroup(w, group, 0); }), file);

    // The blocks after an entry are read and dropped: a console's filled blocks
    // load the same and are saved empty.
    const Bytes filled = GroupBytes({1, 2, 3}).B;
    tConsole again;
    ByteReader r2(filled);
    ReadGroups(r2, again, 1);
    EXPECT_TRUE(r2.AtEnd());
    EXPECT_EQ(WrittenBy([&](StyledWriter& w) { WriteGroup(w, again.Groups.at(0), 0); }), file);
}

TEST(FormatBytes, AliasPreset)
{
    // Bytes 7 to 79 of the alias's channel record: entry kind 1, then the record up
    // to the name "Lead", then 8 reserved bytes.
    Hand stored;
    stored.U8({1, 0}).U16(0).U16(0).U16(0).U16(0).U8({0}).U32(0).U32(0);
    stored.Chars("Lead").Fill(28, 0).U8({0}).Fill(17, 0).U32(0); // name, attribute 254, reserved, control groups
    EXPECT_EQ(stored.B.size(), 73u);
    const Bytes file = Hand()
                           .U16(215)
                           .Text("07 - Lead")
                           .U16(11)
                           .U32(0x5A8E6000)
                           .U8({0})
                           .U16(2)
                           .U16(3)
                           .U16(1)
                           .U8({0x40, 0x80}) // values
                           .U8({0})          // library kind: aliases
                           .U16(81)
                           .Chars(std::string_view(reinterpret_cast<const char*>(stored.B.data()), stored.B.size()))
                           .Fill(8, 0)
                           .U16(109)
                           .U16(0)
                           .U16(4)
                           .U16(4)
                           .B;
    ByteReader r(file);
    ASSERT_EQ(r.U16(), 215);
    const auto preset = ReadPreset(r);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(preset->Name, "07 - Lead");
    EXPECT_EQ(preset->Header.TimeStamp, 0x5A8E6000u);
    EXPECT_EQ(preset->Header.Kind, 0);
    EXPECT_EQ(preset->Header.ValueCount, 2);
    EXPECT_EQ(preset->Header.MapId, 3);
    EXPECT_EQ(preset->Header.MapCount, 1);
    EXPECT_EQ(preset->Values, (Bytes{0x40, 0x80}));
    EXPECT_EQ(preset->LibraryKind, 0);
    EXPECT_EQ(preset->Record.Id(), 0x0100); // the entry kind byte, number 0
    EXPECT_EQ(preset->Record.Kind(), 1);
    EXPECT_EQ(preset->Record.Name(), "Lead");

    EXPECT_EQ(WrittenBy([&](StyledWriter& w) { WritePreset(w, *preset, 0); }), file);
}

// A 256-byte header with the given directory entries (tag, offset), build 300,
// and the reserved bytes filled so that a writer that clears them shows.
Hand HeaderBytes(std::initializer_list<std::pair<uint8_t, uint32_t>> entries)
{
    Hand h;
    h.Fill(34, 0xA5).U16(300).Fill(77, 0x5A).Fill(15, 0xA5);
    for (auto [tag, offset] : entries) h.U32(static_cast<uint32_t>(tag) << 24 | offset);
    h.Fill(4 * (31 - entries.size()), 0).Fill(4, 0xA5);
    return h;
}

TEST(FormatBytes, Directory)
{
    // Three sections of 4 bytes after the header; a stray entry after the first
    // free one is not part of the directory.
    Hand in = HeaderBytes({{230, 256}, {231, 260}, {232, 264}, {0, 0}, {231, 999}});
    in.U8({1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3});
    const FileHeader header = ReadHeader(in.B);
    EXPECT_EQ(header.Build(), 300);
    EXPECT_EQ(header.UsedEntries(), 3);
    EXPECT_EQ(FindSection(header, 231), 1);
    EXPECT_EQ(FindSection(header, 231, 2), std::nullopt);
    EXPECT_EQ(header.Tag(2), 232);
    EXPECT_EQ(header.Offset(2), 264u);
    EXPECT_EQ(SectionEnd(header, 1, in.B.size()), 264u);
    EXPECT_EQ(SectionEnd(header, 2, in.B.size()), 268u);

    // The middle section grows by 3 bytes: the entry after it moves by 3, the ones
    // before it stay, the build number becomes 393, every other header byte is kept.
    FileRewrite rewrite(in.B);
    rewrite.ReplaceSection(1, 1, [](SectionOutput& out) { out.Out.Block(Bytes{7, 7, 7, 7, 7, 7, 7}); });
    Hand expected = HeaderBytes({{230, 256}, {231, 260}, {232, 267}, {0, 0}, {231, 999}});
    expected.B[34] = 393 & 0xFF;
    expected.B[35] = 393 >> 8;
    expected.U8({1, 1, 1, 1, 7, 7, 7, 7, 7, 7, 7, 3, 3, 3, 3});
    EXPECT_EQ(rewrite.Finish(393), expected.B);
}

} // namespace
} // namespace k7
