// The container primitives and the rewrite with its directory fix-up.
#include <gtest/gtest.h>

#include "session/Container.h"

namespace k7 {
namespace {

// Builds a sized field: a little-endian 16-bit stored length, then that many bytes counting up
// from `first`, then a 0x77 marker. For example, Sized(3, 1) gives {3, 0, 1, 2, 3, 0x77}.
Bytes Sized(uint16_t stored, uint8_t first)
{
    Bytes b{static_cast<uint8_t>(stored), static_cast<uint8_t>(stored >> 8)};
    for (uint16_t i = 0; i < stored; ++i) b.push_back(static_cast<uint8_t>(first + i));
    b.push_back(0x77); // the next field
    return b;
}

TEST(SizedField, ReadsAnyStoredLengthIntoTheExpectedSize)
{
    struct Case {
        uint16_t Stored;
        Bytes Expected;
    } cases[] = {
        {6, {1, 2, 3, 4, 5, 6, 0, 0}}, // shorter: the rest cleared
        {8, {1, 2, 3, 4, 5, 6, 7, 8}},
        {12, {1, 2, 3, 4, 5, 6, 7, 8}}, // longer: extra bytes skipped
        {0, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const Bytes data = Sized(c.Stored, 1);
        ByteReader r(data);
        std::array<uint8_t, 8> dest;
        // The 0xCC fill shows that ReadSized clears the bytes it has no data for instead of
        // leaving what was there; with 6 stored bytes, the last two come out as 0.
        dest.fill(0xCC);
        ReadSized(r, dest);
        EXPECT_EQ(Bytes(dest.begin(), dest.end()), c.Expected) << "stored " << c.Stored;
        EXPECT_EQ(r.U8(), 0x77) << "the next field starts right after the stored bytes";
    }
    // The length field says 9, but only two bytes follow, so ReadSized must throw ReadError rather
    // than read past the end.
    const Bytes cut{9, 0, 1, 2};
    ByteReader shortData(cut);
    std::array<uint8_t, 8> dest{};
    EXPECT_THROW(ReadSized(shortData, dest), ReadError);
}

TEST(Text, KeepsAtMostTheGivenLengthAndSkipsTheRest)
{
    Bytes data;
    ByteWriter w(data);
    WriteText(w, "abcdef");
    WriteText(w, "");
    w.U8(1);
    ByteReader r(data);
    // "abcdef" is stored with a 16-bit length; reading at most 4 characters keeps "abcd" and skips
    // "ef", so the next read lands on the empty text.
    EXPECT_EQ(ReadText(r, 4), "abcd");
    EXPECT_EQ(ReadText(r), "");
    EXPECT_EQ(r.U8(), 1);
    Bytes tooLong(70000, 'x');
    Bytes out;
    ByteWriter w2(out);
    WriteText(w2, std::string(tooLong.begin(), tooLong.end()));
    // 70000 bytes does not fit a 16-bit length, so the written text is cut to 0xFFFF bytes after
    // its 2-byte length.
    EXPECT_EQ(out.size(), 2u + 0xFFFF) << "a text longer than its length field allows is cut";
}

// A file with `sections` sections of `size` bytes each, tags 100 + i.
Bytes MakeFile(int sections, size_t size)
{
    // Header bytes hold their own index, so ExpectHeaderKept can spot any header byte that was
    // moved or overwritten.
    Bytes file(FileHeaderSize, 0);
    for (size_t i = 0; i < FileHeaderSize; ++i) file[i] = static_cast<uint8_t>(i);
    for (int d = 0; d < DirectoryEntries; ++d) PutU32(file.data() + DirectoryOffset + 4 * d, 0);
    for (int s = 0; s < sections; ++s) {
        // Each directory entry puts the tag in its top 8 bits and the section's offset in its low
        // 24 bits; each section starts at the current end of the file.
        PutU32(file.data() + DirectoryOffset + 4 * s,
               static_cast<uint32_t>(100 + s) << 24 | static_cast<uint32_t>(file.size()));
        // Every byte of a section equals its index, so a test can tell which section lies at an
        // offset.
        file.insert(file.end(), size, static_cast<uint8_t>(s));
    }
    return file;
}

void ExpectHeaderKept(const Bytes& before, const Bytes& after)
{
    // Finish(393) must write 393 as the 16-bit build value.
    EXPECT_EQ(GetU16(after.data() + BuildOffset), 393);
    for (size_t i = 0; i < FileHeaderSize; ++i) {
        // The build field and the directory are skipped because Finish rewrites them; every other
        // header byte must be unchanged.
        if (i == BuildOffset || i == BuildOffset + 1 || (i >= DirectoryOffset && i < DirectoryOffset + 124)) continue;
        EXPECT_EQ(after[i], before[i]) << "header byte " << i;
    }
}

TEST(FileRewrite, GrowingAndShrinkingSectionsMoveTheFollowingEntries)
{
    const Bytes old = MakeFile(5, 20);
    for (int change : {10, -15}) {
        FileRewrite fr(old);
        // Section 2 grows from 20 to 30 bytes or shrinks to 5, so entries 3 and 4 move by +10 or
        // -15 while entries 0 to 2 keep their offsets.
        fr.ReplaceSection(2, 1, [change](SectionOutput& o) { o.Out.Zeros(static_cast<size_t>(20 + change)); });
        const Bytes out = fr.Finish(393);
        EXPECT_EQ(out.size(), old.size() + change);
        const FileHeader before = ReadHeader(old), after = ReadHeader(out);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(after.Tag(i), before.Tag(i));
            EXPECT_EQ(after.Offset(i), before.Offset(i) + (i > 2 ? change : 0)) << "entry " << i;
        }
        EXPECT_EQ(out[after.Offset(3)], 3) << "the bytes behind moved with their entry";
        EXPECT_EQ(out.back(), 4);
        ExpectHeaderKept(old, out);
    }
}

TEST(FileRewrite, AppendsAMissingSectionAfterTheLastUsedEntry)
{
    const Bytes old = MakeFile(7, 4);
    FileRewrite fr(old);
    // The new section takes the first free entry, here 7, and its bytes start at the old end of
    // the file.
    ASSERT_TRUE(fr.AppendSection(249, [](SectionOutput& o) { o.Out.U16(0xBEEF); }));
    const Bytes out = fr.Finish(393);
    const FileHeader h = ReadHeader(out);
    EXPECT_EQ(h.UsedEntries(), 8);
    EXPECT_EQ(h.Tag(7), 249);
    EXPECT_EQ(h.Offset(7), old.size());
    EXPECT_EQ(GetU16(out.data() + old.size()), 0xBEEF);
    ExpectHeaderKept(old, out);

    FileRewrite full(MakeFile(31, 2));
    // With 31 sections, the test expects no free entry, so AppendSection returns false.
    EXPECT_FALSE(full.AppendSection(249, [](SectionOutput&) {})) << "no free entry: nothing is added";
}

TEST(FileRewrite, AReplacementMayAddSectionsInItsPlace)
{
    const Bytes old = MakeFile(3, 8);
    FileRewrite fr(old);
    // Mark starts a new entry with tag 215 at the current output position, 4 bytes in; the old
    // section 2 becomes entry 3 and starts 10 bytes after section 1.
    fr.ReplaceSection(1, 1, [](SectionOutput& o) {
        o.Out.Zeros(4);
        o.Mark(215);
        o.Out.Zeros(6);
    });
    const Bytes out = fr.Finish(393);
    const FileHeader h = ReadHeader(out);
    ASSERT_EQ(h.UsedEntries(), 4);
    EXPECT_EQ(h.Tag(1), 101);
    EXPECT_EQ(h.Tag(2), 215);
    EXPECT_EQ(h.Offset(2), h.Offset(1) + 4);
    EXPECT_EQ(h.Tag(3), 102);
    EXPECT_EQ(h.Offset(3), h.Offset(1) + 10);
}

TEST(FileRewrite, RefusesDirectoriesThatDoNotFitTheFile)
{
    Bytes outOfOrder = MakeFile(3, 8);
    const uint32_t e1 = GetU32(outOfOrder.data() + DirectoryOffset + 4),
                   e2 = GetU32(outOfOrder.data() + DirectoryOffset + 8);
    // Swapping the offsets of entries 1 and 2 keeps the tags but makes section 1 end before it
    // begins.
    PutU32(outOfOrder.data() + DirectoryOffset + 4, (e1 & 0xFF000000u) | (e2 & 0xFFFFFF));
    PutU32(outOfOrder.data() + DirectoryOffset + 8, (e2 & 0xFF000000u) | (e1 & 0xFFFFFF));
    FileRewrite fr(outOfOrder);
    EXPECT_THROW(fr.ReplaceSection(1, 1, [](SectionOutput&) {}), FileDamaged) << "section ends before it begins";

    Bytes pastEnd = MakeFile(3, 8);
    // Entry 2 points far past the end of the file. Replacing section 0 is accepted, but Finish
    // must move entry 2 and throws.
    PutU32(pastEnd.data() + DirectoryOffset + 8, 102u << 24 | 0x100000);
    FileRewrite fr2(pastEnd);
    EXPECT_THROW(fr2.SectionRange(2), FileDamaged);
    fr2.ReplaceSection(0, 1, [](SectionOutput& o) { o.Out.Zeros(3); });
    EXPECT_THROW(fr2.Finish(393), FileDamaged) << "an entry past the end cannot be moved";

    EXPECT_THROW(FileRewrite(Bytes(100, 0)), FileDamaged) << "shorter than the header";
}

TEST(FindSection, StopsAtTheFirstFreeEntry)
{
    Bytes file = MakeFile(3, 4);
    // Entries 3 and 4 stay zero, so the list ends before entry 5 and FindSection never sees tag
    // 201.
    PutU32(file.data() + DirectoryOffset + 4 * 5, 201u << 24 | 300); // stale entry behind the end of the list
    const FileHeader h = ReadHeader(file);
    EXPECT_EQ(FindSection(h, 101), 1);
    // The third argument starts the search at entry 2, past the only entry tagged 101.
    EXPECT_EQ(FindSection(h, 101, 2), std::nullopt);
    EXPECT_EQ(FindSection(h, 201), std::nullopt);
}

} // namespace
} // namespace k7
