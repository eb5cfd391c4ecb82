// Preset files: round trips, aliases, library sections and the cases the
// directory makes awkward.
#include <gtest/gtest.h>

#include "session/Container.h"
#include "session/PresetFile.h"
#include "session/SampleShow.h"
#include "support/TempFolder.h"
#include "util/FileIO.h"

namespace k7 {
namespace {

using test::MakeSampleShow;

// Parses the bytes in memory under the name "test.pre"; the unknown-map-slot test looks for that
// name in the problem text.
LoadResult Load(Show& show, const Bytes& file) { return LoadPresetsBytes(show, file, "test.pre"); }

// The loader lists aliases by display name, so a show built for comparison must be sorted the same
// way. For example, "Zed" is added before "Alto", but they load as "01 - Alto", "03 - Zed".
void SortAliases(Show& show) { SortPresets(*PresetLibrary(show, 0)); }

TEST(PresetRoundTrip, ConsoleFilesSaveToTheEditorsForm)
{
    // Each case has a name for SCOPED_TRACE and a function that adjusts the style the console file
    // is built with.
    struct Case {
        const char* Name;
        void (*Style)(ConsoleStyle&);
    } cases[] = {
        {"plain", [](ConsoleStyle&) {}},
        {"console style",
         [](ConsoleStyle& s) {
             s.Fields.AliasReservedFill = 0x55; // written back as 0
             s.Fields.AliasValueCount = 3;      // written back as an empty list (109, 0, 4, 4)
             // CapacityExtra, SizedExtra and StrayEvery are WriteStyle fields too, so the expected
             // file drops them along with the two above.
             s.Fields.CapacityExtra = 2;
             s.Fields.SizedExtra = 3;
             s.Fields.StrayEvery = 2;
             // HeaderFill and PresetUnknown sit outside Fields, so the save is expected to keep
             // them.
             s.HeaderFill = 0x11;
             s.PresetUnknown = {{236, Bytes{1, 2, 3}}};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Show original;
        MakeSampleShow(original);
        ConsoleStyle style;
        c.Style(style);
        const Bytes file = BuildPresetFile(original, style);
        Show show;
        ASSERT_TRUE(Load(show, file).Clean());
        // The loaded show is written over the console file's own bytes, so the header, the unknown
        // section and the directory come from that file.
        const Bytes saved = RewritePresetBytes(show, file);

        // The only difference in the show itself is alias order: the loaded show holds Alto before
        // Zed.
        SortAliases(original);
        ConsoleStyle expectedStyle = style;
        expectedStyle.Fields = WriteStyle{};
        EXPECT_EQ(saved, BuildPresetFile(original, expectedStyle));
    }
}

TEST(PresetLoad, ReadsMapsLibrariesAndAliases)
{
    Show original;
    MakeSampleShow(original);
    Show show;
    ASSERT_TRUE(Load(show, BuildPresetFile(original)).Clean());

    // The count includes slot 1, which is emptied in the sample show and stays null, so map ids
    // after it keep their numbers.
    ASSERT_EQ(show.PresetMaps.Count(), 3);
    EXPECT_EQ(show.PresetMaps.Slots[1], nullptr);
    EXPECT_EQ(show.PresetMaps.Slots[0]->ChannelFree, 1);
    const tPresets& aliases = *PresetLibrary(show, 0);
    ASSERT_EQ(aliases.Count(), 2);
    EXPECT_EQ(aliases.Items[0]->Name, "01 - Alto") << "aliases are sorted by display name";
    EXPECT_EQ(aliases.Items[1]->Name, "03 - Zed");
    const Preset& alto = *aliases.Items[0];
    EXPECT_EQ(alto.Record.Id(), 0x0100) << "entry kind as the high byte, number 0";
    EXPECT_EQ(alto.Record.Name(), "Alto");
    // The channel entry behind Alto has 0xA5 at byte 3, yet bytes 2 to 6 read back as zero. Only
    // byte 7 onward is stored with the alias, which is why the 0x5A at byte 70 survives.
    for (size_t i = 2; i < 7; ++i) EXPECT_EQ(alto.Record.Bytes[i], 0) << i;
    EXPECT_EQ(alto.Record.Bytes[70], 0x5A) << "the channel record from byte 7 on travels with the alias";
    EXPECT_EQ(alto.Values, (Bytes{3, 4}));
    // Alto was added second, so its original is Items[1]; its time stamp follows it through the
    // sort.
    EXPECT_EQ(alto.Header.TimeStamp, original.Presets[0].Items[1]->Header.TimeStamp);
    EXPECT_EQ(PresetLibrary(show, 1)->Items[0]->Name, "Warm");
    EXPECT_EQ(PresetLibrary(show, 5)->Items[0]->Values, Bytes{8});
    EXPECT_EQ(PresetLibrary(show, 2)->Count(), 0);
}

// Library sections are expected in the directory entries right after the maps entry. n = 0 gives
// the first library section's offset, which needs a maps section to be present.
size_t LibraryOffset(const Bytes& file, int n)
{
    const FileHeader h = ReadHeader(file);
    return h.Offset(*FindSection(h, TagPresetMaps) + 1 + n);
}

TEST(PresetLoad, ALibrarySectionOfAnotherFormIsSkippedAndTheNextReadAsTheSameKind)
{
    Show original;
    MakeSampleShow(original);
    Bytes file = BuildPresetFile(original);
    // Writing 51 over the first library section's leading two bytes gives it a form the loader
    // skips. Each later section then lands one library lower, as the messages below spell out.
    PutU16(file.data() + LibraryOffset(file, 0), 51);
    Show show;
    ASSERT_TRUE(Load(show, file).Clean());
    EXPECT_EQ(PresetLibrary(show, 0)->Items[0]->Name, "Warm") << "the kind-1 section is read as the aliases";
    EXPECT_EQ(PresetLibrary(show, 1)->Count(), 0) << "the (empty) kind-2 section";
    EXPECT_EQ(PresetLibrary(show, 2)->Items[0]->Name, "Cold") << "the kind-5 section";
    EXPECT_EQ(PresetLibrary(show, 5)->Count(), 0) << "the (empty) kind-6 section";
}

TEST(PresetSave, AFileWithFewerLibrarySectionsGetsOnesForLibrariesThatHoldPresets)
{
    Show original;
    MakeSampleShow(original);
    ConsoleStyle style;
    // With fewer library sections, library 5 has none in the file, so its preset ("Cold") is lost
    // on load.
    style.PresetLibraries = 2;
    style.PresetUnknown = {{236, Bytes{9, 9, 9}}};
    const Bytes file = BuildPresetFile(original, style);
    Show show;
    ASSERT_TRUE(Load(show, file).Clean());
    EXPECT_EQ(PresetLibrary(show, 5)->Count(), 0) << "the file has no section for it";
    Show expected;
    MakeSampleShow(expected);
    SortAliases(expected);
    PresetLibrary(expected, 5)->Items.clear();
    EXPECT_EQ(RewritePresetBytes(show, file), BuildPresetFile(expected, style))
        << "an unedited save keeps the file's sections";

    // A preset in a library the file has no section for forces a new section. It goes in after the
    // existing library entries, at entry 4, and pushes the unknown section to entry 5 with its
    // bytes intact: 9, 9 read little-endian is 0x0909.
    AddPresetEntry(show, 5, "New", 2, {7});
    const Bytes saved = RewritePresetBytes(show, file);
    Show again;
    ASSERT_TRUE(Load(again, saved).Clean());
    ASSERT_EQ(PresetLibrary(again, 5)->Count(), 1);
    EXPECT_EQ(PresetLibrary(again, 5)->Items[0]->Name, "New");
    const FileHeader h = ReadHeader(saved);
    ASSERT_EQ(h.UsedEntries(), 6) << "maps, four libraries, the unknown section";
    EXPECT_EQ(h.Tag(4), TagPresetLibrary);
    EXPECT_EQ(h.Tag(5), 236);
    EXPECT_EQ(GetU16(saved.data() + h.Offset(5)), 0x0909);
}

TEST(PresetSave, LibrariesGoBackToTheSectionsTheyWereReadFrom)
{
    Show original;
    MakeSampleShow(original);
    SortAliases(original);
    ConsoleStyle style;
    style.PresetLibraries = 3;
    style.PresetUnknown = {{236, Bytes{9, 9}}, {237, Bytes{8}}};
    // With 236 and 237 between the maps and the libraries, the library entries do not follow the
    // maps entry, so the save has to find them by tag.
    style.PresetUnknownBeforeLibraries = true; // the libraries do not follow the maps directly
    const Bytes file = BuildPresetFile(original, style);
    Show show;
    ASSERT_TRUE(Load(show, file).Clean());
    PresetLibrary(original, 5)->Items.clear(); // the file has no section for it
    EXPECT_EQ(RewritePresetBytes(show, file), BuildPresetFile(original, style));

    // Library 6 gets a preset. Libraries 5 and 2 stay empty, a save of the reloaded file
    // reproduces it byte for byte, and the unknown sections stay at entries 1 and 2.
    AddPresetEntry(show, 6, "Six", 2, {6});
    const Bytes saved = RewritePresetBytes(show, file);
    Show again;
    ASSERT_TRUE(Load(again, saved).Clean());
    EXPECT_EQ(PresetLibrary(again, 5)->Count(), 0);
    ASSERT_EQ(PresetLibrary(again, 6)->Count(), 1);
    EXPECT_EQ(PresetLibrary(again, 6)->Items[0]->Name, "Six");
    EXPECT_EQ(PresetLibrary(again, 2)->Count(), 0);
    EXPECT_EQ(RewritePresetBytes(again, saved), saved);
    const auto dir = test::Directory(saved);
    ASSERT_EQ(dir.size(), 8u);
    EXPECT_EQ(dir[1].first, 236);
    EXPECT_EQ(dir[2].first, 237);
}

TEST(PresetSave, AFileWithoutMapsOrWithMapsOfAnotherFormIsLeftAlone)
{
    const test::TempFolder folder("k7-session");
    Show show;
    MakeSampleShow(show);
    Bytes noMaps = BuildPresetFile(show);
    // A directory entry is tag << 24 | offset. Swapping entry 0's tag for 240 while keeping its
    // offset leaves the file with no maps section at all.
    PutU32(noMaps.data() + DirectoryOffset,
           (static_cast<uint32_t>(240) << 24) | (GetU32(noMaps.data() + DirectoryOffset) & 0xFFFFFF));
    Bytes otherMaps = BuildPresetFile(show);
    // The value 49 at the start of the maps section gives the maps a form the saver will not
    // rewrite.
    PutU16(otherMaps.data() + ReadHeader(otherMaps).Offset(0), 49);
    for (const Bytes* file : {&noMaps, &otherMaps}) {
        const auto path = folder / "SHOW.PRE";
        test::WriteBytes(path, *file);
        // The save throws and the file on disk stays byte for byte as it was.
        EXPECT_THROW(SavePresets(show, path), FileError);
        EXPECT_EQ(ReadWholeFile(path), *file);
    }

    Show loaded;
    MakeSampleShow(loaded);
    PresetLibrary(loaded, 1)->Items[0]->Name = "Before";
    EXPECT_TRUE(Load(loaded, noMaps).Clean()) << "no maps section: no libraries, nothing to report";
    EXPECT_EQ(PresetLibrary(loaded, 1)->Items[0]->Name, "Before");
    // A path with no file also throws, and no file is created there.
    EXPECT_THROW(SavePresets(show, folder / "MISSING.PRE"), FileError);
    EXPECT_FALSE(std::filesystem::exists(folder / "MISSING.PRE"));
}

TEST(PresetLoad, AnUnknownMapSlotEndsTheFileAndKeepsTheLibraries)
{
    Show original;
    MakeSampleShow(original);
    Bytes file = BuildPresetFile(original);
    // Slot 1 is empty (a 0 tag right after the first map): give it an unknown tag.
    const size_t maps = ReadHeader(file).Offset(0);
    // The 4 * 2 covers the first map's two keys, since the alias map has two.
    const size_t slot1 = maps + ListHeaderSize + 8 + 12 + 4 * 2;
    // This checks that the computed position holds the empty slot's 0 tag before patching it, so a
    // wrong offset fails here rather than corrupting other bytes.
    ASSERT_EQ(GetU16(file.data() + slot1), 0);
    PutU16(file.data() + slot1, 99);
    Show show;
    MakeSampleShow(show);
    PresetLibrary(show, 1)->Items[0]->Name = "Before";
    // One problem is reported, naming the file and the maps section. The libraries already in the
    // show keep "Before", and the map count stays 3.
    const LoadResult result = Load(show, file);
    ASSERT_EQ(result.Problems.size(), 1u);
    EXPECT_NE(result.Problems[0].find("test.pre"), std::string::npos);
    EXPECT_NE(result.Problems[0].find("preset maps"), std::string::npos);
    EXPECT_EQ(PresetLibrary(show, 1)->Items[0]->Name, "Before");
    EXPECT_EQ(show.PresetMaps.Count(), 3);
}

} // namespace
} // namespace k7
