/*
 * Checks IniFile against text it did not write itself. Section and key lookups ignore letter case,
 * and a missing key reads as the given default. Writes and deletes change only the lines they
 * touch, so comments, blank lines and the spacing around '=' stay as they were parsed.
 */
#include <gtest/gtest.h>

#include "util/IniFile.h"

using namespace k7;

TEST(IniFile, CaseInsensitiveAndKeepsForeignLines)
{
    IniFile ini;
    ini.Parse("; comment\r\n[K7RevIdariv]\r\nSessionFilename=/shows/a.ses\r\nOther = "
              "x\r\n\r\n[Windows]\r\nMain=1,2,3,4,0\r\n");
    EXPECT_EQ(ini.ReadString("k7revidariv", "SESSIONFILENAME"), "/shows/a.ses");
    EXPECT_EQ(ini.ReadString("K7RevIdariv", "other"), "x");
    EXPECT_EQ(ini.ReadInteger("K7RevIdariv", "missing", 7), 7);
    ini.WriteString("k7revidariv", "sessionfilename", "/shows/b.ses");
    ini.WriteInteger("windows", "Cues", 5);
    ini.WriteBool("New", "Flag", true);
    // An existing key keeps its stored spelling. A new key goes after its section's last line, and
    // a new section comes after a blank line. All of these use the CRLF endings of the parsed
    // text.
    EXPECT_EQ(
        ini.Text(),
        "; comment\r\n[K7RevIdariv]\r\nSessionFilename=/shows/b.ses\r\nOther = x\r\n\r\n[Windows]\r\nMain=1,2,3,4,0\r\n"
        "Cues=5\r\n\r\n[New]\r\nFlag=1\r\n");
}

TEST(IniFile, ReadBoolAndDelete)
{
    IniFile ini;
    ini.Parse("[A]\nx=1\ny=0\nz=true\nw=junk\n");
    EXPECT_TRUE(ini.ReadBool("a", "x", false));
    EXPECT_FALSE(ini.ReadBool("a", "y", true));
    EXPECT_TRUE(ini.ReadBool("a", "z", false));
    EXPECT_TRUE(ini.ReadBool("a", "w", true));
    ini.DeleteKey("A", "X");
    EXPECT_FALSE(ini.KeyExists("a", "x"));
    // Deleting a key removes its whole line, and the other lines keep their order.
    EXPECT_EQ(ini.Text(), "[A]\ny=0\nz=true\nw=junk\n");
    ini.EraseSection("a");
    EXPECT_FALSE(ini.SectionExists("A"));
}
