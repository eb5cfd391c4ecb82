// Damaged session and preset files: loading never reads out of bounds, names
// the file and the section, and leaves the data of a section it could not read
// as it was; saving into a damaged file fails cleanly or gives a loadable file.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "session/Container.h"
#include "session/PresetFile.h"
#include "session/SampleShow.h"
#include "session/SectionCodec.h"
#include "session/SessionFile.h"

namespace k7 {
namespace {

using test::MakeSampleShow;

// A style with the field options StrayEvery and SizedExtra set, and an unknown section 230 placed
// among the known ones in a fixed order.
ConsoleStyle Awkward()
{
    ConsoleStyle style;
    style.Fields.StrayEvery = 3;
    style.Fields.SizedExtra = 2;
    style.Unknown = {{230, Bytes{1, 2, 3, 4}}}; // in the middle, so that any cut damages a known section
    style.Order = {TagConsole, TagBankNames,    230,         TagChannelSets,
                   TagCueList, TagLiveSnapshot, TagMidiList, TagMidiChannelNames};
    return style;
}

// Dereferences FindSection's result unchecked, so the tag must be present in the file.
size_t SectionAt(const Bytes& file, uint8_t tag)
{
    const FileHeader h = ReadHeader(file);
    return h.Offset(*FindSection(h, tag));
}

size_t CueListHeaderAt(const Bytes& file)
{
    // Skips the section's 2-byte prefix, two blocks and the map slots, read into a throwaway map
    // set, to reach the cue list header.
    ByteReader r(file, SectionAt(file, TagCueList) + 2);
    ReadBlock(r);
    ReadBlock(r);
    const ListHeader maps = ReadListHeader(r);
    tSnapshotMaps skipped;
    ReadMapSlots(r, skipped, maps.Count);
    return r.Pos();
}

size_t MidiListHeaderAt(const Bytes& file)
{
    ByteReader r(file, SectionAt(file, TagMidiList) + 2);
    ReadBlock(r);
    return r.Pos();
}

// Loading must not crash; saving into it either fails as damaged or works.
// Returns whether both readers found the file clean.
bool LoadAndSave(const Bytes& file)
{
    Show show;
    MakeSampleShow(show);
    const LoadResult session = LoadSessionBytes(show, file, "test.ses");
    // rfind with position 0 tests for a prefix: every problem must start with the file name.
    for (const auto& p : session.Problems) EXPECT_EQ(p.rfind("test.ses: ", 0), 0u) << p;
    try {
        (void)RewriteSessionBytes(show, file);
    } catch (const FileDamaged&) {}
    const LoadResult presets = LoadPresetsBytes(show, file, "test.pre");
    for (const auto& p : presets.Problems) EXPECT_EQ(p.rfind("test.pre: ", 0), 0u) << p;
    // A rewrite may refuse a damaged file with FileDamaged; any other exception is not caught and
    // fails the test.
    try {
        (void)RewritePresetBytes(show, file);
    } catch (const FileDamaged&) {}
    return session.Clean() && presets.Clean();
}

TEST(DamagedInput, EveryTruncationLoadsWithoutReadingPastTheEnd)
{
    Show original;
    MakeSampleShow(original);
    // Each file is cut to every length from 0 to one byte short of whole, and each cut must be
    // reported as a problem.
    for (const Bytes& whole : {BuildSessionFile(original, Awkward()), BuildPresetFile(original, Awkward())}) {
        for (size_t n = 0; n < whole.size(); ++n) {
            const Bytes cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(n));
            EXPECT_FALSE(LoadAndSave(cut)) << "a file cut at " << n << " is reported";
        }
    }
}

TEST(DamagedInput, RandomDamageNeverCrashes)
{
    Show original;
    MakeSampleShow(original);
    const Bytes session = BuildSessionFile(original, Awkward());
    const Bytes presets = BuildPresetFile(original, Awkward());
    // The fixed seed makes every run damage the same bytes; odd rounds use the session file and
    // even rounds the preset file, with 1 to 8 bytes overwritten, about a third of them with 0xFF.
    std::mt19937 random(393);
    for (int round = 0; round < 400; ++round) {
        Bytes file = round % 2 ? session : presets;
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int f = 0; f < flips; ++f) {
            const size_t at = random() % file.size();
            file[at] = static_cast<uint8_t>(random() % 3 == 0 ? 0xFF : random());
        }
        LoadAndSave(file);
    }
}

// The show held before loading the damaged file: markers in every part.
void MakeBefore(Show& show)
{
    // Markers in every part let each case tell whether a section's data was kept or replaced by
    // the load.
    MakeSampleShow(show);
    show.SessionName = "Before";
    show.Snapshots.Cues[0]->Name = "Marker";
    show.Console.Groups[0].Entries[0].Record.SetName("Marker");
    show.MIDIList.Entries[0]->Name = "Marker";
    show.ChannelSets.SetName(1, "Marker");
    show.Snapshots.LiveSnapshot->Values = {9, 9, 9, 9};
}

TEST(DamagedInput, ADamagedSectionIsReportedAndItsDataKept)
{
    Show sample;
    MakeSampleShow(sample);
    sample.Snapshots.Cues[0]->Name = "First";
    const Bytes good = BuildSessionFile(sample);
    auto cueName = [&](const Show& s) { return s.Snapshots.Cues[0]->Name; };
    // The first cue starts right after the cue list header.
    auto firstCueAt = CueListHeaderAt(good) + ListHeaderSize;

    struct Case {
        const char* Name;
        std::function<void(Bytes&)> Damage;
        const char* Section; // named in the problem
        std::function<void(const Show&)> Check;
    };
    const Case cases[] = {
        {"directory offset past the end",
         [&](Bytes& f) {
             // An offset of 0xFFFFF0 points far past the end of the file.
             const int k = *FindSection(ReadHeader(f), TagCueList);
             PutU32(f.data() + DirectoryOffset + 4 * k, static_cast<uint32_t>(TagCueList) << 24 | 0xFFFFF0);
         },
         "cue list (210)", [&](const Show& s) { EXPECT_EQ(cueName(s), "Marker"); }},
        {"cue name runs past the end", [&](Bytes& f) { PutU16(f.data() + firstCueAt + 2, 0xFFFF); }, "cue list (210)",
         [&](const Show& s) {
             EXPECT_EQ(cueName(s), "Marker");
             EXPECT_EQ(s.Snapshots.LiveSnapshot->Values, (Bytes{9, 9, 9, 9})) << "live values go with the cues";
         }},
        {"cue count runs past the end", [&](Bytes& f) { PutU16(f.data() + CueListHeaderAt(f) + 2, 0xFFFF); },
         "cue list (210)", [&](const Show& s) { EXPECT_EQ(cueName(s), "Marker"); }},
        {"channel record shorter than its length field",
         [&](Bytes& f) { PutU16(f.data() + firstCueAt + 2 + 2 + 5 + 13 + 4 + 370 + 8, 1); }, "cue list (210)",
         [&](const Show& s) { EXPECT_EQ(cueName(s), "Marker"); }},
        {"unknown map slot tag",
         [&](Bytes& f) {
             const size_t slot1 = SectionAt(f, TagCueList) + 2 + 2 + 10 + ListHeaderSize + 8 + 12 + 16;
             // The slot tag must read 0 before the damage, which confirms the offset lands on a
             // slot tag.
             ASSERT_EQ(GetU16(f.data() + slot1), 0);
             PutU16(f.data() + slot1, 99);
         },
         "cue list (210)",
         [&](const Show& s) {
             EXPECT_EQ(s.CueMaps.Count(), 3);
             EXPECT_EQ(cueName(s), "Marker");
         }},
        {"channel record field runs past the end",
         [&](Bytes& f) { PutU16(f.data() + SectionAt(f, TagConsole) + 8 + 2 + 3 + 6 + 2, 0xFFF0); },
         "console layout (201)",
         [&](const Show& s) {
             EXPECT_EQ(s.Console.Groups[0].Entries[0].Record.Name(), "Marker");
             EXPECT_EQ(cueName(s), "First") << "the other sections load";
         }},
        {"MIDI entry count runs past the end", [&](Bytes& f) { PutU16(f.data() + MidiListHeaderAt(f) + 2, 0xFFFF); },
         "MIDI list (223)",
         [&](const Show& s) {
             EXPECT_EQ(s.MIDIList.Entries[0]->Name, "Marker");
             // The cues load again, but their MIDI links must point to the kept entries.
             EXPECT_EQ(s.Snapshots.Cues[0]->Midi, s.MIDIList.Entries[0].get()) << "new cues link the kept entries";
         }},
        {"channel sets run past the end", [&](Bytes& f) { PutU16(f.data() + SectionAt(f, TagChannelSets), 0xFFFF); },
         "channel sets (249)", [&](const Show& s) { EXPECT_EQ(s.ChannelSets.Name(1), "Marker"); }},
        {"live values run past the end",
         [&](Bytes& f) { PutU16(f.data() + SectionAt(f, TagLiveSnapshot) + 2, 0xFFFF); }, "live values (218)",
         [&](const Show& s) {
             EXPECT_EQ(cueName(s), "First");
             // With the live values damaged, the cues still load but no live snapshot is set; when
             // the cue list is damaged, the old live values are kept instead.
             EXPECT_EQ(s.Snapshots.LiveSnapshot, nullptr);
         }},
        {"header cut short", [&](Bytes& f) { f.resize(200); }, "shorter than its header",
         [&](const Show& s) {
             // A header cut to 200 bytes loads nothing, so the name and the cues are left as they
             // were.
             EXPECT_EQ(s.SessionName, "Before");
             EXPECT_EQ(cueName(s), "Marker");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes file = good;
        c.Damage(file);
        Show show;
        MakeBefore(show);
        const LoadResult result = LoadSessionBytes(show, file, "test.ses");
        // Each damage must give exactly one problem, which names the damaged section.
        ASSERT_EQ(result.Problems.size(), 1u) << result.Text();
        EXPECT_EQ(result.Problems[0].rfind("test.ses: ", 0), 0u) << result.Problems[0];
        EXPECT_NE(result.Problems[0].find(c.Section), std::string::npos) << result.Problems[0];
        c.Check(show);
        // The same damaged file then goes through LoadAndSave.
        LoadAndSave(file);
    }
}

} // namespace
} // namespace k7
