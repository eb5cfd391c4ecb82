#include <gtest/gtest.h>

#include "util/IniFile.h"

using namespace k7;

TEST(IniFile, CaseInsensitiveAndKeepsForeignLines)
{
    IniFile ini;
    ini.parse("; comment\r\n[K7RevIdariv]\r\nSessionFilename=/shows/a.ses\r\nOther = "
              "x\r\n\r\n[Windows]\r\nMain=1,2,3,4,0\r\n");
    EXPECT_EQ(ini.readString("k7revidariv", "SESSIONFILENAME"), "/shows/a.ses");
    EXPECT_EQ(ini.readString("K7RevIdariv", "other"), "x");
    EXPECT_EQ(ini.readInteger("K7RevIdariv", "missing", 7), 7);
    ini.writeString("k7revidariv", "sessionfilename", "/shows/b.ses");
    ini.writeInteger("windows", "Cues", 5);
    ini.writeBool("New", "Flag", true);
    EXPECT_EQ(
        ini.text(),
        "; comment\r\n[K7RevIdariv]\r\nSessionFilename=/shows/b.ses\r\nOther = x\r\n\r\n[Windows]\r\nMain=1,2,3,4,0\r\n"
        "Cues=5\r\n\r\n[New]\r\nFlag=1\r\n");
}

TEST(IniFile, ReadBoolAndDelete)
{
    IniFile ini;
    ini.parse("[A]\nx=1\ny=0\nz=true\nw=junk\n");
    EXPECT_TRUE(ini.readBool("a", "x", false));
    EXPECT_FALSE(ini.readBool("a", "y", true));
    EXPECT_TRUE(ini.readBool("a", "z", false));
    EXPECT_TRUE(ini.readBool("a", "w", true));
    ini.deleteKey("A", "X");
    EXPECT_FALSE(ini.keyExists("a", "x"));
    EXPECT_EQ(ini.text(), "[A]\ny=0\nz=true\nw=junk\n");
    ini.eraseSection("a");
    EXPECT_FALSE(ini.sectionExists("A"));
}
