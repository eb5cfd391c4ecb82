/*
 * Tests the boot-script editor: the hex helpers, reading the MADI card count from firmware load
 * lines, reading and writing a boot word on the line after its address line, encoding optical
 * settings, and moving, replacing, adding or removing firmware entries relative to an anchor line.
 * A script is parsed into a ScriptText, edited by free functions and rendered back with Text().
 * Most tests compare whole texts, so unrelated lines, line endings and a missing final newline
 * must come back unchanged. The BootScript wrapper makes the same edits on a file on disk, going
 * through BOOT.TMP.
 */
#include <gtest/gtest.h>

#include "ConfigFixtures.h"
#include "config/BootScript.h"
#include "config/Numbers.h"
#include "util/FileIO.h"

using namespace k7;
using namespace k7::test;

namespace {

// Ends every line, the last included, with CRLF.
std::string Lines(std::initializer_list<std::string_view> lines)
{
    std::string out;
    for (auto l : lines) out += std::string(l) + "\r\n";
    return out;
}

// Parses, applies one firmware-entry edit and renders, so the result can be compared as a whole
// text.
std::string Edited(const std::string& text, std::string_view file, std::string_view prefix, int count,
                   bool alternativeAnchor = false)
{
    ScriptText s = ScriptText::Parse(text);
    SetFirmwareEntry(s, file, prefix, count, alternativeAnchor);
    return s.Text();
}

} // namespace

TEST(BootNumbers, HexTextAndParsing)
{
    // The helpers print a fixed width in uppercase and keep only the low digits: 0xABCDE in four
    // digits is BCDE.
    EXPECT_EQ(Hex8(0x1600), "00001600");
    EXPECT_EQ(Hex4(0xABCDE), "BCDE");
    EXPECT_EQ(Hex2(0x31), "31");
    // Leading spaces are skipped and case is ignored. A non-hex character counts as digit 0, so
    // "12G4" reads 0x1204, and empty text reads 0.
    const std::pair<std::string_view, uint32_t> cases[] = {
        {"00002223", 0x2223},
        {"  1a2B", 0x1A2B},
        {"12G4", 0x1204},
        {"", 0},
        {"000000000000000000000000000001"
         "5",
         1}, // only the first 30 characters count
    };
    for (auto [text, value] : cases) EXPECT_EQ(HexToNumber(text), value) << text;
}

TEST(BootScript, MadiCardsFromTheCountDigits)
{
    // 0x612 on a dmadi.bin line gives 1 card and 0x632 gives 2. No dmadi.bin line gives 0, and a
    // bare dmadi.bin line counts as 1. With several lines the first dmadi.bin line decides, and
    // dmadi_oc.bit is not counted.
    const std::pair<std::string, int> cases[] = {
        {Lines({"0 d 0x00000200 slave.bin"}), 0},
        {Lines({"0 d 0x00000612 dmadi.bin"}), 1},
        {Lines({"0 d 0x00000632   dmadi.bin"}), 2},
        {Lines({"dmadi.bin"}), 1},
        {Lines({"0 d 0x00000632 dmadi_oc.bit", "0 d 0x00000612 dmadi.bin", "0 d 0x00000632 dmadi.bin"}), 1},
    };
    for (const auto& [text, cards] : cases) EXPECT_EQ(ReadMadiCards(ScriptText::Parse(text)), cards) << text;
}

TEST(BootScript, WordsAreReadAndWrittenAfterTheirAddressLine)
{
    // SampleBootScript puts its argument as the optical word's value. An address with no line in
    // the script reads as 0, and writing to it returns false and leaves the text as it was.
    ScriptText s = ScriptText::Parse(SampleBootScript("00002223"));
    EXPECT_EQ(ReadBootWord(s, OpticalAddress), 0x2223u);
    EXPECT_EQ(ReadBootWord(s, 0x708), 1u);
    EXPECT_EQ(ReadBootWord(s, 0x1700), 0u);
    EXPECT_TRUE(WriteBootWord(s, OpticalAddress, 0x2113));
    EXPECT_EQ(s.Text(), SampleBootScript("00002113"));
    EXPECT_FALSE(WriteBootWord(s, 0x1700, 5));
    EXPECT_EQ(s.Text(), SampleBootScript("00002113"));
    // An address on the last line: the value line is added.
    ScriptText tail = ScriptText::Parse("0 w 2 0x00001600\n");
    EXPECT_TRUE(WriteBootWord(tail, OpticalAddress, 0x21));
    EXPECT_EQ(tail.Text(), "0 w 2 0x00001600\n0 w 2 0x00000021\n");
}

TEST(BootScript, OpticalWord)
{
    // Two connected ports, one copied to MADI, and id 22 encode to 0x2223 and decode back to the
    // same settings; decoding 0 gives id 0.
    OpticalSettings o;
    o.Connected = {true, true, false, false};
    o.CopyToMadi = {false, true, false, false};
    o.Id = 22;
    EXPECT_EQ(EncodeOpticalWord(o), 0x2223u);
    const OpticalSettings back = DecodeOpticalWord(0x2223);
    EXPECT_EQ(back.Connected, o.Connected);
    EXPECT_EQ(back.CopyToMadi, o.CopyToMadi);
    EXPECT_EQ(back.Id, 22);
    EXPECT_EQ(DecodeOpticalWord(0x21F0).Id, 21);
    EXPECT_EQ(DecodeOpticalWord(0).Id, 0);
}

// slave.bin is the anchor. The fx.bin entry found before it moves, with its "0 p 1 110" load line,
// to just after the blank line that follows the anchor. Its count digits change from 04 to 05, and
// the blank line itself stays where it was.
TEST(BootScript, FirmwareEntryMovesFromBeforeTheAnchor)
{
    const std::string before = Lines({"0 r 0x00000000", "0 d 0x00000304 fx.bin", "0 p 1 110",
                                      "0 d 0x00000200 slave.bin", "0 p 1 110", "", "0 w 2 0x00001600"});
    EXPECT_EQ(Edited(before, "fx.bin", DspSlavePrefix, 5),
              Lines({"0 r 0x00000000", "0 d 0x00000200 slave.bin", "0 p 1 110", "", "0 d 0x00000305 fx.bin",
                     "0 p 1 110", "0 w 2 0x00001600"}));
}

TEST(BootScript, FirmwareEntryReplacedRemovedOrLeftAlone)
{
    const std::string sample = SampleBootScript();
    // An entry after the anchor is replaced where it is.
    std::string expected = sample;
    // 21 is the length of the entry line. Only its count digits change, and its position stays.
    expected.replace(expected.find("0 d 0x00000304 fx.bin"), 21, "0 d 0x00000303 fx.bin");
    EXPECT_EQ(Edited(sample, "fx.bin", DspSlavePrefix, 3), expected);
    // Count 0 removes the entry with its load line.
    std::string removed = sample;
    // Removes the entry line together with the load line after it.
    removed.erase(removed.find("0 d 0x00000304 fx.bin"), std::string("0 d 0x00000304 fx.bin\r\n0 p 1 110\r\n").size());
    EXPECT_EQ(Edited(sample, "fx.bin", DspSlavePrefix, 0), removed);
    // Count 0 without an entry changes nothing.
    EXPECT_EQ(Edited(sample, "matrix.bin", "", 0), sample);
    // A new entry goes after the first blank line that follows the anchor.
    std::string added = sample;
    // Inserting the new entry just after that blank line places it ahead of the existing fx.bin
    // entry.
    added.insert(added.find("0 d 0x00000304 fx.bin"), "0 d 0x00000313 matrix.bin\r\n0 p 1 110\r\n");
    EXPECT_EQ(Edited(sample, "matrix.bin", DspSlavePrefix, 0x13), added);
}

TEST(BootScript, MadiEntriesAreRewrittenInPlace)
{
    // The trailing "; card" comment survives: only the count digits change, from 0x612 to 0x632.
    const std::string script =
        Lines({"0 d 0x00000200 slave.bin", "0 p 1 110", "", "0 d 0x00000612 dmadi.bin ; card", "0 p 1 110"});
    EXPECT_EQ(Edited(script, "dmadi.bin", MadiPrefix, 0x32),
              Lines({"0 d 0x00000200 slave.bin", "0 p 1 110", "", "0 d 0x00000632 dmadi.bin ; card", "0 p 1 110"}));
    // A MADI entry must begin with the MADI prefix: another line naming the file is not the entry.
    const std::string other = Lines({"; dmadi.bin loads below", "0 d 0x00000200 slave.bin", "0 p 1 110", "", "0 x"});
    // The comment line naming dmadi.bin is left alone. The entry is added after the blank line
    // that follows the anchor, ahead of "0 x".
    EXPECT_EQ(Edited(other, "dmadi.bin", MadiPrefix, 0x12),
              Lines({"; dmadi.bin loads below", "0 d 0x00000200 slave.bin", "0 p 1 110", "", "0 d 0x00000612 dmadi.bin",
                     "0 p 1 110", "0 x"}));
    // After a "00 madi.bin" line nothing matches and nothing is inserted.
    const std::string stopped = Lines({"0 d 0x00000600 madi.bin", "0 d 0x00000200 slave.bin", "0 p 1 110", "",
                                       "0 d 0x00000612 dmadi.bin", "0 p 1 110"});
    EXPECT_EQ(Edited(stopped, "dmadi.bin", MadiPrefix, 0x32), stopped);
}

TEST(BootScript, AlternativeAnchor)
{
    // With the alternative anchor, the entry goes after the blank line that follows the 0x708 word
    // pair rather than the one after slave.bin.
    const std::string script =
        Lines({"0 d 0x00000200 slave.bin", "0 p 1 110", "", "0 w 2 0x00000708", "0 w 2 0x00000001", "", "0 x"});
    EXPECT_EQ(Edited(script, "fx.bin", DspSlavePrefix, 2, true),
              Lines({"0 d 0x00000200 slave.bin", "0 p 1 110", "", "0 w 2 0x00000708", "0 w 2 0x00000001", "",
                     "0 d 0x00000302 fx.bin", "0 p 1 110", "0 x"}));
}

TEST(BootScript, LineEndingsAndMissingFinalNewlineKept)
{
    // A script with LF endings and no final newline: the inserted lines use LF, and the last line
    // still ends without a newline.
    const std::string unix = "0 d 0x00000200 slave.bin\n0 p 1 110\n\n0 x";
    EXPECT_EQ(Edited(unix, "fx.bin", DspSlavePrefix, 2),
              "0 d 0x00000200 slave.bin\n0 p 1 110\n\n0 d 0x00000302 fx.bin\n0 p 1 110\n0 x");
}

TEST(BootScript, ConfirmedChangesInOnePass)
{
    // One pass applies the MADI cards, the optical word, the slave cards, FX and the matrix.
    // Matrix then FX follow the anchor's blank line, both MADI entries are rewritten for two
    // cards, and the optical word is replaced; reading the cards back gives 2.
    ScriptText s = ScriptText::Parse(SampleBootScript());
    BootScriptChanges c;
    c.MadiCards = 2;
    c.OpticalWord = 0x2223;
    c.SlaveCards = 4;
    c.OnBoardFx = true;
    c.MatrixOrOutput = true;
    EXPECT_TRUE(ApplyBootChanges(s, c, false));
    EXPECT_EQ(s.Text(), Lines({"; DSP boot",
                               "0 r 0x00000000",
                               "0 d 0x00000100 master.bin",
                               "0 p 1 110",
                               "0 d 0x00000200 slave.bin",
                               "0 p 1 110",
                               "",
                               "0 d 0x00000313 matrix.bin",
                               "0 p 1 110",
                               "0 d 0x00000304 fx.bin",
                               "0 p 1 110",
                               "0 d 0x00000631 dmadi_oc.bit",
                               "0 p 1 110",
                               "0 d 0x00000632 dmadi.bin",
                               "0 p 1 110",
                               "0 w 2 0x00001600",
                               "0 w 2 0x00002223",
                               "0 w 2 0x00000708",
                               "0 w 2 0x00000001",
                               "",
                               "0 x"}));
    EXPECT_EQ(ReadMadiCards(s), 2);

    // Without MADI cards the MADI entries and the optical word stay; without FX and matrix
    // their entries go.
    ScriptText plain = ScriptText::Parse(SampleBootScript());
    BootScriptChanges none;
    none.MadiCards = 0;
    none.OpticalWord = 0xFFFF;
    // The sample's optical word 0x2003 is kept although 0xFFFF was asked for, since there are no
    // MADI cards.
    EXPECT_TRUE(ApplyBootChanges(plain, none, false));
    EXPECT_EQ(ReadBootWord(plain, OpticalAddress), 0x2003u);
    EXPECT_EQ(plain.Text().find("fx.bin"), std::string::npos);
    // No line for the optical address: reported.
    ScriptText noWord = ScriptText::Parse(Lines({"0 d 0x00000200 slave.bin", "", "0 d 0x00000612 dmadi.bin"}));
    none.MadiCards = 1;
    EXPECT_FALSE(ApplyBootChanges(noWord, none, false));
}

TEST(BootScriptFile, RewritesThroughTempFileAndLeavesScriptOnFailure)
{
    // BootScript wraps a file path. Each read loads the file, and each write goes through BOOT.TMP
    // in the same folder, which no longer exists once the write succeeds.
    TempFolder dir;
    const fs::path script = dir / "BOOT.K7";
    WriteText(script, SampleBootScript());
    const BootScript boot(script, false);
    EXPECT_EQ(boot.ReadMadiCards(), 1);
    EXPECT_EQ(boot.ReadBootWord(OpticalAddress), 0x2003u);

    EXPECT_TRUE(boot.WriteBootWord(OpticalAddress, 0x2223));
    EXPECT_EQ(ReadText(script), SampleBootScript("00002223"));
    EXPECT_FALSE(fs::exists(dir / "BOOT.TMP"));
    EXPECT_FALSE(boot.WriteBootWord(0x1700, 1));

    // BOOT.TMP cannot be written: the script stays as it was.
    fs::create_directory(dir / "BOOT.TMP");
    EXPECT_THROW(boot.SetFirmwareEntry("fx.bin", DspSlavePrefix, 5), FileError);
    EXPECT_EQ(ReadText(script), SampleBootScript("00002223"));
    // An edit that changes nothing does not write at all.
    EXPECT_NO_THROW(boot.SetFirmwareEntry("matrix.bin", "", 0));

    // Constructing over a missing file does not throw; Load does.
    const BootScript missing(dir / "BOOT.RL6", false);
    EXPECT_THROW(missing.Load(), FileError);
}
